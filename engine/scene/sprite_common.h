// Steps shared by the scene's definition/instance kinds (sprites, collision
// shapes, tracks, lights): dictionary and tag handling of their records, the
// making, listing and deleting of definitions and instances, counted
// references on sprite instances, and the common accessors that every sprite
// kind offers under its own name.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/core/geometry.h"
#include "engine/core/memory.h"
#include "engine/core/object.h"
#include "engine/core/types.h"
#include "engine/scene/volume.h"

namespace vxe {

struct World;
struct RenderInfo;

// ---- Tags -------------------------------------------------------------------

// Takes the object out of the dictionary when it is entered there.
void _vxeUntagObject(World* world, ObjectHeader* head);
// Length of the tag, 0 without one.
int32_t _vxeHeadTagLength(const ObjectHeader* head);
// Copies the tag (an empty string without one) into the buffer; 0, or
// kErrGeneral for a null buffer.
int32_t _vxeCopyHeadTag(const ObjectHeader* head, char* buffer);
// Replaces the tag of a sprite record: an entered record is taken out under
// its old tag first (that error is returned unchanged when it fails); a failed
// copy leaves no tag and returns -1; an entered record is entered again when
// no object holds the new tag (AddEntryToDictionary's result), else 0.
int32_t _vxeReplaceSpriteTag(World* world, ObjectHeader* head, const char* tag);
// Replaces the tag of a polyhedron or sphere-list instance: the new tag is
// copied first (kErrGeneral when that fails, nothing changed); an entered
// record is taken out under its old tag and entered again under the new one
// when no object holds it; 0.
int32_t _vxeReplaceVolumeTag(World* world, ObjectHeader* head, const char* tag);
// The object of the tag and whether it exists: *found is set when the tag is
// in the dictionary.
void* _vxeFindTagged(World* world, const char* tag, bool* found);

// The look-up that opens every Define: true when the tag is taken, *existing
// then being the definition of that tag (kind `type`), or null when an object
// of another kind holds it.
template <typename Def>
bool _vxeTagTaken(World* world, const char* tag, int32_t type, Def** existing) {
  bool found = false;
  void* object = _vxeFindTagged(world, tag, &found);
  *existing = found && ObjectTypeOf(object) == type ? static_cast<Def*>(object) : nullptr;
  return found;
}

// ---- Records ----------------------------------------------------------------

// The instance record type of a definition record, and the other way round.
template <typename Def>
using _vxeInstanceOf = std::remove_pointer_t<decltype(Def::defaultInstance)>;
template <typename Inst>
using _vxeDefinitionOf = std::remove_pointer_t<decltype(Inst::definition)>;

// A new zero-filled record of kind `type` with that count; null when memory
// runs out.
template <typename T>
T* _vxeNewRecord(int32_t type, int32_t count) {
  auto* record = _vxeNew<T>();
  if (record != nullptr) {
    record->header.type = type;
    record->header.count = count;
  }
  return record;
}

// The record that Create and Duplicate start from: every field of the source,
// but no tag, flags or references. Null when memory runs out.
template <typename T>
T* _vxeCloneRecord(const T* source) {
  auto* copy = _vxeNew<T>();
  if (copy == nullptr) return nullptr;
  *copy = *source;
  copy->header.tag = nullptr;
  copy->header.flags = 0;
  copy->header.count = 0;
  return copy;
}

// Lists a new definition, then enters it in the dictionary when it has a tag,
// noting each step in *listed and *entered; false when a step fails.
bool _vxeListDefinition(World* world, ObjectHeader* head, bool* listed, bool* entered);
// Takes back what _vxeListDefinition did: the entry, then the slot.
void _vxeUnlistDefinition(World* world, ObjectHeader* head, bool listed, bool entered);
// Frees a record (never listed, or its listing taken back) and its tag.
void _vxeFreeRecord(ObjectHeader* head);

// Deletes a listed record: its collision volume when its kind has one, its
// dictionary entry and list slot, then what `release` frees of its own (it may
// release other objects), then its tag and the record. The list removal's
// result.
template <typename T, typename Release>
int32_t _vxeDeleteListedRecord(World* world, T* record, Release release) {
  if constexpr (requires(T * r) { r->collisionVolume; })
    DeleteVolume(world, record->collisionVolume);
  _vxeUntagObject(world, &record->header);
  const int32_t result = RemoveItemFromList(world, record);
  release(record);
  _vxeFreeRecord(&record->header);
  return result;
}
template <typename T>
int32_t _vxeDeleteListedRecord(World* world, T* record) {
  return _vxeDeleteListedRecord(world, record, [](T*) {});
}

// A definition stays while other instances exist or its default instance is
// referenced; an instance while it is referenced, and a default instance
// always (it goes with its definition).
template <typename Def>
bool _vxeDefinitionInUse(const Def* definition) {
  return definition->header.count != 1 || definition->defaultInstance->header.count != 1;
}
template <typename Inst>
bool _vxeInstanceInUse(const Inst* instance) {
  return instance->header.count != 0 || instance->definition->defaultInstance == instance;
}

// The refusals of a Delete<Kind>Definition: kErrGeneral for a null world or a
// record of another kind, kErrDefinitionHasInstances while in use; else 0.
template <typename Def>
int32_t _vxeRefuseDefinitionDelete(World* world, Def* definition,
                                   int32_t (*isDefinition)(const void*)) {
  if (world == nullptr || isDefinition(definition) == 0) return kErrGeneral;
  return _vxeDefinitionInUse(definition) ? kErrDefinitionHasInstances : 0;
}

// The Delete of an instance that is not the default one: kErrGeneral for a
// null world or a record of another kind, kErrInstanceInUse while in use;
// else the definition loses the instance, which is deleted as by
// _vxeDeleteListedRecord.
template <typename Inst, typename Release>
int32_t _vxeDeleteInstance(World* world, Inst* instance, int32_t (*isInstance)(const void*),
                           Release release) {
  if (world == nullptr || isInstance(instance) == 0) return kErrGeneral;
  if (_vxeInstanceInUse(instance)) return kErrInstanceInUse;
  --instance->definition->header.count;
  return _vxeDeleteListedRecord(world, instance, release);
}
template <typename Inst>
int32_t _vxeDeleteInstance(World* world, Inst* instance, int32_t (*isInstance)(const void*)) {
  return _vxeDeleteInstance(world, instance, isInstance, [](Inst*) {});
}

// Registers the operations of a definition kind (its Delete and its default
// instance) and of its instance kind (its Delete) with the object model.
template <typename Def, int32_t (*DeleteDefinition)(World*, Def*),
          int32_t (*DeleteInstance)(World*, _vxeInstanceOf<Def>*)>
bool _vxeRegisterDefinitionKinds(int32_t definitionType, int32_t instanceType) {
  ObjectKindOps definitionOps{};
  definitionOps.deleteObject = [](World* world, void* object) {
    return DeleteDefinition(world, static_cast<Def*>(object));
  };
  definitionOps.defaultInstance = [](void* object) -> void* {
    return static_cast<Def*>(object)->defaultInstance;
  };
  SetObjectKindOps(definitionType, definitionOps);
  ObjectKindOps instanceOps{};
  instanceOps.deleteObject = [](World* world, void* object) {
    return DeleteInstance(world, static_cast<_vxeInstanceOf<Def>*>(object));
  };
  SetObjectKindOps(instanceType, instanceOps);
  return true;
}

// ---- Sprite instances ---------------------------------------------------------

// A new default instance of a sprite definition: count 1, the centre offset
// (zero without one) and its definition; not listed yet. Null when memory runs
// out.
template <typename Def>
_vxeInstanceOf<Def>* _vxeNewDefaultSprite(int32_t type, Def* definition,
                                          const float* centreOffset) {
  auto* instance = _vxeNewRecord<_vxeInstanceOf<Def>>(type, 1);
  if (instance == nullptr) return nullptr;
  if (centreOffset != nullptr) std::memcpy(instance->centreOffset, centreOffset, 3 * sizeof(float));
  instance->definition = definition;
  return instance;
}

// The last step of a sprite Define: the default instance takes the volume over
// (the null object for none) and becomes its definition's.
template <typename Inst>
void _vxeAdoptDefaultSprite(Inst* instance, void* collisionVolume) {
  instance->collisionVolume = collisionVolume != nullptr ? collisionVolume : &_vxeNullObject;
  instance->definition->defaultInstance = instance;
}

// The last steps of Create and Duplicate for a sprite instance copied from a
// source: its own copy of the collision volume (`volume` when given, else
// `sourceVolume`), `hold` taking what the copy references (false refuses), the
// list slot and one count on the definition. A failed step undoes those
// before it (`drop` gives back what `hold` took) and frees, through `freeOwn`,
// the arrays the copy owns, then the record; null.
template <typename Inst, typename Hold, typename Drop, typename FreeOwn>
Inst* _vxeFinishSpriteCopy(World* world, Inst* instance, void* volume, void* sourceVolume,
                           Hold hold, Drop drop, FreeOwn freeOwn) {
  instance->collisionVolume = DuplicateVolume(world, volume != nullptr ? volume : sourceVolume);
  if (instance->collisionVolume == nullptr || !hold(instance)) {
    if (instance->collisionVolume != nullptr) DeleteVolume(world, instance->collisionVolume);
    freeOwn(instance);
    _vxeFree(instance);
    return nullptr;
  }
  if (AddItemToList(world, instance) != 0) {
    drop(instance);
    DeleteVolume(world, instance->collisionVolume);
    freeOwn(instance);
    _vxeFree(instance);
    return nullptr;
  }
  ++instance->definition->header.count;
  return instance;
}
template <typename Inst, typename FreeOwn>
Inst* _vxeFinishSpriteCopy(World* world, Inst* instance, void* volume, void* sourceVolume,
                           FreeOwn freeOwn) {
  return _vxeFinishSpriteCopy(
      world, instance, volume, sourceVolume, [](Inst*) { return true; }, [](Inst*) {}, freeOwn);
}

// Replaces an instance's collision volume by a copy of `volume`, made first:
// kErrCopyOutOfMemory when that fails, nothing changed; else 0.
int32_t _vxeReplaceCollisionVolume(World* world, void** slot, void* volume);

// ---- References on sprite instances -------------------------------------------

// Adds or drops one reference on a sprite instance of kind 10, 12, 14 or 18
// (others are left alone). Release only counts down; it never deletes.
bool _vxeIsNodeSpriteKind(int32_t type);
void _vxeReferenceSprite(void* sprite);
void _vxeUnreferenceSprite(void* sprite);
// Drops one reference and deletes the instance through its kind's delete
// function once nothing references it any more (a default instance stays).
void _vxeReleaseSprite(World* world, void* sprite);

// Texture references of render infos (simple sprite instances only).
void _vxeReferenceTexture(void* texture);
// Drops one reference and asks for the simple sprite to be deleted, which
// happens only when nothing references it and it is not a default instance.
void _vxeReleaseTexture(World* world, void* texture);

// ---- Frame sprites (4D sprite frames, composite sprite parts) -----------------

// The kinds a frame may hold: the null object, 3D and particle sprite
// instances; the last two carry one reference per frame that holds them.
bool _vxeIsFrameSpriteKind(int32_t type);
bool _vxeIsCountedFrameSprite(const void* sprite);

// Gives back one reference on every counted sprite of the first `count`
// frames (`sprite(i)` is frame i's sprite).
template <typename SpriteAt>
void _vxeDropFrameSprites(int32_t count, SpriteAt sprite) {
  for (int32_t i = 0; i < count; ++i) {
    if (_vxeIsCountedFrameSprite(sprite(i))) _vxeDecrementRefCount(sprite(i));
  }
}
// Takes one reference on every counted sprite of `count` frames; a sprite of
// another kind gives back the references taken and fails.
template <typename SpriteAt>
bool _vxeHoldFrameSprites(int32_t count, SpriteAt sprite) {
  for (int32_t i = 0; i < count; ++i) {
    if (!_vxeIsFrameSpriteKind(ObjectTypeOf(sprite(i)))) {
      _vxeDropFrameSprites(i, sprite);
      return false;
    }
    if (_vxeIsCountedFrameSprite(sprite(i))) _vxeIncrementRefCount(sprite(i));
  }
  return true;
}
// Releases every counted frame sprite, deleting those that nothing references
// any more. kErrWrongSpriteType when a frame of another kind was met (and
// skipped), else 0.
template <typename SpriteAt>
int32_t _vxeReleaseFrameSprites(World* world, int32_t count, SpriteAt sprite) {
  int32_t result = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (_vxeIsCountedFrameSprite(sprite(i))) {
      _vxeReleaseSprite(world, sprite(i));
    } else if (ObjectTypeOf(sprite(i)) != kNullObject) {
      result = kErrWrongSpriteType;
    }
  }
  return result;
}
// Stores a sprite in a frame (null: the null object), moving one reference
// from the old sprite (not deleted) to the new one; kErrWrongSpriteType for a
// sprite of another kind, nothing changed; else 0.
int32_t _vxeStoreFrameSprite(void** frame, void* sprite);

