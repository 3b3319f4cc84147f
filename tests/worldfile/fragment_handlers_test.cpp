/*
 * Exercises the fragment loader one handler at a time. Each test writes a fragment file with
 * FragmentWriter, and Load packs it as "w.frg" with any extra members into a scratch archive and
 * loads it into a fresh world. Objects are then found by tag through the world's dictionary and
 * checked field by field. A counting callback, registered as "SPRITECALLBACK" before every load,
 * records how many objects the loader hands to it. Refusal cases check both the error code and
 * that the references a failed fragment took are given back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/dictionary.h"
#include "engine/core/math_tables.h"
#include "engine/core/memory.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/scene/actor.h"
#include "engine/scene/archive.h"
#include "engine/scene/bitmap_info.h"
#include "engine/scene/region.h"
#include "engine/scene/simple_sprite.h"
#include "engine/scene/sound.h"
#include "engine/scene/sprite3d.h"
#include "engine/scene/track.h"
#include "engine/scene/volume.h"
#include "engine/worldfile/fragment.h"
#include "platform/audio_headless.h"
#include "tests/support/archive_writer.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/fragment_writer.h"
#include "tests/support/wave_writer.h"

namespace vxe::testing {
namespace {

// Number of calls to Counting since the last SetUp. Each test reads it after its loads.
int gEvents = 0;
int32_t Counting(const int32_t*, World*, void*) {
  ++gEvents;
  return 0;
}

class FragmentHandlers : public ::testing::Test {
 protected:
  void SetUp() override {
    world_ = CreateWorld(nullptr, 0, nullptr);
    gEvents = 0;
  }
  void TearDown() override {
    DestroyWorld(world_);
    if (archive_ != nullptr) CloseArchive(archive_);
  }
  // Each call replaces the world, the archive, and the scratch file, so one test can load several
  // files in a loop. The fragment file is appended last, after any extra members.
  int32_t Load(const FragmentWriter& writer, std::vector<ArchiveMember> others = {},
               int32_t soundChannels = 0) {
    DestroyWorld(world_);
    world_ = CreateWorld(nullptr, soundChannels, nullptr);
    DefineCallback(world_, "SPRITECALLBACK", Counting);
    // The old archive is closed before file_ is replaced, so the scratch file it reads from is
    // released only after the archive is done with it.
    if (archive_ != nullptr) CloseArchive(archive_);
    others.push_back({"w.frg", writer.Bytes()});
    file_ = std::make_unique<ScratchFile>(BuildArchive(std::move(others)), ".vxe");
    archive_ = OpenArchive(file_->path(), 20);
    return LoadFragmentWorld("w.frg", world_, archive_);
  }
  // The cast is unchecked. The tests check ObjectTypeOf on the result before relying on its
  // fields.
  template <typename T>
  T* Find(const char* tag) {
    return static_cast<T*>(FindEntryInDictionary(world_, tag));
  }

  World* world_ = nullptr;
  ResourceArchive* archive_ = nullptr;
  std::unique_ptr<ScratchFile> file_;
};

// A one-face 3D sprite "tri" and its instance; the instance's fragment number.
int32_t AddTriangle(FragmentWriter& w) {
  const int32_t definition = w.Add(kFragSprite3DDef, FragmentBody()
                                                         .I32(w.Name("tri"))
                                                         .Words({0, 3, 1, 0})
                                                         .Floats({0, 0, 0, 1, 0, 0, 0, 1, 0})
                                                         .Words({3, 0, 0, 0, 1, 2})
                                                         .PlainRenderInfo(1));
  // The instance "tri1" references the definition by its fragment number rather than by name.
  return w.Add(kFragSprite3D, FragmentBody().I32(w.Name("tri1")).I32(definition));
}

// Actor definition "guard": two actions (two LODs, one LOD), the triangle in
// the first slot, the sphere volume of fragment `volume`, LOCATION given.
FragmentBody GuardBody(FragmentWriter& w, int32_t sprite, int32_t volume, uint32_t spriteCount = 3,
                       const char* tag = "guard") {
  FragmentBody body;
  body.I32(w.Name(tag))
      .U32(0x43)
      .I32(w.Name("SPRITECALLBACK"))
      .U32(2)
      .U32(spriteCount)
      .I32(volume)
      .U32(1)
      .Floats({1, 2, 3, 128, 0, 0})
      .I32(2)
      .U32(2)
      .Floats({0, 100, 100, 1e30f})
      .U32(1)
      .Floats({0, 1e30f});
  // One reference per sprite slot, with 0 for every slot after the first.
  for (uint32_t i = 0; i < spriteCount; ++i) body.I32(i == 0 ? sprite : 0);
  return body.U32(0);
}

TEST_F(FragmentHandlers, ActorDefinitionsAndActorsWithVolumes) {
  FragmentWriter w;
  const int32_t tri = AddTriangle(w);
  const int32_t sphere = w.Add(kFragSphereVolume, FragmentBody().U32(0).F32(1.5f));
  w.Add(kFragActorDef, GuardBody(w, tri, sphere));
  // A second volume, so g1's own volume can be told apart from the definition's 1.5.
  const int32_t second = w.Add(kFragSphereVolume, FragmentBody().U32(0).F32(2.0f));
  // Action 1, a LOCATION, bounding radius 2, size 1, on the active-AI list.
  w.Add(kFragActor, FragmentBody()
                        .I32(w.Name("g1"))
                        .I32(w.Name("guard"))
                        .U32(0x2F)
                        .I32(second)
                        .U32(1)
                        .Floats({5, 5, 5, 0, 0, 0})
                        .I32(0)
                        .Floats({2, 1})
                        .U32(2)
                        .Scrambled("ud"));
  // The sprite's own volume: nothing to delete.
  w.Add(kFragActor, FragmentBody().I32(w.Name("g2")).I32(w.Name("guard")).U32(0x80).I32(0).U32(0));
  ASSERT_EQ(Load(w), 0);

  auto* guard = Find<ActorDefinition>("guard");
  ASSERT_EQ(ObjectTypeOf(guard), kActorDefinition);
  EXPECT_EQ(guard->callback, &Counting);
  ASSERT_EQ(guard->actionCount, 2u);
  // Sprite slots are numbered across actions: action 0's two LODs use slots 0 and 1, and action
  // 1's single LOD uses slot 2.
  EXPECT_EQ(guard->actions[0].lodEntries[1].spriteIndex, 1);
  EXPECT_EQ(guard->actions[1].lodEntries[0].spriteIndex, 2);
  ActorInstance* initial = guard->defaultInstance;
  EXPECT_EQ(initial->location.heading, 128.0f);
  EXPECT_EQ(initial->location.regionIndex, 2);
  EXPECT_EQ(initial->currentAction, 1u);
  EXPECT_NE(initial->header.flags & kActorSingleRegion, 0u);
  ASSERT_EQ(ObjectTypeOf(initial->collisionVolume), kSphereVolume);
  EXPECT_EQ(static_cast<SphereVolume*>(initial->collisionVolume)->radius, 1.5f);
  EXPECT_EQ(initial->spriteTable[0], Find<void>("tri1"));
  // A zero reference in the sprite table becomes the shared null object rather than a null
  // pointer.
  EXPECT_EQ(initial->spriteTable[1], &_vxeNullObject);

  auto* g1 = Find<ActorInstance>("g1");
  ASSERT_EQ(ObjectTypeOf(g1), kActorInstance);
  EXPECT_EQ(g1->currentAction, 1u);
  EXPECT_EQ(g1->location.x, 5.0f);
  EXPECT_EQ(g1->boundingRadius, 2.0f);
  EXPECT_EQ(g1->size, 1.0f);
  EXPECT_NE(g1->aiNode, nullptr);
  ASSERT_EQ(ObjectTypeOf(g1->collisionVolume), kSphereVolume);
  // g1 keeps its own volume of radius 2.0, not the definition's 1.5.
  EXPECT_EQ(static_cast<SphereVolume*>(g1->collisionVolume)->radius, 2.0f);
  EXPECT_STREQ(reinterpret_cast<const char*>(g1->userData), "ud");
  EXPECT_EQ(Find<ActorInstance>("g2")->collisionVolume, &_vxeOwnVolumeMarker);
  EXPECT_EQ(gEvents, 3);  // the definition and two actors
  // The user data block is the world's to free; an actor deleted before the
  // world goes leaves it there.
  EXPECT_EQ(DeleteActor(world_, g1), 0);
}

TEST_F(FragmentHandlers, RefusedActorBodies) {
  struct Case {
    const char* what;
    std::function<void(FragmentWriter&, int32_t tri, int32_t sphere)> add;
    int32_t spriteReferences;  // left on the triangle instance
  };
  // Each case builds a fresh file with one triangle and one sphere, and the whole load must fail.
  const Case cases[] = {
      {"sprite table shorter than the entries",
       [](FragmentWriter& w, int32_t tri, int32_t s) {
         w.Add(kFragActorDef, GuardBody(w, tri, s, 2));
       },
       0},
      {"sprite table longer than the entries",
       [](FragmentWriter& w, int32_t tri, int32_t s) {
         w.Add(kFragActorDef, GuardBody(w, tri, s, 4));
       },
       0},
      {"one volume taken twice",
       [](FragmentWriter& w, int32_t tri, int32_t s) {
         // The first definition loads and keeps its reference to tri1. Only the second, which
         // reuses the same volume, is refused, so one reference remains.
         w.Add(kFragActorDef, GuardBody(w, tri, s));
         w.Add(kFragActorDef, GuardBody(w, tri, s, 3, "other"));
       },
       1},
      {"definition reference of another kind",
       [](FragmentWriter& w, int32_t tri, int32_t s) {
         // Points the actor's definition reference at the triangle instance rather than at an
         // actor definition.
         w.Add(kFragActor, FragmentBody().I32(0).I32(tri).U32(0).I32(s).U32(0));
       },
       0},
      {"volume reference of another kind",
       [](FragmentWriter& w, int32_t tri, int32_t) {
         w.Add(kFragActorDef, GuardBody(w, tri, tri));
       },
       0},
  };
  for (const Case& c : cases) {
    FragmentWriter w;
    const int32_t tri = AddTriangle(w);
    const int32_t sphere = w.Add(kFragSphereVolume, FragmentBody().U32(0).F32(1.5f));
    c.add(w, tri, sphere);
    EXPECT_EQ(Load(w), kErrGeneral) << c.what;
    // What the failed fragment took is given back (the leak checker watches
    // the volumes).
    EXPECT_EQ(GetObjectRefCount(Find<void>("tri1")), c.spriteReferences) << c.what;
  }
}

TEST_F(FragmentHandlers, TracksKeepTheirFrameTimeUnlessFlagged) {
  FragmentWriter w;
  // Two frames of eight floats each; the second frame starts at float index 8.
  const int32_t definition =
      w.Add(kFragTrackDef, FragmentBody()
                               .I32(w.Name("walk"))
                               .U32(0)
                               .U32(2)
                               .Floats({1, 0, 0, 0, 1, 0, 0, 0, 2, 1, 1, 1, 0, 1, 0, 0}));
  w.Add(kFragTrack, FragmentBody().I32(w.Name("plain")).I32(definition).U32(0).I32(40));
  // Flag word 0 on "plain" keeps the definition's default frame time and ignores the 40. Flag word
  // 7 on "set" takes the 40 and turns on both reverse and interpolate.
  w.Add(kFragTrack, FragmentBody().I32(w.Name("set")).I32(definition).U32(7).I32(40));
  ASSERT_EQ(Load(w), 0);
  auto* walk = Find<TrackDefinition>("walk");
  ASSERT_EQ(ObjectTypeOf(walk), kTrackDefinition);
  EXPECT_EQ(walk->frames[1].scale, 2.0f);
  EXPECT_EQ(walk->frames[1].position[0], 1.0f);
  EXPECT_EQ(walk->frames[1].rotation.x, 1.0f);
  auto* plain = Find<TrackInstance>("plain");
  auto* set = Find<TrackInstance>("set");
  EXPECT_EQ(plain->frameTime, walk->defaultInstance->frameTime);
  EXPECT_EQ(plain->reverse, 0);
  EXPECT_EQ(set->frameTime, 40);
  EXPECT_EQ(set->reverse, 1);
  EXPECT_EQ(set->interpolate, 1);
}

TEST_F(FragmentHandlers, WorldPropertiesAndTheWorldTree) {
  FragmentWriter w;
  w.Add(kFragPaletteName, FragmentBody().U16(11).Scrambled("palette.bmp"));
  w.Add(kFragUserData, FragmentBody().U32(3).Scrambled("abc"));
  w.Add(kFragUserData, FragmentBody().U32(2).Scrambled("xy"));  // replaces the first
  w.Add(kFragWorldTree, FragmentBody().U32(0).U32(1).Floats({0, 0, 0, 0}).Words({0, 0, 0}));
  // The second tree replaces the first (whose block is freed).
  w.Add(kFragWorldTree, FragmentBody()
                            .U32(0)
                            .U32(2)
                            .Floats({1, 0, 0, -5})
                            .Words({0, 2, 0})
                            .Floats({0, 0, 0, 0})
                            .Words({0, 0, 0}));
  ASSERT_EQ(Load(w), 0);
  EXPECT_STREQ(world_->defaultPaletteFile, "palette.bmp");
  EXPECT_STREQ(static_cast<const char*>(GetWorldUserData(world_)), "xy");
  ASSERT_NE(world_->worldTree, nullptr);
  EXPECT_EQ(world_->worldTree[0].a, 1.0f);
  // The child word 2 becomes &worldTree[1], so children are numbered from one and 0 means none, as
  // the null back pointer shows.
  EXPECT_EQ(world_->worldTree[0].front, &world_->worldTree[1]);
  EXPECT_EQ(world_->worldTree[0].back, nullptr);

  struct Case {
    const char* what;
    FragmentBody body;
  };
  // Each body has a node count followed by one node. The node count alone, 1000000, claims far
  // more nodes than the data holds.
  const Case refused[] = {
      {"child names itself", FragmentBody().U32(0).U32(1).Floats({1, 0, 0, 0}).Words({0, 1, 0})},
      {"child beyond the nodes",
       FragmentBody().U32(0).U32(1).Floats({1, 0, 0, 0}).Words({0, 2, 0})},
      {"child number past int32",
       FragmentBody().U32(0).U32(1).Floats({1, 0, 0, 0}).Words({0, 0x80000000u, 0})},
      {"leaf beyond the regions",
       FragmentBody().U32(0).U32(1).Floats({0, 0, 0, 0}).Words({1, 0, 0})},
      {"more nodes than bytes",
       FragmentBody().U32(0).U32(1000000).Floats({0, 0, 0, 0}).Words({0, 0, 0})},
  };
  for (const Case& c : refused) {
    FragmentWriter bad;
    bad.Add(kFragWorldTree, c.body);
    EXPECT_EQ(Load(bad), kErrGeneral) << c.what;
    // Load starts a fresh world each time, so a refused tree must leave no tree attached at all.
    EXPECT_EQ(world_->worldTree, nullptr) << c.what;
  }
}

TEST_F(FragmentHandlers, BitmapsAndSimpleSpritesFromTheArchive) {
  const Bytes bmp =
      BuildBmp(Bmp8(64, 32, [](int x, int y) { return static_cast<uint8_t>(x + y); }));
  FragmentWriter w;
  const int32_t bitmap =
      w.Add(kFragBitmap,
            FragmentBody().I32(w.Name("brick")).U16(8).Scrambled(std::string("tex.bmp\0", 8)));
  // No flags 4 and 8: frame 0 and frame time 1; the second frame by tag.
  const int32_t definition =
      w.Add(kFragSimpleSpriteDef,
            FragmentBody().I32(w.Name("wall")).U32(0).U32(2).I32(bitmap).I32(w.Name("brick")));
  const int32_t texture =
      w.Add(kFragSimpleSprite, FragmentBody().I32(w.Name("wall1")).I32(definition).U32(0x50));
  // A 3D sprite face textured with it: axes and coordinates in texels.
  w.Add(kFragSprite3DDef, FragmentBody()
                              .I32(w.Name("tile"))
                              .Words({0, 3, 1, 0})
                              .Floats({0, 0, 0, 1, 0, 0, 0, 1, 0})
                              .Words({3, 0, 0, 0, 1, 2})
                              .U32(5)
                              .U32(0x38)
                              .I32(texture)
                              .Floats({0, 0, 0, 1, 0, 0, 0, 1, 0})
                              .U32(3)
                              .Floats({0, 0, 1, 0, 0, 1}));
  // The bitmap is 64 by 32 texels, which the checks below depend on.
  ASSERT_EQ(Load(w, {{"tex.bmp", bmp}}), 0);
  auto* wall = Find<SimpleSpriteDefinition>("wall");
  ASSERT_EQ(ObjectTypeOf(wall), kSimpleSpriteDefinition);
  EXPECT_EQ(wall->defaultInstance->currentFrame, 0);
  EXPECT_EQ(wall->defaultInstance->frameTime, 1);
  EXPECT_EQ(wall->bitmaps[0], wall->bitmaps[1]);
  EXPECT_EQ(Find<SimpleSpriteInstance>("wall1")->option, 1);
  auto* tile = Find<Sprite3DDefinition>("tile");
  ASSERT_EQ(ObjectTypeOf(tile), kSprite3DDefinition);
  const RenderInfo& info = tile->defaultInstance->faceRenderInfos[0];
  EXPECT_EQ(info.texture, Find<void>("wall1"));
  // The axes written as 1 are divided by the bitmap's size, 1/64 for u and 1/32 for v. UV
  // coordinates are scaled up: the u of 1 at uvs[2] becomes 64, and the v of 1 at uvs[5] becomes
  // 32.
  EXPECT_FLOAT_EQ(info.uAxis[0], 1.0f / 64);
  EXPECT_FLOAT_EQ(info.vAxis[1], 1.0f / 32);
  EXPECT_EQ(info.uvs[2], 64.0f);
  EXPECT_EQ(info.uvs[5], 32.0f);
}

TEST_F(FragmentHandlers, WavesSoundDefinitionsAndSounds) {
  // Clears the headless audio state before and after the test, so sounds from one test never reach
  // another.
  platform::headless::ResetAudio();
  WaveSpec spec;
  spec.rate = 1000;
  spec.channels = 1;
  spec.bits = 8;
  // 500 samples of mono 8-bit sound at 1000 Hz.
  spec.data = RampBytes(500);
  FragmentWriter w;
  const int32_t wave =
      w.Add(kFragWave,
            FragmentBody().I32(w.Name("hum.wav")).U16(8).Scrambled(std::string("hum.wav\0", 8)));
  // Two voices, volume 0.5, looping in its flag word.
  const int32_t definition =
      w.Add(kFragSoundDef,
            FragmentBody().I32(w.Name("hum")).U32(0x104).U32(0x200).I32(wave).U32(2).F32(0.5f));
  // At (1, 2, 3) from time 7; settings: looping off, panning on; base volume 0.25.
  w.Add(kFragSound, FragmentBody()
                        .I32(w.Name("hum1"))
                        .I32(definition)
                        .U32(0x07)
                        .U32(0x280)
                        .U32(0x080)
                        .Floats({1, 2, 3})
                        .U32(7)
                        .F32(0.25f));
  // Four sound channels are requested. The 0.5 written in the definition becomes its default
  // instance's base volume.
  ASSERT_EQ(Load(w, {{"hum.wav", BuildWave(spec)}}, 4), 0);
  auto* hum = Find<SoundDefinition>("hum");
  ASSERT_EQ(ObjectTypeOf(hum), kSoundDefinition);
  EXPECT_EQ(GetSoundVoiceCount(hum), 2u);
  EXPECT_EQ(GetSoundDefinitionDefaultInstance(hum)->baseVolume, 0.5f);
  auto* sound = Find<SoundInstance>("hum1");
  ASSERT_EQ(ObjectTypeOf(sound), kSoundInstance);
  EXPECT_EQ(sound->y, 2.0f);
  EXPECT_EQ(sound->startTime, 7u);
  EXPECT_EQ(GetSoundLooping(sound), 0);
  EXPECT_EQ(GetSoundPanning(sound), 1);
  EXPECT_EQ(sound->baseVolume, 0.25f);
  // The world, and the sounds it holds, are destroyed before the audio is reset. world_ is cleared
  // so TearDown does not destroy it again.
  DestroyWorld(world_);
  world_ = nullptr;
  platform::headless::ResetAudio();
}

}  // namespace
}  // namespace vxe::testing
