// An emulated 8-bit palettised display: a device that owns the screen mode
// and the surfaces, surfaces held in memory (primary, its one back buffer,
// off-screen surfaces), palettes and a window clipper. Presenting converts the
// screen's indices through the 256-entry screen palette and hands the picture
// to the back end (an SDL window, or the headless recorder in tests).
//
// Every call answers kDisplayOk (0) or one of the negative error codes below.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/system_palette.h"

namespace platform {

using WindowHandle = uintptr_t;  // 0 = no window

// Results of display calls.
constexpr int32_t kDisplayOk = 0;
constexpr int32_t kDisplaySurfaceLost = -30001;
constexpr int32_t kDisplaySurfaceBusy = -30002;
constexpr int32_t kDisplayOutOfMemory = -30003;
constexpr int32_t kDisplayOutOfVideoMemory = -30004;
constexpr int32_t kDisplayInvalidRect = -30005;
constexpr int32_t kDisplayFailed = -30006;  // any other failure

// Palette entries are the system palette's {red, green, blue, flags}.
using PaletteEntry = PaletteColor;

// (left, top, right, bottom); right and bottom are exclusive.
struct Rect {
  int32_t left, top, right, bottom;
};

struct DisplayModeInfo {
  int32_t width, height, bitsPerPixel;
};

enum class MemoryKind : uint8_t { kVideo, kSystem };

struct SurfaceDesc {
  int32_t width = 0, height = 0;
  int32_t pitch = 0;  // bytes from one row to the next, always positive
  int32_t bitsPerPixel = 0;
  MemoryKind memory = MemoryKind::kSystem;
  bool primary = false;
  bool backBuffer = false;
  bool device3D = false;
  bool modeX = false;  // a full-screen primary in a Mode X mode
};

struct LockedSurface {
  uint8_t* pixels = nullptr;
  int32_t pitch = 0;
};

// Capabilities of the device.
struct DisplayCaps {
  uint32_t size = 0;  // set by the caller to sizeof(DisplayCaps)
  bool bankSwitched = false;
  uint32_t videoMemoryTotal = 0;
  uint32_t videoMemoryFree = 0;
};

// Blt flags.
constexpr uint32_t kBltSourceColourKey = 1;
// BltFast flags.
constexpr uint32_t kBltFastSourceColourKey = 1;

// Cooperative-level flags.
constexpr uint32_t kCoopNormal = 0x01;
constexpr uint32_t kCoopFullScreenExclusive = 0x02;
constexpr uint32_t kCoopAllowModeX = 0x04;
constexpr uint32_t kCoopNoWindowChanges = 0x08;

class DisplayDevice;
class Surface;

// 256 colours that can be attached to surfaces; attached to the primary in
// full screen it sets the screen's colours.
class DisplayPalette {
 public:
  int32_t AddRef();
  int32_t Release();  // the remaining reference count
  int32_t GetEntries(int32_t first, int32_t count, PaletteEntry* out) const;
  int32_t SetEntries(int32_t first, int32_t count, const PaletteEntry* entries);
  const PaletteEntry* entries() const { return entries_; }

 private:
  friend class DisplayDevice;
  DisplayPalette() = default;
  int32_t refs_ = 1;
  PaletteEntry entries_[256] = {};
};

// Confines blits onto a surface to the client area of a window.
class DisplayClipper {
 public:
  int32_t AddRef();
  int32_t Release();
  int32_t SetWindow(WindowHandle window);
  WindowHandle window() const { return window_; }

 private:
  friend class DisplayDevice;
  DisplayClipper() = default;
  int32_t refs_ = 1;
  WindowHandle window_ = 0;
};

class Surface {
 public:
  int32_t AddRef();
  // The remaining reference count; the surface is gone at 0. Releasing a
  // primary also releases its attached back buffer.
  int32_t Release();

  int32_t GetDesc(SurfaceDesc* out) const;
  // Locks the whole surface. Busy when already locked (also by a drawing
  // context), lost when lost.
  int32_t Lock(LockedSurface* out);
  // `pixels` is the pointer the lock gave, or null. Fails when not locked.
  int32_t Unlock(const void* pixels);
  bool IsLocked() const { return locked_; }
  bool IsLost() const { return lost_; }
  // Gives a lost surface its memory back (contents cleared to 0). A primary
  // restores its back buffer with it.
  int32_t Restore();

  // Copies srcRect of `source` (null rect: the whole source) into dstRect of
  // this surface (null: the whole surface), stretching nearest-neighbour when
  // the sizes differ; kBltSourceColourKey skips source pixels inside the
  // source's colour key. Rectangles outside their surface are refused
  // (kDisplayInvalidRect) unless this surface has a clipper, which clips the
  // destination to the window's client area. `source` may be this surface.
  int32_t Blt(const Rect* dstRect, Surface* source, const Rect* srcRect, uint32_t flags);
  // Fills dstRect (null: the whole surface) with one pixel value.
  int32_t ColourFill(const Rect* dstRect, uint32_t colour);
  // Copies without stretching to (x, y). A rectangle that does not lie
  // inside both surfaces writes nothing and answers kDisplayInvalidRect.
  int32_t BltFast(int32_t x, int32_t y, Surface* source, const Rect* srcRect, uint32_t flags);