// ---- Collision shapes (polyhedra, sphere lists) -------------------------------
// A shape instance is a scale over its definition; the definition counts its
// instances, the default one included, and owns its default instance.

// A new listed instance of the shape; null when a step fails (nothing left).
template <typename Def>
_vxeInstanceOf<Def>* _vxeNewShapeInstance(World* world, Def* definition, float scaleFactor,
                                          int32_t type) {
  auto* instance = _vxeNewRecord<_vxeInstanceOf<Def>>(type, 0);
  if (instance == nullptr) return nullptr;
  instance->scaleFactor = scaleFactor;
  instance->definition = definition;
  if (AddItemToList(world, instance) != 0) {
    _vxeFree(instance);
    return nullptr;
  }
  return instance;
}

// CreatePolyhedron / CreateSphereList: an instance at the default instance's
// scale, counted on the definition; null for a null world, another kind or a
// failed step.
template <typename Def>
_vxeInstanceOf<Def>* _vxeCreateShape(World* world, Def* definition, int32_t definitionType,
                                     int32_t instanceType) {
  if (world == nullptr || ObjectTypeOf(definition) != definitionType ||
      definition->defaultInstance == nullptr) {
    return nullptr;
  }
  auto* instance = _vxeNewShapeInstance(world, definition, definition->defaultInstance->scaleFactor,
                                        instanceType);
  if (instance != nullptr) ++definition->header.count;
  return instance;
}

