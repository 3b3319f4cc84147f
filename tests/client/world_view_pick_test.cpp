// Picking the player under a screen point through the loaded town.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "client/app.h"
#include "client/motion.h"
#include "client/world_view.h"
#include "engine/core/vxe.h"
#include "platform/diagnostics.h"
#include "platform/display_headless.h"
#include "platform/window.h"

namespace client {
namespace {

namespace fs = std::filesystem;

class WorldViewPickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless::Reset();
    previous_folder = fs::current_path();
    fs::current_path(VXE_ASSET_DIR);
    platform::WindowDesc desc;
    desc.title = "Veltmoor";
    desc.width = 650;
    desc.height = 500;
    MainWindow = platform::CreateMainWindow(desc);
    ASSERT_NE(MainWindow, 0u);
    platform::ShowWindow(MainWindow, true);
    ViewSizeMode = 1;
    FullScreen = 0;
    FirstPerson = 1;
    view = new CWorldView(MainWindow);
    WorldView = view;
    ASSERT_EQ(view->status, 0);
    std::lock_guard<std::mutex> lock(PlayerRecordsMutex);
    me = new CPlayer;
    LocalPlayer = me;
  }
  void TearDown() override {
    if (view->IsWorldLoaded()) view->UnloadWorld();
    while (PlayerList != nullptr) delete PlayerList;
    LocalPlayer = nullptr;
    delete view;
    WorldView = nullptr;
    platform::DestroyWindow(MainWindow);
    MainWindow = 0;
    fs::current_path(previous_folder);
    platform::headless::Reset();
  }

  // The pixel of the render buffer where a point shows.
  bool PixelOf(float x, float y, float z, int16_t* px, int16_t* py) {
    const vxe::Vector3 p{x, y, z};
    float sx, sy;
    if (vxe::ProjectPoint(view->render_context, &p, &sx, &sy) != 0) return false;
    *px = static_cast<int16_t>(sx);
    *py = static_cast<int16_t>(sy);
    return true;
  }

  CWorldView* view = nullptr;
  CPlayer* me = nullptr;
  fs::path previous_folder;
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
  // The town's stand-in player kind has no extent of its own: give the
  // actor a picking sphere.
  ASSERT_EQ(vxe::SetActorBoundingRadius(static_cast<vxe::ActorInstance*>(other->actor), 2.0f, 0), 0);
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
