/*
 * Implements the world's tag dictionary as a linear-hashing table: each slot heads a chain of
 * three-entry buckets, and slots are split one at a time at the split pointer once entries reach
 * about 2.85 per slot. Buckets are addressed by number and live in 32-bucket pages. Free buckets
 * form one list threaded through their next fields; it runs on into a page not yet allocated, so
 * allocation adds pages, and freeing drops trailing empty pages. Entries hold the tag's hash, the
 * tag and a key of type and list index, and look-ups turn a key back into an object through the
 * world's item lists. CompactDictionary packs chains and renumbers buckets downward so that more
 * pages can be dropped.
 */
#include "engine/core/dictionary.h"

#include <bit>
#include <cstring>

#include "engine/core/memory.h"
#include "engine/core/object.h"
#include "engine/core/types.h"
#include "engine/core/world.h"

namespace vxe {

namespace {

constexpr int32_t kInitialPageCapacity = 4;
// The low 24 bits of a key hold the list index; the top 8 bits hold the object type.
constexpr uint32_t kKeyIndexMask = 0x00FFFFFFu;

// The load factor is the single-precision 2.85 (2.8499999046...), multiplied
// in double: N = 20 splits at 56 entries, where the double 2.85 would give 57.
const float kSplitFactor = std::bit_cast<float>(0x40366666u);

// The entry count at which a table of `slots` slots splits, truncated and capped at INT32_MAX.
// With 16 slots it is 45, since 16 x 2.85 is about 45.6.
int32_t SplitThreshold(int32_t slots) {
  double limit = static_cast<double>(slots) * static_cast<double>(kSplitFactor);
  return limit >= static_cast<double>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(limit);
}

// The part of a tag the dictionary works with.
size_t TagLength(const char* tag) { return strnlen(tag, kMaxTagLength); }

bool SameTag(const DictionaryEntry& entry, const char* tag, size_t length) {
  // The bytes are compared, then the entry must end right there. So an entry "abc" does not match
  // the tag "ab", and an entry "ab" does not match "abc".
  return std::memcmp(entry.tag, tag, length) == 0 && entry.tag[length] == '\0';
}

// Slots below the split pointer were already split this round, so their hash is reread with one
// more bit. Example: lowMask 15, highMask 31, split pointer 3: hash 18 gives 18 & 15 = 2, which is
// below 3, so the slot is 18 & 31 = 18.
int32_t SlotOf(const Dictionary* d, uint32_t hash) {
  int32_t slot = static_cast<int32_t>(hash & static_cast<uint32_t>(d->lowMask));
  if (slot < d->splitPointer)
    slot = static_cast<int32_t>(hash & static_cast<uint32_t>(d->highMask));
  return slot;
}

// Used entries are packed at the front, so the first empty entry is also the count of used ones; 3
// means the bucket is full.
int32_t FirstEmpty(const DictionaryBucket* bucket) {
  for (int32_t pos = 0; pos < kDictionaryEntriesPerBucket; ++pos) {
    if (bucket->entries[pos].key == 0) return pos;
  }
  return kDictionaryEntriesPerBucket;
}

// Takes entry pos out of a bucket, keeping the rest packed.
void RemoveAt(DictionaryBucket* bucket, int32_t pos) {
  for (int32_t i = pos; i + 1 < kDictionaryEntriesPerBucket; ++i)
    bucket->entries[i] = bucket->entries[i + 1];
  bucket->entries[kDictionaryEntriesPerBucket - 1] = DictionaryEntry{};
}

void* ObjectOfKey(World* world, uint32_t key) {
  // The reverse of KeyOf: the top byte is the type and the low 24 bits are the list index.
  int32_t type = static_cast<int32_t>(key >> 24);
  return GetItemListObject(GetItemList(world, type), static_cast<int32_t>(key & kKeyIndexMask));
}

uint32_t KeyOf(const void* object) {
  const auto* head = static_cast<const ObjectHeader*>(object);
  // Types 1 to 33 in the top byte keep a live key from being 0, the mark of an empty entry.
  return static_cast<uint32_t>(head->type) << 24 | static_cast<uint32_t>(head->listIndex);
}

// A place in the table; -1 in both fields means not found.
struct Location {
  int32_t bucket = -1;
  int32_t pos = -1;
};

// The first entry of the tag (and, when key is not 0, of that key).
Location Find(const Dictionary* d, const char* tag, uint32_t key) {
  size_t length = TagLength(tag);
  uint32_t hash = HashTag(tag);
  int32_t b = d->slots[SlotOf(d, hash)];
  // A bucket's first empty entry ends its scan, because entries are packed. Matching the key as
  // well finds one object among several entered under the same tag.
  while (b != -1) {
    DictionaryBucket* bucket = GetDictionaryBucket(d, b);
    if (bucket == nullptr) break;
    for (int32_t pos = 0; pos < kDictionaryEntriesPerBucket; ++pos) {
      const DictionaryEntry& entry = bucket->entries[pos];
      if (entry.key == 0) break;
      if (entry.hash == hash && SameTag(entry, tag, length) && (key == 0 || entry.key == key)) {
        return Location{b, pos};
      }
    }
    b = bucket->next;
  }
  return Location{};
}

int32_t RemoveFound(World* world, Dictionary* d, Location at) {
  DictionaryBucket* bucket = GetDictionaryBucket(d, at.bucket);
  void* object = ObjectOfKey(world, bucket->entries[at.pos].key);
  // Clearing the flag lets the object be entered again.
  if (object != nullptr) static_cast<ObjectHeader*>(object)->flags &= ~kObjectInDictionary;
  RemoveAt(bucket, at.pos);
  --d->entryCount;
  // An emptied bucket leaves its chain and returns to the free list, which may also release
  // trailing pages.
  if (bucket->entries[0].key == 0) _vxeFreeDictionaryBucket(d, at.bucket);
  return 0;
}

// Unlinks bucket b from its home slot's chain; false when it is not there.
bool Unlink(Dictionary* d, int32_t b, DictionaryBucket* bucket) {
  // Only the chain of the bucket's recorded home slot is searched, so home must follow a bucket
  // whenever it moves between chains.
  int32_t home = bucket->home;
  if (home < 0 || home >= d->slotCount) return false;
  if (d->slots[home] == b) {
    d->slots[home] = bucket->next;
    return true;
  }
  for (int32_t p = d->slots[home]; p != -1;) {
    DictionaryBucket* prev = GetDictionaryBucket(d, p);
    if (prev == nullptr) return false;
    if (prev->next == b) {
      prev->next = bucket->next;
      return true;
    }
    p = prev->next;
  }
  return false;
}

// The bucket (or slot table entry, when pred is -1) that names b in its chain.
bool FindPredecessor(const Dictionary* d, int32_t b, const DictionaryBucket* bucket,
                     int32_t* pred) {
  // Like Unlink, but it only reports the predecessor, so CompactDictionary can relink a bucket it
  // copies to another number.
  int32_t home = bucket->home;
  if (home < 0 || home >= d->slotCount) return false;
  if (d->slots[home] == b) {
    *pred = -1;
    return true;
  }
  for (int32_t p = d->slots[home]; p != -1;) {
    const DictionaryBucket* prev = GetDictionaryBucket(d, p);
    if (prev == nullptr) return false;
    if (prev->next == b) {
      *pred = p;
      return true;
    }
    p = prev->next;
  }
  return false;
}

// Frees the last page; its buckets leave the free list, whose end then names
// the page's first bucket (the first bucket of the page to be added next).
void ReleaseLastPage(Dictionary* d) {
  int32_t page = d->pageCount - 1;
  int32_t first = page * kDictionaryBucketsPerPage;
  int32_t end = first + kDictionaryBucketsPerPage;
  int32_t head = -1;
  int32_t tail = -1;
  int32_t limit = d->pageCount * kDictionaryBucketsPerPage;
  int32_t b = d->freeHead;
  // The walk ends at -1, at a number past the existing pages, or after one step per existing
  // bucket plus one. Example with two pages: a free list 40, 5, 63, 9, 64 becomes 5, 9, 32.
  for (int32_t steps = 0; b >= 0 && b < limit && steps <= limit; ++steps) {
    DictionaryBucket* bucket = GetDictionaryBucket(d, b);
    int32_t next = bucket->next;
    if (b < first || b >= end) {
      if (tail == -1) {
        head = b;
      } else {
        GetDictionaryBucket(d, tail)->next = b;
      }
      tail = b;
    }
    b = next;
  }
  if (tail == -1) {
    d->freeHead = first;
  } else {
    GetDictionaryBucket(d, tail)->next = first;
    d->freeHead = head;
  }
  _vxeFree(d->pages[page]);
  d->pages[page] = nullptr;
  --d->pageCount;
}

// Splits the slot at the split pointer into a new slot. The buckets that the
// moving entries need are taken before anything moves, so that running out of
// memory stops the split with every entry still where look-ups find it.
bool SplitOnce(Dictionary* d) {
  // When full, the slot table grows by a quarter of its capacity (at least 1); if that fails, the
  // table stays unsplit.
  if (d->slotCount == d->slotCapacity) {
    if (!_vxeGrowArray(&d->slots, &d->slotCapacity,
                       d->slotCapacity / 4 > 0 ? d->slotCapacity / 4 : 1)) {
      return false;
    }
  }
  int32_t source = d->splitPointer;
  int32_t target = d->slotCount;
  // The hash bit that separates the source slot from its partner, 16 when the masks are 15 and 31.
  // Since slotCount equals lowMask + 1 + splitPointer, target is source + 16 there.
  uint32_t bit = static_cast<uint32_t>(d->lowMask ^ d->highMask);

  int32_t moving = 0;
  for (int32_t b = d->slots[source]; b != -1;) {
    DictionaryBucket* bucket = GetDictionaryBucket(d, b);
    for (int32_t pos = 0; pos < kDictionaryEntriesPerBucket && bucket->entries[pos].key != 0;
         ++pos) {
      if ((bucket->entries[pos].hash & bit) != 0) ++moving;
    }
    b = bucket->next;
  }

  // The target chain, allocated up front and linked in order.
  int32_t targetHead = -1;
  int32_t targetTail = -1;
  // Moving entries are rounded up to whole buckets: 7 need 3. With none moving, the new slot stays
  // empty.
  for (int32_t needed = (moving + kDictionaryEntriesPerBucket - 1) / kDictionaryEntriesPerBucket;
       needed > 0; --needed) {
    int32_t b = _vxeAllocDictionaryBucket(d);
    if (b == -1) {
      // On failure the buckets taken so far go back; the new slot is not counted yet and no entry
      // has moved.
      for (int32_t f = targetHead; f != -1;) {
        DictionaryBucket* bucket = GetDictionaryBucket(d, f);
        int32_t next = bucket->next;
        bucket->home = -1;  // not in any slot's chain yet
        _vxeFreeDictionaryBucket(d, f);
        f = next;
      }
      return false;
    }
    GetDictionaryBucket(d, b)->home = target;
    if (targetTail == -1) {
      targetHead = b;
    } else {
      GetDictionaryBucket(d, targetTail)->next = b;
    }
    targetTail = b;
  }

  d->slots[target] = targetHead;
  ++d->slotCount;

  int32_t into = targetHead;
  int32_t intoPos = 0;
  for (int32_t b = d->slots[source]; b != -1;) {
    DictionaryBucket* bucket = GetDictionaryBucket(d, b);
    int32_t pos = 0;
    // RemoveAt shifts the later entries down, so pos stays put after a move.
    while (pos < kDictionaryEntriesPerBucket && bucket->entries[pos].key != 0) {
      if ((bucket->entries[pos].hash & bit) == 0) {
        ++pos;
        continue;
      }
      if (intoPos == kDictionaryEntriesPerBucket) {
        into = GetDictionaryBucket(d, into)->next;
        intoPos = 0;
      }
      GetDictionaryBucket(d, into)->entries[intoPos++] = bucket->entries[pos];
      RemoveAt(bucket, pos);
    }
    int32_t next = bucket->next;
    // A source bucket emptied by the move is freed; its home is still source, so it is unlinked
    // from that chain.
    if (bucket->entries[0].key == 0) _vxeFreeDictionaryBucket(d, b);
    b = next;
  }

  // Splitting the last slot of a round doubles the masks. Example: after slot 15 is split with
  // lowMask 15, the split pointer goes to 0, lowMask to 31 and highMask to 63, with 32 slots.
  if (++d->splitPointer > d->lowMask) {
    d->splitPointer = 0;
    d->lowMask = d->highMask;
    d->highMask = 2 * d->highMask + 1;
  }
  return true;
}

// A new page of free buckets for page number `page`, each chained to the
// next bucket number; null when memory is exhausted.
DictionaryBucket* NewPage(int32_t page) {
  auto* fresh = _vxeNewArray<DictionaryBucket>(kDictionaryBucketsPerPage);
  if (fresh == nullptr) return nullptr;
  for (int32_t i = 0; i < kDictionaryBucketsPerPage; ++i) {
    // The page's last bucket names the first bucket of the next page, which does not exist yet;
    // allocation creates that page when the free list reaches it.
    fresh[i].next = page * kDictionaryBucketsPerPage + i + 1;
    fresh[i].home = -1;
  }
  return fresh;
}

}  // namespace

DictionaryBucket* GetDictionaryBucket(const Dictionary* d, int32_t bucket) {
  // bucket / 32 picks the page and bucket % 32 the place in it; numbers on pages not yet allocated
  // give null.
  if (d == nullptr || bucket < 0 || bucket / kDictionaryBucketsPerPage >= d->pageCount)
    return nullptr;
  return &d->pages[bucket / kDictionaryBucketsPerPage][bucket % kDictionaryBucketsPerPage];
}

uint32_t HashTag(const char* tag) {
  // Sums the signed bytes, the even positions times 128, keeps 16 bits, squares the sum, then
  // rotates it right by 8. Example: "A" (65) gives s = 8320, h = 0x04204000 and hash 0x00042040,
  // which lands in slot 0 of 16.
  uint32_t s = 0;
  if (tag != nullptr) {
    size_t length = TagLength(tag);
    for (size_t i = 0; i < length; ++i) {
      int32_t c = static_cast<int8_t>(tag[i]);
      s += static_cast<uint32_t>((i % 2 == 0) ? c * 128 : c);
    }
  }
  s &= 0xFFFFu;
  uint32_t h = s * s;
  return (h << 24) + (h >> 8);
}

int32_t CreateDictionary(World* world) {
  if (world == nullptr) return -1;
  if (world->dictionary != nullptr) return -1;
  // Each allocation stays in a FreeGuard until all of them have succeeded, and only then is it
  // released into the dictionary. Each negative code names the step that failed.
  FreeGuard<Dictionary> made(_vxeNew<Dictionary>());
  Dictionary* d = made.get();
  if (d == nullptr) return -2;
  FreeGuard<DictionaryBucket*> pages(_vxeNewArray<DictionaryBucket*>(kInitialPageCapacity));
  if (pages.get() == nullptr) return -3;
  FreeGuard<DictionaryBucket> firstPage(NewPage(0));
  if (firstPage.get() == nullptr) return -4;
  FreeGuard<int32_t> slots(_vxeNewArray<int32_t>(kDictionaryInitialSlots));
  if (slots.get() == nullptr) return -5;
  d->pages = pages.release();
  d->pageCapacity = kInitialPageCapacity;
  d->slots = slots.release();
  d->pages[0] = firstPage.release();
  d->pageCount = 1;
  // The free list starts at bucket 0 and runs through page 0 onto the number 32.
  d->freeHead = 0;
  for (int32_t i = 0; i < kDictionaryInitialSlots; ++i) d->slots[i] = -1;
  d->slotCount = kDictionaryInitialSlots;
  d->slotCapacity = kDictionaryInitialSlots;
  d->lowMask = kDictionaryInitialSlots - 1;
  d->highMask = 2 * kDictionaryInitialSlots - 1;
  world->dictionary = made.release();
  return 0;
}

int32_t DestroyDictionary(World* world) {
  if (world == nullptr || world->dictionary == nullptr) return 0;
  Dictionary* d = world->dictionary;
  for (int32_t i = 0; i < d->pageCount; ++i) _vxeFree(d->pages[i]);
  _vxeFree(d->pages);
  _vxeFree(d->slots);
  _vxeFree(d);
  world->dictionary = nullptr;
  return 0;
}

int32_t _vxeAllocDictionaryBucket(Dictionary* d) {
  // The free head's page may be one past the existing pages, where a page's free list ran onto the
  // next page's first number. That page is created here, growing the page table by a quarter when
  // it is full.
  int32_t b = d->freeHead;
  int32_t page = b / kDictionaryBucketsPerPage;
  if (b < 0 || page > d->pageCount) return -1;
  if (page == d->pageCount) {
    if (d->pageCount == d->pageCapacity) {
      if (!_vxeGrowArray(&d->pages, &d->pageCapacity,
                         d->pageCapacity / 4 > 0 ? d->pageCapacity / 4 : 1)) {
        return -1;
      }
    }
    DictionaryBucket* fresh = NewPage(page);
    if (fresh == nullptr) return -1;
    d->pages[d->pageCount++] = fresh;
  }
  DictionaryBucket* bucket = GetDictionaryBucket(d, b);
  d->freeHead = bucket->next;
  ++d->bucketsInUse;
  // highestBucket rises to cover the new number, so freeing knows which pages are still in use.
  if (b + 1 > d->highestBucket) d->highestBucket = b + 1;
  bucket->next = -1;
  // Cleared entries have key 0, so the new bucket reads as empty.
  for (DictionaryEntry& entry : bucket->entries) entry = DictionaryEntry{};
  return b;
}

int32_t _vxeFreeDictionaryBucket(Dictionary* d, int32_t b) {
  DictionaryBucket* bucket = GetDictionaryBucket(d, b);
  if (bucket == nullptr) return -1;
  // A bucket whose home is -1 is taken as already out of every chain.
  if (bucket->home != -1 && !Unlink(d, b, bucket)) return -1;
  bucket->next = d->freeHead;
  bucket->home = -1;
  d->freeHead = b;
  --d->bucketsInUse;
  if (b + 1 == d->highestBucket) {
    // highestBucket drops past every free bucket at the top. Example: with buckets 0 to 32 in use,
    // freeing 32 gives highestBucket 32 and one page needed, so page 1 is released.
    while (d->highestBucket > 0 && GetDictionaryBucket(d, d->highestBucket - 1)->home == -1)
      --d->highestBucket;
  }
  int32_t pagesNeeded =
      (d->highestBucket + kDictionaryBucketsPerPage - 1) / kDictionaryBucketsPerPage;
  while (d->pageCount > pagesNeeded) ReleaseLastPage(d);
  return 0;
}

int32_t AddEntryToDictionary(World* world, void* object) {
  Dictionary* d = world == nullptr ? nullptr : world->dictionary;
  if (d == nullptr) return -1;
  int32_t type = ObjectTypeOf(object);
  if (type < kFirstListedType || type > kLastListedType) return -2;
  auto* head = static_cast<ObjectHeader*>(object);
  if (head->flags & kObjectInDictionary) return -3;
  // The list index must fit in 24 bits to share the key with the type.
  if (head->tag == nullptr || head->listIndex < 0 ||
      static_cast<uint32_t>(head->listIndex) > kKeyIndexMask)
    return -2;

  uint32_t hash = HashTag(head->tag);
  int32_t slot = SlotOf(d, hash);
  int32_t b = d->slots[slot];
  int32_t pos = 0;
  // An empty slot gets a new bucket as its chain (failure -4). Otherwise the first bucket with
  // room takes the entry, or a new bucket is appended after the last one (failure -5).
  if (b == -1) {
    b = _vxeAllocDictionaryBucket(d);
    if (b == -1) return -4;
    GetDictionaryBucket(d, b)->home = slot;
    d->slots[slot] = b;
  } else {
    int32_t last = b;
    for (;;) {
      DictionaryBucket* bucket = GetDictionaryBucket(d, b);
      pos = FirstEmpty(bucket);
      if (pos < kDictionaryEntriesPerBucket) break;
      last = b;
      b = bucket->next;
      if (b == -1) break;
    }
    if (b == -1) {
      b = _vxeAllocDictionaryBucket(d);
      if (b == -1) return -5;
      GetDictionaryBucket(d, b)->home = slot;
      GetDictionaryBucket(d, last)->next = b;
      pos = 0;
    }
  }
  DictionaryEntry& entry = GetDictionaryBucket(d, b)->entries[pos];
  // Zeroing first leaves the copied tag terminated and zero-filled to 32 bytes.
  entry = DictionaryEntry{};
  entry.hash = hash;
  std::memcpy(entry.tag, head->tag, TagLength(head->tag));
  entry.key = KeyOf(object);
  head->flags |= kObjectInDictionary;
  ++d->entryCount;

  // One insertion may trigger several splits when earlier ones failed. A failed split leaves the
  // table consistent and unsplit.
  while (d->entryCount >= SplitThreshold(d->slotCount)) {
    if (!SplitOnce(d)) break;  // the next insertion tries again
  }
  return 0;
}

int32_t RemoveEntryFromDictionary(World* world, const char* tag) {
  Dictionary* d = world == nullptr ? nullptr : world->dictionary;
  if (d == nullptr) return -1;
  if (tag == nullptr) return -2;
  // With key 0, the first entry of the tag in chain order is removed, whichever object it names.
  Location at = Find(d, tag, 0);
  if (at.bucket == -1) return -2;
  return RemoveFound(world, d, at);
}

int32_t _vxeRemoveObjectFromDictionary(World* world, void* object) {
  Dictionary* d = world == nullptr ? nullptr : world->dictionary;
  if (d == nullptr) return -1;
  auto* head = static_cast<ObjectHeader*>(object);
  if (head->tag == nullptr) return -2;
  Location at = Find(d, head->tag, KeyOf(object));
  if (at.bucket == -1) return -2;
  return RemoveFound(world, d, at);
}

void* FindEntryInDictionary(World* world, const char* tag) {
  Dictionary* d = world == nullptr ? nullptr : world->dictionary;
  if (d == nullptr || tag == nullptr) return nullptr;
  Location at = Find(d, tag, 0);
  if (at.bucket == -1) return nullptr;
  // With several objects under one tag, the first one in chain order is returned.
  return ObjectOfKey(world, GetDictionaryBucket(d, at.bucket)->entries[at.pos].key);
}

int32_t CompactDictionary(World* world) {
  Dictionary* d = world == nullptr ? nullptr : world->dictionary;
  if (d == nullptr) return -1;
  int32_t result = 0;

  // Fill the gaps of each chain from the buckets after them.
  for (int32_t slot = 0; slot < d->slotCount; ++slot) {
    // Each bucket takes the front entries of the buckets after it until it is full. A donor
    // emptied this way is freed, which unlinks it so into->next moves on. Example: a chain holding
    // 2, 1 and 3 entries ends up holding 3 and 3.
    for (int32_t t = d->slots[slot]; t != -1;) {
      DictionaryBucket* into = GetDictionaryBucket(d, t);
      int32_t pos = FirstEmpty(into);
      int32_t s = into->next;
      while (pos < kDictionaryEntriesPerBucket && s != -1) {
        DictionaryBucket* from = GetDictionaryBucket(d, s);
        into->entries[pos++] = from->entries[0];
        RemoveAt(from, 0);
        if (from->entries[0].key == 0) {
          int32_t next = from->next;
          if (_vxeFreeDictionaryBucket(d, s) != 0) result = -2;
          s = next;
        }
      }
      t = into->next;
    }
  }

  // Move live buckets down into the lowest free numbers, highest first.
  for (int32_t b = d->highestBucket - 1; b > 0; --b) {
    // Freeing moved buckets lowers highestBucket, so numbers above it are skipped; bucket 0 never
    // moves.
    if (b >= d->highestBucket) continue;
    DictionaryBucket* bucket = GetDictionaryBucket(d, b);
    if (bucket->home == -1) continue;
    int32_t f = 0;
    while (f < b && GetDictionaryBucket(d, f)->home != -1) ++f;
    if (f == b) break;  // nothing free below: the buckets are packed
    int32_t pred = -1;
    if (!FindPredecessor(d, b, bucket, &pred)) return -3;
    // Take f out of the free list.
    if (d->freeHead == f) {
      d->freeHead = GetDictionaryBucket(d, f)->next;
    } else {
      int32_t p = d->freeHead;
      int32_t limit = d->pageCount * kDictionaryBucketsPerPage;
      // Walks the free list to f's predecessor, with a step bound of one step per existing bucket.
      for (int32_t steps = 0;
           GetDictionaryBucket(d, p) != nullptr && GetDictionaryBucket(d, p)->next != f; ++steps) {
        if (steps > limit) return -3;
        p = GetDictionaryBucket(d, p)->next;
      }
      if (GetDictionaryBucket(d, p) == nullptr) return -3;
      GetDictionaryBucket(d, p)->next = GetDictionaryBucket(d, f)->next;
    }
    *GetDictionaryBucket(d, f) = *bucket;
    if (pred == -1) {
      d->slots[bucket->home] = f;
    } else {
      GetDictionaryBucket(d, pred)->next = f;
    }
    // Taking f off the free list did not count it as used, and freeing b subtracts one, so this
    // keeps bucketsInUse unchanged.
    ++d->bucketsInUse;
    bucket->home = -1;  // already relinked
    if (_vxeFreeDictionaryBucket(d, b) != 0) result = -2;
  }
  return result;
}

}  // namespace vxe
