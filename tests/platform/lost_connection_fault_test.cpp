// A fault met while a library waits on a server that has gone ends the
// program with the connection's message and status 1; every other fault
// still crashes the program as it would without the scope.
#include "platform/lost_connection_fault.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/clock.h"

namespace platform {
namespace {

constexpr char kLine[] = "X connection to :7 broken (explicit kill or server shutdown).\n";

// Reads a page that may not be read: a real fault, as a null reply's read is.
void Fault() {
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) _exit(3);
  (void)*static_cast<volatile char*>(page);
}

enum class Where { kInScope, kAfterScope, kOtherThread };

struct Case {
  const char* name;
  bool peerGone;
  Where where;
  bool endsWithLine;  // else the fault crashes the child
};

// Runs the case in a child whose standard error goes to `err`, the default
// handler of faults before the scope and no core file left behind.
[[noreturn]] void RunChild(const Case& c, int err) {
  dup2(err, STDERR_FILENO);
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  signal(SIGSEGV, SIG_DFL);
  int link[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, link) != 0) _exit(3);
  if (c.peerGone) close(link[1]);
  {
    const LostConnectionFaultScope scope(link[0], kLine);
    if (c.where == Where::kInScope) Fault();
    if (c.where == Where::kOtherThread) std::thread(Fault).join();
  }
  if (c.where == Where::kAfterScope) Fault();
  _exit(2);  // no fault happened
}

// The child's wait status (bounded: a child that hangs is killed), and what
// it wrote to standard error.
int RunCase(const Case& c, std::string* written) {
  int err[2];
  if (pipe(err) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(err[0]);
    RunChild(c, err[1]);
  }
  close(err[1]);
  int status = -1;
  const uint32_t start = TickCountMs();
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (TickCountMs() - start > 30000) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      break;
    }
    SleepMs(5);
  }
  char buffer[512];
  ssize_t n;
  while ((n = read(err[0], buffer, sizeof buffer)) > 0) written->append(buffer, n);
  close(err[0]);
  return status;
}

TEST(LostConnectionFault, OnlyAFaultOnTheScopesThreadAfterThePeerWentEndsQuietly) {
  const Case cases[] = {
      {"peer gone, fault in the scope", true, Where::kInScope, true},
      {"peer still there", false, Where::kInScope, false},
      {"peer gone, fault after the scope", true, Where::kAfterScope, false},
      {"peer gone, fault on another thread", true, Where::kOtherThread, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string written;
    const int status = RunCase(c, &written);
    if (c.endsWithLine) {
      ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
      EXPECT_EQ(WEXITSTATUS(status), 1);
      EXPECT_EQ(written, kLine);
    } else {
      ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
      EXPECT_EQ(WTERMSIG(status), SIGSEGV);
      EXPECT_EQ(written, "");
    }
  }
}

}  // namespace
}  // namespace platform
