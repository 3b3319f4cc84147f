// Actor definitions and instances: defining, creating, copying and deleting,
// their events, sprite references, region membership and active-AI placement.
#include <array>
#include <cmath>

#include "engine/core/active_ai.h"
#include "engine/scene/light.h"
#include "engine/scene/sphere_list.h"
#include "tests/scene/actor_fixture.h"
#include "tests/scene/actor_sound_fixture.h"

namespace vxe::testing {
namespace {

// The definition gets two actions and a three-slot sprite table whose middle slot is null, with
// current action 1. A null slot is stored as `_vxeNullObject` and takes no reference, so look,
// which sits in slots 0 and 2, ends with a count of 2.
TEST_F(ActorTest, DefineBuildsTheDefaultInstanceAndReferencesItsSprites) {
  ParticleSpriteInstance* look = Particle("look");
  ASSERT_NE(look, nullptr);
  uint32_t spriteCount = 0;
  ActorAction* actions = Actions({{100.0f}, {}}, &spriteCount);
  ASSERT_EQ(spriteCount, 3u);
  void* sprites[3] = {look, nullptr, look};
  const Location at{1, 2, 3, 4, 5, 6, 42};
  SphereVolume* bounds = CreateSphereVolume(2.0f);
  ActorDefinition* definition = DefineActor(world_, "orc", 2, actions, recorder_->function, 99, &at,
                                            nullptr, bounds, 1.5f, 2.5f, 1, sprites, 0);
  ASSERT_NE(definition, nullptr);

  // The count starts at 1 for the default instance and rises by one per created actor: it is 2
  // after one `CreateActor` in the later tests.
  EXPECT_EQ(definition->header.count, 1);
  EXPECT_EQ(definition->actions, actions);
  EXPECT_EQ(definition->spriteCount, 3u);
  EXPECT_EQ(definition->userData, 99u);
  EXPECT_EQ(FindEntryInDictionary(world_, "orc"), definition);
  ActorInstance* instance = definition->defaultInstance;
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->header.flags, 0u);
  EXPECT_EQ(instance->location.regionIndex, 42);  // kept as given
  // The null collision argument is stored as the shared `_vxeNullObject` rather than as nullptr.
  EXPECT_EQ(instance->collisionVolume, &_vxeNullObject);
  EXPECT_EQ(instance->boundingVolume, bounds);  // taken over
  EXPECT_EQ(instance->currentAction, 1u);
  EXPECT_EQ(instance->currentActionRecord, &actions[1]);
  EXPECT_EQ(instance->spriteTable[1], &_vxeNullObject);
  EXPECT_EQ(instance->lastPaintedSprite, -1);
  EXPECT_EQ(instance->orientedAngles[0], 1e30f);
  EXPECT_EQ(Count(look), 2);  // one reference per table entry
  // The default instance is not counted as an actor, and defining raises only the definition
  // event, not an instance event.
  EXPECT_EQ(GetActorCount(world_), 0);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].event, kEventDefinitionCreated);
  EXPECT_EQ(events_[0].object, definition);

  // The tag again gives the same definition; the tag of another kind, none.
  ActorAction* unused = Actions({{}});
  // Only the tag decides the result here: the other arguments differ, yet the existing definition
  // comes back.
  EXPECT_EQ(DefineActor(world_, "orc", 1, unused, nullptr, 0, nullptr, nullptr, nullptr, 1, 1, 0,
                        sprites, 0),
            definition);
  EXPECT_EQ(DefineActor(world_, "RECORDER", 1, unused, nullptr, 0, nullptr, nullptr, nullptr, 1, 1,
                        0, sprites, 0),
            nullptr);
  EXPECT_EQ(DefineActor(world_, nullptr, 1, unused, nullptr, 0, nullptr, nullptr, nullptr, 1, 1, 0,
                        sprites, 0),
            nullptr);
  // The refused and repeated calls took no ownership of these actions, so the caller frees them.
  // They also added no sprite references, so look stays at 2.
  FreeActions(unused, 1);
  EXPECT_EQ(Count(look), 2);
}

