// Ray picking and rays against sprite faces.
#include "engine/collision/picking.h"

#include <cstring>

#include "engine/collision/orientation.h"
#include "engine/collision/query_passes.h"
#include "engine/core/engine_state.h"
#include "engine/core/float_math.h"
#include "engine/core/math_tables.h"
#include "engine/core/object.h"
#include "engine/core/types.h"
#include "engine/core/vec3.h"
#include "engine/core/world.h"
#include "engine/draw/render_context.h"
#include "engine/scene/actor.h"
#include "engine/scene/camera.h"
#include "engine/scene/composite_sprite.h"
#include "engine/scene/dag.h"
#include "engine/scene/hierarchical_sprite.h"
#include "engine/scene/orientation.h"
#include "engine/scene/region.h"
#include "engine/scene/region_query.h"
#include "engine/scene/sprite3d.h"
#include "engine/scene/sprite4d.h"
#include "engine/scene/sprite_pose.h"
#include "engine/scene/volume.h"

namespace vxe {

namespace {

// Serves as the starting search distance and as the sort key of nodes without a 3D mesh, so those
// sort after every mesh.
constexpr float kFar = 1e30f;

// Methods without the user bit pass through. User methods are remapped by the context, or become
// the default user method when there is no context.
uint32_t Resolve(const RenderContext* context, uint32_t method) {
  if (!(method & kUserRenderMethodBit)) return method;
  return context != nullptr ? GetRenderMethodRemap(context, method) : kDefaultUserMethod;
}

// Only a method whose two low bits are both set counts without a filter. Example: 7 counts and 5
// does not.
bool SolidFill(uint32_t m) { return (m & 3u) == 3u; }

// Offers a candidate: without a filter `counts` decides; with one, the
// filter does. On acceptance *best and *result are updated and the scratch
// record copied to the caller's (with a filter, or when `record` is set).
struct Offer {
  World* world;
  RenderContext* context;
  const float* origin;
  const float* direction;
  PickFilter filter;
  uintptr_t user;
  PickHit* hit;

