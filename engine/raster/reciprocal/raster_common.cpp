#include "engine/raster/reciprocal/raster_common.h"

#include <bit>

#include "engine/core/types.h"
#include "engine/scene/bitmap_info.h"
#include "engine/scene/simple_sprite.h"
#include "platform/diagnostics.h"

namespace vxe::reciprocal {

namespace {

bool PowerOfTwo(int32_t v) { return v > 0 && std::has_single_bit(static_cast<uint32_t>(v)); }

}  // namespace

bool ResolveTexture(const RenderInfo* info, const char* caller, Texture* out) {
  const void* texture = info != nullptr ? info->texture : nullptr;
  const BMInfo* bitmap = nullptr;
  if (texture != nullptr) {
    const int32_t kind = *static_cast<const int32_t*>(texture);
    if (kind == kBMInfo) {
      bitmap = static_cast<const BMInfo*>(texture);
    } else if (kind == kSimpleSpriteInstance) {
      bitmap = BMInfoOf(static_cast<const SimpleSpriteInstance*>(texture)->currentBitmap);
      if (bitmap != nullptr && bitmap->header.type != kBMInfo) bitmap = nullptr;
    }
  }
  if (bitmap == nullptr) {
    platform::DebugPrintf("%s: texture is neither a bitmap nor a simple sprite\n", caller);
    return false;
  }
  // Masks address the texels only for power-of-two sizes; the constant-depth
  // v mask ((height - 1) << 22) needs a height of at most 2^10.
  if (bitmap->pixels == nullptr || !PowerOfTwo(bitmap->width) || !PowerOfTwo(bitmap->height) ||
      bitmap->log2Width < 0 || bitmap->log2Width > 10 || bitmap->height > 1024 ||
      (int32_t{1} << bitmap->log2Width) != bitmap->width) {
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
