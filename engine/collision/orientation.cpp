#include "engine/collision/orientation.h"

#include "engine/scene/actor.h"

namespace vxe {

void _vxeRotatePointsByAngles(const Location* location, float scale, float* matrix,
                              float* inverseScale) {
  ActorInstance frame{};
  _vxeComputeOrientation(&frame, 1.0f, location);
  if (scale == 1.0f) {
    for (int k = 0; k < 9; ++k) matrix[k] = frame.rotation[k];
    *inverseScale = 1.0f;
    return;
  }
  if (scale == 0.0f) {
    // A volume shrunk to nothing: the clamped inverse keeps the frame finite.
    for (int k = 0; k < 9; ++k) matrix[k] = frame.rotation[k] * 1e30f;
    *inverseScale = 1e30f;
    return;
  }
  for (int k = 0; k < 9; ++k) matrix[k] = frame.rotation[k] / scale;
  *inverseScale = 1.0f / scale;
}

void _vxeWorldToLocal(const float* point, const float* origin, const float* m, float* out) {
  const float d[3] = {point[0] - origin[0], point[1] - origin[1], point[2] - origin[2]};
  for (int k = 0; k < 3; ++k) out[k] = m[3 * k] * d[0] + m[3 * k + 1] * d[1] + m[3 * k + 2] * d[2];
}

void _vxeQueryToLocal(const SweepSegment* in, const float* origin, float scale,
                      float inverseScale, const float* m, SweepSegment* out) {
  _vxeWorldToLocal(in->start, origin, m, out->start);
  _vxeWorldToLocal(in->end, origin, m, out->end);
  const float* u = in->direction;
  for (int k = 0; k < 3; ++k) {
    out->direction[k] = (m[3 * k] * u[0] + m[3 * k + 1] * u[1] + m[3 * k + 2] * u[2]) * scale;
  }
  out->radius = in->radius * inverseScale;
  out->length = in->length * inverseScale;
}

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
