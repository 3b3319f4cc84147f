#include "engine/scene/actor_reach.h"

#include <atomic>
#include <limits>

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

void _vxeRegionEntriesChanged(RegionDynamicInfo* dynamic) { dynamic->reachSummary.epoch = 0; }

void _vxeMakeReachSummary(RegionDynamicInfo* dynamic, int32_t count, uint64_t epoch) {
  RegionReachSummary& summary = dynamic->reachSummary;
  summary = RegionReachSummary{};
  summary.epoch = epoch;
  summary.count = count;
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  float lowest[3] = {kInfinity, kInfinity, kInfinity};
  float highest[3] = {-kInfinity, -kInfinity, -kInfinity};
  float reach = -kInfinity;
  const RegionActorEntry* entries = dynamic->actors;
  for (int32_t i = 0; i < count; ++i) {
    if (entries[i].reachEpoch != epoch) return;
    const float* p = entries[i].reachSphere;
    for (int32_t k = 0; k < 3; ++k) {
      if (p[k] < lowest[k]) lowest[k] = p[k];
      if (p[k] > highest[k]) highest[k] = p[k];
    }
    // A NaN reach drops its entry on every test: it widens nothing.
    if (p[3] > reach) reach = p[3];
  }
  for (int32_t k = 0; k < 3; ++k) {
    const float span = highest[k] - lowest[k];
    summary.base[k] = lowest[k];
    // All in slab 0 when the positions coincide or span without bound.
    summary.scale[k] =
        span > 0.0f && span < kInfinity ? static_cast<float>(kReachSlabs) / span : 0.0f;
  }
  for (int32_t i = 0; i < count; ++i) {
    const float* p = entries[i].reachSphere;
    for (int32_t k = 0; k < 3; ++k) {
      // A NaN position drops its entry on every test: it marks no slab.
      if (p[k] == p[k])
        summary.slabs[k] |= uint64_t{1} << _vxeReachSlab(p[k], summary.base[k], summary.scale[k]);
    }
  }
  summary.reach = reach;
  summary.usable = 1;
}

}  // namespace vxe
