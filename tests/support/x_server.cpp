#include "tests/support/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace vxe::testing {
namespace {

bool Fail(std::string* why, const char* reason) {
  *why = reason;
  return false;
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
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten",
           "tcp", "+extension", "GLX", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  if (pid_ < 0) {
    close(fds[0]);
    return Fail(why, "no process for Xvfb");
  }
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  char c = 0;
  while (poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty() || c != '\n') return Fail(why, "Xvfb did not start (is it installed?)");
  setenv("DISPLAY", (":" + number).c_str(), 1);
  return true;
}

}  // namespace vxe::testing
