// Text on display surfaces. Fonts are chosen by face, height and weight; every
// face maps to Liberation Sans (the metrics of Arial) in the real back end,
// and to a plain built-in block font in the headless one. Glyphs are drawn
// solid in one colour with a transparent (or one-colour) background and are
// clipped to the surface. A drawing context holds the surface for the time it
// is used, like a lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/display.h"

namespace platform {

struct FontDesc {
  std::string face;
  int32_t height = 0;    // cell height in pixels; negative values count as positive; 0: 16
  int32_t weight = 400;  // bold from 600
};

struct TextMetrics {
  int32_t height = 0;  // ascent + descent
  int32_t ascent = 0;
  int32_t descent = 0;
  int32_t averageCharWidth = 0;
};

struct TextSize {
  int32_t width = 0, height = 0;
};

struct Font;

// Null when the font cannot be made.
Font* CreateFont(const FontDesc& desc);
void DeleteFont(Font* font);  // null is ignored
// The font a drawing context starts with ("System", 16, bold).
Font* DefaultFont();

// Colours: a palette index or an RGB colour (resolved to the nearest entry of
// the surface's palette, or of the system palette).
using ColourRef = uint32_t;
constexpr ColourRef RgbColour(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<ColourRef>(r) | (static_cast<ColourRef>(g) << 8) |
         (static_cast<ColourRef>(b) << 16);
}
constexpr ColourRef PaletteIndexColour(uint32_t index) { return 0x01000000u | (index & 0xFFu); }

enum class BackgroundMode : int32_t { kTransparent = 1, kOpaque = 2 };

class DrawingContext {
 public:
  ~DrawingContext();
  DrawingContext(const DrawingContext&) = delete;
  DrawingContext& operator=(const DrawingContext&) = delete;

  // Selects a font (null: the default font); returns the previous one.
  Font* SelectFont(Font* font);
  Font* font() const { return font_; }
  ColourRef SetTextColour(ColourRef colour);  // returns the previous colour
  ColourRef SetBackgroundColour(ColourRef colour);
  // kTransparent or kOpaque; any other value is refused (false) and the mode kept.
  bool SetBackgroundMode(int32_t mode);
  int32_t backgroundMode() const { return static_cast<int32_t>(bkMode_); }
  // Only left/top alignment (0) exists; false for anything else.
  bool SetTextAlign(uint32_t align);

  // Draws one line with its top-left corner at (x, y).
  bool TextOut(int32_t x, int32_t y, std::string_view text);
  // As TextOut; a tab moves to the first stop tabOrigin + k x tabWidth
  // (k >= 1) beyond the pen (tabWidth 0: eight average character widths).
  bool TabbedTextOut(int32_t x, int32_t y, std::string_view text, int32_t tabWidth,
                     int32_t tabOrigin);
  TextSize TextExtent(std::string_view text) const;
  TextMetrics GetTextMetrics() const;
  // Fills the rectangle (clipped to the surface) with a colour.
  bool FillRect(const Rect& rect, ColourRef colour);

 private:
  friend int32_t GetDrawingContext(Surface* surface, std::unique_ptr<DrawingContext>* out);
  explicit DrawingContext(Surface* surface);
  uint32_t PixelValue(ColourRef colour) const;
  void Plot(int32_t x, int32_t y, uint32_t value);

  Surface* surface_;
  Font* font_;
  ColourRef textColour_ = RgbColour(0, 0, 0);
  ColourRef backColour_ = RgbColour(255, 255, 255);
  BackgroundMode bkMode_ = BackgroundMode::kOpaque;
};

// A drawing context on the surface; the surface is held (busy for locks and
// blits) until the context is released or destroyed. Busy when the surface is
// locked, lost when lost.
int32_t GetDrawingContext(Surface* surface, std::unique_ptr<DrawingContext>* out);
// Releases the context (null is ignored); kDisplayOk.
int32_t ReleaseDrawingContext(std::unique_ptr<DrawingContext>* context);

}  // namespace platform
