// Overlay surfaces: the display's off-screen surfaces for 2D pictures (the
// client's panels, buttons, icons and chat), addressed by 1-based handles,
// blitted over the rendered frame with or without the key colour; and the
// statistics overlay drawn over every presented frame while it is on.
//
// Per-overlay results: -1 bad handle (or no display), -2 empty slot.
#pragma once

#include <cstdint>

#include "engine/render/display.h"
#include "engine/scene/bitmap_info.h"

namespace vxe {

int32_t vxeDDrawCreateOverlay(vxeDisplay* display, int32_t width, int32_t height,
                              int32_t videoMemory, int32_t colourKeyed, int32_t* handle);
int32_t vxeDDrawOpenOverlayFromDIB(vxeDisplay* display, int32_t videoMemory, int32_t colourKeyed,
                                   BMInfoHandle bitmap, int32_t* handle);
int32_t vxeDDrawCloseOverlay(vxeDisplay* display, int32_t handle);
int32_t vxeDDrawGetOverlaySurface(vxeDisplay* display, int32_t handle, platform::Surface** surface);
int32_t vxeDDrawGetOverlayWidth(vxeDisplay* display, int32_t handle);
int32_t vxeDDrawGetOverlayHeight(vxeDisplay* display, int32_t handle);
int32_t vxeDDrawIsOverlayColorKeyed(vxeDisplay* display, int32_t handle);
int32_t vxeDDrawGetOverlayColorKey(vxeDisplay* display, int32_t handle);
// colour -1: the display's key value.
int32_t vxeDDrawSetOverlayColorKey(vxeDisplay* display, int32_t handle, int32_t colour);
int32_t vxeDDrawFillOverlay(vxeDisplay* display, int32_t handle, int32_t colour);
int32_t vxeDDrawLockOverlay(vxeDisplay* display, int32_t handle, uint8_t** pixels);
int32_t vxeDDrawUnlockOverlay(vxeDisplay* display, int32_t handle, uint8_t** pixels);
int32_t vxeDDrawLockOverlayForCamera(vxeDisplay* display, int32_t handle, Camera* camera);
int32_t vxeDDrawUnlockOverlayForCamera(vxeDisplay* display, int32_t handle, Camera* camera);
// Rectangles may be null (the whole source; (0, 0) or the whole back buffer).
int32_t vxeDDrawBltOverlay(vxeDisplay* display, int32_t handle, int32_t fast,
                           const platform::Rect* source, const platform::Rect* destination);
int32_t vxeDDrawBltOverlayToOverlay(vxeDisplay* display, int32_t sourceHandle,
                                    int32_t destinationHandle, int32_t fast,
                                    const platform::Rect* source,
                                    const platform::Rect* destination);
// The previous state: 1 when it was on with a surface, else 0.
int32_t vxeDDrawShowStatistics(vxeDisplay* display, int32_t on);
int32_t vxeDDrawIsShowingStatistics(const vxeDisplay* display);
// 1; -1 without a display.
int32_t vxeDDrawSetPolygonCount(vxeDisplay* display, uint32_t count);
int32_t vxeDDrawSetRegionCount(vxeDisplay* display, uint32_t count);

// Draws the statistics onto the back buffer (part of every present while
// statistics are on and the surface exists).
void _vxeDDrawDrawStatistics(vxeDisplay* display);
// The process-wide measurement back to program start (for tests).
void _vxeDDrawResetStatistics();

}  // namespace vxe
