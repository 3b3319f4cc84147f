#include "platform/lost_connection_fault.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// Read by the handler, so plain storage set before the handler is installed.
int g_fd = -1;
pid_t g_thread = 0;
char g_line[256];
size_t g_lineLength = 0;
struct sigaction g_previous;
std::atomic<bool> g_taken{false};

bool PeerGone(int fd) {
  pollfd p{fd, POLLRDHUP, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLRDHUP | POLLERR)) != 0;
}

void OnFault(int) {
  const int savedErrno = errno;
  if (gettid() == g_thread && PeerGone(g_fd)) {
    const ssize_t written = write(STDERR_FILENO, g_line, g_lineLength);
    (void)written;  // nobody is left to tell of a failed write
    _exit(1);
  }
  // Not one of ours: the faulting instruction runs again, under the handler
  // that was there before.
  sigaction(SIGSEGV, &g_previous, nullptr);
  errno = savedErrno;
}

}  // namespace

LostConnectionFaultScope::LostConnectionFaultScope(int fd, const std::string& line) {
  if (fd < 0 || g_taken.exchange(true)) return;
  active_ = true;
  g_fd = fd;
  g_thread = gettid();
  g_lineLength = std::min(line.size(), sizeof g_line);
  std::memcpy(g_line, line.data(), g_lineLength);
  struct sigaction action = {};
  action.sa_handler = OnFault;
  sigemptyset(&action.sa_mask);
  sigaction(SIGSEGV, &action, &g_previous);
}

LostConnectionFaultScope::~LostConnectionFaultScope() {
  if (!active_) return;
  sigaction(SIGSEGV, &g_previous, nullptr);
  g_taken.store(false);
}

}  // namespace platform
