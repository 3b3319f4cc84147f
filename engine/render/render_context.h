// The render context: everything one view needs to turn a world and a camera
// into pixels. Only the user render-method table is laid out so far (the
// render-method setters of regions and sprites check against it); the render
// pipeline adds the rest of the record and its functions.
#pragma once

#include <cstdint>

namespace vxe {

struct RenderContext {
  int32_t type;              // kRenderContext
  uint32_t userMethodCount;  // entries in userMethods
  int32_t* userMethods;      // user render-method table
};

}  // namespace vxe
