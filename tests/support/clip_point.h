// A clip vertex at a camera-space point with every other field zero, for the
// tests where only the position matters.
#pragma once

#include "engine/draw/render_context.h"

namespace vxe::testing {

inline ClipVertex ClipPoint(float x, float y, float z) {
  ClipVertex v{};
  v.x = x;
  v.y = y;
  v.z = z;
  return v;
}

}  // namespace vxe::testing
