// A window, a world view and a local player on the headless display, in the
// folder holding the game's assets (or a scratch folder a test makes and
// names in `scratch`, removed afterwards). Every global the view and the
// player records use is put back after the test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "client/app.h"
#include "client/motion.h"
#include "client/world_view.h"
#include "engine/engine.h"
#include "platform/display_headless.h"
#include "platform/window.h"

namespace client {

class WorldViewFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless::Reset();
    previous_folder = std::filesystem::current_path();
    std::filesystem::current_path(VXE_ASSET_DIR);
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
    ShowStats = 0;
    TitleCoords = 0;
    // The view starts the engine and stops it when it goes, as the
    // program's does: its start is the only one.
    vxe::vxeShutdown();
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
    while (GroundItemList != nullptr) delete GroundItemList;
    while (GroundMoneyList != nullptr) delete GroundMoneyList;
    LocalPlayer = nullptr;
    delete view;
    WorldView = nullptr;
    platform::DestroyWindow(MainWindow);
    MainWindow = 0;
    std::filesystem::current_path(previous_folder);
    if (!scratch.empty()) std::filesystem::remove_all(scratch);
    platform::headless::Reset();
  }

  // Loads, then stops the input thread so that the test gives the ticks.
  void Load() {
    view->LoadWorld();
    ASSERT_EQ(view->status, 0);
    StopKeyboardControl();
  }

  CWorldView* view = nullptr;
  CPlayer* me = nullptr;
  std::filesystem::path previous_folder;
  std::filesystem::path scratch;
};

}  // namespace client
