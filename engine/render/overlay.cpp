/*
 * Keeps the display's table of overlay surfaces and the statistics overlay. A handle is a slot
 * index plus one, and SlotOf checks it for every per-overlay call, so a closed slot (null surface)
 * answers -2. Locks and unlocks retry after restoring lost surfaces. The statistics are
 * process-wide: each call to _vxeDDrawDrawStatistics counts a frame, redraws the text surface
 * every sixth frame, restarts the measurement about every fifty frames, and blits the text to the
 * back buffer's top-left corner. vxeDDrawBltOverlay first copies any pending scaled frame, so the
 * overlay lands on top of it.
 */
#include "engine/render/overlay.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/core/memory.h"
#include "engine/scene/camera.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace vxe {
namespace {

using platform::kDisplayOk;
using platform::kDisplaySurfaceLost;
using platform::Surface;

// When the table is full it grows by this many slots through _vxeGrowArray, which also updates
// overlayCapacity.
constexpr int32_t kOverlayGrowth = 4;
// A lost surface is restored and locked again at most this often, so that a
// surface that cannot come back does not hang the caller.
constexpr int kLockAttempts = 3;

// 150 by 60 pixels leaves room for the three text lines drawn at rows 0, 20 and 40.
constexpr int32_t kStatsWidth = 150;
constexpr int32_t kStatsHeight = 60;

// The slot of a handle, or null with the error in *error.
OverlaySlot* SlotOf(vxeDisplay* d, int32_t handle, int32_t* error) {
  // Valid handles run from 1 to overlayCapacity, and handle 1 is slot 0. A null display, a missing
  // table or an out-of-range handle gives -1.
  if (d == nullptr || d->overlays == nullptr || handle < 1 || handle > d->overlayCapacity) {
    *error = -1;
    return nullptr;
  }
  OverlaySlot* slot = &d->overlays[handle - 1];
  if (slot->surface == nullptr) {
    *error = -2;
    return nullptr;
  }
  return slot;
}

// The lowest empty slot, growing the table by four when it is full; -1 when
// it cannot grow.
int32_t FreeSlot(vxeDisplay* d) {
  // Closed slots are reused before the table grows. For example, with four slots all in use the
  // table grows to eight and index 4 (handle 5) is returned.
  for (int32_t i = 0; i < d->overlayCapacity; ++i)
    if (d->overlays[i].surface == nullptr) return i;
  const int32_t first = d->overlayCapacity;
  if (!_vxeGrowArray(&d->overlays, &d->overlayCapacity, kOverlayGrowth)) return -1;
  return first;
}

// Tries the lock up to three times, restoring the surface after each lost result. The last result
// is returned, so a surface that is still lost after the third try reports kDisplaySurfaceLost.
// Any other error stops the loop at once.
int32_t LockWithRestore(Surface* surface, platform::LockedSurface* locked) {
  int32_t r = kDisplayOk;
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    r = surface->Lock(locked);
    if (r != kDisplaySurfaceLost) break;
    surface->Restore();
  }
  return r;
}

// A lost overlay is restored with the primary before the second unlock:
// restoring the primary alone would leave the overlay lost and locked.
int32_t UnlockWithRestore(vxeDisplay* d, Surface* surface, const void* pixels) {
  // Only one retry is made after the restores; its result is returned as it is.
  int32_t r = surface->Unlock(pixels);
  if (r == kDisplaySurfaceLost) {
    if (d->primary != nullptr) d->primary->Restore();
    surface->Restore();
    r = surface->Unlock(pixels);
  }
  return r;
}

int32_t Blit(Surface* target, const OverlaySlot* slot, bool fast, const platform::Rect* source,
             const platform::Rect* destination) {
  // The fast path places the source at the destination's top-left, or at (0, 0) without a
  // destination, and ignores the destination's size. In both paths the key flag comes from the
  // source slot.
  if (fast) {
    return target->BltFast(destination != nullptr ? destination->left : 0,
                           destination != nullptr ? destination->top : 0, slot->surface, source,
                           slot->colourKeyed ? platform::kBltFastSourceColourKey : 0);
  }
  return target->Blt(destination, slot->surface, source,
                     slot->colourKeyed ? platform::kBltSourceColourKey : 0);
}

// The statistics measurement, process-wide.
struct Statistics {
  // Frames counted since the last restart; this is the numerator of the fps figure.
  uint32_t frames = 0;
  // Frames skipped since the last text redraw.
  uint32_t sinceRedraw = 0;
  uint32_t sinceRestart = 0;  // 0 until the first drawing
  uint32_t startMs = 0;       // 0: not taken
  // The span in milliseconds last measured from startMs.
  uint32_t elapsedMs = 0;
};
Statistics g_stats;

