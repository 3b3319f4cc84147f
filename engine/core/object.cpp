/*
 * Keeps each world's per-type item lists, the per-kind operation table, and the tag, flag and
 * count operations common to every listed kind. AddItemToList takes the head of a free chain
 * threaded through the slots themselves and grows the list by a quarter when the chain is empty.
 * RemoveItemFromList pushes the slot back onto the chain and drops the object from the world's
 * pending tag list. DeleteItemList takes a list apart at world destruction: it sends each object
 * to its kind's delete operation or to the generic delete, and skips default instances, which go
 * with their definitions. Tag changes keep the dictionary entry and the kObjectInDictionary flag
 * in step.
 */
#include "engine/core/object.h"

#include <cstring>

#include "engine/core/dictionary.h"
#include "engine/core/memory.h"
#include "engine/core/world.h"

namespace vxe {

SharedMarker _vxeNullObject{kNullObject};
SharedMarker _vxeOwnVolumeMarker{kOwnVolumeMarker};

namespace {

// Each kind's operations, filled by the engine's start from its one list of
// registrations (engine.cpp); a kind not registered has none.
ObjectKindOps g_kindOps[kDag + 1];
// Returned for a type outside 0..kDag, so callers always get a table and find all its operations
// null.
const ObjectKindOps kNoOps{};

// An object with either bit set is on the world's pending tag list, which RemoveItemFromList then
// searches.
constexpr uint32_t kQueuedBits = kObjectTagRemovalQueued | kObjectTagFreeQueued;

ObjectHeader* Head(void* object) { return static_cast<ObjectHeader*>(object); }
const ObjectHeader* Head(const void* object) { return static_cast<const ObjectHeader*>(object); }

bool IsListedType(int32_t type) { return type >= kFirstListedType && type <= kLastListedType; }

// A link to slot 3 is stored as the pointer value 7; the set low bit marks the slot as free.
void* EncodeFree(int32_t next) {
  return reinterpret_cast<void*>((static_cast<uintptr_t>(static_cast<uint32_t>(next)) << 1) | 1u);
}

// Shifting right by one drops the marker bit, so 7 decodes back to 3.
int32_t DecodeFree(const void* slotValue) {
  return static_cast<int32_t>(reinterpret_cast<uintptr_t>(slotValue) >> 1);
}

// Removes the object's entry from the dictionary when it is entered; the flag
// is cleared even if the entry has gone missing, so the two never disagree.
void TakeOutOfDictionary(World* world, void* object) {
  ObjectHeader* head = Head(object);
  if ((head->flags & kObjectInDictionary) == 0) return;
  _vxeRemoveObjectFromDictionary(world, object);
  head->flags &= ~kObjectInDictionary;
}

// Deletion of a kind that has registered no operations: what every Delete
// function does for the head. Regions stay listed and in their reader's block,
// which the world frees when it is destroyed.
int32_t DeleteGenerically(World* world, int32_t type, void* object) {
  // For kBMInfo the argument is the handle, the slot address, so the record is read through it; a
  // null record then gives kErrGeneral.
  if (type == kBMInfo) object = *static_cast<void**>(object);
  if (object == nullptr) return kErrGeneral;
  TakeOutOfDictionary(world, object);
  ObjectHeader* head = Head(object);
  if (type == kRegion) {
    _vxeFree(head->tag);
    head->tag = nullptr;
    return 0;
  }
  // The slot is released before the record is freed, because RemoveItemFromList reads the index
  // and flags in the head. The tag and record are freed whatever that result is, and the result is
  // returned.
  int32_t result = RemoveItemFromList(world, object);
  _vxeFree(head->tag);
  _vxeFree(object);
  return result;
}

int32_t DeleteOfKind(World* world, int32_t type, void* objectOrHandle) {
  const ObjectKindOps& ops = GetObjectKindOps(type);
  // A registered delete takes precedence; only kinds without one fall back to DeleteGenerically.
  if (ops.deleteObject != nullptr) return ops.deleteObject(world, objectOrHandle);
  return DeleteGenerically(world, type, objectOrHandle);
}

}  // namespace

// For each definition listed in the world, finds its default instance and clears the snapshot
// entry at that instance's own list index, but only if the entry still holds it. The definition
// kind is one code below the instance kind, so instances of kind 4 are looked up among definitions
// of kind 3. Instances of another type, or with an index outside the snapshot, are left alone.
void _vxeDropDefaultInstances(World* world, int32_t type, void** snapshot, int32_t capacity) {
  if (!IsInstanceType(type)) return;
  int32_t defType = DefinitionTypeOf(type);
  const ObjectKindOps& defOps = GetObjectKindOps(defType);
  const ItemList* defs = GetItemList(world, defType);
  if (defOps.defaultInstance == nullptr || defs == nullptr || defs->slots == nullptr) return;
  for (int32_t i = 0; i < defs->capacity; ++i) {
    void* def = GetItemListObject(defs, i);
    if (def == nullptr) continue;
    void* instance = defOps.defaultInstance(def);
    if (instance == nullptr || ObjectTypeOf(instance) != type) continue;
    int32_t index = Head(instance)->listIndex;
    if (index >= 0 && index < capacity && snapshot[index] == instance) snapshot[index] = nullptr;
  }
}

namespace {

// Scans every definition on each call; used by the in-place walk of DeleteItemList, which has no
// snapshot to clear.
bool IsDefaultInstance(World* world, int32_t type, void* object) {
  if (!IsInstanceType(type)) return false;
  int32_t defType = DefinitionTypeOf(type);
  const ObjectKindOps& defOps = GetObjectKindOps(defType);
  const ItemList* defs = GetItemList(world, defType);
  if (defOps.defaultInstance == nullptr || defs == nullptr || defs->slots == nullptr) return false;
  for (int32_t i = 0; i < defs->capacity; ++i) {
    void* def = GetItemListObject(defs, i);
    if (def != nullptr && defOps.defaultInstance(def) == object) return true;
  }
  return false;
}

}  // namespace

int32_t ObjectTypeOf(const void* object) {
  // Reads the record's first int32, where listed records, a Dag and the shared markers all keep
  // their type code.
  return object == nullptr ? 0 : *static_cast<const int32_t*>(object);
}

bool IsCountedType(int32_t type) {
  return type == 1 || type == 3 || (type >= 5 && type <= 21) || type == 25 || type == 26 ||
         type == 27 || type == 29 || type == 30;
}

bool IsInstanceType(int32_t type) {
  // Even codes 2-22 plus the light and sound instance codes; each pairs with the definition one
  // code below, so 2 pairs with 1.
  return (type >= 2 && type <= 22 && type % 2 == 0) || type == kLightInstance ||
         type == kSoundInstance;
}

int32_t DefinitionTypeOf(int32_t instanceType) { return instanceType - 1; }

// An object address has its low bit clear because records are at least 2-byte aligned, while a
// chain link always has it set.
bool IsFreeSlotValue(const void* slotValue) {
  return (reinterpret_cast<uintptr_t>(slotValue) & 1u) != 0;
}

void* GetItemListObject(const ItemList* list, int32_t index) {
  // An out-of-range index and a free slot both read as null, so callers may probe any index.
  if (list == nullptr || list->slots == nullptr || index < 0 || index >= list->capacity)
    return nullptr;
  void* value = list->slots[index];
  return IsFreeSlotValue(value) ? nullptr : value;
}

bool _vxeIsObjectListed(World* world, int32_t type, const void* object) {
  if (!IsListedType(type) || ObjectTypeOf(object) != type) return false;
  // Constant time: reads the index stored in the object's own head and checks that the slot still
  // holds this very object; a stale index or a freed slot gives false.
  return GetItemListObject(GetItemList(world, type), Head(object)->listIndex) == object;
}

ItemList* GetItemList(World* world, int32_t type) {
  if (world == nullptr || !IsListedType(type)) return nullptr;
  return &world->itemLists[type];
}

ObjectKindOps SetObjectKindOps(int32_t type, const ObjectKindOps& ops) {
  // An out-of-range type installs nothing and gets the all-null kNoOps back.
  if (type < 0 || type > kDag) return kNoOps;
  ObjectKindOps previous = g_kindOps[type];
  g_kindOps[type] = ops;
  return previous;
}

const ObjectKindOps& GetObjectKindOps(int32_t type) {
  if (type < 0 || type > kDag) return kNoOps;
  return g_kindOps[type];
}

char* _vxeCopyString(const char* text) {
  if (text == nullptr) return nullptr;
  size_t length = std::strlen(text);
  // Refuses a length whose terminator would not fit the allocator's int32 size.
  if (length >= INT32_MAX) return nullptr;
  char* copy = static_cast<char*>(_vxeMalloc(static_cast<int32_t>(length + 1)));
  if (copy != nullptr) std::memcpy(copy, text, length + 1);
  return copy;
}

int32_t InitItemList(World* world, int32_t type, int32_t capacity) {
  ItemList* list = GetItemList(world, type);
  if (list == nullptr || capacity < 0) return kErrGeneral;
  if (list->slots != nullptr) return 5;
  void** slots = _vxeNewArray<void*>(capacity);
  if (slots == nullptr) return 3;
  // Each new slot links to the next, and the last links to the capacity: capacity 3 gives links 1,
  // 2, 3 with freeHead 0, so objects take slots 0, 1, 2 in order. A zero capacity gives an empty
  // list that grows on its first add.
  for (int32_t i = 0; i < capacity; ++i) slots[i] = EncodeFree(i + 1);
  list->slots = slots;
  list->capacity = capacity;
  list->count = 0;
  list->freeHead = 0;
  return 0;
}

int32_t _vxeInitItemList(World* world, int32_t type, int32_t capacity) {
  return InitItemList(world, type, capacity);
}

int32_t AddItemToList(World* world, void* object) {
  int32_t type = ObjectTypeOf(object);
  ItemList* list = GetItemList(world, type);
  if (list == nullptr) return kErrGeneral;
  // freeHead equal to capacity means no slot is free. Growth is a quarter of the old capacity, at
  // least one slot, so 8 slots grow to 10 and 3 to 4; on failure _vxeGrowArray leaves slots and
  // capacity unchanged.
  if (list->freeHead >= list->capacity) {
    // Bitmap handles point into this list's slots: it must never move.
    if (type == kBMInfo) return kErrGeneral;
    int32_t oldCapacity = list->capacity;
    if (!_vxeGrowArray(&list->slots, &list->capacity, oldCapacity / 4 > 0 ? oldCapacity / 4 : 1)) {
      return kErrGeneral;
    }
    for (int32_t i = oldCapacity; i < list->capacity; ++i) list->slots[i] = EncodeFree(i + 1);
    list->freeHead = oldCapacity;
  }
  int32_t index = list->freeHead;
  void* link = list->slots[index];
  if (!IsFreeSlotValue(link)) return kErrGeneral;  // a broken chain is never followed
  list->freeHead = DecodeFree(link);
  list->slots[index] = object;
  // The index is kept in the head so that removal and _vxeIsObjectListed find the slot without a
  // search.
  Head(object)->listIndex = index;
  ++list->count;
  return 0;
}

int32_t RemoveItemFromList(World* world, void* object) {
  ItemList* list = GetItemList(world, ObjectTypeOf(object));
  if (list == nullptr) return kErrGeneral;
  ObjectHeader* head = Head(object);
  int32_t index = head->listIndex;
  // Removing an object twice would link its slot into the free chain twice.
  if (GetItemListObject(list, index) != object) return kErrGeneral;
  // Only queued objects are searched for. The last pending entry fills the hole, so the pending
  // list does not keep its order.
  if ((head->flags & kQueuedBits) != 0) {
    for (int32_t i = 0; i < world->pendingTagCount; ++i) {
      if (world->pendingTags[i] == object) {
        world->pendingTags[i] = world->pendingTags[world->pendingTagCount - 1];
        --world->pendingTagCount;
        break;
      }
    }
  }
  // The freed slot becomes the head of the chain, so AddItemToList hands it out next.
  list->slots[index] = EncodeFree(list->freeHead);
  list->freeHead = index;
  --list->count;
  return 0;
}

// Walks down from the top slot, linking each free slot to the next higher free one and the highest
// to capacity. With slots 1 and 3 free in a 5-slot list, slot 3 gets 5, slot 1 gets 3 and freeHead
// becomes 1; with no free slot, freeHead ends equal to capacity.
void _vxeSortItemListFreeChain(ItemList* list) {
  if (list == nullptr || list->slots == nullptr) return;
  int32_t next = list->capacity;
  for (int32_t i = list->capacity - 1; i >= 0; --i) {
    if (!IsFreeSlotValue(list->slots[i])) continue;
    list->slots[i] = EncodeFree(next);
    next = i;
  }
  list->freeHead = next;
}

int32_t GetItemListCount(World* world, int32_t type) {
  ItemList* list = GetItemList(world, type);
  return list == nullptr ? 0 : list->count;
}

int32_t DeleteItemList(World* world, int32_t type) {
  ItemList* list = GetItemList(world, type);
  // A list never created, or already freed, counts as deleted with result 0.
  if (list == nullptr || list->slots == nullptr) return 0;
  int32_t capacity = list->capacity;
  int32_t result = 0;

  // Deleting one object may delete another of the same list (a nested sprite
  // released by its parent), so walk a copy of the live objects and pass over
  // any whose slot no longer holds it.
  void** snapshot = _vxeNewArray<void*>(capacity);
  if (snapshot != nullptr) {
    for (int32_t i = 0; i < capacity; ++i) snapshot[i] = GetItemListObject(list, i);
    _vxeDropDefaultInstances(world, type, snapshot, capacity);
    for (int32_t i = 0; i < capacity; ++i) {
      void* object = snapshot[i];
      // Re-reading the slot passes over objects that an earlier delete has already removed or
      // whose slot has been reused.
      if (object == nullptr || GetItemListObject(list, i) != object) continue;
      // For kBMInfo the slot address, the handle, is passed. Each call overwrites result, so only
      // the last delete's result is returned.
      result =
          DeleteOfKind(world, type, type == kBMInfo ? static_cast<void*>(&list->slots[i]) : object);
    }
    _vxeFree(snapshot);
  } else {
    // No memory for the copy: walk the slots in place; free slots are told
    // apart by their encoding, so an object deleted on the way is passed over.
    for (int32_t i = 0; i < capacity && i < list->capacity; ++i) {
      void* object = GetItemListObject(list, i);
      // Default instances are left to their definitions here too, found by the slower scan.
      if (object == nullptr || IsDefaultInstance(world, type, object)) continue;
      result =
          DeleteOfKind(world, type, type == kBMInfo ? static_cast<void*>(&list->slots[i]) : object);
    }
  }

  // Regions stay listed when taken apart; their records go with the blocks
  // the world owns.
  if (type == kRegion) list->count = 0;
  // The slot array is freed only once no object remains listed; otherwise the list is kept as it
  // is.
  if (list->count == 0) {
    _vxeFree(list->slots);
    list->slots = nullptr;
    list->capacity = 0;
    list->freeHead = 0;
  }
  return result;
}

int32_t GetObjectTagLength(const void* object) {
  int32_t type = ObjectTypeOf(object);
  const char* tag = nullptr;
  // Listed kinds keep the tag in the head and a Dag keeps it right after its type code; any other
  // record reports length 0.
  if (IsListedType(type)) {
    tag = Head(object)->tag;
  } else if (type == kDag) {
    tag = static_cast<const DagHeader*>(object)->name;
  }
  return tag == nullptr ? 0 : static_cast<int32_t>(std::strlen(tag));
}

int32_t GetObjectTag(const void* object, char* buffer) {
  int32_t type = ObjectTypeOf(object);
  const char* tag = nullptr;
  if (IsListedType(type)) {
    tag = Head(object)->tag;
  } else if (type == kDag) {
    tag = static_cast<const DagHeader*>(object)->name;
  } else {
    return kErrGeneral;
  }
  // The buffer must hold GetObjectTagLength plus one bytes for the terminator; a null tag writes
  // an empty string.
  if (buffer == nullptr) return kErrGeneral;
  if (tag == nullptr) {
    buffer[0] = '\0';
  } else {
    std::memcpy(buffer, tag, std::strlen(tag) + 1);
  }
  return 0;
}

int32_t SetObjectTag(World* world, void* object, const char* tag) {
  if (!IsListedType(ObjectTypeOf(object))) return kErrGeneral;
  // The copy is made before anything changes, so running out of memory leaves the old tag and its
  // dictionary entry untouched.
  char* copy = nullptr;
  if (tag != nullptr) {
    copy = _vxeCopyString(tag);
    if (copy == nullptr) return kErrGeneral;
  }
  ObjectHeader* head = Head(object);
  bool wasEntered = (head->flags & kObjectInDictionary) != 0;
  if (wasEntered) TakeOutOfDictionary(world, object);
  _vxeFree(head->tag);
  head->tag = copy;
  // The object is re-entered under its new tag only if no other entry already has that name.
  // Otherwise, or for a null tag, it stays out of the dictionary with its flag clear.
  if (wasEntered && copy != nullptr && FindEntryInDictionary(world, copy) == nullptr) {
    AddEntryToDictionary(world, object);
  }
  return 0;
}

int32_t IsObjectInDictionary(const void* object) {
  if (!IsListedType(ObjectTypeOf(object))) return 0;
  return (Head(object)->flags & kObjectInDictionary) != 0 ? 1 : 0;
}

int32_t IsObjectTagRemovalQueued(const void* object) {
  if (!IsListedType(ObjectTypeOf(object))) return 0;
  return (Head(object)->flags & kObjectTagRemovalQueued) != 0 ? 1 : 0;
}

int32_t IsObjectTagFreeQueued(const void* object) {
  if (!IsListedType(ObjectTypeOf(object))) return 0;
  return (Head(object)->flags & kObjectTagFreeQueued) != 0 ? 1 : 0;
}

int32_t GetObjectRefCount(const void* object) {
  // Uncounted kinds read as 0, since their head's count field is not theirs to use.
  if (!IsCountedType(ObjectTypeOf(object))) return 0;
  return Head(object)->count;
}

// Only counted kinds change; any other kind gets kErrGeneral and is left unchanged.
int32_t _vxeIncrementRefCount(void* object) {
  if (!IsCountedType(ObjectTypeOf(object))) return kErrGeneral;
  ++Head(object)->count;
  return 0;
}

int32_t _vxeDecrementRefCount(void* object) {
  if (!IsCountedType(ObjectTypeOf(object))) return kErrGeneral;
  --Head(object)->count;
  return 0;
}

}  // namespace vxe
