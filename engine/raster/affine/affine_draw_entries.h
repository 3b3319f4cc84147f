// The draw entries of the affine texture method: the 12 TEXTURE4 and 13
// TRANSTEXTURE4 render methods, each in the four draw tables (100 entries).
// An entry prepares the polygon's vertices with their u, v (and light, for
// Gouraud methods), clips it by the view pyramid, decides its fog and pixel
// operation (Copy, Remap through a shade row it leaves in the render info's
// remapRow, Light, LightFog) and calls the affine rasterizer of that
// operation, opaque for TEXTURE4 methods, colour-keyed for TRANSTEXTURE4.
// Engine start stores them through _vxeFillTexture4DrawEntries.
//
// Region entries take (context, the IndexedPolygon part of a RegionPolygon,
// its RenderInfo); sprite entries (context, vertices already in the clip
// buffers, RenderInfo). Results: the clipped vertex count when the polygon
// reached its rasterizer, 0 when clipping left nothing, or a negative code
// of clipping or the rasterizer. An entry whose polygon needs the shade
// table returns kErrNoPenArrayTable without one, and a region polygon naming a vertex
// beyond the view vertices gives kErrGeneral. A region polygon without
// per-vertex u, v pairs is drawn with u = v = 0 at every vertex.
#pragma once

#include <cstdint>

#include "engine/draw/draw_entries.h"

namespace vxe {

// (keyword in mixed case, method)
#define VXE_AFFINE_METHODS(X)                 \
  X(Texture4, 1031)                           \
  X(Texture4Constant, 1035)                   \
  X(Texture4Ambient, 1043)                    \
  X(Texture4ScaledAmbient, 1047)              \
  X(Texture4Gouraud1, 1091)                   \
  X(Texture4ConstantGouraud1, 1099)           \
  X(Texture4AmbientGouraud1, 1107)            \
  X(Texture4ScaledAmbientGouraud1, 1111)      \
  X(Texture4Gouraud2, 1123)                   \
  X(Texture4ConstantGouraud2, 1131)           \
  X(Texture4AmbientGouraud2, 1139)            \
  X(Texture4ScaledAmbientGouraud2, 1143)      \
  X(TransTexture4ZeroIntensity, 1155)         \
  X(TransTexture4, 1159)                      \
  X(TransTexture4Constant, 1163)              \
  X(TransTexture4Ambient, 1171)               \
  X(TransTexture4ScaledAmbient, 1175)         \
  X(TransTexture4Gouraud1, 1219)              \
  X(TransTexture4ConstantGouraud1, 1227)      \
  X(TransTexture4AmbientGouraud1, 1235)       \
  X(TransTexture4ScaledAmbientGouraud1, 1239) \
  X(TransTexture4Gouraud2, 1251)              \
  X(TransTexture4ConstantGouraud2, 1259)      \
  X(TransTexture4AmbientGouraud2, 1267)       \
  X(TransTexture4ScaledAmbientGouraud2, 1271)

constexpr int32_t kAffineMethodCount = 25;

VXE_AFFINE_METHODS(VXE_DECLARE_DRAW_ENTRIES)

}  // namespace vxe
