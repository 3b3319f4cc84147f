/*
 * Writes a failure text to standard error with the program prefix and, when asked to and a main
 * window exists, repeats it in an error box. ExitStatus maps only an entry result of 1 to status
 * 0.
 */
#include "client/failure.h"

#include "platform/diagnostics.h"
#include "platform/message_box.h"
#include "platform/window.h"

namespace client {

void ReportFailure(const std::string& what, bool show_box) {
  platform::ErrorWrite("Veltmoor: " + what + "\n");
  if (show_box && platform::MainWindow() != 0) {
    platform::ShowMessageBox(what, "Veltmoor", platform::MessageBoxButtons::Ok,
                             platform::MessageBoxIcon::Error);
  }
}

int ExitStatus(int win_main_result) { return win_main_result == 1 ? 0 : 1; }

}  // namespace client
