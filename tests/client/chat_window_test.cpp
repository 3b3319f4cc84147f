// The chat window: history, wrapping at 405 pixels, drawing on the chat
// panel's overlay, scrolling. Headless glyphs are 8 pixels wide, so a text of
// n characters measures 8 n pixels.
#include "client/chat_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/client/overlay_fixture.h"

namespace client {
namespace {

class ChatWindowTest : public OverlayDisplayFixture {
 protected:
  void SetUp() override {
    OverlayDisplayFixture::SetUp();
    panel = WorldView->OpenOverlay("Overlays.vxe", "IOView.bmp", 0);
    ChatWindow = new CChatWindow(panel);
  }
  // Whether a glyph of the text colour is drawn in the cell at (x, y).
  bool Glyph(int32_t x, int32_t y) {
    return OverlayPixel(panel, x, y + 4) == ChatWindow->text_colour;
  }
  int32_t TextPixels(const platform::Rect& r) { return CountOverlay(panel, r, 8); }
  int32_t panel = 0;
};

TEST_F(ChatWindowTest, LinesWrapOnceAtTheWidthLimit) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;  // newest first
  };
  const std::string a45(45, 'a'), a50(50, 'a'), b20(20, 'b');
  const Case cases[] = {
      {a50, {a50}},                                                     // 400 pixels: one line
      {a45 + " " + b20, {b20, a45}},                                    // 528: split at the blank
      {a50 + " " + std::string(10, 'b'), {std::string(10, 'b'), a50}},  // the blank crosses
      {std::string(60, 'x'), {std::string(10, 'x'), std::string(50, 'x')}},  // no blank
      {std::string(40, 'a') + " " + std::string(60, 'b'),  // 808: split, long second part
       {std::string(60, 'b'), std::string(40, 'a')}},
      {std::string(102, 'c'), {"* line is too long! *"}},  // 816
      {"", {""}},
  };
  for (const Case& c : cases) {
    for (auto& line : ChatWindow->lines) std::strcpy(line, "@");
    ChatWindow->AddText(c.text.c_str());
    EXPECT_EQ(Chat(), c.lines) << c.text;
  }
}

TEST_F(ChatWindowTest, HistoryKeepsFiftyLinesOfAtMostSeventyNine) {
  for (int i = 0; i < 51; ++i) ChatWindow->PushLine(std::to_string(i).c_str());
  EXPECT_STREQ(ChatWindow->lines[0], "50");
  EXPECT_STREQ(ChatWindow->lines[49], "1");  // "0" is gone
  // Narrow enough to fit the width but longer than a line: cut.
  ChatWindow->PushLine(std::string(100, 'w').c_str());
  EXPECT_EQ(std::string(ChatWindow->lines[0]), std::string(79, 'w'));
}

TEST_F(ChatWindowTest, TheNewestSixLinesAreDrawnFromTheBottom) {
  ChatWindow->RedrawLines();
  EXPECT_EQ(TextPixels(ChatWindow->text_rect), 0);  // a fresh window draws nothing
  ChatWindow->AddText("old");
  ChatWindow->AddText("@");  // stored, never drawn
  ChatWindow->AddText("new");
  EXPECT_TRUE(Glyph(15, 92));   // slot 0
  EXPECT_FALSE(Glyph(15, 77));  // slot 1: the "@"
  EXPECT_TRUE(Glyph(15, 62));   // slot 2
  EXPECT_EQ(TextPixels(ChatWindow->text_rect), 6 * 7 * 8);
  for (int i = 0; i < 6; ++i) ChatWindow->AddText("x");
  EXPECT_EQ(TextPixels(ChatWindow->text_rect), 6 * 7 * 8);  // six slots, one glyph each
  EXPECT_TRUE(Glyph(15, 17));

  // The colour of the chat text is the window's.
  ChatWindow->text_colour = 12;
  ChatWindow->AddText("y");
  EXPECT_EQ(OverlayPixel(panel, 15, 96), 12);
}

