/*
 * Checks that obstacle statements in a one-region box room load into the expected geometry, flags
 * and region links, and that faulty obstacle forms stop the load with a single message. Every call
 * to LoadRoom builds a new world. It splices the obstacle block, headed by the given count and
 * zero cutting obstacles, into RoomText, can swap in its own walls, and collects loader messages
 * in messages_. ObstacleAt then reads obstacles from region 0, and TearDown destroys the last
 * world loaded.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/math_tables.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/scene/region_query.h"
#include "tests/worldfile/world_text.h"

namespace vxe::testing {
namespace {

using Messages = std::vector<std::string>;

class ObstacleStatements : public ::testing::Test {
 protected:
  void TearDown() override { DestroyWorld(world_); }
  // Loads the box room with these obstacles (and walls, when given).
  int32_t LoadRoom(const std::string& obstacles, int32_t count, const std::string& walls = "") {
    // The previous world is dropped first, so each loop case in FaultyFormsStopTheLoad loads into
    // a new, empty world rather than adding to the last one.
    DestroyWorld(world_);
    world_ = CreateWorld(nullptr, 0, nullptr);
    RoomText room;
    room.obstacles =
        "NUMOBSTACLES " + std::to_string(count) + " NUMCUTTINGOBSTACLES 0\n" + obstacles;
    // An empty walls argument keeps RoomText's own wall list, which has two walls; that is why
    // PLANE 0 3 and EDGEWALL 0 0 are out of range below.
    if (!walls.empty()) room.walls = walls;
    return LoadText(world_, room.Text(), &messages_);
  }
  Obstacle* ObstacleAt(uint32_t i) { return GetRegionObstacle(GetRegion(world_, 0), i); }

  World* world_ = nullptr;
  Messages messages_;
};

TEST_F(ObstacleStatements, FormsBuildTheirGeometry) {
  const std::string obstacles =
      "OBSTACLE 1 XY_LINE 0 1 3 NEXTREGION 0 ENDOBSTACLE 1\n"
      "OBSTACLE 2 XY_EDGE 0 1 3 NEXTREGION 0 ENDOBSTACLE 2\n"
      "OBSTACLE 3 XYZ_EDGE 0 1 8 NEXTREGION 0 ENDOBSTACLE 3\n"
      "OBSTACLE 4 GEOMETRYCUTTINGOBSTACLE XY_VERTEX 0 2 NEXTREGION 0 FLOOR USERDATA \"u\" "
      "ENDOBSTACLE 4\n"
      "OBSTACLE 5 XYZ_VERTEX 0 8 NEXTREGION 0 ENDOBSTACLE 5\n"
      "OBSTACLE 6 EDGEWALL 0 1 NEXTREGION 0 ENDOBSTACLE 6\n"
      "OBSTACLE 7 XY_LINE 0 1 5 NEXTREGION 0 ENDOBSTACLE 7\n"
      "OBSTACLE 8 PLANE 0 2 NEXTREGION 0 ENDOBSTACLE 8\n";
  // The message is only streamed when the assertion fails, so messages_[0] is read only when the
  // load has reported something.
  ASSERT_EQ(LoadRoom(obstacles, 8), 0) << messages_[0];
  Region* region = GetRegion(world_, 0);

  // Corner numbers in the file are 1-based: XY_LINE 0 1 3 joins corners 1 and 3, which become
  // vertices[0] and vertices[2], and the box's side gives the length of 10.
  auto* line = static_cast<Edge2D*>(ObstacleAt(0)->geometry);
  EXPECT_EQ(ObstacleAt(0)->type, kObstacle2DLine);
  EXPECT_EQ(line->kind, kEdge2DLine);
  EXPECT_FLOAT_EQ(line->a, 1.0f);
  EXPECT_FLOAT_EQ(line->b, 0.0f);
  EXPECT_FLOAT_EQ(line->c, 0.0f);
  EXPECT_FLOAT_EQ(line->length, 10.0f);
  EXPECT_EQ(line->v0, &region->vertices[0]);
  EXPECT_EQ(line->v1, &region->vertices[2]);
  auto* edge2d = static_cast<Edge2D*>(ObstacleAt(1)->geometry);
  EXPECT_EQ(edge2d->kind, kEdge2DEdge);
  EXPECT_FLOAT_EQ(edge2d->a, 1.0f);

  // XYZ_EDGE 0 1 8 spans opposite box corners, so its length is the space diagonal, sqrt(10² + 10²
  // + 10²) = sqrt(300).
  auto* edge = static_cast<Edge*>(ObstacleAt(2)->geometry);
  EXPECT_EQ(edge->kind, kEdge);
  EXPECT_FLOAT_EQ(edge->length, std::sqrt(300.0f));

  const Obstacle* vertex = ObstacleAt(3);
  EXPECT_EQ(vertex->type, kObstacle2DVertex);
  EXPECT_EQ(vertex->geometry, &region->vertices[1]);
  // FLOOR and GEOMETRYCUTTINGOBSTACLE are independent flags that combine into one mask, and
  // USERDATA text is reached through userData.
  EXPECT_EQ(vertex->flags, kObstacleFloor | kObstacleGeometryCutting);
  EXPECT_EQ(static_cast<const char*>(vertex->userData)[0], 'u');
  EXPECT_EQ(ObstacleAt(4)->geometry, &region->vertices[7]);

  // An edge wall is an edge polygon over the wall's corners, in its order.
  const Obstacle* wall = ObstacleAt(5);
  // The first edge starts and the last edge ends at vertices[3], so the polygon closes on itself.
  EXPECT_EQ(wall->type, kObstacleEdgePolygon);
  auto* polygon = static_cast<EdgePolygon*>(wall->geometry);
  ASSERT_EQ(polygon->edgeCount, 4);
  EXPECT_EQ(polygon->edges[0].v0, &region->vertices[3]);
  EXPECT_EQ(polygon->edges[3].v1, &region->vertices[3]);
  EXPECT_NEAR(polygon->normal.z, 1.0f, 1e-5);
  EXPECT_EQ(polygon->dominantAxis, 1);

  // Two corners over each other: no division by a zero length.
  auto* vertical = static_cast<Edge2D*>(ObstacleAt(6)->geometry);
  EXPECT_EQ(vertical->length, 0.0f);
  EXPECT_EQ(vertical->a, 0.0f);
  EXPECT_EQ(vertical->b, 0.0f);
  EXPECT_FALSE(std::isnan(vertical->c));

  auto* plane = static_cast<Plane*>(ObstacleAt(7)->geometry);
  EXPECT_EQ(plane->kind, kPlane);
  EXPECT_NEAR(plane->c, -1.0f, 1e-5);
  EXPECT_NEAR(plane->d, 10.0f, 1e-4);
  // NEXTREGION 0 names the obstacle's own region, stored as its index 0 with flag 0.
  EXPECT_EQ(ObstacleAt(7)->nextRegion, 0);
  EXPECT_EQ(ObstacleAt(7)->nextRegionFlag, 0);
}

// NEXTREGION 3 becomes region index 2 with flag -1, while NEXTREGION 0 becomes the owning region's
// own index 4 with flag 0; the cutting count from the header ends up in CollisionInfo.
TEST_F(ObstacleStatements, NextRegionNamesAnotherRegionOrItsOwn) {
  // Five copies of the box room; region 5 has one obstacle into region 3 and
  // one into itself.
  RoomText room;
  std::string text = room.prefix + "NUMREGIONS 5\n";
  for (int i = 1; i <= 5; ++i) {
    RoomText copy = room;
    // Distinct tags r1..r5 are needed because a repeated region tag stops the load.
    copy.tag = "r" + std::to_string(i);
    if (i == 5) {
      copy.obstacles =
          "NUMOBSTACLES 2 NUMCUTTINGOBSTACLES 1\n"
          "OBSTACLE 1 PLANE 0 1 NEXTREGION 3 ENDOBSTACLE 1\n"
          "OBSTACLE 2 PLANE 0 1 NEXTREGION 0 ENDOBSTACLE 2\n";
    }
    text += copy.Region();
  }
  world_ = CreateWorld(nullptr, 0, nullptr);
  ASSERT_EQ(LoadText(world_, text, &messages_), 0) << messages_[0];
  Region* fifth = GetRegion(world_, 4);
  EXPECT_EQ(GetRegionObstacle(fifth, 0)->nextRegion, 2);
  EXPECT_EQ(GetRegionObstacle(fifth, 0)->nextRegionFlag, -1);
  EXPECT_EQ(GetRegionObstacle(fifth, 1)->nextRegion, 4);
  EXPECT_EQ(GetRegionObstacle(fifth, 1)->nextRegionFlag, 0);
  EXPECT_EQ(static_cast<CollisionInfo*>(fifth->collision)->cuttingObstacleCount, 1);
}

// A nonzero number after PLANE, a repeated or missing corner, a corner or wall number beyond the
// room, and a NEXTREGION beyond the single region each fail the load with exactly one message. The
// last case keeps a sound PLANE but points it at a wall with a repeated corner.
TEST_F(ObstacleStatements, FaultyFormsStopTheLoad) {
  const std::string collinearWall =
      "NUMWALLS 1\nWALL 1 NUMVERTICES 4 VERTEXLIST 1 2 1 4 RENDERMETHOD SOLIDFILL ENDWALL 1\n";
  struct Case {
    std::string obstacle;
    const char* message;
    std::string walls;
  };
  const Case cases[] = {
      {"OBSTACLE 1 PLANE 1 1 NEXTREGION 0 ENDOBSTACLE 1", "other regions no longer supported", ""},
      {"OBSTACLE 1 EDGEPOLYGON 0 NUMVERTICES 2 VERTEXLIST 1 2 NEXTREGION 0 ENDOBSTACLE 1",
       "invalid number of vertices in polygon", ""},
      {"OBSTACLE 1 EDGEPOLYGON 0 NUMVERTICES 3 VERTEXLIST 1 2 1 NEXTREGION 0 ENDOBSTACLE 1",
       "could not calculate normal", ""},
      {"OBSTACLE 1 EDGEPOLYGON 0 NUMVERTICES 3 VERTEXLIST 1 2 9 NEXTREGION 0 ENDOBSTACLE 1",
       "index out of range", ""},
      {"OBSTACLE 1 EDGEPOLYGON 0 NUMVERTICES 2 VERTEXLIST 1 2 3 NEXTREGION 0 ENDOBSTACLE 1",
       "more items than NUMVERTICES announced", ""},
      {"OBSTACLE 1 XY_VERTEX 0 9 NEXTREGION 0 ENDOBSTACLE 1",
       "CreateEdgePolygon: index out of range", ""},
      {"OBSTACLE 1 XY_LINE 0 1 0 NEXTREGION 0 ENDOBSTACLE 1",
       "CreateEdgePolygon: index out of range", ""},
      {"OBSTACLE 1 PLANE 0 3 NEXTREGION 0 ENDOBSTACLE 1", "wall number out of range: 3", ""},
      {"OBSTACLE 1 EDGEWALL 0 0 NEXTREGION 0 ENDOBSTACLE 1", "wall number out of range: 0", ""},
      {"OBSTACLE 1 PLANE 0 1 NEXTREGION 2 ENDOBSTACLE 1", "region number out of range: 2", ""},
      {"OBSTACLE 1 PLANE 0 1 NEXTREGION 0 ENDOBSTACLE 1", "could not calculate normal",
       collinearWall},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.obstacle);
    // Every case announces exactly one obstacle, so a count mismatch cannot be the cause of the
    // failure.
    EXPECT_EQ(LoadRoom(c.obstacle + "\n", 1, c.walls), kErrGeneral);
    EXPECT_EQ(messages_, Messages{c.message});
    // A region whose load failed is not left in the world.
    EXPECT_EQ(IsRegion(GetRegion(world_, 0)), 0);
  }
}

}  // namespace
}  // namespace vxe::testing
