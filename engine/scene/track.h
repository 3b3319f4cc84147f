// Tracks: keyframed animations of one transform. A TrackDefinition (type 19)
// holds the key frames; each TrackInstance (type 20) plays them from the world
// time, knowing its current and next key frame and the fraction between them.
// Hierarchical sprites advance their nodes' tracks with UpdateTrack when they
// are posed; SyncTrack lines a new track up with a running one so that a node
// can switch between them at matching key frames.
#pragma once

#include <cstdint>

#include "engine/core/object.h"
#include "engine/core/quaternion.h"

namespace vxe {

struct World;
struct TrackInstance;

// One key frame; also the local transform of a hierarchical-sprite node.
struct TrackFrame {
  Quaternion rotation;  // unit quaternion, scalar first
  float position[3];
  float scale;
  int32_t syncKey;  // 0: none; equal non-zero keys mark corresponding frames
};
static_assert(sizeof(TrackFrame) == 36);

struct TrackDefinition {
  ObjectHeader header;  // count: instances including the default instance
  int32_t frameCount;
  TrackFrame* frames;  // taken over from the caller of DefineTrack, owned
  TrackInstance* defaultInstance;
};

struct TrackInstance {
  ObjectHeader header;  // count: references (1 for the default instance)
  int32_t interpolate;  // next frame follows the current one (else equals it)
  int32_t reverse;      // play backwards
  int32_t playOnce;     // stop on the last frame once the loop count exceeds 1
  int32_t frameCount;
  TrackFrame* frames;  // the definition's array, shared
  int32_t currentFrame;
  int32_t nextFrame;
  float fraction;          // 0 to 1 between the current and the next frame
  int32_t frameTime;       // milliseconds per key frame
  int32_t lastUpdateTime;  // world time of the last update; for a queued
                           // track, the time at which it takes over
  int32_t timeIntoFrame;   // milliseconds
  uint32_t loopCount;      // whole passes through the key frames
  TrackDefinition* definition;
};

// Definitions and instances. DefineTrack takes over `frames` on success only.
TrackDefinition* DefineTrack(World* world, const char* tag, int32_t frameCount, TrackFrame* frames);
int32_t DeleteTrackDefinition(World* world, TrackDefinition* definition);
TrackInstance* CreateTrack(World* world, TrackDefinition* definition);
TrackInstance* DuplicateTrack(World* world, TrackInstance* instance);
int32_t DeleteTrack(World* world, TrackInstance* instance);

// Playing.
void UpdateTrack(TrackInstance* instance, uint32_t now);
int32_t ResetTrack(TrackInstance* instance, uint32_t now);
// The world time at which `queued` takes over from `running`, showing the key
// frame whose sync key matched; 0 (queued unchanged) without a shared key.
int32_t SyncTrack(TrackInstance* running, TrackInstance* queued);

// 1 for a well-formed definition / instance, else 0.
int32_t IsTrackDefinition(const void* object);
int32_t IsTrackInstance(const void* object);

// Definition accessors. Angles are in 512ths of a turn; position is 3 floats.
int32_t GetTrackDefinitionFrameCount(const TrackDefinition* definition);
TrackInstance* GetTrackDefaultInstance(const TrackDefinition* definition);
int32_t GetTrackFrame(const TrackDefinition* definition, int32_t index, float* scale,
                      float* heading, float* pitch, float* roll, float* position);
int32_t SetTrackFrame(TrackDefinition* definition, int32_t index, float scale, float heading,
                      float pitch, float roll, const float* position);

// Instance accessors.
int32_t GetTrackFrameCount(const TrackInstance* instance);
int32_t GetTrackCurrentFrame(const TrackInstance* instance);
int32_t GetTrackNextFrame(const TrackInstance* instance);
float GetTrackFraction(const TrackInstance* instance);
int32_t GetTrackTimeIntoFrame(const TrackInstance* instance);
uint32_t GetTrackLoopCount(const TrackInstance* instance);
TrackDefinition* GetTrackDefinition(const TrackInstance* instance);
int32_t SetTrackCurrentFrame(TrackInstance* instance, int32_t frame);
int32_t SetTrackNextFrame(TrackInstance* instance, int32_t frame);
int32_t SetTrackFraction(TrackInstance* instance, float fraction);
int32_t GetTrackSyncKey(const TrackInstance* instance, int32_t index);
int32_t SetTrackSyncKey(TrackInstance* instance, int32_t index, int32_t key);
int32_t GetTrackFrameTime(const TrackInstance* instance);
int32_t SetTrackFrameTime(TrackInstance* instance, int32_t frameTime);
int32_t GetTrackReverse(const TrackInstance* instance);
int32_t SetTrackReverse(TrackInstance* instance, int32_t reverse);
int32_t GetTrackInterpolate(const TrackInstance* instance);
int32_t SetTrackInterpolate(TrackInstance* instance, int32_t interpolate);
int32_t GetTrackPlayOnce(const TrackInstance* instance);
int32_t SetTrackPlayOnce(TrackInstance* instance, int32_t playOnce);

// Registers the kind operations (object.h); called by vxeInit.
void _vxeRegisterTrackKinds();

}  // namespace vxe
