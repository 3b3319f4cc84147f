#include "engine/raster/divide/divide_walk.h"

#include "engine/raster/raster_shared.h"
#include "platform/diagnostics.h"

namespace vxe::divide {

bool ResolveTexture(const RenderInfo* info, const char* caller, Texture* out) {
  const BMInfo* bitmap = raster::TextureBitmap(info, caller);
  if (bitmap == nullptr) return false;
  // The masks address the texels only for power-of-two sizes.
  if (bitmap->pixels == nullptr || !raster::PowerOfTwo(bitmap->width) ||
      !raster::PowerOfTwo(bitmap->height) || bitmap->log2Width < 0 || bitmap->log2Width > 30 ||
      (int32_t{1} << bitmap->log2Width) != bitmap->width) {
    platform::DebugPrintf("%s: texture sizes are not powers of two\n", caller);
    return false;
  }
  out->texels = bitmap->pixels;
  out->columnMask = static_cast<uint32_t>(bitmap->width - 1);
  out->rowMask = static_cast<uint32_t>(bitmap->height - 1);
  out->rowShift = static_cast<uint32_t>(bitmap->log2Width);
  return true;
}

}  // namespace vxe::divide
