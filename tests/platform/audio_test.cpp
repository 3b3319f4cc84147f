// The audio layer through its headless back end: buffers, duplicates, locks,
// the mixer's output, and the controls' ranges.
#include "platform/audio.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/audio_headless.h"

namespace platform {
namespace {

using headless::AudioOp;

// Fills in a PCM format whose derived fields agree. For example, 2 channels of 16 bits give
// blockAlign 4 and, at 8000 Hz, 32000 bytes per second.
WaveFormat Pcm(uint16_t channels, uint16_t bits, uint32_t rate) {
  WaveFormat f{};
  f.formatTag = kWaveFormatPcm;
  f.channels = channels;
  f.bitsPerSample = bits;
  f.samplesPerSecond = rate;
  f.blockAlign = static_cast<uint16_t>(channels * bits / 8);
  f.averageBytesPerSecond = rate * f.blockAlign;
  return f;
}

// All three controls are requested. Without the matching flag a setter is refused, as the plain
// buffer at the end of VolumePanAndFrequencyShapeTheMix shows.
constexpr uint32_t kControls = kBufferControlFrequency | kBufferControlPan | kBufferControlVolume;

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::ResetAudio();
    // An output rate of 8000 Hz matches Make8's rate, so one buffer frame becomes one output frame
    // unless the frequency is changed.
    headless::SetAudioOutputRate(8000);
    ASSERT_EQ(AudioDevice::Create(&device_), kAudioOk);
  }
  void TearDown() override {
    // Buffers are released before the device that made them.
    for (SoundBuffer* b : buffers_) b->Release();
    if (device_ != nullptr) device_->Release();
    headless::ResetAudio();
  }

  // An 8-bit mono buffer at 8000 Hz filled with `bytes`.
  SoundBuffer* Make8(const std::vector<uint8_t>& bytes,
                     uint32_t flags = kControls | kBufferStatic) {
    WaveFormat f = Pcm(1, 8, 8000);
    SoundBufferDesc desc;
    desc.flags = flags;
    desc.bytes = static_cast<uint32_t>(bytes.size());
    desc.format = &f;
    SoundBuffer* b = nullptr;
    EXPECT_EQ(device_->CreateSoundBuffer(desc, &b), kAudioOk);
    // A failed create has already been reported by the EXPECT above, and the buffer is neither
    // filled nor tracked for release.
    if (b == nullptr) return nullptr;
    Fill(b, bytes);
    buffers_.push_back(b);
    return b;
  }

  // Locks the whole buffer, expects a single first part of exactly bytes.size(), copies the bytes
  // in and unlocks with that length and an empty second part.
  static void Fill(SoundBuffer* b, const std::vector<uint8_t>& bytes) {
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    ASSERT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, kLockEntireBuffer), kAudioOk);
    ASSERT_EQ(n1, bytes.size());
    std::memcpy(p1, bytes.data(), n1);
    ASSERT_EQ(b->Unlock(p1, n1, p2, 0), kAudioOk);
  }

  static uint32_t Status(SoundBuffer* b) {
    // Starts at 0xFFFF so that a GetStatus which leaves the value unwritten cannot pass as 0.
    uint32_t s = 0xFFFF;
    EXPECT_EQ(b->GetStatus(&s), kAudioOk);
    return s;
  }

  // Left samples of the kept output.
  static std::vector<int16_t> Left() {
    std::vector<int16_t> left;
    const auto& out = headless::AudioOutput();
    // The output is kept as interleaved stereo pairs, with left samples at the even indices.
    for (size_t i = 0; i < out.size(); i += 2) left.push_back(out[i]);
    return left;
  }

  AudioDevice* device_ = nullptr;
  std::vector<SoundBuffer*> buffers_;
};

