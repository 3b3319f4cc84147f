/*
 * Keeps the render context's clip buffers large enough for a polygon and copies its corners into
 * the first ClipVertex buffer. Reservation leaves room for the six vertices clipping can add and
 * regrows with head room of 32. The grow step swaps in new buffers and copies the old ClipVertex
 * contents across. Positions come through the polygon's index list; u and v come in corner order.
 */
#include "engine/draw/gather.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/core/memory.h"
#include "engine/core/types.h"
#include "engine/draw/render_context.h"

namespace vxe {

namespace {

// Vertices that clipping by the six view planes can add to a convex polygon,
// and the head room given when the buffers grow.
constexpr int32_t kClipGrowthMargin = 6;
constexpr int32_t kClipGrowthHeadRoom = 32;

}  // namespace

int32_t _vxeGrowClipBuffers(RenderContext* context, int32_t n) {
  if (n < 0) return kErrGeneral;
  // Never shrinks: a request at or below the current capacity succeeds without touching the
  // buffers.
  if (n <= context->clipCapacity) return 1;
  // Detach the old buffers so that the allocator does not free them; their
  // contents move over once the new ones exist, and they go at return.
  const int32_t kept = context->clipCapacity;
  FreeGuard<ClipVertex> oldA(std::exchange(context->clipVertices, nullptr));
  FreeGuard<ClipVertex> oldB(std::exchange(context->clipVerticesB, nullptr));
  FreeGuard<ClipVertex> oldLit(std::exchange(context->litVertices, nullptr));
  FreeGuard<float> oldDistances(std::exchange(context->planeDistances, nullptr));
  FreeGuard<ScreenVertex> oldScreen(std::exchange(context->screenVertices, nullptr));
  // Zeroed before allocating, so a failed allocation leaves the context reporting no buffers while
  // the guards still hold the old ones.
  context->clipCapacity = 0;

  int32_t result = _vxeAllocClipBuffers(context, n);
  // Only `kept` vertices are copied: the old buffers held no more, and the new ones hold n, which
  // exceeds kept here.
  if (result > 0 && kept > 0) {
    const size_t bytes = static_cast<size_t>(kept) * sizeof(ClipVertex);
    if (oldA.get() != nullptr) std::memcpy(context->clipVertices, oldA.get(), bytes);
    if (oldB.get() != nullptr) std::memcpy(context->clipVerticesB, oldB.get(), bytes);
    if (oldLit.get() != nullptr) std::memcpy(context->litVertices, oldLit.get(), bytes);
  }
  return result;
}

int32_t _vxeReserveClipVertices(RenderContext* context, int32_t n) {
  if (n < 0) return kErrGeneral;
  // Widened to 64 bits so that n + 6 cannot overflow. Example: capacity 40 with n 34 fits (40 >=
  // 40); n 35 does not, and the buffers grow to 67.
  if (static_cast<int64_t>(context->clipCapacity) >= static_cast<int64_t>(n) + kClipGrowthMargin) {
    return 1;
  }
  const int64_t wanted = static_cast<int64_t>(n) + kClipGrowthHeadRoom;
  if (wanted > INT32_MAX) return kErrGeneral;
  return _vxeGrowClipBuffers(context, static_cast<int32_t>(wanted));
}

bool _vxePolygonIndicesBelow(const IndexedPolygon* polygon, int32_t count) {
  // A null index list is accepted only for a polygon with no vertices; a vertex count of zero or
  // below always passes.
  if (polygon->vertexCount > 0 && polygon->indices == nullptr) return false;
  for (int32_t k = 0; k < polygon->vertexCount; ++k) {
    const int32_t index = polygon->indices[k];
    if (index < 0 || index >= count) return false;
  }
  return true;
}

namespace {

template <bool kEdges>
int32_t GatherPositions(RenderContext* context, const Vector3* vertices,
                        const IndexedPolygon* polygon) {
  const int32_t n = polygon->vertexCount;
  // Reserving first matters because growth replaces clipVertices, so the pointer is read only
  // after it. A negative count is refused there. Indices are not range-checked here.
  int32_t result = _vxeReserveClipVertices(context, n);
  if (result < 0) return result;
  ClipVertex* out = context->clipVertices;
  for (int32_t k = 0; k < n; ++k) {
    const Vector3& v = vertices[polygon->indices[k]];
    out[k].x = v.x;
    out[k].y = v.y;
    out[k].z = v.z;
    if constexpr (kEdges) out[k].edge = 0;
  }
  return 1;
}

}  // namespace

int32_t _vxeGatherPolyVertices(RenderContext* context, const Vector3* vertices,
                               const IndexedPolygon* polygon) {
  return GatherPositions<false>(context, vertices, polygon);
}

int32_t _vxeGatherPolyVerticesB(RenderContext* context, const Vector3* vertices,
                                const IndexedPolygon* polygon) {
  return GatherPositions<true>(context, vertices, polygon);
}

int32_t _vxeGatherPolyUV(RenderContext* context, int32_t n) {
  if (n < 0 || n > context->clipCapacity) return kErrGeneral;
  for (int32_t k = 0; k < n; ++k) {
    context->clipVertices[k].u = context->litVertices[k].u;
    context->clipVertices[k].v = context->litVertices[k].v;
  }
  return 1;
}

int32_t _vxeGatherPolyVerticesUV(RenderContext* context, const Vector3* vertices,
                                 const IndexedPolygon* polygon, const float* uvs) {
  int32_t result = GatherPositions<false>(context, vertices, polygon);
  if (result < 0) return result;
  ClipVertex* out = context->clipVertices;
  for (int32_t k = 0; k < polygon->vertexCount; ++k) {
    // Unlike the positions, u and v are taken by corner number k, not by vertex index, so uvs
    // holds one pair per corner in polygon order.
    out[k].u = uvs[2 * k];
    out[k].v = uvs[2 * k + 1];
  }
  return 1;
}

}  // namespace vxe
