/*
 * Builds 2D sprite definitions from a caller's pitch, heading and frame table, and makes instances
 * from them. Define2DSprite checks the table and wraps the starting frame into range. It then
 * copies every heading's frame list into a scratch array before it touches anything the caller
 * owns. Only once the default instance is listed does it write the copies into the caller's table,
 * take a use on each bitmap and adopt the pitch array, so a failure leaves the table as given. New
 * instances are clones of the default or of another instance, with their next frame change timed
 * from the world clock. Deleting a definition gives back those bitmap uses and frees the adopted
 * table.
 */
#include "engine/scene/sprite2d.h"

#include <cstring>

#include "engine/core/memory.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/scene/sprite_common.h"
#include "engine/scene/volume.h"

namespace vxe {

// Registered by the engine's start (engine.cpp).
void _vxeRegister2DSpriteKinds() {
  // Registers the delete functions for the definition kind and the instance kind.
  _vxeRegisterDefinitionKinds<Sprite2DDefinition, Delete2DSpriteDefinition, Delete2DSprite>(
      kSprite2DDefinition, kSprite2DInstance);
}

namespace {

// The painter takes the first pitch and heading whose cap exceeds the viewing
// angle, else the last, and indexes the frames by the current frame: every
// level must have at least one entry and every frame must be a bitmap.
bool TableIsWellFormed(int32_t frameCount, int32_t pitchCount, const Sprite2DPitch* pitches,
                       int64_t* headingTotal) {
  // headingTotal sums the heading counts of all pitches and later sizes the scratch array of frame
  // copies. For example, pitches with 3 and 1 headings give 4.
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
  // Confirms that headingTotal pointers make a byte size _vxeArrayBytes accepts, before that array
  // is allocated.
  return _vxeArrayBytes(*headingTotal, sizeof(void*)) >= 0;
}

// The clone keeps the source's animation state. The empty lambda reflects that a 2D instance has
// no private arrays to free if _vxeFinishSpriteCopy fails.
Sprite2DInstance* CopyInstance(World* world, const Sprite2DInstance* source, void* volume) {
  auto* instance = _vxeCloneRecord(source);
  if (instance == nullptr) return nullptr;
  // The first frame change is due one frameTime after now. For example, world time 1000 and
  // frameTime 50 give 1050, computed by _vxeTimeAfter.
  instance->nextChangeTime = _vxeTimeAfter(GetWorldTime(world), instance->frameTime);
  return _vxeFinishSpriteCopy(world, instance, volume, source->collisionVolume,
                              [](Sprite2DInstance*) {});
}

}  // namespace

Sprite2DDefinition* Define2DSprite(World* world, const char* tag, int32_t frameCount,
                                   int32_t pitchCount, Sprite2DPitch* pitches, float width,
                                   float height, const RenderInfo* renderInfo, int32_t currentFrame,
                                   int32_t frameTime, int32_t skipFrames, const float* centreOffset,
                                   void* collisionVolume, float boundingRadius) {
  if (world == nullptr) return nullptr;
  Sprite2DDefinition* existing = nullptr;
  if (_vxeTagTaken(world, tag, kSprite2DDefinition, &existing)) return existing;
  int64_t headingTotal = 0;
  if (!TableIsWellFormed(frameCount, pitchCount, pitches, &headingTotal)) return nullptr;
  // A frame outside the animation would index past every frame list.
  currentFrame = _vxeWrapFrame(currentFrame, frameCount);

  // The count starts at 1 for the default instance, which the header counts among the instances.
  auto* definition = _vxeNewRecord<Sprite2DDefinition>(kSprite2DDefinition, 1);
  if (definition == nullptr) return nullptr;
  definition->frameCount = frameCount;
  definition->pitchCount = pitchCount;
  definition->width = width;
  definition->height = height;
  definition->boundingRadius = boundingRadius;
  // Declared before undo, so the lambda captures it by reference and sees the array once it is
  // allocated.
  BMInfoHandle** copies = nullptr;
  bool listed = false;
  bool entered = false;
  // Undo never touches the caller's pitches. It removes and frees a listed default instance, and
  // frees the frame copies and the scratch array.
  auto undo = [&]() -> Sprite2DDefinition* {
    if (Sprite2DInstance* instance = definition->defaultInstance) {
      RemoveItemFromList(world, instance);
      _vxeFree(instance);
    }
    if (copies != nullptr) {
      for (int64_t i = 0; i < headingTotal; ++i) _vxeFree(copies[i]);
      _vxeFree(copies);
    }
    _vxeUnlistDefinition(world, &definition->header, listed, entered);
    _vxeFreeRecord(&definition->header);
    return nullptr;
  };
  if (tag != nullptr && (definition->header.tag = _vxeCopyString(tag)) == nullptr) return undo();
  // Listing happens before the frame lists are copied, so a failed copy also has to unlist, which
  // undo does.
  if (!_vxeListDefinition(world, &definition->header, &listed, &entered)) return undo();
  // Copy every frame list before touching the caller's table, so that a
  // failure leaves the table as it was given.
  copies = _vxeNewArray<BMInfoHandle*>(headingTotal);
  if (copies == nullptr) return undo();
  int64_t next = 0;
  for (int32_t p = 0; p < pitchCount; ++p) {
    for (int32_t h = 0; h < pitches[p].headingCount; ++h) {
      copies[next] = static_cast<BMInfoHandle*>(
          _vxeCopyArray(pitches[p].headings[h].frames, frameCount, sizeof(BMInfoHandle)));
      // The post-increment sits inside the test, so the slot just written is the one checked.
      if (copies[next++] == nullptr) return undo();
    }
  }
  // The default instance receives the centre offset here. Its render and animation fields are
  // filled in below.
  auto* instance = _vxeNewDefaultSprite(kSprite2DInstance, definition, centreOffset);
  if (instance == nullptr) return undo();
  if (renderInfo != nullptr) instance->renderInfo = *renderInfo;
  // Whatever the caller passed, the type is forced to kRenderInfo and the texture and texture
  // coordinates are cleared. The painter later puts the current frame into the texture.
  instance->renderInfo.type = kRenderInfo;
  instance->renderInfo.texture = nullptr;
  instance->renderInfo.uvs = nullptr;
  instance->currentFrame = currentFrame;
  instance->frameTime = frameTime;
  instance->skipFrames = skipFrames;
  // A non-zero result from AddItemToList means failure. The unlisted instance is freed here before
  // the rest is unwound.
  if (AddItemToList(world, instance) != 0) {
    _vxeFree(instance);
    return undo();
  }
  // From here on nothing can fail, so the caller's table is modified below.
  _vxeAdoptDefaultSprite(instance, collisionVolume);

  // The walk follows the same pitch-then-heading order as the copy loop, so next lines up with the
  // copies it made.
  next = 0;
  for (int32_t p = 0; p < pitchCount; ++p) {
    for (int32_t h = 0; h < pitches[p].headingCount; ++h) {
      BMInfoHandle* frames = copies[next++];
      pitches[p].headings[h].frames = frames;
      // One use per frame handle. Delete2DSpriteDefinition gives back exactly these uses.
      for (int32_t f = 0; f < frameCount; ++f) _vxeIncrementBMInfoUse(frames[f]);
    }
  }
  // Only the scratch pointer array is freed. The copies now belong to the caller's heading
  // entries.
  _vxeFree(copies);
  definition->pitches = pitches;
  return definition;
}

int32_t Delete2DSpriteDefinition(World* world, Sprite2DDefinition* definition) {
  // A non-zero refusal code from the shared check is returned unchanged, and nothing is freed.
  if (const int32_t refused = _vxeRefuseDefinitionDelete(world, definition, Is2DSpriteDefinition)) {
    return refused;
  }
  // The default instance goes first, then the definition. The definition's lambda frees the owned
  // frame copies, heading arrays and pitch array, and drops the bitmap uses.
  _vxeDeleteListedRecord(world, definition->defaultInstance);
  _vxeDeleteListedRecord(world, definition, [](Sprite2DDefinition* d) {
    for (int32_t p = 0; p < d->pitchCount; ++p) {
      Sprite2DPitch& pitch = d->pitches[p];
      for (int32_t h = 0; h < pitch.headingCount; ++h) {
        BMInfoHandle* frames = pitch.headings[h].frames;
        for (int32_t f = 0; f < d->frameCount; ++f) _vxeDecrementBMInfoUse(frames[f]);
        _vxeFree(frames);
      }
      _vxeFree(pitch.headings);
    }
    _vxeFree(d->pitches);
  });
  return 0;
}

Sprite2DInstance* Create2DSprite(World* world, Sprite2DDefinition* definition, void* volume) {
  // The definition's kind is checked before its default instance is read.
  if (world == nullptr || Is2DSpriteDefinition(definition) == 0) return nullptr;
  return CopyInstance(world, definition->defaultInstance, volume);
}

Sprite2DInstance* Duplicate2DSprite(World* world, Sprite2DInstance* instance, void* volume) {
  // Duplicating copies the given instance's current frame and timing, not the default's.
  if (world == nullptr || Is2DSpriteInstance(instance) == 0) return nullptr;
  return CopyInstance(world, instance, volume);
}

int32_t Delete2DSprite(World* world, Sprite2DInstance* instance) {
  return _vxeDeleteInstance(world, instance, Is2DSpriteInstance);
}

int32_t Get2DSpritePitchCount(Sprite2DDefinition* definition) { return definition->pitchCount; }
float Get2DSpriteWidth(Sprite2DDefinition* definition) { return definition->width; }
float Get2DSpriteHeight(Sprite2DDefinition* definition) { return definition->height; }

namespace {

// Null when either index is out of range, so callers can fall back to their own default.
const Sprite2DHeading* HeadingAt(const Sprite2DDefinition* definition, int32_t p, int32_t h) {
  if (p < 0 || p >= definition->pitchCount) return nullptr;
  const Sprite2DPitch& pitch = definition->pitches[p];
  if (h < 0 || h >= pitch.headingCount) return nullptr;
  return &pitch.headings[h];
}

}  // namespace

// Out-of-range entries give 0.0 rather than an error code.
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
  // The buffer must hold frameCount handles. Every heading has exactly that many.
  std::memcpy(buffer, heading->frames,
              static_cast<size_t>(definition->frameCount) * sizeof(BMInfoHandle));
  return 0;
}

// Expands the placement, collision-volume, render-info, animation and common accessors shared by
// the sprite kinds.
VXE_DEFINE_SPRITE_PLACEMENT_ACCESSORS(2DSprite, Sprite2DDefinition, Sprite2DInstance)
VXE_DEFINE_SPRITE_VOLUME_SETTER(2DSprite, Sprite2DInstance)
VXE_DEFINE_SPRITE_RENDER_INFO_ACCESSORS(2DSprite, Sprite2DInstance)
VXE_DEFINE_SPRITE_ANIMATION_ACCESSORS(2DSprite, Sprite2DDefinition, Sprite2DInstance)
VXE_DEFINE_SPRITE_COMMON_ACCESSORS(2DSprite, Sprite2DDefinition, Sprite2DInstance,
                                   kSprite2DDefinition, kSprite2DInstance)

}  // namespace vxe
