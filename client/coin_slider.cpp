/*
 * Lets the player choose how many coins of one kind to move to the cursor. Open reads the carried
 * count into max and resets value and the knob. Grab, Drag and OnClick follow a left-button drag
 * of the knob along the track, and Drag turns the knob's offset into a value proportional to max.
 * The plus and minus buttons step value by one within min and max. OK moves the coins from the
 * character's coin row to the cursor row, chooses the cursor's coin image, hides the slider and
 * redraws the inventory sheet and both bags.
 */
#include "client/coin_slider.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "client/app.h"
#include "client/bags.h"
#include "client/inventory.h"
#include "client/screens.h"
#include "client/wire_bytes.h"
#include "client/world_view.h"

namespace client {
namespace {

constexpr int16_t kOk = 0;
constexpr int16_t kOneMore = 1;
constexpr int16_t kOneLess = 2;
constexpr int32_t kTextColour = 2;
constexpr int32_t kKnobHang = 10;  // the knob hangs this far left of the pointer
// This is the same rectangle as knob_rect's default: the knob's left edge sits at the track's left
// edge, which stands for a value of 0.
constexpr OverlayRect kKnobAtStart{213, 112, 237, 152};

constexpr const char* kCoinNames[4] = {"Platinum", "Gold", "Silver", "Copper"};

bool IsCoinKind(int16_t kind) { return kind >= kCoinPlatinum && kind <= kCoinCopper; }

bool Inside(const OverlayRect& r, int32_t x, int32_t y) {
  return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
}

}  // namespace

CHSlider::CHSlider() {
  Place("HSlider.bmp", {0, 0, 215, 136}, {213, 64, 428, 200}, 0);
  dragging = 0;
  Load(1, -1);
  AddButton(kOk, ok_rect, kImageDone, kImageDone, 0, 0);
  AddButton(kOneMore, plus_rect, kImageDone, kImageDone, 0, 0);
  AddButton(kOneLess, minus_rect, kImageDone, kImageDone, 0, 0);
}

CHSlider::~CHSlider() { FreeButtons(); }

void CHSlider::Load(int32_t colour_keyed, int32_t surface_handle) {
  LoadBitmap(colour_keyed, surface_handle);
}

void CHSlider::Open(int16_t kind) {
  coin_type = kind;
  min = 0;
  value = 0;
  knob_rect = kKnobAtStart;
  // The second coin row asks for kinds that have no coin count: the slider
  // stays hidden for them.
  if (!IsCoinKind(kind) || CharRecord == nullptr) return;
  // kind - kCoinPlatinum runs from 0 to 3 here and indexes both the coin rows and kCoinNames.
  max = CharRecord->coins[kind - kCoinPlatinum];
  CopyTextField(coin_name, sizeof coin_name, kCoinNames[kind - kCoinPlatinum]);
  // When none of this kind is carried, the slider stays hidden.
  if (max != 0) COverlayWindow::Show();
}

void CHSlider::DrawSlider() {
  if (!visible || WorldView == nullptr) return;
  // The panel image is copied back first, so the old numbers are covered before the new ones are
  // written.
  WorldView->BlitOverlayOnOverlay(surface, panel_source, panel_rect.left, panel_rect.top);
  WorldView->DrawOverlayText(surface, coin_name, 80, 25, kTextColour);
  char number[16];
  std::snprintf(number, sizeof number, "%d", min);
  WorldView->DrawOverlayText(surface, number, 40, 10, kTextColour);
  std::snprintf(number, sizeof number, "%d", value);
  WorldView->DrawOverlayText(surface, number, 100, 10, kTextColour);
  std::snprintf(number, sizeof number, "%d", max);
  WorldView->DrawOverlayText(surface, number, 160, 10, kTextColour);
  Draw();
  // The track and the knob are blitted after Draw, so they appear above the buttons.
  WorldView->BlitOverlay(surface, track_source, track_rect.left, track_rect.top);
  WorldView->BlitOverlay(surface, knob_source, knob_rect.left, knob_rect.top);
}

void CHSlider::Grab(int16_t x, int16_t y) {
  // A press elsewhere on the track does not move the knob.
  if (Inside(knob_rect, x, y)) dragging = 1;
}

void CHSlider::Drag(int16_t x, int16_t) {
  if (dragging != 1) return;
  const int32_t w = knob_rect.right - knob_rect.left;
  int32_t left = x - kKnobHang;
  // The knob is clamped to the track. With width 24 on the 213–428 track, travel is 191. A pointer
  // at 320 gives left 310 and offset 97, so max 100 gives value 9700 / 191 = 50. A pointer at 500
  // is clamped to left 404, which gives value = max.
  if (left > track_rect.right - w) left = track_rect.right - w;
  if (left < track_rect.left) left = track_rect.left;
  knob_rect.left = left;
  knob_rect.right = left + w;
  const auto offset = static_cast<int16_t>(left - track_rect.left);
  const auto travel = static_cast<int16_t>((track_rect.right - track_rect.left) - w);
  // A track no wider than the knob leaves value unchanged instead of dividing by zero.
  if (travel != 0) value = static_cast<int16_t>(static_cast<int32_t>(max) * offset / travel);
}

int32_t CHSlider::OnClick(int16_t kind, int16_t x, int16_t y) {
  if (!visible) return 0;
  // Any release ends the drag before the button hit test runs.
  dragging = 0;
  return COverlayWindow::OnClick(kind, x, y);
}

void CHSlider::OnButton(int16_t, int16_t id) {
  switch (id) {
    case kOk: {
      if (value > 0 && IsCoinKind(coin_type) && CharRecord != nullptr && WorldView != nullptr) {
        const int i = coin_type - kCoinPlatinum;
        // A letter may have changed the carried coins since the slider was
        // opened, and the cursor's row is 16 bits: move no more than is
        // carried and than the cursor can count.
        int32_t moved = std::min<int32_t>(value, CharRecord->coins[i]);
        // Counts the cursor's coins as at least 0. For example, 32760 already on the cursor and
        // value 20 allow only 7 coins to move.
        moved = std::min<int32_t>(moved, std::numeric_limits<int16_t>::max() -
                                             std::max<int32_t>(CharRecord->coins_on_cursor[i], 0));
        if (moved > 0) {
          CharRecord->coins[i] = static_cast<int16_t>(CharRecord->coins[i] - moved);
          CharRecord->coins_on_cursor[i] =
              static_cast<int16_t>(CharRecord->coins_on_cursor[i] + moved);
          // The cursor image follows the kind just moved.
          WorldView->cursor_coins = static_cast<uint8_t>(kImageCoinPlatinum + i);
        }
      }
      // The slider closes after OK even when nothing moved.
      Hide();
      if (OverlayInventory != nullptr) OverlayInventory->DrawSheet(1);
      if (OverlayBag1 != nullptr) OverlayBag1->Update();
      if (OverlayBag2 != nullptr) OverlayBag2->Update();
      break;
    }
    case kOneMore:
      // Only value changes here; the knob stays where it is until the next drag.
      if (value + 1 <= max) ++value;
      break;
    case kOneLess:
      if (value - 1 >= min) --value;
      break;
    default: break;
  }
}

void CHSlider::Hide() { COverlayWindow::Hide(); }

}  // namespace client
