// Whether the engine runs, where every library can read it: set by a start
// that succeeded (vxeInit), cleared by the stop and by a start that failed
// (which can leave the math tables allocated). The public entries that read
// the math tables, directly or through what they call, refuse while it is
// clear; the table functions and the per-vertex helpers below them never look
// at it, so a frame or a collision query pays one test at its entry.
#pragma once

namespace vxe {

namespace detail {
extern bool g_engineStarted;
}  // namespace detail

inline bool _vxeEngineStarted() { return detail::g_engineStarted; }
// Engine start and stop only.
void _vxeSetEngineStarted(bool started);

// Writes "<call>: the engine is not started (vxeInit)\n".
[[gnu::cold]] void _vxeReportNotStarted(const char* call);

// Whether the engine is not started, saying so for `call` when it is not.
// Entries reach it through VXE_NOT_STARTED.
inline bool _vxeNotStarted(const char* call) {
  if (detail::g_engineStarted) [[likely]] {
    return false;
  }
  _vxeReportNotStarted(call);
  return true;
}

}  // namespace vxe

// The refusal of a public entry, named by the function it is written in (its
// unqualified name), so the line cannot name another. An entry begins with
//   if (VXE_NOT_STARTED()) return <its failure>;
// An entry refuses in its own body, never through a helper, whose name the
// line would carry instead.
#define VXE_NOT_STARTED() ::vxe::_vxeNotStarted(__func__)
