// Operations on living actors: moves, actions and sprites, sizes and volumes,
// point lights, sounds, tags, the definition radius and the accessors.
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "engine/scene/light.h"
#include "engine/scene/sphere_list.h"
#include "tests/scene/actor_fixture.h"
#include "tests/scene/actor_sound_fixture.h"

namespace vxe::testing {
namespace {

// Adds one helper, a light maker, to ActorTest; every test below runs in the two-room world with
// the recording callback that ActorTest sets up.
class ActorMoveTest : public ActorTest {
 protected:
  // Defines a light under `tag` and returns a fresh instance of it, or null when the definition is
  // refused; the light test passes different tags for its two lights.
  LightInstance* Lamp(const char* tag = "lamp") {
    LightDefinition* definition =
        DefineLight(world_, tag, 1, std::array<float, 1>{1.0f}.data(), 0, 0, 0);
    return definition != nullptr ? CreateLight(world_, definition) : nullptr;
  }
};

TEST_F(ActorMoveTest, MoveChangesRegionsOnlyWhenThePositionChanges) {
  // Bounding radius 2 at x = 4 keeps the actor's sphere (x from 2 to 6) wholly inside room 0,
  // clear of the portal at x = 10.
  ActorInstance* actor = Create(Define("orc"), 4, 5, 2.5f, 2.0f);
  ASSERT_NE(actor, nullptr);
  // The attached light gives the later moves a second thing that must follow the actor from room
  // to room.
  ASSERT_EQ(SetActorLight(world_, actor, Lamp()), 0);
  ASSERT_EQ(Dynamic(0)->pointLightCount, 1);

  // Same x, y, z: only the angles change, even when the region index passed
  // (or held) is something else.
  actor->location.regionIndex = 1;
  // Fields run x, y, z, heading, pitch, roll, region index: heading 128, pitch 10, roll 20 and
  // region 0, at the actor's present x, y and z.
  Location turned{4, 5, 2.5f, 128, 10, 20, 0};
  EXPECT_EQ(MoveActor(world_, actor, &turned), 0);
  EXPECT_EQ(actor->location.heading, 128.0f);
  EXPECT_EQ(actor->location.roll, 20.0f);
  // The planted 1 survives, so a move that keeps x, y and z neither recomputes the region nor
  // copies the caller's region index.
  EXPECT_EQ(actor->location.regionIndex, 1);
  // Restores the true region so the later moves start from a correct state.
  actor->location.regionIndex = 0;

  // Within reach of the portal: listed on both sides, the light stays put in
  // room 0 (radius 0).
  Location near = At(9, 5, 2.5f);
  // At x = 9 with radius 2 the sphere reaches x = 11, past the cutting portal at x = 10, so both
  // rooms must list the actor.
  EXPECT_EQ(MoveActor(world_, actor, &near), 0);
  EXPECT_TRUE(ListedIn(0, actor));
  EXPECT_TRUE(ListedIn(1, actor));

  // Into room 1: region index, membership and the light follow.
  Location beyond = At(15, 5, 2.5f, 64);
  // At x = 15 the sphere spans x = 13 to 17, inside room 1 (x from 10 to 20) and clear of the
  // portal, so only room 1 lists it.
  EXPECT_EQ(MoveActor(world_, actor, &beyond), 0);
  EXPECT_EQ(actor->location.regionIndex, 1);
  EXPECT_EQ(actor->location.heading, 64.0f);
  EXPECT_FALSE(ListedIn(0, actor));
  EXPECT_TRUE(ListedIn(1, actor));
  EXPECT_EQ(actor->regionCount, 0u);
  // The point light takes the actor's new x, and room 0's light count drops while room 1's rises.
  EXPECT_EQ(actor->pointLight->x, 15.0f);
  EXPECT_EQ(Dynamic(0)->pointLightCount, 0);
  EXPECT_EQ(Dynamic(1)->pointLightCount, 1);

  // Out of every region: listed nowhere.
  Location outside = At(50, 5, 2.5f);
  // x = 50 lies beyond room 1's far wall at x = 20, so no region holds the actor and the index
  // becomes -1.
  EXPECT_EQ(MoveActor(world_, actor, &outside), 0);
  EXPECT_EQ(actor->location.regionIndex, -1);
  EXPECT_EQ(Dynamic(1)->actorCount, 0);

  // A membership refresh that fails reports kErrGeneral: the previous region's
  // actor list has been emptied behind the actor's back.
  Location back = At(15, 5, 2.5f);
  // Brings the actor back into room 1 so it is listed there once more.
  ASSERT_EQ(MoveActor(world_, actor, &back), 0);
  // Emptying room 1's list by hand makes the next move's removal from that room fail to find the
  // actor.
  Dynamic(1)->actorCount = 0;
  // The error is only reported: the next two checks show the new position, region and light were
  // applied all the same.
  EXPECT_EQ(MoveActor(world_, actor, &near), kErrGeneral);
  EXPECT_EQ(actor->location.regionIndex, 0);
  EXPECT_EQ(actor->pointLight->x, 9.0f);
}

TEST_F(ActorMoveTest, ActionsAndSpritesAreCheckedBeforeAnythingChanges) {
  ParticleSpriteInstance* walk = Particle("walk");
  ParticleSpriteInstance* far = Particle("far");
  ParticleSpriteInstance* run = Particle("run");
  uint32_t spriteCount = 0;
  // Worked table: action 0 gets squared switch distances {100, 1e30} on sprite slots 0 and 1,
  // action 1 gets {1e30} on slot 2, and spriteCount comes back 3.
  ActorAction* actions = Actions({{100.0f}, {}}, &spriteCount);
  // Slots in table order: walk is action 0 LOD 0, far is action 0 LOD 1, run is action 1 LOD 0.
  void* sprites[3] = {walk, far, run};
  // Two actions, no callback, no volumes; the definition keeps the caller's table, as the pointer
  // check on the current action record shows.
  ActorDefinition* definition = DefineActor(world_, "orc", 2, actions, nullptr, 0, nullptr, nullptr,
                                            nullptr, 1, 1, 0, sprites, 0);
  ASSERT_NE(definition, nullptr);
  ActorInstance* actor = Create(definition, 5, 5, 5);
  ASSERT_NE(actor, nullptr);

  EXPECT_EQ(SetActorAction(actor, 1), 0);
  // The current action record points into the caller's own table, not into a copy.
  EXPECT_EQ(actor->currentActionRecord, &actions[1]);
  // Action 2 is one past the last; the refusal leaves action 1 current.
  EXPECT_EQ(SetActorAction(actor, 2), kErrGeneral);
  EXPECT_EQ(GetActorAction(actor), 1u);

  // Action 0 LOD 1 is slot 1 and action 1 LOD 0 is slot 2, matching the table built above.
  EXPECT_EQ(GetActorSprite(actor, 0, 1), far);
  EXPECT_EQ(GetActorSprite(actor, 1, 0), run);
  EXPECT_EQ(GetActorActionLODCount(definition, 0), 2u);
  // An action index out of range reports zero LOD entries rather than an error.
  EXPECT_EQ(GetActorActionLODCount(definition, 2), 0u);

  struct Case {
    const char* name;
    void* object;
    uint32_t action, lod;
    void* sprite;
    int32_t want;
  };
  // Each case fails for one reason: a definition is no actor, action 2 does not exist, action 1
  // has only LOD 0, and a light instance is no sprite.
  const Case refused[] = {
      {"not an actor", definition, 0, 0, run, kErrGeneral},
      {"action out of range", actor, 2, 0, run, kErrGeneral},
      {"LOD out of range", actor, 1, 1, run, kErrGeneral},
      {"a light is no sprite", actor, 0, 0, Lamp(), kErrWrongSpriteType},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    auto* target = static_cast<ActorInstance*>(c.object);
    EXPECT_EQ(SetActorSprite(target, c.action, c.lod, c.sprite), c.want);
    // Range and type failures read back differently: a bad target or index reads null, while the
    // wrong-type case at action 0 LOD 0 still reads walk.
    EXPECT_EQ(GetActorSprite(target, c.action, c.lod),
              c.want == kErrWrongSpriteType ? static_cast<void*>(walk) : nullptr);
  }
  // No refused call changed any reference count.
  EXPECT_EQ(Count(walk), 2);
  EXPECT_EQ(Count(run), 2);

  // The reference moves with the sprite; null empties the slot; the same
  // sprite again leaves its count as it was.
  EXPECT_EQ(SetActorSprite(actor, 0, 0, run), 0);
  // Putting run into action 0 LOD 0 releases the slot's reference on walk (2 to 1) and takes one
  // on run (2 to 3).
  EXPECT_EQ(Count(walk), 1);
  EXPECT_EQ(Count(run), 3);
  EXPECT_EQ(SetActorSprite(actor, 0, 0, run), 0);
  EXPECT_EQ(Count(run), 3);
  EXPECT_EQ(SetActorSprite(actor, 0, 0, nullptr), 0);
  // An emptied slot reads as the shared null object, unlike the null that out-of-range lookups
  // return.
  EXPECT_EQ(GetActorSprite(actor, 0, 0), &_vxeNullObject);
  EXPECT_EQ(Count(run), 2);
  // Only this actor's table changed.
  EXPECT_EQ(GetActorSprite(definition->defaultInstance, 0, 0), walk);
}

TEST_F(ActorMoveTest, LODSwitchDistancesLiveInTheDefinition) {
  uint32_t spriteCount = 0;
  // One action with squared switch distances 100, 400 and the appended 1e30, and back distances 0,
  // 100 and 400; spriteCount becomes 3.
  ActorAction* actions = Actions({{100.0f, 400.0f}}, &spriteCount);
  std::vector<void*> sprites(spriteCount, nullptr);
  ActorDefinition* definition = DefineActor(world_, "orc", 1, actions, nullptr, 0, nullptr, nullptr,
                                            nullptr, 1, 1, 0, sprites.data(), 0);
  ASSERT_NE(definition, nullptr);
  ActorInstance* a = Create(definition, 2, 5, 5);
  ActorInstance* b = Create(definition, 4, 5, 5);

  // The getter returns the root of the stored square: the square root of 400 is 20.
  EXPECT_EQ(GetActorLODSwitchDistance(a, 0, 1), 20.0f);
  EXPECT_EQ(SetActorLODSwitchDistance(a, 0, 1, 30.0f), 0);
  // Setting 30 stores its square, 900, straight into the caller's table.
  EXPECT_EQ(actions[0].lodEntries[1].switchDistanceSquared, 900.0f);
  // Actor b reads the new value too, since both actors use the definition's one table.
  EXPECT_EQ(GetActorLODSwitchDistance(b, 0, 1), 30.0f);

  // The last entry keeps its 1e30; indices out of range change nothing.
  EXPECT_EQ(SetActorLODSwitchDistance(a, 0, 2, 50.0f), kErrGeneral);
  // Entry 2 is the last, so the setter refuses it and its 1e30 stays.
  EXPECT_EQ(actions[0].lodEntries[2].switchDistanceSquared, 1e30f);
  EXPECT_EQ(SetActorLODSwitchDistance(a, 0, 3, 50.0f), kErrGeneral);
  EXPECT_EQ(SetActorLODSwitchDistance(a, 1, 0, 50.0f), kErrGeneral);
  // A definition passed where an actor is expected is refused.
  EXPECT_EQ(SetActorLODSwitchDistance(reinterpret_cast<ActorInstance*>(definition), 0, 0, 5.0f),
            kErrGeneral);
  // Out-of-range reads return 0 rather than an error code.
  EXPECT_EQ(GetActorLODSwitchDistance(a, 0, 3), 0.0f);
  EXPECT_EQ(GetActorLODSwitchDistance(a, 1, 0), 0.0f);
}

TEST_F(ActorMoveTest, SizeKeepsTheCollisionVolumesWorldSizeUnlessItFollows) {
  // The sprite of LOD 0: bounding radius 1.5, centre offset (0, 0, 0.5).
  SphereVolume* sphere = CreateSphereVolume(2.0f);
  // Sphere radius 2 on the definition; the sprite of LOD 0 has bounding radius 1.5 and centre
  // offset 0.5.
  ActorDefinition* definition = Define("orc", Particle("look", 1.5f, 0.5f), 0, sphere);
  ASSERT_NE(definition, nullptr);
  ActorInstance* actor = Create(definition, 5, 5, 5);
  ASSERT_NE(actor, nullptr);
  // The actor's own copy of the collision volume, read after each resize.
  auto* own = static_cast<SphereVolume*>(actor->collisionVolume);

  EXPECT_EQ(SetActorSize(actor, 2.0f, 0), 0);
  EXPECT_EQ(actor->size, 2.0f);
  EXPECT_EQ(own->radius, 1.0f);            // radius x size stays 2
  EXPECT_EQ(actor->boundingRadius, 2.0f);  // max(1.5, 1) + 0.5

  // With the flag set to 1 the volume keeps radius 1, so its world size, 1 x 4 = 4, grows with the
  // actor; the bounding radius stays max(1.5, 1) + 0.5 = 2.
  EXPECT_EQ(SetActorSize(actor, 4.0f, 1), 0);
  EXPECT_EQ(actor->size, 4.0f);
  EXPECT_EQ(own->radius, 1.0f);
  EXPECT_EQ(actor->boundingRadius, 2.0f);

  // Zero, negative zero, negative and NaN sizes are all refused, and the size stays 4.
  const float refused[] = {0.0f, -0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()};
  for (float size : refused) {
    SCOPED_TRACE(size);
    EXPECT_EQ(SetActorSize(actor, size, 0), kErrGeneral);
    EXPECT_EQ(actor->size, 4.0f);
  }

  // A sphere list's scale factor follows the ratio; its radius wins over the
  // sprite's.
  SphereListDefinition* cluster =
      DefineSphereList(world_, "cluster", 3.0f, 1, std::array<Vector3, 1>{}.data(),
                       std::array<float, 1>{1.0f}.data(), 1.0f);
  ASSERT_NE(cluster, nullptr);
  SphereListInstance* shape = CreateSphereList(world_, cluster);
  // The actor stores a copy, so deleting the original on the next line leaves the actor's volume
  // intact.
  ASSERT_EQ(SetActorCollisionVolume(world_, actor, shape), 0);
  DeleteVolume(world_, shape);
  EXPECT_EQ(SetActorSize(actor, 2.0f, 0), 0);
  auto* copy = static_cast<SphereListInstance*>(actor->collisionVolume);
  // Going from size 4 to 2 with flag 0, the copy's scale factor reads 2, the ratio of the two
  // sizes, so the list's world size stays.
  EXPECT_EQ(copy->scaleFactor, 2.0f);
  EXPECT_EQ(actor->boundingRadius, 6.5f);  // max(1.5, 3 x 2) + 0.5
}

TEST_F(ActorMoveTest, BoundingRadiusCanRescaleTheSize) {
  struct Case {
    const char* name;
    float size, radius;
    float newRadius;
    int32_t rescale;
    float wantSize;
  };
  // Worked cases: flag 0 keeps size 2; flag 1 scales 2 by 8 / 4 to 4; from a zero radius there is
  // no ratio, and size 2 becomes the new radius, 3.
  const Case cases[] = {
      {"kept size", 2.0f, 4.0f, 8.0f, 0, 2.0f},
      {"in proportion", 2.0f, 4.0f, 8.0f, 1, 4.0f},
      {"from a zero radius", 2.0f, 0.0f, 3.0f, 1, 3.0f},
  };
  // One actor serves every case; each case first overwrites size and radius, so no case depends on
  // the one before.
  ActorInstance* actor = Create(Define("orc"), 5, 5, 5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    actor->size = c.size;
    actor->boundingRadius = c.radius;
    EXPECT_EQ(SetActorBoundingRadius(actor, c.newRadius, c.rescale), 0);
    EXPECT_EQ(actor->size, c.wantSize);
    EXPECT_EQ(actor->boundingRadius, c.newRadius);
  }
}

TEST_F(ActorMoveTest, BoundingVolumesByKind) {
  ActorInstance* actor = Create(Define("orc"), 5, 5, 5);
  ASSERT_NE(actor, nullptr);
  // With no bounding volume yet, the type reported is kBoundingVolume.
  EXPECT_EQ(GetActorBoundingVolumeType(actor), kBoundingVolume);  // none yet

  SphereVolume* sphere = CreateSphereVolume(3.0f);
  // Cleared so that the 1e30 checked below can only come from the set call.
  actor->orientedAngles[0] = 0;
  EXPECT_EQ(SetActorBoundingVolume(world_, actor, sphere), 0);
  auto* held = static_cast<SphereVolume*>(actor->boundingVolume);
  ASSERT_EQ(ObjectTypeOf(held), kSphereVolume);
  // The actor holds its own copy, owned by the actor; the sphere passed in stays unowned and the
  // caller's.
  EXPECT_NE(held, sphere);
  EXPECT_EQ(held->owner, actor);
  EXPECT_EQ(sphere->owner, nullptr);
  // The sphere's radius 3 becomes both the size and the bounding radius.
  EXPECT_EQ(actor->size, 3.0f);
  EXPECT_EQ(actor->boundingRadius, 3.0f);
  EXPECT_EQ(actor->orientedAngles[0], 1e30f);
  // The held sphere belongs to the actor: changing it marks its caches.
  actor->orientedAngles[0] = 0;
  // Changing the held copy reaches its owner and marks the actor again.
  SetSphereVolumeRadius(held, 4.0f);
  EXPECT_EQ(actor->orientedAngles[0], 1e30f);

  BoundingVolume* box = CreateBoundingVolume(1.0f, 5.0f);
  EXPECT_EQ(SetActorBoundingVolume(world_, actor, box), 0);
  // The box's second argument, 5, becomes the size.
  EXPECT_EQ(actor->size, 5.0f);
  EXPECT_EQ(static_cast<BoundingVolume*>(actor->boundingVolume)->owner, actor);

  // The null object drops it, sizes kept; null drops it and the sizes too.
  EXPECT_EQ(SetActorBoundingVolume(world_, actor, &_vxeNullObject), 0);
  EXPECT_EQ(actor->boundingVolume, &_vxeNullObject);
  EXPECT_EQ(actor->size, 5.0f);
  EXPECT_EQ(GetActorBoundingVolumeType(actor), kNullObject);
  EXPECT_EQ(SetActorBoundingVolume(world_, actor, nullptr), 0);
  EXPECT_EQ(actor->boundingVolume, &_vxeNullObject);
  EXPECT_EQ(actor->size, 0.0f);
  EXPECT_EQ(actor->boundingRadius, 0.0f);

  // Other kinds are refused with nothing changed.
  SphereListDefinition* cluster =
      DefineSphereList(world_, "cluster", 1.0f, 1, std::array<Vector3, 1>{}.data(),
                       std::array<float, 1>{1.0f}.data(), 1.0f);
  // Cleared so the next check shows that the refused call left the actor untouched.
  actor->orientedAngles[0] = 0;
  // A sphere list is accepted as a collision volume but refused as a bounding volume.
  EXPECT_EQ(SetActorBoundingVolume(world_, actor, CreateSphereList(world_, cluster)), kErrGeneral);
  EXPECT_EQ(actor->boundingVolume, &_vxeNullObject);
  EXPECT_EQ(actor->orientedAngles[0], 0.0f);
  // The originals were never handed over; the actor only ever held copies.
  DeleteVolume(world_, sphere);
  DeleteVolume(world_, box);

  // Asked for, an actor without one gets extent size and radius 2 x size.
  ActorInstance* bare = Create(Define("imp"), 6, 5, 5);
  // Planted size 1.5 gives the made box extent 1.5 and radius 3.
  bare->size = 1.5f;
  auto* made = static_cast<BoundingVolume*>(GetActorBoundingVolume(bare));
  ASSERT_EQ(ObjectTypeOf(made), kBoundingVolume);
  EXPECT_EQ(made->extent, 1.5f);
  EXPECT_EQ(made->radius, 3.0f);
  // A second request returns the same box: it is made once and then kept.
  EXPECT_EQ(GetActorBoundingVolume(bare), made);
}

TEST_F(ActorMoveTest, CollisionVolumeIsACopyAndASphereListRecordsItsActor) {
  ActorInstance* actor = Create(Define("orc"), 5, 5, 5);
  SphereListDefinition* cluster =
      DefineSphereList(world_, "cluster", 1.0f, 1, std::array<Vector3, 1>{}.data(),
                       std::array<float, 1>{1.0f}.data(), 1.0f);
  SphereListInstance* list = CreateSphereList(world_, cluster);
  EXPECT_EQ(SetActorCollisionVolume(world_, actor, list), 0);
  ASSERT_EQ(GetActorCollisionVolumeType(actor), kSphereListInstance);
  // As with bounding volumes, the actor stores a copy it owns, and the list passed in stays
  // unowned.
  EXPECT_NE(GetActorCollisionVolume(actor), list);
  EXPECT_EQ(static_cast<SphereListInstance*>(actor->collisionVolume)->owner, actor);
  EXPECT_EQ(list->owner, nullptr);
  // Instance count before clearing; one fewer afterwards shows that clearing deletes the actor's
  // copy.
  const int32_t lists = GetItemListCount(world_, kSphereListInstance);
  EXPECT_EQ(SetActorCollisionVolume(world_, actor, nullptr), 0);  // none
  EXPECT_EQ(actor->collisionVolume, &_vxeNullObject);
  EXPECT_EQ(GetItemListCount(world_, kSphereListInstance), lists - 1);

  // A volume of a kind that cannot be copied leaves the old one.
  EXPECT_EQ(SetActorCollisionVolume(world_, actor, recorder_), kErrCopyOutOfMemory);
  EXPECT_EQ(actor->collisionVolume, &_vxeNullObject);
}

TEST_F(ActorMoveTest, LightFollowsTheActorAndCanBeReplacedOrRemoved) {
  ActorInstance* actor = Create(Define("orc"), 4, 5, 2);
  LightInstance* lamp = Lamp("lamp");
  LightInstance* torch = Lamp("torch");
  EXPECT_EQ(GetActorLight(actor), nullptr);
  // With no light attached, the radius reads 0, setting a radius is refused and clearing is a
  // harmless success.
  EXPECT_EQ(GetActorLightRadius(world_, actor), 0.0f);
  EXPECT_EQ(SetActorLightRadius(world_, actor, 3.0f), kErrGeneral);
  EXPECT_EQ(SetActorLight(world_, actor, nullptr), 0);

  ASSERT_EQ(SetActorLight(world_, actor, lamp), 0);
  ASSERT_NE(actor->pointLight, nullptr);
  // The point light starts at the actor's x of 4 with radius 0 and carries the actor's list index
  // as its owner.
  EXPECT_EQ(actor->pointLight->x, 4.0f);
  EXPECT_EQ(actor->pointLight->radius, 0.0f);
  EXPECT_EQ(actor->pointLight->owningActor, actor->header.listIndex);
  EXPECT_EQ(GetActorLight(actor), lamp);
  EXPECT_EQ(Count(lamp), 1);

  EXPECT_EQ(SetActorLightRadius(world_, actor, 30.0f), 0);
  EXPECT_EQ(GetActorLightRadius(world_, actor), 30.0f);
  EXPECT_EQ(Dynamic(1)->pointLightCount, 1);  // room 1 is within 30 units

  PointLight* kept = actor->pointLight;
  ASSERT_EQ(SetActorLight(world_, actor, torch), 0);
  // Replacing the light keeps the same point light record and only moves the reference from lamp
  // to torch.
  EXPECT_EQ(actor->pointLight, kept);
  EXPECT_EQ(Count(lamp), 0);
  EXPECT_EQ(Count(torch), 1);
  // A named callback passed as a light is refused.
  EXPECT_EQ(SetActorLight(world_, actor, reinterpret_cast<LightInstance*>(recorder_)), kErrGeneral);

  EXPECT_EQ(SetActorLight(world_, actor, nullptr), 0);
  EXPECT_EQ(actor->pointLight, nullptr);
  EXPECT_EQ(Count(torch), 0);
  // Clearing drops the point light record from the world and from room 0.
  EXPECT_EQ(GetPointLightCount(world_), 0);
  EXPECT_EQ(Dynamic(0)->pointLightCount, 0);
}

TEST_F(ActorSoundTest, TheSoundFollowsTheActor) {
  ActorInstance* actor = Create(Define("crier"), 4, 5, 2.5f);
  ASSERT_NE(actor, nullptr);
  SoundInstance* call = Sound(15, 5, 2);
  ASSERT_EQ(SetActorSound(world_, actor, call), 0);
  EXPECT_EQ(GetActorSound(actor), call);
  EXPECT_EQ(call->owningActor, actor->header.listIndex);
  // Attaching places the sound at the actor's x of 4 and lists it in room 0 only.
  EXPECT_EQ(call->x, 4.0f);
  EXPECT_EQ(SoundsIn(0), std::vector<SoundInstance*>{call});
  EXPECT_TRUE(SoundsIn(1).empty());

  // Only the angles change: the sound stays.
  Location turned = At(4, 5, 2.5f, 64);
  EXPECT_EQ(MoveActor(world_, actor, &turned), 0);
  // A turn in place leaves the sound's listing as it was.
  EXPECT_EQ(SoundsIn(0), std::vector<SoundInstance*>{call});

  const Location across = At(15, 5, 2);
  EXPECT_EQ(MoveActor(world_, actor, &across), 0);
  // Crossing to x = 15 carries the sound with the actor: its x, its region index and its room
  // listing all change.
  EXPECT_EQ(call->x, 15.0f);
  EXPECT_EQ(call->regionIndex, 1);
  EXPECT_TRUE(SoundsIn(0).empty());
  EXPECT_EQ(SoundsIn(1), std::vector<SoundInstance*>{call});
}

TEST_F(ActorSoundTest, SettingASoundReplacesAndDeletesThePreviousOne) {
  ActorInstance* actor = Create(Define("crier"), 4, 5, 2.5f);
  SoundInstance* first = Sound(5, 5, 5);
  ASSERT_EQ(SetActorSound(world_, actor, first), 0);
  // The same sound again is kept, not deleted.
  ASSERT_EQ(SetActorSound(world_, actor, first), 0);
  EXPECT_EQ(SoundsIn(0), std::vector<SoundInstance*>{first});
  // Attaching the same sound twice leaves the definition's use count unchanged.
  EXPECT_EQ(GetSoundDefinitionUseCount(steps_), 2);

  SoundInstance* second = Sound(5, 5, 5);
  ASSERT_EQ(SetActorSound(world_, actor, second), 0);
  EXPECT_EQ(SoundsIn(0), std::vector<SoundInstance*>{second});
  // Replacing deletes `first`, so the use count is back to 2 with `second` in its place.
  EXPECT_EQ(GetSoundDefinitionUseCount(steps_), 2);

  // A sound another actor carries moves over: no two actors hold it.
  ActorInstance* other = Create(Define("echo"), 15, 5, 2);
  ASSERT_EQ(SetActorSound(world_, other, second), 0);
  EXPECT_EQ(actor->sound, nullptr);
  EXPECT_EQ(second->owningActor, other->header.listIndex);
  EXPECT_EQ(SoundsIn(1), std::vector<SoundInstance*>{second});
  EXPECT_EQ(DeleteActor(world_, actor), 0);
  // Deleting the former carrier leaves the sound with its new one.
  EXPECT_EQ(other->sound, second);

  EXPECT_EQ(SetActorSound(world_, other, nullptr), 0);
  EXPECT_EQ(other->sound, nullptr);
  // Clearing deletes the sound: one use fewer and room 1 empty.
  EXPECT_EQ(GetSoundDefinitionUseCount(steps_), 1);
  EXPECT_TRUE(SoundsIn(1).empty());
}

TEST_F(ActorSoundTest, RefusedSoundsAndImmediateOnes) {
  ActorInstance* actor = Create(Define("crier"), 4, 5, 2.5f);
  SoundInstance* kept = Sound(5, 5, 5);
  ASSERT_EQ(SetActorSound(world_, actor, kept), 0);
  struct Case {
    const char* name;
    SoundInstance* sound;
  };
  // A named callback is no sound, and a definition's default instance cannot be attached; either
  // way the kept sound stays.
  const Case refused[] = {
      {"not a sound", reinterpret_cast<SoundInstance*>(recorder_)},
      {"a definition's default instance", steps_->defaultInstance},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SetActorSound(world_, actor, c.sound), kErrGeneral);
    EXPECT_EQ(actor->sound, kept);
  }
  // A null actor is refused too.
  EXPECT_EQ(SetActorSound(world_, nullptr, kept), kErrGeneral);

