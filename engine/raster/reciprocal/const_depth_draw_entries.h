// The draw entries of the constant-depth texture method: the 12 TEXTURE3
// methods, one entry per draw table: 48 entries. Each gathers (region
// entries) or lights (Gouraud) the polygon's vertices, clips them by the
// view pyramid, decides fog and light, runs the constant-depth set-up (with
// fog for a LightFog draw) and calls the rasterizer of the chosen pixel
// operation (Copy, Remap with a shade row it stores in the render info's
// remapRow, Light, LightFog) for the mode the set-up chose (steep, shallow,
// horizontal). Engine start stores them through _vxeFillTexture3DrawEntries
// (draw_tables.h).
//
// Names: _vxeDraw, Region or Sprite, Poly, Fog for the fogged tables, then
// the method's keyword in mixed case. Results: the clipped vertex count when
// the polygon reached the set-up (also when the set-up refused it: nothing
// is drawn then and remapRow and the table are untouched), 0 when clipping
// left nothing, or a negative code from gathering, lighting, clipping or the
// rasterizer. Entries that need the pen array's table return kErrNoPenArrayTable without
// one, and a region polygon naming a vertex beyond the view vertices gives
// kErrGeneral. A light below 0 selects row 0 (the darkest).
#pragma once

#include <cstdint>

#include "engine/draw/draw_entries.h"

namespace vxe {

// (keyword in mixed case, method)
#define VXE_TEXTURE3_METHODS(X)         \
  X(Texture3, 775)                      \
  X(Texture3Constant, 779)              \
  X(Texture3Ambient, 787)               \
  X(Texture3ScaledAmbient, 791)         \
  X(Texture3Gouraud1, 835)              \
  X(Texture3ConstantGouraud1, 843)      \
  X(Texture3AmbientGouraud1, 851)       \
  X(Texture3ScaledAmbientGouraud1, 855) \
  X(Texture3Gouraud2, 867)              \
  X(Texture3ConstantGouraud2, 875)      \
  X(Texture3AmbientGouraud2, 883)       \
  X(Texture3ScaledAmbientGouraud2, 887)

VXE_TEXTURE3_METHODS(VXE_DECLARE_DRAW_ENTRIES)

}  // namespace vxe