// DuplicatePolyhedron / DuplicateSphereList: the same at the source's scale.
template <typename Inst>
Inst* _vxeDuplicateShape(World* world, Inst* instance, int32_t instanceType) {
  if (world == nullptr || ObjectTypeOf(instance) != instanceType ||
      instance->definition == nullptr) {
    return nullptr;
  }
  Inst* copy =
      _vxeNewShapeInstance(world, instance->definition, instance->scaleFactor, instanceType);
  if (copy != nullptr) ++instance->definition->header.count;
  return copy;
}

// DeletePolyhedron / DeleteSphereList: the list removal's result;
// kErrInstanceInUse for a default instance (freeing it would leave its
// definition pointing at freed memory), kErrGeneral for a null world or a
// record of another kind.
template <typename Inst>
int32_t _vxeDeleteShape(World* world, Inst* instance, int32_t instanceType) {
  if (world == nullptr || ObjectTypeOf(instance) != instanceType) return kErrGeneral;
  auto* definition = instance->definition;
  if (definition != nullptr && definition->defaultInstance == instance) return kErrInstanceInUse;
  if (definition != nullptr) --definition->header.count;
  return _vxeDeleteListedRecord(world, instance);
}

// Delete<Shape>Definition: kErrGeneral for a null world, another kind or while
// instances exist; else the default instance goes, then `release` frees the
// shape's arrays, then the definition; the list removal's result.
template <typename Def, typename Release>
int32_t _vxeDeleteShapeDefinition(World* world, Def* definition, int32_t definitionType,
                                  Release release) {
  if (world == nullptr || ObjectTypeOf(definition) != definitionType) return kErrGeneral;
  if (definition->header.count != 1) return kErrGeneral;
  if (definition->defaultInstance != nullptr) {
    _vxeDeleteListedRecord(world, definition->defaultInstance);
  }
  release(definition);
  return _vxeDeleteListedRecord(world, definition);
}

