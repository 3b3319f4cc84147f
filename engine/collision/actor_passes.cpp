// Stand-ins for the collision passes that need an actor's current sprite
// (the actor module's sprite table and action look-up) or that drive
// sphere-list volumes (see actor_passes.h). Each is replaced by the real pass
// when that module exists; until then sprite geometry is never met and the
// sphere-list drivers refuse their volume.
#include "engine/collision/actor_passes.h"

namespace vxe {

int32_t _vxeSweepSphereSprite(CollisionQuery*, ActorInstance*, int32_t, float) { return 1; }

int32_t _vxeTestSphereSprite(CollisionQuery*, ActorInstance*) { return 1; }

int32_t _vxeActorSpriteVolume(ActorInstance*, void**, float*) { return -1; }

int32_t _vxeSweepSphereList(World*, Location*, void*, const Location*, const float*, float,
                            SweepHitList*, int32_t) {
  return -1;
}

int32_t _vxeSweepSphereListBetweenLocations(World*, void*, Location*, Location*, int32_t) {
  return -1;
}

}  // namespace vxe
