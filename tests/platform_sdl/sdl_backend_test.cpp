// The SDL back end starts only on a video driver that shows a window, or on
// the one SDL_VIDEODRIVER names: without a display it says why instead of
// running on an offscreen driver nobody can see. And its input, as the game
// window's messages.
#include "platform/sdl/sdl_backend.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/window.h"

// SDL's offscreen driver loads libraries that keep allocations to the end of
// the process (traced the slow way: they have no frame pointers).
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:libSDL2-2.0.so\n"; }

namespace platform::sdl {
namespace {

// Sets (or, with nullopt, removes) an environment variable for the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(SdlVideoDriver, NoDisplayEndsWithItsReasonUnlessADriverIsNamed) {
  struct Case {
    const char* what;
    std::optional<std::string> driver;
    bool starts;
    const char* why;
  };
  const Case cases[] = {
      {"no display, no driver named", std::nullopt, false, "no display (is DISPLAY set?)"},
      {"an empty driver name", std::string(), false, "no display (is DISPLAY set?)"},
      {"the offscreen driver named", std::string("offscreen"), true, ""},
  };
  ScopedEnv display("DISPLAY", std::nullopt), wayland("WAYLAND_DISPLAY", std::nullopt);
  ScopedEnv audio("SDL_AUDIODRIVER", std::string("dummy"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnv driver("SDL_VIDEODRIVER", c.driver);
    std::string why;
    EXPECT_EQ(InstallSdlBackend(&why), c.starts);
    if (c.starts) {
      ShutdownSdlBackend();
    } else {
      EXPECT_EQ(why, c.why);
    }
  }
}

// SDL's input as the game window's messages, on the offscreen driver: a close
// that SDL reports twice (the window's close, then the quit that closing the
// last window sends) is one close, and the text a key types is tagged with
// that key (so the game can tell keypad + from the + of the main block).
TEST(SdlBackendInput, OneCloseAndTextTaggedWithItsKey) {
  ScopedEnv driver("SDL_VIDEODRIVER", std::string("offscreen"));
  ScopedEnv audio("SDL_AUDIODRIVER", std::string("dummy"));
  ASSERT_TRUE(InstallSdlBackend());
  WindowDesc desc;
  desc.width = 64;
  desc.height = 48;
  const WindowHandle window = CreateMainWindow(desc);
  ASSERT_NE(window, 0u);
  ShowWindow(window, true);
  auto drain = [] {
    std::vector<Message> out;
    for (Message m; PeekMessage(&m);) out.push_back(m);
    return out;
  };
  drain();

  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  close.window.windowID = SDL_GetWindowID(OwnerWindow());
  SDL_PushEvent(&close);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  int closes = 0;
  for (const Message& m : drain()) closes += m.type == kMsgClose;
  EXPECT_EQ(closes, 1);

  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.scancode = SDL_SCANCODE_KP_PLUS;
  SDL_PushEvent(&key);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::snprintf(text.text.text, sizeof text.text.text, "+");
  SDL_PushEvent(&text);
  const std::vector<Message> typed = drain();
  ASSERT_EQ(typed.size(), 2u);
  EXPECT_EQ(typed[0].type, kMsgKeyDown);
  EXPECT_EQ(typed[0].wParam, static_cast<uintptr_t>(kVkAdd));
  EXPECT_EQ(typed[1].type, kMsgChar);
  EXPECT_EQ(typed[1].wParam, static_cast<uintptr_t>('+'));
  EXPECT_EQ(typed[1].lParam & 0xFF, kVkAdd);

  DestroyWindow(window);
  ShutdownSdlBackend();
}

}  // namespace
}  // namespace platform::sdl
