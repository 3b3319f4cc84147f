#include "engine/raster/affine/affine_draw_entries.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "engine/core/geometry.h"
#include "engine/core/numeric.h"
#include "engine/core/types.h"
#include "engine/raster/affine/affine_raster.h"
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

// Thresholds compared on the floats' bits as signed integers, so that a
// negative light or fog counts as below them.
constexpr int32_t kNoLookupLightBits = 0x3F700000;  // 15/16
constexpr int32_t kFirstFogBandBits = 0x3D800000;   // 1/16
constexpr int32_t kIdentityRow = kShadeRows - 1;

int32_t Bits(float x) { return std::bit_cast<int32_t>(x); }

// The band of a light or fog value below 15/16 or 1: trunc(16 x value).
// A value below 0 (nothing bounds brightness or ambient from below) takes
// band 0, so that the row stays inside the table.
int32_t BandOf(float value) {
  if (Bits(value) <= 0) return 0;
  return std::clamp(TruncToInt32(16.0f * value), 0, kIdentityRow);
}

// Light of the flat methods with a light word, and the base light of the
// Gouraud ones (0 without a light word).
template <uint32_t kMethod>
float SourceLight(const RenderContext* context, const RenderInfo* info) {
  constexpr uint32_t source = RenderMethodLight(kMethod);
  if constexpr (source == kLightConstant) return info->brightness;
  if constexpr (source == kLightAmbient) return context->ambient;
  if constexpr (source == kLightScaledAmbient) return info->scaledAmbient * context->ambient;
  return 0.0f;
}

template <uint32_t kMethod>
constexpr AffineRasterizer Rasterizer(int32_t op) {
  constexpr bool keyed = RenderMethodColorKeyed(kMethod);
  switch (op) {
    case 0: return keyed ? _vxeRasterTransTexture4Copy : _vxeRasterTexture4Copy;
    case 1: return keyed ? _vxeRasterTransTexture4Remap : _vxeRasterTexture4Remap;
    case 2: return keyed ? _vxeRasterTransTexture4Light : _vxeRasterTexture4Light;
    default: return keyed ? _vxeRasterTransTexture4LightFog : _vxeRasterTexture4LightFog;
  }
}
constexpr int32_t kCopy = 0;
constexpr int32_t kRemap = 1;
constexpr int32_t kLight = 2;
constexpr int32_t kLightFog = 3;

// Region entries take the polygon's corners from the view vertices.
bool RegionPolygonUsable(const RenderContext* context, const IndexedPolygon* polygon) {
  return context->viewVertices != nullptr &&
         _vxePolygonIndicesBelow(polygon, context->viewVertexCapacity);
}

// A polygon without u, v pairs samples texel (0, 0) at every vertex.
void ClearUV(RenderContext* context, int32_t n) {
  for (int32_t k = 0; k < n; ++k) {
    context->clipVertices[k].u = 0.0f;
    context->clipVertices[k].v = 0.0f;
  }
}

int32_t GatherRegion(RenderContext* context, IndexedPolygon* polygon, const RenderInfo* info) {
  if (info->uvs != nullptr) {
    return _vxeGatherPolyVerticesUV(context, context->viewVertices, polygon, info->uvs);
  }
  const int32_t gathered = _vxeGatherPolyVertices(context, context->viewVertices, polygon);
  if (gathered >= 0) ClearUV(context, polygon->vertexCount);
  return gathered;
}

template <bool kSmooth>
int32_t LightRegion(RenderContext* context, IndexedPolygon* polygon, const RenderInfo* info,
                    float base) {
  int32_t lit;
  if (info->uvs != nullptr) {
    lit = kSmooth ? _vxeLightPolyVerticesSmoothUV(context, context->viewVertices,
                                                  polygon->vertices, polygon, info->uvs, base)
                  : _vxeLightPolyVerticesUV(context, context->viewVertices, polygon->vertices,
                                            polygon, info->uvs, base);
  } else {
    lit = kSmooth ? _vxeLightPolyVerticesSmooth(context, context->viewVertices,
                                                polygon->vertices, polygon, base)
                  : _vxeLightPolyVertices(context, context->viewVertices, polygon->vertices,
                                          polygon, base);
    if (lit >= 0) ClearUV(context, polygon->vertexCount);
  }
  return lit;
}

