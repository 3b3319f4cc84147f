// Failures that end the program. The user is told what failed and which file
// or folder was looked for: on standard error always, and in a message box
// while the game window exists. The application's `failed` flag is the
// program's failure status: the program entry's result, and from it the
// process exit status.
#pragma once

#include <string>

namespace client {

// Says what failed. `show_box` false: a box has already said it (the text
// then goes to standard error only).
void ReportFailure(const std::string& what, bool show_box = true);
// The process exit status for the program entry's result: 0 for a run that
// ended normally, 1 otherwise.
int ExitStatus(int win_main_result);

}  // namespace client
