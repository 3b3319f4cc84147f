// How draw entries are named and declared. Every method with draw entries has
// four, one per draw table: _vxeDraw, Region or Sprite, Poly, Fog for the
// fogged tables, then the method's keyword in mixed case. Region entries take
// (context, the IndexedPolygon part of a RegionPolygon, its RenderInfo);
// sprite entries (context, count of vertices already in the clip buffer,
// RenderInfo). Each family's header lists its methods as X(name, method) and
// declares their entries with VXE_DECLARE_DRAW_ENTRIES.
#pragma once

#include <cstdint>

namespace vxe {

struct RenderContext;
struct IndexedPolygon;
struct RenderInfo;

namespace drawentry {

// The four pixel operations an entry chooses between (the textured
// rasterizers' kinds; the untextured fills have their counterparts: flat
// colour, shaded colour, Light and LightFog).
enum class PixelOp { kCopy, kRemap, kLight, kLightFog };

}  // namespace drawentry

}  // namespace vxe

// Declares the four entries of one method (inside namespace vxe).
#define VXE_DECLARE_DRAW_ENTRIES(name, method)                                                     \
  int32_t _vxeDrawRegionPoly##name(RenderContext* context, IndexedPolygon* polygon,                \
                                   RenderInfo* info);                                              \
  int32_t _vxeDrawSpritePoly##name(RenderContext* context, int32_t vertexCount, RenderInfo* info); \
  int32_t _vxeDrawRegionPolyFog##name(RenderContext* context, IndexedPolygon* polygon,             \
                                      RenderInfo* info);                                           \
  int32_t _vxeDrawSpritePolyFog##name(RenderContext* context, int32_t vertexCount,                 \
                                      RenderInfo* info);
