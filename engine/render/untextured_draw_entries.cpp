// Draw entries of the untextured fills (flat, Gouraud, wire frame).
// None exist yet: this filler stores nothing, so their methods' slots stay
// empty. The family's own filler replaces this file.
#include "engine/render/draw_tables.h"

namespace vxe {

void _vxeFillUntexturedDrawEntries() {}

}  // namespace vxe
