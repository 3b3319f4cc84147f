// Failures that end the program. The user is told what failed and which file
// or folder was looked for: on standard error always, and in a message box
// while the game window exists; the program then exits with a non-zero
// status.
#pragma once

#include <string>

namespace client {

// Reports a failure that ends the run. `show_box` false: a box has already
// said it (the text then goes to standard error only).
void ReportFailure(const std::string& what, bool show_box = true);
// Whether a failure was reported since the start (or the last reset).
bool FailureReported();
void ResetFailureReport();
// The process exit status for the program entry's result: 0 for a run that
// ended normally, 1 after a failure or when the entry made no window.
int ExitStatus(int win_main_result);

}  // namespace client
