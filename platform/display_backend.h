// What the window, display and text layers need from a back end: the native
// window, showing finished frames, native input and glyphs. The headless back
// end is installed from the start; the program installs the SDL one.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/text.h"
#include "platform/window.h"

namespace platform {

// Everything the back end may mirror of the window.
struct WindowState {
  std::string title;
  Rect outer{};   // screen coordinates
  Rect client{};  // screen coordinates
  uint32_t style = 0;
  bool topMost = false;
  bool visible = false;
};

// A face at one size, able to measure and rasterise single lines.
class GlyphSource {
 public:
  virtual ~GlyphSource() = default;
  virtual TextMetrics Metrics() const = 0;
  // Width in pixels of one line (no tabs or line ends inside).
  virtual int32_t Measure(std::string_view text) const = 0;
  // Rasterises one line: a mask of width x Metrics().height bytes, non-zero
  // where ink is. Returns false when nothing can be drawn.
  virtual bool Render(std::string_view text, std::vector<uint8_t>* mask, int32_t* width) const = 0;
};

class DisplayBackend {
 public:
  virtual ~DisplayBackend() = default;
  // The desktop at start: size and depth.
  virtual void Desktop(int32_t* width, int32_t* height, int32_t* bitsPerPixel) = 0;
  virtual bool OpenWindow(const WindowState& state) = 0;
  virtual void UpdateWindow(const WindowState& state) = 0;
  virtual void CloseWindow() = 0;
  // A finished picture, 0x00RRGGBB pixels, row after row. fullScreen: shown
  // over the whole desktop with its own size kept as the logical size.
  virtual void ShowFrame(const uint32_t* rgb, int32_t width, int32_t height, bool fullScreen) = 0;
  // The window was uncovered: shows the last picture again over the whole
  // client area, black where there is none yet (before the first frame).
  virtual void Repaint() {}
  // Native input that arrived since the last call, in order.
  virtual void PollEvents(std::vector<RawEvent>* out) = 0;
  virtual bool WaitEvents(uint32_t timeoutMs) = 0;
  virtual std::unique_ptr<GlyphSource> OpenFont(const FontDesc& desc) = 0;
  // The usable area (the desktop less panels and docks) of the display that
  // holds most of `window` (screen coordinates). False: the whole desktop.
  virtual bool UsableArea(const Rect& window, Rect* out) {
    (void)window;
    (void)out;
    return false;
  }
};

// Installs a back end (null: the headless one again). Call before any window
// or device exists.
void SetDisplayBackend(std::unique_ptr<DisplayBackend> backend);
DisplayBackend& CurrentDisplayBackend();

}  // namespace platform
