#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/dictionary.h"
#include "engine/core/math_tables.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/scene/light.h"
#include "engine/scene/region.h"
#include "engine/scene/region_query.h"
#include "engine/worldfile/fragment.h"
#include "tests/support/archive_writer.h"
#include "tests/support/fragment_writer.h"

namespace vxe::testing {
namespace {

// The parts of a box room (0,0,0)-(10,10,10) body that tests change to show
// one fault at a time. Vertex numbering: bit 0 max x, bit 1 max y, bit 2 max z.
struct Room {
  std::string tag = "room";
  uint32_t flags = 0x08;    // fog
  uint32_t floorIndex = 0;  // first index of the floor polygon
  uint32_t nextRegion = 0;  // of the plane obstacle
  std::vector<FragmentBody> extraObstacles;
  uint32_t front = 0;  // of the single visibility node
  uint32_t visibleRegion = 0;

  FragmentBody Body(FragmentWriter& w, int32_t light) const {
    FragmentBody b;
    b.I32(w.Name(tag))
        .U32(flags)
        .I32(light)
        .Words({8, 1, 8, 2, static_cast<uint32_t>(7 + extraObstacles.size()), 1, 1, 1});
    for (int i = 0; i < 8; ++i) {
      b.Floats({(i & 1) ? 10.0f : 0.0f, (i & 2) ? 10.0f : 0.0f, (i & 4) ? 10.0f : 0.0f});
    }
    b.U32(0).F32(5.0f);  // proximal: region 0
    // Floor (FLOOR flag) facing up, and the ceiling with a pen and UVs.
    b.Words({1, 4, floorIndex, 1, 3, 2}).PlainRenderInfo(1);
    b.Words({0, 4, 4, 5, 7, 6}).U32(1).U32(0x61).U32(0x1FF).U32(4).Floats({0, 0, 1, 0, 1, 1, 0, 1});
    // Obstacles: a cutting plane of the floor, a 2D line, a 2D edge from
    // vertex 0 to 1, a 3D edge, a 2D edge whose ends coincide, an edge
    // polygon, and the ceiling as an edge wall with user data.
    b.Words({2, nextRegion, 13, 0});
    b.Words({0, 0, 10, 0, 3});
    b.Words({1, 0, 11, 0, 1});
    b.Words({0, 0, 12, 2, 3});
    b.Words({0, 0, 11, 5, 5});
    b.Words({0, 0, 14, 3, 0, 2, 6});
    b.Words({4, 0, 18, 1}).U32(3).Scrambled("obs");
    for (const FragmentBody& o : extraObstacles) {
      for (uint8_t byte : o.bytes()) b.U8(byte);
    }
    b.Floats({0, 0, 0, 0}).Words({1, front, 0});
    b.U16(1).U16(static_cast<uint16_t>(visibleRegion));
    return b.U32(4).Scrambled("data");
  }
};

int32_t AddLight(FragmentWriter& w) {
  const int32_t definition =
      w.Add(kFragLightDef, FragmentBody().I32(w.Name("ambient")).U32(0).U32(1).F32(0.5f));
  return w.Add(kFragLight, FragmentBody().I32(0).I32(definition));
}

FragmentBody SkyBody(FragmentWriter& w, int32_t light, uint32_t infoCount = 2) {
  FragmentBody b;
  b.I32(w.Name("sky")).U32(1).I32(light).Words({3, 2, infoCount, 1});
  b.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
  b.U32(1).Floats({0, 1e30f}).U32(1).Floats({0, 1e30f});
  for (uint32_t i = 0; i < infoCount; ++i) b.PlainRenderInfo(1);
  return b.U32(0);
}

class FragmentRegions : public ::testing::Test {
 protected:
  void SetUp() override { world_ = CreateWorld(nullptr, 0, nullptr); }
  void TearDown() override { DestroyWorld(world_); }
  int32_t Load(const FragmentWriter& writer) {
    DestroyWorld(world_);
    world_ = CreateWorld(nullptr, 0, nullptr);
    ScratchFile file(writer.Bytes(), ".frg");
    return LoadFragmentWorld(file.path(), world_, nullptr);
  }

