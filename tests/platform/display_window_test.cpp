#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/display_backend.h"
#include "platform/display_headless.h"
#include "platform/keys.h"
#include "platform/message_box.h"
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

// Input that arrives after the quit was posted still comes before it (a
// close does not: once the quit waits the program is ending, see the
// termination tests).
TEST_F(WindowTest, QuitComesAfterQueuedMessagesAndDispatchReachesTheProcedure) {
  Drain();
  PostQuitMessage(3);
  ASSERT_TRUE(PostMessage(window_, kMsgUser, 1, 2));
  headless::PushInput({RawEventKind::kExposed});
  auto msgs = Drain();
  ASSERT_EQ(msgs.size(), 3u);
  EXPECT_EQ(msgs[0].type, kMsgUser);
  EXPECT_EQ(msgs[1].type, kMsgPaint);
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

// The "Cannot connect" box, shown over the window; the box's own loop takes
// what was pushed with headless::PushInputDuringBox.
void ShowTheBox() {
  EXPECT_EQ(ShowMessageBox("Error:  Cannot connect to network", "Veltmoor Player Client"),
            MessageBoxAnswer::Ok);
  ASSERT_EQ(TakeRecordedMessageBoxes().size(), 1u);
}

// Uncovered parts of the shown window are drawn again whenever they are
// uncovered, also while a box's loop runs and before the game has shown
// anything: black before the first frame, the last frame after it.
TEST_F(WindowTest, UncoveredPartsAreDrawnAgainAtAnyTime) {
  ASSERT_TRUE(ShowWindow(window_, true));
  Drain();
  const std::vector<uint32_t> picture = {0x112233, 0x445566, 0x778899, 0xAABBCC};
  struct Case {
    const char* when;
    bool afterFrame, duringBox;
  };
  const Case cases[] = {
      {"before the first frame, a box up", false, true},
      {"before the first frame", false, false},
      {"after a frame, a box up", true, true},
      {"after a frame", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    if (c.afterFrame) CurrentDisplayBackend().ShowFrame(picture.data(), 2, 2, false);
    const uint32_t before = headless::Repaints();
    RawEvent exposed;
    exposed.kind = RawEventKind::kExposed;
    if (c.duringBox) {
      headless::PushInputDuringBox(exposed);
      ShowTheBox();
    } else {
      headless::PushInput(exposed);
    }
    const auto msgs = Drain();
    EXPECT_EQ(headless::Repaints(), before + 1);
    const headless::Frame& shown = headless::LastRepaint();
    if (c.afterFrame) {
      EXPECT_EQ(shown.width, 2);
      EXPECT_EQ(shown.height, 2);
      EXPECT_EQ(shown.rgb, picture);
    } else {
      EXPECT_EQ(shown.width, 650 - 2 * kSizingFrameWidth);
      EXPECT_EQ(shown.height, 500 - 2 * kSizingFrameWidth - kCaptionHeight);
      EXPECT_EQ(std::count(shown.rgb.begin(), shown.rgb.end(), 0u),
                static_cast<std::ptrdiff_t>(shown.rgb.size()))
          << "black";
    }
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].type, kMsgPaint);
  }
}

