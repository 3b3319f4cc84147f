#include "engine/scene/composite_sprite.h"

#include <cmath>
#include <cstring>

#include "engine/core/dictionary.h"
#include "engine/core/float_math.h"
#include "engine/core/memory.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/scene/sprite_common.h"
#include "engine/scene/volume.h"

namespace vxe {
namespace {

const bool kCompositeSpriteKindsRegistered = [] {
  ObjectKindOps definitionOps{};
  definitionOps.deleteObject = [](World* world, void* object) {
    return DeleteCompositeSpriteDefinition(world, static_cast<CompositeSpriteDefinition*>(object));
  };
  definitionOps.defaultInstance = [](void* object) -> void* {
    return static_cast<CompositeSpriteDefinition*>(object)->defaultInstance;
  };
  SetObjectKindOps(kCompositeSpriteDefinition, definitionOps);
  ObjectKindOps instanceOps{};
  instanceOps.deleteObject = [](World* world, void* object) {
    return DeleteCompositeSprite(world, static_cast<CompositeSpriteInstance*>(object));
  };
  SetObjectKindOps(kCompositeSpriteInstance, instanceOps);
  return true;
}();

bool IsPartKind(int32_t type) {
  return type == kNullObject || type == kSprite3DInstance || type == kParticleSpriteInstance;
}

bool IsCountedPart(const void* sprite) {
  const int32_t type = ObjectTypeOf(sprite);
  return type == kSprite3DInstance || type == kParticleSpriteInstance;
}

// One reference on every 3D or particle part, first to last; a part of another
// kind gives back the references taken so far and fails.
bool ReferenceParts(CompositePart* parts, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (IsPartKind(ObjectTypeOf(parts[i].sprite))) {
      if (IsCountedPart(parts[i].sprite)) _vxeIncrementRefCount(parts[i].sprite);
      continue;
    }
    for (int32_t j = 0; j < i; ++j) {
      if (IsCountedPart(parts[j].sprite)) _vxeDecrementRefCount(parts[j].sprite);
    }
    return false;
  }
  return true;
}

void ReleaseParts(World* world, CompositePart* parts, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (IsCountedPart(parts[i].sprite)) _vxeReleaseSprite(world, parts[i].sprite);
  }
}

CompositeSpriteInstance* CopyInstance(World* world, const CompositeSpriteInstance* source,
                                      void* volume) {
  CompositeSpriteDefinition* definition = source->definition;
  const int32_t count = definition->partCount;
  auto* instance = _vxeNew<CompositeSpriteInstance>();
  if (instance == nullptr) return nullptr;
  *instance = *source;
  instance->header.tag = nullptr;
  instance->header.flags = 0;
  instance->header.count = 0;
  instance->nextChangeTime = _vxeTimeAfter(GetWorldTime(world), instance->frameTime);
  instance->collisionVolume = nullptr;
  instance->parts =
      static_cast<CompositePart*>(_vxeCopyArray(source->parts, count, sizeof(CompositePart)));
  if (instance->parts == nullptr) {
    _vxeFree(instance);
    return nullptr;
  }
  instance->collisionVolume =
      DuplicateVolume(world, volume != nullptr ? volume : source->collisionVolume);
  if (instance->collisionVolume == nullptr || !ReferenceParts(instance->parts, count)) {
    if (instance->collisionVolume != nullptr) DeleteVolume(world, instance->collisionVolume);
    _vxeFree(instance->parts);
    _vxeFree(instance);
    return nullptr;
  }
  if (AddItemToList(world, instance) != 0) {
    for (int32_t i = 0; i < count; ++i) {
      if (IsCountedPart(instance->parts[i].sprite)) _vxeDecrementRefCount(instance->parts[i].sprite);
    }
    DeleteVolume(world, instance->collisionVolume);
    _vxeFree(instance->parts);
    _vxeFree(instance);
    return nullptr;
  }
  ++definition->header.count;
  return instance;
}

