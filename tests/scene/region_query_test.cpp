/*
 * Tests region lookup and lifetime. Points are located through the world's plane tree, and floor
 * height, normal and plane are read from a region's collision info. Other tests cover calling
 * callbacks over a region's actor list, IsRegion's checks of a region's parts, retagging and the
 * dictionary, what DeleteRegion frees and releases, region blocks, and FindActorsInView's order
 * and filtering. Most tests use RegionTest's teardown, while the tests that build a world of their
 * own destroy it themselves. Tests that swap in hand-built trees or parts restore or free them, so
 * that teardown meets a consistent world.
 */
#include <cstring>

#include "engine/core/dictionary.h"
#include "tests/scene/region_fixture.h"

namespace vxe::testing {
namespace {

class RegionQueryTest : public RegionTest {
 protected:
  // Room 0 is a 10-unit box, and room 1 lies beside it along x; room 1 is lower, since a point
  // over it at z = 7 is outside every region.
  void SetUp() override { Use(BuildTwoRoomWorld()); }
  Region* R(int32_t index) { return GetRegion(world_, index); }
};

TEST_F(RegionQueryTest, PointsGoToTheirRooms) {
  struct Case {
    float p[3];
    int32_t region;
  } cases[] = {
      {{5, 5, 5}, 0},   {{15, 5, 2}, 1},
      {{10, 5, 2}, 0},   // on the shared face: the back child, the lower room
      {{0, 0, 0}, 0},    // on the room's own faces: inside
      {{15, 5, 7}, -1},  // above the lower room 1
      {{-1, 5, 5}, -1}, {{25, 5, 2}, -1},
  };
  // Both lookups must agree: the pointer is the region at the returned index, or nullptr when the
  // index is -1.
  for (const Case& c : cases) {
    EXPECT_EQ(FindRegionIndex(world_, c.p), c.region) << c.p[0] << " " << c.p[1] << " " << c.p[2];
    EXPECT_EQ(FindRegion(world_, c.p), c.region < 0 ? nullptr : R(c.region));
  }
}

// Hand-built nodes replace the world's tree for each check; the built tree is kept and put back at
// the end so that teardown frees the real one.
TEST_F(RegionQueryTest, PlaneTreeFaults) {
  const float p[3] = {1, 2, 3};
  WorldTreeNode* built = world_->worldTree;

  // With no tree at all, every point is outside.
  world_->worldTree = nullptr;
  EXPECT_EQ(FindRegionIndex(world_, p), -1);
  EXPECT_EQ(FindRegion(world_, p), nullptr);

  // x = 1 lies on the plane x - 1 = 0: the point goes to the back child.
  WorldTreeNode nodes[3] = {
      {1, 0, 0, -1, &nodes[1], &nodes[2], 0},
      {0, 0, 0, 0, nullptr, nullptr, 1},
      {0, 0, 0, 0, nullptr, nullptr, 2},
  };
  world_->worldTree = nodes;
  EXPECT_EQ(FindRegionIndex(world_, p), 1);

  // A leaf beyond the two regions, and a leaf value that went negative.
  for (int32_t leaf : {3, 100, -5}) {
    nodes[2].leaf = leaf;
    EXPECT_EQ(FindRegionIndex(world_, p), -1) << leaf;
    EXPECT_EQ(FindRegion(world_, p), nullptr) << leaf;
  }

  // A cyclic tree ends the descent instead of looping.
  WorldTreeNode cycle[4] = {
      {1, 0, 0, 0, &cycle[1], &cycle[1], 0},
      {1, 0, 0, 0, &cycle[2], &cycle[2], 0},
      {1, 0, 0, 0, &cycle[3], &cycle[3], 0},
      {1, 0, 0, 0, &cycle[1], &cycle[1], 0},
  };
  world_->worldTree = cycle;
  EXPECT_EQ(FindRegionIndex(world_, p), -1);
  // Node 3 now also points at itself, a cycle of length one, and that descent must end too.
  cycle[3].front = &cycle[3];
  EXPECT_EQ(FindRegionIndex(world_, p), -1);

  world_->worldTree = built;
}

TEST_F(RegionQueryTest, FloorHeightAndItsRefusals) {
  EXPECT_EQ(GetFloorHeight(R(0), 3, 4), 0.0f);
  // Room 1's floor plane is overwritten in place through its collision info.
  auto* info = static_cast<CollisionInfo*>(R(1)->collision);
  // A slope z = 0.5 x + 1: -0.5 x + z - 1 = 0.
  info->a = -0.5f;
  info->b = 0.0f;
  info->c = 1.0f;
  info->d = -1.0f;
  // At x = 4 the slope gives z = 0.5 * 4 + 1 = 3; the y argument 9 plays no part because b = 0.
  EXPECT_EQ(GetFloorHeight(R(1), 4, 9), 3.0f);

  // No FLOOR polygon leaves the plane 0, 0, 0, 0; a vertical plane has c = 0.
  *info = CollisionInfo{kCollisionInfo,
                        0,
                        0,
                        0,
                        0,
                        info->obstacleCount,
                        0,
                        info->obstacles,
                        info->proximalRegionCount,
                        info->proximalRegions};
  // With every coefficient 0, c is 0 and there is no height to solve for.
  EXPECT_EQ(GetFloorHeight(R(1), 4, 9), kNoFloorHeight);
  info->a = 1.0f;
  // Negative zero compares equal to 0, so it counts as a vertical plane as well.
  info->c = -0.0f;
  EXPECT_EQ(GetFloorHeight(R(1), 4, 9), kNoFloorHeight);

  // Seeded with 7s so the test can see the normal being written; room 0's flat floor gives (0, 0,
  // 1).
  float normal[3] = {7, 7, 7};
  EXPECT_EQ(GetFloorNormal(R(0), normal), 0);
  EXPECT_EQ(normal[2], 1.0f);
  Plane plane{};
  EXPECT_EQ(GetFloorPlane(R(0), &plane), 0);
  EXPECT_EQ(plane.kind, kPlane);
  // The floor of room 0 lies at z = 0, so the plane is 0x + 0y + 1z + 0 = 0.
  EXPECT_EQ(plane.c, 1.0f);
  EXPECT_EQ(plane.d, 0.0f);
}

TEST(RegionBackdropTest, BackdropHasNoFloor) {
  TestWorldBuilder builder;
  builder.AddRoom({0, 0, 0}, {1, 1, 1});
  // AddBackdrop returns the index of the new region.
  const int32_t sky = builder.AddBackdrop({});
  World* world = builder.Build();
  ASSERT_NE(world, nullptr);
  Region* backdrop = GetRegion(world, sky);
  EXPECT_EQ(GetFloorHeight(backdrop, 0, 0), kNoFloorHeight);
  // The normal is seeded and must come back untouched, although the call still returns 0.
  float normal[3] = {7, 8, 9};
  EXPECT_EQ(GetFloorNormal(backdrop, normal), 0);
  EXPECT_EQ(normal[0], 7.0f);
  EXPECT_EQ(normal[2], 9.0f);
  // The plane seeded with 5s is overwritten, and c comes back 0.
  Plane plane{kPlane, 5, 5, 5, 5};
  EXPECT_EQ(GetFloorPlane(backdrop, &plane), 0);
  EXPECT_EQ(plane.c, 0.0f);
  // A backdrop has no actor list, so the call returns -1 instead of a count.
  EXPECT_EQ(CallRegionActorCallbacks(world, backdrop, &_vxeEventActiveAITick), -1);
  EXPECT_EQ(IsRegion(backdrop), 1);
  // The world was built outside the fixture, so it is destroyed here.
  DestroyWorld(world);
}

struct CallRecord {
  int32_t event;
  void* object;
};
// Shared by every call of Record, and cleared at the start of the test that reads it.
std::vector<CallRecord> g_calls;

// Fits the callback signature and records the event value and object. The -1 it returns has no
// effect on the count that CallRegionActorCallbacks returns.
int32_t Record(const int32_t* event, World*, void* object) {
  g_calls.push_back({*event, object});
  return -1;  // ignored
}

// The call returns the number of list entries, 3, but calls back only the live actors, in list
// order.
TEST_F(RegionQueryTest, ActorCallbacksOfARegion) {
  g_calls.clear();
  EXPECT_EQ(CallRegionActorCallbacks(world_, R(0), &_vxeEventActiveAITick), 0);
  EXPECT_TRUE(g_calls.empty());

  ActorDefinition* definition = MakeDefinition(Record);
  ActorInstance* a = MakeActor(definition, 5, 5, 5);
  ActorInstance* b = MakeActor(definition, 6, 5, 5);
  ActorInstance* gone = MakeActor(definition, 7, 5, 5);
  PutActor(R(0), b->header.listIndex);
  PutActor(R(0), gone->header.listIndex);
  PutActor(R(0), a->header.listIndex);
  // gone stays in the region's actor list but leaves the world's list, so its entry no longer
  // names a live actor.
  Unlist(gone);

  EXPECT_EQ(CallRegionActorCallbacks(world_, R(0), &_vxeEventInstanceDeleted), 3);
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[0].object, b);
  EXPECT_EQ(g_calls[1].object, a);
  EXPECT_EQ(g_calls[0].event, kEventInstanceDeleted);
}

// A record passes when its type is kRegion, its geometry has kind kRegionGeometry, and it has
// collision info or dynamic info or both. Geometry alone fails, and so does any other header type.
TEST_F(RegionQueryTest, IsRegionChecksThePartsTogether) {
  Region* room = R(0);
  EXPECT_EQ(IsRegion(room), 1);
  EXPECT_EQ(IsRegion(nullptr), 0);
  // fake is on the stack, is never listed and owns nothing; it only borrows the room's parts to
  // present them.
  Region fake{};
  fake.header.type = kRegion;
  EXPECT_EQ(IsRegion(&fake), 0);
  RegionGeometry geometry{};
  geometry.kind = kRegionGeometry;
  fake.geometry = &geometry;
  EXPECT_EQ(IsRegion(&fake), 0);
  fake.collision = room->collision;
  EXPECT_EQ(IsRegion(&fake), 1);
  fake.collision = nullptr;
  fake.dynamic = room->dynamic;
  EXPECT_EQ(IsRegion(&fake), 1);
  fake.header.type = kActorInstance;
  EXPECT_EQ(IsRegion(&fake), 0);
}

TEST_F(RegionQueryTest, RetaggingARegion) {
  Region* room = R(0);
  ASSERT_EQ(SetRegionTag(world_, room, "HALL"), 0);
  EXPECT_EQ(IsRegionInDictionary(room), 0);  // never entered: stays out
  ASSERT_EQ(AddEntryToDictionary(world_, room), 0);
  // Retagging a region that is in the dictionary moves its entry from the old tag to the new one.
  ASSERT_EQ(SetRegionTag(world_, room, "ATRIUM"), 0);
  EXPECT_EQ(FindEntryInDictionary(world_, "HALL"), nullptr);
  EXPECT_EQ(FindEntryInDictionary(world_, "ATRIUM"), room);
  char tag[32];
  // The length does not count the terminator: "ATRIUM" has 6 characters.
  EXPECT_EQ(GetRegionTagLength(room), 6);
  EXPECT_EQ(GetRegionTag(room, tag), 0);
  EXPECT_STREQ(tag, "ATRIUM");

  // A tag another object holds: stored, but the region leaves the dictionary.
  Region* other = R(1);
  ASSERT_EQ(SetRegionTag(world_, other, "CELLAR"), 0);
  ASSERT_EQ(AddEntryToDictionary(world_, other), 0);
  EXPECT_EQ(SetRegionTag(world_, room, "CELLAR"), 0);
  EXPECT_EQ(IsRegionInDictionary(room), 0);
  EXPECT_EQ(FindEntryInDictionary(world_, "CELLAR"), other);
  EXPECT_EQ(GetRegionTag(room, tag), 0);
  EXPECT_STREQ(tag, "CELLAR");

  // A null tag clears the stored tag and removes the region's dictionary entry.
  EXPECT_EQ(SetRegionTag(world_, other, nullptr), 0);
  EXPECT_EQ(GetRegionTagLength(other), 0);
  EXPECT_EQ(FindEntryInDictionary(world_, "CELLAR"), nullptr);
}

// Three leaves: two share one visible list. Every index array is freed once
// (the sanitizers report a second free or a leak).
TEST_F(RegionQueryTest, DeleteRegionFreesASharedVisibleListOnce) {
  // The builder's visible lists and vis tree are freed and replaced by two lists and a five-node
  // tree, allocated with the engine allocator.
  Region* room = R(0);
  auto* geometry = static_cast<RegionGeometry*>(room->geometry);
  _vxeFree(geometry->visibleLists[0].regions);
  _vxeFree(geometry->visibleLists);
  _vxeFree(geometry->visTree);
  geometry->visibleListCount = 2;
  geometry->visibleLists = static_cast<VisibleList*>(_vxeMalloc(2 * sizeof(VisibleList)));
  for (int k = 0; k < 2; ++k) {
    geometry->visibleLists[k].count = 1;
    geometry->visibleLists[k].regions = static_cast<uint16_t*>(_vxeMalloc(sizeof(uint16_t)));
    geometry->visibleLists[k].regions[0] = 1;
  }
  geometry->visNodeCount = 5;
  geometry->visTree = static_cast<VisNode*>(_vxeMalloc(5 * sizeof(VisNode)));
  VisNode* n = geometry->visTree;
  // n[0] splits into n[1] and leaf n[2], and n[1] splits into leaves n[3] and n[4]; leaves n[2]
  // and n[3] both point to list 0.
  n[0] = {1, 0, 0, -5, &n[1], &n[2], nullptr};
  n[1] = {0, 1, 0, -5, &n[3], &n[4], nullptr};
  n[2] = {0, 0, 0, 0, nullptr, nullptr, &geometry->visibleLists[0]};
  n[3] = {0, 0, 0, 0, nullptr, nullptr, &geometry->visibleLists[0]};
  n[4] = {0, 0, 0, 0, nullptr, nullptr, &geometry->visibleLists[1]};

  // Parts that DeleteRegion owns besides the geometry.
  auto* info = static_cast<CollisionInfo*>(room->collision);
  // Obstacle user data, a near-obstacle array in an actor entry and the region's user data each
  // give DeleteRegion a block of its own to free.
  info->obstacles[0].userData = _vxeMalloc(8);
  auto* dynamic = static_cast<RegionDynamicInfo*>(room->dynamic);
  // Actor index 0 only fills the entry that carries the near-obstacle array.
  PutActor(room, 0);
  dynamic->actors[0].nearObstacles = static_cast<Obstacle**>(_vxeMalloc(16 * sizeof(Obstacle*)));
  room->userData = _vxeMalloc(4);

  EXPECT_EQ(DeleteRegion(world_, room), 0);
  EXPECT_EQ(room->geometry, nullptr);
  EXPECT_EQ(room->collision, nullptr);
  // The world's teardown reaches the region again and finds nothing left.
}

// One count for the light, and one texture count for each polygon using the texture, two here;
// deletion must drop all of them.
TEST_F(RegionQueryTest, DeleteRegionReleasesItsReferences) {
  Region* room = R(0);
  LightInstance* light = MakeLight();
  ObjectHeader* texture = MakeSimpleSprite();
  auto* lightHead = reinterpret_cast<ObjectHeader*>(light);
  ASSERT_EQ(SetRegionAmbientLight(room, light), 0);
  ASSERT_EQ(SetRegionPolygonTexture(room, 0, texture), 0);
  ASSERT_EQ(SetRegionPolygonTexture(room, 1, texture), 0);
  EXPECT_EQ(lightHead->count, 1);
  EXPECT_EQ(texture->count, 2);
  EXPECT_EQ(DeleteRegion(world_, room), 0);
  EXPECT_EQ(lightHead->count, 0);
  EXPECT_EQ(texture->count, 0);
}

// A world of several blocks (one per world file) frees every block once,
// whether all, some or none of its records were listed.
TEST(RegionBlockTest, EveryBlockIsFreedOnce) {
  World* world = CreateWorld(nullptr, 0, nullptr);
  ASSERT_NE(world, nullptr);
  // Each call allocates one block of the given number of region records, addressed as block[i].
  Region* first = _vxeCreateRegionBlock(world, 3);
  Region* second = _vxeCreateRegionBlock(world, 2);
  Region* unused = _vxeCreateRegionBlock(world, 4);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(unused, nullptr);
  EXPECT_EQ(GetRegionCount(world), 0);  // a record is listed only once read
  // Listed in order, the records take world indices 0 to 3, so second[0] is region 3.
  for (Region* region : {&first[0], &first[1], &first[2], &second[0]}) {
    ASSERT_EQ(AddItemToList(world, region), 0);
  }
  EXPECT_EQ(GetRegionCount(world), 4);
  EXPECT_EQ(GetRegion(world, 0), &first[0]);
  EXPECT_EQ(GetRegion(world, 3), &second[0]);
  EXPECT_EQ(GetRegionIndex(&second[0]), 3);
  // An index equal to the count, or a negative one, gives nullptr.
  EXPECT_EQ(GetRegion(world, 4), nullptr);
  EXPECT_EQ(GetRegion(world, -1), nullptr);
  // A block of zero records is refused, and the count of listed regions stays 4.
  EXPECT_EQ(_vxeCreateRegionBlock(world, 0), nullptr);
  EXPECT_EQ(GetRegionCount(world), 4);
  // unused has no listed record, yet DestroyWorld must free it along with the other two.
  DestroyWorld(world);
}

// --- Actors in view -------------------------------------------------------

class ActorsInViewTest : public RegionTest {
 protected:
  void SetUp() override {
    // Three rooms in a row along x; 0 sees 1, 1 sees 0 and 2.
    TestWorldBuilder builder;
    builder.AddRoom({0, 0, 0}, {10, 10, 10});
    builder.AddRoom({10, 0, 0}, {20, 10, 10});
    builder.AddRoom({20, 0, 0}, {30, 10, 10});
    builder.Join(0, 1);
    builder.Join(1, 2);
    Use(builder.Build());
    // Two definitions, so that the search can be filtered to one of them.
    definition_ = MakeDefinition();
    other_ = MakeDefinition();
  }

