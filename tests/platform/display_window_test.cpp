#include <gtest/gtest.h>

#include <vector>

#include "platform/display_headless.h"
#include "platform/keys.h"
#include "platform/window.h"

namespace {

using namespace platform;

std::vector<Message> g_seen;

intptr_t Record(WindowHandle window, uint32_t type, uintptr_t wParam, intptr_t lParam) {
  g_seen.push_back(Message{window, type, wParam, lParam});
  return 7;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    g_seen.clear();
    WindowDesc desc;
    desc.title = "Veltmoor";
    desc.x = 500;
    desc.y = 100;
    desc.width = 650;
    desc.height = 500;
    desc.style = kStylePopup | kStyleCaption | kStyleSystemMenu | kStyleSizingFrame;
    desc.topMost = true;
    desc.proc = Record;
    window_ = CreateMainWindow(desc);
    ASSERT_NE(window_, 0u);
  }
  void TearDown() override { headless::Reset(); }
  std::vector<Message> Drain() {
    std::vector<Message> out;
    Message m;
    while (PeekMessage(&m)) out.push_back(m);
    return out;
  }
  WindowHandle window_ = 0;
};

TEST_F(WindowTest, OneWindowWithFrameGeometryAndIdempotentDestroy) {
  WindowDesc other;
  other.width = other.height = 10;
  EXPECT_EQ(CreateMainWindow(other), 0u) << "only one window";
  Rect client;
  ASSERT_TRUE(GetClientRect(window_, &client));
  EXPECT_EQ(client.right, 650 - 2 * kSizingFrameWidth);
  EXPECT_EQ(client.bottom, 500 - 2 * kSizingFrameWidth - kCaptionHeight);
  int32_t x = 0, y = 0;
  ASSERT_TRUE(ClientOrigin(window_, &x, &y));
  EXPECT_EQ(x, 504);
  EXPECT_EQ(y, 100 + 4 + kCaptionHeight);
  EXPECT_TRUE(IsWindowTopMost(window_));
  ASSERT_TRUE(SetWindowStyle(window_, kStylePopup));
  ASSERT_TRUE(GetClientRect(window_, &client));
  EXPECT_EQ(client.right, 650);
  EXPECT_EQ(client.bottom, 500);
  EXPECT_TRUE(SetWindowTitle(window_, "Entering World..."));
  EXPECT_EQ(GetWindowTitle(window_), "Entering World...");

  DestroyWindow(window_);
  DestroyWindow(window_);
  EXPECT_FALSE(IsWindow(window_));
  EXPECT_FALSE(SetWindowTitle(window_, "x"));
  WindowHandle again = CreateMainWindow(other);
  EXPECT_NE(again, 0u);
  EXPECT_NE(again, window_) << "a new window never reuses a destroyed handle";
}

TEST_F(WindowTest, CreationFailureIsReported) {
  DestroyWindow(window_);
  headless::InjectFault(headless::Op::kCreateWindow, -1);
  WindowDesc desc;
  desc.width = desc.height = 10;
  EXPECT_EQ(CreateMainWindow(desc), 0u);
  EXPECT_NE(CreateMainWindow(desc), 0u);
}

TEST_F(WindowTest, MovesAndResizesPostMessages) {
  Drain();
  ASSERT_TRUE(MoveWindow(window_, 200, 100, 650, 500));
  auto msgs = Drain();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].type, kMsgMove);
  EXPECT_EQ(MessageX(msgs[0]), 204);
  ASSERT_TRUE(MoveWindow(window_, 200, 100, 660, 500));
  msgs = Drain();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].type, kMsgSize);
  EXPECT_EQ(MessageX(msgs[0]), 652);
}