TEST_F(AudioTest, RefusesFormatsAndSizesItCannotPlay) {
  struct Case {
    const char* what;
    WaveFormat format;
    uint32_t bytes;
  };
  WaveFormat adpcm = Pcm(1, 8, 8000);
  // Any tag other than kWaveFormatPcm is refused.
  adpcm.formatTag = 2;
  WaveFormat badAlign = Pcm(2, 16, 8000);
  // Two 16-bit channels need blockAlign 4, so 2 no longer matches the rest of the format.
  badAlign.blockAlign = 2;
  // The last case's 6 bytes are one and a half 4-byte frames.
  const Case cases[] = {
      {"not PCM", adpcm, 16},
      {"three channels", Pcm(3, 8, 8000), 12},
      {"12 bits", Pcm(1, 12, 8000), 16},
      {"block size wrong", badAlign, 16},
      {"rate below 100 Hz", Pcm(1, 8, 99), 16},
      {"rate above 100 kHz", Pcm(1, 8, 100001), 16},
      {"no bytes", Pcm(1, 8, 8000), 0},
      {"not whole frames", Pcm(2, 16, 8000), 6},
  };
  for (const Case& c : cases) {
    SoundBufferDesc desc;
    desc.flags = kBufferStatic;
    desc.bytes = c.bytes;
    desc.format = &c.format;
    // A non-null start value shows that a refused create writes nullptr back rather than leaving
    // the pointer untouched.
    SoundBuffer* b = reinterpret_cast<SoundBuffer*>(1);
    EXPECT_EQ(device_->CreateSoundBuffer(desc, &b), kAudioInvalidParam) << c.what;
    EXPECT_EQ(b, nullptr) << c.what;
  }
  // No refused create leaves a live buffer behind.
  EXPECT_EQ(headless::LiveSoundBufferCount(), 0);
}

TEST_F(AudioTest, PlaysOnceToTheEndThenStopsAtTheStart) {
  // 8-bit samples are unsigned around 0x80. 0xC0 is +64 and scales by 256 to 16384, 0x40 becomes
  // -16384 and 0x80 becomes 0.
  SoundBuffer* b = Make8({0xC0, 0xC0, 0x40, 0x80});
  ASSERT_EQ(b->Play(0), kAudioOk);
  EXPECT_EQ(Status(b), kStatusPlaying);
  headless::AdvanceAudio(2);
  uint32_t play = 0;
  ASSERT_EQ(b->GetCurrentPosition(&play, nullptr), kAudioOk);
  EXPECT_EQ(play, 2u);
  headless::AdvanceAudio(4);
  // Four frames of samples are followed by two of silence. After the last frame the one-shot play
  // stops and the position returns to 0.
  EXPECT_EQ(Left(), (std::vector<int16_t>{16384, 16384, -16384, 0, 0, 0}));
  EXPECT_EQ(Status(b), 0u);
  ASSERT_EQ(b->GetCurrentPosition(&play, nullptr), kAudioOk);
  EXPECT_EQ(play, 0u);
}

TEST_F(AudioTest, LoopingWrapsAndStopKeepsThePosition) {
  SoundBuffer* b = Make8({0xC0, 0x40, 0x80});
  ASSERT_EQ(b->Play(kPlayLooping), kAudioOk);
  EXPECT_EQ(Status(b), kStatusPlaying | kStatusLooping);
  headless::AdvanceAudio(7);
  // Seven output frames over three samples play positions 0,1,2,0,1,2,0, so the position is 7 mod
  // 3 = 1 when the buffer is stopped.
  EXPECT_EQ(Left(), (std::vector<int16_t>{16384, -16384, 0, 16384, -16384, 0, 16384}));
  ASSERT_EQ(b->Stop(), kAudioOk);
  uint32_t play = 99;
  ASSERT_EQ(b->GetCurrentPosition(&play, nullptr), kAudioOk);
  EXPECT_EQ(play, 1u);
}

