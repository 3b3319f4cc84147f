/*
 * Keeps the world's active-AI list: a doubly linked list whose nodes come from chained pools and
 * point back to their objects, while each object's kind supplies a field that points at its node.
 * The insertion functions take a node from the world's free list through TakeNode, then link it at
 * the tail, at the head or beside a listed anchor. Removal unlinks a node and pushes it back onto
 * the free list. ProcessActiveAIList walks the list through the world's cursor, which every link
 * and unlink adjusts, so callbacks may add or remove objects during a run. Pools are freed only
 * together, by FreeActiveAIList, which first clears the back-pointers of objects still listed.
 */
#include "engine/core/active_ai.h"

#include "engine/core/memory.h"
#include "engine/core/object.h"
#include "engine/core/types.h"
#include "engine/core/world.h"

namespace vxe {

namespace {

// The last index handed out is 510; pool[511] keeps the pointer to the following pool.
constexpr int32_t kLastUsableNode = kActiveAIPoolNodes - 2;  // node 511 links the pools

// The world keeps its own node field, and other kinds expose theirs through their kind ops. The
// result is null when the kind has none; such an object can still be listed, but ListedNode then
// cannot find its node.
ActiveAIListNode** NodeField(void* object) {
  int32_t type = ObjectTypeOf(object);
  if (type == kWorld) return &static_cast<World*>(object)->activeAINode;
  const ObjectKindOps& ops = GetObjectKindOps(type);
  return ops.activeAINode != nullptr ? ops.activeAINode(object) : nullptr;
}

// Resolved the same way as the node field. A null callback skips the call, but the node is still
// rescheduled.
ObjectCallback CallbackOf(void* object) {
  int32_t type = ObjectTypeOf(object);
  if (type == kWorld) return static_cast<World*>(object)->worldCallback;
  const ObjectKindOps& ops = GetObjectKindOps(type);
  return ops.activeAICallback != nullptr ? ops.activeAICallback(object) : nullptr;
}

// A pool of zero-filled nodes, 0 to 510 chained by their next pointers.
ActiveAIListNode* NewPool() {
  auto* pool = _vxeNewArray<ActiveAIListNode>(kActiveAIPoolNodes);
  if (pool == nullptr) return nullptr;
  // Node 511 keeps its zero next pointer, so a fresh pool's free list ends on it; growing later
  // turns that pointer into the link to the next pool.
  for (int32_t i = 0; i <= kLastUsableNode; ++i) pool[i].next = &pool[i + 1];
  return pool;
}

// Checks an object for listing; false when it cannot be listed.
bool CanList(void* object) {
  if (object == nullptr) return false;
  ActiveAIListNode** field = NodeField(object);
  // Listing an object twice would orphan its first node.
  return field == nullptr || *field == nullptr;
}

// Takes a node from the free list (growing first when only the reserved link
// node is left) and binds it to the object.
ActiveAIListNode* TakeNode(World* world, void* object, int32_t* result) {
  if (world->activeAIFree == nullptr) {
    *result = kErrGeneral;  // never initialised
    return nullptr;
  }
  // The free list ends at the newest pool's reserved node, so a node with no successor means the
  // usable nodes are gone. Growing then makes the new pool's node 0 the free head.
  if (world->activeAIFree->next == nullptr && _vxeGrowActiveAIList(world) != 0) {
    *result = kErrCopyOutOfMemory;
    return nullptr;
  }
  ActiveAIListNode* node = world->activeAIFree;
  world->activeAIFree = node->next;
  // Only the object and its back-pointer are set here; interval and dueTime keep the node's
  // current values, which are zero for a node never used.
  node->object = object;
  if (ActiveAIListNode** field = NodeField(object)) *field = node;
  ++world->activeAICount;
  *result = 0;
  return node;
}

void LinkAtTail(World* world, ActiveAIListNode* node) {
  node->next = nullptr;
  if (world->activeAIHead == nullptr) {
    node->prev = nullptr;
    world->activeAIHead = node;
  } else {
    // Example: during a run over A and B, the cursor is null while B's callback runs; appending C
    // makes C the cursor, so the loop calls C before it ends.
    world->activeAITail->next = node;
    node->prev = world->activeAITail;
    // A node appended during a run's last call is still visited.
    if (world->activeAICursor == nullptr) world->activeAICursor = node;
  }
  world->activeAITail = node;
}

// Prepending never touches the cursor: a node added ahead of the run's position is first visited
// on the next run.
void LinkAtHead(World* world, ActiveAIListNode* node) {
  node->prev = nullptr;
  if (world->activeAIHead == nullptr) {
    node->next = nullptr;
    world->activeAITail = node;
  } else {
    world->activeAIHead->prev = node;
    node->next = world->activeAIHead;
  }
  world->activeAIHead = node;
}

ActiveAIListNode* ListedNode(void* object) {
  ActiveAIListNode** field = object == nullptr ? nullptr : NodeField(object);
  return field == nullptr ? nullptr : *field;
}

}  // namespace

ActiveAIListNode* GetActiveAINode(void* object) { return ListedNode(object); }

int32_t InitActiveAIList(World* world) {
  if (world == nullptr) return kErrGeneral;
  if (world->activeAIFirstPool != nullptr) return kErrActiveAIInitTwice;
  ActiveAIListNode* pool = NewPool();
  if (pool == nullptr) return kErrCopyOutOfMemory;
  world->activeAIFirstPool = pool;
  world->activeAIFree = pool;
  world->activeAIHead = nullptr;
  world->activeAITail = nullptr;
  world->activeAICursor = nullptr;
  world->activeAICount = 0;
  return 0;
}

int32_t _vxeGrowActiveAIList(World* world) {
  if (world == nullptr || world->activeAIFree == nullptr) return kErrGeneral;
  ActiveAIListNode* pool = NewPool();
  if (pool == nullptr) return kErrCopyOutOfMemory;
  // The free list ends at the newest pool's reserved node; it becomes the link
  // to the new pool.
  ActiveAIListNode* end = world->activeAIFree;
  while (end->next != nullptr) end = end->next;
  end->next = pool;
  if (end == world->activeAIFree) world->activeAIFree = pool;
  return 0;
}

int32_t AppendItemToActiveAIList(World* world, void* object) {
  if (world == nullptr || !CanList(object)) return kErrGeneral;
  int32_t result = 0;
  ActiveAIListNode* node = TakeNode(world, object, &result);
  if (node == nullptr) return result;
  LinkAtTail(world, node);
  return 0;
}

int32_t PrependItemToActiveAIList(World* world, void* object) {
  if (world == nullptr || !CanList(object)) return kErrGeneral;
  int32_t result = 0;
  ActiveAIListNode* node = TakeNode(world, object, &result);
  if (node == nullptr) return result;
  LinkAtHead(world, node);
  return 0;
}

int32_t InsertItemAfterInActiveAIList(World* world, void* listed, void* object) {
  ActiveAIListNode* anchor = ListedNode(listed);
  if (world == nullptr || anchor == nullptr || !CanList(object)) return kErrGeneral;
  int32_t result = 0;
  ActiveAIListNode* node = TakeNode(world, object, &result);
  if (node == nullptr) return result;
  // An anchor at the tail uses the plain append, so the tail pointer and the cursor are updated
  // there.
  if (anchor == world->activeAITail) {
    LinkAtTail(world, node);
    return 0;
  }
  ActiveAIListNode* after = anchor->next;
  node->prev = anchor;
  node->next = after;
  anchor->next = node;
  after->prev = node;
  // If the run was about to visit `after`, the new node now comes first, so it is visited in this
  // run as well.
  if (world->activeAICursor == after) world->activeAICursor = node;
  return 0;
}

int32_t InsertItemBeforeInActiveAIList(World* world, void* listed, void* object) {
  ActiveAIListNode* anchor = ListedNode(listed);
  if (world == nullptr || anchor == nullptr || !CanList(object)) return kErrGeneral;
  int32_t result = 0;
  ActiveAIListNode* node = TakeNode(world, object, &result);
  if (node == nullptr) return result;
  // An anchor at the head uses the plain prepend, so the head pointer is updated.
  if (anchor == world->activeAIHead) {
    LinkAtHead(world, node);
    return 0;
  }
  ActiveAIListNode* before = anchor->prev;
  node->prev = before;
  node->next = anchor;
  before->next = node;
  anchor->prev = node;
  // A cursor on the anchor means the run reaches the anchor next; moving it to the new node makes
  // the run visit the node before the anchor.
  if (world->activeAICursor == anchor) world->activeAICursor = node;
  return 0;
}

int32_t RemoveItemFromActiveAIList(World* world, void* object) {
  ActiveAIListNode** field = object == nullptr ? nullptr : NodeField(object);
  ActiveAIListNode* node = field == nullptr ? nullptr : *field;
  if (world == nullptr || node == nullptr) return kErrGeneral;
  *field = nullptr;
  // A run's cursor on this node moves on to its successor, never stays on a
  // freed node.
  if (world->activeAICursor == node) world->activeAICursor = node->next;
  // The head and tail have no neighbour on one side, so they are handled apart. A sole node takes
  // the head branch and clears the tail as well.
  if (node == world->activeAIHead) {
    world->activeAIHead = node->next;
    if (world->activeAIHead != nullptr) {
      world->activeAIHead->prev = nullptr;
    } else {
      world->activeAITail = nullptr;
    }
  } else if (node == world->activeAITail) {
    world->activeAITail = node->prev;
    world->activeAITail->next = nullptr;
  } else {
    node->prev->next = node->next;
    node->next->prev = node->prev;
  }
  node->prev = nullptr;
  node->object = nullptr;
  // The node goes to the front of the free list, ahead of the reserved link node that ends it.
  node->next = world->activeAIFree;
  world->activeAIFree = node;
  --world->activeAICount;
  return 0;
}

int32_t FreeActiveAIList(World* world) {
  if (world == nullptr) return 0;
  ActiveAIListNode* pool = world->activeAIFirstPool;
  while (pool != nullptr) {
    // Only nodes 0 to 510 can hold objects. A back-pointer is cleared only while it still names
    // this node.
    for (int32_t i = 0; i <= kLastUsableNode; ++i) {
      void* object = pool[i].object;
      if (object == nullptr) continue;
      ActiveAIListNode** field = NodeField(object);
      if (field != nullptr && *field == &pool[i]) *field = nullptr;
    }
    // The link is read before the pool that holds it is freed.
    ActiveAIListNode* next = pool[kActiveAIPoolNodes - 1].next;
    _vxeFree(pool);
    pool = next;
  }
  world->activeAIFirstPool = nullptr;
  world->activeAIFree = nullptr;
  world->activeAIHead = nullptr;
  world->activeAITail = nullptr;
  world->activeAICursor = nullptr;
  world->activeAICount = 0;
  return 0;
}

int32_t ProcessActiveAIList(World* world) {
  if (world == nullptr) return 1;
  ActiveAIListNode* node = world->activeAIHead;
  while (node != nullptr) {
    // The successor is saved in the cursor before the call, since the callback may remove this
    // node or link others. The link functions move the cursor, so the walk goes on from the right
    // node.
    world->activeAICursor = node->next;
    void* object = node->object;
    // Due when dueTime is not after worldTime, both unsigned milliseconds. Example: interval 250,
    // called at worldTime 1000, sets dueTime 1250, so a run at 1100 skips the node and a run at
    // 1250 calls it.
    if (object != nullptr && node->dueTime <= world->worldTime) {
      if (ObjectCallback callback = CallbackOf(object)) {
        callback(&_vxeEventActiveAITick, world, object);
      }
      // Unless the call took the object off the list (its node may already
      // serve another object), schedule the next call.
      if (node->object == object)
        node->dueTime = world->worldTime + static_cast<uint32_t>(node->interval);
    }
    node = world->activeAICursor;
  }
  return 1;
}

}  // namespace vxe