PartTransform* TransformAt(CompositeSpriteDefinition* definition, int32_t p, int32_t f) {
  if (p < 0 || p >= definition->partCount || f < 0 || f >= definition->frameCount) return nullptr;
  return &definition->transforms[static_cast<int64_t>(f) * definition->partCount + p];
}

}  // namespace

CompositeSpriteDefinition* DefineCompositeSprite(World* world, const char* tag, int32_t frameCount,
                                                 int32_t partCount, const PartTransform* transforms,
                                                 int32_t currentFrame, int32_t frameTime,
                                                 int32_t skipFrames, CompositePart* parts,
                                                 const float* centreOffset, void* collisionVolume,
                                                 float boundingRadius) {
  (void)kCompositeSpriteKindsRegistered;
  if (world == nullptr) return nullptr;
  bool found = false;
  void* existing = _vxeFindTagged(world, tag, &found);
  if (found) {
    return ObjectTypeOf(existing) == kCompositeSpriteDefinition
               ? static_cast<CompositeSpriteDefinition*>(existing)
               : nullptr;
  }
  if (frameCount < 1 || partCount < 0 || (partCount > 0 && parts == nullptr)) return nullptr;
  const int64_t transformCount = int64_t{frameCount} * partCount;
  if (transformCount > 0 && transforms == nullptr) return nullptr;
  // A frame outside the table would index past it.
  currentFrame = static_cast<int32_t>(((int64_t{currentFrame} % frameCount) + frameCount) % frameCount);

  auto* definition = _vxeNew<CompositeSpriteDefinition>();
  if (definition == nullptr) return nullptr;
  definition->header.type = kCompositeSpriteDefinition;
  definition->header.count = 1;
  definition->frameCount = frameCount;
  definition->partCount = partCount;
  definition->boundingRadius = boundingRadius;
  CompositeSpriteInstance* instance = nullptr;
  bool listed = false;
  bool entered = false;
  bool instanceListed = false;
  auto undo = [&]() -> CompositeSpriteDefinition* {
    if (instance != nullptr) {
      if (instanceListed) RemoveItemFromList(world, instance);
      _vxeFree(instance);
    }
    if (entered) RemoveEntryFromDictionary(world, definition->header.tag);
    if (listed) RemoveItemFromList(world, definition);
    _vxeFree(definition->transforms);
    _vxeFree(definition->header.tag);
    _vxeFree(definition);
    return nullptr;
  };
  if (tag != nullptr && (definition->header.tag = _vxeCopyString(tag)) == nullptr) return undo();
  definition->transforms =
      static_cast<PartTransform*>(_vxeCopyArray(transforms, transformCount, sizeof(PartTransform)));
  if (definition->transforms == nullptr) return undo();
  if (AddItemToList(world, definition) != 0) return undo();
  listed = true;
  if (tag != nullptr) {
    if (AddEntryToDictionary(world, definition) != 0) return undo();
    entered = true;
  }
  instance = _vxeNew<CompositeSpriteInstance>();
  if (instance == nullptr) return undo();
  instance->header.type = kCompositeSpriteInstance;
  instance->header.count = 1;
  instance->currentFrame = currentFrame;
  instance->frameTime = frameTime;
  instance->skipFrames = skipFrames;
  if (centreOffset != nullptr) std::memcpy(instance->centreOffset, centreOffset, 3 * sizeof(float));
  instance->definition = definition;
  if (AddItemToList(world, instance) != 0) return undo();
  instanceListed = true;
  // With no parts there is no array to take over; keep a block so that copies
  // and deletion need no special case.
  CompositePart* owned = partCount > 0 ? parts : static_cast<CompositePart*>(_vxeMalloc(0));
  if (owned == nullptr) return undo();
  for (int32_t i = 0; i < partCount; ++i) {
    if (parts[i].sprite == nullptr) parts[i].sprite = &_vxeNullObject;
  }
  if (!ReferenceParts(owned, partCount)) return undo();
  instance->parts = owned;
  instance->collisionVolume = collisionVolume != nullptr ? collisionVolume : &_vxeNullObject;
  definition->defaultInstance = instance;
  return definition;
}

