// Shared set-up of the application tests: a clean headless window, empty
// message-box and dialog recorders, empty record lists, and helpers that
// build letter bodies.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/app.h"
#include "client/dialogs.h"
#include "client/failure.h"
#include "client/interface.h"
#include "client/net_connection.h"
#include "client/wire_bodies.h"
#include "client/world_view.h"
#include "engine/engine.h"
#include "platform/dialog.h"
#include "platform/display_headless.h"
#include "platform/message_box.h"
#include "platform/window.h"

namespace client {

inline void ClearClientRecords() {
  while (PlayerList != nullptr) delete PlayerList;
  while (GroundItemList != nullptr) delete GroundItemList;
  while (GroundMoneyList != nullptr) delete GroundMoneyList;
  LocalPlayer = TargetPlayer = MerchantPlayer = nullptr;
}

// The client's globals and the world view's test hooks as a new program has
// them; a case sets them up and leaves them so, for whatever runs next (a
// suite of another fixture too).
inline void ResetClientState() {
  platform::headless::Reset();
  platform::TakeRecordedMessageBoxes();
  platform::TakeRecordedDialogs();
  platform::ScriptDialogs({});
  platform::ScriptMessageBoxAnswers({});
  CWorldView::start_status = 0;
  CWorldView::load_status = 0;
  CWorldView::frame_hook = nullptr;
  ClearClientRecords();
  std::memset(LoginDialog.login, 0, sizeof LoginDialog.login);
  LoginDialog.ClearPassword();
  PendingAction = 0;
  SoloMode = 0;
}

// The application's world view starts the engine and stops it as the
// program's does: a case begins with the engine stopped, as a program does,
// so that the view's start is the only one.
class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetClientState();
    vxe::vxeShutdown();
  }
  void TearDown() override {
    CWorldView::frame_hook = nullptr;
    if (PlayerClient != nullptr) PlayerClient->DestroyOverlays();
    ResetClientState();
  }
};

// The main window as the program entry makes it, a network link, and the
// folder of the game's built assets as the current folder (the world view
// loads the archives and overlay bitmaps from there, as the program does
// from the folder it starts in). The application object is the test's.
class GameWindowFixture : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    previous_folder = std::filesystem::current_path();
    std::filesystem::current_path(VXE_ASSET_DIR);
    MainWindow = platform::CreateMainWindow(MainWindowDesc());
    ASSERT_NE(MainWindow, 0u);
    link = std::make_unique<CNetConnection>();
    NetLink = link.get();
  }
  void TearDown() override {
    if (PlayerClient != nullptr) PlayerClient->DestroyOverlays();
    delete PlayerClient;
    PlayerClient = nullptr;
    NetLink = nullptr;
    link.reset();
    platform::DestroyWindow(MainWindow);
    MainWindow = 0;
    AppFixture::TearDown();
    std::filesystem::current_path(previous_folder);
  }

  std::unique_ptr<CNetConnection> link;
  std::filesystem::path previous_folder;
};

// A player body with the given name (other fields as a new record has them).
inline std::vector<uint8_t> PlayerBody(const char* name, float x = 0, float y = 0) {
  CPlayer* p = new CPlayer;
  std::strncpy(p->name, name, sizeof p->name - 1);
  p->x = x;
  p->y = y;
  auto body = WritePlayerBody(*p);
  delete p;
  return std::vector<uint8_t>(body.begin(), body.end());
}

inline std::vector<uint8_t> ItemBody(uint8_t slot, int16_t id, const char* name = "item") {
  CEquipment item;
  std::strncpy(item.name, name, sizeof item.name - 1);
  item.slot = slot;
  item.id = id;
  auto body = WriteItemBody(item);
  return std::vector<uint8_t>(body.begin(), body.end());
}

inline std::vector<uint8_t> ContainerBody(uint8_t slot, int16_t id) {
  CContainer c;
  c.slot = slot;
  c.id = id;
  auto body = WriteContainerBody(c);
  return std::vector<uint8_t>(body.begin(), body.end());
}

// Everything waiting in a box, as (type, data).
struct TakenLetter {
  uint16_t type;
  std::vector<uint8_t> data;
};
inline std::vector<TakenLetter> TakeLetters(CMailBox& box) {
  std::vector<TakenLetter> out;
  int16_t length = 0;
  while (uint8_t* body = box.Take(&length)) {
    out.push_back(
        {LetterType(body), std::vector<uint8_t>(LetterData(body), LetterData(body) + length)});
    FreeLetterBody(body);
  }
  return out;
}

}  // namespace client
