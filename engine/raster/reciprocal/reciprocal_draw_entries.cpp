// Draw entries of texture method 2 (reciprocal table in runs).
// None exist yet: this filler stores nothing, so their methods' slots stay
// empty. The family's own filler replaces this file.
#include "engine/render/draw_tables.h"

namespace vxe {

void _vxeFillTexture2DrawEntries() {}

}  // namespace vxe
