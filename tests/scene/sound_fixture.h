// A two-room world with a sound manager on the headless audio output, and
// wave files made on the spot.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/math_tables.h"
#include "engine/core/world.h"
#include "engine/scene/sound.h"
#include "engine/scene/sound_manager.h"
#include "engine/scene/wave.h"
#include "platform/audio_headless.h"
#include "tests/support/archive_writer.h"
#include "tests/support/test_world.h"
#include "tests/support/wave_writer.h"

namespace vxe::testing {

class SoundWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless::ResetAudio();
    platform::headless::SetAudioOutputRate(1000);
    world_ = BuildTwoRoomWorld();
    ASSERT_NE(world_, nullptr);
    ASSERT_EQ(SetSoundChannelCount(world_, Channels()), 0);
  }
  void TearDown() override {
    DestroyWorld(world_);
    EXPECT_EQ(platform::headless::LiveSoundBufferCount(), 0);
    EXPECT_EQ(platform::headless::LiveAudioDeviceCount(), 0);
    platform::headless::ResetAudio();
  }

  virtual uint32_t Channels() const { return 8; }

  // A mono wave file of `bytes` samples at `rate` (8 bits: rate bytes a
  // second), defined in the world under `tag`.
  WaveDefinition* Wave(const char* tag, uint32_t bytes, uint32_t rate = 1000, uint16_t channels = 1,
                       uint16_t bits = 8, uint8_t first = 1) {
    WaveSpec spec;
    spec.rate = rate;
    spec.channels = channels;
    spec.bits = bits;
    spec.data = RampBytes(bytes, first);
    files_.push_back(std::make_unique<ScratchFile>(BuildWave(spec), ".wav"));
    return DefineWave(world_, tag, files_.back()->path(), nullptr);
  }

  // A definition with one voice of a 500 ms wave (1000 bytes a second).
  SoundDefinition* Simple(const char* tag, uint32_t flags = 0, uint32_t voices = 1,
                          WaveDefinition* wet = nullptr) {
    WaveDefinition* dry = Wave((std::string(tag) + ".dry").c_str(), 500);
    return DefineSound(world_, tag, dry, wet, voices, 1.0f, 0.0f, 1.0f, 0, flags, 0, 0);
  }

  static const float* At(float x, float y, float z) {
    static float p[3];
    p[0] = x;
    p[1] = y;
    p[2] = z;
    return p;
  }

  // The sound list of a region, in order.
  std::vector<SoundInstance*> RegionSounds(int32_t region) const {
    std::vector<SoundInstance*> out;
    Region* r = GetRegion(world_, region);
    auto* dynamic = static_cast<RegionDynamicInfo*>(r->dynamic);
    for (int32_t i = 0; i < dynamic->soundCount; ++i) out.push_back(dynamic->sounds[i]);
    return out;
  }

  World* world_ = nullptr;
  std::vector<std::unique_ptr<ScratchFile>> files_;
};

}  // namespace vxe::testing
