// The audio layer's one mixer. All buffer state sits behind one mutex, which
// the mixing pass holds too, so any thread may call while the output thread
// mixes. Locks hand out a copy of the locked bytes and write it back at
// Unlock, so the mixer never reads samples while a caller writes them.
#include "platform/audio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "platform/audio_backend.h"
#include "platform/audio_headless.h"

namespace platform {

using headless::AudioOp;

// Larger buffers are refused rather than attempted.
constexpr uint32_t kMaxBufferBytes = 256u << 20;

// Everything the mixer and the calls know about one buffer. `refs` starts at 1 for the pointer
// handed out. Duplicates share `samples` but keep their own play state and controls. A primary
// buffer has no samples and a zero format.
struct SoundBufferState {
  int32_t refs = 1;
  uint32_t flags = 0;
  WaveFormat format{};
  std::shared_ptr<std::vector<uint8_t>> samples;  // shared with duplicates
  bool lost = false;
  bool playing = false;
  bool looping = false;
  // The high 32 bits index the frame and the low 32 bits hold the fraction, so 1.5 frames is
  // 0x180000000.
  uint64_t position = 0;  // sample frames, 32.32 fixed point
  int32_t volume = kVolumeFull;
  int32_t pan = 0;
  // kFrequencyOriginal stands for the format's own rate.
  uint32_t frequency = kFrequencyOriginal;
  bool locked = false;
  // Set by Lock: `lockBytes1` bytes run from `lockOffset` to the end, and `lockBytes2` bytes wrap
  // round from byte 0. `scratch` holds both pieces back to back.
  uint32_t lockOffset = 0;
  uint32_t lockBytes1 = 0;
  uint32_t lockBytes2 = 0;
  std::vector<uint8_t> scratch;
};

// One planted failure: the first `skip` matching calls pass, the next `count` answer `error`, and
// then the entry is dropped.
struct Fault {
  AudioOp op;
  int32_t error;
  int32_t count;
  int32_t skip;
};

class HeadlessAudioBackend : public AudioBackend {
 public:
  bool Open(uint32_t* rate) override;
  void Close() override {}
};

// One per process. Get creates it on first use and it is never deleted.
struct AudioMixer {
  std::mutex mutex;  // buffers, their states, faults, counts, kept output
  std::vector<SoundBuffer*> buffers;
  // `outputRate` is the rate the mixer steps against. `headlessRate` is what the headless back end
  // reports when it opens.
  uint32_t outputRate = 44100;
  uint32_t headlessRate = 44100;
  std::vector<Fault> faults;
  int32_t calls[static_cast<int>(AudioOp::kCount)] = {};
  // Interleaved left/right samples that AdvanceAudio appends, read with AudioOutput.
  std::vector<int16_t> kept;

  // Devices and the back end; never taken inside `mutex` (closing an SDL
  // output waits for a mixing pass that holds `mutex`).
  std::mutex deviceMutex;
  int32_t devices = 0;
  bool open = false;
  std::unique_ptr<AudioBackend> backend = std::make_unique<HeadlessAudioBackend>();

  static SoundBufferState* State(SoundBuffer* buffer) { return buffer->state_; }
  static AudioMixer& Get() {
    static AudioMixer* mixer = new AudioMixer;
    return *mixer;
  }

  // Counts the call and answers an injected failure, or 0. Under `mutex`.
  int32_t FaultFor(AudioOp op) {
    // Every call is counted, even one that then fails. Only the first entry for `op` is consulted.
    // Example: skip 1 and count 2 let one call through, fail the next two, then remove the entry.
    calls[static_cast<int>(op)]++;
    for (auto it = faults.begin(); it != faults.end(); ++it) {
      if (it->op != op) continue;
      if (it->skip > 0) {
        it->skip--;
        return kAudioOk;
      }
      int32_t error = it->error;
      // Erasing invalidates `it`, which is why the function returns at once.
      if (--it->count <= 0) faults.erase(it);
      return error;
    }
    return kAudioOk;
  }

