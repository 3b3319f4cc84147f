// Sound definitions and instances: buffers made from waves, default and
// absolute times, region and manager lists, setters and their refusals.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/dictionary.h"
#include "engine/core/memory.h"
#include "engine/scene/actor.h"
#include "engine/scene/region_query.h"
#include "tests/scene/sound_fixture.h"

namespace vxe {
namespace {

using platform::headless::AudioOp;
using testing::SoundWorldTest;

class SoundTest : public SoundWorldTest {};

// The bytes a buffer holds now.
std::vector<uint8_t> BufferBytes(platform::SoundBuffer* b) {
  // Locks the whole buffer, so all its bytes come back in the first region. The buffer is then
  // unlocked with no bytes written back.
  void *p1 = nullptr, *p2 = nullptr;
  uint32_t n1 = 0, n2 = 0;
  EXPECT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, platform::kLockEntireBuffer), platform::kAudioOk);
  auto* bytes = static_cast<uint8_t*>(p1);
  std::vector<uint8_t> out(bytes, bytes + n1);
  b->Unlock(p1, 0, p2, 0);
  return out;
}

// Relative times become absolute on creation by adding the start time: given 100 and 300, an
// instance made at 1000 gets 1100 and 1300. A zero end on a one-shot sound takes the default 250.
// A zero destroy follows the end by 1000, or stays never when the end is never, as happens with
// looping.
TEST_F(SoundTest, DefaultTimesAndAbsoluteTimesOfInstances) {
  struct Case {
    const char* what;
    uint32_t flags, end, destroy;
    uint32_t defaultEnd, defaultDestroy;
    uint32_t createdEnd, createdDestroy;  // created at 1,000
  };
  const Case cases[] = {
      {"once, defaults", 0, 0, 0, 250, 1250, 1250, 2250},
      {"looping, defaults", kSoundLooping, 0, 0, kSoundNever, kSoundNever, kSoundNever,
       kSoundNever},
      {"once, end never", 0, kSoundNever, 0, kSoundNever, kSoundNever, kSoundNever, kSoundNever},
      {"given times", 0, 100, 300, 100, 300, 1100, 1300},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string tag = "s" + std::to_string(n++);
    WaveDefinition* dry = Wave((tag + "w").c_str(), 500);
    SoundDefinition* d = DefineSound(world_, tag.c_str(), dry, nullptr, 1, 1.0f, 0.0f, 1.0f, 0,
                                     c.flags, c.end, c.destroy);
    ASSERT_NE(d, nullptr) << c.what;
    SoundInstance* model = d->defaultInstance;
    EXPECT_EQ(model->endTime, c.defaultEnd) << c.what;
    EXPECT_EQ(model->destroyTime, c.defaultDestroy) << c.what;
    EXPECT_EQ(model->channel, -1);
    EXPECT_EQ(model->owningActor, -1);
    SoundInstance* s = CreateSound(world_, d, At(5, 5, 5), 1000);
    ASSERT_NE(s, nullptr) << c.what;
    EXPECT_EQ(s->startTime, 1000u);
    EXPECT_EQ(s->endTime, c.createdEnd) << c.what;
    EXPECT_EQ(s->destroyTime, c.createdDestroy) << c.what;
    // The definition counts its default instance plus the created one. The wave counts the
    // definition once.
    EXPECT_EQ(d->header.count, 2);
    EXPECT_EQ(dry->header.count, 1);
  }
}

