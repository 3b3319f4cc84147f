// The sound manager: attenuation and fade curves, which sounds win the
// channels, fading out a loser, late starts, streaming refills, temporary
// expiry, and resizing the channel table.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/orientation.h"
#include "engine/scene/region_query.h"
#include "tests/scene/sound_fixture.h"

namespace vxe {
namespace {

using testing::SoundWorldTest;

// The attenuation is about 1000 times log10 of the volume, in hundredths of a decibel: 0.5 gives
// -301 and 0.0625 gives -1204. A volume of 1 or more clamps to 0, and a tiny, zero or negative
// volume clamps to -10000.
TEST(SoundCurves, VolumeToAttenuation) {
  const std::pair<float, int32_t> cases[] = {
      {2.0f, 0},      {1.0f, 0},        {0.5f, -301},   {0.1f, -1000},   {0.0625f, -1204},
      {0.01f, -2000}, {1e-11f, -10000}, {0.0f, -10000}, {-1.0f, -10000},
  };
  for (auto [volume, expected] : cases)
    EXPECT_EQ(_vxeVolumeToAttenuation(volume), expected) << volume;
}

// The curve is 10 raised to -5 times elapsed over length. For example, 200 of 1000 gives 10^-1 =
// 0.1, 100 of 1000 gives 10^-0.5 ≈ 0.31623, and the full length reaches the 0.00001 floor. A zero
// length goes straight to the floor.
TEST(SoundCurves, FadeCurve) {
  const std::tuple<uint32_t, uint32_t, float> cases[] = {
      {0, 1000, 1.0f},        {200, 1000, 0.1f}, {100, 1000, 0.31623f},
      {1000, 1000, 0.00001f}, {5, 0, 0.00001f},
  };
  for (auto [a, b, expected] : cases)
    EXPECT_NEAR(_vxeFadeCurve(a, b), expected, 1e-6) << a << "/" << b;
}

// Drives the manager with one listener at (2, 5, 5) in the first room. The listener hears 100
// units at full gain and belongs to no actor.
class SoundManagerTest : public SoundWorldTest {
 protected:
  void SetUp() override {
    SoundWorldTest::SetUp();
    listener_.location = Location{2, 5, 5, 0, 0, 0, 0};
    listener_.hearingRange = 100;
    listener_.gain = 1;
    listener_.ownActor = -1;
  }

  // The world time is set before each update because the cases below measure late starts, fades,
  // fade-outs and expiry against it.
  void Update(uint32_t now) {
    SetWorldTime(world_, now);
    SoundListener* list[] = {&listener_};
    ASSERT_EQ(UpdateWorldSounds(world_, 1, list), 0);
  }

  void MoveListener(float x, float y, float z) {
    listener_.location.x = x;
    listener_.location.y = y;
    listener_.location.z = z;
    // Passes the address of x, so the lookup reads the coordinates from there. The region index is
    // found again on every move so that it matches the new point.
    listener_.location.regionIndex = FindRegionIndex(world_, &listener_.location.x);
  }

  SoundManager* Manager() { return world_->soundManager; }

  // Starts at 1 so that an instance without a channel yields a value no attenuation can take,
  // since attenuations lie between -10000 and 0.
  int32_t DryVolume(const SoundInstance* s) {
    int32_t v = 1;
    EXPECT_GE(s->channel, 0);
    if (s->channel >= 0) Manager()->channels[s->channel].dry->GetVolume(&v);
    return v;
  }