int32_t DeleteCompositeSpriteDefinition(World* world, CompositeSpriteDefinition* definition) {
  if (world == nullptr || IsCompositeSpriteDefinition(definition) == 0) return kErrGeneral;
  CompositeSpriteInstance* instance = definition->defaultInstance;
  if (definition->header.count != 1 || instance->header.count != 1) {
    return kErrDefinitionHasInstances;
  }
  DeleteVolume(world, instance->collisionVolume);
  _vxeUntagObject(world, &instance->header);
  RemoveItemFromList(world, instance);
  ReleaseParts(world, instance->parts, definition->partCount);
  _vxeFree(instance->parts);
  _vxeFree(instance->header.tag);
  _vxeFree(instance);
  _vxeUntagObject(world, &definition->header);
  const int32_t result = RemoveItemFromList(world, definition);
  _vxeFree(definition->transforms);
  _vxeFree(definition->header.tag);
  _vxeFree(definition);
  return result;
}

CompositeSpriteInstance* CreateCompositeSprite(World* world, CompositeSpriteDefinition* definition,
                                               void* volume) {
  if (world == nullptr || IsCompositeSpriteDefinition(definition) == 0) return nullptr;
  return CopyInstance(world, definition->defaultInstance, volume);
}

CompositeSpriteInstance* DuplicateCompositeSprite(World* world, CompositeSpriteInstance* instance,
                                                  void* volume) {
  if (world == nullptr || IsCompositeSpriteInstance(instance) == 0) return nullptr;
  return CopyInstance(world, instance, volume);
}

int32_t DeleteCompositeSprite(World* world, CompositeSpriteInstance* instance) {
  if (world == nullptr || IsCompositeSpriteInstance(instance) == 0) return kErrGeneral;
  CompositeSpriteDefinition* definition = instance->definition;
  if (instance->header.count != 0 || definition->defaultInstance == instance) {
    return kErrInstanceInUse;
  }
  --definition->header.count;
  DeleteVolume(world, instance->collisionVolume);
  _vxeUntagObject(world, &instance->header);
  const int32_t result = RemoveItemFromList(world, instance);
  ReleaseParts(world, instance->parts, definition->partCount);
  _vxeFree(instance->parts);
  _vxeFree(instance->header.tag);
  _vxeFree(instance);
  return result;
}

int32_t SetCompositeSpritePart(CompositeSpriteInstance* instance, int32_t p, void* sprite) {
  if (p < 0 || p >= instance->definition->partCount) return kErrGeneral;
  if (sprite == nullptr) sprite = &_vxeNullObject;
  if (!IsPartKind(ObjectTypeOf(sprite))) return kErrWrongSpriteType;
  void* old = instance->parts[p].sprite;
  if (IsCountedPart(sprite)) _vxeIncrementRefCount(sprite);
  if (IsCountedPart(old)) _vxeDecrementRefCount(old);
  instance->parts[p].sprite = sprite;
  return 0;
}

void* GetCompositeSpritePart(CompositeSpriteInstance* instance, int32_t p) {
  if (p < 0 || p >= instance->definition->partCount) return &_vxeNullObject;
  return instance->parts[p].sprite;
}

int32_t SetCompositeSpritePartTransform(CompositeSpriteDefinition* definition, int32_t p,
                                        int32_t f, float scale, float heading, float pitch,
                                        float roll, const float* position) {
  PartTransform* transform = TransformAt(definition, p, f);
  // A zero scale has no inverse square: the painter would multiply by infinity.
  if (transform == nullptr || position == nullptr || scale == 0.0f || !std::isfinite(scale)) {
    return kErrGeneral;
  }
  float m[9];
  const int32_t built = vxeAnglesToMatrix(heading, pitch, roll, m);
  if (built != 1) return kErrGeneral;
  for (int i = 0; i < 9; ++i) transform->m[i] = m[i] * scale;
  std::memcpy(transform->position, position, 3 * sizeof(float));
  transform->inverseSquaredScale = 1.0f / (scale * scale);
  return built;
}

