// Geometric tests behind every swept query: where along a straight move a
// sphere first touches a point, a 2D line, a plane, a 2D edge, a 3D edge or a
// convex polygon, and where its centre crosses a line or plane (the
// point-in-polygon test is scene's, in engine/scene/overlap.h). Distances
// are measured along the segment's direction from its start. The 2D tests
// use x and y only: a 2D obstacle is a vertical wall of unlimited height.
#pragma once

#include <cstdint>

#include "engine/core/geometry.h"
#include "engine/scene/overlap.h"
#include "engine/scene/region.h"

namespace vxe {

// What every primitive test reads: the move of one query (collision_query.h).
// end is start + direction x length when the query begins; the walk later
// moves start and shortens length but leaves end where it is.
struct SweepSegment {
  float start[3];
  float end[3];
  float radius;
  float direction[3];  // unit
  float length;
};

// Test flags (other bits are ignored).
constexpr int32_t kTestTouch = 0x1;       // the touch of the sphere's surface
constexpr int32_t kTestCrossing = 0x4;    // where the centre crosses the line or plane
constexpr int32_t kTestPrefilter = 0x80;  // the box prefilter first (point and 3D edge tests)
constexpr int32_t kTestAll = 255;         // what the region passes give

// Outputs. The flags are cleared on entry; a distance is valid only with its
// flag. elementKind and element name what was touched (an obstacle type code
// and its record; for kinds 8 and 9 a point of three floats).
struct SweepTestResult {
  int32_t hit;
  float distance;
  int32_t startsBehind;  // the move began on the negative side
  int32_t crossing;
  float crossingDistance;
  int32_t elementKind;
  const void* element;
};

// Element kinds beyond the obstacle types (8 to 14) of a swept cylinder.
constexpr int32_t kElementCylinderSide = 15;
constexpr int32_t kElementCylinderTop = 16;
constexpr int32_t kElementCylinderBase = 17;

// A vertical cylinder standing on its base point.
struct CollisionCylinder {
  float radius;
  float height;
};

// Limits x to -1e30 .. 1e30.
float _vxeClampCollision(float x);

void _vxeSweepCircleVertex2D(const SweepSegment* segment, const float* vertex, int32_t flags,
                             SweepTestResult* out);
void _vxeSweepSphereVertex3D(const SweepSegment* segment, const float* vertex, int32_t flags,
                             SweepTestResult* out);
// 1 when the moving sphere reaches the point anywhere along the move, also
// beside or behind the start; a bounding test.
int32_t _vxeSweepSphereHitsVertex3D(const SweepSegment* segment, const float* vertex);
void _vxeSweepCircleLine2D(const SweepSegment* segment, const Edge2D* line, int32_t flags,
                           SweepTestResult* out);
void _vxeSweepSpherePlane(const SweepSegment* segment, const Plane* plane, int32_t flags,
                          SweepTestResult* out);
void _vxeSweepCircleEdge2D(const SweepSegment* segment, const Edge2D* edge, int32_t flags,
                           SweepTestResult* out);
void _vxeSweepSphereEdge3D(const SweepSegment* segment, const Edge* edge, int32_t flags,
                           SweepTestResult* out);
void _vxeSweepSphereEdgePolygon(const SweepSegment* segment, const EdgePolygon* polygon,
                                int32_t flags, SweepTestResult* out);
void _vxeSweepSphereCylinder(const SweepSegment* segment, const CollisionCylinder* cylinder,
                             const float* base, int32_t flags, SweepTestResult* out);

// Box prefilters: 1 pass, 0 reject.
int32_t _vxeSweepBoxPrefilter2D(const float* point, const float* start, const float* end,
                                float radius);
int32_t _vxeSweepBoxPrefilter3D(const float* point, const float* start, const float* end,
                                float radius);
// The same tests, inline for the loops over many actors: the box of the move
// from start to end widened by radius holds point strictly on the first
// `axes` axes. Plain comparisons (std::fmin and std::fmax are library calls).
// A loop over many points against one move finds the box's corners once.
struct MoveBox {
  float lo[3];
  float hi[3];
};
inline MoveBox _vxeMoveBox(const float* start, const float* end, int axes = 3) {
  MoveBox box{};
  for (int k = 0; k < axes; ++k) {
    box.lo[k] = end[k] < start[k] ? end[k] : start[k];
    box.hi[k] = start[k] < end[k] ? end[k] : start[k];
  }
  return box;
}
inline bool _vxeMoveBoxHolds(const MoveBox& box, const float* point, float radius, int axes = 3) {
  for (int k = 0; k < axes; ++k) {
    if (!(box.lo[k] - radius < point[k] && point[k] < box.hi[k] + radius)) return false;
  }
  return true;
}
inline bool _vxeMoveBoxHolds(const float* point, const float* start, const float* end, float radius,
                             int axes = 3) {
  return _vxeMoveBoxHolds(_vxeMoveBox(start, end, axes), point, radius, axes);
}
int32_t _vxeSweepBoxPrefilterEdge(const float* start, const float* end, const float* v0,
                                  const float* v1, float radius);

}  // namespace vxe
