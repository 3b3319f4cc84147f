// The one pattern every draw entry follows, untextured or textured: take the
// light source from the method's light bits, prepare the vertices (gather a
// region polygon, or light it for Gouraud methods), clip them by the view
// pyramid, add the headlight to region Gouraud polygons, decide fog and the
// pixel operation, and hand the clipped polygon to the family that draws it.
//
// What differs between families is given by a family type, a template over
// the render method:
//   static constexpr bool kTexelCoordinates;
//       the vertices carry u, v: they are gathered, lit and clipped with them
//   static int32_t Draw(RenderContext*, ClipVertex* vertices, int32_t count,
//                       RenderInfo*, const DrawChoice&);
//       draws the clipped polygon as chosen; a negative code ends the entry
//       with that code, any other result counts as drawn
// The entry returns the clipped count when the polygon reached Draw, 0 when
// clipping left nothing, or the negative code of a step.
//
// The draw entries compare the light and fog thresholds thus: CONSTANT and
// AMBIENT lights and the fog level by their bit patterns read as signed
// integers, the SCALEDAMBIENT product as a number
// (the same for every value of 0 or more). A band is trunc(16 x value) held
// to 0..15, so a light below 0 (nothing bounds brightness or ambient from
// below) or a NaN takes band 0 and every row stays inside the table.
#pragma once

#include <bit>
#include <cstdint>

#include "engine/core/numeric.h"
#include "engine/core/types.h"
#include "engine/draw/clip.h"
#include "engine/draw/draw_entries.h"
#include "engine/draw/draw_tables.h"
#include "engine/draw/gather.h"
#include "engine/draw/lighting.h"
#include "engine/draw/render_context.h"
#include "engine/draw/render_method.h"
#include "engine/draw/shade_tables.h"
#include "engine/scene/render_info.h"

