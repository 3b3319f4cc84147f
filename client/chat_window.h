// The chat window: the client's text console on the chat panel's overlay
// surface. It keeps the last 50 lines (line 0 the newest), shows six of them
// and the line being typed, and wraps a text that is too wide once.
#pragma once

#include <cstdint>

#include "client/overlay_window.h"

namespace client {

constexpr int kChatHistoryLines = 50;
constexpr int kChatVisibleLines = 6;
constexpr int kChatLineSize = 80;  // 79 characters and the terminator
constexpr int16_t kChatWrapWidth = 405;
constexpr const char* kEmptyChatLine = "@";

class CChatWindow {
 public:
  // Chooses the text font ("Arial", 16, weight 100) through the world view.
  explicit CChatWindow(int32_t overlay_handle);
  ~CChatWindow();  // deletes the text font
  CChatWindow(const CChatWindow&) = delete;
  CChatWindow& operator=(const CChatWindow&) = delete;

  // Adds the text, wrapped once at a blank when it is wider than 405
  // pixels; a text of 810 pixels or more is replaced by a notice.
  void AddText(const char* text);
  // Moves the history down one line and stores the text (cut to 79
  // characters) as line 0, then redraws the lines.
  void PushLine(const char* text);
  // The text and "_" on a cleared input line.
  void DrawInputLine(const char* text);
  void RedrawLines();
  void UpdateVisible();
  void ScrollToNewest();
  void ScrollToOldest();
  void ScrollNewer();
  void ScrollOlder();

  OverlayRect input_rect{};
  OverlayRect text_rect{};
  char lines[kChatHistoryLines][kChatLineSize] = {};
  char* visible_lines[kChatVisibleLines] = {};  // slot 0 drawn lowest
  int32_t scroll_pos = 0;
  int32_t overlay = 0;
  int32_t text_colour = 8;

 private:
  void Scrolled();
};

}  // namespace client
