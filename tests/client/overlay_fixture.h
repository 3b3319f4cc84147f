// Set-ups for the interface tests.
//
// ClientUiFixture: the application object with a world view that has no
// display (overlays get counted handles, text is not drawn), a chat window, a
// local player "me" and the network link's box to read letters from.
//
// OverlayDisplayFixture: the same on a real headless display and engine
// world, with the thirteen overlay bitmaps written as files into a scratch
// directory that is the current directory while a test runs. Every bitmap is
// filled with its own colour except "Buttons1.bmp", whose pixel (x, y) is
// ButtonsPixel(x, y), so a button image on the screen tells where it came from.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/app.h"
#include "client/interface.h"
#include "client/world_view.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/render/display.h"
#include "engine/render/overlay.h"
#include "engine/scene/camera.h"
#include "platform/display_headless.h"
#include "platform/window.h"
#include "tests/client/app_fixture.h"
#include "tests/support/bmp_writer.h"

namespace client {

inline uint8_t ButtonsPixel(int32_t x, int32_t y) {
  return static_cast<uint8_t>(20 + (x + 7 * y) % 200);
}

// Fill colours of the other bitmaps.
inline const std::map<std::string, uint8_t>& OverlayFills() {
  static const std::map<std::string, uint8_t> fills = {
      {"HSlider.bmp", 230},      {"DragItem.bmp", 231},  {"TextO.bmp", 232},
      {"Bag.bmp", 233},          {"3DView.bmp", 234},    {"PartyView.bmp", 235},
      {"ScreenSelect.bmp", 236}, {"GeneralSS.bmp", 237}, {"SocialsSS.bmp", 238},
      {"Inventory.bmp", 239},    {"Merchant.bmp", 240},  {"IOView.bmp", 241},
  };
  return fills;
}

class ClientUiFixture : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    app = new CPlayerClient(0);
    PlayerClient = app;
    app->id = kApplicationBoxId;
    link_box.id = kNetLinkBoxId;
    me = AddPlayer("me", 0, 0);
    LocalPlayer = me;
    SoloMode = 0;
    ChatWindow = new CChatWindow(1);
  }
  void TearDown() override {
    if (PlayerClient != nullptr) PlayerClient->DestroyOverlays();
    delete app;  // also the chat window, the image pieces and the world view
    PlayerClient = nullptr;
    AppFixture::TearDown();
  }

  static CPlayer* AddPlayer(const char* name, float x, float y, uint8_t npc = 0,
                            uint8_t char_class = 0) {
    auto* p = new CPlayer;
    std::strncpy(p->name, name, sizeof p->name - 1);
    p->x = x;
    p->y = y;
    p->npc = npc;
    p->char_class = char_class;
    return p;
  }
  // The chat history from the newest line, up to the first empty slot.
  static std::vector<std::string> Chat() {
    std::vector<std::string> out;
    for (const auto& line : ChatWindow->lines) {
      if (std::strcmp(line, "@") == 0) break;
      out.emplace_back(line);
    }
    return out;
  }
  // Runs a command line as Enter does.
  void Command(const std::string& line) {
    std::snprintf(app->chat_line, sizeof app->chat_line, "%s", line.c_str());
    app->ParseCommand(LocalPlayer, app->chat_line);
  }

  CPlayerClient* app = nullptr;
  CMailBox link_box;
  CPlayer* me = nullptr;
};

