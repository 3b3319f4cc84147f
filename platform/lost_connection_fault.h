// A library that reads a server's replies over a connection of the
// program's own (the GL library over the X display's) may follow a reply that
// never came when the server goes away under it, and fault: where the
// connection's own code would have said that it broke and ended the program,
// it crashes.
#pragma once

#include <string>

namespace platform {

// While one lives, a segmentation fault on the thread that made it, met once
// the peer of the socket `fd` has gone (hung up), writes `line` to standard
// error and ends the process with status 1 at once: no exit-time code runs
// over the dead connection. Every other fault (another thread's, or one
// while the peer is still there) goes on to the handler that was there
// before, as if this were not there. Only one lives at a time; one made
// while another lives does nothing.
class LostConnectionFaultScope {
 public:
  LostConnectionFaultScope(int fd, const std::string& line);
  ~LostConnectionFaultScope();
  LostConnectionFaultScope(const LostConnectionFaultScope&) = delete;
  LostConnectionFaultScope& operator=(const LostConnectionFaultScope&) = delete;

 private:
  bool active_ = false;
};

}  // namespace platform
