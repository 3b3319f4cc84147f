#include "engine/draw/render_method.h"

namespace vxe {
namespace {

bool IsLightSource(uint32_t light) {
  return light == kLightZeroIntensity || light == kLightFull || light == kLightConstant ||
         light == kLightAmbient || light == kLightScaledAmbient;
}

}  // namespace

bool _vxeRenderMethodHasDrawEntry(uint32_t method) {
  if (method == kRenderMethodTransparent) return true;
  if (method >= static_cast<uint32_t>(kDrawTableSize)) return false;  // user methods too
  const uint32_t fill = RenderMethodFill(method);
  const uint32_t light = RenderMethodLight(method);
  const uint32_t shading = RenderMethodShading(method);
  const uint32_t texture = RenderMethodTexture(method);
  const bool keyed = RenderMethodColorKeyed(method);
  if (!IsLightSource(light)) return false;

  if (fill == kFillWireframe) {
    return texture == kTextureNone && !keyed && shading == kShadingFlat;
  }
  if (fill != kFillSolid) return false;
  if (keyed && (texture == kTextureNone || texture == 3)) return false;

  // Gouraud adds point lights to a base light; full light has no room for
  // them, so no Gouraud method has light source "full".
  if (shading == kShadingGouraud1 || shading == kShadingGouraud2) return light != kLightFull;
  if (shading != kShadingFlat) return false;
  // A flat texture without light is the solid fill of method 3; only the
  // colour-keyed textures keep their zero-intensity form.
  if (texture != kTextureNone && !keyed) return light != kLightZeroIntensity;
  return true;
}

int32_t _vxeGetDrawableRenderMethods(uint32_t* out) {
  int32_t count = 0;
  for (uint32_t method = 0; method < static_cast<uint32_t>(kDrawTableSize); ++method) {
    if (!_vxeRenderMethodHasDrawEntry(method)) continue;
    if (out != nullptr) out[count] = method;
    ++count;
  }
  return count;
}

}  // namespace vxe