TEST_F(SoundTest, DefinitionRefusals) {
  WaveDefinition* mono = Wave("mono", 100);
  WaveDefinition* stereo = Wave("stereo", 100, 1000, 2);
  WaveDefinition* wet = Wave("wet", 100);
  WaveDefinition* broken = DefineWave(world_, "broken", "/nonexistent.wav", nullptr);
  struct Case {
    const char* what;
    WaveDefinition* dry;
    WaveDefinition* wet;
    uint32_t voices;
    uint32_t flags;
    bool made;
  };
  // Immediate sounds may not pan, reverb needs a wet wave, and the voice count must lie between 1
  // and kMaxSoundVoices. A stereo wave is accepted only for an immediate sound.
  const Case cases[] = {
      {"immediate with panning", mono, nullptr, 1, kSoundImmediate | kSoundPanning, false},
      {"reverb without a wet wave", mono, nullptr, 1, kSoundReverb, false},
      {"no voices", mono, nullptr, 0, 0, false},
      {"too many voices", mono, nullptr, kMaxSoundVoices + 1, 0, false},
      {"no dry wave", nullptr, nullptr, 1, 0, false},
      {"unreadable dry wave", broken, nullptr, 1, 0, false},
      {"stereo positional", stereo, nullptr, 1, 0, false},
      {"stereo immediate", stereo, nullptr, 1, kSoundImmediate, true},
      {"reverb with a wet wave", mono, wet, 2, kSoundReverb, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string tag = "d" + std::to_string(n++);
    SoundDefinition* d =
        DefineSound(world_, tag.c_str(), c.dry, c.wet, c.voices, 1, 0, 1, 0, c.flags, 0, 0);
    EXPECT_EQ(d != nullptr, c.made) << c.what;
  }
  // Only the reverb case used mono and was made, so mono's count is 1.
  EXPECT_EQ(mono->header.count, 1) << "only the definition made counts";
  EXPECT_EQ(stereo->header.count, 1);
  // A refusal holds even for an existing tag; a matching tag returns the object.
  EXPECT_EQ(DefineSound(world_, "d8", mono, nullptr, 0, 1, 0, 1, 0, 0, 0, 0), nullptr);
  SoundDefinition* existing = static_cast<SoundDefinition*>(FindEntryInDictionary(world_, "d8"));
  EXPECT_EQ(DefineSound(world_, "d8", mono, nullptr, 1, 1, 0, 1, 0, 0, 0, 0), existing);
  EXPECT_EQ(DefineSound(world_, "mono", mono, nullptr, 1, 1, 0, 1, 0, 0, 0, 0), nullptr)
      << "tag of a wave";

  // Without a sound manager anywhere there is no device to make buffers.
  ASSERT_EQ(SetSoundChannelCount(world_, 0), 0);
  EXPECT_EQ(_vxeGetSoundDevice(), nullptr);
  EXPECT_EQ(DefineSound(world_, "late", mono, nullptr, 1, 1, 0, 1, 0, 0, 0, 0), nullptr);
}

TEST_F(SoundTest, BuffersHoldTheSamplesAndVoicesShareThem) {
  WaveDefinition* dry = Wave("dry", 500, 1000, 1, 8, 7);
  WaveDefinition* wet = Wave("wet", 300, 1000, 1, 8, 9);
  // Three voices each get a dry and a wet buffer, six in all, and each voice's buffer holds the
  // same samples as the first.
  SoundDefinition* d = DefineSound(world_, "s", dry, wet, 3, 1, 0, 1, 0, kSoundReverb, 0, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->dryBufferSize, 500u);
  EXPECT_EQ(d->wetBufferSize, 300u);
  EXPECT_EQ(platform::headless::LiveSoundBufferCount(), 6);
  EXPECT_EQ(BufferBytes(d->dryBuffers[2]), testing::RampBytes(500, 7));
  EXPECT_EQ(BufferBytes(d->wetBuffers[1]), testing::RampBytes(300, 9));
  EXPECT_EQ(GetSoundDrySampleRate(d), 1000u);
  EXPECT_EQ(GetSoundWetSampleRate(d), 1000u);
  EXPECT_EQ(dry->header.count, 1);
  EXPECT_EQ(wet->header.count, 1);
  EXPECT_EQ(DeleteWave(world_, dry), kErrGeneral) << "in use";

  SoundInstance* s = CreateSound(world_, d, At(1, 1, 1), 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(DeleteSoundDefinition(world_, d), kErrGeneral) << "an instance exists";
  EXPECT_EQ(DeleteSound(world_, d->defaultInstance), kErrGeneral)
      << "the default goes with the definition";
  ASSERT_EQ(DeleteSound(world_, s), 0);
  // Once its last instance is gone, the definition is deleted with its default instance. Its
  // buffers are freed, its wave count drops and its dictionary entry goes.
  ASSERT_EQ(DeleteSoundDefinition(world_, d), 0);
  EXPECT_EQ(platform::headless::LiveSoundBufferCount(), 0);
  EXPECT_EQ(dry->header.count, 0);
  EXPECT_EQ(GetItemListCount(world_, kSoundInstance), 0);
  EXPECT_EQ(FindEntryInDictionary(world_, "s"), nullptr);
}

TEST_F(SoundTest, StreamingBufferSizeAndStaticSizesInWholeFrames) {
  // 11,025 bytes a second for 10 ms is 110 bytes: the least is 2,048.
  WaveDefinition* w = Wave("w", 5000, 11025);
  SoundDefinition* d = DefineSound(world_, "st", w, nullptr, 1, 1, 0, 1, 10, 0, 0, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->dryBufferSize, 2048u);
  EXPECT_NE(d->defaultInstance->soundFlags & kSoundStreaming, 0u);
  // A 16-bit wave whose data ends in half a frame keeps the whole frames.
  WaveDefinition* odd = Wave("odd", 101, 1000, 1, 16);
  // A 16-bit mono frame is 2 bytes, so 101 bytes hold 50 whole frames, which is 100 bytes.
  SoundDefinition* o = DefineSound(world_, "odd16", odd, nullptr, 1, 1, 0, 1, 0, 0, 0, 0);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->dryBufferSize, 100u);
}

TEST_F(SoundTest, FailuresWhileMakingBuffersLeaveNothingBehind) {
  struct Case {
    const char* what;
    AudioOp op;
    int32_t skip;
  };
  // A fault fires after skip successful calls of its operation. Three voices take one made buffer
  // and two duplicates, so skipping one duplicate fails voice 2. Skipping one create fails the wet
  // buffer, made after the dry one.
  const Case cases[] = {
      {"voice 0 cannot be made", AudioOp::kCreateBuffer, 0},
      {"voice 0 cannot be locked", AudioOp::kLock, 0},
      {"voice 2 cannot be duplicated", AudioOp::kDuplicateBuffer, 1},
      {"the wet buffer cannot be made", AudioOp::kCreateBuffer, 1},
  };
  WaveDefinition* dry = Wave("dry", 100);
  WaveDefinition* wet = Wave("wet", 100);
  for (const Case& c : cases) {
    platform::headless::InjectAudioFault(c.op, platform::kAudioFailed, 1, c.skip);
    EXPECT_EQ(DefineSound(world_, "s", dry, wet, 3, 1, 0, 1, 0, 0, 0, 0), nullptr) << c.what;
    // Faults are cleared before the checks so the next case starts clean. Every leftover checked
    // here would come from the refused definition.
    platform::headless::ClearAudioFaults();
    EXPECT_EQ(platform::headless::LiveSoundBufferCount(), 0) << c.what;
    EXPECT_EQ(GetItemListCount(world_, kSoundDefinition), 0) << c.what;
    EXPECT_EQ(GetItemListCount(world_, kSoundInstance), 0) << c.what;
    EXPECT_EQ(FindEntryInDictionary(world_, "s"), nullptr) << c.what;
    // The refused definition gives back its hold on the dry wave.
    EXPECT_EQ(dry->header.count, 0) << c.what;
  }
  // A buffer lost while it is filled is restored and filled once more.
  platform::headless::InjectAudioFault(AudioOp::kLock, platform::kAudioBufferLost);
  SoundDefinition* d = DefineSound(world_, "s", dry, nullptr, 1, 1, 0, 1, 0, 0, 0, 0);
  ASSERT_NE(d, nullptr);
  // Despite the lost buffer, the bytes match the ramp, so the refill after the restore took
  // effect.
  EXPECT_EQ(BufferBytes(d->dryBuffers[0]), testing::RampBytes(100, 1));
}

TEST_F(SoundTest, ImmediatePositionalAndTemporaryInstancesJoinTheirLists) {
  SoundDefinition* d = Simple("s", kSoundPanning | kSoundDoppler);
  SetWorldTime(world_, 777);
  // An immediate sound ignores the given start of 5 and starts at the world time, 777, ending 250
  // later.
  SoundInstance* immediate = CreateSound(world_, d, nullptr, 5);
  ASSERT_NE(immediate, nullptr);
  EXPECT_EQ(immediate->startTime, 777u);
  EXPECT_EQ(immediate->endTime, 777u + 250);
  // The panning and doppler flags of the definition are cleared for an immediate sound.
  EXPECT_EQ(immediate->soundFlags & (kSoundImmediate | kSoundPositionalBits), kSoundImmediate);
  EXPECT_EQ(world_->soundManager->immediateCount, 1u);
  float where[3];
  // An immediate sound has no position or region, so these calls refuse or return null.
  EXPECT_EQ(GetSoundPosition(immediate, where), kErrGeneral);
  EXPECT_EQ(SetSoundPosition(world_, immediate, At(1, 1, 1)), kErrGeneral);
  EXPECT_EQ(GetSoundRegion(world_, immediate), nullptr);

  SoundInstance* placed = CreateSound(world_, d, At(5, 5, 5), 0);
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->regionIndex, 0);
  EXPECT_EQ(RegionSounds(0), std::vector<SoundInstance*>{placed});
  // (15, 5, 2) lies in the second room, so the sound moves from region 0's list to region 1's.
  ASSERT_EQ(SetSoundPosition(world_, placed, At(15, 5, 2)), 0);
  EXPECT_EQ(placed->regionIndex, 1);
  EXPECT_TRUE(RegionSounds(0).empty());
  EXPECT_EQ(RegionSounds(1), std::vector<SoundInstance*>{placed});
  // A point outside both rooms gives region -1, and the sound joins no list.
  ASSERT_EQ(SetSoundPosition(world_, placed, At(50, 50, 50)), 0);
  EXPECT_EQ(placed->regionIndex, -1);
  EXPECT_TRUE(RegionSounds(1).empty());

  // A region's list grows past its first capacity.
  std::vector<SoundInstance*> many;
  for (int i = 0; i < 9; ++i) many.push_back(CreateSound(world_, d, At(2, 2, 2), 0));
  EXPECT_EQ(RegionSounds(0), many);

  // Making a sound temporary a second time counts it only once.
  ASSERT_EQ(MakeSoundTemporary(world_, many[0]), 0);
  ASSERT_EQ(MakeSoundTemporary(world_, many[0]), 0);
  EXPECT_EQ(GetSoundTemporaryCount(world_), 1u);
  // Turning a placed sound immediate takes it off region 0's list, leaving 8, and adds it to the
  // immediate count.
  ASSERT_EQ(MakeSoundImmediate(world_, many[1]), 0);
  EXPECT_EQ(many[1]->soundFlags & kSoundPositionalBits, 0u);
  EXPECT_EQ(RegionSounds(0).size(), 8u);
  EXPECT_EQ(world_->soundManager->immediateCount, 2u);
  many[2]->soundFlags |= kSoundStarted;
  // A started sound can no longer become immediate.
  EXPECT_EQ(MakeSoundImmediate(world_, many[2]), kErrGeneral);

  // Deleting drops the sound from the temporary and immediate counts. The rest of the region list
  // keeps its order.
  ASSERT_EQ(DeleteSound(world_, many[0]), 0);
  EXPECT_EQ(GetSoundTemporaryCount(world_), 0u);
  ASSERT_EQ(DeleteSound(world_, many[1]), 0);
  EXPECT_EQ(world_->soundManager->immediateCount, 1u);
  EXPECT_EQ(RegionSounds(0), std::vector<SoundInstance*>(many.begin() + 2, many.end()));
  // The world takes the rest down.
}

