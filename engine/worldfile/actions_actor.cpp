// Actor statements (ACTORDEF, ACTORINST) and the CALLBACK look-up that binds
// actor definitions to the client's named callbacks.
#include "engine/core/active_ai.h"
#include "engine/core/dictionary.h"
#include "engine/core/memory.h"
#include "engine/core/object.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/scene/actor.h"
#include "engine/scene/actor_move.h"
#include "engine/scene/sound.h"
#include "engine/scene/volume.h"
#include "engine/worldfile/owned_blocks.h"
#include "engine/worldfile/parser_context.h"
#include "engine/worldfile/statement_actions.h"

namespace vxe {

namespace {

void FreeActionTable(ActorAction* actions, uint32_t count) {
  for (uint32_t a = 0; actions != nullptr && a < count; ++a) _vxeFree(actions[a].lodEntries);
  _vxeFree(actions);
}

// The action table of DefineActor from the collected action list: one
// ActorAction per action with its own copy of the LOD entries (the sprite
// index is the entry's running number, its slot in the sprite table). Null
// when memory runs out, with nothing left allocated.
ActorAction* BuildActionTable(const ActionListBuild& list, uint32_t* actionCount) {
  const int32_t count = parArrayCount(&list.actions);
  const auto* sets = static_cast<const SkyLodSet*>(parArrayData(&list.actions));
  *actionCount = static_cast<uint32_t>(count);
  if (count <= 0) return nullptr;
  auto* actions = _vxeNewArray<ActorAction>(count);
  if (actions == nullptr) return nullptr;
  for (int32_t a = 0; a < count; ++a) {
    const SkyLodSet& set = sets[a];
    auto* entries = _vxeNewArray<ActorLODEntry>(set.entryCount);
    if (entries == nullptr && set.entryCount > 0) {
      FreeActionTable(actions, static_cast<uint32_t>(a));
      return nullptr;
    }
    for (int32_t e = 0; e < set.entryCount; ++e) {
      entries[e].switchBackDistanceSquared = set.entries[e].switchBackDistanceSquared;
      entries[e].switchDistanceSquared = set.entries[e].switchDistanceSquared;
      entries[e].spriteIndex = set.entries[e].renderInfoIndex;
    }
    actions[a].lodEntryCount = static_cast<uint32_t>(set.entryCount);
    actions[a].lodEntries = entries;
  }
  return actions;
}

}  // namespace

namespace {

// The function of the named callback, or null; a name of another kind of
// object counts as none.
ObjectCallback LookUpCallback(ParserContext* context, const char* name) {
  void* object = name != nullptr ? FindEntryInDictionary(context->world, name) : nullptr;
  if (ObjectTypeOf(object) == kNamedCallback) return static_cast<NamedCallback*>(object)->function;
  return nullptr;
}

}  // namespace

ObjectCallback parFindCallback(ParserContext* context, const char* name) {
  if (ObjectCallback function = LookUpCallback(context, name)) return function;
  if (!context->callbackWarningShown) {
    parError(context, "could not find callback: %s\nAdditional warnings will be suppressed",
             name != nullptr ? name : "(null)");
    // A warning only: it does not make the load fail.
    context->errorCount -= 1;
    context->callbackWarningShown = 1;
  }
  return nullptr;
}

void parSetLocation(ParseState* state, int32_t given, int32_t regionNumber, float x, float y,
                    float z, int32_t heading, int32_t pitch, int32_t roll) {
  state->locationGiven = given;
  state->location = Location{};
  if (!given) return;
  state->location.x = x;
  state->location.y = y;
  state->location.z = z;
  state->location.heading = static_cast<float>(heading);
  state->location.pitch = static_cast<float>(pitch);
  state->location.roll = static_cast<float>(roll);
  state->location.regionIndex = parIndexOf(regionNumber);
}

int32_t parDefineActor(ParserContext* context, ParseState* state, char* tag, int32_t singleRegion,
                       char* callbackName, int32_t currentAction, void* volume, void* userData) {
  World* world = context->world;
  ActionListBuild& list = state->actions;
  const Location location = state->locationGiven ? state->location : Location{};
  state->locationGiven = 0;
  FreeGuard<char> ownedTag(tag);
  FreeGuard<char> ownedCallbackName(callbackName);
  FreeGuard<> ownedUserData(userData);
  auto done = [&](int32_t result) {
    parDiscardObject(context, volume);
    parFreeActionList(context, &list);
    return result;
  };
  if (parEndActionList(context, state, 0)) return done(1);
  // A missing callback was reported on the CALLBACK line itself.
  ObjectCallback callback = LookUpCallback(context, callbackName);

  // A definition of this tag already made is kept as it is; the statement's
  // parts are not taken over.
  if (tag != nullptr && ObjectTypeOf(FindEntryInDictionary(world, tag)) == kActorDefinition) {
    return done(0);
  }
  uint32_t actionCount = 0;
  ActorAction* actions = BuildActionTable(list, &actionCount);
  if (actions == nullptr && actionCount > 0) {
    parError(context, "out of memory");
    return done(1);
  }
  FreeGuard<WorldOwnedBlock> owned(userData != nullptr ? _vxeNewOwnedBlock() : nullptr);
  if (userData != nullptr && owned.get() == nullptr) {
    FreeActionTable(actions, actionCount);
    parError(context, "out of memory");
    return done(1);
  }
  // A current action beyond the actions is refused by DefineActor.
  const uint32_t current = currentAction < 0 ? UINT32_MAX : static_cast<uint32_t>(currentAction);
  ActorDefinition* definition =
      DefineActor(world, tag, actionCount, actions, callback, reinterpret_cast<uintptr_t>(userData),
                  &location, volume, &_vxeNullObject, 0.0f, 0.0f, current,
                  static_cast<void* const*>(parArrayData(&list.sprites)), singleRegion);
  if (definition == nullptr) {
    FreeActionTable(actions, actionCount);
    parError(context, "could not define actor");
    return done(1);
  }
  // Taken over: the action table and the volume; the user data is the
  // world's to free. The sprites now hold the definition's references; the
  // reader's list goes.
  volume = nullptr;
  _vxeWorldOwnBlock(world, owned.release(), ownedUserData.release());
  parArrayFree(&list.sprites);
  return done(0);
}

int32_t PostActorCreate(ParserContext* context, ActorInstance* actor, const char* /*tag*/,
                        int32_t active, int32_t currentAction, const char* soundName) {
  World* world = context->world;
  if (currentAction < 0 || SetActorAction(actor, static_cast<uint32_t>(currentAction)) != 0) {
    parError(context, "PostActorCreate: could not set actor current action");
    return 1;
  }
  if (soundName != nullptr) {
    void* sound = FindEntryInDictionary(world, soundName);
    if (ObjectTypeOf(sound) != kSoundInstance) {
      parError(context, "could not find sound: %s", soundName);
      return 1;
    }
    // The actor owns the sound it holds and deletes it with itself: it gets
    // a copy, so that the named sound (and other actors naming it) keep theirs.
    SoundInstance* copy = DuplicateSound(world, static_cast<SoundInstance*>(sound));
    if (copy == nullptr || SetActorSound(world, actor, copy) != 0) {
      if (copy != nullptr) DeleteSound(world, copy);
      parError(context, "PostActorCreate: could not set sound for actor");
      return 1;
    }
  }
  if (active && AppendItemToActiveAIList(world, actor) != 0) {
    parError(context, "PostActorCreate: could not append item to active AI list");
    return 1;
  }
  return 0;
}

int32_t parCreateActor(ParserContext* context, ParseState* state, char* definitionName, char* tag,
                       int32_t active, int32_t currentAction, void* volume, const float* size,
                       float boundingRadius, float scaleFactor, char* soundName, void* userData) {
  World* world = context->world;
  const Location location = state->location;
  const bool locationGiven = state->locationGiven != 0;
  state->locationGiven = 0;
  FreeGuard<> ownedUserData(userData);
  FreeGuard<char> ownedDefinitionName(definitionName);
  FreeGuard<char> ownedTag(tag);
  FreeGuard<char> ownedSoundName(soundName);
  void* boundingVolume = nullptr;
  auto done = [&](int32_t result) {
    // CreateActor keeps copies: the reader's own volumes go in every case.
    parDiscardObject(context, volume);
    parDiscardObject(context, boundingVolume);
    return result;
  };
  void* definition = FindEntryInDictionary(world, definitionName);
  if (ObjectTypeOf(definition) != kActorDefinition) {
    parError(context, "no definition for actor: %s", definitionName);
    return done(1);
  }
  // SPRITESIZE w h gives the bounding volume (h, w).
  if (size[0] * size[1] != 0.0f) {
    boundingVolume = CreateBoundingVolume(size[1], size[0]);
    if (boundingVolume == nullptr) {
      parError(context, "out of memory");
      return done(1);
    }
  }
  if (boundingVolume == nullptr && (boundingRadius == 0.0f || scaleFactor == 0.0f)) {
    parError(context, "could not create volume");
    return done(1);
  }
  // Absent volume forms arrive as the null object: the definition's volume.
  void* collision = volume == &_vxeNullObject ? nullptr : volume;
  FreeGuard<WorldOwnedBlock> owned(userData != nullptr ? _vxeNewOwnedBlock() : nullptr);
  if (userData != nullptr && owned.get() == nullptr) {
    parError(context, "out of memory");
    return done(1);
  }
  ActorInstance* actor =
      CreateActor(world, static_cast<ActorDefinition*>(definition), tag,
                  locationGiven ? &location : nullptr, collision, boundingVolume, scaleFactor,
                  boundingRadius, reinterpret_cast<uintptr_t>(userData));
  if (actor == nullptr) {
    parError(context, "could not create actor");
    return done(1);
  }
  if (PostActorCreate(context, actor, tag, active, currentAction, soundName) != 0) {
    // The statement failed: its actor does not stay half set up. The user
    // data is still the reader's.
    DeleteActor(world, actor);
    return done(1);
  }
  _vxeWorldOwnBlock(world, owned.release(), ownedUserData.release());  // the world frees it
  return done(0);
}

}  // namespace vxe