  World* world_ = nullptr;
};

TEST_F(FragmentRegions, RegionsWithPolygonsObstaclesAndVisibility) {
  FragmentWriter w;
  const int32_t light = AddLight(w);
  Room first;
  Room second;
  second.tag = "second";
  second.nextRegion = 1;
  Room third;
  third.tag = "third";
  w.Add(kFragRegion, first.Body(w, light));
  w.Add(kFragRegion, second.Body(w, light));
  w.Add(kFragActiveRegion, third.Body(w, light));
  w.Add(kFragSkyRegion, SkyBody(w, light));
  ASSERT_EQ(Load(w), 0);
  ASSERT_EQ(GetRegionCount(world_), 4);

  Region* room = GetRegion(world_, 0);
  EXPECT_EQ(FindEntryInDictionary(world_, "room"), room);
  auto* geometry = static_cast<RegionGeometry*>(room->geometry);
  ASSERT_EQ(ObjectTypeOf(geometry), kRegionGeometry);
  EXPECT_EQ(geometry->fog, 1);
  EXPECT_EQ(GetObjectRefCount(geometry->ambientLight), 4);  // one per region
  ASSERT_EQ(geometry->polygonCount, 2);
  EXPECT_NEAR(geometry->polygons[0].polygon.normal.z, -1.0f, 1e-6);
  EXPECT_EQ(geometry->polygons[1].renderInfo.pen, 0xFFu);
  EXPECT_EQ(geometry->polygons[1].renderInfo.twoSided, 1);
  EXPECT_EQ(geometry->polygons[1].renderInfo.uvs[2], 1.0f);
  // The floor polygon's plane is the floor.
  auto* collision = static_cast<CollisionInfo*>(room->collision);
  EXPECT_EQ(collision->c, geometry->polygons[0].polygon.normal.z);
  EXPECT_EQ(collision->cuttingObstacleCount, 1);
  ASSERT_EQ(collision->obstacleCount, 7);
  const Obstacle* o = collision->obstacles;
  EXPECT_EQ(o[0].kind, kObstacle);
  EXPECT_EQ(o[0].flags, kObstacleGeometryCutting);
  EXPECT_EQ(static_cast<Plane*>(o[0].geometry)->kind, kPlane);
  EXPECT_EQ(static_cast<Edge2D*>(o[1].geometry)->kind, kEdge2DLine);
  EXPECT_EQ(static_cast<Edge2D*>(o[2].geometry)->kind, kEdge2DEdge);
  EXPECT_EQ(o[2].flags, kObstacleFloor);
  const auto* edge2d = static_cast<Edge2D*>(o[2].geometry);  // (0,0) to (10,0)
  EXPECT_EQ(edge2d->a, 0.0f);
  EXPECT_EQ(edge2d->b, -1.0f);
  EXPECT_EQ(edge2d->c, 0.0f);
  EXPECT_EQ(o[3].type, kObstacle3DEdge);
  EXPECT_EQ(static_cast<Edge*>(o[3].geometry)->kind, kEdge);
  EXPECT_EQ(static_cast<Edge*>(o[3].geometry)->length, 10.0f);
  // Coinciding ends: a = dy, b = -dx with 1 for 1 / length, no division by 0.
  const auto* point = static_cast<Edge2D*>(o[4].geometry);
  EXPECT_EQ(point->a, 0.0f);
  EXPECT_EQ(point->b, 0.0f);
  EXPECT_EQ(point->c, 0.0f);
  EXPECT_EQ(static_cast<EdgePolygon*>(o[5].geometry)->edgeCount, 3);
  // The edge wall becomes an edge polygon with the wall's plane.
  EXPECT_EQ(o[6].type, kObstacleEdgePolygon);
  EXPECT_EQ(static_cast<EdgePolygon*>(o[6].geometry)->normal.z,
            geometry->polygons[1].polygon.normal.z);
  EXPECT_STREQ(static_cast<const char*>(o[6].userData), "obs");
  EXPECT_EQ(o[0].nextRegion, 0);
  EXPECT_EQ(o[0].nextRegionFlag, 0);
  EXPECT_STREQ(static_cast<const char*>(room->userData), "data");

  ASSERT_EQ(geometry->visNodeCount, 1);
  EXPECT_EQ(geometry->visTree[0].visibleList, &geometry->visibleLists[0]);
  EXPECT_EQ(geometry->visibleLists[0].regions[0], 0);
  auto* dynamic = static_cast<RegionDynamicInfo*>(room->dynamic);
  EXPECT_EQ(dynamic->kind, kRegionDynamicInfo);
  EXPECT_EQ(dynamic->actorCapacity, kRegionActorCapacity);
  // The bounding sphere of the vertices.
  EXPECT_EQ(room->boundingSphere.centre[0], 5.0f);
  EXPECT_NEAR(room->boundingSphere.radius, std::sqrt(75.0f), 1e-5);

  // NEXTREGION 1 leads into region 0; 0 in the third region is its own, 2.
  const auto* second_ = static_cast<CollisionInfo*>(GetRegion(world_, 1)->collision);
  EXPECT_EQ(second_->obstacles[0].nextRegion, 0);
  EXPECT_EQ(second_->obstacles[0].nextRegionFlag, -1);
  Region* active = GetRegion(world_, 2);
  EXPECT_EQ(static_cast<RegionDynamicInfo*>(active->dynamic)->kind, kRegionDynamicInfoActive);
  EXPECT_EQ(static_cast<CollisionInfo*>(active->collision)->obstacles[0].nextRegion, 2);
  EXPECT_EQ(static_cast<CollisionInfo*>(active->collision)->obstacles[0].nextRegionFlag, 0);

  Region* sky = GetRegion(world_, 3);
  auto* skyGeometry = static_cast<RegionSpriteGeometry*>(sky->geometry);
  ASSERT_EQ(ObjectTypeOf(skyGeometry), kRegionSpriteGeometry);
  EXPECT_EQ(sky->collision, &_vxeNullObject);
  EXPECT_EQ(skyGeometry->currentLodSet, 1);
  EXPECT_EQ(skyGeometry->fogDistance, 0.0f);  // no flag: 0, not the language's 1e30
  EXPECT_EQ(skyGeometry->previousRenderInfo, -1);
  EXPECT_EQ(skyGeometry->lodSets[1].entries[0].renderInfoIndex, 1);
}

TEST_F(FragmentRegions, BadRegionBodiesNeverEnterTheWorld) {
  auto with = [](auto change) {
    Room room;
    change(room);
    return room;
  };
  struct Case {
    const char* what;
    Room room;
  };
  const Case cases[] = {
      {"vertex index out of range", with([](Room& r) { r.floorIndex = 8; })},
      {"next region beyond the regions", with([](Room& r) { r.nextRegion = 3; })},
      {"unknown obstacle type", with([](Room& r) {
         r.extraObstacles.push_back(FragmentBody().Words({0, 0, 99}));
       })},
      {"obstacle vertex beyond the vertices", with([](Room& r) {
         r.extraObstacles.push_back(FragmentBody().Words({0, 0, 8, 8}));
       })},
      {"plane of a polygon that does not exist", with([](Room& r) {
         r.extraObstacles.push_back(FragmentBody().Words({0, 0, 13, 2}));
       })},
      {"edge polygon of two corners", with([](Room& r) {
         r.extraObstacles.push_back(FragmentBody().Words({0, 0, 14, 2, 0, 1}));
       })},
      {"visibility node naming itself", with([](Room& r) { r.front = 1; })},
      {"visibility node beyond the nodes", with([](Room& r) { r.front = 2; })},
      {"visible region beyond the regions", with([](Room& r) { r.visibleRegion = 2; })},
  };
  for (const Case& c : cases) {
    FragmentWriter w;
    const int32_t light = AddLight(w);
    w.Add(kFragLightDef, FragmentBody().I32(w.Name("marker")).U32(0).U32(1).F32(0.5f));
    Room good;
    w.Add(kFragRegion, good.Body(w, light));
    w.Add(kFragRegion, c.room.Body(w, light));
    ASSERT_EQ(Load(w), kErrGeneral) << c.what;
    // The first region stays; the second never enters the world, nothing
    // leaked (the leak checker watches), and its light reference was not
    // taken.
    ASSERT_EQ(GetRegionCount(world_), 1) << c.what;
    EXPECT_EQ(IsRegion(GetRegion(world_, 0)), 1) << c.what;
    EXPECT_EQ(GetRegion(world_, 1), nullptr) << c.what;
    auto* geometry = static_cast<RegionGeometry*>(GetRegion(world_, 0)->geometry);
    EXPECT_EQ(GetObjectRefCount(geometry->ambientLight), 1) << c.what;
  }
}

TEST_F(FragmentRegions, RegionFragmentsBeyondTheHeadersCountFail) {
  FragmentWriter w;
  const int32_t light = AddLight(w);
  Room room;
  w.Add(kFragRegion, room.Body(w, light));
  Room other;
  other.tag = "other";
  w.Add(kFragRegion, other.Body(w, light));
  w.regionCount = 1;
  EXPECT_EQ(Load(w), kErrGeneral);
  EXPECT_EQ(GetRegionCount(world_), 1);
  EXPECT_EQ(FindEntryInDictionary(world_, "other"), nullptr);
}

// A header that announces more regions than the file gives: the world holds
// the regions given; a tree leaf or a visible list naming one never given
// fails the load.
TEST_F(FragmentRegions, AnnouncedRegionsThatNeverComeAreNotInTheWorld) {
  auto tree = [](uint32_t leaf) {
    return FragmentBody().U32(0).U32(1).Floats({0, 0, 0, 0}).Words({leaf, 0, 0});
  };
  struct Case {
    const char* what;
    uint32_t leaf;           // of the one-node world tree, 0: no tree
    bool treeFirst;          // the tree comes before the regions
    uint32_t visibleRegion;  // of the second room
    int32_t result;
  };
  const Case cases[] = {
      {"two of three given", 2, false, 0, 0},
      {"a tree before the regions it names", 2, true, 1, 0},
      {"a leaf naming the third", 3, false, 0, kErrGeneral},
      {"a tree first naming the third", 3, true, 0, kErrGeneral},
      {"a visible list naming the third", 0, false, 2, kErrGeneral},
  };
  for (const Case& c : cases) {
    FragmentWriter w;
    const int32_t light = AddLight(w);
    if (c.leaf != 0 && c.treeFirst) w.Add(kFragWorldTree, tree(c.leaf));
    Room room;
    w.Add(kFragRegion, room.Body(w, light));
    Room other;
    other.tag = "other";
    other.visibleRegion = c.visibleRegion;
    w.Add(kFragRegion, other.Body(w, light));
    if (c.leaf != 0 && !c.treeFirst) w.Add(kFragWorldTree, tree(c.leaf));
    w.regionCount = 3;
    EXPECT_EQ(Load(w), c.result) << c.what;
    EXPECT_EQ(GetRegionCount(world_), 2) << c.what;
    EXPECT_EQ(GetRegion(world_, 2), nullptr) << c.what;
  }
}

TEST_F(FragmentRegions, BadSkyBodies) {
  // Entries name render infos by running number: one info for two entries.
  FragmentWriter w;
  const int32_t light = AddLight(w);
  w.Add(kFragSkyRegion, SkyBody(w, light, 1));
  EXPECT_EQ(Load(w), kErrGeneral);
  EXPECT_EQ(GetRegionCount(world_), 0);
}

}  // namespace
}  // namespace vxe::testing
