/*
 * Tests the per-kind item lists that a World keeps. Objects are added and removed through
 * AddItemToList and RemoveItemFromList, which give each object a slot number in `listIndex` and
 * keep a free chain of emptied slots. The tests check how slots are reused, how full lists grow,
 * the fixed-size bitmap-info list and refused adds and removes. They also cover the generic header
 * read-outs, SetObjectTag's dictionary rules and DeleteItemList teardown. FakeKindsTest supplies
 * `world_`, Define, Create and the `deleted()` record, which lists deleted objects by tag in the
 * order they went.
 */
#include <gtest/gtest.h>

#include <cstring>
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

using ItemListTest = FakeKindsTest;

// Palettes (kind 32) start with 20 slots, like every small list.
constexpr int32_t kSmallKind = kPalette;

// Creates n plain objects of one kind and adds each to its world list, expecting 0 from every add.
// It returns the slot each one got, in creation order, and appends the objects to `out` so the
// caller can remove or free them later.
std::vector<int32_t> AddPlain(World* world, int32_t type, int n, std::vector<ObjectHeader*>* out) {
  std::vector<int32_t> indices;
  for (int i = 0; i < n; ++i) {
    ObjectHeader* object = NewPlainObject(type);
    EXPECT_EQ(AddItemToList(world, object), 0);
    indices.push_back(object->listIndex);
    out->push_back(object);
  }
  return indices;
}

TEST_F(ItemListTest, SlotsAreHandedOutInOrderAndTheLastFreedIsTakenFirst) {
  std::vector<ObjectHeader*> objects;
  EXPECT_EQ(AddPlain(world_, kSmallKind, 4, &objects), (std::vector<int32_t>{0, 1, 2, 3}));
  // Slots 1, 3 and 0 are freed in that order, so the free chain now starts at 0, then 3, then 1,
  // and only slot 2 stays filled.
  ASSERT_EQ(RemoveItemFromList(world_, objects[1]), 0);
  ASSERT_EQ(RemoveItemFromList(world_, objects[3]), 0);
  ASSERT_EQ(RemoveItemFromList(world_, objects[0]), 0);
  EXPECT_EQ(GetItemListCount(world_, kSmallKind), 1);
  std::vector<ObjectHeader*> more;
  // Freed slots come back last-freed first (0, 3, 1). Once the chain is empty, the next fresh slot
  // is 4.
  EXPECT_EQ(AddPlain(world_, kSmallKind, 4, &more), (std::vector<int32_t>{0, 3, 1, 4}));
  // The second object of the new batch took slot 3, so the lookup by index must return it.
  EXPECT_EQ(GetItemListObject(GetItemList(world_, kSmallKind), 3), more[1]);
  for (ObjectHeader* o : {objects[1], objects[3], objects[0]}) _vxeFree(o);
}

TEST_F(ItemListTest, AFullListGrowsByAQuarterAndKeepsItsObjects) {
  std::vector<ObjectHeader*> objects;
  AddPlain(world_, kSmallKind, 20, &objects);
  ItemList* list = GetItemList(world_, kSmallKind);
  EXPECT_EQ(list->capacity, 20);
  // On a full 20-slot list freeHead equals the capacity, so the 21st add has to grow the list.
  EXPECT_EQ(list->freeHead, 20);
  AddPlain(world_, kSmallKind, 1, &objects);
  // Growth adds a quarter of the old capacity: 20 + 20/4 = 25.
  EXPECT_EQ(list->capacity, 25);
  AddPlain(world_, kSmallKind, 5, &objects);
  // The sixth of these adds fills slot 25 and grows the list again: 25 + 25/4 (6, rounded down) =
  // 31.
  EXPECT_EQ(list->capacity, 31);
  // Across both reallocations every object keeps its slot number and can be found there.
  for (int32_t i = 0; i < 26; ++i) {
    EXPECT_EQ(objects[i]->listIndex, i);
    EXPECT_EQ(GetItemListObject(list, i), objects[i]);
  }
  EXPECT_EQ(GetItemListCount(world_, kSmallKind), 26);
}

