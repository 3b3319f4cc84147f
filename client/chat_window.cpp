#include "client/chat_window.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "client/app.h"
#include "client/chat_text.h"
#include "client/screens.h"
#include "client/world_view.h"

namespace client {
namespace {

constexpr const char* kTooLong = "* line is too long! *";

bool IsEmptyLine(const char* line) { return std::strcmp(line, kEmptyChatLine) == 0; }

int16_t Width(int32_t overlay, const std::string& text) {
  return WorldView != nullptr ? WorldView->TextWidth(overlay, text.c_str()) : 0;
}

// The length of the shortest prefix wider than the wrap width (widths grow
// with the prefix, so halving finds it in a few measurements).
size_t FirstTooWidePrefix(int32_t overlay, const std::string& text) {
  size_t low = 1, high = text.size();
  while (low < high) {
    size_t mid = low + (high - low) / 2;
    if (Width(overlay, text.substr(0, mid)) > kChatWrapWidth) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  return high;
}

}  // namespace

CChatWindow::CChatWindow(int32_t overlay_handle) {
  input_rect = {11, 128, 400, 146};
  text_rect = {11, 16, 400, 109};
  overlay = overlay_handle;
  scroll_pos = 0;
  text_colour = 8;
  for (char* line : lines) std::strcpy(line, kEmptyChatLine);
  for (int i = 0; i < kChatVisibleLines; ++i) visible_lines[i] = lines[i];
  if (WorldView != nullptr) WorldView->SetTextFont("Arial", 16, 100);
}

CChatWindow::~CChatWindow() {
  if (WorldView != nullptr) WorldView->DeleteFont();
}

void CChatWindow::AddText(const char* text) {
  const std::string_view given = text != nullptr ? text : "";
  // Texts come from the server too; the text area is one line per entry. A
  // single line break at the end draws nothing and stays (the command
  // answers end with one).
  const bool final_break = !given.empty() && given.back() == '\n';
  std::string whole = BlankControlCharacters(given.substr(0, given.size() - final_break));
  if (final_break) whole += '\n';
  int16_t width = Width(overlay, whole);
  if (width >= 2 * kChatWrapWidth) {
    PushLine(kTooLong);
    return;
  }
  if (width <= kChatWrapWidth) {
    PushLine(whole.c_str());
    return;
  }
  // The character that makes the text too wide, then the nearest blank at
  // or before it. Without a blank the text is cut before that character.
  size_t n = FirstTooWidePrefix(overlay, whole) - 1;
  size_t blank = whole.rfind(' ', n);
  std::string first, second;
  if (blank != std::string::npos) {
    first = whole.substr(0, blank);
    second = whole.substr(blank + 1);
  } else {
    first = whole.substr(0, n);
    second = whole.substr(n);
  }
  PushLine(first.c_str());
  PushLine(second.c_str());
}

void CChatWindow::PushLine(const char* text) {
  for (int n = kChatHistoryLines - 2; n >= 0; --n)
    std::memcpy(lines[n + 1], lines[n], kChatLineSize);
  std::snprintf(lines[0], kChatLineSize, "%s", text != nullptr ? text : "");
  RedrawLines();
}

void CChatWindow::DrawInputLine(const char* text) {
  if (WorldView == nullptr) return;
  char line[128];
  // The caret always fits: the text is cut to leave room for it.
  std::snprintf(line, sizeof line, "%.*s_", static_cast<int>(sizeof line) - 2,
                text != nullptr ? text : "");
  WorldView->ClearOverlayRect(overlay, input_rect);
  WorldView->DrawOverlayText(overlay, line, input_rect.left + 4, input_rect.top, text_colour);
}

void CChatWindow::RedrawLines() {
  if (WorldView == nullptr) return;
  WorldView->ClearOverlayRect(overlay, text_rect);
  for (int i = 0; i < kChatVisibleLines; ++i) {
    const char* line = visible_lines[i];
    if (line == nullptr || IsEmptyLine(line)) continue;
    WorldView->DrawOverlayText(overlay, line, text_rect.left + 4, text_rect.bottom - 15 * i - 17,
                               text_colour);
  }
}

void CChatWindow::UpdateVisible() {
  for (int k = 0; k < kChatVisibleLines; ++k) {
    int index = scroll_pos + k;
    visible_lines[k] = index < kChatHistoryLines ? lines[index] : nullptr;
  }
}

void CChatWindow::Scrolled() {
  UpdateVisible();
  RedrawLines();
}

void CChatWindow::ScrollToNewest() {
  scroll_pos = 0;
  Scrolled();
}

void CChatWindow::ScrollToOldest() {
  int first_empty = kChatHistoryLines;
  for (int i = 0; i < kChatHistoryLines; ++i) {
    if (IsEmptyLine(lines[i])) {
      first_empty = i;
      break;
    }
  }
  // An empty history stays at the newest line.
  scroll_pos = first_empty > 0 ? first_empty - 1 : 0;
  Scrolled();
}

void CChatWindow::ScrollNewer() {
  if (scroll_pos > 0) --scroll_pos;
  Scrolled();
}

void CChatWindow::ScrollOlder() {
  if (scroll_pos < kChatHistoryLines - 1 && !IsEmptyLine(lines[scroll_pos + 1])) ++scroll_pos;
  Scrolled();
}

void CPlayerClient::PrintToChat(const char* text) {
  if (ChatWindow != nullptr) ChatWindow->AddText(text);
  if (OverlayIOView != nullptr) OverlayIOView->Draw();
}

void CPlayerClient::RedrawChatLine() {
  if (ChatWindow != nullptr) ChatWindow->DrawInputLine(chat_line);
  if (OverlayIOView != nullptr) OverlayIOView->Draw();
}

}  // namespace client
