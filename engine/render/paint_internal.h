// Helpers shared by the sprite painters' sources: matrices in the painters'
// layout, the actor of a display entry, method resolution, the actor's
// world-space vertex cache, and the camera transform of sprite vertices.
#pragma once

#include <cstdint>

#include "engine/core/geometry.h"
#include "engine/core/vec3.h"
#include "engine/draw/draw_tables.h"
#include "engine/draw/render_context.h"
#include "engine/render/d3d_scene.h"

namespace vxe {

struct World;
struct ActorInstance;
struct RegionActorEntry;
namespace paint {

// Matrices in the painters' layout (engine/core/vec3.h).
inline void Apply(const float* m, const float* v, float* out) { Mat3Apply(m, v, out); }
inline void Multiply(const float* a, const float* b, float* out) { Mat3Multiply(a, b, out); }
inline void TransposeScaled(const float* m, float s, float* out) { Mat3TransposeScaled(m, s, out); }
using vxe::Dot;

// The viewer's world position (the eye offset is its negative).
inline void Viewer(const RenderContext* context, float* out) {
  out[0] = -context->eyeOffset[0];
  out[1] = -context->eyeOffset[1];
  out[2] = -context->eyeOffset[2];
}
inline const float* DepthColumn(const RenderContext* context) { return &context->viewMatrix[6]; }

// Lens-scaled camera space of a world point.
inline void ToCamera(const RenderContext* context, const float* p, float* out) {
  const float q[3] = {p[0] + context->eyeOffset[0], p[1] + context->eyeOffset[1],
                      p[2] + context->eyeOffset[2]};
  out[0] = Dot(q, context->lensX);
  out[1] = Dot(q, context->lensY);
  out[2] = Dot(q, DepthColumn(context));
}

// The live actor instance named by the entry, or null.
ActorInstance* ActorOf(World* world, const RegionActorEntry* entry);

// The method with a user method (bit 31) looked up in the context's table.
uint32_t ResolveMethod(const RenderContext* context, uint32_t method);
// The table's entry of a method, or null (no table, no entry, out of range).
SpriteDrawEntry SpriteEntry(SpriteDrawEntry const* table, uint32_t method);
// Textured: any of bits 8-15.
inline bool Textured(uint32_t m) { return (m & 0xFF00u) != 0; }
inline bool Affine(uint32_t m) { return (m & 0xFF00u) == 0x400u; }
// The Direct3D back end draws every textured method affinely.
inline uint32_t ForDirect3D(uint32_t m) { return Textured(m) ? ((m & ~0xFB00u) | 0x400u) : m; }

// Marks the actor's vertex cache stale and empty.
void MarkVertexCacheStale(ActorInstance* actor);
// Makes the actor's vertex cache hold at least `count` vertices (an exact
// new array when it must grow). False when that fails: the cache is then
// stale and empty.
bool ReserveVertexCache(ActorInstance* actor, uint32_t count);

// The vertex cache rule of the 3D and particle painters: the cache holds
// the `count` points of `source` placed by the actor's transform with the
// centre offset, remade only when the actor's angles, position, the level of
// detail or the centre offset differ from its stamps. Returns 1 when kept,
// 2 when remade, 0 when it had to grow and could not.
int32_t RefreshVertexCache(ActorInstance* actor, int32_t lodIndex, const float* centreOffset,
                           int32_t count, const Vector3* source);

// An internal fault: a line on the debug output, and the caller skips the
// item.
void Fault(const char* where, int32_t kind);

// Makes the clip buffers hold n vertices (plus the clippers' margin).
int32_t ReserveClip(RenderContext* context, int32_t n);

// Shade row of a light level: trunc(16 L) below 0.9375 (compared on the
// bits as signed integers), else 15; below 0 row 0.
int32_t LightRow(float light);

}  // namespace paint
}  // namespace vxe
