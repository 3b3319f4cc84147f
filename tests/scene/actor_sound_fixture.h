// Actors that carry sounds: the actor fixture's two rooms with a sound
// manager on the headless audio output and one short wave to sound.
#pragma once

#include <memory>
#include <vector>

#include "engine/scene/sound.h"
#include "engine/scene/sound_manager.h"
#include "engine/scene/wave.h"
#include "platform/audio_headless.h"
#include "tests/scene/actor_fixture.h"
#include "tests/support/archive_writer.h"
#include "tests/support/wave_writer.h"

namespace vxe::testing {

class ActorSoundTest : public ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    platform::headless::ResetAudio();
    platform::headless::SetAudioOutputRate(1000);
    ASSERT_EQ(SetSoundChannelCount(world_, 4), 0);
    WaveSpec spec;
    spec.rate = 1000;
    spec.data = RampBytes(500);
    wave_ = std::make_unique<ScratchFile>(BuildWave(spec), ".wav");
    WaveDefinition* wave = DefineWave(world_, "step.wav", wave_->path(), nullptr);
    ASSERT_NE(wave, nullptr);
    steps_ = DefineSound(world_, "steps", wave, nullptr, 2, 1.0f, 0.0f, 1.0f, 0, 0, 0, 0);
    ASSERT_NE(steps_, nullptr);
  }
  void TearDown() override {
    ActorTest::TearDown();  // the world takes every sound and buffer with it
    EXPECT_EQ(platform::headless::LiveSoundBufferCount(), 0);
    platform::headless::ResetAudio();
  }

  // A positional instance of "steps" at (x, y, z).
  SoundInstance* Sound(float x, float y, float z) {
    const float at[3] = {x, y, z};
    return CreateSound(world_, steps_, at, 0);
  }
  SoundInstance* Immediate() { return CreateSound(world_, steps_, nullptr, 0); }

  std::vector<SoundInstance*> SoundsIn(int32_t region) {
    RegionDynamicInfo* dynamic = Dynamic(region);
    std::vector<SoundInstance*> out;
    for (int32_t i = 0; i < dynamic->soundCount; ++i) out.push_back(dynamic->sounds[i]);
    return out;
  }

  std::unique_ptr<ScratchFile> wave_;
  SoundDefinition* steps_ = nullptr;
};

}  // namespace vxe::testing