// Each case builds a fresh one-action, one-LOD-entry array and expects a null result, no
// dictionary entry, unchanged item lists and no sprite reference left behind.
TEST_F(ActorTest, DefineRefusesWhatItCannotUseAndLeavesNothingBehind) {
  ParticleSpriteInstance* look = Particle("look");
  LightDefinition* lamp =
      DefineLight(world_, "lamp", 1, std::array<float, 1>{1.0f}.data(), 0, 0, 0);
  ASSERT_NE(lamp, nullptr);
  SphereListDefinition* cluster =
      DefineSphereList(world_, "cluster", 1.0f, 1, std::array<Vector3, 1>{}.data(),
                       std::array<float, 1>{1.0f}.data(), 1.0f);
  ASSERT_NE(cluster, nullptr);
  SphereListInstance* listVolume = CreateSphereList(world_, cluster);

  struct Case {
    const char* name;
    uint32_t actionCount;
    uint32_t currentAction;
    int32_t spriteIndex;  // of the only LOD entry of action 0
    uint32_t lodEntries;  // of action 0
    void* sprite;         // slot 0
    void* boundingVolume;
    int32_t refusedEvent;
  };
  // With a one-slot sprite table, the valid LOD sprite index is 0 only; index 1 is past the end
  // and -1 is negative. The last case refuses through the callback instead of through the
  // arguments.
  const Case cases[] = {
      {"current action beyond the actions", 1, 1, 0, 1, look, nullptr, 0},
      {"no actions", 0, 0, 0, 1, look, nullptr, 0},
      {"action without LOD entries", 1, 0, 0, 0, look, nullptr, 0},
      {"LOD entry past the sprite table", 1, 0, 1, 1, look, nullptr, 0},
      {"negative sprite slot", 1, 0, -1, 1, look, nullptr, 0},
      {"a light in the sprite table", 1, 0, 0, 1, lamp->defaultInstance, nullptr, 0},
      {"a sphere list as bounding volume", 1, 0, 0, 1, look, listVolume, 0},
      {"callback refuses the definition", 1, 0, 0, 1, look, nullptr, kEventDefinitionCreated},
  };
  // Baselines taken before the loop, so every case must return the world to exactly these counts.
  const int32_t definitionsBefore = GetItemListCount(world_, kActorDefinition);
  const int32_t instancesBefore = GetItemListCount(world_, kActorInstance);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A nonzero `refusedEvent_` names the event the callback refuses; 0 lets every event through.
    refusedEvent_ = c.refusedEvent;
    auto* actions = EngineArray<ActorAction>(1);
    auto* entries = EngineArray<ActorLODEntry>(1);
    entries[0] = {0, 1e30f, c.spriteIndex};
    actions[0] = {c.lodEntries, entries};
    void* sprites[1] = {c.sprite};
    EXPECT_EQ(DefineActor(world_, "bad", c.actionCount, actions, recorder_->function, 0, nullptr,
                          nullptr, c.boundingVolume, 1, 1, c.currentAction, sprites, 0),
              nullptr);
    EXPECT_EQ(FindEntryInDictionary(world_, "bad"), nullptr);
    EXPECT_EQ(GetItemListCount(world_, kActorDefinition), definitionsBefore);
    EXPECT_EQ(GetItemListCount(world_, kActorInstance), instancesBefore);
    // Any sprite reference taken while a definition is checked must be released again when it is
    // refused.
    EXPECT_EQ(Count(look), 0);
    // Still the caller's.
    EXPECT_EQ(actions[0].lodEntries, entries);
    // After a refusal the arrays still belong to the caller, so they are freed here on every pass.
    _vxeFree(entries);
    _vxeFree(actions);
  }
  // The sphere list offered as a bounding volume was refused without being claimed, so it has no
  // owner.
  EXPECT_EQ(listVolume->owner, nullptr);
}

TEST_F(ActorTest, SingleRegionDefinitionsMarkTheir3DSpritesAndGiveActorsNoRegionList) {
  Sprite3DDefinition* meshDefinition = DefineMesh("mesh", 2);
  ASSERT_NE(meshDefinition, nullptr);
  Sprite3DInstance* mesh = Create3DSprite(world_, meshDefinition, nullptr);
  ASSERT_NE(mesh, nullptr);

  // A refused definition takes its mark back.
  refusedEvent_ = kEventDefinitionCreated;
  // Refusal through the callback must undo the `kObjectFlagBit31` mark and the reference on the
  // mesh.
  EXPECT_EQ(Define("lamp post", mesh, 1), nullptr);
  EXPECT_EQ(mesh->header.flags & kObjectFlagBit31, 0u);
  EXPECT_EQ(Count(mesh), 0);

  refusedEvent_ = 0;
  ActorDefinition* definition = Define("lamp post", mesh, 1);
  ASSERT_NE(definition, nullptr);
  EXPECT_NE(mesh->header.flags & kObjectFlagBit31, 0u);
  // At x 9.5 the actor is half a unit from the portal at x 10.
  ActorInstance* actor = Create(definition, 9.5f, 5, 2.5f, 2.0f);
  ASSERT_NE(actor, nullptr);
  EXPECT_NE(actor->header.flags & kActorSingleRegion, 0u);
  EXPECT_EQ(actor->regionCapacity, 0u);
  EXPECT_EQ(actor->regionList, nullptr);
  // It stays in its own region however far its sphere reaches.
  EXPECT_TRUE(ListedIn(0, actor));
  EXPECT_FALSE(ListedIn(1, actor));
  // Two references: the definition's default instance and this actor.
  EXPECT_EQ(Count(mesh), 2);
}

