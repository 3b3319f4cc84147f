#include "engine/scene/actor_reach.h"

#include <atomic>

#include "engine/core/object.h"
#include "engine/scene/actor.h"
#include "engine/scene/polyhedron.h"
#include "engine/scene/region.h"
#include "engine/scene/sphere_list.h"

namespace vxe {

namespace {

// Starts above 0, which marks an entry that keeps nothing. 64 bits: it never
// comes round to a count an entry was made at.
std::atomic<uint64_t> g_reachEpoch{1};

template <typename Instance>
float ListedBoundingRadius(const void* volume) {
  const auto* v = static_cast<const Instance*>(volume);
  return v->definition != nullptr ? v->definition->boundingRadius * v->scaleFactor : 0.0f;
}

}  // namespace

uint64_t _vxeActorReachEpoch() { return g_reachEpoch.load(std::memory_order_relaxed); }

void _vxeActorReachChanged() { g_reachEpoch.fetch_add(1, std::memory_order_relaxed); }

bool _vxeActorOwnReach(const ActorInstance* actor, float* reach) {
  const void* volume = actor->collisionVolume;
  if (volume == nullptr) return false;
  float bound;
  switch (*static_cast<const int32_t*>(volume)) {
    case kPolyhedronInstance: bound = ListedBoundingRadius<PolyhedronInstance>(volume); break;
    case kSphereListInstance: bound = ListedBoundingRadius<SphereListInstance>(volume); break;
    default: return false;
  }
  *reach = actor->size * bound;
  return true;
}

void _vxeKeepActorReach(RegionActorEntry* entry, const ActorInstance* actor) {
  float reach = 0.0f;
  const bool boxed = _vxeActorOwnReach(actor, &reach);
  entry->reachSphere[0] = actor->location.x;
  entry->reachSphere[1] = actor->location.y;
  entry->reachSphere[2] = actor->location.z;
  entry->reachSphere[3] = reach;
  entry->reachEpoch = _vxeActorReachEpoch() + (boxed ? 0 : kReachUnboxed);
}

}  // namespace vxe
