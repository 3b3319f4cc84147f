/*
 * Tests animation tracks: definition and dictionary registration, instance creation, duplication
 * and deletion with their counts, UpdateTrack's time step, and SyncTrack's alignment on shared
 * sync keys. Each test gets a fresh world in SetUp, and TearDown destroys it, so anything a test
 * leaves is freed there. Define builds key frames with Frames and frees them itself when
 * DefineTrack did not take them over. Many tests write instance fields directly before a call, so
 * the expectations serve as worked examples of the arithmetic.
 */
#include "engine/scene/track.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/dictionary.h"
#include "engine/core/math_tables.h"
#include "engine/core/memory.h"
#include "engine/core/world.h"
#include "platform/diagnostics.h"

namespace vxe {
namespace {

class TrackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world_ = CreateWorld(nullptr, 0, nullptr);
    ASSERT_NE(world_, nullptr);
  }
  void TearDown() override {
    // Whatever a test leaves goes with the world (the leak checker watches).
    DestroyWorld(world_);
  }

  // A key-frame array of n identity frames with the given sync keys.
  static TrackFrame* Frames(int32_t n, const int32_t* keys = nullptr) {
    // The x position is set to the frame index so the frames can be told apart.
    auto* frames = static_cast<TrackFrame*>(_vxeMalloc(n * int32_t(sizeof(TrackFrame))));
    for (int32_t i = 0; i < n; ++i) {
      frames[i].rotation = {1, 0, 0, 0};
      frames[i].position[0] = float(i);
      frames[i].scale = 1;
      frames[i].syncKey = keys != nullptr ? keys[i] : 0;
    }
    return frames;
  }

  TrackDefinition* Define(const char* tag, int32_t n, const int32_t* keys = nullptr) {
    TrackFrame* frames = Frames(n, keys);
    TrackDefinition* definition = DefineTrack(world_, tag, n, frames);
    // DefineTrack keeps the array only when it returns a new definition built on it. On a refusal
    // or an existing tag, the array stays here to free.
    if (definition == nullptr || definition->frames != frames) _vxeFree(frames);
    return definition;
  }

  World* world_ = nullptr;
};

TEST_F(TrackTest, DefineBuildsDefaultInstanceAndReturnsExistingDefinition) {
  TrackDefinition* definition = Define("walk", 4);
  ASSERT_NE(definition, nullptr);
  EXPECT_EQ(definition->header.type, kTrackDefinition);
  // The definition's count of 1 is its default instance.
  EXPECT_EQ(definition->header.count, 1);
  EXPECT_EQ(GetTrackDefinitionFrameCount(definition), 4);
  EXPECT_EQ(FindEntryInDictionary(world_, "walk"), definition);
  EXPECT_EQ(IsTrackDefinition(definition), 1);

  TrackInstance* instance = GetTrackDefaultInstance(definition);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(IsTrackInstance(instance), 1);
  EXPECT_EQ(instance->header.count, 1);
  EXPECT_EQ(GetTrackInterpolate(instance), 1);
  EXPECT_EQ(GetTrackReverse(instance), 0);
  EXPECT_EQ(GetTrackPlayOnce(instance), 0);
  EXPECT_EQ(GetTrackFrameCount(instance), 4);
  EXPECT_EQ(instance->frames, definition->frames);
  EXPECT_EQ(GetTrackCurrentFrame(instance), 0);
  EXPECT_EQ(GetTrackNextFrame(instance), 1);
  // The default frame time is 1000.
  EXPECT_EQ(GetTrackFrameTime(instance), 1000);
  EXPECT_EQ(GetTrackDefinition(instance), definition);

  // The same tag again returns the definition and leaves the new frames to
  // the caller (Define frees them).
  EXPECT_EQ(Define("walk", 2), definition);
  EXPECT_EQ(GetTrackDefinitionFrameCount(definition), 4);
  EXPECT_EQ(GetItemListCount(world_, kTrackDefinition), 1);
}

