// Actor records: the placement record shared by the engine, and the
// definition/instance pair of placed, animated things (players, characters,
// items on the ground). The actor functions live with the actor module; this
// header fixes the records that cameras, regions, collision and the renderer
// read.
#pragma once

#include <cstdint>

#include "engine/core/object.h"

namespace vxe {

struct PointLight;
struct SoundInstance;
struct ActiveAIListNode;
struct Vector3;

// The engine's placement record. Callers fill the first six fields; the
// engine recomputes the region index from the position wherever it places
// something.
struct Location {
  float x, y, z;
  float heading, pitch, roll;  // 512ths of a turn
  int32_t regionIndex;         // -1 when the position is outside every region
};

struct ActorLODEntry {
  float switchBackDistanceSquared;
  float switchDistanceSquared;  // 1e30 on an action's last entry
  int32_t spriteIndex;          // into the actor's sprite table
};

struct ActorAction {
  uint32_t lodEntryCount;
  ActorLODEntry* lodEntries;  // owned by the definition
};

struct ActorInstance;

struct ActorDefinition {
  ObjectHeader header;  // count: 1 for the default instance + 1 per live actor
  uint32_t actionCount;
  ActorAction* actions;     // owned
  uint32_t spriteCount;     // sum of the actions' LOD entry counts
  ObjectCallback callback;  // _vxeNullCallback when none was given
  uintptr_t userData;
  ActorInstance* defaultInstance;  // owned
};

struct ActorInstance {
  ObjectHeader header;  // flags bit 30: hidden; bit 31: single-region actor
  Location location;
  void* collisionVolume;  // never null: the null object stands for none
  void* boundingVolume;   // kind 0, 39 or 41, or null
  float size;
  float boundingRadius;  // own units; regions are reached by boundingRadius x size
  uint32_t currentAction;
  ActorAction* currentActionRecord;
  void** spriteTable;  // spriteCount entries, each the null object or a counted sprite
  uint32_t regionCount;
  uint32_t regionCapacity;
  int32_t* regionList;  // regions beyond the own one; null for single-region actors
  PointLight* pointLight;
  SoundInstance* sound;
  ActiveAIListNode* aiNode;
  uintptr_t userData;
  ActorDefinition* definition;
  uint32_t vertexCacheCapacity;
  Vector3* vertexCache;
  uint32_t normalCacheCapacity;
  Vector3* normalCache;
  uint32_t normalCacheTime;
  float rotation[9];
  float scaledRotation[9];   // rotation x size
  float inverseRotation[9];  // rotation transposed / size
  float paintedPosition[3];
  float orientedAngles[3];  // 1e30 in any of these marks the caches stale
  int32_t lastPaintedSprite;
  int32_t lastFrame;
  float centreOffsetStamp[3];
};

constexpr uint32_t kActorHidden = kObjectFlagBit30;
constexpr uint32_t kActorSingleRegion = kObjectFlagBit31;

// Placement modes of StartObjectAI.
enum ActiveAIPlacement : int32_t {
  kAIPrepend = 1,       // at the head of the active-AI list
  kAIInsertBefore = 2,  // before the anchor object
  kAIInsertAfter = 3,   // after the anchor object
  kAIAppend = 4,        // at the tail
};

// Defines an actor kind. An existing type-21 object of the tag is returned as
// it is (nothing passed is taken over); another kind under the tag, a null
// tag, or any failure gives null. On success the definition takes over
// `actions` (and the LOD entry arrays it points to, all _vxeMalloc blocks)
// and both volumes; `spriteTable` (one entry per LOD entry of all actions, in
// order; null entries are empty) is copied and each sprite referenced. The
// callback (null: _vxeNullCallback) receives event 58; a negative answer
// undoes the definition. Refused, with everything left to the caller: a
// current action not below the action count, an action without LOD entries,
// a LOD entry naming a sprite slot outside the table, a sprite of a kind
// other than 0, 6, 8, 10, 12, 14, 16, 18 (all null), and a bounding volume of
// a kind other than 0, 39, 41.
ActorDefinition* DefineActor(World* world, const char* tag, uint32_t actionCount,
                             ActorAction* actions, ObjectCallback callback, uintptr_t userData,
                             const Location* location, void* collisionVolume, void* boundingVolume,
                             float size, float boundingRadius, uint32_t currentAction,
                             void* const* spriteTable, int32_t singleRegion);
// kErrGeneral while actors of the definition exist; kErrWrongSpriteType when a sprite table
// entry had a wrong kind (everything is freed all the same); else the list
// removal's result.
int32_t DeleteActorDefinition(World* world, ActorDefinition* definition);

// A new actor copied from the definition's default instance at `location`
// (null: the default's), with copies of the given volumes (collision null:
// the default's; bounding null: none). A zero size with a sphere or bounding
// volume takes size and bounding radius from the volume. The actor joins
// every region its bounding sphere reaches and the callback receives event 59
// (a negative answer undoes it). Null, with nothing left behind, on failure;
// the caller keeps the volumes it passed.
ActorInstance* CreateActor(World* world, ActorDefinition* definition, const char* tag,
                           const Location* location, void* collisionVolume, void* boundingVolume,
                           float size, float boundingRadius, uintptr_t userData);
// The same from a live actor: missing arguments (null, or a zero size or
// bounding radius) take the source's.
ActorInstance* DuplicateActor(World* world, ActorInstance* actor, const char* tag,
                              const Location* location, void* collisionVolume, void* boundingVolume,
                              float size, float boundingRadius, uintptr_t userData);
// 0, kErrWrongSpriteType when a sprite table entry had a wrong kind (the actor is freed all
// the same), or the list removal's error; kErrGeneral for an object that is not a
// live actor or is a definition's default instance (nothing changes).
int32_t DeleteActor(World* world, ActorInstance* actor);
// The definition callback's answer to the event.
int32_t CallActorCallback(World* world, ActorInstance* actor, const int32_t* event);

// Active-AI placement of actors, regions and the world. StartObjectAI places
// an object of those kinds that is not listed yet by `mode` (anchor: the
// listed object for modes 2 and 3) and returns the list operation's result;
// anything else returns 0 and does nothing.
int32_t StartObjectAI(World* world, void* object, int32_t mode, void* anchor);
// The removal's result, or 0 for an object that is not listed or of another
// kind.
int32_t StopObjectAI(World* world, void* object);
// 0; kErrGeneral for an object that is not listed or of another kind.
int32_t SetObjectAIInterval(void* object, int32_t interval);

// True for the sprite kinds an actor's sprite table may hold besides the null
// object: 6, 8, 10, 12, 14, 16, 18.
bool _vxeIsActorSpriteKind(int32_t type);

// Registers the kind operations (object.h); called by vxeInit.
void _vxeRegisterActorKinds();

}  // namespace vxe
