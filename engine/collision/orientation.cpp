#include "engine/collision/orientation.h"

#include "engine/scene/actor.h"

namespace vxe {

void _vxeActorToWorld(ActorInstance* actor, const float* offset, float* out) {
  const Location& at = actor->location;
  if (offset[0] == 0.0f && offset[1] == 0.0f && offset[2] == 0.0f) {
    out[0] = at.x;
    out[1] = at.y;
    out[2] = at.z;
    return;
  }
  _vxeComputeOrientation(actor, actor->size, &at);
  const float* S = actor->scaledRotation;
  out[0] = at.x + S[0] * offset[0] + S[3] * offset[1] + S[6] * offset[2];
  out[1] = at.y + S[1] * offset[0] + S[4] * offset[1] + S[7] * offset[2];
  out[2] = at.z + S[2] * offset[0] + S[5] * offset[1] + S[8] * offset[2];
}

}  // namespace vxe
