// Where the bytes of one world file come from: a member of the open resource
// archive, a disk file, or a stdio stream that the caller opened.
#pragma once

#include <cstdint>
#include <cstdio>

namespace platform {
struct PlainFile;
}

namespace vxe {

struct ResourceArchive;
struct ArchiveEntry;

enum FileSourceKind : int32_t {
  kSourceArchive = 0,
  kSourceDisk = 1,
  kSourceStream = 2,
};

struct FileSource {
  int32_t kind;
  ResourceArchive* archive;   // kind 0
  ArchiveEntry* entry;        // kind 0
  platform::PlainFile* file;  // kind 1
  std::FILE* stream;          // kind 2 (the caller's)
  char* name;                 // owned copy
  int32_t size;               // kind 0
  int32_t position;           // kind 0, relative to the member's start
  // Kind 1 reads the file in large pieces: the binary scanner asks for a few
  // bytes at a time, and one system call per token would dominate a load.
  uint8_t* buffer;     // kDiskSourceBufferSize bytes, allocated at the first read
  int32_t bufferNext;  // next unread byte of the buffer
  int32_t bufferEnd;   // bytes held in the buffer
};

constexpr int32_t kDiskSourceBufferSize = 65536;

// Opens a file: a member of `archive` when one is given (no fall-back to
// disk), else a disk file. Null on any failure.
FileSource* parOpenSource(const char* fileName, ResourceArchive* archive);

// Wraps the caller's open stream; null name: no name copy. Null on failure.
FileSource* parOpenStreamSource(std::FILE* stream, const char* name);

// The number of bytes read (at most n), 0 at the end (and after a failed disk
// read), -1 for a source that cannot be read. A disk source gives the bytes
// of the file in order, as one read of n bytes would: n unless the file ends
// (or a read fails) first.
int32_t parReadSource(FileSource* source, void* buffer, int32_t n);

// Moves to `position` from the start (whence 0 only); 1, or 0 on failure.
int32_t parSeekSource(FileSource* source, int32_t position, int32_t whence);

// The current position from the start, or -1.
int32_t parTellSource(FileSource* source);

// Closes the handle (archive entry, disk file or stream); the record stays.
void parCloseSource(FileSource* source);

// Frees the name copy, the read buffer and the record without closing anything.
void parFreeSource(FileSource* source);

// The name, for messages (may be null).
const char* parSourceName(FileSource* source);

}  // namespace vxe
