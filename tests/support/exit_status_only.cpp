#include "tests/support/exit_status_only.h"

#include <stdlib.h>  // on_exit
#include <unistd.h>

#include <cstdio>

namespace vxe::testing {

void ExitWithStatusOnly() {
  // exit() runs its handlers newest first: this one comes before the
  // sanitizer's leak check, which is registered when the program starts.
  on_exit(
      [](int status, void*) {
        std::fflush(nullptr);
        _exit(status);
      },
      nullptr);
}

}  // namespace vxe::testing
