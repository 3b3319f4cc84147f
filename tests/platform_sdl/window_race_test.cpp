// A race with the window manager about one of the program's own windows
// does not end the program; every other X error still does. To minimise a
// window a reparenting window manager unmaps its frame and then the window
// itself: in between the window is still mapped but not viewable, and a
// request for the keyboard meets BadMatch; any request about a window
// destroyed meanwhile meets BadWindow. The program asks only a viewable
// window for the keyboard, and an error that such a request about one of its
// own windows meets all the same is traced, not fatal; the same error about
// any other window (or about its own after it destroyed it), and any other X
// error, still ends the program. Under an Xvfb of the test's own; the test
// plays the window manager through a connection of its own, and each of its
// steps is done by the server before the program's next request, so the race
// runs in the same order every time.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/diagnostics.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/window_races.h"
#include "tests/support/exit_status_only.h"
#include "tests/support/stack_held_block.h"
#include "tests/support/x_server.h"

#if defined(VXE_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
// After the test framework: Xlib's macros (None, Bool) would rename its names.
#include <SDL_syswm.h>
#include <X11/Xatom.h>

namespace platform::sdl {
namespace {

// The requests about a window that a race may refuse with BadWindow.
struct Request {
  const char* name;  // as Xlib names it
  void (*ask)(Display*, Window);
};
const Request kRequests[] = {
    {"X_SetInputFocus",
     [](Display* d, Window w) { XSetInputFocus(d, w, RevertToNone, CurrentTime); }},
    {"X_ConfigureWindow", [](Display* d, Window w) { XRaiseWindow(d, w); }},
    {"X_MapWindow", [](Display* d, Window w) { XMapWindow(d, w); }},
    {"X_GetWindowAttributes",
     [](Display* d, Window w) {
       XWindowAttributes attributes;
       XGetWindowAttributes(d, w, &attributes);
     }},
    {"X_ChangeProperty",
     [](Display* d, Window w) {
       const unsigned char name = 'x';
       XChangeProperty(d, w, XA_WM_NAME, XA_STRING, 8, PropModeReplace, &name, 1);
     }},
    {"X_DeleteProperty", [](Display* d, Window w) { XDeleteProperty(d, w, XA_WM_NAME); }},
};

Window XWindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  return SDL_GetWindowWMInfo(window, &info) == SDL_TRUE ? info.info.x11.window : None;
}

// The window manager's side, on a connection of its own.
class WindowManager {
 public:
  WindowManager() : display_(XOpenDisplay(nullptr)) {}
  ~WindowManager() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;
  bool connected() const { return display_ != nullptr; }

  // Puts the window into a shown frame, and the keyboard nowhere.
  void Frame(Window window) {
    frame_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 64, 48, 0, 0, 0);
    XReparentWindow(display_, window, frame_, 0, 0);
    XMapWindow(display_, frame_);
    XSetInputFocus(display_, PointerRoot, RevertToPointerRoot, CurrentTime);
    Done();
  }
  // A minimise's first step: the window in the frame stays mapped.
  void HideFrame() {
    XUnmapWindow(display_, frame_);
    Done();
  }
  void ShowFrame() {
    XMapWindow(display_, frame_);
    Done();
  }
  void Destroy(Window window) {
    XDestroyWindow(display_, window);
    Done();
  }
  // While held, the server does nothing that another client asks.
  void HoldServer() {
    XGrabServer(display_);
    Done();
  }
  void ReleaseServer() {
    XUngrabServer(display_);
    Done();
  }
  Window Focus() {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    return focus;
  }
  // A window of the window manager's own, mapped in a frame that is not.
  Window MakeUnviewable() {
    const Window frame =
        XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 64, 48, 0, 0, 0);
    const Window window = XCreateSimpleWindow(display_, frame, 0, 0, 64, 48, 0, 0, 0);
    XMapWindow(display_, window);
    Done();
    return window;
  }
  // A window of the window manager's own that it has destroyed again.
  Window MakeGone() {
    const Window window =
        XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 8, 8, 0, 0, 0);
    Destroy(window);
    return window;
  }

 private:
  // Done by the server before the program asks anything more.
  void Done() { XSync(display_, False); }

  Display* display_;
  Window frame_ = None;
};

class WindowRaceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    x_ = new vxe::testing::XServer;
    std::string why;
    if (!x_->Start(&why)) skip_ = "no X server: " + why;
  }
  static void TearDownTestSuite() {
    delete x_;
    x_ = nullptr;
    skip_.clear();
  }

  void SetUp() override {
    if (!skip_.empty()) GTEST_SKIP() << skip_;
    std::string why;
    ASSERT_TRUE(InstallSdlBackend(&why)) << why;
    // Made and registered as the game's windows are.
    const OwnWindow made =
        OpenOwnWindow("race", 0, 0, 64, 48, SDL_WINDOW_SHOWN, {SDL_RENDERER_SOFTWARE});
    window_ = made.window;
    renderer_ = made.renderer;
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_EQ(SDL_GetWindowWMInfo(window_, &info), SDL_TRUE) << SDL_GetError();
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    display_ = info.info.x11.display;
    xwindow_ = info.info.x11.window;
    manager_ = std::make_unique<WindowManager>();
    ASSERT_TRUE(manager_->connected());
  }
  void TearDown() override {
    CloseOwnWindow(window_, renderer_);
    if (display_ != nullptr) Answers();
    manager_.reset();
    ShutdownSdlBackend();
  }

  // Reads the server's answers to everything the program asked so far: an
  // error reaches the handler here at the latest.
  void Answers() { XSync(display_, False); }

  static std::string Traced(const char* error, const char* request, Window window) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "X error %s on %s for window 0x%lx, unmapped or destroyed meanwhile: ignored\n",
                  error, request, window);
    return line;
  }

  // The error that ends a program for the request, as Xlib's handler
  // writes it.
  static std::string Fatal(const char* error, const char* request) {
    return std::string("X Error of failed request:  ") + error + " .*\\(" + request + "\\)";
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  Display* display_ = nullptr;
  Window xwindow_ = None;
  std::unique_ptr<WindowManager> manager_;
  static inline vxe::testing::XServer* x_ = nullptr;
  static inline std::string skip_;
};

// A window being minimised is not asked for the keyboard; once it is back
// on the screen it gets it.
TEST_F(WindowRaceTest, TheKeyboardWaitsUntilTheWindowIsViewable) {
  DiagnosticsCapture trace;
  manager_->Frame(xwindow_);
  manager_->HideFrame();
  EXPECT_FALSE(GiveKeyboardWhenViewable(window_));
  Answers();
  EXPECT_NE(manager_->Focus(), xwindow_);
  manager_->ShowFrame();
  EXPECT_TRUE(GiveKeyboardWhenViewable(window_));
  Answers();
  EXPECT_EQ(manager_->Focus(), xwindow_);
  EXPECT_EQ(trace.Text().find("X error"), std::string::npos) << trace.Text();
}

// The keyboard asked for just after the window manager hid the window's
// frame (after the program's look, before its request): BadMatch, traced.
// SDL sets handlers of its own inside some calls (a move) and puts back the
// one it found: the program's lasts. The line goes to standard error once,
// in every build: asked again with standard error caught (a capture of the
// sink keeps a debug build's echo off). The program runs on and its window
// takes the keyboard once it is back.
TEST_F(WindowRaceTest, TheKeyboardAskedForByAWindowBeingMinimisedIsTraced) {
  DiagnosticsCapture trace;
  SDL_SetWindowPosition(window_, 8, 8);
  manager_->Frame(xwindow_);
  manager_->HideFrame();
  SDL_SetWindowInputFocus(window_);
  Answers();
  const std::string line = Traced("BadMatch", "X_SetInputFocus", xwindow_);
  EXPECT_EQ(trace.Text(), line);
  ::testing::internal::CaptureStderr();
  SDL_SetWindowInputFocus(window_);
  Answers();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), line);
  manager_->ShowFrame();
  EXPECT_TRUE(GiveKeyboardWhenViewable(window_));
  Answers();
  EXPECT_EQ(manager_->Focus(), xwindow_);
}

// Requests about a window destroyed meanwhile (one of the program's own,
// destroyed by another client): each meets BadWindow, traced. The window is
// one the program made and SDL took over (SDL_CreateWindowFrom): SDL leaves
// such an X window alone when it lets go of it.
TEST_F(WindowRaceTest, RequestsAboutAWindowDestroyedMeanwhileAreTraced) {
  for (const Request& request : kRequests) {
    SCOPED_TRACE(request.name);
    const Window gone = XCreateSimpleWindow(display_, xwindow_, 0, 0, 8, 8, 0, 0, 0);
    SDL_Window* taken = SDL_CreateWindowFrom(reinterpret_cast<void*>(gone));
    ASSERT_NE(taken, nullptr) << SDL_GetError();
    RegisterOwnWindow(taken);
    Answers();  // made before the other client destroys it
    manager_->Destroy(gone);
    DiagnosticsCapture trace;
    request.ask(display_, gone);
    Answers();
    EXPECT_EQ(trace.Text(), Traced("BadWindow", request.name, gone));
    CloseOwnWindow(taken, nullptr);
  }
  EXPECT_TRUE(GiveKeyboardWhenViewable(window_));
}

