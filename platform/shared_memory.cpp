/*
 * Creates, opens, maps and removes POSIX shared memory objects under names escaped by
 * SharedMemorySystemName. A process-wide list, guarded by one mutex, records every object this
 * process created; the first creation registers an atexit handler that unlinks whatever is still
 * on the list. RemoveSharedMemory and a failed mapping take names off the list, so each object is
 * unlinked at most once by this code. Views and handles are the caller's to release.
 */
#include "platform/shared_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace platform {
namespace {

std::mutex& RegistryMutex() {
  static std::mutex m;
  return m;
}

std::vector<std::string>& CreatedNames() {
  // The list is leaked on purpose, so the atexit handler can still use it however late it runs.
  static auto* names = new std::vector<std::string>();  // outlives static destructors
  return *names;
}

// Runs at exit: unlinks each listed name. Mappings already made stay usable; only the names go.
void RemoveCreatedObjects() {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  for (const std::string& name : CreatedNames()) ::shm_unlink(name.c_str());
  CreatedNames().clear();
}

void RememberCreated(const std::string& name) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  // Runs once, on the first object created, and under the lock.
  static bool registered = [] { return std::atexit(RemoveCreatedObjects) == 0; }();
  (void)registered;
  CreatedNames().push_back(name);
}

void ForgetCreated(const std::string& name) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  auto& names = CreatedNames();
  for (auto it = names.begin(); it != names.end(); ++it) {
    if (*it == name) {
      names.erase(it);
      return;
    }
  }
}

}  // namespace

// Each byte outside the plain set becomes '%' and two upper-case hex digits of its value: "a b"
// becomes "/vxe.a%20b". The high nibble (c >> 4) indexes kHex first, then the low nibble (c & 15).
std::string SharedMemorySystemName(const char* name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "/vxe.";
  for (const char* p = name; *p != '\0'; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '.' || c == '_' || c == '-';
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

int CreateSharedMemory(const char* name, uint64_t size, int* handle, void** view) {
  if (name == nullptr || name[0] == '\0' || view == nullptr) return kSharedMemoryNoMapping;
  std::string systemName = SharedMemorySystemName(name);
  // Names longer than 255 bytes are refused before the system is asked.
  if (systemName.size() > 255) return kSharedMemoryNoMapping;
  // O_EXCL makes an existing name fail here, not be reused; 0600 limits access to the same user.
  int fd = ::shm_open(systemName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return kSharedMemoryNoMapping;
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
    ::close(fd);
    ::shm_unlink(systemName.c_str());
    return kSharedMemoryNoMapping;
  }
  // Recorded only once the object exists with its size, so the exit handler removes it even if the
  // caller never does.
  RememberCreated(systemName);
  // A size of 0 maps nothing: the object is unlinked again and kSharedMemoryNoView returned.
  void* p =
      size > 0 ? ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
  if (p == MAP_FAILED) {
    ::close(fd);
    ::shm_unlink(systemName.c_str());
    ForgetCreated(systemName);
    return kSharedMemoryNoView;
  }
  *view = p;
  if (handle != nullptr) {
    *handle = fd;
  } else {
    ::close(fd);
  }
  return kSharedMemoryOk;
}

int OpenSharedMemory(const char* name, bool writable, int* handle, void** view, uint64_t* size) {
  if (name == nullptr || name[0] == '\0' || view == nullptr) return kSharedMemoryNoMapping;
  std::string systemName = SharedMemorySystemName(name);
  if (systemName.size() > 255) return kSharedMemoryNoMapping;
  int fd = ::shm_open(systemName.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC, 0);
  if (fd < 0) return kSharedMemoryNoMapping;
  struct stat st;
  // An object still of size 0, for instance one whose creator has not sized it yet, is reported as
  // not mappable.
  if (::fstat(fd, &st) != 0 || st.st_size <= 0) {
    ::close(fd);
    return kSharedMemoryNoView;
  }
  void* p = ::mmap(nullptr, static_cast<size_t>(st.st_size),
                   writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) {
    ::close(fd);
    return kSharedMemoryNoView;
  }
  *view = p;
  if (size != nullptr) *size = static_cast<uint64_t>(st.st_size);
  if (handle != nullptr) {
    *handle = fd;
  } else {
    ::close(fd);
  }
  return kSharedMemoryOk;
}

void CloseSharedMemoryHandle(int handle) {
  if (handle >= 0) ::close(handle);
}

void UnmapSharedMemory(void* view, uint64_t size) {
  if (view != nullptr && size > 0) ::munmap(view, size);
}

void RemoveSharedMemory(const char* name) {
  if (name == nullptr || name[0] == '\0') return;
  // Unlinks even when another process created the name; only this process's list is updated.
  std::string systemName = SharedMemorySystemName(name);
  ::shm_unlink(systemName.c_str());
  ForgetCreated(systemName);
}

}  // namespace platform
