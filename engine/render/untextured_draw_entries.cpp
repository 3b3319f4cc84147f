/*
 * Defines the untextured draw entries: for each method in VXE_UNTEXTURED_METHODS, a region entry
 * and a sprite entry, each with and without fog, all instances of Draw. Draw chooses flat or
 * Gouraud drawing at compile time from the method's shading bits. The flat path gathers region
 * vertices, clips them, picks a fog level, looks up one colour and fills or outlines the polygon.
 * The Gouraud path lights the vertices, clips them with their lighting, adds the headlight to
 * region polygons and then picks a fill. _vxeFillUntexturedDrawEntries stores the four entries of
 * each method in the draw table.
 */
#include "engine/render/untextured_draw_entries.h"

#include "engine/core/numeric.h"
#include "engine/core/types.h"
#include "engine/render/clip.h"
#include "engine/render/draw_tables.h"
#include "engine/render/gather.h"
#include "engine/render/lighting.h"
#include "engine/render/render_context.h"
#include "engine/render/render_method.h"
#include "engine/render/shade_tables.h"
#include "engine/render/untextured_fill.h"
#include "engine/scene/render_info.h"

namespace vxe {

namespace {

// Fog below one band (1/16) leaves the polygon unfogged.
constexpr float kOneBand = 1.0f / 16.0f;
constexpr float kNoLookupLight = 15.0f / 16.0f;
constexpr int32_t kIdentityRow = kShadeRows - 1;

// Shade row of a flat light value: floor(16 L) below 15/16; -1 when L needs
// no lookup. Lights below 0 use row 0 (there are no rows below it).
int32_t RowOfLight(float light) {
  // Written with negated tests, so NaN also gives -1. Examples: L = 0.5 gives row 8; L = 0.95
  // gives -1 (the pen is used as it is); L = -0.2 gives row 0.
  if (!(light < kNoLookupLight)) return -1;
  if (!(light > 0.0f)) return 0;
  return TruncToInt32(16.0f * light);
}

// Constant and ambient light are used as they are. Every other source takes the scaled-ambient
// product, capped at kMaxLightLevel.
template <uint32_t kMethod>
float FlatLight(const RenderContext* context, const RenderInfo* info) {
  constexpr uint32_t source = RenderMethodLight(kMethod);
  if constexpr (source == kLightConstant) return info->brightness;
  if constexpr (source == kLightAmbient) return context->ambient;
  const float scaled = info->scaledAmbient * context->ambient;
  return scaled > kMaxLightLevel ? kMaxLightLevel : scaled;
}

// Unlike FlatLight, the scaled product is not capped here, and any other light source gives 0. The
// per-vertex lighting functions start from this value.
template <uint32_t kMethod>
float BaseLight(const RenderContext* context, const RenderInfo* info) {
  constexpr uint32_t source = RenderMethodLight(kMethod);
  if constexpr (source == kLightConstant) return info->brightness;
  if constexpr (source == kLightAmbient) return context->ambient;
  if constexpr (source == kLightScaledAmbient) return info->scaledAmbient * context->ambient;
  return 0.0f;
}

// The final colour of a flat polygon. fogLevel is 0 without fog (or below the
// first fog band). -1 when the table is needed and missing.
template <uint32_t kMethod>
int32_t FlatColour(const RenderContext* context, const RenderInfo* info, int32_t fogLevel) {
  constexpr uint32_t source = RenderMethodLight(kMethod);
  const uint8_t c = static_cast<uint8_t>(info->pen);
  const uint8_t* table = context->table;
  int32_t row;
  if constexpr (source == kLightFull) {
    if (fogLevel == 0) return c;
    row = kIdentityRow;
  } else if constexpr (source == kLightZeroIntensity) {
    row = 0;
  } else {
    row = RowOfLight(FlatLight<kMethod>(context, info));
    if (row < 0) {
      if (fogLevel == 0) return c;
      row = kIdentityRow;
    }
  }
  if (table == nullptr) return -1;
  return table[fogLevel * kShadeTableSize + row * kShadeColumns + c];
}

// Region entries take the polygon's corners from the view vertices.
bool RegionPolygonUsable(const RenderContext* context, const IndexedPolygon* polygon) {
  // Every index of the polygon must lie below viewVertexCapacity before any corner is read.
  return context->viewVertices != nullptr &&
         _vxePolygonIndicesBelow(polygon, context->viewVertexCapacity);
}

template <uint32_t kMethod, bool kFog, bool kRegion>
int32_t DrawFlat(RenderContext* context, IndexedPolygon* polygon, int32_t n, RenderInfo* info) {
  // Region entries take n from the polygon once its corners are gathered; sprite entries use the
  // vertexCount their caller passed.
  if constexpr (kRegion) {
    if (!RegionPolygonUsable(context, polygon)) return kErrGeneral;
    const int32_t gathered = _vxeGatherPolyVertices(context, context->viewVertices, polygon);
    if (gathered < 0) return gathered;
    n = polygon->vertexCount;
  }
  ClipVertex* vertices = nullptr;
  const int32_t count = _vxeClipPoly(context, n, &vertices);
  // 0 means the polygon was clipped away entirely; a negative clipper code is passed up unchanged.
  if (count <= 0) return count;

  int32_t fogLevel = 0;
  if constexpr (kFog) {
    const float fog = _vxePolygonFogLevel(context, count, vertices);
    // fog 0.4 gives level 6. A level outside [0, kFogLevels) falls back to 0, so that polygon is
    // drawn without fog instead of at the last level.
    if (!(fog < kOneBand)) fogLevel = TruncToInt32(16.0f * fog);
    if (fogLevel < 0 || fogLevel >= kFogLevels) fogLevel = 0;
  }
  const int32_t colour = FlatColour<kMethod>(context, info, fogLevel);
  // A missing table is the only way FlatColour fails.
  if (colour < 0) return kErrNoPenArrayTable;

  const int32_t drawn =
      RenderMethodFill(kMethod) == kFillWireframe
          ? _vxeRasterWireframe(context, vertices, count, static_cast<uint8_t>(colour))
          : _vxeRasterSolidFill(context, vertices, count, static_cast<uint8_t>(colour));
  // A successful draw returns the clipped vertex count, not 1.
  return drawn < 0 ? drawn : count;
}

template <uint32_t kMethod, bool kFog, bool kRegion>
int32_t DrawGouraud(RenderContext* context, IndexedPolygon* polygon, int32_t n,
                    RenderInfo* info) {
  // Gouraud2 lights each vertex from its own normal (the Smooth functions); the other Gouraud mode
  // uses one face normal for the polygon.
  constexpr bool kVertexNormals = RenderMethodShading(kMethod) == kShadingGouraud2;
  const float base = BaseLight<kMethod>(context, info);
  int32_t lit;
  if constexpr (kRegion) {
    if (!RegionPolygonUsable(context, polygon) || polygon->vertices == nullptr) return kErrGeneral;
    n = polygon->vertexCount;
    // Region polygons are lit from the view vertices through the polygon's vertex list. Sprite
    // polygons light the n vertices already gathered, with context->faceNormal as the face normal.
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
    // Along with the vertices, the clipper can hand back a fog slice and a single shade row. The
    // normal-carrying variants are needed only when a headlight will later read the per-vertex
    // normals.
    count = headlight && kVertexNormals
                ? _vxeClipPolyLitFogNormal(context, n, &vertices, &fogSlice, &row)
                : _vxeClipPolyLitFog(context, n, &vertices, &fogSlice, &row);
  } else {
    count = headlight && kVertexNormals ? _vxeClipPolyLitNormal(context, n, &vertices, &row)
                                        : _vxeClipPolyLit(context, n, &vertices, &row);
  }
  if (count <= 0) return count;

  if (headlight) {
    // The headlight services work on clipVertices.
    _vxeClipResultToFirstBuffer(context, vertices);
    vertices = context->clipVertices;
    if constexpr (kVertexNormals) {
      _vxeHeadlightVerticesSmooth(context, count);
    } else {
      // polygon is not null here: headlight is only true for region entries.
      const float normal[3] = {polygon->normal.x, polygon->normal.y, polygon->normal.z};
      _vxeHeadlightVerticesFlat(context, count, normal);
    }
  }

  const uint8_t c = static_cast<uint8_t>(info->pen);
  int32_t drawn;
  // Choosing the fill: a single row means one flat fill in row[c]. With fog but no slice, the
  // light-and-fog fill is used. With a slice, the plain light fill runs with context->table
  // pointed at that slice, and the table is restored afterwards so later polygons see the full
  // table again.
  if (row != nullptr) {
    // One light band (and, fogged, one fog level): one shade row serves.
    drawn = _vxeRasterSolidFill(context, vertices, count, row[c]);
  } else if (kFog && fogSlice == nullptr) {
    drawn = _vxeRasterSolidFillLightFog(context, vertices, count, c);
  } else if (kFog) {
    const uint8_t* table = context->table;
    context->table = fogSlice;
    drawn = _vxeRasterSolidFillLight(context, vertices, count, c);
    context->table = table;
  } else {
    drawn = _vxeRasterSolidFillLight(context, vertices, count, c);
  }
  return drawn < 0 ? drawn : count;
}

template <uint32_t kMethod, bool kFog, bool kRegion>
int32_t Draw(RenderContext* context, IndexedPolygon* polygon, int32_t n, RenderInfo* info) {
  // Selected at compile time, so each entry contains only one of the two paths.
  if constexpr (RenderMethodShading(kMethod) == kShadingFlat) {
    return DrawFlat<kMethod, kFog, kRegion>(context, polygon, n, info);
  } else {
    return DrawGouraud<kMethod, kFog, kRegion>(context, polygon, n, info);
  }
}

}  // namespace

// Region entries pass n = 0 because DrawFlat and DrawGouraud take the count from the polygon
// itself.
#define VXE_DEFINE_UNTEXTURED_ENTRIES(name, method)                                            \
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
VXE_UNTEXTURED_METHODS(VXE_DEFINE_UNTEXTURED_ENTRIES)
#undef VXE_DEFINE_UNTEXTURED_ENTRIES

void _vxeFillUntexturedDrawEntries() {
// Each method gets its entries in the order region, sprite, region with fog, sprite with fog.
#define VXE_STORE_UNTEXTURED_ENTRIES(name, method)                                  \
  _vxeSetDrawEntries(method, {_vxeDrawRegionPoly##name, _vxeDrawSpritePoly##name, \
                              _vxeDrawRegionPolyFog##name, _vxeDrawSpritePolyFog##name});
  VXE_UNTEXTURED_METHODS(VXE_STORE_UNTEXTURED_ENTRIES)
#undef VXE_STORE_UNTEXTURED_ENTRIES
}

}  // namespace vxe
