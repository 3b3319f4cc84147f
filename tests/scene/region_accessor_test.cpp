/*
 * Exercises the region accessor functions on a small built world. Each test sets a field and reads
 * it back, checks that getters and setters refuse bad indices and the wrong kind of region, or
 * checks that setters taking objects move reference counts from the old value to the new one.
 * SetUp builds the world and keeps pointers to room 0 and the backdrop. RegionTest's TearDown
 * deletes the regions before it frees the bare objects the tests make, so references that regions
 * hold are released while those objects still exist.
 */
#include "tests/scene/region_fixture.h"

namespace vxe::testing {
namespace {

// Room 0 (textured walls), room 1 joined to it, and a backdrop with two LOD
// sets of 2 and 3 entries.
class RegionAccessorTest : public RegionTest {
 protected:
  // Regions are numbered in the order they are added: the two rooms take 0 and 1, so the backdrop,
  // added third, is fetched as region 2.
  void SetUp() override {
    TestWorldBuilder builder;
    // The last two fields are the render method and pen given to the room's polygons;
    // PolygonFieldsReadBack reads 0x101 and 7 back from polygon 0.
    builder.AddRoom(RoomSpec{{0, 0, 0}, {10, 10, 10}, 0x101, 7});
    builder.AddRoom({10, 0, 0}, {20, 10, 10});
    // Joining makes the shared x = 10 face a portal: room 0 then has five render polygons but
    // still six obstacles, and obstacle 1 leads to room 1.
    builder.Join(0, 1);
    BackdropSpec sky;
    // Set 0 has entries 0 and 1 and set 1 has entries 0 to 2; render infos are numbered across the
    // sets, so set 1 starts at render info 2.
    sky.entriesPerSet = {2, 3};
    builder.AddBackdrop(sky);
    Use(builder.Build());
    room_ = GetRegion(world_, 0);
    backdrop_ = GetRegion(world_, 2);
  }
  // Both point into world_, and they dangle once TearDown destroys it.
  Region* room_ = nullptr;
  Region* backdrop_ = nullptr;
};

// Reads each polygon field of room 0, then writes and reads back the writable ones on polygons 0,
// 1 and 2.
TEST_F(RegionAccessorTest, PolygonFieldsReadBack) {
  // Five walls: the face toward room 1 is a portal.
  EXPECT_EQ(GetRegionPolygonCount(room_), 5);
  // A box has eight corners shared by its faces, so both vertex counts are 8.
  EXPECT_EQ(GetRegionRenderVertexCount(room_), 8);
  EXPECT_EQ(GetRegionVertexCount(room_), 8);
  EXPECT_EQ(GetRegionPolygonVertexCount(room_, 0), 4);
  EXPECT_EQ(GetRegionPolygonRenderMethod(room_, 0), 0x101u);
  EXPECT_EQ(GetRegionPolygonPen(room_, 0), 7);

  // Polygon 0 is a quad: four vertex indices, and four points of x, y and z, 12 floats.
  int32_t indices[4];
  float points[12];
  ASSERT_EQ(GetRegionPolygonVertexIndices(room_, 0, indices), 0);
  ASSERT_EQ(GetRegionPolygonVertices(room_, 0, points), 0);
  // Each returned point must equal the region vertex that its index names; only x and z are
  // compared.
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(points[3 * k], room_->vertices[indices[k]].x);
    EXPECT_EQ(points[3 * k + 2], room_->vertices[indices[k]].z);
  }

  Plane plane{};
  ASSERT_EQ(GetRegionPolygonPlane(room_, 0, &plane), 0);
  EXPECT_EQ(plane.kind, kPlane);
  EXPECT_EQ(plane.a, 1.0f);  // the x = 0 wall looks into the room
  // The first field is the kind, and the coefficients follow. After the round trip, b, c and d
  // must come back as given and the kind must still read kPlane.
  const Plane tilted{0, 0, 0.6f, 0.8f, -2};
  ASSERT_EQ(SetRegionPolygonPlane(room_, 0, &tilted), 0);
  ASSERT_EQ(GetRegionPolygonPlane(room_, 0, &plane), 0);
  EXPECT_EQ(plane.kind, kPlane);
  EXPECT_EQ(plane.b, 0.6f);
  EXPECT_EQ(plane.c, 0.8f);
  EXPECT_EQ(plane.d, -2.0f);

