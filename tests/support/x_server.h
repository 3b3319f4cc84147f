// An X server of a test's own: Xvfb on the first free display, which it
// names through -displayfd, for SDL's OpenGL renderer through GLX. It takes
// every connection until the test program ends, also one that comes just
// after its last client left.
#pragma once

#include <sys/types.h>

#include <string>

namespace vxe::testing {

class XServer {
 public:
  XServer() = default;
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  ~XServer();
  // DISPLAY set to the server; false with the reason where none starts.
  bool Start(std::string* why);

 private:
  pid_t pid_ = -1;
};

}  // namespace vxe::testing
