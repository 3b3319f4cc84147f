// The draw entries of the exact-divide texture method: the 12 opaque TEXTURE1
// methods and the 13 colour-keyed TRANSTEXTURE1 methods, one entry per draw
// table: 100 entries. Each gathers (region entries) or lights (Gouraud) the
// polygon's vertices, clips them by the view pyramid, decides fog and light,
// chooses one of the four rasterizers of its kind (Copy, Remap with a shade
// row it stores in the render info's remapRow, Light, LightFog) and calls it.
// Engine start stores them through _vxeFillTexture1DrawEntries
// (draw_tables.h).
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
#define VXE_TEXTURE1_METHODS(X)         \
  X(Texture1, 263)                      \
  X(Texture1Constant, 267)              \
  X(Texture1Ambient, 275)               \
  X(Texture1ScaledAmbient, 279)         \
  X(Texture1Gouraud1, 323)              \
  X(Texture1ConstantGouraud1, 331)      \
  X(Texture1AmbientGouraud1, 339)       \
  X(Texture1ScaledAmbientGouraud1, 343) \
  X(Texture1Gouraud2, 355)              \
  X(Texture1ConstantGouraud2, 363)      \
  X(Texture1AmbientGouraud2, 371)       \
  X(Texture1ScaledAmbientGouraud2, 375)

#define VXE_TRANSTEXTURE1_METHODS(X)         \
  X(TransTexture1ZeroIntensity, 387)         \
  X(TransTexture1, 391)                      \
  X(TransTexture1Constant, 395)              \
  X(TransTexture1Ambient, 403)               \
  X(TransTexture1ScaledAmbient, 407)         \
  X(TransTexture1Gouraud1, 451)              \
  X(TransTexture1ConstantGouraud1, 459)      \
  X(TransTexture1AmbientGouraud1, 467)       \
  X(TransTexture1ScaledAmbientGouraud1, 471) \
  X(TransTexture1Gouraud2, 483)              \
  X(TransTexture1ConstantGouraud2, 491)      \
  X(TransTexture1AmbientGouraud2, 499)       \
  X(TransTexture1ScaledAmbientGouraud2, 503)

VXE_TEXTURE1_METHODS(VXE_DECLARE_DRAW_ENTRIES)
VXE_TRANSTEXTURE1_METHODS(VXE_DECLARE_DRAW_ENTRIES)

}  // namespace vxe
