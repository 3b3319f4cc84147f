#include "engine/scene/particle_sprite.h"

#include <cstring>

#include "engine/core/dictionary.h"
#include "engine/core/memory.h"
#include "engine/core/types.h"
#include "engine/scene/sprite_common.h"
#include "engine/scene/volume.h"

namespace vxe {
namespace {

const bool kParticleSpriteKindsRegistered = [] {
  ObjectKindOps definitionOps{};
  definitionOps.deleteObject = [](World* world, void* object) {
    return DeleteParticleSpriteDefinition(world, static_cast<ParticleSpriteDefinition*>(object));
  };
  definitionOps.defaultInstance = [](void* object) -> void* {
    return static_cast<ParticleSpriteDefinition*>(object)->defaultInstance;
  };
  SetObjectKindOps(kParticleSpriteDefinition, definitionOps);
  ObjectKindOps instanceOps{};
  instanceOps.deleteObject = [](World* world, void* object) {
    return DeleteParticleSprite(world, static_cast<ParticleSpriteInstance*>(object));
  };
  SetObjectKindOps(kParticleSpriteInstance, instanceOps);
  return true;
}();

ParticleSpriteInstance* CopyInstance(World* world, const ParticleSpriteInstance* source,
                                     void* volume) {
  ParticleSpriteDefinition* definition = source->definition;
  auto* instance = _vxeNew<ParticleSpriteInstance>();
  if (instance == nullptr) return nullptr;
  *instance = *source;
  instance->header.tag = nullptr;
  instance->header.flags = 0;
  instance->header.count = 0;
  instance->pens = nullptr;
  instance->collisionVolume = nullptr;
  if (source->pens != nullptr) {
    instance->pens = static_cast<uint8_t*>(_vxeCopyArray(source->pens, definition->particleCount, 1));
    if (instance->pens == nullptr) {
      _vxeFree(instance);
      return nullptr;
    }
  }
  instance->collisionVolume =
      DuplicateVolume(world, volume != nullptr ? volume : source->collisionVolume);
  if (instance->collisionVolume == nullptr || AddItemToList(world, instance) != 0) {
    if (instance->collisionVolume != nullptr) DeleteVolume(world, instance->collisionVolume);
    _vxeFree(instance->pens);
    _vxeFree(instance);
    return nullptr;
  }
  ++definition->header.count;
  return instance;
}

}  // namespace

ParticleSpriteDefinition* DefineParticleSprite(World* world, const char* tag,
                                               int32_t particleCount, const Vector3* positions,
                                               const RenderInfo* renderInfo, const uint8_t* pens,
                                               const float* centreOffset, int32_t largeDots,
                                               void* collisionVolume, float boundingRadius) {
  (void)kParticleSpriteKindsRegistered;
  if (world == nullptr) return nullptr;
  bool found = false;
  void* existing = _vxeFindTagged(world, tag, &found);
  if (found) {
    return ObjectTypeOf(existing) == kParticleSpriteDefinition
               ? static_cast<ParticleSpriteDefinition*>(existing)
               : nullptr;
  }
  if (particleCount < 0 || (particleCount > 0 && positions == nullptr)) return nullptr;

  auto* definition = _vxeNew<ParticleSpriteDefinition>();
  if (definition == nullptr) return nullptr;
  definition->header.type = kParticleSpriteDefinition;
  definition->header.count = 1;
  definition->particleCount = particleCount;
  definition->boundingRadius = boundingRadius;
  ParticleSpriteInstance* instance = nullptr;
  bool listed = false;
  bool entered = false;
  bool instanceListed = false;
  auto undo = [&]() -> ParticleSpriteDefinition* {
    if (instance != nullptr) {
      if (instanceListed) RemoveItemFromList(world, instance);
      _vxeFree(instance->pens);
      _vxeFree(instance);
    }
    if (entered) RemoveEntryFromDictionary(world, definition->header.tag);
    if (listed) RemoveItemFromList(world, definition);
    _vxeFree(definition->positions);
    _vxeFree(definition->header.tag);
    _vxeFree(definition);
    return nullptr;
  };
  if (tag != nullptr && (definition->header.tag = _vxeCopyString(tag)) == nullptr) return undo();
  definition->positions =
      static_cast<Vector3*>(_vxeCopyArray(positions, particleCount, sizeof(Vector3)));
  if (definition->positions == nullptr) return undo();
  if (AddItemToList(world, definition) != 0) return undo();
  listed = true;
  if (tag != nullptr) {
    if (AddEntryToDictionary(world, definition) != 0) return undo();
    entered = true;
  }
  instance = _vxeNew<ParticleSpriteInstance>();
  if (instance == nullptr) return undo();
  instance->header.type = kParticleSpriteInstance;
  instance->header.count = 1;
  if (renderInfo != nullptr) instance->renderInfo = *renderInfo;
  instance->renderInfo.type = kRenderInfo;
  // A cloud of points has no per-vertex texture coordinates; a pointer to the
  // caller's would only dangle once the caller frees them.
  instance->renderInfo.uvs = nullptr;
  if (pens != nullptr) {
    instance->pens = static_cast<uint8_t*>(_vxeCopyArray(pens, particleCount, 1));
    if (instance->pens == nullptr) return undo();
  }
  if (centreOffset != nullptr) std::memcpy(instance->centreOffset, centreOffset, 3 * sizeof(float));
  instance->largeDots = largeDots;
  instance->definition = definition;
  if (AddItemToList(world, instance) != 0) return undo();
  instanceListed = true;
  instance->collisionVolume = collisionVolume != nullptr ? collisionVolume : &_vxeNullObject;
  definition->defaultInstance = instance;
  return definition;
}

int32_t DeleteParticleSpriteDefinition(World* world, ParticleSpriteDefinition* definition) {
  if (world == nullptr || IsParticleSpriteDefinition(definition) == 0) return kErrGeneral;
  ParticleSpriteInstance* instance = definition->defaultInstance;
  if (definition->header.count != 1 || instance->header.count != 1) {
    return kErrDefinitionHasInstances;
  }
  DeleteVolume(world, instance->collisionVolume);
  _vxeUntagObject(world, &instance->header);
  RemoveItemFromList(world, instance);
  _vxeFree(instance->pens);
  _vxeFree(instance->header.tag);
  _vxeFree(instance);
  _vxeUntagObject(world, &definition->header);
  const int32_t result = RemoveItemFromList(world, definition);
  _vxeFree(definition->positions);
  _vxeFree(definition->header.tag);
  _vxeFree(definition);
  return result;
}

ParticleSpriteInstance* CreateParticleSprite(World* world, ParticleSpriteDefinition* definition,
                                             void* volume) {
  if (world == nullptr || IsParticleSpriteDefinition(definition) == 0) return nullptr;
  return CopyInstance(world, definition->defaultInstance, volume);
}

ParticleSpriteInstance* DuplicateParticleSprite(World* world, ParticleSpriteInstance* instance,
                                                void* volume) {
  if (world == nullptr || IsParticleSpriteInstance(instance) == 0) return nullptr;
  return CopyInstance(world, instance, volume);
}

int32_t DeleteParticleSprite(World* world, ParticleSpriteInstance* instance) {
  if (world == nullptr || IsParticleSpriteInstance(instance) == 0) return kErrGeneral;
  ParticleSpriteDefinition* definition = instance->definition;
  if (instance->header.count != 0 || definition->defaultInstance == instance) {
    return kErrInstanceInUse;
  }
  --definition->header.count;
  DeleteVolume(world, instance->collisionVolume);
  _vxeUntagObject(world, &instance->header);
  const int32_t result = RemoveItemFromList(world, instance);
  _vxeFree(instance->pens);
  _vxeFree(instance->header.tag);
  _vxeFree(instance);
  return result;
}

int32_t SetParticleSpritePens(ParticleSpriteInstance* instance, const uint8_t* pens) {
  if (IsParticleSpriteInstance(instance) == 0) return kErrGeneral;
  const int32_t count = instance->definition->particleCount;
  if (pens == nullptr) {
    _vxeFree(instance->pens);
    instance->pens = nullptr;
    return 0;
  }
  if (instance->pens == nullptr) {
    instance->pens = static_cast<uint8_t*>(_vxeMalloc(count));
    if (instance->pens == nullptr) return kErrGeneral;
  }
  if (count > 0) std::memcpy(instance->pens, pens, static_cast<size_t>(count));
  return 0;
}

int32_t GetParticleSpritePens(ParticleSpriteInstance* instance, uint8_t* buffer) {
  if (instance->pens == nullptr || buffer == nullptr) return kErrGeneral;
  const int32_t count = instance->definition->particleCount;
  if (count > 0) std::memcpy(buffer, instance->pens, static_cast<size_t>(count));
  return 0;
}

ParticleSpriteInstance* GetParticleSpriteDefaultInstance(ParticleSpriteDefinition* definition) {
  return definition->defaultInstance;
}
int32_t GetParticleSpriteParticleCount(ParticleSpriteDefinition* definition) {
  return definition->particleCount;
}
float GetParticleSpriteBoundingRadius(ParticleSpriteDefinition* definition) {
  return definition->boundingRadius;
}
int32_t GetParticleSpritePositions(ParticleSpriteDefinition* definition, float* buffer) {
  for (int32_t i = 0; i < definition->particleCount; ++i) {
    buffer[3 * i] = definition->positions[i].x;
    buffer[3 * i + 1] = definition->positions[i].y;
    buffer[3 * i + 2] = definition->positions[i].z;
  }
  return 0;
}
ParticleSpriteDefinition* GetParticleSpriteDefinition(ParticleSpriteInstance* instance) {
  return instance->definition;
}
int32_t GetParticleSpriteCenterOffset(ParticleSpriteInstance* instance, float* offset) {
  std::memcpy(offset, instance->centreOffset, 3 * sizeof(float));
  return 0;
}
int32_t SetParticleSpriteCenterOffset(ParticleSpriteInstance* instance, const float* offset) {
  std::memcpy(instance->centreOffset, offset, 3 * sizeof(float));
  return 0;
}
uint32_t GetParticleSpriteRenderMethod(ParticleSpriteInstance* instance) {
  return instance->renderInfo.renderMethod;
}
int32_t SetParticleSpriteRenderMethod(RenderContext* context, ParticleSpriteInstance* instance,
                                      uint32_t method) {
  if (_vxeCheckRenderMethod(context, method) != 0) return kErrGeneral;
  instance->renderInfo.renderMethod = method;
  return 0;
}
float GetParticleSpriteBrightness(ParticleSpriteInstance* instance) {
  return instance->renderInfo.brightness;
}
int32_t SetParticleSpriteBrightness(ParticleSpriteInstance* instance, float brightness) {
  instance->renderInfo.brightness = brightness;
  return 0;
}
float GetParticleSpriteScaledAmbient(ParticleSpriteInstance* instance) {
  return instance->renderInfo.scaledAmbient;
}
int32_t SetParticleSpriteScaledAmbient(ParticleSpriteInstance* instance, float scaledAmbient) {
  instance->renderInfo.scaledAmbient = scaledAmbient;
  return 0;
}
uint8_t GetParticleSpritePen(ParticleSpriteInstance* instance) {
  return static_cast<uint8_t>(instance->renderInfo.pen & 0xFFu);
}
int32_t SetParticleSpritePen(ParticleSpriteInstance* instance, uint8_t pen) {
  instance->renderInfo.pen = (instance->renderInfo.pen & ~0xFFu) | pen;
  return 0;
}
int32_t GetParticleSpriteLargeDots(ParticleSpriteInstance* instance) {
  return instance->largeDots;
}
int32_t SetParticleSpriteLargeDots(ParticleSpriteInstance* instance, int32_t largeDots) {
  instance->largeDots = largeDots;
  return 0;
}
void* GetParticleSpriteCollisionVolume(ParticleSpriteInstance* instance) {
  return instance->collisionVolume;
}
int32_t SetParticleSpriteCollisionVolume(World* world, ParticleSpriteInstance* instance,
                                         void* volume) {
  void* copy = DuplicateVolume(world, volume);
  if (copy == nullptr) return kErrCopyOutOfMemory;
  DeleteVolume(world, instance->collisionVolume);
  instance->collisionVolume = copy;
  return 0;
}
int32_t GetParticleSpriteCollisionVolumeType(ParticleSpriteInstance* instance) {
  return ObjectTypeOf(instance->collisionVolume);
}

VXE_DEFINE_SPRITE_COMMON_ACCESSORS(ParticleSprite, ParticleSpriteDefinition,
                                   ParticleSpriteInstance, kParticleSpriteDefinition,
                                   kParticleSpriteInstance)

}  // namespace vxe