void RedrawStatistics(vxeDisplay* d) {
  Surface* s = d->statsSurface;
  // The surface is filled with the key value so that only the text pixels show through the keyed
  // blit. A lost surface is restored and filled once more.
  if (s->ColourFill(nullptr, d->keyValue) == kDisplaySurfaceLost) {
    s->Restore();
    s->ColourFill(nullptr, d->keyValue);
  }
  if (g_stats.startMs == 0) g_stats.startMs = platform::TickCountMs();
  std::unique_ptr<platform::DrawingContext> dc;
  // Without a drawing context the redraw stops here, leaving the surface filled with the key
  // colour only.
  if (platform::GetDrawingContext(s, &dc) != kDisplayOk) return;
  g_stats.elapsedMs = platform::TickCountMs() - g_stats.startMs;
  // An elapsed time of 0 counts as 1 ms to avoid a division by zero. For example, 30 frames over
  // 1500 ms gives 20.00 fps.
  uint32_t elapsed = g_stats.elapsedMs != 0 ? g_stats.elapsedMs : 1;
  double fps = static_cast<double>(g_stats.frames) * 1000.0 / elapsed;
  dc->SetTextColour(platform::RgbColour(0, 200, 100));
  dc->SetBackgroundMode(static_cast<int32_t>(platform::BackgroundMode::kTransparent));
  char line[96];
  std::snprintf(line, sizeof line, "fps: %3.2f  %dx%d", fps, d->width, d->height);
  dc->TextOut(0, 0, line);
  // The polygon and region lines appear only when the counts set through vxeDDrawSetPolygonCount
  // and vxeDDrawSetRegionCount are non-zero.
  if (d->polygonCount != 0) {
    std::snprintf(line, sizeof line, "polys: %lu", static_cast<unsigned long>(d->polygonCount));
    dc->TextOut(0, 20, line);
  }
  if (d->regionCount != 0) {
    std::snprintf(line, sizeof line, "rgns: %lu", static_cast<unsigned long>(d->regionCount));
    dc->TextOut(0, 40, line);
  }
  platform::ReleaseDrawingContext(&dc);
}

}  // namespace

// With every counter back at zero, the next drawing redraws at once and starts the clock again.
void _vxeDDrawResetStatistics() { g_stats = Statistics{}; }

void _vxeDDrawDrawStatistics(vxeDisplay* d) {
  // Nothing is counted while the statistics surface or the back buffer is missing.
  if (d == nullptr || d->statsSurface == nullptr || d->backBuffer == nullptr) return;
  g_stats.frames++;
  // sinceRestart is 0 only on the first drawing after a reset. After that, sinceRedraw climbs from
  // 1 to 5 over five skipped frames and the sixth frame redraws, so redraws happen at frames 1, 7,
  // 13 and so on.
  if (g_stats.sinceRestart == 0 || g_stats.sinceRedraw >= 5) {
    g_stats.sinceRedraw = 0;
    RedrawStatistics(d);
  } else {
    g_stats.sinceRedraw++;
  }
  // The post-increment means the first restart comes on the 52nd call and later ones every 50
  // calls. The frame count and start time restart after this call's redraw has already used them.
  if (g_stats.sinceRestart++ > 50) {
    g_stats.sinceRestart = 1;
    g_stats.frames = 0;
    g_stats.startMs = platform::TickCountMs();
  }
  platform::Rect text{0, 0, kStatsWidth - 1, kStatsHeight - 1};
  // Always blitted with the source key, because the statistics surface is created keyed.
  d->backBuffer->BltFast(0, 0, d->statsSurface, &text, platform::kBltFastSourceColourKey);
}

int32_t vxeDDrawCreateOverlay(vxeDisplay* d, int32_t width, int32_t height, int32_t videoMemory,
                              int32_t colourKeyed, int32_t* handle) {
  if (d == nullptr || d->overlays == nullptr) return -1;
  int32_t index = FreeSlot(d);
  if (index < 0) return -1;
  // Video memory is honoured only on 8-bit displays; deeper displays always get system memory.
  bool video = videoMemory && d->bitsPerPixel == 8;
  Surface* surface = _vxeDDrawCreateSurface(d, width, height, video ? 0 : 1, colourKeyed, 0);
  if (surface == nullptr) return -2;
  // The display palette exists only on displays of 8 bits or less, so deeper overlays get no
  // palette.
  if (d->palette != nullptr) surface->SetPalette(d->palette);
  d->overlays[index] = OverlaySlot{surface, width, height, colourKeyed};
  if (handle != nullptr) *handle = index + 1;
  return 0;
}

