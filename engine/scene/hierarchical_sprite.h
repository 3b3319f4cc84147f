// Hierarchical sprites: articulated figures. A tree of nodes (Dag, kind 57),
// each carrying a sprite (3D, 4D, particle, another hierarchical sprite or the
// null object) and driven by a track that gives its transform relative to its
// parent. The definition (kind 17) fixes the node count; the default instance
// (kind 18) owns the node array that the world file describes, and every other
// instance has its own copy of the nodes and sub-node lists, sharing the names
// and, until changed, the tracks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/geometry.h"
#include "engine/core/object.h"
#include "engine/core/quaternion.h"
#include "engine/scene/track.h"

namespace vxe {

struct World;
struct HierarchicalSpriteInstance;

struct Dag {
  int32_t type;                // kDag
  char* name;                  // owned by the default instance's node; copies share it
  void* sprite;                // kind 10, 12, 14, 18 or the null object; one reference held on each
  Dag* parent;                 // null for the root
  TrackInstance* track;        // drives the node; not counted
  TrackInstance* queuedTrack;  // waiting to take over, or null
  TrackFrame local;            // after a pose its scale holds the world scale
  int32_t frozen;              // keep the local transform when posing
  Quaternion worldRotation;
  float inverseWorldScale;
  float inverseSquaredWorldScale;
  float worldMatrix[9];  // world rotation x world scale
  float worldPosition[3];
  // The painter's working fields.
  float inverseMatrix[9];
  float inverseTranslation[3];
  float normalMatrix[9];
  Vector3* worldVertices;
  float depthKey;
  float distanceKey;
  int32_t subDagCount;
  Dag** subDags;  // owned; nodes of the same array
  // The painter's links.
  Dag* before;
  Dag* after;
  Dag* next;
};
static_assert(offsetof(Dag, type) == offsetof(DagHeader, type) &&
              offsetof(Dag, name) == offsetof(DagHeader, name));

struct HierarchicalSpriteDefinition {
  ObjectHeader header;  // count: instances, the default instance included
  int32_t dagCount;
  float boundingRadius;
  HierarchicalSpriteInstance* defaultInstance;
};

struct HierarchicalSpriteInstance {
  ObjectHeader header;    // count: references
  void* collisionVolume;  // owned
  Dag* parent;            // the node of an enclosing sprite that carries this one, or null
  int32_t dagCount;
  Dag* dags;  // owned; element 0 is the root
  float centreOffset[3];
  int32_t frozenTracks;  // posing leaves the tracks where they stand
  HierarchicalSpriteDefinition* definition;
};

// Nodes deeper than this below the root are refused at definition.
constexpr int32_t kMaxDagDepth = 256;

// Fills a node for the world reader: its own copy of the name, the sprite, the
// track, the identity local transform, and the caller's sub-node list (pointers
// into the node array; null entries stand for none), which
// DefineHierarchicalSprite replaces by an owned list. 0; kErrGeneral when the name
// cannot be copied or the count is negative.
int32_t InitHierarchicalSpriteDag(Dag* dag, const char* name, void* sprite, TrackInstance* track,
                                  int32_t subDagCount, Dag** subDags);

// Returns the existing definition of the tag; writes a line and returns null
// when the tag names another kind. Otherwise takes over the node array (on
// success only), gives every node an owned sub-node list (null entries
// dropped), puts the null object in empty sprite slots and references every
// node sprite. The node graph must be a tree below node 0 (every node under at
// most one parent, the root under none, at most kMaxDagDepth deep) and every
// sub-node must be a node of the array. Each failure writes its line and
// returns null with the caller's array as it was given.
HierarchicalSpriteDefinition* DefineHierarchicalSprite(World* world, const char* tag,
                                                       int32_t dagCount, Dag* dags,
                                                       const float* centreOffset,
                                                       void* collisionVolume, float boundingRadius);
int32_t DeleteHierarchicalSpriteDefinition(World* world, HierarchicalSpriteDefinition* definition);
HierarchicalSpriteInstance* CreateHierarchicalSpriteInstance(
    World* world, HierarchicalSpriteDefinition* definition, void* volume);
// A copy of a hierarchical sprite instance (its nodes, local transforms,
// tracks and flags), with its own sub-node lists and parents.
HierarchicalSpriteInstance* DuplicateSprite(World* world, HierarchicalSpriteInstance* instance,
                                            void* volume);
int32_t DeleteHierarchicalSpriteInstance(World* world, HierarchicalSpriteInstance* instance);
int32_t SetHierarchicalSpriteCollisionVolume(World* world, HierarchicalSpriteInstance* instance,
                                             void* volume);
// Sets the parent of a node and of every node below it, and the parent of a
// nested hierarchical sprite carried by any of them.
void _vxeSetNestedSpriteParent(Dag* dag, Dag* parent);

// Node access.
Dag* GetHierarchicalSpriteDag(HierarchicalSpriteInstance* instance, int32_t i);
Dag* FindDagByName(void* instance, const char* name);
Dag* FindDagByTrack(void* instance, const char* tag);
int32_t GetDagWorldTransform(Dag* dag, float* matrix, float* position);
int32_t SetDagLocalTransform(Dag* dag, float scale, float heading, float pitch, float roll,
                             const float* position);
// Returns the scale.
float GetDagLocalTransform(Dag* dag, float* scale, float* heading, float* pitch, float* roll,
                           float* position);
int32_t GetDagFrozen(Dag* dag);
int32_t SetDagFrozen(Dag* dag, int32_t frozen);
void* GetDagSprite(Dag* dag);
// Null stores the null object; the reference moves from the old sprite (not
// deleted) to the new one. kErrWrongSpriteType for a sprite of another kind, nothing
// changed.
int32_t SetDagSprite(Dag* dag, void* sprite);
TrackInstance* GetDagTrack(Dag* dag);
// A null track is ignored.
int32_t SetDagTrack(Dag* dag, TrackInstance* track);
// 0 for a null track; else SyncTrack(node's track, track), queuing the track
// when that is non-zero.
int32_t QueueDagTrack(Dag* dag, TrackInstance* track);
int32_t GetDagSubDagCount(Dag* dag);
Dag** GetDagSubDagList(Dag* dag);

int32_t GetHierarchicalSpriteDagCount(HierarchicalSpriteDefinition* definition);
float GetHierarchicalSpriteBoundingRadius(HierarchicalSpriteDefinition* definition);
HierarchicalSpriteInstance* GetHierarchicalSpriteDefaultInstance(
    HierarchicalSpriteDefinition* definition);
HierarchicalSpriteDefinition* GetHierarchicalSpriteDefinition(HierarchicalSpriteInstance* instance);
int32_t GetHierarchicalSpriteCenterOffset(HierarchicalSpriteInstance* instance, float* offset);
int32_t SetHierarchicalSpriteCenterOffset(HierarchicalSpriteInstance* instance,
                                          const float* offset);
int32_t GetHierarchicalSpriteFrozen(HierarchicalSpriteInstance* instance);
int32_t SetHierarchicalSpriteFrozen(HierarchicalSpriteInstance* instance, int32_t frozen);
void* GetHierarchicalSpriteCollisionVolume(HierarchicalSpriteInstance* instance);
int32_t GetHierarchicalSpriteCollisionVolumeType(HierarchicalSpriteInstance* instance);
int32_t IsHierarchicalSpriteDefinition(const void* definition);
int32_t IsHierarchicalSpriteInstance(const void* instance);

// Registers the kind operations (object.h); called by vxeInit.
void _vxeRegisterHierarchicalSpriteKinds();

}  // namespace vxe