  ASSERT_EQ(SetRegionPolygonPen(room_, 1, 200), 0);
  EXPECT_EQ(GetRegionPolygonPen(room_, 1), 200);
  ASSERT_EQ(SetRegionPolygonBrightness(room_, 1, 0.25f), 0);
  EXPECT_EQ(GetRegionPolygonBrightness(room_, 1), 0.25f);
  ASSERT_EQ(SetRegionPolygonScaledAmbient(room_, 1, 0.5f), 0);
  EXPECT_EQ(GetRegionPolygonScaledAmbient(room_, 1), 0.5f);
  // The same array serves as U axis, V axis and UV origin; one component of each read back is
  // compared.
  const float axis[3] = {1, 2, 3};
  float out[3] = {};
  ASSERT_EQ(SetRegionPolygonUAxis(room_, 1, axis), 0);
  ASSERT_EQ(GetRegionPolygonUAxis(room_, 1, out), 0);
  EXPECT_EQ(out[1], 2.0f);
  ASSERT_EQ(SetRegionPolygonVAxis(room_, 1, axis), 0);
  ASSERT_EQ(SetRegionPolygonUVOrigin(room_, 1, axis), 0);
  ASSERT_EQ(GetRegionPolygonUVOrigin(room_, 1, out), 0);
  EXPECT_EQ(out[2], 3.0f);

