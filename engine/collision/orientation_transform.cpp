/*
 * Builds an actor's three orientation matrices from a Location's heading, pitch and roll: the
 * rotation whose rows are the axes, that rotation times size, and its inverse (the transpose
 * divided by size). It always returns 1.
 */
#include "engine/collision/orientation.h"

#include "engine/core/float_math.h"
#include "engine/scene/actor.h"

namespace vxe {

int32_t _vxeComputeOrientation(ActorInstance* actor, float size, const Location* location) {
  const float ch = vxeCos(location->heading), sh = vxeSin(location->heading);
  const float cp = vxeCos(location->pitch), sp = vxeSin(location->pitch);
  const float cr = vxeCos(location->roll), sr = vxeSin(location->roll);
  float* m = actor->rotation;
  m[0] = ch * cp;
  m[1] = sh * cp;
  m[2] = sp;
  m[3] = -ch * sp * sr - sh * cr;
  m[4] = -sh * sp * sr + ch * cr;
  m[5] = cp * sr;
  m[6] = -ch * sp * cr + sh * sr;
  m[7] = -sh * sp * cr - ch * sr;
  m[8] = cp * cr;
  for (int k = 0; k < 9; ++k) actor->scaledRotation[k] = size * m[k];
  const int transpose[9] = {0, 3, 6, 1, 4, 7, 2, 5, 8};
  for (int k = 0; k < 9; ++k) actor->inverseRotation[k] = m[transpose[k]] / size;
  return 1;
}

}  // namespace vxe
