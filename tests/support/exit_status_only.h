// A death test's child is judged by how it ends: its status and what it
// wrote. Called first in the child's statement, ExitWithStatusOnly makes an
// exit() of the child (Xlib's error handler calls one) end it at once with
// the status given, stdio flushed, and skips the rest of exit's work: the
// leak check at exit and the libraries' exit handlers. A forked child lacks
// the process's other threads (SDL's, a GL driver's, any library's): the
// check cannot see their stacks and reports what only they held. A child
// that runs the test anew ends in the middle of it, with whatever the
// machine's drivers hold at that moment.
#pragma once

namespace vxe::testing {

void ExitWithStatusOnly();

}  // namespace vxe::testing