  // Wraps a new state in a buffer, lists it and hands it out; on failure
  // the state is freed and *out stays null. Under `mutex`.
  int32_t Adopt(SoundBufferState* state, SoundBuffer** out) {
    // On failure before the buffer exists the state is deleted here. After that, deleting the
    // buffer frees the state through its destructor.
    auto* buffer = new (std::nothrow) SoundBuffer(state);
    if (buffer == nullptr) {
      delete state;
      return kAudioOutOfMemory;
    }
    try {
      buffers.push_back(buffer);
    } catch (const std::bad_alloc&) {
      delete buffer;
      return kAudioOutOfMemory;
    }
    *out = buffer;
    return kAudioOk;
  }

  static void MixOne(SoundBufferState& b, int32_t* acc, uint32_t frames, uint32_t rate);
  void Mix(int16_t* out, uint32_t frames);
};

// Always succeeds. It takes `mutex` itself, because device code calls Open without holding it.
bool HeadlessAudioBackend::Open(uint32_t* rate) {
  AudioMixer& m = AudioMixer::Get();
  std::lock_guard<std::mutex> lock(m.mutex);
  *rate = m.headlessRate;
  return true;
}

namespace {

// Linear gain of an attenuation in hundredths of a decibel.
float GainOf(int32_t hundredthsDb) {
  // 20 dB per tenfold, so -2000 gives 0.1 and -600 about 0.5. Anything at or below kVolumeSilent
  // is muted outright.
  if (hundredthsDb <= kVolumeSilent) return 0.0f;
  if (hundredthsDb >= 0) return 1.0f;
  return static_cast<float>(std::pow(10.0, hundredthsDb / 2000.0));
}

uint32_t BufferBytes(const SoundBufferState& b) {
  return b.samples ? static_cast<uint32_t>(b.samples->size()) : 0;
}

uint32_t FrameCount(const SoundBufferState& b) {
  return b.format.blockAlign == 0 ? 0 : BufferBytes(b) / b.format.blockAlign;
}

// 8-bit PCM is unsigned and centred on 128; 16-bit is signed and centred on 0.
uint8_t SilenceByte(const WaveFormat& f) { return f.bitsPerSample == 8 ? 0x80 : 0x00; }

bool FormatIsPlayable(const WaveFormat& f) {
  if (f.formatTag != kWaveFormatPcm) return false;
  if (f.channels != 1 && f.channels != 2) return false;
  if (f.bitsPerSample != 8 && f.bitsPerSample != 16) return false;
  // blockAlign must equal one frame's bytes, for example 4 for 16-bit stereo. MixOne and
  // SetCurrentPosition rely on it being non-zero.
  if (f.blockAlign != f.channels * f.bitsPerSample / 8) return false;
  return f.samplesPerSecond >= kFrequencyMin && f.samplesPerSecond <= kFrequencyMax;
}

// Widens every sample to the 16-bit scale: an 8-bit 0 becomes -32768 and 255 becomes 32512. 16-bit
// samples are read little-endian.
int32_t SampleAt(const uint8_t* frame, const WaveFormat& f, int32_t channel) {
  if (f.bitsPerSample == 8) return (static_cast<int32_t>(frame[channel]) - 128) * 256;
  const uint8_t* p = frame + 2 * channel;
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

// Sets one of a buffer's controls (volume, pan, frequency): a fault the test
// hooks planted for `op` first, then a buffer made without the control or a
// value out of its range is refused.
template <typename T>
int32_t SetControl(SoundBufferState* state, AudioOp op, uint32_t control, bool inRange,
                   T SoundBufferState::*field, T value) {
  AudioMixer& m = AudioMixer::Get();
  std::lock_guard<std::mutex> lock(m.mutex);
  // A planted fault wins over every other check, so tests see it even for a buffer without the
  // control.
  if (int32_t fault = m.FaultFor(op)) return fault;
  if (!(state->flags & control) || !inRange) return kAudioInvalidParam;
  state->*field = value;
  return kAudioOk;
}

}  // namespace

// Adds one buffer into the 32-bit stereo accumulator by nearest-lower-frame resampling. With a
// 22050 source and 44100 output, `step` is 0x80000000, so each source frame is used twice. A
// buffer with no frames, or an output rate of 0, is simply stopped.
void AudioMixer::MixOne(SoundBufferState& b, int32_t* acc, uint32_t frames, uint32_t rate) {
  uint32_t frameCount = FrameCount(b);
  if (frameCount == 0 || rate == 0) {
    b.playing = false;
    return;
  }
  uint32_t sourceRate = b.frequency != kFrequencyOriginal ? b.frequency : b.format.samplesPerSecond;
  uint64_t step = (static_cast<uint64_t>(sourceRate) << 32) / rate;
  float gain = GainOf(b.volume);
  // A negative pan silences the right side step by step, a positive the left.
  float left = gain * (b.pan > 0 ? GainOf(-b.pan) : 1.0f);
  float right = gain * (b.pan < 0 ? GainOf(b.pan) : 1.0f);
  const uint64_t end = static_cast<uint64_t>(frameCount) << 32;
  const uint8_t* data = b.samples->data();
  for (uint32_t i = 0; i < frames; ++i) {
    // A looping buffer wraps here and keeps the fraction. A one-shot buffer stops and rewinds
    // mid-pass, leaving the rest of `acc` untouched.
    if (b.position >= end) {
      if (!b.looping) {
        b.playing = false;
        b.position = 0;
        return;
      }
      b.position %= end;
    }
    const uint8_t* frame = data + (b.position >> 32) * b.format.blockAlign;
    int32_t l = SampleAt(frame, b.format, 0);
    int32_t r = b.format.channels == 2 ? SampleAt(frame, b.format, 1) : l;
    acc[2 * i] += static_cast<int32_t>(std::lrint(l * left));
    acc[2 * i + 1] += static_cast<int32_t>(std::lrint(r * right));
    b.position += step;
  }
  // Checked again after the pass, so a buffer that reached its end on the last frame stops or
  // wraps now. Otherwise GetStatus would still report it playing until the next pass.
  if (b.position >= end) {
    if (b.looping) {
      b.position %= end;
    } else {
      b.playing = false;
      b.position = 0;
    }
  }
}

// Sums every playing buffer that is neither lost nor primary into 32-bit sums under `mutex`. It
// then clamps each sum to 16 bits outside the lock. `out` needs frames * 2 interleaved samples.
void AudioMixer::Mix(int16_t* out, uint32_t frames) {
  std::vector<int32_t> acc(static_cast<size_t>(frames) * 2, 0);
  {
    std::lock_guard<std::mutex> lock(mutex);
    for (SoundBuffer* buffer : buffers) {
      SoundBufferState& b = *buffer->state_;
      if (!b.playing || b.lost || (b.flags & kBufferPrimary)) continue;
      MixOne(b, acc.data(), frames, outputRate);
    }
  }
  for (size_t i = 0; i < acc.size(); ++i) {
    out[i] = static_cast<int16_t>(std::clamp(acc[i], -32768, 32767));
  }
}

void MixAudio(int16_t* out, uint32_t frames) { AudioMixer::Get().Mix(out, frames); }

// Closes any open back end, swaps in the new one (null means headless) and reopens it only while
// devices exist. It asks for the current rate. `mutex` is taken only after Open returns. If Open
// fails, `open` stays false and the rate that came back is still stored.
void SetAudioBackend(std::unique_ptr<AudioBackend> backend) {
  AudioMixer& m = AudioMixer::Get();
  std::lock_guard<std::mutex> devices(m.deviceMutex);
  if (m.open) {
    m.backend->Close();
    m.open = false;
  }
  m.backend = backend ? std::move(backend) : std::make_unique<HeadlessAudioBackend>();
  if (m.devices > 0) {
    uint32_t rate = m.outputRate;
    m.open = m.backend->Open(&rate);
    std::lock_guard<std::mutex> lock(m.mutex);
    m.outputRate = rate;
  }
}

// ---- SoundBuffer -----------------------------------------------------------

SoundBuffer::~SoundBuffer() { delete state_; }

// Buffer counts live under the mixer's `mutex`, not the device mutex.
int32_t SoundBuffer::AddRef() {
  std::lock_guard<std::mutex> lock(AudioMixer::Get().mutex);
  return ++state_->refs;
}

// The buffer leaves `buffers` under the lock before it is deleted, so a mixing pass never reaches
// it. The shared samples go only with the last buffer that holds them.
int32_t SoundBuffer::Release() {
  AudioMixer& m = AudioMixer::Get();
  std::lock_guard<std::mutex> lock(m.mutex);
  int32_t refs = --state_->refs;
  if (refs > 0) return refs;
  m.buffers.erase(std::remove(m.buffers.begin(), m.buffers.end(), this), m.buffers.end());
  delete this;
  return 0;
}

// Always reports kBufferInSoftware. A primary buffer reports 0 bytes.
int32_t SoundBuffer::GetCaps(SoundBufferCaps* out) {
  if (out == nullptr) return kAudioInvalidParam;
  std::lock_guard<std::mutex> lock(AudioMixer::Get().mutex);
  out->flags = state_->flags | kBufferInSoftware;
  out->bytes = BufferBytes(*state_);
  return kAudioOk;
}

int32_t SoundBuffer::GetFormat(WaveFormat* out) {
  if (out == nullptr) return kAudioInvalidParam;
  std::lock_guard<std::mutex> lock(AudioMixer::Get().mutex);
  if (state_->flags & kBufferPrimary) return kAudioFailed;
  *out = state_->format;
  return kAudioOk;
}

// Copies the locked range into `scratch` and hands that out. A range past the end wraps: size
// 1000, offset 800, bytes 300 gives 200 bytes from 800 and then 100 from 0. Only one lock at a
// time.
int32_t SoundBuffer::Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1,
                          void** part2, uint32_t* bytes2, uint32_t flags) {
  AudioMixer& m = AudioMixer::Get();
  std::lock_guard<std::mutex> lock(m.mutex);
  if (int32_t fault = m.FaultFor(AudioOp::kLock)) return fault;
  SoundBufferState& b = *state_;
  if (part1 == nullptr || bytes1 == nullptr || (b.flags & kBufferPrimary))
    return kAudioInvalidParam;
  if (b.lost) return kAudioBufferLost;
  if (b.locked) return kAudioFailed;
  uint32_t size = BufferBytes(b);
  // kLockEntireBuffer overrides both offset and bytes.
  if (flags & kLockEntireBuffer) {
    offset = 0;
    bytes = size;
  }
  // This also refuses every lock on an empty buffer.
  if (bytes == 0 || bytes > size || offset >= size) return kAudioInvalidParam;
  uint32_t first = std::min(bytes, size - offset);
  uint32_t second = bytes - first;
  if (second > 0 && (part2 == nullptr || bytes2 == nullptr)) return kAudioInvalidParam;
  try {
    b.scratch.assign(b.samples->begin() + offset, b.samples->begin() + offset + first);
    b.scratch.insert(b.scratch.end(), b.samples->begin(), b.samples->begin() + second);
  } catch (const std::bad_alloc&) {
    return kAudioOutOfMemory;
  }
  b.locked = true;
  b.lockOffset = offset;
  b.lockBytes1 = first;
  b.lockBytes2 = second;
  *part1 = b.scratch.data();
  *bytes1 = first;
  // part2 is null when the range does not wrap.
  if (part2 != nullptr) *part2 = second > 0 ? b.scratch.data() + first : nullptr;
  if (bytes2 != nullptr) *bytes2 = second;
  return kAudioOk;
}

// `part1` must be the pointer Lock handed out. Fewer bytes than were locked may be written back,
// taken from the start of each piece. The scratch copy is then released.
int32_t SoundBuffer::Unlock(void* part1, uint32_t bytes1, void* part2, uint32_t bytes2) {
  AudioMixer& m = AudioMixer::Get();
  std::lock_guard<std::mutex> lock(m.mutex);
  if (int32_t fault = m.FaultFor(AudioOp::kUnlock)) return fault;
  SoundBufferState& b = *state_;
  if (!b.locked || part1 != b.scratch.data()) return kAudioInvalidParam;
  if (bytes1 > b.lockBytes1 || bytes2 > b.lockBytes2) return kAudioInvalidParam;
  if (bytes2 > 0 && part2 != b.scratch.data() + b.lockBytes1) return kAudioInvalidParam;
  std::memcpy(b.samples->data() + b.lockOffset, b.scratch.data(), bytes1);
  if (bytes2 > 0) std::memcpy(b.samples->data(), b.scratch.data() + b.lockBytes1, bytes2);
  b.locked = false;
  b.scratch.clear();
  b.scratch.shrink_to_fit();
  return kAudioOk;
}

// The position is left as it is, so Play after Stop resumes where playback stopped. The flags
// replace the looping mode each time.
int32_t SoundBuffer::Play(uint32_t flags) {
  AudioMixer& m = AudioMixer::Get();
  std::lock_guard<std::mutex> lock(m.mutex);
  if (int32_t fault = m.FaultFor(AudioOp::kPlay)) return fault;
  if (state_->lost) return kAudioBufferLost;
  state_->playing = true;
  state_->looping = (flags & kPlayLooping) != 0;
  return kAudioOk;
}

int32_t SoundBuffer::Stop() {
  AudioMixer& m = AudioMixer::Get();
  std::lock_guard<std::mutex> lock(m.mutex);
  if (int32_t fault = m.FaultFor(AudioOp::kStop)) return fault;
  state_->playing = false;
  return kAudioOk;
}

int32_t SoundBuffer::GetStatus(uint32_t* status) {
  if (status == nullptr) return kAudioInvalidParam;
  AudioMixer& m = AudioMixer::Get();
  std::lock_guard<std::mutex> lock(m.mutex);
  if (int32_t fault = m.FaultFor(AudioOp::kGetStatus)) return fault;
  const SoundBufferState& b = *state_;
  *status = 0;
  if (b.lost) {
    *status = kStatusLost;
  } else if (b.playing) {
    *status = kStatusPlaying | (b.looping ? kStatusLooping : 0);
  }
  return kAudioOk;
}

// Answers the byte offset of the current frame with the fraction dropped; play and write are
// always equal. Either pointer may be null.
int32_t SoundBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write) {
  AudioMixer& m = AudioMixer::Get();
  std::lock_guard<std::mutex> lock(m.mutex);
  if (int32_t fault = m.FaultFor(AudioOp::kGetPosition)) return fault;
  const SoundBufferState& b = *state_;
  if (b.lost) return kAudioBufferLost;
  uint32_t cursor = static_cast<uint32_t>(b.position >> 32) * b.format.blockAlign;
  if (play != nullptr) *play = cursor;
  if (write != nullptr) *write = cursor;
  return kAudioOk;
}