TEST_F(TrackTest, DefineRefusesTagOfAnotherKind) {
  ASSERT_NE(DefineCallback(world_, "taken", _vxeNullCallback), nullptr);
  platform::DiagnosticsCapture capture;
  // The tag belongs to a callback, so no track record of either kind is made.
  EXPECT_EQ(Define("taken", 3), nullptr);
  EXPECT_EQ(capture.Text(), "DefineTrack: Tag already exists for another data type\n");
  EXPECT_EQ(GetItemListCount(world_, kTrackDefinition), 0);
  EXPECT_EQ(GetItemListCount(world_, kTrackInstance), 0);
}

TEST_F(TrackTest, CreateDuplicateAndDeleteKeepCounts) {
  TrackDefinition* definition = Define("wave", 3);
  ASSERT_NE(definition, nullptr);
  SetWorldTime(world_, 1000);
  TrackInstance* a = CreateTrack(world_, definition);
  ASSERT_NE(a, nullptr);
  // A created instance is unreferenced and untagged, while the definition counts it alongside its
  // default.
  EXPECT_EQ(a->header.count, 0);
  EXPECT_EQ(a->header.tag, nullptr);
  EXPECT_EQ(a->lastUpdateTime, 2000);  // world time + frame time
  EXPECT_EQ(definition->header.count, 2);

  SetTrackFrameTime(a, 40);
  SetTrackReverse(a, 1);
  SetTrackPlayOnce(a, 1);
  SetTrackInterpolate(a, 0);
  // timeIntoFrame is written directly, since no setter for it is used here.
  a->timeIntoFrame = 25;
  ASSERT_EQ(SetTrackCurrentFrame(a, 2), 0);
  ASSERT_EQ(SetTrackFraction(a, 0.625f), 0);
  SetWorldTime(world_, 5000);
  TrackInstance* b = DuplicateTrack(world_, a);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(definition->header.count, 3);
  EXPECT_EQ(b->frameTime, 40);
  EXPECT_EQ(b->reverse, 1);
  EXPECT_EQ(b->playOnce, 1);
  EXPECT_EQ(b->interpolate, 0);
  EXPECT_EQ(b->timeIntoFrame, 25);
  EXPECT_EQ(b->currentFrame, 2);
  EXPECT_EQ(b->fraction, 0.625f);
  // The duplicate copies a's state but takes world time 5000 plus its frame time 40.
  EXPECT_EQ(b->lastUpdateTime, 5040);
  EXPECT_EQ(b->frames, definition->frames);

  EXPECT_EQ(DeleteTrack(world_, definition->defaultInstance), kErrInstanceInUse);
  EXPECT_EQ(DeleteTrackDefinition(world_, definition), kErrDefinitionHasInstances);
  // Writing the count by hand makes b look referenced.
  b->header.count = 1;  // referenced
  EXPECT_EQ(DeleteTrack(world_, b), kErrInstanceInUse);
  b->header.count = 0;
  EXPECT_EQ(DeleteTrack(world_, b), 0);
  EXPECT_EQ(DeleteTrack(world_, a), 0);
  // Only the default instance is left.
  EXPECT_EQ(definition->header.count, 1);
  EXPECT_EQ(GetItemListCount(world_, kTrackInstance), 1);
  EXPECT_EQ(DeleteTrackDefinition(world_, definition), 0);
  EXPECT_EQ(GetItemListCount(world_, kTrackDefinition), 0);
  EXPECT_EQ(GetItemListCount(world_, kTrackInstance), 0);
  EXPECT_EQ(FindEntryInDictionary(world_, "wave"), nullptr);
}