  // Makes an actor of radius 0.5 in the region that MakeActor found for its position, and enters
  // it in that region's actor list.
  ActorInstance* Place(ActorDefinition* definition, float x, float y, float z) {
    ActorInstance* actor = MakeActor(definition, x, y, z, 0.5f);
    PutActor(GetRegion(world_, actor->location.regionIndex), actor->header.listIndex);
    return actor;
  }

  // FindActorsInView allocates the result array and returns its length. The array is null exactly
  // when the count is 0, and the helper frees it after copying.
  std::vector<ActorInstance*> Find(const Location& at, float fov, ActorDefinition* definition) {
    ActorInstance** found = nullptr;
    const int32_t count = FindActorsInView(world_, &at, fov, 1.0f, definition, &found);
    std::vector<ActorInstance*> out(found, found + count);
    EXPECT_EQ(found == nullptr, count == 0);
    _vxeFree(found);
    return out;
  }

  ActorDefinition* definition_ = nullptr;
  ActorDefinition* other_ = nullptr;
};

// The viewer's own region is searched first, then its visible list from the last entry back. An
// actor entered in two regions is kept at its first sighting: inFirst shows up in room 2 before
// room 0.
TEST_F(ActorsInViewTest, OwnRegionFirstThenTheVisibleListFromItsEnd) {
  ActorInstance* inOwn = Place(definition_, 15, 5, 5);
  ActorInstance* inFirst = Place(definition_, 5, 5, 5);
  ActorInstance* inLast = Place(other_, 25, 5, 5);
  // An actor standing in two regions is listed once.
  PutActor(GetRegion(world_, 2), inFirst->header.listIndex);

  const Location at{15, 5, 5, 0, 0, 0, 1};
  EXPECT_EQ(Find(at, 256, nullptr), (std::vector<ActorInstance*>{inOwn, inLast, inFirst}));
  // Filtering by definition_ drops inLast, which belongs to other_.
  EXPECT_EQ(Find(at, 300, definition_), (std::vector<ActorInstance*>{inOwn, inFirst}));
  // A field of view of zero or less sees nothing.
  EXPECT_TRUE(Find(at, 0, nullptr).empty());
  EXPECT_TRUE(Find(at, -10, nullptr).empty());

  // Room 0 sees room 1 only.
  const Location fromRoom0{5, 5, 5, 0, 0, 0, 0};
  // Room 0's own actor comes first, then room 1's; room 2 is not searched, so inLast is missed.
  EXPECT_EQ(Find(fromRoom0, 256, nullptr), (std::vector<ActorInstance*>{inFirst, inOwn}));
}

TEST_F(ActorsInViewTest, TheConeLeavesOutWhatIsBehind) {
  ActorInstance* ahead = Place(definition_, 25, 5, 5);
  Place(definition_, 5, 5, 5);  // behind the viewer, whose heading 0 looks along +x
  ActorInstance* beside = Place(definition_, 16, 5, 5);

  const Location at{15, 5, 5, 0, 0, 0, 1};
  const std::vector<ActorInstance*> seen = Find(at, 128, nullptr);
  // beside is in the viewer's own room, so it comes before ahead in room 2.
  EXPECT_EQ(seen, (std::vector<ActorInstance*>{beside, ahead}));
  // Turned round (half a turn), the viewer sees only what was behind.
  const Location back{15, 5, 5, 256, 0, 0, 1};
  ASSERT_EQ(Find(back, 128, nullptr).size(), 1u);
  EXPECT_EQ(Find(back, 128, nullptr)[0]->location.x, 5.0f);
}

TEST_F(ActorsInViewTest, AViewpointOutsideEveryRegionFindsNothing) {
  Place(definition_, 5, 5, 5);
  for (int32_t region : {-1, 3, 1000}) {
    const Location at{50, 5, 5, 0, 0, 0, region};
    // Seeded with a non-null value, so the test shows that the function writes nullptr.
    ActorInstance** found = reinterpret_cast<ActorInstance**>(&found);
    EXPECT_EQ(FindActorsInView(world_, &at, 256, 1.0f, nullptr, &found), 0) << region;
    EXPECT_EQ(found, nullptr);
  }
}

}  // namespace
}  // namespace vxe::testing
