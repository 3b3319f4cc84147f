// Stand-ins for the collision passes that need the sprite and listed-volume
// records (see actor_passes.h). Each is replaced by the real pass when those
// records exist; until then polyhedra, sphere lists and sprite geometry are
// never met, and the sphere-list drivers refuse their volume.
#include "engine/collision/actor_passes.h"

namespace vxe {

int32_t _vxeSweepListedVolume(CollisionQuery*, ActorInstance*, void*, float) { return 1; }

int32_t _vxeSweepSphereSprite(CollisionQuery*, ActorInstance*, int32_t, float) { return 1; }

int32_t _vxeTestSphereSprite(CollisionQuery*, ActorInstance*) { return 1; }

int32_t _vxeOverlapListedVolume(ActorInstance*, void*, const float*, float, int32_t*,
                                const void**) {
  return 0;
}

int32_t _vxeListedVolumeHitNormal(const SweepHit*, const float*, float*, int32_t*) { return -1; }

int32_t _vxeActorSpriteVolume(ActorInstance*, void**, float*) { return -1; }

int32_t _vxeSweepSphereList(World*, Location*, void*, const Location*, const float*, float,
                            SweepHitList*, int32_t) {
  return -1;
}

int32_t _vxeSweepSphereListBetweenLocations(World*, void*, Location*, Location*, int32_t) {
  return -1;
}

}  // namespace vxe
