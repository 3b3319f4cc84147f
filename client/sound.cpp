/*
 * Loads wave files from the resource folder into a cache that lasts the whole run, parses their
 * RIFF chunks, and turns them into static sound buffers on the audio device. CSound owns the
 * device and one buffer per effect, and Start (run from the constructor) must come before Play.
 * Play rewinds the effect's buffer and plays it, or, if that buffer still sounds, plays a
 * duplicate in one of the shared slots whose start volumes DuplicateVolumes records. A lost buffer
 * is restored and refilled from the cached wave. The pool functions build a round-robin set of
 * buffers of one wave in the same way.
 */
#include "client/sound.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/diagnostics.h"
#include "platform/file_map.h"

namespace client {

// Indexed by effect id; an empty name leaves that effect unloaded, because LoadEffect skips it.
const char EffectNames[kEffectCount][kEffectNameSize] = {"JUMP"};
// Zero until a slot is used; Play writes the start volume when it takes a slot and
// kFreedDuplicateVolume when it frees one.
int32_t DuplicateVolumes[kDuplicateCount] = {};

namespace {

// Resource files larger than this are not the program's.
constexpr int64_t kMaxResourceBytes = 64 << 20;
// The bytes of a fmt chunk up to and including blockAlign (2+2+4+4+2). Shorter chunks are refused,
// and bitsPerSample and extraSize are read only when the chunk reaches 16 and 18 bytes.
constexpr uint32_t kMinFormatChunk = 14;

// Assembles the bytes little-endian whatever the host byte order, as RIFF stores its fields.
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Loaded resources stay for the whole run, like a loaded program's.
struct ResourceCache {
  // Held across the whole lookup and file read, so two threads asking for the same file load it
  // once.
  std::mutex mutex;
  // Entries are never erased and std::map nodes do not move, so pointers handed out into these
  // vectors stay valid.
  std::map<std::string, std::vector<uint8_t>> images;
};
ResourceCache& Resources() {
  // Allocated once and never destroyed, so the cache outlives static destruction at exit.
  static ResourceCache* cache = new ResourceCache;
  return *cache;
}

const std::vector<uint8_t>* LoadResource(const char* module, const char* name) {
  // A null module means the current folder; the name JUMP gives "./JUMP.wav".
  std::string path = std::string(module != nullptr ? module : ".") + "/" + name + ".wav";
  // Cached by the full path: the same name in another folder is another file.
  std::error_code error;
  std::string key = std::filesystem::absolute(path, error).lexically_normal().string();
  // If the path cannot be made absolute, the raw path serves as the key.
  if (error) key = path;
  ResourceCache& cache = Resources();
  std::lock_guard<std::mutex> lock(cache.mutex);
  auto found = cache.images.find(key);
  if (found != cache.images.end()) return &found->second;
  platform::PlainFile* file = platform::OpenFileRead(path.c_str());
  // Failures are not cached, so a later call tries the file again.
  if (file == nullptr) return nullptr;
  int64_t size = platform::FileSize(file);
  std::vector<uint8_t> image;
  // Empty files, files above 64 MiB and short reads are all refused.
  bool ok = size > 0 && size <= kMaxResourceBytes;
  if (ok) {
    image.resize(static_cast<size_t>(size));
    ok = platform::ReadFile(file, image.data(), size) == size;
  }
  platform::CloseFile(file);
  if (!ok) return nullptr;
  return &cache.images.emplace(key, std::move(image)).first->second;
}

// True only when the status could be read and reports playing; readable lets the caller tell a
// stopped buffer from an unknown one.
bool IsPlayingAlone(platform::SoundBuffer* buffer, bool* readable) {
  uint32_t status = 0;
  *readable = buffer->GetStatus(&status) == platform::kAudioOk;
  return *readable && status == platform::kStatusPlaying;
}

}  // namespace

int32_t ParseWaveData(const uint8_t* image, uint32_t imageSize, platform::WaveFormat* format,
                      const uint8_t** data, uint32_t* size) {
  // Outputs are cleared first, so a failed parse leaves no stale values.
  if (format != nullptr) *format = platform::WaveFormat{};
  if (data != nullptr) *data = nullptr;
  if (size != nullptr) *size = 0;
  // The 12 bytes are "RIFF", the form length and "WAVE".
  if (image == nullptr || imageSize < 12) return 0;
  if (std::memcmp(image, "RIFF", 4) != 0 || std::memcmp(image + 8, "WAVE", 4) != 0) return 0;
  // The form's own length, but never beyond the image.
  uint64_t end = std::min<uint64_t>(static_cast<uint64_t>(Le32(image + 4)) + 8, imageSize);
  bool formatFound = false, dataFound = false;
  bool wantFormat = format != nullptr, wantData = data != nullptr || size != nullptr;
  // Walks the chunks from offset 12. Each has an 8-byte id and length header and a body padded to
  // an even length. If every output is null, no chunk matches and the result is 0.
  for (uint64_t at = 12; at < end;) {
    // The chunk header itself must fit in the image.
    if (imageSize - at < 8) return 0;
    const uint8_t* chunk = image + at;
    uint32_t n = Le32(chunk + 4);
    uint64_t body = at + 8;
    if (n > imageSize - body) return 0;  // the chunk runs past the image
    // Only the first fmt chunk counts, and only when the caller asked for the format.
    if (std::memcmp(chunk, "fmt ", 4) == 0 && wantFormat && !formatFound) {
      if (n < kMinFormatChunk) return 0;
      const uint8_t* f = image + body;
      format->formatTag = Le16(f);
      format->channels = Le16(f + 2);
      format->samplesPerSecond = Le32(f + 4);
      format->averageBytesPerSecond = Le32(f + 8);
      format->blockAlign = Le16(f + 12);
      format->bitsPerSample = n >= 16 ? Le16(f + 14) : 0;
      format->extraSize = n >= 18 ? Le16(f + 16) : 0;
      formatFound = true;
      // Returns as soon as every wanted chunk is found, so chunks after them are never checked.
      if (dataFound || !wantData) return 1;
    } else if (std::memcmp(chunk, "data", 4) == 0 && wantData && !dataFound) {
      // Points into the image itself; nothing is copied.
      if (data != nullptr) *data = image + body;
      if (size != nullptr) *size = n;
      dataFound = true;
      if (formatFound || !wantFormat) return 1;
    }
    // The next chunk: a 16-byte chunk at 12 leads to 36, and a 17-byte one leads to 38 through its
    // pad byte.
    at = body + n + (n & 1u);
  }
  // Reached when the form ends before every wanted chunk turned up.
  return 0;
}

int32_t FindWaveResource(const char* module, const char* name, platform::WaveFormat* format,
                         const uint8_t** data, uint32_t* size) {
  // A null or empty name is refused before any file access.
  if (name == nullptr || name[0] == '\0') return 0;
  const std::vector<uint8_t>* image = LoadResource(module, name);
  if (image == nullptr) return 0;
  // The 64 MiB cap keeps the size within uint32_t, and the data pointer aims into the cached
  // image.
  return ParseWaveData(image->data(), static_cast<uint32_t>(image->size()), format, data, size);
}

int32_t FillSoundBuffer(platform::SoundBuffer* buffer, const uint8_t* data, uint32_t size) {
  if (buffer == nullptr || data == nullptr || size == 0) return 0;
  void *part1 = nullptr, *part2 = nullptr;
  uint32_t bytes1 = 0, bytes2 = 0;
  // Locks from offset 0. The device may hand the range back in two parts, which are filled in
  // order from the source.
  if (buffer->Lock(0, size, &part1, &bytes1, &part2, &bytes2, 0) != platform::kAudioOk) return 0;
  std::memcpy(part1, data, bytes1);
  if (part2 != nullptr && bytes2 > 0) std::memcpy(part2, data + bytes1, bytes2);
  buffer->Unlock(part1, bytes1, part2, bytes2);
  return 1;
}

platform::SoundBuffer* LoadWaveSoundBuffer(platform::AudioDevice* device, const char* name) {
  if (device == nullptr) return nullptr;
  platform::WaveFormat format{};
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  if (!FindWaveResource(nullptr, name, &format, &data, &size)) return nullptr;
  platform::SoundBufferDesc desc;
  // A static buffer with frequency, pan and volume control, sized to exactly the data chunk.
  desc.flags = platform::kBufferStatic | platform::kBufferControlFrequency |
               platform::kBufferControlPan | platform::kBufferControlVolume;
  desc.bytes = size;
  desc.format = &format;
  platform::SoundBuffer* buffer = nullptr;
  if (device->CreateSoundBuffer(desc, &buffer) != platform::kAudioOk) return nullptr;
  if (!FillSoundBuffer(buffer, data, size)) {
    // A buffer that cannot be filled is released rather than returned silent.
    buffer->Release();
    return nullptr;
  }
  return buffer;
}

int32_t ReloadWaveSoundBuffer(platform::SoundBuffer* buffer, const char* name) {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  // Only the data is needed, since the buffer already has its format.
  if (buffer == nullptr || !FindWaveResource(nullptr, name, nullptr, &data, &size)) return 0;
  if (buffer->Restore() != platform::kAudioOk) return 0;
  return FillSoundBuffer(buffer, data, size);
}

// ---- CSound ----------------------------------------------------------------

CSound::CSound(platform::WindowHandle window, int32_t on) : enabled(on) {
  // With sound off no device is created, so PlayEffect returns 0 from then on.
  if (enabled) {
    Start(window);
  } else {
    platform::DebugWrite("CSound: Sound is disabled.\n");
  }
}

CSound::~CSound() {
  // Runs whatever enabled is; a slot is null unless a duplicate was made for it.
  for (platform::SoundBuffer*& duplicate : duplicates) {
    if (duplicate == nullptr) continue;
    duplicate->Stop();
    duplicate->Release();
    duplicate = nullptr;
  }
  // Shutdown frees the effect buffers first, then the device.
  if (enabled) Shutdown();
}

int32_t CSound::DSEnable(platform::WindowHandle window) {
  // A second call keeps the first device.
  if (direct_sound != nullptr) {
    platform::DebugWrite("DSEnable, already enabled\n");
    return 1;
  }
  if (platform::AudioDevice::Create(&direct_sound) != platform::kAudioOk) {
    direct_sound = nullptr;
    platform::DebugWrite("DirectSoundCreate FAILED\n");
    return 0;
  }
  if (direct_sound->SetCooperativeLevel(window, platform::kAudioCoopNormal) != platform::kAudioOk) {
    // Releases the device again, so direct_sound is null after any failure.
    DSDisable();
    platform::DebugWrite("SetCooperativeLevel FAILED\n");
    return 0;
  }
  return 1;
}

int32_t CSound::DSDisable() {
  if (direct_sound != nullptr) direct_sound->Release();
  direct_sound = nullptr;
  return 1;
}

int32_t CSound::Start(platform::WindowHandle window) {
  DSEnable(window);
  // Returns 1 even without a device; Play then returns 0 on every call.
  if (direct_sound == nullptr) return 1;  // the client runs silent
  for (int16_t id = 0; id < kEffectCount; ++id) {
    // An effect that fails to load is logged and left null, and the rest still load.
    if (LoadEffect(id)) {
      platform::SoundBufferCaps caps;
      effects[id]->GetCaps(&caps);
      platform::DebugPrintf((caps.flags & platform::kBufferInHardware)
                                ? "Sound effect %s in hardware\n"
                                : "Sound effect %s in software\n",
                            EffectNames[id]);
    } else {
      platform::DebugPrintf("cant load sound effect %s\n", EffectNames[id]);
    }
  }
  platform::SoundBufferDesc primaryDesc;
  primaryDesc.flags = platform::kBufferPrimary;
  platform::SoundBuffer* primary = nullptr;
  if (direct_sound->CreateSoundBuffer(primaryDesc, &primary) != platform::kAudioOk) {
    platform::DebugWrite("Unable to create Primary sound buffer\n");
  } else {
    // Played looping and the handle released at once; failures are only logged, so Start returns 1
    // here too.
    if (primary->Play(platform::kPlayLooping) != platform::kAudioOk) {
      platform::DebugWrite("Unable to play Primary sound buffer\n");
    }
    primary->Release();
  }
  return 1;
}

int32_t CSound::LoadEffect(int16_t id) {
  if (id < 0 || id >= kEffectCount) return 0;
  // Loads only once and skips empty names, so repeated calls make no extra buffers.
  if (direct_sound != nullptr && effects[id] == nullptr && EffectNames[id][0] != '\0') {
    effects[id] = LoadWaveSoundBuffer(direct_sound, EffectNames[id]);
  }
  return effects[id] != nullptr ? 1 : 0;
}

int32_t CSound::FreeEffect(int16_t id) {
  // Ids out of range count as already free.
  if (id < 0 || id >= kEffectCount) return 1;
  if (effects[id] != nullptr) effects[id]->Release();
  effects[id] = nullptr;
  return 1;
}

int32_t CSound::Shutdown() {
  for (int16_t id = 0; id < kEffectCount; ++id) FreeEffect(id);
  DSDisable();
  return 1;
}

int32_t CSound::StopEffect(int16_t id) {
  // Stops only the effect's own buffer; duplicates still sounding carry on.
  if (direct_sound == nullptr || id < 0 || id >= kEffectCount || effects[id] == nullptr) return 0;
  return effects[id]->Stop() == platform::kAudioOk ? 1 : 0;
}

int32_t CSound::PlayEffect(int16_t flags, int16_t distance, int16_t angle) {
  if (!enabled) return 0;
  // The low 8 bits give an id from 0 to 255, so only the upper bound needs checking.
  int16_t id = static_cast<int16_t>(flags & 0xFF);
  if (id >= kEffectCount) {
    platform::DebugPrintf("Unexpected sound effect %d received!\n", flags);
    return 0;
  }
  // Plays that are not positional are centred, at volume 0.
  if (!(flags & kEffectPositional)) return Play(id, 0, 0);
  if (distance > 150) return 0;
  // Volume, in hundredths of a dB, falls by 18 per unit beyond 5. Distance 50 gives (5-50)*18 =
  // -810, and 150, the farthest played, gives -2610. Within 5 it is 0.
  int32_t volume = distance > 5 ? (5 - distance) * 18 : 0;
  // An angle of 90 gives -1000, 270 gives +1000 and 0 gives 0; the sign is the opposite of the
  // sine's.
  int32_t pan = -static_cast<int32_t>(std::sin(angle * M_PI / 180.0) * 1000.0);
  return Play(id, pan, volume);
}

int32_t CSound::Play(int16_t id, int32_t pan, int32_t volume) {
  if (direct_sound == nullptr) return 0;
  // Finished duplicates are let go now; the highest free slot is taken.
  int32_t free = -1;
  // Every call sweeps all slots; a slot whose status cannot be read is kept, not freed.
  for (int32_t i = 0; i < kDuplicateCount; ++i) {
    if (duplicates[i] == nullptr) {
      free = i;
      continue;
    }
    bool readable = false;
    if (!IsPlayingAlone(duplicates[i], &readable) && readable) {
      duplicates[i]->Release();
      duplicates[i] = nullptr;
      DuplicateVolumes[i] = kFreedDuplicateVolume;
      free = i;
    }
  }
  // The sweep runs even for a bad or unloaded id, which then returns 0.
  if (id < 0 || id >= kEffectCount || effects[id] == nullptr) return 0;
  platform::SoundBuffer* buffer = effects[id];
  uint32_t status = 0;
  // A duplicate is needed only while the effect's own buffer sounds; otherwise the original is
  // rewound and played again.
  if (buffer->GetStatus(&status) == platform::kAudioOk && (status & platform::kStatusPlaying)) {
    if (free < 0) {
      // With all 15 slots busy, the duplicate started quietest is the candidate.
      int32_t quietest = 0;
      for (int32_t i = 1; i < kDuplicateCount; ++i) {
        if (DuplicateVolumes[i] < DuplicateVolumes[quietest]) quietest = i;
      }
      // The new play takes the slot only if it is at most 500 quieter. A new 0 against a quietest
      // -810 gives -500, not below -810, so the old sound stops; a new -810 against -810 gives
      // -1310, and the play is dropped.
      if (volume - 500 < DuplicateVolumes[quietest]) return 0;
      platform::DebugPrintf("Duplicate sound, volume %d stopped for new sound, volume %d \n",
                            DuplicateVolumes[quietest], volume);
      duplicates[quietest]->Stop();
      duplicates[quietest]->Release();
      duplicates[quietest] = nullptr;
      DuplicateVolumes[quietest] = kFreedDuplicateVolume;
      free = quietest;
    }
    platform::SoundBuffer* duplicate = nullptr;
    if (direct_sound->DuplicateSoundBuffer(buffer, &duplicate) == platform::kAudioOk) {
      duplicates[free] = duplicate;
      DuplicateVolumes[free] = volume;
      buffer = duplicate;
    } else {
      platform::DebugWrite("Duplicate sound buffer creation failed!\n");
    }
  }
  buffer->SetCurrentPosition(0);
  buffer->SetPan(pan);
  buffer->SetVolume(volume);
  int32_t result = buffer->Play(0);
  // A lost buffer is restored, refilled from the cached wave and played once more. If the first
  // restore fails, the result stays lost and Play returns 0.
  if (result == platform::kAudioBufferLost) {
    platform::DebugPrintf("** %s needs restored\n", EffectNames[id]);
    if (buffer->Restore() == platform::kAudioOk) {
      if (ReloadWaveSoundBuffer(buffer, EffectNames[id])) {
        platform::DebugPrintf("** %s has been restored\n", EffectNames[id]);
        buffer->SetCurrentPosition(0);
        result = buffer->Play(0);
      } else {
        result = platform::kAudioFailed;
      }
    }
  }
  return result == platform::kAudioOk ? 1 : 0;
}

// ---- the pool facility -------------------------------------------------------

SoundPool* CreateSoundPool(platform::AudioDevice* device, const char* name, int32_t count) {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  if (device == nullptr || !FindWaveResource(nullptr, name, nullptr, &data, &size)) return nullptr;
  // A count below 1 becomes 1.
  if (count < 1) count = 1;
  auto* pool = new (std::nothrow) SoundPool{};
  if (pool == nullptr) return nullptr;
  // Value-initialised to null, so DestroySoundPool can release a pool that is only partly built.
  pool->buffers = new (std::nothrow) platform::SoundBuffer*[count]();
  if (pool->buffers == nullptr) {
    delete pool;
    return nullptr;
  }
  pool->count = count;
  // Kept to refill a buffer after its memory is lost.
  pool->data = data;
  pool->size = size;
  pool->buffers[0] = LoadWaveSoundBuffer(device, name);
  if (pool->buffers[0] == nullptr) {
    DestroySoundPool(pool);
    return nullptr;
  }
  for (int32_t i = 1; i < count; ++i) {
    // Each further slot is a duplicate of the first, or an independently loaded buffer if
    // duplication fails. Any slot left null tears down the whole pool.
    if (device->DuplicateSoundBuffer(pool->buffers[0], &pool->buffers[i]) != platform::kAudioOk) {
      pool->buffers[i] = LoadWaveSoundBuffer(device, name);
    }
    if (pool->buffers[i] == nullptr) {
      DestroySoundPool(pool);
      return nullptr;
    }
  }
  return pool;
}

void DestroySoundPool(SoundPool* pool) {
  if (pool == nullptr) return;
  for (int32_t i = 0; i < pool->count; ++i) {
    if (pool->buffers[i] != nullptr) pool->buffers[i]->Release();
  }
  delete[] pool->buffers;
  delete pool;
}

platform::SoundBuffer* GetFreePoolBuffer(SoundPool* pool) {
  if (pool == nullptr) return nullptr;
  // current starts at 0, since SoundPool{} zeroes it, and advances only when its buffer is
  // playing.
  platform::SoundBuffer* buffer = pool->buffers[pool->current];
  uint32_t status = 0;
  // A status that cannot be read counts as stopped.
  if (buffer->GetStatus(&status) != platform::kAudioOk) status = 0;
  if (status & platform::kStatusPlaying) {
    // A single buffer that is still playing is never cut; the request is refused.
    if (pool->count <= 1) return nullptr;
    // Moves one slot round-robin. With 3 buffers and slot 0 playing, slot 1 is tried; if it also
    // plays, it is stopped and rewound.
    pool->current = (pool->current + 1) % pool->count;
    buffer = pool->buffers[pool->current];
    if (buffer->GetStatus(&status) != platform::kAudioOk) status = 0;
    if (status & platform::kStatusPlaying) {
      buffer->Stop();
      buffer->SetCurrentPosition(0);
    }
  }
  // A lost buffer is restored and refilled from the kept data.
  if (status & platform::kStatusLost) {
    if (buffer->Restore() != platform::kAudioOk ||
        !FillSoundBuffer(buffer, pool->data, pool->size)) {
      return nullptr;
    }
  }
  return buffer;
}

int32_t PlaySoundPool(SoundPool* pool, uint32_t playFlags) {
  if (pool == nullptr) return 0;
  // Looping is allowed only in a pool of one buffer.
  if ((playFlags & platform::kPlayLooping) && pool->count > 1) return 0;
  platform::SoundBuffer* buffer = GetFreePoolBuffer(pool);
  return buffer != nullptr && buffer->Play(playFlags) == platform::kAudioOk ? 1 : 0;
}

int32_t StopSoundPool(SoundPool* pool) {
  if (pool == nullptr) return 0;
  for (int32_t i = 0; i < pool->count; ++i) {
    // Stops and rewinds every buffer; current stays where it was.
    pool->buffers[i]->Stop();
    pool->buffers[i]->SetCurrentPosition(0);
  }
  return 1;
}

}  // namespace client