TEST_F(SoundTest, WithoutAManagerOnlyPositionalInstancesCanBeMade) {
  SoundDefinition* d = Simple("s");
  SoundDefinition* t = Simple("t", kSoundTemporary);
  // This world has no manager, but sound definitions can still be made because world_'s manager
  // holds the shared device.
  World* other = testing::BuildTwoRoomWorld();  // no manager; the device is shared
  ASSERT_NE(other, nullptr);
  // files_[0] is the wave file that Simple wrote for "s.dry" above.
  SoundDefinition* od = DefineSound(other, "o", DefineWave(other, "w", files_[0]->path(), nullptr),
                                    nullptr, 1, 1, 0, 1, 0, 0, 0, 0);
  ASSERT_NE(od, nullptr);
  EXPECT_NE(CreateSound(other, od, At(1, 1, 1), 0), nullptr);
  // Without a manager, an instance with no position is refused.
  EXPECT_EQ(CreateSound(other, od, nullptr, 0), nullptr);
  SoundInstance* s = CreateSound(other, od, At(1, 1, 1), 0);
  EXPECT_EQ(MakeSoundTemporary(other, s), kErrGeneral);
  EXPECT_EQ(MakeSoundImmediate(other, s), kErrGeneral);
  EXPECT_EQ(IsSoundPlaying(other, s), 0);
  // Destroying the other world leaves world_ able to make sounds.
  DestroyWorld(other);
  EXPECT_NE(CreateSound(world_, t, At(1, 1, 1), 0), nullptr);
  EXPECT_NE(d, nullptr);
}

