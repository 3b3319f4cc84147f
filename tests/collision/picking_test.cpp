// Picking through a camera and along rays, over two rooms side by side
// (A: x 0-10, B: x 10-20) where B is seen from A through A's wall x = 10,
// and rays against the faces of the sprites actors show.
#include "engine/collision/picking.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "engine/draw/render_context.h"
#include "engine/render/display.h"
#include "engine/scene/camera.h"
#include "engine/scene/composite_sprite.h"
#include "engine/scene/sprite4d.h"
#include "tests/collision/actor_volume_fixture.h"

namespace vxe::testing {
namespace {

class PickingTest : public ActorVolumeTest {
 protected:
  void SetUp() override {
    context_ = CreateRenderContext(0, nullptr);
    ASSERT_NE(context_, nullptr);
    camera_ = CreateCamera();
    ASSERT_NE(camera_, nullptr);
    ASSERT_EQ(SetCameraLen(camera_, 64, 1.0f, 0.25f, 100.0f), 0);
    SetCameraRenderBuffer(camera_, nullptr, 16, 16);
  }
  void TearDown() override {
    ActorVolumeTest::TearDown();
    DestroyRenderContext(nullptr, context_, 0);
    DeleteCamera(camera_);
  }

  // Rooms A and B drawn with the given methods; A's visible list names B.
  void BuildRooms(uint32_t methodA, uint32_t methodB) {
    TestWorldBuilder builder;
    builder.AddRoom(RoomSpec{{0, 0, 0}, {10, 10, 10}, methodA, 1});
    builder.AddRoom(RoomSpec{{10, 0, 0}, {20, 10, 10}, methodB, 2});
    Use(builder.Build());
    auto* geometry = static_cast<RegionGeometry*>(R(0)->geometry);
    VisibleList& list = geometry->visibleLists[0];
    _vxeFree(list.regions);
    list.regions = static_cast<uint16_t*>(_vxeMalloc(sizeof(uint16_t)));
    list.regions[0] = 1;
    list.count = 1;
  }

  void LookFrom(float x, float y, float z) {
    const Location at{x, y, z, 0, 0, 0, 0};
    ASSERT_EQ(SetCameraLocation(world_, camera_, &at), 0);
  }

  RegionPolygon* Polygon(int32_t region, int32_t i) {
    return &static_cast<RegionGeometry*>(R(region)->geometry)->polygons[i];
  }

  // A frame of a sprite the actor shows, and what a ray from (2, 5, 5)
  // along +x meets in it: the near face (x min) of `owner`'s cube at
  // `distance`, or nothing when owner is null.
  struct FrameCase {
    int32_t frame;
    Sprite3DInstance* owner;
    float distance;
  };
  void ExpectRayMeetsFrames(ActorInstance* actor, void* sprite,
                            std::initializer_list<FrameCase> cases) {
    const float origin[3] = {2, 5, 5};
    const float direction[3] = {1, 0, 0};
    for (const FrameCase& c : cases) {
      SCOPED_TRACE(c.frame);
      float distance = 50.0f;
      PickHit hit{};
      void* face = _vxeRayHitsSprite(world_, context_, actor, sprite, c.frame, origin, direction,
                                     &distance, &hit, nullptr, 0);
      if (c.owner == nullptr) {
        EXPECT_EQ(face, nullptr);
        EXPECT_EQ(distance, 50.0f);
        continue;
      }
      EXPECT_EQ(face, &c.owner->definition->faces[kCubeMinX].polygon);
      EXPECT_NEAR(distance, c.distance, 1e-4f);
      EXPECT_EQ(hit.owner, c.owner);
      EXPECT_EQ(hit.polygonIndex, kCubeMinX);
      EXPECT_EQ(hit.actor, actor);
    }
  }

