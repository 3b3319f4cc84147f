// Clipping by the view pyramid (with the light-band and fog-level decisions
// of the lit forms), by the obstacles near a sprite's actor and by the
// clip-plane stack of the containers being walked.
#include "engine/draw/clip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/types.h"
#include "engine/draw/clip_planes.h"
#include "engine/scene/region.h"
#include "engine/scene/sprite3d.h"
#include "tests/support/pipeline_fixture.h"

namespace vxe {
namespace {

// Fixture for the view-space clippers. It writes polygons into the context's clip buffers and
// measures results the way the clipper does.
class Clip : public testing::PipelineTest {
 protected:
  // Only the position is set; light, u, v, normals, edge flags and fog stay zero.
  ClipVertex V(float x, float y, float z) const {
    ClipVertex v{};
    v.x = x;
    v.y = y;
    v.z = z;
    return v;
  }
  // Writes into the first clip buffer unless told otherwise (world clippers use litVertices). The
  // buffer must hold vertices.size() entries.
  void Put(const std::vector<ClipVertex>& vertices, ClipVertex* buffer = nullptr) {
    if (buffer == nullptr) buffer = context_->clipVertices;
    for (size_t k = 0; k < vertices.size(); ++k) buffer[k] = vertices[k];
  }
  // Signed distance to view plane i, as the clipper measures it.
  float PlaneDistance(int32_t plane, const ClipVertex& v) const {
    // Bit i of clipMask selects plane i. Planes 0 to 3 are the sides of the 90-degree pyramid, 4
    // is the near plane and 5 the far; a vertex counts as inside at distance 0 or more.
    switch (plane) {
      case 0: return v.y + v.z;
      case 1: return v.z - v.y;
      case 2: return v.z + v.x;
      case 3: return v.z - v.x;
      case 4: return v.z - context_->nearDistance;
      default: return context_->farDistance - v.z;
    }
  }
};

// The result buffer follows the parity of the selected planes, even when nothing is cut. With one
// or three planes (0x01, 0x1C) it ends in buffer B; with none, two or six it ends in the first
// buffer.
TEST_F(Clip, PolygonInsideComesBackUnchangedInTheBufferOfItsParity) {
  const std::vector<ClipVertex> triangle = {V(-0.5f, -0.5f, 2), V(0.5f, -0.5f, 2), V(0, 0.5f, 3)};
  struct Case {
    uint32_t mask;
    bool inB;
  };
  for (const Case c : {Case{0x00, false}, Case{0x01, true}, Case{0x03, false}, Case{0x3F, false},
                       Case{0x1C, true}}) {
    Put(triangle);
    context_->clipMask = c.mask;
    ClipVertex* out = nullptr;
    ASSERT_EQ(_vxeClipPoly(context_, 3, &out), 3) << c.mask;
    EXPECT_EQ(out, c.inB ? context_->clipVerticesB : context_->clipVertices) << c.mask;
    for (int32_t k = 0; k < 3; ++k) {
      EXPECT_EQ(out[k].x, triangle[k].x);
      EXPECT_EQ(out[k].y, triangle[k].y);
      EXPECT_EQ(out[k].z, triangle[k].z);
    }
  }
}

// For each plane, one corner lies beyond it and two inside. For example, plane 0 has y + z = -4 at
// (0, -8, 4) and 3 and 6 at the others, so the triangle becomes a quadrilateral.
TEST_F(Clip, EachViewPlaneCutsAtItsExactCoordinate) {
  context_->nearDistance = 1.0f;
  context_->farDistance = 10.0f;
  // A triangle with its first corner beyond plane i (the others inside).
  struct Case {
    int32_t plane;
    ClipVertex outside;
  };
  const Case cases[] = {
      {0, V(0, -8, 4)}, {1, V(0, 8, 4)},    {2, V(-8, 0, 4)},
      {3, V(8, 0, 4)},  {4, V(0, 0, 0.5f)}, {5, V(0, 0, 14)},
  };
  for (const Case& c : cases) {
    Put({c.outside, V(-1, -1, 4), V(1, 1, 5)});
    context_->clipMask = 1u << c.plane;
    ClipVertex* out = nullptr;
    // Dropping one corner and adding two crossings turns three corners into four.
    ASSERT_EQ(_vxeClipPoly(context_, 3, &out), 4) << c.plane;
    int32_t onPlane = 0;
    for (int32_t k = 0; k < 4; ++k) {
      const float d = PlaneDistance(c.plane, out[k]);
      EXPECT_GE(d, 0.0f) << c.plane;
      onPlane += d == 0.0f;
    }
    EXPECT_EQ(onPlane, 2) << c.plane;  // the two new corners, set exactly
  }
}

// Two corners lie behind z = 0.5. A plain interpolation of their edges to (0, -3, 4) would give x
// = plus or minus 2.1, yet the test requires the new corners to lie within the square where x and
// y are at most 0.5 in magnitude.
TEST_F(Clip, NearPlaneVerticesSitAtTheNearDistanceWithinItsSquare) {
  context_->nearDistance = 0.5f;
  Put({V(-3, 2, -1), V(3, 2, -1), V(0, -3, 4)});
  context_->clipMask = 1u << 4;
  ClipVertex* out = nullptr;
  ASSERT_EQ(_vxeClipPoly(context_, 3, &out), 3);
  for (int32_t k = 0; k < 3; ++k) {
    // The one corner in front of the near plane is left as it was.
    if (out[k].z == 4.0f) continue;
    EXPECT_EQ(out[k].z, 0.5f);
    EXPECT_LE(std::fabs(out[k].x), 0.5f);
    EXPECT_LE(std::fabs(out[k].y), 0.5f);
  }
}

// Corner 0 lies exactly on z = x, corner 1 is outside (distance -3) and corner 2 is inside. Only
// the edge from 1 to 2 adds a crossing, so the count stays 3.
TEST_F(Clip, VertexOnAPlaneMakesNoNewVertexAndWhollyOutsideGivesNothing) {
  context_->clipMask = 1u << 3;  // z - x >= 0
  // Corner 0 lies on the plane, corner 1 beyond it.
  Put({V(2, 0, 2), V(5, 1, 2), V(0, 1, 2)});
  ClipVertex* out = nullptr;
  EXPECT_EQ(_vxeClipPoly(context_, 3, &out), 3);
  // A distance of -0.0 (z = -0.0, x = 0) counts as inside, and the edges
  // to and from that corner make no crossing.
  Put({V(0, 0, -0.0f), V(5, 1, 2), V(-1, 1, 2)});
  // Makes sure the case really tests a negative-zero distance, not plain zero.
  ASSERT_TRUE(std::signbit(PlaneDistance(3, context_->clipVertices[0])));
  EXPECT_EQ(_vxeClipPoly(context_, 3, &out), 3);
  // -0.0 compares equal to 0.0, so this checks that the corner was kept, not the sign it kept.
  EXPECT_EQ(out[0].z, 0.0f);

  context_->nearDistance = 0.25f;
  context_->clipMask = 1u << 4;
  Put({V(0, 0, -1), V(1, 0, -2), V(0, 1, 0.1f)});
  // All three z values are below the near distance of 0.25, so nothing is left. The two-corner
  // call on the same points also gives 0.
  EXPECT_EQ(_vxeClipPoly(context_, 3, &out), 0);
  EXPECT_EQ(_vxeClipPoly(context_, 2, &out), 0);
}

TEST_F(Clip, CarriedSlotsAreInterpolatedAndEdgeFlagsFollowTheCut) {
  // Corner 1 has z - x = -2 and its neighbours +2, so both crossings lie at t = 0.5, at (2, 0) and
  // (2, 1).
  context_->clipMask = 1u << 3;  // z - x >= 0; the crossings lie halfway
  std::vector<ClipVertex> triangle = {V(0, 0, 2), V(4, 0, 2), V(0, 2, 2)};
  triangle[0].u = 0;
  triangle[1].u = 1;
  triangle[0].light = 0.2f;
  triangle[1].light = 0.6f;
  triangle[2].light = 0.2f;
  triangle[0].edge = 0;
  triangle[1].edge = 7;  // the edge from the outside corner
  triangle[2].edge = 0;
  ClipVertex* out = nullptr;

  Put(triangle);
  ASSERT_EQ(_vxeClipPolyUV(context_, 3, &out), 4);
  EXPECT_EQ(out[1].x, 2.0f);
  // u interpolates from 0 to 1, giving 0.5 at the crossing.
  EXPECT_FLOAT_EQ(out[1].u, 0.5f);

  Put(triangle);
  const uint8_t* row = nullptr;
  ASSERT_EQ(_vxeClipPolyLit(context_, 3, &out, &row), 4);
  // Light interpolates from 0.2 to 0.6, giving 0.4.
  EXPECT_FLOAT_EQ(out[1].light, 0.4f);

  Put(triangle);
  ASSERT_EQ(_vxeClipPolyEdge(context_, 3, &out), 4);
  // Corner 0, the cut leaving along the plane, the cut entering (flag of
  // the outside corner), corner 2.
  EXPECT_EQ(out[0].edge, 0);
  // The new edge running along the plane is flagged 1.
  EXPECT_EQ(out[1].edge, 1);
  // The part of edge 1 to 2 that remains carries that edge's flag, 7, taken from the outside
  // corner.
  EXPECT_EQ(out[2].edge, 7);
  EXPECT_EQ(out[3].edge, 0);
}

// A shade row is given only when all three lights fall in one sixteenth band. For example, 0.94,
// 0.95 and 0.99999 all fall in band 15, while 0.49 and 0.51 fall in bands 7 and 8, so there is no
// row. Lights below 0 count as band 0.
TEST_F(Clip, ShadeRowOnlyWhenAllLightsShareABand) {
  struct Case {
    float a, b, c;
    int32_t row;  // -1: none
  };
  const Case cases[] = {
      {0.5f, 0.5f, 0.5f, 8},        {0.49f, 0.51f, 0.5f, -1}, {0.0f, 0.01f, 0.06f, 0},
      {0.99999f, 0.95f, 0.94f, 15}, {-0.01f, 0.0f, 0.02f, 0},
  };
  // The triangle lies inside all six planes, so the decision must be the same with no clipping and
  // with full clipping.
  for (uint32_t mask : {0u, 0x3Fu}) {
    for (const Case& c : cases) {
      std::vector<ClipVertex> t = {V(-1, -1, 2), V(1, -1, 2), V(0, 1, 2)};
      t[0].light = c.a;
      t[1].light = c.b;
      t[2].light = c.c;
      Put(t);
      context_->clipMask = mask;
      ClipVertex* out = nullptr;
      // A non-null sentinel shows that the clipper also writes the row when it has none to give.
      const uint8_t* row = reinterpret_cast<const uint8_t*>(1);
      ASSERT_EQ(_vxeClipPolyLit(context_, 3, &out, &row), 3);
      if (c.row < 0) {
        EXPECT_EQ(row, nullptr) << c.a;
      } else {
        EXPECT_EQ(row, context_->table + c.row * kShadeColumns) << c.a;
      }
    }
  }
}

// A polygon whose depths span less than one fog band (just under 1) and one fog level gets one
// table slice, and its fog slots are left alone. Otherwise each vertex gets its own fog.
TEST_F(Clip, FogDecidesOneLevelOrPerVertexFog) {
  context_->fogStart = 0.0f;
  context_->fogDistance = 16.0f;
  context_->fogScale = kMaxLightLevel / 16.0f;
  context_->fogBand = 16.0f * 0.062499374f;  // just under 1
  struct Case {
    const char* what;
    float z0, z1;
    float lightB;
    int32_t level;  // -1: none
    int32_t row;    // -1: none
  };
  // 7.9 to 8.3 is narrow but spans levels 7 and 8. Depths beyond 16 clamp to level 15 only when
  // the span is narrow, and 20 to 30 is wider than a band.
  const Case cases[] = {
      {"one level, one band", 8.5f, 8.8f, 0.5f, 8, 8},
      {"one level, two bands", 8.5f, 8.8f, 0.9f, 8, -1},
      {"narrow, beyond the fog distance", 16.0f, 16.5f, 0.5f, 15, 8},
      {"narrow, straddling the start", -0.25f, 0.5f, 0.5f, 0, 8},
      {"narrow, across a level edge", 7.9f, 8.3f, 0.5f, -1, -1},
      {"wider than a band", 2.0f, 4.0f, 0.5f, -1, -1},
      {"wide, beyond the fog distance", 20.0f, 30.0f, 0.5f, -1, -1},
  };
  for (const Case& c : cases) {
    std::vector<ClipVertex> t = {V(-0.1f, -0.1f, c.z0), V(0.1f, -0.1f, c.z1), V(0, 0.1f, c.z0)};
    t[0].light = t[2].light = 0.5f;
    t[1].light = c.lightB;
    // The -1 marker shows whether the clipper wrote per-vertex fog.
    for (ClipVertex& v : t) v.fog = -1.0f;
    Put(t);
    context_->clipMask = 0;
    ClipVertex* out = nullptr;
    const uint8_t* slice = nullptr;
    const uint8_t* row = nullptr;
    ASSERT_EQ(_vxeClipPolyLitFog(context_, 3, &out, &slice, &row), 3) << c.what;
    if (c.level < 0) {
      EXPECT_EQ(slice, nullptr) << c.what;
      EXPECT_EQ(row, nullptr) << c.what;
      for (int32_t k = 0; k < 3; ++k) {
        const float w = out[k].z;
        // Per-vertex fog is 0 at or before the eye and z x fogScale up to the fog distance, then
        // kMaxLightLevel. For example, z = 4 gives 4 x fogScale.
        const float expected =
            w <= 0 ? 0.0f : (w < 16.0f ? w * context_->fogScale : kMaxLightLevel);
        EXPECT_EQ(out[k].fog, expected) << c.what << " " << k;
      }
    } else {
      // Each fog level owns one table slice of kShadeTableSize, and the light row is taken inside
      // that slice.
      EXPECT_EQ(slice, context_->table + c.level * kShadeTableSize) << c.what;
      if (c.row < 0) {
        EXPECT_EQ(row, nullptr) << c.what;
      } else {
        EXPECT_EQ(row, slice + c.row * kShadeColumns) << c.what;
      }
      EXPECT_EQ(out[0].fog, -1.0f) << c.what;  // not written
    }
  }
}

TEST_F(Clip, SmallBuffersGrowForTheSamePolygon) {
  // 30 corners of a circle, wholly inside: capacity 32 < 30 + 6.
  ASSERT_EQ(context_->clipCapacity, 32);
  std::vector<ClipVertex> ring;
  for (int32_t k = 0; k < 30; ++k) {
    const float a = 6.2831853f * k / 30;
    ring.push_back(V(std::cos(a), std::sin(a), 4));
  }
  Put(ring);
  context_->clipMask = 0x3F;
  ClipVertex* out = nullptr;
  ASSERT_EQ(_vxeClipPoly(context_, 30, &out), 30);
  // The buffers are regrown before clipping, to 62 here, and the ring comes back in its own order.
  EXPECT_EQ(context_->clipCapacity, 62);
  for (int32_t k = 0; k < 30; ++k) EXPECT_EQ(out[k].x, ring[k].x) << k;
}

// Corners alternate between z - x = 1 and z - x = -1. Ten stay, and each of the 20 edges adds a
// crossing, giving 10 + 20 = 30 corners.
TEST_F(Clip, BentPolygonCrossingAPlaneOftenDoesNotOverrunTheBuffers) {
  // Twenty corners alternating across z = x: every edge crosses, so one
  // plane turns 20 vertices into 30, beyond a capacity of 26.
  ASSERT_EQ(_vxeAllocClipBuffers(context_, 26), 1);
  std::vector<ClipVertex> comb;
  for (int32_t k = 0; k < 20; ++k) comb.push_back(V(k % 2 == 0 ? 1.0f : 3.0f, 0.1f * k, 2));
  Put(comb);
  context_->clipMask = 1u << 3;
  ClipVertex* out = nullptr;
  ASSERT_EQ(_vxeClipPoly(context_, 20, &out), 30);
  EXPECT_GE(context_->clipCapacity, 30);
  // Every result corner lies on the kept side, z - x >= 0.
  for (int32_t k = 0; k < 30; ++k) EXPECT_LE(out[k].x, out[k].z) << k;
}

// World-space clippers.

class WorldClip : public Clip {
 protected:
  // The square x, y in [-1, 1] at height z, in litVertices.
  void PutSquare(float z = 0.0f) {
    // The world clippers work on litVertices in place, so the square is written there.
    Put({V(-1, -1, z), V(1, -1, z), V(1, 1, z), V(-1, 1, z)}, context_->litVertices);
  }
  // Builds an obstacle of the given type around the caller's geometry, which must outlive its use.
  Obstacle MakeObstacle(ObstacleType type, void* geometry) const {
    Obstacle o{};
    o.kind = kObstacle;
    o.type = type;
    o.geometry = geometry;
    return o;
  }
};

// With no obstacles and an empty plane stack, both clippers leave the four corners where they
// were.
TEST_F(WorldClip, WithoutObstaclesOrPlanesThePolygonStays) {
  PutSquare();
  ClipVertex* const lit = context_->litVertices;
  RegionActorEntry entry{};
  ClipVertex* out = nullptr;
  int32_t count = 4;
  EXPECT_EQ(_vxeRegionClipPoly(context_, &entry, &out, &count), 1);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(out, lit);
  EXPECT_EQ(_vxeClipPolyToPlaneStack(context_, &out, &count), 0);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(out, lit);
  EXPECT_EQ(out[2].x, 1.0f);
}

TEST_F(WorldClip, ObstaclesCutTheFarSideAwayAndTheResultStaysInLitVertices) {
  // Plane and line values are in the order their structs declare; the trailing comments give the
  // side each keeps.
  Plane wall{kPlane, 1, 0, 0, 0};                             // keeps x >= 0
  Edge2D line{kEdge2DLine, 0, 1, 0.5f, nullptr, nullptr, 0};  // keeps y >= -0.5, whatever z
  Vector3 corner{0, 0, 0};
  Obstacle obstacles[3] = {MakeObstacle(kObstaclePlane, &wall),
                           MakeObstacle(kObstacle2DLine, &line),
                           MakeObstacle(kObstacle3DVertex, &corner)};  // not clipped against
  Obstacle* near[3] = {&obstacles[0], &obstacles[1], &obstacles[2]};
  struct Case {
    int32_t obstacles;
    float z;
    float minX, minY;
  };
  // One obstacle cuts at x = 0 only. Two add the line at y = -0.5 whatever z is. Three add a
  // vertex obstacle, which changes nothing.
  for (const Case c :
       {Case{1, 0.0f, 0.0f, -1.0f}, Case{2, 50.0f, 0.0f, -0.5f}, Case{3, -7.0f, 0.0f, -0.5f}}) {
    PutSquare(c.z);
    RegionActorEntry entry{0, c.obstacles, 3, near};
    ClipVertex* out = nullptr;
    int32_t count = 4;
    ASSERT_EQ(_vxeRegionClipPolyUV(context_, &entry, &out, &count), 1);
    // Each cut replaces one corner by two and drops two, so the square stays four-sided. For
    // example, it becomes x from 0 to 1 and y from -0.5 to 1.
    ASSERT_EQ(count, 4) << c.obstacles;
    EXPECT_EQ(out, context_->litVertices) << c.obstacles;
    float minX = 10, minY = 10;
    for (int32_t k = 0; k < count; ++k) {
      minX = std::min(minX, out[k].x);
      minY = std::min(minY, out[k].y);
      EXPECT_EQ(out[k].z, c.z);
    }
    EXPECT_EQ(minX, c.minX) << c.obstacles;
    EXPECT_FLOAT_EQ(minY, c.minY) << c.obstacles;
  }
}

// The first and last corners lie on the wall x = 0 and the middle one behind it. Only the two
// corners on the wall remain, and the call still returns 1 with count 2.
TEST_F(WorldClip, PolygonCutToTwoVerticesReportsTwo) {
  Plane wall{kPlane, 1, 0, 0, 0};
  Obstacle obstacle = MakeObstacle(kObstaclePlane, &wall);
  Obstacle* near[1] = {&obstacle};
  RegionActorEntry entry{0, 1, 1, near};
  // Two corners on the wall, one behind it.
  Put({V(0, 0, 0), V(-1, 1, 0), V(0, 2, 0)}, context_->litVertices);
  ClipVertex* out = nullptr;
  int32_t count = 3;
  ASSERT_EQ(_vxeRegionClipPoly(context_, &entry, &out, &count), 1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(out, context_->litVertices);
}

TEST_F(WorldClip, PlaneStackWalksDownThroughEnclosingContainers) {
  // Frame 0 (planes from 0): face 0 is x = 0; frame 1 (planes from 1): its
  // face 0 is y = 0. Entries: kind 1 on frame 0's face, the marker, kind 3 on
  // frame 1's face: keep x >= 0 and y <= 0.
  Sprite3DFace face{};
  face.faceIndex = 0;
  ClipPlane planes[2] = {{1, 0, 0, 0}, {0, 1, 0, 0}};
  ClipPlaneEntry entries[3] = {{1, &face}, {100, nullptr}, {3, &face}};
  ClipPlaneFrame frames[2] = {};
  frames[0].planeBase = 0;
  frames[1].planeBase = 1;
  ClipPlaneStack& stack = context_->clipPlaneStack;
  stack.planes = planes;
  stack.planeCapacity = 2;
  stack.base = entries;
  // top points at the last entry in use, not one past it.
  stack.top = &entries[2];
  stack.entryCapacity = 3;
  stack.frames = frames;
  stack.frameCount = 2;
  stack.frameCapacity = 2;

  PutSquare();
  ClipVertex* out = nullptr;
  int32_t count = 4;
  // The square ends as the quarter with x from 0 to 1 and y from -1 to 0, still four corners, in
  // litVertices.
  EXPECT_EQ(_vxeClipPolyToPlaneStackNormal(context_, &out, &count), 0);
  ASSERT_EQ(count, 4);
  EXPECT_EQ(out, context_->litVertices);
  for (int32_t k = 0; k < count; ++k) {
    EXPECT_GE(out[k].x, 0.0f);
    EXPECT_LE(out[k].y, 0.0f);
  }

  struct Sphere {
    float x, y, r;
    int32_t inside;
  };
  // Touching a plane counts as inside: a centre at distance -r is kept, while one at -1.5 with r =
  // 1 is not.
  const Sphere spheres[] = {
      {-1.0f, -2.0f, 1.0f, 1},  // touches x = 0 from the kept side
      {-1.5f, -2.0f, 1.0f, 0},  // wholly behind x = 0
      {2.0f, 1.0f, 1.0f, 1},    // touches y = 0
      {2.0f, 1.5f, 1.0f, 0},    // wholly above y = 0
  };
  for (const Sphere& s : spheres)
    EXPECT_EQ(_vxeSphereInPlaneStack(context_, s.x, s.y, 0, s.r), s.inside) << s.x << "," << s.y;

  // Leave the context's own (empty) stack for its destruction.
  stack = ClipPlaneStack{};
  // With an empty stack, any sphere counts as inside, however far it lies.
  EXPECT_EQ(_vxeSphereInPlaneStack(context_, -100, 100, 0, 1), 1);
}

}  // namespace
}  // namespace vxe
