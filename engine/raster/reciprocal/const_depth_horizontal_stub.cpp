// STAND-IN: the constant-depth rasterizers are not built yet. These two draw
// nothing and report success, so that a TEXTURE3 backdrop leaves the frame
// as it was. The constant-depth family replaces this file with the real
// routines.
#include "engine/raster/reciprocal/const_depth_horizontal.h"

namespace vxe {

int32_t _vxeRasterTexture3HorizontalCopy(RenderContext*, ScreenVertex*, int32_t, RenderInfo*) {
  return 1;
}

int32_t _vxeRasterTexture3HorizontalRemap(RenderContext*, ScreenVertex*, int32_t, RenderInfo*) {
  return 1;
}

}  // namespace vxe
