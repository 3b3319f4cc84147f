// Operations on a living actor: moving it, choosing its action and the sprites
// of its actions, its size, bounding radius and volumes, its point light and
// sound, its tag, the radius of a definition, and the accessors of actors and
// actor definitions.
#pragma once

#include <cstdint>

#include "engine/scene/actor.h"

namespace vxe {

struct World;
struct Region;
struct LightInstance;
struct SoundInstance;

// Moves the actor. A new position re-finds its region and refreshes its
// region membership, then moves its point light; a move that changes only the
// angles copies heading, pitch and roll. 0; kErrGeneral when the membership could
// not be refreshed; or the point light's error.
int32_t MoveActor(World* world, ActorInstance* actor, const Location* location);
// 0; kErrGeneral when the index is not below the action count.
int32_t SetActorAction(ActorInstance* actor, uint32_t action);
// Puts the sprite (null: the empty slot) into the slot of the action's LOD
// entry, taking a reference on it and giving one back on the old sprite. 0;
// kErrGeneral for an object that is not an actor or an index out of range; kErrWrongSpriteType
// for a sprite of a wrong kind (nothing changes).
int32_t SetActorSprite(ActorInstance* actor, uint32_t action, uint32_t lod, void* sprite);
// Replaces the collision volume by a copy of `volume`; 0, kErrCopyOutOfMemory when the
// copy fails (nothing changes).
int32_t SetActorCollisionVolume(World* world, ActorInstance* actor, void* volume);
// Null: no bounding volume and size and bounding radius 0; the null object:
// none, sizes kept; a sphere or bounding volume: a copy owned by the actor,
// size and bounding radius from its radius. 0; kErrGeneral for another kind,
// kErrCopyOutOfMemory when the copy fails (nothing changes).
int32_t SetActorBoundingVolume(World* world, ActorInstance* actor, void* volume);
// 0; kErrGeneral when size is not positive. With `volumeFollows` clear the
// collision volume keeps its world size and the bounding radius is
// recomputed.
int32_t SetActorSize(ActorInstance* actor, float size, int32_t volumeFollows);
// 0. With `rescale` set the size changes in proportion.
int32_t SetActorBoundingRadius(ActorInstance* actor, float radius, int32_t rescale);
// A light instance gives the actor a point light of radius 0 at its position
// (or replaces the light of the one it has); null deletes its point light. 0;
// kErrGeneral when the point light cannot be made or the object is not a light
// instance.
int32_t SetActorLight(World* world, ActorInstance* actor, LightInstance* light);
// Null clears the actor's sound, 0. Sounds are not attached to actors: any
// sound is refused with kErrGeneral.
int32_t SetActorSound(World* world, ActorInstance* actor, SoundInstance* sound);
// Replaces the tag; an actor entered in the dictionary is entered again under
// the new tag when no object holds it (that result is returned). 0; the
// dictionary's error when the old entry cannot be removed (nothing changes);
// -1 when the copy fails (the actor is left untagged).
int32_t SetActorTag(World* world, ActorInstance* actor, const char* tag);
// The largest extent of the definition's sprites and volumes from the actor's
// centre; 0, or kErrGeneral for a sprite or volume of a kind it cannot measure
// (nothing stored).
int32_t GetActorDefinitionRadius(ActorDefinition* definition, float* radius);

// Actor accessors.
uint32_t GetActorAction(const ActorInstance* actor);
uintptr_t GetActorUserData(const ActorInstance* actor);
int32_t SetActorUserData(ActorInstance* actor, uintptr_t userData);
int32_t GetActorLocation(const ActorInstance* actor, Location* location);
float GetActorX(const ActorInstance* actor);
float GetActorY(const ActorInstance* actor);
float GetActorZ(const ActorInstance* actor);
float GetActorHeading(const ActorInstance* actor);
float GetActorPitch(const ActorInstance* actor);
float GetActorRoll(const ActorInstance* actor);
// Null when the actor lies in no region.
Region* GetActorRegion(World* world, const ActorInstance* actor);
// The sprite of the action's LOD entry (the null object for an empty slot);
// null for an object that is not an actor or an index out of range.
void* GetActorSprite(const ActorInstance* actor, uint32_t action, uint32_t lod);
// The distance at which the LOD entry gives way to the next one; 0 for an
// object that is not an actor or an index out of range.
float GetActorLODSwitchDistance(const ActorInstance* actor, uint32_t action, uint32_t lod);
// Stores distance squared in the definition (for all its actors); kErrGeneral for
// an object that is not an actor, an index out of range or an action's last
// entry.
int32_t SetActorLODSwitchDistance(ActorInstance* actor, uint32_t action, uint32_t lod,
                                  float distance);
void* GetActorCollisionVolume(const ActorInstance* actor);
int32_t GetActorCollisionVolumeType(const ActorInstance* actor);
// An actor without one gets a bounding volume of extent size and radius
// 2 x size (null when that cannot be allocated).
void* GetActorBoundingVolume(ActorInstance* actor);
// 41 when the actor has none.
int32_t GetActorBoundingVolumeType(const ActorInstance* actor);
float GetActorSize(const ActorInstance* actor);
float GetActorBoundingRadius(const ActorInstance* actor);
int32_t GetActorTagLength(const ActorInstance* actor);
int32_t GetActorTag(const ActorInstance* actor, char* buffer);
int32_t IsActorInDictionary(const ActorInstance* actor);
int32_t GetActorHidden(const ActorInstance* actor);
int32_t SetActorHidden(ActorInstance* actor, int32_t hidden);
int32_t IsActorAIActive(const ActorInstance* actor);
LightInstance* GetActorLight(const ActorInstance* actor);
float GetActorLightRadius(World* world, const ActorInstance* actor);
// kErrGeneral without a point light.
int32_t SetActorLightRadius(World* world, ActorInstance* actor, float radius);
SoundInstance* GetActorSound(const ActorInstance* actor);
ActorDefinition* GetActorDefinition(const ActorInstance* actor);
// 0 when the object is an actor (an actor definition), else kErrGeneral.
int32_t IsActor(const void* object);
int32_t IsActorDefinition(const void* object);

// Definition accessors.
int32_t GetActorDefinitionUseCount(const ActorDefinition* definition);
int32_t IncrementActorDefinitionUseCount(ActorDefinition* definition);
int32_t DecrementActorDefinitionUseCount(ActorDefinition* definition);
uint32_t GetActorDefinitionActionCount(const ActorDefinition* definition);
// 0 when the action is out of range.
uint32_t GetActorActionLODCount(const ActorDefinition* definition, uint32_t action);
uintptr_t GetActorDefinitionUserData(const ActorDefinition* definition);
int32_t SetActorDefinitionUserData(ActorDefinition* definition, uintptr_t userData);
int32_t GetActorDefinitionTagLength(const ActorDefinition* definition);
int32_t GetActorDefinitionTag(const ActorDefinition* definition, char* buffer);
int32_t IsActorDefinitionInDictionary(const ActorDefinition* definition);
ActorInstance* GetActorDefaultInstance(const ActorDefinition* definition);

}  // namespace vxe