// The offset is rounded down to a whole frame: with blockAlign 4, offset 10 becomes frame 2, which
// reads back as 8.
int32_t SoundBuffer::SetCurrentPosition(uint32_t offset) {
  AudioMixer& m = AudioMixer::Get();
  std::lock_guard<std::mutex> lock(m.mutex);
  if (int32_t fault = m.FaultFor(AudioOp::kSetPosition)) return fault;
  SoundBufferState& b = *state_;
  if (b.flags & kBufferPrimary) return kAudioInvalidParam;
  if (b.lost) return kAudioBufferLost;
  if (offset >= BufferBytes(b)) return kAudioInvalidParam;
  b.position = static_cast<uint64_t>(offset / b.format.blockAlign) << 32;
  return kAudioOk;
}

int32_t SoundBuffer::GetVolume(int32_t* volume) {
  if (volume == nullptr) return kAudioInvalidParam;
  AudioMixer& m = AudioMixer::Get();
  std::lock_guard<std::mutex> lock(m.mutex);
  if (int32_t fault = m.FaultFor(AudioOp::kGetVolume)) return fault;
  // GetPan and GetFrequency below neither count calls nor consult planted faults.
  if (!(state_->flags & kBufferControlVolume)) return kAudioInvalidParam;
  *volume = state_->volume;
  return kAudioOk;
}