TEST_F(ItemListTest, TheBitmapInfoListHoldsEightHundredAndNeverMoves) {
  std::vector<ObjectHeader*> objects;
  AddPlain(world_, kBMInfo, 800, &objects);
  ItemList* list = GetItemList(world_, kBMInfo);
  // Pointers into the slot array are taken now and read after the failed add. They stay valid only
  // because this list is never reallocated.
  void** slotsBefore = list->slots;
  void** handle0 = &list->slots[0];
  void** handle799 = &list->slots[799];

  ObjectHeader* extra = NewPlainObject(kBMInfo);
  // The 801st bitmap info is refused rather than growing the list.
  EXPECT_NE(AddItemToList(world_, extra), 0);
  EXPECT_EQ(list->slots, slotsBefore);
  EXPECT_EQ(list->capacity, 800);
  EXPECT_EQ(GetBMInfoCount(world_), 800);
  EXPECT_EQ(*handle0, objects[0]);
  EXPECT_EQ(*handle799, objects[799]);

  // A freed handle is reused by the next bitmap info.
  ASSERT_EQ(RemoveItemFromList(world_, objects[10]), 0);
  ASSERT_EQ(AddItemToList(world_, extra), 0);
  // The refused object can be added once a slot is free, and it takes slot 10, the only free one.
  EXPECT_EQ(extra->listIndex, 10);
  EXPECT_EQ(list->slots[10], extra);
  // objects[10] is out of the list, so the test frees it here. `extra` now holds its slot.
  _vxeFree(objects[10]);
}

TEST_F(ItemListTest, BadAddsAndRemovesChangeNothing) {
  // This kind has no item list, so the add fails and its count stays 0.
  ObjectHeader* unlisted = NewPlainObject(kRegionGeometry);
  EXPECT_NE(AddItemToList(world_, unlisted), 0);
  EXPECT_EQ(GetItemListCount(world_, kRegionGeometry), 0);
  // An unknown kind number reads as an empty list instead of failing.
  EXPECT_EQ(GetItemListCount(world_, 99), 0);
  _vxeFree(unlisted);

  std::vector<ObjectHeader*> objects;
  AddPlain(world_, kSmallKind, 2, &objects);
  ASSERT_EQ(RemoveItemFromList(world_, objects[0]), 0);
  // A second removal would put slot 0 on the free chain twice.
  EXPECT_NE(RemoveItemFromList(world_, objects[0]), 0);
  EXPECT_EQ(GetItemListCount(world_, kSmallKind), 1);
  std::vector<ObjectHeader*> more;
  // The refused second removal left the chain unchanged, so slot 0 is reused once and the next add
  // gets fresh slot 2.
  EXPECT_EQ(AddPlain(world_, kSmallKind, 2, &more), (std::vector<int32_t>{0, 2}));
  _vxeFree(objects[0]);

  // Re-initialising an existing kind list returns code 5 through both the public and the
  // underscore entry points.
  EXPECT_EQ(InitItemList(world_, kSmallKind, 10), 5);
  EXPECT_EQ(_vxeInitItemList(world_, kSmallKind, 10), 5);
}

TEST_F(ItemListTest, GenericReadOutsServeOnlyTheirKinds) {
  FakeDefinition* def = Define(kSimpleSpriteDefinition, "sprite");
  def->header.count = 3;
  ObjectHeader* polyInstance = NewPlainObject(kPolyhedronInstance, "poly");
  polyInstance->count = 7;  // that kind's fifth word is its own data
  ObjectHeader* actor = NewPlainObject(kActorInstance);
  actor->count = 9;
  SharedMarker volume{kSphereVolume};
  char dagName[] = "joint";
  DagHeader dag{kDag, dagName};

  struct Case {
    const void* object;
    int32_t refCount;
    int32_t increment;
    int32_t tagLength;
    int32_t getTag;
    const char* tag;
  };
  // Each row gives the expected ref count, increment result, tag length, GetObjectTag result and
  // tag text for one object kind. A null tag means the buffer is not checked.
  const Case cases[] = {
      {def, 3, 0, 6, 0, "sprite"},
      {polyInstance, 0, kErrGeneral, 4, 0, "poly"},
      {actor, 0, kErrGeneral, 0, 0, ""},
      {&dag, 0, kErrGeneral, 5, 0, "joint"},
      {&volume, 0, kErrGeneral, 0, kErrGeneral, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ObjectTypeOf(c.object));
    EXPECT_EQ(GetObjectRefCount(c.object), c.refCount);
    EXPECT_EQ(GetObjectTagLength(c.object), c.tagLength);
    char buffer[40];
    // The buffer is filled with 'x' so that a copied tag without its terminator would make the
    // string check fail.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(GetObjectTag(c.object, buffer), c.getTag);
    if (c.tag != nullptr) {
      EXPECT_STREQ(buffer, c.tag);
    }
    // Only the definition row expects 0 from the increment. Every other kind expects kErrGeneral
    // and must leave its fields alone.
    EXPECT_EQ(_vxeIncrementRefCount(const_cast<void*>(c.object)), c.increment);
  }
  // The loop raised the definition's count from 3 to 4, and the decrement takes it back.
  EXPECT_EQ(GetObjectRefCount(def), 4);
  EXPECT_EQ(_vxeDecrementRefCount(def), 0);
  EXPECT_EQ(GetObjectRefCount(def), 3);
  EXPECT_EQ(IsObjectInDictionary(def), 1);
  EXPECT_EQ(IsObjectInDictionary(&volume), 0);
  // The refused increment did not touch the polyhedron instance's fifth word.
  EXPECT_EQ(polyInstance->count, 7);
  def->header.count = 1;
  // This object was never listed, so the test frees its tag and then the object itself.
  _vxeFree(polyInstance->tag);
  _vxeFree(polyInstance);
  _vxeFree(actor);
}

