// The overlay set on the screen, the screens and pages, and the routing of
// mouse clicks, on a headless display with the overlay bitmaps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/game_letters.h"
#include "client/screens.h"
#include "platform/diagnostics.h"
#include "tests/client/overlay_fixture.h"

namespace client {
namespace {

class ScreensTest : public OverlayDisplayFixture {
 protected:
  void SetUp() override {
    OverlayDisplayFixture::SetUp();
    StartInterface();
  }
  // Visibility of 3D view, party, screen select, general, socials, chat
  // panel, inventory, merchant, in that order.
  static std::string Shown() {
    std::string s;
    for (COverlayWindow* w : std::vector<COverlayWindow*>{
             Overlay3DView, OverlayPartyView, OverlayScreenSelect, OverlayGeneralSS,
             OverlaySocialsSS, OverlayIOView, OverlayInventory, OverlayMerchant}) {
      s += w->IsVisible() ? '1' : '0';
    }
    return s;
  }
  void Click(int16_t x, int16_t y) { app->OnLeftButtonUp(x, y); }
  // A player that the engine's pick finds under every point.
  void PickAlways(CPlayer* player) {
    player->actor = player;
    CWorldView::pick_hook = [player](int16_t, int16_t) { return player->actor; };
  }
  void TearDown() override {
    CWorldView::pick_hook = nullptr;
    OverlayDisplayFixture::TearDown();
  }
};

TEST_F(ScreensTest, TheGameViewIsDrawnAtStart) {
  EXPECT_EQ(Shown(), "11110100");
  EXPECT_EQ(BackPixel(10, 10), OverlayFills().at("3DView.bmp"));
  EXPECT_EQ(BackPixel(639, 0), OverlayFills().at("PartyView.bmp"));
  EXPECT_EQ(BackPixel(400, 191), OverlayFills().at("ScreenSelect.bmp"));
  EXPECT_EQ(BackPixel(0, 479), OverlayFills().at("IOView.bmp"));
  // Page button 0 pressed (image 41), 1 released (image 1), the inventory
  // button (image 3), general action 0 (image 5).
  EXPECT_EQ(BackPixel(437, 200), ButtonsPixel(218, 0));
  EXPECT_EQ(BackPixel(493, 200), ButtonsPixel(65, 34));
  EXPECT_EQ(BackPixel(465, 242), ButtonsPixel(65, 102));
  EXPECT_EQ(BackPixel(449, 290), ButtonsPixel(0, 0));
  EXPECT_EQ(BackPixel(564, 432), ButtonsPixel(0, 333));
  // The text rectangle of the chat panel shows the overlay's own pixels
  // nowhere; the welcome has not been printed here.
  EXPECT_EQ(ChatWindow->overlay, OverlayIOView->surface);
}

TEST_F(ScreensTest, PagesAndScreens) {
  Click(550, 201);  // page 2: socials
  EXPECT_EQ(OverlayScreenSelect->page, 2);
  EXPECT_EQ(Shown(), "11101100");
  EXPECT_EQ(BackPixel(549, 200), ButtonsPixel(218, 68));  // pressed
  EXPECT_EQ(BackPixel(437, 200), ButtonsPixel(65, 0));    // released again
  EXPECT_EQ(BackPixel(449, 290), ButtonsPixel(112, 0));   // social 0

  Click(500, 210);  // page 1 changes neither panel
  EXPECT_EQ(OverlayScreenSelect->page, 1);
  EXPECT_EQ(Shown(), "11101100");
  Click(523, 243);  // screen 4: nothing
  EXPECT_EQ(Shown(), "11101100");
  Click(466, 243);  // the inventory screen
  EXPECT_EQ(Shown(), "00000010");
  // Page 1: leaving touches neither panel, and the inventory hid both.
  app->ShowScreen(kScreenLeave);
  EXPECT_EQ(Shown(), "11100100");

  Click(440, 201);  // page 0
  app->ShowScreen(kScreenInventory);
  app->ShowScreen(kScreenLeave);
  EXPECT_EQ(Shown(), "11110100");
  app->ShowScreen(kScreenMerchant);
  EXPECT_EQ(Shown(), "10000101");
  app->ShowScreen(kScreenGame);
  EXPECT_EQ(Shown(), "11110100");
  for (int16_t nothing : {1, 2, 4, 6, 28, 30, -1}) app->ShowScreen(nothing);
  EXPECT_EQ(Shown(), "11110100");
}

TEST_F(ScreensTest, PanelButtonsRunTheirActions) {
  struct Case {
    int16_t x, y;
    std::string chat;
  };
  const Case general[] = {
      {450, 291, "Follow"},           {527, 291, "Group"}, {450, 338, "Give"}, {527, 338, "Sit"},
      {565, 433, "Help!!!!!!!!!!!!"},
  };
  for (const Case& c : general) {
    Click(c.x, c.y);
    EXPECT_EQ(Chat().front(), c.chat) << c.x << "," << c.y;
  }
  Click(565, 386);  // the view toggle
  EXPECT_EQ(FirstPerson, 0);
  Click(490, 433);  // the player list
  EXPECT_EQ(Chat().front(), "me");
  size_t lines = Chat().size();
  Click(600, 470);  // inside the panel on no button: taken, nothing runs
  EXPECT_EQ(Chat().size(), lines);

  OverlayGeneralSS->OnButton(kClick, 10);
  EXPECT_EQ(Chat().front(), "GSS Button error");
  OverlayScreenSelect->OnButton(kClick, 5);
  EXPECT_EQ(Chat().front(), "Screen Select Button error");

  // The socials page: the button's social.
  Click(550, 201);
  Click(450, 291);
  EXPECT_EQ(Chat().front(), "You smile.");
  auto letters = TakeLetters(link_box);
  ASSERT_EQ(letters.size(), 1u);
  EXPECT_EQ(letters[0].type, MSG_EMOTE);
}

TEST_F(ScreensTest, TheThreeDViewTargetsPlayers) {
  CPlayer* bob = AddPlayer("Bob", 3, 4);
  CPlayer* tobin = AddPlayer("Tobin", 6, 8, 1, kMerchantClass);

  platform::DiagnosticsCapture trace;
  Click(10, 10);  // nobody there: taken all the same
  EXPECT_EQ(TargetPlayer, nullptr);
  EXPECT_EQ(trace.Text(), "junk_actor is NULL\n");
  EXPECT_TRUE(Chat().empty());

  PickAlways(bob);
  Click(10, 10);
  EXPECT_EQ(TargetPlayer, bob);
  EXPECT_EQ(Chat().front(), "Targeted (Player):  Bob");
  Click(20, 20);  // the same target again: nothing
  EXPECT_EQ(Chat().size(), 1u);
  app->OnDoubleClick(20, 20);  // a double click on a non-merchant prints nothing
  EXPECT_EQ(Chat().size(), 1u);

  PickAlways(tobin);
  Click(10, 10);
  EXPECT_EQ(Chat().front(), "Targeted (NPC):  Tobin");
  // Ten units away: the trade is asked for.
  app->OnDoubleClick(10, 10);
  EXPECT_EQ(MerchantPlayer, tobin);
  auto letters = TakeLetters(link_box);
  ASSERT_EQ(letters.size(), 1u);
  EXPECT_EQ(letters[0].type, MSG_LOCK_MERCHANT);
  EXPECT_EQ(letters[0].data, (std::vector<uint8_t>{'T', 'o', 'b', 'i', 'n', 0}));

  // The merchant shown: a double click on it ends the trade.
  app->ShowScreen(kScreenMerchant);
  app->OnDoubleClick(10, 10);
  EXPECT_EQ(MerchantPlayer, nullptr);
  // The trade's end hands back the 24 merchant slots, then unlocks.
  auto ended = TakeLetters(link_box);
  ASSERT_EQ(ended.size(), 25u);
  EXPECT_EQ(ended.front().type, MSG_MERCHANT_SLOT);
  EXPECT_EQ(ended.back().type, MSG_UNLOCK_MERCHANT);
  EXPECT_EQ(Shown(), "11110100");
  EXPECT_EQ(Chat().front(), "Tobin tells you, 'Come back soon!'");

  // Twelve units away: nothing happens.
  tobin->x = 0;
  tobin->y = 12;
  app->OnDoubleClick(10, 10);
  EXPECT_EQ(MerchantPlayer, nullptr);
  EXPECT_TRUE(TakeLetters(link_box).empty());
}

TEST_F(ScreensTest, ClicksGoToTheFirstWindowThatTakesThem) {
  // A bag shown over the 3D view takes the click before it.
  CPlayer* bob = AddPlayer("Bob", 0, 0);
  PickAlways(bob);
  OverlayBag1->Show();
  Click(320, 50);
  EXPECT_EQ(TargetPlayer, nullptr);
  OverlayBag1->Hide();
  Click(320, 50);
  EXPECT_EQ(TargetPlayer, bob);

  // A right click on a panel never reaches it while neither the inventory
  // nor the merchant is shown; with the inventory shown, it does not reach
  // the world's panels either.
  app->OnRightClick(450, 291);
  EXPECT_NE(Chat().front(), "Follow");
  app->ShowScreen(kScreenInventory);
  app->OnRightClick(450, 291);
  EXPECT_NE(Chat().front(), "Follow");

  // Socials hidden and general shown: (500, 300) is general button 0.
  app->ShowScreen(kScreenLeave);
  Click(500, 300);
  EXPECT_EQ(Chat().front(), "Follow");
}

TEST_F(ScreensTest, ReloadingTheBitmapsKeepsTheButtonImages) {
  LoadOverlayBitmaps();
  LoadOverlayBitmaps();
  ClearBack(0);
  RedrawScreenOverlays();
  EXPECT_EQ(BackPixel(437, 200), ButtonsPixel(218, 0));
  EXPECT_EQ(BackPixel(449, 290), ButtonsPixel(0, 0));
  EXPECT_EQ(ImagePieces[0]->surface, OverlayButtons1->surface);
}

// With no 3D view under them (the inventory), the statistics still show only
// what they say now: a line they no longer draw leaves the sheet as it was.
TEST_F(ScreensTest, StatisticsOverTheInventoryDoNotPileUp) {
  app->ShowScreen(kScreenInventory);
  // The statistics' second line, on the back buffer.
  auto polys_line = [this] {
    std::vector<uint8_t> pixels;
    for (int32_t y = 20; y < 40; ++y)
      for (int32_t x = 0; x < 150; ++x) pixels.push_back(BackPixel(x, y));
    return pixels;
  };
  const std::vector<uint8_t> sheet = polys_line();
  vxe::_vxeDDrawResetStatistics();
  WorldView->ToggleStats();
  vxe::vxeDDrawSetPolygonCount(display, 88888);
  WorldView->RenderFrame();
  EXPECT_NE(polys_line(), sheet);  // "polys: 88888" is on it
  // The text is made again every sixth frame; without polygons that line
  // is not drawn.
  vxe::vxeDDrawSetPolygonCount(display, 0);
  for (int frame = 0; frame < 12; ++frame) WorldView->RenderFrame();
  EXPECT_EQ(polys_line(), sheet);
  WorldView->ToggleStats();
}

}  // namespace
}  // namespace client
