/*
 * Converts points and rays between world coordinates and the frames of collision volumes and
 * actors. Every matrix starts from _vxeComputeOrientation, whose rotation rows are the frame's
 * axes. World-to-frame matrices (divided by scale) feed _vxeWorldToLocal and _vxeQueryToLocal.
 * Frame-to-world matrices (multiplied by scale) feed _vxeScaleRotateTranslate, and
 * _vxeWorldToLocalFrame chains one of each to go from frame to frame. Actors keep their matrices
 * in their own fields, rebuilt when their angles change.
 */
#include "engine/collision/orientation.h"

#include "engine/scene/actor.h"

namespace vxe {

void _vxeRotatePointsByAngles(const Location* location, float scale, float* matrix,
                              float* inverseScale) {
  // A scratch actor receives the matrices, and size 1 leaves its rotation unscaled, so the
  // division below is the only scaling. Example: scale 2 gives matrix = rotation / 2 and
  // inverseScale 0.5.
  ActorInstance frame{};
  _vxeComputeOrientation(&frame, 1.0f, location);
  // An exact 1 copies the rotation as it is, so no rounding from a division enters.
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

void _vxeQueryToLocal(const SweepSegment* in, const float* origin, float scale, float inverseScale,
                      const float* m, SweepSegment* out) {
  _vxeWorldToLocal(in->start, origin, m, out->start);
  _vxeWorldToLocal(in->end, origin, m, out->end);
  const float* u = in->direction;
  for (int k = 0; k < 3; ++k) {
    // The matrix is the rotation divided by scale, so multiplying by scale turns the direction by
    // the rotation alone.
    out->direction[k] = (m[3 * k] * u[0] + m[3 * k + 1] * u[1] + m[3 * k + 2] * u[2]) * scale;
  }
  out->radius = in->radius * inverseScale;
  out->length = in->length * inverseScale;
}

void _vxeMatrixFromAngles(const Location* location, float scale, float* matrix) {
  ActorInstance frame{};
  _vxeComputeOrientation(&frame, 1.0f, location);
  // The rotation's rows are the frame's axes; the columns of this matrix.
  for (int k = 0; k < 3; ++k) {
    for (int j = 0; j < 3; ++j) {
      // Reading index 3j + k transposes the rotation, so column k of the result is axis k.
      const float m = frame.rotation[3 * j + k];
      matrix[3 * k + j] = scale == 1.0f ? m : m * scale;
    }
  }
}

void _vxeScaleRotateTranslate(const float* v, const float* origin, float scale, const float* m,
                              float* out) {
  float w[3];
  for (int k = 0; k < 3; ++k) w[k] = m[3 * k] * v[0] + m[3 * k + 1] * v[1] + m[3 * k + 2] * v[2];
  for (int k = 0; k < 3; ++k) out[k] = origin[k] + scale * w[k];
}

void _vxeWorldToLocalFrame(const float* A, const float* originA, float scaleA, const float* B,
                           float scaleB, const float* originB, float* matrix, float* point) {
  float b[9];
  // B's scale is applied to a copy, so the caller's B is left unchanged.
  for (int k = 0; k < 9; ++k) b[k] = scaleB == 1.0f ? B[k] : B[k] * scaleB;
  for (int k = 0; k < 3; ++k) {
    for (int j = 0; j < 3; ++j) {
      const float m = b[3 * k] * A[j] + b[3 * k + 1] * A[3 + j] + b[3 * k + 2] * A[6 + j];
      matrix[3 * k + j] = scaleA * m;
    }
  }
  const float d[3] = {originA[0] - originB[0], originA[1] - originB[1], originA[2] - originB[2]};
  for (int k = 0; k < 3; ++k)
    point[k] = b[3 * k] * d[0] + b[3 * k + 1] * d[1] + b[3 * k + 2] * d[2];
}

void _vxeActorToWorld(ActorInstance* actor, const float* offset, float* out) {
  const Location& at = actor->location;
  // A zero offset needs no rotation, so the position is returned without rebuilding the actor's
  // matrices.
  if (offset[0] == 0.0f && offset[1] == 0.0f && offset[2] == 0.0f) {
    out[0] = at.x;
    out[1] = at.y;
    out[2] = at.z;
    return;
  }
  _vxeComputeOrientation(actor, actor->size, &at);
  const float* S = actor->scaledRotation;
  // Reading S by columns sums the axes (the rows of S), each weighted by one offset component.
  out[0] = at.x + S[0] * offset[0] + S[3] * offset[1] + S[6] * offset[2];
  out[1] = at.y + S[1] * offset[0] + S[4] * offset[1] + S[7] * offset[2];
  out[2] = at.z + S[2] * offset[0] + S[5] * offset[1] + S[8] * offset[2];
}

void _vxeRefreshActorOrientation(ActorInstance* actor) {
  const Location& at = actor->location;
  float* angles = actor->orientedAngles;
  // The angles the matrices were last built for act as the cache key, and equal angles skip the
  // rebuild.
  if (angles[0] == at.heading && angles[1] == at.pitch && angles[2] == at.roll) return;
  _vxeComputeOrientation(actor, actor->size, &at);
  angles[0] = at.heading;
  angles[1] = at.pitch;
  angles[2] = at.roll;
  // This is set only after a rebuild, so unchanged angles leave the painted sprite record as it
  // was.
  actor->lastPaintedSprite = -1;
}

}  // namespace vxe