// Registers a shape's kinds with the object model and its instances as
// listed collision volumes; the engine's start calls it once for each shape
// (its list of registrations), before any world can hold a shape.
template <typename Def, int32_t (*DeleteDefinition)(World*, Def*),
          int32_t (*DeleteInstance)(World*, _vxeInstanceOf<Def>*),
          _vxeInstanceOf<Def>* (*DuplicateInstance)(World*, _vxeInstanceOf<Def>*)>
void _vxeRegisterShapeKinds(int32_t definitionType, int32_t instanceType) {
  using Inst = _vxeInstanceOf<Def>;
  _vxeRegisterDefinitionKinds<Def, DeleteDefinition, DeleteInstance>(definitionType, instanceType);
  ListedVolumeOps volumeOps{};
  volumeOps.duplicate = [](World* world, void* instance) -> void* {
    return DuplicateInstance(world, static_cast<Inst*>(instance));
  };
  volumeOps.remove = [](World* world, void* instance) {
    return DeleteInstance(world, static_cast<Inst*>(instance));
  };
  volumeOps.radius = [](const void* instance) {
    const auto* shape = static_cast<const Inst*>(instance);
    return shape->definition != nullptr ? shape->definition->boundingRadius * shape->scaleFactor
                                        : 0.0f;
  };
  _vxeRegisterListedVolumeOps(instanceType, volumeOps);
}

