// The world's sound manager: at each update it decides which sound instances
// are heard, gives each a channel (a voice's buffers), keeps volume, pan,
// rate and the wet part of every playing sound in step with the listener,
// and refills the buffers of streaming sounds. It owns the engine's one audio
// device, shared by every world that has a manager.
#pragma once

#include <cstdint>

#include "engine/scene/actor.h"
#include "platform/audio.h"

namespace vxe {

struct World;
struct SoundInstance;
struct WaveDefinition;

struct SoundCandidate {
  SoundInstance* sound;
  float key;
  float volume;
  float distancePlusOne;
  float inverseDistance;  // 1 / (distance + 1)
};

struct SoundStream {
  WaveDefinition* wave;  // open while streaming, else null
  uint32_t readPosition;
  uint32_t lastPlayCursor;
  int32_t state;  // see kWaveStreamLoop
};

struct SoundChannel {
  int32_t instance;  // index in the sound-instance list, -1 free
  platform::SoundBuffer* dry;
  platform::SoundBuffer* wet;  // null without one
  uint32_t wetStartTime;       // kSoundNever once started or when there is nothing to start
  float distancePlusOne;       // at the last update, for doppler
  int32_t reverbDelay;         // ms in effect
  int32_t candidate;           // index in the candidate list, -1 none
  SoundStream dryStream;
  SoundStream wetStream;
};

struct SoundListener {
  Location location;
  float hearingRange;  // the largest distance + 1 heard
  float gain;          // used by volume dampening
  int32_t ownActor;    // the sound this actor carries is not played; -1 none
};

// Priority modes.
constexpr int32_t kSoundPriorityNearest = 1;
constexpr int32_t kSoundPriorityLoudest = 2;
constexpr int32_t kSoundPriorityNewest = 3;
constexpr int32_t kSoundPriorityOldest = 4;

struct SoundManager {
  float masterVolume;
  float previousMasterVolume;
  uint32_t updateInterval;
  uint32_t nextUpdateTime;
  uint32_t channelCount;
  SoundChannel* channels;
  float minimumVolume;
  uint32_t candidateCount;
  uint32_t buffersInUse;
  int32_t priorityMode;
  SoundCandidate* candidates;  // channelCount + 2 entries (room for one insertion)
  SoundCandidate* scratch;
  uint32_t temporaryCount, temporaryCapacity;
  SoundInstance** temporaries;
  uint32_t temporaryCursor;
  uint32_t temporariesPerTick;
  uint32_t immediateCount, immediateCapacity;
  SoundInstance** immediates;
  int32_t fadeMode;  // 0 none, 1 out, 2 in
  float fadeTarget;
  uint32_t fadeStart;
  uint32_t fadeDuration;
};

// The new manager with its defaults (not stored in the world: CreateWorld and
// SetSoundChannelCount do that); null when memory or the device fails.
SoundManager* CreateSoundManager(World* world, uint32_t channelCount);
// Stops every channel, frees the manager (clearing the world's pointer when
// it is the world's) and releases the device with the last manager. 0.
int32_t DestroySoundManager(World* world, SoundManager* manager);
int32_t SetSoundChannelCount(World* world, uint32_t count);
int32_t UpdateWorldSounds(World* world, int32_t listenerCount, SoundListener** listeners);
int32_t UpdateStreamingSounds(World* world);
int32_t StartSoundFade(World* world, int32_t fadeIn, uint32_t duration);
int32_t StopSoundFade(World* world);

float GetSoundMasterVolume(World* world);
int32_t SetSoundMasterVolume(World* world, float volume);
float GetSoundMinimumVolume(World* world);
int32_t SetSoundMinimumVolume(World* world, float volume);
uint32_t GetSoundUpdateInterval(World* world);
int32_t SetSoundUpdateInterval(World* world, uint32_t interval);
uint32_t GetSoundTemporaryCheckCount(World* world);
int32_t SetSoundTemporaryCheckCount(World* world, uint32_t count);
int32_t GetSoundPriorityMode(World* world);
int32_t SetSoundPriorityMode(World* world, int32_t mode);
uint32_t GetSoundChannelCount(World* world);
uint32_t GetSoundTemporaryCount(World* world);

// Internals shared with the sound instances.
// The engine's audio device while any world has a sound manager, else null.
platform::AudioDevice* _vxeGetSoundDevice();
// Linear volume to hundredths of a decibel (0 down to -10000).
int32_t _vxeVolumeToAttenuation(float volume);
// 10^(-5 elapsed / duration), 0.00001 once elapsed reaches the duration.
float _vxeFadeCurve(uint32_t elapsed, uint32_t duration);
int32_t _vxeInsertSoundCandidate(SoundManager* manager, SoundInstance* sound, float key,
                                 float volume, float distancePlusOne, float inverseDistance);
int32_t _vxeStartSoundChannel(World* world, const SoundListener* listener, uint32_t channel);
int32_t _vxeUpdateSoundChannel(World* world, const SoundListener* listener, uint32_t channel);
int32_t _vxeExpireTemporarySounds(World* world);
// Frees finished channels and counts the buffers of the busy ones.
uint32_t _vxeCountSoundBuffersInUse(World* world);
// Free channels last, busy ones in the order of their candidate entries;
// the instances' channel indexes follow.
int32_t _vxeSortSoundChannels(World* world);
// Frees a channel: stops its buffers when asked (the wet one only when
// started), closes its streams, and clears the instance's channel and bits
// 29 and 30.
void _vxeFreeSoundChannel(World* world, uint32_t channel, bool stop);
// Fills a static buffer with the wave's samples from the start (a lost
// buffer is restored and locked once more); 0 or kErrGeneral.
int32_t _vxeFillSoundBuffer(platform::SoundBuffer* buffer, WaveDefinition* wave);
// Appends to / removes from the manager's temporary and immediate lists (the
// last entry moves into a removed one's place). Appending: 0 or kErrGeneral.
int32_t _vxeAddSoundToList(SoundInstance*** list, uint32_t* count, uint32_t* capacity,
                           SoundInstance* sound);
void _vxeRemoveSoundFromList(SoundInstance** list, uint32_t* count, SoundInstance* sound);

}  // namespace vxe
