/*
 * Builds the game's overlay windows, ties their buttons to player actions, and routes mouse input
 * among them. Each constructor places its window, loads its bitmap, and adds buttons. The button
 * images are cut from the hidden OverlayButtons1 window's surface by RedefineImages, which
 * LoadBitmap calls. ShowScreen and SelectPage switch which windows are visible, and the mouse
 * handlers offer a click to windows in a fixed order until one takes it. Every window global may
 * be null, and each helper checks before use.
 */
#include "client/screens.h"

#include <cstdio>
#include <cstring>

#include "client/app.h"
#include "client/game_letters.h"
#include "client/interface.h"
#include "client/world_view.h"
#include "engine/core/float_math.h"

namespace client {

CButtons1* OverlayButtons1 = nullptr;
CHSlider* OverlayHSlider = nullptr;
CDragItem* OverlayDragItem = nullptr;
CTextO* OverlayTextO = nullptr;
CBag* OverlayBag1 = nullptr;
CBag* OverlayBag2 = nullptr;
C3DView* Overlay3DView = nullptr;
CPartyView* OverlayPartyView = nullptr;
CScreenSelect* OverlayScreenSelect = nullptr;
CGeneralSS* OverlayGeneralSS = nullptr;
CSocialsSS* OverlaySocialsSS = nullptr;
CInventory* OverlayInventory = nullptr;
CMerchant* OverlayMerchant = nullptr;
CIOView* OverlayIOView = nullptr;

namespace {

// The ten buttons of the general-actions and socials panels.
constexpr OverlayRect kActionButtons[10] = {
    {449, 290, 513, 327}, {526, 290, 590, 327}, {449, 337, 513, 374}, {526, 337, 590, 374},
    {414, 385, 478, 422}, {489, 385, 553, 422}, {564, 385, 628, 422}, {414, 432, 478, 469},
    {489, 432, 553, 469}, {564, 432, 628, 469},
};

constexpr OverlayRect kScreenSelectButtons[5] = {
    {437, 200, 485, 234}, {493, 200, 541, 234}, {549, 200, 597, 234},
    {465, 242, 513, 276}, {522, 242, 570, 276},
};

// Image ids: 0..4 are the screen-select up images, 5..14 the general actions, 15..24 the socials,
// and 41..43 the page buttons' down images.
constexpr int16_t kFirstPageDownImage = 41;
constexpr int16_t kFirstGeneralImage = 5;
constexpr int16_t kFirstSocialImage = 15;

// Until OverlayButtons1 exists this answers -1, and pieces defined then carry that handle. So the
// buttons window has to be built and stored before the windows that cut images from it.
int32_t ButtonSource() { return OverlayButtons1 != nullptr ? OverlayButtons1->surface : -1; }

template <typename W>
void ShowWindow(W* window) {
  if (window != nullptr) window->Show();
}

template <typename W>
void HideWindow(W* window) {
  if (window != nullptr) window->Hide();
}

template <typename W>
bool Visible(W* window) {
  return window != nullptr && window->IsVisible();
}

// Offers a click to a window; true when it took it.
template <typename W>
bool Offer(W* window, int16_t kind, int16_t x, int16_t y) {
  return window != nullptr && window->OnClick(kind, x, y) != 0;
}

void Print(const char* text) {
  if (PlayerClient != nullptr) PlayerClient->PrintToChat(text);
}

}  // namespace

CButtons1::CButtons1() {
  // Shown 0: this window only supplies button images and is never drawn itself.
  Place("Buttons1.bmp", {0, 0, 640, 480}, {0, 0, 640, 480}, 0);
  LoadBitmap(0, -1);
}

C3DView::C3DView() {
  Place("3DView.bmp", {0, 0, 400, 320}, {0, 0, 400, 320}, 1);
  LoadBitmap(0, -1);
}

CPartyView::CPartyView() {
  Place("PartyView.bmp", {0, 0, 240, 191}, {400, 0, 640, 191}, 1);
  LoadBitmap(0, -1);
}

CIOView::CIOView() {
  Place("IOView.bmp", {0, 0, 400, 159}, {0, 321, 400, 480}, 1);
  LoadBitmap(0, -1);
}

CScreenSelect::CScreenSelect() {
  Place("ScreenSelect.bmp", {0, 0, 240, 92}, {400, 191, 640, 283}, 1);
  page = 0;
  // LoadBitmap is called from this constructor's body, so the CScreenSelect override of
  // RedefineImages is the one that runs.
  LoadBitmap(0, -1);  // defines the images
  for (int16_t i = 0; i < 5; ++i) {
    // Buttons 0..2 form radio group 1 with down images 41..43, and button 0 starts pressed.
    // Buttons 3 and 4 are toggles whose up and down image are the same.
    bool page_button = i < 3;
    AddButton(i, kScreenSelectButtons[i], i,
              page_button ? static_cast<int16_t>(kFirstPageDownImage + i) : i, i == 0 ? 1 : 0,
              page_button ? 1 : 0);
  }
}

void CScreenSelect::RedefineImages() {
  int32_t source = ButtonSource();
  // Stacked 34 pixels apart: i 2 gives {65,68,113,102}.
  for (int16_t i = 0; i < 5; ++i) DefineImage(i, source, {65, 34 * i, 113, 34 * i + 34});
  for (int16_t i = 0; i < 3; ++i) {
    DefineImage(static_cast<int16_t>(kFirstPageDownImage + i), source,
                {218, 34 * i, 266, 34 * i + 34});
  }
}

void CScreenSelect::OnButton(int16_t, int16_t id) {
  if (PlayerClient == nullptr) return;
  if (id >= 0 && id <= 2) {
    // The page is remembered so ShowScreen(kScreenLeave) can restore the matching panel.
    page = id;
    PlayerClient->SelectPage(id);
  } else if (id == 3 || id == 4) {
    PlayerClient->ShowScreen(id);
  } else {
    PlayerClient->PrintToChat("Screen Select Button error");
  }
}

CGeneralSS::CGeneralSS() {
  Place("GeneralSS.bmp", {0, 0, 240, 197}, {400, 283, 640, 480}, 1);
  LoadBitmap(0, -1);
  for (int16_t i = 0; i < 10; ++i) {
    auto image = static_cast<int16_t>(kFirstGeneralImage + i);
    // Same image up and down, so pressing these toggles changes nothing visible.
    AddButton(i, kActionButtons[i], image, image, 0, 0);
  }
}

void CGeneralSS::RedefineImages() {
  int32_t source = ButtonSource();
  for (int16_t i = 0; i < 10; ++i) {
    // Rows 37 pixels apart: i 3 gives {0,111,64,148}. The socials use the same rows at x 112..176.
    DefineImage(static_cast<int16_t>(kFirstGeneralImage + i), source, {0, 37 * i, 64, 37 * i + 37});
  }
}

void CGeneralSS::OnButton(int16_t, int16_t id) {
  CPlayerClient* app = PlayerClient;
  if (app == nullptr) return;
  switch (id) {
    case 0: app->ActionFollow(); break;
    case 1: app->ActionGroup(); break;
    case 2: app->ActionGive(); break;
    case 3: app->ActionSit(); break;
    case 4: app->SaveCharacter(1); break;
    case 5: app->ListContainerContents(); break;
    case 6: ToggleFirstPerson(); break;
    case 7: app->ListEquipment(); break;
    case 8: app->ListPlayers(); break;
    case 9: app->ActionHelp(); break;
    default: app->PrintToChat("GSS Button error"); break;
  }
}

CSocialsSS::CSocialsSS() {
  // Same rectangle as the general panel but starts hidden. SelectPage shows one of the two at a
  // time.
  Place("SocialsSS.bmp", {0, 0, 240, 197}, {400, 283, 640, 480}, 0);
  LoadBitmap(0, -1);
  for (int16_t i = 0; i < 10; ++i) {
    auto image = static_cast<int16_t>(kFirstSocialImage + i);
    AddButton(i, kActionButtons[i], image, image, 0, 0);
  }
}

void CSocialsSS::RedefineImages() {
  int32_t source = ButtonSource();
  for (int16_t i = 0; i < 10; ++i) {
    DefineImage(static_cast<int16_t>(kFirstSocialImage + i), source,
                {112, 37 * i, 176, 37 * i + 37});
  }
}

void CSocialsSS::OnButton(int16_t, int16_t id) {
  if (PlayerClient != nullptr) PlayerClient->Emote(id);
}

int32_t C3DView::OnClick(int16_t kind, int16_t x, int16_t y) {
  // A hidden window or a point outside it ends here with 0, and the click goes on to the next
  // window.
  if (COverlayWindow::OnClick(kind, x, y) == 0) return 0;
  CPlayer* found = PlayerUnderCursor(x, y);
  // Clicking the current target again does not announce it twice. A double click still goes on so
  // a merchant can be opened.
  if (found == TargetPlayer && kind != kDoubleClick) return 1;
  TargetPlayer = found;
  if (found == nullptr) return 1;

  if (kind == kDoubleClick && found->char_class == kMerchantClass && LocalPlayer != nullptr &&
      PlayerClient != nullptr) {
    float dx = found->x - LocalPlayer->x;
    float dy = found->y - LocalPlayer->y;
    // Distance in the ground plane only; height plays no part. For example, dx 3 and dy 4 give 5.
    if (vxe::vxeSqrt(dx * dx + dy * dy) <= kMerchantReach) {
      // A double click on the merchant already trading closes the trade. With the window open for
      // a different merchant, nothing happens.
      if (Visible(OverlayMerchant) && found == MerchantPlayer) {
        char text[128];
        // If formatting fails, an empty line is printed instead of a buffer that was never filled.
        if (std::snprintf(text, sizeof text, "%s tells you, 'Come back soon!'", found->name) < 0) {
          text[0] = 0;
        }
        OverlayMerchant->EndTrade();
        MerchantPlayer = nullptr;
        PlayerClient->ShowScreen(kScreenLeave);
        PlayerClient->PrintToChat(text);
      } else if (!Visible(OverlayMerchant)) {
        MerchantPlayer = found;
        // Bounded to 257, so the name plus its terminator, length + 1, fits the 258-byte field.
        size_t length = strnlen(found->name, sizeof found->name - 1);
        PlayerClient->Post(kNetLinkBoxId, MSG_LOCK_MERCHANT, static_cast<int32_t>(length + 1),
                           found->name);
      }
    }
  }
  // Only a plain click announces the target; right and double clicks change it silently.
  if (kind == kClick) {
    char text[128];
    std::snprintf(text, sizeof text, found->npc ? "Targeted (NPC):  %s" : "Targeted (Player):  %s",
                  found->name);
    Print(text);
  }
  return 1;
}

void CPlayerClient::ShowScreen(int16_t screen) {
  switch (screen) {
    case kScreenGame:
      ShowWindow(Overlay3DView);
      ShowWindow(OverlayPartyView);
      ShowWindow(OverlayScreenSelect);
      ShowWindow(OverlayGeneralSS);
      // Only shown when hidden, so an IO view that is already up is not redrawn.
      if (OverlayIOView != nullptr && !OverlayIOView->IsVisible()) OverlayIOView->Show();
      HideWindow(OverlaySocialsSS);
      HideWindow(OverlayInventory);
      HideWindow(OverlayMerchant);
      break;
    case kScreenInventory:
      ShowWindow(OverlayInventory);
      HideWindow(OverlayMerchant);
      HideWindow(Overlay3DView);
      HideWindow(OverlayPartyView);
      HideWindow(OverlayScreenSelect);
      HideWindow(OverlayGeneralSS);
      HideWindow(OverlayIOView);
      HideWindow(OverlaySocialsSS);
      break;
    // The 3D view and IO view keep their state, so the merchant window appears beside them.
    case kScreenMerchant:
      ShowWindow(OverlayMerchant);
      HideWindow(OverlayPartyView);
      HideWindow(OverlayScreenSelect);
      HideWindow(OverlayGeneralSS);
      HideWindow(OverlaySocialsSS);
      break;
    case kScreenLeave: {
      ShowWindow(Overlay3DView);
      ShowWindow(OverlayPartyView);
      ShowWindow(OverlayScreenSelect);
      ShowWindow(OverlayIOView);
      int16_t page = OverlayScreenSelect != nullptr ? OverlayScreenSelect->page : 0;
      // Page 1 leaves both action panels as they were.
      if (page == 0) {
        ShowWindow(OverlayGeneralSS);
        HideWindow(OverlaySocialsSS);
      } else if (page == 2) {
        HideWindow(OverlayGeneralSS);
        ShowWindow(OverlaySocialsSS);
      }
      // Unlike the game screen, leaving also closes the bags and the slider.
      HideWindow(OverlayInventory);
      HideWindow(OverlayBag1);
      HideWindow(OverlayBag2);
      HideWindow(OverlayHSlider);
      HideWindow(OverlayMerchant);
      break;
    }
    default: break;
  }
}

void CPlayerClient::SelectPage(int16_t page) {
  if (page == 0) {
    ShowWindow(OverlayGeneralSS);
    HideWindow(OverlaySocialsSS);
  } else if (page == 2) {
    ShowWindow(OverlaySocialsSS);
    HideWindow(OverlayGeneralSS);
  }
}

void OnMouseMove(int16_t x, int16_t) {
  // Dragging reaches only the slider, and only while it is visible.
  if (Visible(OverlayHSlider)) OverlayHSlider->Drag(x);
}

void OnLeftButtonDown(int16_t x, int16_t y) {
  if (Visible(OverlayHSlider)) OverlayHSlider->Grab(x, y);
}

// Order is precedence: the first window whose OnClick answers non-zero stops the chain, so the
// bags are asked before everything else.
void CPlayerClient::OnLeftButtonUp(int16_t x, int16_t y) {
  (void)(Offer(OverlayBag2, kClick, x, y) || Offer(OverlayBag1, kClick, x, y) ||
         Offer(OverlayGeneralSS, kClick, x, y) || Offer(OverlayScreenSelect, kClick, x, y) ||
         Offer(OverlayPartyView, kClick, x, y) || Offer(Overlay3DView, kClick, x, y) ||
         Offer(OverlaySocialsSS, kClick, x, y) || Offer(OverlayHSlider, kClick, x, y) ||
         Offer(OverlayInventory, kClick, x, y) || Offer(OverlayMerchant, kClick, x, y) ||
         Offer(OverlayIOView, kClick, x, y));
}

// The slider is not offered double clicks.
void CPlayerClient::OnDoubleClick(int16_t x, int16_t y) {
  (void)(Offer(OverlayBag2, kDoubleClick, x, y) || Offer(OverlayBag1, kDoubleClick, x, y) ||
         Offer(OverlayGeneralSS, kDoubleClick, x, y) ||
         Offer(OverlayScreenSelect, kDoubleClick, x, y) ||
         Offer(OverlayPartyView, kDoubleClick, x, y) || Offer(Overlay3DView, kDoubleClick, x, y) ||
         Offer(OverlaySocialsSS, kDoubleClick, x, y) ||
         Offer(OverlayInventory, kDoubleClick, x, y) ||
         Offer(OverlayMerchant, kDoubleClick, x, y) || Offer(OverlayIOView, kDoubleClick, x, y));
}

void CPlayerClient::OnRightClick(int16_t x, int16_t y) {
  // Right clicks go to the bags and the open inventory or merchant window, and otherwise to the
  // world. The panels never get them.
  if (Visible(OverlayInventory)) {
    (void)(Offer(OverlayBag2, kRightClick, x, y) || Offer(OverlayBag1, kRightClick, x, y) ||
           Offer(OverlayInventory, kRightClick, x, y));
  } else if (Visible(OverlayMerchant)) {
    (void)(Offer(OverlayBag2, kRightClick, x, y) || Offer(OverlayBag1, kRightClick, x, y) ||
           Offer(OverlayMerchant, kRightClick, x, y));
  } else {
    RightClickOnWorld(x, y);
  }
}

}  // namespace client
