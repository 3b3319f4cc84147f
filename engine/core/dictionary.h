// The world's tag dictionary: a linear-hashing table that finds objects of the
// kinds 1 to 33 by tag. Entries name an object by type and list index; a
// look-up resolves them through the world's item lists.
#pragma once

#include <cstdint>

namespace vxe {

struct World;

// One entry: 40 bytes.
struct DictionaryEntry {
  uint32_t hash;  // HashTag of the tag
  char tag[32];   // at most 31 characters, zero-filled after the terminator
  uint32_t key;   // type << 24 | list index; 0 marks an empty entry
};
static_assert(sizeof(DictionaryEntry) == 40);

constexpr int32_t kDictionaryEntriesPerBucket = 3;

// One bucket: 128 bytes. Its used entries are packed at the front.
struct DictionaryBucket {
  int32_t next;  // next bucket of the chain, -1 at its end; while free, the next free bucket
  int32_t home;  // slot whose chain holds the bucket, -1 while free
  DictionaryEntry entries[kDictionaryEntriesPerBucket];
};
static_assert(sizeof(DictionaryBucket) == 128);

constexpr int32_t kDictionaryBucketsPerPage = 32;  // 4,096-byte pages
constexpr int32_t kDictionaryInitialSlots = 16;

struct Dictionary {
  int32_t entryCount;
  int32_t slotCount;  // N
  int32_t slotCapacity;
  int32_t* slots;  // first bucket of each slot's chain, -1 when empty
  int32_t lowMask;
  int32_t highMask;      // 2 * lowMask + 1
  int32_t splitPointer;  // slots below it already use the high mask
  int32_t bucketsInUse;
  int32_t highestBucket;  // highest bucket number in use + 1
  int32_t pageCount;
  int32_t pageCapacity;
  DictionaryBucket** pages;  // bucket b is pages[b / 32][b % 32]
  int32_t freeHead;          // first free bucket
};

// 0; -1 when the world already has one; -2 to -5 out of memory (record, page
// table, first page, slot table).
int32_t CreateDictionary(World* world);
// Frees everything and clears the world's pointer; 0.
int32_t DestroyDictionary(World* world);
// 0; -1 no dictionary, -2 type outside 1-33 (or no tag), -3 already entered,
// -4 / -5 no bucket for the entry (nothing entered).
int32_t AddEntryToDictionary(World* world, void* object);
// 0; -1 no dictionary, -2 not found.
int32_t RemoveEntryFromDictionary(World* world, const char* tag);
// Removes the entry that names this object under its tag (not another object
// entered under the same tag); 0, -1 no dictionary, -2 not found.
int32_t _vxeRemoveObjectFromDictionary(World* world, void* object);
// The object that holds the tag, or null.
void* FindEntryInDictionary(World* world, const char* tag);
// Hash of the first 31 characters, taken as signed bytes.
uint32_t HashTag(const char* tag);
// Packs buckets so that trailing pages are freed; 0; -1 no dictionary, -2 a
// bucket was not released, -3 a chain was not relinked (packing stops).
int32_t CompactDictionary(World* world);

// Bucket routines: a bucket number or -1 out of memory; 0 or -1 when the
// bucket is not in its home slot's chain.
int32_t _vxeAllocDictionaryBucket(Dictionary* dictionary);
int32_t _vxeFreeDictionaryBucket(Dictionary* dictionary, int32_t bucket);

// The bucket of a number (no range check beyond the existing pages: null when
// its page does not exist).
DictionaryBucket* GetDictionaryBucket(const Dictionary* dictionary, int32_t bucket);

}  // namespace vxe