TEST_F(WindowTest, DoubleClickReplacesTheSecondPressOnlyWhenCloseInTimeAndPlace) {
  struct Case {
    const char* name;
    int32_t dx, dy;
    uint32_t dt;
    int32_t button;
    uint32_t second;
  } cases[] = {
      {"close", 2, -3, 200, 1, kMsgLButtonDoubleClick},
      {"at the time limit", 0, 0, kDoubleClickTimeMs, 1, kMsgLButtonDoubleClick},
      {"too late", 0, 0, kDoubleClickTimeMs + 1, 1, kMsgLButtonDown},
      {"too far", kDoubleClickDistance + 1, 0, 10, 1, kMsgLButtonDown},
      {"right button", 0, 0, 10, 2, kMsgRButtonDoubleClick},
  };
  uint32_t t = 1000;
  for (const Case& c : cases) {
    Drain();
    t += 10000;
    uint32_t down = c.button == 1 ? kMsgLButtonDown : kMsgRButtonDown;
    headless::PushInput({RawEventKind::kMouseDown, 0, false, c.button, 50, 60, t});
    headless::PushInput({RawEventKind::kMouseUp, 0, false, c.button, 50, 60, t + 1});
    headless::PushInput(
        {RawEventKind::kMouseDown, 0, false, c.button, 50 + c.dx, 60 + c.dy, t + c.dt});
    auto msgs = Drain();
    ASSERT_EQ(msgs.size(), 3u) << c.name;
    EXPECT_EQ(msgs[0].type, down) << c.name;
    EXPECT_EQ(msgs[2].type, c.second) << c.name;
    EXPECT_EQ(MessageX(msgs[2]), 50 + c.dx) << c.name;
    EXPECT_EQ(MessageY(msgs[2]), 60 + c.dy) << c.name;
    // A third press right after a double click starts a new pair.
    headless::PushInput({RawEventKind::kMouseDown, 0, false, c.button, 50, 60, t + c.dt + 5});
    msgs = Drain();
    if (c.second != down) {
      ASSERT_EQ(msgs.size(), 1u);
      EXPECT_EQ(msgs[0].type, down) << c.name;
    }
    headless::PushInput({RawEventKind::kMouseUp, 0, false, c.button, 50, 60, t + c.dt + 6});
  }
}

TEST_F(WindowTest, KeysUpdateTheKeyTableAndArriveAsMessages) {
  Drain();
  headless::PushInput({RawEventKind::kKeyDown, kVkShift});
  headless::PushInput({RawEventKind::kKeyDown, kVkShift, true});
  headless::PushInput({RawEventKind::kMouseMove, 0, false, 0, 640, 480});
  Message m;
  ASSERT_TRUE(PeekMessage(&m));
  EXPECT_TRUE(IsKeyDown(kVkShift));
  EXPECT_EQ(m.type, kMsgKeyDown);
  EXPECT_EQ(m.wParam, static_cast<uintptr_t>(kVkShift));
  EXPECT_EQ((m.lParam >> 30) & 1, 0) << "first press";
  ASSERT_TRUE(PeekMessage(&m));
  EXPECT_EQ((m.lParam >> 30) & 1, 1) << "repeat";
  ASSERT_TRUE(PeekMessage(&m));
  EXPECT_EQ(m.type, kMsgMouseMove);
  EXPECT_EQ(m.wParam & kMkShift, kMkShift);
  int32_t x = 0, y = 0;
  GetCursorPosition(&x, &y);
  EXPECT_EQ(x, 640);
  EXPECT_EQ(y, 480);

  // Losing the focus lets go of every key.
  headless::PushInput({RawEventKind::kKeyDown, 'A'});
  headless::PushInput({RawEventKind::kFocusLost});
  auto msgs = Drain();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[1].type, kMsgActivateApp);
  EXPECT_EQ(msgs[1].wParam, 0u);
  EXPECT_FALSE(IsKeyDown('A'));
  EXPECT_FALSE(IsKeyDown(kVkShift));
}

TEST_F(WindowTest, QuitComesAfterQueuedMessagesAndDispatchReachesTheProcedure) {
  Drain();
  PostQuitMessage(3);
  ASSERT_TRUE(PostMessage(window_, kMsgUser, 1, 2));
  headless::PushInput({RawEventKind::kCloseRequested});
  auto msgs = Drain();
  ASSERT_EQ(msgs.size(), 3u);
  EXPECT_EQ(msgs[0].type, kMsgUser);
  EXPECT_EQ(msgs[1].type, kMsgClose);
  EXPECT_EQ(msgs[2].type, kMsgQuit);
  EXPECT_EQ(msgs[2].wParam, 3u);
  EXPECT_EQ(DispatchMessage(msgs[0]), 7);
  EXPECT_EQ(DispatchMessage(msgs[2]), 0);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].lParam, 2);
  // Messages of a destroyed window are dropped with it.
  PostMessage(window_, kMsgUser, 0, 0);
  DestroyWindow(window_);
  EXPECT_TRUE(Drain().empty());
}

}  // namespace
