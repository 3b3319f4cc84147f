// TEMPORARY stand-ins for the client's 2D interface and sound: the overlay
// windows, the image-piece table, the chat window and the sound object. The
// real ones come later; these have the members the application and the game
// letters call, keep the state those read (surfaces, visibility, the
// merchant's items, the chat history) and draw or play nothing. When the
// real modules land, delete this file and its .cpp and include theirs.
#pragma once

#include <cstdint>

#include "platform/window.h"
#include "client/records.h"

namespace client {

class COverlayWindow {
 public:
  COverlayWindow() = default;
  virtual ~COverlayWindow() = default;
  COverlayWindow(const COverlayWindow&) = delete;
  COverlayWindow& operator=(const COverlayWindow&) = delete;

  virtual void OnButton(int16_t kind, int16_t id);
  virtual void Show();
  virtual void Hide();
  // Opens the window's bitmap as a new overlay surface when `surface_handle`
  // is -1, else takes the given handle.
  void LoadBitmap(int32_t colour_keyed, int32_t surface_handle);
  void Draw();

  int32_t surface = -1;
  int32_t visible = 0;
  int32_t colour_keyed = 0;
  int32_t draws = 0;  // stand-in only: how often Draw ran while visible
};

class CButtons1 : public COverlayWindow {};
class CHSliderBase : public COverlayWindow {};
class CHSlider : public CHSliderBase {
 public:
  void Load(int32_t colour_keyed, int32_t surface_handle) { LoadBitmap(colour_keyed, surface_handle); }
};
class CDragItem : public COverlayWindow {};
class CTextO : public COverlayWindow {};
class CBag : public COverlayWindow {};
class C3DView : public COverlayWindow {};
class CPartyView : public COverlayWindow {};
class CScreenSelect : public COverlayWindow {};
class CGeneralSS : public COverlayWindow {};
class CSocialsSS : public COverlayWindow {};
class CInventory : public COverlayWindow {
 public:
  void Load(int32_t colour_keyed, int32_t surface_handle) { LoadBitmap(colour_keyed, surface_handle); }
  void DrawSheet(int32_t redraw);
};
class CMerchant : public COverlayWindow {
 public:
  ~CMerchant() override;  // frees the items it holds
  void Refresh();
  void OnLockReply(uint8_t answer);

  CItem* items[24] = {};
  int32_t refreshes = 0;          // stand-in only
  int32_t last_lock_reply = -1;   // stand-in only
};
class CIOView : public COverlayWindow {};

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

struct COverlayImagePiece {
  int32_t surface = 0;
  int32_t rect[4] = {};
};
constexpr int kImagePieceCount = 100;
extern COverlayImagePiece* ImagePieces[kImagePieceCount];

class CChatWindow {
 public:
  explicit CChatWindow(int32_t overlay_handle);
  // Pushes the text as the newest line (cut to 79 characters).
  void AddText(const char* text);
  void DrawInputLine(const char* text);

  char lines[50][80] = {};  // line 0 the newest; "@" an empty slot
  char input_line[128] = {};  // stand-in only: the input line last drawn
  int32_t overlay = 0;
  int32_t text_colour = 8;
};

class CSound {
 public:
  CSound(platform::WindowHandle window, int32_t enabled);
  int32_t PlayEffect(int16_t flags, int16_t distance, int16_t angle);
  int32_t enabled = 0;
};

// Mouse entries of the window procedure that are not members of the
// application object.
void OnMouseMove(int16_t x, int16_t y);
void OnLeftButtonDown(int16_t x, int16_t y);

}  // namespace client
