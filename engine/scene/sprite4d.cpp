#include "engine/scene/sprite4d.h"

#include <cstring>

#include "engine/core/dictionary.h"
#include "engine/core/memory.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/scene/sprite_common.h"
#include "engine/scene/volume.h"

namespace vxe {
namespace {

const bool kSprite4DKindsRegistered = [] {
  ObjectKindOps definitionOps{};
  definitionOps.deleteObject = [](World* world, void* object) {
    return Delete4DSpriteDefinition(world, static_cast<Sprite4DDefinition*>(object));
  };
  definitionOps.defaultInstance = [](void* object) -> void* {
    return static_cast<Sprite4DDefinition*>(object)->defaultInstance;
  };
  SetObjectKindOps(kSprite4DDefinition, definitionOps);
  ObjectKindOps instanceOps{};
  instanceOps.deleteObject = [](World* world, void* object) {
    return Delete4DSprite(world, static_cast<Sprite4DInstance*>(object));
  };
  SetObjectKindOps(kSprite4DInstance, instanceOps);
  return true;
}();

bool IsFrameKind(int32_t type) {
  return type == kNullObject || type == kSprite3DInstance || type == kParticleSpriteInstance;
}

bool IsCountedFrame(const void* sprite) {
  const int32_t type = ObjectTypeOf(sprite);
  return type == kSprite3DInstance || type == kParticleSpriteInstance;
}

// Takes one reference on every 3D or particle frame, from the last frame to
// the first; a frame of another kind gives back the references taken so far
// and fails.
bool ReferenceFrames(void** frames, int32_t count) {
  for (int32_t i = count; i-- > 0;) {
    if (IsFrameKind(ObjectTypeOf(frames[i]))) {
      if (IsCountedFrame(frames[i])) _vxeIncrementRefCount(frames[i]);
      continue;
    }
    for (int32_t j = i + 1; j < count; ++j) {
      if (IsCountedFrame(frames[j])) _vxeDecrementRefCount(frames[j]);
    }
    return false;
  }
  return true;
}

// Releases every frame sprite, deleting those that nothing references any
// more. -49832 when a frame of another kind was met, else 0.
int32_t ReleaseFrames(World* world, void** frames, int32_t count) {
  int32_t result = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (IsCountedFrame(frames[i])) {
      _vxeReleaseSprite(world, frames[i]);
    } else if (ObjectTypeOf(frames[i]) != kNullObject) {
      result = kErrWrongSpriteType;
    }
  }
  return result;
}

void* FrameAt(const Sprite4DInstance* instance, int32_t i) {
  const int32_t count = instance->definition->frameCount;
  return i >= 0 && i < count ? instance->frames[i] : &_vxeNullObject;
}

Sprite4DInstance* CopyInstance(World* world, const Sprite4DInstance* source, void* volume) {
  Sprite4DDefinition* definition = source->definition;
  auto* instance = _vxeNew<Sprite4DInstance>();
  if (instance == nullptr) return nullptr;
  *instance = *source;
  instance->header.tag = nullptr;
  instance->header.flags = 0;
  instance->header.count = 0;
  instance->nextChangeTime = _vxeTimeAfter(GetWorldTime(world), instance->frameTime);
  instance->collisionVolume = nullptr;
  instance->frames =
      static_cast<void**>(_vxeCopyArray(source->frames, definition->frameCount, sizeof(void*)));
  if (instance->frames == nullptr) {
    _vxeFree(instance);
    return nullptr;
  }
  instance->collisionVolume =
      DuplicateVolume(world, volume != nullptr ? volume : source->collisionVolume);
  if (instance->collisionVolume == nullptr || !ReferenceFrames(instance->frames, definition->frameCount)) {
    if (instance->collisionVolume != nullptr) DeleteVolume(world, instance->collisionVolume);
    _vxeFree(instance->frames);
    _vxeFree(instance);
    return nullptr;
  }
  if (AddItemToList(world, instance) != 0) {
    for (int32_t i = 0; i < definition->frameCount; ++i) {
      if (IsCountedFrame(instance->frames[i])) _vxeDecrementRefCount(instance->frames[i]);
    }
    DeleteVolume(world, instance->collisionVolume);
    _vxeFree(instance->frames);
    _vxeFree(instance);
    return nullptr;
  }
  ++definition->header.count;
  return instance;
}

// Stores a frame sprite in a slot, moving the reference from the old one.
int32_t StoreFrame(Sprite4DInstance* instance, int32_t i, void* sprite) {
  if (sprite == nullptr) sprite = &_vxeNullObject;
  if (!IsFrameKind(ObjectTypeOf(sprite))) return kErrWrongSpriteType;
  void* old = instance->frames[i];
  if (IsCountedFrame(sprite)) _vxeIncrementRefCount(sprite);
  if (IsCountedFrame(old)) _vxeDecrementRefCount(old);
  instance->frames[i] = sprite;
  // The current-frame sprite holds no reference of its own: keep it on the
  // sprite the slot now holds, never on one that may be deleted later.
  if (i == instance->currentFrame) instance->currentSprite = sprite;
  return 0;
}

}  // namespace

