#include "engine/raster/perspective/perspective_draw_entries.h"

#include "engine/draw/draw_entry_pattern.h"
#include "engine/raster/perspective/perspective_raster.h"
#include "engine/raster/perspective/perspective_setup.h"

namespace vxe {

namespace {

using drawentry::DrawChoice;
using drawentry::PixelOp;

constexpr auto kRasterKinds = VXE_RASTER_KINDS(Texture5);

// One perspective set-up, the one that converts what the operation
// interpolates, then the rasterizer of the method's kind. A vertex at zero
// depth (a refused set-up) draws nothing and is not reported.
template <uint32_t kMethod>
struct DrawFamily {
  static constexpr bool kTexelCoordinates = false;
  static constexpr auto kRasters = kRasterKinds.Of(kMethod);

  static int32_t Draw(RenderContext* context, ClipVertex* vertices, int32_t count, RenderInfo* info,
                      const DrawChoice& choice) {
    return drawentry::RunChoice(context, info, choice, [&](PixelOp op) {
      const int32_t setup =
          op == PixelOp::kLight      ? _vxeSetupPerspectiveLight(context, vertices, count, info)
          : op == PixelOp::kLightFog ? _vxeSetupPerspectiveLightFog(context, vertices, count, info)
                                     : _vxeSetupPerspective(context, vertices, count, info);
      if (setup < 0) return 0;
      return kRasters[op](context, context->screenVertices, count, info);
    });
  }
};

}  // namespace

VXE_DEFINE_DRAW_TABLE_FILLER(_vxeFillTexture5DrawEntries, VXE_TEXTURE5_METHODS)

}  // namespace vxe
