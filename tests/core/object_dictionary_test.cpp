/*
 * Tests the world's tag dictionary, a linear-hashing table whose slots head chains of small
 * fixed-size buckets. Buckets are carved from pages of kDictionaryBucketsPerPage and recycled
 * through a free list. The fixture enters and drops point-light objects through both the item list
 * and the dictionary. CheckInvariants walks every chain and the free list to confirm the masks,
 * counts, bucket homes, entry packing, hash placement and page accounting. Tests cover the hash
 * function, exact case-sensitive lookup of tags truncated to 31 characters, packing on removal,
 * the split schedule, a randomised run checked against std::map, compaction, page release, and
 * calls on a world that has no dictionary.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/core/dictionary.h"
#include "engine/core/memory.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "tests/core/object_fixture.h"

namespace vxe {
namespace {

using testing::FakeKindsTest;
using testing::NewPlainObject;

// Point lights (kind 28) serve as plain tagged objects.
constexpr int32_t kKind = kPointLight;

class DictionaryTest : public FakeKindsTest {
 protected:
  // CreateWorld creates the dictionary, so every fixture test starts with one.
  Dictionary* dict() { return world_->dictionary; }

  // The object is added to the item list before the dictionary, and Drop undoes the two steps in
  // reverse order.
  ObjectHeader* Enter(const std::string& tag, int32_t type = kKind) {
    ObjectHeader* object = NewPlainObject(type, tag.c_str());
    EXPECT_EQ(AddItemToList(world_, object), 0);
    EXPECT_EQ(AddEntryToDictionary(world_, object), 0) << tag;
    return object;
  }

  void Drop(ObjectHeader* object) {
    ASSERT_EQ(RemoveEntryFromDictionary(world_, object->tag), 0);
    ASSERT_EQ(RemoveItemFromList(world_, object), 0);
    _vxeFree(object->tag);
    _vxeFree(object);
  }

  // Computes linear-hashing addresses. The low mask picks a slot, and slots below the split
  // pointer have already been split, so they use the high mask's extra bit. With lowMask 15 and
  // splitPointer 1, hash 0x30 gives 0, which is below 1, so 0x30 & 31 = 16.
  int32_t SlotOf(uint32_t hash) {
    int32_t slot = static_cast<int32_t>(hash & static_cast<uint32_t>(dict()->lowMask));
    if (slot < dict()->splitPointer)
      slot = static_cast<int32_t>(hash & static_cast<uint32_t>(dict()->highMask));
    return slot;
  }

  // Tags of the entries in a slot's chain, in chain order.
  std::vector<std::string> ChainTags(int32_t slot) {
    std::vector<std::string> tags;
    // Chains link bucket indices and end at -1. Inside a bucket, a key of 0 marks the first unused
    // entry.
    for (int32_t b = dict()->slots[slot]; b != -1; b = GetDictionaryBucket(dict(), b)->next) {
      for (const DictionaryEntry& e : GetDictionaryBucket(dict(), b)->entries) {
        if (e.key == 0) break;
        tags.emplace_back(e.tag);
      }
    }
    return tags;
  }

  // Every structural rule of the table.
  void CheckInvariants() {
    Dictionary* d = dict();
    // The high mask is the low mask with one more bit, e.g. 15 and 31.
    ASSERT_EQ(d->highMask, 2 * d->lowMask + 1);
    // There are lowMask + 1 base slots plus one slot per split so far, e.g. 16 + 1 after the first
    // split.
    ASSERT_EQ(d->slotCount, d->lowMask + 1 + d->splitPointer);
    int32_t entries = 0;
    int32_t buckets = 0;
    std::set<int32_t> seen;
    for (int32_t slot = 0; slot < d->slotCount; ++slot) {
      for (int32_t b = d->slots[slot]; b != -1;) {
        // The same seen set is used later for the free list, so a bucket can be neither in two
        // chains nor both used and free.
        ASSERT_TRUE(seen.insert(b).second) << "bucket in two chains " << b;
        DictionaryBucket* bucket = GetDictionaryBucket(d, b);
        ASSERT_NE(bucket, nullptr);
        // Each bucket records the slot whose chain owns it.
        ASSERT_EQ(bucket->home, slot);
        ASSERT_LT(b, d->highestBucket);
        ++buckets;
        bool ended = false;
        for (const DictionaryEntry& e : bucket->entries) {
          if (e.key == 0) {
            ended = true;
            continue;
          }
          // Once a zero key appears, no later entry in the bucket may be in use.
          ASSERT_FALSE(ended) << "entries not packed in bucket " << b;
          ASSERT_EQ(e.hash, HashTag(e.tag));
          // Every entry must sit in the slot its stored hash addresses now, so splits must move
          // entries that change slot.
          ASSERT_EQ(SlotOf(e.hash), slot);
          ++entries;
        }
        // A chain never keeps a bucket after its last entry is removed.
        ASSERT_NE(bucket->entries[0].key, 0u) << "empty bucket left in a chain";
        b = bucket->next;
      }
    }
    ASSERT_EQ(entries, d->entryCount);
    ASSERT_EQ(buckets, d->bucketsInUse);
    // Pages cover every bucket index below highestBucket, rounded up: 33 buckets need 2 pages.
    ASSERT_EQ(d->pageCount, (d->highestBucket + 31) / 32);
    // The free list holds every other bucket of the pages and ends at the
    // first bucket of the next page.
    int32_t freeCount = 0;
    int32_t b = d->freeHead;
    // The free list ends at the first index past the last page, not at -1.
    while (b != d->pageCount * kDictionaryBucketsPerPage) {
      ASSERT_NE(GetDictionaryBucket(d, b), nullptr) << b;
      ASSERT_EQ(GetDictionaryBucket(d, b)->home, -1);
      ASSERT_TRUE(seen.insert(b).second) << "free bucket also in use " << b;
      ++freeCount;
      b = GetDictionaryBucket(d, b)->next;
    }
    // Used and free buckets together account for every bucket of every page, so no bucket is lost.
    ASSERT_EQ(freeCount + buckets, d->pageCount * kDictionaryBucketsPerPage);
  }
};

TEST(HashTag, TakesSignedBytesAndAtMostThirtyOneCharacters) {
  // The empty tag hashes to 0.
  EXPECT_EQ(HashTag("abc"), 0x8425CF2Du);
  EXPECT_EQ(HashTag(""), 0u);
  // 0xC8 is -56 as a signed byte: s = -56 * 128 = -7168, & 0xFFFF = 58368.
  uint32_t h = 58368u * 58368u;
  EXPECT_EQ(HashTag("\xC8"), (h << 24) + (h >> 8));
  std::string base(31, 'q');
  // Characters after the 31st do not affect the hash, while the 31st character does.
  EXPECT_EQ(HashTag((base + "tail").c_str()), HashTag(base.c_str()));
  EXPECT_NE(HashTag((base.substr(0, 30) + "r").c_str()), HashTag(base.c_str()));
}

TEST_F(DictionaryTest, AFreshDictionaryHasSixteenEmptySlots) {
  Dictionary* d = dict();
  EXPECT_EQ(d->slotCount, 16);
  EXPECT_EQ(d->lowMask, 15);
  EXPECT_EQ(d->highMask, 31);
  EXPECT_EQ(d->splitPointer, 0);
  EXPECT_EQ(d->pageCount, 1);
  for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(d->slots[i], -1);
  // A second creation on a world that already has a dictionary answers -1.
  EXPECT_EQ(CreateDictionary(world_), -1);
}

TEST_F(DictionaryTest, FindsByExactCaseSensitiveTag) {
  ObjectHeader* lower = Enter("torch");
  ObjectHeader* upper = Enter("Torch");
  ObjectHeader* bitmap = Enter("torch.bmp", kBMInfo);
  EXPECT_EQ(FindEntryInDictionary(world_, "torch"), lower);
  EXPECT_EQ(FindEntryInDictionary(world_, "Torch"), upper);
  EXPECT_EQ(FindEntryInDictionary(world_, "TORCH"), nullptr);
  EXPECT_EQ(FindEntryInDictionary(world_, "torc"), nullptr);
  // A bitmap info is found as its record, not its handle.
  EXPECT_EQ(FindEntryInDictionary(world_, "torch.bmp"), bitmap);
  // The object's own flags record that it is in the dictionary.
  EXPECT_EQ(IsObjectInDictionary(lower), 1);

  // Entering an object that is already present answers -3.
  EXPECT_EQ(AddEntryToDictionary(world_, lower), -3);
  ObjectHeader* untagged = NewPlainObject(kKind);
  AddItemToList(world_, untagged);
  // An untagged object answers -2, and so does a shared sphere-volume marker.
  EXPECT_EQ(AddEntryToDictionary(world_, untagged), -2);
  SharedMarker volume{kSphereVolume};
  EXPECT_EQ(AddEntryToDictionary(world_, &volume), -2);
  // Removing a tag that is not present also answers -2.
  EXPECT_EQ(RemoveEntryFromDictionary(world_, "missing"), -2);
  // None of the refused calls changed the entry count.
  EXPECT_EQ(dict()->entryCount, 3);

  Drop(lower);
  EXPECT_EQ(FindEntryInDictionary(world_, "torch"), nullptr);
  EXPECT_EQ(FindEntryInDictionary(world_, "Torch"), upper);
}

// Tags of 32 or more characters are entered, found and removed by their
// first 31 characters, and the stored copy stays terminated.
TEST_F(DictionaryTest, LongTagsWorkByTheirFirstThirtyOneCharacters) {
  std::string exact(31, 'a');
  ObjectHeader* a = Enter(exact);
  std::string longer = std::string(31, 'b') + "-and-more-characters";
  ObjectHeader* b = Enter(longer);

  EXPECT_EQ(FindEntryInDictionary(world_, exact.c_str()), a);
  // Appending a 32nd character still finds a, because only the first 31 characters are compared.
  EXPECT_EQ(FindEntryInDictionary(world_, (exact + "x").c_str()), a);
  EXPECT_EQ(FindEntryInDictionary(world_, longer.c_str()), b);
  EXPECT_EQ(FindEntryInDictionary(world_, std::string(31, 'b').c_str()), b);
  // Thirty b's form a different, shorter key, so it is not found.
  EXPECT_EQ(FindEntryInDictionary(world_, std::string(30, 'b').c_str()), nullptr);
  for (int32_t slot = 0; slot < dict()->slotCount; ++slot) {
    // Every stored copy is cut to exactly 31 characters.
    for (const std::string& tag : ChainTags(slot)) EXPECT_EQ(tag.size(), 31u);
  }
  EXPECT_STREQ(b->tag, longer.c_str());  // the object keeps its whole tag
  Drop(b);
  EXPECT_EQ(FindEntryInDictionary(world_, longer.c_str()), nullptr);
  CheckInvariants();
}

TEST_F(DictionaryTest, RemovalKeepsBucketsPackedAndReleasesEmptyOnes) {
  // Tags "s0".. all hash to the same slot when their sums agree; build five
  // tags of one slot by searching.
  std::vector<std::string> same;
  uint32_t target = 0;
  // Tries "t0", "t1", ... until five tags share their low four hash bits, which is the same slot
  // in a fresh 16-slot table. The search gives up after 100000 tries.
  for (int i = 0; same.size() < 5 && i < 100000; ++i) {
    std::string tag = "t" + std::to_string(i);
    uint32_t slot = HashTag(tag.c_str()) & 15u;
    if (same.empty()) target = slot;
    if (slot == target) same.push_back(tag);
  }
  ASSERT_EQ(same.size(), 5u);
  std::vector<ObjectHeader*> objects;
  for (const std::string& tag : same) objects.push_back(Enter(tag));
  int32_t slot = static_cast<int32_t>(target);
  // Entries keep their insertion order along the chain.
  EXPECT_EQ(ChainTags(slot), same);
  int32_t first = dict()->slots[slot];
  int32_t second = GetDictionaryBucket(dict(), first)->next;
  // Five entries overflow the first bucket, so the chain must have a second one.
  ASSERT_NE(second, -1);

  // Out of a full bucket: the other two move to the front.
  Drop(objects[1]);
  DictionaryBucket* bucket = GetDictionaryBucket(dict(), first);
  EXPECT_STREQ(bucket->entries[0].tag, same[0].c_str());
  EXPECT_STREQ(bucket->entries[1].tag, same[2].c_str());
  EXPECT_EQ(bucket->entries[2].key, 0u);

  // Emptying the chain's first bucket releases it: the chain starts at the next.
  Drop(objects[0]);
  Drop(objects[2]);
  // The slot now points straight at what used to be the second bucket.
  EXPECT_EQ(dict()->slots[slot], second);
  EXPECT_EQ(ChainTags(slot), (std::vector<std::string>{same[3], same[4]}));
  CheckInvariants();
  Drop(objects[3]);
  Drop(objects[4]);
  // Dropping the last two entries releases that bucket as well, leaving the slot empty and no
  // bucket in use.
  EXPECT_EQ(dict()->slots[slot], -1);
  EXPECT_EQ(dict()->bucketsInUse, 0);
  CheckInvariants();
}

TEST_F(DictionaryTest, SplitsAtTheSinglePrecisionLoadFactor) {
  std::vector<ObjectHeader*> objects;
  for (int i = 0; i < 44; ++i) objects.push_back(Enter("obj" + std::to_string(i)));
  // 44 entries in 16 slots do not trigger a split; the 45th does, and it splits slot 0.
  EXPECT_EQ(dict()->slotCount, 16);
  std::vector<std::string> slot0Before = ChainTags(0);

  objects.push_back(Enter("obj44"));  // the 45th entry
  EXPECT_EQ(dict()->slotCount, 17);
  EXPECT_EQ(dict()->splitPointer, 1);
  std::vector<std::string> stay, move;
  for (const std::string& tag : slot0Before)
    (HashTag(tag.c_str()) & 16u ? move : stay).push_back(tag);
  // obj44 lands in slot 0 or 16 only when its hash modulo 32 is 0 or 16. Otherwise it belongs to
  // neither chain.
  if (HashTag("obj44") % 32 == 0) stay.push_back("obj44");
  if (HashTag("obj44") % 32 == 16) move.push_back("obj44");
  EXPECT_EQ(ChainTags(0), stay);
  EXPECT_EQ(ChainTags(16), move);
  CheckInvariants();

  // N = 17 splits at 48 entries, N = 20 at 56 (57 with a double factor).
  struct Step {
    int entries;
    int32_t slots;
  };
  // Each step gives an entry count and the slot count expected once it is reached, e.g. the 48th
  // entry makes 18 slots.
  const Step steps[] = {{47, 17}, {48, 18}, {53, 19}, {55, 20}, {56, 21}};
  for (const Step& step : steps) {
    while (static_cast<int>(objects.size()) < step.entries) {
      objects.push_back(Enter("obj" + std::to_string(objects.size())));
    }
    EXPECT_EQ(dict()->slotCount, step.slots) << step.entries;
  }

  // After 16 splits the pointer is back at 0 and the masks have doubled.
  while (dict()->slotCount < 32) objects.push_back(Enter("obj" + std::to_string(objects.size())));
  EXPECT_EQ(dict()->splitPointer, 0);
  EXPECT_EQ(dict()->lowMask, 31);
  EXPECT_EQ(dict()->highMask, 63);
  CheckInvariants();
  // Every object is still found after all the entry moves.
  for (ObjectHeader* o : objects) EXPECT_EQ(FindEntryInDictionary(world_, o->tag), o);
}

TEST_F(DictionaryTest, RandomisedRunAgreesWithAnOrderedMap) {
  // The fixed seed makes every run take the same path.
  std::mt19937 rng(1234);
  std::map<std::string, ObjectHeader*> model;
  auto randomTag = [&] {
    std::uniform_int_distribution<int> length(1, 40);
    std::uniform_int_distribution<int> letter(0, 5);
    std::string tag;
    // Mixed case, an ASCII underscore and a byte with the high bit set stress the signed-byte
    // hashing. Lengths up to 40 make many tags collide once truncated.
    for (int n = length(rng); n > 0; --n) tag += "aAbB\xE9_"[letter(rng)];
    return tag;
  };
  for (int step = 0; step < 6000; ++step) {
    bool insert =
        model.empty() || std::uniform_int_distribution<int>(0, 99)(rng) < (step < 3000 ? 70 : 35);
    if (insert) {
      std::string tag = randomTag();
      // The model is keyed the way the dictionary compares, by the first 31 characters.
      std::string key = tag.substr(0, 31);
      void* found = FindEntryInDictionary(world_, tag.c_str());
      auto it = model.find(key);
      // Both must agree before each insert. A tag whose truncated key is already present is not
      // entered again.
      ASSERT_EQ(found, it == model.end() ? nullptr : it->second) << tag;
      if (it == model.end()) model[key] = Enter(tag);
    } else {
      auto it = model.begin();
      std::advance(it, std::uniform_int_distribution<size_t>(0, model.size() - 1)(rng));
      Drop(it->second);
      model.erase(it);
    }
    if (step % 500 == 0) {
      SCOPED_TRACE(step);
      CheckInvariants();
    }
  }
  CheckInvariants();
  EXPECT_EQ(dict()->entryCount, static_cast<int32_t>(model.size()));
  for (const auto& [key, object] : model) {
    ASSERT_EQ(FindEntryInDictionary(world_, key.c_str()), object);
    ASSERT_EQ(IsObjectInDictionary(object), 1);
  }

  // Compacting keeps every entry findable and frees the trailing pages.
  int32_t pagesBefore = dict()->pageCount;
  ASSERT_EQ(CompactDictionary(world_), 0);
  CheckInvariants();
  EXPECT_LE(dict()->pageCount, pagesBefore);
  // After compaction the buckets in use fill the low indices with no gaps.
  EXPECT_EQ(dict()->highestBucket, dict()->bucketsInUse);
  for (int32_t slot = 0; slot < dict()->slotCount; ++slot) {
    for (int32_t b = dict()->slots[slot]; b != -1; b = GetDictionaryBucket(dict(), b)->next) {
      DictionaryBucket* bucket = GetDictionaryBucket(dict(), b);
      if (bucket->next != -1) {
        // Every bucket except the last in its chain must have its third entry used, so compaction
        // refilled the buckets.
        EXPECT_NE(bucket->entries[2].key, 0u) << "gap before the chain's end";
      }
    }
  }
  for (const auto& [key, object] : model)
    ASSERT_EQ(FindEntryInDictionary(world_, key.c_str()), object);
}

TEST_F(DictionaryTest, PagesComeAndGoWithTheirBuckets) {
  std::vector<ObjectHeader*> objects;
  // 200 entries need more buckets than a single page holds.
  for (int i = 0; i < 200; ++i) objects.push_back(Enter("p" + std::to_string(i)));
  EXPECT_GT(dict()->pageCount, 1);
  CheckInvariants();
  for (ObjectHeader* o : objects) Drop(o);
  EXPECT_EQ(dict()->entryCount, 0);
  EXPECT_EQ(dict()->bucketsInUse, 0);
  // Releasing the last bucket frees every page and resets the free head to 0. With zero pages, 0
  // is also the free list's end.
  EXPECT_EQ(dict()->pageCount, 0);
  EXPECT_EQ(dict()->freeHead, 0);
  CheckInvariants();
  ObjectHeader* again = Enter("again");
  EXPECT_EQ(FindEntryInDictionary(world_, "again"), again);
  // The next entry allocates a fresh page.
  EXPECT_EQ(dict()->pageCount, 1);
  CheckInvariants();
}

TEST(DictionaryWithoutWorld, CallsAnswerWithTheirCodes) {
  // A value-initialised world has no dictionary. Calls on it answer -1 or null, and destroying it
  // answers 0.
  World world{};
  EXPECT_EQ(RemoveEntryFromDictionary(&world, "x"), -1);
  EXPECT_EQ(FindEntryInDictionary(&world, "x"), nullptr);
  EXPECT_EQ(CompactDictionary(&world), -1);
  EXPECT_EQ(DestroyDictionary(&world), 0);
  ObjectHeader object{kPointLight, 0, nullptr, 0, 0};
  EXPECT_EQ(AddEntryToDictionary(&world, &object), -1);
  ASSERT_EQ(CreateDictionary(&world), 0);
  EXPECT_EQ(DestroyDictionary(&world), 0);
  // Destroying the dictionary clears the world's pointer to it.
  EXPECT_EQ(world.dictionary, nullptr);
}

}  // namespace
}  // namespace vxe
