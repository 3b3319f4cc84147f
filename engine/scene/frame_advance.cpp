/*
 * Steps a frame counter forward from the world time by the rule in the header; the frame and next
 * change time are written only when it returns true.
 */
#include "engine/scene/frame_advance.h"

namespace vxe {

bool _vxeAdvanceFrame(int32_t frameCount, int32_t* frame, int32_t frameTime, uint32_t* nextChange,
                      int32_t skipFrames, uint32_t now) {
  if (frame == nullptr || nextChange == nullptr) return false;
  if (frameCount <= 1 || now <= *nextChange) return false;
  const int64_t n = frameCount;
  const uint32_t period = frameTime == 0 ? 1u : static_cast<uint32_t>(frameTime);
  int64_t f = ((static_cast<int64_t>(*frame) % n) + n) % n;
  if (skipFrames == 0) {
    f = (f + 1) % n;
    *nextChange = now + period;
  } else {
    // Now is later than *nextChange here, so d is positive. Example: T 100, d 250 steps twice in
    // the loop and once after it, then next change is now + 50.
    uint32_t d = now - *nextChange;
    if (static_cast<uint64_t>(d) > 16ull * period) {
      f = (f + d / period + 1) % n;
      d %= period;
    } else {
      while (d > period) {
        f = (f + 1) % n;
        d -= period;
      }
      f = (f + 1) % n;
    }
    *nextChange = now + period - d;
  }
  *frame = static_cast<int32_t>(f);
  return true;
}

}  // namespace vxe
