/*
 * Actor definitions and the actors made from them: defining, creating, copying and deleting them,
 * plus starting and stopping object AI. DefineActor checks every input before it changes anything.
 * It then builds the definition and its default instance, entering both in the world's item list
 * (the definition also in the dictionary), and takes one reference on each sprite of the table.
 * CreateActor and DuplicateActor both go through MakeActor, which copies the default instance or
 * an existing actor and then rebuilds every owned part. NewActorState records progress so that
 * DiscardNewActor undoes exactly what was done. A definition's header count is 1 for itself plus
 * one per live actor, and DeleteActorDefinition refuses while that count is above 1.
 */
#include "engine/scene/actor.h"

#include <cstring>
#include <vector>

#include "engine/core/active_ai.h"
#include "engine/core/dictionary.h"
#include "engine/core/memory.h"
#include "engine/core/object.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/scene/actor_move.h"
#include "engine/scene/composite_sprite.h"
#include "engine/scene/hierarchical_sprite.h"
#include "engine/scene/light.h"
#include "engine/scene/membership.h"
#include "engine/scene/particle_sprite.h"
#include "engine/scene/region_query.h"
#include "engine/scene/simple_sprite.h"
#include "engine/scene/sound.h"
#include "engine/scene/sphere_list.h"
#include "engine/scene/sprite2d.h"
#include "engine/scene/sprite3d.h"
#include "engine/scene/sprite4d.h"
#include "engine/scene/volume.h"

