#include "engine/scene/orientation.h"

#include "engine/core/float_math.h"
#include "engine/scene/actor.h"

namespace vxe {

int32_t _vxeComputeOrientation(ActorInstance* actor, float size, const Location* location) {
  // The rotation of the float tables: m = (ch cp, sh cp, sp, -ch sp sr - sh cr,
  // -sh sp sr + ch cr, cp sr, -ch sp cr + sh sr, -sh sp cr - ch sr, cp cr).
  float* m = actor->rotation;
  _vxeAnglesToMatrix(location->heading, location->pitch, location->roll, m);
  for (int i = 0; i < 9; ++i) actor->scaledRotation[i] = size * m[i];
  // A zero size has no inverse; the unscaled transpose keeps the matrix finite
  // instead of filling it with infinities.
  const float inverseSize = size != 0.0f ? 1.0f / size : 1.0f;
  constexpr int kTranspose[9] = {0, 3, 6, 1, 4, 7, 2, 5, 8};
  for (int i = 0; i < 9; ++i) actor->inverseRotation[i] = m[kTranspose[i]] * inverseSize;
  return 1;
}

}  // namespace vxe
