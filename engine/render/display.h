// The display: the engine's window onto the screen. One record per window
// owns the display device, the primary surface, the back buffer the renderer
// draws into, an optional pixel-scaled render buffer, the window clipper, the
// 8-bit display palette, the key colour and the overlay surfaces
// (overlay.h). Full screen uses the exclusive level, a mode of the camera's
// size and a flip chain; windowed uses an off-screen back buffer blitted into
// the window's client area. The screen's depth is never changed.
//
// Results: 0 for success, -1 for a null or closed display, otherwise the
// platform display error of the failing call.
#pragma once

#include <cstdint>

#include "engine/draw/shade_tables.h"
#include "platform/display.h"
#include "platform/window.h"

namespace vxe {

struct Camera;
struct Palette;
struct D3DBackEnd;
struct RenderContext;

// One overlay surface (overlay.h); an empty slot has no surface.
struct OverlaySlot {
  platform::Surface* surface;
  int32_t width;
  int32_t height;  // always positive
  int32_t colourKeyed;
};

struct DisplayMode {
  int32_t width;
  int32_t height;
  int32_t bitsPerPixel;
};

// Open flags.
constexpr int32_t kDisplayFlagScale1 = 0x01;
constexpr int32_t kDisplayFlagScale2 = 0x02;    // when bit 0 is clear
constexpr int32_t kDisplayFlagDirect3D = 0x18;  // create a Direct3D back end
constexpr int32_t kDisplayFlagSoftware3D = 0x10;

constexpr int32_t kDisplayOverlaySlotsAtCreation = 4;
constexpr int32_t kMaxDisplayModes = 20;
constexpr int32_t kDefaultDisplayKeyIndex = 253;

struct vxeDisplay {
  int32_t open;  // 1 while open
  platform::DisplayDevice* directDraw;
  platform::DisplayPalette* palette;  // displays of 8 bits or less
  platform::Surface* primary;
  platform::Surface* backBuffer;
  platform::Surface* scaledBuffer;    // full screen with a pixel scale only
  platform::DisplayClipper* clipper;  // windowed only
  platform::Surface* statsSurface;
  OverlaySlot* overlays;
  int32_t overlayCapacity;
  int32_t width, height;  // camera screen size (times the scale in full screen)
  int32_t bitsPerPixel;
  int32_t pixelScale;  // 0, 1 or 2
  platform::WindowHandle window;
  platform::Rect targetRect;  // screen coordinates
  int32_t fullScreen;
  int32_t modeX;
  int32_t scaledPending;
  int32_t keyIndex;
  uint32_t keyValue;
  int32_t showStats;
  PaletteEntry entries[kPaletteSize];  // every flags byte has 0x40 set
  uint32_t polygonCount, regionCount;
  int32_t software3D;
  D3DBackEnd* backEnd;  // the Direct3D back end (d3d_backend.h), or null
};

// A new render context for n user methods (render_context.h), drawing through
// the display's Direct3D back end when it has one; d3d stays null without a
// display. Null when any allocation fails or n is negative.
RenderContext* CreateRenderContext(int32_t n, vxeDisplay* display);

int32_t vxeDDrawOpen(vxeDisplay** display, Camera* camera, int32_t fullScreen, int32_t modeX,
                     int32_t flags, const Palette* palette, platform::WindowHandle window);
// Mode 1: everything (the record is freed and *display set to null); mode 2:
// surfaces and display mode; any other: render buffers only. Always 0.
int32_t vxeDDrawClose(vxeDisplay** display, int32_t mode);
int32_t vxeDDrawSetModeForCamera(vxeDisplay* display, Camera* camera, int32_t fullScreen,
                                 int32_t flags);
int32_t vxeDDrawLockBackBuffer(vxeDisplay* display, Camera* camera);
// 0; -1 no display or back buffer; -2 no camera or not locked; -3 when the
// camera's render buffer placed at (x, y) would leave the locked surface.
int32_t vxeDDrawSetCameraBuffer(vxeDisplay* display, Camera* camera, int32_t x, int32_t y);
int32_t vxeDDrawUnlockBackBuffer(vxeDisplay* display, Camera* camera);
int32_t vxeDDrawPresent(vxeDisplay* display);
int32_t vxeDDrawClear(vxeDisplay* display, uint32_t colour);
// 0; -1 null or closed display; -2 for an index outside 0-255 (nothing set).
int32_t vxeDDrawSetColorKeyIndex(vxeDisplay* display, int32_t index);
// A key colour index as a pixel of the display's surfaces: the index itself
// on 8-bit displays, else the palette entry in 5-5-5.
uint32_t _vxeDDrawKeyValue(const vxeDisplay* display, int32_t index);
int32_t vxeDDrawSetPalette(vxeDisplay* display, const Palette* palette);
int32_t vxeDDrawUpdateWindowRect(vxeDisplay* display);
int32_t vxeDDrawEnumDisplayModes(vxeDisplay* display, DisplayMode* modes, int32_t* count);
int32_t vxeDDrawGetCaps(vxeDisplay* display, platform::DisplayCaps* caps);
int32_t vxeDDrawFlipToGDI(vxeDisplay* display);
int32_t vxeDDrawIsModeX(vxeDisplay* display);
int32_t vxeDDrawGetWidth(const vxeDisplay* display);
int32_t vxeDDrawGetHeight(const vxeDisplay* display);
int32_t vxeDDrawGetBackBufferWidth(const vxeDisplay* display);
int32_t vxeDDrawGetBackBufferHeight(const vxeDisplay* display);

// Shared with the overlays: an off-screen surface in video memory (system
// memory when asked or when video memory runs out), keyed with the display's
// key value when asked; null on failure.
platform::Surface* _vxeDDrawCreateSurface(vxeDisplay* display, int32_t width, int32_t height,
                                          int32_t systemMemory, int32_t colourKeyed,
                                          int32_t device3D);
// Copies a pending scaled frame into the back buffer (no pending mark change).
int32_t _vxeDDrawCopyScaledFrame(vxeDisplay* display);

}  // namespace vxe
