// The actor pass of the swept walk: after the obstacles of a visited region,
// the actors listed in its dynamic record are tested through their own
// collision volume, then (when that volume was reached, hit, or is the
// sprite-volume marker) through their current sprite's volume.
#include "engine/collision/actor_passes.h"
#include "engine/collision/sweep_tests.h"
#include "engine/core/object.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/scene/actor.h"
#include "engine/scene/region.h"
#include "engine/scene/volume.h"

namespace vxe {

namespace {

// Widens the query's sphere by `extra` for one test.
struct WidenedRadius {
  WidenedRadius(SweepSegment* segment, float extra) : segment(segment), saved(segment->radius) {
    segment->radius += extra;
  }
  ~WidenedRadius() { segment->radius = saved; }
  SweepSegment* segment;
  float saved;
};

}  // namespace

int32_t _vxeSweepSphereActors(CollisionQuery* query, const RegionWorkEntry* /*entry*/,
                              Region* region, float entryDistance) {
  const int32_t kind = ObjectTypeOf(region->dynamic);
  if (kind != kRegionDynamicInfo && kind != kRegionDynamicInfoActive) return 1;
  auto* dynamic = static_cast<RegionDynamicInfo*>(region->dynamic);
  if (dynamic->actors == nullptr) return 1;
  const int32_t count =
      dynamic->actorCount < dynamic->actorCapacity ? dynamic->actorCount : dynamic->actorCapacity;
  ItemList* actors = GetItemList(query->world, kActorInstance);
  int32_t result = 1;
  for (int32_t i = 0; i < count; ++i) {
    auto* actor =
        static_cast<ActorInstance*>(GetItemListObject(actors, dynamic->actors[i].actorIndex));
    if (ObjectTypeOf(actor) != kActorInstance) return -1;
    void* volume = actor->collisionVolume;
    const float* position = &actor->location.x;
    int32_t spritePass = 0;
    switch (ObjectTypeOf(volume)) {
      case kNullObject:
        break;
      case kPolyhedronInstance:
      case kSphereListInstance: {
        // The cheap reach test against the bounding sphere comes first.
        int32_t reached;
        {
          WidenedRadius widened(&query->segment, GetVolumeRadius(volume) * actor->size);
          reached = _vxeSweepSphereHitsVertex3D(&query->segment, position);
        }
        if (!reached) break;
        result = _vxeSweepListedVolume(query, actor, volume, entryDistance);
        if (result <= 0) return result;
        spritePass = 1;
        break;
      }
      case kSphereVolume: {
        SweepTestResult test{};
        {
          WidenedRadius widened(&query->segment,
                                actor->size * static_cast<SphereVolume*>(volume)->radius);
          _vxeSweepSphereVertex3D(&query->segment, position, kTestAll, &test);
        }
        if (!test.hit) break;
        result = _vxePushActorHit(query, kHitTouch, actor, nullptr, volume, kObstacle3DVertex,
                                  position, nullptr, 0, entryDistance + test.distance, 0);
        if (result <= 0) return result;
        spritePass = 1;
        break;
      }
      case kOwnVolumeMarker:
        spritePass = 1;
        break;
      default:
        return -1;
    }
    if (spritePass) {
      result = _vxeSweepSphereSprite(query, actor, kTestAll, entryDistance);
      if (result <= 0) return result;
    }
  }
  return result;
}

}  // namespace vxe
