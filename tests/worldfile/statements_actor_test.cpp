/*
 * Loads world texts through the text reader and checks what the actor statements build. ACTORDEF
 * makes a definition with actions, levels of detail, a callback found by name and a default
 * instance. ACTORINST places an instance in a region with its own volumes and user data. Scene()
 * supplies the room and the two sprite definitions each text builds on, and GuardDef() appends a
 * two-action definition. The fixture reloads into a new world that has three named callbacks,
 * which log events into Seen globals that SetUp resets. The failure cases check that a refused
 * statement leaves no definition, actor, region entry, active AI or sprite instance behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/active_ai.h"
#include "engine/core/dictionary.h"
#include "engine/core/math_tables.h"
#include "engine/core/memory.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/scene/actor.h"
#include "engine/scene/actor_move.h"
#include "engine/scene/region.h"
#include "engine/scene/region_query.h"
#include "engine/scene/volume.h"
#include "engine/worldfile/statement_actions.h"
#include "tests/worldfile/world_text.h"

namespace vxe::testing {
namespace {

using Messages = std::vector<std::string>;

// Events seen by the callbacks, by callback.
struct Seen {
  std::vector<int32_t> events;
};
// These are file-wide globals, so they outlive each test; SetUp clears all three.
Seen gFlycam, gSprite, gAiStub;

// Each callback appends the event word to its own log and returns 0.
int32_t Flycam(const int32_t* event, World*, void*) {
  gFlycam.events.push_back(*event);
  return 0;
}
int32_t SpriteCallback(const int32_t* event, World*, void*) {
  gSprite.events.push_back(*event);
  return 0;
}
int32_t AiStub(const int32_t* event, World*, void*) {
  gAiStub.events.push_back(*event);
  return 0;
}

// A box room, a small 3D sprite and a particle sprite that actors can show.
std::string Scene() {
  RoomText room;
  // The room from RoomText is region 1 of the world tree, and "tri" and "dots" are the sprites
  // actors can show.
  return room.Text() +
         "WORLDTREE NUMWORLDNODES 1 WORLDNODE 1 NORMALABCD 0.0 0.0 0.0 0.0 WORLDREGIONTAG 1\n"
         "FRONTTREE 0 BACKTREE 0 ENDWORLDNODE 1 ENDWORLDTREE\n"
         "3DSPRITEDEF 1 3DSPRITETAG \"tri\"\n"
         "NUMVERTICES 3 XYZ 0.0 0.0 0.0 XYZ 1.0 0.0 0.0 XYZ 0.0 1.0 0.0\n"
         "NUMBSPNODES 1\n"
         "BSPNODE 1 NUMVERTICES 3 VERTEXLIST 1 2 3 RENDERMETHOD SOLIDFILL FRONTTREE 0 BACKTREE 0 "
         "ENDBSPNODE 1\n"
         "END3DSPRITEDEF 1\n"
         "PARTICLESPRITEDEF 1 PARTICLESPRITETAG \"dots\" NUMVERTICES 1 XYZPEN 0.0 0.0 0.0 7\n"
         "RENDERMETHOD SOLIDFILL ENDPARTICLESPRITEDEF 1\n";
}

// Two actions: the first a near 3D sprite and a far particle sprite, the
// second one empty slot.
std::string GuardDef(const std::string& callback = "SPRITECALLBACK",
                     const std::string& extra =
                         "CURRENTACTION 2 LOCATION 3 1.0 2.0 3.0 128 0 0 "
                         "SPHERE 1.5\n") {
  // The callback name is inserted unquoted-checked into the text, and `extra` goes after the two
  // actions. The default `extra` sets current action 2, a location in region 3 with heading 128,
  // and a collision sphere of radius 1.5. The three levels of detail use three sprites in all.
  return "ACTORDEF 1 ACTORTAG \"guard\" ACTIVEGEOMETRY CALLBACK \"" + callback +
         "\"\n"
         "NUMACTIONS 2\n"
         "ACTION 1 NUMLEVELSOFDETAIL 2\n"
         "  LEVELOFDETAIL 1 3DSPRITE \"tri\" MAXDISTANCE 10.0 ENDLEVELOFDETAIL 1\n"
         "  LEVELOFDETAIL 2 PARTICLESPRITE \"dots\" ENDLEVELOFDETAIL 2\n"
         "ENDACTION 1\n"
         "ACTION 2 NUMLEVELSOFDETAIL 1 LEVELOFDETAIL 1 NULLSPRITE ENDLEVELOFDETAIL 1 ENDACTION "
         "2\n" +
         extra + "ENDACTORDEF 1\n";
}

class ActorStatements : public ::testing::Test {
 protected:
  void SetUp() override {
    gFlycam = gSprite = gAiStub = Seen{};
    world_ = NewWorld();
  }
  void TearDown() override { DestroyWorld(world_); }
  // A world with the client's three named callbacks.
  static World* NewWorld() {
    World* world = CreateWorld(nullptr, 0, nullptr);
    // Callbacks are registered before any text is read, so CALLBACK names can be resolved during
    // the load.
    DefineCallback(world, "FLYCAMCALLBACK", Flycam);
    DefineCallback(world, "SPRITECALLBACK", SpriteCallback);
    DefineCallback(world, "AISTUBCALLBACK", AiStub);
    return world;
  }
  // Each load starts from an empty world with the callbacks defined; messages_ receives the
  // reader's messages.
  int32_t Load(const std::string& text) {
    DestroyWorld(world_);
    world_ = NewWorld();
    return LoadText(world_, text, &messages_);
  }
  template <typename T>
  T* Find(const char* tag) {
    return static_cast<T*>(FindEntryInDictionary(world_, tag));
  }
  // Live actors, the definitions' default instances included.
  int32_t ActorCount() { return GetItemListCount(world_, kActorInstance); }

  World* world_ = nullptr;
  Messages messages_;
};

TEST_F(ActorStatements, DefinitionWithActionsLevelsOfDetailAndCallback) {
  ASSERT_EQ(Load(Scene() + GuardDef()), 0) << messages_[0];
  auto* definition = Find<ActorDefinition>("guard");
  ASSERT_EQ(ObjectTypeOf(definition), kActorDefinition);
  EXPECT_EQ(definition->callback, &SpriteCallback);
  EXPECT_EQ(gSprite.events, std::vector<int32_t>{kEventDefinitionCreated});

  ASSERT_EQ(definition->actionCount, 2u);
  EXPECT_EQ(definition->spriteCount, 3u);
  const ActorAction& near = definition->actions[0];
  ASSERT_EQ(near.lodEntryCount, 2u);
  // MAXDISTANCE 10.0 gives a switch distance squared of 100. The far level switches back at that
  // value, and its own switch distance of 1e30 acts as no limit.
  EXPECT_EQ(near.lodEntries[0].switchDistanceSquared, 100.0f);
  // Sprite indices count across all actions: 0 and 1 in action 1, 2 in action 2.
  EXPECT_EQ(near.lodEntries[0].spriteIndex, 0);
  EXPECT_EQ(near.lodEntries[1].switchBackDistanceSquared, 100.0f);
  EXPECT_EQ(near.lodEntries[1].switchDistanceSquared, 1e30f);
  EXPECT_EQ(near.lodEntries[1].spriteIndex, 1);
  ASSERT_EQ(definition->actions[1].lodEntryCount, 1u);
  EXPECT_EQ(definition->actions[1].lodEntries[0].spriteIndex, 2);

  ActorInstance* initial = definition->defaultInstance;
  // The default instance keeps LOCATION as written (region number 3 -> 2).
  EXPECT_EQ(initial->location.x, 1.0f);
  EXPECT_EQ(initial->location.z, 3.0f);
  EXPECT_EQ(initial->location.heading, 128.0f);
  EXPECT_EQ(initial->location.regionIndex, 2);
  // CURRENTACTION 2 is one-based; it is stored as 1, and the record pointer points at actions[1].
  EXPECT_EQ(initial->currentAction, 1u);
  EXPECT_EQ(initial->currentActionRecord, &definition->actions[1]);
  ASSERT_EQ(ObjectTypeOf(initial->collisionVolume), kSphereVolume);
  EXPECT_EQ(static_cast<SphereVolume*>(initial->collisionVolume)->radius, 1.5f);
  EXPECT_EQ(initial->boundingVolume, &_vxeNullObject);
  EXPECT_NE(initial->header.flags & kActorSingleRegion, 0u);  // ACTIVEGEOMETRY

  // spriteTable is indexed by the level-of-detail spriteIndex values above.
  ASSERT_EQ(ObjectTypeOf(initial->spriteTable[0]), kSprite3DInstance);
  EXPECT_EQ(ObjectTypeOf(initial->spriteTable[1]), kParticleSpriteInstance);
  EXPECT_EQ(initial->spriteTable[2], &_vxeNullObject);
  // The table holds the only reference on the instances the statement made.
  EXPECT_EQ(GetObjectRefCount(initial->spriteTable[0]), 1);
  EXPECT_EQ(GetObjectRefCount(initial->spriteTable[1]), 1);
}

TEST_F(ActorStatements, CallbacksAreFoundByName) {
  struct Case {
    const char* name;
    ObjectCallback function;
    Seen* seen;
  };
  const Case cases[] = {{"FLYCAMCALLBACK", Flycam, &gFlycam},
                        {"SPRITECALLBACK", SpriteCallback, &gSprite},
                        {"AISTUBCALLBACK", AiStub, &gAiStub}};
  // Each case reloads, and only its own callback's log is checked, so the logs of earlier cases do
  // not matter here.
  for (const Case& c : cases) {
    ASSERT_EQ(Load(Scene() + GuardDef(c.name, "")), 0) << c.name;
    EXPECT_EQ(Find<ActorDefinition>("guard")->callback, c.function) << c.name;
    EXPECT_EQ(c.seen->events, std::vector<int32_t>{kEventDefinitionCreated}) << c.name;
  }
}

TEST_F(ActorStatements, UnknownCallbacksWarnOnceAndDoNotFailTheLoad) {
  // "room" is a tag that exists but names a region, not a callback.
  std::string second = GuardDef("room", "");  // a region's tag: not a callback
  // The rename keeps both definitions, so two unknown callbacks are seen in one load.
  second.replace(second.find("\"guard\""), 7, "\"guard2\"");
  ASSERT_EQ(Load(Scene() + GuardDef("NOSUCHCALLBACK", "") + second), 0);
  // Two callbacks are missing, yet only one message is recorded.
  EXPECT_EQ(messages_, Messages{"could not find callback: NOSUCHCALLBACK"});
  EXPECT_EQ(Find<ActorDefinition>("guard")->callback, &_vxeNullCallback);
  EXPECT_EQ(Find<ActorDefinition>("guard2")->callback, &_vxeNullCallback);

  // A real error after the warning still fails the load.
  ASSERT_EQ(
      Load(Scene() + GuardDef("NOSUCHCALLBACK", "") + "ACTORINST DEFINITION \"x\" ENDACTORINST\n"),
      kErrGeneral);
  // One warning and the error of the ACTORINST with an unknown definition.
  EXPECT_EQ(messages_.size(), 2u);
}

// The warning names the CALLBACK line, not the line where the definition
// ends (eight lines further down).
TEST_F(ActorStatements, MissingCallbackIsReportedOnTheCallbackLine) {
  const std::string scene = Scene();
  // The callback sits on the first line of GuardDef. For example, a scene of N lines puts it on
  // line N + 1.
  const auto callbackLine = std::count(scene.begin(), scene.end(), '\n') + 1;
  // Drains earlier message boxes so only this load's box is inspected.
  TakeMessages();
  std::FILE* stream = StreamOf(ToBytes(scene + GuardDef("NOSUCHCALLBACK", "")));
  ASSERT_EQ(LoadWorldFromStream(stream, world_, nullptr), 0);
  std::fclose(stream);
  const std::vector<std::string> shown = TakeMessages();
  ASSERT_EQ(shown.size(), 1u);
  // The box text adds the suppression note and the position; a stream load reports its file as
  // "(unknown)".
  EXPECT_EQ(shown[0],
            "could not find callback: NOSUCHCALLBACK\nAdditional warnings will be suppressed\n"
            "file: (unknown)\nline: " +
                std::to_string(callbackLine) + "\n");
}

TEST_F(ActorStatements, InstancePlacedInARegion) {
  const std::string text = Scene() + GuardDef() +
                           "ACTORINST 1 DEFINITION \"guard\" TAG \"g1\" ACTIVE CURRENTACTION 1\n"
                           "  LOCATION 1 5.0 5.0 5.0 0 0 0 SPRITESIZE 2.0 4.0 USERDATA \"note\"\n"
                           "ENDACTORINST 1\n";
  // Region 1 becomes region index 0, CURRENTACTION 1 becomes action 0, and ACTIVE turns the
  // actor's AI on.
  ASSERT_EQ(Load(text), 0) << messages_[0];
  auto* actor = Find<ActorInstance>("g1");
  ASSERT_EQ(ObjectTypeOf(actor), kActorInstance);
  EXPECT_EQ(actor->definition, Find<ActorDefinition>("guard"));
  EXPECT_EQ(actor->location.regionIndex, 0);
  EXPECT_EQ(actor->currentAction, 0u);
  EXPECT_EQ(IsActorAIActive(actor), 1);
  // SPRITESIZE w h makes the bounding volume (h, w); size 0 then takes both
  // size and bounding radius from its second value.
  ASSERT_EQ(ObjectTypeOf(actor->boundingVolume), kBoundingVolume);
  EXPECT_EQ(static_cast<BoundingVolume*>(actor->boundingVolume)->extent, 4.0f);
  EXPECT_EQ(static_cast<BoundingVolume*>(actor->boundingVolume)->radius, 2.0f);
  EXPECT_EQ(actor->size, 2.0f);
  EXPECT_EQ(actor->boundingRadius, 2.0f);
  // No volume form: the definition's sphere, copied.
  ASSERT_EQ(ObjectTypeOf(actor->collisionVolume), kSphereVolume);
  // The instance gets a copy of the definition's sphere, not the same object.
  EXPECT_NE(actor->collisionVolume, actor->definition->defaultInstance->collisionVolume);
  auto* dynamic = static_cast<RegionDynamicInfo*>(GetRegion(world_, 0)->dynamic);
  ASSERT_EQ(dynamic->actorCount, 1);
  // Region 0's dynamic info lists the actor by its list index.
  EXPECT_EQ(dynamic->actors[0].actorIndex, actor->header.listIndex);
  // The definition's callback saw its own creation and then this instance's.
  EXPECT_EQ(gSprite.events, (std::vector<int32_t>{kEventDefinitionCreated, kEventInstanceCreated}));
  // The user data word points to a block holding the text "note".
  ASSERT_NE(actor->userData, 0u);
  EXPECT_STREQ(reinterpret_cast<const char*>(actor->userData), "note");
  // The block the reader made is the world's: DestroyWorld frees it, also
  // after the caller has put another word in its place (the leak checker
  // watches both).
  SetActorUserData(actor, 7);
}

TEST_F(ActorStatements, InstanceVolumesAreCopiedAndTheReadersReleased) {
  const std::string text =
      Scene() +
      "POLYHEDRONDEFINITION TAG \"box\" BOUNDINGRADIUS 1.0 SCALEFACTOR 1.0\n"
      "NUMVERTICES 4 XYZ 0.0 0.0 0.0 XYZ 1.0 0.0 0.0 XYZ 0.0 1.0 0.0 XYZ 0.0 0.0 1.0\n"
      "NUMFACES 1 FACE 1 NUMVERTICES 3 VERTEXLIST 1 2 3 ENDFACE 1\n"
      "ENDPOLYHEDRONDEFINITION\n" +
      GuardDef() +
      "ACTORINST DEFINITION \"guard\" TAG \"p\" POLYHEDRON DEFINITION \"box\" ENDPOLYHEDRON\n"
      "  BOUNDINGRADIUS 1.5 SCALEFACTOR 2.0 ENDACTORINST\n"
      "ACTORINST DEFINITION \"guard\" TAG \"s\" SPRITEVOLUMEONLY BOUNDINGRADIUS 1.0 SCALEFACTOR "
      "1.0 "
      "ENDACTORINST\n";
  ASSERT_EQ(Load(text), 0) << messages_[0];
  auto* p = Find<ActorInstance>("p");
  ASSERT_EQ(ObjectTypeOf(p), kActorInstance);
  EXPECT_EQ(ObjectTypeOf(p->collisionVolume), kPolyhedronInstance);
  // SCALEFACTOR sets size and BOUNDINGRADIUS sets the radius; no SPRITESIZE means no bounding
  // volume.
  EXPECT_EQ(p->size, 2.0f);
  EXPECT_EQ(p->boundingRadius, 1.5f);
  EXPECT_EQ(p->boundingVolume, nullptr);
  // The definition's default instance and the actor's copy; the statement's
  // own instance is gone.
  EXPECT_EQ(GetItemListCount(world_, kPolyhedronInstance), 2);
  // SPRITEVOLUMEONLY leaves the shared own-volume marker instead of a volume.
  EXPECT_EQ(Find<ActorInstance>("s")->collisionVolume, &_vxeOwnVolumeMarker);
}

TEST_F(ActorStatements, FailedStatementsLeaveNoActorBehind) {
  struct Case {
    const char* what;
    std::string text;
    const char* message;
    int32_t definitions;  // actor definitions left
  };
  const std::string inst = "ACTORINST DEFINITION \"guard\" ";
  // In the last two cases, both an unknown tag and a region's tag are refused as sounds with the
  // same message.
  const Case cases[] = {
      {"unknown definition", "ACTORINST DEFINITION \"nobody\" SPRITESIZE 1.0 1.0 ENDACTORINST\n",
       "no definition for actor: nobody", 1},
      {"no volume", inst + "BOUNDINGRADIUS 1.0 ENDACTORINST\n", "could not create volume", 1},
      {"zero sprite size", inst + "SPRITESIZE 2.0 0.0 SCALEFACTOR 1.0 ENDACTORINST\n",
       "could not create volume", 1},
      {"action out of range", inst + "CURRENTACTION 3 SPRITESIZE 1.0 1.0 ENDACTORINST\n",
       "PostActorCreate: could not set actor current action", 1},
      {"unknown sound", inst + "SPRITESIZE 1.0 1.0 SOUND \"hum\" ENDACTORINST\n",
       "could not find sound: hum", 1},
      {"region is no sound", inst + "SPRITESIZE 1.0 1.0 SOUND \"room\" ENDACTORINST\n",
       "could not find sound: room", 1},
  };
  // The guard definition survives each failed ACTORINST, so one definition and only its default
  // instance remain, with no region entry and no active AI.
  for (const Case& c : cases) {
    ASSERT_EQ(Load(Scene() + GuardDef() + c.text), kErrGeneral) << c.what;
    EXPECT_EQ(messages_, Messages{c.message}) << c.what;
    EXPECT_EQ(GetWorldActorDefinitionCount(world_), c.definitions) << c.what;
    EXPECT_EQ(ActorCount(), c.definitions) << c.what;  // default instances only
    auto* dynamic = static_cast<RegionDynamicInfo*>(GetRegion(world_, 0)->dynamic);
    EXPECT_EQ(dynamic->actorCount, 0) << c.what;
    EXPECT_EQ(world_->activeAICount, 0) << c.what;
  }
}

TEST_F(ActorStatements, FailedDefinitionsAreRefused) {
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"current action beyond the actions", GuardDef("SPRITECALLBACK", "CURRENTACTION 3\n"),
       "could not define actor"},
      {"render spec as level of detail",
       "ACTORDEF ACTORTAG \"a\" NUMACTIONS 1 ACTION NUMLEVELSOFDETAIL 1 LEVELOFDETAIL "
       "RENDERMETHOD SOLIDFILL ENDLEVELOFDETAIL ENDACTION ENDACTORDEF\n",
       "invalid LOD somewhere in action list"},
      {"more actions than announced",
       "ACTORDEF ACTORTAG \"a\" NUMACTIONS 1 ACTION NUMLEVELSOFDETAIL 1 LEVELOFDETAIL NULLSPRITE "
       "ENDLEVELOFDETAIL ENDACTION ACTION NUMLEVELSOFDETAIL 1 LEVELOFDETAIL NULLSPRITE "
       "ENDLEVELOFDETAIL ENDACTION ENDACTORDEF\n",
       "more items than NUMACTIONS announced"},
      {"unknown sprite",
       "ACTORDEF ACTORTAG \"a\" NUMACTIONS 1 ACTION NUMLEVELSOFDETAIL 1 LEVELOFDETAIL 3DSPRITE "
       "\"none\" ENDLEVELOFDETAIL ENDACTION ENDACTORDEF\n",
       "no definition for 3D sprite: none"},
  };
  for (const Case& c : cases) {
    // A failed ACTORDEF leaves no actor definition at all.
    ASSERT_EQ(Load(Scene() + c.text), kErrGeneral) << c.what;
    EXPECT_EQ(messages_, Messages{c.message}) << c.what;
    EXPECT_EQ(GetWorldActorDefinitionCount(world_), 0) << c.what;
    // The sprite instances made for the statement were deleted again.
    EXPECT_EQ(GetSprite3DCount(world_), 1) << c.what;
    EXPECT_EQ(GetParticleSpriteCount(world_), 1) << c.what;
  }
}

TEST_F(ActorStatements, SecondDefinitionOfATagKeepsTheFirst) {
  std::string second = GuardDef("FLYCAMCALLBACK", "SPHERE 9.0 USERDATA \"x\"\n");
  // A repeated tag is not an error: the load still returns 0.
  ASSERT_EQ(Load(Scene() + GuardDef() + second), 0) << messages_[0];
  auto* definition = Find<ActorDefinition>("guard");
  // The first definition's callback and sphere radius remain; the second statement's
  // FLYCAMCALLBACK and radius 9 are dropped.
  EXPECT_EQ(definition->callback, &SpriteCallback);
  EXPECT_EQ(static_cast<SphereVolume*>(definition->defaultInstance->collisionVolume)->radius, 1.5f);
  EXPECT_EQ(GetWorldActorDefinitionCount(world_), 1);
  // The second statement's sprites went with it.
  EXPECT_EQ(GetSprite3DCount(world_), 2);
}

}  // namespace
}  // namespace vxe::testing
