// The fourteen overlay windows of the interface and the panels around the
// 3D view: the 3D-view frame (clicks into it target players and ask
// merchants to trade), the party panel, the screen-select panel with its
// page buttons, the general-actions panel, the socials panel and the chat
// panel; the screens the application switches between; and the routing of
// mouse clicks to the windows. The item windows (coin slider, bags, cursor
// item, item text, inventory, merchant) are declared with their own modules.
#pragma once

#include <cstdint>

#include "client/overlay_window.h"

namespace client {

class CButtons1 : public COverlayWindow {
 public:
  CButtons1();  // the source of the panel button images; never shown
};

class C3DView : public COverlayWindow {
 public:
  C3DView();
  // Targets the player under the point; a double click on a merchant in
  // reach asks to trade with it, or ends the trade under way with it.
  int32_t OnClick(int16_t kind, int16_t x, int16_t y);
};

class CPartyView : public COverlayWindow {
 public:
  CPartyView();
};

class CIOView : public COverlayWindow {
 public:
  CIOView();  // the chat window draws on its surface
};

class CScreenSelect : public COverlayWindow {
 public:
  CScreenSelect();
  void OnButton(int16_t kind, int16_t id) override;

  int16_t page = 0;  // 0 general actions, 1 the middle page, 2 socials

 protected:
  void RedefineImages() override;
};

class CGeneralSS : public COverlayWindow {
 public:
  CGeneralSS();
  void OnButton(int16_t kind, int16_t id) override;

 protected:
  void RedefineImages() override;
};

class CSocialsSS : public COverlayWindow {
 public:
  CSocialsSS();
  void OnButton(int16_t kind, int16_t id) override;

 protected:
  void RedefineImages() override;
};

class CHSlider;
class CDragItem;
class CTextO;
class CBag;
class CInventory;
class CMerchant;

extern CButtons1* OverlayButtons1;
extern CHSlider* OverlayHSlider;
extern CDragItem* OverlayDragItem;
extern CTextO* OverlayTextO;
extern CBag* OverlayBag1;
extern CBag* OverlayBag2;
extern C3DView* Overlay3DView;
extern CPartyView* OverlayPartyView;
extern CScreenSelect* OverlayScreenSelect;
extern CGeneralSS* OverlayGeneralSS;
extern CSocialsSS* OverlaySocialsSS;
extern CInventory* OverlayInventory;
extern CMerchant* OverlayMerchant;
extern CIOView* OverlayIOView;

// Screens of CPlayerClient::ShowScreen.
constexpr int16_t kScreenGame = 0;
constexpr int16_t kScreenInventory = 3;
constexpr int16_t kScreenNone = 4;
constexpr int16_t kScreenMerchant = 5;
constexpr int16_t kScreenLeave = 29;  // back from the inventory or the merchant

// A merchant trades only within this distance (in x and y).
constexpr float kMerchantReach = 11.0f;

// Mouse entries of the window procedure that are not members of the
// application object.
void OnMouseMove(int16_t x, int16_t y);
void OnLeftButtonDown(int16_t x, int16_t y);

}  // namespace client
