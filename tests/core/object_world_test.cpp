/*
 * Tests World creation and the world-level services built on the item lists: default list
 * capacities, named callbacks stored as dictionary entries, the world callback and GetObjectList
 * snapshots. It also checks the pending-tag queue that is applied only at FlushPendingTags, the
 * deletion order of DestroyWorld and the simple name, palette, time, user-data and count
 * accessors. The FakeKindsTest fixture creates `world_` and records deletions by tag, so a test
 * can compare `deleted()` against an expected order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/dictionary.h"
#include "engine/core/memory.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "tests/core/object_fixture.h"

namespace vxe {
namespace {

using testing::FakeDefinition;
using testing::FakeInstance;
using testing::FakeKindsTest;
using testing::NewPlainObject;

using WorldTest = FakeKindsTest;

// Two callbacks that return different values, so a test can tell which function a callback or the
// world ran.
int32_t First(const int32_t*, World*, void*) { return 1; }
int32_t Second(const int32_t*, World*, void*) { return 2; }

TEST_F(WorldTest, ANewWorldHasItsListsDictionaryAndActiveAIList) {
  EXPECT_EQ(world_->type, kWorld);
  EXPECT_EQ(world_->worldCallback, &_vxeNullCallback);
  EXPECT_NE(world_->dictionary, nullptr);
  EXPECT_NE(world_->activeAIFirstPool, nullptr);
  EXPECT_EQ(world_->soundManager, nullptr);
  EXPECT_EQ(world_->display, nullptr);
  // Default capacities: 800 for bitmap infos, 20 for kinds 26, 29, 30, 32, 33 and every odd kind
  // up to 19, and 100 for every other listed kind.
  for (int32_t type = kFirstListedType; type <= kLastListedType; ++type) {
    int32_t expected = 100;
    if (type == kBMInfo) {
      expected = 800;
    } else if (type == 32 || type == 33 || type == 26 || type == 29 || type == 30 ||
               (type <= 19 && type % 2 == 1)) {
      expected = 20;
    }
    EXPECT_EQ(GetItemList(world_, type)->capacity, expected) << type;
    EXPECT_EQ(GetItemListCount(world_, type), 0);
  }
  // Destroying a null world is accepted and returns 0.
  EXPECT_EQ(DestroyWorld(nullptr), 0);
}

TEST_F(WorldTest, NamedCallbacksAreDefinedOncePerName) {
  NamedCallback* fly = DefineCallback(world_, "FLYCAMCALLBACK", First);
  ASSERT_NE(fly, nullptr);
  ASSERT_NE(DefineCallback(world_, "SPRITECALLBACK", First), nullptr);
  ASSERT_NE(DefineCallback(world_, "AISTUBCALLBACK", First), nullptr);
  EXPECT_EQ(GetNamedCallbackCount(world_), 3);
  EXPECT_EQ(FindEntryInDictionary(world_, "FLYCAMCALLBACK"), fly);

  // The existing callback is answered and keeps its function.
  EXPECT_EQ(DefineCallback(world_, "FLYCAMCALLBACK", Second), fly);
  EXPECT_EQ(fly->function, &First);
  EXPECT_EQ(GetNamedCallbackCount(world_), 3);

  // A name held by another kind fails.
  ObjectHeader* other = NewPlainObject(kPointLight, "taken");
  ASSERT_EQ(AddItemToList(world_, other), 0);
  ASSERT_EQ(AddEntryToDictionary(world_, other), 0);
  // The name "taken" already belongs to a point light, so a callback cannot claim it.
  EXPECT_EQ(DefineCallback(world_, "taken", First), nullptr);
  EXPECT_EQ(DefineCallback(world_, nullptr, First), nullptr);

  EXPECT_EQ(DeleteCallback(world_, fly), 0);
  EXPECT_EQ(FindEntryInDictionary(world_, "FLYCAMCALLBACK"), nullptr);
  EXPECT_EQ(GetNamedCallbackCount(world_), 2);
  // Deleting something that is not a named callback is refused with kErrGeneral.
  EXPECT_EQ(DeleteCallback(world_, reinterpret_cast<NamedCallback*>(other)), kErrGeneral);
}

TEST_F(WorldTest, TheWorldCallbackDefaultsToTheNullCallback) {
  EXPECT_EQ(CallWorldCallback(world_, &_vxeEventInstanceCreated), 0);
  // With a callback set, CallWorldCallback returns that callback's result, here 2.
  SetWorldCallback(world_, Second);
  EXPECT_EQ(CallWorldCallback(world_, &_vxeEventInstanceCreated), 2);
  SetWorldCallback(world_, nullptr);
  // Setting null puts the null callback back rather than leaving the pointer empty.
  EXPECT_EQ(world_->worldCallback, &_vxeNullCallback);
}

TEST_F(WorldTest, ObjectListsLeaveOutDefaultInstancesAndSortTheFreeChain) {
  // The non-null start value shows that an empty list overwrites `result` with nullptr.
  void** result = reinterpret_cast<void**>(1);
  FakeDefinition* defs[3] = {Define(kActorDefinition, "orc"), Define(kActorDefinition, "elf"),
                             Define(kActorDefinition, "imp")};
  EXPECT_EQ(GetObjectList(world_, kActorInstance, &result), 0);
  EXPECT_EQ(result, nullptr);
  EXPECT_EQ(GetActorCount(world_), 0);

  std::vector<FakeInstance*> actors;
  // Instances go into slots 3 to 9 in creation order, so actors[1] sits in slot 4 and actors[4] in
  // slot 7.
  for (int i = 0; i < 7; ++i) actors.push_back(Create(defs[i % 3]));
  // Free slots 4 and 7 (instance slots 0-2 hold the default instances), the
  // higher one last, so that it would be taken first.
  for (FakeInstance* gone : {actors[1], actors[4]}) {
    ASSERT_EQ(FakeKindsTest::DeleteFakeInstance(world_, gone), 0);
  }
  EXPECT_EQ(GetActorCount(world_), 5);
  // The snapshot leaves out the three default instances and returns the five live actors in slot
  // order. The caller frees the returned array.
  ASSERT_EQ(GetObjectList(world_, kActorInstance, &result), 5);
  std::vector<void*> expected = {actors[0], actors[2], actors[3], actors[5], actors[6]};
  EXPECT_EQ(std::vector<void*>(result, result + 5), expected);
  _vxeFree(result);

  // The sorted chain gives the lowest free slot first.
  FakeInstance* next = Create(defs[0]);
  EXPECT_EQ(next->header.listIndex, 4);
  // After slot 4 is taken, the next lowest free slot, 7, is used.
  EXPECT_EQ(Create(defs[0])->header.listIndex, 7);

  ASSERT_EQ(GetObjectList(world_, kActorDefinition, &result), 3);
  EXPECT_EQ(std::vector<void*>(result, result + 3),
            (std::vector<void*>{defs[0], defs[1], defs[2]}));
  _vxeFree(result);
  EXPECT_EQ(GetObjectList(world_, 0, &result), 0);
  // Kind 0 and kind 34 fall outside the listed range, giving a count of 0 and a null result.
  EXPECT_EQ(GetObjectList(world_, 34, &result), 0);
  EXPECT_EQ(result, nullptr);
}

TEST_F(WorldTest, PendingTagsLeaveTheDictionaryAtTheFlush) {
  std::vector<FakeDefinition*> objects;
  for (int i = 0; i < 70; ++i)
    objects.push_back(Define(kTrackDefinition, ("t" + std::to_string(i)).c_str()));
  FakeDefinition* keepTag = objects[0];
  FakeDefinition* freeTag = objects[1];
  FakeDefinition* deletedFirst = objects[2];

  ASSERT_EQ(QueueObjectTagRemoval(world_, keepTag), 0);
  ASSERT_EQ(QueueObjectTagFree(world_, freeTag), 0);
  ASSERT_EQ(QueueObjectTagRemoval(world_, freeTag), 0);  // already queued: only gains bits
  for (int i = 2; i < 70; ++i) ASSERT_EQ(QueueObjectTagRemoval(world_, objects[i]), 0);
  // Queuing an object twice does not add a second entry, so 70 objects make 70 pending entries.
  EXPECT_EQ(world_->pendingTagCount, 70);
  EXPECT_EQ(world_->pendingTagCapacity, 81);
  EXPECT_EQ(IsObjectTagRemovalQueued(keepTag), 1);
  EXPECT_EQ(IsObjectTagFreeQueued(keepTag), 0);
  EXPECT_EQ(IsObjectTagFreeQueued(freeTag), 1);
  EXPECT_EQ(FindEntryInDictionary(world_, "t0"), keepTag);  // nothing happens before the flush

  // A deleted object leaves the pending list with its slot.
  ASSERT_EQ(FakeKindsTest::DeleteFakeDefinition(world_, deletedFirst), 0);
  // Deleting a queued object takes its entry out of the pending list, leaving 69.
  EXPECT_EQ(world_->pendingTagCount, 69);

  ASSERT_EQ(FlushPendingTags(world_), 0);
  EXPECT_EQ(FindEntryInDictionary(world_, "t0"), nullptr);
  EXPECT_STREQ(keepTag->header.tag, "t0");
  // A tag queued for freeing is released and cleared. One queued only for removal keeps its string
  // but leaves the dictionary.
  EXPECT_EQ(freeTag->header.tag, nullptr);
  EXPECT_EQ(keepTag->header.flags, 0u);
  EXPECT_EQ(freeTag->header.flags, 0u);
  EXPECT_EQ(objects[69]->header.flags, 0u);
  // No entries are left, since every tagged object was queued or deleted. The flush also releases
  // the pending array.
  EXPECT_EQ(world_->dictionary->entryCount, 0);
  EXPECT_EQ(world_->pendingTags, nullptr);
  EXPECT_EQ(world_->pendingTagCapacity, 0);

  SharedMarker volume{kSphereVolume};
  // A shared marker has no tag, so it cannot be queued.
  EXPECT_EQ(QueueObjectTagRemoval(world_, &volume), kErrGeneral);
}

// Hierarchical sprites hold 4D sprites and tracks: they are deleted first, and
// every instance list goes before its definitions.
TEST_F(WorldTest, DestroyingAWorldDeletesReferrersBeforeWhatTheyHold) {
  FakeDefinition* trackDef = Define(kTrackDefinition, "trackDef");
  FakeInstance* track = Create(trackDef, "track");
  FakeDefinition* fourDDef = Define(kSprite4DDefinition, "fourDDef");
  FakeInstance* fourD = Create(fourDDef, "fourD");
  FakeDefinition* hierDef = Define(kHierarchicalSpriteDefinition, "hierDef");
  FakeInstance* hier = Create(hierDef, "hier");
  FakeDefinition* actorDef = Define(kActorDefinition, "actorDef");
  Create(actorDef, "actor");
  hier->child = fourD;
  // hier holds fourD, so fourD goes in the middle of the hierarchical deletions right after hier
  // rather than in its own list's pass.
  fourD->header.count = 1;
  (void)track;
  ASSERT_NE(DefineCallback(world_, "AISTUBCALLBACK", First), nullptr);
  ObjectHeader* light = NewPlainObject(kPointLight, "lamp");
  ASSERT_EQ(AddItemToList(world_, light), 0);
  SetWorldName(world_, "veltmoor");
  SetDefaultPaletteFile(world_, "palette.bmp");
  SetWorldUserData(world_, _vxeMalloc(16));
  FakeInstance* listed = Create(actorDef, "listed");
  // An actor on the active AI list is still deleted exactly once.
  ASSERT_EQ(AppendItemToActiveAIList(world_, listed), 0);

  EXPECT_EQ(DestroyWorld(world_), 0);
  world_ = nullptr;
  // Each instance list goes before its definitions, actors first, then the hierarchical group,
  // then tracks.
  EXPECT_EQ(deleted(), (std::vector<std::string>{"actor", "listed", "actorDef", "hier", "fourD",
                                                 "hierDef", "fourDDef", "track", "trackDef"}));
  // Everything else (lists, callback, light, names, user data, pools) is
  // freed: the sanitizer's leak check covers it.
}

TEST_F(WorldTest, AccessorsReadTheWorld) {
  char buffer[32];
  EXPECT_EQ(GetWorldNameLength(world_), 0);
  EXPECT_EQ(GetWorldName(world_, buffer), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(SetWorldName(world_, "veltmoor"), 0);
  // "veltmoor" has 8 characters and "palette.bmp" has 11. Lengths leave out the terminator.
  EXPECT_EQ(GetWorldNameLength(world_), 8);
  GetWorldName(world_, buffer);
  EXPECT_STREQ(buffer, "veltmoor");
  EXPECT_EQ(SetDefaultPaletteFile(world_, "palette.bmp"), 0);
  EXPECT_EQ(GetDefaultPaletteFileLength(world_), 11);
  GetDefaultPaletteFile(world_, buffer);
  EXPECT_STREQ(buffer, "palette.bmp");
  EXPECT_EQ(SetDefaultPaletteFile(world_, nullptr), 0);
  EXPECT_EQ(GetDefaultPaletteFileLength(world_), 0);
  // The value is above the int32 range, which checks that the world time is kept and returned
  // unsigned.
  EXPECT_EQ(SetWorldTime(world_, 4000000000u), 0);
  EXPECT_EQ(GetWorldTime(world_), 4000000000u);
  void* block = _vxeMalloc(8);
  SetWorldUserData(world_, block);
  EXPECT_EQ(GetWorldUserData(world_), block);

  struct Count {
    int32_t (*read)(World*);
    int32_t kind;
  };
  // Each getter is paired with the kind number whose list it counts.
  const Count counts[] = {
      {GetRegionCount, 23},
      {GetNamedCallbackCount, 24},
      {GetBMInfoCount, 25},
      {GetLightDefinitionCount, 26},
      {GetLightCount, 27},
      {GetPointLightCount, 28},
      {GetWorldSimpleSpriteDefinitionCount, 5},
      {GetWorldSprite2DDefinitionCount, 7},
      {GetWorldSprite3DDefinitionCount, 9},
      {GetWorldSprite4DDefinitionCount, 11},
      {GetWorldParticleSpriteDefinitionCount, 13},
      {GetWorldCompositeSpriteDefinitionCount, 15},
      {GetWorldHierarchicalSpriteDefinitionCount, 17},
      {GetWorldActorDefinitionCount, 21},
      {GetSimpleSpriteCount, 6},
      {GetSprite2DCount, 8},
      {GetSprite3DCount, 10},
      {GetSprite4DCount, 12},
      {GetParticleSpriteCount, 14},
      {GetCompositeSpriteCount, 16},
      {GetHierarchicalSpriteCount, 18},
      {GetActorCount, 22},
  };
  for (const Count& c : counts) {
    SCOPED_TRACE(c.kind);
    // Each count starts at 0, reads 2 after two adds, and the objects are removed and freed so the
    // next row starts clean.
    EXPECT_EQ(c.read(world_), 0);
    ObjectHeader* two[2] = {NewPlainObject(c.kind), NewPlainObject(c.kind)};
    for (ObjectHeader* o : two) ASSERT_EQ(AddItemToList(world_, o), 0);
    EXPECT_EQ(c.read(world_), 2);
    for (ObjectHeader* o : two) {
      ASSERT_EQ(RemoveItemFromList(world_, o), 0);
      _vxeFree(o);
    }
  }
  EXPECT_EQ(GetActiveAIListCount(world_), 0);
}

}  // namespace
}  // namespace vxe
