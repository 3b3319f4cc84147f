/*
 * Builds one display actor for each shown collision volume, or for each sphere of a sphere list,
 * of the world's actors, and keeps those actors on their volumes. ShowCollisionVolumes is the
 * entry point. While the rebuild flag is set, it resolves the display definition from the world
 * dictionary, deletes any existing display actors and calls BuildCollisionDisplays.
 * BuildCollisionDisplays covers each actor's own volume through AddActorVolume and its sprites
 * through the recursive AddSpriteVolumeDisplays. Every display goes through AddDisplaySphere,
 * which stores a CollisionDisplayInfo as the display's user data. MoveCollisionDisplays reads that
 * record on each call to recompute the display's placement, or to delete the display once its
 * owner has gone.
 */
#include "client/volume_display.h"

#include <cstring>
#include <unordered_set>
#include <vector>

#include "engine/collision/actor_passes.h"
#include "engine/core/dictionary.h"
#include "engine/core/float_math.h"
#include "engine/core/memory.h"
#include "engine/core/object.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/render/paint_sprites.h"
#include "engine/scene/actor.h"
#include "engine/scene/actor_move.h"
#include "engine/scene/hierarchical_sprite.h"
#include "engine/scene/particle_sprite.h"
#include "engine/scene/polyhedron.h"
#include "engine/scene/sphere_list.h"
#include "engine/scene/volume.h"
#include "platform/diagnostics.h"

