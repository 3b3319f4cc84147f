// The world's active-AI list: a doubly linked list of the objects (actor
// instances, regions, the world) that want a periodic call of their callback.
// Nodes come from pools of 512 that live until the world is destroyed.
#pragma once

#include <cstdint>

namespace vxe {

struct World;

struct ActiveAIListNode {
  ActiveAIListNode* prev;
  ActiveAIListNode* next;
  void* object;      // null while free
  int32_t interval;  // milliseconds
  uint32_t dueTime;  // world time (ms) of the next call
};

// Nodes per pool. The last node of a pool is never handed out: it links the
// pool to the next one.
constexpr int32_t kActiveAIPoolNodes = 512;

// All return 0 on success.
// kErrActiveAIInitTwice when already initialised, kErrCopyOutOfMemory out of memory.
int32_t InitActiveAIList(World* world);
// kErrCopyOutOfMemory when a needed pool cannot be allocated; kErrGeneral for a null
// object or an anchor that is not listed.
int32_t AppendItemToActiveAIList(World* world, void* object);
int32_t PrependItemToActiveAIList(World* world, void* object);
int32_t InsertItemAfterInActiveAIList(World* world, void* listed, void* object);
int32_t InsertItemBeforeInActiveAIList(World* world, void* listed, void* object);
// kErrGeneral when the object is not listed.
int32_t RemoveItemFromActiveAIList(World* world, void* object);
// Clears the node field of every listed object and frees every pool.
int32_t FreeActiveAIList(World* world);
// Adds a pool; kErrCopyOutOfMemory out of memory.
int32_t _vxeGrowActiveAIList(World* world);
// Sends the active-AI tick to every due object; always 1.
int32_t ProcessActiveAIList(World* world);

// The node of a listed object (null when it is not listed or its kind has no
// node field).
ActiveAIListNode* GetActiveAINode(void* object);

}  // namespace vxe
