// The RenderMethod word: how a polygon is filled, lit, shaded and textured.
// The renderer never decodes it while drawing (the draw tables do that once);
// these read-outs serve the tables' filling, the setters' checks and tools.
#pragma once

#include <cstdint>

namespace vxe {

// Field layout of the word.
constexpr uint32_t kRenderMethodFillMask = 0x3;  // bits 0-1
constexpr uint32_t kRenderMethodLightShift = 2;  // bits 2-4
constexpr uint32_t kRenderMethodLightMask = 0x7;
constexpr uint32_t kRenderMethodShadingShift = 5;  // bits 5-6
constexpr uint32_t kRenderMethodShadingMask = 0x3;
constexpr uint32_t kRenderMethodColorKeyBit = 0x80;  // bit 7
constexpr uint32_t kRenderMethodTextureShift = 8;    // bits 8-10
constexpr uint32_t kRenderMethodTextureMask = 0x7;
constexpr uint32_t kRenderMethodUserBit = 0x80000000u;  // bit 31

// Fill (bits 0-1).
constexpr uint32_t kFillNone = 0;
constexpr uint32_t kFillPoints = 1;  // Direct3D back end only; no draw entry
constexpr uint32_t kFillWireframe = 2;
constexpr uint32_t kFillSolid = 3;

// Light source (bits 2-4).
constexpr uint32_t kLightZeroIntensity = 0;
constexpr uint32_t kLightFull = 1;
constexpr uint32_t kLightConstant = 2;
constexpr uint32_t kLightAmbient = 4;
constexpr uint32_t kLightScaledAmbient = 5;

// Shading (bits 5-6, the field's value).
constexpr uint32_t kShadingFlat = 0;
constexpr uint32_t kShadingGouraud1 = 2;  // point lights with the face normal
constexpr uint32_t kShadingGouraud2 = 3;  // point lights with per-vertex normals

// Texture method (bits 8-10): 0 untextured, 1 exact divide, 2 reciprocal
// table, 3 constant depth, 4 affine, 5 perspective every 16 pixels.
constexpr uint32_t kTextureNone = 0;
constexpr uint32_t kTextureMethodCount = 6;

// The words of the world language's render-method keywords; a keyword's
// value is the sum of its words (see the exceptions below).
constexpr uint32_t kRenderMethodWordWireframe = 2;
constexpr uint32_t kRenderMethodWordSolidFill = 3;
constexpr uint32_t RenderMethodWordTexture(uint32_t n) { return 256 * n + 3; }
constexpr uint32_t RenderMethodWordTransTexture(uint32_t n) { return 256 * n + 3 + 128; }
constexpr uint32_t kRenderMethodWordFullLight = 4;  // no light word and no Gouraud word
constexpr uint32_t kRenderMethodWordZeroIntensity = 0;
constexpr uint32_t kRenderMethodWordConstant = 8;
constexpr uint32_t kRenderMethodWordAmbient = 16;
constexpr uint32_t kRenderMethodWordScaledAmbient = 20;
constexpr uint32_t kRenderMethodWordGouraud1 = 64;
constexpr uint32_t kRenderMethodWordGouraud2 = 96;
// Exceptions: TRANSPARENT is 0; TEXTUREnZEROINTENSITY is a solid fill in the
// darkest shade (SOLIDFILLZEROINTENSITY, 3); USERDEFINED is bit 31.
constexpr uint32_t kRenderMethodTransparent = 0;
constexpr uint32_t kRenderMethodTextureZeroIntensity = 3;

// The slots of a draw table: methods 0 to kDrawTableSize - 1.
constexpr int32_t kDrawTableSize = 1528;
// Methods that have draw entries (the same in all four tables).
constexpr int32_t kDrawableRenderMethodCount = 131;

// Field read-outs.
constexpr uint32_t RenderMethodFill(uint32_t m) { return m & kRenderMethodFillMask; }
constexpr uint32_t RenderMethodLight(uint32_t m) {
  return (m >> kRenderMethodLightShift) & kRenderMethodLightMask;
}
constexpr uint32_t RenderMethodShading(uint32_t m) {
  return (m >> kRenderMethodShadingShift) & kRenderMethodShadingMask;
}
constexpr bool RenderMethodColorKeyed(uint32_t m) { return (m & kRenderMethodColorKeyBit) != 0; }
constexpr uint32_t RenderMethodTexture(uint32_t m) {
  return (m >> kRenderMethodTextureShift) & kRenderMethodTextureMask;
}
constexpr bool RenderMethodIsUser(uint32_t m) { return (m & kRenderMethodUserBit) != 0; }

// Whether the method has draw entries: one of the 131 methods of the tables.
// User methods (bit 31) and every other value answer false.
bool _vxeRenderMethodHasDrawEntry(uint32_t method);

// Writes the 131 methods with draw entries in ascending order into `out`
// (room for kDrawableRenderMethodCount); returns their count.
int32_t _vxeGetDrawableRenderMethods(uint32_t* out);

}  // namespace vxe
