// Simple sprites: animated textures, a list of bitmaps shown one after the
// other at a fixed frame time. A definition (kind 5) holds the bitmaps and
// owns a default instance; instances (kind 6) hold the animation state. A
// simple sprite instance is the texture of every textured surface.
#pragma once

#include <cstdint>

#include "engine/core/object.h"
#include "engine/scene/bitmap_info.h"

namespace vxe {

struct World;
struct SimpleSpriteInstance;

struct SimpleSpriteDefinition {
  ObjectHeader header;  // count: instances, the default instance included
  int32_t frameCount;
  BMInfoHandle* bitmaps;  // frameCount handles, owned; one use held on each
  SimpleSpriteInstance* defaultInstance;
};

struct SimpleSpriteInstance {
  ObjectHeader header;         // count: references from render infos and 2D sprites
  BMInfoHandle currentBitmap;  // always bitmaps[currentFrame]
  int32_t currentFrame;
  int32_t frameTime;        // milliseconds
  uint32_t nextChangeTime;  // world time at which the next frame is due
  int32_t option;           // non-zero: skip frames to catch up
  SimpleSpriteDefinition* definition;
};

// Returns an existing object of the tag when it is a simple sprite definition
// (null for another kind); otherwise builds the definition and its default
// instance (the current frame brought into [0, frameCount)) and takes one use
// on every bitmap. Null, with nothing left behind, when a step fails or when
// the frame count is below 1 or a handle is not a bitmap.
SimpleSpriteDefinition* DefineSimpleSprite(World* world, const char* tag, int32_t frameCount,
                                           const BMInfoHandle* bitmaps, int32_t currentFrame,
                                           int32_t frameTime, int32_t option);
// kErrDefinitionHasInstances while other instances exist or the default instance is referenced.
int32_t DeleteSimpleSpriteDefinition(World* world, SimpleSpriteDefinition* definition);

SimpleSpriteInstance* CreateSimpleSprite(World* world, SimpleSpriteDefinition* definition);
SimpleSpriteInstance* DuplicateSimpleSprite(World* world, SimpleSpriteInstance* instance);
// kErrInstanceInUse while referenced (or for the default instance).
int32_t DeleteSimpleSprite(World* world, SimpleSpriteInstance* instance);

// The bitmap behind a texture: a bitmap itself or a simple sprite instance's
// current bitmap; null for anything else (no texture, another kind, a sprite
// without a bitmap).
BMInfo* TextureBitmapOf(const void* texture);

// Advances the instance's frame from the world time by the frame-advance
// rule and sets its current bitmap.
void _vxeAdvanceSimpleSprite(SimpleSpriteInstance* instance, uint32_t now);

// kErrGeneral unless 0 <= frame < frame count.
int32_t SetSimpleSpriteCurrentFrame(SimpleSpriteInstance* instance, int32_t frame);
int32_t GetSimpleSpriteCurrentFrame(SimpleSpriteInstance* instance);
BMInfoHandle GetSimpleSpriteCurrentBitmap(SimpleSpriteInstance* instance);
int32_t GetSimpleSpriteFrameTime(SimpleSpriteInstance* instance);
int32_t SetSimpleSpriteFrameTime(SimpleSpriteInstance* instance, int32_t frameTime);
int32_t GetSimpleSpriteOption(SimpleSpriteInstance* instance);
int32_t SetSimpleSpriteOption(SimpleSpriteInstance* instance, int32_t option);
SimpleSpriteDefinition* GetSimpleSpriteDefinition(SimpleSpriteInstance* instance);

int32_t GetSimpleSpriteFrameCount(SimpleSpriteDefinition* definition);
SimpleSpriteInstance* GetSimpleSpriteDefaultInstance(SimpleSpriteDefinition* definition);
// Copies the frame count x handles into the buffer; 0.
int32_t GetSimpleSpriteBitmaps(SimpleSpriteDefinition* definition, BMInfoHandle* buffer);

// Common accessors of the sprite kinds.
int32_t IncrementSimpleSpriteDefinitionCount(SimpleSpriteDefinition* definition);
int32_t DecrementSimpleSpriteDefinitionCount(SimpleSpriteDefinition* definition);
int32_t GetSimpleSpriteDefinitionCount(SimpleSpriteDefinition* definition);
int32_t GetSimpleSpriteDefinitionTagLength(SimpleSpriteDefinition* definition);
int32_t GetSimpleSpriteDefinitionTag(SimpleSpriteDefinition* definition, char* buffer);
int32_t IsSimpleSpriteDefinition(const void* definition);
int32_t IsSimpleSpriteDefinitionInDictionary(SimpleSpriteDefinition* definition);
int32_t IncrementSimpleSpriteRefCount(SimpleSpriteInstance* instance);
int32_t DecrementSimpleSpriteRefCount(SimpleSpriteInstance* instance);
int32_t GetSimpleSpriteRefCount(SimpleSpriteInstance* instance);
int32_t IsSimpleSpriteInstance(const void* instance);
int32_t IsSimpleSpriteInDictionary(SimpleSpriteInstance* instance);
int32_t GetSimpleSpriteTagLength(SimpleSpriteInstance* instance);
int32_t GetSimpleSpriteTag(SimpleSpriteInstance* instance, char* buffer);
// Replaces the tag; an instance that was in the dictionary is entered again
// under the new tag unless another object holds it. The dictionary's error
// when taking the old tag out fails, -1 when the copy fails (no tag is left),
// AddEntryToDictionary's result when entered again, else 0.
int32_t SetSimpleSpriteTag(World* world, SimpleSpriteInstance* instance, const char* tag);

// Registers the kind operations (object.h); called by vxeInit.
void _vxeRegisterSimpleSpriteKinds();

}  // namespace vxe
