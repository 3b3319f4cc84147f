// The draw entries of the 18 untextured render methods (wire frame and solid,
// flat and Gouraud), one per draw table: 72 entries. Each does the whole job
// for its method: gather (region entries), light (Gouraud), clip by the view
// pyramid, decide the fog, choose the colour or pixel operation and call one
// of the untextured fills. Engine start stores them through
// _vxeFillUntexturedDrawEntries (draw_tables.h).
//
// Names: _vxeDraw, Region or Sprite, Poly, Fog for the fogged tables, then
// the method's keyword in mixed case. Region entries take (context, the
// IndexedPolygon part of a RegionPolygon, its RenderInfo); sprite entries
// (context, vertices already in clipVertices, RenderInfo). All return the
// clipped vertex count when the polygon reached a fill, 0 when clipping left
// nothing, or a negative code from gathering, lighting, clipping or the fill.
// Entries that need the pen array's table return kErrNoPenArrayTable without one, and a
// region polygon naming a vertex beyond the view vertices gives kErrGeneral.
#pragma once

#include <cstdint>

#include "engine/draw/draw_entries.h"

namespace vxe {

// (keyword in mixed case, method)
#define VXE_UNTEXTURED_METHODS(X)       \
  X(WireframeZeroIntensity, 2)          \
  X(Wireframe, 6)                       \
  X(WireframeConstant, 10)              \
  X(WireframeAmbient, 18)               \
  X(WireframeScaledAmbient, 22)         \
  X(SolidFillZeroIntensity, 3)          \
  X(SolidFill, 7)                       \
  X(SolidFillConstant, 11)              \
  X(SolidFillAmbient, 19)               \
  X(SolidFillScaledAmbient, 23)         \
  X(SolidFillGouraud1, 67)              \
  X(SolidFillConstantGouraud1, 75)      \
  X(SolidFillAmbientGouraud1, 83)       \
  X(SolidFillScaledAmbientGouraud1, 87) \
  X(SolidFillGouraud2, 99)              \
  X(SolidFillConstantGouraud2, 107)     \
  X(SolidFillAmbientGouraud2, 115)      \
  X(SolidFillScaledAmbientGouraud2, 119)

VXE_UNTEXTURED_METHODS(VXE_DECLARE_DRAW_ENTRIES)

}  // namespace vxe
