#include "engine/scene/dag.h"

#include <bit>
#include <cstring>

#include "engine/core/float_math.h"
#include "engine/scene/actor.h"
#include "engine/scene/hierarchical_sprite.h"
#include "engine/scene/track.h"
#include "platform/diagnostics.h"

namespace vxe {
namespace {

constexpr float kCloseness = 0.0001f;
constexpr float kQuarterTurn = 128.0f;

// out = w1 a + w2 b, componentwise.
void Blend(const Quaternion& a, float w1, const Quaternion& b, float w2, Quaternion* out) {
  out->w = w1 * a.w + w2 * b.w;
  out->x = w1 * a.x + w2 * b.x;
  out->y = w1 * a.y + w2 * b.y;
  out->z = w1 * a.z + w2 * b.z;
}

// The local transform from the node's track: the current key frame when the
// next one is the same, else the interpolation between them. A node without a
// track, or a track without key frames, keeps its local transform.
void TakeLocalFromTrack(Dag* dag) {
  const TrackInstance* track = dag->track;
  if (track == nullptr || track->frames == nullptr) return;
  const int32_t c = track->currentFrame;
  const int32_t n = track->nextFrame;
  if (c < 0 || c >= track->frameCount || n < 0 || n >= track->frameCount) return;
  const TrackFrame& current = track->frames[c];
  const TrackFrame& next = track->frames[n];
  if (n == c) {
    dag->local = current;
    return;
  }
  const float f = track->fraction;
  _vxeLerpVector(current.position, next.position, f, dag->local.position);
  _vxeLerpFloat(current.scale, next.scale, f, &dag->local.scale);
  _vxeQuaternionSlerp(&current.rotation, &next.rotation, f, &dag->local.rotation);
}

}  // namespace

void _vxeQuaternionShortestArc(const Quaternion* q1, const Quaternion* q2, Quaternion* out) {
  const float dw = q1->w - q2->w, dx = q1->x - q2->x, dy = q1->y - q2->y, dz = q1->z - q2->z;
  const float sw = q1->w + q2->w, sx = q1->x + q2->x, sy = q1->y + q2->y, sz = q1->z + q2->z;
  const float apart = dw * dw + dx * dx + dy * dy + dz * dz;
  const float together = sw * sw + sx * sx + sy * sy + sz * sz;
  if (apart > together) {
    *out = Quaternion{-q2->w, -q2->x, -q2->y, -q2->z};
  } else {
    *out = *q2;
  }
}

void _vxeQuaternionSlerp(const Quaternion* q1, const Quaternion* q2, float t, Quaternion* out) {
  if (q1->w == q2->w && q1->x == q2->x && q1->y == q2->y && q1->z == q2->z) {
    *out = *q1;
    return;
  }
  Quaternion q;
  _vxeQuaternionShortestArc(q1, q2, &q);
  const float c = Dot(*q1, q);
  if (c + 1.0f > kCloseness) {
    float w1 = 1.0f - t;
    float w2 = t;
    if (1.0f - c > kCloseness) {
      const float angle = vxeAtan2(vxeSqrt(1.0f - c * c), c, nullptr);
      const float sine = vxeSinInterp(angle);
      // The table arctangent answers in whole steps: an angle that rounds to
      // no turn at all has no sine to divide by, and is as good as equal.
      if (sine != 0.0f) {
        w1 = vxeSinInterp((1.0f - t) * angle) / sine;
        w2 = vxeSinInterp(t * angle) / sine;
      }
    }
    Blend(*q1, w1, q, w2, out);
    return;
  }
  // Nearly opposite: turn through a quaternion perpendicular to q1.
  const Quaternion p{q1->z, -q1->y, q1->x, -q1->w};
  Blend(*q1, vxeSinInterp((1.0f - t) * kQuarterTurn), p, vxeSinInterp(t * kQuarterTurn), out);
}

void _vxeLerpVector(const float* a, const float* b, float t, float* out) {
  if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) {
    out[0] = a[0];
    out[1] = a[1];
    out[2] = a[2];
    return;
  }
  for (int i = 0; i < 3; ++i) out[i] = a[i] + (b[i] - a[i]) * t;
}

