/*
 * Provides the draw step of the constant-depth (TEXTURE3) draw entries, which
 * VXE_DEFINE_DRAW_TABLE_FILLER builds from the VXE_TEXTURE3_METHODS list. Draw runs the plain or
 * fogged constant-depth set-up, checks the mode it chose, then lets RunChoice call the rasterizer
 * for that mode and pixel operation.
 */
#include "engine/raster/reciprocal/const_depth_draw_entries.h"

#include "engine/draw/draw_entry_pattern.h"
#include "engine/raster/reciprocal/const_depth.h"
#include "platform/diagnostics.h"

namespace vxe {

namespace {

using drawentry::DrawChoice;
using drawentry::PixelOp;

template <uint32_t kMethod>
struct DrawFamily {
  static constexpr bool kTexelCoordinates = false;

  static int32_t Draw(RenderContext* context, ClipVertex* vertices, int32_t count, RenderInfo* info,
                      const DrawChoice& choice) {
    // The set-up comes before remapRow or the table is touched; a polygon
    // it refuses is skipped and still counts as drawn.
    const int32_t setup = choice.op == PixelOp::kLightFog
                              ? _vxeSetupConstZLightFog(context, vertices, count, info)
                              : _vxeSetupConstZ(context, vertices, count, info);
    if (setup < 0) return 0;
    const int32_t mode = context->constZMode;
    // kConstZRasterizers is indexed by mode - 1, so a mode outside steep..horizontal would read
    // outside it; such a mode is reported and 0 returned.
    if (mode < kConstZSteep || mode > kConstZHorizontal) {
      platform::DebugPrintf("constant-depth draw: mode %d after a set-up\n", mode);
      return 0;
    }
    return drawentry::RunChoice(context, info, choice, [&](PixelOp op) {
      const ConstZRasterizer raster = kConstZRasterizers[mode - 1][static_cast<int>(op)];
      // Draws the set-up's screen vertices, not the clip vertices passed in.
      return raster(context, context->screenVertices, count, info);
    });
  }
};

}  // namespace

VXE_DEFINE_DRAW_TABLE_FILLER(_vxeFillTexture3DrawEntries, VXE_TEXTURE3_METHODS)

}  // namespace vxe
