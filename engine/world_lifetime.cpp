// A world's creation and destruction. They also make and release the
// world's ties to the sound manager and to a display's Direct3D back end, so
// they are compiled into the engine's top unit, above the scene and the
// renderer.

#include "engine/core/active_ai.h"
#include "engine/core/dictionary.h"
#include "engine/core/memory.h"
#include "engine/core/object.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/render/d3d_backend.h"
#include "engine/scene/sound_manager.h"

namespace vxe {
namespace {

struct ListCapacity {
  int32_t type;
  int32_t capacity;
};

// Creation order and first capacities of the item lists.
constexpr ListCapacity kListCapacities[] = {
    {3, 20},   {1, 20},   {5, 20},   {7, 20},   {9, 20},   {11, 20},  {13, 20},
    {15, 20},  {17, 20},  {19, 20},  {26, 20},  {29, 20},  {30, 20},  {4, 100},
    {2, 100},  {6, 100},  {8, 100},  {10, 100}, {12, 100}, {14, 100}, {16, 100},
    {18, 100}, {20, 100}, {21, 100}, {22, 100}, {23, 100}, {24, 100}, {25, kBMInfoListCapacity},
    {27, 100}, {28, 100}, {31, 100}, {32, 20},  {33, 20},
};

// Teardown order: every kind before the kinds it holds references on, each
// instance list before its definitions. A negative entry frees the slot array
// of that instance list, which DeleteItemList keeps while default instances
// remain. Hierarchical sprites hold 4D sprites (and tracks), so they go first;
// regions hold references on their ambient lights, so they go before lights.
constexpr int32_t kDestroyOrder[] = {
    22, 21,  -22, 18, 17,  -18, 12, 11, -12, 16, 15, -16, 20, 19, -20, 14,
    13, -14, 10,  9,  -10, 8,   7,  -8, 31,  28, 23, 27,  6,  5,  -6,  24,
    25, 30,  -31, 29, 26,  -27, 2,  1,  -2,  4,  3,  -4,  33, 32,
};

void FreeSlotArray(ItemList* list) {
  _vxeFree(list->slots);
  list->slots = nullptr;
  list->capacity = 0;
  list->count = 0;
  list->freeHead = 0;
}

}  // namespace

World* CreateWorld(void* window, int32_t soundChannels, vxeDisplay* display) {
  // Without its kinds' operations a world could not delete what it holds,
  // and without the math tables nothing could be loaded into it.
  if (VXE_NOT_STARTED()) return nullptr;
  auto* world = _vxeNew<World>();
  if (world == nullptr) return nullptr;
  world->type = kWorld;
  world->window = window;
  world->worldCallback = _vxeNullCallback;
  for (const ListCapacity& list : kListCapacities) {
    if (InitItemList(world, list.type, list.capacity) != 0) {
      DestroyWorld(world);
      return nullptr;
    }
  }
  if (InitActiveAIList(world) != 0 || CreateDictionary(world) != 0) {
    DestroyWorld(world);
    return nullptr;
  }
  if (soundChannels > 0) {
    world->soundManager = CreateSoundManager(world, static_cast<uint32_t>(soundChannels));
    if (world->soundManager == nullptr) {
      DestroyWorld(world);
      return nullptr;
    }
  }
  // A display draws the world through its Direct3D back end; one without a
  // back end cannot take it.
  if (display != nullptr && _vxeD3DAttachWorld(display, world) != 0) {
    DestroyWorld(world);
    return nullptr;
  }
  return world;
}

int32_t DestroyWorld(World* world) {
  if (world == nullptr) return 0;
  if (world->activeAIFirstPool != nullptr) FreeActiveAIList(world);
  for (int32_t step : kDestroyOrder) {
    if (step < 0) {
      FreeSlotArray(&world->itemLists[-step]);
    } else if (world->itemLists[step].slots != nullptr) {
      DeleteItemList(world, step);
    }
  }
  // A list whose objects refused deletion keeps its array; do not leak it.
  for (int32_t type = kFirstListedType; type <= kLastListedType; ++type) {
    if (world->itemLists[type].slots != nullptr) FreeSlotArray(&world->itemLists[type]);
  }
  _vxeFree(world->pendingTags);
  world->pendingTags = nullptr;
  world->pendingTagCount = 0;
  world->pendingTagCapacity = 0;
  if (world->display != nullptr) _vxeD3DDetachWorld(world->display, world);
  _vxeFree(world->defaultPaletteFile);
  if (world->soundManager != nullptr) DestroySoundManager(world, world->soundManager);
  _vxeFree(world->name);
  DestroyDictionary(world);
  _vxeFree(world->worldTree);
  _vxeFree(world->userData);
  while (WorldOwnedBlock* owned = world->ownedBlocks) {
    world->ownedBlocks = owned->next;
    _vxeFree(owned->block);
    _vxeFree(owned);
  }
  _vxeFree(world);
  return 0;
}

}  // namespace vxe
