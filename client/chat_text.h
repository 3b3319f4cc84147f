// Text on overlay surfaces: one process-wide text state (the current font and
// its description, the text and background colours, the background mode and
// the alignment) applied to a drawing context for each call, and drawing that
// cuts a text into lines at each "\n".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace client {

extern platform::Font* TextFont;  // null when none
extern platform::FontDesc TextFontSpec;
extern platform::ColourRef TextColour;
extern platform::ColourRef TextBackColour;
extern int32_t TextBackMode;  // 1 transparent
extern uint32_t TextAlign;    // nothing sets it: left and top

// Makes the font (height, weight and face; nothing else) the current one and
// sets green 254 text on RGB(1, 1, 1), transparent. Answers TextFont.
platform::Font* CreateTextFont(const char* face, int32_t height, int32_t weight);
// Makes TextFont anew from TextFontSpec; may answer null.
platform::Font* RecreateTextFont();
void DeleteTextFont();
// Mode 0 keeps the background mode.
void SetTextColours(platform::ColourRef text, platform::ColourRef back, int32_t mode);
void SetTextColour(platform::ColourRef text);
void ApplyTextColours(platform::DrawingContext* dc);
// Width of the whole text in the font the context holds now (at most
// INT16_MAX).
int16_t TextExtent(platform::DrawingContext* dc, const char* text);

// A text from the server shown on one line: a line break would draw below
// the line and other control bytes draw as boxes, so every control
// character becomes a blank.
std::string BlankControlCharacters(std::string_view text);

// The drawing functions answer 0 for a null context, else 1. Lines step by
// the font's height and a third; drawing stops at the end of the text or at
// the first empty line.
int32_t DrawTextLines(platform::DrawingContext* dc, const char* text, int32_t x, int32_t y,
                      int32_t colour_index);
int32_t DrawFormattedTextLines(platform::DrawingContext* dc, const char* format, int32_t x,
                               int32_t y, ...) __attribute__((format(printf, 2, 5)));
// Tab stops every `tab_chars` average character widths from x.
int32_t DrawTabbedTextLines(platform::DrawingContext* dc, const char* text, int32_t x, int32_t y,
                            int32_t tab_chars);
int32_t DrawFormattedTabbedTextLines(platform::DrawingContext* dc, const char* format, int32_t x,
                                     int32_t y, int32_t tab_chars, ...)
    __attribute__((format(printf, 2, 6)));

}  // namespace client
