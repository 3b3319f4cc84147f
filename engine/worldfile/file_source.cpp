/*
 * Gives the world readers one byte stream over three origins, chosen by the record's kind: an
 * archive member with its own size and position, a disk file read through a buffer, or the
 * caller's stdio stream. Every read, seek and tell switches on that kind. The disk buffer stays
 * consistent because a seek drops it and a tell subtracts its unread bytes. Closing and freeing
 * are separate: parCloseSource releases the handle and parFreeSource the memory, so releasing
 * everything takes both calls.
 */
#include "engine/worldfile/file_source.h"

#include <cstring>

#include "engine/core/memory.h"
#include "engine/scene/archive.h"
#include "platform/file_map.h"

namespace vxe {

namespace {

char* CopyName(const char* name) {
  const size_t length = std::strlen(name);
  char* copy = _vxeNewArray<char>(static_cast<int64_t>(length) + 1);
  if (copy != nullptr) std::memcpy(copy, name, length + 1);
  return copy;
}

// Reads n bytes from a disk source through its buffer. Requests of at least
// a buffer's size go to the file directly once the buffer is drained.
int32_t ReadDisk(FileSource* source, uint8_t* out, int32_t n) {
  // The buffer is allocated at the first read, not at open, so a source that is never read costs
  // no buffer.
  if (source->buffer == nullptr) {
    source->buffer = static_cast<uint8_t*>(_vxeMalloc(kDiskSourceBufferSize));
    if (source->buffer == nullptr) {
      // No memory for the buffer: read unbuffered.
      int64_t count = platform::ReadFile(source->file, out, n);
      // A failed unbuffered read reports 0 bytes, the same as the end of the file.
      return count < 0 ? 0 : static_cast<int32_t>(count);
    }
  }
  int32_t done = 0;
  while (done < n) {
    int32_t held = source->bufferEnd - source->bufferNext;
    if (held == 0) {
      const int32_t wanted = n - done;
      // A large request bypasses the buffer. With 10 bytes held, a 70000-byte read first copies
      // those 10, then reads the remaining 69990 straight into the caller's memory.
      const bool direct = wanted >= kDiskSourceBufferSize;
      int64_t count = platform::ReadFile(source->file, direct ? out + done : source->buffer,
                                         direct ? wanted : kDiskSourceBufferSize);
      // A failed read counts as the end of the file.
      if (count <= 0) break;
      if (direct) {
        done += static_cast<int32_t>(count);
        continue;
      }
      // Otherwise the buffer is refilled. A 4-byte request with nothing held reads up to 65536
      // bytes and copies 4, leaving the rest for later calls.
      source->bufferNext = 0;
      source->bufferEnd = static_cast<int32_t>(count);
      held = source->bufferEnd;
    }
    const int32_t take = held < n - done ? held : n - done;
    std::memcpy(out + done, source->buffer + source->bufferNext, static_cast<size_t>(take));
    source->bufferNext += take;
    done += take;
  }
  return done;
}

void DropDiskBuffer(FileSource* source) {
  // Forgets the buffered bytes but keeps the allocation.
  source->bufferNext = 0;
  source->bufferEnd = 0;
}

}  // namespace

FileSource* parOpenSource(const char* fileName, ResourceArchive* archive) {
  if (fileName == nullptr) return nullptr;
  FreeGuard<FileSource> guard(_vxeNew<FileSource>());
  FileSource* source = guard.get();
  if (source == nullptr) return nullptr;
  if (archive != nullptr) {
    source->kind = kSourceArchive;
    source->archive = archive;
    // A missing member fails here, with no attempt on the disk.
    source->entry = OpenArchiveEntry(archive, fileName);
    if (source->entry == nullptr) return nullptr;
    // The size is where the member ends; then back to its start.
    if (SeekArchiveEntry(source->entry, 0, 2) == 0 ||
        (source->size = TellArchiveEntry(source->entry)) < 0 ||
        SeekArchiveEntry(source->entry, 0, 0) == 0) {
      CloseArchiveEntry(source->entry);
      return nullptr;
    }
    source->position = 0;
  } else {
    source->kind = kSourceDisk;
    source->file = platform::OpenFileRead(fileName);
    if (source->file == nullptr) return nullptr;
  }
  // The name is copied last, so a failure there must close the handle just opened.
  source->name = CopyName(fileName);
  if (source->name == nullptr) {
    parCloseSource(source);
    return nullptr;
  }
  return guard.release();
}

FileSource* parOpenStreamSource(std::FILE* stream, const char* name) {
  if (stream == nullptr) return nullptr;
  FreeGuard<FileSource> guard(_vxeNew<FileSource>());
  FileSource* source = guard.get();
  if (source == nullptr) return nullptr;
  source->kind = kSourceStream;
  source->stream = stream;
  if (name != nullptr) {
    source->name = CopyName(name);
    if (source->name == nullptr) return nullptr;
  }
  return guard.release();
}

int32_t parReadSource(FileSource* source, void* buffer, int32_t n) {
  if (source == nullptr || buffer == nullptr || n < 0) return -1;
  switch (source->kind) {
    case kSourceArchive: {
      if (source->entry == nullptr) return -1;
      // Reads are clamped to what remains of the member; at a position equal to the size the
      // result is 0.
      int32_t count = source->size - source->position;
      if (count > n) count = n;
      if (count <= 0) return 0;
      if (ReadArchiveEntry(source->entry, buffer, count) == 0) return -1;
      source->position += count;
      return count;
    }
    case kSourceDisk: {
      if (source->file == nullptr) return -1;
      return ReadDisk(source, static_cast<uint8_t*>(buffer), n);
    }
    case kSourceStream:
      if (source->stream == nullptr) return -1;
      // fread returns fewer bytes both at the end and on an error, without telling them apart.
      return static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(n), source->stream));
    default: return -1;
  }
}