TEST_F(SoundTest, DuplicatesMoveImmediateTimesAndKeepPositionalOnes) {
  SoundDefinition* d = Simple("s", kSoundTemporary);
  SetWorldTime(world_, 100);
  SoundInstance* immediate = CreateSound(world_, d, nullptr, 0);
  SoundInstance* placed = CreateSound(world_, d, At(5, 5, 5), 40);
  ASSERT_NE(immediate, nullptr);
  ASSERT_NE(placed, nullptr);
  ASSERT_EQ(SetSoundTag(world_, placed, "p"), 0);
  placed->soundFlags |= kSoundStarted | kSoundFading;
  // The duplicates are made 60 ms after the originals.
  SetWorldTime(world_, 160);
  SoundInstance* i2 = DuplicateSound(world_, immediate);
  SoundInstance* p2 = DuplicateSound(world_, placed);
  ASSERT_NE(i2, nullptr);
  ASSERT_NE(p2, nullptr);
  EXPECT_EQ(i2->startTime, 160u);
  // A copy of an immediate sound starts now, with its end and destroy times shifted by the same 60
  // ms. A positional copy keeps the original's times.
  EXPECT_EQ(i2->endTime, immediate->endTime + 60);
  EXPECT_EQ(i2->destroyTime, immediate->destroyTime + 60);
  EXPECT_EQ(p2->startTime, 40u);
  EXPECT_EQ(p2->endTime, placed->endTime);
  // The tag is not copied.
  EXPECT_EQ(p2->header.tag, nullptr);
  EXPECT_EQ(p2->soundFlags & (kSoundStarted | kSoundFading), 0u) << "the copy has not started";
  // The copy is appended after the original in the region list.
  EXPECT_EQ(RegionSounds(0), (std::vector<SoundInstance*>{placed, p2}));
  EXPECT_EQ(world_->soundManager->immediateCount, 2u);
  // The definition is temporary, so all four instances are temporary. The default instance makes
  // the definition's count 5.
  EXPECT_EQ(GetSoundTemporaryCount(world_), 4u);
  EXPECT_EQ(d->header.count, 5);
}