TEST_F(AudioTest, VolumePanAndFrequencyShapeTheMix) {
  SoundBuffer* b = Make8(std::vector<uint8_t>(64, 0xC0));
  ASSERT_EQ(b->SetVolume(-600), kAudioOk);  // half of 10^(-6/20) ~ 0.501
  ASSERT_EQ(b->SetPan(10000), kAudioOk);    // left silenced
  ASSERT_EQ(b->SetFrequency(16000), kAudioOk);
  ASSERT_EQ(b->Play(0), kAudioOk);
  headless::AdvanceAudio(4);
  const auto& out = headless::AudioOutput();
  EXPECT_EQ(out[0], 0);
  // The right channel gets 16384 times the volume factor, close to 8208.
  EXPECT_NEAR(out[1], 16384 * 0.501, 20);
  uint32_t play = 0;
  ASSERT_EQ(b->GetCurrentPosition(&play, nullptr), kAudioOk);
  EXPECT_EQ(play, 8u);  // twice the output rate: two frames per output frame

  uint32_t frequency = 0;
  // kFrequencyOriginal goes back to the format's own 8000 Hz.
  ASSERT_EQ(b->SetFrequency(kFrequencyOriginal), kAudioOk);
  ASSERT_EQ(b->GetFrequency(&frequency), kAudioOk);
  EXPECT_EQ(frequency, 8000u);

  struct Range {
    const char* what;
    int32_t result;
  };
  // Each setter runs while the array is built, and only its result is kept. 64 is the buffer's
  // length, one past the last valid position, 63.
  const Range ranges[] = {
      {"volume above 0", b->SetVolume(1)},
      {"volume below -10000", b->SetVolume(-10001)},
      {"pan beyond the right", b->SetPan(10001)},
      {"pan beyond the left", b->SetPan(-10001)},
      {"rate 99", b->SetFrequency(99)},
      {"rate 100001", b->SetFrequency(100001)},
      {"position at the end", b->SetCurrentPosition(64)},
  };
  for (const Range& r : ranges) EXPECT_EQ(r.result, kAudioInvalidParam) << r.what;

  SoundBuffer* plain = Make8({0x80, 0x80}, kBufferStatic);
  EXPECT_EQ(plain->SetVolume(0), kAudioInvalidParam) << "no volume control asked for";
}

TEST_F(AudioTest, DuplicatesShareSamplesButNotPlayState) {
  SoundBuffer* b = Make8({0x80, 0x80, 0x80, 0x80});
  SoundBuffer* dup = nullptr;
  ASSERT_EQ(device_->DuplicateSoundBuffer(b, &dup), kAudioOk);
  buffers_.push_back(dup);
  // Writing through b after duplicating, then hearing the new bytes from dup, shows the two share
  // their samples.
  Fill(b, {0xC0, 0xC0, 0xC0, 0xC0});  // written through the source buffer
  ASSERT_EQ(dup->Play(0), kAudioOk);
  // Only dup plays; b's status stays 0.
  EXPECT_EQ(Status(b), 0u);
  headless::AdvanceAudio(1);
  EXPECT_EQ(Left()[0], 16384);
  // Releasing the source buffer keeps the duplicate's samples alive.
  ASSERT_EQ(b->Release(), 0);
  // b is already released, so it is dropped from the list that TearDown releases.
  buffers_.erase(buffers_.begin());
  headless::AdvanceAudio(1);
  // The output keeps growing, so index 1 is the frame mixed after b's release.
  EXPECT_EQ(Left()[1], 16384);
}

TEST_F(AudioTest, LockWrapsInTwoPartsAndWritesBackAtUnlock) {
  SoundBuffer* b = Make8({1, 2, 3, 4, 5, 6});
  void *p1 = nullptr, *p2 = nullptr;
  uint32_t n1 = 0, n2 = 0;
  // Four bytes from offset 4 of a six-byte buffer run past the end: bytes 4..5 form the first part
  // and bytes 0..1 wrap into the second.
  ASSERT_EQ(b->Lock(4, 4, &p1, &n1, &p2, &n2, 0), kAudioOk);
  ASSERT_EQ(n1, 2u);
  ASSERT_EQ(n2, 2u);
  auto* a = static_cast<uint8_t*>(p1);
  auto* c = static_cast<uint8_t*>(p2);
  // a[0] is byte 4 (value 5) and c[1] is byte 1 (value 2).
  EXPECT_EQ(a[0], 5);
  EXPECT_EQ(c[1], 2);
  void *q1 = nullptr, *q2 = nullptr;
  EXPECT_EQ(b->Lock(0, 1, &q1, &n1, &q2, &n2, 0), kAudioFailed) << "already locked";
  a[0] = 50;
  c[0] = 10;
  ASSERT_EQ(b->Unlock(p1, 2, p2, 2), kAudioOk);
  EXPECT_EQ(b->Unlock(p1, 2, p2, 2), kAudioInvalidParam) << "not locked";
  ASSERT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, kLockEntireBuffer), kAudioOk);
  const auto* all = static_cast<const uint8_t*>(p1);
  // The unlock wrote a[0] to byte 4 and c[0] to byte 0.
  EXPECT_EQ(std::vector<uint8_t>(all, all + 6), (std::vector<uint8_t>{10, 2, 3, 4, 50, 6}));
  ASSERT_EQ(b->Unlock(p1, 0, nullptr, 0), kAudioOk);

  // Offset 6 is past the last byte and length 7 exceeds the buffer, so both locks are refused.
  EXPECT_EQ(b->Lock(6, 1, &p1, &n1, &p2, &n2, 0), kAudioInvalidParam);
  EXPECT_EQ(b->Lock(0, 7, &p1, &n1, &p2, &n2, 0), kAudioInvalidParam);
}

