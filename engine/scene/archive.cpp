/*
 * Maps a resource archive read-only and checks its whole directory once at open, so later look-ups
 * and member reads can index entries without bounds checks of their own. Member handles are slots
 * of a table allocated with the archive. Opening a member takes an archive reference and closing
 * it drops that reference, and whichever release brings the count to zero unmaps the file and
 * frees the table. A handle keeps an absolute file position. Reads and seeks bound it by the
 * member's start, taken from its directory entry, and that start plus the size taken from the next
 * entry's offset.
 */
#include "engine/scene/archive.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/memory.h"
#include "platform/file_map.h"

namespace vxe {
namespace {

int32_t ReadInt32(const uint8_t* p) {
  uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
               static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  return static_cast<int32_t>(v);
}

const uint8_t* EntryAt(const ResourceArchive* archive, int32_t index) {
  // The 64-bit arithmetic keeps index x 17 from overflowing int32.
  return archive->directory + static_cast<int64_t>(index) * kArchiveDirectoryEntrySize;
}

int32_t EntryOffset(const uint8_t* entry) { return ReadInt32(entry); }

const char* EntryName(const uint8_t* entry) { return reinterpret_cast<const char*>(entry + 4); }

int LowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// Case-insensitive comparison of two NUL-terminated names, bytes compared
// after ASCII letters are turned to lower case.
int CompareNames(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int ca = LowerAscii(static_cast<unsigned char>(*a));
    int cb = LowerAscii(static_cast<unsigned char>(*b));
    // Returns at the first differing byte or at the shared NUL: "abc" against "AB" gives 'c' - 0,
    // a positive value, so longer names sort after their prefixes.
    if (ca != cb || ca == 0) return ca - cb;
  }
}

// The directory is untrusted: every entry is checked once here so that no
// later look-up or read can leave the mapped file.
bool DirectoryIsSound(const uint8_t* base, uint64_t size) {
  if (size < 4) return false;
  int64_t n = ReadInt32(base);
  if (n < 1) return false;
  // With N = 3 this gives 4 + 3 x 17 = 55, the first byte that member data may use; the 64-bit
  // arithmetic keeps 17 x N from overflowing.
  int64_t directoryEnd = 4 + kArchiveDirectoryEntrySize * n;
  if (static_cast<uint64_t>(directoryEnd) > size) return false;
  int64_t previous = directoryEnd;
  for (int64_t i = 0; i < n; ++i) {
    const uint8_t* entry = base + 4 + i * kArchiveDirectoryEntrySize;
    int64_t offset = ReadInt32(entry);
    // Offsets start at the directory end, never decrease and stay within the file. Every member is
    // bounded by the next entry's offset, so each one has a size of 0 or more and lies inside the
    // mapping.
    if (offset < previous || static_cast<uint64_t>(offset) > size) return false;
    // A NUL within the 13 name bytes lets later code treat every name as a C string of at most 12
    // characters.
    if (std::memchr(entry + 4, 0, kArchiveNameSize) == nullptr) return false;
    previous = offset;
  }
  return true;
}

void FreeArchive(ResourceArchive* archive) {
  platform::UnmapFile(archive->file);
  std::free(archive->handles);
  _vxeFree(archive);
}

bool IsOpen(const ArchiveEntry* entry) { return entry != nullptr && entry->inUse == 1; }

int64_t MemberStart(const ArchiveEntry* entry) { return EntryOffset(entry->directoryEntry); }

// Splits off the extension as path splitting does: from the last dot of the
// final path component, dot included; empty when there is none.
const char* Extension(const char* name) {
  const char* component = name;
  // A drive prefix such as "C:" is skipped, then each slash or backslash restarts the component:
  // "d:maps\w1.x.bmp" yields ".bmp", and "readme" yields its terminating NUL.
  if (name[0] != '\0' && name[1] == ':') component = name + 2;
  for (const char* p = component; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') component = p + 1;
  }
  const char* dot = std::strrchr(component, '.');
  return dot != nullptr ? dot : component + std::strlen(component);
}

}  // namespace

ResourceArchive* OpenArchive(const char* fileName, int32_t handleCount) {
  if (fileName == nullptr || handleCount < 0) return nullptr;
  auto* archive = _vxeNew<ResourceArchive>();
  if (archive == nullptr) return nullptr;
  archive->references = 1;
  archive->handleCount = handleCount;
  // Zero-filled, so every slot starts free; one element is requested when handleCount is 0.
  archive->handles = static_cast<ArchiveEntry*>(
      std::calloc(handleCount > 0 ? static_cast<size_t>(handleCount) : 1, sizeof(ArchiveEntry)));
  if (archive->handles != nullptr) archive->file = platform::MapFileReadOnly(fileName);
  if (archive->file == nullptr || !DirectoryIsSound(archive->file->data, archive->file->size)) {
    FreeArchive(archive);
    return nullptr;
  }
  archive->base = archive->file->data;
  archive->entryCount = ReadInt32(archive->base);
  archive->directory = archive->base + 4;
  return archive;
}

void CloseArchive(ResourceArchive* archive) { ReleaseArchive(archive); }

ResourceArchive* RetainArchive(ResourceArchive* archive) {
  if (archive != nullptr) ++archive->references;
  return archive;
}

