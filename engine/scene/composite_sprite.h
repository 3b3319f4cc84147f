// Composite sprites: rigid-part animations. The definition (kind 15) holds one
// transform per part for every animation frame; each instance (kind 16) holds
// its parts (3D or particle sprite instances, or the null object, referenced
// and not copied) and its animation state.
#pragma once

#include <cstdint>

#include "engine/core/geometry.h"
#include "engine/core/object.h"

namespace vxe {

struct World;
struct CompositeSpriteInstance;

// The placement of one part in one frame.
struct PartTransform {
  float m[9];  // rotation, row by row, every element times the part's scale
  float position[3];
  float inverseSquaredScale;  // 1 / (scale x scale)
};
static_assert(sizeof(PartTransform) == 52);

// One part: its sprite, then the painter's working fields, which copies carry
// along unread.
struct CompositePart {
  void* sprite;  // kind 10, 14 or the null object; one reference held on 10 and 14
  float worldMatrix[9];
  float worldPosition[3];
  float inverseMatrix[9];
  float inverseTranslation[3];
  float normalMatrix[9];
  Vector3* vertices;  // the part's first vertex in the actor's world-space list
  float depthKey;
  float distanceKey;
  CompositePart* before;  // sort links
  CompositePart* after;
  CompositePart* next;  // list link
};

struct CompositeSpriteDefinition {
  ObjectHeader header;  // count: instances, the default instance included
  int32_t frameCount;
  int32_t partCount;
  PartTransform* transforms;  // frame count x part count, frame-major, owned copy
  float boundingRadius;
  CompositeSpriteInstance* defaultInstance;
};

struct CompositeSpriteInstance {
  ObjectHeader header;    // count: references
  void* collisionVolume;  // owned
  int32_t currentFrame;
  int32_t frameTime;        // milliseconds
  uint32_t nextChangeTime;  // world time
  int32_t skipFrames;
  CompositePart* parts;  // part count records, owned
  float centreOffset[3];
  CompositeSpriteDefinition* definition;
};

// Returns an existing object of the tag when it is a composite sprite
// definition (null for another kind). Otherwise copies the transform table and
// takes over `parts` (null part sprites become the null object) with one
// reference on every 3D or particle part. A part of another kind, or a failed
// step, gives null with nothing taken over.
CompositeSpriteDefinition* DefineCompositeSprite(World* world, const char* tag, int32_t frameCount,
                                                 int32_t partCount, const PartTransform* transforms,
                                                 int32_t currentFrame, int32_t frameTime,
                                                 int32_t skipFrames, CompositePart* parts,
                                                 const float* centreOffset, void* collisionVolume,
                                                 float boundingRadius);
int32_t DeleteCompositeSpriteDefinition(World* world, CompositeSpriteDefinition* definition);
CompositeSpriteInstance* CreateCompositeSprite(World* world, CompositeSpriteDefinition* definition,
                                               void* volume);
CompositeSpriteInstance* DuplicateCompositeSprite(World* world, CompositeSpriteInstance* instance,
                                                  void* volume);
int32_t DeleteCompositeSprite(World* world, CompositeSpriteInstance* instance);

// Replaces part p (null: the null object): kErrGeneral out of range, kErrWrongSpriteType for a
// sprite of another kind than 0, 10 or 14 (nothing changes); the old part loses
// its reference without being deleted. 0.
int32_t SetCompositeSpritePart(CompositeSpriteInstance* instance, int32_t p, void* sprite);
// Part sprite p; the null object out of range.
void* GetCompositeSpritePart(CompositeSpriteInstance* instance, int32_t p);
// The transform of part p in frame f, for every instance: the rotation of the
// angles times scale, the position and 1 / scale^2. 1; kErrGeneral out of range or
// for a zero or non-finite scale.
int32_t SetCompositeSpritePartTransform(CompositeSpriteDefinition* definition, int32_t p, int32_t f,
                                        float scale, float heading, float pitch, float roll,
                                        const float* position);
// The inverse: scale, angles and position of part p in frame f. 1; kErrGeneral out
// of range or when the matrix gives no angles.
int32_t GetCompositeSpritePartTransform(CompositeSpriteDefinition* definition, int32_t p, int32_t f,
                                        float* scale, float* heading, float* pitch, float* roll,
                                        float* position);
int32_t SetCompositeSpriteCurrentFrame(CompositeSpriteInstance* instance, int32_t frame);

int32_t GetCompositeSpriteFrameCount(CompositeSpriteDefinition* definition);
int32_t GetCompositeSpritePartCount(CompositeSpriteDefinition* definition);
float GetCompositeSpriteBoundingRadius(CompositeSpriteDefinition* definition);
CompositeSpriteInstance* GetCompositeSpriteDefaultInstance(CompositeSpriteDefinition* definition);
int32_t GetCompositeSpriteCurrentFrame(CompositeSpriteInstance* instance);
int32_t GetCompositeSpriteFrameTime(CompositeSpriteInstance* instance);
int32_t SetCompositeSpriteFrameTime(CompositeSpriteInstance* instance, int32_t frameTime);
int32_t GetCompositeSpriteSkipFrames(CompositeSpriteInstance* instance);
int32_t SetCompositeSpriteSkipFrames(CompositeSpriteInstance* instance, int32_t skipFrames);
CompositeSpriteDefinition* GetCompositeSpriteDefinition(CompositeSpriteInstance* instance);
int32_t GetCompositeSpriteCenterOffset(CompositeSpriteInstance* instance, float* offset);
int32_t SetCompositeSpriteCenterOffset(CompositeSpriteInstance* instance, const float* offset);
void* GetCompositeSpriteCollisionVolume(CompositeSpriteInstance* instance);
int32_t SetCompositeSpriteCollisionVolume(World* world, CompositeSpriteInstance* instance,
                                          void* volume);
int32_t GetCompositeSpriteCollisionVolumeType(CompositeSpriteInstance* instance);

// Common accessors of the sprite kinds.
int32_t IncrementCompositeSpriteDefinitionCount(CompositeSpriteDefinition* definition);
int32_t DecrementCompositeSpriteDefinitionCount(CompositeSpriteDefinition* definition);
int32_t GetCompositeSpriteDefinitionCount(CompositeSpriteDefinition* definition);
int32_t GetCompositeSpriteDefinitionTagLength(CompositeSpriteDefinition* definition);
int32_t GetCompositeSpriteDefinitionTag(CompositeSpriteDefinition* definition, char* buffer);
int32_t IsCompositeSpriteDefinition(const void* definition);
int32_t IsCompositeSpriteDefinitionInDictionary(CompositeSpriteDefinition* definition);
int32_t IncrementCompositeSpriteRefCount(CompositeSpriteInstance* instance);
int32_t DecrementCompositeSpriteRefCount(CompositeSpriteInstance* instance);
int32_t GetCompositeSpriteRefCount(CompositeSpriteInstance* instance);
int32_t IsCompositeSpriteInstance(const void* instance);
int32_t IsCompositeSpriteInDictionary(CompositeSpriteInstance* instance);
int32_t GetCompositeSpriteTagLength(CompositeSpriteInstance* instance);
int32_t GetCompositeSpriteTag(CompositeSpriteInstance* instance, char* buffer);
int32_t SetCompositeSpriteTag(World* world, CompositeSpriteInstance* instance, const char* tag);

// Registers the kind operations (object.h); called by vxeInit.
void _vxeRegisterCompositeSpriteKinds();

}  // namespace vxe