Sprite4DDefinition* Define4DSprite(World* world, const char* tag, int32_t frameCount,
                                   int32_t currentFrame, int32_t frameTime, int32_t skipFrames,
                                   void* const* frames, const float* centreOffset,
                                   void* collisionVolume, float boundingRadius) {
  (void)kSprite4DKindsRegistered;
  if (world == nullptr) return nullptr;
  bool found = false;
  void* existing = _vxeFindTagged(world, tag, &found);
  if (found) {
    return ObjectTypeOf(existing) == kSprite4DDefinition ? static_cast<Sprite4DDefinition*>(existing)
                                                         : nullptr;
  }
  if (frameCount < 1 || frames == nullptr) return nullptr;
  // A frame outside the list would index past it.
  currentFrame = static_cast<int32_t>(((int64_t{currentFrame} % frameCount) + frameCount) % frameCount);

  auto* definition = _vxeNew<Sprite4DDefinition>();
  if (definition == nullptr) return nullptr;
  definition->header.type = kSprite4DDefinition;
  definition->header.count = 1;
  definition->frameCount = frameCount;
  definition->boundingRadius = boundingRadius;
  Sprite4DInstance* instance = nullptr;
  bool listed = false;
  bool entered = false;
  bool instanceListed = false;
  auto undo = [&]() -> Sprite4DDefinition* {
    if (instance != nullptr) {
      if (instanceListed) RemoveItemFromList(world, instance);
      _vxeFree(instance->frames);
      _vxeFree(instance);
    }
    if (entered) RemoveEntryFromDictionary(world, definition->header.tag);
    if (listed) RemoveItemFromList(world, definition);
    _vxeFree(definition->header.tag);
    _vxeFree(definition);
    return nullptr;
  };
  if (tag != nullptr && (definition->header.tag = _vxeCopyString(tag)) == nullptr) return undo();
  if (AddItemToList(world, definition) != 0) return undo();
  listed = true;
  if (tag != nullptr) {
    if (AddEntryToDictionary(world, definition) != 0) return undo();
    entered = true;
  }
  instance = _vxeNew<Sprite4DInstance>();
  if (instance == nullptr) return undo();
  instance->header.type = kSprite4DInstance;
  instance->header.count = 1;
  instance->currentFrame = currentFrame;
  instance->frameTime = frameTime;
  instance->skipFrames = skipFrames;
  if (centreOffset != nullptr) std::memcpy(instance->centreOffset, centreOffset, 3 * sizeof(float));
  instance->definition = definition;
  instance->frames = static_cast<void**>(_vxeCopyArray(frames, frameCount, sizeof(void*)));
  if (instance->frames == nullptr) return undo();
  for (int32_t i = 0; i < frameCount; ++i) {
    if (instance->frames[i] == nullptr) instance->frames[i] = &_vxeNullObject;
  }
  if (AddItemToList(world, instance) != 0) return undo();
  instanceListed = true;
  if (!ReferenceFrames(instance->frames, frameCount)) return undo();
  instance->currentSprite = instance->frames[currentFrame];
  instance->collisionVolume = collisionVolume != nullptr ? collisionVolume : &_vxeNullObject;
  definition->defaultInstance = instance;
  return definition;
}

int32_t Delete4DSpriteDefinition(World* world, Sprite4DDefinition* definition) {
  if (world == nullptr || Is4DSpriteDefinition(definition) == 0) return kErrGeneral;
  Sprite4DInstance* instance = definition->defaultInstance;
  if (definition->header.count != 1 || instance->header.count != 1) {
    return kErrDefinitionHasInstances;
  }
  DeleteVolume(world, instance->collisionVolume);
  _vxeUntagObject(world, &instance->header);
  RemoveItemFromList(world, instance);
  const int32_t frames = ReleaseFrames(world, instance->frames, definition->frameCount);
  _vxeFree(instance->frames);
  _vxeFree(instance->header.tag);
  _vxeFree(instance);
  _vxeUntagObject(world, &definition->header);
  const int32_t result = RemoveItemFromList(world, definition);
  _vxeFree(definition->header.tag);
  _vxeFree(definition);
  return frames != 0 ? frames : result;
}