int32_t vxeDDrawOpenOverlayFromDIB(vxeDisplay* d, int32_t videoMemory, int32_t colourKeyed,
                                   BMInfoHandle bitmap, int32_t* handle) {
  if (d == nullptr || d->overlays == nullptr) return -1;
  int32_t index = FreeSlot(d);
  if (index < 0) return -1;
  const BMInfo* info = BMInfoOf(bitmap);
  // A negative height marks a top-down bitmap. A zero height, a non-positive width or missing
  // pixels is refused with -2.
  if (info == nullptr || info->pixels == nullptr || info->width <= 0 || info->height == 0)
    return -2;
  const int32_t width = info->width;
  const int32_t rows = std::abs(info->height);
  const bool topDown = info->height < 0;
  // Unlike vxeDDrawCreateOverlay, this honours video memory at any depth and sets no palette.
  Surface* surface = _vxeDDrawCreateSurface(d, width, rows, videoMemory ? 0 : 1, colourKeyed, 0);
  if (surface == nullptr) return -2;
  // The handle is live from here on, so a failed lock below still returns 0 without copying any
  // pixels.
  d->overlays[index] = OverlaySlot{surface, width, rows, colourKeyed};
  if (handle != nullptr) *handle = index + 1;

  // On a deep display the bitmap's pixels are already 16-bit.
  const size_t rowBytes = static_cast<size_t>(width) * (d->bitsPerPixel > 8 ? 2 : 1);
  platform::LockedSurface locked;
  if (LockWithRestore(surface, &locked) != kDisplayOk) return 0;
  for (int32_t row = 0; row < rows; ++row) {
    // Bottom-up bitmaps store the last row first; with 3 rows, surface rows 0, 1 and 2 come from
    // source rows 2, 1 and 0. Source rows are packed at rowBytes apart, while surface rows step by
    // pitch.
    int32_t sourceRow = topDown ? row : rows - 1 - row;
    std::memcpy(locked.pixels + static_cast<size_t>(row) * locked.pitch,
                info->pixels + static_cast<size_t>(sourceRow) * rowBytes, rowBytes);
  }
  UnlockWithRestore(d, surface, locked.pixels);
  return 0;
}

int32_t vxeDDrawCloseOverlay(vxeDisplay* d, int32_t handle) {
  int32_t error = 0;
  OverlaySlot* slot = SlotOf(d, handle, &error);
  if (slot == nullptr) return error;
  // Returns whatever Release reports, and empties the slot so that its handle answers -2 until the
  // slot is reused.
  int32_t left = slot->surface->Release();
  *slot = OverlaySlot{};
  return left;
}

int32_t vxeDDrawGetOverlaySurface(vxeDisplay* d, int32_t handle, Surface** surface) {
  int32_t error = 0;
  OverlaySlot* slot = SlotOf(d, handle, &error);
  if (slot == nullptr) return error;
  if (surface != nullptr) *surface = slot->surface;
  return 0;
}

int32_t vxeDDrawGetOverlayWidth(vxeDisplay* d, int32_t handle) {
  int32_t error = 0;
  OverlaySlot* slot = SlotOf(d, handle, &error);
  return slot != nullptr ? slot->width : error;
}

int32_t vxeDDrawGetOverlayHeight(vxeDisplay* d, int32_t handle) {
  int32_t error = 0;
  OverlaySlot* slot = SlotOf(d, handle, &error);
  return slot != nullptr ? slot->height : error;
}

int32_t vxeDDrawIsOverlayColorKeyed(vxeDisplay* d, int32_t handle) {
  int32_t error = 0;
  OverlaySlot* slot = SlotOf(d, handle, &error);
  return slot != nullptr ? slot->colourKeyed : error;
}

int32_t vxeDDrawGetOverlayColorKey(vxeDisplay* d, int32_t handle) {
  int32_t error = 0;
  OverlaySlot* slot = SlotOf(d, handle, &error);
  if (slot == nullptr) return error;
  uint32_t low = 0;
  // Gives the low end of the key range; a non-zero result from GetColourKey is returned instead.
  if (int32_t r = slot->surface->GetColourKey(&low, nullptr)) return r;
  return static_cast<int32_t>(low);
}

int32_t vxeDDrawSetOverlayColorKey(vxeDisplay* d, int32_t handle, int32_t colour) {
  int32_t error = 0;
  OverlaySlot* slot = SlotOf(d, handle, &error);
  if (slot == nullptr) return error;
  // Sets the same value as both the low and high end of the key range.
  uint32_t value = colour == -1 ? d->keyValue : static_cast<uint32_t>(colour);
  slot->surface->SetColourKey(value, value);
  return 0;
}

int32_t vxeDDrawFillOverlay(vxeDisplay* d, int32_t handle, int32_t colour) {
  int32_t error = 0;
  OverlaySlot* slot = SlotOf(d, handle, &error);
  if (slot == nullptr) return error;
  slot->surface->ColourFill(nullptr, colour == -1 ? d->keyValue : static_cast<uint32_t>(colour));
  return 0;
}