// A request made just before the program destroyed its window may be
// answered only after the destroy: its error is still the race's, traced.
// The window manager holds the server meanwhile, so the answer comes after
// the destroy every time (SDL destroys a hidden window without waiting for
// the server).
TEST_F(WindowRaceTest, AnErrorAnsweredAfterTheProgramDestroyedItsWindowIsTraced) {
  SDL_Window* own = SDL_CreateWindow("race", 0, 0, 64, 48, SDL_WINDOW_HIDDEN);
  ASSERT_NE(own, nullptr) << SDL_GetError();
  RegisterOwnWindow(own);
  const Window xown = XWindowOf(own);
  manager_->Frame(xown);
  XMapWindow(display_, xown);
  Answers();
  manager_->HideFrame();
  DiagnosticsCapture trace;
  manager_->HoldServer();
  XSetInputFocus(display_, xown, RevertToNone, CurrentTime);
  CloseOwnWindow(own, nullptr);
  manager_->ReleaseServer();
  Answers();
  EXPECT_EQ(trace.Text(), Traced("BadMatch", "X_SetInputFocus", xown));
}

// The same errors about a window that was never the program's end it with
// Xlib's message: one of the window manager's (not viewable, or destroyed),
// and an id the program's connection never gave a window. In a child of this
// process, on a connection of the child's own.
TEST_F(WindowRaceTest, ErrorsAboutAWindowNeverTheProgramsEndIt) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "fast");  // no second X server for the child
  // Each child is forked while a thread it does not get holds a block on
  // its stack alone: the child's end is the same.
  const vxe::testing::StackHeldBlock held;
  struct Case {
    const char* what;
    const char* error;
    const Request* request;
    Window window;
  };
  std::vector<Case> cases = {{"the window manager's window, not viewable", "BadMatch",
                              &kRequests[0], manager_->MakeUnviewable()}};
  const Window gone = manager_->MakeGone();
  const Window neverMade = xwindow_ + 0x1000;
  for (const Request& request : kRequests) {
    cases.push_back({"the window manager's window, destroyed", "BadWindow", &request, gone});
    cases.push_back({"an id never made", "BadWindow", &request, neverMade});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.request->name) + " about " + c.what);
    EXPECT_EXIT(
        {
          vxe::testing::ExitWithStatusOnly();
          Display* own = XOpenDisplay(nullptr);
          if (own != nullptr) {
            c.request->ask(own, c.window);
            XSync(own, False);
          }
        },
        [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; },
        Fatal(c.error, c.request->name));
  }
  GTEST_FLAG_SET(death_test_style, style);
}

// A request about one of the program's own windows after the program
// destroyed it is no race: it ends the program. In a child that runs this
// test anew (its own X server and SDL): the request goes on SDL's own
// connection.
TEST_F(WindowRaceTest, ARequestAboutAWindowThatTheProgramDestroyedEndsIt) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        vxe::testing::ExitWithStatusOnly();
        SDL_Window* own = SDL_CreateWindow("race", 0, 0, 64, 48, SDL_WINDOW_HIDDEN);
        if (own != nullptr) {
          RegisterOwnWindow(own);
          const Window xown = XWindowOf(own);
          CloseOwnWindow(own, nullptr);
          XRaiseWindow(display_, xown);
          Answers();
        }
      },
      [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; },
      Fatal("BadWindow", "X_ConfigureWindow"));
  GTEST_FLAG_SET(death_test_style, style);
}

// An error of no such race (a property named by an atom that does not
// exist) ends the program with Xlib's message: only races are traced. In a child
// of this process, on a connection of the child's own.
TEST_F(WindowRaceTest, AnyOtherXErrorStillEndsTheProgram) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "fast");  // no second X server for the child
  const vxe::testing::StackHeldBlock held;   // as above
  const Window window = xwindow_;
  EXPECT_EXIT(
      {
        vxe::testing::ExitWithStatusOnly();
        Display* own = XOpenDisplay(nullptr);
        if (own != nullptr) {
          const unsigned char value = 1;
          XChangeProperty(own, window, 0x1FFFFFF0, XA_STRING, 8, PropModeReplace, &value, 1);
          XSync(own, False);
        }
      },
      [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; },
      Fatal("BadAtom", "X_ChangeProperty"));
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
}  // namespace platform::sdl

#endif