  // Actors are offered with record false, so without a filter an actor hit leaves the caller's hit
  // record untouched.
  bool operator()(void* candidate, float t, bool counts, bool record, PickHit* scratch, float* best,
                  void** result) const {
    if (filter == nullptr) {
      if (!counts) return false;
      *result = candidate;
      *best = t;
      if (record && hit != nullptr) *hit = *scratch;
      return true;
    }
    // The bound is read before the filter runs, and the filter's answer must land strictly below
    // it, so an equal distance never replaces a result.
    const float bound = *best;
    void* answer = filter(world, context, candidate, origin, direction, bound, &t, scratch, user);
    if (answer == nullptr || !(t < bound)) return false;
    *result = answer;
    *best = t;
    if (hit != nullptr) *hit = *scratch;
    return true;
  }
};

// The actors and then the polygons of one region; the result, or null.
void* PickInRegion(const Offer& offer, Region* region, ActorInstance* skip, float* best,
                   PickHit* scratch) {
  void* result = nullptr;
  World* world = offer.world;
  const RegionActors actors(world, region);
  for (int32_t i = 0; i < actors.count; ++i) {
    ActorInstance* actor = actors.At(i);
    if (actor == nullptr || actor == skip) continue;
    // The actor's bounding sphere grows with its size. Example: radius 2 at size 3 tests a sphere
    // of radius 6.
    SphereVolume sphere{kSphereVolume, nullptr, actor->boundingRadius * actor->size};
    // Starting t at the best distance lets only hits nearer than any earlier result pass.
    float t = *best;
    if (!_vxeRayHitsSphere(offer.origin, offer.direction, &actor->location.x, &sphere, &t)) {
      continue;
    }
    // Only the actor field is refreshed, so the scratch record's other fields still hold whatever
    // was written there before.
    scratch->actor = actor;
    offer(actor, t, true, false, scratch, best, &result);
  }
  // Any accepted actor ends this region's search before its polygons are tried, even a polygon
  // lying nearer than that actor.
  if (result != nullptr) return result;
  // Only regions whose geometry is RegionGeometry have polygons to test.
  if (ObjectTypeOf(region->geometry) != kRegionGeometry) return nullptr;
  auto* geometry = static_cast<RegionGeometry*>(region->geometry);
  for (int32_t i = 0; geometry->polygons != nullptr && i < geometry->polygonCount; ++i) {
    RegionPolygon& polygon = geometry->polygons[i];
    float t = *best;
    // twoSided 0: region polygons are hit only from their front side.
    if (!_vxeRayHitsPolygon(offer.origin, offer.direction, &polygon.polygon, 0, &t)) continue;
    const uint32_t m = Resolve(offer.context, polygon.renderInfo.renderMethod);
    *scratch = PickHit{region, i, nullptr, &polygon.polygon, &polygon.renderInfo, m, 0};
    // A polygon counts only with solid fill, and record true copies the full scratch record to the
    // caller's hit.
    offer(&polygon.polygon, t, SolidFill(m), true, scratch, best, &result);
  }
  return result;
}

// The visible list of the leaf of the region's visibility tree that holds
// the point, or null.
const VisibleList* VisibleFrom(const Region* region, const float* p) {
  auto* geometry = static_cast<const RegionGeometry*>(region->geometry);
  const VisNode* node = geometry->visTree;
  // A descent longer than the node array means a cycle.
  for (int32_t steps = 0; node != nullptr && steps <= geometry->visNodeCount; ++steps) {
    if (node->visibleList != nullptr) return node->visibleList;
    // The point's signed distance to the node's plane picks the child: positive goes front, and
    // zero or negative goes back.
    const float s = node->a * p[0] + node->b * p[1] + node->c * p[2] + node->d;
    node = s > 0.0f ? node->front : node->back;
  }
  return nullptr;
}

// o' = Sinv (o - A) - c, d' = Sinv d.
void ToObjectSpace(const ActorInstance* actor, const float* c, const float* o, const float* d,
                   float* localOrigin, float* localDirection) {
  // The actor's offset is removed before rotating, then the mesh's centre is subtracted in object
  // space. The direction takes only the rotation.
  const float w[3] = {o[0] - actor->location.x, o[1] - actor->location.y, o[2] - actor->location.z};
  Mat3Apply(actor->inverseRotation, w, localOrigin);
  for (int k = 0; k < 3; ++k) localOrigin[k] -= c[k];
  Mat3Apply(actor->inverseRotation, d, localDirection);
}

// A mesh posed by the scaled rotation M (1 / s^2 its inverse squared scale)
// at P, offset by the sprite's centre cs, with the mesh's own centre c, shown
// by an actor (inverse rotation Sinv, position A): the inverse matrix and
// translation that carry a world point into the mesh's object space, and the
// ray origin o carried there (which may overwrite P). Returns its squared
// length, the sort key.
float PoseRayOrigin(const float* M, float inverseSquaredScale, const float* P, const float* cs,
                    const float* c, const float* Sinv, const float* A, const float* o,
                    float* inverseMatrix, float* inverseTranslation, float* origin) {
  float Minv[9];
  // Transposing M and multiplying by 1 / s^2 inverts a rotation scaled by s: (sR)^T / s^2 = R^T /
  // s.
  Mat3TransposeScaled(M, inverseSquaredScale, Minv);
  Mat3Multiply(Minv, Sinv, inverseMatrix);
  // P is read into Pc before origin is written, so passing the same array for P and origin is
  // allowed.
  const float Pc[3] = {P[0] + cs[0], P[1] + cs[1], P[2] + cs[2]};
  float a[3], b[3];
  Mat3Apply(Minv, Pc, a);
  Mat3Apply(inverseMatrix, A, b);
  for (int k = 0; k < 3; ++k) inverseTranslation[k] = -c[k] - a[k] - b[k];
  Mat3Apply(inverseMatrix, o, origin);
  for (int k = 0; k < 3; ++k) origin[k] += inverseTranslation[k];
  // The squared distance of the carried origin from the mesh centre orders the nodes nearest
  // first.
  return Dot(origin, origin);
}

// These overloads give the template one way to read the node pointer from either stack entry type.
Dag* StackedNode(const DagStackEntry& entry) { return entry.dag; }
void* StackedNode(const SortNode& entry) { return entry.node; }

// The in-order walk of a sorted tree of composite parts or Dags (before and
// after links) on a stack of `capacity` entries, nearest origin first: the ray
// meets the mesh of each node that carries a 3D sprite, in the node's object
// space (its origin kept in the node's world position); the first face found
// ends the walk.
template <typename Node, typename Entry>
void* RayThroughSortTree(Node* first, Entry* stack, int32_t capacity, World* world,
                         RenderContext* context, ActorInstance* actor, const float* d,
                         float* distance, PickHit* hit, PickFilter filter, uintptr_t user) {
  int32_t sp = 0;
  // The chain of before links is pushed so that its last node, the leftmost, is popped first,
  // giving an in-order walk.
  for (Node* p = first; p != nullptr && sp < capacity; p = p->before) stack[sp++] = {p, 1};
  while (sp > 0) {
    auto* node = static_cast<Node*>(StackedNode(stack[--sp]));
    if (ObjectTypeOf(node->sprite) == kSprite3DInstance) {
      float dl[3];
      // Only the direction needs carrying here, because the node's world position already holds
      // the ray origin in object space.
      Mat3Apply(node->inverseMatrix, d, dl);
      void* found =
          _vxeRayHitsSpriteBsp(world, context, actor, static_cast<Sprite3DInstance*>(node->sprite),
                               node->worldPosition, dl, distance, hit, filter, user);
      if (found != nullptr) return found;
    }
    // After a node is visited, its after subtree's before chain is pushed, so that subtree comes
    // next in order. Pushing stops at capacity, which drops the nodes that do not fit.
    for (Node* q = node->after; q != nullptr && sp < capacity; q = q->before) {
      stack[sp++] = {q, 1};
    }
  }
  return nullptr;
}

void* RayHitsComposite(World* world, RenderContext* context, ActorInstance* actor,
                       CompositeSpriteInstance* sprite, int32_t frame, const float* o,
                       const float* d, float* distance, PickHit* hit, PickFilter filter,
                       uintptr_t user) {
  const CompositeSpriteDefinition* def = sprite->definition;
  if (def == nullptr || def->transforms == nullptr || sprite->parts == nullptr ||
      def->partCount <= 0) {
    return nullptr;
  }
  // -1 selects the sprite's current frame. Any other value outside 0 to frameCount - 1 returns
  // null.
  if (frame == -1) frame = sprite->currentFrame;
  if (frame < 0 || frame >= def->frameCount) return nullptr;
  // Rebuilt here because PoseRayOrigin reads the actor's inverse rotation below.
  _vxeComputeOrientation(actor, actor->size, &actor->location);
  const int32_t partCount = def->partCount;
  const float A[3] = {actor->location.x, actor->location.y, actor->location.z};
  const float* cs = sprite->centreOffset;
  CompositePart* parts = sprite->parts;
  for (int32_t i = 0; i < partCount; ++i) {
    CompositePart& part = parts[i];
    // The transforms are stored frame by frame, partCount per frame. Example: frame 2 with 5 parts
    // reads entries 10 to 14. The 64-bit product keeps the index from overflowing.
    const PartTransform& T = def->transforms[static_cast<int64_t>(frame) * partCount + i];
    // The parts are relinked into a flat list, and their tree links are cleared on every call,
    // before the sort tree is built again.
    part.next = i + 1 < partCount ? &parts[i + 1] : nullptr;
    part.before = nullptr;
    part.after = nullptr;
    if (ObjectTypeOf(part.sprite) != kSprite3DInstance) {
      part.depthKey = part.distanceKey = kFar;
      continue;
    }
    const float* c = static_cast<const Sprite3DInstance*>(part.sprite)->centreOffset;
    // The ray origin in the part's object space.
    part.depthKey = part.distanceKey =
        PoseRayOrigin(T.m, T.inverseSquaredScale, T.position, cs, c, actor->inverseRotation, A, o,
                      part.inverseMatrix, part.inverseTranslation, part.worldPosition);
  }
  _vxeBuildSortTree(&parts[0]);
  // The stack must hold every part. When it is smaller it is freed and reallocated, and a failed
  // allocation gives null.
  if (context->sortNodeCount < partCount) {
    _vxeFreeSortNodes(context);
    if (_vxeAllocSortNodes(context, static_cast<uint32_t>(partCount)) < 0) return nullptr;
  }
  return RayThroughSortTree(&parts[0], context->sortNodes, partCount, world, context, actor, d,
                            distance, hit, filter, user);
}

// Runs after linking, so the count includes nested sprites' nodes spliced into the list.
int32_t CountNodes(Dag* first) {
  int32_t n = 0;
  for (Dag* d = first; d != nullptr; d = d->next) ++n;
  return n;
}

void* RayHitsHierarchical(World* world, RenderContext* context, ActorInstance* actor,
                          HierarchicalSpriteInstance* sprite, const float* o, const float* d,
                          float* distance, PickHit* hit, PickFilter filter, uintptr_t user) {
  if (sprite->dags == nullptr || sprite->dagCount <= 0) return nullptr;
  _vxeRefreshActorOrientation(actor);
  // The Dags are posed at the world's current time before their matrices are read.
  _vxeHierarchicalSpriteUpdateDags(sprite, world->worldTime);
  // No continuation: the linked list ends after this sprite's last node.
  _vxeRayToDagSpace(sprite, actor->inverseRotation, &actor->location, o, nullptr);
  Dag* first = &sprite->dags[0];
  const int32_t nodes = CountNodes(first);
  if (_vxeSortDagTree(first) < 0) return nullptr;
  if (context->dagStackCapacity < nodes) {
    _vxeFreeDagStack(context);
    if (_vxeAllocDagStack(context, static_cast<uint32_t>(nodes)) < 0) return nullptr;
  }
  return RayThroughSortTree(first, context->dagStack, nodes, world, context, actor, d, distance,
                            hit, filter, user);
}

}  // namespace

int32_t _vxeRayHitsPolygon(const float* o, const float* d, const IndexedPolygon* p,
                           int32_t twoSided, float* distance) {
  // Missing arrays or fewer than three vertices are not a polygon, and never hit.
  if (p->vertices == nullptr || p->indices == nullptr || p->vertexCount < 3) return 0;
  const float a = p->normal.x, b = p->normal.y, c = p->normal.z;
  // s is the origin's signed distance from the plane. It is positive in front of the polygon.
  const float s = a * o[0] + b * o[1] + c * o[2] + p->planeDistance;
  if (!(s > 0.0f) && !twoSided) return 0;
  const float e = a * d[0] + b * d[1] + c * d[2];
  // The ray must move toward the plane, so s and e need opposite signs. An origin on the plane (s
  // 0) or a ray parallel to it (e 0) is rejected.
  if (!((s > 0.0f && e < 0.0f) || (s < 0.0f && e > 0.0f))) return 0;
  // Example: s 4 and e -2 give t 2, the distance along the unit direction.
  const float t = -s / e;
  if (!(t < *distance)) return 0;
  const float h[3] = {o[0] + t * d[0], o[1] + t * d[1], o[2] + t * d[2]};
  const float ax = a < 0 ? -a : a, ay = b < 0 ? -b : b, az = c < 0 ? -c : c;
  // Project on the two axes other than the normal's largest component.
  int32_t u, v;
  float dominant;
  // The normal's largest absolute component picks the axis to drop, which keeps the 2D projection
  // from collapsing. Ties favour x, and then y over z.
  if (ax >= ay && ax >= az) {
    u = 1, v = 2, dominant = a;  // y, z
  } else if (ay < az) {
    u = 0, v = 1, dominant = c;  // x, y
  } else {
    u = 0, v = 2, dominant = b;  // x, z
  }
  const int32_t n = p->vertexCount;
  // r starts at the last vertex, so the first edge closes the loop from the last vertex to the
  // first.
  const Vector3* r = &p->vertices[p->indices[n - 1]];
  for (int32_t i = 0; i < n; ++i) {
    const Vector3* q = &p->vertices[p->indices[i]];
    const float R[3] = {r->x, r->y, r->z};
    const float Q[3] = {q->x, q->y, q->z};
    float delta[3];
    // Reversing the edge when the dropped component of the normal is negative keeps one sign test
    // valid for both facings.
    for (int k = 0; k < 3; ++k) delta[k] = dominant > 0.0f ? Q[k] - R[k] : R[k] - Q[k];
    float side;
    if (u == 0 && v == 1) {
      side = delta[1] * (h[0] - R[0]) - delta[0] * (h[1] - R[1]);
    } else if (u == 0) {
      side = delta[0] * (h[2] - R[2]) - delta[2] * (h[0] - R[0]);
    } else {
      side = delta[2] * (h[1] - R[1]) - delta[1] * (h[2] - R[2]);
    }
    // Any edge with the hit point on its outer side rejects the hit. A side of exactly 0 (on the
    // edge) is kept.
    if (side < 0.0f) return 0;
    r = q;
  }
  *distance = t;
  return 1;
}

int32_t _vxeRayHitsSphere(const float* o, const float* d, const float* centre,
                          const SphereVolume* sphere, float* distance) {
  const float r = sphere->radius;
  const float v[3] = {o[0] - centre[0], o[1] - centre[1], o[2] - centre[2]};
  // k is the squared distance to the centre minus r squared. Zero or less means the origin is
  // inside or on the sphere, which hits at 0 whatever the bound.
  const float k = v[0] * v[0] + v[1] * v[1] + v[2] * v[2] - r * r;
  if (k <= 0.0f) {
    *distance = 0.0f;
    return 1;
  }
  const float b = v[0] * d[0] + v[1] * d[1] + v[2] * d[2];
  // A positive projection on the direction means the ray points away from a sphere it starts
  // outside of.
  if (b > 0.0f) return 0;
  const float q = b * b - k;
  if (q < 0.0f) return 0;
  // With a unit direction this is the nearer root. Example: v (5, 0, 0), r 3, d (-1, 0, 0) give k
  // 16, b -5, q 9 and t 2.
  const float t = -(b + vxeSqrt(q));
  if (t >= *distance) return 0;
  *distance = t;
  return 1;
}

void* PickAlongRay(World* world, RenderContext* context, ActorInstance* skip, const float* origin,
                   const float* direction, float* distance, PickHit* hit, PickFilter filter,
                   uintptr_t user) {
  if (VXE_NOT_STARTED()) return nullptr;
  Region* region = FindRegion(world, origin);
  if (region == nullptr) return nullptr;
  const Offer offer{world, context, origin, direction, filter, user, hit};
  // Searching in a local copy means *distance changes only when something is found.
  float best = *distance;
  PickHit scratch{};
  // The region holding the origin is searched first, and the visible list is read only when it
  // yields nothing.
  void* result = PickInRegion(offer, region, skip, &best, &scratch);
  if (result == nullptr) {
    if (ObjectTypeOf(region->geometry) != kRegionGeometry) return nullptr;
    const VisibleList* visible = VisibleFrom(region, origin);
    if (visible == nullptr || visible->regions == nullptr) return nullptr;
    // The list is taken from its end.
    for (int32_t i = visible->count - 1; i >= 0 && result == nullptr; --i) {
      Region* next = GetRegion(world, visible->regions[i]);
      if (next == nullptr) continue;
      // best carries over, so a later region only wins with a nearer hit, and the first region to
      // give a result ends the loop.
      result = PickInRegion(offer, next, skip, &best, &scratch);
    }
    if (result == nullptr) return nullptr;
  }
  *distance = best;
  return result;
}

void* PickAtScreenPoint(World* world, RenderContext* context, Camera* camera, ActorInstance* skip,
                        int32_t x, int32_t y, float* distance, PickHit* hit, PickFilter filter,
                        uintptr_t user) {
  if (VXE_NOT_STARTED()) return nullptr;
  if (_vxeBuildViewMatrix(context, camera) < 0) return nullptr;
  const int32_t w = camera->renderBufferWidth;
  const int32_t h = camera->renderBufferHeight;
  // A buffer without size has no pixels to pick through.
  if (w <= 0 || h <= 0) return nullptr;
  // The mask wraps the half field of view into 0 to 511 before it indexes the tangent table.
  const int32_t fov = static_cast<int32_t>(camera->halfFieldOfView) & 511;
  const float c = g_mathTables->tangentNodes[fov].cotangent;
  const float a = camera->aspect;
  const float hw = static_cast<float>(w) / 2.0f;
  const float hh = static_cast<float>(h) / 2.0f;
  const float px = static_cast<float>(static_cast<uint32_t>(x));
  const float py = static_cast<float>(static_cast<uint32_t>(y));
  // The half pixel aims at the pixel's centre. Screen y grows downward, so cy takes hh - py.
  // Example: width 640 and x 0 give cx = -319.5 / (320 c).
  const float cx = (px - hw + 0.5f) / (hw * c);
  const float cy = (hh - py - 0.5f) / (hh * c * a);
  const float* m = context->viewMatrix;
  float d[3];
  // The first two view matrix rows are weighted by the screen offsets, and the third row is added
  // whole.
  for (int k = 0; k < 3; ++k) d[k] = cx * m[k] + cy * m[3 + k] + m[6 + k];
  // The direction is normalised because the sphere and polygon tests rely on a unit direction.
  const float inverse = vxeInvSqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (float& component : d) component *= inverse;
  *distance = kFar;
  const float origin[3] = {camera->x, camera->y, camera->z};
  return PickAlongRay(world, context, skip, origin, d, distance, hit, filter, user);
}

void* _vxeRayHitsSpriteBsp(World* world, RenderContext* context, ActorInstance* actor,
                           Sprite3DInstance* sprite, const float* o, const float* d,
                           float* distance, PickHit* hit, PickFilter filter, uintptr_t user) {
  Sprite3DDefinition* def = sprite->definition;
  if (def == nullptr || def->faces == nullptr || def->faceCount <= 0) return nullptr;
  // The stack needs more entries than there are faces, so it grows to faceCount + 1.
  if (context->bspStackCapacity <= def->faceCount) {
    _vxeFreeBspStack(context);
    if (_vxeAllocBspStack(context, static_cast<uint32_t>(def->faceCount) + 1) < 0) return nullptr;
  }
  BspStackEntry* stack = context->bspStack;
  const int32_t capacity = context->bspStackCapacity;
  int32_t sp = 0;
  // Walks from a node down its origin side to a leaf, pushing each node as kind 1 (origin in
  // front) or 3 (origin behind).
  auto descend = [&](Sprite3DFace* node) {
    while (node != nullptr && sp < capacity) {
      const IndexedPolygon& poly = node->polygon;
      const float s =
          poly.normal.x * o[0] + poly.normal.y * o[1] + poly.normal.z * o[2] + poly.planeDistance;
      const bool front = s > 0.0f;
      stack[sp++] = {front ? 1 : 3, node};
      node = front ? node->front : node->back;
    }
  };
  const Offer offer{world, context, o, d, filter, user, hit};
  float best = *distance;
  void* result = nullptr;
  descend(&def->faces[0]);
  while (sp > 0 && result == nullptr) {
    const BspStackEntry entry = stack[--sp];
    auto* face = static_cast<Sprite3DFace*>(entry.node);
    if (entry.kind == 1 || entry.kind == 3) {
      const RenderInfo* info = _vxeGet3DSpriteFaceRenderInfo(sprite, face->faceIndex);
      const int32_t twoSided = info != nullptr ? info->twoSided : 0;
      // A face is tested from the front whenever the origin lies in front of it. From behind it is
      // tested only when two-sided.
      if (info != nullptr && (entry.kind == 1 || twoSided)) {
        float t = best;
        if (_vxeRayHitsPolygon(o, d, &face->polygon, twoSided, &t)) {
          const uint32_t m = Resolve(context, info->renderMethod);
          PickHit scratch{
              sprite, face->faceIndex, actor, &face->polygon, const_cast<RenderInfo*>(info), m, 0};
          offer(&face->polygon, t, SolidFill(m), true, &scratch, &best, &result);
        }
      }
      if (result != nullptr) break;
      // After its face is tested, the node is marked as kind 4 or 2, which is popped without a
      // test. Then the far side is walked, so faces come nearest first.
      if (sp < capacity) stack[sp++] = {entry.kind == 1 ? 4 : 2, face};
      descend(entry.kind == 1 ? face->back : face->front);
    }
  }
  // The caller's distance is written only when a face was accepted.
  if (result != nullptr) *distance = best;
  return result;
}

void _vxeRayToDagSpace(HierarchicalSpriteInstance* sprite, const float* Sinv,
                       const Location* location, const float* o, Dag* continuation) {
  if (sprite->dags == nullptr || sprite->dagCount <= 0) return;
  DagNesting nesting;
  const int32_t count = sprite->dagCount;
  Dag* dags = sprite->dags;
  _vxeLinkDags(sprite, continuation);
  const float A[3] = {location->x, location->y, location->z};
  const float* cs = sprite->centreOffset;
  for (int32_t i = 0; i < count; ++i) {
    Dag& dag = dags[i];
    const int32_t kind = ObjectTypeOf(dag.sprite);
    if (kind != kSprite3DInstance) {
      dag.depthKey = dag.distanceKey = kFar;
      // A nested hierarchical sprite is expanded unless the nesting depth limit is reached.
      // Otherwise it just keeps its far keys.
      if (kind == kHierarchicalSpriteInstance && !nesting.TooDeep()) {
        auto* nested = static_cast<HierarchicalSpriteInstance*>(dag.sprite);
        if (nested->dags != nullptr && nested->dagCount > 0) {
          Dag* after = dag.next;
          // The nested list is made to end at this node's old successor, and this node is then
          // pointed at the nested list's first node, which splices it in.
          _vxeRayToDagSpace(nested, Sinv, location, o, after);
          dag.next = &nested->dags[0];
        }
      }
      continue;
    }
    const float* c = static_cast<const Sprite3DInstance*>(dag.sprite)->centreOffset;
    // worldPosition is both the pose input and the output for the carried ray origin.
    dag.depthKey = dag.distanceKey =
        PoseRayOrigin(dag.worldMatrix, dag.inverseSquaredWorldScale, dag.worldPosition, cs, c, Sinv,
                      A, o, dag.inverseMatrix, dag.inverseTranslation, dag.worldPosition);
  }
}

void* _vxeRayHitsSprite(World* world, RenderContext* context, ActorInstance* actor, void* sprite,
                        int32_t frame, const float* o, const float* d, float* distance,
                        PickHit* hit, PickFilter filter, uintptr_t user) {
  switch (ObjectTypeOf(sprite)) {
    case kSprite3DInstance: {
      auto* s3 = static_cast<Sprite3DInstance*>(sprite);
      _vxeRefreshActorOrientation(actor);
      float lo[3], ld[3];
      ToObjectSpace(actor, s3->centreOffset, o, d, lo, ld);
      return _vxeRayHitsSpriteBsp(world, context, actor, s3, lo, ld, distance, hit, filter, user);
    }
    case kSprite4DInstance: {
      auto* s4 = static_cast<Sprite4DInstance*>(sprite);
      // A 4D sprite without a definition has no frames, so every frame index is rejected.
      const int32_t frames = s4->definition != nullptr ? s4->definition->frameCount : 0;
      if (frame == -1) frame = s4->currentFrame;
      if (frame < 0 || frame >= frames || s4->frames == nullptr) return nullptr;
      if (ObjectTypeOf(s4->frames[frame]) != kSprite3DInstance) return nullptr;
      auto* s3 = static_cast<Sprite3DInstance*>(s4->frames[frame]);
      _vxeRefreshActorOrientation(actor);
      // The mesh's centre offset and the 4D sprite's centre offset add up to the total offset
      // removed in object space.
      const float c[3] = {s3->centreOffset[0] + s4->centreOffset[0],
                          s3->centreOffset[1] + s4->centreOffset[1],
                          s3->centreOffset[2] + s4->centreOffset[2]};
      float lo[3], ld[3];
      ToObjectSpace(actor, c, o, d, lo, ld);
      return _vxeRayHitsSpriteBsp(world, context, actor, s3, lo, ld, distance, hit, filter, user);
    }
    case kCompositeSpriteInstance:
      return RayHitsComposite(world, context, actor, static_cast<CompositeSpriteInstance*>(sprite),
                              frame, o, d, distance, hit, filter, user);
    case kHierarchicalSpriteInstance:
      return RayHitsHierarchical(world, context, actor,
                                 static_cast<HierarchicalSpriteInstance*>(sprite), o, d, distance,
                                 hit, filter, user);
    default: return nullptr;
  }
}

}  // namespace vxe