void _vxeLerpFloat(float a, float b, float t, float* out) { *out = b == a ? a : a + (b - a) * t; }

int32_t _vxeHierarchicalSpriteProcessDags(Dag* dag, float px, float py, float pz, float qw,
                                          float qx, float qy, float qz, float scale, uint32_t time,
                                          int32_t frozenTracks) {
  // A queued track whose take-over time has passed becomes the track.
  if (dag->queuedTrack != nullptr &&
      static_cast<uint32_t>(dag->queuedTrack->lastUpdateTime) < time) {
    dag->track = dag->queuedTrack;
    dag->queuedTrack = nullptr;
  }
  // Advance the track and take the local transform from it.
  if (frozenTracks == 0 && dag->track != nullptr) UpdateTrack(dag->track, time);
  if (dag->frozen == 0) TakeLocalFromTrack(dag);

  // World scale, kept in the local scale field.
  dag->local.scale *= scale;
  if ((std::bit_cast<uint32_t>(dag->local.scale) & 0x7FFFFFFFu) != 0) {
    dag->inverseWorldScale = 1.0f / dag->local.scale;
    dag->inverseSquaredWorldScale = dag->inverseWorldScale * dag->inverseWorldScale;
  } else {
    platform::DebugWrite("_vxeHierarchicalSpriteProcessDags: scale is 0\n");
    dag->local.scale = 1.0f;
    dag->inverseWorldScale = 1.0f;
    dag->inverseSquaredWorldScale = 1.0f;
  }

  // World position and rotation.
  const Quaternion parentRotation{qw, qx, qy, qz};
  float rotated[3];
  QuaternionRotateVector(dag->local.position, &parentRotation, rotated);
  const float position[3] = {px + scale * rotated[0], py + scale * rotated[1],
                             pz + scale * rotated[2]};
  QuaternionMultiply(&parentRotation, &dag->local.rotation, &dag->worldRotation);
  const float worldScale = dag->local.scale;
  const Quaternion& r = dag->worldRotation;

  // A nested hierarchical sprite hangs from this node.
  if (ObjectTypeOf(dag->sprite) == kHierarchicalSpriteInstance) {
    auto* nested = static_cast<HierarchicalSpriteInstance*>(dag->sprite);
    if (nested->dagCount > 0) {
      _vxeHierarchicalSpriteProcessDags(&nested->dags[0], position[0], position[1], position[2],
                                        r.w, r.x, r.y, r.z, worldScale, time, frozenTracks);
    }
  }

  // Scaled world matrix and position.
  QuaternionToMatrix(&dag->worldRotation, dag->worldMatrix);
  for (float& element : dag->worldMatrix) element *= worldScale;
  std::memcpy(dag->worldPosition, position, sizeof(position));

  // The sub-nodes, in list order.
  for (int32_t k = 0; k < dag->subDagCount; ++k) {
    if (dag->subDags[k] == nullptr) continue;  // a null child
    _vxeHierarchicalSpriteProcessDags(dag->subDags[k], position[0], position[1], position[2], r.w,
                                      r.x, r.y, r.z, worldScale, time, frozenTracks);
  }
  return dag->subDagCount;
}

int32_t _vxeHierarchicalSpriteUpdateDags(HierarchicalSpriteInstance* instance, uint32_t time) {
  if (instance == nullptr || instance->dagCount < 1) return 0;
  return _vxeHierarchicalSpriteProcessDags(&instance->dags[0], 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                           0.0f, 1.0f, time, instance->frozenTracks);
}

int32_t _vxeHierarchicalSpriteUpdateDagsAt(HierarchicalSpriteInstance* instance,
                                           const Location* location, uint32_t time) {
  if (instance == nullptr || location == nullptr || instance->dagCount < 1) return 0;
  Quaternion q;
  _vxeQuaternionFromEuler(location->pitch, location->roll, location->heading, &q);
  return _vxeHierarchicalSpriteProcessDags(&instance->dags[0], location->x, location->y,
                                           location->z, q.w, q.x, q.y, q.z, 1.0f, time,
                                           instance->frozenTracks);
}

}  // namespace vxe
