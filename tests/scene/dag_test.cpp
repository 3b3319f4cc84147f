#include "engine/scene/dag.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/world.h"
#include "engine/scene/actor.h"
#include "platform/diagnostics.h"
#include "tests/scene/hierarchy_fixture.h"

namespace vxe {
namespace {

void ExpectQuaternion(const Quaternion& got, const Quaternion& want, float tolerance,
                      const char* what) {
  EXPECT_NEAR(got.w, want.w, tolerance) << what;
  EXPECT_NEAR(got.x, want.x, tolerance) << what;
  EXPECT_NEAR(got.y, want.y, tolerance) << what;
  EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

class DagAnimationTest : public testing::HierarchyWorldTest {};

TEST_F(DagAnimationTest, SlerpTakesTheShorterArc) {
  const Quaternion identity{1, 0, 0, 0};
  const float s = std::sqrt(0.5f);
  const Quaternion quarterZ{s, 0, 0, s};  // a quarter turn about z
  Quaternion out{};

  _vxeQuaternionSlerp(&quarterZ, &quarterZ, 0.3f, &out);
  EXPECT_EQ(out.w, quarterZ.w);
  EXPECT_EQ(out.z, quarterZ.z);

  // q and -q are one rotation: every step between them is q.
  const Quaternion negated{-s, 0, 0, -s};
  for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
    _vxeQuaternionSlerp(&quarterZ, &negated, t, &out);
    ExpectQuaternion(out, quarterZ, 1e-6f, "q to -q");
  }

  // Halfway from the identity to a quarter turn is an eighth of a turn.
  _vxeQuaternionSlerp(&identity, &quarterZ, 0.5f, &out);
  ExpectQuaternion(out, {std::cos(float(M_PI) / 8), 0, 0, std::sin(float(M_PI) / 8)}, 2e-2f,
                   "half");
  _vxeQuaternionSlerp(&identity, &quarterZ, 0.0f, &out);
  ExpectQuaternion(out, identity, 1e-5f, "start");
  _vxeQuaternionSlerp(&identity, &quarterZ, 1.0f, &out);
  ExpectQuaternion(out, quarterZ, 1e-2f, "end");

  // Nearly equal rotations blend linearly.
  const Quaternion close{1.0f, 0.0f, 0.0f, 1e-4f};
  _vxeQuaternionSlerp(&identity, &close, 0.5f, &out);
  EXPECT_FLOAT_EQ(out.z, 0.5e-4f);

  // The opposite branch turns through the quaternion perpendicular to q1; a
  // rotation that compares with nothing (NaN) lands there.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Quaternion q1{0.5f, 0.5f, 0.5f, 0.5f};
  const Quaternion broken{nan, 0, 0, 0};
  _vxeQuaternionSlerp(&q1, &broken, 0.0f, &out);
  ExpectQuaternion(out, q1, 1e-6f, "opposite, t = 0");
  _vxeQuaternionSlerp(&q1, &broken, 1.0f, &out);
  ExpectQuaternion(out, {q1.z, -q1.y, q1.x, -q1.w}, 1e-6f, "opposite, t = 1");
}

TEST_F(DagAnimationTest, ShortestArcAndLerps) {
  const Quaternion q1{1, 0, 0, 0};
  const Quaternion far{-0.6f, 0.8f, 0, 0};
  const Quaternion tie{0, 1, 0, 0};  // as far from q1 as its negation
  Quaternion out{};
  _vxeQuaternionShortestArc(&q1, &far, &out);
  ExpectQuaternion(out, {0.6f, -0.8f, 0, 0}, 0, "flipped");
  _vxeQuaternionShortestArc(&q1, &tie, &out);
  ExpectQuaternion(out, tie, 0, "a tie keeps q2");

  const float a[3] = {1, 2, 3}, b[3] = {3, 2, 1};
  float v[3];
  _vxeLerpVector(a, b, 0.25f, v);
  EXPECT_EQ(v[0], 1.5f);
  EXPECT_EQ(v[2], 2.5f);
  const float huge[3] = {3e38f, 3e38f, 3e38f};
  _vxeLerpVector(huge, huge, 0.5f, v);  // equal ends: a itself, no arithmetic
  EXPECT_EQ(v[1], 3e38f);
  float f = 0;
  _vxeLerpFloat(2.0f, 4.0f, 0.5f, &f);
  EXPECT_EQ(f, 3.0f);
  _vxeLerpFloat(3e38f, 3e38f, 0.5f, &f);
  EXPECT_EQ(f, 3e38f);
}

TEST_F(DagAnimationTest, NodesArePosedFromTracksAndTheirParents) {
  // The root moves from x = 0 to x = 10 over one key frame and doubles its
  // scale; the child sits one unit up the y axis at scale 1.
  TrackInstance* slide = Track("slide", {{0, 0, 0, 2, 0}, {10, 0, 0, 2, 0}});
  TrackInstance* still = Track("still", {{0, 1, 0, 1, 5}});
  ASSERT_NE(slide, nullptr);
  Dag* dags = Nodes({"root", "child", "orphan"}, {nullptr, nullptr, nullptr}, {slide, still, still},
                    {{1}, {}, {}});
  HierarchicalSpriteDefinition* figure =
      DefineHierarchicalSprite(world_, "fig", 3, dags, nullptr, nullptr, 1.0f);
  ASSERT_NE(figure, nullptr);
  HierarchicalSpriteInstance* a = GetHierarchicalSpriteDefaultInstance(figure);
  dags[2].worldPosition[0] = 42.0f;  // not reachable from the root

  // The track was created at world time 0 with frame time 100: at 150 it is
  // half way from frame 0 to frame 1.
  EXPECT_EQ(_vxeHierarchicalSpriteUpdateDags(a, 150), 1);
  EXPECT_NEAR(dags[0].worldPosition[0], 5.0f, 1e-5);
  EXPECT_EQ(dags[0].local.scale, 2.0f);
  EXPECT_EQ(dags[0].inverseWorldScale, 0.5f);
  EXPECT_EQ(dags[0].inverseSquaredWorldScale, 0.25f);
  EXPECT_NEAR(dags[0].worldMatrix[0], 2.0f, 1e-6);
  // The child's one-frame track poses it exactly at its key frame, sync key
  // included; its position is scaled by the parent's scale.
  EXPECT_EQ(dags[1].local.syncKey, 5);
  EXPECT_NEAR(dags[1].worldPosition[0], 5.0f, 1e-5);
  EXPECT_NEAR(dags[1].worldPosition[1], 2.0f, 1e-5);
  EXPECT_EQ(dags[1].local.scale, 2.0f);
  EXPECT_EQ(dags[2].worldPosition[0], 42.0f);

  // Placed at a Location, the whole figure moves and turns with it.
  Location at{100, 0, 0, 128, 0, 0, 0};
  _vxeHierarchicalSpriteUpdateDagsAt(a, &at, 150);
  EXPECT_NEAR(dags[0].worldPosition[0], 100.0f, 1e-3);
  EXPECT_NEAR(std::fabs(dags[0].worldPosition[1]), 5.0f, 1e-3);
}

TEST_F(DagAnimationTest, ZeroScaleFrozenTracksAndQueuedTracks) {
  TrackInstance* flat = Track("flat", {{0, 0, 0, 0, 0}});
  TrackInstance* walk = Track("walk", {{0, 0, 0, 1, 1}, {1, 0, 0, 1, 2}, {2, 0, 0, 1, 3}});
  TrackInstance* run = Track("run", {{0, 0, 0, 1, 3}, {5, 0, 0, 1, 9}});
  Dag* dags = Nodes({"root", "child"}, {nullptr, nullptr}, {walk, flat}, {{1}, {}});
  HierarchicalSpriteDefinition* figure =
      DefineHierarchicalSprite(world_, "fig", 2, dags, nullptr, nullptr, 1.0f);
  ASSERT_NE(figure, nullptr);
  HierarchicalSpriteInstance* a = GetHierarchicalSpriteDefaultInstance(figure);

  platform::DiagnosticsCapture capture;
  _vxeHierarchicalSpriteUpdateDags(a, 150);
  EXPECT_EQ(capture.Text(), "_vxeHierarchicalSpriteProcessDags: scale is 0\n");
  EXPECT_EQ(dags[1].local.scale, 1.0f);
  EXPECT_EQ(dags[1].inverseWorldScale, 1.0f);

  // Frozen tracks: poses at later times leave every track where it stands.
  SetHierarchicalSpriteFrozen(a, 1);
  const int32_t frame = walk->currentFrame;
  const float fraction = walk->fraction;
  for (uint32_t t : {400u, 900u, 5000u}) _vxeHierarchicalSpriteUpdateDags(a, t);
  EXPECT_EQ(walk->currentFrame, frame);
  EXPECT_EQ(walk->fraction, fraction);
  SetHierarchicalSpriteFrozen(a, 0);

  // A queued track takes over only after its take-over time.
  const int32_t takeOver = QueueDagTrack(&dags[0], run);
  ASSERT_GT(takeOver, 150);
  _vxeHierarchicalSpriteUpdateDags(a, static_cast<uint32_t>(takeOver));
  EXPECT_EQ(dags[0].track, walk);
  EXPECT_EQ(dags[0].queuedTrack, run);
  _vxeHierarchicalSpriteUpdateDags(a, static_cast<uint32_t>(takeOver) + 1);
  EXPECT_EQ(dags[0].track, run);
  EXPECT_EQ(dags[0].queuedTrack, nullptr);

  // A frozen node keeps its local transform.
  SetDagFrozen(&dags[0], 1);
  const float where[3] = {7, 0, 0};
  SetDagLocalTransform(&dags[0], 1.0f, 0, 0, 0, where);
  _vxeHierarchicalSpriteUpdateDags(a, static_cast<uint32_t>(takeOver) + 50);
  EXPECT_EQ(dags[0].worldPosition[0], 7.0f);
}

TEST_F(DagAnimationTest, NestedSpritesArePosedUnderTheirCarrier) {
  TrackInstance* up = Track("up", {{0, 0, 3, 1, 0}});
  Dag* innerDags = Nodes({"tip"}, {nullptr}, {up}, {{}});
  HierarchicalSpriteDefinition* inner =
      DefineHierarchicalSprite(world_, "inner", 1, innerDags, nullptr, nullptr, 1.0f);
  HierarchicalSpriteInstance* tip = CreateHierarchicalSpriteInstance(world_, inner, nullptr);
  TrackInstance* right = Track("right", {{4, 0, 0, 2, 0}});
  Dag* outerDags = Nodes({"arm"}, {tip}, {right}, {{}});
  HierarchicalSpriteDefinition* outer =
      DefineHierarchicalSprite(world_, "outer", 1, outerDags, nullptr, nullptr, 1.0f);
  ASSERT_NE(outer, nullptr);
  _vxeHierarchicalSpriteUpdateDags(GetHierarchicalSpriteDefaultInstance(outer), 10);
  EXPECT_NEAR(tip->dags[0].worldPosition[0], 4.0f, 1e-5);
  EXPECT_NEAR(tip->dags[0].worldPosition[2], 6.0f, 1e-5);  // 3 at the carrier's scale 2
  EXPECT_EQ(tip->dags[0].local.scale, 2.0f);
}

}  // namespace
}  // namespace vxe
