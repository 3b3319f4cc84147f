/*
 * Opens regular files read-only in two ways: as a whole-file private mapping returned in a
 * MappedFile, or as a descriptor wrapped in a PlainFile for reads and seeks. Both paths go through
 * OpenRegularFile, which refuses empty paths and anything that is not a regular file. A mapping
 * closes its descriptor before returning, so only UnmapFile is needed afterwards, while a
 * PlainFile keeps its descriptor until CloseFile. CurrentDirectory stands apart and grows its
 * buffer until getcwd fits.
 */
#include "platform/file_map.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <vector>

namespace platform {

// Holds the open descriptor that ReadFile, SeekFile, TellFile and FileSize act on; callers see
// only the incomplete type.
struct PlainFile {
  int fd;
};

namespace {

int OpenRegularFile(const char* path) {
  if (path == nullptr || path[0] == '\0') return -1;
  int fd;
  // Retried while a signal interrupts the call, so an arriving signal does not turn into a failed
  // open.
  do {
    fd = ::open(path, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st;
  // Directories, devices and pipes are closed again and refused here, so every caller gets a file
  // whose size means something.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

MappedFile* MapFileReadOnly(const char* path) {
  int fd = OpenRegularFile(path);
  if (fd < 0) return nullptr;
  struct stat st;
  if (::fstat(fd, &st) != 0 || st.st_size < 0) {
    ::close(fd);
    return nullptr;
  }
  // The size comes from the second fstat; data stays null until a mapping succeeds.
  auto* file = new (std::nothrow) MappedFile{nullptr, static_cast<uint64_t>(st.st_size)};
  if (file == nullptr) {
    ::close(fd);
    return nullptr;
  }
  // mmap rejects a zero length, so an empty file keeps data null and size 0, and UnmapFile then
  // skips munmap.
  if (file->size > 0) {
    void* view = ::mmap(nullptr, file->size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (view == MAP_FAILED) {
      ::close(fd);
      delete file;
      return nullptr;
    }
    // Members are read in random order.
    ::posix_madvise(view, file->size, POSIX_MADV_RANDOM);
    file->data = static_cast<const uint8_t*>(view);
  }
  ::close(fd);
  return file;
}

void UnmapFile(MappedFile* file) {
  if (file == nullptr) return;
  if (file->data != nullptr) {
    ::munmap(const_cast<uint8_t*>(file->data), file->size);
  }
  delete file;
}

PlainFile* OpenFileRead(const char* path) {
  int fd = OpenRegularFile(path);
  if (fd < 0) return nullptr;
  auto* file = new (std::nothrow) PlainFile{fd};
  if (file == nullptr) ::close(fd);
  return file;
}

int64_t ReadFile(PlainFile* file, void* buffer, int64_t length) {
  // Length 0 returns 0 without reading, even with a null buffer.
  if (file == nullptr || length < 0 || (buffer == nullptr && length > 0)) return -1;
  auto* out = static_cast<char*>(buffer);
  int64_t done = 0;
  // read may return fewer bytes than asked, so the loop continues until the length is met or read
  // returns 0 at end of file; an error part-way returns -1 and drops the count already read.
  while (done < length) {
    ssize_t n = ::read(file->fd, out + done, static_cast<size_t>(length - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

int64_t SeekFile(PlainFile* file, int64_t offset, SeekFrom from) {
  if (file == nullptr) return -1;
  int whence = from == SeekFrom::Start ? SEEK_SET : from == SeekFrom::Current ? SEEK_CUR : SEEK_END;
  off_t pos = ::lseek(file->fd, static_cast<off_t>(offset), whence);
  return pos < 0 ? -1 : static_cast<int64_t>(pos);
}

int64_t TellFile(PlainFile* file) { return SeekFile(file, 0, SeekFrom::Current); }

int64_t FileSize(PlainFile* file) {
  if (file == nullptr) return -1;
  struct stat st;
  if (::fstat(file->fd, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

void CloseFile(PlainFile* file) {
  if (file == nullptr) return;
  ::close(file->fd);
  delete file;
}

std::string CurrentDirectory() {
  // Starts at 256 bytes and doubles on ERANGE (256, 512, 1024, ...); any other error gives ".".
  std::vector<char> buffer(256);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) return buffer.data();
    if (errno != ERANGE) return ".";
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace platform