  int32_t SetColourKey(uint32_t low, uint32_t high);
  // kDisplayFailed when no key was set.
  int32_t GetColourKey(uint32_t* low, uint32_t* high) const;
  int32_t SetPalette(DisplayPalette* palette);  // null detaches
  DisplayPalette* palette() const { return palette_; }
  int32_t SetClipper(DisplayClipper* clipper);  // null detaches
  DisplayClipper* clipper() const { return clipper_; }

  // The primary's attached back buffer (no reference taken), or null.
  Surface* BackBuffer() const { return backBuffer_; }
  // Full-screen primary only: shows the back buffer. The back buffer keeps
  // its contents (the frame is copied, not exchanged).
  int32_t Flip();

  // Direct access for the platform's own drawing (text); null when lost.
  uint8_t* pixels() { return lost_ ? nullptr : pixels_.data(); }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  int32_t pitch() const { return pitch_; }
  int32_t bytesPerPixel() const { return bitsPerPixel_ / 8; }
  // Held by a drawing context: the platform's text sets and clears it.
  void SetHeldByDrawingContext(bool held) { locked_ = held; }
  // The screen was taken away (headless::LoseAllSurfaces).
  void MarkLost() { lost_ = true; }

 private:
  friend class DisplayDevice;
  Surface() = default;
  ~Surface();
  int32_t CheckUsable() const;
  void ShowIfPrimary();

  int32_t refs_ = 1;
  DisplayDevice* device_ = nullptr;  // referenced
  int32_t width_ = 0, height_ = 0, pitch_ = 0, bitsPerPixel_ = 8;
  MemoryKind memory_ = MemoryKind::kSystem;
  bool primary_ = false, isBackBuffer_ = false, device3D_ = false, modeX_ = false;
  bool locked_ = false, lost_ = false;
  bool hasKey_ = false;
  uint32_t keyLow_ = 0, keyHigh_ = 0;
  uint32_t videoBytes_ = 0;  // charged against the video-memory budget
  std::vector<uint8_t> pixels_;
  DisplayPalette* palette_ = nullptr;
  DisplayClipper* clipper_ = nullptr;
  Surface* backBuffer_ = nullptr;  // owned by a primary
  Surface* owner_ = nullptr;       // the primary a back buffer belongs to
};

struct PrimaryRequest {
  bool flipChain = false;                  // full screen: a primary with one back buffer
  MemoryKind memory = MemoryKind::kVideo;  // of the back buffer
  bool device3D = false;
};

struct SurfaceRequest {
  int32_t width = 0, height = 0;
  MemoryKind memory = MemoryKind::kSystem;
  bool device3D = false;
};

// The device: owns the screen mode while it holds the exclusive level.
class DisplayDevice {
 public:
  // Null `out` or a failed creation: kDisplayFailed.
  static int32_t Create(DisplayDevice** out);
  int32_t AddRef();
  int32_t Release();  // the last release restores a mode it set

  int32_t SetCooperativeLevel(WindowHandle window, uint32_t flags);
  // Needs the exclusive level and a mode of the list.
  int32_t SetDisplayMode(int32_t width, int32_t height, int32_t bitsPerPixel);
  int32_t RestoreDisplayMode();
  // The fixed list of modes, in the order they are offered.
  int32_t EnumDisplayModes(std::vector<DisplayModeInfo>* out) const;
  int32_t GetCaps(DisplayCaps* caps) const;
  // The screen's surface: the whole screen (windowed) or the mode's size with
  // a back buffer (flip chain, exclusive level only). One per device.
  int32_t CreatePrimarySurface(const PrimaryRequest& request, Surface** out);
  int32_t CreateSurface(const SurfaceRequest& request, Surface** out);
  int32_t CreatePalette(const PaletteEntry entries[256], DisplayPalette** out);
  int32_t CreateClipper(DisplayClipper** out);
  // Shows the desktop's own surface again (full screen); kDisplayOk.
  int32_t FlipToGdiSurface();

  bool exclusive() const { return exclusive_; }
  bool allowModeX() const { return allowModeX_; }
  bool modeSet() const { return modeSet_; }

 private:
  friend class Surface;
  DisplayDevice() = default;
  int32_t refs_ = 1;
  WindowHandle window_ = 0;
  bool exclusive_ = false;
  bool allowModeX_ = false;
  bool modeSet_ = false;
  Surface* primary_ = nullptr;  // not referenced; cleared when it goes
};

// The screen: its current size and depth (a set mode, else the desktop's; the
// desktop's depth is ScreenBitsPerPixel of platform/system_palette.h).
void GetScreenSize(int32_t* width, int32_t* height);
int32_t GetScreenBitsPerPixel();
// Whether an exclusive device has set a mode (the window is shown full screen).
bool IsScreenFullScreen();

// The nearest palette index to an RGB colour by squared distance (first of
// equal distances); the palette is the system palette when null.
uint8_t NearestPaletteIndex(const PaletteEntry* palette, uint8_t red, uint8_t green, uint8_t blue);

}  // namespace platform
