// Named shared memory (POSIX shared memory objects) through which several
// processes can share one copy of a block, such as a bitmap's pixels. Names
// are made safe for the system from any text; the objects this process
// creates are removed at its exit (the memory stays mapped where it is used).
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Results of the calls below.
constexpr int kSharedMemoryOk = 0;
constexpr int kSharedMemoryNoMapping = -1;  // cannot create, or no object of that name
constexpr int kSharedMemoryNoView = -2;     // the object exists but cannot be mapped

// Creates a new object of `size` bytes (zero-filled) and maps all of it for
// reading and writing. Fails with kSharedMemoryNoMapping when the name is
// empty, already exists, or the object cannot be made. *handle receives an
// open handle to the object, to be closed with CloseSharedMemoryHandle (the
// view stays valid after the close).
int CreateSharedMemory(const char* name, uint64_t size, int* handle, void** view);

// Opens an existing object and maps all of it, for writing or read-only.
// *size receives the object's size (the view's length). `handle` may be null:
// then the handle is closed at once.
int OpenSharedMemory(const char* name, bool writable, int* handle, void** view, uint64_t* size);

void CloseSharedMemoryHandle(int handle);

// Unmaps a view of `size` bytes got from the calls above.
void UnmapSharedMemory(void* view, uint64_t size);

// Removes the name at once (views already mapped stay valid); for tools and
// tests that publish many blocks in one process.
void RemoveSharedMemory(const char* name);

// The system name used for `name`: "/vxe." followed by the name with every
// byte outside [A-Za-z0-9._-] written as "%XX".
std::string SharedMemorySystemName(const char* name);

}  // namespace platform
