/*
 * Sets each corner's light level in the render context's ClipVertex buffers and derives a
 * polygon's fog level from its mean camera depth. Region lighters gather camera-space corners into
 * clipVertices and world-space corners into litVertices by index; sprite lighters expect both
 * already there. Both then run AddPointLights, which starts every corner at the base light, adds
 * the region's point lights (and for sprites the headlight), clamps, and copies the level back
 * into litVertices. The headlight functions instead add to levels already in clipVertices, working
 * in camera space.
 */
#include "engine/draw/lighting.h"

#include <bit>

#include "engine/core/float_math.h"
#include "engine/core/types.h"
#include "engine/core/vec3.h"
#include "engine/draw/gather.h"
#include "engine/scene/light.h"

namespace vxe {

namespace {

constexpr uint32_t kNearLimitBits = 0x38800001u;
constexpr int32_t kMaxLightBits = 0x3F7FFF58;      // 0.99999
constexpr int32_t kHeadlightFarBits = 0x43350400;  // 181.015625
constexpr float kPointLightScale = 0.05f;
constexpr float kNoDistance = 1e30f;

// The multipliers of the mean depth for 3 to 6 vertices, as the bits give
// them (not the nearest floats to 1/3 and 1/6).
constexpr uint32_t kThirdBits = 0x3EAAAAAAu;
constexpr uint32_t kFifthBits = 0x3E4CCCCDu;
constexpr uint32_t kSixthBits = 0x3E2AAAADu;

float NearLimit() { return std::bit_cast<float>(kNearLimitBits); }

// Adds the region's point lights (and, for sprites, the headlight) to the
// light slots of clipVertices, from the world positions in litVertices.
// kSmooth: each vertex's normal from litVertices; else `normal`.
template <bool kSmooth, bool kHeadlight>
void AddPointLights(RenderContext* context, int32_t n, const float* normal, float baseLight) {
  ClipVertex* out = context->clipVertices;
  ClipVertex* lit = context->litVertices;
  // Every corner starts at baseLight, so a polygon out of reach of all lights keeps baseLight,
  // clamped.
  for (int32_t k = 0; k < n; ++k) out[k].light = baseLight;
  const float nearLimit = NearLimit();

  for (int32_t i = 0; i < context->regionLightCount; ++i) {
    PointLight* light = context->regionLights != nullptr ? context->regionLights[i] : nullptr;
    // The headlight is skipped here even when it is in the region list; it is added only by the
    // headlight paths, so it is never counted twice.
    if (light == nullptr || light == context->headlight || light->light == nullptr) continue;
    const float level = _vxeUpdateLightLevel(light->light, context->worldTime);
    // Example: level 1 and radius 10 give K = 5; a corner 3 units from the light along a unit
    // normal has s = 9 and c = 1, and gains 5 / 10 = 0.5.
    const float K = level * light->radius * light->radius * kPointLightScale;
    for (int32_t k = 0; k < n; ++k) {
      const float dx = light->x - lit[k].x;
      const float dy = light->y - lit[k].y;
      const float dz = light->z - lit[k].z;
      const float s = dx * dx + dy * dy + dz * dz;
      // Written negated so that a NaN distance is skipped too; corners at or inside the near limit
      // get nothing from this light.
      if (!(s > nearLimit)) continue;
      const float nd = kSmooth ? lit[k].nx * dx + lit[k].ny * dy + lit[k].nz * dz
                               : Dot(normal, Vector3{dx, dy, dz});
      // nd / |d|, which is the cosine of the angle to the light when the normal has unit length;
      // lights behind the surface (c <= 0) add nothing.
      const float c = nd * vxeInvSqrt(s);
      if (c > 0.0f) out[k].light += K * c / (s + 1.0f);
    }
  }

  if constexpr (kHeadlight) {
    const float H = context->headlightIntensity;
    if (H > 0.0f) {
      for (int32_t k = 0; k < n; ++k) {
        const float ex = lit[k].x + context->eyeOffset[0];
        const float ey = lit[k].y + context->eyeOffset[1];
        const float ez = lit[k].z + context->eyeOffset[2];
        const float s = ex * ex + ey * ey + ez * ez;
        if (!(s > nearLimit)) continue;
        const float ne = kSmooth ? lit[k].nx * ex + lit[k].ny * ey + lit[k].nz * ez
                                 : Dot(normal, Vector3{ex, ey, ez});
        // Negated: the corner gains light when its normal points against e, with the same 1 / (s +
        // 1) falloff as the point lights.
        const float c = -ne * vxeInvSqrt(s);
        if (c > 0.0f) out[k].light += H * c / (s + 1.0f);
      }
    }
  }

  for (int32_t k = 0; k < n; ++k) {
    // Clamped once after all lights, then mirrored into litVertices so both buffers carry the same
    // level.
    out[k].light = _vxeClampLight(out[k].light);
    lit[k].light = out[k].light;
  }
}

template <bool kSmooth, bool kUV>
int32_t LightRegionPolygon(RenderContext* context, const Vector3* cameraVertices,
                           const Vector3* worldVertices, const IndexedPolygon* polygon,
                           const float* uvs, float baseLight) {
  const int32_t n = polygon->vertexCount;
  // Reserve before reading either pointer, since growth replaces the buffers; the ClipVertex
  // contents survive it, including normals already in litVertices.
  const int32_t grown = _vxeReserveClipVertices(context, n);
  if (grown < 0) return grown;
  ClipVertex* out = context->clipVertices;
  ClipVertex* lit = context->litVertices;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t index = polygon->indices[k];
    out[k].x = cameraVertices[index].x;
    out[k].y = cameraVertices[index].y;
    out[k].z = cameraVertices[index].z;
    lit[k].x = worldVertices[index].x;
    lit[k].y = worldVertices[index].y;
    lit[k].z = worldVertices[index].z;
    if constexpr (kSmooth) {
      // Normals come from litVertices at corner k, not through the index list as the positions do.
      out[k].nx = lit[k].nx;
      out[k].ny = lit[k].ny;
      out[k].nz = lit[k].nz;
    }
    if constexpr (kUV) {
      out[k].u = uvs[2 * k];
      out[k].v = uvs[2 * k + 1];
    }
  }
  const float normal[3] = {polygon->normal.x, polygon->normal.y, polygon->normal.z};
  AddPointLights<kSmooth, false>(context, n, normal, baseLight);
  return 1;
}

template <bool kSmooth, bool kUV>
int32_t LightSpritePolygon(RenderContext* context, int32_t n, const float* normal,
                           float baseLight) {
  // No growth here: the sprite painter has already filled n corners, so n must fit the existing
  // capacity.
  if (n < 0 || n > context->clipCapacity) return kErrGeneral;
  ClipVertex* out = context->clipVertices;
  const ClipVertex* lit = context->litVertices;
  for (int32_t k = 0; k < n; ++k) {
    if constexpr (kSmooth) {
      out[k].nx = lit[k].nx;
      out[k].ny = lit[k].ny;
      out[k].nz = lit[k].nz;
    }
    if constexpr (kUV) {
      out[k].u = lit[k].u;
      out[k].v = lit[k].v;
    }
  }
  AddPointLights<kSmooth, true>(context, n, normal, baseLight);
  return 1;
}

void HeadlightOne(ClipVertex& p, const float* cameraNormal, float H, float nearLimit) {
  // For non-negative levels the integer order of the bits matches the float order, so a corner
  // already at the top level is left alone.
  if (std::bit_cast<int32_t>(p.light) >= kMaxLightBits) return;
  const float s = p.x * p.x + p.y * p.y + p.z * p.z;
  float c = 0.0f;
  float squared = s;
  // Distance and direction are measured from the camera-space origin. A corner at or inside the
  // near limit keeps c = 0 and is only clamped.
  if (s > nearLimit) {
    const float r = vxeInvSqrt(s);
    c = -(cameraNormal[0] * p.x + cameraNormal[1] * p.y + cameraNormal[2] * p.z) * r;
    if (!(c >= 0.0f)) return;
    // r * s equals sqrt(s), the distance; from 181.015625 on, the squared distance becomes 1e30
    // and the share is effectively zero. Example: H 2, p (0,0,3), normal (0,0,-1): c 1, distance
    // 3, gain 2 / 10 = 0.2.
    const float e = r * s;
    squared = std::bit_cast<int32_t>(e) >= kHeadlightFarBits ? kNoDistance : e * e;
  }
  p.light = _vxeClampLight(p.light + H * c / (squared + 1.0f));
}

// A world-space direction in lens-scaled camera axes.
void ToCamera(const RenderContext* context, float x, float y, float z, float* out) {
  out[0] = Dot(context->lensX, Vector3{x, y, z});
  out[1] = Dot(context->lensY, Vector3{x, y, z});
  out[2] = Dot(&context->viewMatrix[6], Vector3{x, y, z});
}

}  // namespace

