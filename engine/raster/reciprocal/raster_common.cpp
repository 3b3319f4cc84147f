/*
 * Fills a Texture from the BMInfo that raster::PowerOfTwoTexture returns for the render info, or
 * returns false with out unwritten when it returns null.
 */
#include "engine/raster/reciprocal/raster_common.h"

#include "engine/raster/raster_shared.h"

namespace vxe::reciprocal {

bool ResolveTexture(const RenderInfo* info, const char* caller, int32_t maxSide, Texture* out) {
  const BMInfo* bitmap = raster::PowerOfTwoTexture(info, caller, maxSide);
  if (bitmap == nullptr) return false;
  out->texels = bitmap->pixels;
  out->width = bitmap->width;
  out->log2Width = bitmap->log2Width;
  out->height = bitmap->height;
  return true;
}

}  // namespace vxe::reciprocal
