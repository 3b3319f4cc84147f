#include "engine/raster/reciprocal/reciprocal_draw_entries.h"

#include "engine/raster/reciprocal/reciprocal_raster.h"
#include "engine/raster/reciprocal/textured_entry.h"
#include "engine/render/draw_tables.h"

namespace vxe {

namespace {

using reciprocal::DrawChoice;
using reciprocal::PixelOp;

// The rasterizers of one kind, opaque or colour-keyed.
template <bool kKeyed>
struct Texture2Family {
  static int32_t Draw(RenderContext* context, ClipVertex* vertices, int32_t count,
                      RenderInfo* info, const DrawChoice& choice) {
    const int32_t r = reciprocal::RunChoice(context, info, choice, [&](PixelOp op) {
      switch (op) {
        case PixelOp::kCopy:
          return kKeyed ? _vxeRasterTransTexture2Copy(context, vertices, count, info)
                        : _vxeRasterTexture2Copy(context, vertices, count, info);
        case PixelOp::kRemap:
          return kKeyed ? _vxeRasterTransTexture2Remap(context, vertices, count, info)
                        : _vxeRasterTexture2Remap(context, vertices, count, info);
        case PixelOp::kLight:
          return kKeyed ? _vxeRasterTransTexture2Light(context, vertices, count, info)
                        : _vxeRasterTexture2Light(context, vertices, count, info);
        case PixelOp::kLightFog:
          break;
      }
      return kKeyed ? _vxeRasterTransTexture2LightFog(context, vertices, count, info)
                    : _vxeRasterTexture2LightFog(context, vertices, count, info);
    });
    return r < 0 ? r : count;
  }
};

template <uint32_t kMethod, bool kFog, bool kRegion>
int32_t Draw(RenderContext* context, IndexedPolygon* polygon, int32_t n, RenderInfo* info) {
  constexpr bool kKeyed = (kMethod & kRenderMethodColorKeyBit) != 0;
  return reciprocal::DrawTextured<kMethod, kFog, kRegion, Texture2Family<kKeyed>>(
      context, polygon, n, info);
}

}  // namespace

#define VXE_DEFINE_TEXTURE2_ENTRIES(name, method)                                              \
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
VXE_TEXTURE2_METHODS(VXE_DEFINE_TEXTURE2_ENTRIES)
VXE_TRANSTEXTURE2_METHODS(VXE_DEFINE_TEXTURE2_ENTRIES)
#undef VXE_DEFINE_TEXTURE2_ENTRIES

void _vxeFillTexture2DrawEntries() {
#define VXE_STORE_TEXTURE2_ENTRIES(name, method)                                    \
  _vxeSetDrawEntries(method, {_vxeDrawRegionPoly##name, _vxeDrawSpritePoly##name, \
                              _vxeDrawRegionPolyFog##name, _vxeDrawSpritePolyFog##name});
  VXE_TEXTURE2_METHODS(VXE_STORE_TEXTURE2_ENTRIES)
  VXE_TRANSTEXTURE2_METHODS(VXE_STORE_TEXTURE2_ENTRIES)
#undef VXE_STORE_TEXTURE2_ENTRIES
}

}  // namespace vxe
