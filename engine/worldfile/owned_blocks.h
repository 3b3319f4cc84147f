// USERDATA blocks that the world readers hand to actors and actor
// definitions. Those objects hold the block as a plain word (callers may put
// anything there, and duplicates share it), so the world keeps the blocks
// its readers made and frees them when it is destroyed.
#pragma once

#include "engine/core/world.h"

namespace vxe {

// A record for one block, made before the object that takes the block, so
// that handing the block to the world cannot fail afterwards. Null when out
// of memory.
WorldOwnedBlock* _vxeNewOwnedBlock();
// Hands `block` to the world with a record from _vxeNewOwnedBlock (which it
// takes in every case; a null block only frees the record).
void _vxeWorldOwnBlock(World* world, WorldOwnedBlock* record, void* block);

}  // namespace vxe
