/*
 * Gives text drawing on display surfaces. Fonts own a glyph source opened by the current display
 * back end; one default font is made on first use and kept in a static slot shared by all
 * contexts. GetDrawingContext builds a DrawingContext that marks its surface held until destroyed.
 * Drawing turns a ColourRef into a pixel through PixelValue and writes it with Plot, which clips
 * to the surface. TextOut renders a coverage mask and plots ink or background per cell;
 * TabbedTextOut splits the text at tabs and calls TextOut for each piece.
 */
#include "platform/text.h"

#include <algorithm>
#include <utility>

#include "platform/display_state.h"

namespace platform {

struct Font {
  FontDesc desc;
  std::unique_ptr<GlyphSource> glyphs;
};

namespace {

Font*& DefaultFontSlot() {
  static Font* font = nullptr;
  return font;
}

// The top byte 0x01, as PaletteIndexColour sets it, marks an index; any other top byte is read as
// RGB.
bool IsIndexColour(ColourRef c) { return (c & 0xFF000000u) == 0x01000000u; }

// Keeps the top five bits of each channel: (255, 128, 0) gives 0x7C00 | 0x0200 | 0 = 0x7E00.
uint16_t Pixel555(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint16_t>(((r & 0xF8) << 7) | ((g & 0xF8) << 2) | (b >> 3));
}

}  // namespace

namespace detail {
// The next DefaultFont call opens the font again from whichever back end is current.
void ResetDefaultFont() {
  Font*& slot = DefaultFontSlot();
  delete slot;
  slot = nullptr;
}
}  // namespace detail

Font* CreateFont(const FontDesc& desc) {
  // An injected fault is checked before the back end is asked for glyphs.
  if (detail::Fault(headless::Op::kCreateFont) != 0) return nullptr;
  auto glyphs = CurrentDisplayBackend().OpenFont(desc);
  if (!glyphs) return nullptr;
  return new Font{desc, std::move(glyphs)};
}

void DeleteFont(Font* font) {
  // The shared default font is skipped, so a user deleting a font it got from SelectFont cannot
  // free it.
  if (font != nullptr && font == DefaultFontSlot()) return;  // shared; never deleted by users
  delete font;
}

Font* DefaultFont() {
  Font*& slot = DefaultFontSlot();
  if (slot == nullptr) {
    // When the back end cannot open it, the slot stays null and the next call tries again; a
    // context with no font fails TextOut and measures zero.
    auto glyphs = CurrentDisplayBackend().OpenFont(FontDesc{"System", 16, 700});
    if (glyphs) slot = new Font{FontDesc{"System", 16, 700}, std::move(glyphs)};
  }
  return slot;
}

// ---------------------------------------------------------------- contexts

DrawingContext::DrawingContext(Surface* surface) : surface_(surface), font_(DefaultFont()) {
  surface_->SetHeldByDrawingContext(true);
}

DrawingContext::~DrawingContext() { surface_->SetHeldByDrawingContext(false); }

int32_t GetDrawingContext(Surface* surface, std::unique_ptr<DrawingContext>* out) {
  if (surface == nullptr || out == nullptr) return kDisplayFailed;
  // out is emptied first so every failure leaves it empty; the checks run in the order fault,
  // lost, locked.
  out->reset();
  if (int32_t e = detail::Fault(headless::Op::kGetDrawingContext)) return e;
  if (surface->IsLost()) return kDisplaySurfaceLost;
  if (surface->IsLocked()) return kDisplaySurfaceBusy;
  out->reset(new DrawingContext(surface));
  return kDisplayOk;
}

int32_t ReleaseDrawingContext(std::unique_ptr<DrawingContext>* context) {
  // Destroying the context is what clears the surface's held mark.
  if (context != nullptr) context->reset();
  return kDisplayOk;
}

Font* DrawingContext::SelectFont(Font* font) {
  Font* previous = font_;
  // The default font taken here may itself be null.
  font_ = font != nullptr ? font : DefaultFont();
  return previous;
}

ColourRef DrawingContext::SetTextColour(ColourRef colour) {
  return std::exchange(textColour_, colour);
}

ColourRef DrawingContext::SetBackgroundColour(ColourRef colour) {
  return std::exchange(backColour_, colour);
}

bool DrawingContext::SetBackgroundMode(int32_t mode) {
  if (mode != static_cast<int32_t>(BackgroundMode::kTransparent) &&
      mode != static_cast<int32_t>(BackgroundMode::kOpaque))
    return false;
  bkMode_ = static_cast<BackgroundMode>(mode);
  return true;
}

// Nothing is stored; only the value 0 is accepted.
bool DrawingContext::SetTextAlign(uint32_t align) { return align == 0; }

uint32_t DrawingContext::PixelValue(ColourRef colour) const {
  const PaletteEntry* palette =
      surface_->palette() != nullptr ? surface_->palette()->entries() : nullptr;
  // On one-byte surfaces an index passes its low byte and RGB maps to the nearest entry of the
  // surface's palette. Other depths take 5-5-5 pixels, with an index looked up in the surface
  // palette, or in the system palette when the surface has none.
  if (surface_->bytesPerPixel() == 1) {
    if (IsIndexColour(colour)) return colour & 0xFF;
    return NearestPaletteIndex(palette, colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
  }
  if (IsIndexColour(colour)) {
    PaletteEntry system[256];
    if (palette == nullptr) {
      GetSystemPaletteEntries(system);
      palette = system;
    }
    const PaletteEntry& e = palette[colour & 0xFF];
    return Pixel555(e.red, e.green, e.blue);
  }
  return Pixel555(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

void DrawingContext::Plot(int32_t x, int32_t y, uint32_t value) {
  // Off-surface points are dropped; a one-byte surface keeps only the low byte of value.
  if (x < 0 || y < 0 || x >= surface_->width() || y >= surface_->height()) return;
  uint8_t* pixels = surface_->pixels();
  if (pixels == nullptr) return;
  uint8_t* p = pixels + static_cast<size_t>(y) * surface_->pitch() +
               static_cast<size_t>(x) * surface_->bytesPerPixel();
  p[0] = static_cast<uint8_t>(value);
  if (surface_->bytesPerPixel() == 2) p[1] = static_cast<uint8_t>(value >> 8);
}

bool DrawingContext::TextOut(int32_t x, int32_t y, std::string_view text) {
  if (font_ == nullptr || surface_->IsLost()) return false;
  std::vector<uint8_t> mask;
  int32_t width = 0;
  if (!font_->glyphs->Render(text, &mask, &width)) return false;
  int32_t height = font_->glyphs->Metrics().height;
  // A zero width or a mask shorter than width x height (10 x 16 needs 160 bytes) draws nothing but
  // still reports success.
  if (width <= 0 || static_cast<int64_t>(mask.size()) < static_cast<int64_t>(width) * height)
    return true;
  uint32_t ink = PixelValue(textColour_);
  uint32_t back = PixelValue(backColour_);
  bool opaque = bkMode_ == BackgroundMode::kOpaque;
  // The mask is row-major; in transparent mode its zero cells leave the surface untouched.
  for (int32_t row = 0; row < height; ++row) {
    for (int32_t col = 0; col < width; ++col) {
      if (mask[static_cast<size_t>(row) * width + col] != 0)
        Plot(x + col, y + row, ink);
      else if (opaque)
        Plot(x + col, y + row, back);
    }
  }
  return true;
}

bool DrawingContext::TabbedTextOut(int32_t x, int32_t y, std::string_view text, int32_t tabWidth,
                                   int32_t tabOrigin) {
  if (font_ == nullptr) return false;
  // A zero or negative width means eight average character widths, at least 8 pixels.
  if (tabWidth <= 0) tabWidth = 8 * std::max(1, font_->glyphs->Metrics().averageCharWidth);
  int32_t pen = x;
  size_t start = 0;
  while (true) {
    size_t tab = text.find('\t', start);
    std::string_view piece =
        text.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
    // Leading or doubled tabs give empty pieces, which draw nothing, but each tab still moves the
    // pen.
    if (!piece.empty()) {
      // A failing piece stops the line; pieces already drawn stay on the surface.
      if (!TextOut(pen, y, piece)) return false;
      pen += font_->glyphs->Measure(piece);
    }
    if (tab == std::string_view::npos) break;
    // The first stop (origin + k x width, k >= 1) beyond the pen.
    int64_t offset = static_cast<int64_t>(pen) - tabOrigin;
    // A stop exactly at the pen is passed over: with origin 0 and width 40, pen 40 goes to 80 and
    // pen 35 to 40; a pen left of the origin goes to origin + width.
    int64_t stops = offset < 0 ? 1 : offset / tabWidth + 1;
    pen = static_cast<int32_t>(tabOrigin + stops * tabWidth);
    start = tab + 1;
  }
  return true;
}

TextSize DrawingContext::TextExtent(std::string_view text) const {
  if (font_ == nullptr) return TextSize{};
  // The height is the font's cell height whatever the text holds.
  return TextSize{font_->glyphs->Measure(text), font_->glyphs->Metrics().height};
}

TextMetrics DrawingContext::GetTextMetrics() const {
  return font_ != nullptr ? font_->glyphs->Metrics() : TextMetrics{};
}

bool DrawingContext::FillRect(const Rect& rect, ColourRef colour) {
  if (surface_->IsLost()) return false;
  uint32_t value = PixelValue(colour);
  // An empty or inverted rectangle plots nothing yet returns true.
  int32_t left = std::max(rect.left, 0), top = std::max(rect.top, 0);
  int32_t right = std::min(rect.right, surface_->width());
  int32_t bottom = std::min(rect.bottom, surface_->height());
  for (int32_t y = top; y < bottom; ++y)
    for (int32_t x = left; x < right; ++x) Plot(x, y, value);
  return true;
}

}  // namespace platform
