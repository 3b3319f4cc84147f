// TEMPORARY stand-ins for the item windows (coin slider, cursor item, item
// text, bags, inventory, merchant) and the right click on the world (the
// sound object is the real one, client/sound.h). They have the members the
// application, the game letters and the screens call, sit where their
// windows sit and load their bitmaps, keep the state those read (the
// merchant's items) and do nothing else. When the real modules land, delete
// this file and its .cpp and include theirs.
#pragma once

#include <cstdint>

#include "client/chat_window.h"
#include "client/overlay_window.h"
#include "client/records.h"
#include "client/screens.h"
#include "client/sound.h"
#include "platform/window.h"

namespace client {

class CHSliderBase : public COverlayWindow {};
class CHSlider : public CHSliderBase {
 public:
  CHSlider();
  void Load(int32_t colour_keyed, int32_t surface_handle) { LoadBitmap(colour_keyed, surface_handle); }
  void Hide() override { COverlayWindow::Hide(); }
  void Drag(int16_t) {}
  void Grab(int16_t, int16_t) {}
};
class CDragItem : public COverlayWindow {
 public:
  CDragItem();
};
class CTextO : public COverlayWindow {
 public:
  CTextO();
};
class CBag : public COverlayWindow {
 public:
  CBag();  // the first one made is the upper bag
  void OnButton(int16_t, int16_t) override {}
  void Hide() override { COverlayWindow::Hide(); }
};
class CInventory : public COverlayWindow {
 public:
  CInventory();
  void Load(int32_t colour_keyed, int32_t surface_handle) { LoadBitmap(colour_keyed, surface_handle); }
  void DrawSheet(int32_t redraw);
};
class CMerchant : public COverlayWindow {
 public:
  CMerchant();
  ~CMerchant() override;  // frees the items it holds
  void Refresh();
  void OnLockReply(uint8_t answer);
  void EndTrade();

  CItem* items[24] = {};
  int32_t refreshes = 0;          // stand-in only
  int32_t last_lock_reply = -1;   // stand-in only
  int32_t trades_ended = 0;       // stand-in only
};

// Drops what the cursor holds, or picks up what lies under the point.
void RightClickOnWorld(int16_t x, int16_t y);

}  // namespace client
