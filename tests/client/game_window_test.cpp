// The game's window as the program makes it, with the bundled assets, run
// solo through the real main loop: the frame is shown pixel for pixel in a
// 640 x 480 client area, clicks reach the panel buttons up to their edge
// pixels whether the window is at scale 1 or made twice as large, the item
// screens look the same after switching full screen on and off, and a window
// placed for a small desktop lies inside it.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

#include "client/app.h"
#include "client/bags.h"
#include "client/coin_slider.h"
#include "client/dialogs.h"
#include "client/inventory.h"
#include "client/screens.h"
#include "engine/render/display.h"
#include "engine/render/overlay.h"
#include "platform/system_palette.h"
#include "tests/client/app_fixture.h"

namespace client {
namespace {

class GameWindowTest : public GameWindowFixture {
 protected:
  void SetUp() override {
    GameWindowFixture::SetUp();
    // Room on the desktop for the window made twice as large.
    platform::DestroyWindow(MainWindow);
    platform::headless::SetDesktop(1920, 1200, 8);
    MainWindow = platform::CreateMainWindow(MainWindowDesc());
    ASSERT_NE(MainWindow, 0u);
    platform::ScriptDialogs(
        {{{{kLoginEditId, "solo"}, {kPasswordEditId, "pw"}}, platform::kDialogOk}});
    PlayerClient = new CPlayerClient(MainWindow);
  }

  // Runs the game; `step` is called after every frame until it returns true.
  void Run(const std::function<bool(CWorldView&)>& step) {
    CWorldView::frame_hook = [&](CWorldView& view) {
      if (step(view)) platform::PostQuitMessage(0);
    };
    PlayerClient->Run(MainWindow);
    EXPECT_EQ(PlayerClient->failed, 0);
  }

  // Hands waiting messages to the window procedure, as the main loop does.
  static void Pump() {
    platform::Message m;
    while (platform::PeekMessage(&m)) {
      if (m.type != platform::kMsgQuit) platform::DispatchMessage(m);
    }
  }
  // A left click at a point of the window's client area, as the user makes
  // it (never close enough in time to the last one to be a double click).
  void ClickAt(int32_t x, int32_t y) {
    for (auto kind : {platform::RawEventKind::kMouseDown, platform::RawEventKind::kMouseUp}) {
      platform::RawEvent e;
      e.kind = kind;
      e.button = 1;
      e.x = x;
      e.y = y;
      e.timeMs = (clock_ms += 1000);
      platform::DeliverRawEvent(e);
    }
    Pump();
  }

