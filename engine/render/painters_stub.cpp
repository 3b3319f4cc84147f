// Stand-in for the sprite painters until they exist: every actor sprite is
// passed over as painted. The painters' module replaces this file.
#include "engine/render/painters.h"

namespace vxe {

int32_t _vxePaintActorSprite(World*, RenderContext*, RegionActorEntry*) { return 1; }

}  // namespace vxe
