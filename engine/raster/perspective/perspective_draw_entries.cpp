#include "engine/raster/perspective/perspective_draw_entries.h"

#include "engine/raster/perspective/perspective_raster.h"
#include "engine/raster/perspective/perspective_setup.h"
#include "engine/render/draw_entry_pattern.h"

namespace vxe {

namespace {

using drawentry::DrawChoice;
using drawentry::PixelOp;

using Raster = int32_t (*)(RenderContext*, ScreenVertex*, int32_t, RenderInfo*);

constexpr drawentry::RasterSet<Raster> kOpaque{_vxeRasterTexture5Copy, _vxeRasterTexture5Remap,
                                               _vxeRasterTexture5Light, _vxeRasterTexture5LightFog};
constexpr drawentry::RasterSet<Raster> kKeyed{
    _vxeRasterTransTexture5Copy, _vxeRasterTransTexture5Remap, _vxeRasterTransTexture5Light,
    _vxeRasterTransTexture5LightFog};

// One perspective set-up, the one that converts what the operation
// interpolates, then the rasterizer of the method's kind. A vertex at zero
// depth (a refused set-up) draws nothing and is not reported.
template <uint32_t kMethod>
struct Texture5Family {
  static constexpr bool kTexelCoordinates = false;
  static constexpr drawentry::RasterSet<Raster> kRasters =
      RenderMethodColorKeyed(kMethod) ? kKeyed : kOpaque;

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

#define VXE_DEFINE_TEXTURE5_ENTRIES(name, method) \
  VXE_DEFINE_DRAW_ENTRIES(Texture5Family, name, method)
VXE_TEXTURE5_METHODS(VXE_DEFINE_TEXTURE5_ENTRIES)
#undef VXE_DEFINE_TEXTURE5_ENTRIES

void _vxeFillTexture5DrawEntries() { VXE_TEXTURE5_METHODS(VXE_STORE_DRAW_ENTRIES) }

}  // namespace vxe