TEST_F(ActorTest, CreateTakesSizesFromTheBoundingVolumeWhenSizeIsZero) {
  ActorDefinition* definition = Define("orc");
  ASSERT_NE(definition, nullptr);
  SphereVolume* sphere = CreateSphereVolume(3.0f);
  BoundingVolume* box = CreateBoundingVolume(1.0f, 4.0f);
  struct Case {
    const char* name;
    void* bounds;
    float size, radius;
    float wantSize, wantRadius;
  };
  // When size is 0, or -0 (which compares equal to 0), both values come from the volume: sphere
  // radius 3 gives size 3 and radius 3, overriding the given 9. A nonzero size keeps both given
  // values, as in size 2 with radius 9.
  const Case cases[] = {
      {"sphere, size 0", sphere, 0.0f, 9.0f, 3.0f, 3.0f},
      {"sphere, size -0", sphere, -0.0f, 9.0f, 3.0f, 3.0f},
      {"bounding volume, size 0", box, 0.0f, 9.0f, 4.0f, 4.0f},
      {"sphere, size given", sphere, 2.0f, 9.0f, 2.0f, 9.0f},
      {"no bounding volume", nullptr, 1.0f, 2.5f, 1.0f, 2.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Location at = At(5, 5, 5);
    ActorInstance* actor =
        CreateActor(world_, definition, nullptr, &at, nullptr, c.bounds, c.size, c.radius, 0);
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->size, c.wantSize);
    EXPECT_EQ(actor->boundingRadius, c.wantRadius);
    if (c.bounds != nullptr) {
      // The actor duplicates the bounding volume it is given, so the caller still
      // owns (and frees) the one it passed.
      EXPECT_NE(actor->boundingVolume, c.bounds);
      EXPECT_EQ(ObjectTypeOf(actor->boundingVolume), ObjectTypeOf(c.bounds));
    } else {
      EXPECT_EQ(actor->boundingVolume, nullptr);
    }
    // Each actor is deleted inside the loop, so every case starts from the same world.
    EXPECT_EQ(DeleteActor(world_, actor), 0);
  }
  // The actors hold their own copies, so the caller frees the volumes it made.
  DeleteVolume(world_, sphere);
  DeleteVolume(world_, box);
}

TEST_F(ActorTest, CreatePlacesTheActorAndJoinsEveryRegionItsSphereReaches) {
  ParticleSpriteInstance* look = Particle("look");
  ActorDefinition* definition = Define("orc", look);
  ASSERT_NE(definition, nullptr);
  // The hidden flag is copied to new actors and the removal-queued flag is not; the expected flags
  // on the actor are hidden plus in-dictionary.
  definition->defaultInstance->header.flags |= kActorHidden;
  definition->defaultInstance->header.flags |= kObjectTagRemovalQueued;  // not copied
  events_.clear();

  // Membership radius 2, one unit from the portal at x = 10.
  const Location at = At(9, 5, 2.5f, 64);
  ActorInstance* actor =
      CreateActor(world_, definition, "grunt", &at, nullptr, nullptr, 1.0f, 2.0f, 1234);
  ASSERT_NE(actor, nullptr);
  // The home region is the one containing the point: x 9 lies on the region-0 side of the portal.
  EXPECT_EQ(actor->location.regionIndex, 0);
  EXPECT_EQ(actor->location.heading, 64.0f);
  EXPECT_EQ(actor->header.flags, kActorHidden | kObjectInDictionary);
  EXPECT_EQ(FindEntryInDictionary(world_, "grunt"), actor);
  EXPECT_EQ(actor->userData, 1234u);
  EXPECT_EQ(actor->definition, definition);
  EXPECT_NE(actor->spriteTable, definition->defaultInstance->spriteTable);
  EXPECT_EQ(actor->spriteTable[0], look);
  // The capacity is 8 while only one entry is used.
  EXPECT_EQ(actor->regionCapacity, 8u);
  EXPECT_TRUE(ListedIn(0, actor));
  EXPECT_TRUE(ListedIn(1, actor));
  // The region list holds only the other regions the sphere reaches, not the home region, so it
  // has one entry: region 1.
  ASSERT_EQ(actor->regionCount, 1u);
  EXPECT_EQ(actor->regionList[0], 1);
  EXPECT_EQ(definition->header.count, 2);
  // The default instance's table and the actor's separate copy each hold one reference.
  EXPECT_EQ(Count(look), 2);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].event, kEventInstanceCreated);
  EXPECT_EQ(events_[0].object, actor);

  // A tag that is taken is kept on the actor without a dictionary entry; an
  // actor outside every region is listed nowhere.
  const Location outside = At(50, 50, 50);
  ActorInstance* twin =
      CreateActor(world_, definition, "grunt", &outside, nullptr, nullptr, 1.0f, 2.0f, 0);
  ASSERT_NE(twin, nullptr);
  EXPECT_STREQ(twin->header.tag, "grunt");
  EXPECT_EQ(twin->header.flags & kObjectInDictionary, 0u);
  EXPECT_EQ(FindEntryInDictionary(world_, "grunt"), actor);
  // A point inside no region gives region index -1 and no region membership.
  EXPECT_EQ(twin->location.regionIndex, -1);
  EXPECT_EQ(GetActorCount(world_), 2);
}

