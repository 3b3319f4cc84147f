#include "engine/scene/wave.h"

#include <algorithm>
#include <cstring>

#include "engine/core/dictionary.h"
#include "engine/core/memory.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/scene/archive.h"
#include "platform/file_map.h"

namespace vxe {
namespace {

// The bytes of an archive member or a plain file, read at absolute offsets.
// Every read is all or nothing and stays inside the source.
class WaveSource {
 public:
  WaveSource(const WaveDefinition* wave, void* handle) {
    if (wave->archive != nullptr) {
      entry_ = static_cast<ArchiveEntry*>(handle);
      size_ = GetArchiveEntrySize(entry_);
    } else {
      file_ = static_cast<platform::PlainFile*>(handle);
      size_ = platform::FileSize(file_);
    }
  }

  int64_t size() const { return size_; }

  bool ReadAt(int64_t offset, void* buffer, uint32_t count) const {
    if (offset < 0 || size_ < 0 || count > size_ || offset > size_ - count) return false;
    if (count == 0) return true;
    if (entry_ != nullptr) {
      return SeekArchiveEntry(entry_, static_cast<int32_t>(offset), 0) == 1 &&
             ReadArchiveEntry(entry_, buffer, static_cast<int32_t>(count)) == 1;
    }
    return platform::SeekFile(file_, offset, platform::SeekFrom::Start) == offset &&
           platform::ReadFile(file_, buffer, count) == static_cast<int64_t>(count);
  }

 private:
  ArchiveEntry* entry_ = nullptr;
  platform::PlainFile* file_ = nullptr;
  int64_t size_ = -1;
};

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

bool IdIs(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

// Chunk bodies are padded to an even length.
int64_t Padded(uint32_t size) { return static_cast<int64_t>(size) + (size & 1u); }

struct Chunk {
  int64_t body;   // offset of the first body byte
  uint32_t size;  // body size without the pad byte
};

// Finds the "RIFF" chunk of form "WAVE" from the start; *left becomes the
// bytes of the form after its form type and *next the first chunk inside.
bool FindWaveForm(const WaveSource& source, int64_t* next, int64_t* left) {
  int64_t at = 0;
  uint8_t head[12];
  while (source.ReadAt(at, head, 8)) {
    uint32_t size = Le32(head + 4);
    if (IdIs(head, "RIFF")) {
      if (!source.ReadAt(at + 8, head + 8, 4)) return false;
      if (IdIs(head + 8, "WAVE")) {
        *next = at + 12;
        *left = std::max<int64_t>(0, static_cast<int64_t>(size) - 4);
        return true;
      }
    }
    at += 8 + Padded(size);
  }
  return false;
}

// Finds the chunk `id` among the chunks of the form; each chunk examined,
// the found one included, uses up 8 + its padded size of the bytes left.
bool FindChunk(const WaveSource& source, const char* id, int64_t* next, int64_t* left, Chunk* out) {
  uint8_t head[8];
  while (*left > 0) {
    if (!source.ReadAt(*next, head, 8)) return false;
    uint32_t size = Le32(head + 4);
    int64_t body = *next + 8;
    *next = body + Padded(size);
    *left -= 8 + Padded(size);
    if (IdIs(head, id)) {
      out->body = body;
      out->size = size;
      return true;
    }
  }
  return false;
}

// The smallest format chunk that carries the bit depth.
constexpr uint32_t kMinFormatChunk = 16;
constexpr uint32_t kMaxFormatChunk = 18;

int32_t ParseHeader(const WaveSource& source, platform::WaveFormat* format, uint32_t* dataSize,
                    uint32_t* dataOffset) {
  int64_t next = 0, left = 0;
  if (!FindWaveForm(source, &next, &left)) return kErrGeneral;
  Chunk fmt{};
  if (!FindChunk(source, "fmt ", &next, &left, &fmt)) return kErrGeneral;
  // A shorter format leaves the bit depth unknown: the samples cannot be read.
  if (fmt.size < kMinFormatChunk) return kErrGeneral;
  uint8_t raw[kMaxFormatChunk] = {};
  uint32_t take = std::min(fmt.size, kMaxFormatChunk);
  if (!source.ReadAt(fmt.body, raw, take)) return kErrGeneral;
  platform::WaveFormat f{};
  f.formatTag = Le16(raw);
  f.channels = Le16(raw + 2);
  f.samplesPerSecond = Le32(raw + 4);
  f.averageBytesPerSecond = Le32(raw + 8);
  f.blockAlign = Le16(raw + 12);
  f.bitsPerSample = Le16(raw + 14);
  f.extraSize = take == kMaxFormatChunk ? Le16(raw + 16) : 0;
  // The length in ms divides by the byte rate; a rate of 0 plays nothing.
  if (f.samplesPerSecond == 0 || f.averageBytesPerSecond == 0) return kErrGeneral;
  Chunk data{};
  if (!FindChunk(source, "data", &next, &left, &data)) return kErrGeneral;
  if (data.size == 0) return kErrGeneral;
  // The samples must be there: every later read and stream bound relies on it.
  if (data.body > source.size() - data.size || data.body > UINT32_MAX) return kErrGeneral;
  *format = f;
  *dataSize = data.size;
  *dataOffset = static_cast<uint32_t>(data.body);
  return 0;
}

void FreeWave(WaveDefinition* wave) {
  ReleaseArchive(wave->archive);
  _vxeFree(wave->fileName);
  _vxeFree(wave->header.tag);
  _vxeFree(wave);
}

int32_t DeleteWaveOfKind(World* world, void* object) {
  return DeleteWave(world, static_cast<WaveDefinition*>(object));
}

}  // namespace

// Registered by the engine's start (engine.cpp).
void _vxeRegisterWaveKind() {
  ObjectKindOps ops{};
  ops.deleteObject = DeleteWaveOfKind;
  SetObjectKindOps(kWaveDefinition, ops);
}

namespace {

// Opens the source for one call when the wave is not open.
class OpenForCall {
 public:
  explicit OpenForCall(WaveDefinition* wave) : wave_(wave) {
    ok_ = wave->openCount > 0 || (_vxeOpenWave(wave) == 0 && (opened_ = true));
  }
  ~OpenForCall() {
    if (opened_) _vxeCloseWave(wave_);
  }
  bool ok() const { return ok_; }

