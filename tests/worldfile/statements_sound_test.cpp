/*
 * Checks sound statements: wave-backed SOUNDDEFINITIONs, SOUNDINSTANCEs with their settings,
 * refused definitions and instances, and the copies of a named sound that actors get. Each test's
 * fixture resets the headless audio platform and builds an archive in which dry.wav and wet.wav
 * hold the same wave. Every Load destroys the current world and creates a new one with a sound
 * manager, so each load starts empty. Find casts a dictionary lookup to the type the test expects.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/dictionary.h"
#include "engine/core/math_tables.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/scene/actor.h"
#include "engine/scene/archive.h"
#include "engine/scene/sound.h"
#include "engine/scene/wave.h"
#include "platform/audio_headless.h"
#include "tests/support/archive_writer.h"
#include "tests/support/wave_writer.h"
#include "tests/worldfile/world_text.h"

namespace vxe::testing {
namespace {

using Messages = std::vector<std::string>;

class SoundStatements : public ::testing::Test {
 protected:
  void SetUp() override {
    // Audio state is reset both here and in TearDown, so no test sees voices left by another.
    platform::headless::ResetAudio();
    WaveSpec spec;
    spec.rate = 1000;
    spec.channels = 1;
    spec.bits = 8;
    // 500 bytes of 8-bit mono at 1000 Hz make half a second of samples.
    spec.data = RampBytes(500);
    const Bytes wave = BuildWave(spec);
    file_ =
        std::make_unique<ScratchFile>(BuildArchive({{"dry.wav", wave}, {"wet.wav", wave}}), ".vxe");
    archive_ = OpenArchive(file_->path(), 20);
    ASSERT_NE(archive_, nullptr);
  }
  void TearDown() override {
    DestroyWorld(world_);
    CloseArchive(archive_);
    platform::headless::ResetAudio();
  }
  int32_t Load(const std::string& text) {
    DestroyWorld(world_);
    // Passing 4 rather than 0 is what gives the world its sound manager.
    world_ = CreateWorld(nullptr, 4, nullptr);  // with a sound manager
    return LoadText(world_, text, &messages_, archive_);
  }
  template <typename T>
  T* Find(const char* tag) {
    return static_cast<T*>(FindEntryInDictionary(world_, tag));
  }

  World* world_ = nullptr;
  ResourceArchive* archive_ = nullptr;
  std::unique_ptr<ScratchFile> file_;
  Messages messages_;
};

// "bell" uses both waves, with the wet one tagged "echo" and the dry one untagged. "click" uses
// dry.wav alone, after bell has already defined it.
const std::string kDefinitions =
    "SOUNDDEFINITION TAG \"bell\" DRYWAVE \"dry.wav\" WETWAVE \"wet.wav\" TAG \"echo\" NUMBUFFERS "
    "2\n"
    "  VOLUME 0.5 POSITIONBASED PAN POSITIONBASED REVERB ON LOOP ON DELTATIME 70 DESTROYTIME 90\n"
    "ENDSOUNDDEFINITION\n"
    "SOUNDDEFINITION TAG \"click\" DRYWAVE \"dry.wav\" NUMBUFFERS 1 ENDSOUNDDEFINITION\n";

TEST_F(SoundStatements, DefinitionsWithWavesAndSettings) {
  ASSERT_EQ(Load(kDefinitions), 0) << messages_[0];
  // A DRYWAVE without TAG is defined under its file name.
  EXPECT_EQ(ObjectTypeOf(Find<void>("dry.wav")), kWaveDefinition);
  EXPECT_EQ(ObjectTypeOf(Find<void>("echo")), kWaveDefinition);
  // The wet wave was defined under its TAG "echo", so its file name is not in the dictionary.
  EXPECT_EQ(Find<void>("wet.wav"), nullptr);
  auto* bell = Find<SoundDefinition>("bell");
  ASSERT_EQ(ObjectTypeOf(bell), kSoundDefinition);
  // NUMBUFFERS 2 becomes a voice count of 2.
  EXPECT_EQ(GetSoundVoiceCount(bell), 2u);
  const SoundInstance* initial = GetSoundDefinitionDefaultInstance(bell);
  // Only the low ten bits are compared; they must hold exactly these four flags and no others.
  EXPECT_EQ(initial->soundFlags & 0x3FF, 0x100u | 0x80u | 0x40u | 0x200u);
  EXPECT_EQ(initial->baseVolume, 0.5f);
  // Naming the already defined dry.wav again does not stop "click" from being defined.
  EXPECT_EQ(ObjectTypeOf(Find<void>("click")), kSoundDefinition);
}

TEST_F(SoundStatements, InstancesAndTheirSettings) {
  const std::string text =
      kDefinitions +
      "SOUNDINSTANCE DEFINITION \"click\" TAG \"here\" ENDSOUNDINSTANCE\n"
      "SOUNDINSTANCE DEFINITION \"click\" TAG \"now\" IMMEDIATE ON ENDSOUNDINSTANCE\n"
      "SOUNDINSTANCE DEFINITION \"click\" TAG \"left\" XYZ 1.0 2.0 3.0 BEGINTIME 5 PAN 0.5\n"
      "  DOPPLER 2.0 CONSTANT LOOP ON DELTATIME 40 ENDSOUNDINSTANCE\n"
      "SOUNDINSTANCE DEFINITION \"bell\" TAG \"around\" PAN POSITIONBASED ENDSOUNDINSTANCE\n";
  ASSERT_EQ(Load(text), 0) << messages_[0];
  auto* here = Find<SoundInstance>("here");
  ASSERT_EQ(ObjectTypeOf(here), kSoundInstance);
  // Without XYZ, the position stays at the origin.
  EXPECT_EQ(here->x, 0.0f);
  EXPECT_EQ(here->z, 0.0f);
  EXPECT_EQ(IsSoundImmediate(here), 0);
  EXPECT_EQ(IsSoundImmediate(Find<SoundInstance>("now")), 1);
  auto* left = Find<SoundInstance>("left");
  EXPECT_EQ(left->y, 2.0f);
  EXPECT_EQ(left->startTime, 5u);
  // PAN 0.5 selects panning mode 0 and stores 0.5 as the amount.
  EXPECT_EQ(GetSoundPanning(left), 0);
  EXPECT_EQ(left->panningAmount, 0.5f);
  EXPECT_EQ(left->dopplerAmount, 2.0f);
  EXPECT_EQ(GetSoundDopplerEffect(left), 0);
  EXPECT_EQ(GetSoundLooping(left), 1);
  // DELTATIME 40 is stored in endTime.
  EXPECT_EQ(left->endTime, 40u);
  auto* around = Find<SoundInstance>("around");
  // PAN POSITIONBASED with no number sets mode 1 and keeps the definition's default amount.
  EXPECT_EQ(GetSoundPanning(around), 1);
  EXPECT_EQ(around->panningAmount,
            GetSoundDefinitionDefaultInstance(around->definition)->panningAmount);
}

TEST_F(SoundStatements, Refusals) {
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"wave tag of another kind",
       kDefinitions +
           "SOUNDDEFINITION TAG \"s\" DRYWAVE \"dry.wav\" TAG \"bell\" ENDSOUNDDEFINITION\n",
       "cannot define bell from wave data dry.wav in WAD file"},
      // A wave file that is not there: the definition is refused silently.
      {"missing wave",
       "SOUNDDEFINITION TAG \"s\" DRYWAVE \"gone.wav\" NUMBUFFERS 1 ENDSOUNDDEFINITION\n"
       "SOUNDINSTANCE DEFINITION \"s\" ENDSOUNDINSTANCE\n",
       "no definition for sound: s"},
      // Without NUMBUFFERS the definition is refused silently; the instance
      // then names nothing.
      {"refused definition",
       "SOUNDDEFINITION TAG \"s\" DRYWAVE \"dry.wav\" ENDSOUNDDEFINITION\n"
       "SOUNDINSTANCE DEFINITION \"s\" ENDSOUNDINSTANCE\n",
       "no definition for sound: s"},
      {"tag in use",
       kDefinitions + "SOUNDINSTANCE DEFINITION \"click\" TAG \"bell\" ENDSOUNDINSTANCE\n",
       "could not add sound to dictionary"},
  };
  for (const Case& c : cases) {
    // Each case starts in its own world because Load recreates it.
    ASSERT_EQ(Load(c.text), kErrGeneral) << c.what;
    EXPECT_EQ(messages_, Messages{c.message}) << c.what;
    // No instance is left behind: the definitions' own only.
    EXPECT_EQ(GetItemListCount(world_, kSoundInstance), GetItemListCount(world_, kSoundDefinition))
        << c.what;
  }
}

// Two actors name the same sound instance "hum".
TEST_F(SoundStatements, ActorsGetTheirOwnCopyOfANamedSound) {
  RoomText room;
  const std::string text =
      room.Text() + kDefinitions +
      "SOUNDINSTANCE DEFINITION \"click\" TAG \"hum\" XYZ 1.0 1.0 1.0 ENDSOUNDINSTANCE\n"
      "ACTORDEF ACTORTAG \"a\" NUMACTIONS 1 ACTION NUMLEVELSOFDETAIL 1 LEVELOFDETAIL NULLSPRITE "
      "ENDLEVELOFDETAIL ENDACTION ENDACTORDEF\n"
      "ACTORINST DEFINITION \"a\" TAG \"a1\" SPRITESIZE 1.0 1.0 SOUND \"hum\" ENDACTORINST\n"
      "ACTORINST DEFINITION \"a\" TAG \"a2\" SPRITESIZE 1.0 1.0 SOUND \"hum\" ENDACTORINST\n";
  ASSERT_EQ(Load(text), 0) << messages_[0];
  auto* hum = Find<SoundInstance>("hum");
  auto* a1 = Find<ActorInstance>("a1");
  auto* a2 = Find<ActorInstance>("a2");
  ASSERT_NE(a1->sound, nullptr);
  ASSERT_NE(a2->sound, nullptr);
  // Each actor gets a sound distinct from "hum" and from the other actor's.
  EXPECT_NE(a1->sound, hum);
  EXPECT_NE(a1->sound, a2->sound);
  // Deleting one actor deletes its own sound only.
  ASSERT_EQ(DeleteActor(world_, a1), 0);
  // The named original stays in the dictionary, and the other actor's copy is still a sound.
  EXPECT_EQ(Find<SoundInstance>("hum"), hum);
  EXPECT_EQ(IsSound(a2->sound), 1);
}

}  // namespace
}  // namespace vxe::testing