TEST_F(TrackTest, WorldDestructionDeletesLeftoverTracks) {
  TrackDefinition* definition = Define("left", 2);
  ASSERT_NE(definition, nullptr);
  ASSERT_NE(CreateTrack(world_, definition), nullptr);
  ASSERT_NE(CreateTrack(world_, definition), nullptr);
  ASSERT_NE(Define("over", 5), nullptr);
  // The kind table has delete and default-instance hooks, which world destruction uses for
  // leftover records.
  EXPECT_NE(GetObjectKindOps(kTrackDefinition).deleteObject, nullptr);
  EXPECT_NE(GetObjectKindOps(kTrackDefinition).defaultInstance, nullptr);
  EXPECT_NE(GetObjectKindOps(kTrackInstance).deleteObject, nullptr);
  // TearDown destroys the world; the leak checker fails the test if a
  // record or frame array stays behind.
}

struct UpdateCase {
  const char* name;
  int32_t frames, frameTime, current, next, timeInto, last;
  int32_t reverse, interpolate, playOnce;
  uint32_t loops;
  uint32_t now;
  int32_t wantCurrent, wantNext, wantTimeInto;
  float wantFraction;
  uint32_t wantLoops;
};

TEST_F(TrackTest, UpdateTrackCases) {
  const UpdateCase cases[] = {
      {"forward two frames and a half", 4, 100, 0, 1, 0, 1000, 0, 1, 0, 0, 1250, 2, 3, 50, 0.5f, 0},
      {"forward past the end counts a loop", 4, 100, 2, 3, 50, 1250, 0, 1, 0, 0, 1450, 0, 1, 50,
       0.5f, 1},
      {"reverse back over frame 0", 4, 100, 0, 1, 50, 1000, 1, 1, 0, 0, 1100, 3, 0, 50, 0.5f, 1},
      {"reverse two frames back", 4, 100, 1, 2, 0, 1000, 1, 1, 0, 0, 1250, 2, 3, 50, 0.5f, 1},
      {"exactly one frame time stays with fraction 1", 4, 100, 0, 1, 0, 1000, 0, 1, 0, 0, 1100, 0,
       1, 100, 1.0f, 0},
      {"within the frame", 4, 100, 1, 2, 10, 1000, 0, 1, 0, 0, 1030, 1, 2, 40, 0.4f, 0},
      {"no interpolation", 4, 100, 0, 0, 0, 1000, 0, 0, 0, 0, 1250, 2, 2, 50, 0.5f, 0},
      {"long pause counts every loop", 4, 100, 0, 1, 0, 0, 0, 1, 0, 0, 1000050, 0, 1, 50, 0.5f,
       2500},
      {"world time wraps past zero", 4, 100, 0, 1, 0, -256, 0, 1, 0, 0, 50, 3, 0, 6, 0.06f, 0},
      {"update before the start lies in the last frame", 4, 1000, 0, 1, 0, 2000, 0, 1, 0, 0, 1500,
       3, 0, 500, 0.5f, 0},
      {"one frame is always frame 0", 1, 100, 0, 1, 30, 1000, 0, 1, 0, 0, 9999, 0, 0, 0, 0.0f, 0},
      {"no frames", 0, 100, 0, 1, 30, 1000, 0, 1, 0, 0, 9999, 0, 0, 0, 0.0f, 0},
      {"frame time 0 freezes", 4, 0, 2, 3, 30, 1000, 0, 1, 0, 0, 9999, 2, 3, 30, 0.25f, 0},
      {"negative frame time freezes", 4, -5, 2, 3, 30, 1000, 0, 1, 0, 0, 9999, 2, 3, 30, 0.25f, 0},
      {"play once stops on the last frame", 4, 100, 2, 3, 50, 1250, 0, 1, 1, 1, 1450, 3, 3, 50,
       0.0f, 2},
      {"play once keeps playing through the first loop", 4, 100, 2, 3, 50, 1250, 0, 1, 1, 0, 1450,
       0, 1, 50, 0.5f, 1},
      {"play once holds after the end", 4, 100, 3, 3, 0, 2000, 0, 1, 1, 2, 2030, 3, 3, 30, 0.0f, 2},
      {"play once in reverse stops too", 4, 100, 0, 1, 50, 1000, 1, 1, 1, 1, 1100, 3, 3, 50, 0.0f,
       2},
  };
  TrackDefinition* definition = Define("cases", 4);
  ASSERT_NE(definition, nullptr);
  TrackInstance* t = CreateTrack(world_, definition);
  ASSERT_NE(t, nullptr);
  for (const UpdateCase& c : cases) {
    SCOPED_TRACE(c.name);
    t->frameCount = c.frames;
    t->frameTime = c.frameTime;
    t->currentFrame = c.current;
    t->nextFrame = c.next;
    t->timeIntoFrame = c.timeInto;
    // The fraction is preset to 0.25, so the cases that must not move show it untouched.
    t->fraction = 0.25f;
    t->lastUpdateTime = c.last;
    t->reverse = c.reverse;
    t->interpolate = c.interpolate;
    t->playOnce = c.playOnce;
    t->loopCount = c.loops;
    // With play once, the pass that would start a second loop stops on the last frame with next
    // equal to current and fraction 0. Afterwards only timeIntoFrame grows.
    UpdateTrack(t, c.now);
    EXPECT_EQ(t->currentFrame, c.wantCurrent);
    EXPECT_EQ(t->nextFrame, c.wantNext);
    EXPECT_EQ(t->timeIntoFrame, c.wantTimeInto);
    EXPECT_FLOAT_EQ(t->fraction, c.wantFraction);
    EXPECT_EQ(t->loopCount, c.wantLoops);
    // lastUpdateTime becomes the new time in every case, including the frozen ones.
    EXPECT_EQ(t->lastUpdateTime, static_cast<int32_t>(c.now));
  }
  // The instance gets back its definition's frame count, changed by the cases above.
  t->frameCount = 4;
}