  // Texture coordinates are copied into the polygon's own array, which must
  // exist.
  float uvs[8] = {0, 0, 1, 0, 1, 1, 0, 1};
  // The builder leaves polygon 2 without a UV array, so the setter refuses instead of creating
  // one.
  EXPECT_EQ(SetRegionPolygonUVs(room_, 2, uvs), kErrGeneral);
  auto* geometry = static_cast<RegionGeometry*>(room_->geometry);
  // Eight floats, one u, v pair for each of the quad's four corners, from the engine allocator.
  geometry->polygons[2].renderInfo.uvs = static_cast<float*>(_vxeMalloc(sizeof uvs));
  ASSERT_EQ(SetRegionPolygonUVs(room_, 2, uvs), 0);
  float back[8] = {};
  ASSERT_EQ(GetRegionPolygonUVs(room_, 2, back), 0);
  // back[5] is the v of the third corner, 1 in the source array.
  EXPECT_EQ(back[5], 1.0f);
}

// Every part-specific accessor refuses the wrong kind of part and an index
// not below its count (negative indices are huge unsigned ones).
TEST_F(RegionAccessorTest, RefusalsOfWrongPartsAndIndices) {
  // 6 is the first index past room 0's five polygons and six obstacles, and past every sky set and
  // entry; -1 becomes 4294967295 as an unsigned value.
  const uint32_t badIndex[] = {6, 1000, static_cast<uint32_t>(-1)};
  for (uint32_t i : badIndex) {
    EXPECT_EQ(SetRegionPolygonBrightness(room_, i, 1), kErrGeneral) << i;
    EXPECT_EQ(SetRegionPolygonPen(room_, i, 1), kErrGeneral) << i;
    EXPECT_EQ(SetRegionPolygonTexture(room_, i, nullptr), kErrGeneral) << i;
    EXPECT_EQ(GetRegionPolygonVertexCount(room_, i), 0) << i;
    EXPECT_EQ(GetRegionPolygonBrightness(room_, i), 0.0f) << i;
    EXPECT_EQ(GetRegionObstacle(room_, i), nullptr) << i;
    EXPECT_EQ(GetRegionPointLight(room_, i), nullptr) << i;
    EXPECT_EQ(SetRegionSkyLodSet(backdrop_, i), kErrGeneral) << i;
    // Sky accessors take a set index and then an entry index; each is checked on its own, with the
    // other one kept valid.
    EXPECT_EQ(SetRegionSkyBrightness(backdrop_, 0, i, 1), kErrGeneral) << i;
    EXPECT_EQ(SetRegionSkyBrightness(backdrop_, i, 0, 1), kErrGeneral) << i;
  }
  // A backdrop has no polygons, obstacles or dynamic record...
  EXPECT_EQ(GetRegionPolygonCount(backdrop_), 0);
  // Even index 0 is refused, because the backdrop has no polygon array at all.
  EXPECT_EQ(SetRegionPolygonBrightness(backdrop_, 0, 1), kErrGeneral);
  EXPECT_EQ(GetRegionObstacleCount(backdrop_), 0);
  EXPECT_EQ(GetRegionObstacle(backdrop_, 0), nullptr);
  EXPECT_EQ(GetRegionActorCount(backdrop_), 0);
  EXPECT_EQ(SetRegionReverbVolume(backdrop_, 1), kErrGeneral);
  EXPECT_EQ(GetRegionFog(backdrop_), 0);
  // ...and a room no sky.
  EXPECT_EQ(GetRegionSkyLodSetCount(room_), 0);
  EXPECT_EQ(SetRegionSkyLodSet(room_, 0), kErrGeneral);
  EXPECT_EQ(SetRegionFogDistance(room_, 1), kErrGeneral);
  EXPECT_EQ(GetRegionSkyPen(room_, 0, 0), 0);
}

// The polygon setter takes built-in methods up to 1527. It also takes values with the top bit set
// whose low part is below the user-method count. A refused value leaves the stored method as it
// was.
TEST_F(RegionAccessorTest, RenderMethodLimits) {
  constexpr uint32_t kUserMethods = 3;  // a render context's count
  struct Case {
    uint32_t method;
    int32_t result;
  } cases[] = {
      {0, 0},
      {1527, 0},
      {1528, kErrGeneral},
      {0x7FFFFFFF, kErrGeneral},
      {0x80000000u + 2, 0},
      {0x80000000u + 3, kErrGeneral},  // the user-method count itself
      {0xFFFFFFFFu, kErrGeneral},
  };
  for (const Case& c : cases) {
    // Every case starts from method 5, so a refusal shows up as 5 read back and an accepted value
    // as itself.
    ASSERT_EQ(_vxeSetRegionPolygonRenderMethod(room_, 0, 5, kUserMethods), 0);
    EXPECT_EQ(_vxeSetRegionPolygonRenderMethod(room_, 0, c.method, kUserMethods), c.result)
        << c.method;
    EXPECT_EQ(GetRegionPolygonRenderMethod(room_, 0), c.result == 0 ? c.method : 5u) << c.method;
  }
  // Without user methods (no context) none is taken.
  EXPECT_EQ(_vxeSetRegionPolygonRenderMethod(room_, 0, 0x80000000u, 0), kErrGeneral);
  // The backdrop setter stores any value.
  EXPECT_EQ(SetRegionSkyRenderMethod(backdrop_, 1, 2, 99999), 0);
  EXPECT_EQ(GetRegionSkyRenderMethod(backdrop_, 1, 2), 99999u);
}

// The polygon texture setter takes a count on the new object and drops one on the old. Setting the
// object it already holds leaves that object's count at 1.
TEST_F(RegionAccessorTest, PolygonTextureCountsAndTheNullObject) {
  ObjectHeader* a = MakeSimpleSprite();
  ObjectHeader* b = MakeSimpleSprite();
  ASSERT_EQ(SetRegionPolygonTexture(room_, 0, a), 0);
  EXPECT_EQ(a->count, 1);
  ASSERT_EQ(SetRegionPolygonTexture(room_, 0, a), 0);  // the same again
  EXPECT_EQ(a->count, 1);
  ASSERT_EQ(SetRegionPolygonTexture(room_, 0, b), 0);
  EXPECT_EQ(a->count, 0);
  EXPECT_EQ(b->count, 1);
  EXPECT_EQ(GetRegionPolygonTexture(room_, 0), b);
  // Passing the null object releases b and stores the null object, which the getter reports as
  // nullptr.
  ASSERT_EQ(SetRegionPolygonTexture(room_, 0, &_vxeNullObject), 0);
  EXPECT_EQ(b->count, 0);
  EXPECT_EQ(GetRegionPolygonTexture(room_, 0), nullptr);
  // A render info holding the null object reads back as no texture.
  static_cast<RegionGeometry*>(room_->geometry)->polygons[1].renderInfo.texture = &_vxeNullObject;
  EXPECT_EQ(GetRegionPolygonTexture(room_, 1), nullptr);
}

// An ambient light is counted once for each region that holds it: room and backdrop together give
// 2. Replacing it in the room moves one count to the new light, and setting the same light again
// changes nothing.
TEST_F(RegionAccessorTest, AmbientLightMovesItsCount) {
  LightInstance* first = MakeLight();
  LightInstance* second = MakeLight();
  // The fixture makes lights as bare ObjectHeaders, so the count is read through the header.
  auto count = [](LightInstance* l) { return reinterpret_cast<ObjectHeader*>(l)->count; };
  for (Region* region : {room_, backdrop_}) {
    ASSERT_EQ(SetRegionAmbientLight(region, first), 0);
    EXPECT_EQ(GetRegionAmbientLight(region), first);
  }
  EXPECT_EQ(count(first), 2);
  ASSERT_EQ(SetRegionAmbientLight(room_, second), 0);
  EXPECT_EQ(count(first), 1);
  EXPECT_EQ(count(second), 1);
  ASSERT_EQ(SetRegionAmbientLight(room_, second), 0);
  EXPECT_EQ(count(second), 1);

  // A null light and an object of another kind are both refused; the light already held keeps both
  // its place and its count.
  EXPECT_EQ(SetRegionAmbientLight(room_, nullptr), kErrGeneral);
  EXPECT_EQ(SetRegionAmbientLight(room_, reinterpret_cast<LightInstance*>(MakeSimpleSprite())),
            kErrGeneral);
  EXPECT_EQ(GetRegionAmbientLight(room_), second);
  EXPECT_EQ(count(second), 1);
}

TEST_F(RegionAccessorTest, SkyLodSetsAndDistances) {
  EXPECT_EQ(GetRegionSkyLodSetCount(backdrop_), 2);
  EXPECT_EQ(GetRegionSkyLodEntryCount(backdrop_, 1), 3);
  // The current set starts at 0 and takes only indices below the set count of 2.
  EXPECT_EQ(GetRegionSkyLodSet(backdrop_), 0);
  ASSERT_EQ(SetRegionSkyLodSet(backdrop_, 1), 0);
  EXPECT_EQ(GetRegionSkyLodSet(backdrop_), 1);
  EXPECT_EQ(SetRegionSkyLodSet(backdrop_, 2), kErrGeneral);

  // The builder's entry 1 of set 1 switches at distance 20; setting 30 stores its square, 900, in
  // switchDistanceSquared.
  EXPECT_NEAR(GetRegionSkyLodDistance(backdrop_, 1, 1), 20.0f, 1e-3f);
  ASSERT_EQ(SetRegionSkyLodDistance(backdrop_, 1, 1, 30.0f), 0);
  auto* sky = static_cast<RegionSpriteGeometry*>(backdrop_->geometry);
  EXPECT_EQ(sky->lodSets[1].entries[1].switchDistanceSquared, 900.0f);
  // The last entry of a set keeps its terminator.
  EXPECT_EQ(SetRegionSkyLodDistance(backdrop_, 1, 2, 5.0f), kErrGeneral);
  // Set 0 has only two entries, so its entry 1 is also the last and is refused in the same way.
  EXPECT_EQ(SetRegionSkyLodDistance(backdrop_, 0, 1, 5.0f), kErrGeneral);
  // The refused call leaves the 1e30 terminator in place.
  EXPECT_EQ(sky->lodSets[1].entries[2].switchDistanceSquared, 1e30f);

  ASSERT_EQ(SetRegionFogDistance(backdrop_, 12.5f), 0);
  EXPECT_EQ(GetRegionFogDistance(backdrop_), 12.5f);
  // Render infos are numbered across sets: set 1, entry 0 is the third.
  ASSERT_EQ(SetRegionSkyPen(backdrop_, 1, 0, 42), 0);
  // Only the low byte of the stored pen is compared; set 0's two entries hold render infos 0 and
  // 1.
  EXPECT_EQ(sky->renderInfos[2].pen & 0xFF, 42u);
  // Set 0, entry 1 is render info 1.
  ASSERT_EQ(SetRegionSkyScaledAmbient(backdrop_, 0, 1, 0.75f), 0);
  EXPECT_EQ(GetRegionSkyScaledAmbient(backdrop_, 0, 1), 0.75f);
}

TEST_F(RegionAccessorTest, SkyTexturesAreSimpleSpritesOnly) {
  ObjectHeader* sprite = MakeSimpleSprite();
  EXPECT_EQ(GetRegionSkyTexture(backdrop_, 0, 0), nullptr);
  ASSERT_EQ(SetRegionSkyTexture(backdrop_, 0, 0, sprite), 0);
  // Storing the sprite takes one count on it.
  EXPECT_EQ(sprite->count, 1);
  EXPECT_EQ(GetRegionSkyTexture(backdrop_, 0, 0), sprite);

  // A new texture of another kind is refused before anything changes.
  LightInstance* light = MakeLight();
  EXPECT_EQ(SetRegionSkyTexture(backdrop_, 0, 0, light), kErrGeneral);
  EXPECT_EQ(sprite->count, 1);

  // Null stands for the null object.
  ASSERT_EQ(SetRegionSkyTexture(backdrop_, 0, 0, nullptr), 0);
  // The sprite's count drops back to 0, and the slot then holds the null object rather than
  // nullptr.
  EXPECT_EQ(sprite->count, 0);
  auto* sky = static_cast<RegionSpriteGeometry*>(backdrop_->geometry);
  EXPECT_EQ(sky->renderInfos[0].texture, &_vxeNullObject);

  // A current texture of another kind (a bitmap put there by a painter) is
  // left alone.
  sky->renderInfos[1].texture = light;
  // Because the texture already held is not a simple sprite, the setter refuses before it takes a
  // count on the new sprite.
  EXPECT_EQ(SetRegionSkyTexture(backdrop_, 0, 1, sprite), kErrGeneral);
  EXPECT_EQ(sprite->count, 0);
  sky->renderInfos[1].texture = nullptr;
}

TEST_F(RegionAccessorTest, RegionWideFields) {
  OffsetSphereVolume sphere{};
  ASSERT_EQ(GetRegionBoundingSphere(room_, &sphere), 0);
  EXPECT_EQ(sphere.type, kOffsetSphereVolume);
  // Room 0 spans 0 to 10 on each axis, so the sphere is centred at 5 with the half-diagonal as
  // radius: sqrt(3 * 5 * 5) = 8.660254.
  EXPECT_EQ(sphere.centre[0], 5.0f);
  EXPECT_NEAR(sphere.radius, 8.660254f, 1e-5f);
  sphere.radius = 1.0f;
  ASSERT_EQ(SetRegionBoundingSphere(room_, &sphere), 0);
  EXPECT_EQ(room_->boundingSphere.radius, 1.0f);

  // 24 floats are x, y and z for each of the 8 vertices; vertices[21] is the x of the last one,
  // 10.
  float vertices[24];
  ASSERT_EQ(GetRegionVertices(room_, vertices), 0);
  EXPECT_EQ(vertices[3 * 7], 10.0f);
  vertices[0] = -1.0f;
  ASSERT_EQ(SetRegionVertices(room_, vertices), 0);
  EXPECT_EQ(room_->vertices[0].x, -1.0f);

  int marker = 0;
  ASSERT_EQ(SetRegionUserData(room_, &marker), 0);
  EXPECT_EQ(GetRegionUserData(room_), &marker);
  room_->userData = nullptr;  // the region would free it

  // Six obstacles but five polygons: the portal face is an obstacle as well.
  EXPECT_EQ(GetRegionObstacleCount(room_), 6);
  Obstacle* portal = GetRegionObstacle(room_, 1);  // the x = 10 face
  ASSERT_NE(portal, nullptr);
  EXPECT_EQ(portal->nextRegion, 1);
  EXPECT_EQ(portal->nextRegionFlag, -1);
  EXPECT_EQ(GetRegionObstacle(room_, 4)->flags, kObstacleFloor);

  ASSERT_EQ(SetRegionReverbVolume(room_, 0.5f), 0);
  EXPECT_EQ(GetRegionReverbVolume(room_), 0.5f);
  ASSERT_EQ(SetRegionReverbOffset(room_, 12), 0);
  EXPECT_EQ(GetRegionReverbOffset(room_), 12);
  EXPECT_EQ(GetRegionSoundCount(room_), 0);
  EXPECT_EQ(GetRegionPointLightCount(room_), 0);

  ActorInstance* actor = MakeActor(MakeDefinition(), 5, 5, 5);
  PutActor(room_, actor->header.listIndex);
  PutActor(room_, 4000);  // an entry naming no live actor
  EXPECT_EQ(GetRegionActorCount(room_), 2);
  // GetRegionActor resolves the stored list index through the world. An entry naming no live actor
  // gives nullptr, and so does an index at or past actorCount.
  EXPECT_EQ(GetRegionActor(world_, room_, 0), actor);
  EXPECT_EQ(GetRegionActor(world_, room_, 1), nullptr);
  EXPECT_EQ(GetRegionActor(world_, room_, 2), nullptr);
}

}  // namespace
}  // namespace vxe::testing
