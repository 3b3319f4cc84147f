#include "engine/raster/divide/divide_draw_entries.h"

#include "engine/core/numeric.h"
#include "engine/core/types.h"
#include "engine/raster/divide/divide_raster.h"
#include "engine/render/clip.h"
#include "engine/render/draw_tables.h"
#include "engine/render/gather.h"
#include "engine/render/lighting.h"
#include "engine/render/render_context.h"
#include "engine/render/render_method.h"
#include "engine/render/shade_tables.h"
#include "engine/scene/render_info.h"

namespace vxe {

namespace {

constexpr float kOneBand = 1.0f / 16.0f;
constexpr float kNoLookupLight = 15.0f / 16.0f;
constexpr int32_t kFullLightBand = kShadeRows - 1;

// The four rasterizers of one kind (opaque or colour-keyed).
template <bool kKeyed>
struct Raster {
  static int32_t Copy(RenderContext* c, const ClipVertex* v, int32_t n, RenderInfo* i) {
    return kKeyed ? _vxeRasterTransTexture1Copy(c, v, n, i) : _vxeRasterTexture1Copy(c, v, n, i);
  }
  static int32_t Remap(RenderContext* c, const ClipVertex* v, int32_t n, RenderInfo* i) {
    return kKeyed ? _vxeRasterTransTexture1Remap(c, v, n, i)
                  : _vxeRasterTexture1Remap(c, v, n, i);
  }
  static int32_t Light(RenderContext* c, const ClipVertex* v, int32_t n, RenderInfo* i) {
    return kKeyed ? _vxeRasterTransTexture1Light(c, v, n, i)
                  : _vxeRasterTexture1Light(c, v, n, i);
  }
  static int32_t LightFog(RenderContext* c, const ClipVertex* v, int32_t n, RenderInfo* i) {
    return kKeyed ? _vxeRasterTransTexture1LightFog(c, v, n, i)
                  : _vxeRasterTexture1LightFog(c, v, n, i);
  }
};

// trunc(16 x value), held to the 16 bands: values below 0 (and NaN) take
// band 0, as no row lies before the table.
int32_t BandOf(float value) {
  const int32_t band = TruncToInt32(16.0f * value);
  if (band < 0) return 0;
  return band < kFullLightBand ? band : kFullLightBand;
}

// The light band of a flat method; 15 stands for full light (no lookup).
template <uint32_t kMethod>
int32_t FlatLightBand(const RenderContext* context, const RenderInfo* info) {
  constexpr uint32_t source = RenderMethodLight(kMethod);
  if constexpr (source == kLightFull) {
    return kFullLightBand;
  } else if constexpr (source == kLightZeroIntensity) {
    return 0;
  } else if constexpr (source == kLightScaledAmbient) {
    const float light = info->scaledAmbient * context->ambient;
    return light >= kNoLookupLight ? kFullLightBand : BandOf(light);
  } else {
    // Constant and ambient light compare their bit patterns as signed
    // integers (the same as the numbers for lights of 0 or more).
    const float light = source == kLightConstant ? info->brightness : context->ambient;
    const bool full = static_cast<int32_t>(FloatBits(light)) >=
                      static_cast<int32_t>(FloatBits(kNoLookupLight));
    return full ? kFullLightBand : BandOf(light);
  }
}

template <uint32_t kMethod>
float BaseLight(const RenderContext* context, const RenderInfo* info) {
  constexpr uint32_t source = RenderMethodLight(kMethod);
  if constexpr (source == kLightConstant) return info->brightness;
  if constexpr (source == kLightAmbient) return context->ambient;
  if constexpr (source == kLightScaledAmbient) return info->scaledAmbient * context->ambient;
  return 0.0f;
}

// Region entries take the polygon's corners from the view vertices.
bool RegionPolygonUsable(const RenderContext* context, const IndexedPolygon* polygon) {
  return context->viewVertices != nullptr &&
         _vxePolygonIndicesBelow(polygon, context->viewVertexCapacity);
}

// Draws with the Remap rasterizer through `row`, stored in the render info.
template <bool kKeyed>
int32_t DrawRemapped(RenderContext* context, const ClipVertex* vertices, int32_t count,
                     RenderInfo* info, const uint8_t* row) {
  info->remapRow = row;
  return Raster<kKeyed>::Remap(context, vertices, count, info);
}

template <uint32_t kMethod, bool kFog, bool kRegion>
int32_t DrawFlat(RenderContext* context, IndexedPolygon* polygon, int32_t n, RenderInfo* info) {
  constexpr bool kKeyed = RenderMethodColorKeyed(kMethod);
  if constexpr (kRegion) {
    if (!RegionPolygonUsable(context, polygon)) return kErrGeneral;
    const int32_t gathered = _vxeGatherPolyVertices(context, context->viewVertices, polygon);
    if (gathered < 0) return gathered;
    n = polygon->vertexCount;
  }
  ClipVertex* vertices = nullptr;
  const int32_t count = _vxeClipPoly(context, n, &vertices);
  if (count <= 0) return count;

  int32_t fogBand = 0;
  if constexpr (kFog) {
    const float fog = _vxePolygonFogLevel(context, count, vertices);
    if (!(fog < kOneBand)) fogBand = BandOf(fog);
  }
  const int32_t lightBand = FlatLightBand<kMethod>(context, info);
  int32_t drawn;
  if (fogBand == 0 && lightBand == kFullLightBand) {
    drawn = Raster<kKeyed>::Copy(context, vertices, count, info);
  } else {
    if (context->table == nullptr) return kErrNoPenArrayTable;
    const uint8_t* row = context->table + (fogBand * kShadeRows + lightBand) * kShadeColumns;
    drawn = DrawRemapped<kKeyed>(context, vertices, count, info, row);
  }
  return drawn < 0 ? drawn : count;
}

template <uint32_t kMethod, bool kFog, bool kRegion>
int32_t DrawGouraud(RenderContext* context, IndexedPolygon* polygon, int32_t n,
                    RenderInfo* info) {
  constexpr bool kKeyed = RenderMethodColorKeyed(kMethod);
  constexpr bool kVertexNormals = RenderMethodShading(kMethod) == kShadingGouraud2;
  const float base = BaseLight<kMethod>(context, info);
  int32_t lit;
  if constexpr (kRegion) {
    if (!RegionPolygonUsable(context, polygon) || polygon->vertices == nullptr) return kErrGeneral;
    n = polygon->vertexCount;
    lit = kVertexNormals ? _vxeLightPolyVerticesSmooth(context, context->viewVertices,
                                                       polygon->vertices, polygon, base)
                         : _vxeLightPolyVertices(context, context->viewVertices,
                                                 polygon->vertices, polygon, base);
  } else {
    lit = kVertexNormals ? _vxeLightGatheredVerticesSmooth(context, n, base)
                         : _vxeLightGatheredVertices(context, n, context->faceNormal, base);
  }
  if (lit < 0) return lit;

  // Region polygons get the headlight after clipping; with vertex normals the
  // clipper then carries the normals into the vertices it makes.
  const bool headlight = kRegion && context->headlightIntensity > 0.0f;
  ClipVertex* vertices = nullptr;
  const uint8_t* fogSlice = nullptr;
  const uint8_t* row = nullptr;
  int32_t count;
  if constexpr (kFog) {
    count = headlight && kVertexNormals
                ? _vxeClipPolyLitFogNormal(context, n, &vertices, &fogSlice, &row)
                : _vxeClipPolyLitFog(context, n, &vertices, &fogSlice, &row);
  } else {
    count = headlight && kVertexNormals ? _vxeClipPolyLitNormal(context, n, &vertices, &row)
                                        : _vxeClipPolyLit(context, n, &vertices, &row);
  }
  if (count <= 0) return count;

  if (headlight) {
    // The headlight services work on clipVertices. A polygon that already
    // has its row keeps it.
    _vxeClipResultToFirstBuffer(context, vertices);
    vertices = context->clipVertices;
    int32_t added;
    if constexpr (kVertexNormals) {
      added = _vxeHeadlightVerticesSmooth(context, count);
    } else {
      const float normal[3] = {polygon->normal.x, polygon->normal.y, polygon->normal.z};
      added = _vxeHeadlightVerticesFlat(context, count, normal);
    }
    if (added < 0) return added;
  }

  int32_t drawn;
  if (row != nullptr) {
    drawn = DrawRemapped<kKeyed>(context, vertices, count, info, row);
  } else if (!kFog) {
    drawn = Raster<kKeyed>::Light(context, vertices, count, info);
  } else if (fogSlice == nullptr) {
    drawn = Raster<kKeyed>::LightFog(context, vertices, count, info);
  } else {
    // One fog level: the Light rasterizer with that level as its table, the
    // context's table put back whatever the result.
    const uint8_t* table = context->table;
    context->table = fogSlice;
    drawn = Raster<kKeyed>::Light(context, vertices, count, info);
    context->table = table;
  }
  return drawn < 0 ? drawn : count;
}

template <uint32_t kMethod, bool kFog, bool kRegion>
int32_t Draw(RenderContext* context, IndexedPolygon* polygon, int32_t n, RenderInfo* info) {
  if constexpr (RenderMethodShading(kMethod) == kShadingFlat) {
    return DrawFlat<kMethod, kFog, kRegion>(context, polygon, n, info);
  } else {
    return DrawGouraud<kMethod, kFog, kRegion>(context, polygon, n, info);
  }
}

}  // namespace

#define VXE_DEFINE_TEXTURE1_ENTRIES(name, method)                                              \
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
VXE_TEXTURE1_METHODS(VXE_DEFINE_TEXTURE1_ENTRIES)
VXE_TRANSTEXTURE1_METHODS(VXE_DEFINE_TEXTURE1_ENTRIES)
#undef VXE_DEFINE_TEXTURE1_ENTRIES

void _vxeFillTexture1DrawEntries() {
#define VXE_STORE_TEXTURE1_ENTRIES(name, method)                                    \
  _vxeSetDrawEntries(method, {_vxeDrawRegionPoly##name, _vxeDrawSpritePoly##name, \
                              _vxeDrawRegionPolyFog##name, _vxeDrawSpritePolyFog##name});
  VXE_TEXTURE1_METHODS(VXE_STORE_TEXTURE1_ENTRIES)
  VXE_TRANSTEXTURE1_METHODS(VXE_STORE_TEXTURE1_ENTRIES)
#undef VXE_STORE_TEXTURE1_ENTRIES
}

}  // namespace vxe