int32_t vxeDDrawLockOverlay(vxeDisplay* d, int32_t handle, uint8_t** pixels) {
  int32_t error = 0;
  OverlaySlot* slot = SlotOf(d, handle, &error);
  if (slot == nullptr) return error;
  platform::LockedSurface locked;
  // The surface stays locked until vxeDDrawUnlockOverlay, which needs the same pixel pointer back.
  if (int32_t r = LockWithRestore(slot->surface, &locked)) return r;
  if (pixels != nullptr) *pixels = locked.pixels;
  return 0;
}

int32_t vxeDDrawUnlockOverlay(vxeDisplay* d, int32_t handle, uint8_t** pixels) {
  int32_t error = 0;
  OverlaySlot* slot = SlotOf(d, handle, &error);
  if (slot == nullptr) return error;
  // With pixels null, Unlock receives null instead of the locked address.
  UnlockWithRestore(d, slot->surface, pixels != nullptr ? *pixels : nullptr);
  return 0;
}

int32_t vxeDDrawLockOverlayForCamera(vxeDisplay* d, int32_t handle, Camera* camera) {
  int32_t error = 0;
  OverlaySlot* slot = SlotOf(d, handle, &error);
  if (slot == nullptr) return error;
  if (camera == nullptr) return -1;
  platform::LockedSurface locked;
  if (int32_t r = LockWithRestore(slot->surface, &locked)) return r;
  // The camera now renders into the overlay. Its previous base and pitch are not kept, and the
  // unlock passes screenBase back to Unlock.
  camera->screenBase = locked.pixels;
  camera->screenPitch = locked.pitch;
  return 0;
}

int32_t vxeDDrawUnlockOverlayForCamera(vxeDisplay* d, int32_t handle, Camera* camera) {
  int32_t error = 0;
  OverlaySlot* slot = SlotOf(d, handle, &error);
  if (slot == nullptr) return error;
  if (camera == nullptr) return -1;
  UnlockWithRestore(d, slot->surface, camera->screenBase);
  return 0;
}

int32_t vxeDDrawBltOverlay(vxeDisplay* d, int32_t handle, int32_t fast,
                           const platform::Rect* source, const platform::Rect* destination) {
  if (d == nullptr || d->backBuffer == nullptr) return -1;
  if (d->scaledBuffer != nullptr && d->scaledPending) {
    // The frame goes under the overlay now, so the present must not copy it
    // over the overlay later.
    if (int32_t r = _vxeDDrawCopyScaledFrame(d)) return r;
    d->scaledPending = 0;
  }
  int32_t error = 0;
  OverlaySlot* slot = SlotOf(d, handle, &error);
  if (slot == nullptr) return error;
  // Fast blits are allowed only on 8-bit displays; deeper displays always take the general Blt.
  return Blit(d->backBuffer, slot, fast && d->bitsPerPixel == 8, source, destination);
}

int32_t vxeDDrawBltOverlayToOverlay(vxeDisplay* d, int32_t sourceHandle, int32_t destinationHandle,
                                    int32_t fast, const platform::Rect* source,
                                    const platform::Rect* destination) {
  int32_t error = 0;
  OverlaySlot* from = SlotOf(d, sourceHandle, &error);
  if (from == nullptr) return error;
  OverlaySlot* to = SlotOf(d, destinationHandle, &error);
  if (to == nullptr) return error;
  // Between two overlays, the fast path is used whenever it is asked for, at any depth.
  return Blit(to->surface, from, fast != 0, source, destination);
}

int32_t vxeDDrawShowStatistics(vxeDisplay* d, int32_t on) {
  if (d == nullptr || !d->open) return 0;
  // Counts as on only when a surface exists.
  int32_t previous = d->showStats && d->statsSurface != nullptr ? 1 : 0;
  if (on && d->statsSurface == nullptr) {
    // Created in video memory and keyed. If creation fails, showStats stays as it was and the
    // previous state is returned.
    d->statsSurface = _vxeDDrawCreateSurface(d, kStatsWidth, kStatsHeight, 0, 1, 0);
    if (d->statsSurface == nullptr) return previous;
  } else if (!on && d->statsSurface != nullptr) {
    // Turning statistics off releases the surface, so turning them on again creates a fresh one.
    d->statsSurface->Release();
    d->statsSurface = nullptr;
  }
  d->showStats = on;
  return previous;
}

int32_t vxeDDrawIsShowingStatistics(const vxeDisplay* d) {
  return d != nullptr && d->open && d->showStats && d->statsSurface != nullptr ? 1 : 0;
}

int32_t vxeDDrawSetPolygonCount(vxeDisplay* d, uint32_t count) {
  if (d == nullptr) return -1;
  d->polygonCount = count;
  return 1;
}

int32_t vxeDDrawSetRegionCount(vxeDisplay* d, uint32_t count) {
  if (d == nullptr) return -1;
  d->regionCount = count;
  return 1;
}

}  // namespace vxe