TEST_F(ItemListTest, SetObjectTagReentersOnlyUnderAFreeTag) {
  FakeDefinition* a = Define(kTrackDefinition, "walk");
  FakeDefinition* b = Define(kTrackDefinition, "run");
  FakeDefinition* unentered = Define(kTrackDefinition, nullptr);

  // Renaming to a tag nobody holds moves the dictionary entry to the new tag and drops the old
  // one.
  ASSERT_EQ(SetObjectTag(world_, a, "stride"), 0);
  EXPECT_EQ(FindEntryInDictionary(world_, "stride"), a);
  EXPECT_EQ(FindEntryInDictionary(world_, "walk"), nullptr);
  EXPECT_EQ(IsObjectInDictionary(a), 1);

  // The tag is taken: stored, but the object leaves the dictionary.
  ASSERT_EQ(SetObjectTag(world_, a, "run"), 0);
  EXPECT_STREQ(a->header.tag, "run");
  EXPECT_EQ(IsObjectInDictionary(a), 0);
  EXPECT_EQ(FindEntryInDictionary(world_, "run"), b);
  EXPECT_EQ(FindEntryInDictionary(world_, "stride"), nullptr);

  // An object out of the dictionary is not entered by a new tag.
  ASSERT_EQ(SetObjectTag(world_, unentered, "idle"), 0);
  EXPECT_STREQ(unentered->header.tag, "idle");
  EXPECT_EQ(FindEntryInDictionary(world_, "idle"), nullptr);

  // A null tag clears the stored tag and takes the object out of the dictionary.
  ASSERT_EQ(SetObjectTag(world_, b, nullptr), 0);
  EXPECT_EQ(b->header.tag, nullptr);
  EXPECT_EQ(IsObjectInDictionary(b), 0);
  EXPECT_EQ(FindEntryInDictionary(world_, "run"), nullptr);

  SharedMarker volume{kSphereVolume};
  // A shared marker has no tag field to set, so the call fails.
  EXPECT_EQ(SetObjectTag(world_, &volume, "x"), kErrGeneral);
}

TEST_F(ItemListTest, DeletingAnInstanceListKeepsTheDefaultInstances) {
  FakeDefinition* defA = Define(kActorDefinition, "orc");
  FakeDefinition* defB = Define(kActorDefinition, "elf");
  Create(defA, "orc1");
  Create(defB, "elf1");
  Create(defA, "orc2");
  // Five = the two definitions' default instances + the three created here.
  ASSERT_EQ(GetItemListCount(world_, kActorInstance), 5);

  EXPECT_EQ(DeleteItemList(world_, kActorInstance), 0);
  // Only created instances are deleted, in slot order. The two default instances remain.
  EXPECT_EQ(deleted(), (std::vector<std::string>{"orc1", "elf1", "orc2"}));
  ItemList* list = GetItemList(world_, kActorInstance);
  EXPECT_EQ(list->count, 2);
  // The list keeps its slot array after the pass, since the default instances still live in it.
  EXPECT_NE(list->slots, nullptr);
  EXPECT_EQ(
      GetItemListObject(list, static_cast<FakeInstance*>(defA->defaultInstance)->header.listIndex),
      defA->defaultInstance);
  EXPECT_EQ(
      GetItemListObject(list, static_cast<FakeInstance*>(defB->defaultInstance)->header.listIndex),
      defB->defaultInstance);
  // With both orc instances gone, defA's count is back to 1.
  EXPECT_EQ(defA->header.count, 1);
}