class OverlayDisplayFixture : public ClientUiFixture {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::filesystem::temp_directory_path() /
           ("overlay_bitmaps_" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(dir_);
    WriteBitmap("Buttons1.bmp", 640, 480, ButtonsPixel);
    const std::map<std::string, std::pair<int, int>> sizes = {
        {"HSlider.bmp", {215, 136}},     {"DragItem.bmp", {640, 480}},
        {"TextO.bmp", {640, 30}},        {"Bag.bmp", {216, 137}},
        {"3DView.bmp", {400, 320}},      {"PartyView.bmp", {240, 191}},
        {"ScreenSelect.bmp", {240, 92}}, {"GeneralSS.bmp", {240, 197}},
        {"SocialsSS.bmp", {240, 197}},   {"Inventory.bmp", {640, 480}},
        {"Merchant.bmp", {240, 480}},    {"IOView.bmp", {400, 159}},
    };
    for (const auto& [name, size] : sizes) {
      uint8_t fill = OverlayFills().at(name);
      WriteBitmap(name, size.first, size.second, [fill](int32_t, int32_t) { return fill; });
    }
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  void SetUp() override {
    old_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    ClientUiFixture::SetUp();
    delete ChatWindow;  // made again below, on a real overlay
    ChatWindow = nullptr;
    platform::WindowDesc desc = MainWindowDesc();
    desc.proc = nullptr;  // the tests call the handlers themselves
    window = platform::CreateMainWindow(desc);
    ASSERT_NE(window, 0u);
    platform::ShowWindow(window, true);
    camera = vxe::CreateCamera();
    ASSERT_NE(camera, nullptr);
    vxe::SetCameraScreen(camera, nullptr, 640, 480);
    vxe::SetCameraRenderBuffer(camera, nullptr, 640, 480);
    ASSERT_EQ(vxe::vxeDDrawOpen(&display, camera, 0, 0, 0, nullptr, window), 0);
    world = vxe::CreateWorld(nullptr, 0, nullptr);
    ASSERT_NE(world, nullptr);
    WorldView->world = world;
    WorldView->display = display;
  }
  void TearDown() override {
    ClientUiFixture::TearDown();  // overlays and chat window go first
    vxe::vxeDDrawClose(&display, 1);
    vxe::DestroyWorld(world);
    vxe::DeleteCamera(camera);
    platform::DestroyWindow(window);
    std::filesystem::current_path(old_dir_);
  }

  // The overlays, their bitmaps and the chat window, as after start-up.
  void StartInterface() {
    app->CreateOverlays();
    LoadOverlayBitmaps();
    ChatWindow = new CChatWindow(OverlayIOView->surface);
    RedrawScreenOverlays();
  }

  uint8_t BackPixel(int32_t x, int32_t y) const {
    platform::LockedSurface locked;
    EXPECT_EQ(display->backBuffer->Lock(&locked), 0);
    uint8_t v = locked.pixels[static_cast<size_t>(y) * locked.pitch + x];
    display->backBuffer->Unlock(locked.pixels);
    return v;
  }
  void ClearBack(uint8_t value) { display->backBuffer->ColourFill(nullptr, value); }
  uint8_t OverlayPixel(int32_t overlay, int32_t x, int32_t y) const {
    platform::Surface* s = nullptr;
    EXPECT_EQ(vxe::vxeDDrawGetOverlaySurface(display, overlay, &s), 0);
    platform::LockedSurface locked;
    EXPECT_EQ(s->Lock(&locked), 0);
    uint8_t v = locked.pixels[static_cast<size_t>(y) * locked.pitch + x];
    s->Unlock(locked.pixels);
    return v;
  }
  // How many pixels of the overlay's rectangle have the value.
  int32_t CountOverlay(int32_t overlay, const platform::Rect& r, uint8_t value) const {
    platform::Surface* s = nullptr;
    EXPECT_EQ(vxe::vxeDDrawGetOverlaySurface(display, overlay, &s), 0);
    platform::LockedSurface locked;
    EXPECT_EQ(s->Lock(&locked), 0);
    int32_t n = 0;
    for (int32_t y = r.top; y < r.bottom; ++y)
      for (int32_t x = r.left; x < r.right; ++x)
        n += locked.pixels[static_cast<size_t>(y) * locked.pitch + x] == value;
    s->Unlock(locked.pixels);
    return n;
  }

  static void WriteBitmap(const std::string& name, int32_t w, int32_t h,
                          const std::function<uint8_t(int32_t, int32_t)>& pixel) {
    auto image = vxe::testing::Bmp8(w, h, [&](int x, int row) { return pixel(x, h - 1 - row); });
    auto bytes = vxe::testing::BuildBmp(image);
    std::ofstream out(dir_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }

  platform::WindowHandle window = 0;
  vxe::Camera* camera = nullptr;
  vxe::vxeDisplay* display = nullptr;
  vxe::World* world = nullptr;

 private:
  static inline std::filesystem::path dir_;
  std::filesystem::path old_dir_;
};

}  // namespace client
