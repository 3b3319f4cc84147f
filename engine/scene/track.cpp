/*
 * Manages keyframe tracks. A definition owns the frame array and a default instance; every further
 * instance is a copy of the default or of another instance, and each is counted in the
 * definition's header. UpdateTrack turns elapsed world time into a current frame, next frame and
 * fraction, playing in either direction and counting passes over the end for play-once. ResetTrack
 * and SyncTrack set that play state directly, and the remaining functions are checked or unchecked
 * accessors. Deletion follows the counts: every copied instance must go before the definition,
 * which takes its default instance with it.
 */
#include "engine/scene/track.h"

#include <bit>
#include <cstring>

#include "engine/core/engine_state.h"
#include "engine/core/memory.h"
#include "engine/core/world.h"
#include "engine/scene/sprite_common.h"
#include "platform/diagnostics.h"

namespace vxe {
namespace {

// 32-bit wrap-around arithmetic on signed values, without signed overflow.
int32_t WrapAdd(int32_t a, int32_t b) {
  // Unsigned arithmetic wraps modulo 2^32, so WrapAdd(INT32_MAX, 1) gives INT32_MIN.
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t WrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

}  // namespace

// Registered by the engine's start (engine.cpp).
void _vxeRegisterTrackKinds() {
  _vxeRegisterDefinitionKinds<TrackDefinition, DeleteTrackDefinition, DeleteTrack>(kTrackDefinition,
                                                                                   kTrackInstance);
}

namespace {

// A new instance copied from `source` and entered in the world's list; the
// definition gains one count. Creation and duplication report failures with
// the same lines.
TrackInstance* CopyInstance(World* world, const TrackInstance* source) {
  auto* instance = _vxeCloneRecord(source);
  if (instance == nullptr) {
    platform::DebugWrite("CreateTrack: Allocation of instance failed\n");
    return nullptr;
  }
  // Set one frame time ahead of now. With frameTime 1000 and timeIntoFrame 0, an update at once
  // sees elapsed -1000 and frame -1, which wraps to the last frame.
  instance->lastUpdateTime =
      WrapAdd(static_cast<int32_t>(GetWorldTime(world)), instance->frameTime);
  // On failure the copy is freed and the definition's count is left unchanged.
  if (AddItemToList(world, instance) != 0) {
    platform::DebugWrite("CreateTrack: AddItemToList failed\n");
    _vxeFree(instance);
    return nullptr;
  }
  // Counted only after listing succeeds, which lets DeleteTrackDefinition refuse while copies
  // exist.
  instance->definition->header.count += 1;
  return instance;
}

}  // namespace

TrackDefinition* DefineTrack(World* world, const char* tag, int32_t frameCount,
                             TrackFrame* frames) {
  // Zero frames with null frames is accepted.
  if (world == nullptr || frameCount < 0 || (frameCount > 0 && frames == nullptr)) return nullptr;
  TrackDefinition* existing = nullptr;
  // An existing track definition with this tag is returned as is. A tag held by another kind
  // returns null after the message.
  if (_vxeTagTaken(world, tag, kTrackDefinition, &existing)) {
    if (existing == nullptr) {
      platform::DebugWrite("DefineTrack: Tag already exists for another data type\n");
    }
    return existing;
  }

  // The count starts at 1 for the definition itself, which is the value DeleteTrackDefinition
  // requires.
  auto* definition = _vxeNewRecord<TrackDefinition>(kTrackDefinition, 1);
  if (definition == nullptr) {
    platform::DebugWrite("DefineTrack: Error allocating memory\n");
    return nullptr;
  }
  bool listed = false;
  bool entered = false;
  // Undoes only the listing steps that succeeded, as recorded in listed and entered, then frees
  // the record.
  auto undo = [&](const char* failure) -> TrackDefinition* {
    platform::DebugWrite(failure);
    _vxeUnlistDefinition(world, &definition->header, listed, entered);
    _vxeFreeRecord(&definition->header);
    return nullptr;
  };
  if (tag != nullptr && (definition->header.tag = _vxeCopyString(tag)) == nullptr) {
    return undo("DefineTrack: Allocation of TAG space failed\n");
  }
  if (!_vxeListDefinition(world, &definition->header, &listed, &entered)) {
    // listed set here means the list step worked and the dictionary step failed.
    return undo(listed ? "DefineTrack: AddEntryToDictionary failed\n"
                       : "DefineTrack: AddItemToList failed\n");
  }

  auto* instance = _vxeNewRecord<TrackInstance>(kTrackInstance, 1);
  const char* failure = nullptr;
  if (instance == nullptr) {
    failure = "DefineTrack: Allocation of DEFAULT INSTANCE failed.\n";
  } else {
    // The default instance interpolates, shows frame 0 then 1, and takes 1000 time units per
    // frame. It holds the same frames pointer as the definition.
    instance->interpolate = 1;
    instance->frameCount = frameCount;
    instance->frames = frames;
    instance->nextFrame = 1;
    instance->frameTime = 1000;
    instance->definition = definition;
    if (AddItemToList(world, instance) != 0) {
      failure = "DefineTrack: AddItemToList of default instance failed\n";
      _vxeFree(instance);
    }
  }
  if (failure != nullptr) return undo(failure);

  // Filled only after every step has succeeded, so a failed define leaves nothing half set.
  definition->frameCount = frameCount;
  definition->frames = frames;
  definition->defaultInstance = instance;
  return definition;
}

int32_t DeleteTrackDefinition(World* world, TrackDefinition* definition) {
  TrackInstance* instance = definition->defaultInstance;
  // Any instance made by CopyInstance raises the count above 1 and blocks deletion, as does a
  // default instance whose own count is not 1.
  if (definition->header.count != 1 || (instance != nullptr && instance->header.count != 1))
    return kErrDefinitionHasInstances;
  if (instance != nullptr) _vxeDeleteListedRecord(world, instance);
  // The frames array is released with the definition, so the definition owns it from DefineTrack
  // on.
  return _vxeDeleteListedRecord(world, definition, [](TrackDefinition* d) { _vxeFree(d->frames); });
}

TrackInstance* CreateTrack(World* world, TrackDefinition* definition) {
  if (world == nullptr || definition == nullptr || definition->defaultInstance == nullptr)
    return nullptr;
  return CopyInstance(world, definition->defaultInstance);
}

TrackInstance* DuplicateTrack(World* world, TrackInstance* instance) {
  if (world == nullptr || instance == nullptr || instance->definition == nullptr) return nullptr;
  return CopyInstance(world, instance);
}

int32_t DeleteTrack(World* world, TrackInstance* instance) {
  // A default instance goes only with its definition, whatever its count says.
  if (instance->header.count != 0 || instance->definition->defaultInstance == instance)
    return kErrInstanceInUse;
  // Gives back the count that CopyInstance added.
  instance->definition->header.count -= 1;
  return _vxeDeleteListedRecord(world, instance);
}

void UpdateTrack(TrackInstance* t, uint32_t now) {
  const int32_t n = t->frameCount;
  const int32_t nowSigned = static_cast<int32_t>(now);
  // With 0 or 1 frames everything is pinned to frame 0. The play-once check and the time update
  // still run below.
  if (n <= 1) {
    t->currentFrame = 0;
    t->nextFrame = 0;
    t->fraction = 0.0f;
    t->timeIntoFrame = 0;
  } else {
    const int32_t frameTime = t->frameTime;
    if (frameTime <= 0) {
      // A non-positive frame time freezes the track; the time is still kept.
      t->lastUpdateTime = nowSigned;
      return;
    }
    // Wrapping subtraction keeps the difference small across a wrap of the 32-bit time.
    int32_t elapsed = WrapSub(nowSigned, t->lastUpdateTime);
    if (t->reverse != 0) elapsed = WrapSub(0, elapsed);
    int32_t c = WrapAdd(t->timeIntoFrame, elapsed);
    // A c equal to frameTime stays in the frame with fraction 1.0. Example: 4 frames, frameTime
    // 1000, frame 2, timeIntoFrame 800, elapsed 2500 gives c 3300, q 3, r 300, f 5, one loop,
    // frame 1, next frame 2 and fraction 0.3.
    if (c > frameTime || c < 0) {
      int32_t q = c / frameTime;
      int32_t r = c - q * frameTime;
      // Division truncates toward zero, so this turns q into a floor and r into a value from 0 to
      // frameTime-1. For example, c -300 gives q -1 and r 700.
      if (r < 0) {
        r += frameTime;
        q -= 1;
      }
      // Widened so that currentFrame + q cannot overflow.
      const int64_t f = static_cast<int64_t>(t->currentFrame) + q;
      // Whole passes over the end of the frame list in the direction of play:
      // forward passes for a forward track, backward passes (past frame 0)
      // for a reversed one, so that play-once stops either. A step against
      // the direction of play (the first update of a new instance lies in
      // the frame before frame 0) is not a pass.
      if (t->reverse == 0) {
        if (f >= n) t->loopCount += static_cast<uint32_t>(f / n);
      } else if (f < 0) {
        // Counts how many times frame 0 is passed going down. With n 4, f -1 gives 1 and f -5
        // gives 2.
        t->loopCount += static_cast<uint32_t>((static_cast<int64_t>(n) - 1 - f) / n);
      }
      int64_t current = f % n;
      // The remainder keeps the sign of f, so negatives are moved into 0 to n-1.
      if (current < 0) current += n;
      t->currentFrame = static_cast<int32_t>(current);
      t->nextFrame = t->interpolate != 0 ? (t->currentFrame + 1 == n ? 0 : t->currentFrame + 1)
                                         : t->currentFrame;
      c = r;
    }
    t->timeIntoFrame = c;
    t->fraction = static_cast<float>(c) / static_cast<float>(frameTime);
  }
  // Play-once holds the last frame only once loopCount is above 1.
  if (t->playOnce != 0 && t->loopCount > 1 && n > 0) {
    t->fraction = 0.0f;
    t->currentFrame = n - 1;
    t->nextFrame = n - 1;
  }
  // Stored even when the track is pinned, so the next elapsed time counts only from this update.
  t->lastUpdateTime = nowSigned;
}

int32_t ResetTrack(TrackInstance* t, uint32_t now) {
  t->currentFrame = 0;
  // The next frame is 1 whatever the frame count or interpolate setting.
  t->nextFrame = 1;
  t->fraction = 0.0f;
  t->timeIntoFrame = 0;
  t->loopCount = 0;
  t->lastUpdateTime = static_cast<int32_t>(now);
  return 0;
}

// Takes the first queued frame whose key is nonzero and also found in the running track, which is
// searched forward from its current frame. The queued track is scheduled to reach that frame when
// the running track does. Example: running at frame 2 of 5, frameTime 100, lastUpdateTime 1000,
// key at frame 4: i is 2 and the sync time is 1200. Returns 0 when nothing matches.
int32_t SyncTrack(TrackInstance* running, TrackInstance* queued) {
  const int32_t nA = running->frameCount;
  const int32_t nB = queued->frameCount;
  if (nA <= 0 || nB <= 0 || running->frames == nullptr || queued->frames == nullptr) return 0;
  int32_t start = running->currentFrame % nA;
  if (start < 0) start += nA;
  for (int32_t j = 0; j < nB; ++j) {
    const int32_t key = queued->frames[j].syncKey;
    // A key of 0 marks a frame with no sync key.
    if (key == 0) continue;
    for (int32_t i = 0; i < nA; ++i) {
      const int32_t m = (start + i) % nA;
      if (running->frames[m].syncKey != key) continue;
      // k = (m - current) modulo the running track's frame count = i.
      const uint32_t syncTime =
          static_cast<uint32_t>(running->lastUpdateTime) +
          static_cast<uint32_t>(i) * static_cast<uint32_t>(running->frameTime);
      // The queued track shows frame j at the sync time, with fraction 0, and
      // advances by its own frame time from there.
      queued->lastUpdateTime = static_cast<int32_t>(syncTime);
      queued->fraction = 0.0f;
      queued->loopCount = 0;
      queued->currentFrame = j;
      queued->nextFrame = queued->interpolate != 0 ? (j + 1 == nB ? 0 : j + 1) : j;
      queued->timeIntoFrame = 0;
      return static_cast<int32_t>(syncTime);
    }
  }
  return 0;
}

int32_t IsTrackDefinition(const void* object) {
  if (object == nullptr || ObjectTypeOf(object) != kTrackDefinition) return 0;
  const auto* definition = static_cast<const TrackDefinition*>(object);
  // Both links must agree: the definition's default must be a track instance.
  return definition->defaultInstance != nullptr &&
                 definition->defaultInstance->header.type == kTrackInstance
             ? 1
             : 0;
}

int32_t IsTrackInstance(const void* object) {
  if (object == nullptr || ObjectTypeOf(object) != kTrackInstance) return 0;
  const auto* instance = static_cast<const TrackInstance*>(object);
  return instance->definition != nullptr && instance->definition->header.type == kTrackDefinition
             ? 1
             : 0;
}

int32_t GetTrackDefinitionFrameCount(const TrackDefinition* definition) {
  return definition->frameCount;
}

TrackInstance* GetTrackDefaultInstance(const TrackDefinition* definition) {
  return definition->defaultInstance;
}

int32_t GetTrackFrame(const TrackDefinition* definition, int32_t index, float* scale,
                      float* heading, float* pitch, float* roll, float* position) {
  if (VXE_NOT_STARTED()) return kErrGeneral;
  // The unsigned cast also rejects negative indices; -1 becomes the largest unsigned value.
  if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(definition->frameCount))
    return kErrGeneral;
  const TrackFrame& frame = definition->frames[index];
  *scale = frame.scale;
  QuaternionToEuler(&frame.rotation, pitch, roll, heading);
  position[0] = frame.position[0];
  position[1] = frame.position[1];
  position[2] = frame.position[2];
  return 0;
}

int32_t SetTrackFrame(TrackDefinition* definition, int32_t index, float scale, float heading,
                      float pitch, float roll, const float* position) {
  if (VXE_NOT_STARTED()) return kErrGeneral;
  if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(definition->frameCount))
    return kErrGeneral;
  TrackFrame& frame = definition->frames[index];
  frame.scale = scale;
  QuaternionFromEuler(pitch, roll, heading, &frame.rotation);
  frame.position[0] = position[0];
  frame.position[1] = position[1];
  frame.position[2] = position[2];
  return 0;
}

