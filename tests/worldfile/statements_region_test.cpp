/*
 * Checks region statements from world text: a two-room file compared query by query with the same
 * world built in code, optional parts and their defaults, vertex normals, visibility and world
 * trees with their range and cycle checks, region lists that promise more than they give, and sky
 * regions with levels of detail. SetUp creates an empty world and TearDown destroys it. Tests that
 * load more than once destroy and recreate world_ themselves, so each load starts empty. Every
 * failing case expects kErrGeneral and exactly one message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/dictionary.h"
#include "engine/core/math_tables.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/scene/light.h"
#include "engine/scene/region_query.h"
#include "tests/support/test_world.h"
#include "tests/worldfile/world_text.h"

namespace vxe::testing {
namespace {

using Messages = std::vector<std::string>;

class RegionStatements : public ::testing::Test {
 protected:
  void SetUp() override {
    world_ = CreateWorld(nullptr, 0, nullptr);
    ASSERT_NE(world_, nullptr);
  }
  void TearDown() override { DestroyWorld(world_); }

  int32_t Load(const std::string& text) { return LoadText(world_, text, &messages_); }
  Region* RegionAt(int32_t i) { return GetRegion(world_, i); }

  World* world_ = nullptr;
  Messages messages_;
};

// The plane of an obstacle made of a plane or an edge polygon.
Plane ObstaclePlane(const Obstacle& obstacle) {
  if (obstacle.type == kObstaclePlane) return *static_cast<const Plane*>(obstacle.geometry);
  const auto* polygon = static_cast<const EdgePolygon*>(obstacle.geometry);
  return Plane{kPlane, polygon->normal.x, polygon->normal.y, polygon->normal.z,
               polygon->planeDistance};
}

TEST_F(RegionStatements, TwoRoomFileAnswersLikeTheBuiltTwoRoomWorld) {
  // A successful load may leave messages_ empty, so the failure text guards the index.
  ASSERT_EQ(Load(TwoRoomWorldText()), 0) << (messages_.empty() ? "" : messages_[0]);
  EXPECT_TRUE(messages_.empty());
  // The reference world is created here and destroyed at the end of this test.
  World* built = BuildTwoRoomWorld();
  ASSERT_NE(built, nullptr);
  ASSERT_EQ(GetRegionCount(world_), GetRegionCount(built));

  // Point location inside the rooms, including points on the shared face.
  const float points[][3] = {{5, 5, 5},          {15, 5, 2},          {10, 5, 2},
                             {0.5f, 9.5f, 9.5f}, {19.9f, 0.1f, 0.1f}, {10.001f, 9, 4}};
  for (const auto& p : points) {
    EXPECT_EQ(FindRegionIndex(world_, p), FindRegionIndex(built, p))
        << p[0] << "," << p[1] << "," << p[2];
  }

  for (int32_t r = 0; r < 2; ++r) {
    SCOPED_TRACE(r);
    Region* loaded = RegionAt(r);
    Region* expected = GetRegion(built, r);
    ASSERT_EQ(IsRegion(loaded), 1);
    EXPECT_FLOAT_EQ(GetFloorHeight(loaded, 3, 4), GetFloorHeight(expected, 3, 4));
    Plane floor{}, expectedFloor{};
    GetFloorPlane(loaded, &floor);
    GetFloorPlane(expected, &expectedFloor);
    EXPECT_NEAR(floor.c, expectedFloor.c, 1e-5);
    EXPECT_NEAR(floor.d, expectedFloor.d, 1e-5);

    ASSERT_EQ(GetRegionObstacleCount(loaded), 6);
    for (uint32_t k = 0; k < 6; ++k) {
      SCOPED_TRACE(k);
      const Obstacle* a = GetRegionObstacle(loaded, k);
      const Obstacle* b = GetRegionObstacle(expected, k);
      const Plane pa = ObstaclePlane(*a);
      const Plane pb = ObstaclePlane(*b);
      EXPECT_NEAR(pa.a, pb.a, 1e-5);
      EXPECT_NEAR(pa.b, pb.b, 1e-5);
      EXPECT_NEAR(pa.c, pb.c, 1e-5);
      // d gets a looser tolerance than the normal components because it scales with the room's
      // size.
      EXPECT_NEAR(pa.d, pb.d, 1e-4);
      EXPECT_EQ(a->nextRegion, b->nextRegion);
      EXPECT_EQ(a->nextRegionFlag, b->nextRegionFlag);
      EXPECT_EQ(a->flags, b->flags);
    }
    auto* collision = static_cast<CollisionInfo*>(loaded->collision);
    auto* expectedCollision = static_cast<CollisionInfo*>(expected->collision);
    // Each room has one proximal region, checked against the built world's entry and distance.
    ASSERT_EQ(collision->proximalRegionCount, 1);
    EXPECT_EQ(collision->proximalRegions[0].region, expectedCollision->proximalRegions[0].region);
    EXPECT_NEAR(collision->proximalRegions[0].distance,
                expectedCollision->proximalRegions[0].distance, 1e-4);

    auto* geometry = static_cast<RegionGeometry*>(loaded->geometry);
    ASSERT_EQ(geometry->visNodeCount, 1);
    ASSERT_EQ(geometry->visibleListCount, 1);
    ASSERT_EQ(geometry->visTree[0].visibleList, &geometry->visibleLists[0]);
    ASSERT_EQ(geometry->visibleLists[0].count, 1);
    // 1 - r maps room 0 to 1 and room 1 to 0: each room's single visible list names only the other
    // room.
    EXPECT_EQ(geometry->visibleLists[0].regions[0], 1 - r);
    EXPECT_EQ(geometry->polygonCount, 5);

    OffsetSphereVolume sphere{}, expectedSphere{};
    GetRegionBoundingSphere(loaded, &sphere);
    GetRegionBoundingSphere(expected, &expectedSphere);
    EXPECT_NEAR(sphere.radius, expectedSphere.radius, 1e-4);
    EXPECT_NEAR(sphere.centre[0], expectedSphere.centre[0], 1e-5);
  }
  // Each region holds a reference on its own ambient light instance.
  EXPECT_EQ(GetLightUseCount(GetRegionAmbientLight(RegionAt(0))), 1);
  // The region tag is registered in the world's dictionary, and "room1" resolves to the region at
  // index 1.
  EXPECT_EQ(FindEntryInDictionary(world_, "room1"), RegionAt(1));
  DestroyWorld(built);
}

TEST_F(RegionStatements, OptionalPartsAndTheirDefaults) {
  RoomText room;
  room.keyword = "ACTIVEGEOMETRYREGION";
  room.vertices =
      "NUMREGIONVERTEX 3 NUMRENDERVERTICES 3\n"
      "XYZ -2.0 0.0 1.0 XYZ 4.0 2.0 1.0 XYZ 0.0 6.0 3.0\n";
  room.walls =
      "NUMWALLS 1\nWALL 1 NUMVERTICES 3 VERTEXLIST 1 2 3 RENDERMETHOD SOLIDFILL ENDWALL 1\n";
  room.tail = "REGIONFOG REVERBVOLUME 0.25 REVERBOFFSET 7 USERDATA \"ab\"\n";
  ASSERT_EQ(Load(room.Text()), 0) << messages_[0];
  Region* region = RegionAt(0);
  // Box (-2,0,1)-(4,6,3): centre (1,3,2), reach (3,3,1).
  EXPECT_FLOAT_EQ(region->boundingSphere.centre[0], 1.0f);
  EXPECT_FLOAT_EQ(region->boundingSphere.centre[1], 3.0f);
  EXPECT_FLOAT_EQ(region->boundingSphere.centre[2], 2.0f);
  // The radius reaches the box corner from the centre: 3² + 3² + 1² = 19.
  EXPECT_FLOAT_EQ(region->boundingSphere.radius, std::sqrt(19.0f));
  auto* dynamic = static_cast<RegionDynamicInfo*>(region->dynamic);
  EXPECT_EQ(dynamic->kind, kRegionDynamicInfoActive);
  // None of these capacities is set in the text, so 16, 3 and 3 are the defaults of an active
  // region.
  EXPECT_EQ(dynamic->actorCapacity, 16);
  EXPECT_EQ(dynamic->pointLightCapacity, 3);
  EXPECT_EQ(dynamic->soundCapacity, 3);
  EXPECT_FLOAT_EQ(dynamic->reverbVolume, 0.25f);
  EXPECT_EQ(dynamic->reverbOffset, 7);
  EXPECT_EQ(GetRegionFog(region), 1);
  // Two bytes are compared, the length of the USERDATA text.
  EXPECT_EQ(std::string(static_cast<const char*>(region->userData), 2), "ab");
  // No FLOOR wall: a floor plane of zeros.
  Plane floor{kPlane, 9, 9, 9, 9};
  GetFloorPlane(region, &floor);
  EXPECT_EQ(floor.a, 0.0f);
  EXPECT_EQ(floor.c, 0.0f);
  EXPECT_EQ(floor.d, 0.0f);
  EXPECT_EQ(GetFloorHeight(region, 0, 0), kNoFloorHeight);

  // Second load: an explicit SPHERE sets the bounding sphere directly, and the plain region
  // keyword gives a dynamic object of type kRegionDynamicInfo rather than the active kind.
  DestroyWorld(world_);
  world_ = CreateWorld(nullptr, 0, nullptr);
  RoomText plain;
  plain.tail = "SPHERE 0.0 0.0 0.0 5.0\n";
  ASSERT_EQ(Load(plain.Text()), 0);
  EXPECT_EQ(RegionAt(0)->boundingSphere.radius, 5.0f);
  EXPECT_EQ(RegionAt(0)->boundingSphere.centre[0], 0.0f);
  EXPECT_EQ(ObjectTypeOf(RegionAt(0)->dynamic), kRegionDynamicInfo);
}

TEST_F(RegionStatements, VertexNormalsSumTheWallsOfEachCorner) {
  RoomText room;
  room.walls =
      "NUMWALLS 2\n"
      "WALL 1 FLOOR NUMVERTICES 4 VERTEXLIST 4 2 1 3 RENDERMETHOD SOLIDFILL ENDWALL 1\n"
      "WALL 2 NUMVERTICES 4 VERTEXLIST 1 2 6 5 RENDERMETHOD SOLIDFILL ENDWALL 2\n";
  // ENABLEGOURAUD2 is what makes the region keep vertexNormals; each corner gets the normalised
  // sum of the normals of the walls that use it.
  room.tail = "ENABLEGOURAUD2\n";
  ASSERT_EQ(Load(room.Text()), 0);
  const Vector3* normals = static_cast<RegionGeometry*>(RegionAt(0)->geometry)->vertexNormals;
  ASSERT_NE(normals, nullptr);
  // Corner 1 is on the floor (+z) and the min-y wall (+y): unit sum.
  EXPECT_NEAR(normals[0].y, std::sqrt(0.5f), 1e-4);
  EXPECT_NEAR(normals[0].z, std::sqrt(0.5f), 1e-4);
  EXPECT_NEAR(normals[3].z, 1.0f, 1e-5);  // corner 4: floor only
  EXPECT_NEAR(normals[4].y, 1.0f, 1e-5);  // corner 5: wall only
  // Corner 8 is in neither wall, so its normal stays zero.
  EXPECT_EQ(normals[7].x, 0.0f);          // corner 8: in no wall
  EXPECT_EQ(normals[7].z, 0.0f);
}

TEST_F(RegionStatements, VisibilityTreeLinksForwardAndRefusesCycles) {
  RoomText room;
  room.visTree =
      "VISTREE NUMVISNODE 3 NUMVISLIST 2\n"
      "VISNODE 1 NORMALABCD 1.0 0.0 0.0 -5.0 VISLISTINDEX 0 FRONTTREE 3 BACKTREE 2 ENDVISNODE 1\n"
      "VISNODE 2 NORMALABCD 0.0 0.0 0.0 0.0 VISLISTINDEX 1 FRONTTREE 0 BACKTREE 0 ENDVISNODE 2\n"
      "VISNODE 3 NORMALABCD 0.0 0.0 0.0 0.0 VISLISTINDEX 2 FRONTTREE 0 BACKTREE 9 ENDVISNODE 3\n"
      "VISIBLELIST 1 RANGE 0 ENDVISIBLELIST 1\n"
      "VISIBLELIST 2 RANGE 3 1 ENDVISIBLELIST 2\n"
      "ENDVISTREE\n";
  ASSERT_EQ(Load(room.Text()), 0) << messages_[0];
  auto* geometry = static_cast<RegionGeometry*>(RegionAt(0)->geometry);
  ASSERT_EQ(geometry->visNodeCount, 3);
  // Node numbers are 1-based: FRONTTREE 3 links to visTree[2] and BACKTREE 2 to visTree[1].
  EXPECT_EQ(geometry->visTree[0].front, &geometry->visTree[2]);
  EXPECT_EQ(geometry->visTree[0].back, &geometry->visTree[1]);
  EXPECT_EQ(geometry->visTree[2].back, nullptr);  // beyond the nodes
  // VISLISTINDEX 2 is also 1-based and selects visibleLists[1].
  EXPECT_EQ(geometry->visTree[2].visibleList, &geometry->visibleLists[1]);
  // A list shorter than its RANGE counts the regions it names.
  EXPECT_EQ(geometry->visibleLists[1].count, 1);
  // RANGE 0 leaves the list without a region array.
  EXPECT_EQ(geometry->visibleLists[0].regions, nullptr);

  DestroyWorld(world_);
  world_ = CreateWorld(nullptr, 0, nullptr);
  // Node 1 links forward to node 2 and node 2 links back to node 1, which forms a loop.
  room.visTree =
      "VISTREE NUMVISNODE 2 NUMVISLIST 1\n"
      "VISNODE 1 NORMALABCD 1.0 0.0 0.0 0.0 VISLISTINDEX 0 FRONTTREE 2 BACKTREE 0 ENDVISNODE 1\n"
      "VISNODE 2 NORMALABCD 1.0 0.0 0.0 0.0 VISLISTINDEX 0 FRONTTREE 0 BACKTREE 1 ENDVISNODE 2\n"
      "VISIBLELIST 1 RANGE 0 ENDVISIBLELIST 1\n"
      "ENDVISTREE\n";
  EXPECT_EQ(Load(room.Text()), kErrGeneral);
  EXPECT_EQ(messages_, Messages{"visibility tree has a cycle"});
  // The region that failed never enters the world.
  EXPECT_EQ(GetRegionCount(world_), 0);
  EXPECT_EQ(RegionAt(0), nullptr);
}

// A region list that announces more regions than it gives: the world holds
// the regions given, and a name of one never given is an error of the file.
TEST_F(RegionStatements, AnnouncedRegionsThatNeverComeAreNotInTheWorld) {
  RoomText first;
  RoomText second;
  second.tag = "\"room2\"";
  const std::string leaf =
      "WORLDTREE NUMWORLDNODES 1 WORLDNODE 1 NORMALABCD 0.0 0.0 0.0 0.0 WORLDREGIONTAG %d "
      "FRONTTREE 0 BACKTREE 0 ENDWORLDNODE 1 ENDWORLDTREE\n";
  // Puts the region number where %d stands in the one-leaf world tree.
  auto tree = [&](int region) {
    std::string text = leaf;
    text.replace(text.find("%d"), 2, std::to_string(region));
    return text;
  };
  RoomText seesThird = second;
  seesThird.visTree =
      "VISTREE NUMVISNODE 1 NUMVISLIST 1\n"
      "VISNODE 1 NORMALABCD 0.0 0.0 0.0 0.0 VISLISTINDEX 1 FRONTTREE 0 BACKTREE 0 ENDVISNODE 1\n"
      "VISIBLELIST 1 RANGE 1 3 ENDVISIBLELIST 1\n"
      "ENDVISTREE\n";
  struct Case {
    std::string text;
    int32_t regions;      // in the world afterwards
    const char* message;  // null: loads
  };
  const Case cases[] = {
      {first.prefix + "NUMREGIONS 3\n" + first.Region() + second.Region() + tree(2), 2, nullptr},
      {first.prefix + "NUMREGIONS 60000\n" + first.Region() + tree(1), 1, nullptr},
      {first.prefix + "NUMREGIONS 3\n" + first.Region() + second.Region() + tree(3), 2,
       "region number out of range: 3"},
      {first.prefix + "NUMREGIONS 3\n" + first.Region() + seesThird.Region(), 2,
       "region number out of range: 3"},
  };
  for (const Case& c : cases) {
    // Only the last 60 characters are traced, since that is where the cases differ.
    SCOPED_TRACE(c.text.substr(c.text.size() - 60));
    DestroyWorld(world_);
    world_ = CreateWorld(nullptr, 0, nullptr);
    const int32_t result = Load(c.text);
    EXPECT_EQ(GetRegionCount(world_), c.regions);
    // Nothing is reachable past the regions actually given.
    EXPECT_EQ(RegionAt(c.regions), nullptr);
    for (int32_t i = 0; i < c.regions; ++i) EXPECT_EQ(IsRegion(RegionAt(i)), 1);
    if (c.message == nullptr) {
      EXPECT_EQ(result, 0) << messages_[0];
    } else {
      EXPECT_EQ(result, kErrGeneral);
      EXPECT_EQ(messages_, Messages{c.message});
    }
  }
}

TEST_F(RegionStatements, WorldTreeIsCheckedAndReplacesTheWorldsTree) {
  const std::string room = RoomText().Text();
  struct Case {
    const char* tree;
    const char* message;  // null: loads
  };
  const Case cases[] = {
      {"WORLDTREE NUMWORLDNODES 1 WORLDNODE 1 NORMALABCD 0.0 0.0 0.0 0.0 WORLDREGIONTAG 1 "
       "FRONTTREE 0 BACKTREE 0 ENDWORLDNODE 1 ENDWORLDTREE\n",
       nullptr},
      {"WORLDTREE NUMWORLDNODES 1 WORLDNODE 1 NORMALABCD 0.0 0.0 0.0 0.0 WORLDREGIONTAG 2 "
       "FRONTTREE 0 BACKTREE 0 ENDWORLDNODE 1 ENDWORLDTREE\n",
       "region number out of range: 2"},
      {"WORLDTREE NUMWORLDNODES 2 WORLDNODE 1 NORMALABCD 1.0 0.0 0.0 0.0 WORLDREGIONTAG 0 "
       "FRONTTREE 2 BACKTREE 0 ENDWORLDNODE 1 WORLDNODE 2 NORMALABCD 1.0 0.0 0.0 0.0 "
       "WORLDREGIONTAG 0 FRONTTREE 1 BACKTREE 0 ENDWORLDNODE 2 ENDWORLDTREE\n",
       "world tree has a cycle"},
      {"WORLDTREE NUMWORLDNODES 1 WORLDNODE 1 NORMALABCD 0.0 0.0 0.0 0.0 WORLDREGIONTAG 1 "
       "FRONTTREE 0 BACKTREE 0 ENDWORLDNODE 1 WORLDNODE 2 NORMALABCD 0.0 0.0 0.0 0.0 "
       "WORLDREGIONTAG 1 FRONTTREE 0 BACKTREE 0 ENDWORLDNODE 2 ENDWORLDTREE\n",
       "more items than NUMWORLDNODES announced"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tree);
    DestroyWorld(world_);
    world_ = CreateWorld(nullptr, 0, nullptr);
    const int32_t result = Load(room + c.tree);
    const float inside[3] = {5, 5, 5};
    if (c.message == nullptr) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(FindRegionIndex(world_, inside), 0);
    } else {
      EXPECT_EQ(result, kErrGeneral);
      EXPECT_EQ(messages_, Messages{c.message});
      // A rejected tree is never attached to the world.
      EXPECT_EQ(world_->worldTree, nullptr);
    }
  }
  // A second tree replaces the first (the first is freed, not leaked).
  DestroyWorld(world_);
  world_ = CreateWorld(nullptr, 0, nullptr);
  const std::string tree = cases[0].tree;
  // The same tree is loaded twice in one file, and the second must be accepted in place of the
  // first.
  ASSERT_EQ(Load(room + tree + tree), 0);
}

TEST_F(RegionStatements, RegionListFaultsStopTheLoad) {
  struct Case {
    const char* name;
    std::string text;
    const char* message;
  };
  RoomText base;
  // Copies the default room, lets the lambda change one part, and returns the full file text.
  auto with = [&](auto change) {
    RoomText r = base;
    change(r);
    return r.Text();
  };
  // Unlike NEXTREGION, a PROXIMALREGION of 0 is out of range because region numbers there are
  // 1-based. Clearing prefix removes the definition of the ambient light the region names, and an
  // announced 1000000000 regions is refused where 60000 was accepted.
  const Case cases[] = {
      {"duplicate tag", base.prefix + "NUMREGIONS 2\n" + base.Region() + base.Region(),
       "region tag is already in use"},
      {"more regions than announced",
       base.prefix + "NUMREGIONS 1\n" + base.Region() + base.Region(),
       "more items than NUMREGIONS announced"},
      {"absurd region count", base.prefix + "NUMREGIONS 1000000000\n" + base.Region(),
       "too many regions: 1000000000"},
      {"unknown ambient light", with([](RoomText& r) { r.prefix.clear(); }),
       "no definition for light: ambient"},
      {"visible region beyond the world", with([](RoomText& r) {
         r.visTree =
             "VISTREE NUMVISNODE 1 NUMVISLIST 1 VISNODE 1 NORMALABCD 0.0 0.0 0.0 0.0 VISLISTINDEX "
             "1 "
             "FRONTTREE 0 BACKTREE 0 ENDVISNODE 1 VISIBLELIST 1 RANGE 1 2 ENDVISIBLELIST 1 "
             "ENDVISTREE\n";
       }),
       "region number out of range: 2"},
      {"proximal region 0",
       with([](RoomText& r) { r.proximal = "NUMPROXIMALREGIONS 1 PROXIMALREGION 0 1.0\n"; }),
       "region number out of range: 0"},
      {"more walls than announced",
       with([](RoomText& r) { r.walls.replace(r.walls.find("NUMWALLS 2"), 10, "NUMWALLS 1"); }),
       "more items than NUMWALLS announced"},
      {"more cutting obstacles", with([](RoomText& r) {
         // "CUTTINGOBSTACLES 0" is 18 characters, and 2 cutting obstacles exceeds the room's
         // obstacle count.
         r.obstacles.replace(r.obstacles.find("CUTTINGOBSTACLES 0"), 18, "CUTTINGOBSTACLES 2");
       }),
       "more cutting obstacles than obstacles: 2"},
      {"render vertices beyond the vertices", with([](RoomText& r) {
         // "RENDERVERTICES 8" is 16 characters; 9 exceeds the 8 region vertices.
         r.vertices.replace(r.vertices.find("RENDERVERTICES 8"), 16, "RENDERVERTICES 9");
       }),
       "more render vertices than region vertices: 9"},
      {"wall corner beyond the render vertices", with([](RoomText& r) {
         // With only 3 render vertices, wall corners numbered above 3 are out of range.
         r.vertices.replace(r.vertices.find("RENDERVERTICES 8"), 16, "RENDERVERTICES 3");
       }),
       "CreateEdgePolygon: index out of range"},
      {"negative count", with([](RoomText& r) { r.walls = "NUMWALLS -1\n" + r.walls.substr(11); }),
       "invalid count for NUMWALLS: -1"},
      {"ends inside a region",
       base.prefix + "NUMREGIONS 1\nREGION 1 REGIONTAG r AMBIENTLIGHT ambient\n",
       "parser: Syntax error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DestroyWorld(world_);
    world_ = CreateWorld(nullptr, 0, nullptr);
    EXPECT_EQ(Load(c.text), kErrGeneral);
    EXPECT_EQ(messages_, Messages{c.message});
  }
}

TEST_F(RegionStatements, BackdropRegionWithLevelsOfDetail) {
  const std::string sky =
      "LIGHTDEFINITION TAG \"ambient\" NUMFRAMES 1 LIGHTLEVELS 0.5 ENDLIGHTDEFINITION\n"
      "NUMREGIONS 1\n"
      "SKYREGION 1 REGIONTAG \"sky\" AMBIENTLIGHT \"ambient\"\n"
      "NUMREGIONVERTEX 2 XYZ 0.0 0.0 0.0 XYZ 2.0 2.0 2.0\n"
      "NUMACTIONS 2\n"
      "ACTION 1 NUMLEVELSOFDETAIL 2\n"
      "  LEVELOFDETAIL 1 RENDERMETHOD SOLIDFILL MINDISTANCE 4.0 MAXDISTANCE 10.0 ENDLEVELOFDETAIL "
      "1\n"
      "  LEVELOFDETAIL 2 RENDERMETHOD WIREFRAME ENDLEVELOFDETAIL 2\n"
      "ENDACTION 1\n"
      "ACTION 2 NUMLEVELSOFDETAIL 1\n"
      "  LEVELOFDETAIL 1 RENDERMETHOD TRANSPARENT RENDERINFO PEN 7 ENDRENDERINFO DISTANCE 3.0 "
      "ENDLEVELOFDETAIL 1\n"
      "ENDACTION 2\n"
      "CURRENTACTION 2 FOGDISTANCE 50.0\n"
      "ENDREGION 1\n";
  // A sky region has two actions. Action 1 has two levels of detail and action 2 has one, giving
  // three render infos in all.
  ASSERT_EQ(Load(sky), 0) << messages_[0];
  Region* region = RegionAt(0);
  ASSERT_EQ(IsRegion(region), 1);
  auto* geometry = static_cast<RegionSpriteGeometry*>(region->geometry);
  EXPECT_EQ(geometry->kind, kRegionSpriteGeometry);
  // A sky region has no collision or dynamic data; both point at the shared null object.
  EXPECT_EQ(region->collision, &_vxeNullObject);
  EXPECT_EQ(region->dynamic, &_vxeNullObject);
  ASSERT_EQ(geometry->lodSetCount, 2);
  // CURRENTACTION 2 is 1-based and selects lodSets[1].
  EXPECT_EQ(geometry->currentLodSet, 1);
  EXPECT_EQ(geometry->renderInfoCount, 3);
  EXPECT_EQ(geometry->previousRenderInfo, -1);
  EXPECT_EQ(geometry->fogDistance, 50.0f);
  const SkyLodSet& first = geometry->lodSets[0];
  ASSERT_EQ(first.entryCount, 2);
  // The first entry's switch-back distance is 0 even with MINDISTANCE; the
  // second one without MINDISTANCE switches back at the first's distance.
  EXPECT_EQ(first.entries[0].switchBackDistanceSquared, 0.0f);
  // Distances are stored squared: MAXDISTANCE 10 gives 100, DISTANCE 3 gives 9, and the last entry
  // of a set gets 1e30, so it never switches onward.
  EXPECT_EQ(first.entries[0].switchDistanceSquared, 100.0f);
  EXPECT_EQ(first.entries[1].switchBackDistanceSquared, 100.0f);
  EXPECT_EQ(first.entries[1].switchDistanceSquared, 1e30f);
  EXPECT_EQ(geometry->lodSets[1].entries[0].renderInfoIndex, 2);
  EXPECT_EQ(geometry->lodSets[1].entries[0].switchDistanceSquared, 9.0f);
  EXPECT_EQ(geometry->renderInfos[1].renderMethod, 2u | (1u << 2));
  EXPECT_EQ(geometry->renderInfos[2].pen, 7u);
  // A RENDERINFO block sets the texture to the shared null object, while an entry without one
  // keeps a null texture pointer.
  EXPECT_EQ(geometry->renderInfos[2].texture, &_vxeNullObject);
  EXPECT_EQ(geometry->renderInfos[0].texture, nullptr);

  struct Case {
    const char* find;
    const char* replace;
    const char* message;
  };
  // The faults are CURRENTACTION past the two actions, NULLSPRITE as a level of detail, UV pairs
  // inside this RENDERINFO, and two actions given after only one was announced.
  const Case faults[] = {
      {"CURRENTACTION 2", "CURRENTACTION 3", "CURRENTACTION out of range: 3"},
      {"RENDERMETHOD WIREFRAME", "NULLSPRITE", "invalid LOD somewhere in action list"},
      {"PEN 7", "UV 0.0 1.0", "UV pairs are not allowed here"},
      {"NUMACTIONS 2", "NUMACTIONS 1", "more items than NUMACTIONS announced"},
  };
  for (const Case& c : faults) {
    SCOPED_TRACE(c.replace);
    DestroyWorld(world_);
    world_ = CreateWorld(nullptr, 0, nullptr);
    std::string text = sky;
    // Only the first occurrence of the search text is replaced, so each case changes exactly one
    // spot in the sky text.
    text.replace(text.find(c.find), std::string(c.find).size(), c.replace);
    EXPECT_EQ(Load(text), kErrGeneral);
    EXPECT_EQ(messages_, Messages{c.message});
  }
}

}  // namespace
}  // namespace vxe::testing
