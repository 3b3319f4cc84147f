/*
 * Tests the painters' shared helpers on the PaintTest fixture. They cover sphere culling against
 * the view pyramid, and sphere and point tests against a region's near obstacles and the
 * clip-plane stack. They also cover 4D animation stepping and the painter chosen for each sprite
 * kind. Each test sets the context or actor fields a helper reads, calls it directly or through
 * PaintItem, and then checks the result and what the call left behind.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/memory.h"
#include "engine/render/paint_sprites.h"
#include "engine/scene/sprite4d.h"
#include "platform/diagnostics.h"
#include "tests/render/paint_fixture.h"

namespace vxe::testing {
namespace {

class PaintCommonTest : public PaintTest {};

TEST_F(PaintCommonTest, SphereInViewCullsAndNamesTheCrossedPlanes) {
  // Eye at the origin looking along +x; camera x = -y, camera y = z; t = 1.
  struct Case {
    const char* name;
    float x, y, z, radius;
    int32_t result;
    uint32_t mask;
  };
  const Case cases[] = {
      {"wholly inside", 10, 0, 0, 1, 1, 0},
      {"behind the near plane", 0.1f, 0, 0, 0.1f, 0, 0},
      {"beyond the far plane", 102, 0, 0, 1, 0, 0},
      {"crosses near", 0.5f, 0, 0, 0.3f, 1, 1u << 4},
      {"crosses far", 99.5f, 0, 0, 1, 1, 1u << 5},
      {"outside the top plane", 5, 0, 10, 1, 0, 0},
      {"crosses every plane but far", 2, 0, 0, 3, 1, 0x1F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The mask is set to a junk value before each call, so a kept sphere must rewrite all of it.
    // The 0x1F case shows the bit layout: bits 0 to 3 are the side planes, bit 4 is near and bit 5
    // is far. The mask is only checked when the sphere is kept.
    context_->clipMask = 0xABCD;
    EXPECT_EQ(_vxeSphereInView(context_, c.x, c.y, c.z, c.radius), c.result);
    if (c.result == 1) {
      EXPECT_EQ(context_->clipMask, c.mask);
    }
  }
  // A sphere exactly touching a side plane ((w - y)^2 equal to A) crosses
  // it: with t / aspect = 0.75, depth 4 and y = 8, w - y = -5 and A = 4^2 x
  // (0.75^2 + 1) = 25.
  context_->pyramid[1] = 0.75f;
  // pyramid[3] is set to 0.75^2 + 1 so it agrees with the new pyramid[1]; the fixture's value of 2
  // goes with t / aspect = 1.
  context_->pyramid[3] = 1.5625f;
  EXPECT_EQ(_vxeSphereInView(context_, 4, 0, 8, 4), 1);
  // With radius 4 at depth 4, the sphere reaches back to the eye, so it crosses near as well as
  // the top plane. The far plane (bit 5) and bit 0 stay clear.
  EXPECT_EQ(context_->clipMask, (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4));
  // Raising the centre by 0.001 makes (w - y)^2 just exceed A, so the touch becomes a miss and the
  // sphere is culled.
  EXPECT_EQ(_vxeSphereInView(context_, 4, 0, 8.001f, 4), 0);

  // A region wholly inside the view asks for no test at all.
  context_->regionClipMask = 0;
  context_->clipMask = 0xABCD;
  // The sphere at x = -50 lies behind the eye, yet it is kept and the junk mask is untouched: with
  // a zero region mask, no plane is tested.
  EXPECT_EQ(_vxeSphereInView(context_, -50, 0, 0, 1), 1);
  EXPECT_EQ(context_->clipMask, 0xABCDu);
}

// Radius 1 lets a sphere overlap the wall or floor by up to 1 and still count, while the bare
// point does not (4.5 and -0.5). A centre 2 past the wall is outside both tests. A point exactly
// on the wall counts as inside.
TEST_F(PaintCommonTest, NearObstaclesAndPlaneStackBoundSpheresAndPoints) {
  // A 2D wall keeping x <= 4 (whatever z) and a floor plane keeping z >= 0.
  Edge2D wall{kEdge2DLine, -1.0f, 0.0f, 4.0f, nullptr, nullptr, 0.0f};
  Plane floor{kPlane, 0.0f, 0.0f, 1.0f, 0.0f};
  Obstacle obstacles[3] = {{kObstacle, kObstacle2DLine, &wall, -1, 0, 0, nullptr},
                           {kObstacle, kObstaclePlane, &floor, -1, 0, 0, nullptr},
                           {kObstacle, kObstacle3DEdge, nullptr, -1, 0, 0, nullptr}};
  Obstacle* near[3] = {&obstacles[0], &obstacles[1], &obstacles[2]};
  RegionActorEntry entry{0, 3, 3, near};
  struct Case {
    const char* name;
    float x, y, z;
    int32_t sphere;  // radius 1
    int32_t point;
  };
  const Case cases[] = {
      {"inside", 2, 0, 5, 1, 1},
      {"beyond the wall within the radius", 4.5f, 0, 5, 1, 0},
      {"beyond the wall", 6, 0, -100, 0, 0},
      {"below the floor within the radius", 2, 0, -0.5f, 1, 0},
      {"on the wall", 4, 0, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(_vxeSphereInRegion(&entry, c.x, c.y, c.z, 1.0f), c.sphere);
    const float p[3] = {c.x, c.y, c.z};
    EXPECT_EQ(_vxePointInRegion(context_, p, &entry), c.point);
  }
  entry.nearObstacles = nullptr;

  // A container frame with two face planes on the path: in front of x = 1
  // (kind 1) and behind y = 0 (kind 4).
  Sprite3DFace faces[2]{};
  faces[1].faceIndex = 1;
  // The planes are x - 1 = 0 and y = 0. Kind 1 keeps points at x >= 1, and kind 4 keeps points at
  // y <= 0.
  ClipPlane planes[2] = {{1, 0, 0, -1}, {0, 1, 0, 0}};
  ClipPlaneEntry entries[2] = {{1, &faces[0]}, {4, &faces[1]}};
  ClipPlaneFrame frame{};
  ClipPlaneStack& stack = context_->clipPlaneStack;
  stack = {0, nullptr, 2, planes, 2, &entries[1], entries, 1, 1, &frame};
  const float points[][3] = {{2, -1, 0}, {0.5f, -1, 0}, {2, 1, 0}, {1, -0.0f, 0}};
  // Traced: (2, -1) passes both planes. (0.5, -1) fails x >= 1, and (2, 1) fails y <= 0. (1, -0)
  // lies on both planes and is counted inside, so boundaries are inclusive.
  const int32_t inside[] = {1, 0, 0, 1};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(_vxePointInRegion(context_, points[i], nullptr), inside[i]) << i;
  // The stack is emptied so the context keeps no pointers to these local arrays.
  stack = {};
}

TEST_F(PaintCommonTest, StepAnimationMarksFrameChangesInTheActor) {
  struct Case {
    const char* name;
    int32_t skip;
    uint32_t now;
    int32_t frame;
    uint32_t next;
  };
  // Frame time 100, next change 1000, 20 frames, from frame 0.
  const Case cases[] = {
      {"not yet", 1, 1000, 0, 1000},
      {"one step", 0, 1250, 1, 1350},
      {"skip a little", 1, 1250, 3, 1300},
      {"skip a lot", 1, 2650, 17, 2700},
  };
  void* frames[20];
  for (void*& f : frames) f = &_vxeNullObject;
  Sprite4DDefinition* def =
      Define4DSprite(world_, nullptr, 20, 0, 100, 0, frames, nullptr, nullptr, 1.0f);
  ASSERT_NE(def, nullptr);
  Sprite4DInstance* sprite = def->defaultInstance;
  ActorInstance* actor = AddActor(0, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sprite->currentFrame = 0;
    sprite->nextChangeTime = 1000;
    sprite->skipFrames = c.skip;
    actor->lastFrame = 0;
    actor->lastPaintedSprite = 2;
    // The step reports 1 whether or not the frame moved.
    EXPECT_EQ(_vxeStepAnimation(sprite, actor, c.now), 1);
    EXPECT_EQ(sprite->currentFrame, c.frame);
    EXPECT_EQ(sprite->nextChangeTime, c.next);
    EXPECT_EQ(actor->lastFrame, c.frame);
    // A frame change sets bit 31 of lastPaintedSprite while keeping its low bits, so that actor's
    // cached vertices are treated as stale.
    EXPECT_EQ(static_cast<uint32_t>(actor->lastPaintedSprite), c.frame != 0 ? 0x80000002u : 2u);
    EXPECT_EQ(sprite->currentSprite, &_vxeNullObject);
  }
}

TEST_F(PaintCommonTest, DispatchSkipsTheNullObjectAndUnknownKinds) {
  ActorInstance* actor = AddActor(5, 0, 0);
  SharedMarker track{kTrackInstance};
  SetDisplay({{actor, &_vxeNullObject}, {actor, &track}});
  platform::DiagnosticsCapture capture;
  // The null object is skipped silently and the item still counts as painted (1).
  EXPECT_EQ(PaintItem(0), 1);
  EXPECT_EQ(capture.Text(), "");
  // An unhandled kind (a track instance, kind 20) is reported on the diagnostics stream, yet the
  // call still returns 1.
  EXPECT_EQ(PaintItem(1), 1);
  EXPECT_EQ(capture.Text(), "_vxePaintActorSprite: unexpected sprite kind 20\n");
  EXPECT_EQ(PixelsNot(), 0);
  EXPECT_EQ(_vxeSpritePainterOfKind(kSprite3DInstance), &_vxePaint3DSprite);
  // A simple sprite instance has no painter entry, so the lookup yields nullptr.
  EXPECT_EQ(_vxeSpritePainterOfKind(kSimpleSpriteInstance), nullptr);
}

}  // namespace
}  // namespace vxe::testing
