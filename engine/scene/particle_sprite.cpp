/*
 * Creates, copies and deletes particle sprites and gives access to their pens. Defining builds the
 * definition with its own copy of the positions and a listed default instance carrying the render
 * info, pens and dot size. Creating copies that default instance and duplicating copies any
 * instance, both through CopyInstance, which deep-copies the pens. Deleting a definition, when not
 * refused, removes its default instance before the definition. The remaining accessors come from
 * the shared sprite macros.
 */
#include "engine/scene/particle_sprite.h"

#include <cstring>

#include "engine/core/memory.h"
#include "engine/core/types.h"
#include "engine/scene/sprite_common.h"
#include "engine/scene/volume.h"

namespace vxe {

// Registered by the engine's start (engine.cpp).
void _vxeRegisterParticleSpriteKinds() {
  // Ties both kinds to this record type and to their delete functions.
  _vxeRegisterDefinitionKinds<ParticleSpriteDefinition, DeleteParticleSpriteDefinition,
                              DeleteParticleSprite>(kParticleSpriteDefinition,
                                                    kParticleSpriteInstance);
}

namespace {

// The hook for this kind's own array, used by deletion and by the copy's finishing step.
void FreePens(ParticleSpriteInstance* instance) { _vxeFree(instance->pens); }

ParticleSpriteInstance* CopyInstance(World* world, const ParticleSpriteInstance* source,
                                     void* volume) {
  auto* instance = _vxeCloneRecord(source);
  if (instance == nullptr) return nullptr;
  // The clone still points at the source's pens; clearing it first keeps the copy from sharing or
  // freeing that buffer. The copy's size is the definition's particle count.
  instance->pens = nullptr;
  if (source->pens != nullptr) {
    instance->pens =
        static_cast<uint8_t*>(_vxeCopyArray(source->pens, source->definition->particleCount, 1));
    if (instance->pens == nullptr) {
      _vxeFree(instance);
      return nullptr;
    }
  }
  // Finishing gets the source's collision volume and FreePens for this copy's array.
  return _vxeFinishSpriteCopy(world, instance, volume, source->collisionVolume, FreePens);
}

}  // namespace

ParticleSpriteDefinition* DefineParticleSprite(World* world, const char* tag, int32_t particleCount,
                                               const Vector3* positions,
                                               const RenderInfo* renderInfo, const uint8_t* pens,
                                               const float* centreOffset, int32_t largeDots,
                                               void* collisionVolume, float boundingRadius) {
  if (world == nullptr) return nullptr;
  ParticleSpriteDefinition* existing = nullptr;
  // The tag check comes before the argument checks, so a taken tag returns its object even with
  // bad arguments; zero particles with null positions pass the check below.
  if (_vxeTagTaken(world, tag, kParticleSpriteDefinition, &existing)) return existing;
  if (particleCount < 0 || (particleCount > 0 && positions == nullptr)) return nullptr;

  auto* definition = _vxeNewRecord<ParticleSpriteDefinition>(kParticleSpriteDefinition, 1);
  if (definition == nullptr) return nullptr;
  definition->particleCount = particleCount;
  definition->boundingRadius = boundingRadius;
  ParticleSpriteInstance* instance = nullptr;
  bool listed = false;
  bool entered = false;
  bool instanceListed = false;
  // Undoes only what the flags show was done: the instance leaves the list only once it was added,
  // then its pens and record are freed, then the definition is unlisted as far as it got and freed
  // with its positions.
  auto undo = [&]() -> ParticleSpriteDefinition* {
    if (instance != nullptr) {
      if (instanceListed) RemoveItemFromList(world, instance);
      FreePens(instance);
      _vxeFree(instance);
    }
    _vxeUnlistDefinition(world, &definition->header, listed, entered);
    _vxeFree(definition->positions);
    _vxeFreeRecord(&definition->header);
    return nullptr;
  };
  if (tag != nullptr && (definition->header.tag = _vxeCopyString(tag)) == nullptr) return undo();
  definition->positions =
      static_cast<Vector3*>(_vxeCopyArray(positions, particleCount, sizeof(Vector3)));
  if (definition->positions == nullptr) return undo();
  if (!_vxeListDefinition(world, &definition->header, &listed, &entered)) return undo();
  instance = _vxeNewDefaultSprite(kParticleSpriteInstance, definition, centreOffset);
  if (instance == nullptr) return undo();
  if (renderInfo != nullptr) instance->renderInfo = *renderInfo;
  // The kind is forced whatever the caller's render info held.
  instance->renderInfo.type = kRenderInfo;
  // A cloud of points has no per-vertex texture coordinates; a pointer to the
  // caller's would only dangle once the caller frees them.
  instance->renderInfo.uvs = nullptr;
  if (pens != nullptr) {
    instance->pens = static_cast<uint8_t*>(_vxeCopyArray(pens, particleCount, 1));
    if (instance->pens == nullptr) return undo();
  }
  instance->largeDots = largeDots;
  // Nonzero means the instance could not be listed; no later step returns through undo.
  if (AddItemToList(world, instance) != 0) return undo();
  instanceListed = true;
  // The volume is adopted only after every failing step, so a failed define leaves it with the
  // caller.
  _vxeAdoptDefaultSprite(instance, collisionVolume);
  return definition;
}

int32_t DeleteParticleSpriteDefinition(World* world, ParticleSpriteDefinition* definition) {
  if (const int32_t refused =
          _vxeRefuseDefinitionDelete(world, definition, IsParticleSpriteDefinition)) {
    return refused;
  }
  // The default instance refers to the definition, so it goes first; the definition then frees its
  // positions.
  _vxeDeleteListedRecord(world, definition->defaultInstance, FreePens);
  return _vxeDeleteListedRecord(world, definition,
                                [](ParticleSpriteDefinition* d) { _vxeFree(d->positions); });
}

ParticleSpriteInstance* CreateParticleSprite(World* world, ParticleSpriteDefinition* definition,
                                             void* volume) {
  if (world == nullptr || IsParticleSpriteDefinition(definition) == 0) return nullptr;
  // The new instance starts with the default instance's render info, pens and dot size.
  return CopyInstance(world, definition->defaultInstance, volume);
}

ParticleSpriteInstance* DuplicateParticleSprite(World* world, ParticleSpriteInstance* instance,
                                                void* volume) {
  if (world == nullptr || IsParticleSpriteInstance(instance) == 0) return nullptr;
  return CopyInstance(world, instance, volume);
}

int32_t DeleteParticleSprite(World* world, ParticleSpriteInstance* instance) {
  return _vxeDeleteInstance(world, instance, IsParticleSpriteInstance, FreePens);
}

int32_t SetParticleSpritePens(ParticleSpriteInstance* instance, const uint8_t* pens) {
  if (IsParticleSpriteInstance(instance) == 0) return kErrGeneral;
  const int32_t count = instance->definition->particleCount;
  if (pens == nullptr) {
    _vxeFree(instance->pens);
    instance->pens = nullptr;
    return 0;
  }
  // An existing buffer is reused, sized for the particle count, so only the first set allocates; a
  // failed allocation leaves the instance without pens.
  if (instance->pens == nullptr) {
    instance->pens = static_cast<uint8_t*>(_vxeMalloc(count));
    if (instance->pens == nullptr) return kErrGeneral;
  }
  if (count > 0) std::memcpy(instance->pens, pens, static_cast<size_t>(count));
  return 0;
}

int32_t GetParticleSpritePens(ParticleSpriteInstance* instance, uint8_t* buffer) {
  // The buffer must hold particle count bytes.
  if (instance->pens == nullptr || buffer == nullptr) return kErrGeneral;
  const int32_t count = instance->definition->particleCount;
  if (count > 0) std::memcpy(buffer, instance->pens, static_cast<size_t>(count));
  return 0;
}

int32_t GetParticleSpriteParticleCount(ParticleSpriteDefinition* definition) {
  return definition->particleCount;
}
int32_t GetParticleSpritePositions(ParticleSpriteDefinition* definition, float* buffer) {
  _vxeCopyPoints(definition->positions, definition->particleCount, buffer);
  return 0;
}
int32_t GetParticleSpriteLargeDots(ParticleSpriteInstance* instance) { return instance->largeDots; }
int32_t SetParticleSpriteLargeDots(ParticleSpriteInstance* instance, int32_t largeDots) {
  instance->largeDots = largeDots;
  return 0;
}

// Expands into the remaining accessors declared in the header.
VXE_DEFINE_SPRITE_PLACEMENT_ACCESSORS(ParticleSprite, ParticleSpriteDefinition,
                                      ParticleSpriteInstance)
VXE_DEFINE_SPRITE_VOLUME_SETTER(ParticleSprite, ParticleSpriteInstance)
VXE_DEFINE_SPRITE_RENDER_INFO_ACCESSORS(ParticleSprite, ParticleSpriteInstance)
VXE_DEFINE_SPRITE_COMMON_ACCESSORS(ParticleSprite, ParticleSpriteDefinition, ParticleSpriteInstance,
                                   kParticleSpriteDefinition, kParticleSpriteInstance)

}  // namespace vxe