Sprite4DInstance* Create4DSprite(World* world, Sprite4DDefinition* definition, void* volume) {
  if (world == nullptr || Is4DSpriteDefinition(definition) == 0) return nullptr;
  return CopyInstance(world, definition->defaultInstance, volume);
}

Sprite4DInstance* Duplicate4DSprite(World* world, Sprite4DInstance* instance, void* volume) {
  if (world == nullptr || Is4DSpriteInstance(instance) == 0) return nullptr;
  return CopyInstance(world, instance, volume);
}

int32_t Delete4DSprite(World* world, Sprite4DInstance* instance) {
  if (world == nullptr || Is4DSpriteInstance(instance) == 0) return kErrGeneral;
  Sprite4DDefinition* definition = instance->definition;
  if (instance->header.count != 0 || definition->defaultInstance == instance) {
    return kErrInstanceInUse;
  }
  --definition->header.count;
  DeleteVolume(world, instance->collisionVolume);
  _vxeUntagObject(world, &instance->header);
  const int32_t result = RemoveItemFromList(world, instance);
  const int32_t frames = ReleaseFrames(world, instance->frames, definition->frameCount);
  _vxeFree(instance->frames);
  _vxeFree(instance->header.tag);
  _vxeFree(instance);
  return frames != 0 ? frames : result;
}

int32_t Set4DSpriteFrame(Sprite4DInstance* instance, int32_t i, void* sprite) {
  if (i < 0 || i >= instance->definition->frameCount) return kErrGeneral;
  return StoreFrame(instance, i, sprite);
}

int32_t Set4DSpriteCurrentSprite(Sprite4DInstance* instance, void* sprite) {
  // The current frame is kept in range by every setter, but it is a plain
  // field: check it rather than write past the frames.
  return Set4DSpriteFrame(instance, instance->currentFrame, sprite);
}

void* Get4DSpriteFrame(Sprite4DInstance* instance, int32_t i) { return FrameAt(instance, i); }

void* Get4DSpriteCurrentSprite(Sprite4DInstance* instance) { return instance->currentSprite; }

int32_t Set4DSpriteCurrentFrame(Sprite4DInstance* instance, int32_t frame) {
  if (frame < 0 || frame >= instance->definition->frameCount) return kErrGeneral;
  instance->currentFrame = frame;
  return 0;
}

int32_t Get4DSpriteFrameCount(Sprite4DDefinition* definition) { return definition->frameCount; }
float Get4DSpriteBoundingRadius(Sprite4DDefinition* definition) {
  return definition->boundingRadius;
}
Sprite4DInstance* Get4DSpriteDefaultInstance(Sprite4DDefinition* definition) {
  return definition->defaultInstance;
}
int32_t Get4DSpriteCurrentFrame(Sprite4DInstance* instance) { return instance->currentFrame; }
int32_t Get4DSpriteFrameTime(Sprite4DInstance* instance) { return instance->frameTime; }
int32_t Set4DSpriteFrameTime(Sprite4DInstance* instance, int32_t frameTime) {
  instance->frameTime = frameTime;
  return 0;
}
int32_t Get4DSpriteSkipFrames(Sprite4DInstance* instance) { return instance->skipFrames; }
int32_t Set4DSpriteSkipFrames(Sprite4DInstance* instance, int32_t skipFrames) {
  instance->skipFrames = skipFrames;
  return 0;
}
Sprite4DDefinition* Get4DSpriteDefinition(Sprite4DInstance* instance) {
  return instance->definition;
}
int32_t Get4DSpriteCenterOffset(Sprite4DInstance* instance, float* offset) {
  std::memcpy(offset, instance->centreOffset, 3 * sizeof(float));
  return 0;
}
int32_t Set4DSpriteCenterOffset(Sprite4DInstance* instance, const float* offset) {
  std::memcpy(instance->centreOffset, offset, 3 * sizeof(float));
  return 0;
}
void* Get4DSpriteCollisionVolume(Sprite4DInstance* instance) { return instance->collisionVolume; }
int32_t Set4DSpriteCollisionVolume(World* world, Sprite4DInstance* instance, void* volume) {
  void* copy = DuplicateVolume(world, volume);
  if (copy == nullptr) return kErrCopyOutOfMemory;
  DeleteVolume(world, instance->collisionVolume);
  instance->collisionVolume = copy;
  return 0;
}
int32_t Get4DSpriteCollisionVolumeType(Sprite4DInstance* instance) {
  return ObjectTypeOf(instance->collisionVolume);
}

VXE_DEFINE_SPRITE_COMMON_ACCESSORS(4DSprite, Sprite4DDefinition, Sprite4DInstance,
                                   kSprite4DDefinition, kSprite4DInstance)

}  // namespace vxe