TEST_F(TrackTest, ResetTrackRestartsAtFrameZero) {
  TrackDefinition* definition = Define("reset", 4);
  ASSERT_NE(definition, nullptr);
  TrackInstance* t = CreateTrack(world_, definition);
  t->currentFrame = 3;
  t->nextFrame = 0;
  t->fraction = 0.5f;
  t->timeIntoFrame = 12;
  t->loopCount = 9;
  // The given time becomes the last update time, so playing restarts from it.
  EXPECT_EQ(ResetTrack(t, 777), 0);
  EXPECT_EQ(t->currentFrame, 0);
  EXPECT_EQ(t->nextFrame, 1);
  EXPECT_EQ(t->fraction, 0.0f);
  EXPECT_EQ(t->timeIntoFrame, 0);
  EXPECT_EQ(t->loopCount, 0u);
  EXPECT_EQ(t->lastUpdateTime, 777);
}

TEST_F(TrackTest, SyncTrackLinesUpAtSharedKey) {
  const int32_t keysA[] = {0, 7, 0, 9};
  const int32_t keysB[] = {0, 9, 7};
  TrackInstance* a = CreateTrack(world_, Define("runA", 4, keysA));
  TrackInstance* b = CreateTrack(world_, Define("runB", 3, keysB));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  a->frameTime = 100;
  a->currentFrame = 2;
  a->lastUpdateTime = 5000;
  b->frameTime = 60;
  b->loopCount = 4;
  b->fraction = 0.75f;
  b->timeIntoFrame = 45;

  // B's first keyed frame is 1 (key 9); searching A from its frame 2 finds
  // key 9 one frame ahead.
  EXPECT_EQ(SyncTrack(a, b), 5100);
  EXPECT_EQ(b->lastUpdateTime, 5100);
  EXPECT_EQ(b->currentFrame, 1);
  EXPECT_EQ(b->nextFrame, 2);
  EXPECT_EQ(b->fraction, 0.0f);
  EXPECT_EQ(b->timeIntoFrame, 0);
  EXPECT_EQ(b->loopCount, 0u);

  // Taking over at the sync time, B shows frame 1 and then plays on.
  UpdateTrack(b, 5100);
  EXPECT_EQ(b->currentFrame, 1);
  EXPECT_EQ(b->fraction, 0.0f);
  // 30 of B's 60 ms gives fraction 0.5.
  UpdateTrack(b, 5130);
  EXPECT_EQ(b->currentFrame, 1);
  EXPECT_FLOAT_EQ(b->fraction, 0.5f);
  // 90 ms is one frame and 30 ms more, so B moves to frame 2 and its next frame wraps to 0.
  UpdateTrack(b, 5190);
  EXPECT_EQ(b->currentFrame, 2);
  EXPECT_EQ(b->nextFrame, 0);

  // The search wraps around A: from frame 3, key 9 is frame 3 itself (k = 0);
  // with B's key 9 cleared, key 7 is A's frame 1, two frames on.
  a->currentFrame = 3;
  EXPECT_EQ(SyncTrack(a, b), 5000);
  ASSERT_EQ(SetTrackSyncKey(b, 1, 0), 0);
  EXPECT_EQ(SyncTrack(a, b), 5200);
  EXPECT_EQ(b->currentFrame, 2);
  EXPECT_EQ(b->nextFrame, 0);
}

