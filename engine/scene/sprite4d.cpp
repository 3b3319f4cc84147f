/*
 * Implements 4D sprites: a definition fixes the frame count and bounding radius, and each instance
 * holds its own array of frame sprites, the current frame with its sprite, frame timing and a
 * collision volume. Define4DSprite builds the definition together with its default instance.
 * Create4DSprite and Duplicate4DSprite clone an instance with a private copy of its frame array.
 * The delete paths release the frame sprites before the records go. The frame setters keep
 * currentSprite equal to whatever the current frame's slot holds.
 */
#include "engine/scene/sprite4d.h"

#include <cstring>

#include "engine/core/memory.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/scene/sprite_common.h"
#include "engine/scene/volume.h"

namespace vxe {

// Registered by the engine's start (engine.cpp).
void _vxeRegister4DSpriteKinds() {
  _vxeRegisterDefinitionKinds<Sprite4DDefinition, Delete4DSpriteDefinition, Delete4DSprite>(
      kSprite4DDefinition, kSprite4DInstance);
}

namespace {

// Frame i's sprite, for the frame sprite steps.
auto FramesOf(const Sprite4DInstance* instance) {
  // The lambda captures the frames pointer by value, so it reads whichever array the instance held
  // when FramesOf was called.
  return [frames = instance->frames](int32_t i) { return frames[i]; };
}

// Releases the frame sprites and frees the frames; the frame release's result.
int32_t ReleaseFrames(World* world, Sprite4DInstance* instance) {
  // The frames are released through the array before it is freed, which is why freeing comes
  // second.
  const int32_t result =
      _vxeReleaseFrameSprites(world, instance->definition->frameCount, FramesOf(instance));
  _vxeFree(instance->frames);
  return result;
}

// Clones every field of the source, then replaces the cloned frames pointer with a copy. Until
// then the clone still points at the source's array, so the failure path frees only the record.
Sprite4DInstance* CopyInstance(World* world, const Sprite4DInstance* source, void* volume) {
  const int32_t count = source->definition->frameCount;
  auto* instance = _vxeCloneRecord(source);
  if (instance == nullptr) return nullptr;
  // The copy starts a fresh frame period from the current world time rather than inheriting the
  // source's pending change time.
  instance->nextChangeTime = _vxeTimeAfter(GetWorldTime(world), instance->frameTime);
  instance->frames = static_cast<void**>(_vxeCopyArray(source->frames, count, sizeof(void*)));
  if (instance->frames == nullptr) {
    _vxeFree(instance);
    return nullptr;
  }
  // Passes the hold step and the two steps that undo it if a later step fails: dropping the holds,
  // then freeing the copied frames.
  return _vxeFinishSpriteCopy(
      world, instance, volume, source->collisionVolume,
      [count](Sprite4DInstance* i) { return _vxeHoldFrameSprites(count, FramesOf(i)); },
      [count](Sprite4DInstance* i) { _vxeDropFrameSprites(count, FramesOf(i)); },
      [](Sprite4DInstance* i) { _vxeFree(i->frames); });
}

}  // namespace

Sprite4DDefinition* Define4DSprite(World* world, const char* tag, int32_t frameCount,
                                   int32_t currentFrame, int32_t frameTime, int32_t skipFrames,
                                   void* const* frames, const float* centreOffset,
                                   void* collisionVolume, float boundingRadius) {
  if (world == nullptr) return nullptr;
  Sprite4DDefinition* existing = nullptr;
  if (_vxeTagTaken(world, tag, kSprite4DDefinition, &existing)) return existing;
  // This check comes after the tag lookup, so an existing definition is returned even for bad
  // arguments.
  if (frameCount < 1 || frames == nullptr) return nullptr;
  // A frame outside the list would index past it.
  currentFrame = _vxeWrapFrame(currentFrame, frameCount);

  auto* definition = _vxeNewRecord<Sprite4DDefinition>(kSprite4DDefinition, 1);
  if (definition == nullptr) return nullptr;
  definition->frameCount = frameCount;
  definition->boundingRadius = boundingRadius;
  Sprite4DInstance* instance = nullptr;
  bool listed = false;
  bool entered = false;
  bool instanceListed = false;
  // The flags record which steps have completed, so undo reverses only those, in reverse order.
  auto undo = [&]() -> Sprite4DDefinition* {
    if (instance != nullptr) {
      if (instanceListed) RemoveItemFromList(world, instance);
      _vxeFree(instance->frames);
      _vxeFree(instance);
    }
    _vxeUnlistDefinition(world, &definition->header, listed, entered);
    _vxeFreeRecord(&definition->header);
    return nullptr;
  };
  if (tag != nullptr && (definition->header.tag = _vxeCopyString(tag)) == nullptr) return undo();
  if (!_vxeListDefinition(world, &definition->header, &listed, &entered)) return undo();
  instance = _vxeNewDefaultSprite(kSprite4DInstance, definition, centreOffset);
  if (instance == nullptr) return undo();
  instance->currentFrame = currentFrame;
  instance->frameTime = frameTime;
  instance->skipFrames = skipFrames;
  instance->frames = static_cast<void**>(_vxeCopyArray(frames, frameCount, sizeof(void*)));
  if (instance->frames == nullptr) return undo();
  // Empty slots get the null object, so every slot points at an object and later reads need no
  // null check.
  for (int32_t i = 0; i < frameCount; ++i) {
    if (instance->frames[i] == nullptr) instance->frames[i] = &_vxeNullObject;
  }
  if (AddItemToList(world, instance) != 0) return undo();
  instanceListed = true;
  // Holding the frames is the last step that can fail, because undo does not drop frame holds.
  if (!_vxeHoldFrameSprites(frameCount, FramesOf(instance))) return undo();
  // currentFrame was wrapped above, so this index is in range.
  instance->currentSprite = instance->frames[currentFrame];
  _vxeAdoptDefaultSprite(instance, collisionVolume);
  return definition;
}

int32_t Delete4DSpriteDefinition(World* world, Sprite4DDefinition* definition) {
  if (const int32_t refused = _vxeRefuseDefinitionDelete(world, definition, Is4DSpriteDefinition)) {
    return refused;
  }
  // A frame-release error takes precedence over the record deletion's result.
  int32_t frames = 0;
  _vxeDeleteListedRecord(world, definition->defaultInstance,
                         [&](Sprite4DInstance* i) { frames = ReleaseFrames(world, i); });
  const int32_t result = _vxeDeleteListedRecord(world, definition);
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
  int32_t frames = 0;
  const int32_t result =
      _vxeDeleteInstance(world, instance, Is4DSpriteInstance,
                         [&](Sprite4DInstance* i) { frames = ReleaseFrames(world, i); });
  return frames != 0 ? frames : result;
}

int32_t Set4DSpriteFrame(Sprite4DInstance* instance, int32_t i, void* sprite) {
  // Rejects negative indices and any index at or past the frame count; with 4 frames, index 4
  // gives kErrGeneral.
  if (i < 0 || i >= instance->definition->frameCount) return kErrGeneral;
  const int32_t stored = _vxeStoreFrameSprite(&instance->frames[i], sprite);
  // The current-frame sprite holds no reference of its own: keep it on the
  // sprite the slot now holds, never on one that may be deleted later.
  if (stored == 0 && i == instance->currentFrame) instance->currentSprite = instance->frames[i];
  return stored;
}

int32_t Set4DSpriteCurrentSprite(Sprite4DInstance* instance, void* sprite) {
  // The current frame is kept in range by every setter, but it is a plain
  // field: check it rather than write past the frames.
  return Set4DSpriteFrame(instance, instance->currentFrame, sprite);
}

void* Get4DSpriteFrame(Sprite4DInstance* instance, int32_t i) {
  // An out-of-range index yields the null object, the same value an empty slot holds, rather than
  // null.
  return i >= 0 && i < instance->definition->frameCount ? instance->frames[i] : &_vxeNullObject;
}

void* Get4DSpriteCurrentSprite(Sprite4DInstance* instance) { return instance->currentSprite; }

// These macros define the shared placement, volume, animation and common accessors for this kind.
VXE_DEFINE_SPRITE_PLACEMENT_ACCESSORS(4DSprite, Sprite4DDefinition, Sprite4DInstance)
VXE_DEFINE_SPRITE_VOLUME_SETTER(4DSprite, Sprite4DInstance)
VXE_DEFINE_SPRITE_ANIMATION_ACCESSORS(4DSprite, Sprite4DDefinition, Sprite4DInstance)
VXE_DEFINE_SPRITE_COMMON_ACCESSORS(4DSprite, Sprite4DDefinition, Sprite4DInstance,
                                   kSprite4DDefinition, kSprite4DInstance)

}  // namespace vxe
