/*
 * Tests the camera in RegionTest's two-room world. It covers a new camera's state, lens and screen
 * settings with their checks, and placement, where the region is recomputed from the world's plane
 * tree. It also covers following an attached actor, including stored indices that no longer or
 * never named a live actor. The fixture creates the camera after building the world and deletes it
 * before the base teardown runs.
 */
#include "engine/scene/camera.h"

#include "tests/scene/region_fixture.h"

namespace vxe::testing {
namespace {

class CameraTest : public RegionTest {
 protected:
  void SetUp() override {
    Use(BuildTwoRoomWorld());
    camera_ = CreateCamera();
    ASSERT_NE(camera_, nullptr);
  }
  void TearDown() override {
    DeleteCamera(camera_);
    RegionTest::TearDown();
  }
  Camera* camera_ = nullptr;
};

// A new camera starts at zero except for its type tag, so its attached index 0 names actor slot 0.
TEST_F(CameraTest, NewCameraIsZeroedWithItsType) {
  EXPECT_EQ(camera_->type, kCamera);
  EXPECT_EQ(camera_->attachedActor, 0);
  EXPECT_EQ(camera_->regionIndex, 0);
  EXPECT_EQ(GetCameraFieldOfView(camera_), 0.0f);
}

// The field of view is stored halved: 128 becomes 64 and is doubled on the way out.
TEST_F(CameraTest, LensStoresHalfTheFieldOfViewAndRefusesFarNotBeyondNear) {
  ASSERT_EQ(SetCameraLen(camera_, 128.0f, 1.5f, 0.0078125f, 204.8f), 0);
  EXPECT_EQ(camera_->halfFieldOfView, 64.0f);
  EXPECT_EQ(GetCameraFieldOfView(camera_), 128.0f);
  EXPECT_EQ(GetCameraAspect(camera_), 1.5f);
  EXPECT_EQ(GetCameraNear(camera_), 0.0078125f);
  EXPECT_EQ(GetCameraFar(camera_), 204.8f);

  // Far equal to near and far below near both give -2 and keep the earlier lens.
  EXPECT_EQ(SetCameraLen(camera_, 64.0f, 2.0f, 1.0f, 1.0f), -2);
  EXPECT_EQ(SetCameraLen(camera_, 64.0f, 2.0f, 2.0f, 1.0f), -2);
  EXPECT_EQ(GetCameraFieldOfView(camera_), 128.0f);
  EXPECT_EQ(GetCameraNear(camera_), 0.0078125f);
  EXPECT_EQ(GetCameraFar(camera_), 204.8f);

  // A null camera is checked first and gives -1.
  EXPECT_EQ(SetCameraLen(nullptr, 128.0f, 1.0f, 0.0f, 1.0f), -1);
}

// The screen sets the pitch to its width; the render buffer is kept separately, with its own size.
TEST_F(CameraTest, ScreenPitchFollowsTheWidth) {
  uint8_t pixels[4];
  // A null screen pointer is accepted.
  ASSERT_EQ(SetCameraScreen(camera_, nullptr, 640, 480), 0);
  EXPECT_EQ(camera_->screenPitch, 640);
  EXPECT_EQ(GetCameraScreenWidth(camera_), 640);
  EXPECT_EQ(GetCameraScreenHeight(camera_), 480);
  ASSERT_EQ(SetCameraRenderBuffer(camera_, pixels, 320, 200), 0);
  EXPECT_EQ(GetCameraBuffer(camera_), pixels);
  EXPECT_EQ(GetCameraBufferWidth(camera_), 320);
  EXPECT_EQ(GetCameraBufferHeight(camera_), 200);
  EXPECT_EQ(SetCameraScreen(nullptr, nullptr, 1, 1), -1);
  EXPECT_EQ(SetCameraRenderBuffer(nullptr, nullptr, 1, 1), -1);
}

// Each case places the camera and reads back every field; only the region is replaced.
TEST_F(CameraTest, LocationTakesTheRegionFromThePlaneTree) {
  struct Case {
    Location in;
    int32_t region;
  } cases[] = {
      {{15, 5, 2, 10, 20, 30, 0}, 1},  // the location's own region field is ignored
      {{5, 5, 5, 0, 0, 0, 1}, 0},
      {{50, 5, 5, 0, 0, 0, 0}, -1},  // outside every region, still placed
  };
  // At (15, 5, 2) the tree finds region 1, at (5, 5, 5) region 0, and at (50, 5, 5) no region
  // (-1), yet the placement still succeeds.
  for (const Case& c : cases) {
    ASSERT_EQ(SetCameraLocation(world_, camera_, &c.in), 0);
    Location out{};
    ASSERT_EQ(GetCameraLocation(camera_, &out), 0);
    EXPECT_EQ(out.x, c.in.x);
    EXPECT_EQ(out.y, c.in.y);
    EXPECT_EQ(out.z, c.in.z);
    EXPECT_EQ(out.heading, c.in.heading);
    EXPECT_EQ(out.pitch, c.in.pitch);
    EXPECT_EQ(out.roll, c.in.roll);
    EXPECT_EQ(out.regionIndex, c.region);
  }
  Location any{};
  // A null camera gives -1 and a null location gives -2.
  EXPECT_EQ(SetCameraLocation(world_, nullptr, &any), -1);
  EXPECT_EQ(SetCameraLocation(world_, camera_, nullptr), -2);
}

// Updating copies the actor's position and heading and finds region 1, the same point as the first
// placement case.
TEST_F(CameraTest, FollowsAnAttachedLiveActor) {
  ActorInstance* actor = MakeActor(MakeDefinition(), 15, 5, 2);
  actor->location.heading = 100;
  ASSERT_EQ(AttachCameraToActor(camera_, actor), 0);
  EXPECT_EQ(GetCameraAttachedActor(world_, camera_), actor);
  ASSERT_EQ(UpdateCameraFromActor(world_, camera_), 0);
  EXPECT_EQ(camera_->x, 15.0f);
  EXPECT_EQ(camera_->heading, 100.0f);
  EXPECT_EQ(camera_->regionIndex, 1);

  // Attaching null stores -1, after which an update has no actor and gives -2.
  EXPECT_EQ(AttachCameraToActor(camera_, nullptr), 0);
  EXPECT_EQ(camera_->attachedActor, -1);
  EXPECT_EQ(GetCameraAttachedActor(world_, camera_), nullptr);
  EXPECT_EQ(UpdateCameraFromActor(world_, camera_), -2);
  EXPECT_EQ(UpdateCameraFromActor(world_, nullptr), -1);
}

// The attached index is kept across the actor's life: a deleted actor's slot
// holds a free-chain link, and an index may never have named an actor.
TEST_F(CameraTest, AnIndexThatNamesNoLiveActorMeansNoActor) {
  // A new camera holds 0 while the actor list is empty.
  EXPECT_EQ(GetCameraAttachedActor(world_, camera_), nullptr);
  // Actor index 0 is in range but names no live actor, so the update is refused.
  EXPECT_EQ(UpdateCameraFromActor(world_, camera_), -2);

  ActorDefinition* definition = MakeDefinition();
  ActorInstance* first = MakeActor(definition, 5, 5, 5);
  ActorInstance* second = MakeActor(definition, 15, 5, 2);
  ASSERT_EQ(AttachCameraToActor(camera_, second), 0);
  // The stored index is unchanged, so the lookup must see that the slot is no longer live.
  Unlist(second);  // deleted: its slot now chains the free list
  EXPECT_EQ(GetCameraAttachedActor(world_, camera_), nullptr);
  EXPECT_EQ(UpdateCameraFromActor(world_, camera_), -2);

  // An index far out of range and one exactly at capacity are both treated as no actor.
  for (int32_t index : {1000000, GetItemList(world_, kActorInstance)->capacity}) {
    camera_->attachedActor = index;
    EXPECT_EQ(GetCameraAttachedActor(world_, camera_), nullptr) << index;
    EXPECT_EQ(UpdateCameraFromActor(world_, camera_), -2) << index;
  }
  // Writing the raw list index is enough, since the lookup goes only by index.
  camera_->attachedActor = first->header.listIndex;
  EXPECT_EQ(GetCameraAttachedActor(world_, camera_), first);
}

}  // namespace
}  // namespace vxe::testing
