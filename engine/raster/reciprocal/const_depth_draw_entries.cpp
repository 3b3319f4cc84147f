#include "engine/raster/reciprocal/const_depth_draw_entries.h"

#include "engine/raster/reciprocal/const_depth.h"
#include "engine/raster/reciprocal/textured_entry.h"
#include "engine/render/draw_tables.h"
#include "platform/diagnostics.h"

namespace vxe {

namespace {

using reciprocal::DrawChoice;
using reciprocal::PixelOp;

using ConstZRaster = int32_t (*)(RenderContext*, ScreenVertex*, int32_t, RenderInfo*);

// [mode - 1][operation]
constexpr ConstZRaster kRasterizers[3][4] = {
    {_vxeRasterTexture3SteepCopy, _vxeRasterTexture3SteepRemap, _vxeRasterTexture3SteepLight,
     _vxeRasterTexture3SteepLightFog},
    {_vxeRasterTexture3ShallowCopy, _vxeRasterTexture3ShallowRemap,
     _vxeRasterTexture3ShallowLight, _vxeRasterTexture3ShallowLightFog},
    {_vxeRasterTexture3HorizontalCopy, _vxeRasterTexture3HorizontalRemap,
     _vxeRasterTexture3HorizontalLight, _vxeRasterTexture3HorizontalLightFog},
};

struct Texture3Family {
  static int32_t Draw(RenderContext* context, ClipVertex* vertices, int32_t count,
                      RenderInfo* info, const DrawChoice& choice) {
    // The set-up comes before remapRow or the table is touched; a polygon
    // it refuses is skipped and still counts as drawn.
    const int32_t setup = choice.op == PixelOp::kLightFog
                              ? _vxeSetupConstZLightFog(context, vertices, count, info)
                              : _vxeSetupConstZ(context, vertices, count, info);
    if (setup < 0) return count;
    const int32_t mode = context->constZMode;
    if (mode < kConstZSteep || mode > kConstZHorizontal) {
      platform::DebugPrintf("constant-depth draw: mode %d after a set-up\n", mode);
      return count;
    }
    const int32_t r = reciprocal::RunChoice(context, info, choice, [&](PixelOp op) {
      return kRasterizers[mode - 1][static_cast<int>(op)](context, context->screenVertices,
                                                          count, info);
    });
    return r < 0 ? r : count;
  }
};

template <uint32_t kMethod, bool kFog, bool kRegion>
int32_t Draw(RenderContext* context, IndexedPolygon* polygon, int32_t n, RenderInfo* info) {
  return reciprocal::DrawTextured<kMethod, kFog, kRegion, Texture3Family>(context, polygon, n,
                                                                           info);
}

}  // namespace

#define VXE_DEFINE_TEXTURE3_ENTRIES(name, method)                                              \
  int32_t _vxeDrawRegionPoly##name(RenderContext* context, IndexedPolygon* polygon,            \
                                   RenderInfo* info) {                                         \
    return Draw<method, false, true>(context, polygon, 0, info);                               \
  }                                                                                            \
  int32_t _vxeDrawSpritePoly##name(RenderContext* context, int32_t vertexCount,                \
                                   RenderInfo* info) {                                         \
    return Draw<method, false, false>(context, nullptr, vertexCount, info);                    \
  }                                                                                            \
  int32_t _vxeDrawRegionPolyFog##name(RenderContext* context, IndexedPolygon* polygon,         \
                                      RenderInfo* info) {                                      \
    return Draw<method, true, true>(context, polygon, 0, info);                                \
  }                                                                                            \
  int32_t _vxeDrawSpritePolyFog##name(RenderContext* context, int32_t vertexCount,             \
                                      RenderInfo* info) {                                      \
    return Draw<method, true, false>(context, nullptr, vertexCount, info);                     \
  }
VXE_TEXTURE3_METHODS(VXE_DEFINE_TEXTURE3_ENTRIES)
#undef VXE_DEFINE_TEXTURE3_ENTRIES

void _vxeFillTexture3DrawEntries() {
#define VXE_STORE_TEXTURE3_ENTRIES(name, method)                                    \
  _vxeSetDrawEntries(method, {_vxeDrawRegionPoly##name, _vxeDrawSpritePoly##name, \
                              _vxeDrawRegionPolyFog##name, _vxeDrawSpritePolyFog##name});
  VXE_TEXTURE3_METHODS(VXE_STORE_TEXTURE3_ENTRIES)
#undef VXE_STORE_TEXTURE3_ENTRIES
}

}  // namespace vxe