void ReleaseArchive(ResourceArchive* archive) {
  if (archive == nullptr) return;
  // Open handles hold references, so calling CloseArchive while members are still open leaves the
  // mapping in place until the last CloseArchiveEntry.
  if (--archive->references <= 0) FreeArchive(archive);
}

ArchiveEntry* OpenArchiveEntry(ResourceArchive* archive, const char* name) {
  if (archive == nullptr || archive->directory == nullptr || name == nullptr || name[0] == '\0') {
    return nullptr;
  }
  if (std::strlen(name) > static_cast<size_t>(kArchiveMaxNameLength)) return nullptr;
  // Binary search over the members only: the end marker is never a member,
  // and leaving it out keeps the search sound whatever its name sorts as.
  int32_t lo = 0;
  int32_t hi = archive->entryCount - 1;
  const uint8_t* found = nullptr;
  // Half-open range [lo, hi), with hi at the end marker, which is never compared. With N = 4,
  // members 0..2 are searched and mid 1 is tried first; a smaller name sets hi = 1, a larger one
  // sets lo = 2.
  while (lo < hi) {
    int32_t mid = lo + (hi - lo) / 2;
    int c = CompareNames(name, EntryName(EntryAt(archive, mid)));
    if (c == 0) {
      found = EntryAt(archive, mid);
      break;
    }
    if (c < 0) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  if (found == nullptr) return nullptr;
  for (int32_t i = 0; i < archive->handleCount; ++i) {
    ArchiveEntry* slot = &archive->handles[i];
    if (slot->inUse != 0) continue;
    slot->inUse = 1;
    slot->position = EntryOffset(found);
    // found is a member, so the next entry exists (at worst the end marker), and the checked
    // offsets make the size non-negative.
    slot->size = EntryOffset(found + kArchiveDirectoryEntrySize) - EntryOffset(found);
    slot->directoryEntry = found;
    slot->archive = RetainArchive(archive);
    return slot;
  }
  return nullptr;
}

int32_t CloseArchiveEntry(ArchiveEntry* entry) {
  if (!IsOpen(entry)) return 0;
  ResourceArchive* archive = entry->archive;
  // Cleared before the release, because the release may free the table that holds this slot.
  entry->inUse = 0;
  entry->archive = nullptr;
  ReleaseArchive(archive);
  return 1;
}

int32_t ReadArchiveEntry(ArchiveEntry* entry, void* buffer, int32_t length) {
  if (!IsOpen(entry) || length < 0) return 0;
  if (length == 0) return 1;
  if (buffer == nullptr) return 0;
  int64_t end = MemberStart(entry) + entry->size;
  // The 64-bit sum cannot overflow. The read is all or nothing: with 10 bytes left, a read of 11
  // copies none.
  if (static_cast<int64_t>(entry->position) + length > end) return 0;
  std::memcpy(buffer, entry->archive->base + entry->position, static_cast<size_t>(length));
  entry->position += length;
  return 1;
}

int32_t SeekArchiveEntry(ArchiveEntry* entry, int32_t offset, int32_t whence) {
  if (!IsOpen(entry)) return 0;
  int64_t start = MemberStart(entry);
  int64_t end = start + entry->size;
  int64_t target;
  switch (whence) {
    case 0:
      // Offset 0 is always the member's start, even for an empty member:
      // readers rewind every file before reading it.
      if (offset != 0 && (offset < 0 || offset >= entry->size)) return 0;
      target = start + offset;
      break;
    case 1:
      target = static_cast<int64_t>(entry->position) + offset;
      if (target < start || target >= end) return 0;
      break;
    case 2:
      // Offset 0 is the member's end, which readers use to find the size.
      if (offset != 0 && (offset < 0 || offset >= entry->size)) return 0;
      target = end - offset;
      break;
    default: return 0;
  }
  entry->position = static_cast<int32_t>(target);
  return 1;
}

int32_t TellArchiveEntry(ArchiveEntry* entry) {
  if (!IsOpen(entry)) return -1;
  return static_cast<int32_t>(entry->position - MemberStart(entry));
}

int32_t GetArchiveEntrySize(ArchiveEntry* entry) {
  if (!IsOpen(entry)) return -1;
  return entry->size;
}

void ListArchiveEntries(ResourceArchive* archive, const char* pattern, char* names, int32_t max,
                        int32_t* count) {
  int32_t copied = 0;
  if (archive != nullptr && archive->directory != nullptr && pattern != nullptr &&
      names != nullptr) {
    bool all = pattern[0] == '*';
    // i + 1 < entryCount skips the end marker; a max of 0 or less copies nothing.
    for (int32_t i = 0; i + 1 < archive->entryCount && copied < max; ++i) {
      const char* name = EntryName(EntryAt(archive, i));
      if (!all && CompareNames(Extension(name), pattern) != 0) continue;
      // Each slot is zeroed first so that names under 12 characters stay terminated; names needs
      // room for max x 13 bytes.
      char* slot = names + static_cast<int64_t>(copied) * kArchiveNameSize;
      std::memset(slot, 0, kArchiveNameSize);
      std::memcpy(slot, name, std::strlen(name));
      ++copied;
    }
  }
  if (count != nullptr) *count = copied;
}

}  // namespace vxe
