// The world view's overlay surfaces and text, and the overlay window
// framework: windows, buttons, image pieces and clicks.
#include "client/overlay_window.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "client/chat_text.h"
#include "engine/scene/bitmap_info.h"
#include "platform/diagnostics.h"
#include "tests/client/overlay_fixture.h"

namespace client {
namespace {

using OverlayViewTest = OverlayDisplayFixture;

TEST_F(OverlayViewTest, OverlaysOpenInTurnAndKeepTheLastBitmap) {
  int32_t first = WorldView->OpenOverlay("Overlays.vxe", "3DView.bmp", 0);
  int32_t second = WorldView->OpenOverlay("Overlays.vxe", "PartyView.bmp", 0);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  ASSERT_NE(vxe::BMInfoOf(WorldView->overlay_bitmap), nullptr);
  EXPECT_STREQ(vxe::BMInfoOf(WorldView->overlay_bitmap)->fileName, "PartyView.bmp");
  EXPECT_EQ(OverlayPixel(second, 0, 0), OverlayFills().at("PartyView.bmp"));

  // A copy to the back buffer, and within the overlay.
  ClearBack(0);
  WorldView->BlitOverlay(first, {10, 10, 20, 20}, 100, 50);
  EXPECT_EQ(BackPixel(100, 50), OverlayFills().at("3DView.bmp"));
  EXPECT_EQ(BackPixel(109, 59), OverlayFills().at("3DView.bmp"));
  EXPECT_EQ(BackPixel(110, 60), 0);
  WorldView->FillOverlay(first, 7);
  WorldView->ClearOverlayRect(first, {0, 0, 4, 4});
  EXPECT_NE(OverlayPixel(first, 0, 0), 7);
  WorldView->BlitOverlayOnOverlay(first, {0, 0, 4, 4}, 20, 20);
  EXPECT_EQ(OverlayPixel(first, 20, 20), OverlayPixel(first, 0, 0));
  EXPECT_EQ(OverlayPixel(first, 24, 24), 7);

  // A bad handle does nothing.
  WorldView->FillOverlay(9, 1);
  WorldView->DrawOverlayText(9, "x", 0, 0, 1);
  EXPECT_EQ(WorldView->TextWidth(9, "abc"), 0);
}

TEST_F(OverlayViewTest, AKeyColourFillCopiesNothing) {
  int32_t keyed = WorldView->OpenOverlay("Overlays.vxe", "Bag.bmp", 1);
  WorldView->SetOverlayColorKey(keyed, -1);
  WorldView->FillOverlay(keyed, -1);
  ClearBack(5);
  WorldView->BlitOverlay(keyed, {0, 0, 216, 137}, 0, 0);
  EXPECT_EQ(BackPixel(0, 0), 5);
  EXPECT_EQ(BackPixel(215, 136), 5);
  // Palette index 11 as the key: only the pixels of that colour are skipped.
  WorldView->SetOverlayColorKey(keyed, 11);
  WorldView->FillOverlay(keyed, 11);
  WorldView->BlitOverlay(keyed, {0, 0, 216, 137}, 0, 0);
  EXPECT_EQ(BackPixel(3, 3), 5);
}

TEST_F(OverlayViewTest, TextIsDrawnLineByLine) {
  int32_t overlay = WorldView->OpenOverlay("Overlays.vxe", "IOView.bmp", 0);
  WorldView->SetTextFont("Arial", 16, 100);
  // Headless glyphs are solid blocks 8 pixels apart, inked on rows 4 to 11
  // of the cell; lines are 16 + 16 / 3 = 21 pixels apart.
  WorldView->DrawOverlayText(overlay, "ab\ncd", 10, 10, 9);
  EXPECT_EQ(OverlayPixel(overlay, 10, 14), 9);
  EXPECT_EQ(OverlayPixel(overlay, 18, 14), 9);
  EXPECT_EQ(OverlayPixel(overlay, 10, 35), 9);
  EXPECT_EQ(CountOverlay(overlay, {0, 0, 400, 159}, 9), 4 * 7 * 8);

  // An empty line ends the drawing; a trailing "\n" is harmless.
  WorldView->FillOverlay(overlay, 0);
  WorldView->DrawOverlayText(overlay, "a\n\nb", 10, 10, 9);
  EXPECT_EQ(CountOverlay(overlay, {0, 0, 400, 159}, 9), 7 * 8);
  WorldView->FillOverlay(overlay, 0);
  WorldView->DrawOverlayText(overlay, "\nb", 10, 10, 9);
  EXPECT_EQ(CountOverlay(overlay, {0, 0, 400, 159}, 9), 0);
  WorldView->DrawOverlayText(overlay, "ab\n", 10, 10, 9);
  EXPECT_EQ(CountOverlay(overlay, {0, 0, 400, 159}, 9), 2 * 7 * 8);

  EXPECT_EQ(WorldView->TextWidth(overlay, "abcd"), 32);
  EXPECT_EQ(DrawTextLines(nullptr, "x", 0, 0, 1), 0);
}

TEST_F(OverlayViewTest, TheTextFontSetsGreenOnNearBlack) {
  platform::Font* font = CreateTextFont("Arial", 16, 700);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(TextFont, font);
  EXPECT_EQ(TextFontSpec.face, "Arial");
  EXPECT_EQ(TextFontSpec.height, 16);
  EXPECT_EQ(TextFontSpec.weight, 700);
  EXPECT_EQ(TextColour, platform::RgbColour(0, 254, 0));
  EXPECT_EQ(TextBackColour, platform::RgbColour(1, 1, 1));
  EXPECT_EQ(TextBackMode, 1);
  SetTextColours(1, 2, 0);  // mode 0 keeps the mode
  EXPECT_EQ(TextBackMode, 1);
  DeleteTextFont();
  EXPECT_EQ(TextFont, nullptr);
  // A font that cannot be made leaves none; text still draws.
  platform::headless::InjectFault(platform::headless::Op::kCreateFont, -1);
  EXPECT_EQ(CreateTextFont("Arial", 16, 100), nullptr);
  int32_t overlay = WorldView->OpenOverlay("Overlays.vxe", "IOView.bmp", 0);
  WorldView->DrawOverlayText(overlay, "a", 0, 0, 9);
  EXPECT_EQ(OverlayPixel(overlay, 0, 4), 9);
}

// A missing bitmap ends the run through the quit message: the trace line,
// then what failed and where it was looked for, once, and a failure status.
TEST_F(OverlayViewTest, AMissingBitmapEndsTheRun) {
  platform::DiagnosticsCapture capture;
  EXPECT_EQ(WorldView->OpenOverlay("Overlays.vxe", "Nowhere.bmp", 0), -1);
  EXPECT_EQ(WorldView->OpenOverlay("Overlays.vxe", "Elsewhere.bmp", 0), -1);
  EXPECT_EQ(app->failed, 1);
  const std::string said = capture.Text();
  EXPECT_NE(said.find("vxeDefineBMInfo failed"), std::string::npos);
  EXPECT_NE(said.find("Veltmoor: Cannot read the overlay bitmap \"Nowhere.bmp\" in the folder /"),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find("Elsewhere.bmp"), std::string::npos);
  platform::Message m;
  bool quit = false;
  while (platform::PeekMessage(&m)) quit |= m.type == platform::kMsgQuit;
  EXPECT_TRUE(quit);
}

// ---- Windows, buttons and image pieces ----

class TestWindow : public COverlayWindow {
 public:
  TestWindow() {
    Place("GeneralSS.bmp", {0, 0, 240, 197}, {400, 283, 640, 480}, 1);
    LoadBitmap(0, -1);
  }
  void OnButton(int16_t kind, int16_t id) override { calls.emplace_back(kind, id); }
  std::vector<std::pair<int16_t, int16_t>> calls;
};

class OverlayWindowTest : public OverlayDisplayFixture {
 protected:
  void SetUp() override {
    OverlayDisplayFixture::SetUp();
    buttons = WorldView->OpenOverlay("Overlays.vxe", "Buttons1.bmp", 0);
    window = std::make_unique<TestWindow>();
  }
  void TearDown() override {
    window.reset();
    OverlayDisplayFixture::TearDown();
  }
  std::vector<int16_t> Pressed() const {
    std::vector<int16_t> out;
    for (COverlayButton* b = window->buttons; b != nullptr; b = b->next) out.push_back(b->pressed);
    return out;
  }
  int32_t buttons = 0;
  std::unique_ptr<TestWindow> window;
};

TEST_F(OverlayWindowTest, RadioGroupsAndToggles) {
  window->AddButton(0, {410, 290, 430, 300}, -1, -1, 1, 1);
  window->AddButton(1, {440, 290, 460, 300}, -1, -1, 0, 1);
  window->AddButton(2, {470, 290, 490, 300}, -1, -1, 0, 1);
  window->AddButton(3, {500, 290, 520, 300}, -1, -1, 0, 0);

  EXPECT_EQ(window->OnClick(kClick, 445, 295), 1);
  EXPECT_EQ(Pressed(), (std::vector<int16_t>{0, 1, 0, 0}));
  // A right click presses its button without releasing the others.
  EXPECT_EQ(window->OnClick(kRightClick, 475, 295), 1);
  EXPECT_EQ(Pressed(), (std::vector<int16_t>{0, 1, 1, 0}));
  // A pressed radio button stays pressed.
  window->OnClick(kClick, 445, 295);
  EXPECT_EQ(Pressed(), (std::vector<int16_t>{0, 1, 0, 0}));
  // A toggle flips each time, every kind of click reporting.
  window->OnClick(kClick, 505, 295);
  window->OnClick(kDoubleClick, 505, 295);
  EXPECT_EQ(Pressed()[3], 0);
  using Call = std::pair<int16_t, int16_t>;
  EXPECT_EQ(window->calls, (std::vector<Call>{{0, 1}, {1, 2}, {0, 1}, {0, 3}, {2, 3}}));
}

TEST_F(OverlayWindowTest, ClicksOutsideOnNothingAndOnOverlaps) {
  window->AddButton(0, {410, 290, 450, 330}, -1, -1, 0, 0);
  window->AddButton(1, {430, 300, 470, 340}, -1, -1, 0, 0);
  EXPECT_EQ(window->OnClick(kClick, 10, 10), 0);    // outside the window
  EXPECT_EQ(window->OnClick(kClick, 600, 470), 1);  // inside, on no button
  EXPECT_TRUE(window->calls.empty());
  EXPECT_EQ(window->OnClick(kClick, 440, 310), 1);  // both buttons, in list order
  using Call = std::pair<int16_t, int16_t>;
  EXPECT_EQ(window->calls, (std::vector<Call>{{0, 0}, {0, 1}}));
  EXPECT_EQ(Pressed(), (std::vector<int16_t>{1, 1}));
  // The right and bottom edges are outside.
  EXPECT_EQ(window->OnClick(kClick, 640, 400), 0);
  EXPECT_EQ(window->HitTest(400, 283), 1);
  EXPECT_EQ(window->Intersects({0, 0, 401, 284}), 1);
  EXPECT_EQ(window->Intersects({0, 0, 400, 284}), 0);

  window->Hide();
  EXPECT_EQ(window->OnClick(kClick, 440, 310), 0);
  EXPECT_EQ(window->HitTest(440, 310), 0);
  EXPECT_EQ(window->calls.size(), 2u);
}

TEST_F(OverlayWindowTest, DrawingShowsTheWindowAndItsButtonImages) {
  window->DefineImage(60, buttons, {0, 0, 10, 10});
  window->DefineImage(61, buttons, {100, 100, 110, 110});
  window->AddButton(0, {410, 290, 420, 300}, 60, 61, 0, 0);
  window->AddButton(1, {430, 290, 440, 300}, 60, 99, 1, 0);   // pressed, no down image
  window->AddButton(2, {450, 290, 460, 300}, -5, 200, 0, 0);  // no images at all
  ClearBack(0);
  window->Draw();
  EXPECT_EQ(BackPixel(400, 283), OverlayFills().at("GeneralSS.bmp"));
  EXPECT_EQ(BackPixel(639, 479), OverlayFills().at("GeneralSS.bmp"));
  EXPECT_EQ(BackPixel(399, 283), 0);
  EXPECT_EQ(BackPixel(411, 291), ButtonsPixel(1, 1));
  EXPECT_EQ(BackPixel(431, 291), ButtonsPixel(1, 1));  // the up image
  EXPECT_EQ(BackPixel(451, 291), OverlayFills().at("GeneralSS.bmp"));

  window->OnClick(kClick, 415, 295);  // pressed: the down image
  EXPECT_EQ(BackPixel(411, 291), ButtonsPixel(101, 101));
  window->buttons->SetPressed(0, 0);  // no redraw
  EXPECT_EQ(BackPixel(411, 291), ButtonsPixel(101, 101));
  window->buttons->SetPressed(0, 1);
  EXPECT_EQ(BackPixel(411, 291), ButtonsPixel(1, 1));

  // A piece defined again is the same piece with a new place.
  COverlayImagePiece* piece = ImagePieces[60];
  window->DefineImage(60, buttons, {5, 5, 15, 15});
  EXPECT_EQ(ImagePieces[60], piece);
  EXPECT_EQ(piece->rect.left, 5);
  window->DefineImage(100, buttons, {0, 0, 1, 1});  // no such image id
  window->DefineImage(-1, buttons, {0, 0, 1, 1});
  EXPECT_EQ(ImagePiece(100), nullptr);

  // Hidden: nothing is drawn.
  window->Hide();
  ClearBack(0);
  window->Draw();
  EXPECT_EQ(BackPixel(500, 400), 0);
}

TEST_F(OverlayWindowTest, AReloadGivesTheOldSurfaceBack) {
  int32_t before = platform::headless::LiveSurfaceCount();
  int32_t surface = window->surface;
  window->LoadBitmap(0, -1);
  window->LoadBitmap(0, -1);
  EXPECT_EQ(platform::headless::LiveSurfaceCount(), before);
  EXPECT_EQ(window->surface, surface);
  // A handle given is taken as it is and never closed by the window.
  window->LoadBitmap(0, buttons);
  window->LoadBitmap(0, -1);
  EXPECT_EQ(OverlayPixel(buttons, 1, 1), ButtonsPixel(1, 1));
}

TEST(IconCellTest, CellsRunDownTheColumns) {
  struct Case {
    int16_t cell;
    OverlayRect rect;
  };
  const Case cases[] = {
      {0, {0, 0, 40, 40}},        {11, {0, 440, 40, 480}},     {12, {40, 0, 80, 40}},
      {75, {240, 120, 280, 160}}, {148, {480, 160, 520, 200}},
  };
  for (const Case& c : cases) {
    OverlayRect r{};
    IconCellRect(c.cell, &r);
    EXPECT_EQ(r.left, c.rect.left) << c.cell;
    EXPECT_EQ(r.top, c.rect.top) << c.cell;
    EXPECT_EQ(r.right, c.rect.right) << c.cell;
    EXPECT_EQ(r.bottom, c.rect.bottom) << c.cell;
  }
}

}  // namespace
}  // namespace client
