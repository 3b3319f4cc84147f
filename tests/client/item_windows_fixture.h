// Set-up of the item-window tests: the interface on the headless display
// (OverlayDisplayFixture), with an icon sheet whose 40 x 40 cell n is filled
// with IconColour(n) (so a drawn icon tells which cell it came from) and a
// slider bitmap whose parts have colours of their own. Helpers make items
// and containers and drive the mouse as the window procedure does.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/bags.h"
#include "client/coin_slider.h"
#include "client/game_letters.h"
#include "client/inventory.h"
#include "client/merchant.h"
#include "platform/window.h"
#include "tests/client/overlay_fixture.h"

namespace client {

inline uint8_t IconColour(int32_t cell) { return static_cast<uint8_t>(20 + cell % 200); }
inline uint8_t IconSheetPixel(int32_t x, int32_t y) { return IconColour((x / 40) * 12 + y / 40); }

// Colours of the slider bitmap's parts.
constexpr uint8_t kSliderWindow = 100;
constexpr uint8_t kSliderTrack = 101;
constexpr uint8_t kSliderKnob = 102;
constexpr uint8_t kSliderCleanPanel = 103;
constexpr uint8_t kSliderPanel = 104;

class ItemWindowsTest : public OverlayDisplayFixture {
 protected:
  static void SetUpTestSuite() {
    OverlayDisplayFixture::SetUpTestSuite();
    WriteBitmap("DragItem.bmp", 640, 480, IconSheetPixel);
    WriteBitmap("HSlider.bmp", 215, 225, [](int32_t x, int32_t y) -> uint8_t {
      if (y < 47 && x < 191) return kSliderPanel;
      if (y < 137) return kSliderWindow;
      if (y < 178) return kSliderTrack;
      return x < 24 ? kSliderKnob : kSliderCleanPanel;
    });
  }

  void SetUp() override {
    OverlayDisplayFixture::SetUp();
    StartInterface();
  }
  void TearDown() override {
    CWorldView::pick_hook = nullptr;
    OverlayDisplayFixture::TearDown();
  }

  static CEquipment* NewItem(const char* name, uint8_t kind, int16_t price = 0, int16_t id = 0,
                             int16_t icon = 28) {
    auto* item = new CEquipment;
    std::strncpy(item->name, name, sizeof item->name - 1);
    std::strncpy(item->actor_tag, "SWORD_ACTORDEF", sizeof item->actor_tag - 1);
    item->kind = kind;
    item->price = price;
    item->id = id;
    item->icon = icon;
    return item;
  }
  static CContainer* NewContainer(const char* name, int16_t id = 0,
                                  uint8_t status = kContainerClosed, int16_t icon = 29) {
    auto* c = new CContainer;
    std::strncpy(c->name, name, sizeof c->name - 1);
    c->id = id;
    c->status = status;
    c->icon = icon;
    return c;
  }

  // The mouse as the window procedure reports it.
  static void MoveMouse(int32_t x, int32_t y) {
    platform::RawEvent e;
    e.kind = platform::RawEventKind::kMouseMove;
    e.x = x;
    e.y = y;
    platform::DeliverRawEvent(e);
    OnMouseMove(static_cast<int16_t>(x), static_cast<int16_t>(y));
  }
  void Click(int16_t x, int16_t y) { app->OnLeftButtonUp(x, y); }
  void RightClick(int16_t x, int16_t y) { app->OnRightClick(x, y); }
  // Press, release, double click, release: a click, the double click and a
  // click again.
  void DoubleClick(int16_t x, int16_t y) {
    app->OnLeftButtonUp(x, y);
    app->OnDoubleClick(x, y);
    app->OnLeftButtonUp(x, y);
  }
  static void CentreOf(const OverlayRect& r, int16_t* x, int16_t* y) {
    *x = static_cast<int16_t>((r.left + r.right) / 2);
    *y = static_cast<int16_t>((r.top + r.bottom) / 2);
  }

  std::vector<uint16_t> LetterTypes() {
    std::vector<uint16_t> types;
    for (const TakenLetter& l : TakeLetters(link_box)) types.push_back(l.type);
    return types;
  }
};

}  // namespace client