float _vxeLightNearLimit() { return NearLimit(); }

float _vxeClampLight(float light) {
  // Compares bit patterns, so any level whose pattern exceeds that of 0.99999 becomes
  // kMaxLightLevel; negative levels have negative patterns and pass unchanged.
  return std::bit_cast<int32_t>(light) > kMaxLightBits ? kMaxLightLevel : light;
}

int32_t _vxeLightPolyVertices(RenderContext* context, const Vector3* cameraVertices,
                              const Vector3* worldVertices, const IndexedPolygon* polygon,
                              float baseLight) {
  return LightRegionPolygon<false, false>(context, cameraVertices, worldVertices, polygon, nullptr,
                                          baseLight);
}

int32_t _vxeLightPolyVerticesSmooth(RenderContext* context, const Vector3* cameraVertices,
                                    const Vector3* worldVertices, const IndexedPolygon* polygon,
                                    float baseLight) {
  return LightRegionPolygon<true, false>(context, cameraVertices, worldVertices, polygon, nullptr,
                                         baseLight);
}

int32_t _vxeLightPolyVerticesUV(RenderContext* context, const Vector3* cameraVertices,
                                const Vector3* worldVertices, const IndexedPolygon* polygon,
                                const float* uvs, float baseLight) {
  return LightRegionPolygon<false, true>(context, cameraVertices, worldVertices, polygon, uvs,
                                         baseLight);
}

