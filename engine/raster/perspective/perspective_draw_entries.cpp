#include "engine/raster/perspective/perspective_draw_entries.h"

#include <bit>
#include <cstdint>

#include "engine/core/geometry.h"
#include "engine/core/numeric.h"
#include "engine/core/types.h"
#include "engine/raster/perspective/perspective_raster.h"
#include "engine/raster/perspective/perspective_setup.h"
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

using Raster = int32_t (*)(RenderContext*, ScreenVertex*, int32_t, RenderInfo*);

// The rasterizers of the method's kind, opaque or colour-keyed.
template <uint32_t kMethod>
struct Rasterizers {
  static constexpr bool kKeyed = RenderMethodColorKeyed(kMethod);
  static constexpr Raster kCopy = kKeyed ? _vxeRasterTransTexture5Copy : _vxeRasterTexture5Copy;
  static constexpr Raster kRemap =
      kKeyed ? _vxeRasterTransTexture5Remap : _vxeRasterTexture5Remap;
  static constexpr Raster kLight =
      kKeyed ? _vxeRasterTransTexture5Light : _vxeRasterTexture5Light;
  static constexpr Raster kLightFog =
      kKeyed ? _vxeRasterTransTexture5LightFog : _vxeRasterTexture5LightFog;
};

constexpr int32_t kFullLightBits = 0x3F700000;  // 15/16
constexpr int32_t kFirstFogBits = 0x3D800000;   // 1/16
constexpr int32_t kIdentityRow = kShadeRows - 1;

// trunc(16 x value) as a row or level index. Light values below 0 (a
// negative brightness or ambient from a world file) would name memory
// before the table: they use the first row.
int32_t BandOf(float value) {
  const int32_t band = TruncToInt32(16.0f * value);
  if (band < 0) return 0;
  return band > kShadeRows - 1 ? kShadeRows - 1 : band;
}

template <uint32_t kMethod>
float BaseLight(const RenderContext* context, const RenderInfo* info) {
  constexpr uint32_t source = RenderMethodLight(kMethod);
  if constexpr (source == kLightConstant) return info->brightness;
  if constexpr (source == kLightAmbient) return context->ambient;
  if constexpr (source == kLightScaledAmbient) return info->scaledAmbient * context->ambient;
  return 0.0f;
}

bool RegionPolygonUsable(const RenderContext* context, const IndexedPolygon* polygon) {
  return polygon != nullptr && context->viewVertices != nullptr &&
         _vxePolygonIndicesBelow(polygon, context->viewVertexCapacity);
}

// Set-up then rasterizer; a zero depth draws nothing and is not reported.
int32_t SetupAndDraw(RenderContext* context, ClipVertex* vertices, int32_t count,
                     RenderInfo* info,
                     int32_t (*setup)(RenderContext*, ClipVertex*, int32_t, RenderInfo*),
                     Raster raster) {
  if (setup(context, vertices, count, info) < 0) return count;
  const int32_t drawn = raster(context, context->screenVertices, count, info);
  return drawn < 0 ? drawn : count;
}

template <uint32_t kMethod, bool kFog, bool kRegion>
int32_t DrawFlat(RenderContext* context, IndexedPolygon* polygon, int32_t n, RenderInfo* info) {
  using R = Rasterizers<kMethod>;
  if constexpr (kRegion) {
    if (!RegionPolygonUsable(context, polygon)) return kErrGeneral;
    const int32_t gathered = _vxeGatherPolyVertices(context, context->viewVertices, polygon);
    if (gathered < 0) return gathered;
    n = polygon->vertexCount;
  }
  ClipVertex* vertices = nullptr;
  const int32_t count = _vxeClipPoly(context, n, &vertices);
  if (count <= 0) return count;

  int32_t fogLevel = -1;  // no fog
  if constexpr (kFog) {
    const float fog = _vxePolygonFogLevel(context, count, vertices);
    if (std::bit_cast<int32_t>(fog) >= kFirstFogBits) fogLevel = BandOf(fog);
  }

  constexpr uint32_t source = RenderMethodLight(kMethod);
  bool full = false;
  int32_t lightRow = 0;  // zero intensity: row 0
  if constexpr (source == kLightFull) {
    full = true;
  } else if constexpr (source == kLightConstant || source == kLightAmbient) {
    const float light = source == kLightConstant ? info->brightness : context->ambient;
    full = std::bit_cast<int32_t>(light) >= kFullLightBits;
    lightRow = BandOf(light);
  } else if constexpr (source == kLightScaledAmbient) {
    const float light = info->scaledAmbient * context->ambient;
    full = light >= 0.9375f;
    lightRow = BandOf(light);
  }

  if (full && fogLevel < 0) {
    return SetupAndDraw(context, vertices, count, info, _vxeSetupPerspective, R::kCopy);
  }
  const uint8_t* table = context->table;
  if (table == nullptr) return kErrNoPenArrayTable;
  const int32_t level = fogLevel < 0 ? 0 : fogLevel;
  const int32_t row = full ? kIdentityRow : lightRow;
  info->remapRow = table + static_cast<int64_t>(level) * kShadeTableSize +
                   static_cast<int64_t>(row) * kShadeColumns;
  return SetupAndDraw(context, vertices, count, info, _vxeSetupPerspective, R::kRemap);
}

