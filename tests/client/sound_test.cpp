// The client's sound effects on the headless audio output: start-up and its
// failures, overlapping plays on duplicates, positional plays, lost buffers,
// the wave-image parser and the buffer pool.
#include "client/sound.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio_headless.h"
#include "platform/diagnostics.h"
#include "tests/support/wave_writer.h"

namespace client {
namespace {

using platform::headless::AudioOp;

std::vector<uint8_t> JumpWave(uint32_t bytes = 400) {
  vxe::testing::WaveSpec spec;
  spec.rate = 1000;
  spec.data = vxe::testing::RampBytes(bytes, 1);
  return vxe::testing::BuildWave(spec);
}

// Runs each test in a folder of its own, where the program's wave resources
// are looked for.
class SoundEffectsTest : public ::testing::Test {
 protected:
  // The duplicate volumes are global and outlive a CSound, so they are zeroed for each test; the
  // folder is named by process and test so that runs and tests never share wave files, and it
  // becomes the working directory where the resources are read.
  void SetUp() override {
    platform::headless::ResetAudio();
    platform::headless::SetAudioOutputRate(1000);
    for (int32_t& v : DuplicateVolumes) v = 0;
    folder_ = std::filesystem::temp_directory_path() /
              ("vxe-sound-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
  }
  // The sound object is destroyed before the folder goes, and the counts then show that it
  // released every buffer and device it made.
  void TearDown() override {
    sound_.reset();
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
    EXPECT_EQ(platform::headless::LiveSoundBufferCount(), 0);
    EXPECT_EQ(platform::headless::LiveAudioDeviceCount(), 0);
    platform::headless::ResetAudio();
  }

  void WriteResource(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(folder_ / (name + ".wav"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }

  // Each test names its own resource folder, so cached images never mix.
  CSound* Start(int32_t enabled = 1) {
    // Building the CSound does the whole start-up: device, cooperative level, effect loading and
    // the primary buffer.
    sound_ = std::make_unique<CSound>(platform::WindowHandle{1}, enabled);
    return sound_.get();
  }

  // Starting at 1 lets a buffer whose volume or pan was never read out differ from the expected 0.
  static int32_t VolumeOf(platform::SoundBuffer* b) {
    int32_t v = 1;
    b->GetVolume(&v);
    return v;
  }
  static int32_t PanOf(platform::SoundBuffer* b) {
    int32_t v = 1;
    b->GetPan(&v);
    return v;
  }
  int32_t DuplicatesInUse() const {
    int32_t n = 0;
    for (platform::SoundBuffer* d : sound_->duplicates) n += d != nullptr;
    return n;
  }

  std::filesystem::path folder_;
  std::filesystem::path previous_;
  std::unique_ptr<CSound> sound_;
};

TEST_F(SoundEffectsTest, StartLoadsTheEffectsAndPlaysThePrimaryBuffer) {
  WriteResource("JUMP", JumpWave());
  platform::DiagnosticsCapture capture;
  CSound* s = Start();
  EXPECT_EQ(capture.Text(), "Sound effect JUMP in software\n");
  ASSERT_NE(s->direct_sound, nullptr);
  ASSERT_NE(s->effects[kEffectJump], nullptr);
  EXPECT_EQ(platform::headless::LiveSoundBufferCount(), 1) << "the primary buffer was let go";
  EXPECT_EQ(s->PlayEffect(kEffectJump, 0, 0), 1);
  platform::headless::AdvanceAudio(3);
  const auto& out = platform::headless::AudioOutput();
  // The ramp's first byte is 1; as unsigned 8-bit it is centred on 128 and scaled by 256, giving
  // (1 - 128) * 256 = -32512, and index 4 holds the third frame's value, 3, at two values per
  // frame.
  EXPECT_EQ(out[0], (1 - 128) * 256);
  EXPECT_EQ(out[4], (3 - 128) * 256);
  EXPECT_EQ(s->StopEffect(kEffectJump), 1);
  // 1 is not a loaded effect, so there is nothing to stop.
  EXPECT_EQ(s->StopEffect(1), 0);
}

TEST_F(SoundEffectsTest, StartUpFailuresLeaveTheClientSilent) {
  struct Case {
    const char* what;
    int32_t enabled;
    bool resource;
    AudioOp fault;
    const char* trace;
    bool device;
  };
  // kCount in a case means no fault is injected; the device column tells whether the device
  // survives the failure.
  const Case cases[] = {
      {"disabled", 0, true, AudioOp::kCount, "CSound: Sound is disabled.\n", false},
      {"no device", 1, true, AudioOp::kCreateDevice, "DirectSoundCreate FAILED\n", false},
      {"no cooperative level", 1, true, AudioOp::kSetCooperativeLevel,
       "SetCooperativeLevel FAILED\n", false},
      {"no resource", 1, false, AudioOp::kCount, "cant load sound effect JUMP\n", true},
      {"no primary buffer", 1, true, AudioOp::kCreateBuffer,
       "cant load sound effect JUMP\nUnable to create Primary sound buffer\n", true},
      {"primary buffer will not play", 1, true, AudioOp::kPlay,
       "Sound effect JUMP in software\nUnable to play Primary sound buffer\n", true},
  };
  for (const Case& c : cases) {
    // The wave is removed first so a case without a resource does not see the one written by the
    // case before it.
    std::filesystem::remove(folder_ / "JUMP.wav");
    if (c.resource) WriteResource("JUMP", JumpWave());
    if (c.fault != AudioOp::kCount)
      platform::headless::InjectAudioFault(c.fault, platform::kAudioFailed, 2);
    platform::DiagnosticsCapture capture;
    CSound* s = Start(c.enabled);
    // Faults are cleared straight after start-up so that none reaches the next case or the
    // teardown.
    platform::headless::ClearAudioFaults();
    EXPECT_EQ(capture.Text(), c.trace) << c.what;
    EXPECT_EQ(s->direct_sound != nullptr, c.device) << c.what;
    EXPECT_EQ(s->enabled, c.enabled) << c.what;
    if (s->effects[0] == nullptr) {
      EXPECT_EQ(s->PlayEffect(kEffectJump, 0, 0), 0) << c.what;
    }
    // Destroying the object inside each case shows that every failure path still releases the
    // device.
    sound_.reset();
    EXPECT_EQ(platform::headless::LiveAudioDeviceCount(), 0) << c.what;
  }
}

TEST_F(SoundEffectsTest, OverlappingPlaysUseTheHighestFreeDuplicate) {
  WriteResource("JUMP", JumpWave());
  CSound* s = Start();
  // The first play takes the effect's own buffer, the second takes duplicate slot 14, and the next
  // fourteen fill slots 13 down to 0, which makes 15 duplicates and 16 playing buffers in all.
  ASSERT_EQ(s->PlayEffect(kEffectJump, 0, 0), 1);
  EXPECT_EQ(DuplicatesInUse(), 0) << "the first play is the effect's own buffer";
  ASSERT_EQ(s->PlayEffect(kEffectJump, 0, 0), 1);
  EXPECT_NE(s->duplicates[14], nullptr);
  for (int i = 0; i < 14; ++i) ASSERT_EQ(s->PlayEffect(kEffectJump, 0, 0), 1);
  EXPECT_EQ(DuplicatesInUse(), 15);
  EXPECT_EQ(platform::headless::PlayingSoundBufferCount(), 16);

  // Equal volumes never steal.
  platform::DiagnosticsCapture capture;
  // With every duplicate at volume 0 no slot is taken, and the refusal is silent.
  EXPECT_EQ(s->PlayEffect(kEffectJump, 0, 0), 0);
  EXPECT_EQ(capture.Text(), "");

  // A play 5 dB louder than the quietest duplicate takes its slot.
  DuplicateVolumes[3] = -600;
  // Slot 3 now reads -600 against the new play's 0, more than the 5 dB margin, so that slot is
  // stopped and reused and its recorded volume becomes 0.
  EXPECT_EQ(s->PlayEffect(kEffectJump, 0, 0), 1);
  EXPECT_EQ(capture.Text(), "Duplicate sound, volume -600 stopped for new sound, volume 0 \n");
  EXPECT_EQ(DuplicateVolumes[3], 0);

  // Finished duplicates are let go at the next request.
  platform::headless::AdvanceAudio(500);
  EXPECT_EQ(platform::headless::PlayingSoundBufferCount(), 0);
  ASSERT_EQ(s->PlayEffect(kEffectJump, 0, 0), 1);
  EXPECT_EQ(DuplicatesInUse(), 0);
  EXPECT_EQ(DuplicateVolumes[0], kFreedDuplicateVolume);
  EXPECT_EQ(DuplicateVolumes[14], kFreedDuplicateVolume);
}

TEST_F(SoundEffectsTest, PositionalPlaysFallWithDistanceAndPanWithTheAngle) {
  WriteResource("JUMP", JumpWave());
  CSound* s = Start();
  struct Case {
    int16_t distance, angle;
    int32_t result, volume, pan;
  };
  // From 6 to 150 the volume is (5 - distance) * 18, so 150 gives -2610 and 6 gives -18; 5 or
  // nearer plays at 0, and 151 does not play at all; an angle of 90 pans to -1000, -90 to 1000 and
  // 30 to -499.
  const Case cases[] = {
      {151, 0, 0, 0, 0},    {150, 0, 1, (5 - 150) * 18, 0}, {6, 0, 1, -18, 0},   {5, 0, 1, 0, 0},
      {0, 90, 1, 0, -1000}, {0, -90, 1, 0, 1000},           {0, 30, 1, 0, -499},
  };
  for (const Case& c : cases) {
    platform::SoundBuffer* own = s->effects[kEffectJump];
    // Stopping the own buffer makes every case play on it rather than on a duplicate.
    own->Stop();
    EXPECT_EQ(
        s->PlayEffect(static_cast<int16_t>(kEffectPositional | kEffectJump), c.distance, c.angle),
        c.result)
        << c.distance << " " << c.angle;
    if (c.result == 0) {
      EXPECT_EQ(platform::headless::PlayingSoundBufferCount(), 0);
      continue;
    }
    EXPECT_EQ(VolumeOf(own), c.volume) << c.distance;
    EXPECT_EQ(PanOf(own), c.pan) << c.angle;
  }

  platform::DiagnosticsCapture capture;
  EXPECT_EQ(s->PlayEffect(0x0001, 0, 0), 0);
  // The effect number is reported in decimal, so 0x0102 appears as 258.
  EXPECT_EQ(s->PlayEffect(0x0102, 0, 0), 0);
  EXPECT_EQ(capture.Text(),
            "Unexpected sound effect 1 received!\nUnexpected sound effect 258 received!\n");
}

TEST_F(SoundEffectsTest, ALostBufferIsRestoredRefilledAndPlayedAgain) {
  WriteResource("JUMP", JumpWave());
  CSound* s = Start();
  // Losing every buffer makes the next play restore the effect's buffer, write its samples again
  // and then play it.
  platform::headless::LoseAllSoundBuffers();
  platform::DiagnosticsCapture capture;
  ASSERT_EQ(s->PlayEffect(kEffectJump, 0, 0), 1);
  EXPECT_EQ(capture.Text(), "** JUMP needs restored\n** JUMP has been restored\n");
  platform::headless::AdvanceAudio(1);
  EXPECT_EQ(platform::headless::AudioOutput()[0], (1 - 128) * 256) << "the samples are back";

  // A restore that fails counts as failure.
  platform::headless::LoseAllSoundBuffers();
  platform::headless::InjectAudioFault(AudioOp::kRestore, platform::kAudioFailed);
  EXPECT_EQ(s->PlayEffect(kEffectJump, 0, 0), 0);
}

TEST_F(SoundEffectsTest, ParseWaveDataFindsTheChunksInsideTheImage) {
  auto wave = [](auto change) {
    vxe::testing::WaveSpec spec;
    spec.data = vxe::testing::RampBytes(9);
    change(spec);
    return vxe::testing::BuildWave(spec);
  };
  // An odd 3-byte chunk takes 8 header bytes, 3 data bytes and 1 pad byte, moving the data from 44
  // to 56; a 14-byte format chunk moves it back by 2 to 42, and a 13-byte one is refused.
  std::vector<uint8_t> oddFirst = wave([](vxe::testing::WaveSpec& s) {
    s.extraChunks = {{"junk", {1, 2, 3}}};
  });
  std::vector<uint8_t> overlong = wave([](vxe::testing::WaveSpec&) {});
  // Byte 40 is the low byte of the data chunk's size in the plain layout, and 200 is far more than
  // the 9 bytes that follow.
  overlong[40] = 200;  // the data chunk claims more than the image holds
  std::vector<uint8_t> notWave = wave([](vxe::testing::WaveSpec&) {});
  // Byte 8 begins the form type, so the image no longer reads as WAVE.
  notWave[8] = 'X';
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
    int32_t result;
    uint32_t dataAt;
  };
  const Case cases[] = {
      {"plain", wave([](vxe::testing::WaveSpec&) {}), 1, 44},
      {"odd chunk and its pad byte", oddFirst, 1, 56},
      {"14-byte format", wave([](vxe::testing::WaveSpec& s) { s.formatChunkSize = 14; }), 1, 42},
      {"13-byte format", wave([](vxe::testing::WaveSpec& s) { s.formatChunkSize = 13; }), 0, 0},
      {"chunk past the image", overlong, 0, 0},
      {"not WAVE", notWave, 0, 0},
      {"too short", {'R', 'I', 'F', 'F'}, 0, 0},
  };
  for (const Case& c : cases) {
    platform::WaveFormat format{};
    format.channels = 7;
    // The outputs start with junk values so the checks can see that they are overwritten on
    // success and cleared on failure.
    const uint8_t* data = reinterpret_cast<const uint8_t*>(1);
    uint32_t size = 99;
    EXPECT_EQ(
        ParseWaveData(c.image.data(), static_cast<uint32_t>(c.image.size()), &format, &data, &size),
        c.result)
        << c.what;
    if (c.result == 1) {
      EXPECT_EQ(data, c.image.data() + c.dataAt) << c.what;
      EXPECT_EQ(size, 9u) << c.what;
      EXPECT_EQ(format.channels, 1) << c.what;
    } else {
      EXPECT_EQ(data, nullptr) << c.what << ": outputs are cleared";
      EXPECT_EQ(size, 0u) << c.what;
    }
  }
  // Only the data asked for: the format chunk is not needed.
  const uint8_t* data = nullptr;
  // A 13-byte format chunk fails a full parse, but with no format asked for it is never checked,
  // and the data alone is found.
  std::vector<uint8_t> short13 = wave([](vxe::testing::WaveSpec& s) { s.formatChunkSize = 13; });
  EXPECT_EQ(
      ParseWaveData(short13.data(), static_cast<uint32_t>(short13.size()), nullptr, &data, nullptr),
      1);
}

TEST_F(SoundEffectsTest, PoolsPlayTheirBuffersInTurn) {
  WriteResource("POP", JumpWave(50));
  platform::AudioDevice* device = nullptr;
  ASSERT_EQ(platform::AudioDevice::Create(&device), platform::kAudioOk);
  EXPECT_EQ(CreateSoundPool(device, "NONE", 2), nullptr);
  // A count of 0 still makes one buffer.
  SoundPool* single = CreateSoundPool(device, "POP", 0);
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(single->count, 1);
  EXPECT_EQ(PlaySoundPool(single, platform::kPlayLooping), 1);
  EXPECT_EQ(PlaySoundPool(single, 0), 0) << "its one buffer is busy";
  SoundPool* pool = CreateSoundPool(device, "POP", 3);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(PlaySoundPool(pool, platform::kPlayLooping), 0);
  // The four plays take buffers 0, 1 and 2 in turn and then wrap back to 0.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(PlaySoundPool(pool, 0), 1);
  EXPECT_EQ(pool->current, 0) << "the fourth play took the first buffer again";
  // The single pool's looping buffer and the pool's three buffers are all still playing.
  EXPECT_EQ(platform::headless::PlayingSoundBufferCount(), 1 + 3);
  platform::headless::LoseAllSoundBuffers();
  EXPECT_EQ(PlaySoundPool(pool, 0), 1) << "a lost buffer is restored and refilled";
  EXPECT_EQ(StopSoundPool(pool), 1);
  DestroySoundPool(pool);
  DestroySoundPool(single);
  // A null pool is accepted and nothing is done.
  DestroySoundPool(nullptr);
  device->Release();
}

}  // namespace
}  // namespace client

#ifdef VXE_ASSET_DIR
namespace client {
namespace {

// The jump sound the build generates is a short mono wave the effects can load.
TEST(JumpSoundAsset, IsAShortMonoWave) {
  platform::WaveFormat format{};
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(FindWaveResource(VXE_ASSET_DIR, "JUMP", &format, &data, &size), 1);
  EXPECT_EQ(format.formatTag, platform::kWaveFormatPcm);
  EXPECT_EQ(format.channels, 1);
  EXPECT_EQ(format.bitsPerSample, 8);
  EXPECT_GT(size, 0u);
  // At average bytes per second, a size no greater than that rate means the sound lasts at most
  // one second.
  EXPECT_LE(size, format.averageBytesPerSecond) << "at most a second";
}

}  // namespace
}  // namespace client
#endif