TEST_F(ActorTest, ARefusedCreationLeavesNothingBehind) {
  ParticleSpriteInstance* look = Particle("look");
  ActorDefinition* definition = Define("orc", look);
  ASSERT_NE(definition, nullptr);
  LightDefinition* lampDefinition =
      DefineLight(world_, "lamp", 1, std::array<float, 1>{1.0f}.data(), 0, 0, 0);
  LightInstance* lamp = CreateLight(world_, lampDefinition);
  // The light on the default instance would be copied by a creation, so the light and region
  // counts recorded next show whether a refused creation leaves that copy behind.
  ASSERT_EQ(SetActorLight(world_, definition->defaultInstance, lamp), 0);
  const int32_t pointLights = GetPointLightCount(world_);
  const int32_t lightsInRoom0 = Dynamic(0)->pointLightCount;
  const int32_t instances = GetItemListCount(world_, kActorInstance);

  refusedEvent_ = kEventInstanceCreated;
  EXPECT_EQ(Create(definition, 9, 5, 2.5f, 2.0f, "grunt"), nullptr);
  EXPECT_EQ(definition->header.count, 1);
  EXPECT_EQ(Count(look), 1);
  EXPECT_EQ(GetItemListCount(world_, kActorInstance), instances);
  EXPECT_EQ(GetPointLightCount(world_), pointLights);
  // Each copied point light holds a reference on the lamp (the count reaches 2 once an actor
  // exists, as the next test shows), so 1 here means no copy survived.
  EXPECT_EQ(Count(lamp), 1);
  EXPECT_EQ(FindEntryInDictionary(world_, "grunt"), nullptr);
  EXPECT_EQ(Dynamic(0)->actorCount, 0);
  EXPECT_EQ(Dynamic(1)->actorCount, 0);
  EXPECT_EQ(Dynamic(0)->pointLightCount, lightsInRoom0);

  // A bounding volume of a kind an actor cannot take is refused up front.
  refusedEvent_ = 0;
  SphereListDefinition* cluster =
      DefineSphereList(world_, "cluster", 1.0f, 1, std::array<Vector3, 1>{}.data(),
                       std::array<float, 1>{1.0f}.data(), 1.0f);
  const Location at = At(5, 5, 5);
  // The sphere list's default instance is refused as a bounding volume, and the instance count is
  // unchanged.
  EXPECT_EQ(
      CreateActor(world_, definition, nullptr, &at, nullptr, cluster->defaultInstance, 1, 1, 0),
      nullptr);
  EXPECT_EQ(GetItemListCount(world_, kActorInstance), instances);
}

TEST_F(ActorTest, CreateCopiesTheDefaultsPointLightAndTheCopyFollowsTheActor) {
  ActorDefinition* definition = Define("torch bearer");
  LightDefinition* lampDefinition =
      DefineLight(world_, "lamp", 1, std::array<float, 1>{1.0f}.data(), 0, 0, 0);
  LightInstance* lamp = CreateLight(world_, lampDefinition);
  ASSERT_EQ(SetActorLight(world_, definition->defaultInstance, lamp), 0);
  ActorInstance* actor = Create(definition, 15, 5, 2);
  ASSERT_NE(actor, nullptr);
  ASSERT_NE(actor->pointLight, nullptr);
  EXPECT_NE(actor->pointLight, definition->defaultInstance->pointLight);
  // The copy is placed at the actor's x of 15, not at the default's position.
  EXPECT_EQ(actor->pointLight->x, 15.0f);
  EXPECT_EQ(actor->pointLight->owningActor, actor->header.listIndex);
  // The light sits in region 1 because x 15 is past the portal at x 10.
  EXPECT_EQ(Dynamic(1)->pointLightCount, 1);
  // The copied light adds a second reference on the lamp.
  EXPECT_EQ(Count(lamp), 2);

  // Deleting the light by itself detaches it from the actor.
  EXPECT_EQ(DeletePointLight(world_, actor->pointLight), 0);
  EXPECT_EQ(actor->pointLight, nullptr);
  EXPECT_EQ(DeleteActor(world_, actor), 0);
}

