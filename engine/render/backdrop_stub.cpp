// Stand-in for the backdrop painter until it exists: a backdrop is passed
// over as painted. The backdrop painter's module replaces this file.
#include "engine/render/painters.h"

namespace vxe {

int32_t _vxePaintBackground(RenderContext*, Camera*, Region*) { return 1; }

}  // namespace vxe
