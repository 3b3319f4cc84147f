/*
 * Holds the started flag that the header's inline tests read, and prints the refusal line entries
 * emit while it is clear.
 */
#include "engine/core/engine_state.h"

#include "platform/diagnostics.h"

namespace vxe {

namespace detail {
bool g_engineStarted = false;
}  // namespace detail

void _vxeSetEngineStarted(bool started) { detail::g_engineStarted = started; }

void _vxeReportNotStarted(const char* call) {
  platform::DebugPrintf("%s: the engine is not started (vxeInit)\n", call);
}

}  // namespace vxe