namespace client {

// Starts at 1 so the first ShowCollisionVolumes call builds the displays. It is cleared only after
// a build succeeds, and ResetCollisionDisplay sets it again.
int32_t CollisionDisplayRebuild = 1;
// When 0, BuildCollisionDisplays makes nothing and ShowCollisionVolumes returns 0 without moving
// any display.
int32_t CollisionDisplayOn = 1;
int32_t ShowActorVolumes = 1;
// Off by default, so only actors' own volumes are shown unless this is set.
int32_t ShowSpriteVolumes = 0;
int32_t ShowSphereVolumes = 1;
int32_t ShowPolyhedronVolumes = 1;
int32_t ShowSphereListBounds = 0;
int32_t ShowSphereListSpheres = 1;
// Read only by ApplyCollisionDisplayTime, which then sets the world time to CollisionDisplayTime.
int32_t CollisionDisplayFixTime = 0;
int32_t CollisionDisplayTime = 0;
// Also how display actors are told apart: IsDisplay compares each actor's definition pointer with
// this one.
vxe::ActorDefinition* CollisionDisplayActorDef = nullptr;

namespace {

using vxe::ActorInstance;
using vxe::Location;
using vxe::ObjectTypeOf;

// Each failure text is followed by a line end of its own.
int Fail(const char* text) {
  // Returns -1 so callers can write `return Fail(...)` and pass the error straight up.
  platform::DebugWrite(text);
  platform::DebugWrite("\n");
  return -1;
}

// A missing definition or a null tag counts as untagged, so strcmp never sees a null pointer.
bool DefinitionTagged(const ActorInstance* actor, const char* tag) {
  const vxe::ActorDefinition* definition = actor->definition;
  return definition != nullptr && definition->header.tag != nullptr &&
         std::strcmp(definition->header.tag, tag) == 0;
}

// The world's live actors (display actors included).
std::vector<ActorInstance*> Actors(vxe::World* world) {
  // GetObjectList hands back an engine allocation that this function frees once the pointers are
  // copied.
  void** list = nullptr;
  const int32_t n = vxe::GetObjectList(world, vxe::kActorInstance, &list);
  // Callers iterate this copy while they create or delete actors, and those changes do not alter
  // the vector.
  std::vector<ActorInstance*> actors;
  for (int32_t i = 0; i < n; ++i) actors.push_back(static_cast<ActorInstance*>(list[i]));
  vxe::_vxeFree(list);
  return actors;
}

bool IsDisplay(const ActorInstance* actor) {
  // No actor counts as a display until the definition has been looked up.
  return CollisionDisplayActorDef != nullptr && actor->definition == CollisionDisplayActorDef;
}

// Deletes a display actor (its own particle sprite goes with its last
// reference) and its user data.
void DeleteDisplay(vxe::World* world, ActorInstance* display) {
  // The user data is fetched before DeleteActor so it can still be freed after the actor is gone.
  auto* info = reinterpret_cast<CollisionDisplayInfo*>(vxe::GetActorUserData(display));
  vxe::DeleteActor(world, display);
  vxe::_vxeFree(info);
}

float ListBoundingRadius(const vxe::SphereListInstance* list) {
  // A null definition yields 0, which AddDisplaySphere treats as nothing to show. For example,
  // boundingRadius 2 at scaleFactor 1.5 gives 3, and callers then multiply by the actor size.
  return list->definition != nullptr ? list->definition->boundingRadius * list->scaleFactor : 0.0f;
}

// Centre of sphere i of a sprite's list: the placement's position plus the
// placement's rotation applied to the centre, scaled by list scale x size.
void SpriteListCentre(const ActorInstance* actor, const vxe::SphereListInstance* list, int32_t i,
                      Location* placement) {
  // The placement is added to, not replaced, so it must already hold the node's position. With
  // zero angles the matrix is the identity; centre (1,0,0), scale 2 and size 3 then move x by 6.
  float m[9];
  LocationRotation(&actor->location, m);
  const vxe::Vector3& c = list->definition->centres[i];
  // The list scale and the actor size are combined here, because the actor's rotation matrix
  // carries no scale.
  const float k = list->scaleFactor * actor->size;
  for (int j = 0; j < 3; ++j) {
    (&placement->x)[j] += (c.x * m[j] + c.y * m[3 + j] + c.z * m[6 + j]) * k;
  }
}

// Centre of sphere i of a Dag's list: its world position plus its world
// matrix (which carries its scale and the actor's size) applied to the
// centre, scaled by the list's scale.
void DagListCentre(const vxe::Dag* dag, const vxe::SphereListInstance* list, int32_t i,
                   Location* placement) {
  // Overwrites the position. The actor size is already in the Dag's world matrix, so only the list
  // scale is applied. For example, worldPosition (10,0,0), identity matrix, centre (0,1,0) and
  // scale 2 give (10,2,0).
  const vxe::Vector3& c = list->definition->centres[i];
  const float* m = dag->worldMatrix;
  for (int j = 0; j < 3; ++j) {
    (&placement->x)[j] =
        dag->worldPosition[j] + (m[j] * c.x + m[3 + j] * c.y + m[6 + j] * c.z) * list->scaleFactor;
  }
}

// The placement of a sprite's or Dag's volume.
void NodePlacement(ActorInstance* actor, void* node, Location* placement) {
  *placement = actor->location;
  // A Dag takes only its world position. The heading, pitch and roll stay those of the actor.
  if (ObjectTypeOf(node) == vxe::kDag) {
    const auto* dag = static_cast<const vxe::Dag*>(node);
    std::memcpy(&placement->x, dag->worldPosition, sizeof dag->worldPosition);
    return;
  }
  // The volume is fetched only for the sprite's centre offset. Hierarchical sprites read their
  // centreOffset directly instead.
  void* volume = nullptr;
  float centre[3] = {0, 0, 0};
  if (ObjectTypeOf(node) == vxe::kHierarchicalSpriteInstance) {
    std::memcpy(centre, static_cast<vxe::HierarchicalSpriteInstance*>(node)->centreOffset,
                sizeof centre);
  } else {
    vxe::_vxeSpriteCollisionVolume(node, &volume, centre);
  }
  // A zero centre leaves the actor's location unchanged.
  ApplyCentreOffset(actor, centre, placement);
}

// The display spheres of an actor's own volume.
int AddActorVolume(vxe::World* world, ActorInstance* actor, int* last) {
  void* volume = actor->collisionVolume;
  const Location placement = actor->location;
  const float size = vxe::GetActorSize(actor);
  // Starts at 1 so that a kind switched off, or a radius of 0, reports success.
  int r = 1;
  switch (ObjectTypeOf(volume)) {
    case vxe::kNullObject:
    case vxe::kOwnVolumeMarker: return 1;
    case vxe::kSphereVolume:
      if (!ShowSphereVolumes) return 1;
      r = AddDisplaySphere(world, actor, nullptr, nullptr, -1, &placement,
                           static_cast<vxe::SphereVolume*>(volume)->radius * size, kPenActorSphere);
      break;
    case vxe::kPolyhedronInstance:
      if (!ShowPolyhedronVolumes) return 1;
      r = AddDisplaySphere(world, actor, nullptr, nullptr, -1, &placement,
                           vxe::GetVolumeRadius(volume) * size, kPenActorPolyhedron);
      break;
    case vxe::kSphereListInstance: {
      auto* list = static_cast<vxe::SphereListInstance*>(volume);
      // The list's bounding sphere is drawn first, centred on the actor's location.
      if (ShowSphereListBounds) {
        r = AddDisplaySphere(world, actor, nullptr, nullptr, -1, &placement,
                             ListBoundingRadius(list) * size, kPenActorListBounds);
        if (r < 0) return r;
        *last = r;
      }
      // Returns 1 even after adding spheres, because their results have already gone to *last.
      if (!ShowSphereListSpheres || list->definition == nullptr) return 1;
      for (uint32_t i = 0; i < list->definition->sphereCount; ++i) {
        Location at = placement;
        float radius = 0;
        // The engine gives each sphere's world centre and radius, so no actor size is applied
        // here, unlike the bounds sphere.
        vxe::GetSphereListWorldCenter(list, static_cast<int32_t>(i), &at.x);
        vxe::GetSphereListWorldRadius(list, static_cast<int32_t>(i), &radius);
        r = AddDisplaySphere(world, actor, nullptr, list, static_cast<int32_t>(i), &at, radius,
                             kPenActorListSphere);
        if (r < 0) return r;
        *last = r;
      }
      return 1;
    }
    // An unknown volume kind stops the whole build with -1.
    default: return Fail("Unknown type of Collision Volume for Actor");
  }
  // Only a non-negative result replaces *last.
  if (r >= 0) *last = r;
  return r;
}

}  // namespace

// Row i is where axis i ends up: callers rotate a vector v as v.x*row0 + v.y*row1 + v.z*row2. With
// heading, pitch and roll all 0, every sine is 0 and every cosine is 1, which gives the identity.
void LocationRotation(const Location* p, float* m) {
  const float sh = vxe::vxeSin(p->heading), ch = vxe::vxeCos(p->heading);
  const float sp = vxe::vxeSin(p->pitch), cp = vxe::vxeCos(p->pitch);
  const float sr = vxe::vxeSin(p->roll), cr = vxe::vxeCos(p->roll);
  m[0] = cp * ch;
  m[1] = cp * sh;
  m[2] = -sp;
  m[3] = sr * sp * ch - cr * sh;
  m[4] = sr * sp * sh + cr * ch;
  m[5] = sr * cp;
  m[6] = cr * sp * ch + sr * sh;
  m[7] = cr * sp * sh - sr * ch;
  m[8] = cr * cp;
}

void ApplyCentreOffset(ActorInstance* actor, const float* offset, Location* placement) {
  // A zero offset skips the trigonometry and leaves the placement unchanged.
  if (offset[0] == 0.0f && offset[1] == 0.0f && offset[2] == 0.0f) return;
  float m[9];
  LocationRotation(placement, m);
  const float size = vxe::GetActorSize(actor);
  const float o[3] = {offset[0] * size, offset[1] * size, offset[2] * size};
  // The offset is scaled by the actor size, rotated by the placement's angles and added. With zero
  // angles, offset (0,1,0) at size 2 raises y by 2.
  for (int j = 0; j < 3; ++j) (&placement->x)[j] += o[0] * m[j] + o[1] * m[3 + j] + o[2] * m[6 + j];
}

// Fills a temporary buffer with one pen byte per particle and hands it to SetParticleSpritePens.
int SetParticlePens(vxe::ParticleSpriteInstance* sprite, int32_t pen) {
  const int32_t count = sprite->definition != nullptr ? sprite->definition->particleCount : 0;
  // At least one byte is allocated, so a sprite with no particles or no definition never asks for
  // zero bytes.
  auto* pens = static_cast<uint8_t*>(vxe::_vxeMalloc(count > 0 ? count : 1));
  if (pens == nullptr) return -1;
  // memset keeps only the low byte of the pen; every kPen constant is below 256.
  std::memset(pens, pen, static_cast<size_t>(count > 0 ? count : 1));
  const int32_t r = vxe::SetParticleSpritePens(sprite, pens);
  vxe::_vxeFree(pens);
  return r;
}

// Returns 1 without making anything when the radius is 0, otherwise SetActorSprite's result or -1.
int AddDisplaySphere(vxe::World* world, ActorInstance* owner, void* node,
                     vxe::SphereListInstance* sphere_list, int32_t sphere_index,
                     const Location* placement, float radius, int32_t pen) {
  if (radius == 0.0f) return 1;
  // Uses the engine allocator because DeleteDisplay frees this record with _vxeFree.
  auto* info = static_cast<CollisionDisplayInfo*>(vxe::_vxeMalloc(sizeof(CollisionDisplayInfo)));
  if (info == nullptr) return Fail("Unable to allocate user data for display");
  *info = CollisionDisplayInfo{owner, node, sphere_list, sphere_index};
  // The info pointer goes in as the actor's user data, and the radius is passed in both size
  // positions.
  ActorInstance* display = vxe::CreateActor(world, CollisionDisplayActorDef, "CollVolDisplaySphere",
                                            placement, &vxe::_vxeNullObject, nullptr, radius,
                                            radius, reinterpret_cast<uintptr_t>(info));
  if (display == nullptr) {
    // The actor was never made, so only the info record needs freeing.
    vxe::_vxeFree(info);
    return Fail("Unable to generate display collision volume actor");
  }
  // A display that cannot be finished is not left behind.
  auto fail = [&](const char* text) {
    DeleteDisplay(world, display);
    return text != nullptr ? Fail(text) : -1;
  };
  // The display definition must supply a particle sprite in slot 0,0, because its pens are set
  // below.
  void* sprite = vxe::GetActorSprite(display, 0, 0);
  if (ObjectTypeOf(sprite) != vxe::kParticleSpriteInstance) {
    return fail("The display collision volume not a particle sprite.");
  }
  // The duplicate is given this sphere volume of radius 0.0001.
  vxe::SphereVolume tiny{vxe::kSphereVolume, nullptr, 0.0001f};
  vxe::ParticleSpriteInstance* copy =
      vxe::DuplicateParticleSprite(world, static_cast<vxe::ParticleSpriteInstance*>(sprite), &tiny);
  // The pens are set on the duplicate, not on the sprite obtained from the display actor.
  if (copy == nullptr) return fail("Unable to duplicate particle sprite");
  if (SetParticlePens(copy, pen) < 0) {
    // The copy is not yet attached to the actor, so it has to be deleted by hand.
    vxe::DeleteParticleSprite(world, copy);
    return fail(nullptr);
  }
  const int32_t r = vxe::SetActorSprite(display, 0, 0, copy);
  if (r < 0) {
    // SetActorSprite failed, so the copy is still unattached and is deleted here.
    vxe::DeleteParticleSprite(world, copy);
    return fail(nullptr);
  }
  return r;
}

// The node is either a sprite or a Dag. For a Dag, the Dag's sprite decides the volume, but the
// Dag's world position places it.
int AddSpriteVolumeDisplays(vxe::World* world, ActorInstance* actor, void* node) {
  void* sprite = node;
  vxe::Dag* dag = nullptr;
  if (ObjectTypeOf(node) == vxe::kDag) {
    dag = static_cast<vxe::Dag*>(node);
    sprite = dag->sprite;
  }
  const float size = vxe::GetActorSize(actor);
  // Holds the last result that was not 1, and is returned at the end.
  int last = 1;
  void* volume = nullptr;
  float centre[3] = {0, 0, 0};
  switch (ObjectTypeOf(sprite)) {
    case vxe::kHierarchicalSpriteInstance: {
      auto* hierarchical = static_cast<vxe::HierarchicalSpriteInstance*>(sprite);
      // Refreshes the transforms first so that the Dag world positions and matrices read further
      // down are current.
      vxe::UpdateHierarchicalSpriteTransforms(hierarchical, world, actor);
      // Of a hierarchical sprite's own volume, only a sphere is shown.
      if (ObjectTypeOf(hierarchical->collisionVolume) == vxe::kSphereVolume && ShowSphereVolumes) {
        Location at;
        NodePlacement(actor, hierarchical, &at);
        last = AddDisplaySphere(
            world, actor, hierarchical, nullptr, -1, &at,
            static_cast<vxe::SphereVolume*>(hierarchical->collisionVolume)->radius * size,
            kPenSpriteSphere);
        if (last < 0) return last;
      }
      if (hierarchical->dags != nullptr && hierarchical->dagCount > 0) {
        // Only the first Dag is entered here. The Dags below it are reached through each Dag's
        // subDags at the end.
        last = AddSpriteVolumeDisplays(world, actor, &hierarchical->dags[0]);
        if (last < 0) return last;
      }
      break;
    }
    case vxe::kNullObject:
    case vxe::kOwnVolumeMarker: break;
    default:
      // For other sprite kinds, the engine supplies the volume and its centre. The hierarchical
      // case leaves volume null, so the block below is skipped for it.
      if (vxe::_vxeSpriteCollisionVolume(sprite, &volume, centre) < 0) return -1;
      break;
  }
  if (volume != nullptr) {
    Location at;
    // A Dag places the display at its world position. A plain sprite uses the actor's location
    // moved by the sprite's centre offset.
    NodePlacement(actor, dag != nullptr ? static_cast<void*>(dag) : sprite, &at);
    int r = 1;
    switch (ObjectTypeOf(volume)) {
      case vxe::kNullObject:
      case vxe::kOwnVolumeMarker: break;
      case vxe::kSphereVolume:
        if (ShowSphereVolumes) {
          r = AddDisplaySphere(world, actor, node, nullptr, -1, &at,
                               static_cast<vxe::SphereVolume*>(volume)->radius * size,
                               kPenSpriteSphere);
        }
        break;
      case vxe::kPolyhedronInstance:
        if (ShowPolyhedronVolumes) {
          r = AddDisplaySphere(world, actor, node, nullptr, -1, &at,
                               vxe::GetVolumeRadius(volume) * size, kPenSpritePolyhedron);
        }
        break;
      case vxe::kSphereListInstance: {
        auto* list = static_cast<vxe::SphereListInstance*>(volume);
        if (ShowSphereListBounds) {
          r = AddDisplaySphere(world, actor, node, nullptr, -1, &at,
                               ListBoundingRadius(list) * size, kPenSpriteListBounds);
          if (r < 0) return r;
          last = r;
        }
        if (ShowSphereListSpheres && list->definition != nullptr) {
          for (uint32_t i = 0; i < list->definition->sphereCount; ++i) {
            Location sphere = at;
            // A Dag's world matrix already carries rotation and size. A sprite's sphere is rotated
            // by the actor and added to its offset placement.
            if (dag != nullptr) {
              DagListCentre(dag, list, static_cast<int32_t>(i), &sphere);
            } else {
              SpriteListCentre(actor, list, static_cast<int32_t>(i), &sphere);
            }
            r = AddDisplaySphere(world, actor, node, list, static_cast<int32_t>(i), &sphere,
                                 list->definition->radii[i] * list->scaleFactor * size,
                                 kPenSpriteListSphere);
            if (r < 0) return r;
            last = r;
          }
        }
        break;
      }
      // Unknown volume kinds fail with -1 and no message.
      default: return -1;
    }
    if (r < 0) return r;
    // A result of 1, such as a skipped kind, does not overwrite an earlier display's result.
    if (r != 1) last = r;
  }
  if (dag != nullptr) {
    for (int32_t i = 0; i < dag->subDagCount; ++i) {
      // A null subDags array, or a null entry in it, is skipped rather than entered.
      if (dag->subDags == nullptr || dag->subDags[i] == nullptr) continue;
      const int r = AddSpriteVolumeDisplays(world, actor, dag->subDags[i]);
      if (r < 0) return r;
      last = r;
    }
  }
  return last;
}

int BuildCollisionDisplays(vxe::World* world) {
  if (!CollisionDisplayOn) return 1;
  int last = 1;
  for (ActorInstance* actor : Actors(world)) {
    // Display actors get no displays of their own, and the actor whose definition is tagged
    // "PLAYER_1" is left out.
    if (IsDisplay(actor) || DefinitionTagged(actor, "PLAYER_1")) continue;
    if (ShowActorVolumes) {
      const int r = AddActorVolume(world, actor, &last);
      if (r < 0) return r;
    }
    if (ShowSpriteVolumes) {
      // Only the sprite in slot 0 of the actor's current action is examined.
      const int r = AddSpriteVolumeDisplays(world, actor,
                                            vxe::GetActorSprite(actor, actor->currentAction, 0));
      // Only a non-negative result other than 1 replaces last, so the sprite pass does not end the
      // loop.
      if (r >= 0 && r != 1) last = r;
    }
  }
  return last;
}

int MoveCollisionDisplays(vxe::World* world) {
  // A use count of 1 or less is taken to mean there are no display actors to move.
  if (CollisionDisplayActorDef == nullptr ||
      vxe::GetActorDefinitionUseCount(CollisionDisplayActorDef) <= 1) {
    return 1;
  }
  const std::vector<ActorInstance*> actors = Actors(world);
  // Owners are checked against this set of live pointers, so a deleted owner is spotted without
  // reading through its pointer.
  const std::unordered_set<ActorInstance*> live(actors.begin(), actors.end());
  for (ActorInstance* display : actors) {
    if (!IsDisplay(display)) continue;
    auto* info = reinterpret_cast<CollisionDisplayInfo*>(vxe::GetActorUserData(display));
    // A display whose owner was deleted has nothing left to follow.
    if (info == nullptr || live.count(info->owner) == 0) {
      DeleteDisplay(world, display);
      continue;
    }
    ActorInstance* owner = info->owner;
    // Refreshes the owner's hierarchical transforms so that the Dag placements computed below
    // match the current frame.
    void* current = vxe::GetActorSprite(owner, owner->currentAction, 0);
    if (ObjectTypeOf(current) == vxe::kHierarchicalSpriteInstance) {
      vxe::UpdateHierarchicalSpriteTransforms(
          static_cast<vxe::HierarchicalSpriteInstance*>(current), world, owner);
    }
    Location at = owner->location;
    // A null node means the owner's own volume: a whole volume stays at the owner's location, and
    // a list sphere takes its world centre from the engine.
    if (info->node == nullptr) {
      if (info->sphere_list != nullptr && info->sphere_index >= 0) {
        vxe::GetSphereListWorldCenter(info->sphere_list, info->sphere_index, &at.x);
      }
    } else {
      // The node's placement is recomputed first, then a list sphere's centre is worked out from
      // it, using the same methods as AddSpriteVolumeDisplays.
      NodePlacement(owner, info->node, &at);
      if (info->sphere_list != nullptr && info->sphere_index >= 0) {
        if (ObjectTypeOf(info->node) == vxe::kDag) {
          DagListCentre(static_cast<vxe::Dag*>(info->node), info->sphere_list, info->sphere_index,
                        &at);
        } else {
          SpriteListCentre(owner, info->sphere_list, info->sphere_index, &at);
        }
      }
    }
    vxe::MoveActor(world, display, &at);
  }
  return 1;
}

int ShowCollisionVolumes(vxe::World* world) {
  if (CollisionDisplayRebuild) {
    if (CollisionDisplayActorDef == nullptr) {
      // While the rebuild flag stays set, a missing or wrongly typed entry makes every call fail.
      void* found = vxe::FindEntryInDictionary(world, "COLLDISP_ACTORDEF");
      if (ObjectTypeOf(found) != vxe::kActorDefinition) {
        return Fail("The display collision actordef does not exist");
      }
      CollisionDisplayActorDef = static_cast<vxe::ActorDefinition*>(found);
    }
    // Existing displays are deleted before the build so that no volume ends up with two displays.
    if (vxe::GetActorDefinitionUseCount(CollisionDisplayActorDef) > 1) {
      for (ActorInstance* actor : Actors(world)) {
        if (IsDisplay(actor)) DeleteDisplay(world, actor);
      }
    }
    const int r = BuildCollisionDisplays(world);
    if (r < 0) return r;
    // Cleared only after a successful build, so a failed build is tried again on the next call.
    CollisionDisplayRebuild = 0;
  }
  // Displays are moved on every call, including the call that built them.
  return CollisionDisplayOn ? MoveCollisionDisplays(world) : 0;
}

int ApplyCollisionDisplayTime(vxe::World* world) {
  if (CollisionDisplayFixTime) {
    // The display time is cast to uint32_t for SetWorldTime.
    return vxe::SetWorldTime(world, static_cast<uint32_t>(CollisionDisplayTime));
  }
  return 1;
}

// With the display off, the next ShowCollisionVolumes call deletes the existing displays, builds
// none, clears the rebuild flag and returns 0.
void ResetCollisionDisplay() {
  CollisionDisplayRebuild = 1;
  CollisionDisplayOn = 0;
}

}  // namespace client
