// How one surface is drawn: render method, lighting, pen, texture and the
// texture's placement. Always embedded in, or held in an array by, its owner
// (region polygons, backdrop entries, sprite faces, particle and 2D sprites).
#pragma once

#include <cstdint>

namespace vxe {

// Built-in render methods run 0 to kMaxRenderMethod; bit 31 set names a user
// method of the render context instead.
constexpr uint32_t kMaxRenderMethod = 1527;
constexpr uint32_t kUserRenderMethodBit = 0x80000000u;

struct RenderInfo {
  int32_t type;  // kRenderInfo
  uint32_t renderMethod;
  float brightness;     // light level of the constant-light methods
  float scaledAmbient;  // factor on the region's ambient level
  uint32_t pen;         // palette index in the low byte
  void* texture;        // SimpleSpriteInstance, the null object or null
  float uvOrigin[3];
  float uAxis[3];
  float vAxis[3];
  float* uvs;               // owning polygon's vertex count x (u, v), owned; may be null
  const uint8_t* remapRow;  // shade row stored by a draw entry for its Remap rasterizer
  int32_t twoSided;
};

// 0 when `method` is a built-in method or a user method below
// `userMethodCount`; kErrGeneral otherwise. The render-method setters that
// take a render context live beside it (engine/draw/render_context.h) and
// pass its user-method count to the scene's setters below.
int32_t _vxeCheckRenderMethodCount(uint32_t userMethodCount, uint32_t method);

// The texture as the getters report it: null for none (null or the null
// object).
void* _vxeGetRenderInfoTexture(const RenderInfo* info);

// Stores `texture` as given under the counting rule shared by the texture
// setters: a simple sprite instance being replaced loses one reference, a
// simple sprite instance being stored gains one; anything else is stored
// without a count.
void _vxeSetRenderInfoTexture(RenderInfo* info, void* texture);

}  // namespace vxe
