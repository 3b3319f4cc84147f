// The object model: the common head of every listed engine object, the
// per-type item lists of a world, the per-kind dispatch (delete, default
// instance, active-AI hooks) and the generic tag, flag and count operations.
#pragma once

#include <cstdint>

#include "engine/core/types.h"

namespace vxe {

struct World;
struct ActiveAIListNode;

// ObjectHeader flag bits.
constexpr uint32_t kObjectInDictionary = 1u << 0;      // tag entered in the dictionary
constexpr uint32_t kObjectTagRemovalQueued = 1u << 1;  // on the pending tag list
constexpr uint32_t kObjectTagFreeQueued = 1u << 2;     // ... and its tag is freed at the flush
constexpr uint32_t kObjectFlagBit30 = 1u << 30;        // actor / 3D sprite own bits,
constexpr uint32_t kObjectFlagBit31 = 1u << 31;        // kept by their copies

// The dictionary holds at most this many characters of a tag; longer tags are
// hashed, stored and compared by their first 31 characters only.
constexpr int32_t kMaxTagLength = 31;

// The head of every object of the kinds 1 to 33. Every such record begins
// with this struct as its first member, so a pointer to the record is a
// pointer to its head.
//
// `count` is used by the counted kinds only (1, 3, 5-21, 25, 26, 27, 29, 30:
// for a definition its instances including the default instance, for an
// instance the references to it). Other kinds leave it 0 and keep their own
// fields (a named callback's function, a volume's owner, ...) after the head;
// the generic operations never read it for them.
struct ObjectHeader {
  int32_t type;       // ObjectType code
  int32_t listIndex;  // slot in the world's ItemList of this type
  char* tag;          // owned copy, or null
  uint32_t flags;
  int32_t count;
};

// A DAG node (kind 57) keeps its name right after its kind code; the generic
// tag read-outs accept it. The Dag record must begin with these two fields.
struct DagHeader {
  int32_t type;  // kDag
  char* name;
};

// The shared records that stand for "nothing" (code 0: an empty sprite slot,
// no collision volume) and for "the sprite's own volume is used" (code 43).
// They are never freed and never written.
struct SharedMarker {
  int32_t type;
};
extern SharedMarker _vxeNullObject;
extern SharedMarker _vxeOwnVolumeMarker;

// The type code of any engine record (its first int32); 0 for null.
int32_t ObjectTypeOf(const void* object);

// True for the kinds that carry a count in their head.
bool IsCountedType(int32_t type);
// True for the instance kinds of the definition/instance pairs
// (2, 4, ..., 22, 27, 31); their definition kind is DefinitionTypeOf(type).
bool IsInstanceType(int32_t type);
int32_t DefinitionTypeOf(int32_t instanceType);

// The per-type slot array of a world.
//
// Slots are pointer-sized. A used slot holds the object's address; a free slot
// holds the index of the next free slot (the last free slot holds the
// capacity), stored as (index << 1) | 1 so that it can never be mistaken for
// an object (records are at least 2-byte aligned). Allocation and reuse order
// are those of the plain index chain: a new list hands out 0, 1, 2, ...; a
// freed slot is taken next.
//
// The address of a slot is stable while the list does not grow; the
// bitmap-info list (kBMInfo, 800 slots) never grows, so a bitmap handle is the
// address of its slot: *handle is the BMInfo.
struct ItemList {
  int32_t count;     // live objects
  int32_t capacity;  // slots
  int32_t freeHead;  // first free slot; == capacity when full
  void** slots;
};

constexpr int32_t kBMInfoListCapacity = 800;

// Slot helpers: whether a slot value is a free-chain link, the object of a used
// slot (null for a free slot or an index out of range).
bool IsFreeSlotValue(const void* slotValue);
void* GetItemListObject(const ItemList* list, int32_t index);

// True when `object` is listed in the world's list of `type`, found through
// the object's own slot index in constant time. `object` must be null, a
// shared marker or a live record: its first words are read.
bool _vxeIsObjectListed(World* world, int32_t type, const void* object);

// The world's list of a type 1-33, or null for another type or a null world.
ItemList* GetItemList(World* world, int32_t type);

// Object callback: (pointer to the constant event code, world, object).
using ObjectCallback = int32_t (*)(const int32_t* event, World* world, void* object);

// Per-kind dispatch. The object model knows the kinds only through this table:
// each kind's .cpp file has a _vxeRegister...Kinds function that installs its
// operations, and the engine's start (vxeInit, engine.cpp) calls every one of
// them from one list, then marks the kinds registered; worlds are made only
// after that (CreateWorld refuses before).
//
// A kind without registered operations is deleted generically at world
// destruction (dictionary entry, list slot, tag and record), has no default
// instances and cannot take part in the active-AI list beyond being listed.
struct ObjectKindOps {
  // Deletes one object of the kind (its Delete function). For kBMInfo the
  // second argument is the handle (the slot address), not the record.
  int32_t (*deleteObject)(World* world, void* object);
  // Definition kinds: the definition's default instance (null when none).
  // Instances that a definition names here are skipped by DeleteItemList
  // and GetObjectList; they go with their definitions.
  void* (*defaultInstance)(void* definition);
  // Kinds that can be on the active-AI list (actor instances, regions): the
  // address of the object's node field. The world's own field is built in.
  ActiveAIListNode** (*activeAINode)(void* object);
  // Kinds that receive the active-AI tick (actor instances: the definition's
  // callback). Null: no call.
  ObjectCallback (*activeAICallback)(void* object);
};

// Installs the operations of a type (0-57) and returns the previous ones.
ObjectKindOps SetObjectKindOps(int32_t type, const ObjectKindOps& ops);
// The operations of a type (all null for an unregistered or unknown type).
const ObjectKindOps& GetObjectKindOps(int32_t type);

// Copies a string into a new _vxeMalloc block; null for null or out of memory.
char* _vxeCopyString(const char* text);

// Item lists. Results: InitItemList 0, 3 out of memory, 5 already created
// (kErrGeneral for a type outside 1-33 or a negative capacity).
int32_t InitItemList(World* world, int32_t type, int32_t capacity);
int32_t _vxeInitItemList(World* world, int32_t type, int32_t capacity);
// 0, or kErrGeneral (type outside 1-33, full bitmap-info list, no memory).
int32_t AddItemToList(World* world, void* object);
// 0; kErrGeneral when the object is not the one listed at its index.
int32_t RemoveItemFromList(World* world, void* object);
int32_t GetItemListCount(World* world, int32_t type);
// Deletes every listed object of the type (world destruction only); the last
// delete function's result.
int32_t DeleteItemList(World* world, int32_t type);

// Relinks a list's free slots in ascending order (the lowest is taken next).
void _vxeSortItemListFreeChain(ItemList* list);
// Clears, in a capacity-long copy of an instance list's slots, the entries
// that are default instances of the world's definitions of that kind.
void _vxeDropDefaultInstances(World* world, int32_t type, void** slots, int32_t capacity);

// Generic object operations (kinds 1 to 33 unless noted).
int32_t GetObjectTagLength(const void* object);          // also a Dag
int32_t GetObjectTag(const void* object, char* buffer);  // also a Dag
int32_t SetObjectTag(World* world, void* object, const char* tag);
int32_t IsObjectInDictionary(const void* object);
int32_t IsObjectTagRemovalQueued(const void* object);
int32_t IsObjectTagFreeQueued(const void* object);
int32_t GetObjectRefCount(const void* object);
int32_t _vxeIncrementRefCount(void* object);
int32_t _vxeDecrementRefCount(void* object);

}  // namespace vxe