// ---- Arrays and times -----------------------------------------------------------

// Copies `count` items of `size` bytes into a new block; null for a null source
// with a positive count, on overflow or when memory runs out. A count of 0
// gives a minimal block.
void* _vxeCopyArray(const void* source, int64_t count, int64_t size);

// Copies `count` points into `buffer` as 3 floats each.
void _vxeCopyPoints(const Vector3* points, int64_t count, float* buffer);

// 32-bit wrap-around sum of a world time and a frame time.
inline uint32_t _vxeTimeAfter(uint32_t now, int32_t frameTime) {
  return now + static_cast<uint32_t>(frameTime);
}

// A frame index brought into [0, frameCount) (frameCount at least 1), so that
// it indexes the frames whatever the caller gave.
inline int32_t _vxeWrapFrame(int32_t frame, int32_t frameCount) {
  return static_cast<int32_t>(((int64_t{frame} % frameCount) + frameCount) % frameCount);
}

}  // namespace vxe

// ---- Accessors generated under each kind's own names ----------------------------
// Each macro is expanded once, inside namespace vxe, in the source file of the
// kind; `K` is the part of the names that names the kind (2DSprite,
// ParticleSprite, ...), `Def` and `Inst` its records, whose first member is
// `header`.

// Is<K>Definition and Is<K>Instance: the kind code, and the other record of
// the pair of the right kind.
#define VXE_DEFINE_SPRITE_KIND_TESTS(K, Def, Inst, defType, instType)                            \
  int32_t Is##K##Definition(const void* object) {                                                \
    if (ObjectTypeOf(object) != (defType)) return 0;                                             \
    return ObjectTypeOf(static_cast<const Def*>(object)->defaultInstance) == (instType) ? 1 : 0; \
  }                                                                                              \
  int32_t Is##K##Instance(const void* object) {                                                  \
    if (ObjectTypeOf(object) != (instType)) return 0;                                            \
    return ObjectTypeOf(static_cast<const Inst*>(object)->definition) == (defType) ? 1 : 0;      \
  }

// Increment<Name> and Decrement<Name>: one more or one less on the record's
// count; 0.
#define VXE_DEFINE_COUNT_STEPS(Name, Rec) \
  int32_t Increment##Name(Rec* record) {  \
    ++record->header.count;               \
    return 0;                             \
  }                                       \
  int32_t Decrement##Name(Rec* record) {  \
    --record->header.count;               \
    return 0;                             \
  }