TEST_F(ActorSoundTest, CreateAndDuplicateCopyTheSoundToTheNewActorsPlace) {
  ActorDefinition* definition = Define("crier");
  SoundInstance* call = Sound(5, 5, 5);
  ASSERT_EQ(SetActorSound(world_, definition->defaultInstance, call), 0);
  // The sound definition counts itself plus one per instance. The counts run 2 here, 3 after
  // `CreateActor`, 4 after `DuplicateActor`, 3 after `DeleteSound`, 2 after deleting the actor,
  // and 1 after deleting the definition.
  ASSERT_EQ(GetSoundDefinitionUseCount(steps_), 2);

  ActorInstance* actor = Create(definition, 15, 5, 2);
  ASSERT_NE(actor, nullptr);
  SoundInstance* copy = actor->sound;
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, call);
  EXPECT_EQ(copy->owningActor, actor->header.listIndex);
  EXPECT_EQ(copy->x, 15.0f);
  // The copy is moved with the actor into region 1, while the default's sound stays at (5, 5, 5)
  // in region 0.
  EXPECT_EQ(copy->regionIndex, 1);
  EXPECT_EQ(SoundsIn(1), std::vector<SoundInstance*>{copy});
  EXPECT_EQ(SoundsIn(0), std::vector<SoundInstance*>{call});
  EXPECT_EQ(GetSoundDefinitionUseCount(steps_), 3);

  const Location back = At(2, 5, 5);
  // Duplicating at (2, 5, 5) copies the actor's sound again, into region 0.
  ActorInstance* twin = DuplicateActor(world_, actor, nullptr, &back, nullptr, nullptr, 0, 0, 0);
  ASSERT_NE(twin, nullptr);
  ASSERT_NE(twin->sound, nullptr);
  EXPECT_NE(twin->sound, copy);
  EXPECT_EQ(twin->sound->owningActor, twin->header.listIndex);
  EXPECT_EQ(twin->sound->regionIndex, 0);
  // The region's sound list keeps insertion order: the default's sound first, then the
  // duplicate's.
  EXPECT_EQ(SoundsIn(0), (std::vector<SoundInstance*>{call, twin->sound}));
  EXPECT_EQ(GetSoundDefinitionUseCount(steps_), 4);

  // A sound deleted on its own (a temporary one expiring) leaves its actor.
  EXPECT_EQ(DeleteSound(world_, twin->sound), 0);
  EXPECT_EQ(twin->sound, nullptr);
  EXPECT_EQ(DeleteActor(world_, twin), 0);

  // Deleting the actor deletes its sound.
  EXPECT_EQ(DeleteActor(world_, actor), 0);
  EXPECT_TRUE(SoundsIn(1).empty());
  EXPECT_EQ(GetSoundDefinitionUseCount(steps_), 2);
  // And the definition deletes the default instance's.
  EXPECT_EQ(DeleteActorDefinition(world_, definition), 0);
  EXPECT_TRUE(SoundsIn(0).empty());
  EXPECT_EQ(GetSoundDefinitionUseCount(steps_), 1);
}

TEST_F(ActorSoundTest, ARefusedCreationLeavesNoSoundCopy) {
  ActorDefinition* definition = Define("crier");
  // The default instance's sound is the only sound instance before the refused creation, so the
  // item count and the use count of 2 show that no copy was left.
  ASSERT_EQ(SetActorSound(world_, definition->defaultInstance, Sound(5, 5, 5)), 0);
  const int32_t sounds = GetItemListCount(world_, kSoundInstance);
  refusedEvent_ = kEventInstanceCreated;
  EXPECT_EQ(Create(definition, 15, 5, 2), nullptr);
  EXPECT_EQ(GetItemListCount(world_, kSoundInstance), sounds);
  EXPECT_EQ(GetSoundDefinitionUseCount(steps_), 2);
  EXPECT_TRUE(SoundsIn(1).empty());
  EXPECT_EQ(SoundsIn(0).size(), 1u);
}

