/*
 * Clips a sprite polygon in world space: first by planes from a region entry's near obstacles,
 * then by face planes found by walking the clip-plane stack. Every plane goes through
 * ClipWorldPlane, which alternates between litVertices and clipVerticesB and grows the buffers
 * when needed. SettleInLit then swaps the pointers so that litVertices names the result. The
 * sphere test reuses the walk and clips nothing.
 */
#include "engine/draw/clip_planes.h"

#include <utility>

#include "engine/draw/clip_core.h"
#include "engine/draw/gather.h"
#include "engine/scene/region.h"
#include "engine/scene/sprite3d.h"

namespace vxe {

bool _vxeObstaclePlane(const Obstacle* obstacle, float plane[4]) {
  if (obstacle == nullptr || obstacle->geometry == nullptr) return false;
  switch (obstacle->type) {
    case kObstacle2DLine:
    case kObstacle2DEdge: {
      // A vertical wall: z does not count.
      const auto* edge = static_cast<const Edge2D*>(obstacle->geometry);
      plane[0] = edge->a, plane[1] = edge->b, plane[2] = 0.0f, plane[3] = edge->c;
      return true;
    }
    case kObstaclePlane: {
      const auto* p = static_cast<const Plane*>(obstacle->geometry);
      plane[0] = p->a, plane[1] = p->b, plane[2] = p->c, plane[3] = p->d;
      return true;
    }
    case kObstacleEdgePolygon: {
      const auto* p = static_cast<const EdgePolygon*>(obstacle->geometry);
      plane[0] = p->normal.x, plane[1] = p->normal.y, plane[2] = p->normal.z;
      plane[3] = p->planeDistance;
      return true;
    }
    default: return false;
  }
}

namespace {

using namespace clipcore;

// Entry kinds of the clip-plane stack.
constexpr int32_t kStackFrontFirst = 1;
[[maybe_unused]] constexpr int32_t kStackFrontAfter = 2;  // a kind the walk needs no test for
constexpr int32_t kStackBackFirst = 3;
constexpr int32_t kStackBackAfter = 4;
constexpr int32_t kStackContainerMarker = 100;

// A plane as a x + b y + c z + d, the distance negated when `flip`.
struct PlaneEq {
  float a, b, c, d;
  bool flip;
};

// Example: for the plane z - 5, v.z = 2 gives -3 and is outside; flipped it gives 3 and is inside.
float Distance(const PlaneEq& p, const ClipVertex& v) {
  const float g = p.a * v.x + p.b * v.y + p.c * v.z + p.d;
  return p.flip ? -g : g;
}

// Obstacle planes are never flipped: the side kept is where the equation is 0 or more.
bool ObstaclePlane(const Obstacle* obstacle, PlaneEq* plane) {
  float q[4];
  if (!_vxeObstaclePlane(obstacle, q)) return false;
  *plane = {q[0], q[1], q[2], q[3], false};
  return true;
}

// Clips the polygon in the current input buffer (litVertices, or
// clipVerticesB when `inB`) by one plane into the other. The new count is
// returned, or a negative growth code.
template <uint32_t kCarry>
int32_t ClipWorldPlane(RenderContext* context, const PlaneEq& plane, int32_t n, bool* inB) {
  // A single row of planeDistances serves every plane. After a successful growth the loop reruns,
  // reading the buffers and distances from the context again.
  for (;;) {
    const ClipVertex* in = *inB ? context->clipVerticesB : context->litVertices;
    float* dist = context->planeDistances;
    for (int32_t k = 0; k < n; ++k) dist[k] = Distance(plane, in[k]);
    const int32_t needed = OutputCount(dist, n);
    if (needed > context->clipCapacity) {
      const int32_t grown = _vxeReserveClipVertices(context, needed);
      // On failure inB is left unchanged.
      if (grown < 0) return grown;
      continue;
    }
    ClipVertex* out = *inB ? context->litVertices : context->clipVerticesB;
    const int32_t m = ClipByDistances<kCarry>(in, n, dist, out, NoFix{});
    *inB = !*inB;
    return m;
  }
}

// Leaves the result in the buffer that litVertices names.
void SettleInLit(RenderContext* context, bool inB, ClipVertex** out, int32_t* count, int32_t n) {
  // The exchange moves no vertices. *count is written even when fewer than three vertices remain.
  if (inB) std::swap(context->litVertices, context->clipVerticesB);
  *out = context->litVertices;
  *count = n;
}

// Returns 1 whether or not the polygon survived, so callers must read *count. A null entry or
// obstacle list leaves the polygon in litVertices untouched.
template <uint32_t kCarry>
int32_t RegionClip(RenderContext* context, const RegionActorEntry* entry, ClipVertex** out,
                   int32_t* count) {
  int32_t n = *count;
  bool inB = false;
  if (entry != nullptr && entry->nearObstacles != nullptr) {
    // Once fewer than three vertices remain, the later obstacles are not read.
    for (int32_t i = 0; i < entry->nearObstacleCount && n >= 3; ++i) {
      PlaneEq plane;
      if (!ObstaclePlane(entry->nearObstacles[i], &plane)) continue;
      n = ClipWorldPlane<kCarry>(context, plane, n, &inB);
      if (n < 0) {
        *out = nullptr;
        return n;
      }
    }
  }
  SettleInLit(context, inB, out, count, n);
  return 1;
}

// Walks the clip-plane stack from the top entry down to the base, calling
// visit(plane) for every face plane on the path until it returns false.
template <typename Visit>
void WalkPlaneStack(const RenderContext* context, Visit&& visit) {
  const ClipPlaneStack& stack = context->clipPlaneStack;
  // Bad pointers, or a top at or past entryCapacity from base, end the walk as an empty stack
  // would.
  if (stack.top == nullptr || stack.base == nullptr || stack.top < stack.base) return;
  if (static_cast<uint64_t>(stack.top - stack.base) >= stack.entryCapacity) return;
  // Indices are relative to the innermost frame's planeBase. A frameCount of 0 gives -1 and no
  // walk.
  int32_t frame = static_cast<int32_t>(stack.frameCount) - 1;
  if (frame < 0 || stack.frames == nullptr) return;
  int32_t planeBase = stack.frames[frame].planeBase;
  for (const ClipPlaneEntry* e = stack.top;; --e) {
    if (e->kind == kStackContainerMarker) {
      // The entries below belong to the enclosing container.
      if (--frame < 0) return;
      planeBase = stack.frames[frame].planeBase;
    } else if (e->kind >= kStackFrontFirst && e->kind <= kStackBackAfter && e->face != nullptr) {
      // Example: planeBase 8 and faceIndex 3 select planes[11]. An index outside 0 to
      // planeCapacity - 1 is skipped, not read.
      const int64_t index =
          static_cast<int64_t>(planeBase) + static_cast<const Sprite3DFace*>(e->face)->faceIndex;
      if (index >= 0 && index < static_cast<int64_t>(stack.planeCapacity)) {
        const ClipPlane& p = stack.planes[index];
        const bool back = e->kind == kStackBackFirst || e->kind == kStackBackAfter;
        if (!visit(PlaneEq{p.a, p.b, p.c, p.d, back})) return;
      }
    }
    // The base entry is visited as well, then the walk ends.
    if (e == stack.base) return;
  }
}

// Returns 0 on success, even when the polygon was cut away or no plane was visited.
template <uint32_t kCarry>
int32_t StackClip(RenderContext* context, ClipVertex** out, int32_t* count) {
  int32_t n = *count;
  bool inB = false;
  int32_t failure = 0;
  WalkPlaneStack(context, [&](const PlaneEq& plane) {
    // This check comes before each plane, so a polygon already cut away stops the walk.
    if (n < 3) return false;
    n = ClipWorldPlane<kCarry>(context, plane, n, &inB);
    if (n < 0) {
      failure = n;
      return false;
    }
    return true;
  });
  if (failure < 0) {
    *out = nullptr;
    return failure;
  }
  SettleInLit(context, inB, out, count, n);
  return 0;
}

}  // namespace

int32_t _vxeRegionClipPoly(RenderContext* context, const RegionActorEntry* entry, ClipVertex** out,
                           int32_t* count) {
  return RegionClip<0>(context, entry, out, count);
}

int32_t _vxeRegionClipPolyEdge(RenderContext* context, const RegionActorEntry* entry,
                               ClipVertex** out, int32_t* count) {
  return RegionClip<kCarryEdge>(context, entry, out, count);
}

int32_t _vxeRegionClipPolyUV(RenderContext* context, const RegionActorEntry* entry,
                             ClipVertex** out, int32_t* count) {
  return RegionClip<kCarryUV>(context, entry, out, count);
}

int32_t _vxeRegionClipPolyWorld(RenderContext* context, const RegionActorEntry* entry,
                                ClipVertex** out, int32_t* count) {
  return RegionClip<kCarryNormal>(context, entry, out, count);
}

int32_t _vxeRegionClipPolyWorldUV(RenderContext* context, const RegionActorEntry* entry,
                                  ClipVertex** out, int32_t* count) {
  return RegionClip<kCarryNormal | kCarryUV>(context, entry, out, count);
}

int32_t _vxeClipPolyToPlaneStack(RenderContext* context, ClipVertex** out, int32_t* count) {
  return StackClip<0>(context, out, count);
}

int32_t _vxeClipPolyToPlaneStackEdge(RenderContext* context, ClipVertex** out, int32_t* count) {
  return StackClip<kCarryEdge>(context, out, count);
}

int32_t _vxeClipPolyToPlaneStackUV(RenderContext* context, ClipVertex** out, int32_t* count) {
  return StackClip<kCarryUV>(context, out, count);
}

int32_t _vxeClipPolyToPlaneStackNormal(RenderContext* context, ClipVertex** out, int32_t* count) {
  return StackClip<kCarryNormal>(context, out, count);
}

int32_t _vxeClipPolyToPlaneStackUVNormal(RenderContext* context, ClipVertex** out, int32_t* count) {
  return StackClip<kCarryUV | kCarryNormal>(context, out, count);
}

// A sphere is wholly outside a plane when g < -radius, or g > radius when the plane is flipped.
// Example: for the plane z - 5 and centre z = 2, g = -3; radius 2 gives 0, radius 4 keeps 1. The
// walk stops at the first plane the sphere is outside.
int32_t _vxeSphereInPlaneStack(const RenderContext* context, float x, float y, float z,
                               float radius) {
  int32_t inside = 1;
  WalkPlaneStack(context, [&](const PlaneEq& plane) {
    const float g = plane.a * x + plane.b * y + plane.c * z + plane.d;
    const bool outside = plane.flip ? g > radius : g < -radius;
    if (outside) inside = 0;
    return inside != 0;
  });
  return inside;
}

}  // namespace vxe
