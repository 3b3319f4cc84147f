// Draw entries of the 25 render methods of the perspective texture method
// that divides every 16 pixels (TEXTURE5 with its light and Gouraud words,
// and the colour-keyed TRANSTEXTURE5 ones), one per draw table: 100 entries.
// An entry gathers (region entries) or takes (sprite entries) the polygon's
// camera-space vertices, lights them (Gouraud), clips them, chooses the
// pixel operation with its shade row or table, and calls one perspective
// set-up and one rasterizer. Engine start stores them through
// _vxeFillTexture5DrawEntries (draw_tables.h).
//
// Results: the clipped vertex count (also when a zero depth left nothing
// drawn), 0 when clipping removed the polygon, or a negative code of
// gathering, lighting, clipping or the rasterizer.
// Entries whose pixel operation needs the pen array's table return kErrNoPenArrayTable
// without one, and a region polygon naming a vertex beyond the view
// vertices gives kErrGeneral. Flat light values below 0 use shade row 0.
#pragma once

#include <cstdint>

#include "engine/draw/draw_entries.h"

namespace vxe {

// (keyword in mixed case, method)
#define VXE_TEXTURE5_METHODS(X)               \
  X(Texture5, 1287)                           \
  X(Texture5Constant, 1291)                   \
  X(Texture5Ambient, 1299)                    \
  X(Texture5ScaledAmbient, 1303)              \
  X(Texture5Gouraud1, 1347)                   \
  X(Texture5ConstantGouraud1, 1355)           \
  X(Texture5AmbientGouraud1, 1363)            \
  X(Texture5ScaledAmbientGouraud1, 1367)      \
  X(Texture5Gouraud2, 1379)                   \
  X(Texture5ConstantGouraud2, 1387)           \
  X(Texture5AmbientGouraud2, 1395)            \
  X(Texture5ScaledAmbientGouraud2, 1399)      \
  X(TransTexture5ZeroIntensity, 1411)         \
  X(TransTexture5, 1415)                      \
  X(TransTexture5Constant, 1419)              \
  X(TransTexture5Ambient, 1427)               \
  X(TransTexture5ScaledAmbient, 1431)         \
  X(TransTexture5Gouraud1, 1475)              \
  X(TransTexture5ConstantGouraud1, 1483)      \
  X(TransTexture5AmbientGouraud1, 1491)       \
  X(TransTexture5ScaledAmbientGouraud1, 1495) \
  X(TransTexture5Gouraud2, 1507)              \
  X(TransTexture5ConstantGouraud2, 1515)      \
  X(TransTexture5AmbientGouraud2, 1523)       \
  X(TransTexture5ScaledAmbientGouraud2, 1527)

VXE_TEXTURE5_METHODS(VXE_DECLARE_DRAW_ENTRIES)

}  // namespace vxe