// Get<K>DefinitionTagLength ... Get<K>Tag: the tags of both records.
#define VXE_DEFINE_TAG_READERS(K, Def, Inst)                                                 \
  int32_t Get##K##DefinitionTagLength(Def* definition) {                                     \
    return _vxeHeadTagLength(&definition->header);                                           \
  }                                                                                          \
  int32_t Get##K##DefinitionTag(Def* definition, char* buffer) {                             \
    return _vxeCopyHeadTag(&definition->header, buffer);                                     \
  }                                                                                          \
  int32_t Get##K##TagLength(Inst* instance) { return _vxeHeadTagLength(&instance->header); } \
  int32_t Get##K##Tag(Inst* instance, char* buffer) {                                        \
    return _vxeCopyHeadTag(&instance->header, buffer);                                       \
  }

// Increment<K>DefinitionCount ... Set<K>Tag: counts, tags and dictionary
// flags of both records, and the kind tests.
#define VXE_DEFINE_SPRITE_COMMON_ACCESSORS(K, Def, Inst, defType, instType)             \
  VXE_DEFINE_SPRITE_KIND_TESTS(K, Def, Inst, defType, instType)                         \
  VXE_DEFINE_COUNT_STEPS(K##DefinitionCount, Def)                                       \
  VXE_DEFINE_COUNT_STEPS(K##RefCount, Inst)                                             \
  VXE_DEFINE_TAG_READERS(K, Def, Inst)                                                  \
  int32_t Get##K##DefinitionCount(Def* definition) { return definition->header.count; } \
  int32_t Get##K##RefCount(Inst* instance) { return instance->header.count; }           \
  int32_t Is##K##DefinitionInDictionary(Def* definition) {                              \
    return (definition->header.flags & kObjectInDictionary) != 0 ? 1 : 0;               \
  }                                                                                     \
  int32_t Is##K##InDictionary(Inst* instance) {                                         \
    return (instance->header.flags & kObjectInDictionary) != 0 ? 1 : 0;                 \
  }                                                                                     \
  int32_t Set##K##Tag(World* world, Inst* instance, const char* tag) {                  \
    if (instance == nullptr) return kErrGeneral;                                        \
    return _vxeReplaceSpriteTag(world, &instance->header, tag);                         \
  }

// Get<K>DefaultInstance ... Get<K>CollisionVolumeType: the definition's
// default instance and bounding radius, the instance's definition, centre
// offset and collision volume.
#define VXE_DEFINE_SPRITE_PLACEMENT_ACCESSORS(K, Def, Inst)                              \
  Inst* Get##K##DefaultInstance(Def* definition) { return definition->defaultInstance; } \
  float Get##K##BoundingRadius(Def* definition) { return definition->boundingRadius; }   \
  Def* Get##K##Definition(Inst* instance) { return instance->definition; }               \
  int32_t Get##K##CenterOffset(Inst* instance, float* offset) {                          \
    std::memcpy(offset, instance->centreOffset, 3 * sizeof(float));                      \
    return 0;                                                                            \
  }                                                                                      \
  int32_t Set##K##CenterOffset(Inst* instance, const float* offset) {                    \
    std::memcpy(instance->centreOffset, offset, 3 * sizeof(float));                      \
    return 0;                                                                            \
  }                                                                                      \
  void* Get##K##CollisionVolume(Inst* instance) { return instance->collisionVolume; }    \
  int32_t Get##K##CollisionVolumeType(Inst* instance) {                                  \
    return ObjectTypeOf(instance->collisionVolume);                                      \
  }

// Set<K>CollisionVolume: a copy of the volume replaces the instance's.
#define VXE_DEFINE_SPRITE_VOLUME_SETTER(K, Inst)                                  \
  int32_t Set##K##CollisionVolume(World* world, Inst* instance, void* volume) {   \
    return _vxeReplaceCollisionVolume(world, &instance->collisionVolume, volume); \
  }