TEST_F(AudioTest, LostBuffersRefuseUntilRestoredToSilence) {
  SoundBuffer* b = Make8({0xC0, 0xC0});
  ASSERT_EQ(b->Play(kPlayLooping), kAudioOk);
  // The buffer is lost while it is playing in a loop.
  headless::LoseAllSoundBuffers();
  EXPECT_EQ(Status(b), kStatusLost);
  void *p1 = nullptr, *p2 = nullptr;
  uint32_t n1 = 0, n2 = 0;
  EXPECT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, kLockEntireBuffer), kAudioBufferLost);
  EXPECT_EQ(b->Play(0), kAudioBufferLost);
  ASSERT_EQ(b->Restore(), kAudioOk);
  // Restore clears the playing and looping state along with the lost flag.
  EXPECT_EQ(Status(b), 0u);
  ASSERT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, kLockEntireBuffer), kAudioOk);
  // The restored contents are 0x80, the 8-bit silence value.
  EXPECT_EQ(static_cast<uint8_t*>(p1)[0], 0x80);
  ASSERT_EQ(b->Unlock(p1, 0, nullptr, 0), kAudioOk);
}

TEST_F(AudioTest, InjectedFaultsAndTheDeviceCount) {
  // With these arguments the first Play passes, the second fails and the third passes again.
  headless::InjectAudioFault(AudioOp::kPlay, kAudioFailed, 1, 1);
  SoundBuffer* b = Make8({0x80});
  EXPECT_EQ(b->Play(0), kAudioOk);
  EXPECT_EQ(b->Play(0), kAudioFailed);
  EXPECT_EQ(b->Play(0), kAudioOk);
  // The failed call is counted too.
  EXPECT_EQ(headless::AudioCallCount(AudioOp::kPlay), 3);

  // The one live device is the fixture's.
  EXPECT_EQ(headless::LiveAudioDeviceCount(), 1);
  // Given without counts, the fault hits only the next create, as the successful retry below
  // shows.
  headless::InjectAudioFault(AudioOp::kCreateDevice, kAudioNoDevice);
  AudioDevice* second = nullptr;
  EXPECT_EQ(AudioDevice::Create(&second), kAudioNoDevice);
  EXPECT_EQ(second, nullptr);
  ASSERT_EQ(AudioDevice::Create(&second), kAudioOk);
  EXPECT_EQ(headless::LiveAudioDeviceCount(), 2);
  EXPECT_EQ(second->Release(), 0);
  EXPECT_EQ(headless::LiveAudioDeviceCount(), 1);

  // A primary buffer plays (nothing) and has no samples to lock.
  SoundBufferDesc primary;
  // A primary buffer is created with no size and no format.
  primary.flags = kBufferPrimary;
  SoundBuffer* p = nullptr;
  ASSERT_EQ(device_->CreateSoundBuffer(primary, &p), kAudioOk);
  EXPECT_EQ(p->Play(kPlayLooping), kAudioOk);
  void *p1 = nullptr, *p2 = nullptr;
  uint32_t n1 = 0, n2 = 0;
  EXPECT_EQ(p->Lock(0, 0, &p1, &n1, &p2, &n2, kLockEntireBuffer), kAudioInvalidParam);
  // The primary buffer is not in buffers_, so it is released here.
  EXPECT_EQ(p->Release(), 0);
}

}  // namespace
}  // namespace platform
