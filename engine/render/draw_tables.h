// The render-method dispatch tables, filled once at engine start.
#pragma once

#include <cstdint>

namespace vxe {

// Fills the four dispatch tables; returns 1.
int32_t _vxeInitDrawTables();

}  // namespace vxe
