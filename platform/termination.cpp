#include "platform/termination.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <mutex>

namespace platform {
namespace {

// Written by forked children, read by the signal handler: it lives in a
// mapping that parent and children share.
struct SharedState {
  std::atomic<int> modal_depth;
  std::atomic<pid_t> modal_child;
};
static_assert(std::atomic<pid_t>::is_always_lock_free);

SharedState* g_shared = nullptr;
volatile std::sig_atomic_t g_requested = 0;
// The process that is forking, recorded just before each fork.
pid_t g_forking_parent = 0;

void OnTerminationSignal(int) {
  g_requested = 1;
  if (g_shared != nullptr) {
    const pid_t child = g_shared->modal_child.load();
    if (child > 0) kill(child, SIGKILL);
  }
}

void OnForkPrepare() { g_forking_parent = getpid(); }

// Runs in every child right after fork, before it does anything else.
void OnForkChild() {
  // The child dies when the thread that forked it ends; the program shows
  // its message boxes from the main thread, which lives as long as it does.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != g_forking_parent) _exit(1);  // the parent is already gone
  if (g_shared != nullptr && g_shared->modal_depth.load() > 0) {
    pid_t expected = 0;
    g_shared->modal_child.compare_exchange_strong(expected, getpid());
  }
}

}  // namespace

void InstallTerminationHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    void* page = mmap(nullptr, sizeof(SharedState), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page != MAP_FAILED) g_shared = new (page) SharedState{{0}, {0}};
    pthread_atfork(OnForkPrepare, nullptr, OnForkChild);
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
  });
}

bool TakeTerminationRequest() {
  if (g_requested == 0) return false;
  g_requested = 0;
  return true;
}

bool TerminationRequested() { return g_requested != 0; }

ModalChildScope::ModalChildScope() {
  if (g_shared == nullptr) return;
  g_shared->modal_child.store(0);
  g_shared->modal_depth.fetch_add(1);
}

ModalChildScope::~ModalChildScope() {
  if (g_shared == nullptr) return;
  if (g_shared->modal_depth.fetch_sub(1) == 1) g_shared->modal_child.store(0);
}

}  // namespace platform
