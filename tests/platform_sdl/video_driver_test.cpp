// The SDL back end starts only on a video driver that shows a window, or on
// the one SDL_VIDEODRIVER names: without a display it says why instead of
// running on an offscreen driver nobody can see.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "platform/sdl/sdl_backend.h"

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

}  // namespace
}  // namespace platform::sdl
