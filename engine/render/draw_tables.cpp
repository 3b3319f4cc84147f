#include "engine/render/draw_tables.h"

namespace vxe {

// No draw entry exists yet, so there is nothing to store.
int32_t _vxeInitDrawTables() { return 1; }

}  // namespace vxe