TEST_F(TrackTest, SyncTrackWithoutSharedKeyLeavesQueuedTrackAlone) {
  const int32_t keysA[] = {1, 2, 0};
  const int32_t keysB[] = {0, 3, 4, 0};
  TrackInstance* a = CreateTrack(world_, Define("noA", 3, keysA));
  TrackInstance* b = CreateTrack(world_, Define("noB", 4, keysB));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  b->currentFrame = 2;
  b->fraction = 0.5f;
  b->loopCount = 3;
  TrackInstance before = *b;
  // B has keys 3 and 4 while A has 1 and 2, so the call returns 0 without writing B. memcmp checks
  // every byte.
  EXPECT_EQ(SyncTrack(a, b), 0);
  EXPECT_EQ(std::memcmp(&before, b, sizeof before), 0);

  // Keys of 0 never match each other.
  const int32_t none[] = {0, 0};
  TrackInstance* c = CreateTrack(world_, Define("zeros", 2, none));
  TrackInstance* d = CreateTrack(world_, Define("zeros2", 2, none));
  EXPECT_EQ(SyncTrack(c, d), 0);
}

TEST_F(TrackTest, SyncKeysAreSharedByEveryInstance) {
  TrackDefinition* definition = Define("shared", 3);
  TrackInstance* a = CreateTrack(world_, definition);
  TrackInstance* b = CreateTrack(world_, definition);
  // Sync keys live in the shared frames, so a write through a is read through b.
  EXPECT_EQ(SetTrackSyncKey(a, 2, 42), 0);
  EXPECT_EQ(GetTrackSyncKey(b, 2), 42);
  // Frames 3 and −1 lie outside 0 to 2; setting is refused and reading gives 0.
  EXPECT_EQ(SetTrackSyncKey(a, 3, 1), kErrGeneral);
  EXPECT_EQ(SetTrackSyncKey(a, -1, 1), kErrGeneral);
  EXPECT_EQ(GetTrackSyncKey(a, 3), 0);
  EXPECT_EQ(GetTrackSyncKey(a, -1), 0);
}

TEST_F(TrackTest, SetTrackFractionJudgesBits) {
  TrackInstance* t = CreateTrack(world_, Define("fraction", 2));
  const struct {
    float value;
    bool accepted;
  } cases[] = {
      {0.0f, true},
      {1.0f, true},
      {-0.0f, true},
      {0.5f, true},
      {std::nextafter(1.0f, 2.0f), false},
      {1.5f, false},
      {-0.5f, false},
      {-std::numeric_limits<float>::denorm_min(), false},
      {std::numeric_limits<float>::quiet_NaN(), false},
      {std::numeric_limits<float>::infinity(), false},
  };
  for (const auto& c : cases) {
    t->fraction = 0.25f;
    EXPECT_EQ(SetTrackFraction(t, c.value), c.accepted ? 0 : kErrGeneral) << c.value;
    // Comparing bits tells −0.0 from 0.0, so an accepted value is checked as stored exactly, sign
    // included.
    EXPECT_EQ(std::bit_cast<uint32_t>(t->fraction),
              std::bit_cast<uint32_t>(c.accepted ? c.value : 0.25f))
        << c.value;
  }
}

