#include "engine/scene/simple_sprite.h"

#include <cstring>

#include "engine/core/dictionary.h"
#include "engine/core/memory.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/scene/frame_advance.h"

namespace vxe {
namespace {

const bool kSimpleSpriteKindsRegistered = [] {
  ObjectKindOps definitionOps{};
  definitionOps.deleteObject = [](World* world, void* object) {
    return DeleteSimpleSpriteDefinition(world, static_cast<SimpleSpriteDefinition*>(object));
  };
  definitionOps.defaultInstance = [](void* object) -> void* {
    return static_cast<SimpleSpriteDefinition*>(object)->defaultInstance;
  };
  SetObjectKindOps(kSimpleSpriteDefinition, definitionOps);
  ObjectKindOps instanceOps{};
  instanceOps.deleteObject = [](World* world, void* object) {
    return DeleteSimpleSprite(world, static_cast<SimpleSpriteInstance*>(object));
  };
  SetObjectKindOps(kSimpleSpriteInstance, instanceOps);
  return true;
}();

void TakeOutOfDictionary(World* world, ObjectHeader* head) {
  if ((head->flags & kObjectInDictionary) != 0) RemoveEntryFromDictionary(world, head->tag);
}

int32_t TagLength(const ObjectHeader* head) {
  return head->tag != nullptr ? static_cast<int32_t>(std::strlen(head->tag)) : 0;
}

int32_t CopyTag(const ObjectHeader* head, char* buffer) {
  if (buffer == nullptr) return kErrGeneral;
  const char* tag = head->tag != nullptr ? head->tag : "";
  std::memcpy(buffer, tag, std::strlen(tag) + 1);
  return 0;
}

// A new instance copied from `source`, listed and counted on the definition.
SimpleSpriteInstance* NewInstance(World* world, const SimpleSpriteInstance* source) {
  if (world == nullptr || source == nullptr || source->definition == nullptr) return nullptr;
  auto* instance = _vxeNew<SimpleSpriteInstance>();
  if (instance == nullptr) return nullptr;
  instance->header.type = kSimpleSpriteInstance;
  instance->currentBitmap = source->currentBitmap;
  instance->currentFrame = source->currentFrame;
  instance->frameTime = source->frameTime;
  instance->nextChangeTime = GetWorldTime(world) + static_cast<uint32_t>(source->frameTime);
  instance->option = source->option;
  instance->definition = source->definition;
  if (AddItemToList(world, instance) != 0) {
    _vxeFree(instance);
    return nullptr;
  }
  ++instance->definition->header.count;
  return instance;
}

}  // namespace

SimpleSpriteDefinition* DefineSimpleSprite(World* world, const char* tag, int32_t frameCount,
                                           const BMInfoHandle* bitmaps, int32_t currentFrame,
                                           int32_t frameTime, int32_t option) {
  (void)kSimpleSpriteKindsRegistered;
  if (world == nullptr) return nullptr;
  if (tag != nullptr) {
    if (void* existing = FindEntryInDictionary(world, tag)) {
      return ObjectTypeOf(existing) == kSimpleSpriteDefinition
                 ? static_cast<SimpleSpriteDefinition*>(existing)
                 : nullptr;
    }
  }
  if (frameCount < 1 || bitmaps == nullptr) return nullptr;
  for (int32_t i = 0; i < frameCount; ++i) {
    if (vxeIsBMInfo(bitmaps[i]) != 0) return nullptr;
  }
  if (static_cast<int64_t>(frameCount) * static_cast<int64_t>(sizeof(BMInfoHandle)) > INT32_MAX) {
    return nullptr;
  }
  // A frame outside the list would make the default instance's bitmap point
  // past it.
  currentFrame = static_cast<int32_t>(((static_cast<int64_t>(currentFrame) % frameCount) +
                                       frameCount) % frameCount);

  auto* definition = _vxeNew<SimpleSpriteDefinition>();
  if (definition == nullptr) return nullptr;
  definition->header.type = kSimpleSpriteDefinition;
  definition->header.count = 1;
  definition->frameCount = frameCount;
  bool listed = false;
  bool entered = false;
  auto undo = [&] {
    if (entered) RemoveEntryFromDictionary(world, definition->header.tag);
    if (listed) RemoveItemFromList(world, definition);
    _vxeFree(definition->bitmaps);
    _vxeFree(definition->header.tag);
    _vxeFree(definition);
    return nullptr;
  };
  if (tag != nullptr && (definition->header.tag = _vxeCopyString(tag)) == nullptr) return undo();
  const auto bytes = static_cast<int32_t>(frameCount * sizeof(BMInfoHandle));
  definition->bitmaps = static_cast<BMInfoHandle*>(_vxeMalloc(bytes));
  if (definition->bitmaps == nullptr) return undo();
  std::memcpy(definition->bitmaps, bitmaps, static_cast<size_t>(bytes));
  if (AddItemToList(world, definition) != 0) return undo();
  listed = true;
  if (tag != nullptr) {
    if (AddEntryToDictionary(world, definition) != 0) return undo();
    entered = true;
  }

  auto* instance = _vxeNew<SimpleSpriteInstance>();
  if (instance == nullptr) return undo();
  instance->header.type = kSimpleSpriteInstance;
  instance->header.count = 1;
  instance->currentFrame = currentFrame;
  instance->currentBitmap = definition->bitmaps[currentFrame];
  instance->frameTime = frameTime;
  instance->nextChangeTime = 0;
  instance->option = option;
  instance->definition = definition;
  if (AddItemToList(world, instance) != 0) {
    _vxeFree(instance);
    return undo();
  }
  definition->defaultInstance = instance;
  for (int32_t i = 0; i < frameCount; ++i) _vxeIncrementBMInfoUse(definition->bitmaps[i]);
  return definition;
}

int32_t DeleteSimpleSpriteDefinition(World* world, SimpleSpriteDefinition* definition) {
  if (world == nullptr || IsSimpleSpriteDefinition(definition) == 0) return kErrGeneral;
  SimpleSpriteInstance* instance = definition->defaultInstance;
  if (definition->header.count != 1 || instance->header.count != 1) {
    return kErrDefinitionHasInstances;
  }
  TakeOutOfDictionary(world, &instance->header);
  RemoveItemFromList(world, instance);
  _vxeFree(instance->header.tag);
  _vxeFree(instance);

  TakeOutOfDictionary(world, &definition->header);
  int32_t result = RemoveItemFromList(world, definition);
  for (int32_t i = 0; i < definition->frameCount; ++i) {
    _vxeDecrementBMInfoUse(definition->bitmaps[i]);
  }
  _vxeFree(definition->bitmaps);
  _vxeFree(definition->header.tag);
  _vxeFree(definition);
  return result;
}

SimpleSpriteInstance* CreateSimpleSprite(World* world, SimpleSpriteDefinition* definition) {
  if (IsSimpleSpriteDefinition(definition) == 0) return nullptr;
  return NewInstance(world, definition->defaultInstance);
}

SimpleSpriteInstance* DuplicateSimpleSprite(World* world, SimpleSpriteInstance* instance) {
  if (IsSimpleSpriteInstance(instance) == 0) return nullptr;
  return NewInstance(world, instance);
}

int32_t DeleteSimpleSprite(World* world, SimpleSpriteInstance* instance) {
  if (world == nullptr || IsSimpleSpriteInstance(instance) == 0) return kErrGeneral;
  if (instance->header.count != 0) return kErrInstanceInUse;
  --instance->definition->header.count;
  TakeOutOfDictionary(world, &instance->header);
  int32_t result = RemoveItemFromList(world, instance);
  _vxeFree(instance->header.tag);
  _vxeFree(instance);
  return result;
}

void _vxeAdvanceSimpleSprite(SimpleSpriteInstance* instance, uint32_t now) {
  if (instance == nullptr || instance->definition == nullptr) return;
  const SimpleSpriteDefinition* definition = instance->definition;
  if (_vxeAdvanceFrame(definition->frameCount, &instance->currentFrame, instance->frameTime,
                       &instance->nextChangeTime, instance->option, now)) {
    instance->currentBitmap = definition->bitmaps[instance->currentFrame];
  }
}

int32_t SetSimpleSpriteCurrentFrame(SimpleSpriteInstance* instance, int32_t frame) {
  if (instance == nullptr || instance->definition == nullptr || frame < 0 ||
      frame >= instance->definition->frameCount) {
    return kErrGeneral;
  }
  instance->currentFrame = frame;
  instance->currentBitmap = instance->definition->bitmaps[frame];
  return 0;
}

int32_t GetSimpleSpriteCurrentFrame(SimpleSpriteInstance* instance) {
  return instance->currentFrame;
}

BMInfoHandle GetSimpleSpriteCurrentBitmap(SimpleSpriteInstance* instance) {
  return instance->currentBitmap;
}

int32_t GetSimpleSpriteFrameTime(SimpleSpriteInstance* instance) { return instance->frameTime; }

int32_t SetSimpleSpriteFrameTime(SimpleSpriteInstance* instance, int32_t frameTime) {
  instance->frameTime = frameTime;
  return 0;
}

int32_t GetSimpleSpriteOption(SimpleSpriteInstance* instance) { return instance->option; }

int32_t SetSimpleSpriteOption(SimpleSpriteInstance* instance, int32_t option) {
  instance->option = option;
  return 0;
}

SimpleSpriteDefinition* GetSimpleSpriteDefinition(SimpleSpriteInstance* instance) {
  return instance->definition;
}

int32_t GetSimpleSpriteFrameCount(SimpleSpriteDefinition* definition) {
  return definition->frameCount;
}

SimpleSpriteInstance* GetSimpleSpriteDefaultInstance(SimpleSpriteDefinition* definition) {
  return definition->defaultInstance;
}

int32_t GetSimpleSpriteBitmaps(SimpleSpriteDefinition* definition, BMInfoHandle* buffer) {
  if (definition == nullptr || buffer == nullptr) return kErrGeneral;
  std::memcpy(buffer, definition->bitmaps,
              static_cast<size_t>(definition->frameCount) * sizeof(BMInfoHandle));
  return 0;
}

int32_t IncrementSimpleSpriteDefinitionCount(SimpleSpriteDefinition* definition) {
  ++definition->header.count;
  return 0;
}

int32_t DecrementSimpleSpriteDefinitionCount(SimpleSpriteDefinition* definition) {
  --definition->header.count;
  return 0;
}

int32_t GetSimpleSpriteDefinitionCount(SimpleSpriteDefinition* definition) {
  return definition->header.count;
}

int32_t GetSimpleSpriteDefinitionTagLength(SimpleSpriteDefinition* definition) {
  return TagLength(&definition->header);
}

int32_t GetSimpleSpriteDefinitionTag(SimpleSpriteDefinition* definition, char* buffer) {
  return CopyTag(&definition->header, buffer);
}

int32_t IsSimpleSpriteDefinition(const void* definition) {
  if (ObjectTypeOf(definition) != kSimpleSpriteDefinition) return 0;
  const auto* d = static_cast<const SimpleSpriteDefinition*>(definition);
  return ObjectTypeOf(d->defaultInstance) == kSimpleSpriteInstance ? 1 : 0;
}

int32_t IsSimpleSpriteDefinitionInDictionary(SimpleSpriteDefinition* definition) {
  return (definition->header.flags & kObjectInDictionary) != 0 ? 1 : 0;
}

int32_t IncrementSimpleSpriteRefCount(SimpleSpriteInstance* instance) {
  ++instance->header.count;
  return 0;
}

int32_t DecrementSimpleSpriteRefCount(SimpleSpriteInstance* instance) {
  --instance->header.count;
  return 0;
}

int32_t GetSimpleSpriteRefCount(SimpleSpriteInstance* instance) { return instance->header.count; }

int32_t IsSimpleSpriteInstance(const void* instance) {
  if (ObjectTypeOf(instance) != kSimpleSpriteInstance) return 0;
  const auto* i = static_cast<const SimpleSpriteInstance*>(instance);
  return ObjectTypeOf(i->definition) == kSimpleSpriteDefinition ? 1 : 0;
}

int32_t IsSimpleSpriteInDictionary(SimpleSpriteInstance* instance) {
  return (instance->header.flags & kObjectInDictionary) != 0 ? 1 : 0;
}

int32_t GetSimpleSpriteTagLength(SimpleSpriteInstance* instance) {
  return TagLength(&instance->header);
}

int32_t GetSimpleSpriteTag(SimpleSpriteInstance* instance, char* buffer) {
  return CopyTag(&instance->header, buffer);
}

int32_t SetSimpleSpriteTag(World* world, SimpleSpriteInstance* instance, const char* tag) {
  if (instance == nullptr) return kErrGeneral;
  ObjectHeader* head = &instance->header;
  const bool wasEntered = (head->flags & kObjectInDictionary) != 0;
  if (wasEntered) {
    int32_t removed = RemoveEntryFromDictionary(world, head->tag);
    if (removed != 0) return removed;
  }
  _vxeFree(head->tag);
  head->tag = nullptr;
  if (tag != nullptr) {
    head->tag = _vxeCopyString(tag);
    if (head->tag == nullptr) return -1;
  }
  if (wasEntered && head->tag != nullptr && FindEntryInDictionary(world, head->tag) == nullptr) {
    return AddEntryToDictionary(world, instance);
  }
  return 0;
}

}  // namespace vxe