int32_t GetTrackFrameCount(const TrackInstance* instance) { return instance->frameCount; }
int32_t GetTrackCurrentFrame(const TrackInstance* instance) { return instance->currentFrame; }
int32_t GetTrackNextFrame(const TrackInstance* instance) { return instance->nextFrame; }
float GetTrackFraction(const TrackInstance* instance) { return instance->fraction; }
int32_t GetTrackTimeIntoFrame(const TrackInstance* instance) { return instance->timeIntoFrame; }
uint32_t GetTrackLoopCount(const TrackInstance* instance) { return instance->loopCount; }
TrackDefinition* GetTrackDefinition(const TrackInstance* instance) { return instance->definition; }

int32_t SetTrackCurrentFrame(TrackInstance* instance, int32_t frame) {
  // Checked against the definition's frame count, not the instance's.
  if (static_cast<uint32_t>(frame) >= static_cast<uint32_t>(instance->definition->frameCount))
    return kErrGeneral;
  instance->currentFrame = frame;
  return 0;
}

int32_t SetTrackNextFrame(TrackInstance* instance, int32_t frame) {
  if (static_cast<uint32_t>(frame) >= static_cast<uint32_t>(instance->definition->frameCount))
    return kErrGeneral;
  instance->nextFrame = frame;
  return 0;
}