  // An immediate sound has no place: attaching and moving it are no errors.
  SoundInstance* bell = Immediate();
  ASSERT_NE(bell, nullptr);
  EXPECT_EQ(SetActorSound(world_, actor, bell), 0);
  EXPECT_TRUE(SoundsIn(0).empty());
  const Location across = At(15, 5, 2);
  EXPECT_EQ(MoveActor(world_, actor, &across), 0);
  // The move leaves the immediate sound's region index at -1.
  EXPECT_EQ(bell->regionIndex, -1);
  EXPECT_TRUE(SoundsIn(1).empty());
}

TEST_F(ActorMoveTest, TagsMoveTheDictionaryEntryOnlyForEnteredActors) {
  ActorDefinition* definition = Define("orc");
  ActorInstance* entered = Create(definition, 2, 5, 5, 1.0f, "grunt");
  ActorInstance* shadow = Create(definition, 4, 5, 5, 1.0f, "grunt");  // tag taken: not entered
  ASSERT_EQ(IsActorInDictionary(entered), 1);
  ASSERT_EQ(IsActorInDictionary(shadow), 0);

  EXPECT_EQ(SetActorTag(world_, entered, "captain"), 0);
  // The dictionary entry moves with the tag: "captain" finds the actor and "grunt" no longer does.
  EXPECT_EQ(FindEntryInDictionary(world_, "captain"), entered);
  EXPECT_EQ(FindEntryInDictionary(world_, "grunt"), nullptr);
  char buffer[32];
  // The length counts characters only: seven for "captain".
  EXPECT_EQ(GetActorTagLength(entered), 7);
  EXPECT_EQ(GetActorTag(entered, buffer), 0);
  EXPECT_STREQ(buffer, "captain");

  // Not entered before: not entered after, even under a free tag.
  EXPECT_EQ(SetActorTag(world_, shadow, "scout"), 0);
  // The shadow's new tag is stored but not entered, so "scout" stays unclaimed.
  EXPECT_EQ(FindEntryInDictionary(world_, "scout"), nullptr);
  EXPECT_EQ(IsActorInDictionary(shadow), 0);

  // A tag that another object holds: stored, not entered.
  EXPECT_EQ(SetActorTag(world_, entered, "orc"), 0);
  EXPECT_EQ(IsActorInDictionary(entered), 0);
  EXPECT_STREQ(entered->header.tag, "orc");
  // "orc" is the definition's tag, so the actor's copy is stored but the dictionary still finds
  // the definition.
  EXPECT_EQ(FindEntryInDictionary(world_, "orc"), definition);

  EXPECT_EQ(SetActorTag(world_, shadow, nullptr), 0);
  // A null tag reads as length 0 and copies out an empty string.
  EXPECT_EQ(GetActorTagLength(shadow), 0);
  EXPECT_EQ(GetActorTag(shadow, buffer), 0);
  EXPECT_STREQ(buffer, "");
}

TEST_F(ActorMoveTest, DefinitionRadiusOverSpritesAndVolumes) {
  struct Case {
    const char* name;
    float spriteRadius, offsetZ;
    float spriteVolume;  // sphere radius on the sprite, 0: none
    float actorVolume;   // sphere radius on the actor, 0: none
    float want;
  };
  // Worked radii: 2 alone; 2 + 1.5 = 3.5; the sprite's volume 4 beats its radius 1 and takes the
  // offset, 4 + 1 = 5; the actor's own volume 6 takes no offset.
  const Case cases[] = {
      {"sprite alone", 2.0f, 0.0f, 0.0f, 0.0f, 2.0f},
      {"sprite with its offset", 2.0f, 1.5f, 0.0f, 0.0f, 3.5f},
      {"the sprite's volume and offset", 1.0f, 1.0f, 4.0f, 0.0f, 5.0f},
      {"the actor's own volume, no offset", 1.0f, 1.0f, 0.0f, 6.0f, 6.0f},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The suffix keeps the sprite and definition tags of each case distinct.
    const std::string suffix = std::to_string(n++);
    void* spriteVolume =
        c.spriteVolume > 0 ? static_cast<void*>(CreateSphereVolume(c.spriteVolume)) : nullptr;
    ParticleSpriteInstance* look =
        Particle(("look" + suffix).c_str(), c.spriteRadius, c.offsetZ, spriteVolume);
    void* actorVolume =
        c.actorVolume > 0 ? static_cast<void*>(CreateSphereVolume(c.actorVolume)) : nullptr;
    ActorDefinition* definition = Define(("orc" + suffix).c_str(), look, 0, actorVolume);
    ASSERT_NE(definition, nullptr);
    // Set to -1 so a call that writes nothing is visible.
    float radius = -1.0f;
    EXPECT_EQ(GetActorDefinitionRadius(definition, &radius), 0);
    EXPECT_FLOAT_EQ(radius, c.want);
  }

  // A simple sprite cannot be measured: nothing is stored.
  SimpleSpriteInstance* picture = Texture("picture");
  ASSERT_NE(picture, nullptr);
  ActorDefinition* flat = Define("flat", picture);
  ASSERT_NE(flat, nullptr);
  float radius = -1.0f;
  // Refused, and -1 shows the radius was never written.
  EXPECT_EQ(GetActorDefinitionRadius(flat, &radius), kErrGeneral);
  EXPECT_EQ(radius, -1.0f);

  // Nor can the sprite-volume marker of the actor itself.
  ActorDefinition* marked = Define("marked", Particle("lone"), 0, &_vxeOwnVolumeMarker);
  ASSERT_NE(marked, nullptr);
  EXPECT_EQ(GetActorDefinitionRadius(marked, &radius), kErrGeneral);
  EXPECT_EQ(radius, -1.0f);
}

TEST_F(ActorMoveTest, Accessors) {
  ActorDefinition* definition = Define("orc");
  // Region index -3 is passed, but the position decides it: (5, 6, 7) lies in room 0.
  const Location at{5, 6, 7, 8, 9, 10, -3};
  ActorInstance* actor =
      CreateActor(world_, definition, nullptr, &at, nullptr, nullptr, 1.25f, 2.5f, 77);
  ASSERT_NE(actor, nullptr);
  Location read{};
  EXPECT_EQ(GetActorLocation(actor, &read), 0);
  EXPECT_EQ(read.regionIndex, 0);
  EXPECT_EQ(GetActorX(actor), 5.0f);
  EXPECT_EQ(GetActorY(actor), 6.0f);
  EXPECT_EQ(GetActorZ(actor), 7.0f);
  EXPECT_EQ(GetActorHeading(actor), 8.0f);
  EXPECT_EQ(GetActorPitch(actor), 9.0f);
  EXPECT_EQ(GetActorRoll(actor), 10.0f);
  EXPECT_EQ(GetActorRegion(world_, actor), GetRegion(world_, 0));
  EXPECT_EQ(GetActorSize(actor), 1.25f);
  EXPECT_EQ(GetActorBoundingRadius(actor), 2.5f);
  EXPECT_EQ(GetActorUserData(actor), 77u);
  EXPECT_EQ(SetActorUserData(actor, 78), 0);
  EXPECT_EQ(GetActorUserData(actor), 78u);
  EXPECT_EQ(GetActorDefinition(actor), definition);
  EXPECT_EQ(GetActorDefaultInstance(definition), definition->defaultInstance);
  // The Is checks return 0 for yes and kErrGeneral for no.
  EXPECT_EQ(IsActor(actor), 0);
  EXPECT_EQ(IsActor(definition), kErrGeneral);
  EXPECT_EQ(IsActorDefinition(definition), 0);
  EXPECT_EQ(IsActorDefinition(actor), kErrGeneral);
  EXPECT_EQ(GetActorHidden(actor), 0);
  EXPECT_EQ(SetActorHidden(actor, 1), 0);
  EXPECT_EQ(GetActorHidden(actor), 1);
  EXPECT_EQ(SetActorHidden(actor, 0), 0);
  EXPECT_EQ(actor->header.flags & kActorHidden, 0u);
  EXPECT_EQ(IsActorAIActive(actor), 0);

  EXPECT_EQ(GetActorDefinitionUseCount(definition), 2);
  EXPECT_EQ(IncrementActorDefinitionUseCount(definition), 0);
  EXPECT_EQ(DecrementActorDefinitionUseCount(definition), 0);
  // An increment followed by a decrement leaves the use count at 2.
  EXPECT_EQ(GetActorDefinitionUseCount(definition), 2);
  EXPECT_EQ(GetActorDefinitionActionCount(definition), 1u);
  // The 7 is the user data that Define passes to DefineActor.
  EXPECT_EQ(GetActorDefinitionUserData(definition), 7u);
  EXPECT_EQ(SetActorDefinitionUserData(definition, 8), 0);
  EXPECT_EQ(GetActorDefinitionUserData(definition), 8u);
  char buffer[32];
  EXPECT_EQ(GetActorDefinitionTagLength(definition), 3);
  EXPECT_EQ(GetActorDefinitionTag(definition, buffer), 0);
  EXPECT_STREQ(buffer, "orc");
  EXPECT_EQ(IsActorDefinitionInDictionary(definition), 1);

  Location outside = At(50, 50, 50);
  ASSERT_EQ(MoveActor(world_, actor, &outside), 0);
  // Outside every room the actor has no region, so the lookup returns null.
  EXPECT_EQ(GetActorRegion(world_, actor), nullptr);
}

}  // namespace
}  // namespace vxe::testing
