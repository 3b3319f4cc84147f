// Picking: what lies under a pixel. A ray is cast from the camera through a
// screen point (or along any ray) and the first actor or region polygon it
// meets is returned, searching the regions near to far as the world walk
// does; within a region its actors (as their bounding spheres) come before
// its polygons. The ray can also be tested against the faces of the sprite
// an actor shows. An optional filter decides per candidate what counts.
#pragma once

#include <cstdint>

#include "engine/core/geometry.h"

namespace vxe {

struct World;
struct RenderContext;
struct Camera;
struct ActorInstance;
struct RenderInfo;
struct SphereVolume;
struct Sprite3DInstance;
struct HierarchicalSpriteInstance;
struct Dag;
struct Location;

struct PickHit {
  void* owner;           // the Region of a region polygon, the Sprite3DInstance of a face
  int32_t polygonIndex;  // in the region's polygon array, or the face's index
  ActorInstance* actor;  // null for region polygons
  IndexedPolygon* polygon;
  RenderInfo* renderInfo;  // for a region polygon its RegionPolygon, which begins with it
  uint32_t renderMethod;   // user methods resolved
  int32_t reserved;        // 0
};

// A filter sees each candidate (an ActorInstance or an IndexedPolygon) with
// the ray, the current search bound, where the ray meets the candidate
// (*distance, which it may change) and a scratch hit record (for a polygon
// filled as a hit would be; for an actor only its actor field is set). A
// non-null answer with *distance below the bound is taken as the result, and
// the scratch record is then copied to the caller's.
using PickFilter = void* (*)(World* world, RenderContext* context, void* candidate,
                             const float* origin, const float* direction, float bound,
                             float* distance, PickHit* scratch, uintptr_t user);

// The actor or polygon under pixel (x, y) of the camera's render buffer (or
// the filter's answer), never `skip`; null for none, for a camera whose lens
// cannot build a view matrix or whose render buffer has no size. The
// distance passed in is not a limit: it is set to 1e30 before the search and
// holds the hit's distance after a hit. Builds the context's view matrix.
void* PickAtScreenPoint(World* world, RenderContext* context, Camera* camera, ActorInstance* skip,
                        int32_t x, int32_t y, float* distance, PickHit* hit, PickFilter filter,
                        uintptr_t user);
// The same along a ray from `origin` along the unit `direction`, searching up
// to *distance; *distance is lowered to the hit's and kept without a hit.
// Null for an origin outside every region. An actor hit without a filter
// does not write the hit record.
void* PickAlongRay(World* world, RenderContext* context, ActorInstance* skip, const float* origin,
                   const float* direction, float* distance, PickHit* hit, PickFilter filter,
                   uintptr_t user);

// 1 with *distance lowered to where the ray crosses the polygon (from its
// front side, or either side when twoSided; points on an edge count as
// inside), else 0.
int32_t _vxeRayHitsPolygon(const float* origin, const float* direction,
                           const IndexedPolygon* polygon, int32_t twoSided, float* distance);
// 1 with *distance set to where the ray enters the sphere (0 for an origin
// inside it) when that is below *distance, else 0.
int32_t _vxeRayHitsSphere(const float* origin, const float* direction, const float* centre,
                          const SphereVolume* sphere, float* distance);

// The ray against the faces of a sprite an actor shows (3D; frame `frame` of
// a 4D sprite, -1 the current one; the parts of a composite; the 3D nodes of
// a hierarchical sprite), faces tried front to back: the first face that
// counts (solid fill, or the filter's answer), or null. Uses the render
// context's BSP stack, sort nodes and DAG stack, grown as needed.
void* _vxeRayHitsSprite(World* world, RenderContext* context, ActorInstance* actor, void* sprite,
                        int32_t frame, const float* origin, const float* direction, float* distance,
                        PickHit* hit, PickFilter filter, uintptr_t user);
// The same for one mesh with the ray already in its object space.
void* _vxeRayHitsSpriteBsp(World* world, RenderContext* context, ActorInstance* actor,
                           Sprite3DInstance* sprite, const float* origin, const float* direction,
                           float* distance, PickHit* hit, PickFilter filter, uintptr_t user);
// Links the posed sprite's nodes into one list ending in `continuation`
// (nested sprites' nodes after their carrier) and gives each 3D node the
// matrices into its object space, the ray origin there (in its world
// position field) and that origin's squared length as its sort keys; other
// nodes get keys of 1e30. inverseRotation is the actor's (painters' layout).
void _vxeRayToDagSpace(HierarchicalSpriteInstance* sprite, const float* inverseRotation,
                       const Location* location, const float* origin, Dag* continuation);

}  // namespace vxe