template <bool kFog>
int32_t ClipLitUV(RenderContext* context, int32_t n, ClipVertex** out, const uint8_t** fogSlice,
                  const uint8_t** shadeRow) {
  if constexpr (kFog) return _vxeClipPolyLitFogUV(context, n, out, fogSlice, shadeRow);
  *fogSlice = nullptr;
  return _vxeClipPolyLitUV(context, n, out, shadeRow);
}

// The headlight of a per-vertex-normal polygon needs each clipped vertex's
// normal, but no clipper carries u, v and normals at once: the vertices a
// plain u, v clip makes would keep stale normals. The lit input is clipped
// twice, once carrying the normals and once u and v; both give the same
// vertices, and the normals of the first go into the second. The lighting
// buffer, whose world positions lighting has finished with, holds the
// input and then the normals between the two.
template <bool kFog>
int32_t ClipLitUVWithNormals(RenderContext* context, int32_t n, ClipVertex** out,
                             const uint8_t** fogSlice, const uint8_t** shadeRow) {
  if (n < 3) return ClipLitUV<kFog>(context, n, out, fogSlice, shadeRow);
  const int32_t reserved = _vxeReserveClipVertices(context, n);
  if (reserved < 0) {
    *out = nullptr;
    *fogSlice = nullptr;
    *shadeRow = nullptr;
    return reserved;
  }
  std::memcpy(context->litVertices, context->clipVertices, sizeof(ClipVertex) * n);
  ClipVertex* withNormals = nullptr;
  const int32_t first = kFog ? _vxeClipPolyLitFogNormal(context, n, &withNormals, fogSlice,
                                                        shadeRow)
                             : _vxeClipPolyLitNormal(context, n, &withNormals, shadeRow);
  if (first <= 0) {
    *out = withNormals;
    return first;
  }
  // Keep the first result in the second buffer; the input returns to the first.
  if (withNormals == context->clipVertices) {
    std::swap(context->clipVertices, context->clipVerticesB);
  }
  std::memcpy(context->clipVertices, context->litVertices, sizeof(ClipVertex) * n);
  ClipVertex* normals = context->litVertices;
  for (int32_t k = 0; k < first; ++k) {
    normals[k].nx = withNormals[k].nx;
    normals[k].ny = withNormals[k].ny;
    normals[k].nz = withNormals[k].nz;
  }
  const int32_t count = ClipLitUV<kFog>(context, n, out, fogSlice, shadeRow);
  if (count <= 0) return count;
  normals = context->litVertices;
  for (int32_t k = 0; k < std::min(first, count); ++k) {
    (*out)[k].nx = normals[k].nx;
    (*out)[k].ny = normals[k].ny;
    (*out)[k].nz = normals[k].nz;
  }
  return count;
}

template <uint32_t kMethod, bool kFog, bool kRegion>
int32_t DrawFlat(RenderContext* context, IndexedPolygon* polygon, int32_t n, RenderInfo* info) {
  constexpr uint32_t source = RenderMethodLight(kMethod);
  int32_t prepared;
  if constexpr (kRegion) {
    if (!RegionPolygonUsable(context, polygon)) return kErrGeneral;
    prepared = GatherRegion(context, polygon, info);
    n = polygon->vertexCount;
  } else {
    prepared = _vxeGatherPolyUV(context, n);
  }
  if (prepared < 0) return prepared;

  ClipVertex* vertices = nullptr;
  const int32_t count = _vxeClipPolyUV(context, n, &vertices);
  if (count <= 0) return count;

  int32_t fogBand = 0;
  if constexpr (kFog) {
    const float f = _vxePolygonFogLevel(context, count, vertices);
    if (Bits(f) >= kFirstFogBandBits) fogBand = BandOf(f);
  }
  bool fullLight;
  int32_t lightBand;
  if constexpr (source == kLightZeroIntensity) {
    fullLight = false;
    lightBand = 0;
  } else if constexpr (source == kLightFull) {
    fullLight = true;
    lightBand = kIdentityRow;
  } else {
    const float light = SourceLight<kMethod>(context, info);
    fullLight = Bits(light) >= kNoLookupLightBits;
    lightBand = fullLight ? kIdentityRow : BandOf(light);
  }

  int32_t drawn;
  if (fullLight && fogBand == 0) {
    drawn = Rasterizer<kMethod>(kCopy)(context, vertices, count, info);
  } else {
    if (context->table == nullptr) return kErrNoPenArrayTable;
    info->remapRow = context->table + static_cast<int64_t>(fogBand) * kShadeTableSize +
                     static_cast<int64_t>(lightBand) * kShadeColumns;
    drawn = Rasterizer<kMethod>(kRemap)(context, vertices, count, info);
  }
  return drawn < 0 ? drawn : count;
}

