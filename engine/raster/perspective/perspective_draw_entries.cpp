// Draw entries of texture method 5 (perspective divided every 16 pixels).
// None exist yet: this filler stores nothing, so their methods' slots stay
// empty. The family's own filler replaces this file.
#include "engine/render/draw_tables.h"

namespace vxe {

void _vxeFillTexture5DrawEntries() {}

}  // namespace vxe
