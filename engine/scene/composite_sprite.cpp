/*
 * Builds, copies and deletes composite sprite definitions and instances, and edits their per-frame
 * part transforms. DefineCompositeSprite creates the definition together with a default instance
 * and lists both in the world; if any step fails, an undo lambda reverses exactly the steps
 * already done. CreateCompositeSprite and DuplicateCompositeSprite both go through CopyInstance,
 * which clones the record, copies the parts array and takes a reference on each part sprite.
 * Deleting a definition deletes its default instance first. Each transform keeps the part's scale
 * folded into its matrix, and the getter recovers the scale from inverseSquaredScale.
 */
#include "engine/scene/composite_sprite.h"

#include <cmath>
#include <cstring>

#include "engine/core/engine_state.h"
#include "engine/core/float_math.h"
#include "engine/core/memory.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/scene/sprite_common.h"
#include "engine/scene/volume.h"

namespace vxe {

// Registered by the engine's start (engine.cpp).
void _vxeRegisterCompositeSpriteKinds() {
  // Ties the two kinds to their delete functions so that generic object code can delete either.
  _vxeRegisterDefinitionKinds<CompositeSpriteDefinition, DeleteCompositeSpriteDefinition,
                              DeleteCompositeSprite>(kCompositeSpriteDefinition,
                                                     kCompositeSpriteInstance);
}

namespace {

// Part p's sprite, for the frame sprite steps.
auto PartsOf(CompositePart* parts) {
  // The lambda captures the array pointer, so the frame-sprite helpers read sprites out of that
  // exact array by part index.
  return [parts](int32_t p) { return parts[p].sprite; };
}

// Releases the part sprites and frees the parts.
void ReleaseParts(World* world, CompositeSpriteInstance* instance) {
  // The sprites are released before the array is freed, because the release reads them through the
  // array.
  _vxeReleaseFrameSprites(world, instance->definition->partCount, PartsOf(instance->parts));
  _vxeFree(instance->parts);
}

CompositeSpriteInstance* CopyInstance(World* world, const CompositeSpriteInstance* source,
                                      void* volume) {
  const int32_t count = source->definition->partCount;
  auto* instance = _vxeCloneRecord(source);
  if (instance == nullptr) return nullptr;
  // A copy restarts its animation timing: its next frame change is one frame time after the
  // world's current time.
  instance->nextChangeTime = _vxeTimeAfter(GetWorldTime(world), instance->frameTime);
  // The part records are copied, but their sprite pointers are shared with the source, so the copy
  // must take its own references.
  instance->parts =
      static_cast<CompositePart*>(_vxeCopyArray(source->parts, count, sizeof(CompositePart)));
  if (instance->parts == nullptr) {
    // Only the clone exists at this point: nothing has been listed or referenced yet, so freeing
    // it is enough.
    _vxeFree(instance);
    return nullptr;
  }
  // The callbacks take references on the copied part sprites, drop them again, and free the copied
  // array.
  return _vxeFinishSpriteCopy(
      world, instance, volume, source->collisionVolume,
      [count](CompositeSpriteInstance* i) {
        return _vxeHoldFrameSprites(count, PartsOf(i->parts));
      },
      [count](CompositeSpriteInstance* i) { _vxeDropFrameSprites(count, PartsOf(i->parts)); },
      [](CompositeSpriteInstance* i) { _vxeFree(i->parts); });
}

PartTransform* TransformAt(CompositeSpriteDefinition* definition, int32_t p, int32_t f) {
  if (p < 0 || p >= definition->partCount || f < 0 || f >= definition->frameCount) return nullptr;
  // Frame-major order: with 4 parts, frame 2 part 1 is entry 2*4+1 = 9; the 64-bit product keeps a
  // large table from overflowing.
  return &definition->transforms[static_cast<int64_t>(f) * definition->partCount + p];
}

}  // namespace

CompositeSpriteDefinition* DefineCompositeSprite(World* world, const char* tag, int32_t frameCount,
                                                 int32_t partCount, const PartTransform* transforms,
                                                 int32_t currentFrame, int32_t frameTime,
                                                 int32_t skipFrames, CompositePart* parts,
                                                 const float* centreOffset, void* collisionVolume,
                                                 float boundingRadius) {
  if (world == nullptr) return nullptr;
  CompositeSpriteDefinition* existing = nullptr;
  // A taken tag ends the call before any argument is checked; the result is whatever _vxeTagTaken
  // stored in existing.
  if (_vxeTagTaken(world, tag, kCompositeSpriteDefinition, &existing)) return existing;
  // At least one frame is needed; a parts array is needed only when there are parts.
  if (frameCount < 1 || partCount < 0 || (partCount > 0 && parts == nullptr)) return nullptr;
  // Computed in 64 bits so that frame count times part count cannot overflow int32.
  const int64_t transformCount = int64_t{frameCount} * partCount;
  if (transformCount > 0 && transforms == nullptr) return nullptr;
  // A frame outside the table would index past it.
  currentFrame = _vxeWrapFrame(currentFrame, frameCount);

  auto* definition = _vxeNewRecord<CompositeSpriteDefinition>(kCompositeSpriteDefinition, 1);
  if (definition == nullptr) return nullptr;
  definition->frameCount = frameCount;
  definition->partCount = partCount;
  definition->boundingRadius = boundingRadius;
  CompositeSpriteInstance* instance = nullptr;
  bool listed = false;
  bool entered = false;
  bool instanceListed = false;
  // Works in reverse order of construction, and the flags make sure it undoes only the listing
  // steps that actually succeeded.
  auto undo = [&]() -> CompositeSpriteDefinition* {
    if (instance != nullptr) {
      if (instanceListed) RemoveItemFromList(world, instance);
      _vxeFree(instance);
    }
    _vxeUnlistDefinition(world, &definition->header, listed, entered);
    _vxeFree(definition->transforms);
    _vxeFreeRecord(&definition->header);
    return nullptr;
  };
  if (tag != nullptr && (definition->header.tag = _vxeCopyString(tag)) == nullptr) return undo();
  definition->transforms =
      static_cast<PartTransform*>(_vxeCopyArray(transforms, transformCount, sizeof(PartTransform)));
  if (definition->transforms == nullptr) return undo();
  // Listing and dictionary entry are reported as separate flags because either one can have
  // happened without the other.
  if (!_vxeListDefinition(world, &definition->header, &listed, &entered)) return undo();
  instance = _vxeNewDefaultSprite(kCompositeSpriteInstance, definition, centreOffset);
  if (instance == nullptr) return undo();
  instance->currentFrame = currentFrame;
  instance->frameTime = frameTime;
  instance->skipFrames = skipFrames;
  if (AddItemToList(world, instance) != 0) return undo();
  // Set only after the add succeeded, so that undo never removes an instance that was never
  // listed.
  instanceListed = true;
  // With no parts there is no array to take over; keep a block so that copies
  // and deletion need no special case.
  CompositePart* owned = partCount > 0 ? parts : static_cast<CompositePart*>(_vxeMalloc(0));
  if (owned == nullptr) return undo();
  for (int32_t i = 0; i < partCount; ++i) {
    // The caller's array is patched in place before any reference is taken, so a null entry never
    // reaches the hold step.
    if (parts[i].sprite == nullptr) parts[i].sprite = &_vxeNullObject;
  }
  // A part of the wrong kind fails here; instance->parts is still unset at this point, so undo
  // leaves the array with the caller.
  if (!_vxeHoldFrameSprites(partCount, PartsOf(owned))) return undo();
  instance->parts = owned;
  // The collision volume is adopted last, after every step that can fail, so a failure never takes
  // ownership of it.
  _vxeAdoptDefaultSprite(instance, collisionVolume);
  return definition;
}

int32_t DeleteCompositeSpriteDefinition(World* world, CompositeSpriteDefinition* definition) {
  if (const int32_t refused =
          _vxeRefuseDefinitionDelete(world, definition, IsCompositeSpriteDefinition)) {
    return refused;
  }
  // The default instance goes first, releasing its part sprites, then the definition with its
  // transform table.
  _vxeDeleteListedRecord(world, definition->defaultInstance,
                         [world](CompositeSpriteInstance* i) { ReleaseParts(world, i); });
  return _vxeDeleteListedRecord(world, definition,
                                [](CompositeSpriteDefinition* d) { _vxeFree(d->transforms); });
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
  return _vxeDeleteInstance(world, instance, IsCompositeSpriteInstance,
                            [world](CompositeSpriteInstance* i) { ReleaseParts(world, i); });
}

int32_t SetCompositeSpritePart(CompositeSpriteInstance* instance, int32_t p, void* sprite) {
  // The range is checked against the definition's part count; the instance itself is not checked
  // for null.
  if (p < 0 || p >= instance->definition->partCount) return kErrGeneral;
  return _vxeStoreFrameSprite(&instance->parts[p].sprite, sprite);
}

void* GetCompositeSpritePart(CompositeSpriteInstance* instance, int32_t p) {
  // Out of range gives the null object rather than a null pointer, so callers can always
  // dereference the result.
  if (p < 0 || p >= instance->definition->partCount) return &_vxeNullObject;
  return instance->parts[p].sprite;
}

int32_t SetCompositeSpritePartTransform(CompositeSpriteDefinition* definition, int32_t p, int32_t f,
                                        float scale, float heading, float pitch, float roll,
                                        const float* position) {
  if (VXE_NOT_STARTED()) return kErrGeneral;
  PartTransform* transform = TransformAt(definition, p, f);
  // A zero scale has no inverse square: the painter would multiply by infinity.
  if (transform == nullptr || position == nullptr || scale == 0.0f || !std::isfinite(scale)) {
    return kErrGeneral;
  }
  float m[9];
  const int32_t built = vxeAnglesToMatrix(heading, pitch, roll, m);
  // vxeAnglesToMatrix reports success as 1; nothing is stored unless it succeeds.
  if (built != 1) return kErrGeneral;
  // Scale 2 doubles every rotation element and stores 0.25 as the inverse squared scale.
  for (int i = 0; i < 9; ++i) transform->m[i] = m[i] * scale;
  std::memcpy(transform->position, position, 3 * sizeof(float));
  transform->inverseSquaredScale = 1.0f / (scale * scale);
  return built;
}

int32_t GetCompositeSpritePartTransform(CompositeSpriteDefinition* definition, int32_t p, int32_t f,
                                        float* scale, float* heading, float* pitch, float* roll,
                                        float* position) {
  if (VXE_NOT_STARTED()) return kErrGeneral;
  const PartTransform* transform = TransformAt(definition, p, f);
  if (transform == nullptr) return kErrGeneral;
  // From 0.25 this gives s = 2, and unscale = 2 * 0.25 = 0.5 = 1/s, which turns the matrix back
  // into a pure rotation.
  const float s = vxeInvSqrt(transform->inverseSquaredScale);
  const float unscale = s * transform->inverseSquaredScale;
  float m[9];
  for (int i = 0; i < 9; ++i) m[i] = transform->m[i] * unscale;
  float h = 0.0f, pi = 0.0f, r = 0.0f;
  const int32_t converted = vxeMatrixToAngles(m, &h, &pi, &r);
  // On failure the output arguments are left untouched.
  if (converted != 1) return kErrGeneral;
  *scale = s;
  *heading = h;
  *pitch = pi;
  *roll = r;
  std::memcpy(position, transform->position, 3 * sizeof(float));
  return converted;
}

int32_t GetCompositeSpritePartCount(CompositeSpriteDefinition* definition) {
  return definition->partCount;
}

VXE_DEFINE_SPRITE_PLACEMENT_ACCESSORS(CompositeSprite, CompositeSpriteDefinition,
                                      CompositeSpriteInstance)
VXE_DEFINE_SPRITE_VOLUME_SETTER(CompositeSprite, CompositeSpriteInstance)
VXE_DEFINE_SPRITE_ANIMATION_ACCESSORS(CompositeSprite, CompositeSpriteDefinition,
                                      CompositeSpriteInstance)
VXE_DEFINE_SPRITE_COMMON_ACCESSORS(CompositeSprite, CompositeSpriteDefinition,
                                   CompositeSpriteInstance, kCompositeSpriteDefinition,
                                   kCompositeSpriteInstance)

}  // namespace vxe