int32_t SoundBuffer::SetVolume(int32_t volume) {
  return SetControl(state_, AudioOp::kSetVolume, kBufferControlVolume,
                    volume >= kVolumeSilent && volume <= kVolumeFull, &SoundBufferState::volume,
                    volume);
}

int32_t SoundBuffer::GetPan(int32_t* pan) {
  if (pan == nullptr) return kAudioInvalidParam;
  std::lock_guard<std::mutex> lock(AudioMixer::Get().mutex);
  if (!(state_->flags & kBufferControlPan)) return kAudioInvalidParam;
  *pan = state_->pan;
  return kAudioOk;
}

int32_t SoundBuffer::SetPan(int32_t pan) {
  return SetControl(state_, AudioOp::kSetPan, kBufferControlPan,
                    pan >= kPanLeft && pan <= kPanRight, &SoundBufferState::pan, pan);
}

// A buffer set to kFrequencyOriginal reports its format's rate.
int32_t SoundBuffer::GetFrequency(uint32_t* frequency) {
  if (frequency == nullptr) return kAudioInvalidParam;
  std::lock_guard<std::mutex> lock(AudioMixer::Get().mutex);
  if (!(state_->flags & kBufferControlFrequency)) return kAudioInvalidParam;
  *frequency =
      state_->frequency != kFrequencyOriginal ? state_->frequency : state_->format.samplesPerSecond;
  return kAudioOk;
}

