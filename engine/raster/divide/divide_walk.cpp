#include "engine/raster/divide/divide_walk.h"

#include "engine/raster/raster_shared.h"

namespace vxe::divide {

bool ResolveTexture(const RenderInfo* info, const char* caller, Texture* out) {
  // The masks address the texels only for power-of-two sizes.
  const BMInfo* bitmap = raster::PowerOfTwoTexture(info, caller);
  if (bitmap == nullptr) return false;
  out->texels = bitmap->pixels;
  out->columnMask = static_cast<uint32_t>(bitmap->width - 1);
  out->rowMask = static_cast<uint32_t>(bitmap->height - 1);
  out->rowShift = static_cast<uint32_t>(bitmap->log2Width);
  return true;
}

}  // namespace vxe::divide
