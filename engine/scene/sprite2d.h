// 2D sprites: camera-facing pictures whose bitmap depends on the direction
// they are seen from and on time. The definition (kind 7) holds a table of
// pitch entries, each with heading entries, each with one animation of
// bitmaps; each instance (kind 8) holds the animation state and the render
// info through which it is drawn.
#pragma once

#include <cstdint>

#include "engine/core/object.h"
#include "engine/scene/bitmap_info.h"
#include "engine/scene/render_info.h"

namespace vxe {

struct World;
struct Sprite2DInstance;

struct Sprite2DHeading {
  float headingCap;      // 512ths of a turn
  BMInfoHandle* frames;  // frame count handles, owned (a copy of the caller's)
};

struct Sprite2DPitch {
  float pitchCap;  // 512ths of a turn
  int32_t headingCount;
  Sprite2DHeading* headings;  // owned
};

struct Sprite2DDefinition {
  ObjectHeader header;  // count: instances, the default instance included
  int32_t frameCount;   // the same for every pitch and heading
  int32_t pitchCount;
  Sprite2DPitch* pitches;  // owned (taken over)
  float width, height;     // half width and half height when drawn
  float boundingRadius;
  Sprite2DInstance* defaultInstance;
};

struct Sprite2DInstance {
  ObjectHeader header;    // count: references
  void* collisionVolume;  // owned
  RenderInfo renderInfo;  // texture: the frame being drawn, put there by the painter
  int32_t currentFrame;
  int32_t frameTime;        // milliseconds
  uint32_t nextChangeTime;  // world time
  int32_t skipFrames;
  float centreOffset[3];
  Sprite2DDefinition* definition;
};

// Returns an existing object of the tag when it is a 2D sprite definition (null
// for another kind). Otherwise takes over the pitch array and its heading
// arrays, replaces every heading's frame array by an owned copy and takes one
// use on every frame's bitmap; the default instance gets a copy of the render
// info (kind 52, no texture). Null, with nothing taken over, when a step fails
// or the table is malformed (no frame, pitch or heading, or a handle that is
// not a bitmap).
Sprite2DDefinition* Define2DSprite(World* world, const char* tag, int32_t frameCount,
                                   int32_t pitchCount, Sprite2DPitch* pitches, float width,
                                   float height, const RenderInfo* renderInfo, int32_t currentFrame,
                                   int32_t frameTime, int32_t skipFrames, const float* centreOffset,
                                   void* collisionVolume, float boundingRadius);
// kErrDefinitionHasInstances while other instances exist or the default is referenced; else 0.
int32_t Delete2DSpriteDefinition(World* world, Sprite2DDefinition* definition);
Sprite2DInstance* Create2DSprite(World* world, Sprite2DDefinition* definition, void* volume);
Sprite2DInstance* Duplicate2DSprite(World* world, Sprite2DInstance* instance, void* volume);
int32_t Delete2DSprite(World* world, Sprite2DInstance* instance);
// kErrGeneral unless 0 <= frame < frame count.
int32_t Set2DSpriteCurrentFrame(Sprite2DInstance* instance, int32_t frame);

int32_t Get2DSpriteFrameCount(Sprite2DDefinition* definition);
int32_t Get2DSpritePitchCount(Sprite2DDefinition* definition);
float Get2DSpriteWidth(Sprite2DDefinition* definition);
float Get2DSpriteHeight(Sprite2DDefinition* definition);
float Get2DSpriteBoundingRadius(Sprite2DDefinition* definition);
Sprite2DInstance* Get2DSpriteDefaultInstance(Sprite2DDefinition* definition);
// Pitch cap / heading count of pitch entry p (0.0 / 0 out of range).
float Get2DSpritePitch(Sprite2DDefinition* definition, int32_t p);
int32_t Get2DSpriteHeadingCount(Sprite2DDefinition* definition, int32_t p);
// Heading cap of entry h of pitch p (0.0 out of range).
float Get2DSpriteHeading(Sprite2DDefinition* definition, int32_t p, int32_t h);
// Copies the frame count handles of that entry; kErrGeneral out of range.
int32_t Get2DSpriteFrames(Sprite2DDefinition* definition, int32_t p, int32_t h,
                          BMInfoHandle* buffer);
int32_t Get2DSpriteCurrentFrame(Sprite2DInstance* instance);
int32_t Get2DSpriteFrameTime(Sprite2DInstance* instance);
int32_t Set2DSpriteFrameTime(Sprite2DInstance* instance, int32_t frameTime);
int32_t Get2DSpriteSkipFrames(Sprite2DInstance* instance);
int32_t Set2DSpriteSkipFrames(Sprite2DInstance* instance, int32_t skipFrames);
Sprite2DDefinition* Get2DSpriteDefinition(Sprite2DInstance* instance);
int32_t Get2DSpriteCenterOffset(Sprite2DInstance* instance, float* offset);
int32_t Set2DSpriteCenterOffset(Sprite2DInstance* instance, const float* offset);
uint32_t Get2DSpriteRenderMethod(Sprite2DInstance* instance);
// Set2DSpriteRenderMethod (engine/draw/render_context.h) with the context's
// user-method count.
int32_t _vxeSet2DSpriteRenderMethod(Sprite2DInstance* instance, uint32_t method,
                                    uint32_t userMethodCount);
float Get2DSpriteBrightness(Sprite2DInstance* instance);
int32_t Set2DSpriteBrightness(Sprite2DInstance* instance, float brightness);
float Get2DSpriteScaledAmbient(Sprite2DInstance* instance);
int32_t Set2DSpriteScaledAmbient(Sprite2DInstance* instance, float scaledAmbient);
uint8_t Get2DSpritePen(Sprite2DInstance* instance);
int32_t Set2DSpritePen(Sprite2DInstance* instance, uint8_t pen);
void* Get2DSpriteCollisionVolume(Sprite2DInstance* instance);
int32_t Set2DSpriteCollisionVolume(World* world, Sprite2DInstance* instance, void* volume);
int32_t Get2DSpriteCollisionVolumeType(Sprite2DInstance* instance);

// Common accessors of the sprite kinds.
int32_t Increment2DSpriteDefinitionCount(Sprite2DDefinition* definition);
int32_t Decrement2DSpriteDefinitionCount(Sprite2DDefinition* definition);
int32_t Get2DSpriteDefinitionCount(Sprite2DDefinition* definition);
int32_t Get2DSpriteDefinitionTagLength(Sprite2DDefinition* definition);
int32_t Get2DSpriteDefinitionTag(Sprite2DDefinition* definition, char* buffer);
int32_t Is2DSpriteDefinition(const void* definition);
int32_t Is2DSpriteDefinitionInDictionary(Sprite2DDefinition* definition);
int32_t Increment2DSpriteRefCount(Sprite2DInstance* instance);
int32_t Decrement2DSpriteRefCount(Sprite2DInstance* instance);
int32_t Get2DSpriteRefCount(Sprite2DInstance* instance);
int32_t Is2DSpriteInstance(const void* instance);
int32_t Is2DSpriteInDictionary(Sprite2DInstance* instance);
int32_t Get2DSpriteTagLength(Sprite2DInstance* instance);
int32_t Get2DSpriteTag(Sprite2DInstance* instance, char* buffer);
int32_t Set2DSpriteTag(World* world, Sprite2DInstance* instance, const char* tag);

// Registers the kind operations (object.h); called by vxeInit.
void _vxeRegister2DSpriteKinds();

}  // namespace vxe