namespace vxe::drawentry {

// What the pattern hands to the family: the operation; for Remap the shade
// row (to store in remapRow, or to take the colour from); for a Light draw
// on one fog level that level, which serves as the table for the call (null:
// the context's table as it is).
struct DrawChoice {
  PixelOp op;
  const uint8_t* remapRow;
  const uint8_t* fogLevel;
};

constexpr float kNoLookupLight = 15.0f / 16.0f;
constexpr float kFirstFogBand = 1.0f / 16.0f;
constexpr int32_t kFullLightBand = kShadeRows - 1;

inline int32_t SignedBits(float x) { return std::bit_cast<int32_t>(x); }

// trunc(16 x value) held to the 16 bands; below 0 and NaN give band 0.
inline int32_t BandOf(float value) {
  const int32_t band = TruncToInt32(16.0f * value);
  if (band < 0) return 0;
  return band > kFullLightBand ? kFullLightBand : band;
}

// The fog band of a flat polygon's fog level: 0 below 1/16.
inline int32_t FogBandOf(float fog) {
  return SignedBits(fog) >= SignedBits(kFirstFogBand) ? BandOf(fog) : 0;
}

// The light source of the method: the flat light, or the base light of a
// Gouraud method (whose methods without a light word have zero intensity).
template <uint32_t kMethod>
float MethodLight(const RenderContext* context, const RenderInfo* info) {
  constexpr uint32_t source = RenderMethodLight(kMethod);
  if constexpr (source == kLightConstant) return info->brightness;
  if constexpr (source == kLightAmbient) return context->ambient;
  if constexpr (source == kLightScaledAmbient) return info->scaledAmbient * context->ambient;
  if constexpr (source == kLightFull) return 1.0f;
  return 0.0f;
}

// A flat polygon's light: full (no lookup) or the band of its shade row.
struct FlatLight {
  bool full;
  int32_t band;
};

template <uint32_t kMethod>
FlatLight FlatLightOf(const RenderContext* context, const RenderInfo* info) {
  constexpr uint32_t source = RenderMethodLight(kMethod);
  if constexpr (source == kLightFull) {
    return {true, kFullLightBand};
  } else if constexpr (source == kLightZeroIntensity) {
    return {false, 0};
  } else {
    const float light = MethodLight<kMethod>(context, info);
    const bool full = source == kLightScaledAmbient
                          ? light >= kNoLookupLight
                          : SignedBits(light) >= SignedBits(kNoLookupLight);
    return {full, full ? kFullLightBand : BandOf(light)};
  }
}

// Region entries take the polygon's corners from the view vertices.
inline bool RegionPolygonUsable(const RenderContext* context, const IndexedPolygon* polygon) {
  return polygon != nullptr && context->viewVertices != nullptr &&
         _vxePolygonIndicesBelow(polygon, context->viewVertexCapacity);
}

// Runs call() with the context's table pointed at fogLevel (when there is
// one), putting the table back whatever the call returns.
template <typename Call>
int32_t OnFogLevel(RenderContext* context, const uint8_t* fogLevel, Call&& call) {
  if (fogLevel == nullptr) return call();
  const uint8_t* table = context->table;
  context->table = fogLevel;
  const int32_t r = call();
  context->table = table;
  return r;
}

// The textured families' way to run a choice: a Remap row is stored in the
// render info (where the Remap rasterizers read it, and where it stays), then
// call(op) runs on the chosen fog level.
template <typename Call>
int32_t RunChoice(RenderContext* context, RenderInfo* info, const DrawChoice& choice, Call&& call) {
  if (choice.op == PixelOp::kRemap) info->remapRow = choice.remapRow;
  return OnFogLevel(context, choice.fogLevel, [&] { return call(choice.op); });
}

// The four rasterizers of one kind, by pixel operation.
template <typename Raster>
struct RasterSet {
  Raster copy, remap, light, lightFog;
  constexpr Raster operator[](PixelOp op) const {
    switch (op) {
      case PixelOp::kCopy: return copy;
      case PixelOp::kRemap: return remap;
      case PixelOp::kLight: return light;
      case PixelOp::kLightFog: break;
    }
    return lightFog;
  }
};

// A family's rasterizers of both kinds: opaque, and colour-keyed for the
// methods with the colour-key bit.
template <typename Raster>
struct RasterKinds {
  RasterSet<Raster> opaque, keyed;
  constexpr RasterSet<Raster> Of(uint32_t method) const {
    return RenderMethodColorKeyed(method) ? keyed : opaque;
  }
};

template <typename Raster>
constexpr RasterKinds<Raster> RasterKindsOf(Raster copy, Raster remap, Raster light,
                                            Raster lightFog, Raster keyedCopy, Raster keyedRemap,
                                            Raster keyedLight, Raster keyedLightFog) {
  return {{copy, remap, light, lightFog}, {keyedCopy, keyedRemap, keyedLight, keyedLightFog}};
}

// A textured family whose rasterizers take the clipped vertices themselves:
// those of the method's kind in kKinds (a RasterKinds).
template <const auto& kKinds, uint32_t kMethod, bool kUV>
struct ClippedVertexFamily {
  static constexpr bool kTexelCoordinates = kUV;
  static constexpr auto kRasters = kKinds.Of(kMethod);
  static int32_t Draw(RenderContext* context, ClipVertex* vertices, int32_t count, RenderInfo* info,
                      const DrawChoice& choice) {
    return RunChoice(context, info, choice,
                     [&](PixelOp op) { return kRasters[op](context, vertices, count, info); });
  }
};

// A polygon without u, v pairs samples texel (0, 0) at every vertex.
inline void ClearUV(RenderContext* context, int32_t n) {
  for (int32_t k = 0; k < n; ++k) {
    context->clipVertices[k].u = 0.0f;
    context->clipVertices[k].v = 0.0f;
  }
}

// Vertex preparation of a flat polygon: region polygons are gathered from the
// view vertices, sprite polygons are in the clip buffer already (with their
// u, v in the lighting buffer).
template <bool kUV, bool kRegion>
int32_t PrepareFlat(RenderContext* context, const IndexedPolygon* polygon, int32_t n,
                    const RenderInfo* info) {
  if constexpr (!kRegion) {
    if constexpr (kUV) return _vxeGatherPolyUV(context, n);
    return 1;
  } else if constexpr (kUV) {
    if (info->uvs != nullptr) {
      return _vxeGatherPolyVerticesUV(context, context->viewVertices, polygon, info->uvs);
    }
    const int32_t gathered = _vxeGatherPolyVertices(context, context->viewVertices, polygon);
    if (gathered >= 0) ClearUV(context, polygon->vertexCount);
    return gathered;
  } else {
    return _vxeGatherPolyVertices(context, context->viewVertices, polygon);
  }
}

// Vertex preparation of a Gouraud polygon: every vertex lit from the base
// light, by the face normal or by per-vertex normals.
template <bool kUV, bool kRegion, bool kVertexNormals>
int32_t PrepareLit(RenderContext* context, const IndexedPolygon* polygon, int32_t n,
                   const RenderInfo* info, float base) {
  if constexpr (!kRegion) {
    if constexpr (kUV) {
      return kVertexNormals ? _vxeLightGatheredVerticesSmoothUV(context, n, base)
                            : _vxeLightGatheredVerticesUV(context, n, context->faceNormal, base);
    } else {
      return kVertexNormals ? _vxeLightGatheredVerticesSmooth(context, n, base)
                            : _vxeLightGatheredVertices(context, n, context->faceNormal, base);
    }
  } else {
    const Vector3* view = context->viewVertices;
    if (kUV && info->uvs != nullptr) {
      return kVertexNormals ? _vxeLightPolyVerticesSmoothUV(context, view, polygon->vertices,
                                                            polygon, info->uvs, base)
                            : _vxeLightPolyVerticesUV(context, view, polygon->vertices, polygon,
                                                      info->uvs, base);
    }
    const int32_t lit =
        kVertexNormals
            ? _vxeLightPolyVerticesSmooth(context, view, polygon->vertices, polygon, base)
            : _vxeLightPolyVertices(context, view, polygon->vertices, polygon, base);
    if (kUV && lit >= 0) ClearUV(context, polygon->vertexCount);
    return lit;
  }
}

// The lit clip of the family's vertices; with normals carried when the
// headlight will light the clipped vertices by them.
template <bool kFog, bool kUV>
int32_t ClipLit(RenderContext* context, int32_t n, bool withNormals, ClipVertex** out,
                const uint8_t** fogLevel, const uint8_t** row) {
  if constexpr (kFog) {
    if constexpr (kUV) {
      return withNormals ? _vxeClipPolyLitFogNormalUV(context, n, out, fogLevel, row)
                         : _vxeClipPolyLitFogUV(context, n, out, fogLevel, row);
    } else {
      return withNormals ? _vxeClipPolyLitFogNormal(context, n, out, fogLevel, row)
                         : _vxeClipPolyLitFog(context, n, out, fogLevel, row);
    }
  } else if constexpr (kUV) {
    return withNormals ? _vxeClipPolyLitNormalUV(context, n, out, row)
                       : _vxeClipPolyLitUV(context, n, out, row);
  } else {
    return withNormals ? _vxeClipPolyLitNormal(context, n, out, row)
                       : _vxeClipPolyLit(context, n, out, row);
  }
}

inline int32_t Drawn(int32_t result, int32_t count) { return result < 0 ? result : count; }

template <uint32_t kMethod, bool kFog, bool kRegion, typename Family>
int32_t DrawFlat(RenderContext* context, IndexedPolygon* polygon, int32_t n, RenderInfo* info) {
  constexpr bool kUV = Family::kTexelCoordinates;
  if constexpr (kRegion) {
    if (!RegionPolygonUsable(context, polygon)) return kErrGeneral;
    n = polygon->vertexCount;
  }
  const int32_t prepared = PrepareFlat<kUV, kRegion>(context, polygon, n, info);
  if (prepared < 0) return prepared;

  ClipVertex* vertices = nullptr;
  const int32_t count =
      kUV ? _vxeClipPolyUV(context, n, &vertices) : _vxeClipPoly(context, n, &vertices);
  if (count <= 0) return count;

  int32_t fogBand = 0;
  if constexpr (kFog) fogBand = FogBandOf(_vxePolygonFogLevel(context, count, vertices));
  const FlatLight light = FlatLightOf<kMethod>(context, info);
  if (light.full && fogBand == 0) {
    return Drawn(Family::Draw(context, vertices, count, info, {PixelOp::kCopy, nullptr, nullptr}),
                 count);
  }
  if (context->table == nullptr) return kErrNoPenArrayTable;
  const uint8_t* row = context->table + static_cast<int64_t>(fogBand) * kShadeTableSize +
                       static_cast<int64_t>(light.band) * kShadeColumns;
  return Drawn(Family::Draw(context, vertices, count, info, {PixelOp::kRemap, row, nullptr}),
               count);
}

template <uint32_t kMethod, bool kFog, bool kRegion, typename Family>
int32_t DrawGouraud(RenderContext* context, IndexedPolygon* polygon, int32_t n, RenderInfo* info) {
  constexpr bool kUV = Family::kTexelCoordinates;
  constexpr bool kVertexNormals = RenderMethodShading(kMethod) == kShadingGouraud2;
  if constexpr (kRegion) {
    if (!RegionPolygonUsable(context, polygon) || polygon->vertices == nullptr) return kErrGeneral;
    n = polygon->vertexCount;
  }
  const int32_t lit = PrepareLit<kUV, kRegion, kVertexNormals>(context, polygon, n, info,
                                                               MethodLight<kMethod>(context, info));
  if (lit < 0) return lit;

  // Region polygons get the headlight after clipping (the sprite lighting
  // services have added it before); with vertex normals the clipper then
  // carries the normals into the vertices it makes. The row and fog level the
  // clip found stand, headlight or not.
  const bool headlight = kRegion && context->headlightIntensity > 0.0f;
  ClipVertex* vertices = nullptr;
  const uint8_t* fogLevel = nullptr;
  const uint8_t* row = nullptr;
  const int32_t count =
      ClipLit<kFog, kUV>(context, n, headlight && kVertexNormals, &vertices, &fogLevel, &row);
  if (count <= 0) return count;

  if (headlight) {
    // The headlight services work on the first clip buffer.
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

  // A row or a fog level implies the table; Light and LightFog read it.
  if (context->table == nullptr) return kErrNoPenArrayTable;
  DrawChoice choice{PixelOp::kLight, nullptr, nullptr};
  if (row != nullptr) {
    choice = {PixelOp::kRemap, row, nullptr};
  } else if (kFog && fogLevel == nullptr) {
    choice = {PixelOp::kLightFog, nullptr, nullptr};
  } else {
    choice.fogLevel = fogLevel;
  }
  return Drawn(Family::Draw(context, vertices, count, info, choice), count);
}

// The entry of method kMethod in one of the four draw tables.
template <uint32_t kMethod, bool kFog, bool kRegion, typename Family>
int32_t DrawEntry(RenderContext* context, IndexedPolygon* polygon, int32_t n, RenderInfo* info) {
  if constexpr (RenderMethodShading(kMethod) == kShadingFlat) {
    return DrawFlat<kMethod, kFog, kRegion, Family>(context, polygon, n, info);
  } else {
    return DrawGouraud<kMethod, kFog, kRegion, Family>(context, polygon, n, info);
  }
}

}  // namespace vxe::drawentry

// The eight rasterizers of a family named _vxeRaster<stem><Op> and
// _vxeRasterTrans<stem><Op>, as a RasterKinds.
#define VXE_RASTER_KINDS(stem)                                                             \
  vxe::drawentry::RasterKindsOf(_vxeRaster##stem##Copy, _vxeRaster##stem##Remap,           \
                                _vxeRaster##stem##Light, _vxeRaster##stem##LightFog,       \
                                _vxeRasterTrans##stem##Copy, _vxeRasterTrans##stem##Remap, \
                                _vxeRasterTrans##stem##Light, _vxeRasterTrans##stem##LightFog)

// The four named entries of one method (name: the keyword in mixed case),
// each a real function in its table's slot, serving the pattern with the
// translation unit's family template DrawFamily<method>. Used inside
// namespace vxe, with the family's declarations (VXE_DECLARE_DRAW_ENTRIES,
// draw_entries.h) in view.
#define VXE_DEFINE_DRAW_ENTRIES(name, method)       \
  VXE_DEFINE_DRAW_ENTRY_PAIR(name, method, false, ) \
  VXE_DEFINE_DRAW_ENTRY_PAIR(name, method, true, Fog)
// The region and the sprite entry of one method in the plain or (fog:
// true, Fog: the word) the fogged tables.
#define VXE_DEFINE_DRAW_ENTRY_PAIR(name, method, fog, Fog)                                         \
  int32_t _vxeDrawRegionPoly##Fog##name(RenderContext* context, IndexedPolygon* polygon,           \
                                        RenderInfo* info) {                                        \
    return drawentry::DrawEntry<method, fog, true, DrawFamily<method>>(context, polygon, 0, info); \
  }                                                                                                \
  int32_t _vxeDrawSpritePoly##Fog##name(RenderContext* context, int32_t vertexCount,               \
                                        RenderInfo* info) {                                        \
    return drawentry::DrawEntry<method, fog, false, DrawFamily<method>>(context, nullptr,          \
                                                                        vertexCount, info);        \
  }

// Stores the four entries of one method in their slots (inside a table
// filler of namespace vxe).
#define VXE_STORE_DRAW_ENTRIES(name, method)                                      \
  _vxeSetDrawEntries(method, {_vxeDrawRegionPoly##name, _vxeDrawSpritePoly##name, \
                              _vxeDrawRegionPolyFog##name, _vxeDrawSpritePolyFog##name});

// The entries of every method of `methods` (a list X(name, method)) and
// `filler`, the function that stores them in the draw tables.
#define VXE_DEFINE_DRAW_TABLE_FILLER(filler, methods) \
  methods(VXE_DEFINE_DRAW_ENTRIES) void filler() { methods(VXE_STORE_DRAW_ENTRIES) }
