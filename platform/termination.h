// Ending the program from outside, and helper processes that never outlive
// it. SIGTERM, SIGINT and SIGHUP (the terminal the program was started from
// closed) only record a request here; the window's message queue turns it
// into the close message (the quit message without a window), so the program
// ends the way closing its window ends it (saving and logging out on the
// way). A modal helper
// process (a message box shown by a child process) is killed by such a
// request, and every child forked by the process dies with it.
#pragma once

namespace platform {

// Installs the SIGTERM, SIGINT and SIGHUP handlers and the fork hook.
// Idempotent.
void InstallTerminationHandlers();

// True once after each SIGTERM, SIGINT or SIGHUP (the request is taken).
bool TakeTerminationRequest();

// True while a request waits to be taken (it stays for the one who takes it).
bool TerminationRequested();

// While one of these lives, a child forked by any code of the process (a
// message box's helper process) is remembered, and a termination request
// kills it, so that the modal wait for it ends at once.
class ModalChildScope {
 public:
  ModalChildScope();
  ~ModalChildScope();
  ModalChildScope(const ModalChildScope&) = delete;
  ModalChildScope& operator=(const ModalChildScope&) = delete;
};

}  // namespace platform
