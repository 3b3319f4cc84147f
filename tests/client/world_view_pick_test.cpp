// Picking the player under a screen point through the loaded town.
#include <gtest/gtest.h>

#include "client/app.h"
#include "client/motion.h"
#include "client/world_view.h"
#include "engine/vxe.h"
#include "platform/diagnostics.h"
#include "tests/client/world_view_fixture.h"

namespace client {
namespace {

class WorldViewPickTest : public WorldViewFixture {
 protected:
  // The pixel of the render buffer where a point shows.
  bool PixelOf(float x, float y, float z, int16_t* px, int16_t* py) {
    const vxe::Vector3 p{x, y, z};
    float sx, sy;
    if (vxe::ProjectPoint(view->render_context, &p, &sx, &sy) != 0) return false;
    *px = static_cast<int16_t>(sx);
    *py = static_cast<int16_t>(sy);
    return true;
  }
};

TEST_F(WorldViewPickTest, ThePlayerUnderThePointIsFoundAndTheCameraActorSkipped) {
  view->LoadWorld();
  ASSERT_EQ(view->status, 0);
  StopKeyboardControl();
  view->AddPlayerActor(me);
  view->RenderFrame();
  // Another player 12 units ahead of the camera.
  vxe::Location eye{};
  vxe::GetCameraLocation(view->camera, &eye);
  CPlayer* other = new CPlayer;
  other->x = eye.x + 12 * vxe::vxeCos(eye.heading);
  other->y = eye.y + 12 * vxe::vxeSin(eye.heading);
  other->z = me->z;
  view->AddPlayerActor(other);
  ASSERT_NE(other->actor, nullptr);
  // The town's player kind has no extent of its own: give the
  // actor a picking sphere.
  ASSERT_EQ(vxe::SetActorBoundingRadius(static_cast<vxe::ActorInstance*>(other->actor), 2.0f, 0),
            0);
  view->RenderFrame();

  vxe::Location at{};
  vxe::GetActorLocation(static_cast<vxe::ActorInstance*>(other->actor), &at);
  int16_t px, py;
  ASSERT_TRUE(PixelOf(at.x, at.y, at.z, &px, &py));
  EXPECT_EQ(view->PickActor(px, py), other->actor);
  EXPECT_EQ(PlayerUnderCursor(px, py), other);

  // Sky or wall: nothing, and the trace says so.
  platform::DiagnosticsCapture capture;
  EXPECT_EQ(PlayerUnderCursor(px, 0), nullptr);
  EXPECT_EQ(capture.Text(), "junk_actor is NULL\n");

  // The actor that carries the camera is never picked.
  void* camera_actor = CameraActor;
  CameraActor = other->actor;
  EXPECT_NE(view->PickActor(px, py), other->actor);
  CameraActor = camera_actor;
}

TEST_F(WorldViewPickTest, NothingIsPickedBeforeTheWorldIsLoaded) {
  EXPECT_EQ(view->PickActor(100, 100), nullptr);
}

}  // namespace
}  // namespace client