 private:
  WaveDefinition* wave_;
  bool ok_ = false;
  bool opened_ = false;
};

}  // namespace

WaveDefinition* DefineWave(World* world, const char* tag, const char* fileName,
                           ResourceArchive* archive) {
  if (world == nullptr || fileName == nullptr) return nullptr;
  if (tag != nullptr) {
    if (void* existing = FindEntryInDictionary(world, tag)) {
      return ObjectTypeOf(existing) == kWaveDefinition ? static_cast<WaveDefinition*>(existing)
                                                       : nullptr;
    }
  }
  auto* wave = _vxeNew<WaveDefinition>();
  if (wave == nullptr) return nullptr;
  wave->header.type = kWaveDefinition;
  wave->formatTag = platform::kWaveFormatPcm;
  wave->bitsPerSample = 8;
  // Sounds read and stream the member long after the loader closed the
  // archive, so the wave keeps it alive.
  wave->archive = RetainArchive(archive);
  wave->fileName = _vxeCopyString(fileName);
  if (tag != nullptr) wave->header.tag = _vxeCopyString(tag);
  if (wave->fileName == nullptr || (tag != nullptr && wave->header.tag == nullptr)) {
    FreeWave(wave);
    return nullptr;
  }
  if (AddItemToList(world, wave) != 0) {
    FreeWave(wave);
    return nullptr;
  }
  if (tag != nullptr && AddEntryToDictionary(world, wave) != 0) {
    RemoveItemFromList(world, wave);
    FreeWave(wave);
    return nullptr;
  }
  return wave;
}

int32_t DeleteWave(World* world, WaveDefinition* wave) {
  if (world == nullptr || IsWaveDefinition(wave) != 0) return kErrGeneral;
  if (wave->header.count > 0) return kErrGeneral;
  if (wave->header.flags & kObjectInDictionary) {
    _vxeRemoveObjectFromDictionary(world, wave);
    wave->header.flags &= ~kObjectInDictionary;
  }
  int32_t result = RemoveItemFromList(world, wave);
  // A wave still open (a stream left running) closes with it.
  if (wave->openCount > 0) {
    wave->openCount = 1;
    _vxeCloseWave(wave);
  }
  FreeWave(wave);
  return result;
}

int32_t IsWaveDefinition(const void* object) {
  return ObjectTypeOf(object) == kWaveDefinition ? 0 : kErrGeneral;
}

int32_t _vxeOpenWave(WaveDefinition* wave) {
  if (IsWaveDefinition(wave) != 0) return kErrGeneral;
  if (wave->openCount == 0) {
    void* handle = wave->archive != nullptr
                       ? static_cast<void*>(OpenArchiveEntry(wave->archive, wave->fileName))
                       : static_cast<void*>(platform::OpenFileRead(wave->fileName));
    if (handle == nullptr) return kErrGeneral;
    wave->openHandle = handle;
  }
  wave->openCount++;
  return 0;
}

int32_t _vxeCloseWave(WaveDefinition* wave) {
  if (IsWaveDefinition(wave) != 0 || wave->openCount == 0) return 0;
  if (--wave->openCount == 0) {
    if (wave->archive != nullptr) {
      CloseArchiveEntry(static_cast<ArchiveEntry*>(wave->openHandle));
    } else {
      platform::CloseFile(static_cast<platform::PlainFile*>(wave->openHandle));
    }
    wave->openHandle = nullptr;
  }
  return 0;
}

int32_t _vxeReadWaveHeader(WaveDefinition* wave, platform::WaveFormat* format, uint32_t* dataSize) {
  if (IsWaveDefinition(wave) != 0 || format == nullptr || dataSize == nullptr) return kErrGeneral;
  OpenForCall open(wave);
  if (!open.ok()) return kErrGeneral;
  platform::WaveFormat f{};
  uint32_t size = 0, offset = 0;
  if (ParseHeader(WaveSource(wave, wave->openHandle), &f, &size, &offset) != 0) return kErrGeneral;
  *format = f;
  *dataSize = size;
  wave->dataOffset = offset;
  if (wave->sampleRate == 0) {
    wave->sampleRate = f.samplesPerSecond;
    uint64_t ms = static_cast<uint64_t>(size) * 1000u / f.averageBytesPerSecond;
    wave->length = static_cast<uint32_t>(std::clamp<uint64_t>(ms, 1, UINT32_MAX));
    wave->formatTag = f.formatTag;
    wave->bitsPerSample = f.bitsPerSample;
    wave->dataSize = size;
  }
  return 0;
}

int32_t _vxeReadWaveAt(WaveDefinition* wave, uint32_t offset, uint32_t count, void* buffer) {
  if (IsWaveDefinition(wave) != 0 || (buffer == nullptr && count > 0)) return kErrGeneral;
  if (offset > wave->dataSize || count > wave->dataSize - offset) return kErrGeneral;
  OpenForCall open(wave);
  if (!open.ok()) return kErrGeneral;
  WaveSource source(wave, wave->openHandle);
  return source.ReadAt(static_cast<int64_t>(wave->dataOffset) + offset, buffer, count)
             ? 0
             : kErrGeneral;
}

int32_t _vxeReadWaveStream(WaveDefinition* wave, uint32_t* position, uint32_t count, void* buffer,
                           int32_t* state) {
  if (IsWaveDefinition(wave) != 0 || position == nullptr || state == nullptr ||
      (buffer == nullptr && count > 0)) {
    return kErrGeneral;
  }
  // Without data the wrap below would never end.
  if (wave->openCount == 0 || wave->dataSize == 0) return kErrGeneral;
  WaveSource source(wave, wave->openHandle);
  const uint32_t size = wave->dataSize;
  const uint8_t silence = wave->bitsPerSample == 8 ? 0x80 : 0x00;
  auto* out = static_cast<uint8_t*>(buffer);
  auto take = [&](uint32_t bytes) -> bool {
    if (*state < 0) {
      if (!source.ReadAt(static_cast<int64_t>(wave->dataOffset) + *position, out, bytes))
        return false;
    } else {
      std::memset(out, silence, bytes);
      *state =
          static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(*state) + bytes, INT32_MAX));
    }
    out += bytes;
    return true;
  };
  if (*position >= size) {
    *position = 0;
    if (*state == kWaveStreamOnce) *state = 0;
  }
  while (count > size - *position) {
    uint32_t part = size - *position;
    if (!take(part)) return kErrGeneral;
    count -= part;
    *position = 0;
    if (*state == kWaveStreamOnce) *state = 0;
  }
  if (!take(count)) return kErrGeneral;
  *position += count;
  return 0;
}

}  // namespace vxe