TEST_F(ActorSoundTest, WorldDestructionFreesActorsSounds) {
  ActorDefinition* definition = Define("crier");
  ASSERT_EQ(SetActorSound(world_, definition->defaultInstance, Sound(5, 5, 5)), 0);
  // Three actors at x 2, 8 and 14: two in region 0 and one in region 1, each with a copied sound.
  for (int i = 0; i < 3; ++i) ASSERT_NE(Create(definition, 2.0f + 6 * i, 5, 2), nullptr);
  ActorInstance* quiet = Create(Define("mute"), 5, 5, 5);
  // A non-positional sound on an actor of another definition, so world destruction must free both
  // kinds.
  ASSERT_EQ(SetActorSound(world_, quiet, Immediate()), 0);
  // The teardown checks that no buffer and (under the sanitizers) no sound
  // is left or freed twice.
}

TEST_F(ActorTest, DuplicateCopiesTheSourceAndTakesItsValuesForMissingArguments) {
  ParticleSpriteInstance* look = Particle("look");
  SphereListDefinition* cluster =
      DefineSphereList(world_, "cluster", 1.5f, 1, std::array<Vector3, 1>{}.data(),
                       std::array<float, 1>{1.0f}.data(), 1.0f);
  // The fourth argument becomes the default instance's collision volume, which each actor receives
  // as its own sphere-list copy.
  ActorDefinition* definition = Define("orc", look, 0, CreateSphereList(world_, cluster));
  ASSERT_NE(definition, nullptr);
  SphereVolume* sphere = CreateSphereVolume(2.0f);
  const Location at = At(5, 5, 5, 100);
  ActorInstance* source =
      CreateActor(world_, definition, "source", &at, nullptr, sphere, 1.5f, 2.5f, 3);
  ASSERT_NE(source, nullptr);
  source->header.flags |= kActorHidden;
  events_.clear();

  // Null location, volumes and tag, and zero sizes, make the copy take the source's values.
  // `userData` is not taken from the source: the given 4 is used.
  ActorInstance* copy = DuplicateActor(world_, source, nullptr, nullptr, nullptr, nullptr, 0, 0, 4);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->location.x, 5.0f);
  EXPECT_EQ(copy->location.heading, 100.0f);
  EXPECT_EQ(copy->location.regionIndex, 0);
  EXPECT_EQ(copy->size, 1.5f);
  EXPECT_EQ(copy->boundingRadius, 2.5f);
  EXPECT_EQ(copy->userData, 4u);
  // The tag is not copied, so the copy also lacks the in-dictionary flag and keeps only hidden.
  EXPECT_EQ(copy->header.tag, nullptr);
  EXPECT_EQ(copy->header.flags, kActorHidden);
  ASSERT_EQ(ObjectTypeOf(copy->boundingVolume), kSphereVolume);
  // Both volumes are copied rather than shared, and each copied sphere list is owned by its own
  // actor.
  EXPECT_NE(copy->boundingVolume, source->boundingVolume);
  ASSERT_EQ(ObjectTypeOf(copy->collisionVolume), kSphereListInstance);
  EXPECT_NE(copy->collisionVolume, source->collisionVolume);
  EXPECT_EQ(static_cast<SphereListInstance*>(copy->collisionVolume)->owner, copy);
  EXPECT_EQ(static_cast<SphereListInstance*>(source->collisionVolume)->owner, source);
  // Three: the default instance, the source and the copy.
  EXPECT_EQ(definition->header.count, 3);
  EXPECT_EQ(Count(look), 3);
  EXPECT_TRUE(ListedIn(0, copy));
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].event, kEventInstanceCreated);
  EXPECT_EQ(events_[0].object, copy);

  // A given bounding volume with size 0 sets both sizes; a zero radius after
  // that still takes the source's.
  BoundingVolume* box = CreateBoundingVolume(1.0f, 0.0f);
  const Location there = At(15, 5, 2);
  ActorInstance* moved = DuplicateActor(world_, source, nullptr, &there, nullptr, box, 0, 0, 0);
  ASSERT_NE(moved, nullptr);
  // The point (15, 5, 2) lies in region 1.
  EXPECT_EQ(moved->location.regionIndex, 1);
  EXPECT_EQ(moved->size, 1.5f);  // 0 from the volume, then the source's
  EXPECT_EQ(moved->boundingRadius, 2.5f);
  EXPECT_EQ(ObjectTypeOf(moved->boundingVolume), kBoundingVolume);
  DeleteVolume(world_, box);
  DeleteVolume(world_, sphere);
}

