// Ending the program from outside: SIGTERM, SIGINT and SIGHUP become the
// window's close (the quit message without one), a modal helper process ends
// with the request, and children never outlive the process that forked them.
#include "platform/termination.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <vector>

#include "platform/clock.h"
#include "platform/display_headless.h"
#include "platform/window.h"

namespace platform {
namespace {

// Waits (bounded) for a child of this process to end; its status, or -1.
int WaitForChild(pid_t pid, int timeout_ms = 5000) {
  const uint32_t start = TickCountMs();
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return status;
    if (r < 0 || TickCountMs() - start > static_cast<uint32_t>(timeout_ms)) break;
    SleepMs(5);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

TEST(Termination, SignalsBecomeTheQuitMessageOnce) {
  InstallTerminationHandlers();
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    std::raise(signal);
    Message m;
    bool quit = false;
    while (PeekMessage(&m)) quit |= m.type == kMsgQuit;
    EXPECT_TRUE(quit) << signal;
    EXPECT_FALSE(PeekMessage(&m));
  }
}

// The handlers installed and a new headless window; 0 when none is made.
WindowHandle FreshWindowWithHandlers() {
  InstallTerminationHandlers();
  headless::Reset();
  WindowDesc desc;
  desc.width = 64;
  desc.height = 48;
  return CreateMainWindow(desc);
}

// With a window the request is its close (the program saves on the way, as
// for any close), and one with a close that still waits adds nothing.
TEST(Termination, WithAWindowARequestIsItsClose) {
  const WindowHandle window = FreshWindowWithHandlers();
  ASSERT_NE(window, 0u);
  std::raise(SIGTERM);
  Message m;
  ASSERT_TRUE(PeekMessage(&m));
  EXPECT_EQ(m.type, kMsgClose);
  EXPECT_EQ(m.window, window);
  EXPECT_FALSE(PeekMessage(&m));
  // The user closed the window too: one close.
  RawEvent close;
  close.kind = RawEventKind::kCloseRequested;
  headless::PushInput(close);
  std::raise(SIGINT);
  int closes = 0, quits = 0;
  while (PeekMessage(&m)) {
    closes += m.type == kMsgClose;
    quits += m.type == kMsgQuit;
  }
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(quits, 0);
  DestroyWindow(window);
  headless::Reset();
}

// Once the program has begun to end (its quit message waits: Esc, or a
// close that was carried out, posted it), no request adds a close: the
// program would act on it again before it ends.
TEST(Termination, OnceTheQuitWaitsRequestsAddNothing) {
  const WindowHandle window = FreshWindowWithHandlers();
  ASSERT_NE(window, 0u);
  RawEvent close;
  close.kind = RawEventKind::kCloseRequested;
  const struct {
    const char* what;
    void (*request)(const RawEvent& close);
  } cases[] = {
      {"the window's close", [](const RawEvent& c) { headless::PushInput(c); }},
      {"SIGTERM", [](const RawEvent&) { std::raise(SIGTERM); }},
      {"SIGINT", [](const RawEvent&) { std::raise(SIGINT); }},
      {"SIGHUP", [](const RawEvent&) { std::raise(SIGHUP); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PostMessage(window, kMsgPaint, 0, 0);  // a message still to be handled before the quit
    PostQuitMessage(0);
    c.request(close);
    std::vector<uint32_t> types;
    for (Message m; PeekMessage(&m);) types.push_back(m.type);
    EXPECT_EQ(types, (std::vector<uint32_t>{kMsgPaint, kMsgQuit}));
    EXPECT_FALSE(TerminationRequested());
    // Once the quit is taken, a request is a close again.
    c.request(close);
    Message m;
    ASSERT_TRUE(PeekMessage(&m));
    EXPECT_EQ(m.type, kMsgClose);
  }
  DestroyWindow(window);
  headless::Reset();
}

TEST(Termination, ARequestEndsTheModalHelperProcess) {
  InstallTerminationHandlers();
  pid_t helper = 0;
  {
    ModalChildScope scope;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    helper = fork();
    if (helper == 0) {
      const char byte = 1;
      if (write(ready[1], &byte, 1) != 1) _exit(1);
      pause();
      _exit(0);
    }
    ASSERT_GT(helper, 0);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);  // the helper runs: it is known
    close(ready[0]);
    close(ready[1]);
    std::raise(SIGTERM);
    const int status = WaitForChild(helper);
    ASSERT_NE(status, -1) << "the helper outlived the request";
    EXPECT_TRUE(WIFSIGNALED(status));
  }
  EXPECT_TRUE(TakeTerminationRequest());
  // Outside a modal scope a child is left alone.
  pid_t other = fork();
  if (other == 0) {
    pause();
    _exit(0);
  }
  std::raise(SIGTERM);
  EXPECT_EQ(waitpid(other, nullptr, WNOHANG), 0);
  kill(other, SIGKILL);
  waitpid(other, nullptr, 0);
  EXPECT_TRUE(TakeTerminationRequest());
}

// A process killed outright takes its helper processes with it.
TEST(Termination, ChildrenDieWithTheirProcess) {
  InstallTerminationHandlers();
  // Orphans come back to this process, so that their end can be seen.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  pid_t middle = fork();
  if (middle == 0) {
    if (fork() == 0) {
      // Running here means the fork hook is done with this helper.
      const pid_t self = getpid();
      if (write(pipe_fds[1], &self, sizeof self) != sizeof self) _exit(1);
      pause();
      _exit(0);
    }
    pause();
    _exit(0);
  }
  ASSERT_GT(middle, 0);
  pid_t helper = 0;
  ASSERT_EQ(read(pipe_fds[0], &helper, sizeof helper), static_cast<ssize_t>(sizeof helper));
  close(pipe_fds[0]);
  close(pipe_fds[1]);
  kill(middle, SIGKILL);
  EXPECT_NE(WaitForChild(middle), -1);
  const int status = WaitForChild(helper);
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  ASSERT_NE(status, -1) << "the helper outlived its process";
  EXPECT_TRUE(WIFSIGNALED(status)) << "status " << status;
}

}  // namespace
}  // namespace platform
