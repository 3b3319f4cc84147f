// Controls of the headless back end for tests: the desktop, the mode list and
// video memory, injected faults, scripted input and the frames shown.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/display.h"
#include "platform/display_backend.h"
#include "platform/window.h"

namespace platform::headless {

// Everything back to the start: the headless back end installed, no window,
// no messages, keys up, a 1280 x 1024 desktop of 8 bits, the standard mode
// list, 8 MiB of video memory, no faults, the default system palette, no
// frames or repaints recorded. Devices and surfaces still held stay valid.
void Reset();

void SetDesktop(int32_t width, int32_t height, int32_t bitsPerPixel);
void SetDisplayModes(const std::vector<DisplayModeInfo>& modes);
void SetVideoMemory(uint32_t bytes);
void SetBankSwitched(bool bankSwitched);

// Calls that can be made to fail.
enum class Op {
  kCreateDevice,
  kSetCooperativeLevel,
  kSetDisplayMode,
  kCreateSurface,  // primary and off-screen
  kCreatePalette,
  kCreateClipper,
  kLock,
  kUnlock,
  kBlt,  // Blt, ColourFill, BltFast and Flip
  kSetColourKey,
  kSetPalette,
  kGetDrawingContext,
  kCreateWindow,
  kCreateFont,
};
// The next `count` calls of `op` (after `skip` good ones) fail with `error`.
void InjectFault(Op op, int32_t error, int32_t count = 1, int32_t skip = 0);
void ClearFaults();
// How often `op` was called since the last Reset.
int32_t CallCount(Op op);
// Every live surface becomes lost (as when another program took the screen).
void LoseAllSurfaces();
int32_t LiveSurfaceCount();

// Input for the next pumps, in order.
void PushInput(const RawEvent& event);
// Input that arrives while the next box or dialog that belongs to the shown
// window is up: that box's own loop takes it, as a real one does.
void PushInputDuringBox(const RawEvent& event);

// A window manager: the frame it draws around the shown window (widths of
// the left, top, right and bottom sides), reported at the next pump after the
// window is shown, and the usable area of the desktop (the desktop less its
// panels). Reset: no window manager, the whole desktop usable.
void SetWindowManager(const Rect& frame, const Rect& usableArea);
// What the back end was last told of the window.
const WindowState& LastWindowState();

// The last picture shown in the window (0x00RRGGBB), and how many were shown.
struct Frame {
  int32_t width = 0, height = 0;
  bool fullScreen = false;
  std::vector<uint32_t> rgb;
  uint32_t At(int32_t x, int32_t y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};
const Frame& LastFrame();
uint32_t FramesShown();
// The picture the last repaint of the uncovered window showed (the last
// frame, or black at the client area's size before the first), and how many
// repaints there were.
const Frame& LastRepaint();
uint32_t Repaints();

// Checked by back-end glyph metrics: the headless font's cell for a height.
// Glyphs are solid blocks (space and control characters empty).
int32_t GlyphAdvance(int32_t height);

}  // namespace platform::headless