int32_t parSeekSource(FileSource* source, int32_t position, int32_t whence) {
  // Only seeks from the start are accepted; any other whence or a negative position fails without
  // moving.
  if (source == nullptr || whence != 0 || position < 0) return 0;
  switch (source->kind) {
    case kSourceArchive:
      if (source->entry == nullptr || position > source->size) return 0;
      // Offset 0 from the end is the end itself, which a seek from the start
      // cannot name.
      if (position == source->size ? SeekArchiveEntry(source->entry, 0, 2) == 0
                                   : SeekArchiveEntry(source->entry, position, 0) == 0) {
        return 0;
      }
      source->position = position;
      return 1;
    case kSourceDisk:
      if (source->file == nullptr) return 0;
      // The buffered bytes belong to the old position and must be discarded, or later reads would
      // return them.
      DropDiskBuffer(source);
      return platform::SeekFile(source->file, position, platform::SeekFrom::Start) == position;
    case kSourceStream:
      if (source->stream == nullptr) return 0;
      return std::fseek(source->stream, position, SEEK_SET) == 0;
    default: return 0;
  }
}

int32_t parTellSource(FileSource* source) {
  if (source == nullptr) return -1;
  int64_t position;
  switch (source->kind) {
    case kSourceArchive: return source->position;
    case kSourceDisk:
      if (source->file == nullptr) return -1;
      // Example: after a refill of 65536 bytes with 4 handed out, the file stands at 65536 and
      // 65532 bytes are unread, so the reported position is 4.
      position = platform::TellFile(source->file);
      // The file stands after the buffered bytes that were not handed out.
      if (position >= 0) position -= source->bufferEnd - source->bufferNext;
      break;
    case kSourceStream:
      if (source->stream == nullptr) return -1;
      position = std::ftell(source->stream);
      break;
    default: return -1;
  }
  // A position beyond the int32 range is reported as -1, the same as a failure.
  return position < 0 || position > INT32_MAX ? -1 : static_cast<int32_t>(position);
}

void parCloseSource(FileSource* source) {
  if (source == nullptr) return;
  switch (source->kind) {
    case kSourceArchive:
      CloseArchiveEntry(source->entry);
      // Handles are cleared after closing, so later reads on this record return -1.
      source->entry = nullptr;
      break;
    case kSourceDisk:
      platform::CloseFile(source->file);
      source->file = nullptr;
      DropDiskBuffer(source);
      break;
    case kSourceStream:
      if (source->stream != nullptr) std::fclose(source->stream);
      source->stream = nullptr;
      break;
    default: break;
  }
}

void parFreeSource(FileSource* source) {
  if (source == nullptr) return;
  // The buffer is freed here rather than in parCloseSource, which only resets its indices.
  _vxeFree(source->buffer);
  _vxeFree(source->name);
  _vxeFree(source);
}

const char* parSourceName(FileSource* source) { return source == nullptr ? nullptr : source->name; }

}  // namespace vxe