TEST_F(SoundTest, SettersAndTheirRefusals) {
  SoundDefinition* d = Simple("s");
  SoundInstance* s = CreateSound(world_, d, At(5, 5, 5), 1000);
  s->soundFlags |= kSoundLooping | kSoundInterrupt | kSoundUpdate;
  // Only the looping bit is cleared; the other flags stay.
  ASSERT_EQ(SetSoundLooping(s, 0), 0);
  EXPECT_EQ(s->soundFlags, kSoundInterrupt | kSoundUpdate);
  ASSERT_EQ(SetSoundReverbMode(s, 1), 0);
  EXPECT_EQ(GetSoundReverbMode(s), 0) << "no wet wave";
  // An end of 0 takes the default 250 after the start of 1000, giving 1250. A destroy of 0 lands
  // 1000 after that, at 2250.
  ASSERT_EQ(SetSoundEndTime(s, 0), 0);
  EXPECT_EQ(s->endTime, 1250u);
  ASSERT_EQ(SetSoundDestroyTime(s, 0), 0);
  EXPECT_EQ(s->destroyTime, 2250u);
  ASSERT_EQ(SetSoundLooping(s, 1), 0);
  // With looping on, an end of 0 becomes never.
  ASSERT_EQ(SetSoundEndTime(s, 0), 0);
  EXPECT_EQ(s->endTime, kSoundNever);

  s->soundFlags |= kSoundStarted;
  struct Refusal {
    const char* what;
    int32_t result;
  };
  SoundInstance* immediate = CreateSound(world_, d, nullptr, 0);
  // Each setter runs as the array is built, left to right as braced lists require, with s already
  // marked started.
  const Refusal refusals[] = {
      {"looping once started", SetSoundLooping(s, 0)},
      {"sync once started", SetSoundSyncMode(s, 1)},
      {"start time once started", SetSoundStartTime(s, 5)},
      {"start time of an immediate sound", SetSoundStartTime(immediate, 5)},
      {"doppler on an immediate sound", SetSoundDopplerEffect(immediate, 1)},
      {"panning on an immediate sound", SetSoundPanning(immediate, 1)},
      {"dampening on an immediate sound", SetSoundVolumeDampening(immediate, 1)},
  };
  for (const Refusal& r : refusals) EXPECT_EQ(r.result, kErrGeneral) << r.what;
  // Clearing panning on an immediate sound is accepted.
  EXPECT_EQ(SetSoundPanning(immediate, 0), 0);

  // Tags: entered again under the new tag only when it was entered and the tag is free.
  ASSERT_EQ(SetSoundTag(world_, s, "first"), 0);
  // Renaming does not add a sound that was never entered in the dictionary.
  EXPECT_EQ(IsSoundInDictionary(s), 0);
  ASSERT_EQ(AddEntryToDictionary(world_, s), 0);
  ASSERT_EQ(SetSoundTag(world_, s, "second"), 0);
  EXPECT_EQ(FindEntryInDictionary(world_, "second"), s);
  EXPECT_EQ(FindEntryInDictionary(world_, "first"), nullptr);
  // The tag is taken by the definition, so the sound is renamed but leaves the dictionary.
  ASSERT_EQ(SetSoundTag(world_, s, "s"), 0) << "taken by the definition";
  EXPECT_EQ(IsSoundInDictionary(s), 0);
  char tag[32];
  ASSERT_EQ(GetSoundTag(s, tag), 0);
  EXPECT_STREQ(tag, "s");
  EXPECT_EQ(IsSound(s), 1);
  EXPECT_EQ(IsSound(d), 0);
  EXPECT_EQ(IsSoundDefinition(d), 1);
}

TEST_F(SoundTest, DeletingASoundDetachesItFromItsActor) {
  SoundDefinition* d = Simple("s");
  SoundInstance* s = CreateSound(world_, d, At(5, 5, 5), 0);
  // An actor record listed by hand: only its sound field matters here.
  auto* actor = _vxeNew<ActorInstance>();
  actor->header.type = kActorInstance;
  ASSERT_EQ(AddItemToList(world_, actor), 0);
  actor->sound = s;
  // The sound refers to its actor by the actor's list index.
  s->owningActor = actor->header.listIndex;
  ASSERT_EQ(DeleteSound(world_, s), 0);
  EXPECT_EQ(actor->sound, nullptr);
  // The actor was listed by hand, so it is taken off the list and freed here.
  RemoveItemFromList(world_, actor);
  _vxeFree(actor);
}

}  // namespace
}  // namespace vxe