// Deleting one object may delete another of the same list (a parent releasing
// its nested sprite); the pass must not treat the freed slot as an object.
TEST_F(ItemListTest, DeletingAListPassesOverObjectsDeletedOnTheWay) {
  struct Case {
    const char* name;
    bool parentFirst;  // parent in the lower slot
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {"parent before child", true, {"parent", "child", "other"}},
      {"child before parent", false, {"parent", "child", "other"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a new world so that slot numbers and the `deleted()` record begin
    // fresh.
    DestroyWorld(world_);
    world_ = CreateWorld(nullptr, 0, nullptr);
    ASSERT_NE(world_, nullptr);
    deleted().clear();
    FakeDefinition* def = Define(kHierarchicalSpriteDefinition, "figure");
    FakeInstance* first = Create(def);
    FakeInstance* second = Create(def);
    FakeInstance* other = Create(def, "other");
    FakeInstance* parent = c.parentFirst ? first : second;
    FakeInstance* child = c.parentFirst ? second : first;
    SetObjectTag(world_, parent, "parent");
    SetObjectTag(world_, child, "child");
    // The parent holds the child, and the child's count of 1 records that hold. Both layouts must
    // yield the same deletion order.
    parent->child = child;
    child->header.count = 1;

    EXPECT_EQ(DeleteItemList(world_, kHierarchicalSpriteInstance), 0);
    EXPECT_EQ(deleted(), c.order);
    // After the pass only the definition's default instance is left in the list.
    EXPECT_EQ(GetItemListCount(world_, kHierarchicalSpriteInstance), 1);  // the default instance
    EXPECT_EQ(def->header.count, 1);
    (void)other;
  }
}

TEST_F(ItemListTest, DeletingTheRegionListLeavesTheRecordsToTheWorldsBlock) {
  // Bare headers stand in for regions here, which only the generic teardown
  // can take; with the region module linked in, its own tests cover this.
  if (GetObjectKindOps(kRegion).deleteObject != nullptr) GTEST_SKIP();
  // The readers allocate a file's regions as one block that the world owns.
  auto* block =
      static_cast<ObjectHeader*>(_vxeMalloc(3 * static_cast<int32_t>(sizeof(ObjectHeader))));
  // Linking the block into `ownedBlocks` hands it to the world, which frees it at teardown instead
  // of the region list doing so.
  auto* owned = _vxeNew<WorldOwnedBlock>();
  owned->block = block;
  owned->next = world_->ownedBlocks;
  world_->ownedBlocks = owned;
  const char* tags[] = {"hall", nullptr, "cellar"};
  for (int i = 0; i < 3; ++i) {
    block[i].type = kRegion;
    block[i].tag = _vxeCopyString(tags[i]);
    ASSERT_EQ(AddItemToList(world_, &block[i]), 0);
    // The untagged middle region is listed but never entered in the dictionary.
    if (tags[i] != nullptr) {
      ASSERT_EQ(AddEntryToDictionary(world_, &block[i]), 0);
    }
  }
  EXPECT_EQ(FindEntryInDictionary(world_, "cellar"), &block[2]);
  EXPECT_EQ(GetRegionCount(world_), 3);
  DeleteItemList(world_, kRegion);
  EXPECT_EQ(GetRegionCount(world_), 0);
  // Deleting the region list drops its slot array as well as its objects, unlike the instance
  // lists above.
  EXPECT_EQ(GetItemList(world_, kRegion)->slots, nullptr);
  EXPECT_EQ(FindEntryInDictionary(world_, "cellar"), nullptr);
  // The records stay readable until the world goes; the sanitizer's leak
  // check then sees the block and the tags freed once.
  EXPECT_EQ(block[2].type, kRegion);
}

}  // namespace
}  // namespace vxe