TEST_F(TrackTest, FrameIndexChecks) {
  TrackDefinition* definition = Define("bounds", 3);
  TrackInstance* t = CreateTrack(world_, definition);
  for (int32_t frame : {0, 2}) {
    EXPECT_EQ(SetTrackCurrentFrame(t, frame), 0);
    EXPECT_EQ(GetTrackCurrentFrame(t), frame);
    EXPECT_EQ(SetTrackNextFrame(t, frame), 0);
    EXPECT_EQ(GetTrackNextFrame(t), frame);
  }
  for (int32_t frame : {3, -1}) {
    EXPECT_EQ(SetTrackCurrentFrame(t, frame), kErrGeneral);
    EXPECT_EQ(SetTrackNextFrame(t, frame), kErrGeneral);
  }
  // The refused sets left the frame at 2.
  EXPECT_EQ(GetTrackCurrentFrame(t), 2);

  float scale, heading, pitch, roll, position[3];
  const float where[3] = {1, 2, 3};
  EXPECT_EQ(SetTrackFrame(definition, 3, 1, 0, 0, 0, where), kErrGeneral);
  EXPECT_EQ(GetTrackFrame(definition, -1, &scale, &heading, &pitch, &roll, position), kErrGeneral);
}

TEST_F(TrackTest, FrameAnglesRoundTripThroughQuaternion) {
  TrackDefinition* definition = Define("pose", 2);
  definition->frames[1].syncKey = 5;
  const float where[3] = {4, -5, 6};
  // The arguments are frame, scale, heading, pitch, roll and position. The frame's sync key must
  // survive the write.
  ASSERT_EQ(SetTrackFrame(definition, 1, 2.5f, 100, 30, 60, where), 0);
  EXPECT_EQ(definition->frames[1].syncKey, 5);

  Quaternion expected;
  // QuaternionFromEuler takes pitch, roll, heading, so the frame's rotation must match this
  // exactly.
  QuaternionFromEuler(30, 60, 100, &expected);  // pitch, roll, heading
  EXPECT_EQ(std::memcmp(&definition->frames[1].rotation, &expected, sizeof expected), 0);

  float scale, heading, pitch, roll, position[3];
  ASSERT_EQ(GetTrackFrame(definition, 1, &scale, &heading, &pitch, &roll, position), 0);
  EXPECT_EQ(scale, 2.5f);
  // Angles come back through the rotation, so they are checked to within 1.
  EXPECT_NEAR(heading, 100, 1.0);
  EXPECT_NEAR(pitch, 30, 1.0);
  EXPECT_NEAR(roll, 60, 1.0);
  EXPECT_EQ(position[0], 4);
  EXPECT_EQ(position[1], -5);
  EXPECT_EQ(position[2], 6);
}

TEST_F(TrackTest, TypeTests) {
  TrackDefinition* definition = Define("types", 2);
  TrackInstance* t = CreateTrack(world_, definition);
  EXPECT_EQ(IsTrackDefinition(nullptr), 0);
  EXPECT_EQ(IsTrackInstance(nullptr), 0);
  EXPECT_EQ(IsTrackDefinition(t), 0);
  EXPECT_EQ(IsTrackInstance(definition), 0);
  EXPECT_EQ(IsTrackInstance(t), 1);
  TrackDefinition* saved = t->definition;
  t->definition = nullptr;
  // A record with a null definition pointer is not counted as a track instance.
  EXPECT_EQ(IsTrackInstance(t), 0);
  t->definition = saved;
}

}  // namespace
}  // namespace vxe
