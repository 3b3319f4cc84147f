/*
 * Records the hits of collision queries in the query's fixed-size hit list. NewHit claims the next
 * slot, resets it, and fills the fields shared by every hit, including the query's current member.
 * StoreElement then copies point elements into the hit itself. The two public pushers differ only
 * in how they set the enclosing record. _vxePointAlongMove turns a stored distance back into a
 * position.
 */
#include "engine/collision/sweep_hit.h"

#include "engine/collision/collision_query.h"
#include "engine/core/types.h"
#include "engine/scene/region.h"

namespace vxe {

namespace {

// Stores the element; points (kinds 8 and 9) are copied into the hit, which
// then names its own copy.
void StoreElement(SweepHit* hit, int32_t elementKind, const void* element) {
  hit->elementKind = elementKind;
  if (elementKind == kObstacle2DVertex || elementKind == kObstacle3DVertex) {
    hit->point.kind = elementKind == kObstacle2DVertex ? kPoint2DCopy : kPoint3DCopy;
    const float* p = static_cast<const float*>(element);
    // With a null point the kind is still set and element still names the copy, whose coordinates
    // stay zero from the reset in NewHit.
    if (p != nullptr) {
      hit->point.x = p[0];
      hit->point.y = p[1];
      hit->point.z = p[2];
    }
    // Self-referential: a SweepHit copied by value still points at the original record's point.
    hit->element = &hit->point;
  } else {
    hit->element = element;
  }
}

// Takes the next slot and fills what every hit holds (the enclosing element
// is the caller's); null when the list is full.
SweepHit* NewHit(CollisionQuery* query, int32_t contact, int32_t source, void* object, void* part,
                 int32_t elementKind, const void* element, int32_t crossable, float distance,
                 int32_t startsBehind) {
  SweepHitList* list = query->hits;
  // A negative count is refused too, so the slot index always lies within 0 to 511.
  if (list->count >= kMaxSweepHits || list->count < 0) return nullptr;
  SweepHit* hit = &list->hits[list->count++];
  *hit = SweepHit{};
  hit->contact = contact;
  hit->source = source;
  hit->object = object;
  hit->part = part;
  hit->crossable = crossable;
  hit->distance = distance;
  hit->startsBehind = startsBehind;
  hit->member = query->member;
  StoreElement(hit, elementKind, element);
  return hit;
}

}  // namespace

int32_t _vxePushObstacleHit(CollisionQuery* query, int32_t contact, Region* region,
                            Obstacle* obstacle, int32_t elementKind, const void* element,
                            int32_t crossable, float distance, int32_t startsBehind) {
  SweepHit* hit = NewHit(query, contact, kHitSourceObstacle, region, obstacle, elementKind, element,
                         crossable, distance, startsBehind);
  if (hit == nullptr) return -1;
  // Null when the element is the whole obstacle (its kind equals the obstacle's type). For
  // example, a vertex hit on an edge obstacle keeps the obstacle's geometry.
  hit->enclosing =
      (obstacle == nullptr || elementKind == obstacle->type) ? nullptr : obstacle->geometry;
  return 1;
}

int32_t _vxePushActorHit(CollisionQuery* query, int32_t contact, ActorInstance* actor, void* part,
                         void* /*volume*/, int32_t elementKind, const void* element,
                         const void* enclosing, int32_t crossable, float distance,
                         int32_t startsBehind) {
  SweepHit* hit = NewHit(query, contact, kHitSourceActor, actor, part, elementKind, element,
                         crossable, distance, startsBehind);
  if (hit == nullptr) return -1;
  // An enclosing record identical to the element is dropped, so a whole volume is not listed as
  // its own container.
  hit->enclosing = (enclosing != nullptr && enclosing != element) ? enclosing : nullptr;
  return 1;
}

void _vxePointAlongMove(const SweepHit* hit, const float* origin, const float* direction,
                        float* out) {
  // For example, origin (1,0,0), direction (0,1,0) and distance 2.5 give (1,2.5,0).
  for (int k = 0; k < 3; ++k) out[k] = origin[k] + direction[k] * hit->distance;
}

}  // namespace vxe