int32_t SoundBuffer::SetFrequency(uint32_t frequency) {
  return SetControl(
      state_, AudioOp::kSetFrequency, kBufferControlFrequency,
      frequency == kFrequencyOriginal || (frequency >= kFrequencyMin && frequency <= kFrequencyMax),
      &SoundBufferState::frequency, frequency);
}

// Does nothing unless the buffer is lost. It then refills the samples with silence, which the
// shared bytes pass on to duplicates too, and leaves the buffer stopped at 0.
int32_t SoundBuffer::Restore() {
  AudioMixer& m = AudioMixer::Get();
  std::lock_guard<std::mutex> lock(m.mutex);
  if (int32_t fault = m.FaultFor(AudioOp::kRestore)) return fault;
  SoundBufferState& b = *state_;
  if (!b.lost) return kAudioOk;
  if (b.samples) std::fill(b.samples->begin(), b.samples->end(), SilenceByte(b.format));
  b.lost = false;
  b.playing = false;
  b.position = 0;
  return kAudioOk;
}

// ---- AudioDevice -----------------------------------------------------------

int32_t AudioDevice::Create(AudioDevice** out) {
  // The planted fault is checked under `mutex`, which is released before `deviceMutex` is taken so
  // the two are never nested that way. The first device opens the back end. If allocation fails
  // while no other device exists, the back end is closed again.
  if (out == nullptr) return kAudioInvalidParam;
  *out = nullptr;
  AudioMixer& m = AudioMixer::Get();
  {
    std::lock_guard<std::mutex> lock(m.mutex);
    if (int32_t fault = m.FaultFor(AudioOp::kCreateDevice)) return fault;
  }
  std::lock_guard<std::mutex> devices(m.deviceMutex);
  if (m.devices == 0 && !m.open) {
    uint32_t rate = 44100;
    if (!m.backend->Open(&rate)) return kAudioNoDevice;
    m.open = true;
    std::lock_guard<std::mutex> lock(m.mutex);
    m.outputRate = rate;
  }
  auto* device = new (std::nothrow) AudioDevice;
  if (device == nullptr) {
    if (m.devices == 0) {
      m.backend->Close();
      m.open = false;
    }
    return kAudioOutOfMemory;
  }
  m.devices++;
  *out = device;
  return kAudioOk;
}

