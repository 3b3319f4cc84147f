#include "tests/support/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace vxe::testing {
namespace {

// Xvfb names its display once it takes connections, a second or two after
// its start on a busy machine of ours: a machine ten times slower gets this
// long. Read as soon as it comes.
constexpr std::chrono::milliseconds kStartBound{60000};

bool Fail(std::string* why, const char* reason) {
  *why = reason;
  return false;
}

bool Closed(int fd, std::string* why, const char* reason) {
  close(fd);
  return Fail(why, reason);
}

}  // namespace

XServer::~XServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

bool XServer::Start(std::string* why) {
  int fds[2];
  if (pipe(fds) != 0) return Fail(why, "no pipe");
  const std::string fd = std::to_string(fds[1]);
  const pid_t test = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    // Ends with the test program, also one that dies without its
    // destructors (an X error, a crash).
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != test) _exit(127);
    close(fds[0]);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    dup2(quiet, 2);
    // -noreset: Xvfb otherwise resets each time its last client leaves and
    // refuses a connection that comes during the reset, which is the moment
    // between two cases of a program run whole.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten",
           "tcp", "-noreset", "+extension", "GLX", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  if (pid_ < 0) return Closed(fds[0], why, "no process for Xvfb");
  std::string number;
  char c = 0;
  const auto deadline = std::chrono::steady_clock::now() + kStartBound;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{fds[0], POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return Closed(fds[0], why, "Xvfb named no display within a minute");
    if (ready < 0 || read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  if (number.empty() || c != '\n')
    return Closed(fds[0], why, "Xvfb did not start (is it installed?)");
  close(fds[0]);
  setenv("DISPLAY", (":" + number).c_str(), 1);
  return true;
}

}  // namespace vxe::testing