template <uint32_t kMethod, bool kFog, bool kRegion>
int32_t DrawGouraud(RenderContext* context, IndexedPolygon* polygon, int32_t n,
                    RenderInfo* info) {
  using R = Rasterizers<kMethod>;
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

  // Region polygons take the headlight after clipping; with vertex normals
  // the clipper then carries the normals into the vertices it makes.
  const bool headlight =
      kRegion && std::bit_cast<int32_t>(context->headlightIntensity) > 0;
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
    // The headlight services work on the first clip buffer. The row the
    // clipper chose stays: the polygon is drawn with it.
    _vxeClipResultToFirstBuffer(context, vertices);
    vertices = context->clipVertices;
    int32_t added;
    if constexpr (kVertexNormals) {
      added = _vxeHeadlightVerticesSmooth(context, count);
    } else {
      const float normal[3] = {polygon->normal.x, polygon->normal.y, polygon->normal.z};
      added = _vxeHeadlightVerticesFlat(context, count, normal);
    }
    if (added < 0) return count;
  }

  if (context->table == nullptr) return kErrNoPenArrayTable;
  if (row != nullptr) {
    info->remapRow = row;
    return SetupAndDraw(context, vertices, count, info, _vxeSetupPerspective, R::kRemap);
  }
  if (!kFog) {
    return SetupAndDraw(context, vertices, count, info, _vxeSetupPerspectiveLight, R::kLight);
  }
  if (fogSlice == nullptr) {
    return SetupAndDraw(context, vertices, count, info, _vxeSetupPerspectiveLightFog,
                        R::kLightFog);
  }
  // One fog level: its 4 KB part of the FogTable serves as the shade table.
  const uint8_t* table = context->table;
  context->table = fogSlice;
  const int32_t result =
      SetupAndDraw(context, vertices, count, info, _vxeSetupPerspectiveLight, R::kLight);
  context->table = table;
  return result;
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

#define VXE_DEFINE_TEXTURE5_ENTRIES(name, method)                                             \
  int32_t _vxeDrawRegionPoly##name(RenderContext* context, IndexedPolygon* polygon,           \
                                   RenderInfo* info) {                                        \
    return Draw<method, false, true>(context, polygon, 0, info);                              \
  }                                                                                           \
  int32_t _vxeDrawSpritePoly##name(RenderContext* context, int32_t vertexCount,               \
                                   RenderInfo* info) {                                        \
    return Draw<method, false, false>(context, nullptr, vertexCount, info);                   \
  }                                                                                           \
  int32_t _vxeDrawRegionPolyFog##name(RenderContext* context, IndexedPolygon* polygon,        \
                                      RenderInfo* info) {                                     \
    return Draw<method, true, true>(context, polygon, 0, info);                               \
  }                                                                                           \
  int32_t _vxeDrawSpritePolyFog##name(RenderContext* context, int32_t vertexCount,            \
                                      RenderInfo* info) {                                     \
    return Draw<method, true, false>(context, nullptr, vertexCount, info);                    \
  }
VXE_TEXTURE5_METHODS(VXE_DEFINE_TEXTURE5_ENTRIES)
#undef VXE_DEFINE_TEXTURE5_ENTRIES

void _vxeFillTexture5DrawEntries() {
#define VXE_STORE_TEXTURE5_ENTRIES(name, method)                                    \
  _vxeSetDrawEntries(method, {_vxeDrawRegionPoly##name, _vxeDrawSpritePoly##name, \
                              _vxeDrawRegionPolyFog##name, _vxeDrawSpritePolyFog##name});
  VXE_TEXTURE5_METHODS(VXE_STORE_TEXTURE5_ENTRIES)
#undef VXE_STORE_TEXTURE5_ENTRIES
}

}  // namespace vxe
