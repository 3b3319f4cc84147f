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
  ActorAction* actions;  // owned
  uint32_t spriteCount;  // sum of the actions' LOD entry counts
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
  float boundingRadius;   // own units; regions are reached by boundingRadius x size
  uint32_t currentAction;
  ActorAction* currentActionRecord;
  void** spriteTable;     // spriteCount entries, each the null object or a counted sprite
  uint32_t regionCount;
  uint32_t regionCapacity;
  int32_t* regionList;    // regions beyond the own one; null for single-region actors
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
  float orientedAngles[3];   // 1e30 in any of these marks the caches stale
  int32_t lastPaintedSprite;
  int32_t lastFrame;
  float centreOffsetStamp[3];
};

constexpr uint32_t kActorHidden = kObjectFlagBit30;
constexpr uint32_t kActorSingleRegion = kObjectFlagBit31;

}  // namespace vxe
