/*
 * Links a USERDATA block to the world's ownedBlocks list through a preallocated record; when
 * either the block or the world is missing, the record is freed instead.
 */
#include "engine/worldfile/owned_blocks.h"

#include "engine/core/memory.h"

namespace vxe {

WorldOwnedBlock* _vxeNewOwnedBlock() { return _vxeNew<WorldOwnedBlock>(); }

void _vxeWorldOwnBlock(World* world, WorldOwnedBlock* record, void* block) {
  if (record == nullptr) return;
  if (block == nullptr || world == nullptr) {
    _vxeFree(record);
    return;
  }
  record->block = block;
  record->next = world->ownedBlocks;
  world->ownedBlocks = record;
}

}  // namespace vxe
