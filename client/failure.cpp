#include "client/failure.h"

#include <atomic>

#include "platform/diagnostics.h"
#include "platform/message_box.h"
#include "platform/window.h"

namespace client {
namespace {
std::atomic<bool> g_failed{false};
}

void ReportFailure(const std::string& what, bool show_box) {
  g_failed = true;
  platform::ErrorWrite("Veltmoor: " + what + "\n");
  if (show_box && platform::MainWindow() != 0) {
    platform::ShowMessageBox(what, "Veltmoor", platform::MessageBoxButtons::Ok,
                             platform::MessageBoxIcon::Error);
  }
}

bool FailureReported() { return g_failed; }

void ResetFailureReport() { g_failed = false; }

int ExitStatus(int win_main_result) { return win_main_result == 1 && !g_failed ? 0 : 1; }

}  // namespace client
