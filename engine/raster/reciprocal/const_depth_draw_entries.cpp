// Draw entries of texture method 3 (lines of constant depth).
// None exist yet: this filler stores nothing, so their methods' slots stay
// empty. The family's own filler replaces this file.
#include "engine/render/draw_tables.h"

namespace vxe {

void _vxeFillTexture3DrawEntries() {}

}  // namespace vxe
