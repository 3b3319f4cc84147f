// The fragment loader and its reader thread.
//
// The reader thread only reads: the file or archive member is opened and
// closed on the loading thread, so the two threads share nothing but the
// ring. The ring's positions and flags change only under its mutex; the
// reader fills the free part outside the lock, the loader copies out of the
// filled part under it. Both wait on condition variables instead of polling,
// and the loader always stops and joins the reader before returning.
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/core/dictionary.h"
#include "engine/core/engine_state.h"
#include "engine/core/memory.h"
#include "engine/core/object.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/scene/archive.h"
#include "engine/scene/region_query.h"
#include "engine/scene/volume.h"
#include "engine/worldfile/fragment.h"
#include "platform/file_map.h"

namespace vxe {

struct FragmentRing {
  std::mutex lock;
  std::condition_variable filled;   // bytes came, or the input ended
  std::condition_variable drained;  // room was made, or the loader asks to stop
  uint32_t readPosition = 0;
  uint32_t fill = 0;
  bool end = false;   // end of input or error (reader), or stop (loader)
  bool done = false;  // the reader has finished
  // The source, opened by the loader.
  ArchiveEntry* entry = nullptr;
  int64_t entryRemaining = 0;
  platform::PlainFile* file = nullptr;
  uint8_t buffer[kFragmentRingSize];
};

namespace {

// Reads up to `n` bytes of the source into `to`; the count read, -1 on an
// error. `last` is set when the input ends with this read.
int64_t ReadSource(FragmentRing* ring, uint8_t* to, uint32_t n, bool* last) {
  if (ring->entry != nullptr) {
    const int64_t want = n < ring->entryRemaining ? n : ring->entryRemaining;
    if (want > 0 && !ReadArchiveEntry(ring->entry, to, static_cast<int32_t>(want))) return -1;
    ring->entryRemaining -= want;
    if (ring->entryRemaining == 0) *last = true;
    return want;
  }
  const int64_t got = platform::ReadFile(ring->file, to, n);
  if (got < 0) return -1;
  if (got < n) *last = true;
  return got;
}

void _vxeFragmentReaderThread(FragmentRing* ring) {
  std::unique_lock<std::mutex> guard(ring->lock);
  for (;;) {
    ring->drained.wait(guard, [&] {
      return ring->end || kFragmentRingSize - ring->fill > kFragmentRefillThreshold;
    });
    if (ring->end) break;
    const uint32_t free = kFragmentRingSize - ring->fill;
    const uint32_t write = (ring->readPosition + ring->fill) % kFragmentRingSize;
    guard.unlock();
    // The free part of the ring is the reader's alone until it is counted.
    const uint32_t first = write + free <= kFragmentRingSize ? free : kFragmentRingSize - write;
    bool last = false;
    bool failed = false;
    int64_t got = ReadSource(ring, ring->buffer + write, first, &last);
    if (got < 0) {
      failed = true;
      got = 0;
    } else if (!last && got == first && free > first) {
      const int64_t more = ReadSource(ring, ring->buffer, free - first, &last);
      if (more < 0) {
        failed = true;
      } else {
        got += more;
      }
    }
    guard.lock();
    ring->fill += static_cast<uint32_t>(got);
    if (last || failed) ring->end = true;
    ring->filled.notify_all();
  }
  ring->done = true;
  ring->filled.notify_all();
}

uint32_t LittleWord(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Takes `size` bytes into a block that grows as they arrive, so that no size
// read from the file makes a large allocation before its bytes exist.
int32_t TakeGrowing(FragmentLoader* loader, uint8_t** block, uint32_t* capacity, uint32_t size) {
  constexpr uint32_t kStep = 65536;
  uint32_t got = 0;
  while (got < size) {
    const uint32_t chunk = size - got < kStep ? size - got : kStep;
    if (*capacity < got + chunk) {
      uint64_t want = *capacity < kStep ? kStep : static_cast<uint64_t>(*capacity) * 2;
      if (want < got + chunk) want = got + chunk;
      if (want > size) want = size;
      if (!_vxeGrowArray(block, capacity, static_cast<int64_t>(want) - *capacity)) {
        return kErrGeneral;
      }
    }
    if (_vxeTakeFragmentBytes(loader, *block + got, chunk) != 0) return kErrGeneral;
    got += chunk;
  }
  return 0;
}

}  // namespace

int32_t _vxeReadFragmentHeader(FragmentLoader* loader) {
  uint8_t header[kFragmentHeaderSize];
  if (_vxeTakeFragmentBytes(loader, header, kFragmentHeaderSize) != 0) return kErrGeneral;
  if (std::memcmp(header, kFragmentMagic, sizeof kFragmentMagic) != 0) return kErrNotFragmentFile;
  loader->version = static_cast<int32_t>(LittleWord(header + 4));
  if (loader->version != kFragmentVersion) return kErrFragmentVersion;
  loader->fragmentCount = LittleWord(header + 8);
  loader->regionCount = LittleWord(header + 12);
  // The largest body size only sizes the first buffer; bodies grow it as
  // their bytes arrive.
  loader->namesSize = LittleWord(header + 20);
  if (loader->namesSize != 0) {
    uint32_t capacity = 0;
    if (TakeGrowing(loader, &loader->names, &capacity, loader->namesSize) != 0) return kErrGeneral;
    _vxeUnscrambleBlock(loader->names, loader->namesSize);
  }
  return 0;
}

namespace {

// Enters the object of the fragment being loaded in the table.
bool RecordFragment(FragmentLoader* loader, void* object, uint32_t type) {
  const uint32_t n = loader->fragmentNumber;
  if (n >= loader->tableCapacity) {
    uint64_t want =
        loader->tableCapacity < 64 ? 64 : static_cast<uint64_t>(loader->tableCapacity) * 2;
    if (want > static_cast<uint64_t>(loader->fragmentCount) + 1)
      want = loader->fragmentCount + 1ull;
    if (want <= n) return false;
    // The types grow first, under a copy of the capacity: should the table
    // then fail, the types are only larger than the capacity says.
    const int64_t step = static_cast<int64_t>(want) - loader->tableCapacity;
    uint32_t typesCapacity = loader->tableCapacity;
    if (!_vxeGrowArray(&loader->tableTypes, &typesCapacity, step) ||
        !_vxeGrowArray(&loader->table, &loader->tableCapacity, step)) {
      return false;
    }
  }
  loader->table[n] = object;
  loader->tableTypes[n] = type;
  return true;
}

// A region block whose regions were never filled goes again.
void DropUnusedRegions(FragmentLoader* loader) {
  if (loader->regions == nullptr || loader->regionsMade != 0) return;
  _vxeDropRegionBlock(loader->world, loader->regions);
  loader->regions = nullptr;
}

int32_t LoadFragments(FragmentLoader* loader) {
  int32_t result = _vxeReadFragmentHeader(loader);
  if (result != 0) return result;
  if (loader->regionCount != 0) {
    // Regions join a world that has none, so that fragment n's region gets
    // index n; more regions than fragments, or than region indices can
    // name, is no file this reader makes.
    if (GetRegionCount(loader->world) != 0 || loader->regionCount > loader->fragmentCount ||
        loader->regionCount > kFragmentMaxRegions) {
      return kErrGeneral;
    }
    loader->regions =
        _vxeCreateRegionBlock(loader->world, static_cast<int32_t>(loader->regionCount));
    if (loader->regions == nullptr) return kErrGeneral;
  }
  for (loader->fragmentNumber = 1; loader->fragmentNumber <= loader->fragmentCount;
       ++loader->fragmentNumber) {
    if (_vxeLoadFragment(loader) == nullptr) return kErrGeneral;
  }
  // The world holds the regions given, which may be fewer than the header
  // announced: nothing may name one that never came.
  return _vxeFindMissingRegionNumber(loader->world) == 0 ? 0 : kErrGeneral;
}

}  // namespace

void _vxeUnscrambleBlock(uint8_t* block, uint32_t size) {
  for (uint32_t i = 0; i < size; ++i) block[i] ^= kFragmentScrambleKey[i % 8];
}

int32_t _vxeTakeFragmentBytes(FragmentLoader* loader, void* buffer, uint32_t n) {
  FragmentRing* ring = loader->ring;
  auto* out = static_cast<uint8_t*>(buffer);
  std::unique_lock<std::mutex> guard(ring->lock);
  while (n > 0) {
    ring->filled.wait(guard, [&] { return ring->fill > 0 || ring->end; });
    if (ring->fill == 0) return kErrGeneral;  // ended before the bytes came
    uint32_t take = n < ring->fill ? n : ring->fill;
    const uint32_t toEnd = kFragmentRingSize - ring->readPosition;
    if (take > toEnd) take = toEnd;
    std::memcpy(out, ring->buffer + ring->readPosition, take);
    ring->readPosition = (ring->readPosition + take) % kFragmentRingSize;
    ring->fill -= take;
    out += take;
    n -= take;
    ring->drained.notify_all();
  }
  return 0;
}

void* _vxeLoadFragment(FragmentLoader* loader) {
  uint8_t head[8];
  if (_vxeTakeFragmentBytes(loader, head, 8) != 0) return nullptr;
  const uint32_t size = LittleWord(head);
  const uint32_t type = LittleWord(head + 4);
  if (TakeGrowing(loader, &loader->body, &loader->bodyCapacity, size) != 0) return nullptr;
  loader->bodySize = size;
  void* object = _vxeFragDispatch(loader, type);
  if (object == nullptr) return nullptr;
  return RecordFragment(loader, object, type) ? object : nullptr;
}

int32_t LoadFragmentWorld(const char* fileName, World* world, ResourceArchive* archive) {
  if (VXE_NOT_STARTED()) return kErrGeneral;
  if (fileName == nullptr || world == nullptr) return kErrGeneral;
  auto* ring = new (std::nothrow) FragmentRing;
  if (ring == nullptr) return kErrGeneral;
  if (archive != nullptr) {
    ring->entry = OpenArchiveEntry(archive, fileName);
    ring->entryRemaining = ring->entry != nullptr ? GetArchiveEntrySize(ring->entry) : 0;
  } else {
    ring->file = platform::OpenFileRead(fileName);
  }
  if (ring->entry == nullptr && ring->file == nullptr) {
    delete ring;
    return kErrGeneral;
  }
  if (ring->entryRemaining == 0 && ring->entry != nullptr) ring->end = true;

  FragmentLoader loader{};
  loader.fileName = fileName;
  loader.world = world;
  loader.archive = archive;
  loader.ring = ring;
  int32_t result = kErrGeneral;
  std::thread reader;
  bool started = false;
  try {
    reader = std::thread(_vxeFragmentReaderThread, ring);
    started = true;
  } catch (const std::system_error&) {
    started = false;
  }
  if (started) result = LoadFragments(&loader);

  // Stop the reader, wait for it, then release what the load held.
  {
    std::lock_guard<std::mutex> guard(ring->lock);
    ring->end = true;
    ring->drained.notify_all();
  }
  if (started) reader.join();
  DropUnusedRegions(&loader);
  // Sphere volumes are no listed objects: those no fragment took go here.
  for (uint32_t n = 1; n < loader.tableCapacity; ++n) {
    if (loader.tableTypes[n] == kFragSphereVolume && loader.table[n] != nullptr) {
      DeleteVolume(world, loader.table[n]);
    }
  }
  _vxeFree(loader.body);
  _vxeFree(loader.table);
  _vxeFree(loader.tableTypes);
  _vxeFree(loader.names);
  if (ring->entry != nullptr) CloseArchiveEntry(ring->entry);
  if (ring->file != nullptr) platform::CloseFile(ring->file);
  delete ring;
  return result;
}

// ---- Body reading and references --------------------------------------------

bool FragBody::Need(uint64_t count, uint64_t each) {
  if (!ok) return false;
  if (each != 0 && count > (size - pos) / each) ok = false;
  return ok;
}

const uint8_t* FragBody::Bytes(uint32_t n) {
  if (!ok || n > size - pos) {
    ok = false;
    return nullptr;
  }
  const uint8_t* p = data + pos;
  pos += n;
  return p;
}

uint8_t FragBody::U8() {
  const uint8_t* p = Bytes(1);
  return p != nullptr ? p[0] : 0;
}

uint16_t FragBody::U16() {
  const uint8_t* p = Bytes(2);
  return p != nullptr ? static_cast<uint16_t>(p[0] | p[1] << 8) : 0;
}

uint32_t FragBody::U32() {
  const uint8_t* p = Bytes(4);
  return p != nullptr ? LittleWord(p) : 0;
}

float FragBody::F32() {
  uint32_t bits = U32();
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

bool _vxeFragTag(FragmentLoader* loader, int32_t ref, const char** tag) {
  *tag = nullptr;
  if (ref >= 0) return true;
  const uint64_t offset = static_cast<uint64_t>(-static_cast<int64_t>(ref));
  if (offset >= loader->namesSize) return false;
  const void* end = std::memchr(loader->names + offset, 0, loader->namesSize - offset);
  if (end == nullptr) return false;  // a name must end inside the block
  *tag = reinterpret_cast<const char*>(loader->names + offset);
  return true;
}

bool _vxeFragRef(FragmentLoader* loader, int32_t ref, void** object, uint32_t* fragmentType) {
  *object = nullptr;
  *fragmentType = 0;
  if (ref == 0) return true;
  if (ref > 0) {
    // Only earlier fragments can be named.
    if (static_cast<uint32_t>(ref) >= loader->fragmentNumber ||
        static_cast<uint32_t>(ref) >= loader->tableCapacity) {
      return false;
    }
    *object = loader->table[ref];
    *fragmentType = loader->tableTypes[ref];
    return true;
  }
  const char* name = nullptr;
  if (!_vxeFragTag(loader, ref, &name)) return false;
  *object = FindEntryInDictionary(loader->world, name);
  return true;
}

char* _vxeFragString(FragBody* body, uint32_t length) {
  const uint8_t* bytes = body->Bytes(length);
  if (bytes == nullptr) return nullptr;
  auto* text = _vxeNewArray<char>(static_cast<int64_t>(length) + 1);
  if (text == nullptr) return nullptr;
  std::memcpy(text, bytes, length);
  _vxeUnscrambleBlock(reinterpret_cast<uint8_t*>(text), length);
  return text;
}

}  // namespace vxe
