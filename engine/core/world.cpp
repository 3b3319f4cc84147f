/*
 * Keeps the per-world bookkeeping: named callbacks, the world callback, the pending tag queue,
 * lists of live objects, and simple accessors and counts. A named callback is linked into both the
 * item list and the tag dictionary before it is handed out. The kind operation registered at start
 * deletes one through DeleteCallback. Queueing marks an object's flags and records the object once
 * in world->pendingTags. FlushPendingTags later takes queued objects out of the dictionary, frees
 * their tags if asked, clears the bits and frees the array.
 */
#include "engine/core/world.h"

#include <cstring>

#include "engine/core/dictionary.h"
#include "engine/core/memory.h"
#include "engine/core/types.h"

namespace vxe {

// Exported objects, so a caller can pass the address of a constant as the event argument.
const int32_t _vxeEventDefinitionCreated = kEventDefinitionCreated;
const int32_t _vxeEventInstanceCreated = kEventInstanceCreated;
const int32_t _vxeEventActiveAITick = kEventActiveAITick;
const int32_t _vxeEventInstanceDeleted = kEventInstanceDeleted;
const int32_t _vxeEventDefinitionDeleted = kEventDefinitionDeleted;

namespace {

// The first growth step. Later steps are a quarter of the capacity plus one, so 17 at capacity 64.
constexpr int32_t kPendingTagsInitialCapacity = 64;

int32_t DeleteNamedCallbackOfKind(World* world, void* object) {
  // Adapts DeleteCallback to the void* signature of the kind table.
  return DeleteCallback(world, static_cast<NamedCallback*>(object));
}

}  // namespace

// Registered by the engine's start (engine.cpp).
void _vxeRegisterNamedCallbackKind() {
  ObjectKindOps ops{};
  ops.deleteObject = DeleteNamedCallbackOfKind;
  SetObjectKindOps(kNamedCallback, ops);
}

namespace {

int32_t QueueObjectTag(World* world, void* object, uint32_t bits) {
  int32_t type = ObjectTypeOf(object);
  if (world == nullptr || type < kFirstListedType || type > kLastListedType) return kErrGeneral;
  auto* head = static_cast<ObjectHeader*>(object);
  // An object joins the array only when it has no queued bit yet. A removal followed by a free
  // leaves one entry carrying both bits.
  if ((head->flags & (kObjectTagRemovalQueued | kObjectTagFreeQueued)) == 0) {
    if (world->pendingTagCount == world->pendingTagCapacity) {
      int32_t step = world->pendingTagCapacity == 0 ? kPendingTagsInitialCapacity
                                                    : world->pendingTagCapacity / 4 + 1;
      if (!_vxeGrowArray(&world->pendingTags, &world->pendingTagCapacity, step)) {
        return kErrGeneral;
      }
    }
    world->pendingTags[world->pendingTagCount++] = object;
  }
  // Bits are only ever added here; FlushPendingTags alone clears them.
  head->flags |= bits;
  return 0;
}

// The buffer must hold the text and its terminator, as sized by the matching length getter. Null
// text writes an empty string.
int32_t CopyOut(const char* text, char* buffer) {
  if (buffer == nullptr) return kErrGeneral;
  if (text == nullptr) {
    buffer[0] = '\0';
  } else {
    std::memcpy(buffer, text, std::strlen(text) + 1);
  }
  return 0;
}

// Replaces *field with a copy of `text` (nothing for null); false when the
// copy cannot be made.
bool ReplaceText(char** field, const char* text) {
  // The old text is freed first, so a failed copy leaves the field null rather than unchanged.
  _vxeFree(*field);
  *field = nullptr;
  if (text == nullptr) return true;
  *field = _vxeCopyString(text);
  return *field != nullptr;
}

int32_t LengthOf(const char* text) {
  return text == nullptr ? 0 : static_cast<int32_t>(std::strlen(text));
}

}  // namespace

int32_t _vxeNullCallback(const int32_t*, World*, void*) { return 0; }

NamedCallback* DefineCallback(World* world, const char* name, ObjectCallback function) {
  if (world == nullptr || name == nullptr) return nullptr;
  // A name already in the dictionary returns the existing callback with its function unchanged. A
  // name held by another kind gives null.
  if (void* existing = FindEntryInDictionary(world, name)) {
    return ObjectTypeOf(existing) == kNamedCallback ? static_cast<NamedCallback*>(existing)
                                                    : nullptr;
  }
  // The guards free the record and the tag on every early return. They are released only after
  // both the list and the dictionary hold the callback.
  FreeGuard<NamedCallback> callback(_vxeNew<NamedCallback>());
  if (callback.get() == nullptr) return nullptr;
  FreeGuard<char> tag(_vxeCopyString(name));
  if (tag.get() == nullptr) return nullptr;
  callback.get()->header.type = kNamedCallback;
  callback.get()->header.tag = tag.get();
  callback.get()->function = function;
  if (AddItemToList(world, callback.get()) != 0) return nullptr;
  if (AddEntryToDictionary(world, callback.get()) != 0) {
    // Undoes the list insertion so that no callback is left half registered.
    RemoveItemFromList(world, callback.get());
    return nullptr;
  }
  tag.release();
  return callback.release();
}

int32_t DeleteCallback(World* world, NamedCallback* callback) {
  if (world == nullptr || ObjectTypeOf(callback) != kNamedCallback) return kErrGeneral;
  // The flag test skips dictionary removal for a callback whose tag a flush has already taken out.
  if (callback->header.flags & kObjectInDictionary) {
    _vxeRemoveObjectFromDictionary(world, callback);
    callback->header.flags &= ~kObjectInDictionary;
  }
  int32_t result = RemoveItemFromList(world, callback);
  // The tag and the record are freed even when the list removal fails; that failure is still
  // returned.
  _vxeFree(callback->header.tag);
  _vxeFree(callback);
  return result;
}

int32_t SetWorldCallback(World* world, ObjectCallback function) {
  // Null restores the default, so CallWorldCallback never needs a null test.
  world->worldCallback = function != nullptr ? function : _vxeNullCallback;
  return 0;
}

int32_t CallWorldCallback(World* world, const int32_t* event) {
  // The world is passed as both the world and the object.
  return world->worldCallback(event, world, world);
}

int32_t QueueObjectTagRemoval(World* world, void* object) {
  return QueueObjectTag(world, object, kObjectTagRemovalQueued);
}

int32_t QueueObjectTagFree(World* world, void* object) {
  // A free always includes the removal.
  return QueueObjectTag(world, object, kObjectTagRemovalQueued | kObjectTagFreeQueued);
}

int32_t FlushPendingTags(World* world) {
  if (world == nullptr) return 0;
  constexpr uint32_t kQueued = kObjectTagRemovalQueued | kObjectTagFreeQueued;
  // Tracks are worked off like every other kind, so that no object keeps
  // queued bits after the list is gone.
  for (int32_t i = 0; i < world->pendingTagCount; ++i) {
    auto* head = static_cast<ObjectHeader*>(world->pendingTags[i]);
    // Only objects still flagged as in the dictionary are removed from it.
    if ((head->flags & kObjectInDictionary) && (head->flags & kQueued)) {
      _vxeRemoveObjectFromDictionary(world, head);
      head->flags &= ~kObjectInDictionary;
    }
    if (head->flags & kObjectTagFreeQueued) {
      _vxeFree(head->tag);
      head->tag = nullptr;
    }
    head->flags &= ~kQueued;
  }
  // The array is dropped after each flush, so the next queue starts again with the step of 64.
  _vxeFree(world->pendingTags);
  world->pendingTags = nullptr;
  world->pendingTagCount = 0;
  world->pendingTagCapacity = 0;
  return 0;
}

int32_t GetObjectList(World* world, int32_t kind, void*** result) {
  if (result == nullptr) return 0;
  *result = nullptr;
  ItemList* list = GetItemList(world, kind);
  if (list == nullptr || list->slots == nullptr) return 0;
  int32_t count = list->count;
  // Instance lists also hold one default instance per definition. For example, 10 actor instances
  // and 3 definitions give a count of 7.
  if (IsInstanceType(kind)) {
    count -= GetItemListCount(world, DefinitionTypeOf(kind));
    if (count < 0) count = 0;
  }
  if (count == 0) return 0;
  FreeGuard<void*> objects(_vxeNewArray<void*>(count));
  // Holds every slot of the list, empty ones included; null entries are skipped below.
  FreeGuard<void*> live(_vxeNewArray<void*>(list->capacity));
  if (objects.get() == nullptr || live.get() == nullptr) return 0;
  // Later additions take the lowest free slot first from here on.
  _vxeSortItemListFreeChain(list);
  for (int32_t i = 0; i < list->capacity; ++i) live.get()[i] = GetItemListObject(list, i);
  _vxeDropDefaultInstances(world, kind, live.get(), list->capacity);
  int32_t found = 0;
  // Stopping at count keeps the copy inside the objects array.
  for (int32_t i = 0; i < list->capacity && found < count; ++i) {
    if (live.get()[i] != nullptr) objects.get()[found++] = live.get()[i];
  }
  // With nothing found, the guard frees the array and *result stays null.
  if (found == 0) return 0;
  *result = objects.release();
  return found;
}

uint32_t GetWorldTime(World* world) { return world->worldTime; }

int32_t SetWorldTime(World* world, uint32_t milliseconds) {
  world->worldTime = milliseconds;
  return 0;
}

void* GetWorldUserData(World* world) { return world->userData; }

int32_t SetWorldUserData(World* world, void* block) {
  world->userData = block;
  return 0;
}

int32_t GetWorldNameLength(World* world) { return LengthOf(world->name); }

int32_t GetWorldName(World* world, char* buffer) { return CopyOut(world->name, buffer); }

int32_t SetWorldName(World* world, const char* name) {
  return ReplaceText(&world->name, name) ? 0 : kErrCopyOutOfMemory;
}

int32_t GetDefaultPaletteFileLength(World* world) { return LengthOf(world->defaultPaletteFile); }

int32_t GetDefaultPaletteFile(World* world, char* buffer) {
  return CopyOut(world->defaultPaletteFile, buffer);
}

int32_t SetDefaultPaletteFile(World* world, const char* name) {
  return ReplaceText(&world->defaultPaletteFile, name) ? 0 : kErrGeneral;
}

// Each of these counts the objects of one list.
#define VXE_LIST_COUNT(function, kind) \
  int32_t function(World* world) { return GetItemListCount(world, kind); }
// Each expansion defines a one-line getter that returns the count of one kind's list.
VXE_LIST_COUNT(GetRegionCount, kRegion)
VXE_LIST_COUNT(GetNamedCallbackCount, kNamedCallback)
VXE_LIST_COUNT(GetBMInfoCount, kBMInfo)
VXE_LIST_COUNT(GetLightDefinitionCount, kLightDefinition)
VXE_LIST_COUNT(GetLightCount, kLightInstance)
VXE_LIST_COUNT(GetPointLightCount, kPointLight)
VXE_LIST_COUNT(GetWorldSimpleSpriteDefinitionCount, kSimpleSpriteDefinition)
VXE_LIST_COUNT(GetWorldSprite2DDefinitionCount, kSprite2DDefinition)
VXE_LIST_COUNT(GetWorldSprite3DDefinitionCount, kSprite3DDefinition)
VXE_LIST_COUNT(GetWorldSprite4DDefinitionCount, kSprite4DDefinition)
VXE_LIST_COUNT(GetWorldParticleSpriteDefinitionCount, kParticleSpriteDefinition)
VXE_LIST_COUNT(GetWorldCompositeSpriteDefinitionCount, kCompositeSpriteDefinition)
VXE_LIST_COUNT(GetWorldHierarchicalSpriteDefinitionCount, kHierarchicalSpriteDefinition)
VXE_LIST_COUNT(GetWorldActorDefinitionCount, kActorDefinition)
VXE_LIST_COUNT(GetSimpleSpriteCount, kSimpleSpriteInstance)
VXE_LIST_COUNT(GetSprite2DCount, kSprite2DInstance)
VXE_LIST_COUNT(GetSprite3DCount, kSprite3DInstance)
VXE_LIST_COUNT(GetSprite4DCount, kSprite4DInstance)
VXE_LIST_COUNT(GetParticleSpriteCount, kParticleSpriteInstance)
VXE_LIST_COUNT(GetCompositeSpriteCount, kCompositeSpriteInstance)
VXE_LIST_COUNT(GetHierarchicalSpriteCount, kHierarchicalSpriteInstance)
#undef VXE_LIST_COUNT

int32_t GetActorCount(World* world) {
  // Subtracts the default instances. The clamp keeps the result from going negative.
  int32_t count =
      GetItemListCount(world, kActorInstance) - GetItemListCount(world, kActorDefinition);
  return count > 0 ? count : 0;
}

// The count is kept by the active-AI list code, not taken from an item list.
int32_t GetActiveAIListCount(World* world) { return world->activeAICount; }

}  // namespace vxe