namespace vxe {

namespace {

// Written by ClearCaches into all three components of the painted position, oriented angles and
// centre-offset stamp, marking each as holding no value yet.
constexpr float kStale = 1e30f;
// Only the hidden and single-region flags pass from a source to a new actor; every other header
// flag, the dictionary bit included, starts clear.
constexpr uint32_t kCopiedFlags = kActorHidden | kActorSingleRegion;
// The starting length of the region index list. Only actors without the single-region flag get
// such a list.
constexpr uint32_t kRegionListCapacity = 8;
// More sprite slots than this cannot be addressed by an allocation size.
constexpr uint64_t kMaxSpriteSlots = 0x7FFFFFFF / sizeof(void*);

}  // namespace

// Registered by the engine's start (engine.cpp).
void _vxeRegisterActorKinds() {
  // Definitions are deleted through DeleteActorDefinition, which refuses while actors of the
  // definition remain. Their default instance is the one DefineActor made.
  ObjectKindOps definitionOps{};
  definitionOps.deleteObject = [](World* world, void* object) {
    return DeleteActorDefinition(world, static_cast<ActorDefinition*>(object));
  };
  definitionOps.defaultInstance = [](void* definition) -> void* {
    return static_cast<ActorDefinition*>(definition)->defaultInstance;
  };
  SetObjectKindOps(kActorDefinition, definitionOps);

  // Actors are deleted through DeleteActor. The active-AI lookups reach the actor's own node and
  // its definition's callback, which is null for an actor without a definition.
  ObjectKindOps instanceOps{};
  instanceOps.deleteObject = [](World* world, void* object) {
    return DeleteActor(world, static_cast<ActorInstance*>(object));
  };
  instanceOps.activeAINode = [](void* object) {
    return &static_cast<ActorInstance*>(object)->aiNode;
  };
  instanceOps.activeAICallback = [](void* object) -> ObjectCallback {
    ActorDefinition* definition = static_cast<ActorInstance*>(object)->definition;
    return definition != nullptr ? definition->callback : nullptr;
  };
  SetObjectKindOps(kActorInstance, instanceOps);
}

namespace {

// Drops the cache pointers and capacities without freeing them. On a fresh copy they are the
// source's pointers, so freeing or keeping them would share memory. lastPaintedSprite -1 masks to
// 0x7FFFFFFF in the LOD choice, which no checked sprite index can equal.
void ClearCaches(ActorInstance* actor) {
  actor->vertexCacheCapacity = 0;
  actor->vertexCache = nullptr;
  actor->normalCacheCapacity = 0;
  actor->normalCache = nullptr;
  actor->normalCacheTime = 0;
  for (int k = 0; k < 3; ++k) {
    actor->paintedPosition[k] = kStale;
    actor->orientedAngles[k] = kStale;
    actor->centreOffsetStamp[k] = kStale;
  }
  actor->lastPaintedSprite = -1;
  actor->lastFrame = 0;
}

// Frees both caches and zeroes the fields, so a second call frees nothing twice.
void FreeCaches(ActorInstance* actor) {
  _vxeFree(actor->vertexCache);
  _vxeFree(actor->normalCache);
  actor->vertexCache = nullptr;
  actor->normalCache = nullptr;
  actor->vertexCacheCapacity = 0;
  actor->normalCacheCapacity = 0;
}

// Clears the dictionary flag after removal, so repeated calls leave the dictionary alone.
void Untag(World* world, ObjectHeader* head) {
  if ((head->flags & kObjectInDictionary) != 0) {
    _vxeRemoveObjectFromDictionary(world, head);
    head->flags &= ~kObjectInDictionary;
  }
}

// 0 without a definition, so such an actor references and releases no sprites.
uint32_t SpriteCountOf(const ActorInstance* actor) {
  return actor->definition != nullptr ? actor->definition->spriteCount : 0;
}

// One reference on every sprite of the table, last entry first. A wrong kind
// gives back the references taken so far: false.
bool ReferenceSprites(void** table, uint32_t count) {
  // Counting down with i-- > 0 also works for count 0 with an unsigned index. When table[i] has a
  // wrong kind, only entries i+1..count-1 were referenced, and those are given back. Example:
  // count 3 with table[1] wrong: table[2] is decremented and the result is false.
  for (uint32_t i = count; i-- > 0;) {
    const int32_t kind = ObjectTypeOf(table[i]);
    if (kind == kNullObject) continue;
    if (!_vxeIsActorSpriteKind(kind)) {
      for (uint32_t k = i + 1; k < count; ++k) {
        if (_vxeIsActorSpriteKind(ObjectTypeOf(table[k]))) _vxeDecrementRefCount(table[k]);
      }
      return false;
    }
    _vxeIncrementRefCount(table[i]);
  }
  return true;
}

// The mirror of ReferenceSprites. Null objects and non-sprite kinds hold no reference, so they are
// skipped.
void UnreferenceSprites(void** table, uint32_t count) {
  for (uint32_t i = count; i-- > 0;) {
    if (_vxeIsActorSpriteKind(ObjectTypeOf(table[i]))) _vxeDecrementRefCount(table[i]);
  }
}

// The kind's delete function, which deletes the sprite only when nothing
// references it any more.
void DeleteSpriteByKind(World* world, void* sprite) {
  switch (ObjectTypeOf(sprite)) {
    case kSimpleSpriteInstance:
      DeleteSimpleSprite(world, static_cast<SimpleSpriteInstance*>(sprite));
      break;
    case kSprite2DInstance: Delete2DSprite(world, static_cast<Sprite2DInstance*>(sprite)); break;
    case kSprite3DInstance: Delete3DSprite(world, static_cast<Sprite3DInstance*>(sprite)); break;
    case kSprite4DInstance: Delete4DSprite(world, static_cast<Sprite4DInstance*>(sprite)); break;
    case kParticleSpriteInstance:
      DeleteParticleSprite(world, static_cast<ParticleSpriteInstance*>(sprite));
      break;
    case kCompositeSpriteInstance:
      DeleteCompositeSprite(world, static_cast<CompositeSpriteInstance*>(sprite));
      break;
    case kHierarchicalSpriteInstance:
      DeleteHierarchicalSpriteInstance(world, static_cast<HierarchicalSpriteInstance*>(sprite));
      break;
    default: break;
  }
}

// Releases every sprite of a dying actor's table, last first; the walk never
// stops. 0, or kErrWrongSpriteType when an entry had a wrong kind.
int32_t ReleaseAndDeleteSprites(World* world, void** table, uint32_t count) {
  // The actor's reference is dropped before the kind's delete runs, so the sprite goes only if
  // nothing else holds it. A wrong kind is remembered and the loop goes on, so every valid sprite
  // is still released.
  int32_t result = 0;
  for (uint32_t i = count; table != nullptr && i-- > 0;) {
    void* sprite = table[i];
    const int32_t kind = ObjectTypeOf(sprite);
    if (kind == kNullObject) continue;
    if (!_vxeIsActorSpriteKind(kind)) {
      result = kErrWrongSpriteType;
      continue;
    }
    _vxeDecrementRefCount(sprite);
    DeleteSpriteByKind(world, sprite);
  }
  return result;
}

// A null pointer and the null object both stand for no bounding volume and are accepted.
bool IsBoundingVolumeKind(const void* volume) {
  if (volume == nullptr) return true;
  const int32_t kind = ObjectTypeOf(volume);
  return kind == kNullObject || kind == kSphereVolume || kind == kBoundingVolume;
}

// Points a sphere-list collision volume back at its owning actor. Other volume kinds are left
// alone.
void RecordSphereListOwner(ActorInstance* actor) {
  if (ObjectTypeOf(actor->collisionVolume) == kSphereListInstance) {
    static_cast<SphereListInstance*>(actor->collisionVolume)->owner = actor;
  }
}

// Size and bounding radius taken from a sphere or bounding volume.
bool TakeSizeFromVolume(const void* volume, float* size, float* boundingRadius) {
  // Other kinds leave both outputs untouched and give false.
  switch (ObjectTypeOf(volume)) {
    case kSphereVolume:
      *size = *boundingRadius = static_cast<const SphereVolume*>(volume)->radius;
      return true;
    case kBoundingVolume:
      *size = *boundingRadius = static_cast<const BoundingVolume*>(volume)->radius;
      return true;
    default: return false;
  }
}

// The progress of a new actor, so that a failure undoes exactly what was done.
struct NewActorState {
  // Set once the actor holds a slot in the world's item list.
  bool listed = false;
  // Set just before the region refresh, so that a refresh which fails partway is still undone.
  bool inRegions = false;
};

// Unwinding of CreateActor and DuplicateActor.
ActorInstance* DiscardNewActor(World* world, ActorInstance* actor, const NewActorState& state) {
  // The order is region lists, then the dictionary, then the item list. The light and sound are
  // cut loose from the actor before being deleted, so their delete does not reach back into the
  // half-built actor.
  if (state.inRegions) _vxeRemoveActorFromAllRegions(world, actor);
  Untag(world, &actor->header);
  if (state.listed) RemoveItemFromList(world, actor);
  _vxeFree(actor->regionList);
  _vxeFree(actor->spriteTable);
  if (actor->pointLight != nullptr) {
    PointLight* light = actor->pointLight;
    actor->pointLight = nullptr;
    // Not ours to follow any more: the actor's slot may already be reused.
    light->owningActor = -1;
    DeletePointLight(world, light);
  }
  if (actor->sound != nullptr) {
    SoundInstance* sound = actor->sound;
    actor->sound = nullptr;
    sound->owningActor = -1;  // as for the light: the slot may be reused
    DeleteSound(world, sound);
  }
  // Only volumes this actor duplicated are non-null here, since MakeActor cleared the copied
  // pointers.
  if (actor->boundingVolume != nullptr) DeleteVolume(world, actor->boundingVolume);
  if (actor->collisionVolume != nullptr) DeleteVolume(world, actor->collisionVolume);
  _vxeFree(actor->header.tag);
  _vxeFree(actor);
  return nullptr;
}

// The steps that CreateActor and DuplicateActor share. `source` is the
// definition's default instance or the actor being copied.
ActorInstance* MakeActor(World* world, ActorDefinition* definition, ActorInstance* source,
                         bool duplicate, const char* tag, const Location* location,
                         void* collisionVolume, void* boundingVolume, float size,
                         float boundingRadius, uintptr_t userData) {
  auto* actor = _vxeNew<ActorInstance>();
  if (actor == nullptr) return nullptr;
  *actor = *source;
  // The struct copy brought over every pointer of the source. Each owned one is reset below,
  // before any step can fail and run the unwinding.
  actor->header.tag = nullptr;
  actor->header.flags = source->header.flags & kCopiedFlags;
  actor->header.count = 0;
  actor->definition = definition;
  // Nothing of the source is shared: every owned part is made afresh below.
  actor->collisionVolume = nullptr;
  actor->boundingVolume = nullptr;
  actor->spriteTable = nullptr;
  actor->regionList = nullptr;
  actor->regionCount = 0;
  actor->regionCapacity = 0;
  actor->pointLight = nullptr;
  actor->sound = nullptr;
  actor->aiNode = nullptr;
  ClearCaches(actor);
  NewActorState state;

  // A failed tag copy frees the actor directly, because it owns nothing else yet.
  if (tag != nullptr) {
    actor->header.tag = _vxeCopyString(tag);
    if (actor->header.tag == nullptr) {
      _vxeFree(actor);
      return nullptr;
    }
  }

  // The region index is always recomputed from the position, whichever location was used.
  actor->location = location != nullptr ? *location : source->location;
  actor->location.regionIndex = FindRegionIndex(world, &actor->location.x);
  actor->userData = userData;

  // The collision volume is always a new copy, of the argument or else of the source's. Failing to
  // copy it ends creation.
  actor->collisionVolume = DuplicateVolume(
      world, collisionVolume != nullptr ? collisionVolume : source->collisionVolume);
  if (actor->collisionVolume == nullptr) return DiscardNewActor(world, actor, state);
  RecordSphereListOwner(actor);

  // A given bounding volume that fails to copy ends a creation, but a duplicate goes on without
  // one.
  if (boundingVolume != nullptr) {
    actor->boundingVolume = DuplicateVolume(world, boundingVolume);
    if (actor->boundingVolume == nullptr && !duplicate) return DiscardNewActor(world, actor, state);
  } else if (duplicate && source->boundingVolume != nullptr) {
    // A copy that fails leaves the new actor without one.
    actor->boundingVolume = DuplicateVolume(world, source->boundingVolume);
  }
  actor->size = size;
  actor->boundingRadius = boundingRadius;
  // Size 0 with a bounding volume takes both size and radius from it. Example: size 0 and a sphere
  // of radius 2.5 give size 2.5 and boundingRadius 2.5, whatever boundingRadius was passed.
  if (boundingVolume != nullptr && size == 0.0f) {
    TakeSizeFromVolume(boundingVolume, &actor->size, &actor->boundingRadius);
  }
  // For a copy, any value still 0 falls back to the source actor's.
  if (duplicate) {
    if (actor->size == 0.0f) actor->size = source->size;
    if (actor->boundingRadius == 0.0f) actor->boundingRadius = source->boundingRadius;
  }

  if (source->pointLight != nullptr) {
    // The new light is placed at the new actor's location.
    actor->pointLight = DuplicatePointLight(world, source->pointLight, &actor->location.x);
    if (actor->pointLight == nullptr) return DiscardNewActor(world, actor, state);
  }
  if (source->sound != nullptr) {
    actor->sound = DuplicateSound(world, source->sound);
    if (actor->sound == nullptr) return DiscardNewActor(world, actor, state);
  }

  const uint32_t spriteCount = definition->spriteCount;
  if (spriteCount > 0) {
    // The sizes fit in int32_t because CheckActions caps the sprite count at kMaxSpriteSlots. The
    // copy is shallow, and references are taken only later, once every other step has succeeded.
    actor->spriteTable =
        static_cast<void**>(_vxeMalloc(static_cast<int32_t>(spriteCount * sizeof(void*))));
    if (actor->spriteTable == nullptr) return DiscardNewActor(world, actor, state);
    std::memcpy(static_cast<void*>(actor->spriteTable), source->spriteTable,
                spriteCount * sizeof(void*));
  }

  if ((actor->header.flags & kActorSingleRegion) == 0) {
    actor->regionList = static_cast<int32_t*>(
        _vxeMalloc(static_cast<int32_t>(kRegionListCapacity * sizeof(int32_t))));
    if (actor->regionList == nullptr) return DiscardNewActor(world, actor, state);
    actor->regionCapacity = kRegionListCapacity;
  }

  // After listing, header.listIndex is valid, which the light and sound ownership below need.
  if (AddItemToList(world, actor) != 0) return DiscardNewActor(world, actor, state);
  state.listed = true;
  // The light follows this actor; DeletePointLight then detaches it from us.
  if (actor->pointLight != nullptr) actor->pointLight->owningActor = actor->header.listIndex;
  if (actor->sound != nullptr) {
    // The copy belongs to this actor, so that deleting it by itself (a
    // temporary sound expiring) clears our pointer; and it sounds where the
    // actor stands, not where the source stood.
    actor->sound->owningActor = actor->header.listIndex;
    if (IsSoundImmediate(actor->sound) == 0 &&
        SetSoundPosition(world, actor->sound, &actor->location.x) != 0) {
      return DiscardNewActor(world, actor, state);
    }
  }

  // A tag already in the dictionary does not stop creation; the new actor is simply not entered.
  if (tag != nullptr && FindEntryInDictionary(world, tag) == nullptr) {
    if (AddEntryToDictionary(world, actor) != 0) return DiscardNewActor(world, actor, state);
  }

  // Set before the refresh, so that a partial region entry is removed if the refresh fails.
  state.inRegions = true;
  if (_vxeRefreshActorRegions(world, actor, actor->location.regionIndex) < 0) {
    return DiscardNewActor(world, actor, state);
  }

  if (!ReferenceSprites(actor->spriteTable, spriteCount)) {
    return DiscardNewActor(world, actor, state);
  }

  // The count goes up before the creation callback runs. A refusal from the callback undoes the
  // count, the sprite references and the actor.
  ++definition->header.count;
  if (CallActorCallback(world, actor, &_vxeEventInstanceCreated) < 0) {
    --definition->header.count;
    UnreferenceSprites(actor->spriteTable, spriteCount);
    return DiscardNewActor(world, actor, state);
  }
  return actor;
}

// A definition counts as live only while it still has its default instance, which
// DeleteActorDefinition clears.
bool IsLiveDefinition(const ActorDefinition* definition) {
  return ObjectTypeOf(definition) == kActorDefinition &&
         ObjectTypeOf(definition->defaultInstance) == kActorInstance;
}

// Checks the action table that a definition is to take over: every action
// has LOD entries, and each entry names a slot of the sprite table. The
// sprite count (the sum of the LOD entry counts) in *spriteCount.
bool CheckActions(uint32_t actionCount, const ActorAction* actions, uint32_t currentAction,
                  uint32_t* spriteCount) {
  // A null table fails even with actionCount 0, and currentAction must index the table.
  if (actions == nullptr || currentAction >= actionCount) return false;
  uint64_t total = 0;
  for (uint32_t a = 0; a < actionCount; ++a) {
    if (actions[a].lodEntryCount == 0 || actions[a].lodEntries == nullptr) return false;
    total += actions[a].lodEntryCount;
    // The running total is checked after each action, so total * sizeof(void*) stays within the
    // int32_t size given to _vxeMalloc.
    if (total > kMaxSpriteSlots) return false;
  }
  for (uint32_t a = 0; a < actionCount; ++a) {
    for (uint32_t e = 0; e < actions[a].lodEntryCount; ++e) {
      // Slots may be shared or left unused, but each must lie below the total. Example: actions
      // with 2 and 3 entries give 5 slots, so every spriteIndex must lie in 0..4.
      const int32_t slot = actions[a].lodEntries[e].spriteIndex;
      if (slot < 0 || static_cast<uint64_t>(slot) >= total) return false;
    }
  }
  *spriteCount = static_cast<uint32_t>(total);
  return true;
}

// Frees a default instance that never got further than its list slot.
void DiscardDefaultInstance(World* world, ActorInstance* instance) {
  // For a default instance that holds no sprite references, no dictionary entry and no region
  // membership.
  RemoveItemFromList(world, instance);
  _vxeFree(instance->spriteTable);
  _vxeFree(instance);
}

// listed tells whether the definition already holds an item-list slot to give back.
void DiscardDefinition(World* world, ActorDefinition* definition, bool listed) {
  Untag(world, &definition->header);
  if (listed) RemoveItemFromList(world, definition);
  _vxeFree(definition->header.tag);
  _vxeFree(definition);
}

}  // namespace

bool _vxeIsActorSpriteKind(int32_t type) {
  switch (type) {
    case kSimpleSpriteInstance:
    case kSprite2DInstance:
    case kSprite3DInstance:
    case kSprite4DInstance:
    case kParticleSpriteInstance:
    case kCompositeSpriteInstance:
    case kHierarchicalSpriteInstance: return true;
    default: return false;
  }
}

ActorDefinition* DefineActor(World* world, const char* tag, uint32_t actionCount,
                             ActorAction* actions, ObjectCallback callback, uintptr_t userData,
                             const Location* location, void* collisionVolume, void* boundingVolume,
                             float size, float boundingRadius, uint32_t currentAction,
                             void* const* spriteTable, int32_t singleRegion) {
  // An existing tag is answered without checking the other arguments: its definition if the entry
  // is one, else null.
  if (world == nullptr || tag == nullptr) return nullptr;
  if (void* existing = FindEntryInDictionary(world, tag)) {
    return ObjectTypeOf(existing) == kActorDefinition ? static_cast<ActorDefinition*>(existing)
                                                      : nullptr;
  }

  // Everything the definition takes over is checked before anything changes.
  uint32_t spriteCount = 0;
  // Every check below runs before anything is allocated or registered, so a refusal leaves the
  // world unchanged.
  if (!CheckActions(actionCount, actions, currentAction, &spriteCount)) return nullptr;
  if (spriteCount > 0 && spriteTable == nullptr) return nullptr;
  for (uint32_t i = 0; i < spriteCount; ++i) {
    const int32_t kind = ObjectTypeOf(spriteTable[i]);
    if (kind != kNullObject && !_vxeIsActorSpriteKind(kind)) return nullptr;
  }
  if (!IsBoundingVolumeKind(boundingVolume)) return nullptr;

  auto* definition = _vxeNew<ActorDefinition>();
  if (definition == nullptr) return nullptr;
  definition->header.type = kActorDefinition;
  // 1 stands for the definition itself, and each actor made from it adds one.
  definition->header.count = 1;
  definition->actionCount = actionCount;
  // A null callback is replaced, so the definition's callback can be called without a check.
  definition->callback = callback != nullptr ? callback : _vxeNullCallback;
  definition->userData = userData;
  definition->header.tag = _vxeCopyString(tag);
  if (definition->header.tag == nullptr) {
    _vxeFree(definition);
    return nullptr;
  }
  if (AddItemToList(world, definition) != 0) {
    DiscardDefinition(world, definition, false);
    return nullptr;
  }
  if (AddEntryToDictionary(world, definition) != 0) {
    DiscardDefinition(world, definition, true);
    return nullptr;
  }

  auto* instance = _vxeNew<ActorInstance>();
  if (instance == nullptr) {
    DiscardDefinition(world, definition, true);
    return nullptr;
  }
  instance->header.type = kActorInstance;
  instance->header.flags = singleRegion != 0 ? kActorSingleRegion : 0;
  if (location != nullptr) {
    instance->location = *location;  // the default keeps its region index as given
  } else {
    // Without a location, the default instance has region index -1.
    instance->location.regionIndex = -1;
  }
  // A missing collision volume is stored as the null object, while the bounding volume is kept as
  // given and may stay null.
  instance->collisionVolume = collisionVolume != nullptr ? collisionVolume : &_vxeNullObject;
  instance->boundingVolume = boundingVolume;
  instance->size = size;
  instance->boundingRadius = boundingRadius;
  instance->currentAction = currentAction;
  // The pointer is into the caller's action array, which the definition takes over on success;
  // DeleteActorDefinition frees it.
  instance->currentActionRecord = &actions[currentAction];
  instance->definition = definition;
  ClearCaches(instance);
  if (spriteCount > 0) {
    instance->spriteTable =
        static_cast<void**>(_vxeMalloc(static_cast<int32_t>(spriteCount * sizeof(void*))));
    if (instance->spriteTable == nullptr) {
      _vxeFree(instance);
      DiscardDefinition(world, definition, true);
      return nullptr;
    }
    for (uint32_t i = 0; i < spriteCount; ++i) {
      // Null entries become the null object, which every later kind test passes over.
      instance->spriteTable[i] = spriteTable[i] != nullptr ? spriteTable[i] : &_vxeNullObject;
    }
  }
  if (AddItemToList(world, instance) != 0) {
    _vxeFree(instance->spriteTable);
    _vxeFree(instance);
    DiscardDefinition(world, definition, true);
    return nullptr;
  }
  // Ownership of actions, the sprite count and the default instance are recorded only after every
  // allocation has succeeded.
  definition->actions = actions;
  definition->spriteCount = spriteCount;
  definition->defaultInstance = instance;

  // References, last entry first; the 3D sprites of a single-region kind are
  // marked for the world walk (and unmarked again if the definition is undone).
  std::vector<void*> marked;
  // marked holds only the sprites this call flagged, so undoing never clears a flag set by an
  // earlier definition.
  for (uint32_t i = spriteCount; i-- > 0;) {
    void* sprite = instance->spriteTable[i];
    const int32_t kind = ObjectTypeOf(sprite);
    if (kind == kNullObject) continue;
    if (kind == kSprite3DInstance && singleRegion != 0) {
      auto* head = static_cast<ObjectHeader*>(sprite);
      if ((head->flags & kObjectFlagBit31) == 0) {
        head->flags |= kObjectFlagBit31;
        marked.push_back(sprite);
      }
    }
    _vxeIncrementRefCount(sprite);
  }

  // A refusal from the callback undoes references, marks, the default instance and the definition,
  // in that order.
  if (definition->callback(&_vxeEventDefinitionCreated, world, definition) < 0) {
    UnreferenceSprites(instance->spriteTable, spriteCount);
    for (void* sprite : marked) static_cast<ObjectHeader*>(sprite)->flags &= ~kObjectFlagBit31;
    DiscardDefaultInstance(world, instance);
    definition->actions = nullptr;  // stays the caller's
    DiscardDefinition(world, definition, true);
    return nullptr;
  }
  RecordSphereListOwner(instance);
  return definition;
}

int32_t DeleteActorDefinition(World* world, ActorDefinition* definition) {
  if (ObjectTypeOf(definition) != kActorDefinition) return kErrGeneral;
  // Refused while any actor made from the definition still exists.
  if (definition->header.count != 1) return kErrGeneral;
  // The callback's result is not looked at; deletion goes ahead.
  definition->callback(&_vxeEventDefinitionDeleted, world, definition);

  int32_t wrongKind = 0;
  ActorInstance* instance = definition->defaultInstance;
  if (instance != nullptr) {
    // The default instance is taken off the active AI list before its memory goes.
    if (instance->aiNode != nullptr) RemoveItemFromActiveAIList(world, instance);
    // A default instance is never placed, unless someone moved it; then it
    // must not stay behind in region lists under a slot about to be freed.
    _vxeRemoveActorFromAllRegions(world, instance);
    SetActorSound(world, instance, nullptr);
    if (instance->pointLight != nullptr) {
      DeletePointLight(world, instance->pointLight);
      instance->pointLight = nullptr;
    }
    Untag(world, &instance->header);
    RemoveItemFromList(world, instance);
    FreeCaches(instance);
    // A wrong sprite kind is reported, but the deletion still completes.
    wrongKind = ReleaseAndDeleteSprites(world, instance->spriteTable, definition->spriteCount);
    _vxeFree(instance->spriteTable);
    if (instance->boundingVolume != nullptr) DeleteVolume(world, instance->boundingVolume);
    DeleteVolume(world, instance->collisionVolume);
    _vxeFree(instance->regionList);
    _vxeFree(instance->header.tag);
    _vxeFree(instance);
    definition->defaultInstance = nullptr;
  }

  Untag(world, &definition->header);
  const int32_t removed = RemoveItemFromList(world, definition);
  // The definition owns the action table and each action's LOD entry array.
  for (uint32_t a = 0; definition->actions != nullptr && a < definition->actionCount; ++a) {
    _vxeFree(definition->actions[a].lodEntries);
  }
  _vxeFree(definition->actions);
  _vxeFree(definition->header.tag);
  _vxeFree(definition);
  // A wrong sprite kind is reported ahead of the list-removal result.
  return wrongKind != 0 ? wrongKind : removed;
}

ActorInstance* CreateActor(World* world, ActorDefinition* definition, const char* tag,
                           const Location* location, void* collisionVolume, void* boundingVolume,
                           float size, float boundingRadius, uintptr_t userData) {
  if (world == nullptr || !IsLiveDefinition(definition)) return nullptr;
  if (!IsBoundingVolumeKind(boundingVolume)) return nullptr;
  return MakeActor(world, definition, definition->defaultInstance, false, tag, location,
                   collisionVolume, boundingVolume, size, boundingRadius, userData);
}

ActorInstance* DuplicateActor(World* world, ActorInstance* actor, const char* tag,
                              const Location* location, void* collisionVolume, void* boundingVolume,
                              float size, float boundingRadius, uintptr_t userData) {
  if (world == nullptr || ObjectTypeOf(actor) != kActorInstance) return nullptr;
  if (!IsLiveDefinition(actor->definition)) return nullptr;
  if (!IsBoundingVolumeKind(boundingVolume)) return nullptr;
  return MakeActor(world, actor->definition, actor, true, tag, location, collisionVolume,
                   boundingVolume, size, boundingRadius, userData);
}

int32_t DeleteActor(World* world, ActorInstance* actor) {
  if (ObjectTypeOf(actor) != kActorInstance) return kErrGeneral;
  ActorDefinition* definition = actor->definition;
  // A default instance goes with its definition only.
  if (definition != nullptr && definition->defaultInstance == actor) return kErrGeneral;
  // The callback cannot refuse: its result is dropped and deletion proceeds.
  static_cast<void>(CallActorCallback(world, actor, &_vxeEventInstanceDeleted));

  // The actor leaves every region list before its list slot is freed.
  _vxeRemoveActorFromAllRegions(world, actor);
  if (actor->aiNode != nullptr) RemoveItemFromActiveAIList(world, actor);

  // Once the last actor is gone, the count is back to 1 and the definition can be deleted.
  if (definition != nullptr) --definition->header.count;
  SetActorSound(world, actor, nullptr);
  if (actor->pointLight != nullptr) {
    DeletePointLight(world, actor->pointLight);
    actor->pointLight = nullptr;
  }
  Untag(world, &actor->header);
  const int32_t removed = RemoveItemFromList(world, actor);

  FreeCaches(actor);
  _vxeFree(actor->regionList);
  const int32_t wrongKind =
      ReleaseAndDeleteSprites(world, actor->spriteTable, SpriteCountOf(actor));
  _vxeFree(actor->spriteTable);
  if (actor->boundingVolume != nullptr) DeleteVolume(world, actor->boundingVolume);
  DeleteVolume(world, actor->collisionVolume);
  _vxeFree(actor->header.tag);
  _vxeFree(actor);
  return wrongKind != 0 ? wrongKind : removed;
}

int32_t CallActorCallback(World* world, ActorInstance* actor, const int32_t* event) {
  ActorDefinition* definition = actor != nullptr ? actor->definition : nullptr;
  if (definition == nullptr || definition->callback == nullptr) {
    // A null actor, definition or callback falls back to the null callback with the same
    // arguments.
    return _vxeNullCallback(event, world, actor);
  }
  return definition->callback(event, world, actor);
}

namespace {

// Only actors, regions and worlds carry an active AI node.
bool TakesPartInAI(const void* object) {
  const int32_t kind = ObjectTypeOf(object);
  return kind == kActorInstance || kind == kRegion || kind == kWorld;
}

}  // namespace

int32_t StartObjectAI(World* world, void* object, int32_t mode, void* anchor) {
  // An object already on the active AI list, or an unknown mode, gives 0 with nothing changed.
  // anchor is used only by the two insert modes.
  if (!TakesPartInAI(object) || GetActiveAINode(object) != nullptr) return 0;
  switch (mode) {
    case kAIPrepend: return PrependItemToActiveAIList(world, object);
    case kAIInsertBefore: return InsertItemBeforeInActiveAIList(world, anchor, object);
    case kAIInsertAfter: return InsertItemAfterInActiveAIList(world, anchor, object);
    case kAIAppend: return AppendItemToActiveAIList(world, object);
    default: return 0;
  }
}

int32_t StopObjectAI(World* world, void* object) {
  // An object not on the list gives 0 with nothing changed.
  if (!TakesPartInAI(object) || GetActiveAINode(object) == nullptr) return 0;
  return RemoveItemFromActiveAIList(world, object);
}

int32_t SetObjectAIInterval(void* object, int32_t interval) {
  if (!TakesPartInAI(object)) return kErrGeneral;
  ActiveAIListNode* node = GetActiveAINode(object);
  // Only an object on the active AI list has an interval to set; any other gets kErrGeneral.
  if (node == nullptr) return kErrGeneral;
  node->interval = interval;
  return 0;
}

}  // namespace vxe
