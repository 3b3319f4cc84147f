#include "engine/raster/reciprocal/raster_common.h"

#include "engine/raster/raster_shared.h"
#include "platform/diagnostics.h"

namespace vxe::reciprocal {

bool ResolveTexture(const RenderInfo* info, const char* caller, Texture* out) {
  const BMInfo* bitmap = raster::TextureBitmap(info, caller);
  if (bitmap == nullptr) return false;
  // Masks address the texels only for power-of-two sizes; the constant-depth
  // v mask ((height - 1) << 22) needs a height of at most 2^10.
  if (bitmap->pixels == nullptr || !raster::PowerOfTwo(bitmap->width) ||
      !raster::PowerOfTwo(bitmap->height) || bitmap->log2Width < 0 || bitmap->log2Width > 10 ||
      bitmap->height > 1024 || (int32_t{1} << bitmap->log2Width) != bitmap->width) {
    platform::DebugPrintf("%s: texture sizes are not powers of two up to 1024\n", caller);
    return false;
  }
  out->texels = bitmap->pixels;
  out->width = bitmap->width;
  out->log2Width = bitmap->log2Width;
  out->height = bitmap->height;
  return true;
}

}  // namespace vxe::reciprocal
