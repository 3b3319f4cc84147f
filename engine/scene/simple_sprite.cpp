/*
 * Builds and deletes simple sprite definitions and their instances, and steps an instance's
 * animation. A definition copies the caller's bitmap handles, takes one use on each, and owns a
 * default instance built with it. CreateSimpleSprite copies that default instance and
 * DuplicateSimpleSprite copies any instance; each copy is counted on the definition. The frame
 * setters and _vxeAdvanceSimpleSprite keep currentBitmap equal to bitmaps[currentFrame], and
 * deleting a definition deletes its default instance before the definition itself.
 */
#include "engine/scene/simple_sprite.h"

#include <cstring>

#include "engine/core/memory.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/scene/frame_advance.h"
#include "engine/scene/sprite_common.h"

namespace vxe {

// Registered by the engine's start (engine.cpp).
void _vxeRegisterSimpleSpriteKinds() {
  // Passes both delete functions, with the definition and instance kind numbers, to the shared
  // registration helper.
  _vxeRegisterDefinitionKinds<SimpleSpriteDefinition, DeleteSimpleSpriteDefinition,
                              DeleteSimpleSprite>(kSimpleSpriteDefinition, kSimpleSpriteInstance);
}

namespace {

// A new instance copied from `source`, listed and counted on the definition.
SimpleSpriteInstance* NewInstance(World* world, const SimpleSpriteInstance* source) {
  // The source must have a definition, because the copy points at it and is counted on it.
  if (world == nullptr || source == nullptr || source->definition == nullptr) return nullptr;
  auto* instance = _vxeNewRecord<SimpleSpriteInstance>(kSimpleSpriteInstance, 0);
  if (instance == nullptr) return nullptr;
  instance->currentBitmap = source->currentBitmap;
  instance->currentFrame = source->currentFrame;
  instance->frameTime = source->frameTime;
  // A copy's next frame is due one frame time from now: world time 1000 and frameTime 100 give
  // 1100. The default instance built in DefineSimpleSprite starts at 0 instead.
  instance->nextChangeTime = GetWorldTime(world) + static_cast<uint32_t>(source->frameTime);
  instance->option = source->option;
  instance->definition = source->definition;
  // On failure the record is freed before the definition's count is touched, so the count stays as
  // it was.
  if (AddItemToList(world, instance) != 0) {
    _vxeFree(instance);
    return nullptr;
  }
  // This is the count the definition's delete checks before it will remove the definition.
  ++instance->definition->header.count;
  return instance;
}

}  // namespace

SimpleSpriteDefinition* DefineSimpleSprite(World* world, const char* tag, int32_t frameCount,
                                           const BMInfoHandle* bitmaps, int32_t currentFrame,
                                           int32_t frameTime, int32_t option) {
  if (world == nullptr) return nullptr;
  SimpleSpriteDefinition* existing = nullptr;
  // A taken tag returns at once, before the frame arguments are checked or copied, so a repeated
  // define keeps the first definition's frames.
  if (_vxeTagTaken(world, tag, kSimpleSpriteDefinition, &existing)) return existing;
  if (frameCount < 1 || bitmaps == nullptr) return nullptr;
  for (int32_t i = 0; i < frameCount; ++i) {
    // Every handle is checked before anything is allocated, so a bad handle leaves nothing behind.
    if (vxeIsBMInfo(bitmaps[i]) != 0) return nullptr;
  }
  if (_vxeArrayBytes(frameCount, sizeof(BMInfoHandle)) < 0) return nullptr;
  // A frame outside the list would make the default instance's bitmap point
  // past it.
  currentFrame = _vxeWrapFrame(currentFrame, frameCount);

  auto* definition = _vxeNewRecord<SimpleSpriteDefinition>(kSimpleSpriteDefinition, 1);
  if (definition == nullptr) return nullptr;
  definition->frameCount = frameCount;
  bool listed = false;
  bool entered = false;
  // Every failure after the record exists goes through undo, which unlists only what listed and
  // entered record as done, then frees the bitmap array and the record; it yields null so each
  // caller can write return undo().
  auto undo = [&] {
    _vxeUnlistDefinition(world, &definition->header, listed, entered);
    _vxeFree(definition->bitmaps);
    _vxeFreeRecord(&definition->header);
    return nullptr;
  };
  if (tag != nullptr && (definition->header.tag = _vxeCopyString(tag)) == nullptr) return undo();
  definition->bitmaps = _vxeNewArray<BMInfoHandle>(frameCount);
  if (definition->bitmaps == nullptr) return undo();
  // The handles are copied, so the definition does not depend on the caller's array after the
  // call.
  std::memcpy(definition->bitmaps, bitmaps, static_cast<size_t>(frameCount) * sizeof(BMInfoHandle));
  if (!_vxeListDefinition(world, &definition->header, &listed, &entered)) return undo();

  auto* instance = _vxeNewRecord<SimpleSpriteInstance>(kSimpleSpriteInstance, 1);
  if (instance == nullptr) return undo();
  instance->currentFrame = currentFrame;
  instance->currentBitmap = definition->bitmaps[currentFrame];
  instance->frameTime = frameTime;
  instance->nextChangeTime = 0;
  instance->option = option;
  instance->definition = definition;
  // If the default instance cannot be listed it is freed here and undo removes the definition, so
  // no half-built pair remains.
  if (AddItemToList(world, instance) != 0) {
    _vxeFree(instance);
    return undo();
  }
  definition->defaultInstance = instance;
  // Uses are taken only after every step has succeeded, so undo never has to give them back;
  // DeleteSimpleSpriteDefinition releases the same uses.
  for (int32_t i = 0; i < frameCount; ++i) _vxeIncrementBMInfoUse(definition->bitmaps[i]);
  return definition;
}

int32_t DeleteSimpleSpriteDefinition(World* world, SimpleSpriteDefinition* definition) {
  // A non-zero refusal code is returned unchanged and nothing is deleted.
  if (const int32_t refused =
          _vxeRefuseDefinitionDelete(world, definition, IsSimpleSpriteDefinition)) {
    return refused;
  }
  // The default instance goes first because it points at the definition.
  _vxeDeleteListedRecord(world, definition->defaultInstance);
  // The cleanup releases the bitmap uses and the array taken in DefineSimpleSprite.
  return _vxeDeleteListedRecord(world, definition, [](SimpleSpriteDefinition* d) {
    for (int32_t i = 0; i < d->frameCount; ++i) _vxeDecrementBMInfoUse(d->bitmaps[i]);
    _vxeFree(d->bitmaps);
  });
}

BMInfo* TextureBitmapOf(const void* texture) {
  const int32_t kind = ObjectTypeOf(texture);
  BMInfo* bitmap = nullptr;
  if (kind == kBMInfo) {
    bitmap = static_cast<BMInfo*>(const_cast<void*>(texture));
  } else if (kind == kSimpleSpriteInstance) {
    bitmap = BMInfoOf(static_cast<const SimpleSpriteInstance*>(texture)->currentBitmap);
  }
  // Either branch's result is returned only if its header still names a bitmap; a sprite whose
  // current handle resolves to nothing gives null.
  return bitmap != nullptr && bitmap->header.type == kBMInfo ? bitmap : nullptr;
}

SimpleSpriteInstance* CreateSimpleSprite(World* world, SimpleSpriteDefinition* definition) {
  // The kind is checked before defaultInstance is read, since NewInstance copies it.
  if (IsSimpleSpriteDefinition(definition) == 0) return nullptr;
  return NewInstance(world, definition->defaultInstance);
}

SimpleSpriteInstance* DuplicateSimpleSprite(World* world, SimpleSpriteInstance* instance) {
  if (IsSimpleSpriteInstance(instance) == 0) return nullptr;
  return NewInstance(world, instance);
}

int32_t DeleteSimpleSprite(World* world, SimpleSpriteInstance* instance) {
  return _vxeDeleteInstance(world, instance, IsSimpleSpriteInstance);
}

void _vxeAdvanceSimpleSprite(SimpleSpriteInstance* instance, uint32_t now) {
  if (instance == nullptr || instance->definition == nullptr) return;
  const SimpleSpriteDefinition* definition = instance->definition;
  // The bitmap is reassigned only when a frame change is reported, which keeps it equal to
  // bitmaps[currentFrame].
  if (_vxeAdvanceFrame(definition->frameCount, &instance->currentFrame, instance->frameTime,
                       &instance->nextChangeTime, instance->option, now)) {
    instance->currentBitmap = definition->bitmaps[instance->currentFrame];
  }
}

int32_t SetSimpleSpriteCurrentFrame(SimpleSpriteInstance* instance, int32_t frame) {
  // With frameCount 4, frames 0 to 3 are accepted; frame 4 gives kErrGeneral and leaves the
  // instance unchanged.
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
  // The buffer must hold frameCount handles; with frameCount 3, three handles are copied.
  std::memcpy(buffer, definition->bitmaps,
              static_cast<size_t>(definition->frameCount) * sizeof(BMInfoHandle));
  return 0;
}

// Expands to the count, tag and kind accessors declared in the header for both kinds.
VXE_DEFINE_SPRITE_COMMON_ACCESSORS(SimpleSprite, SimpleSpriteDefinition, SimpleSpriteInstance,
                                   kSimpleSpriteDefinition, kSimpleSpriteInstance)

}  // namespace vxe
