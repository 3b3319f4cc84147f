// The frame-advance rule shared by every animation that steps through frames
// at a fixed frame time (simple sprites, 2D and 4D sprites, composite
// sprites, backdrop textures, light levels). Animations advance from the
// world time when they are used, never on a timer of their own.
#pragma once

#include <cstdint>

namespace vxe {

// With n frames, frame f, frame time T, next change time t and the world time
// now (all times unsigned milliseconds):
// - n <= 1, or now not later than t: nothing changes;
// - without skip-frames: f = (f + 1) mod n, t = now + T;
// - with skip-frames, d = now - t: beyond 16 x T, f = (f + d / T + 1) mod n
//   and d = d mod T; otherwise f steps once for every whole T that d exceeds,
//   then once more; finally t = now + T - d.
// A frame time of 0 counts as 1 ms, and a frame outside [0, n) is first
// brought into range modulo n, so no frame ever indexes past the frames.
// Returns whether the frame changed.
bool _vxeAdvanceFrame(int32_t frameCount, int32_t* frame, int32_t frameTime, uint32_t* nextChange,
                      int32_t skipFrames, uint32_t now);

}  // namespace vxe
