// Controls of the headless audio output for tests: the mix is pulled by the
// test, calls can be made to fail, buffers can be lost.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::headless {

// Back to the start: the headless audio back end, output rate 44100, no
// faults, no call counts, no output kept. Buffers still held stay valid.
void ResetAudio();

// The output rate of the next opened device (frames per second).
void SetAudioOutputRate(uint32_t rate);

// Mixes `frames` frames and appends them to the kept output.
void AdvanceAudio(uint32_t frames);
// The output kept since the last clear: interleaved left, right.
const std::vector<int16_t>& AudioOutput();
void ClearAudioOutput();

enum class AudioOp {
  kCreateDevice,
  kSetCooperativeLevel,
  kCreateBuffer,
  kDuplicateBuffer,
  kLock,
  kUnlock,
  kPlay,
  kStop,
  kGetStatus,
  kGetPosition,
  kSetPosition,
  kGetVolume,
  kSetVolume,
  kSetPan,
  kSetFrequency,
  kRestore,
  kCount
};
// The next `count` calls of `op` (after `skip` good ones) fail with `error`.
void InjectAudioFault(AudioOp op, int32_t error, int32_t count = 1, int32_t skip = 0);
void ClearAudioFaults();
int32_t AudioCallCount(AudioOp op);

// Every live buffer becomes lost (as when another program took the device).
void LoseAllSoundBuffers();
int32_t LiveSoundBufferCount();
// Buffers playing now (primary buffers not counted).
int32_t PlayingSoundBufferCount();
// Devices created and not yet released.
int32_t LiveAudioDeviceCount();

}  // namespace platform::headless