  SoundListener listener_{};
};

TEST_F(SoundManagerTest, NearestSoundsWinAndPlayingOnesKeepTheirChannels) {
  ASSERT_EQ(SetSoundChannelCount(world_, 2), 0);
  ASSERT_EQ(SetSoundPriorityMode(world_, kSoundPriorityNearest), 0);
  SoundDefinition* d = Simple("s", kSoundLooping, 3);
  SoundInstance* near = CreateSound(world_, d, At(3, 5, 5), 0);  // distance 1
  SoundInstance* mid = CreateSound(world_, d, At(7, 5, 5), 0);   // 5
  SoundInstance* far = CreateSound(world_, d, At(12, 5, 5), 0);  // 10, in the joined room
  ASSERT_EQ(far->regionIndex, 1);
  // With two channels and nearest-first priority, the sounds at distances 1 and 5 take the
  // channels and the one at 10 waits.
  Update(10);
  EXPECT_GE(near->channel, 0);
  EXPECT_GE(mid->channel, 0);
  EXPECT_EQ(far->channel, -1);
  EXPECT_EQ(platform::headless::PlayingSoundBufferCount(), 2);
  EXPECT_EQ(IsSoundPlaying(world_, near), 1);
  // Counts the playing instances of the definition rather than answering yes or no.
  EXPECT_EQ(IsSoundDefinitionPlaying(d), 2);

  // Now the far one is nearest, but the playing ones keep their channels.
  MoveListener(12, 5, 2);
  Update(20);
  EXPECT_EQ(far->channel, -1);

  // An interruptible sound must win its place again; with the budget full
  // the loser stops at once.
  near->soundFlags |= kSoundInterrupt;
  mid->soundFlags |= kSoundInterrupt;
  // From (12, 5, 2) the distances are about 9.5 for near, 5.8 for mid and 3 for far. Far and mid
  // fill the two candidate places, so near, now interruptible, loses.
  Update(30);
  EXPECT_EQ(Manager()->candidateCount, 2u);
  EXPECT_EQ(near->channel, -1);
  EXPECT_GE(mid->channel, 0);
  EXPECT_GE(far->channel, 0);

  // With room in the budget a loser fades for one update (600 lower), then
  // stops unless it wins again.
  ASSERT_EQ(SetSoundChannelCount(world_, 3), 0);
  far->soundFlags |= kSoundInterrupt;
  listener_.hearingRange = 8;  // the far sound is out of hearing from the first room
  MoveListener(2, 5, 5);
  // Back at (2, 5, 5) the far sound is 10 away, past the hearing range of 8, so it loses. The
  // third channel leaves room, so it fades at -600 instead of stopping.
  Update(40);
  EXPECT_GE(near->channel, 0);
  ASSERT_GE(far->channel, 0);
  EXPECT_NE(far->soundFlags & kSoundFading, 0u);
  EXPECT_EQ(DryVolume(far), -600);
  EXPECT_EQ(platform::headless::PlayingSoundBufferCount(), 3);
  // At 50 the fading sound has not won again, so its channel is freed and the fading bit clears.
  Update(50);
  EXPECT_EQ(far->channel, -1);
  EXPECT_EQ(far->soundFlags & kSoundFading, 0u);
  EXPECT_EQ(platform::headless::PlayingSoundBufferCount(), 2);
}

TEST_F(SoundManagerTest, VoicesAndWetBuffersLimitTheCandidates) {
  // One voice, two instances in range: only the louder is a candidate.
  SoundDefinition* one = Simple("one", kSoundLooping | kSoundVolumeDampening, 1);
  SoundInstance* close = CreateSound(world_, one, At(3, 5, 5), 0);
  SoundInstance* away = CreateSound(world_, one, At(8, 5, 5), 0);
  // Both instances share one voice, so the one at distance 1 beats the one at 6 and is the only
  // candidate.
  Update(10);
  EXPECT_EQ(Manager()->candidateCount, 1u);
  EXPECT_GE(close->channel, 0);
  EXPECT_EQ(away->channel, -1);
  EXPECT_EQ(DryVolume(close), _vxeVolumeToAttenuation(0.25f)) << "dampened by (1 / (1 + 1))^2";

  // A sound with a wet wave needs two buffers: one channel never plays it.
  ASSERT_EQ(DeleteSound(world_, close), 0);
  ASSERT_EQ(DeleteSound(world_, away), 0);
  // One channel cannot hold the wet sound, which needs its dry and wet buffers at once.
  ASSERT_EQ(SetSoundChannelCount(world_, 1), 0);
  SoundDefinition* wet = Simple("wet", kSoundLooping, 1, Wave("wetwave", 300));
  SoundInstance* w = CreateSound(world_, wet, At(3, 5, 5), 0);
  Update(20);
  EXPECT_EQ(w->channel, -1);
  ASSERT_EQ(SetSoundChannelCount(world_, 2), 0);
  // With a second channel both buffers fit, and buffersInUse counts buffers rather than channels.
  Update(100);
  ASSERT_GE(w->channel, 0);
  const SoundChannel& c = Manager()->channels[w->channel];
  EXPECT_NE(c.wet, nullptr);
  EXPECT_EQ(platform::headless::PlayingSoundBufferCount(), 2);
  EXPECT_EQ(Manager()->buffersInUse, 2u);
}

TEST_F(SoundManagerTest, LateStartsPlayFromTheMatchingOffset) {
  // Sync sounds keep their start time: 100 ms late at 1,000 bytes a second
  // starts 100 bytes in, 600 lower for the first interval.
  SoundDefinition* d = Simple("s", kSoundSync);
  SoundInstance* late = CreateSound(world_, d, At(3, 5, 5), 100);
  SoundInstance* tooLate =
      CreateSound(world_, d, At(4, 5, 5), 0);  // 700 ms late, past its 500 bytes
  tooLate->endTime = kSoundNever;
  tooLate->destroyTime = kSoundNever;
  // At time 200 the late sound is 100 ms behind its start. The too-late one keeps never times, so
  // expiry does not remove it before the offset check.
  Update(200);
  ASSERT_GE(late->channel, 0);
  uint32_t play = 0;
  // The dry buffer's play cursor shows where playback began: byte 100.
  Manager()->channels[late->channel].dry->GetCurrentPosition(&play, nullptr);
  EXPECT_EQ(play, 100u);
  EXPECT_EQ(late->soundFlags & (kSoundStarted | kSoundVolumeRefresh),
            kSoundStarted | kSoundVolumeRefresh);
  EXPECT_EQ(DryVolume(late), -600);
  EXPECT_EQ(tooLate->channel, -1);
  EXPECT_EQ(tooLate->soundFlags & kSoundStarted, 0u);
  // The next update sets the volume again and clears the refresh bit.
  Update(210);
  // 0 is full volume, with no late-start offset left.
  EXPECT_EQ(DryVolume(late), 0);
  EXPECT_EQ(late->soundFlags & kSoundVolumeRefresh, 0u);
  // Without sync the start time becomes the time it gets its channel.
  SoundDefinition* plain = Simple("p");
  SoundInstance* fresh = CreateSound(world_, plain, At(5, 5, 5), 150);
  Update(220);
  // Without sync the requested start 150 is dropped and the channel's time of 220 is used.
  EXPECT_EQ(fresh->startTime, 220u);
}

TEST_F(SoundManagerTest, StreamingRefillsWhatPlayedAndStopsAfterSilence) {
  WaveDefinition* w = Wave("long", 5000);
  // Passing 10 where Simple passes 0 makes the definition stream. 10 ms at 1,000 bytes a second is
  // 10 bytes, so the buffer takes the 2,048-byte least.
  SoundDefinition* d = DefineSound(world_, "st", w, nullptr, 1, 1, 0, 1, 10, 0, 0, 0);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->dryBufferSize, 2048u);
  SoundInstance* s = CreateSound(world_, d, At(3, 5, 5), 0);
  s->endTime = kSoundNever;
  s->destroyTime = kSoundNever;
  Update(0);
  ASSERT_GE(s->channel, 0);
  SoundChannel& c = Manager()->channels[s->channel];
  EXPECT_EQ(c.dryStream.wave, w);
  EXPECT_EQ(w->openCount, 1u);
  // The first fill took a whole buffer from the wave, so the next read starts at wave byte 2,048.
  EXPECT_EQ(c.dryStream.readPosition, 2048u);

