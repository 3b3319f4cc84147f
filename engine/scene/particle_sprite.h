// Particle sprites: clouds of points drawn as single pixels (or 2 x 2 blocks)
// in one or several palette colours. The definition (kind 13) holds the
// particle positions; each instance (kind 14) holds how they are drawn.
#pragma once

#include <cstdint>

#include "engine/core/geometry.h"
#include "engine/core/object.h"
#include "engine/scene/render_info.h"

namespace vxe {

struct World;
struct ParticleSpriteInstance;

struct ParticleSpriteDefinition {
  ObjectHeader header;  // count: instances, the default instance included
  int32_t particleCount;
  Vector3* positions;  // owned copy
  float boundingRadius;
  ParticleSpriteInstance* defaultInstance;
};

struct ParticleSpriteInstance {
  ObjectHeader header;    // count: references
  void* collisionVolume;  // owned
  RenderInfo renderInfo;  // method, lighting and (without pens) the colour of every particle
  uint8_t* pens;          // particle count bytes, owned, or null
  float centreOffset[3];
  int32_t largeDots;  // non-zero: 2 x 2 pixel blocks
  ParticleSpriteDefinition* definition;
};

// Returns an existing object of the tag when it is a particle sprite
// definition (null for another kind); otherwise copies the positions, the
// render info (kind set to 52, no texture reference taken) and the pens, and
// takes over the volume. Null, with nothing left behind, when a step fails.
ParticleSpriteDefinition* DefineParticleSprite(World* world, const char* tag, int32_t particleCount,
                                               const Vector3* positions,
                                               const RenderInfo* renderInfo, const uint8_t* pens,
                                               const float* centreOffset, int32_t largeDots,
                                               void* collisionVolume, float boundingRadius);
int32_t DeleteParticleSpriteDefinition(World* world, ParticleSpriteDefinition* definition);
ParticleSpriteInstance* CreateParticleSprite(World* world, ParticleSpriteDefinition* definition,
                                             void* volume);
ParticleSpriteInstance* DuplicateParticleSprite(World* world, ParticleSpriteInstance* instance,
                                                void* volume);
int32_t DeleteParticleSprite(World* world, ParticleSpriteInstance* instance);

// Copies particle count pens into the instance (allocated on first use; kErrGeneral
// when that fails); null frees them. 0.
int32_t SetParticleSpritePens(ParticleSpriteInstance* instance, const uint8_t* pens);
// kErrGeneral when the instance has no pens.
int32_t GetParticleSpritePens(ParticleSpriteInstance* instance, uint8_t* buffer);

ParticleSpriteInstance* GetParticleSpriteDefaultInstance(ParticleSpriteDefinition* definition);
int32_t GetParticleSpriteParticleCount(ParticleSpriteDefinition* definition);
float GetParticleSpriteBoundingRadius(ParticleSpriteDefinition* definition);
int32_t GetParticleSpritePositions(ParticleSpriteDefinition* definition, float* buffer);
ParticleSpriteDefinition* GetParticleSpriteDefinition(ParticleSpriteInstance* instance);
int32_t GetParticleSpriteCenterOffset(ParticleSpriteInstance* instance, float* offset);
int32_t SetParticleSpriteCenterOffset(ParticleSpriteInstance* instance, const float* offset);
uint32_t GetParticleSpriteRenderMethod(ParticleSpriteInstance* instance);
// SetParticleSpriteRenderMethod (engine/draw/render_context.h) with the
// context's user-method count.
int32_t _vxeSetParticleSpriteRenderMethod(ParticleSpriteInstance* instance, uint32_t method,
                                          uint32_t userMethodCount);
float GetParticleSpriteBrightness(ParticleSpriteInstance* instance);
int32_t SetParticleSpriteBrightness(ParticleSpriteInstance* instance, float brightness);
float GetParticleSpriteScaledAmbient(ParticleSpriteInstance* instance);
int32_t SetParticleSpriteScaledAmbient(ParticleSpriteInstance* instance, float scaledAmbient);
uint8_t GetParticleSpritePen(ParticleSpriteInstance* instance);
int32_t SetParticleSpritePen(ParticleSpriteInstance* instance, uint8_t pen);
int32_t GetParticleSpriteLargeDots(ParticleSpriteInstance* instance);
int32_t SetParticleSpriteLargeDots(ParticleSpriteInstance* instance, int32_t largeDots);
void* GetParticleSpriteCollisionVolume(ParticleSpriteInstance* instance);
// Copies the new volume first (kErrCopyOutOfMemory when that fails, nothing changed).
int32_t SetParticleSpriteCollisionVolume(World* world, ParticleSpriteInstance* instance,
                                         void* volume);
int32_t GetParticleSpriteCollisionVolumeType(ParticleSpriteInstance* instance);

// Common accessors of the sprite kinds.
int32_t IncrementParticleSpriteDefinitionCount(ParticleSpriteDefinition* definition);
int32_t DecrementParticleSpriteDefinitionCount(ParticleSpriteDefinition* definition);
int32_t GetParticleSpriteDefinitionCount(ParticleSpriteDefinition* definition);
int32_t GetParticleSpriteDefinitionTagLength(ParticleSpriteDefinition* definition);
int32_t GetParticleSpriteDefinitionTag(ParticleSpriteDefinition* definition, char* buffer);
int32_t IsParticleSpriteDefinition(const void* definition);
int32_t IsParticleSpriteDefinitionInDictionary(ParticleSpriteDefinition* definition);
int32_t IncrementParticleSpriteRefCount(ParticleSpriteInstance* instance);
int32_t DecrementParticleSpriteRefCount(ParticleSpriteInstance* instance);
int32_t GetParticleSpriteRefCount(ParticleSpriteInstance* instance);
int32_t IsParticleSpriteInstance(const void* instance);
int32_t IsParticleSpriteInDictionary(ParticleSpriteInstance* instance);
int32_t GetParticleSpriteTagLength(ParticleSpriteInstance* instance);
int32_t GetParticleSpriteTag(ParticleSpriteInstance* instance, char* buffer);
int32_t SetParticleSpriteTag(World* world, ParticleSpriteInstance* instance, const char* tag);

// Registers the kind operations (object.h); called by vxeInit.
void _vxeRegisterParticleSpriteKinds();

}  // namespace vxe
