// A debugging aid that makes the collision volumes of the world's actors
// visible: each volume (or each sphere of a sphere list) gets a display
// actor of the world's "COLLDISP_ACTORDEF" definition, a particle sprite
// sized to the volume's radius and coloured by its kind, which follows its
// owner on each later call. Nothing in the client calls it; a client that
// wants to see the volumes calls ShowCollisionVolumes once per frame before
// rendering.
#pragma once

#include <cstdint>

namespace vxe {
struct World;
struct ActorInstance;
struct ActorDefinition;
struct Location;
struct ParticleSpriteInstance;
struct SphereListInstance;
}  // namespace vxe

namespace client {

// Settings (nothing changes them but ResetCollisionDisplay).
extern int32_t CollisionDisplayRebuild;  // rebuild the display actors at the next call
extern int32_t CollisionDisplayOn;
extern int32_t ShowActorVolumes;
extern int32_t ShowSpriteVolumes;
extern int32_t ShowSphereVolumes;
extern int32_t ShowPolyhedronVolumes;
extern int32_t ShowSphereListBounds;
extern int32_t ShowSphereListSpheres;
extern int32_t CollisionDisplayFixTime;
extern int32_t CollisionDisplayTime;  // milliseconds

// "COLLDISP_ACTORDEF", looked up once.
extern vxe::ActorDefinition* CollisionDisplayActorDef;

// The user data of every display actor (an engine allocation, freed with it).
struct CollisionDisplayInfo {
  vxe::ActorInstance* owner;
  void* node;  // the sprite or Dag whose volume is shown; null: the owner's own
  vxe::SphereListInstance* sphere_list;  // or null
  int32_t sphere_index;                  // -1 for a whole volume
};

// Pens of the display spheres.
constexpr int32_t kPenActorSphere = 75;
constexpr int32_t kPenActorPolyhedron = 50;
constexpr int32_t kPenActorListBounds = 30;
constexpr int32_t kPenActorListSphere = 40;
constexpr int32_t kPenSpriteSphere = 60;
constexpr int32_t kPenSpritePolyhedron = 55;
constexpr int32_t kPenSpriteListBounds = 49;
constexpr int32_t kPenSpriteListSphere = 45;

// The per-frame entry: 1, 0 (display off) or -1.
int ShowCollisionVolumes(vxe::World* world);
// Creates the display actors of every actor: the last addition's result (1
// when none was made), or -1.
int BuildCollisionDisplays(vxe::World* world);
// The displays of a sprite's (or a Dag's) volume and, for a hierarchical
// sprite, of its Dags: 1, or -1.
int AddSpriteVolumeDisplays(vxe::World* world, vxe::ActorInstance* actor, void* node);
// One display actor (none for a radius of 0): SetActorSprite's result, or -1.
int AddDisplaySphere(vxe::World* world, vxe::ActorInstance* owner, void* node,
                     vxe::SphereListInstance* sphere_list, int32_t sphere_index,
                     const vxe::Location* placement, float radius, int32_t pen);
// Gives every particle the pen: the engine's result, or -1.
int SetParticlePens(vxe::ParticleSpriteInstance* sprite, int32_t pen);
// Moves every display actor to its owner's volume: 1. A display whose owner
// is gone is deleted.
int MoveCollisionDisplays(vxe::World* world);
// Moves a placement by a sprite's centre offset (scaled by the actor's
// size, turned by the placement's rotation).
void ApplyCentreOffset(vxe::ActorInstance* actor, const float* offset, vxe::Location* placement);
// The rotation of a placement's heading, pitch and roll, row by row.
void LocationRotation(const vxe::Location* placement, float* matrix);
// SetWorldTime(CollisionDisplayTime) when CollisionDisplayFixTime, else 1.
int ApplyCollisionDisplayTime(vxe::World* world);
void ResetCollisionDisplay();

}  // namespace client
