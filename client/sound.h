// The client's sound effects. Each effect of EffectNames is loaded at start-up
// from the program's "WAV" resource of that name into a static buffer; a play
// asked for while the effect still sounds runs on one of 15 shared duplicates.
//
// The program's "WAV" resources are wave files named "<name>.wav" in the
// program's resource folder: the folder it runs in, next to its archives
// (the build generates "JUMP.wav" there).
#pragma once

#include <cstdint>

#include "platform/audio.h"

namespace client {

constexpr int32_t kEffectCount = 1;
constexpr int32_t kEffectNameSize = 260;
constexpr int32_t kDuplicateCount = 15;
// Marks a duplicate slot that the sound object freed.
constexpr int32_t kFreedDuplicateVolume = -100000;

// Play-request flag: the play is positional (distance and angle count).
constexpr int16_t kEffectPositional = 0x1000;
constexpr int16_t kEffectJump = 0;

extern const char EffectNames[kEffectCount][kEffectNameSize];
// The volume each duplicate was started at (hundredths of a dB).
extern int32_t DuplicateVolumes[kDuplicateCount];

class CSound {
 public:
  CSound(platform::WindowHandle window, int32_t enabled);
  ~CSound();
  CSound(const CSound&) = delete;
  CSound& operator=(const CSound&) = delete;

  // The rest of the client's play request: effect id in the low 8 bits of
  // flags, kEffectPositional for a play at a distance and angle (degrees).
  int32_t PlayEffect(int16_t flags, int16_t distance, int16_t angle);
  int32_t Play(int16_t effect, int32_t pan, int32_t volume);
  int32_t StopEffect(int16_t effect);
  int32_t Start(platform::WindowHandle window);
  int32_t DSEnable(platform::WindowHandle window);
  int32_t DSDisable();
  int32_t LoadEffect(int16_t effect);
  int32_t FreeEffect(int16_t effect);
  int32_t Shutdown();

  int32_t enabled = 0;
  platform::AudioDevice* direct_sound = nullptr;
  platform::SoundBuffer* effects[kEffectCount] = {};
  platform::SoundBuffer* duplicates[kDuplicateCount] = {};
};

// Wave resources. Outputs may be null. The data stays valid for the whole run.
// module: the resource folder, null for the program's own (the current one).
int32_t FindWaveResource(const char* module, const char* name, platform::WaveFormat* format,
                         const uint8_t** data, uint32_t* size);
// Finds the "fmt " and "data" chunks of a RIFF WAVE image of imageSize bytes;
// chunks that run past the image are not taken. 1 or 0.
int32_t ParseWaveData(const uint8_t* image, uint32_t imageSize, platform::WaveFormat* format,
                      const uint8_t** data, uint32_t* size);
platform::SoundBuffer* LoadWaveSoundBuffer(platform::AudioDevice* device, const char* name);
int32_t ReloadWaveSoundBuffer(platform::SoundBuffer* buffer, const char* name);
int32_t FillSoundBuffer(platform::SoundBuffer* buffer, const uint8_t* data, uint32_t size);

// A pool of buffers of one wave, played in turn (the client does not use it).
struct SoundPool {
  const uint8_t* data;
  uint32_t size;
  int32_t count;
  int32_t current;
  platform::SoundBuffer** buffers;
};
SoundPool* CreateSoundPool(platform::AudioDevice* device, const char* name, int32_t count);
void DestroySoundPool(SoundPool* pool);
platform::SoundBuffer* GetFreePoolBuffer(SoundPool* pool);
int32_t PlaySoundPool(SoundPool* pool, uint32_t playFlags);
int32_t StopSoundPool(SoundPool* pool);

}  // namespace client
