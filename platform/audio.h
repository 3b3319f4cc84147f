// Sound output: an audio device that makes sound buffers of PCM samples,
// duplicates that share their samples, and one mixer of our own that plays
// every buffer into the output (SDL's audio thread in the program, a buffer
// that the test advances in the headless back end).
//
// Every call may be made from any thread. Volumes and pans are in hundredths
// of a decibel: volume -10000 (silent) to 0 (full); pan -10000 (right side
// silenced) to 10000 (left side silenced). Every call answers kAudioOk (0) or
// one of the negative codes below.
#pragma once

#include <cstdint>
#include <memory>

namespace platform {

using WindowHandle = uintptr_t;  // as in platform/display.h

constexpr int32_t kAudioOk = 0;
constexpr int32_t kAudioBufferLost = -31001;
constexpr int32_t kAudioInvalidParam = -31002;
constexpr int32_t kAudioOutOfMemory = -31003;
constexpr int32_t kAudioNoDevice = -31004;  // no output could be opened
constexpr int32_t kAudioFailed = -31005;    // any other failure

// The wave-format record of a RIFF "fmt " chunk.
constexpr uint16_t kWaveFormatPcm = 1;
struct WaveFormat {
  uint16_t formatTag;
  uint16_t channels;
  uint32_t samplesPerSecond;
  uint32_t averageBytesPerSecond;
  uint16_t blockAlign;
  uint16_t bitsPerSample;
  uint16_t extraSize;
};

// Buffer description and capability flags.
constexpr uint32_t kBufferPrimary = 0x01;  // the output itself: no samples of its own
constexpr uint32_t kBufferStatic = 0x02;
constexpr uint32_t kBufferInHardware = 0x04;  // capabilities only
constexpr uint32_t kBufferInSoftware = 0x08;  // capabilities only
constexpr uint32_t kBufferControlFrequency = 0x20;
constexpr uint32_t kBufferControlPan = 0x40;
constexpr uint32_t kBufferControlVolume = 0x80;

struct SoundBufferDesc {
  uint32_t flags = 0;
  uint32_t bytes = 0;                  // 0 for a primary buffer
  const WaveFormat* format = nullptr;  // null for a primary buffer
};

struct SoundBufferCaps {
  uint32_t flags = 0;  // the description's flags plus kBufferInSoftware
  uint32_t bytes = 0;
};

// Status bits.
constexpr uint32_t kStatusPlaying = 0x1;
constexpr uint32_t kStatusLost = 0x2;
constexpr uint32_t kStatusLooping = 0x4;

// Play flags.
constexpr uint32_t kPlayLooping = 0x1;

// Lock flags.
constexpr uint32_t kLockEntireBuffer = 0x2;

constexpr int32_t kVolumeSilent = -10000;
constexpr int32_t kVolumeFull = 0;
constexpr int32_t kPanLeft = -10000;
constexpr int32_t kPanRight = 10000;
constexpr uint32_t kFrequencyOriginal = 0;  // the format's own rate
constexpr uint32_t kFrequencyMin = 100;
constexpr uint32_t kFrequencyMax = 100000;

// Cooperative level.
constexpr uint32_t kAudioCoopNormal = 1;

struct SoundBufferState;

// A buffer of samples with its own play position, volume, pan and rate.
// Reference counted: the buffer is gone when Release answers 0.
class SoundBuffer {
 public:
  int32_t AddRef();
  int32_t Release();

  int32_t GetCaps(SoundBufferCaps* out);
  int32_t GetFormat(WaveFormat* out);

  // Locks `bytes` bytes from `offset` (kLockEntireBuffer: the whole buffer),
  // wrapping past the end: the first part runs to the end of the buffer at
  // most, the second (null, 0 bytes when not needed) from the start. The parts
  // hold the current samples; what is written into them reaches the buffer
  // (and its duplicates) at Unlock. A buffer is locked once at a time.
  int32_t Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2,
               uint32_t* bytes2, uint32_t flags);
  // Takes the parts of the lock back; the byte counts are how much was
  // written (at most what the lock gave).
  int32_t Unlock(void* part1, uint32_t bytes1, void* part2, uint32_t bytes2);

  // Plays from the current position, once or looping (kPlayLooping).
  int32_t Play(uint32_t flags);
  int32_t Stop();
  int32_t GetStatus(uint32_t* status);
  // Byte offsets of the play cursor and the write cursor (the first byte that
  // is safe to write; equal to the play cursor here).
  int32_t GetCurrentPosition(uint32_t* play, uint32_t* write);
  // Byte offset, rounded down to a whole sample frame; beyond the end is
  // refused.
  int32_t SetCurrentPosition(uint32_t offset);
  int32_t GetVolume(int32_t* volume);
  int32_t SetVolume(int32_t volume);
  int32_t GetPan(int32_t* pan);
  int32_t SetPan(int32_t pan);
  // Hz, or kFrequencyOriginal for the format's own rate.
  int32_t GetFrequency(uint32_t* frequency);
  int32_t SetFrequency(uint32_t frequency);
  // Gives a lost buffer its memory back, cleared to silence: the caller
  // fills it again.
  int32_t Restore();

 private:
  friend class AudioDevice;
  friend struct AudioMixer;
  explicit SoundBuffer(SoundBufferState* state) : state_(state) {}
  ~SoundBuffer();
  SoundBufferState* state_;
};

// The process's sound output. Create opens the output (through the installed
// back end) when no device exists yet; the last Release closes it. Buffers
// may outlive their device; they then play nowhere.
class AudioDevice {
 public:
  static int32_t Create(AudioDevice** out);
  int32_t AddRef();
  int32_t Release();
  int32_t SetCooperativeLevel(WindowHandle window, uint32_t level);
  // A new buffer of desc.bytes bytes (silence) in desc.format. The format must
  // be PCM of 1 or 2 channels and 8 or 16 bits, with a block size of
  // channels x bits / 8 and a rate of kFrequencyMin to kFrequencyMax; the size
  // must be a positive multiple of the block size. A primary buffer needs
  // neither format nor size.
  int32_t CreateSoundBuffer(const SoundBufferDesc& desc, SoundBuffer** out);
  // A new buffer that shares the samples of `original` (the source buffer) and starts stopped,
  // at position 0, with the source buffer's volume, pan and rate.
  int32_t DuplicateSoundBuffer(SoundBuffer* original, SoundBuffer** out);

 private:
  AudioDevice() = default;
  int32_t refs_ = 1;
};

}  // namespace platform
