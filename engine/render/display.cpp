/*
 * Opens, runs and closes a display on the platform's DirectDraw-style device: either a full-screen
 * flip chain, or a windowed primary surface with a separate back buffer and a clipper, plus an
 * optional scaled buffer, a palette and a colour key. vxeDDrawOpen fills the display record and
 * OpenSurfaces builds the surfaces; vxeDDrawClose tears them down to one of three depths, and
 * vxeDDrawSetModeForCamera reopens through both. A frame locks the render surface, points the
 * camera's render buffer into it, unlocks it and presents. The mode list is cached in file-level
 * state shared by every display until a full close.
 */
#include "engine/render/display.h"

#include <cstdlib>

#include "engine/core/memory.h"
#include "engine/draw/palette.h"
#include "engine/draw/render_context.h"
#include "engine/render/d3d_backend.h"
#include "engine/render/overlay.h"
#include "engine/scene/camera.h"

namespace vxe {
namespace {

using platform::kDisplayOk;
using platform::kDisplayOutOfVideoMemory;
using platform::kDisplaySurfaceBusy;
using platform::kDisplaySurfaceLost;
using platform::MemoryKind;
using platform::Surface;

// The modes the device offered at the first enumeration since the last full
// close; -1 until enumerated.
int32_t g_modeCount = -1;
// Holds at most kMaxDisplayModes entries; further offered modes are dropped.
DisplayMode g_modes[kMaxDisplayModes];

// OR'd into every entry copied into the display and into every palette handed to the device.
constexpr uint8_t kEntryReadOnly = 0x40;  // palette entries are read-only for Direct3D

// Gives 0, 1 or 2: the scale-1 flag wins over bit 2, so flags carrying both give 1.
int32_t ScaleFromFlags(int32_t flags) { return (flags & kDisplayFlagScale1) ? 1 : (flags & 2); }

template <typename T>
void ReleaseAndClear(T*& object) {
  if (object != nullptr) object->Release();
  object = nullptr;
}

// The display's copy is what _vxeDDrawKeyValue reads, so it must follow each palette change.
void CopyEntries(vxeDisplay* d, const Palette* palette) {
  for (int32_t i = 0; i < kPaletteSize; ++i) {
    d->entries[i] = palette->entries[i];
    d->entries[i].flags |= kEntryReadOnly;
  }
}

void AsPlatform(const PaletteEntry* in, platform::PaletteEntry* out) {
  for (int32_t i = 0; i < kPaletteSize; ++i)
    out[i] = {in[i].red, in[i].green, in[i].blue, in[i].flags};
}

// The surface frames are rendered into.
Surface* RenderSurface(vxeDisplay* d) {
  // Full-screen scaling renders into the scaled buffer, which vxeDDrawPresent copies into the back
  // buffer.
  return d->scaledBuffer != nullptr ? d->scaledBuffer : d->backBuffer;
}

// A full-screen back buffer comes from the primary's chain through BackBuffer(), so only a
// windowed one is restored on its own.
void RestoreRenderSurfaces(vxeDisplay* d) {
  if (d->primary != nullptr) d->primary->Restore();
  if (!d->fullScreen && d->backBuffer != nullptr) d->backBuffer->Restore();
  if (d->scaledBuffer != nullptr) d->scaledBuffer->Restore();
}

// Opens the display's surfaces; the caller undoes what was made on failure.
int32_t OpenSurfaces(vxeDisplay* d, Camera* camera, bool wantD3D, bool created) {
  // The device outlives close modes 2 and 4, so a reopen reuses it.
  if (d->directDraw == nullptr) {
    if (int32_t r = platform::DisplayDevice::Create(&d->directDraw)) return r;
  }
  uint32_t level = platform::kCoopNormal;
  if (d->fullScreen) {
    level = platform::kCoopFullScreenExclusive | (d->modeX ? platform::kCoopAllowModeX : 0);
  }
  if (int32_t r = d->directDraw->SetCooperativeLevel(d->window, level)) return r;
  if (d->fullScreen) {
    if (int32_t r = d->directDraw->SetDisplayMode(d->width, d->height, d->bitsPerPixel)) return r;
  }
  platform::DisplayCaps caps;
  caps.size = sizeof caps;
  if (int32_t r = d->directDraw->GetCaps(&caps)) return r;

  platform::SurfaceDesc desc;
  if (d->fullScreen) {
    // The primary survives close mode 4, so it is only created when missing; when video memory
    // runs out it is requested again in system memory.
    if (d->primary == nullptr) {
      platform::PrimaryRequest request{true, wantD3D ? MemoryKind::kVideo : MemoryKind::kSystem,
                                       wantD3D};
      int32_t r = d->directDraw->CreatePrimarySurface(request, &d->primary);
      if (r == kDisplayOutOfVideoMemory) {
        request.memory = MemoryKind::kSystem;
        r = d->directDraw->CreatePrimarySurface(request, &d->primary);
      }
      if (r != kDisplayOk) return r;
    }
    // Fetched again on every open because close modes 2 and 4 leave the field stale or null.
    d->backBuffer = d->primary->BackBuffer();
    if (d->backBuffer == nullptr) return -1;
    if (int32_t r = d->backBuffer->GetDesc(&desc)) return r;
    camera->screenPitch = desc.pitch;
    // The scaled buffer has the camera's unscaled size while d->width is already multiplied: a
    // 320x200 camera at scale 2 renders 320x200 and flips 640x400. Bank-switched hardware puts it
    // in system memory.
    if (d->pixelScale != 0) {
      if (d->scaledBuffer == nullptr) {
        d->scaledBuffer = _vxeDDrawCreateSurface(d, camera->screenWidth, camera->screenHeight,
                                                 caps.bankSwitched ? 1 : 0, 0, 0);
        if (d->scaledBuffer == nullptr) return -1;
      }
      // Marks the first frame's copy as due.
      d->scaledPending = 1;
    }
  } else {
    if (d->primary == nullptr) {
      if (int32_t r = d->directDraw->CreatePrimarySurface(platform::PrimaryRequest{}, &d->primary))
        return r;
    }
    if (d->backBuffer == nullptr) {
      // With Direct3D the back buffer lives in video memory and is flagged for 3D; otherwise it is
      // made in system memory.
      d->backBuffer =
          _vxeDDrawCreateSurface(d, d->width, d->height, wantD3D ? 0 : 1, 0, wantD3D ? 1 : 0);
      if (d->backBuffer == nullptr) return -1;
    }
    if (int32_t r = d->backBuffer->GetDesc(&desc)) return r;
    camera->screenPitch = desc.pitch;
    // Windowed displays never scale, whatever the flags asked for.
    ReleaseAndClear(d->scaledBuffer);
    d->pixelScale = 0;
    d->scaledPending = 0;
    if (d->clipper == nullptr) {
      if (int32_t r = d->directDraw->CreateClipper(&d->clipper)) return r;
      d->clipper->SetWindow(d->window);
      d->primary->SetClipper(d->clipper);
    }
  }

  // Only palettized depths get a palette, built from the display's entries; only a full-screen
  // primary takes it, with one restore and retry if the surface was lost.
  if (d->bitsPerPixel <= 8) {
    if (d->palette == nullptr) {
      platform::PaletteEntry entries[kPaletteSize];
      AsPlatform(d->entries, entries);
      if (int32_t r = d->directDraw->CreatePalette(entries, &d->palette)) return r;
    }
    if (d->fullScreen) {
      int32_t r = d->primary->SetPalette(d->palette);
      if (r == kDisplaySurfaceLost) {
        d->primary->Restore();
        r = d->primary->SetPalette(d->palette);
      }
      if (r != kDisplayOk) return r;
    }
  }
  // Only a freshly made display gets the default key; a reopen keeps the index set before.
  if (created) vxeDDrawSetColorKeyIndex(d, kDefaultDisplayKeyIndex);
  if (d->showStats) vxeDDrawShowStatistics(d, 1);
  // The back end is created last, once every surface it may draw to exists.
  if (wantD3D && _vxeD3DCreate(d) != 0) return -1;
  if (!d->fullScreen) vxeDDrawUpdateWindowRect(d);
  return 0;
}

}  // namespace

// Returns null on any failure. A video-memory request that runs out evicts the back end's cached
// textures one by one until creation succeeds or nothing more can be evicted, then falls back to
// system memory. A colour-keyed surface whose key cannot be set is released.
Surface* _vxeDDrawCreateSurface(vxeDisplay* d, int32_t width, int32_t height, int32_t systemMemory,
                                int32_t colourKeyed, int32_t device3D) {
  if (d == nullptr || d->directDraw == nullptr) return nullptr;
  platform::SurfaceRequest request{
      width, height, systemMemory ? MemoryKind::kSystem : MemoryKind::kVideo, device3D != 0};
  Surface* surface = nullptr;
  int32_t r = d->directDraw->CreateSurface(request, &surface);
  if (r == kDisplayOutOfVideoMemory && !systemMemory) {
    // The back end's cached textures give way first, one at a time.
    while (r == kDisplayOutOfVideoMemory && d->backEnd != nullptr &&
           _vxeD3DEvictTexture(d->backEnd) != 0) {
      r = d->directDraw->CreateSurface(request, &surface);
    }
    if (r == kDisplayOutOfVideoMemory) {
      request.memory = MemoryKind::kSystem;
      r = d->directDraw->CreateSurface(request, &surface);
    }
  }
  if (r != kDisplayOk) return nullptr;
  if (colourKeyed && surface->SetColourKey(d->keyValue, d->keyValue) != kDisplayOk) {
    surface->Release();
    return nullptr;
  }
  return surface;
}

int32_t _vxeDDrawCopyScaledFrame(vxeDisplay* d) {
  // At scale 1 the sizes match and a plain copy at (0, 0) suffices; scale 2 needs the stretching
  // Blt over the whole back buffer.
  if (d->pixelScale == 1) return d->backBuffer->BltFast(0, 0, d->scaledBuffer, nullptr, 0);
  return d->backBuffer->Blt(nullptr, d->scaledBuffer, nullptr, 0);
}

// A null *where makes a new display, taking Direct3D from the flags; an existing one must be
// closed and reuses Direct3D only if it still has a back end. On failure the display is closed
// again, fully (freeing it and nulling *where) if it was just made, else down to mode 2.
int32_t vxeDDrawOpen(vxeDisplay** where, Camera* camera, int32_t fullScreen, int32_t modeX,
                     int32_t flags, const Palette* palette, platform::WindowHandle window) {
  if (where == nullptr || camera == nullptr) return -1;
  int32_t depth = platform::GetScreenBitsPerPixel();
  vxeDisplay* d = *where;
  bool created = false;
  bool wantD3D = false;
  if (d == nullptr) {
    wantD3D = (flags & kDisplayFlagDirect3D) != 0;
    // The guard frees the record on each early return until release() hands it to *where.
    FreeGuard<vxeDisplay> made(_vxeNew<vxeDisplay>());
    d = made.get();
    if (d == nullptr) return -1;
    d->modeX = 1;
    d->software3D = (flags & kDisplayFlagSoftware3D) ? 1 : 0;
    d->overlays = _vxeNewArray<OverlaySlot>(kDisplayOverlaySlotsAtCreation);
    if (d->overlays == nullptr) return -1;
    d->overlayCapacity = kDisplayOverlaySlotsAtCreation;
    *where = made.release();
    created = true;
  } else {
    if (d->open) return -1;
    wantD3D = d->backEnd != nullptr;
  }
  d->open = 1;
  d->window = window;
  d->width = camera->screenWidth;
  d->height = camera->screenHeight;
  d->bitsPerPixel = depth;
  d->fullScreen = fullScreen;
  d->modeX = modeX;
  d->pixelScale = ScaleFromFlags(flags);
  if (fullScreen && d->pixelScale != 0) {
    d->width *= d->pixelScale;
    d->height *= d->pixelScale;
  }
  if (palette != nullptr) CopyEntries(d, palette);
  // Enumerates once, before the surfaces take the device, so the mode cache is filled.
  if (g_modeCount == -1) vxeDDrawEnumDisplayModes(d, nullptr, nullptr);
  if (fullScreen) platform::SetWindowTopMost(window, true);

  int32_t r = OpenSurfaces(d, camera, wantD3D, created);
  if (r != 0) {
    vxeDDrawClose(where, created ? 1 : 2);
    if (fullScreen) platform::SetWindowTopMost(window, false);
  }
  return r;
}

// Mode 1 frees everything including the record and clears the mode cache; mode 2 also releases the
// primary, clipper, statistics and overlay surfaces and restores the display mode; any other mode
// releases only the back end's resources, a windowed back buffer and the scaled buffer.
int32_t vxeDDrawClose(vxeDisplay** where, int32_t mode) {
  if (where == nullptr || *where == nullptr) return 0;
  vxeDisplay* d = *where;
  if (d->backEnd != nullptr) _vxeD3DRelease(d, mode == 1 ? 1 : 0);
  if (!d->fullScreen) ReleaseAndClear(d->backBuffer);
  ReleaseAndClear(d->scaledBuffer);
  d->open = 0;
  if (mode == 1 || mode == 2) {
    if (d->fullScreen && d->directDraw != nullptr) d->directDraw->RestoreDisplayMode();
    ReleaseAndClear(d->clipper);
    ReleaseAndClear(d->primary);  // takes a flip chain's back buffer with it
    d->backBuffer = nullptr;
    ReleaseAndClear(d->statsSurface);
    for (int32_t i = 0; i < d->overlayCapacity; ++i) ReleaseAndClear(d->overlays[i].surface);
  }
  if (mode == 1) {
    ReleaseAndClear(d->palette);
    ReleaseAndClear(d->directDraw);
    _vxeFree(d->overlays);
    _vxeFree(d);
    *where = nullptr;
    g_modeCount = -1;
  }
  return 0;
}

// Does nothing when size, scheme and scale already match. Switching between windowed and full
// screen, or changing the full-screen size, closes to mode 2 so the display mode and primary are
// rebuilt; other changes close to mode 4. If the reopen fails, a windowed reopen is tried and the
// first error is still returned.
int32_t vxeDDrawSetModeForCamera(vxeDisplay* d, Camera* camera, int32_t fullScreen, int32_t flags) {
  if (d == nullptr || !d->open || camera == nullptr) return -1;
  // Compare what the open would make: windowed displays have no scale, and a
  // full-screen scale multiplies the size.
  int32_t scale = fullScreen ? ScaleFromFlags(flags) : 0;
  int32_t wantWidth = camera->screenWidth * (scale != 0 ? scale : 1);
  int32_t wantHeight = camera->screenHeight * (scale != 0 ? scale : 1);
  if (wantWidth == d->width && wantHeight == d->height && fullScreen == d->fullScreen &&
      scale == d->pixelScale)
    return 0;
  bool schemeChanges = (fullScreen != 0) != (d->fullScreen != 0);
  bool fullSizeChanges = fullScreen && (wantWidth != d->width || wantHeight != d->height);
  vxeDisplay* record = d;
  vxeDDrawClose(&record, schemeChanges || fullSizeChanges ? 2 : 4);
  // Reading d->modeX and d->window after the close is possible because neither mode 2 nor 4 frees
  // the record.
  int32_t r = vxeDDrawOpen(&record, camera, fullScreen, d->modeX, flags, nullptr, d->window);
  if (r != 0) vxeDDrawOpen(&record, camera, 0, d->modeX, flags, nullptr, d->window);
  return r;
}

// Tries up to three locks: a busy surface is unlocked and retried, a lost one has the render
// surfaces restored and is retried, and any other error stops at once. The last result is
// returned.
int32_t vxeDDrawLockBackBuffer(vxeDisplay* d, Camera* camera) {
  if (d == nullptr || !d->open || camera == nullptr) return -1;
  Surface* surface = RenderSurface(d);
  if (surface == nullptr) return -1;
  int32_t r = kDisplayOk;
  for (int attempt = 0; attempt < 3; ++attempt) {
    platform::LockedSurface locked;
    r = surface->Lock(&locked);
    if (r == kDisplayOk) {
      camera->screenBase = locked.pixels;
      camera->screenPitch = locked.pitch;
      break;
    }
    if (r == kDisplaySurfaceBusy) {
      surface->Unlock(camera->screenBase);
    } else if (r == kDisplaySurfaceLost) {
      RestoreRenderSurfaces(d);
    } else {
      break;
    }
  }
  return r;
}

// Returns -1 without a back buffer, -2 if the surface is not locked, -3 if the buffer falls
// outside it. The sums are widened to 64 bits so large offsets cannot wrap; x=10, y=5 with pitch
// 640 gives screenBase+3210.
int32_t vxeDDrawSetCameraBuffer(vxeDisplay* d, Camera* camera, int32_t x, int32_t y) {
  if (d == nullptr || d->backBuffer == nullptr) return -1;
  if (camera == nullptr || camera->screenBase == nullptr) return -2;
  // The render buffer must lie inside the locked surface.
  Surface* surface = RenderSurface(d);
  int64_t right = static_cast<int64_t>(x) + camera->renderBufferWidth;
  int64_t bottom = static_cast<int64_t>(y) + camera->renderBufferHeight;
  if (x < 0 || y < 0 || right > surface->width() || bottom > surface->height()) return -3;
  camera->renderBuffer = camera->screenBase + x + static_cast<int64_t>(y) * camera->screenPitch;
  return 0;
}

// screenBase is cleared only on success, so vxeDDrawSetCameraBuffer returns -2 until the next
// lock.
int32_t vxeDDrawUnlockBackBuffer(vxeDisplay* d, Camera* camera) {
  if (d == nullptr || !d->open || camera == nullptr) return -1;
  Surface* surface = RenderSurface(d);
  if (surface == nullptr) return -1;
  int32_t r = surface->Unlock(camera->screenBase);
  if (r == kDisplaySurfaceLost) {
    RestoreRenderSurfaces(d);
    r = surface->Unlock(camera->screenBase);
  }
  if (r == kDisplayOk) camera->screenBase = nullptr;
  return r;
}

// Full screen flips the chain; windowed blits the whole back buffer to targetRect in screen
// coordinates.
int32_t vxeDDrawPresent(vxeDisplay* d) {
  if (d == nullptr || !d->open || d->primary == nullptr || d->backBuffer == nullptr) return -1;
  if (d->scaledBuffer != nullptr) {
    if (d->scaledPending) {
      if (int32_t r = _vxeDDrawCopyScaledFrame(d)) return r;
    }
    // The next frame is rendered into the scaled buffer again.
    d->scaledPending = 1;
  }
  // Statistics go onto the back buffer after the scaled copy, so the copy cannot overwrite them.
  if (d->showStats && d->statsSurface != nullptr) _vxeDDrawDrawStatistics(d);
  if (d->fullScreen) return d->primary->Flip();
  return d->primary->Blt(&d->targetRect, d->backBuffer, nullptr, 0);
}

// Both buffers are filled even if the first fails; the scaled buffer's error is reported first.
int32_t vxeDDrawClear(vxeDisplay* d, uint32_t colour) {
  if (d == nullptr || d->backBuffer == nullptr) return -1;
  int32_t scaled = kDisplayOk;
  if (d->scaledBuffer != nullptr) scaled = d->scaledBuffer->ColourFill(nullptr, colour);
  int32_t back = d->backBuffer->ColourFill(nullptr, colour);
  return scaled != kDisplayOk ? scaled : back;
}

// Palettized depths key on the index itself; deeper ones pack the entry into 5-5-5 bits, so red
// 255, green 128, blue 64 gives 0x7C00 | 0x200 | 8 = 0x7E08.
uint32_t _vxeDDrawKeyValue(const vxeDisplay* d, int32_t index) {
  if (d->bitsPerPixel <= 8) return static_cast<uint32_t>(index);
  const PaletteEntry& e = d->entries[index & 0xFF];
  return ((e.red & 0xF8u) << 7) | ((e.green & 0xF8u) << 2) | (e.blue >> 3);
}

// The new key value is pushed to the statistics surface and every overlay surface, ignoring their
// results.
int32_t vxeDDrawSetColorKeyIndex(vxeDisplay* d, int32_t index) {
  if (d == nullptr || !d->open) return -1;
  if (index < 0 || index >= kPaletteSize) return -2;
  d->keyIndex = index;
  d->keyValue = _vxeDDrawKeyValue(d, index);
  if (d->statsSurface != nullptr) d->statsSurface->SetColourKey(d->keyValue, d->keyValue);
  for (int32_t i = 0; i < d->overlayCapacity; ++i) {
    if (d->overlays[i].surface != nullptr)
      d->overlays[i].surface->SetColourKey(d->keyValue, d->keyValue);
  }
  return 0;
}

// A null palette only reapplies the current one. The new device palette is built before the old is
// released, so a creation failure keeps the old one. Later errors overwrite earlier ones, and the
// last is returned.
int32_t vxeDDrawSetPalette(vxeDisplay* d, const Palette* palette) {
  if (d == nullptr || !d->open) return -1;
  int32_t last = 0;
  if (palette != nullptr) {
    if (d->bitsPerPixel <= 8 && d->directDraw != nullptr) {
      platform::PaletteEntry entries[kPaletteSize];
      for (int32_t i = 0; i < kPaletteSize; ++i) {
        const PaletteEntry& e = palette->entries[i];
        entries[i] = {e.red, e.green, e.blue, static_cast<uint8_t>(e.flags | kEntryReadOnly)};
      }
      platform::DisplayPalette* fresh = nullptr;
      if (int32_t r = d->directDraw->CreatePalette(entries, &fresh)) return r;
      ReleaseAndClear(d->palette);
      d->palette = fresh;
    }
    CopyEntries(d, palette);
    if (d->backEnd != nullptr && d->backEnd->device != nullptr && _vxeD3DResetSurface(d) != 0)
      last = -1;
    // Deeper modes derive the key value from the entries, so it is recomputed from the new
    // colours.
    if (d->bitsPerPixel > 8) d->keyValue = _vxeDDrawKeyValue(d, d->keyIndex);
  }
  // Unlike OpenSurfaces, only exactly 8 bits sets the primary's palette here.
  if (d->bitsPerPixel == 8 && d->fullScreen && d->primary != nullptr && d->palette != nullptr) {
    int32_t r = d->primary->SetPalette(d->palette);
    if (r == kDisplaySurfaceLost) {
      d->primary->Restore();
      r = d->primary->SetPalette(d->palette);
    }
    if (r != kDisplayOk) last = r;
  }
  if (d->palette != nullptr) {
    for (int32_t i = 0; i < d->overlayCapacity; ++i) {
      if (d->overlays[i].surface == nullptr) continue;
      if (int32_t r = d->overlays[i].surface->SetPalette(d->palette)) last = r;
    }
  }
  return last;
}

// If either window query fails, the previous rectangle is kept.
int32_t vxeDDrawUpdateWindowRect(vxeDisplay* d) {
  if (d == nullptr) return -1;
  if (d->fullScreen) {
    int32_t w = 0, h = 0;
    platform::GetScreenSize(&w, &h);
    d->targetRect = platform::Rect{0, 0, w, h};
  } else {
    platform::Rect client{0, 0, 0, 0};
    int32_t x = 0, y = 0;
    if (platform::GetClientRect(d->window, &client) && platform::ClientOrigin(d->window, &x, &y))
      d->targetRect = platform::Rect{x, y, x + client.right, y + client.bottom};
  }
  return 0;
}

// The first call lists modes on a temporary device. If that device cannot be made, -2 is returned
// and the cache stays unfilled for the next call; if the cooperative level is refused, the cache
// holds zero modes until a full close. *count gives the room in modes and returns how many were
// copied; a null count copies nothing.
int32_t vxeDDrawEnumDisplayModes(vxeDisplay* d, DisplayMode* modes, int32_t* count) {
  if (g_modeCount == -1) {
    platform::DisplayDevice* device = nullptr;
    if (platform::DisplayDevice::Create(&device) != kDisplayOk) return -2;
    g_modeCount = 0;
    uint32_t level = platform::kCoopFullScreenExclusive | platform::kCoopNoWindowChanges;
    if (d != nullptr && d->modeX) level |= platform::kCoopAllowModeX;
    if (device->SetCooperativeLevel(d != nullptr ? d->window : 0, level) == kDisplayOk) {
      std::vector<platform::DisplayModeInfo> offered;
      device->EnumDisplayModes(&offered);
      for (const auto& m : offered) {
        if (g_modeCount >= kMaxDisplayModes) break;
        g_modes[g_modeCount++] = DisplayMode{m.width, m.height, m.bitsPerPixel};
      }
    }
    device->Release();
  }
  if (modes != nullptr) {
    int32_t wanted = count != nullptr ? *count : 0;
    int32_t copied = 0;
    while (copied < wanted && copied < g_modeCount) {
      modes[copied] = g_modes[copied];
      ++copied;
    }
    if (count != nullptr) *count = copied;
  }
  return 0;
}

// The caps are zeroed first so fields the device leaves unset read as zero; without an open device
// a temporary one answers.
int32_t vxeDDrawGetCaps(vxeDisplay* d, platform::DisplayCaps* caps) {
  if (caps == nullptr) return -1;
  *caps = platform::DisplayCaps{};
  caps->size = sizeof *caps;
  if (d != nullptr && d->directDraw != nullptr) return d->directDraw->GetCaps(caps);
  platform::DisplayDevice* device = nullptr;
  if (int32_t r = platform::DisplayDevice::Create(&device)) return r;
  int32_t r = device->GetCaps(caps);
  device->Release();
  return r;
}

int32_t vxeDDrawFlipToGDI(vxeDisplay* d) {
  if (d == nullptr || !d->open) return -1;
  // Windowed displays need no flip, so they report success.
  return d->fullScreen ? d->directDraw->FlipToGdiSurface() : 0;
}

int32_t vxeDDrawIsModeX(vxeDisplay* d) {
  if (d == nullptr || !d->open) return -1;
  // Windowed displays, and full-screen ones without a primary, report 0.
  if (!d->fullScreen || d->primary == nullptr) return 0;
  platform::SurfaceDesc desc;
  if (int32_t r = d->primary->GetDesc(&desc)) return r;
  return desc.modeX ? 1 : 0;
}

// These are the scaled sizes when full screen scales.
int32_t vxeDDrawGetWidth(const vxeDisplay* d) { return d != nullptr && d->open ? d->width : -1; }
int32_t vxeDDrawGetHeight(const vxeDisplay* d) { return d != nullptr && d->open ? d->height : -1; }
// These check only the back buffer, not whether the display is open.
int32_t vxeDDrawGetBackBufferWidth(const vxeDisplay* d) {
  return d != nullptr && d->backBuffer != nullptr ? d->width : -1;
}
int32_t vxeDDrawGetBackBufferHeight(const vxeDisplay* d) {
  return d != nullptr && d->backBuffer != nullptr ? d->height : -1;
}

// Handing over the back end makes the context draw through Direct3D when the display has one.
RenderContext* CreateRenderContext(int32_t n, vxeDisplay* display) {
  return _vxeCreateRenderContext(n, display != nullptr ? display->backEnd : nullptr);
}

}  // namespace vxe