  RenderContext* context_ = nullptr;
  Camera* camera_ = nullptr;
};

constexpr float kUnset = -7.0f;

TEST_F(PickingTest, ScreenPointPicksTheActorOrTheWallBehindIt) {
  BuildRooms(kSolidMethod, kSolidMethod);
  ActorInstance* actor = Actor(nullptr, CreateSphereVolume(1.0f), 6, 5, 5);
  ASSERT_NE(actor, nullptr);
  LookFrom(2, 5, 5);

  // The centre pixel: the actor's sphere at 3; the hit record is not
  // written for an actor.
  PickHit hit;
  std::memset(&hit, 0x5A, sizeof hit);
  PickHit untouched = hit;
  float distance = 200.0f;
  void* picked =
      PickAtScreenPoint(world_, context_, camera_, nullptr, 8, 8, &distance, &hit, nullptr, 0);
  EXPECT_EQ(picked, actor);
  EXPECT_NEAR(distance, 3.0f, 0.01f);
  EXPECT_EQ(std::memcmp(&hit, &untouched, sizeof hit), 0);

  // Skipping it, the wall x = 10 of room A beyond 200 units' reach is not
  // needed: it lies at 8, and everything of the polygon is reported.
  distance = 1.0f;  // not a limit
  picked = PickAtScreenPoint(world_, context_, camera_, actor, 8, 8, &distance, &hit, nullptr, 0);
  RegionPolygon* wall = Polygon(0, kFaceMaxX);
  ASSERT_EQ(picked, &wall->polygon);
  EXPECT_NEAR(distance, 8.0f, 0.01f);
  EXPECT_EQ(hit.owner, R(0));
  EXPECT_EQ(hit.polygonIndex, kFaceMaxX);
  EXPECT_EQ(hit.actor, nullptr);
  EXPECT_EQ(hit.polygon, &wall->polygon);
  EXPECT_EQ(hit.renderInfo, &wall->renderInfo);
  EXPECT_EQ(hit.renderMethod, kSolidMethod);
  EXPECT_EQ(hit.reserved, 0);

  // A camera inside the actor's sphere meets it at once.
  LookFrom(6.5f, 5, 5);
  picked =
      PickAtScreenPoint(world_, context_, camera_, nullptr, 3, 12, &distance, nullptr, nullptr, 0);
  EXPECT_EQ(picked, actor);
  EXPECT_EQ(distance, 0.0f);
}

TEST_F(PickingTest, RegionsAreSearchedNearToFarAndWireFramesAreTransparent) {
  struct Case {
    const char* name;
    uint32_t methodA, methodB;
    bool actorInB;
    int32_t expectRegion;  // the polygon's region; -1: the actor; -2: nothing
    float distance;
  } cases[] = {
      {"wall of A before the actor in B", kSolidMethod, kSolidMethod, true, 0, 8},
      {"through A's wire frame to the actor", kWireMethod, kSolidMethod, true, -1, 12},
      {"through A's wire frame to B's far wall", kWireMethod, kSolidMethod, false, 1, 18},
      {"nothing solid anywhere", kWireMethod, kWireMethod, false, -2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuildRooms(c.methodA, c.methodB);
    ActorInstance* actor =
        c.actorInB ? Actor(nullptr, CreateSphereVolume(1.0f), 15, 5, 5) : nullptr;
    const float origin[3] = {2, 5, 5};
    const float direction[3] = {1, 0, 0};
    float distance = 1e30f;
    PickHit hit{};
    void* picked =
        PickAlongRay(world_, context_, nullptr, origin, direction, &distance, &hit, nullptr, 0);
    if (c.expectRegion == -2) {
      EXPECT_EQ(picked, nullptr);
      EXPECT_EQ(distance, 1e30f);
    } else if (c.expectRegion == -1) {
      EXPECT_EQ(picked, actor);
      EXPECT_NEAR(distance, c.distance, 1e-4f);
    } else {
      EXPECT_EQ(picked, &Polygon(c.expectRegion, kFaceMaxX)->polygon);
      EXPECT_EQ(hit.owner, R(c.expectRegion));
      EXPECT_NEAR(distance, c.distance, 1e-4f);
    }
    TearDown();
    SetUp();
  }
}

TEST_F(PickingTest, FilterDecidesWhatCountsAndFillsTheRecord) {
  BuildRooms(kWireMethod, kSolidMethod);
  ActorInstance* actor = Actor(nullptr, CreateSphereVolume(1.0f), 6, 5, 5);
  ASSERT_NE(actor, nullptr);
  // Actors never count; polygons count whatever their fill, and the filter
  // moves the distance.
  static std::vector<void*> seen;
  seen.clear();
  PickFilter noActors = [](World*, RenderContext*, void* candidate, const float*, const float*,
                           float, float* distance, PickHit* scratch, uintptr_t user) -> void* {
    seen.push_back(candidate);
    if (ObjectTypeOf(candidate) == kActorInstance) return nullptr;
    *distance -= 1.0f;
    scratch->reserved = static_cast<int32_t>(user);
    return candidate;
  };
  const float origin[3] = {2, 5, 5};
  const float direction[3] = {1, 0, 0};
  float distance = 1e30f;
  PickHit hit{};
  void* picked =
      PickAlongRay(world_, context_, nullptr, origin, direction, &distance, &hit, noActors, 42);
  RegionPolygon* wall = Polygon(0, kFaceMaxX);
  EXPECT_EQ(picked, &wall->polygon);
  EXPECT_NEAR(distance, 7.0f, 1e-4f);
  EXPECT_EQ(hit.renderMethod, kWireMethod);
  EXPECT_EQ(hit.reserved, 42);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0], actor);
}

TEST(RayHitsPolygon, FrontSideEdgesAndLimit) {
  Vector3 corners[4] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
  int32_t indices[4] = {0, 1, 2, 3};
  IndexedPolygon square{kIndexedPolygon, 4, indices, corners, {0, 0, 1}, 0};
  struct Case {
    float origin[3];
    float direction[3];
    int32_t twoSided;
    float limit;
    int32_t hit;
    float distance;
  } cases[] = {
      {{0.5f, 0.5f, 2}, {0, 0, -1}, 0, 1e30f, 1, 2},     // from the front
      {{0.5f, 0.5f, 2}, {0, 0, -1}, 0, 1.5f, 0, 0},      // beyond the limit
      {{0.5f, 0.5f, 0}, {0, 0, -1}, 1, 1e30f, 0, 0},     // starting on the plane
      {{0.5f, 0.5f, -1}, {0, 0, 1}, 0, 1e30f, 0, 0},     // from behind
      {{0.5f, 0.5f, -1}, {0, 0, 1}, 1, 1e30f, 1, 1},     // from behind, two-sided
      {{0, 0.5f, 1}, {0, 0, -1}, 0, 1e30f, 1, 1},        // on an edge
      {{-0.002f, 0.5f, 1}, {0, 0, -1}, 0, 1e30f, 0, 0},  // just outside
      {{0.5f, 0.5f, 1}, {1, 0, 0}, 1, 1e30f, 0, 0},      // parallel
  };
  for (const Case& c : cases) {
    float distance = c.limit;
    EXPECT_EQ(_vxeRayHitsPolygon(c.origin, c.direction, &square, c.twoSided, &distance), c.hit)
        << c.origin[0] << " " << c.origin[2];
    if (c.hit) {
      EXPECT_FLOAT_EQ(distance, c.distance);
    } else {
      EXPECT_EQ(distance, c.limit);
    }
  }
}

TEST_F(PickingTest, RayMeetsTheFacesOfTheSpriteAnActorShows) {
  BuildRooms(kSolidMethod, kSolidMethod);
  struct Case {
    const char* name;
    uint32_t frontMethod;
    int32_t backTwoSided;
    int32_t face;  // -1: nothing
    float distance;
  } cases[] = {
      {"the near face", kSolidMethod, 0, kCubeMinX, 3},
      {"a wire-frame face lets the ray in; the far face is seen from behind", kWireMethod, 0, -1,
       0},
      {"a two-sided far face is met from inside", kWireMethod, 1, kCubeMaxX, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t methods[6] = {c.frontMethod, kSolidMethod, kSolidMethod,
                           kSolidMethod,  kSolidMethod, kSolidMethod};
    int32_t twoSided[6] = {0, c.backTwoSided, 0, 0, 0, 0};
    Sprite3DInstance* cube = CubeSprite(1.0f, nullptr, methods, twoSided);
    ActorInstance* actor = Actor(cube, nullptr, 6, 5, 5);
    ASSERT_NE(actor, nullptr);
    const float origin[3] = {2, 5, 5};
    const float direction[3] = {1, 0, 0};
    float distance = 50.0f;
    PickHit hit{};
    void* face = _vxeRayHitsSprite(world_, context_, actor, cube, -1, origin, direction, &distance,
                                   &hit, nullptr, 0);
    if (c.face < 0) {
      EXPECT_EQ(face, nullptr);
      EXPECT_EQ(distance, 50.0f);
    } else {
      Sprite3DFace* expected = &cube->definition->faces[c.face];
      EXPECT_EQ(face, &expected->polygon);
      EXPECT_NEAR(distance, c.distance, 1e-4f);
      EXPECT_EQ(hit.owner, cube);
      EXPECT_EQ(hit.polygonIndex, c.face);
      EXPECT_EQ(hit.actor, actor);
      EXPECT_EQ(hit.renderMethod, kSolidMethod);
    }
    TearDown();
    SetUp();
    BuildRooms(kSolidMethod, kSolidMethod);
  }
}

TEST_F(PickingTest, RayMeetsTheMeshOfAHierarchicalSpriteNode) {
  BuildRooms(kSolidMethod, kSolidMethod);
  // The child carries a unit cube 2 above the actor, scaled by 2.
  Sprite3DInstance* cube = CubeSprite(1.0f, nullptr);
  HierarchicalSpriteInstance* figure = TwoNodeSprite(cube, {0, 0, 2}, 2.0f);
  ActorInstance* actor = Actor(figure, nullptr, 6, 5, 3);
  ASSERT_NE(actor, nullptr);
  const float origin[3] = {1, 5, 5};
  const float direction[3] = {1, 0, 0};
  float distance = 50.0f;
  PickHit hit{};
  void* face = _vxeRayHitsSprite(world_, context_, actor, figure, -1, origin, direction, &distance,
                                 &hit, nullptr, 0);
  EXPECT_EQ(face, &cube->definition->faces[kCubeMinX].polygon);
  EXPECT_NEAR(distance, 3.0f, 1e-3f);
  EXPECT_EQ(hit.owner, cube);
  // Passing above the node's cube misses it.
  const float above[3] = {1, 5, 7.5f};
  distance = 50.0f;
  EXPECT_EQ(_vxeRayHitsSprite(world_, context_, actor, figure, -1, above, direction, &distance,
                              &hit, nullptr, 0),
            nullptr);
}

TEST_F(PickingTest, RayMeetsTheFrameOfAFourDSpriteAtTheSumOfBothCentreOffsets) {
  BuildRooms(kSolidMethod, kSolidMethod);
  // Frames: a cube of half size 1, one of half size 0.5 (the current frame),
  // nothing, and a cube of half size 1 moved 0.5 along x by its own offset;
  // the 4D sprite adds 1 more.
  const float frameOffset[3] = {0.5f, 0, 0};
  Sprite3DInstance* big = CubeSprite(1.0f, nullptr);
  Sprite3DInstance* small = CubeSprite(0.5f, nullptr);
  Sprite3DInstance* shifted = CubeSprite(1.0f, nullptr, nullptr, nullptr, frameOffset);
  void* frames[4] = {big, small, nullptr, shifted};
  const float offset[3] = {1, 0, 0};
  Sprite4DDefinition* definition =
      Define4DSprite(world_, "flip", 4, 1, 100, 0, frames, offset, nullptr, 2.0f);
  ASSERT_NE(definition, nullptr);
  Sprite4DInstance* flip = definition->defaultInstance;
  ActorInstance* actor = Actor(flip, nullptr, 5, 5, 5);
  ASSERT_NE(actor, nullptr);
  ExpectRayMeetsFrames(actor, flip,
                       {
                           {-1, small, 3.5f},   // the current frame, its face at 6 - 0.5
                           {0, big, 3.0f},      // centre 5 + 1
                           {3, shifted, 3.5f},  // centre 5 + 1 + 0.5
                           {2, nullptr, 0},     // an empty frame
                           {4, nullptr, 0},     // one past the last
                           {7, nullptr, 0},
                       });
}

TEST_F(PickingTest, CompositePartsAreTriedInOrderOfTheRayOriginsDistanceInTheirSpace) {
  BuildRooms(kSolidMethod, kSolidMethod);
  // Frame 0: a unit cube part at the actor (near face at 5 along the ray from
  // x = 2) and a cube scaled by 4 centred 8 further on (near face at 10). In
  // its own space the ray starts 12 / 4 = 3 from the scaled part but 4 from
  // the unit part, so the scaled part is tried first and its face ends the
  // search although the unit part's face is nearer. Frame 1 lifts the scaled
  // part off the ray.
  Sprite3DInstance* near = CubeSprite(1.0f, nullptr);
  Sprite3DInstance* scaled = CubeSprite(1.0f, nullptr);
  auto* parts = static_cast<CompositePart*>(_vxeMalloc(2 * sizeof(CompositePart)));
  parts[0].sprite = near;
  parts[1].sprite = scaled;
  PartTransform transforms[4] = {};
  CompositeSpriteDefinition* definition = DefineCompositeSprite(
      world_, "pair", 2, 2, transforms, 1, 100, 0, parts, nullptr, nullptr, 20.0f);
  ASSERT_NE(definition, nullptr);
  const float atActor[3] = {0, 0, 0};
  const float onRay[3] = {8, 0, 0};
  const float lifted[3] = {8, 0, 30};
  ASSERT_EQ(SetCompositeSpritePartTransform(definition, 0, 0, 1, 0, 0, 0, atActor), 1);
  ASSERT_EQ(SetCompositeSpritePartTransform(definition, 1, 0, 4, 0, 0, 0, onRay), 1);
  ASSERT_EQ(SetCompositeSpritePartTransform(definition, 0, 1, 1, 0, 0, 0, atActor), 1);
  ASSERT_EQ(SetCompositeSpritePartTransform(definition, 1, 1, 4, 0, 0, 0, lifted), 1);
  CompositeSpriteInstance* pair = definition->defaultInstance;
  ActorInstance* actor = Actor(pair, nullptr, 6, 5, 5);
  ASSERT_NE(actor, nullptr);
  ExpectRayMeetsFrames(actor, pair,
                       {
                           {0, scaled, 8.0f},  // the scaled part's face at 14 - 4
                           {1, near, 3.0f},
                           {-1, near, 3.0f},  // the current frame is 1
                           {2, nullptr, 0},
                       });
}

}  // namespace
}  // namespace vxe::testing