TEST_F(ChatWindowTest, TheInputLineEndsWithACursor) {
  ChatWindow->DrawInputLine("");
  EXPECT_TRUE(Glyph(15, 128));
  EXPECT_FALSE(Glyph(23, 128));
  ChatWindow->DrawInputLine("ab");
  EXPECT_TRUE(Glyph(31, 128));
  ChatWindow->DrawInputLine("a");  // cleared before drawing
  EXPECT_FALSE(Glyph(31, 128));
  EXPECT_EQ(TextPixels(ChatWindow->input_rect), 2 * 7 * 8);
  // Drawing goes through the world view; an unreachable overlay changes nothing.
  ChatWindow->overlay = 77;
  ChatWindow->DrawInputLine("abc");
  EXPECT_EQ(TextPixels(ChatWindow->input_rect), 2 * 7 * 8);
}

TEST_F(ChatWindowTest, Scrolling) {
  ChatWindow->ScrollToOldest();  // an empty history stays at the newest
  EXPECT_EQ(ChatWindow->scroll_pos, 0);
  for (int i = 0; i < 3; ++i) ChatWindow->PushLine(std::to_string(i).c_str());
  ChatWindow->ScrollToOldest();
  EXPECT_EQ(ChatWindow->scroll_pos, 2);
  EXPECT_STREQ(ChatWindow->visible_lines[0], "0");
  ChatWindow->ScrollOlder();  // no older line
  EXPECT_EQ(ChatWindow->scroll_pos, 2);
  ChatWindow->ScrollNewer();
  ChatWindow->ScrollNewer();
  ChatWindow->ScrollNewer();
  EXPECT_EQ(ChatWindow->scroll_pos, 0);

  for (int i = 3; i < 50; ++i) ChatWindow->PushLine(std::to_string(i).c_str());
  ChatWindow->ScrollToOldest();
  EXPECT_EQ(ChatWindow->scroll_pos, 49);
  EXPECT_STREQ(ChatWindow->visible_lines[0], "0");
  for (int k = 1; k < 6; ++k) EXPECT_EQ(ChatWindow->visible_lines[k], nullptr);
  EXPECT_TRUE(Glyph(15, 92));
  EXPECT_EQ(TextPixels(ChatWindow->text_rect), 7 * 8);
  ChatWindow->scroll_pos = 44;
  ChatWindow->UpdateVisible();
  EXPECT_EQ(ChatWindow->visible_lines[5], ChatWindow->lines[49]);
  ChatWindow->ScrollToNewest();
  EXPECT_EQ(ChatWindow->visible_lines[0], ChatWindow->lines[0]);
}

// Server text with line breaks, tabs and other control bytes: it shows as
// blanks and stays inside the text area, which every redraw clears.
TEST_F(ChatWindowTest, ControlCharactersNeverDrawOutsideTheTextArea) {
  auto outside = [&] {
    std::vector<uint8_t> pixels;
    const platform::Rect& r = ChatWindow->text_rect;
    for (int32_t y = 0; y < 150; ++y) {
      for (int32_t x = 0; x < 400; ++x) {
        if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) {
          pixels.push_back(OverlayPixel(panel, x, y));
        }
      }
    }
    return pixels;
  };
  const std::vector<uint8_t> before = outside();
  const char* texts[] = {"one\ntwo\nthree", "\ttab\rreturn\x01\x1b\x7f", "\n\n\nlast\n"};
  for (const char* text : texts) {
    ChatWindow->AddText(text);
    EXPECT_EQ(outside(), before) << text;
  }
  EXPECT_STREQ(ChatWindow->lines[0], "   last\n");  // a last line break draws nothing
  EXPECT_STREQ(ChatWindow->lines[1], " tab return   ");
  EXPECT_STREQ(ChatWindow->lines[2], "one two three");
}

TEST_F(ChatWindowTest, PrintingRedrawsTheChatPanel) {
  app->CreateOverlays();
  LoadOverlayBitmaps();
  ChatWindow->overlay = OverlayIOView->surface;
  panel = OverlayIOView->surface;
  ClearBack(0);
  app->PrintToChat("hello");
  EXPECT_EQ(BackPixel(0, 321), OverlayFills().at("IOView.bmp"));
  EXPECT_EQ(BackPixel(15, 321 + 96), 8);
  std::snprintf(app->chat_line, sizeof app->chat_line, "hi");
  app->RedrawChatLine();
  EXPECT_EQ(BackPixel(31, 321 + 132), 8);  // the cursor after "hi"
}

}  // namespace
}  // namespace client