int32_t _vxeLightPolyVerticesSmoothUV(RenderContext* context, const Vector3* cameraVertices,
                                      const Vector3* worldVertices, const IndexedPolygon* polygon,
                                      const float* uvs, float baseLight) {
  return LightRegionPolygon<true, true>(context, cameraVertices, worldVertices, polygon, uvs,
                                        baseLight);
}

int32_t _vxeLightGatheredVertices(RenderContext* context, int32_t n, const float* faceNormal,
                                  float baseLight) {
  return LightSpritePolygon<false, false>(context, n, faceNormal, baseLight);
}

int32_t _vxeLightGatheredVerticesSmooth(RenderContext* context, int32_t n, float baseLight) {
  return LightSpritePolygon<true, false>(context, n, nullptr, baseLight);
}

int32_t _vxeLightGatheredVerticesUV(RenderContext* context, int32_t n, const float* faceNormal,
                                    float baseLight) {
  return LightSpritePolygon<false, true>(context, n, faceNormal, baseLight);
}

int32_t _vxeLightGatheredVerticesSmoothUV(RenderContext* context, int32_t n, float baseLight) {
  return LightSpritePolygon<true, true>(context, n, nullptr, baseLight);
}

int32_t _vxeHeadlightVerticesFlat(RenderContext* context, int32_t n, const float* faceNormal) {
  // n is capped to the buffers' capacity; a zero or negative n lights nothing.
  if (n > context->clipCapacity) n = context->clipCapacity;
  const float H = context->headlightIntensity;
  float cameraNormal[3];
  // The face normal is moved into camera axes once and shared by every corner.
  ToCamera(context, faceNormal[0], faceNormal[1], faceNormal[2], cameraNormal);
  const float nearLimit = NearLimit();
  for (int32_t k = 0; k < n; ++k)
    HeadlightOne(context->clipVertices[k], cameraNormal, H, nearLimit);
  return 1;
}

int32_t _vxeHeadlightVerticesSmooth(RenderContext* context, int32_t n) {
  if (n > context->clipCapacity) n = context->clipCapacity;
  const float H = context->headlightIntensity;
  const float nearLimit = NearLimit();
  for (int32_t k = 0; k < n; ++k) {
    ClipVertex& p = context->clipVertices[k];
    float cameraNormal[3];
    ToCamera(context, p.nx, p.ny, p.nz, cameraNormal);
    HeadlightOne(p, cameraNormal, H, nearLimit);
  }
  return 1;
}

float _vxePolygonFogLevel(const RenderContext* context, int32_t n, const ClipVertex* vertices) {
  float sum = 0.0f;
  // Summed from the last corner down; the order of float additions affects the rounding of the
  // sum.
  for (int32_t k = n - 1; k >= 0; --k) sum += vertices[k].z;
  float mean;
  switch (n) {
    case 3: mean = sum * std::bit_cast<float>(kThirdBits); break;
    case 4: mean = sum * 0.25f; break;
    case 5: mean = sum * std::bit_cast<float>(kFifthBits); break;
    case 6: mean = sum * std::bit_cast<float>(kSixthBits); break;
    // Other counts divide. Zero or fewer vertices give mean 0, and so fog 0 unless fogStart is
    // negative.
    default: mean = n > 0 ? sum / static_cast<float>(n) : 0.0f; break;
  }
  // Example: fogStart 10, fogDistance 100, fogScale 0.01 and mean depth 60 give u = 50 and a level
  // of 0.5. A u of 0 or less, or NaN, gives 0; a u of 100 or more gives the maximum.
  const float u = mean - context->fogStart;
  if (!(u > 0.0f)) return 0.0f;
  if (u < context->fogDistance) return u * context->fogScale;
  return kMaxLightLevel;
}

}  // namespace vxe