// Get<K>RenderMethod ... Set<K>Pen over the instance's one render info; the
// method must be one of the built-in ones or below the user-method count of
// the caller's render context (kErrGeneral, nothing changed).
#define VXE_DEFINE_SPRITE_RENDER_INFO_ACCESSORS(K, Inst)                                        \
  uint32_t Get##K##RenderMethod(Inst* instance) { return instance->renderInfo.renderMethod; }   \
  int32_t _vxeSet##K##RenderMethod(Inst* instance, uint32_t method, uint32_t userMethodCount) { \
    if (_vxeCheckRenderMethodCount(userMethodCount, method) != 0) return kErrGeneral;           \
    instance->renderInfo.renderMethod = method;                                                 \
    return 0;                                                                                   \
  }                                                                                             \
  float Get##K##Brightness(Inst* instance) { return instance->renderInfo.brightness; }          \
  int32_t Set##K##Brightness(Inst* instance, float brightness) {                                \
    instance->renderInfo.brightness = brightness;                                               \
    return 0;                                                                                   \
  }                                                                                             \
  float Get##K##ScaledAmbient(Inst* instance) { return instance->renderInfo.scaledAmbient; }    \
  int32_t Set##K##ScaledAmbient(Inst* instance, float scaledAmbient) {                          \
    instance->renderInfo.scaledAmbient = scaledAmbient;                                         \
    return 0;                                                                                   \
  }                                                                                             \
  uint8_t Get##K##Pen(Inst* instance) {                                                         \
    return static_cast<uint8_t>(instance->renderInfo.pen & 0xFFu);                              \
  }                                                                                             \
  int32_t Set##K##Pen(Inst* instance, uint8_t pen) {                                            \
    instance->renderInfo.pen = (instance->renderInfo.pen & ~0xFFu) | pen;                       \
    return 0;                                                                                   \
  }

// Get<K>FrameCount ... Set<K>SkipFrames of the animated sprites; the current
// frame must lie in [0, frame count) (kErrGeneral, nothing changed).
#define VXE_DEFINE_SPRITE_ANIMATION_ACCESSORS(K, Def, Inst)                         \
  int32_t Get##K##FrameCount(Def* definition) { return definition->frameCount; }    \
  int32_t Set##K##CurrentFrame(Inst* instance, int32_t frame) {                     \
    if (frame < 0 || frame >= instance->definition->frameCount) return kErrGeneral; \
    instance->currentFrame = frame;                                                 \
    return 0;                                                                       \
  }                                                                                 \
  int32_t Get##K##CurrentFrame(Inst* instance) { return instance->currentFrame; }   \
  int32_t Get##K##FrameTime(Inst* instance) { return instance->frameTime; }         \
  int32_t Set##K##FrameTime(Inst* instance, int32_t frameTime) {                    \
    instance->frameTime = frameTime;                                                \
    return 0;                                                                       \
  }                                                                                 \
  int32_t Get##K##SkipFrames(Inst* instance) { return instance->skipFrames; }       \
  int32_t Set##K##SkipFrames(Inst* instance, int32_t skipFrames) {                  \
    instance->skipFrames = skipFrames;                                              \
    return 0;                                                                       \
  }

// Get<K>Definition ... Set<K>Tag of the collision shapes.
#define VXE_DEFINE_SHAPE_ACCESSORS(K, Def, Inst)                                       \
  VXE_DEFINE_COUNT_STEPS(K##DefinitionUseCount, Def)                                   \
  VXE_DEFINE_TAG_READERS(K, Def, Inst)                                                 \
  Def* Get##K##Definition(Inst* instance) { return instance->definition; }             \
  float Get##K##BoundingRadius(Def* definition) { return definition->boundingRadius; } \
  int32_t Set##K##BoundingRadius(Def* definition, float radius) {                      \
    definition->boundingRadius = radius;                                               \
    return 0;                                                                          \
  }                                                                                    \
  float Get##K##ScaleFactor(Inst* instance) { return instance->scaleFactor; }          \
  int32_t Set##K##ScaleFactor(Inst* instance, float scaleFactor) {                     \
    instance->scaleFactor = scaleFactor;                                               \
    return 0;                                                                          \
  }                                                                                    \
  int32_t Set##K##Tag(World* world, Inst* instance, const char* tag) {                 \
    if (instance == nullptr) return kErrGeneral;                                       \
    return _vxeReplaceVolumeTag(world, &instance->header, tag);                        \
  }