int32_t GetCompositeSpritePartTransform(CompositeSpriteDefinition* definition, int32_t p,
                                        int32_t f, float* scale, float* heading, float* pitch,
                                        float* roll, float* position) {
  const PartTransform* transform = TransformAt(definition, p, f);
  if (transform == nullptr) return kErrGeneral;
  const float s = vxeInvSqrt(transform->inverseSquaredScale);
  const float unscale = s * transform->inverseSquaredScale;
  float m[9];
  for (int i = 0; i < 9; ++i) m[i] = transform->m[i] * unscale;
  float h = 0.0f, pi = 0.0f, r = 0.0f;
  const int32_t converted = vxeMatrixToAngles(m, &h, &pi, &r);
  if (converted != 1) return kErrGeneral;
  *scale = s;
  *heading = h;
  *pitch = pi;
  *roll = r;
  std::memcpy(position, transform->position, 3 * sizeof(float));
  return converted;
}

int32_t SetCompositeSpriteCurrentFrame(CompositeSpriteInstance* instance, int32_t frame) {
  if (frame < 0 || frame >= instance->definition->frameCount) return kErrGeneral;
  instance->currentFrame = frame;
  return 0;
}

int32_t GetCompositeSpriteFrameCount(CompositeSpriteDefinition* definition) {
  return definition->frameCount;
}
int32_t GetCompositeSpritePartCount(CompositeSpriteDefinition* definition) {
  return definition->partCount;
}
float GetCompositeSpriteBoundingRadius(CompositeSpriteDefinition* definition) {
  return definition->boundingRadius;
}
CompositeSpriteInstance* GetCompositeSpriteDefaultInstance(CompositeSpriteDefinition* definition) {
  return definition->defaultInstance;
}
int32_t GetCompositeSpriteCurrentFrame(CompositeSpriteInstance* instance) {
  return instance->currentFrame;
}
int32_t GetCompositeSpriteFrameTime(CompositeSpriteInstance* instance) {
  return instance->frameTime;
}
int32_t SetCompositeSpriteFrameTime(CompositeSpriteInstance* instance, int32_t frameTime) {
  instance->frameTime = frameTime;
  return 0;
}
int32_t GetCompositeSpriteSkipFrames(CompositeSpriteInstance* instance) {
  return instance->skipFrames;
}
int32_t SetCompositeSpriteSkipFrames(CompositeSpriteInstance* instance, int32_t skipFrames) {
  instance->skipFrames = skipFrames;
  return 0;
}
CompositeSpriteDefinition* GetCompositeSpriteDefinition(CompositeSpriteInstance* instance) {
  return instance->definition;
}
int32_t GetCompositeSpriteCenterOffset(CompositeSpriteInstance* instance, float* offset) {
  std::memcpy(offset, instance->centreOffset, 3 * sizeof(float));
  return 0;
}
int32_t SetCompositeSpriteCenterOffset(CompositeSpriteInstance* instance, const float* offset) {
  std::memcpy(instance->centreOffset, offset, 3 * sizeof(float));
  return 0;
}
void* GetCompositeSpriteCollisionVolume(CompositeSpriteInstance* instance) {
  return instance->collisionVolume;
}
int32_t SetCompositeSpriteCollisionVolume(World* world, CompositeSpriteInstance* instance,
                                          void* volume) {
  void* copy = DuplicateVolume(world, volume);
  if (copy == nullptr) return kErrCopyOutOfMemory;
  DeleteVolume(world, instance->collisionVolume);
  instance->collisionVolume = copy;
  return 0;
}
int32_t GetCompositeSpriteCollisionVolumeType(CompositeSpriteInstance* instance) {
  return ObjectTypeOf(instance->collisionVolume);
}

VXE_DEFINE_SPRITE_COMMON_ACCESSORS(CompositeSprite, CompositeSpriteDefinition,
                                   CompositeSpriteInstance, kCompositeSpriteDefinition,
                                   kCompositeSpriteInstance)

}  // namespace vxe
