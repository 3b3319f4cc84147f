/*
 * Changes and reads the state of actors after they exist: moving them through regions along with
 * their light and sound, switching action, sprites, volumes, size, tag, light and sound, plus
 * plain accessors. Most setters first check that the object is a live actor and return kErrGeneral
 * if not; the getters assume a valid actor. A sprite slot is reached from an action index through
 * its LOD entry's spriteIndex into the instance's sprite table, with LodEntry and SpriteSlot
 * giving null on any out-of-range step. Volumes passed in are duplicated and the actor keeps the
 * copy, deleting the one it held before.
 */
#include "engine/scene/actor_move.h"

#include <cmath>

#include "engine/core/dictionary.h"
#include "engine/core/memory.h"
#include "engine/core/object.h"
#include "engine/core/types.h"
#include "engine/scene/composite_sprite.h"
#include "engine/scene/hierarchical_sprite.h"
#include "engine/scene/light.h"
#include "engine/scene/membership.h"
#include "engine/scene/particle_sprite.h"
#include "engine/scene/polyhedron.h"
#include "engine/scene/region_query.h"
#include "engine/scene/sound.h"
#include "engine/scene/sphere_list.h"
#include "engine/scene/sprite2d.h"
#include "engine/scene/sprite3d.h"
#include "engine/scene/sprite4d.h"
#include "engine/scene/sprite_common.h"
#include "engine/scene/volume.h"

