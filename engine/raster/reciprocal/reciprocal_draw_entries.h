// The draw entries of the reciprocal-table texture method: the 12 opaque
// TEXTURE2 methods and the 13 colour-keyed TRANSTEXTURE2 methods, one entry
// per draw table: 100 entries. Each gathers (region entries) or lights
// (Gouraud) the polygon's vertices, clips them by the view pyramid, decides
// fog and light, chooses one of the four rasterizers of its kind (Copy,
// Remap with a shade row it stores in the render info's remapRow, Light,
// LightFog) and calls it. Engine start stores them through
// _vxeFillTexture2DrawEntries (draw_tables.h).
//
// Names: _vxeDraw, Region or Sprite, Poly, Fog for the fogged tables, then
// the method's keyword in mixed case. Region entries take (context, the
// IndexedPolygon part of a RegionPolygon, its RenderInfo); sprite entries
// (context, vertices already in clipVertices, RenderInfo). All return the
// clipped vertex count when the polygon reached a rasterizer, 0 when
// clipping left nothing, or a negative code from gathering, lighting,
// clipping or the rasterizer. Entries that need the pen array's table return
// kErrNoPenArrayTable without one, and a region polygon naming a vertex beyond the view
// vertices gives kErrGeneral. A light below 0 selects row 0 (the darkest).
#pragma once

#include <cstdint>

#include "engine/draw/draw_entries.h"

namespace vxe {

// (keyword in mixed case, method)
#define VXE_TEXTURE2_METHODS(X)         \
  X(Texture2, 519)                      \
  X(Texture2Constant, 523)              \
  X(Texture2Ambient, 531)               \
  X(Texture2ScaledAmbient, 535)         \
  X(Texture2Gouraud1, 579)              \
  X(Texture2ConstantGouraud1, 587)      \
  X(Texture2AmbientGouraud1, 595)       \
  X(Texture2ScaledAmbientGouraud1, 599) \
  X(Texture2Gouraud2, 611)              \
  X(Texture2ConstantGouraud2, 619)      \
  X(Texture2AmbientGouraud2, 627)       \
  X(Texture2ScaledAmbientGouraud2, 631)

#define VXE_TRANSTEXTURE2_METHODS(X)         \
  X(TransTexture2ZeroIntensity, 643)         \
  X(TransTexture2, 647)                      \
  X(TransTexture2Constant, 651)              \
  X(TransTexture2Ambient, 659)               \
  X(TransTexture2ScaledAmbient, 663)         \
  X(TransTexture2Gouraud1, 707)              \
  X(TransTexture2ConstantGouraud1, 715)      \
  X(TransTexture2AmbientGouraud1, 723)       \
  X(TransTexture2ScaledAmbientGouraud1, 727) \
  X(TransTexture2Gouraud2, 739)              \
  X(TransTexture2ConstantGouraud2, 747)      \
  X(TransTexture2AmbientGouraud2, 755)       \
  X(TransTexture2ScaledAmbientGouraud2, 759)

VXE_TEXTURE2_METHODS(VXE_DECLARE_DRAW_ENTRIES)
VXE_TRANSTEXTURE2_METHODS(VXE_DECLARE_DRAW_ENTRIES)

}  // namespace vxe
