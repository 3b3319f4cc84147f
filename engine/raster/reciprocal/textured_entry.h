// The draw-entry pattern of the reciprocal-table and constant-depth texture
// methods, as one template over the render method, the table (plain or
// fogged, region or sprite) and a family that turns the chosen pixel
// operation into rasterizer calls. An entry gathers (region) or lights
// (Gouraud) the polygon, clips it, decides its fog and pixel operation and
// hands the clipped polygon to the family with the shade row of a Remap draw
// or the fog level of a Light draw.
#pragma once

#include <cstdint>

#include "engine/core/numeric.h"
#include "engine/core/types.h"
#include "engine/raster/reciprocal/raster_common.h"
#include "engine/render/clip.h"
#include "engine/render/gather.h"
#include "engine/render/lighting.h"
#include "engine/render/render_context.h"
#include "engine/render/render_method.h"
#include "engine/render/shade_tables.h"
#include "engine/scene/render_info.h"

namespace vxe::reciprocal {

// What the entry hands to its family: the operation, and for Remap the row
// to store in remapRow, for a Light draw on one fog level that level (null
// when the context's table is used as it is).
struct DrawChoice {
  PixelOp op;
  const uint8_t* remapRow;
  const uint8_t* fogLevel;
};

constexpr float kNoLookupLight = 15.0f / 16.0f;
constexpr float kFirstFogBand = 1.0f / 16.0f;

// The light band of a flat light below 15/16; a light below 0 (nothing
// bounds brightness or ambient from below) uses band 0, so the row stays
// inside the table.
inline int32_t FlatLightBand(float light) {
  if (!(light > 0.0f)) return 0;
  const int32_t band = TruncToInt32(16.0f * light);
  return band < 0 ? 0 : (band > 15 ? 15 : band);
}

template <uint32_t kMethod>
float MethodLight(const RenderContext* context, const RenderInfo* info) {
  constexpr uint32_t source = RenderMethodLight(kMethod);
  if constexpr (source == kLightConstant) return info->brightness;
  if constexpr (source == kLightAmbient) return context->ambient;
  if constexpr (source == kLightScaledAmbient) return info->scaledAmbient * context->ambient;
  if constexpr (source == kLightFull) return 1.0f;
  return 0.0f;
}

inline bool RegionPolygonUsable(const RenderContext* context, const IndexedPolygon* polygon) {
  return polygon != nullptr && context->viewVertices != nullptr &&
         _vxePolygonIndicesBelow(polygon, context->viewVertexCapacity);
}

template <uint32_t kMethod, bool kFog, bool kRegion, typename Family>
int32_t DrawFlat(RenderContext* context, IndexedPolygon* polygon, int32_t n, RenderInfo* info) {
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
    const float f = _vxePolygonFogLevel(context, count, vertices);
    if (!(f < kFirstFogBand)) fogBand = TruncToInt32(16.0f * f);
    if (fogBand < 0 || fogBand > 15) fogBand = 0;
  }
  int32_t lightBand;
  if constexpr (RenderMethodLight(kMethod) == kLightZeroIntensity) {
    lightBand = 0;
  } else {
    const float light = MethodLight<kMethod>(context, info);
    if (light >= kNoLookupLight) {
      if (fogBand == 0) return Family::Draw(context, vertices, count, info, {PixelOp::kCopy, nullptr, nullptr});
      lightBand = 15;
    } else {
      lightBand = FlatLightBand(light);
    }
  }
  if (context->table == nullptr) return kErrNoPenArrayTable;
  const uint8_t* row = context->table + fogBand * kShadeTableSize + lightBand * kShadeColumns;
  return Family::Draw(context, vertices, count, info, {PixelOp::kRemap, row, nullptr});
}

template <uint32_t kMethod, bool kFog, bool kRegion, typename Family>
int32_t DrawGouraud(RenderContext* context, IndexedPolygon* polygon, int32_t n,
                    RenderInfo* info) {
  constexpr bool kVertexNormals = RenderMethodShading(kMethod) == kShadingGouraud2;
  const float base = MethodLight<kMethod>(context, info);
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
  const uint8_t* fogLevel = nullptr;
  const uint8_t* row = nullptr;
  int32_t count;
  if constexpr (kFog) {
    count = headlight && kVertexNormals
                ? _vxeClipPolyLitFogNormal(context, n, &vertices, &fogLevel, &row)
                : _vxeClipPolyLitFog(context, n, &vertices, &fogLevel, &row);
  } else {
    count = headlight && kVertexNormals ? _vxeClipPolyLitNormal(context, n, &vertices, &row)
                                        : _vxeClipPolyLit(context, n, &vertices, &row);
  }
  if (count <= 0) return count;

  if (headlight) {
    // The headlight services work on the first clip buffer.
    _vxeClipResultToFirstBuffer(context, vertices);
    vertices = context->clipVertices;
    if constexpr (kVertexNormals) {
      _vxeHeadlightVerticesSmooth(context, count);
    } else {
      const float normal[3] = {polygon->normal.x, polygon->normal.y, polygon->normal.z};
      _vxeHeadlightVerticesFlat(context, count, normal);
    }
  }
  if (context->table == nullptr) return kErrNoPenArrayTable;
  if (row != nullptr)
    return Family::Draw(context, vertices, count, info, {PixelOp::kRemap, row, nullptr});
  if constexpr (kFog) {
    if (fogLevel == nullptr)
      return Family::Draw(context, vertices, count, info, {PixelOp::kLightFog, nullptr, nullptr});
    return Family::Draw(context, vertices, count, info, {PixelOp::kLight, nullptr, fogLevel});
  }
  return Family::Draw(context, vertices, count, info, {PixelOp::kLight, nullptr, nullptr});
}

template <uint32_t kMethod, bool kFog, bool kRegion, typename Family>
int32_t DrawTextured(RenderContext* context, IndexedPolygon* polygon, int32_t n,
                     RenderInfo* info) {
  if constexpr (RenderMethodShading(kMethod) == kShadingFlat) {
    return DrawFlat<kMethod, kFog, kRegion, Family>(context, polygon, n, info);
  } else {
    return DrawGouraud<kMethod, kFog, kRegion, Family>(context, polygon, n, info);
  }
}

// Stores the choice's row and runs one rasterizer call, with the context's
// table pointed at the chosen fog level for the call and restored after it.
template <typename Call>
int32_t RunChoice(RenderContext* context, RenderInfo* info, const DrawChoice& choice,
                  Call&& call) {
  if (choice.op == PixelOp::kRemap) info->remapRow = choice.remapRow;
  if (choice.fogLevel == nullptr) return call(choice.op);
  const uint8_t* table = context->table;
  context->table = choice.fogLevel;
  const int32_t r = call(choice.op);
  context->table = table;
  return r;
}

}  // namespace vxe::reciprocal