namespace vxe {

namespace {

// Written into orientedAngles; by the instance record's rule a 1e30 there marks the orientation
// caches stale.
constexpr float kStale = 1e30f;

// Live means an actor-instance object that points to a definition; the type check alone is not
// enough.
bool IsLiveActor(const ActorInstance* actor) {
  return ObjectTypeOf(actor) == kActorInstance && actor->definition != nullptr;
}

// The LOD entry of an action, or null when either index is out of range.
ActorLODEntry* LodEntry(const ActorInstance* actor, uint32_t action, uint32_t lod) {
  // Checks run in order: liveness, action range, then LOD range. With actionCount 2, action 2
  // already gives null.
  if (!IsLiveActor(actor)) return nullptr;
  const ActorDefinition* definition = actor->definition;
  if (definition->actions == nullptr || action >= definition->actionCount) return nullptr;
  const ActorAction& record = definition->actions[action];
  if (record.lodEntries == nullptr || lod >= record.lodEntryCount) return nullptr;
  return &record.lodEntries[lod];
}

// The sprite-table slot of a LOD entry, or null.
void** SpriteSlot(const ActorInstance* actor, const ActorLODEntry* entry) {
  if (entry == nullptr || actor->spriteTable == nullptr) return nullptr;
  // spriteIndex is signed, so both ends are checked: with spriteCount 5, an index of -1 or 5 gives
  // null instead of reading outside the table.
  if (entry->spriteIndex < 0 ||
      static_cast<uint32_t>(entry->spriteIndex) >= actor->definition->spriteCount) {
    return nullptr;
  }
  return &actor->spriteTable[entry->spriteIndex];
}

// What the actor functions read of a sprite: its definition's bounding
// radius, its centre offset and its collision volume. False for the null
// object and simple sprites (which have none of them) and for other kinds.
struct SpriteExtent {
  float radius = 0;
  const float* offset = nullptr;
  void* volume = nullptr;
};

// The six accepted sprite kinds expose the same three fields. The default branch clears `out`, so
// a caller that ignores the result still reads radius 0 with a null offset and volume.
bool ReadSpriteExtent(void* sprite, SpriteExtent* out) {
  switch (ObjectTypeOf(sprite)) {
    case kSprite2DInstance: {
      auto* s = static_cast<Sprite2DInstance*>(sprite);
      *out = {s->definition->boundingRadius, s->centreOffset, s->collisionVolume};
      return true;
    }
    case kSprite3DInstance: {
      auto* s = static_cast<Sprite3DInstance*>(sprite);
      *out = {s->definition->boundingRadius, s->centreOffset, s->collisionVolume};
      return true;
    }
    case kSprite4DInstance: {
      auto* s = static_cast<Sprite4DInstance*>(sprite);
      *out = {s->definition->boundingRadius, s->centreOffset, s->collisionVolume};
      return true;
    }
    case kParticleSpriteInstance: {
      auto* s = static_cast<ParticleSpriteInstance*>(sprite);
      *out = {s->definition->boundingRadius, s->centreOffset, s->collisionVolume};
      return true;
    }
    case kCompositeSpriteInstance: {
      auto* s = static_cast<CompositeSpriteInstance*>(sprite);
      *out = {s->definition->boundingRadius, s->centreOffset, s->collisionVolume};
      return true;
    }
    case kHierarchicalSpriteInstance: {
      auto* s = static_cast<HierarchicalSpriteInstance*>(sprite);
      *out = {s->definition->boundingRadius, s->centreOffset, s->collisionVolume};
      return true;
    }
    default: *out = SpriteExtent{}; return false;
  }
}

// A null offset vector counts as length 0, so a sprite without a centre offset adds nothing to a
// radius.
float Length(const float* v) {
  if (v == nullptr) return 0.0f;
  return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// The radius of an actor or sprite collision volume for the definition
// radius: false for a kind it does not measure.
bool MeasureVolume(const void* volume, float* radius) {
  switch (ObjectTypeOf(volume)) {
    // The null object counts as radius 0, so a missing volume never fails the definition radius.
    case kNullObject: *radius = 0.0f; return true;
    case kPolyhedronInstance:
    // Polyhedra and sphere lists are measured through GetVolumeRadius; a plain sphere's radius is
    // read directly.
    case kSphereListInstance: *radius = GetVolumeRadius(volume); return true;
    case kSphereVolume: *radius = static_cast<const SphereVolume*>(volume)->radius; return true;
    default: return false;
  }
}

// A sphere-list copy is pointed back at the actor that now holds it; for other kinds only the
// field is written.
void StoreVolume(ActorInstance* actor, void** field, void* copy) {
  *field = copy;
  if (ObjectTypeOf(copy) == kSphereListInstance) {
    static_cast<SphereListInstance*>(copy)->owner = actor;
  }
}

}  // namespace

int32_t MoveActor(World* world, ActorInstance* actor, const Location* location) {
  if (!IsLiveActor(actor) || location == nullptr) return kErrGeneral;
  Location& at = actor->location;
  // When only the angles change, the position, region index and region list are kept, and the
  // light and sound are not touched.
  if (location->x == at.x && location->y == at.y && location->z == at.z) {
    at.heading = location->heading;
    at.pitch = location->pitch;
    at.roll = location->roll;
    return 0;
  }
  // The old region index is saved before the overwrite, because _vxeRefreshActorRegions needs it
  // to know which region the actor left.
  const int32_t previous = at.regionIndex;
  at = *location;
  // The caller's region index is ignored; it is always recomputed from the new position.
  at.regionIndex = FindRegionIndex(world, &at.x);
  // A failed region refresh becomes kErrGeneral, but the light and sound are still moved. A light
  // error replaces it, and a sound placement error is returned at once, overriding both.
  int32_t result = _vxeRefreshActorRegions(world, actor, previous) < 0 ? kErrGeneral : 0;
  if (actor->pointLight != nullptr) {
    const int32_t moved = SetPointLightPosition(world, actor->pointLight, &at.x);
    if (moved != 0) result = moved;
  }
  // An immediate sound has no position to follow: carrying one is no error.
  if (actor->sound != nullptr && IsSoundImmediate(actor->sound) == 0) {
    const int32_t placed = SetSoundPosition(world, actor->sound, &at.x);
    if (placed != 0) return placed;
  }
  return result;
}

int32_t SetActorAction(ActorInstance* actor, uint32_t action) {
  // With actionCount 3, action 3 is refused and the actor is left unchanged.
  if (!IsLiveActor(actor) || action >= actor->definition->actionCount) return kErrGeneral;
  actor->currentAction = action;
  // currentActionRecord caches a pointer into the definition's action array and is kept in step
  // with currentAction here.
  actor->currentActionRecord = &actor->definition->actions[action];
  return 0;
}

int32_t SetActorSprite(ActorInstance* actor, uint32_t action, uint32_t lod, void* sprite) {
  void** slot = SpriteSlot(actor, LodEntry(actor, action, lod));
  if (slot == nullptr) return kErrGeneral;
  // A null sprite empties the slot, which then holds the null object.
  if (sprite == nullptr) sprite = &_vxeNullObject;
  const int32_t kind = ObjectTypeOf(sprite);
  // A wrong kind is refused before any count changes, so the slot keeps its old sprite.
  if (kind != kNullObject && !_vxeIsActorSpriteKind(kind)) return kErrWrongSpriteType;
  // The new reference first, so that putting the same sprite back never
  // lets its count touch zero.
  if (kind != kNullObject) _vxeIncrementRefCount(sprite);
  // The old entry is released only when it is a counted sprite kind; the null object carries no
  // reference.
  if (_vxeIsActorSpriteKind(ObjectTypeOf(*slot))) _vxeDecrementRefCount(*slot);
  *slot = sprite;
  return 0;
}

int32_t SetActorCollisionVolume(World* world, ActorInstance* actor, void* volume) {
  if (!IsLiveActor(actor)) return kErrGeneral;
  // The copy is made before the old volume is deleted, so when memory runs out the actor keeps its
  // old volume.
  void* copy = DuplicateVolume(world, volume);
  if (copy == nullptr) return kErrCopyOutOfMemory;
  DeleteVolume(world, actor->collisionVolume);
  StoreVolume(actor, &actor->collisionVolume, copy);
  return 0;
}

int32_t SetActorBoundingVolume(World* world, ActorInstance* actor, void* volume) {
  if (!IsLiveActor(actor)) return kErrGeneral;
  const int32_t kind = ObjectTypeOf(volume);
  // A null argument and the null object both leave the null object in place; only a null argument
  // also zeroes size and bounding radius.
  if (volume == nullptr || kind == kNullObject) {
    if (actor->boundingVolume != nullptr) DeleteVolume(world, actor->boundingVolume);
    actor->boundingVolume = &_vxeNullObject;
    if (volume == nullptr) actor->size = actor->boundingRadius = 0.0f;
  } else if (kind == kSphereVolume || kind == kBoundingVolume) {
    void* copy = DuplicateVolume(world, volume);
    if (copy == nullptr) return kErrCopyOutOfMemory;
    if (actor->boundingVolume != nullptr) DeleteVolume(world, actor->boundingVolume);
    actor->boundingVolume = copy;
    float radius;
    if (kind == kSphereVolume) {
      auto* sphere = static_cast<SphereVolume*>(copy);
      sphere->owner = actor;
      radius = sphere->radius;
    } else {
      auto* box = static_cast<BoundingVolume*>(copy);
      box->owner = actor;
      radius = box->radius;
    }
    // Both values take the volume's radius: a sphere of radius 2 gives size 2 and bounding radius
    // 2.
    actor->size = actor->boundingRadius = radius;
  } else {
    return kErrGeneral;
  }
  // Only the first angle is marked; one 1e30 is enough to mark the caches stale.
  actor->orientedAngles[0] = kStale;
  return 0;
}

int32_t SetActorSize(ActorInstance* actor, float size, int32_t volumeFollows) {
  // The negated test also refuses a NaN size, as well as zero and negative sizes.
  if (!IsLiveActor(actor) || !(size > 0.0f)) return kErrGeneral;
  // When the volume follows, only size changes, so the collision volume scales with the actor.
  if (volumeFollows != 0) {
    actor->size = size;
    return 0;
  }
  // The collision volume keeps its world size.
  const float ratio = actor->size / size;
  float c = 0.0f;
  void* volume = actor->collisionVolume;
  switch (ObjectTypeOf(volume)) {
    case kPolyhedronInstance: {
      auto* polyhedron = static_cast<PolyhedronInstance*>(volume);
      polyhedron->scaleFactor *= ratio;
      c = polyhedron->definition->boundingRadius * polyhedron->scaleFactor;
      break;
    }
    case kSphereListInstance: {
      auto* list = static_cast<SphereListInstance*>(volume);
      list->scaleFactor *= ratio;
      c = list->definition->boundingRadius * list->scaleFactor;
      break;
    }
    case kSphereVolume: {
      auto* sphere = static_cast<SphereVolume*>(volume);
      sphere->radius *= ratio;
      c = sphere->radius;
      break;
    }
    // Any other volume kind, including the null object, leaves c at 0.
    default: break;
  }
  SpriteExtent extent;
  if (void** slot = SpriteSlot(actor, LodEntry(actor, actor->currentAction, 0))) {
    ReadSpriteExtent(*slot, &extent);
  }
  // The new bounding radius is the larger of c and the radius d of the current action's first LOD
  // sprite, plus that sprite's offset length when d is positive. For example, d 3, c 2 and offset
  // (0,4,0) give 3 + 4 = 7.
  const float d = extent.radius;
  actor->boundingRadius = (d > c ? d : c) + (d > 0.0f ? Length(extent.offset) : 0.0f);
  actor->size = size;
  return 0;
}

int32_t SetActorBoundingRadius(ActorInstance* actor, float radius, int32_t rescale) {
  // Rescaling keeps size in proportion: size 2 with radius 4 moved to radius 6 gives size 3. From
  // radius 0, size simply takes the new radius.
  if (rescale != 0) {
    actor->size =
        actor->boundingRadius != 0.0f ? actor->size * radius / actor->boundingRadius : radius;
  }
  actor->boundingRadius = radius;
  return 0;
}

int32_t SetActorLight(World* world, ActorInstance* actor, LightInstance* light) {
  if (!IsLiveActor(actor)) return kErrGeneral;
  if (light != nullptr && ObjectTypeOf(light) != kLightInstance) return kErrGeneral;
  // An actor with a point light swaps the light on that same point light, or deletes it when
  // passed null.
  if (actor->pointLight != nullptr) {
    if (light != nullptr) return SetPointLightLight(actor->pointLight, light);
    PointLight* old = actor->pointLight;
    DeletePointLight(world, old);
    actor->pointLight = nullptr;
    return 0;
  }
  if (light == nullptr) return 0;
  // Otherwise a new point light is made at the actor's position with radius 0, and marked with the
  // actor's list index as its owner.
  PointLight* made = CreatePointLight(world, light, &actor->location.x, 0.0f);
  if (made == nullptr) return kErrGeneral;
  made->owningActor = actor->header.listIndex;
  actor->pointLight = made;
  return 0;
}

int32_t SetActorSound(World* world, ActorInstance* actor, SoundInstance* sound) {
  if (!IsLiveActor(actor)) return kErrGeneral;
  if (sound != nullptr) {
    // A definition's default instance is no sound of its own: it is freed
    // with its definition, which knows no region list to leave.
    if (IsSound(sound) != 1 || sound->definition->defaultInstance == sound) return kErrGeneral;
  }
  SoundInstance* old = actor->sound;
  // Passing the sound the actor already holds keeps it; a different sound or null deletes the old
  // one.
  if (old != nullptr && old != sound) {
    actor->sound = nullptr;
    DeleteSound(world, old);
  }
  actor->sound = sound;
  if (sound == nullptr) return 0;
  // A sound carried by another actor moves over to this one, so that no two
  // actors hold (and delete) the same sound.
  if (sound->owningActor >= 0 && sound->owningActor != actor->header.listIndex) {
    void* other = GetItemListObject(GetItemList(world, kActorInstance), sound->owningActor);
    if (ObjectTypeOf(other) == kActorInstance &&
        static_cast<ActorInstance*>(other)->sound == sound) {
      static_cast<ActorInstance*>(other)->sound = nullptr;
    }
  }
  sound->owningActor = actor->header.listIndex;
  // An immediate sound has no position, so only its ownership is recorded.
  if (IsSoundImmediate(sound) != 0) return 0;
  return SetSoundPosition(world, sound, &actor->location.x);
}

int32_t SetActorTag(World* world, ActorInstance* actor, const char* tag) {
  if (!IsLiveActor(actor)) return kErrGeneral;
  const bool entered = (actor->header.flags & kObjectInDictionary) != 0;
  // The entry under the old tag is removed while that tag still exists; a removal error returns
  // before anything changes.
  if (entered) {
    const int32_t removed = _vxeRemoveObjectFromDictionary(world, actor);
    if (removed != 0) return removed;
    actor->header.flags &= ~kObjectInDictionary;
  }
  _vxeFree(actor->header.tag);
  actor->header.tag = nullptr;
  if (tag == nullptr) return 0;
  actor->header.tag = _vxeCopyString(tag);
  // A failed copy returns -1 and leaves the actor with no tag and out of the dictionary.
  if (actor->header.tag == nullptr) return -1;
  // The actor goes back into the dictionary only if it was there before and no entry holds the new
  // tag yet. Otherwise it stays out and 0 is returned.
  if (entered && FindEntryInDictionary(world, tag) == nullptr) {
    return AddEntryToDictionary(world, actor);
  }
  return 0;
}

// The result is the largest of three kinds of value. Each non-null sprite in the default table
// gives its radius plus offset length. The collision volume of each action's first-LOD sprite
// gives its radius, plus the offset when positive. The default instance's own collision volume
// gives its radius. For example, sprite radius 3 with offset length 1 gives 4, and an own sphere
// of radius 5 then makes the result 5. Any sprite or volume of an unmeasured kind fails the whole
// call and leaves *radius unwritten.
int32_t GetActorDefinitionRadius(ActorDefinition* definition, float* radius) {
  if (ObjectTypeOf(definition) != kActorDefinition || radius == nullptr) return kErrGeneral;
  const ActorInstance* instance = definition->defaultInstance;
  if (instance == nullptr) return kErrGeneral;
  float best = 0.0f;
  for (uint32_t i = 0; instance->spriteTable != nullptr && i < definition->spriteCount; ++i) {
    void* sprite = instance->spriteTable[i];
    if (ObjectTypeOf(sprite) == kNullObject) continue;
    SpriteExtent extent;
    if (!ReadSpriteExtent(sprite, &extent)) return kErrGeneral;
    const float value = extent.radius + Length(extent.offset);
    if (value > best) best = value;
  }
  for (uint32_t a = 0; definition->actions != nullptr && a < definition->actionCount; ++a) {
    const ActorAction& action = definition->actions[a];
    if (action.lodEntryCount == 0 || action.lodEntries == nullptr) continue;
    const int32_t slot = action.lodEntries[0].spriteIndex;
    if (instance->spriteTable == nullptr || slot < 0 ||
        static_cast<uint32_t>(slot) >= definition->spriteCount) {
      continue;
    }
    SpriteExtent extent;
    if (!ReadSpriteExtent(instance->spriteTable[slot], &extent) || extent.volume == nullptr) {
      continue;  // the null object (the table walk refused every other kind)
    }
    float value;
    if (!MeasureVolume(extent.volume, &value)) return kErrGeneral;
    if (value > 0.0f) value += Length(extent.offset);
    if (value > best) best = value;
  }
  float own;
  if (!MeasureVolume(instance->collisionVolume, &own)) return kErrGeneral;
  if (own > best) best = own;
  *radius = best;
  return 0;
}

uint32_t GetActorAction(const ActorInstance* actor) { return actor->currentAction; }
uintptr_t GetActorUserData(const ActorInstance* actor) { return actor->userData; }
int32_t SetActorUserData(ActorInstance* actor, uintptr_t userData) {
  actor->userData = userData;
  return 0;
}
int32_t GetActorLocation(const ActorInstance* actor, Location* location) {
  *location = actor->location;
  return 0;
}
float GetActorX(const ActorInstance* actor) { return actor->location.x; }
float GetActorY(const ActorInstance* actor) { return actor->location.y; }
float GetActorZ(const ActorInstance* actor) { return actor->location.z; }
float GetActorHeading(const ActorInstance* actor) { return actor->location.heading; }
float GetActorPitch(const ActorInstance* actor) { return actor->location.pitch; }
float GetActorRoll(const ActorInstance* actor) { return actor->location.roll; }

Region* GetActorRegion(World* world, const ActorInstance* actor) {
  return GetRegion(world, actor->location.regionIndex);
}

void* GetActorSprite(const ActorInstance* actor, uint32_t action, uint32_t lod) {
  void** slot = SpriteSlot(actor, LodEntry(actor, action, lod));
  return slot != nullptr ? *slot : nullptr;
}

float GetActorLODSwitchDistance(const ActorInstance* actor, uint32_t action, uint32_t lod) {
  const ActorLODEntry* entry = LodEntry(actor, action, lod);
  // Distances are stored squared, so a stored 100 returns 10, and the last entry's 1e30 returns
  // 1e15.
  return entry != nullptr ? std::sqrt(entry->switchDistanceSquared) : 0.0f;
}

int32_t SetActorLODSwitchDistance(ActorInstance* actor, uint32_t action, uint32_t lod,
                                  float distance) {
  ActorLODEntry* entry = LodEntry(actor, action, lod);
  // The last entry's 1e30 is what ends every LOD search.
  if (entry == nullptr || lod + 1 >= actor->definition->actions[action].lodEntryCount) {
    return kErrGeneral;
  }
  entry->switchDistanceSquared = distance * distance;
  return 0;
}

void* GetActorCollisionVolume(const ActorInstance* actor) { return actor->collisionVolume; }
int32_t GetActorCollisionVolumeType(const ActorInstance* actor) {
  return ObjectTypeOf(actor->collisionVolume);
}

void* GetActorBoundingVolume(ActorInstance* actor) {
  if (actor->boundingVolume == nullptr) {
    // Made on first request from the size and twice the size, and kept on the actor from then on.
    actor->boundingVolume = CreateBoundingVolume(actor->size, 2.0f * actor->size);
  }
  return actor->boundingVolume;
}

int32_t GetActorBoundingVolumeType(const ActorInstance* actor) {
  // A null bounding volume reports the bounding-volume kind, which is what GetActorBoundingVolume
  // would create for it.
  return actor->boundingVolume != nullptr ? ObjectTypeOf(actor->boundingVolume) : kBoundingVolume;
}

float GetActorSize(const ActorInstance* actor) { return actor->size; }
float GetActorBoundingRadius(const ActorInstance* actor) { return actor->boundingRadius; }
int32_t GetActorTagLength(const ActorInstance* actor) { return _vxeHeadTagLength(&actor->header); }
int32_t GetActorTag(const ActorInstance* actor, char* buffer) {
  return _vxeCopyHeadTag(&actor->header, buffer);
}
int32_t IsActorInDictionary(const ActorInstance* actor) {
  return (actor->header.flags & kObjectInDictionary) != 0 ? 1 : 0;
}
int32_t GetActorHidden(const ActorInstance* actor) {
  return (actor->header.flags & kActorHidden) != 0 ? 1 : 0;
}
int32_t SetActorHidden(ActorInstance* actor, int32_t hidden) {
  if (hidden != 0) {
    actor->header.flags |= kActorHidden;
  } else {
    actor->header.flags &= ~kActorHidden;
  }
  return 0;
}
// Active means the actor currently holds a node in the active-AI list.
int32_t IsActorAIActive(const ActorInstance* actor) { return actor->aiNode != nullptr ? 1 : 0; }

LightInstance* GetActorLight(const ActorInstance* actor) {
  return actor->pointLight != nullptr ? actor->pointLight->light : nullptr;
}
float GetActorLightRadius(World* /*world*/, const ActorInstance* actor) {
  return actor->pointLight != nullptr ? actor->pointLight->radius : 0.0f;
}
int32_t SetActorLightRadius(World* world, ActorInstance* actor, float radius) {
  if (actor->pointLight == nullptr) return kErrGeneral;
  return SetPointLightRadius(world, actor->pointLight, radius);
}
SoundInstance* GetActorSound(const ActorInstance* actor) { return actor->sound; }
ActorDefinition* GetActorDefinition(const ActorInstance* actor) { return actor->definition; }
// Note the convention: 0 means it is an actor and kErrGeneral means it is not, unlike the
// dictionary queries, which answer 1 for yes.
int32_t IsActor(const void* object) {
  return ObjectTypeOf(object) == kActorInstance ? 0 : kErrGeneral;
}
int32_t IsActorDefinition(const void* object) {
  return ObjectTypeOf(object) == kActorDefinition ? 0 : kErrGeneral;
}

// The header count is, by the definition record's rule, 1 for the default instance plus 1 per live
// actor. The two functions below change it with no check.
int32_t GetActorDefinitionUseCount(const ActorDefinition* definition) {
  return definition->header.count;
}
int32_t IncrementActorDefinitionUseCount(ActorDefinition* definition) {
  ++definition->header.count;
  return 0;
}
int32_t DecrementActorDefinitionUseCount(ActorDefinition* definition) {
  --definition->header.count;
  return 0;
}
uint32_t GetActorDefinitionActionCount(const ActorDefinition* definition) {
  return definition->actionCount;
}
uint32_t GetActorActionLODCount(const ActorDefinition* definition, uint32_t action) {
  // An out-of-range action answers 0, the same as an action with no LOD entries.
  if (definition->actions == nullptr || action >= definition->actionCount) return 0;
  return definition->actions[action].lodEntryCount;
}
uintptr_t GetActorDefinitionUserData(const ActorDefinition* definition) {
  return definition->userData;
}
int32_t SetActorDefinitionUserData(ActorDefinition* definition, uintptr_t userData) {
  definition->userData = userData;
  return 0;
}
int32_t GetActorDefinitionTagLength(const ActorDefinition* definition) {
  return _vxeHeadTagLength(&definition->header);
}
int32_t GetActorDefinitionTag(const ActorDefinition* definition, char* buffer) {
  return _vxeCopyHeadTag(&definition->header, buffer);
}
int32_t IsActorDefinitionInDictionary(const ActorDefinition* definition) {
  return (definition->header.flags & kObjectInDictionary) != 0 ? 1 : 0;
}
ActorInstance* GetActorDefaultInstance(const ActorDefinition* definition) {
  return definition->defaultInstance;
}

}  // namespace vxe
