// The render-method dispatch tables. Engine start fills them once; the world
// walk and the sprite painters draw a polygon by calling the entry of the
// active table at the polygon's method. One entry does the whole job for its
// method: gathering, lighting, clipping, fog, set-up and rasterizing.
//
// Each family of draw entries fills its own methods through a filler below,
// defined in the family's own source; _vxeInitDrawTables calls them all.
#pragma once

#include <cstdint>

#include "engine/draw/render_method.h"

namespace vxe {

struct RenderContext;
struct IndexedPolygon;
struct RenderInfo;

// Region entry: the polygon's vertices are gathered by the entry itself from
// the render context's camera-space vertex array, by the polygon's index list.
using RegionDrawEntry = int32_t (*)(RenderContext* context, IndexedPolygon* polygon,
                                    RenderInfo* info);
// Sprite entry: the painter has put `vertexCount` camera-space vertices into
// the first clip-vertex buffer, their world-space twins into the third, and
// the face normal into the render context.
using SpriteDrawEntry = int32_t (*)(RenderContext* context, int32_t vertexCount, RenderInfo* info);
// Every entry returns the vertex count drawn after clipping (3 or more), 0
// when the polygon was culled, or a negative code when a buffer could not
// grow or a rasterizer failed. An entry leaves the render context's table
// pointers as it found them.

// The four tables, slots 0 to kDrawTableSize - 1. Only the methods for which
// _vxeRenderMethodHasDrawEntry holds are filled; every other slot is null and
// is never called (a user method can name one; its caller skips the polygon).
extern RegionDrawEntry DrawTableRegion[kDrawTableSize];     // region polygons, no fog
extern SpriteDrawEntry DrawTableSprite[kDrawTableSize];     // sprite polygons, no fog
extern RegionDrawEntry DrawTableRegionFog[kDrawTableSize];  // region polygons, fogged
extern SpriteDrawEntry DrawTableSpriteFog[kDrawTableSize];  // sprite polygons, fogged

// Clears the four tables and has every family store its entries; returns 1.
// Called by engine start; a second call rebuilds the same tables.
int32_t _vxeInitDrawTables();

// The entries of method 0 (TRANSPARENT): they draw nothing and return 1.
int32_t _vxeDrawNone(RenderContext* context, IndexedPolygon* polygon, RenderInfo* info);
int32_t _vxeDrawNoneSprite(RenderContext* context, int32_t vertexCount, RenderInfo* info);

// The four entries of one method, one per table.
struct DrawEntrySet {
  RegionDrawEntry region;
  SpriteDrawEntry sprite;
  RegionDrawEntry regionFog;
  SpriteDrawEntry spriteFog;
};

// Stores a method's four entries; for the families' fillers only. 0, or
// kErrGeneral (nothing stored) for a method without draw entries or a null
// entry, so that the empty slots stay empty.
int32_t _vxeSetDrawEntries(uint32_t method, const DrawEntrySet& entries);

// The families' fillers, each storing the four entries of every method of its
// texture method through _vxeSetDrawEntries.
void _vxeFillUntexturedDrawEntries();  // texture method 0: flat, Gouraud and wire-frame fills
void _vxeFillTexture1DrawEntries();    // exact divide per pixel
void _vxeFillTexture2DrawEntries();    // reciprocal table in runs
void _vxeFillTexture3DrawEntries();    // lines of constant depth
void _vxeFillTexture4DrawEntries();    // affine
void _vxeFillTexture5DrawEntries();    // perspective divided every 16 pixels

}  // namespace vxe
