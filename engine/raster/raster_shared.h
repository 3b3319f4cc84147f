// Helpers that the texture rasterizer families share: power-of-two sizes and
// the bitmap behind a render info's texture.
#pragma once

#include <cstdint>

#include "engine/draw/raster_vocabulary.h"
#include "engine/scene/bitmap_info.h"
#include "engine/scene/render_info.h"

namespace vxe::raster {

bool PowerOfTwo(int32_t v);

// The render info's texture as a bitmap: a bitmap itself, or a simple sprite
// instance's current bitmap. Anything else (no texture, another kind, a
// sprite without a bitmap) is an internal fault: a debugger line naming
// `caller`, and null (the caller then skips the polygon).
const BMInfo* TextureBitmap(const RenderInfo* info, const char* caller);

// TextureBitmap for the families whose masks address the texels: null (and
// a debugger line "texture sizes are not powers of two", with " up to
// maxSide" when `maxSide` is given) unless the bitmap has pixels, sides that
// are powers of two of at most maxSide texels (0: no limit beyond 2^30) and
// a log2 width that agrees with its width.
const BMInfo* PowerOfTwoTexture(const RenderInfo* info, const char* caller, int32_t maxSide = 0);

}  // namespace vxe::raster
