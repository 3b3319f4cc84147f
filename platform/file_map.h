// Read-only files: whole-file memory mappings (resource archives) and plain
// files read piece by piece (bitmap and world files on disk). File names are
// used as given; case matters.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// A read-only view of a whole file. An empty file maps to no bytes.
struct MappedFile {
  const uint8_t* data;
  uint64_t size;
};

// Maps the whole of an existing file for reading; null when it cannot be
// opened or mapped. The mapping does not depend on the file staying open.
MappedFile* MapFileReadOnly(const char* path);

// Unmaps and frees; null is ignored.
void UnmapFile(MappedFile* file);

// An existing file opened for reading.
struct PlainFile;

enum class SeekFrom { Start = 0, Current = 1, End = 2 };

// Null when the file cannot be opened for reading (or is not a regular file).
PlainFile* OpenFileRead(const char* path);

// Reads up to `length` bytes; the number read (fewer only at the end of the
// file), or -1 on an error.
int64_t ReadFile(PlainFile* file, void* buffer, int64_t length);

// Moves the position; the new position, or -1 (position unchanged) when it
// would fall before the start or the call fails.
int64_t SeekFile(PlainFile* file, int64_t offset, SeekFrom from);

// The current position, or -1.
int64_t TellFile(PlainFile* file);

// The file's size in bytes, or -1.
int64_t FileSize(PlainFile* file);

// Closes and frees; null is ignored.
void CloseFile(PlainFile* file);

// The absolute path of the current working directory, or "." when it cannot
// be had (removed, or not reachable).
std::string CurrentDirectory();

}  // namespace platform