int32_t SetTrackFraction(TrackInstance* instance, float fraction) {
  // Judged on the bits: 0.0 to 1.0 pass, and so does -0.0.
  const uint32_t bits = std::bit_cast<uint32_t>(fraction);
  // Read as signed integers, non-negative floats order like their values, so this test rejects
  // anything above 1.0, including positive NaN. Negative floats set bit 31, and the second test
  // rejects every one of them except -0.0.
  if (static_cast<int32_t>(bits) > static_cast<int32_t>(std::bit_cast<uint32_t>(1.0f)) ||
      bits > 0x80000000u)
    return kErrGeneral;
  instance->fraction = fraction;
  return 0;
}

int32_t GetTrackSyncKey(const TrackInstance* instance, int32_t index) {
  // 0 is returned for an out-of-range index, the same value as a frame with no key.
  if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(instance->frameCount)) return 0;
  return instance->frames[index].syncKey;
}

int32_t SetTrackSyncKey(TrackInstance* instance, int32_t index, int32_t key) {
  if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(instance->frameCount))
    return kErrGeneral;
  instance->frames[index].syncKey = key;
  return 0;
}

int32_t GetTrackFrameTime(const TrackInstance* instance) { return instance->frameTime; }
// Not checked. A value of 0 or less freezes UpdateTrack.
int32_t SetTrackFrameTime(TrackInstance* instance, int32_t frameTime) {
  instance->frameTime = frameTime;
  return 0;
}
int32_t GetTrackReverse(const TrackInstance* instance) { return instance->reverse; }
// Any nonzero value plays the track backward.
int32_t SetTrackReverse(TrackInstance* instance, int32_t reverse) {
  instance->reverse = reverse;
  return 0;
}
int32_t GetTrackInterpolate(const TrackInstance* instance) { return instance->interpolate; }
int32_t SetTrackInterpolate(TrackInstance* instance, int32_t interpolate) {
  instance->interpolate = interpolate;
  return 0;
}
int32_t GetTrackPlayOnce(const TrackInstance* instance) { return instance->playOnce; }
int32_t SetTrackPlayOnce(TrackInstance* instance, int32_t playOnce) {
  instance->playOnce = playOnce;
  return 0;
}

}  // namespace vxe