// The player moves and sizes the window while a box is up: once the box is
// answered the window stays where it was put, at its new size, also when
// the game then changes it (a new title), with a window manager's frame
// (learnt before the box or while it is up) or the style's own; and the game
// learns of the move.
TEST_F(WindowTest, AWindowMovedWhileABoxIsUpStaysWhereThePlayerPutIt) {
  struct Case {
    const char* desktop;
    bool windowManager, frameDuringBox;
    Rect frame;
  };
  const Rect styleFrame{kSizingFrameWidth, kSizingFrameWidth + kCaptionHeight, kSizingFrameWidth,
                        kSizingFrameWidth};
  const Case cases[] = {
      {"a window manager, its frame known before the box", true, false, {6, 30, 6, 8}},
      {"a window manager, its frame learnt while the box is up", true, true, {6, 30, 6, 8}},
      {"no window manager", false, false, styleFrame},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desktop);
    headless::Reset();
    if (c.windowManager) headless::SetWindowManager(c.frame, Rect{0, 0, 1280, 1024});
    WindowDesc desc;
    desc.title = "Veltmoor";
    desc.x = 500;
    desc.y = 100;
    desc.style = kStylePopup | kStyleCaption | kStyleSystemMenu | kStyleSizingFrame;
    OuterSizeForClient(desc.style, 640, 480, &desc.width, &desc.height);
    window_ = CreateMainWindow(desc);
    ASSERT_NE(window_, 0u);
    ASSERT_TRUE(ShowWindow(window_, true));
    if (c.frameDuringBox) {
      RawEvent framed;
      framed.kind = RawEventKind::kFrameChanged;
      framed.frame = c.frame;
      headless::PushInputDuringBox(framed);
    } else {
      Drain();
    }
    RawEvent moved;
    moved.kind = RawEventKind::kMoved;
    moved.x = 20 + c.frame.left;
    moved.y = 40 + c.frame.top;
    RawEvent resized;
    resized.kind = RawEventKind::kResized;
    resized.x = 700;
    resized.y = 520;
    headless::PushInputDuringBox(moved);
    headless::PushInputDuringBox(resized);
    ShowTheBox();
    ASSERT_TRUE(SetWindowTitle(window_, "Couldn't connect to network, creating solo player..."));
    for (int pass = 0; pass < 2; ++pass) {
      const WindowState& told = headless::LastWindowState();
      EXPECT_EQ(told.outer.left, 20) << pass;
      EXPECT_EQ(told.outer.top, 40) << pass;
      EXPECT_EQ(told.client.left, moved.x) << pass;
      EXPECT_EQ(told.client.top, moved.y) << pass;
      EXPECT_EQ(told.client.right - told.client.left, 700) << pass;
      EXPECT_EQ(told.client.bottom - told.client.top, 520) << pass;
      Rect outer{};
      ASSERT_TRUE(GetWindowRect(window_, &outer));
      EXPECT_EQ(outer.left, 20) << pass;
      EXPECT_EQ(outer.top, 40) << pass;
      // The game's next pump: the last move and size it learns are the
      // player's.
      if (pass == 0) {
        Message lastMove, lastSize;
        for (const Message& m : Drain()) {
          if (m.type == kMsgMove) lastMove = m;
          if (m.type == kMsgSize) lastSize = m;
        }
        EXPECT_EQ(lastMove.type, kMsgMove);
        EXPECT_EQ(MessageX(lastMove), moved.x);
        EXPECT_EQ(MessageY(lastMove), moved.y);
        EXPECT_EQ(lastSize.type, kMsgSize);
        EXPECT_EQ(MessageX(lastSize), 700);
        EXPECT_EQ(MessageY(lastSize), 520);
      }
    }
  }
}

}  // namespace

