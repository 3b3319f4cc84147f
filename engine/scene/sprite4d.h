// 4D sprites: flip-books of other sprites. The definition (kind 11) fixes the
// frame count; each instance (kind 12) holds its own list of frame sprites (3D
// sprite instances, particle sprite instances or the null object, referenced
// and not copied) and its animation state.
#pragma once

#include <cstdint>

#include "engine/core/object.h"

namespace vxe {

struct World;
struct Sprite4DInstance;

struct Sprite4DDefinition {
  ObjectHeader header;  // count: instances, the default instance included
  int32_t frameCount;
  float boundingRadius;
  Sprite4DInstance* defaultInstance;
};

struct Sprite4DInstance {
  ObjectHeader header;    // count: references
  void* collisionVolume;  // owned
  int32_t currentFrame;
  int32_t frameTime;        // milliseconds
  uint32_t nextChangeTime;  // world time
  int32_t skipFrames;
  void** frames;  // frame count entries of kind 10, 14 or 0; one reference held on 10 and 14
  float centreOffset[3];
  void* currentSprite;  // the frame sprite of the current frame
  Sprite4DDefinition* definition;
};

// Returns an existing object of the tag when it is a 4D sprite definition (null
// for another kind). Otherwise builds the definition and its default instance
// with a copy of `frames` (null entries become the null object) and one
// reference on every 3D or particle frame sprite. A frame of any other kind, or
// a failed step, gives null with nothing left behind.
Sprite4DDefinition* Define4DSprite(World* world, const char* tag, int32_t frameCount,
                                   int32_t currentFrame, int32_t frameTime, int32_t skipFrames,
                                   void* const* frames, const float* centreOffset,
                                   void* collisionVolume, float boundingRadius);
// kErrDefinitionHasInstances while in use; kErrWrongSpriteType when a frame of another kind was met
// (and skipped); else the list removal's result.
int32_t Delete4DSpriteDefinition(World* world, Sprite4DDefinition* definition);
Sprite4DInstance* Create4DSprite(World* world, Sprite4DDefinition* definition, void* volume);
Sprite4DInstance* Duplicate4DSprite(World* world, Sprite4DInstance* instance, void* volume);
int32_t Delete4DSprite(World* world, Sprite4DInstance* instance);

// Replaces frame i (null: the null object): kErrGeneral out of range, kErrWrongSpriteType for a
// sprite of a kind other than 0, 10 or 14 (nothing changes); the old frame
// sprite loses its reference without being deleted. 0.
int32_t Set4DSpriteFrame(Sprite4DInstance* instance, int32_t i, void* sprite);
// The same for the current frame's slot.
int32_t Set4DSpriteCurrentSprite(Sprite4DInstance* instance, void* sprite);
// Frame sprite i; the null object when i is out of range.
void* Get4DSpriteFrame(Sprite4DInstance* instance, int32_t i);
void* Get4DSpriteCurrentSprite(Sprite4DInstance* instance);
// kErrGeneral unless 0 <= frame < frame count.
int32_t Set4DSpriteCurrentFrame(Sprite4DInstance* instance, int32_t frame);

int32_t Get4DSpriteFrameCount(Sprite4DDefinition* definition);
float Get4DSpriteBoundingRadius(Sprite4DDefinition* definition);
Sprite4DInstance* Get4DSpriteDefaultInstance(Sprite4DDefinition* definition);
int32_t Get4DSpriteCurrentFrame(Sprite4DInstance* instance);
int32_t Get4DSpriteFrameTime(Sprite4DInstance* instance);
int32_t Set4DSpriteFrameTime(Sprite4DInstance* instance, int32_t frameTime);
int32_t Get4DSpriteSkipFrames(Sprite4DInstance* instance);
int32_t Set4DSpriteSkipFrames(Sprite4DInstance* instance, int32_t skipFrames);
Sprite4DDefinition* Get4DSpriteDefinition(Sprite4DInstance* instance);
int32_t Get4DSpriteCenterOffset(Sprite4DInstance* instance, float* offset);
int32_t Set4DSpriteCenterOffset(Sprite4DInstance* instance, const float* offset);
void* Get4DSpriteCollisionVolume(Sprite4DInstance* instance);
int32_t Set4DSpriteCollisionVolume(World* world, Sprite4DInstance* instance, void* volume);
int32_t Get4DSpriteCollisionVolumeType(Sprite4DInstance* instance);

// Common accessors of the sprite kinds.
int32_t Increment4DSpriteDefinitionCount(Sprite4DDefinition* definition);
int32_t Decrement4DSpriteDefinitionCount(Sprite4DDefinition* definition);
int32_t Get4DSpriteDefinitionCount(Sprite4DDefinition* definition);
int32_t Get4DSpriteDefinitionTagLength(Sprite4DDefinition* definition);
int32_t Get4DSpriteDefinitionTag(Sprite4DDefinition* definition, char* buffer);
int32_t Is4DSpriteDefinition(const void* definition);
int32_t Is4DSpriteDefinitionInDictionary(Sprite4DDefinition* definition);
int32_t Increment4DSpriteRefCount(Sprite4DInstance* instance);
int32_t Decrement4DSpriteRefCount(Sprite4DInstance* instance);
int32_t Get4DSpriteRefCount(Sprite4DInstance* instance);
int32_t Is4DSpriteInstance(const void* instance);
int32_t Is4DSpriteInDictionary(Sprite4DInstance* instance);
int32_t Get4DSpriteTagLength(Sprite4DInstance* instance);
int32_t Get4DSpriteTag(Sprite4DInstance* instance, char* buffer);
int32_t Set4DSpriteTag(World* world, Sprite4DInstance* instance, const char* tag);

// Registers the kind operations (object.h); called by vxeInit.
void _vxeRegister4DSpriteKinds();

}  // namespace vxe