TEST_F(ActorTest, DeleteUndoesEverythingAndDeletesSpritesNobodyElseHolds) {
  ActorDefinition* definition = Define("orc", Particle("look"));
  ActorInstance* actor = Create(definition, 9, 5, 2.5f, 2.0f, "grunt");
  ASSERT_NE(actor, nullptr);
  // A sprite that only this actor holds goes with it.
  ParticleSpriteInstance* own = Particle("own");
  // The setter replaces slot 0 of LOD 0 of action 0 with a sprite held by nothing else, so
  // deleting the actor must delete that sprite.
  ASSERT_EQ(SetActorSprite(actor, 0, 0, own), 0);
  ASSERT_EQ(Count(own), 1);
  const int32_t particles = GetParticleSpriteCount(world_);
  LightDefinition* lampDefinition =
      DefineLight(world_, "lamp", 1, std::array<float, 1>{1.0f}.data(), 0, 0, 0);
  ASSERT_EQ(SetActorLight(world_, actor, CreateLight(world_, lampDefinition)), 0);
  // The actor is put on the active-AI list so that deletion has to take it off.
  ASSERT_EQ(StartObjectAI(world_, actor, kAIAppend, nullptr), 0);
  events_.clear();

  EXPECT_EQ(DeleteActor(world_, actor), 0);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].event, kEventInstanceDeleted);
  EXPECT_EQ(Dynamic(0)->actorCount, 0);
  EXPECT_EQ(Dynamic(1)->actorCount, 0);
  EXPECT_EQ(GetActiveAIListCount(world_), 0);
  EXPECT_EQ(GetPointLightCount(world_), 0);
  EXPECT_EQ(FindEntryInDictionary(world_, "grunt"), nullptr);
  EXPECT_EQ(GetActorCount(world_), 0);
  EXPECT_EQ(definition->header.count, 1);
  // Only own goes: look is still held by the default instance.
  EXPECT_EQ(GetParticleSpriteCount(world_), particles - 1);

  // A default instance goes only with its definition; a sprite table entry of
  // a wrong kind is reported after everything is freed.
  EXPECT_EQ(DeleteActor(world_, definition->defaultInstance), kErrGeneral);
  ActorInstance* broken = Create(definition, 5, 5, 5);
  ASSERT_NE(broken, nullptr);
  // The reference is released before slot 0 is overwritten with a non-sprite, so the count stays
  // balanced. Deletion still frees the actor and only then reports `kErrWrongSpriteType`.
  _vxeDecrementRefCount(broken->spriteTable[0]);
  broken->spriteTable[0] = recorder_;
  EXPECT_EQ(DeleteActor(world_, broken), kErrWrongSpriteType);
  EXPECT_EQ(GetActorCount(world_), 0);
}

TEST_F(ActorTest, DefinitionDeletionWaitsForItsActors) {
  ParticleSpriteInstance* look = Particle("look");
  ActorDefinition* definition = Define("orc", look);
  ActorInstance* actor = Create(definition, 5, 5, 5);
  ASSERT_NE(actor, nullptr);
  // With an actor alive, deletion is refused, and the dictionary entry and the count of 2 are
  // unchanged.
  EXPECT_EQ(DeleteActorDefinition(world_, definition), kErrGeneral);
  EXPECT_EQ(FindEntryInDictionary(world_, "orc"), definition);
  EXPECT_EQ(definition->header.count, 2);

  EXPECT_EQ(DeleteActor(world_, actor), 0);
  EXPECT_EQ(Count(look), 1);
  const int32_t particles = GetParticleSpriteCount(world_);
  EXPECT_EQ(DeleteActorDefinition(world_, definition), 0);
  EXPECT_EQ(FindEntryInDictionary(world_, "orc"), nullptr);
  EXPECT_EQ(GetItemListCount(world_, kActorDefinition), 0);
  EXPECT_EQ(GetItemListCount(world_, kActorInstance), 0);
  EXPECT_EQ(GetParticleSpriteCount(world_), particles - 1);  // its last reference went
  std::vector<int32_t> order;
  for (const ActorEvent& e : events_) order.push_back(e.event);
  // Codes recorded by the callback over the whole test, in order.
  EXPECT_EQ(order, (std::vector<int32_t>{58, 59, 61, 62}));
}

TEST_F(ActorTest, AMovedDefaultInstanceLeavesItsRegionsWithItsDefinition) {
  ActorDefinition* definition = Define("orc");
  const Location at = At(9, 5, 2.5f);
  // A radius of 2 at x 9 reaches past the portal at x 10, so the moved default instance is listed
  // in both regions.
  definition->defaultInstance->boundingRadius = 2.0f;
  ASSERT_EQ(MoveActor(world_, definition->defaultInstance, &at), 0);
  ASSERT_TRUE(ListedIn(0, definition->defaultInstance));
  ASSERT_TRUE(ListedIn(1, definition->defaultInstance));
  EXPECT_EQ(DeleteActorDefinition(world_, definition), 0);
  EXPECT_EQ(Dynamic(0)->actorCount, 0);
  EXPECT_EQ(Dynamic(1)->actorCount, 0);
}