  uint32_t clock_ms = 0;
};

// The colours of the back buffer as the window shows them.
std::vector<uint32_t> BackBufferAsShown(vxe::vxeDisplay* display) {
  platform::PaletteColor colours[256];
  platform::GetSystemPaletteEntries(colours);
  platform::LockedSurface locked;
  std::vector<uint32_t> rgb;
  if (display->backBuffer->Lock(&locked) != 0) return rgb;
  for (int32_t y = 0; y < kFrameHeight; ++y) {
    for (int32_t x = 0; x < kFrameWidth; ++x) {
      const platform::PaletteColor& c = colours[locked.pixels[y * locked.pitch + x]];
      rgb.push_back((uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue);
    }
  }
  display->backBuffer->Unlock(locked.pixels);
  return rgb;
}

TEST_F(GameWindowTest, PanelButtonsTakeClicksUpToTheirEdgesAtScaleOneAndTwo) {
  Run([&](CWorldView& view) {
    platform::Rect client{};
    EXPECT_TRUE(platform::GetClientRect(MainWindow, &client));
    EXPECT_EQ(client.right, kFrameWidth);
    EXPECT_EQ(client.bottom, kFrameHeight);
    const platform::headless::Frame frame = platform::headless::LastFrame();
    EXPECT_EQ(frame.width, kFrameWidth);
    EXPECT_EQ(frame.height, kFrameHeight);
    EXPECT_EQ(frame.rgb, BackBufferAsShown(view.display)) << "shown pixel for pixel";

    // The screen-select panel's page-2 button, (549, 200, 597, 234): frame
    // pixels on and next to each edge, and in the window the pixel of the
    // shown frame pixel that lies nearest that edge.
    struct Case {
      int32_t x, y;
      bool last_x, last_y;  // the last window pixel of the frame pixel, not the first
      bool hits;
    };
    const Case cases[] = {
        {549, 217, false, false, true}, {550, 217, false, false, true},
        {548, 217, true, false, false}, {596, 217, true, false, true},
        {595, 217, true, false, true},  {597, 217, false, false, false},
        {573, 200, false, false, true}, {573, 201, false, false, true},
        {573, 199, false, true, false}, {573, 233, false, true, true},
        {573, 232, false, true, true},  {573, 234, false, false, false},
    };
    for (int32_t scale : {1, 2}) {
      if (scale == 2) {
        // The user drags the window twice as large; the next present
        // stretches the frame over it.
        platform::RawEvent e;
        e.kind = platform::RawEventKind::kResized;
        e.x = 2 * kFrameWidth;
        e.y = 2 * kFrameHeight;
        platform::DeliverRawEvent(e);
        Pump();
        EXPECT_EQ(vxe::vxeDDrawPresent(view.display), 0);
        EXPECT_EQ(platform::headless::LastFrame().width, 2 * kFrameWidth);
      }
      for (const Case& c : cases) {
        OverlayScreenSelect->OnButton(kClick, 0);  // back to page 0
        const int32_t wx = scale * c.x + (c.last_x ? scale - 1 : 0);
        const int32_t wy = scale * c.y + (c.last_y ? scale - 1 : 0);
        // What the user sees there is the frame pixel aimed at.
        EXPECT_EQ(vxe::vxeDDrawPresent(view.display), 0);
        EXPECT_EQ(platform::headless::LastFrame().At(wx, wy),
                  BackBufferAsShown(view.display)[c.y * kFrameWidth + c.x])
            << "scale " << scale << " at " << c.x << "," << c.y;
        ClickAt(wx, wy);
        EXPECT_EQ(OverlayScreenSelect->page, c.hits ? 2 : 0)
            << "scale " << scale << " at " << c.x << "," << c.y;
      }
    }
    return true;
  });
}

TEST_F(GameWindowTest, ItemScreensLookTheSameAfterThreeFullScreenSwitches) {
  int frames = 0;
  std::vector<uint32_t> before;
  Run([&](CWorldView& view) {
    switch (++frames) {
      case 1: {
        // The inventory with a bag open and the coin slider over it.
        auto* pack = new CContainer;
        pack->status = kContainerClosed;
        pack->icon = 29;
        CharRecord->items[21] = pack;
        CharRecord->coins[1] = 12;
        PlayerClient->ShowScreen(kScreenInventory);
        const OverlayRect& slot = OverlayInventory->slot_rects[21];
        const auto x = static_cast<int16_t>((slot.left + slot.right) / 2);
        const auto y = static_cast<int16_t>((slot.top + slot.bottom) / 2);
        PlayerClient->OnLeftButtonUp(x, y);
        PlayerClient->OnDoubleClick(x, y);
        PlayerClient->OnLeftButtonUp(x, y);
        const OverlayRect& gold = OverlayInventory->coin_rects[1];
        PlayerClient->OnRightClick(static_cast<int16_t>((gold.left + gold.right) / 2),
                                   static_cast<int16_t>((gold.top + gold.bottom) / 2));
        EXPECT_TRUE(OverlayBag1->IsVisible());
        EXPECT_TRUE(OverlayHSlider->IsVisible());
        return false;
      }
      case 2:
        before = platform::headless::LastFrame().rgb;
        PendingAction = kActionFullScreen;
        return false;
      case 3:
      case 4: PendingAction = kActionFullScreen; return false;
      default: {
        EXPECT_EQ(FullScreen, 1);
        EXPECT_TRUE(platform::headless::LastFrame().fullScreen);
        EXPECT_EQ(platform::headless::LastFrame().rgb, before);
        // Every window holds a surface of its own.
        std::set<int32_t> surfaces;
        for (COverlayWindow* w : std::initializer_list<COverlayWindow*>{
                 OverlayButtons1, OverlayDragItem, OverlayTextO, OverlayHSlider, OverlayBag1,
                 OverlayBag2, Overlay3DView, OverlayPartyView, OverlayScreenSelect,
                 OverlayGeneralSS, OverlaySocialsSS, OverlayInventory, OverlayMerchant,
                 OverlayIOView}) {
          EXPECT_GT(vxe::vxeDDrawGetOverlayWidth(view.display, w->surface), 0) << w->bitmap_name;
          surfaces.insert(w->surface);
        }
        EXPECT_EQ(surfaces.size(), 14u);
        return true;
      }
    }
  });
}

TEST_F(GameWindowTest, AWindowPlacedForASmallDesktopLiesInsideIt) {
  platform::DestroyWindow(MainWindow);
  platform::headless::SetDesktop(1024, 768, 8);
  MainWindow = platform::CreateMainWindow(MainWindowDesc());
  ASSERT_NE(MainWindow, 0u);
  auto inside = [](const char* when) {
    platform::Rect r{}, client{};
    ASSERT_TRUE(platform::GetWindowRect(MainWindow, &r));
    ASSERT_TRUE(platform::GetClientRect(MainWindow, &client));
    EXPECT_GE(r.left, 0) << when;
    EXPECT_GE(r.top, 0) << when;
    EXPECT_LE(r.right, 1024) << when;
    EXPECT_LE(r.bottom, 768) << when;
    EXPECT_EQ(client.right, kFrameWidth) << when;
    EXPECT_EQ(client.bottom, kFrameHeight) << when;
  };
  inside("created");
  // Back from full screen at (200, 100).
  RestoreWindowPos();
  inside("restored");
  platform::Rect r{};
  ASSERT_TRUE(platform::GetWindowRect(MainWindow, &r));
  EXPECT_EQ(r.left, 200);
  EXPECT_EQ(r.top, 100);
}

}  // namespace
}  // namespace client