  platform::headless::AdvanceAudio(1000);  // 1,000 bytes played
  ASSERT_EQ(UpdateStreamingSounds(world_), 0);
  void *p1 = nullptr, *p2 = nullptr;
  uint32_t n1 = 0, n2 = 0;
  ASSERT_EQ(c.dry->Lock(0, 4, &p1, &n1, &p2, &n2, 0), platform::kAudioOk);
  // Byte 0 played first, so the refill wrote wave byte 2,048 there. The ramp starting at 1 makes
  // that value 1 + 2048 cut to 8 bits.
  EXPECT_EQ(static_cast<uint8_t*>(p1)[0], static_cast<uint8_t>(1 + 2048));
  c.dry->Unlock(p1, 0, p2, 0);
  EXPECT_EQ(c.dryStream.readPosition, 3048u);

  // Played once: after the data comes silence, and a whole buffer of it ends the sound.
  for (int i = 0; i < 10 && c.dryStream.wave != nullptr; ++i) {
    platform::headless::AdvanceAudio(1000);
    ASSERT_EQ(UpdateStreamingSounds(world_), 0);
  }
  EXPECT_EQ(c.dryStream.wave, nullptr);
  EXPECT_EQ(w->openCount, 0u);
  EXPECT_EQ(IsSoundPlaying(world_, s), 0);
  EXPECT_EQ(s->channel, -1);
}

TEST_F(SoundManagerTest, TemporarySoundsExpireThirtyTwoATickAtMostEveryInterval) {
  SoundDefinition* d = Simple("t", kSoundTemporary);
  // At (50, 50, 50) the sounds lie in no room, and all 40 are past their destroy time by 5000.
  for (int i = 0; i < 40; ++i) ASSERT_NE(CreateSound(world_, d, At(50, 50, 50), 0), nullptr);
  EXPECT_EQ(GetSoundTemporaryCount(world_), 40u);
  Update(5000);
  // One tick removes 32 of the 40, leaving 8.
  EXPECT_EQ(GetSoundTemporaryCount(world_), 8u);
  Update(5040);  // no tick yet
  EXPECT_EQ(GetSoundTemporaryCount(world_), 8u);
  // The second tick comes between 40 and 50 ms after the first and removes the last 8.
  Update(5050);
  EXPECT_EQ(GetSoundTemporaryCount(world_), 0u);
  EXPECT_EQ(GetItemListCount(world_, kSoundInstance), 1) << "only the default instance is left";
  EXPECT_EQ(d->header.count, 1);
}

TEST_F(SoundManagerTest, ImmediateSoundsPanByTheirAmountAndDirectionalPanFollowsTheListener) {
  SoundDefinition* imm = Simple("imm", kSoundLooping | kSoundImmediate);
  SoundInstance* i = CreateSound(world_, imm, nullptr, 0);
  // The pan is the amount times 10000, so 0.5 gives 5000.
  i->panningAmount = 0.5f;
  Update(10);
  ASSERT_GE(i->channel, 0);
  int32_t pan = 0;
  Manager()->channels[i->channel].dry->GetPan(&pan);
  EXPECT_EQ(pan, 5000);

  // Directional pan: straight ahead 0, to the first side -10000, to the
  // other side 10000.
  ActorInstance frame{};
  // The listener's frame gives its forward row first and a side row second. Placing each sound one
  // unit along these rows sets the expected pans.
  _vxeComputeOrientation(&frame, 1.0f, &listener_.location);
  const float* along = frame.rotation;
  const float* across = frame.rotation + 3;
  SoundDefinition* d = Simple("dir", kSoundLooping | kSoundPanning, 3);
  struct Case {
    const char* what;
    float dx, dy, dz;
    int32_t pan;
  };
  const Case cases[] = {
      {"ahead", along[0], along[1], along[2], 0},
      {"one side", across[0], across[1], across[2], platform::kPanLeft},
      {"other side", -across[0], -across[1], -across[2], platform::kPanRight},
  };
  for (const Case& c : cases) {
    const auto& at = listener_.location;
    SoundInstance* s = CreateSound(world_, d, At(at.x + c.dx, at.y + c.dy, at.z + c.dz), 0);
    Update(20);
    ASSERT_GE(s->channel, 0) << c.what;
    Manager()->channels[s->channel].dry->GetPan(&pan);
    EXPECT_EQ(pan, c.pan) << c.what;
    // Each sound is deleted after its check, so every case competes for a channel on its own.
    DeleteSound(world_, s);
  }
}

TEST_F(SoundManagerTest, FadesAndMasterVolume) {
  // A fade of zero length is refused.
  EXPECT_EQ(StartSoundFade(world_, 0, 0), kErrGeneral);
  ASSERT_EQ(SetSoundMasterVolume(world_, 0.8f), 0);
  EXPECT_EQ(SetSoundMasterVolume(world_, 1.5f), kErrGeneral);
  SetWorldTime(world_, 1000);
  ASSERT_EQ(StartSoundFade(world_, 0, 1000), 0);
  Update(1200);
  // 200 ms into a 1000 ms fade-out, the volume is the 0.8 target times the curve's 0.1.
  EXPECT_NEAR(Manager()->masterVolume, 0.08f, 1e-6);
  EXPECT_FLOAT_EQ(GetSoundMasterVolume(world_), 0.8f) << "the fade's target";
  Update(3000);
  // Past the end, the curve holds its floor: 0.8 times 0.00001.
  EXPECT_NEAR(Manager()->masterVolume, 0.000008f, 1e-9);
  ASSERT_EQ(StartSoundFade(world_, 1, 1000), 0);
  // A fade-in measures from the time left, so 200 of 1000 ms remaining gives a curve of 0.1.
  Update(3800);
  EXPECT_NEAR(Manager()->masterVolume, 0.8f * 0.1f, 1e-6) << "200 ms left of a fade in";
  Update(4000);
  EXPECT_FLOAT_EQ(Manager()->masterVolume, 0.8f);
  EXPECT_EQ(Manager()->fadeMode, 0);
  ASSERT_EQ(StartSoundFade(world_, 0, 1000), 0);
  // Stopping a fade restores the target volume at once.
  ASSERT_EQ(StopSoundFade(world_), 0);
  EXPECT_FLOAT_EQ(Manager()->masterVolume, 0.8f);
}

TEST_F(SoundManagerTest, FewerChannelsStopTheLastAndRenumberTheRest) {
  SoundDefinition* d = Simple("s", kSoundLooping, 4);
  SoundInstance* s[4];
  for (int i = 0; i < 4; ++i) s[i] = CreateSound(world_, d, At(3.0f + i, 5, 5), 0);
  Update(10);
  for (SoundInstance* x : s) ASSERT_GE(x->channel, 0);
  // The four sounds sit at distances 1 to 4. Shrinking to two channels keeps two of them on
  // channels 0 and 1, and each channel's instance field holds the kept sound's list index.
  ASSERT_EQ(SetSoundChannelCount(world_, 2), 0);
  EXPECT_EQ(GetSoundChannelCount(world_), 2u);
  int kept = 0;
  for (SoundInstance* x : s) {
    if (x->channel >= 0) {
      EXPECT_LT(x->channel, 2);
      EXPECT_EQ(Manager()->channels[x->channel].instance, x->header.listIndex);
      ++kept;
    }
  }
  EXPECT_EQ(kept, 2);
  EXPECT_EQ(platform::headless::PlayingSoundBufferCount(), 2);
  // Zero channels removes the manager. Afterwards the priority mode reads as loudest, the update
  // interval cannot be set, and an update succeeds without doing anything.
  ASSERT_EQ(SetSoundChannelCount(world_, 0), 0);
  EXPECT_EQ(world_->soundManager, nullptr);
  EXPECT_EQ(platform::headless::PlayingSoundBufferCount(), 0);
  for (SoundInstance* x : s) EXPECT_EQ(x->channel, -1);
  EXPECT_EQ(GetSoundPriorityMode(world_), kSoundPriorityLoudest);
  EXPECT_EQ(SetSoundUpdateInterval(world_, 10), kErrGeneral);
  EXPECT_EQ(UpdateWorldSounds(world_, 0, nullptr), 0);
}

TEST_F(SoundManagerTest, WorldsShareOneDevice) {
  // A second world with 4 channels reuses the one device instead of opening another.
  World* other = CreateWorld(nullptr, 4, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(platform::headless::LiveAudioDeviceCount(), 1);
  DestroyWorld(other);
  // Destroying the second world leaves the device in place for world_'s manager.
  EXPECT_NE(_vxeGetSoundDevice(), nullptr);
  platform::headless::InjectAudioFault(platform::headless::AudioOp::kSetCooperativeLevel,
                                       platform::kAudioFailed);
  // Once world_'s manager is gone, the next world must set up the device again. The injected
  // cooperative-level fault makes that fail, leaving no live device for TearDown's check.
  ASSERT_EQ(SetSoundChannelCount(world_, 0), 0);
  EXPECT_EQ(CreateWorld(nullptr, 4, nullptr), nullptr) << "the device cannot be set up";
  EXPECT_EQ(platform::headless::LiveAudioDeviceCount(), 0);
}

}  // namespace
}  // namespace vxe
