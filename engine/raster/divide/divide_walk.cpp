#include "engine/raster/divide/divide_walk.h"

#include <bit>

#include "engine/scene/bitmap_info.h"
#include "engine/scene/simple_sprite.h"
#include "platform/diagnostics.h"

namespace vxe::divide {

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
  // The masks address the texels only for power-of-two sizes.
  if (bitmap->pixels == nullptr || !PowerOfTwo(bitmap->width) || !PowerOfTwo(bitmap->height) ||
      bitmap->log2Width < 0 || bitmap->log2Width > 30 ||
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
