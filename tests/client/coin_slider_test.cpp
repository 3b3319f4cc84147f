// The coin slider over the inventory: opening by coin kind, the knob under
// the mouse, the buttons, the coins it puts on the cursor, and its drawing.
#include "client/coin_slider.h"

#include <gtest/gtest.h>

#include "tests/client/item_windows_fixture.h"

namespace client {
namespace {

class CoinSliderTest : public ItemWindowsTest {
 protected:
  void SetUp() override {
    ItemWindowsTest::SetUp();
    app->ShowScreen(kScreenInventory);
    slider = OverlayHSlider;
  }
  // Opens the slider for gold with `carried` gold and the knob held.
  void OpenGold(int16_t carried) {
    CharRecord->coins[1] = carried;
    slider->Open(31);
    ASSERT_TRUE(slider->IsVisible());
    OnLeftButtonDown(220, 120);  // on the knob at its left end
    ASSERT_EQ(slider->dragging, 1);
  }
  void Press(const OverlayRect& button) {
    int16_t x, y;
    CentreOf(button, &x, &y);
    Click(x, y);
  }
  CHSlider* slider = nullptr;
};

TEST_F(CoinSliderTest, OpensOnlyForAKnownKindThatIsCarried) {
  slider->Open(31);  // no gold carried
  EXPECT_FALSE(slider->IsVisible());

  CharRecord->coins[1] = 250;
  slider->knob_rect = {300, 112, 324, 152};
  slider->value = 9;
  slider->Open(31);
  EXPECT_TRUE(slider->IsVisible());
  EXPECT_EQ(slider->min, 0);
  EXPECT_EQ(slider->value, 0);
  EXPECT_EQ(slider->max, 250);
  EXPECT_STREQ(slider->coin_name, "Gold");
  EXPECT_EQ(slider->knob_rect.left, 213);
  EXPECT_EQ(slider->knob_rect.right, 237);

  // The second coin row's kinds have no coin count: the slider stays hidden.
  slider->Hide();
  slider->Open(35);
  EXPECT_FALSE(slider->IsVisible());
}

TEST_F(CoinSliderTest, TheKnobFollowsTheHeldPointerWithinTheTrack) {
  struct Case {
    int16_t x;
    int32_t knob_left;
    int16_t value;
  };
  OpenGold(100);
  for (const Case& c : {Case{300, 290, 40}, Case{500, 404, 100}, Case{100, 213, 0},
                        Case{223, 213, 0}, Case{414, 404, 100}, Case{224, 214, 0}}) {
    MoveMouse(c.x, 150);
    EXPECT_EQ(slider->knob_rect.left, c.knob_left) << c.x;
    EXPECT_EQ(slider->knob_rect.right, c.knob_left + 24) << c.x;
    EXPECT_EQ(slider->knob_rect.top, 112) << c.x;
    EXPECT_EQ(slider->value, c.value) << c.x;
  }
}

TEST_F(CoinSliderTest, OnlyAPressOnTheKnobHoldsItAndAReleaseOnTheSliderLetsItGo) {
  CharRecord->coins[1] = 100;
  slider->Open(31);
  OnLeftButtonDown(300, 120);  // on the track, not the knob
  MoveMouse(300, 120);
  EXPECT_EQ(slider->value, 0);
  EXPECT_EQ(slider->knob_rect.left, 213);

  OnLeftButtonDown(236, 151);  // the knob's last pixel
  MoveMouse(300, 120);
  EXPECT_EQ(slider->value, 40);

  // A release over a shown bag goes to the bag: the knob keeps following.
  OverlayBag1->Show();
  Click(320, 60);
  EXPECT_EQ(slider->dragging, 1);
  MoveMouse(500, 120);
  EXPECT_EQ(slider->value, 100);
  OverlayBag1->Hide();
  Click(250, 80);  // on the slider, on no button
  EXPECT_EQ(slider->dragging, 0);
  MoveMouse(300, 120);
  EXPECT_EQ(slider->value, 100);
  EXPECT_TRUE(slider->IsVisible());
}

TEST_F(CoinSliderTest, OneMoreAndOneLessStayWithinTheCounts) {
  CharRecord->coins[1] = 2;
  slider->Open(31);
  Press(slider->minus_rect);
  EXPECT_EQ(slider->value, 0);
  Press(slider->plus_rect);
  Press(slider->plus_rect);
  EXPECT_EQ(slider->value, 2);
  Press(slider->plus_rect);
  EXPECT_EQ(slider->value, 2);
  Press(slider->minus_rect);
  EXPECT_EQ(slider->value, 1);
  // The buttons do not move the knob.
  EXPECT_EQ(slider->knob_rect.left, 213);
}

TEST_F(CoinSliderTest, OkPutsTheChosenCoinsOnTheCursor) {
  // Nothing chosen: nothing moves, the slider hides.
  CharRecord->coins[2] = 20;
  slider->Open(32);
  Press(slider->ok_rect);
  EXPECT_FALSE(slider->IsVisible());
  EXPECT_EQ(CharRecord->coins[2], 20);
  EXPECT_EQ(CharRecord->coins_on_cursor[2], 0);
  EXPECT_EQ(WorldView->cursor_coins, 0);

  // Five silver, with gold already on the cursor: the image shows silver.
  CharRecord->coins_on_cursor[1] = 3;
  WorldView->cursor_coins = 48;
  slider->Open(32);
  for (int i = 0; i < 5; ++i) Press(slider->plus_rect);
  Press(slider->ok_rect);
  EXPECT_FALSE(slider->IsVisible());
  EXPECT_EQ(CharRecord->coins[2], 15);
  EXPECT_EQ(CharRecord->coins_on_cursor[2], 5);
  EXPECT_EQ(CharRecord->coins_on_cursor[1], 3);
  EXPECT_EQ(WorldView->cursor_coins, 49);
  EXPECT_TRUE(TakeLetters(link_box).empty());  // nothing is sent
}

TEST_F(CoinSliderTest, OkNeverTakesMoreThanIsCarriedNorOverflowsTheCursor) {
  CharRecord->coins[3] = 50;
  slider->Open(33);
  OnLeftButtonDown(220, 120);
  MoveMouse(500, 120);
  ASSERT_EQ(slider->value, 50);
  CharRecord->coins[3] = 8;  // a letter changed the carried coins meanwhile
  Press(slider->ok_rect);
  EXPECT_EQ(CharRecord->coins[3], 0);
  EXPECT_EQ(CharRecord->coins_on_cursor[3], 8);

  CharRecord->coins[0] = 100;
  CharRecord->coins_on_cursor[0] = 32760;
  slider->Open(30);
  OnLeftButtonDown(220, 120);
  MoveMouse(500, 120);
  Press(slider->ok_rect);
  EXPECT_EQ(CharRecord->coins_on_cursor[0], 32767);
  EXPECT_EQ(CharRecord->coins[0], 93);
}

TEST_F(CoinSliderTest, DrawingShowsTheNumbersOnACleanPanelThenTheTrackAndKnob) {
  CharRecord->coins[1] = 100;
  slider->Open(31);
  OnLeftButtonDown(220, 120);
  MoveMouse(300, 120);
  ClearBack(0);
  slider->DrawSlider();
  const int32_t s = slider->surface;
  const OverlayRect panel = slider->panel_rect;
  const int32_t text_pixels = CountOverlay(s, panel, 2);
  EXPECT_GT(text_pixels, 0);
  EXPECT_EQ(CountOverlay(s, panel, 2) + CountOverlay(s, panel, kSliderCleanPanel),
            (panel.right - panel.left) * (panel.bottom - panel.top));
  EXPECT_EQ(BackPixel(290, 112), kSliderKnob);
  EXPECT_EQ(BackPixel(313, 112), kSliderKnob);
  EXPECT_EQ(BackPixel(289, 112), kSliderTrack);
  EXPECT_EQ(BackPixel(314, 151), kSliderTrack);
  EXPECT_EQ(BackPixel(427, 112), kSliderTrack);
  EXPECT_EQ(BackPixel(213, 64), kSliderCleanPanel);  // the panel was wiped clean
  EXPECT_EQ(BackPixel(213, 163), kSliderWindow);

  // A shorter count wipes the longer one: fewer text pixels.
  MoveMouse(100, 120);
  slider->DrawSlider();
  EXPECT_LT(CountOverlay(s, panel, 2), text_pixels);

  // Hidden: nothing is drawn.
  slider->Hide();
  ClearBack(0);
  slider->DrawSlider();
  EXPECT_EQ(BackPixel(290, 112), 0);
}

}  // namespace
}  // namespace client
