/*
 * Keeps one process-wide text state and draws through it. CreateTextFont fills TextFontSpec, and
 * RecreateTextFont builds TextFont from it. Each drawing call selects that font and applies the
 * colours, background mode and alignment to the context before drawing. All four public drawing
 * functions end in DrawLines: the formatted ones first format into a 512-byte stack buffer, and
 * the tabbed ones first turn a character count into a pixel tab width. DrawTextLines also
 * overwrites TextColour, so its colour stays for later calls.
 */
#include "client/chat_text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace client {

platform::Font* TextFont = nullptr;
platform::FontDesc TextFontSpec;
platform::ColourRef TextColour = 0;
platform::ColourRef TextBackColour = 0;
int32_t TextBackMode = 0;
uint32_t TextAlign = 0;

namespace {

constexpr size_t kFormatBuffer = 512;

// TabWidth never answers a negative width, so -1 cannot collide with a real tab width.
constexpr int32_t kPlainLines = -1;

// Draws each "\n"-separated line; a tab width of kPlainLines draws no tabs.
int32_t DrawLines(platform::DrawingContext* dc, const char* text, int32_t x, int32_t y,
                  int32_t tab_width) {
  if (dc == nullptr) return 0;
  dc->SelectFont(TextFont);
  ApplyTextColours(dc);
  const int32_t height = dc->GetTextMetrics().height;
  // The gap between lines is a third of the font height, rounded down; for example, height 16
  // steps by 16 + 5 = 21 pixels.
  const int32_t step = height + height / 3;
  std::string_view rest = text != nullptr ? text : "";
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (line.empty()) break;
    if (tab_width != kPlainLines) {
      // The last argument is the tab origin, so tab stops are measured from the line's own x.
      dc->TabbedTextOut(x, y, line, tab_width, x);
    } else {
      dc->TextOut(x, y, line);
    }
    y += step;
    // For npos, end + 1 wraps to 0 and remove_prefix would not advance, so this break is what ends
    // the last line.
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return 1;
}

int32_t TabWidth(platform::DrawingContext* dc, int32_t tab_chars) {
  dc->SelectFont(TextFont);
  int32_t width = dc->GetTextMetrics().averageCharWidth * tab_chars;
  // A tab count of zero or less gives width 0, which is still not kPlainLines, so tabbed drawing
  // is used.
  return width > 0 ? width : 0;
}

}  // namespace

platform::Font* CreateTextFont(const char* face, int32_t height, int32_t weight) {
  // Resetting the description first means the fields other than height, weight and face never
  // carry over from an earlier call.
  TextFontSpec = platform::FontDesc{};
  TextFontSpec.height = height;
  TextFontSpec.weight = weight;
  TextFontSpec.face = face != nullptr ? face : "";
  RecreateTextFont();
  SetTextColours(platform::RgbColour(0, 254, 0), platform::RgbColour(1, 1, 1), 1);
  return TextFont;
}

platform::Font* RecreateTextFont() {
  DeleteTextFont();
  // DeleteTextFont has already cleared TextFont, so a failed creation leaves it null.
  TextFont = platform::CreateFont(TextFontSpec);
  return TextFont;
}

void DeleteTextFont() {
  platform::DeleteFont(TextFont);
  TextFont = nullptr;
}

void SetTextColours(platform::ColourRef text, platform::ColourRef back, int32_t mode) {
  TextColour = text;
  TextBackColour = back;
  if (mode != 0) TextBackMode = mode;
}

void SetTextColour(platform::ColourRef text) { TextColour = text; }

void ApplyTextColours(platform::DrawingContext* dc) {
  if (dc == nullptr) return;
  dc->SetTextAlign(TextAlign);
  dc->SetBackgroundMode(TextBackMode);
  dc->SetTextColour(TextColour);
  dc->SetBackgroundColour(TextBackColour);
}

int16_t TextExtent(platform::DrawingContext* dc, const char* text) {
  if (dc == nullptr || text == nullptr) return 0;
  // A width past the 16-bit range counts as the widest, not as a negative.
  int32_t width = dc->TextExtent(text).width;
  return static_cast<int16_t>(std::clamp<int32_t>(width, 0, INT16_MAX));
}

std::string BlankControlCharacters(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const auto byte = static_cast<unsigned char>(c);
    // The byte is read unsigned, so bytes of 0x80 and above are kept and never taken for control
    // characters.
    if (byte < 0x20 || byte == 0x7F) c = ' ';
  }
  return out;
}

int32_t DrawTextLines(platform::DrawingContext* dc, const char* text, int32_t x, int32_t y,
                      int32_t colour_index) {
  if (dc == nullptr) return 0;
  // Only the low 16 bits are used; for example, -1 becomes palette index 0xFFFF.
  TextColour = platform::PaletteIndexColour(static_cast<uint32_t>(colour_index) & 0xFFFF);
  return DrawLines(dc, text, x, y, kPlainLines);
}

int32_t DrawFormattedTextLines(platform::DrawingContext* dc, const char* format, int32_t x,
                               int32_t y, ...) {
  if (dc == nullptr) return 0;
  char text[kFormatBuffer];
  va_list args;
  va_start(args, y);
  // A null format draws nothing, because the buffer stays empty. vsnprintf cuts longer results to
  // 511 characters.
  text[0] = '\0';
  if (format != nullptr) std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return DrawLines(dc, text, x, y, kPlainLines);
}

int32_t DrawTabbedTextLines(platform::DrawingContext* dc, const char* text, int32_t x, int32_t y,
                            int32_t tab_chars) {
  if (dc == nullptr) return 0;
  // TabWidth selects TextFont before measuring, so the width matches the font DrawLines draws
  // with.
  return DrawLines(dc, text, x, y, TabWidth(dc, tab_chars));
}

int32_t DrawFormattedTabbedTextLines(platform::DrawingContext* dc, const char* format, int32_t x,
                                     int32_t y, int32_t tab_chars, ...) {
  if (dc == nullptr) return 0;
  char text[kFormatBuffer];
  va_list args;
  va_start(args, tab_chars);
  text[0] = '\0';
  if (format != nullptr) std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return DrawLines(dc, text, x, y, TabWidth(dc, tab_chars));
}

}  // namespace client