int32_t AudioDevice::AddRef() {
  std::lock_guard<std::mutex> devices(AudioMixer::Get().deviceMutex);
  return ++refs_;
}

// When the last device goes, the back end is closed. `m` is still valid after `delete this`
// because the mixer is never freed.
int32_t AudioDevice::Release() {
  AudioMixer& m = AudioMixer::Get();
  std::lock_guard<std::mutex> devices(m.deviceMutex);
  int32_t refs = --refs_;
  if (refs > 0) return refs;
  delete this;
  if (--m.devices == 0 && m.open) {
    m.backend->Close();
    m.open = false;
  }
  return 0;
}

// The window is ignored and only kAudioCoopNormal is accepted.
int32_t AudioDevice::SetCooperativeLevel(WindowHandle, uint32_t level) {
  AudioMixer& m = AudioMixer::Get();
  std::lock_guard<std::mutex> lock(m.mutex);
  if (int32_t fault = m.FaultFor(AudioOp::kSetCooperativeLevel)) return fault;
  return level == kAudioCoopNormal ? kAudioOk : kAudioInvalidParam;
}

// The hardware and software placement flags are stripped from the stored flags. Non-primary
// buffers need a playable PCM format and a size that is a whole number of frames, at most
// kMaxBufferBytes: 1002 bytes of 16-bit stereo is refused. The samples start as silence.
int32_t AudioDevice::CreateSoundBuffer(const SoundBufferDesc& desc, SoundBuffer** out) {
  if (out == nullptr) return kAudioInvalidParam;
  *out = nullptr;
  AudioMixer& m = AudioMixer::Get();
  std::lock_guard<std::mutex> lock(m.mutex);
  if (int32_t fault = m.FaultFor(AudioOp::kCreateBuffer)) return fault;
  auto* state = new (std::nothrow) SoundBufferState;
  if (state == nullptr) return kAudioOutOfMemory;
  state->flags = desc.flags & ~(kBufferInHardware | kBufferInSoftware);
  if (!(desc.flags & kBufferPrimary)) {
    if (desc.format == nullptr || !FormatIsPlayable(*desc.format) || desc.bytes == 0 ||
        desc.bytes > kMaxBufferBytes || desc.bytes % desc.format->blockAlign != 0) {
      delete state;
      return kAudioInvalidParam;
    }
    state->format = *desc.format;
    try {
      state->samples =
          std::make_shared<std::vector<uint8_t>>(desc.bytes, SilenceByte(*desc.format));
    } catch (const std::bad_alloc&) {
      delete state;
      return kAudioOutOfMemory;
    }
  }
  return m.Adopt(state, out);
}

