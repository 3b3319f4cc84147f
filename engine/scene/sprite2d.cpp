#include "engine/scene/sprite2d.h"

#include <cstring>

#include "engine/core/dictionary.h"
#include "engine/core/memory.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/scene/sprite_common.h"
#include "engine/scene/volume.h"

namespace vxe {
namespace {

const bool kSprite2DKindsRegistered = [] {
  ObjectKindOps definitionOps{};
  definitionOps.deleteObject = [](World* world, void* object) {
    return Delete2DSpriteDefinition(world, static_cast<Sprite2DDefinition*>(object));
  };
  definitionOps.defaultInstance = [](void* object) -> void* {
    return static_cast<Sprite2DDefinition*>(object)->defaultInstance;
  };
  SetObjectKindOps(kSprite2DDefinition, definitionOps);
  ObjectKindOps instanceOps{};
  instanceOps.deleteObject = [](World* world, void* object) {
    return Delete2DSprite(world, static_cast<Sprite2DInstance*>(object));
  };
  SetObjectKindOps(kSprite2DInstance, instanceOps);
  return true;
}();

// The painter takes the first pitch and heading whose cap exceeds the viewing
// angle, else the last, and indexes the frames by the current frame: every
// level must have at least one entry and every frame must be a bitmap.
bool TableIsWellFormed(int32_t frameCount, int32_t pitchCount, const Sprite2DPitch* pitches,
                       int64_t* headingTotal) {
  if (frameCount < 1 || pitchCount < 1 || pitches == nullptr) return false;
  *headingTotal = 0;
  for (int32_t p = 0; p < pitchCount; ++p) {
    if (pitches[p].headingCount < 1 || pitches[p].headings == nullptr) return false;
    *headingTotal += pitches[p].headingCount;
    for (int32_t h = 0; h < pitches[p].headingCount; ++h) {
      const BMInfoHandle* frames = pitches[p].headings[h].frames;
      if (frames == nullptr) return false;
      for (int32_t f = 0; f < frameCount; ++f) {
        if (vxeIsBMInfo(frames[f]) != 0) return false;
      }
    }
  }
  return *headingTotal <= INT32_MAX / static_cast<int64_t>(sizeof(void*));
}

Sprite2DInstance* CopyInstance(World* world, const Sprite2DInstance* source, void* volume) {
  Sprite2DDefinition* definition = source->definition;
  auto* instance = _vxeNew<Sprite2DInstance>();
  if (instance == nullptr) return nullptr;
  *instance = *source;
  instance->header.tag = nullptr;
  instance->header.flags = 0;
  instance->header.count = 0;
  instance->nextChangeTime = _vxeTimeAfter(GetWorldTime(world), instance->frameTime);
  instance->collisionVolume =
      DuplicateVolume(world, volume != nullptr ? volume : source->collisionVolume);
  if (instance->collisionVolume == nullptr || AddItemToList(world, instance) != 0) {
    if (instance->collisionVolume != nullptr) DeleteVolume(world, instance->collisionVolume);
    _vxeFree(instance);
    return nullptr;
  }
  ++definition->header.count;
  return instance;
}

}  // namespace

Sprite2DDefinition* Define2DSprite(World* world, const char* tag, int32_t frameCount,
                                   int32_t pitchCount, Sprite2DPitch* pitches, float width,
                                   float height, const RenderInfo* renderInfo,
                                   int32_t currentFrame, int32_t frameTime, int32_t skipFrames,
                                   const float* centreOffset, void* collisionVolume,
                                   float boundingRadius) {
  (void)kSprite2DKindsRegistered;
  if (world == nullptr) return nullptr;
  bool found = false;
  void* existing = _vxeFindTagged(world, tag, &found);
  if (found) {
    return ObjectTypeOf(existing) == kSprite2DDefinition ? static_cast<Sprite2DDefinition*>(existing)
                                                         : nullptr;
  }
  int64_t headingTotal = 0;
  if (!TableIsWellFormed(frameCount, pitchCount, pitches, &headingTotal)) return nullptr;
  // A frame outside the animation would index past every frame list.
  currentFrame = static_cast<int32_t>(((int64_t{currentFrame} % frameCount) + frameCount) % frameCount);

  auto* definition = _vxeNew<Sprite2DDefinition>();
  if (definition == nullptr) return nullptr;
  definition->header.type = kSprite2DDefinition;
  definition->header.count = 1;
  definition->frameCount = frameCount;
  definition->pitchCount = pitchCount;
  definition->width = width;
  definition->height = height;
  definition->boundingRadius = boundingRadius;
  BMInfoHandle** copies = nullptr;
  bool listed = false;
  bool entered = false;
  auto undo = [&]() -> Sprite2DDefinition* {
    if (Sprite2DInstance* instance = definition->defaultInstance) {
      RemoveItemFromList(world, instance);
      _vxeFree(instance);
    }
    if (copies != nullptr) {
      for (int64_t i = 0; i < headingTotal; ++i) _vxeFree(copies[i]);
      _vxeFree(copies);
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
  // Copy every frame list before touching the caller's table, so that a
  // failure leaves the table as it was given.
  copies = static_cast<BMInfoHandle**>(_vxeMalloc(static_cast<int32_t>(headingTotal * sizeof(void*))));
  if (copies == nullptr) return undo();
  int64_t next = 0;
  for (int32_t p = 0; p < pitchCount; ++p) {
    for (int32_t h = 0; h < pitches[p].headingCount; ++h) {
      copies[next] = static_cast<BMInfoHandle*>(
          _vxeCopyArray(pitches[p].headings[h].frames, frameCount, sizeof(BMInfoHandle)));
      if (copies[next++] == nullptr) return undo();
    }
  }
  auto* instance = _vxeNew<Sprite2DInstance>();
  if (instance == nullptr) return undo();
  instance->header.type = kSprite2DInstance;
  instance->header.count = 1;
  if (renderInfo != nullptr) instance->renderInfo = *renderInfo;
  instance->renderInfo.type = kRenderInfo;
  instance->renderInfo.texture = nullptr;
  instance->renderInfo.uvs = nullptr;
  instance->currentFrame = currentFrame;
  instance->frameTime = frameTime;
  instance->skipFrames = skipFrames;
  if (centreOffset != nullptr) std::memcpy(instance->centreOffset, centreOffset, 3 * sizeof(float));
  instance->definition = definition;
  if (AddItemToList(world, instance) != 0) {
    _vxeFree(instance);
    return undo();
  }
  instance->collisionVolume = collisionVolume != nullptr ? collisionVolume : &_vxeNullObject;
  definition->defaultInstance = instance;

  next = 0;
  for (int32_t p = 0; p < pitchCount; ++p) {
    for (int32_t h = 0; h < pitches[p].headingCount; ++h) {
      BMInfoHandle* frames = copies[next++];
      pitches[p].headings[h].frames = frames;
      for (int32_t f = 0; f < frameCount; ++f) _vxeIncrementBMInfoUse(frames[f]);
    }
  }
  _vxeFree(copies);
  definition->pitches = pitches;
  return definition;
}

int32_t Delete2DSpriteDefinition(World* world, Sprite2DDefinition* definition) {
  if (world == nullptr || Is2DSpriteDefinition(definition) == 0) return kErrGeneral;
  Sprite2DInstance* instance = definition->defaultInstance;
  if (definition->header.count != 1 || instance->header.count != 1) {
    return kErrDefinitionHasInstances;
  }
  DeleteVolume(world, instance->collisionVolume);
  _vxeUntagObject(world, &instance->header);
  RemoveItemFromList(world, instance);
  _vxeFree(instance->header.tag);
  _vxeFree(instance);
  _vxeUntagObject(world, &definition->header);
  RemoveItemFromList(world, definition);
  for (int32_t p = 0; p < definition->pitchCount; ++p) {
    Sprite2DPitch& pitch = definition->pitches[p];
    for (int32_t h = 0; h < pitch.headingCount; ++h) {
      BMInfoHandle* frames = pitch.headings[h].frames;
      for (int32_t f = 0; f < definition->frameCount; ++f) _vxeDecrementBMInfoUse(frames[f]);
      _vxeFree(frames);
    }
    _vxeFree(pitch.headings);
  }
  _vxeFree(definition->pitches);
  _vxeFree(definition->header.tag);
  _vxeFree(definition);
  return 0;
}

Sprite2DInstance* Create2DSprite(World* world, Sprite2DDefinition* definition, void* volume) {
  if (world == nullptr || Is2DSpriteDefinition(definition) == 0) return nullptr;
  return CopyInstance(world, definition->defaultInstance, volume);
}

Sprite2DInstance* Duplicate2DSprite(World* world, Sprite2DInstance* instance, void* volume) {
  if (world == nullptr || Is2DSpriteInstance(instance) == 0) return nullptr;
  return CopyInstance(world, instance, volume);
}

int32_t Delete2DSprite(World* world, Sprite2DInstance* instance) {
  if (world == nullptr || Is2DSpriteInstance(instance) == 0) return kErrGeneral;
  Sprite2DDefinition* definition = instance->definition;
  if (instance->header.count != 0 || definition->defaultInstance == instance) {
    return kErrInstanceInUse;
  }
  --definition->header.count;
  DeleteVolume(world, instance->collisionVolume);
  _vxeUntagObject(world, &instance->header);
  const int32_t result = RemoveItemFromList(world, instance);
  _vxeFree(instance->header.tag);
  _vxeFree(instance);
  return result;
}

int32_t Set2DSpriteCurrentFrame(Sprite2DInstance* instance, int32_t frame) {
  if (frame < 0 || frame >= instance->definition->frameCount) return kErrGeneral;
  instance->currentFrame = frame;
  return 0;
}

int32_t Get2DSpriteFrameCount(Sprite2DDefinition* definition) { return definition->frameCount; }
int32_t Get2DSpritePitchCount(Sprite2DDefinition* definition) { return definition->pitchCount; }
float Get2DSpriteWidth(Sprite2DDefinition* definition) { return definition->width; }
float Get2DSpriteHeight(Sprite2DDefinition* definition) { return definition->height; }
float Get2DSpriteBoundingRadius(Sprite2DDefinition* definition) {
  return definition->boundingRadius;
}
Sprite2DInstance* Get2DSpriteDefaultInstance(Sprite2DDefinition* definition) {
  return definition->defaultInstance;
}

namespace {

const Sprite2DHeading* HeadingAt(const Sprite2DDefinition* definition, int32_t p, int32_t h) {
  if (p < 0 || p >= definition->pitchCount) return nullptr;
  const Sprite2DPitch& pitch = definition->pitches[p];
  if (h < 0 || h >= pitch.headingCount) return nullptr;
  return &pitch.headings[h];
}

}  // namespace

float Get2DSpritePitch(Sprite2DDefinition* definition, int32_t p) {
  if (p < 0 || p >= definition->pitchCount) return 0.0f;
  return definition->pitches[p].pitchCap;
}

int32_t Get2DSpriteHeadingCount(Sprite2DDefinition* definition, int32_t p) {
  if (p < 0 || p >= definition->pitchCount) return 0;
  return definition->pitches[p].headingCount;
}

float Get2DSpriteHeading(Sprite2DDefinition* definition, int32_t p, int32_t h) {
  const Sprite2DHeading* heading = HeadingAt(definition, p, h);
  return heading != nullptr ? heading->headingCap : 0.0f;
}

int32_t Get2DSpriteFrames(Sprite2DDefinition* definition, int32_t p, int32_t h,
                          BMInfoHandle* buffer) {
  const Sprite2DHeading* heading = HeadingAt(definition, p, h);
  if (heading == nullptr || buffer == nullptr) return kErrGeneral;
  std::memcpy(buffer, heading->frames,
              static_cast<size_t>(definition->frameCount) * sizeof(BMInfoHandle));
  return 0;
}

int32_t Get2DSpriteCurrentFrame(Sprite2DInstance* instance) { return instance->currentFrame; }
int32_t Get2DSpriteFrameTime(Sprite2DInstance* instance) { return instance->frameTime; }
int32_t Set2DSpriteFrameTime(Sprite2DInstance* instance, int32_t frameTime) {
  instance->frameTime = frameTime;
  return 0;
}
int32_t Get2DSpriteSkipFrames(Sprite2DInstance* instance) { return instance->skipFrames; }
int32_t Set2DSpriteSkipFrames(Sprite2DInstance* instance, int32_t skipFrames) {
  instance->skipFrames = skipFrames;
  return 0;
}
Sprite2DDefinition* Get2DSpriteDefinition(Sprite2DInstance* instance) {
  return instance->definition;
}
int32_t Get2DSpriteCenterOffset(Sprite2DInstance* instance, float* offset) {
  std::memcpy(offset, instance->centreOffset, 3 * sizeof(float));
  return 0;
}
int32_t Set2DSpriteCenterOffset(Sprite2DInstance* instance, const float* offset) {
  std::memcpy(instance->centreOffset, offset, 3 * sizeof(float));
  return 0;
}
uint32_t Get2DSpriteRenderMethod(Sprite2DInstance* instance) {
  return instance->renderInfo.renderMethod;
}
int32_t Set2DSpriteRenderMethod(RenderContext* context, Sprite2DInstance* instance,
                                uint32_t method) {
  if (_vxeCheckRenderMethod(context, method) != 0) return kErrGeneral;
  instance->renderInfo.renderMethod = method;
  return 0;
}
float Get2DSpriteBrightness(Sprite2DInstance* instance) { return instance->renderInfo.brightness; }
int32_t Set2DSpriteBrightness(Sprite2DInstance* instance, float brightness) {
  instance->renderInfo.brightness = brightness;
  return 0;
}
float Get2DSpriteScaledAmbient(Sprite2DInstance* instance) {
  return instance->renderInfo.scaledAmbient;
}
int32_t Set2DSpriteScaledAmbient(Sprite2DInstance* instance, float scaledAmbient) {
  instance->renderInfo.scaledAmbient = scaledAmbient;
  return 0;
}
uint8_t Get2DSpritePen(Sprite2DInstance* instance) {
  return static_cast<uint8_t>(instance->renderInfo.pen & 0xFFu);
}
int32_t Set2DSpritePen(Sprite2DInstance* instance, uint8_t pen) {
  instance->renderInfo.pen = (instance->renderInfo.pen & ~0xFFu) | pen;
  return 0;
}
void* Get2DSpriteCollisionVolume(Sprite2DInstance* instance) { return instance->collisionVolume; }
int32_t Set2DSpriteCollisionVolume(World* world, Sprite2DInstance* instance, void* volume) {
  void* copy = DuplicateVolume(world, volume);
  if (copy == nullptr) return kErrCopyOutOfMemory;
  DeleteVolume(world, instance->collisionVolume);
  instance->collisionVolume = copy;
  return 0;
}
int32_t Get2DSpriteCollisionVolumeType(Sprite2DInstance* instance) {
  return ObjectTypeOf(instance->collisionVolume);
}

VXE_DEFINE_SPRITE_COMMON_ACCESSORS(2DSprite, Sprite2DDefinition, Sprite2DInstance,
                                   kSprite2DDefinition, kSprite2DInstance)

}  // namespace vxe
