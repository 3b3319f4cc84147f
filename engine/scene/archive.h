// Resource archives: one read-only file of named members (world files,
// bitmaps, waves), mapped into memory once, with light handles to single
// members that each keep their own read position.
//
// File layout (little-endian): int32 N, then N directory entries of 17 bytes
// (int32 offset of the member's first byte, 13-byte NUL-terminated name),
// then the member data. Entries 0..N-2 are the members, sorted by name
// compared case-insensitively; entry N-1 is the end marker, whose offset is
// the end of the last member. Member i runs from its offset up to the offset
// of entry i+1.
//
// An archive is reference counted: the opener holds one reference, every open
// member handle holds one, and long-lived users (bitmap infos, waves that
// re-read their member later) take their own with RetainArchive. The mapping
// goes away when the last reference is released, so CloseArchive right after
// loading never leaves a user reading a closed archive.
#pragma once

#include <cstdint>

namespace platform {
struct MappedFile;
}

namespace vxe {

constexpr int32_t kArchiveDirectoryEntrySize = 17;
constexpr int32_t kArchiveNameSize = 13;  // 12 characters and the NUL
constexpr int32_t kArchiveMaxNameLength = 12;

struct ResourceArchive;

// A slot of an archive's handle table; callers hold a pointer to the slot.
struct ArchiveEntry {
  int32_t inUse;                  // 1 while open, 0 when free
  int32_t position;               // absolute offset in the archive file
  int32_t size;                   // member size in bytes
  const uint8_t* directoryEntry;  // the member's 17-byte directory entry
  ResourceArchive* archive;
};

struct ResourceArchive {
  platform::MappedFile* file;  // the mapped archive file (file and mapping)
  const uint8_t* directory;    // base + 4
  const uint8_t* base;         // base of the mapped view
  int32_t entryCount;          // N as read from the file, end marker included
  ArchiveEntry* handles;       // handle table (not from the engine allocator)
  int32_t handleCount;
  int32_t references;  // opener + open handles + retained users
};

// Opens and maps an archive with room for `handleCount` open members. Null
// when the file cannot be opened or mapped, or its directory is malformed
// (fewer than 4 + 17 x N bytes with N >= 1, offsets that decrease, point
// into the directory or past the end of the file, or a name without its NUL
// within 13 bytes). The caller holds one reference.
ResourceArchive* OpenArchive(const char* fileName, int32_t handleCount);

// Drops the opener's reference (same as ReleaseArchive). Null is ignored.
void CloseArchive(ResourceArchive* archive);

// Takes one more reference; returns the archive (null stays null).
ResourceArchive* RetainArchive(ResourceArchive* archive);

// Drops one reference; the last one unmaps the file and frees everything.
void ReleaseArchive(ResourceArchive* archive);

// Opens the member of that name (case-insensitive) in the first free handle
// slot. Null when the archive or name is null or empty, the name is longer
// than 12 characters, no member has it, or every slot is in use.
ArchiveEntry* OpenArchiveEntry(ResourceArchive* archive, const char* name);

// 1 and frees the slot when it is open; 0 for null or a slot not open.
int32_t CloseArchiveEntry(ArchiveEntry* entry);

// All or nothing: 1 after copying `length` bytes from the read position and
// advancing it; 0 (nothing copied, position unchanged) for a null or closed
// entry, a null buffer, a negative length, or a read past the member's end.
int32_t ReadArchiveEntry(ArchiveEntry* entry, void* buffer, int32_t length);

// 1 or 0 (position unchanged on failure). whence 0: from the member's start,
// offset in [0, size), and offset 0 always (also for an empty member);
// whence 1: from the position, landing in [start, end); whence 2: back from
// the member's end, offset in [0, size), and offset 0 always (the end itself).
int32_t SeekArchiveEntry(ArchiveEntry* entry, int32_t offset, int32_t whence);

// Position relative to the member's start; -1 for a null or closed entry.
int32_t TellArchiveEntry(ArchiveEntry* entry);

// Member size; -1 for a null or closed entry.
int32_t GetArchiveEntrySize(ArchiveEntry* entry);

// Copies, in directory order, the names of the members whose extension
// (".bmp", with its dot) equals the pattern case-insensitively, or of every
// member when the pattern begins with "*", into consecutive 13-byte slots of
// `names`; stops after `max` names; stores the number copied in *count.
void ListArchiveEntries(ResourceArchive* archive, const char* pattern, char* names, int32_t max,
                        int32_t* count);

}  // namespace vxe