TEST_F(ActorTest, WorldDestructionDeletesActorsBeforeTheirDefinitions) {
  ActorDefinition* definition = Define("orc", Particle("look"));
  LightDefinition* lampDefinition =
      DefineLight(world_, "lamp", 1, std::array<float, 1>{1.0f}.data(), 0, 0, 0);
  ASSERT_EQ(SetActorLight(world_, definition->defaultInstance, CreateLight(world_, lampDefinition)),
            0);
  for (int i = 0; i < 3; ++i) ASSERT_NE(Create(definition, 2.0f + 3 * i, 5, 5, 2.0f), nullptr);
  events_.clear();
  // Three actors, their copied lights and the definition all go with the world.
  DestroyWorld(world_);
  world_ = CreateWorld(nullptr, 0, nullptr);  // for the fixture's teardown
  std::vector<int32_t> order;
  for (const ActorEvent& e : events_) order.push_back(e.event);
  // The repeated code, once per actor, comes before the last one.
  EXPECT_EQ(order, (std::vector<int32_t>{61, 61, 61, 62}));
}

TEST_F(ActorTest, ObjectAIPlacement) {
  ActorDefinition* definition = Define("orc");
  ActorInstance* a = Create(definition, 2, 5, 5);
  ActorInstance* b = Create(definition, 4, 5, 5);
  ActorInstance* c = Create(definition, 6, 5, 5);
  Region* room = GetRegion(world_, 1);
  // The order is built up step by step: b; a prepended gives a, b; c before b gives a, c, b; room
  // after b gives a, c, b, room; then the world is appended.
  ASSERT_EQ(StartObjectAI(world_, b, kAIAppend, nullptr), 0);
  ASSERT_EQ(StartObjectAI(world_, a, kAIPrepend, nullptr), 0);
  ASSERT_EQ(StartObjectAI(world_, c, kAIInsertBefore, b), 0);
  ASSERT_EQ(StartObjectAI(world_, room, kAIInsertAfter, b), 0);
  ASSERT_EQ(StartObjectAI(world_, world_, kAIAppend, nullptr), 0);
  std::vector<void*> order;
  for (ActiveAIListNode* n = world_->activeAIHead; n != nullptr; n = n->next) {
    order.push_back(n->object);
  }
  EXPECT_EQ(order, (std::vector<void*>{a, c, b, room, world_}));
  EXPECT_EQ(IsActorAIActive(a), 1);

  // Already listed, another kind, an unknown mode: nothing happens.
  ActorInstance* d = Create(definition, 8, 5, 5);
  // A second start of a listed object, a definition, and the unknown mode 5 each return 0 and
  // leave the list at five nodes.
  EXPECT_EQ(StartObjectAI(world_, a, kAIAppend, nullptr), 0);
  EXPECT_EQ(StartObjectAI(world_, definition, kAIAppend, nullptr), 0);
  EXPECT_EQ(StartObjectAI(world_, d, 5, nullptr), 0);
  EXPECT_EQ(GetActiveAIListCount(world_), 5);
  EXPECT_EQ(IsActorAIActive(d), 0);

  EXPECT_EQ(SetObjectAIInterval(c, 250), 0);
  EXPECT_EQ(c->aiNode->interval, 250);
  // Setting the interval needs a listed object: d was never listed and the definition is not an
  // object the list takes, so both return `kErrGeneral`.
  EXPECT_EQ(SetObjectAIInterval(d, 250), kErrGeneral);
  EXPECT_EQ(SetObjectAIInterval(definition, 250), kErrGeneral);
  EXPECT_EQ(StopObjectAI(world_, c), 0);
  EXPECT_EQ(c->aiNode, nullptr);
  // Stopping an object that is not listed, here c again, still returns 0.
  EXPECT_EQ(StopObjectAI(world_, c), 0);
  EXPECT_EQ(StopObjectAI(world_, room), 0);
  // a, b and the world remain.
  EXPECT_EQ(GetActiveAIListCount(world_), 3);

  // The tick reaches an actor's definition callback.
  events_.clear();
  SetWorldTime(world_, 1000);
  ProcessActiveAIList(world_);
  // Only the two actors reach the definition callback; the world node raises no actor event.
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[0].event, kEventActiveAITick);
  EXPECT_EQ(events_[0].object, a);
  EXPECT_EQ(events_[1].object, b);
}

}  // namespace
}  // namespace vxe::testing
