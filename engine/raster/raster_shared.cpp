/*
 * Finds a polygon's texture bitmap and checks its sides, printing a debugger line that names the
 * caller and returning null on any failure.
 */
#include "engine/raster/raster_shared.h"

#include <bit>

#include "engine/core/types.h"
#include "engine/scene/simple_sprite.h"
#include "platform/diagnostics.h"

namespace vxe::raster {

// v > 0 comes first because INT32_MIN, cast to unsigned, would be a single bit.
bool PowerOfTwo(int32_t v) { return v > 0 && std::has_single_bit(static_cast<uint32_t>(v)); }

const BMInfo* TextureBitmap(const RenderInfo* info, const char* caller) {
  const BMInfo* bitmap = TextureBitmapOf(info != nullptr ? info->texture : nullptr);
  if (bitmap == nullptr) {
    platform::DebugPrintf("%s: texture is neither a bitmap nor a simple sprite\n", caller);
  }
  return bitmap;
}

const BMInfo* PowerOfTwoTexture(const RenderInfo* info, const char* caller, int32_t maxSide) {
  const BMInfo* bitmap = TextureBitmap(info, caller);
  if (bitmap == nullptr) return nullptr;
  // A maxSide of zero or less means no limit beyond 2^30.
  const int32_t limit = maxSide > 0 ? maxSide : int32_t{1} << 30;
  // The log2Width range test precedes the shift, so 1 << log2Width is only evaluated for 0..30,
  // where it is defined.
  if (bitmap->pixels == nullptr || !PowerOfTwo(bitmap->width) || !PowerOfTwo(bitmap->height) ||
      bitmap->width > limit || bitmap->height > limit || bitmap->log2Width < 0 ||
      bitmap->log2Width > 30 || (int32_t{1} << bitmap->log2Width) != bitmap->width) {
    if (maxSide > 0) {
      platform::DebugPrintf("%s: texture sizes are not powers of two up to %d\n", caller, maxSide);
    } else {
      platform::DebugPrintf("%s: texture sizes are not powers of two\n", caller);
    }
    return nullptr;
  }
  return bitmap;
}

}  // namespace vxe::raster