// Shares the original's samples and copies its controls. The copy starts stopped at position 0,
// not lost, with its own count of 1.
int32_t AudioDevice::DuplicateSoundBuffer(SoundBuffer* original, SoundBuffer** out) {
  if (original == nullptr || out == nullptr) return kAudioInvalidParam;
  *out = nullptr;
  AudioMixer& m = AudioMixer::Get();
  std::lock_guard<std::mutex> lock(m.mutex);
  if (int32_t fault = m.FaultFor(AudioOp::kDuplicateBuffer)) return fault;
  const SoundBufferState& from = *original->state_;
  if (from.flags & kBufferPrimary) return kAudioInvalidParam;
  if (from.lost) return kAudioBufferLost;
  auto* state = new (std::nothrow) SoundBufferState;
  if (state == nullptr) return kAudioOutOfMemory;
  state->flags = from.flags;
  state->format = from.format;
  state->samples = from.samples;
  state->volume = from.volume;
  state->pan = from.pan;
  state->frequency = from.frequency;
  return m.Adopt(state, out);
}

// ---- headless controls -----------------------------------------------------

namespace headless {

// SetAudioBackend runs first and outside `mutex`, since it takes both mutexes itself. Existing
// buffers and devices are left alone.
void ResetAudio() {
  SetAudioBackend(nullptr);
  AudioMixer& m = AudioMixer::Get();
  std::lock_guard<std::mutex> lock(m.mutex);
  m.headlessRate = 44100;
  m.outputRate = 44100;
  m.faults.clear();
  std::fill(std::begin(m.calls), std::end(m.calls), 0);
  m.kept.clear();
}

// Mixing uses the new rate from the next pass. A later open of the headless back end reports it
// too.
void SetAudioOutputRate(uint32_t rate) {
  AudioMixer& m = AudioMixer::Get();
  std::lock_guard<std::mutex> lock(m.mutex);
  m.headlessRate = rate;
  m.outputRate = rate;
}

// Mixes frames * 2 samples outside the lock, then appends them to `kept`.
void AdvanceAudio(uint32_t frames) {
  std::vector<int16_t> mixed(static_cast<size_t>(frames) * 2);
  MixAudio(mixed.data(), frames);
  AudioMixer& m = AudioMixer::Get();
  std::lock_guard<std::mutex> lock(m.mutex);
  m.kept.insert(m.kept.end(), mixed.begin(), mixed.end());
}

const std::vector<int16_t>& AudioOutput() { return AudioMixer::Get().kept; }

void ClearAudioOutput() {
  AudioMixer& m = AudioMixer::Get();
  std::lock_guard<std::mutex> lock(m.mutex);
  m.kept.clear();
}

// Appended after any earlier entries; FaultFor uses only the first entry for an op, so a later one
// waits until the earlier one is used up.
void InjectAudioFault(AudioOp op, int32_t error, int32_t count, int32_t skip) {
  AudioMixer& m = AudioMixer::Get();
  std::lock_guard<std::mutex> lock(m.mutex);
  m.faults.push_back({op, error, count, skip});
}

void ClearAudioFaults() {
  AudioMixer& m = AudioMixer::Get();
  std::lock_guard<std::mutex> lock(m.mutex);
  m.faults.clear();
}

int32_t AudioCallCount(AudioOp op) {
  AudioMixer& m = AudioMixer::Get();
  std::lock_guard<std::mutex> lock(m.mutex);
  return m.calls[static_cast<int>(op)];
}

// Every listed buffer, duplicates included, becomes lost and stopped until Restore.
void LoseAllSoundBuffers() {
  AudioMixer& m = AudioMixer::Get();
  std::lock_guard<std::mutex> lock(m.mutex);
  for (SoundBuffer* buffer : m.buffers) {
    SoundBufferState& b = *AudioMixer::State(buffer);
    b.lost = true;
    b.playing = false;
  }
}

int32_t LiveSoundBufferCount() {
  AudioMixer& m = AudioMixer::Get();
  std::lock_guard<std::mutex> lock(m.mutex);
  return static_cast<int32_t>(m.buffers.size());
}

// Counts with the same test Mix uses to pick buffers.
int32_t PlayingSoundBufferCount() {
  AudioMixer& m = AudioMixer::Get();
  std::lock_guard<std::mutex> lock(m.mutex);
  int32_t playing = 0;
  for (SoundBuffer* buffer : m.buffers) {
    const SoundBufferState& b = *AudioMixer::State(buffer);
    if (b.playing && !b.lost && !(b.flags & kBufferPrimary)) ++playing;
  }
  return playing;
}

int32_t LiveAudioDeviceCount() {
  AudioMixer& m = AudioMixer::Get();
  std::lock_guard<std::mutex> devices(m.deviceMutex);
  return m.devices;
}

}  // namespace headless
}  // namespace platform