template <uint32_t kMethod, bool kFog, bool kRegion>
int32_t DrawGouraud(RenderContext* context, IndexedPolygon* polygon, int32_t n,
                    RenderInfo* info) {
  constexpr bool kSmooth = RenderMethodShading(kMethod) == kShadingGouraud2;
  const float base = SourceLight<kMethod>(context, info);
  int32_t lit;
  if constexpr (kRegion) {
    if (!RegionPolygonUsable(context, polygon) || polygon->vertices == nullptr) return kErrGeneral;
    n = polygon->vertexCount;
    lit = LightRegion<kSmooth>(context, polygon, info, base);
  } else {
    lit = kSmooth ? _vxeLightGatheredVerticesSmoothUV(context, n, base)
                  : _vxeLightGatheredVerticesUV(context, n, context->faceNormal, base);
  }
  if (lit < 0) return lit;

  // Region polygons get the headlight after clipping (the sprite lighting
  // services have already added it).
  const bool headlight = kRegion && context->headlightIntensity > 0.0f;
  ClipVertex* vertices = nullptr;
  const uint8_t* fogSlice = nullptr;
  const uint8_t* row = nullptr;
  const int32_t count = headlight && kSmooth
                            ? ClipLitUVWithNormals<kFog>(context, n, &vertices, &fogSlice, &row)
                            : ClipLitUV<kFog>(context, n, &vertices, &fogSlice, &row);
  if (count <= 0) return count;

  if (headlight) {
    // The headlight services work on clipVertices.
    _vxeClipResultToFirstBuffer(context, vertices);
    vertices = context->clipVertices;
    if constexpr (kSmooth) {
      _vxeHeadlightVerticesSmooth(context, count);
    } else {
      const float normal[3] = {polygon->normal.x, polygon->normal.y, polygon->normal.z};
      _vxeHeadlightVerticesFlat(context, count, normal);
    }
  }

  // The row and fog level found by the clip stand, headlight or not.
  int32_t drawn;
  if (row != nullptr) {
    info->remapRow = row;
    drawn = Rasterizer<kMethod>(kRemap)(context, vertices, count, info);
  } else if (kFog && fogSlice != nullptr) {
    const uint8_t* table = context->table;
    context->table = fogSlice;
    drawn = Rasterizer<kMethod>(kLight)(context, vertices, count, info);
    context->table = table;
  } else {
    if (context->table == nullptr) return kErrNoPenArrayTable;
    drawn = Rasterizer<kMethod>(kFog ? kLightFog : kLight)(context, vertices, count, info);
  }
  return drawn < 0 ? drawn : count;
}

template <uint32_t kMethod, bool kFog, bool kRegion>
int32_t Draw(RenderContext* context, IndexedPolygon* polygon, int32_t n, RenderInfo* info) {
  static_assert(RenderMethodTexture(kMethod) == 4);
  if constexpr (RenderMethodShading(kMethod) == kShadingFlat) {
    return DrawFlat<kMethod, kFog, kRegion>(context, polygon, n, info);
  } else {
    return DrawGouraud<kMethod, kFog, kRegion>(context, polygon, n, info);
  }
}

}  // namespace

#define VXE_DEFINE_AFFINE_ENTRIES(name, method)                                                \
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
VXE_AFFINE_METHODS(VXE_DEFINE_AFFINE_ENTRIES)
#undef VXE_DEFINE_AFFINE_ENTRIES

void _vxeFillTexture4DrawEntries() {
#define VXE_STORE_AFFINE_ENTRIES(name, method)                                  \
  _vxeSetDrawEntries(method, {_vxeDrawRegionPoly##name, _vxeDrawSpritePoly##name, \
                              _vxeDrawRegionPolyFog##name, _vxeDrawSpritePolyFog##name});
  VXE_AFFINE_METHODS(VXE_STORE_AFFINE_ENTRIES)
#undef VXE_STORE_AFFINE_ENTRIES
}

}  // namespace vxe
