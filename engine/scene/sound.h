// Sound definitions (kind 30) and sound instances (kind 31). A definition
// turns a dry wave and an optional wet (reverberated) wave into sound
// buffers, one per voice so that several instances can sound at once. An
// instance is one occurrence: positional (at a point in a region) or
// immediate (everywhere), with its volume, pan and doppler settings, its
// times and its mode bits. The world's sound manager (sound_manager.h) picks
// and plays them.
#pragma once

#include <cstdint>

#include "engine/core/object.h"
#include "platform/audio.h"

namespace vxe {

struct World;
struct Region;
struct WaveDefinition;
struct SoundInstance;

struct SoundDefinition {
  ObjectHeader header;                 // count: 1 for the default instance + 1 per instance
  uint32_t voiceCount;                 // at least 1
  platform::SoundBuffer** dryBuffers;  // voiceCount; voice 0 made, the others duplicates
  platform::SoundBuffer** wetBuffers;  // voiceCount; all null without a wet wave
  WaveDefinition* dryWave;             // counted in the wave's use count
  WaveDefinition* wetWave;             // likewise, or null
  uint32_t dryBufferSize;
  uint32_t wetBufferSize;
  SoundInstance* defaultInstance;  // owned
};

struct SoundInstance {
  ObjectHeader header;  // no count
  int32_t regionIndex;  // region of the position; -1 for none (and for immediate sounds)
  float x, y, z;
  float baseVolume;     // linear, 1.0 full
  float panningAmount;  // -1.0 left to 1.0 right, when the panning bit is clear
  float dopplerAmount;  // doppler bit: strength; else a fixed rate factor
  uint32_t soundFlags;
  uint32_t startTime;  // world times in ms; end and destroy may be kSoundNever
  uint32_t endTime;
  uint32_t destroyTime;
  int32_t channel;      // the sound manager's channel, -1 none
  int32_t owningActor;  // actor list index, -1 none
  SoundDefinition* definition;
};

constexpr uint32_t kSoundNever = 0xFFFFFFFFu;

// Sound flags.
constexpr uint32_t kSoundTemporary = 1u << 0;
constexpr uint32_t kSoundImmediate = 1u << 1;
constexpr uint32_t kSoundInterrupt = 1u << 2;
constexpr uint32_t kSoundSync = 1u << 3;
constexpr uint32_t kSoundUpdate = 1u << 4;
constexpr uint32_t kSoundDoppler = 1u << 5;
constexpr uint32_t kSoundReverb = 1u << 6;
constexpr uint32_t kSoundPanning = 1u << 7;
constexpr uint32_t kSoundVolumeDampening = 1u << 8;
constexpr uint32_t kSoundLooping = 1u << 9;
constexpr uint32_t kSoundStreaming = 1u << 28;
constexpr uint32_t kSoundVolumeRefresh = 1u << 29;
constexpr uint32_t kSoundFading = 1u << 30;
constexpr uint32_t kSoundStarted = 1u << 31;
// The bits that only positional sounds can have.
constexpr uint32_t kSoundPositionalBits =
    kSoundDoppler | kSoundReverb | kSoundPanning | kSoundVolumeDampening;
// The bits a definition takes from its caller.
constexpr uint32_t kSoundDefinitionBits = 0x3FF;

// More voices than this are refused: each is a buffer of its own.
constexpr uint32_t kMaxSoundVoices = 1024;

// The definition (see the flag bits above); the existing one when the tag
// names a kind-30 object; null on refusal (immediate with positional bits,
// reverb without a wet wave, no voices, a dry wave missing or unreadable)
// or failure (no sound manager in any world, a buffer that cannot be made).
// end and destroy time 0 take their defaults.
SoundDefinition* DefineSound(World* world, const char* tag, WaveDefinition* dryWave,
                             WaveDefinition* wetWave, uint32_t voiceCount, float baseVolume,
                             float panningAmount, float dopplerAmount, uint32_t streamingMs,
                             uint32_t flags, uint32_t endTime, uint32_t destroyTime);
// The list removal's result; kErrGeneral while instances exist.
int32_t DeleteSoundDefinition(World* world, SoundDefinition* definition);
// position: x, y, z, or null for an immediate sound. Null on failure.
SoundInstance* CreateSound(World* world, SoundDefinition* definition, const float* position,
                           uint32_t startTime);
SoundInstance* DuplicateSound(World* world, SoundInstance* sound);
// The list removal's result; kErrGeneral for a default instance or a non-sound.
int32_t DeleteSound(World* world, SoundInstance* sound);
int32_t SetSoundPosition(World* world, SoundInstance* sound, const float* position);
int32_t MakeSoundTemporary(World* world, SoundInstance* sound);
int32_t MakeSoundImmediate(World* world, SoundInstance* sound);
int32_t IsSoundPlaying(World* world, SoundInstance* sound);
int32_t IsSoundDefinitionPlaying(SoundDefinition* definition);

// Accessors.
int32_t IsSoundDefinition(const void* object);
int32_t IsSound(const void* object);
int32_t GetSoundDefinitionUseCount(const SoundDefinition* definition);
int32_t IncrementSoundDefinitionUseCount(SoundDefinition* definition);
int32_t DecrementSoundDefinitionUseCount(SoundDefinition* definition);
int32_t GetSoundDefinitionTagLength(const SoundDefinition* definition);
int32_t GetSoundDefinitionTag(const SoundDefinition* definition, char* buffer);
int32_t IsSoundDefinitionInDictionary(const SoundDefinition* definition);
SoundInstance* GetSoundDefinitionDefaultInstance(const SoundDefinition* definition);
uint32_t GetSoundVoiceCount(const SoundDefinition* definition);
uint32_t GetSoundDrySampleRate(const SoundDefinition* definition);
uint32_t GetSoundWetSampleRate(const SoundDefinition* definition);
int32_t GetSoundTagLength(const SoundInstance* sound);
int32_t GetSoundTag(const SoundInstance* sound, char* buffer);
int32_t SetSoundTag(World* world, SoundInstance* sound, const char* tag);
int32_t IsSoundInDictionary(const SoundInstance* sound);
SoundDefinition* GetSoundDefinition(const SoundInstance* sound);
int32_t GetSoundPosition(const SoundInstance* sound, float* out);
Region* GetSoundRegion(World* world, const SoundInstance* sound);
float GetSoundBaseVolume(const SoundInstance* sound);
int32_t SetSoundBaseVolume(SoundInstance* sound, float volume);
float GetSoundPanningAmount(const SoundInstance* sound);
int32_t SetSoundPanningAmount(SoundInstance* sound, float amount);
float GetSoundDopplerAmount(const SoundInstance* sound);
int32_t SetSoundDopplerAmount(SoundInstance* sound, float amount);
uint32_t GetSoundStartTime(const SoundInstance* sound);
int32_t SetSoundStartTime(SoundInstance* sound, uint32_t time);
uint32_t GetSoundEndTime(const SoundInstance* sound);
int32_t SetSoundEndTime(SoundInstance* sound, uint32_t time);
uint32_t GetSoundDestroyTime(const SoundInstance* sound);
int32_t SetSoundDestroyTime(SoundInstance* sound, uint32_t time);
int32_t GetSoundLooping(const SoundInstance* sound);
int32_t SetSoundLooping(SoundInstance* sound, int32_t on);
int32_t IsSoundTemporary(const SoundInstance* sound);
int32_t IsSoundImmediate(const SoundInstance* sound);
int32_t GetSoundInterruptMode(const SoundInstance* sound);
int32_t SetSoundInterruptMode(SoundInstance* sound, int32_t on);
int32_t GetSoundSyncMode(const SoundInstance* sound);
int32_t SetSoundSyncMode(SoundInstance* sound, int32_t on);
int32_t GetSoundUpdateMode(const SoundInstance* sound);
int32_t SetSoundUpdateMode(SoundInstance* sound, int32_t on);
int32_t GetSoundDopplerEffect(const SoundInstance* sound);
int32_t SetSoundDopplerEffect(SoundInstance* sound, int32_t on);
int32_t GetSoundReverbMode(const SoundInstance* sound);
int32_t SetSoundReverbMode(SoundInstance* sound, int32_t on);
int32_t GetSoundPanning(const SoundInstance* sound);
int32_t SetSoundPanning(SoundInstance* sound, int32_t on);
int32_t GetSoundVolumeDampening(const SoundInstance* sound);
int32_t SetSoundVolumeDampening(SoundInstance* sound, int32_t on);

// Registers the kind operations (object.h); called by vxeInit.
void _vxeRegisterSoundKinds();

}  // namespace vxe
