// Actor region membership: an actor is listed in the dynamic record of every
// region its bounding sphere reaches, not only the one holding its position,
// so that the world walk, the collision passes and the sprite clippers find
// it there. Kept right whenever an actor is created, copied, moved or
// deleted (through _vxeRefreshActorRegions and _vxeRemoveActorFromAllRegions).
// The actor functions of the scene keep it, so it is compiled into the scene
// library together with the static overlap and sweep tests it uses.
//
// Invariants: an actor has exactly one entry in the dynamic record of its
// current region and of each region of its region list; the list never holds
// its current region; each entry's near-obstacle list holds the obstacles of
// that region that the bounding sphere touches (a single-region actor: every
// cutting obstacle of its region). Arrays grow by a quarter and never shrink.
#pragma once

#include <cstdint>

#include "engine/scene/region.h"

namespace vxe {

struct World;
struct ActorInstance;
struct Location;

constexpr int32_t kErrActorRegionSpread = -10032;  // a region list or entry array could not grow
constexpr int32_t kErrRegionHasNoActors = -10048;
constexpr int32_t kErrActorRegionJoin = -10049;  // the current region's entries could not grow

// Initial capacity of an actor's region list and of a near-obstacle list.
constexpr uint32_t kActorRegionListCapacity = 8;
constexpr int32_t kNearObstacleCapacity = 16;

// Region-membership upkeep of the actor functions, with the membership
// radius bounding radius x size.
int32_t _vxeRefreshActorRegions(World* world, ActorInstance* actor, int32_t previousRegion);
// 1, or the last negative removal code.
int32_t _vxeRemoveActorFromAllRegions(World* world, ActorInstance* actor);

// The actor's region index is already set; `previous` is the one it had
// before (a new actor: its current one). 1 or a negative code.
int32_t _vxeUpdateActorRegions(World* world, ActorInstance* actor, float radius,
                               int32_t previousRegion);
// 1 (also when the actor is not listed), or kErrRegionHasNoActors when the region lists no
// actors (a backdrop region included).
int32_t _vxeRemoveActorFromRegion(World* world, Region* region, ActorInstance* actor);
// Rebuilds the entry's near-obstacle list for one region and spreads the
// actor into the regions behind the cutting obstacles it touches.
int32_t _vxeCollectNearObstacles(World* world, int32_t regionIndex, RegionActorEntry* entry,
                                 float radius, const Location* position, ActorInstance* actor);
// 1, or -1 when memory runs out.
int32_t _vxeAddNearObstacle(RegionActorEntry* entry, Obstacle* obstacle);
// Lists the actor in the region the obstacle leads into; 1, or kErrActorRegionSpread.
int32_t _vxeAddActorRegion(Obstacle* obstacle, World* world, ActorInstance* actor);

// 1 when the sphere touches the obstacle's geometry, else 0.
int32_t _vxeNearLine2D(const Obstacle* obstacle, const float* point, float radius);
int32_t _vxeNearEdge2D(const Obstacle* obstacle, const float* point, float radius);
int32_t _vxeNearPolygonPlane(const Obstacle* obstacle, const float* point, float radius);
int32_t _vxeNearPlane(const Obstacle* obstacle, const float* point, float radius);

}  // namespace vxe