namespace {

using namespace platform;

class PlacementTest : public ::testing::Test {
 protected:
  void SetUp() override { headless::Reset(); }
  void TearDown() override { headless::Reset(); }
};

// A window is placed wholly inside the desktop, as far as its size allows,
// when it is created and whenever it is moved; the user's own moves are not
// undone.
TEST_F(PlacementTest, WindowsArePlacedInsideTheDesktop) {
  headless::SetDesktop(1024, 768, 8);
  struct Case {
    int32_t x, y, width, height;
    Rect placed;
  };
  const Case cases[] = {
      {500, 100, 648, 503, {376, 100, 1024, 603}},  // off the right edge
      {200, 100, 648, 503, {200, 100, 848, 603}},   // inside: kept
      {-30, 700, 300, 200, {0, 568, 300, 768}},     // off the left and bottom
      {50, 50, 1100, 900, {0, 0, 1100, 900}},       // larger: the corner stays in
  };
  for (const Case& c : cases) {
    WindowDesc desc;
    desc.x = c.x;
    desc.y = c.y;
    desc.width = c.width;
    desc.height = c.height;
    desc.style = kStylePopup | kStyleCaption | kStyleSizingFrame;
    WindowHandle w = CreateMainWindow(desc);
    ASSERT_NE(w, 0u);
    Rect r{};
    ASSERT_TRUE(GetWindowRect(w, &r));
    EXPECT_EQ(r.left, c.placed.left) << c.x;
    EXPECT_EQ(r.top, c.placed.top) << c.x;
    EXPECT_EQ(r.right, c.placed.right) << c.x;
    EXPECT_EQ(r.bottom, c.placed.bottom) << c.x;
    ASSERT_TRUE(MoveWindow(w, c.x, c.y, c.width, c.height));
    ASSERT_TRUE(GetWindowRect(w, &r));
    EXPECT_EQ(r.left, c.placed.left) << "moved " << c.x;
    EXPECT_EQ(r.top, c.placed.top) << "moved " << c.x;
    DestroyWindow(w);
  }
}

TEST_F(PlacementTest, TheOuterSizeHoldsTheClientAreaAskedFor) {
  for (uint32_t style : {kStylePopup, kStylePopup | kStyleCaption,
                         kStylePopup | kStyleCaption | kStyleSystemMenu | kStyleSizingFrame}) {
    WindowDesc desc;
    desc.x = 10;
    desc.y = 10;
    desc.style = style;
    OuterSizeForClient(style, 640, 480, &desc.width, &desc.height);
    WindowHandle w = CreateMainWindow(desc);
    ASSERT_NE(w, 0u);
    Rect client{};
    ASSERT_TRUE(GetClientRect(w, &client));
    EXPECT_EQ(client.right, 640) << style;
    EXPECT_EQ(client.bottom, 480) << style;
    DestroyWindow(w);
  }
}

// Once shown, the window manager reports the frame it really drew: the whole
// framed window (client area and that frame) is placed inside the usable
// area, the client area keeps its size, and the back end is told a client
// area and outer rectangle that agree with that frame. Later placements size
// the outer rectangle by the same frame.
TEST_F(PlacementTest, TheWholeFramedWindowLiesInsideTheUsableArea) {
  struct Case {
    int32_t desktopWidth, desktopHeight;
    Rect usable, frame;
  };
  const Case cases[] = {
      {800, 600, {0, 0, 800, 600}, {6, 30, 6, 8}},     // a thick theme's frame
      {800, 600, {0, 0, 800, 570}, {1, 20, 1, 5}},     // a panel at the bottom
      {1024, 768, {0, 24, 1024, 768}, {6, 30, 6, 8}},  // a panel at the top
      {1280, 1024, {0, 0, 1280, 1024}, {0, 0, 0, 0}},  // no frame at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desktopWidth);
    headless::Reset();
    headless::SetDesktop(c.desktopWidth, c.desktopHeight, 8);
    headless::SetWindowManager(c.frame, c.usable);
    WindowDesc desc;
    desc.x = 500;
    desc.y = 100;
    desc.style = kStylePopup | kStyleCaption | kStyleSystemMenu | kStyleSizingFrame;
    OuterSizeForClient(desc.style, 640, 480, &desc.width, &desc.height);
    const WindowHandle w = CreateMainWindow(desc);
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(ShowWindow(w, true));
    for (Message m; PeekMessage(&m);) {
    }
    for (int pass = 0; pass < 2; ++pass) {
      const WindowState& told = headless::LastWindowState();
      const Rect framed{told.client.left - c.frame.left, told.client.top - c.frame.top,
                        told.client.right + c.frame.right, told.client.bottom + c.frame.bottom};
      EXPECT_EQ(told.client.right - told.client.left, 640) << pass;
      EXPECT_EQ(told.client.bottom - told.client.top, 480) << pass;
      EXPECT_GE(framed.left, c.usable.left) << pass;
      EXPECT_GE(framed.top, c.usable.top) << pass;
      EXPECT_LE(framed.right, c.usable.right) << pass;
      EXPECT_LE(framed.bottom, c.usable.bottom) << pass;
      EXPECT_EQ(told.outer.left, framed.left) << pass;
      EXPECT_EQ(told.outer.top, framed.top) << pass;
      EXPECT_EQ(told.outer.right, framed.right) << pass;
      EXPECT_EQ(told.outer.bottom, framed.bottom) << pass;
      // Placed again as the game does after full screen.
      int32_t width = 0, height = 0;
      OuterSizeForClient(desc.style, 640, 480, &width, &height);
      ASSERT_TRUE(MoveWindow(w, 200, 100, width, height));
    }
    DestroyWindow(w);
  }
}

// A 4 x 3 picture presented over a client area of 8 x 9 pixels: mouse
// positions come back in the picture's pixels, through the same stretch that
// drew it; full screen, positions are the back end's and stay as they are.
TEST_F(PlacementTest, MousePositionsFollowTheStretchOfThePicture) {
  WindowDesc desc;
  desc.x = 100;
  desc.y = 50;
  desc.width = 8;
  desc.height = 9;
  WindowHandle w = CreateMainWindow(desc);
  ASSERT_NE(w, 0u);
  ShowWindow(w, true);
  DisplayDevice* device = nullptr;
  ASSERT_EQ(DisplayDevice::Create(&device), kDisplayOk);
  ASSERT_EQ(device->SetCooperativeLevel(w, kCoopNormal), kDisplayOk);
  Surface* primary = nullptr;
  ASSERT_EQ(device->CreatePrimarySurface(PrimaryRequest{}, &primary), kDisplayOk);
  DisplayClipper* clipper = nullptr;
  ASSERT_EQ(device->CreateClipper(&clipper), kDisplayOk);
  clipper->SetWindow(w);
  primary->SetClipper(clipper);
  clipper->Release();
  Surface* back = nullptr;
  ASSERT_EQ(device->CreateSurface(SurfaceRequest{4, 3}, &back), kDisplayOk);

  auto press = [](int32_t x, int32_t y) {
    RawEvent e;
    e.kind = RawEventKind::kMouseMove;
    e.x = x;
    e.y = y;
    DeliverRawEvent(e);
    Message m;
    int32_t got = -1;
    while (PeekMessage(&m))
      if (m.type == kMsgMouseMove) got = MessageX(m) * 100 + MessageY(m);
    return got;
  };
  EXPECT_EQ(press(7, 8), 708) << "nothing presented yet: client pixels";
  // Presenting a picture of the client area's own size maps nothing.
  Rect part{100, 50, 104, 53};
  ASSERT_EQ(primary->Blt(&part, back, nullptr, 0), kDisplayOk);
  EXPECT_EQ(press(7, 8), 708);

  Rect client{100, 50, 108, 59};
  ASSERT_EQ(primary->Blt(&client, back, nullptr, 0), kDisplayOk);
  struct Case {
    int32_t x, y, px, py;
  };
  // Picture column p fills client columns 2p and 2p + 1; picture row q
  // fills client rows [3q, 3q + 3).
  const Case cases[] = {{0, 0, 0, 0}, {1, 2, 0, 0}, {2, 3, 1, 1}, {7, 8, 3, 2}, {5, 6, 2, 2}};
  for (const Case& c : cases) EXPECT_EQ(press(c.x, c.y), c.px * 100 + c.py) << c.x << "," << c.y;
  int32_t cx = 0, cy = 0;
  GetCursorPosition(&cx, &cy);
  EXPECT_EQ(cx * 100 + cy, 202) << "the cursor position is the picture's too";

  back->Release();
  primary->Release();
  device->Release();
  DestroyWindow(w);
}

}  // namespace
