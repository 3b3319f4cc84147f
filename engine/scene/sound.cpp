/*
 * Manages sound definitions and sound instances. A definition builds one platform buffer per voice
 * from its dry wave, and from its wet wave when given, and carries a default instance whose
 * settings CreateSound copies. Each created or duplicated instance raises the definition's header
 * count, and DeleteSoundDefinition needs it back at 1. An instance is either immediate, held on
 * the sound manager's immediate list, or positional, held on the sound list of the region
 * containing its position; temporary sounds are also kept on the manager's temporary list. Create,
 * duplicate and delete keep these lists, the world item list and the dictionary in step, undoing
 * partial joins on failure.
 */
#include "engine/scene/sound.h"

#include <algorithm>
#include <cstring>

#include "engine/core/dictionary.h"
#include "engine/core/memory.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/scene/actor.h"
#include "engine/scene/region.h"
#include "engine/scene/region_query.h"
#include "engine/scene/sound_manager.h"
#include "engine/scene/wave.h"

namespace vxe {
namespace {

// Offset from the start time used as the end time when a non-looping sound is given none.
constexpr uint32_t kDefaultEndTime = 250;
// Lower bound on a streaming buffer, however small the requested duration.
constexpr uint32_t kMinStreamingBytes = 2048;
// Playback state of a channel; it is cleared on every new instance, since a new instance has no
// channel and has not started.
constexpr uint32_t kChannelBits = kSoundVolumeRefresh | kSoundFading | kSoundStarted;

// Adapters that give the delete functions the signature the kind table expects.
int32_t DeleteSoundDefinitionOfKind(World* world, void* object) {
  return DeleteSoundDefinition(world, static_cast<SoundDefinition*>(object));
}
int32_t DeleteSoundOfKind(World* world, void* object) {
  return DeleteSound(world, static_cast<SoundInstance*>(object));
}
void* DefaultSoundOf(void* definition) {
  return ObjectTypeOf(definition) == kSoundDefinition
             ? static_cast<SoundDefinition*>(definition)->defaultInstance
             : nullptr;
}

}  // namespace

// Registered by the engine's start (engine.cpp).
void _vxeRegisterSoundKinds() {
  // Only the definition kind gets a default-instance operation; the instance kind gets delete
  // only.
  ObjectKindOps definitionOps{};
  definitionOps.deleteObject = DeleteSoundDefinitionOfKind;
  definitionOps.defaultInstance = DefaultSoundOf;
  SetObjectKindOps(kSoundDefinition, definitionOps);
  ObjectKindOps instanceOps{};
  instanceOps.deleteObject = DeleteSoundOfKind;
  SetObjectKindOps(kSoundInstance, instanceOps);
}

namespace {

// The sound list of a region: only plain and active dynamic records list
// sounds; null for every other region and for index -1.
RegionDynamicInfo* SoundListOf(World* world, int32_t regionIndex) {
  // Immediate sounds and default instances carry index -1, so they never reach a region list.
  if (regionIndex < 0) return nullptr;
  Region* region = GetRegion(world, regionIndex);
  if (region == nullptr) return nullptr;
  int32_t kind = ObjectTypeOf(region->dynamic);
  if (kind != kRegionDynamicInfo && kind != kRegionDynamicInfoActive) return nullptr;
  return static_cast<RegionDynamicInfo*>(region->dynamic);
}

// Appends to the region's list (growing it by a quarter, rounded up); 0, or
// kErrGeneral when it cannot grow. A region that lists no sounds takes none.
int32_t AddToRegion(World* world, int32_t regionIndex, SoundInstance* sound) {
  RegionDynamicInfo* dynamic = SoundListOf(world, regionIndex);
  if (dynamic == nullptr) return 0;
  if (dynamic->sounds == nullptr || dynamic->soundCount >= dynamic->soundCapacity) {
    SoundInstance** sounds = dynamic->sounds;
    // A missing array or a negative capacity is treated as capacity 0, which takes
    // kRegionSoundCapacity as the first step.
    int32_t capacity = sounds == nullptr || dynamic->soundCapacity < 0 ? 0 : dynamic->soundCapacity;
    // A capacity of 10 grows by (10 + 3) / 4 = 3; the sum is done in 64 bits so capacity + 3
    // cannot overflow.
    int64_t step = capacity == 0 ? kRegionSoundCapacity : (int64_t{capacity} + 3) / 4;
    if (!_vxeGrowArray(&sounds, &capacity, step)) return kErrGeneral;
    // When no array existed, any stale count is dropped so appending starts at slot 0.
    if (dynamic->sounds == nullptr) dynamic->soundCount = 0;
    dynamic->sounds = sounds;
    dynamic->soundCapacity = capacity;
  }
  dynamic->sounds[dynamic->soundCount++] = sound;
  return 0;
}

// Later entries move down.
void RemoveFromRegion(World* world, int32_t regionIndex, SoundInstance* sound) {
  RegionDynamicInfo* dynamic = SoundListOf(world, regionIndex);
  if (dynamic == nullptr || dynamic->sounds == nullptr) return;
  // Only the first match is removed, and the order of the rest is kept.
  for (int32_t i = 0; i < dynamic->soundCount; ++i) {
    if (dynamic->sounds[i] != sound) continue;
    std::memmove(dynamic->sounds + i, dynamic->sounds + i + 1,
                 sizeof(SoundInstance*) * static_cast<size_t>(dynamic->soundCount - i - 1));
    dynamic->soundCount--;
    return;
  }
}

void DetachFromActor(World* world, SoundInstance* sound) {
  // owningActor is an index into the actor item list; a negative value means no actor.
  if (sound->owningActor < 0) return;
  void* object = GetItemListObject(GetItemList(world, kActorInstance), sound->owningActor);
  if (ObjectTypeOf(object) != kActorInstance) return;
  auto* actor = static_cast<ActorInstance*>(object);
  // The actor is cleared only if it still points at this sound.
  if (actor->sound == sound) actor->sound = nullptr;
}

uint32_t AddTime(uint32_t base, uint32_t offset) {
  // kSoundNever is kept as is: AddTime(1000, kSoundNever) stays kSoundNever, while any other
  // offset is added to the base.
  return offset == kSoundNever ? kSoundNever : base + offset;
}

void ReleaseBuffers(platform::SoundBuffer** buffers, uint32_t count) {
  if (buffers == nullptr) return;
  for (uint32_t i = 0; i < count; ++i) {
    // Null slots are skipped, and every slot is set to null after.
    if (buffers[i] != nullptr) buffers[i]->Release();
    buffers[i] = nullptr;
  }
}

// Makes voice 0's buffer from the wave and duplicates it for the others.
bool MakeVoices(platform::AudioDevice* device, WaveDefinition* wave, uint32_t voices,
                uint32_t streamingMs, bool monoRequired, platform::SoundBuffer** buffers,
                uint32_t* size, bool* streaming) {
  platform::WaveFormat format{};
  uint32_t dataSize = 0;
  if (_vxeReadWaveHeader(wave, &format, &dataSize) != 0) return false;
  // A positional dry wave must be mono; DefineSound passes true only for sounds that are not
  // immediate, and never for the wet wave.
  if (monoRequired && format.channels != 1) return false;
  // A zero block alignment would divide by zero when the size is trimmed below.
  if (format.blockAlign == 0) return false;
  uint32_t bytes = 0;
  if (streamingMs > 0) {
    // Streaming is accepted only for PCM data.
    if (format.formatTag != platform::kWaveFormatPcm) return false;
    // At 44100 bytes per second and 250 ms this asks 11025 bytes, trimmed below to 11024 for a
    // block alignment of 4; 10 ms at 8000 bytes per second asks 80 and is raised to 2048.
    double wanted = static_cast<double>(format.averageBytesPerSecond) * streamingMs * 0.001;
    // Values at or above the 32-bit maximum are clamped before conversion, since an out-of-range
    // double cannot be converted.
    bytes = wanted >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(wanted);
    bytes = std::max(bytes, kMinStreamingBytes);
    *streaming = true;
  } else {
    bytes = dataSize;
  }
  // Buffers hold whole sample frames.
  bytes -= bytes % format.blockAlign;
  // Zero remains when the wave holds less than one block.
  if (bytes == 0) return false;
  platform::SoundBufferDesc desc;
  desc.flags = platform::kBufferControlFrequency | platform::kBufferControlPan |
               platform::kBufferControlVolume | (streamingMs > 0 ? 0 : platform::kBufferStatic);
  desc.bytes = bytes;
  desc.format = &format;
  // If a later step fails, the buffers already created stay in the array for FreeDefinition to
  // release.
  if (device->CreateSoundBuffer(desc, &buffers[0]) != platform::kAudioOk) return false;
  if (streamingMs == 0 && _vxeFillSoundBuffer(buffers[0], wave) != 0) return false;
  // Every other voice is a duplicate of voice 0, so the wave data is read only once.
  for (uint32_t v = 1; v < voices; ++v) {
    if (device->DuplicateSoundBuffer(buffers[0], &buffers[v]) != platform::kAudioOk) return false;
  }
  *size = bytes;
  return true;
}

// Only memory and buffers are released here; callers take the definition and its instance out of
// the world list and dictionary first.
void FreeDefinition(SoundDefinition* definition) {
  ReleaseBuffers(definition->wetBuffers, definition->voiceCount);
  ReleaseBuffers(definition->dryBuffers, definition->voiceCount);
  _vxeFree(definition->wetBuffers);
  _vxeFree(definition->dryBuffers);
  _vxeFree(definition->header.tag);
  _vxeFree(definition->defaultInstance);
  _vxeFree(definition);
}

// The result is always true and no caller uses it.
bool ToBit(SoundInstance* sound, uint32_t bit, int32_t on) {
  if (on) {
    sound->soundFlags |= bit;
  } else {
    sound->soundFlags &= ~bit;
  }
  return true;
}

// The buffer must hold TagLength + 1 bytes; a missing tag gives an empty string.
int32_t CopyTag(const char* tag, char* buffer) {
  if (buffer == nullptr) return kErrGeneral;
  if (tag == nullptr) {
    buffer[0] = '\0';
  } else {
    std::memcpy(buffer, tag, std::strlen(tag) + 1);
  }
  return 0;
}

int32_t TagLength(const char* tag) {
  return tag == nullptr ? 0 : static_cast<int32_t>(std::strlen(tag));
}

}  // namespace

int32_t _vxeFillSoundBuffer(platform::SoundBuffer* buffer, WaveDefinition* wave) {
  if (buffer == nullptr) return kErrGeneral;
  void *part1 = nullptr, *part2 = nullptr;
  uint32_t bytes1 = 0, bytes2 = 0;
  // The whole buffer is locked; its memory can come back in two parts.
  int32_t r = buffer->Lock(0, 0, &part1, &bytes1, &part2, &bytes2, platform::kLockEntireBuffer);
  // A lost buffer is restored once and the lock is tried again.
  if (r == platform::kAudioBufferLost && buffer->Restore() == platform::kAudioOk) {
    r = buffer->Lock(0, 0, &part1, &bytes1, &part2, &bytes2, platform::kLockEntireBuffer);
  }
  if (r != platform::kAudioOk) return kErrGeneral;
  bool ok = _vxeReadWaveAt(wave, 0, bytes1, part1) == 0;
  // The second part is read from the wave at offset bytes1, continuing where the first part ended.
  if (ok && bytes2 > 0) ok = _vxeReadWaveAt(wave, bytes1, bytes2, part2) == 0;
  // Unlock is attempted after any successful lock, even when reading failed.
  bool unlocked = buffer->Unlock(part1, bytes1, part2, bytes2) == platform::kAudioOk;
  return ok && unlocked ? 0 : kErrGeneral;
}

SoundDefinition* DefineSound(World* world, const char* tag, WaveDefinition* dryWave,
                             WaveDefinition* wetWave, uint32_t voiceCount, float baseVolume,
                             float panningAmount, float dopplerAmount, uint32_t streamingMs,
                             uint32_t flags, uint32_t endTime, uint32_t destroyTime) {
  if (world == nullptr) return nullptr;
  // Unknown flag bits are dropped before the checks.
  flags &= kSoundDefinitionBits;
  // An immediate sound cannot take any positional bit.
  if ((flags & kSoundImmediate) && (flags & kSoundPositionalBits)) return nullptr;
  if ((flags & kSoundReverb) && wetWave == nullptr) return nullptr;
  if (voiceCount == 0 || voiceCount > kMaxSoundVoices) return nullptr;
  // Both waves are checked before anything is allocated.
  if (IsWaveDefinition(dryWave) != 0 || (wetWave != nullptr && IsWaveDefinition(wetWave) != 0))
    return nullptr;
  if (tag != nullptr) {
    // A taken tag gives the existing sound definition, or null for another kind; the other
    // arguments are not compared.
    if (void* existing = FindEntryInDictionary(world, tag)) {
      return ObjectTypeOf(existing) == kSoundDefinition ? static_cast<SoundDefinition*>(existing)
                                                        : nullptr;
    }
  }
  platform::AudioDevice* device = _vxeGetSoundDevice();
  if (device == nullptr) return nullptr;

  auto* definition = _vxeNew<SoundDefinition>();
  if (definition == nullptr) return nullptr;
  definition->header.type = kSoundDefinition;
  definition->header.count = 1;
  definition->voiceCount = voiceCount;
  definition->dryWave = dryWave;
  definition->wetWave = wetWave;
  definition->dryBuffers = _vxeNewArray<platform::SoundBuffer*>(voiceCount);
  definition->wetBuffers = _vxeNewArray<platform::SoundBuffer*>(voiceCount);
  auto* instance = _vxeNew<SoundInstance>();
  definition->defaultInstance = instance;
  if (tag != nullptr) definition->header.tag = _vxeCopyString(tag);
  bool streaming = false;
  bool immediate = (flags & kSoundImmediate) != 0;
  // One test covers every allocation and buffer step, and FreeDefinition releases whatever was
  // built. The dry wave is required to be mono unless the sound is immediate.
  if (definition->dryBuffers == nullptr || definition->wetBuffers == nullptr ||
      instance == nullptr || (tag != nullptr && definition->header.tag == nullptr) ||
      !MakeVoices(device, dryWave, voiceCount, streamingMs, !immediate, definition->dryBuffers,
                  &definition->dryBufferSize, &streaming) ||
      (wetWave != nullptr &&
       !MakeVoices(device, wetWave, voiceCount, streamingMs, false, definition->wetBuffers,
                   &definition->wetBufferSize, &streaming))) {
    FreeDefinition(definition);
    return nullptr;
  }

  if (AddItemToList(world, definition) != 0) {
    FreeDefinition(definition);
    return nullptr;
  }
  // Only a tagged definition enters the dictionary; on failure the list entry is taken out before
  // freeing.
  if (tag != nullptr && AddEntryToDictionary(world, definition) != 0) {
    RemoveItemFromList(world, definition);
    FreeDefinition(definition);
    return nullptr;
  }

  bool looping = (flags & kSoundLooping) != 0;
  instance->header.type = kSoundInstance;
  instance->regionIndex = -1;
  instance->baseVolume = baseVolume;
  instance->panningAmount = panningAmount;
  instance->dopplerAmount = dopplerAmount;
  // Channel bits are cleared, and the streaming bit is set if either wave was given a streaming
  // buffer.
  instance->soundFlags = (flags & ~kChannelBits) | (streaming ? kSoundStreaming : 0);
  instance->startTime = 0;
  // An end time of 0 becomes kSoundNever for a looping sound and kDefaultEndTime otherwise.
  instance->endTime = endTime != 0 ? endTime : (looping ? kSoundNever : kDefaultEndTime);
  if (destroyTime != 0) {
    instance->destroyTime = destroyTime;
  } else if (looping || instance->endTime == kSoundNever) {
    instance->destroyTime = instance->endTime;
  } else {
    // With an end offset of 250 and a dry wave length of 1000, the destroy offset is 250 + 2000 =
    // 2250.
    instance->destroyTime = instance->endTime + 2 * dryWave->length;
  }
  instance->channel = -1;
  instance->owningActor = -1;
  instance->definition = definition;
  // A failure here undoes the dictionary entry and the list entry in reverse order before freeing.
  if (AddItemToList(world, instance) != 0) {
    if (definition->header.flags & kObjectInDictionary)
      _vxeRemoveObjectFromDictionary(world, definition);
    RemoveItemFromList(world, definition);
    FreeDefinition(definition);
    return nullptr;
  }
  // Wave counts are raised only once everything has succeeded; DeleteSoundDefinition lowers the
  // same counts.
  dryWave->header.count++;
  if (wetWave != nullptr) wetWave->header.count++;
  return definition;
}

int32_t DeleteSoundDefinition(World* world, SoundDefinition* definition) {
  if (world == nullptr || ObjectTypeOf(definition) != kSoundDefinition) return kErrGeneral;
  // A count of 1 means only the default instance exists; any created or duplicated instance blocks
  // the delete.
  if (definition->header.count != 1) return kErrGeneral;
  if (definition->dryWave != nullptr) definition->dryWave->header.count--;
  if (definition->wetWave != nullptr) definition->wetWave->header.count--;
  // The default instance is taken out of the actor, dictionary and list and its tag is freed here;
  // FreeDefinition frees its record.
  if (SoundInstance* instance = definition->defaultInstance) {
    DetachFromActor(world, instance);
    if (instance->header.flags & kObjectInDictionary)
      _vxeRemoveObjectFromDictionary(world, instance);
    RemoveItemFromList(world, instance);
    _vxeFree(instance->header.tag);
  }
  if (definition->header.flags & kObjectInDictionary) {
    _vxeRemoveObjectFromDictionary(world, definition);
    definition->header.flags &= ~kObjectInDictionary;
  }
  // The unlisting result is returned, but the memory is freed either way.
  int32_t result = RemoveItemFromList(world, definition);
  FreeDefinition(definition);
  return result;
}

SoundInstance* CreateSound(World* world, SoundDefinition* definition, const float* position,
                           uint32_t startTime) {
  // The check also requires a default instance, which is copied below.
  if (world == nullptr || IsSoundDefinition(definition) != 1) return nullptr;
  const SoundInstance* model = definition->defaultInstance;
  auto* sound = _vxeNew<SoundInstance>();
  if (sound == nullptr) return nullptr;
  *sound = *model;
  sound->header.tag = nullptr;
  sound->header.flags = 0;
  sound->owningActor = -1;
  sound->channel = -1;
  sound->regionIndex = -1;
  sound->soundFlags &= ~kChannelBits;
  // A sound is immediate when no position is given or when the definition is immediate.
  bool immediate = position == nullptr || (model->soundFlags & kSoundImmediate);
  SoundManager* manager = world->soundManager;
  // Immediate and temporary sounds live on the manager's lists, so without a manager creation
  // fails before anything is joined.
  if ((immediate || (sound->soundFlags & kSoundTemporary)) && manager == nullptr) {
    _vxeFree(sound);
    return nullptr;
  }
  if (immediate) {
    // Immediate sounds drop the positional bits and start at the world time; startTime is not
    // used.
    sound->soundFlags = (sound->soundFlags | kSoundImmediate) & ~kSoundPositionalBits;
    sound->startTime = world->worldTime;
  } else {
    sound->startTime = startTime;
    sound->x = position[0];
    sound->y = position[1];
    sound->z = position[2];
    sound->regionIndex = FindRegionIndex(world, position);
  }
  // The model's times are offsets: a start of 5000 and an end offset of 250 give 5250, while
  // kSoundNever stays as is.
  sound->endTime = AddTime(sound->startTime, model->endTime);
  sound->destroyTime = AddTime(sound->startTime, model->destroyTime);

  // The region list is joined first; a region that lists no sounds accepts the sound without
  // holding it.
  if (!immediate && AddToRegion(world, sound->regionIndex, sound) != 0) {
    _vxeFree(sound);
    return nullptr;
  }
  bool listed = AddItemToList(world, sound) == 0;
  bool inTemporaries = false;
  bool ok = listed;
  if (ok && (sound->soundFlags & kSoundTemporary)) {
    ok = _vxeAddSoundToList(&manager->temporaries, &manager->temporaryCount,
                            &manager->temporaryCapacity, sound) == 0;
    inTemporaries = ok;
  }
  if (ok && immediate) {
    ok = _vxeAddSoundToList(&manager->immediates, &manager->immediateCount,
                            &manager->immediateCapacity, sound) == 0;
  }
  // Each list joined so far is left again before the record is freed.
  if (!ok) {
    if (inTemporaries)
      _vxeRemoveSoundFromList(manager->temporaries, &manager->temporaryCount, sound);
    if (listed) RemoveItemFromList(world, sound);
    if (!immediate) RemoveFromRegion(world, sound->regionIndex, sound);
    _vxeFree(sound);
    return nullptr;
  }
  // The definition's count is raised only on success, matching the decrement in DeleteSound.
  definition->header.count++;
  return sound;
}

SoundInstance* DuplicateSound(World* world, SoundInstance* source) {
  if (world == nullptr || IsSound(source) != 1) return nullptr;
  SoundManager* manager = world->soundManager;
  // The copy keeps the source's mode: an immediate copy joins the immediate list, a positional
  // copy joins the source's region.
  bool immediate = (source->soundFlags & kSoundImmediate) != 0;
  bool temporary = (source->soundFlags & kSoundTemporary) != 0;
  if ((immediate || temporary) && manager == nullptr) return nullptr;
  auto* sound = _vxeNew<SoundInstance>();
  if (sound == nullptr) return nullptr;
  *sound = *source;
  sound->header.tag = nullptr;
  sound->header.flags = 0;
  sound->channel = -1;
  sound->owningActor = -1;
  // The copy has no channel and has not started.
  sound->soundFlags &= ~kChannelBits;
  if (immediate) {
    // The copy restarts now, and its times move by the same amount: started 1000, ending 1250,
    // copied at 3000, gives start 3000 and end 3250; kSoundNever is left alone.
    uint32_t shift = world->worldTime - sound->startTime;
    sound->startTime = world->worldTime;
    if (sound->endTime != kSoundNever) sound->endTime += shift;
    if (sound->destroyTime != kSoundNever) sound->destroyTime += shift;
  }
  // Unlike CreateSound, the item list is joined first, so every failure below also unlists the
  // copy.
  if (AddItemToList(world, sound) != 0) {
    _vxeFree(sound);
    return nullptr;
  }
  bool ok = true;
  bool inRegion = false, inImmediates = false;
  if (immediate) {
    ok = _vxeAddSoundToList(&manager->immediates, &manager->immediateCount,
                            &manager->immediateCapacity, sound) == 0;
    inImmediates = ok;
  } else {
    ok = AddToRegion(world, sound->regionIndex, sound) == 0;
    inRegion = ok;
  }
  if (ok && temporary) {
    ok = _vxeAddSoundToList(&manager->temporaries, &manager->temporaryCount,
                            &manager->temporaryCapacity, sound) == 0;
  }
  if (!ok) {
    if (inImmediates) _vxeRemoveSoundFromList(manager->immediates, &manager->immediateCount, sound);
    if (inRegion) RemoveFromRegion(world, sound->regionIndex, sound);
    RemoveItemFromList(world, sound);
    _vxeFree(sound);
    return nullptr;
  }
  source->definition->header.count++;
  return sound;
}

int32_t DeleteSound(World* world, SoundInstance* sound) {
  if (world == nullptr || IsSound(sound) != 1) return kErrGeneral;
  SoundDefinition* definition = sound->definition;
  // The default instance goes with its definition.
  if (definition->defaultInstance == sound) return kErrGeneral;
  SoundManager* manager = world->soundManager;
  if (sound->channel >= 0 && manager != nullptr) {
    // The channel is given back first, with true as the last argument, while the sound is still
    // fully listed.
    _vxeFreeSoundChannel(world, static_cast<uint32_t>(sound->channel), true);
  }
  DetachFromActor(world, sound);
  if (sound->soundFlags & kSoundImmediate) {
    if (manager != nullptr)
      _vxeRemoveSoundFromList(manager->immediates, &manager->immediateCount, sound);
  } else {
    RemoveFromRegion(world, sound->regionIndex, sound);
  }
  // Once only the default instance remains, the count is back at 1 and the definition can be
  // deleted.
  definition->header.count--;
  if (sound->header.flags & kObjectInDictionary) {
    _vxeRemoveObjectFromDictionary(world, sound);
    sound->header.flags &= ~kObjectInDictionary;
  }
  int32_t result = RemoveItemFromList(world, sound);
  if ((sound->soundFlags & kSoundTemporary) && manager != nullptr) {
    _vxeRemoveSoundFromList(manager->temporaries, &manager->temporaryCount, sound);
  }
  _vxeFree(sound->header.tag);
  _vxeFree(sound);
  return result;
}

int32_t SetSoundPosition(World* world, SoundInstance* sound, const float* position) {
  if (world == nullptr || IsSound(sound) != 1 || position == nullptr) return kErrGeneral;
  if (sound->soundFlags & kSoundImmediate) return kErrGeneral;
  sound->x = position[0];
  sound->y = position[1];
  sound->z = position[2];
  int32_t region = FindRegionIndex(world, position);
  // Staying in the same region only updates the position.
  if (region == sound->regionIndex) return 0;
  // Join the new list first, so that a failure leaves the sound where it was.
  if (AddToRegion(world, region, sound) != 0) return kErrGeneral;
  RemoveFromRegion(world, sound->regionIndex, sound);
  sound->regionIndex = region;
  return 0;
}

int32_t MakeSoundTemporary(World* world, SoundInstance* sound) {
  if (world == nullptr || IsSound(sound) != 1) return kErrGeneral;
  // A sound already marked temporary is not added to the list a second time.
  if (sound->soundFlags & kSoundTemporary) return 0;
  SoundManager* manager = world->soundManager;
  if (manager == nullptr) return kErrGeneral;
  if (_vxeAddSoundToList(&manager->temporaries, &manager->temporaryCount,
                         &manager->temporaryCapacity, sound) != 0) {
    return kErrGeneral;
  }
  sound->soundFlags |= kSoundTemporary;
  return 0;
}

int32_t MakeSoundImmediate(World* world, SoundInstance* sound) {
  if (world == nullptr || IsSound(sound) != 1) return kErrGeneral;
  if (sound->soundFlags & kSoundImmediate) return 0;
  // A sound that has started cannot become immediate.
  if (sound->soundFlags & kSoundStarted) return kErrGeneral;
  SoundManager* manager = world->soundManager;
  if (manager == nullptr) return kErrGeneral;
  if (_vxeAddSoundToList(&manager->immediates, &manager->immediateCount,
                         &manager->immediateCapacity, sound) != 0) {
    return kErrGeneral;
  }
  // The sound leaves its region and loses the positional bits, the same state CreateSound gives an
  // immediate sound.
  RemoveFromRegion(world, sound->regionIndex, sound);
  sound->regionIndex = -1;
  sound->soundFlags = (sound->soundFlags | kSoundImmediate) & ~kSoundPositionalBits;
  return 0;
}

int32_t IsSoundPlaying(World* world, SoundInstance* sound) {
  if (world == nullptr || IsSound(sound) != 1) return 0;
  SoundManager* manager = world->soundManager;
  // The channel index must lie within the manager's channel table.
  if (manager == nullptr || sound->channel < 0 ||
      static_cast<uint32_t>(sound->channel) >= manager->channelCount) {
    return 0;
  }
  const SoundChannel& channel = manager->channels[sound->channel];
  uint32_t status = 0;
  if (channel.dry != nullptr && channel.dry->GetStatus(&status) == platform::kAudioOk &&
      (status & platform::kStatusPlaying)) {
    return 1;
  }
  if (channel.wet != nullptr) {
    // A wet part whose start time is not kSoundNever counts as playing even before its buffer
    // plays.
    if (channel.wetStartTime != kSoundNever) return 1;
    if (channel.wet->GetStatus(&status) == platform::kAudioOk &&
        (status & platform::kStatusPlaying))
      return 1;
  }
  // When neither part plays, the channel is given back, here with false as the last argument, and
  // 0 is returned.
  _vxeFreeSoundChannel(world, static_cast<uint32_t>(sound->channel), false);
  return 0;
}

int32_t IsSoundDefinitionPlaying(SoundDefinition* definition) {
  if (IsSoundDefinition(definition) != 1) return 0;
  int32_t playing = 0;
  // Counts voices with either buffer playing; a failed status query leaves 0 and counts as not
  // playing.
  for (uint32_t v = 0; v < definition->voiceCount; ++v) {
    uint32_t dry = 0, wet = 0;
    if (definition->dryBuffers[v] != nullptr) definition->dryBuffers[v]->GetStatus(&dry);
    if (definition->wetBuffers[v] != nullptr) definition->wetBuffers[v]->GetStatus(&wet);
    if ((dry | wet) & platform::kStatusPlaying) ++playing;
  }
  return playing;
}

int32_t IsSoundDefinition(const void* object) {
  if (ObjectTypeOf(object) != kSoundDefinition) return 0;
  // A definition counts only with a default instance of the right kind, and IsSound below likewise
  // needs the instance's definition.
  return ObjectTypeOf(static_cast<const SoundDefinition*>(object)->defaultInstance) ==
                 kSoundInstance
             ? 1
             : 0;
}

int32_t IsSound(const void* object) {
  if (ObjectTypeOf(object) != kSoundInstance) return 0;
  return ObjectTypeOf(static_cast<const SoundInstance*>(object)->definition) == kSoundDefinition
             ? 1
             : 0;
}

int32_t GetSoundDefinitionUseCount(const SoundDefinition* d) { return d->header.count; }
int32_t IncrementSoundDefinitionUseCount(SoundDefinition* d) { return ++d->header.count; }
int32_t DecrementSoundDefinitionUseCount(SoundDefinition* d) { return --d->header.count; }
int32_t GetSoundDefinitionTagLength(const SoundDefinition* d) { return TagLength(d->header.tag); }
int32_t GetSoundDefinitionTag(const SoundDefinition* d, char* buffer) {
  return CopyTag(d->header.tag, buffer);
}
int32_t IsSoundDefinitionInDictionary(const SoundDefinition* d) {
  return (d->header.flags & kObjectInDictionary) ? 1 : 0;
}
SoundInstance* GetSoundDefinitionDefaultInstance(const SoundDefinition* d) {
  return d->defaultInstance;
}
uint32_t GetSoundVoiceCount(const SoundDefinition* d) { return d->voiceCount; }
uint32_t GetSoundDrySampleRate(const SoundDefinition* d) {
  return d->dryWave != nullptr ? d->dryWave->sampleRate : 0;
}
uint32_t GetSoundWetSampleRate(const SoundDefinition* d) {
  return d->wetWave != nullptr ? d->wetWave->sampleRate : 0;
}

int32_t GetSoundTagLength(const SoundInstance* s) { return TagLength(s->header.tag); }
int32_t GetSoundTag(const SoundInstance* s, char* buffer) { return CopyTag(s->header.tag, buffer); }
int32_t IsSoundInDictionary(const SoundInstance* s) {
  return (s->header.flags & kObjectInDictionary) ? 1 : 0;
}

int32_t SetSoundTag(World* world, SoundInstance* sound, const char* tag) {
  if (world == nullptr || IsSound(sound) != 1) return kErrGeneral;
  // The sound leaves the dictionary before its tag changes; it is entered again only if it was in
  // it and the new tag is free.
  bool entered = (sound->header.flags & kObjectInDictionary) != 0;
  if (entered) {
    _vxeRemoveObjectFromDictionary(world, sound);
    sound->header.flags &= ~kObjectInDictionary;
  }
  _vxeFree(sound->header.tag);
  sound->header.tag = nullptr;
  // A null tag leaves the sound untagged and out of the dictionary.
  if (tag == nullptr) return 0;
  sound->header.tag = _vxeCopyString(tag);
  if (sound->header.tag == nullptr) return kErrGeneral;
  if (entered && FindEntryInDictionary(world, tag) == nullptr)
    return AddEntryToDictionary(world, sound);
  return 0;
}

SoundDefinition* GetSoundDefinition(const SoundInstance* s) { return s->definition; }

int32_t GetSoundPosition(const SoundInstance* s, float* out) {
  if (out == nullptr || (s->soundFlags & kSoundImmediate)) return kErrGeneral;
  out[0] = s->x;
  out[1] = s->y;
  out[2] = s->z;
  return 0;
}

Region* GetSoundRegion(World* world, const SoundInstance* s) {
  if ((s->soundFlags & kSoundImmediate) || s->regionIndex < 0) return nullptr;
  return GetRegion(world, s->regionIndex);
}

float GetSoundBaseVolume(const SoundInstance* s) { return s->baseVolume; }
int32_t SetSoundBaseVolume(SoundInstance* s, float v) {
  s->baseVolume = v;
  return 0;
}
float GetSoundPanningAmount(const SoundInstance* s) { return s->panningAmount; }
int32_t SetSoundPanningAmount(SoundInstance* s, float v) {
  s->panningAmount = v;
  return 0;
}
float GetSoundDopplerAmount(const SoundInstance* s) { return s->dopplerAmount; }
int32_t SetSoundDopplerAmount(SoundInstance* s, float v) {
  s->dopplerAmount = v;
  return 0;
}

uint32_t GetSoundStartTime(const SoundInstance* s) { return s->startTime; }
int32_t SetSoundStartTime(SoundInstance* s, uint32_t time) {
  // The start time is fixed once the sound is immediate or has started.
  if (s->soundFlags & (kSoundImmediate | kSoundStarted)) return kErrGeneral;
  s->startTime = time;
  return 0;
}

uint32_t GetSoundEndTime(const SoundInstance* s) { return s->endTime; }
int32_t SetSoundEndTime(SoundInstance* s, uint32_t time) {
  if (time == 0)
    time = (s->soundFlags & kSoundLooping) ? kSoundNever : s->startTime + kDefaultEndTime;
  s->endTime = time;
  return 0;
}

uint32_t GetSoundDestroyTime(const SoundInstance* s) { return s->destroyTime; }
int32_t SetSoundDestroyTime(SoundInstance* s, uint32_t time) {
  if (time == 0) {
    time = s->endTime;
    if (!(s->soundFlags & kSoundLooping) && s->endTime != kSoundNever && s->definition != nullptr &&
        s->definition->dryWave != nullptr) {
      // 0 derives the destroy time from the end time, plus twice the dry wave length for a
      // non-looping sound with a finite end: end 4250 and length 500 give 5250.
      time += 2 * s->definition->dryWave->length;
    }
  }
  s->destroyTime = time;
  return 0;
}

int32_t GetSoundLooping(const SoundInstance* s) { return (s->soundFlags & kSoundLooping) ? 1 : 0; }
int32_t SetSoundLooping(SoundInstance* s, int32_t on) {
  // Looping and sync mode are fixed once the sound has started; interrupt and update mode can
  // change at any time.
  if (s->soundFlags & kSoundStarted) return kErrGeneral;
  ToBit(s, kSoundLooping, on);
  return 0;
}
int32_t IsSoundTemporary(const SoundInstance* s) {
  return (s->soundFlags & kSoundTemporary) ? 1 : 0;
}
int32_t IsSoundImmediate(const SoundInstance* s) {
  return (s->soundFlags & kSoundImmediate) ? 1 : 0;
}
int32_t GetSoundInterruptMode(const SoundInstance* s) {
  return (s->soundFlags & kSoundInterrupt) ? 1 : 0;
}
int32_t SetSoundInterruptMode(SoundInstance* s, int32_t on) {
  ToBit(s, kSoundInterrupt, on);
  return 0;
}
int32_t GetSoundSyncMode(const SoundInstance* s) { return (s->soundFlags & kSoundSync) ? 1 : 0; }
int32_t SetSoundSyncMode(SoundInstance* s, int32_t on) {
  if (s->soundFlags & kSoundStarted) return kErrGeneral;
  ToBit(s, kSoundSync, on);
  return 0;
}
int32_t GetSoundUpdateMode(const SoundInstance* s) {
  return (s->soundFlags & kSoundUpdate) ? 1 : 0;
}
int32_t SetSoundUpdateMode(SoundInstance* s, int32_t on) {
  ToBit(s, kSoundUpdate, on);
  return 0;
}

namespace {
// The positional bits are refused on an immediate sound.
int32_t SetPositionalBit(SoundInstance* s, uint32_t bit, int32_t on) {
  // Turning a bit off is always allowed.
  if (on && (s->soundFlags & kSoundImmediate)) return kErrGeneral;
  ToBit(s, bit, on);
  return 0;
}
}  // namespace

int32_t GetSoundDopplerEffect(const SoundInstance* s) {
  return (s->soundFlags & kSoundDoppler) ? 1 : 0;
}
int32_t SetSoundDopplerEffect(SoundInstance* s, int32_t on) {
  return SetPositionalBit(s, kSoundDoppler, on);
}
int32_t GetSoundReverbMode(const SoundInstance* s) {
  return (s->soundFlags & kSoundReverb) ? 1 : 0;
}
int32_t SetSoundReverbMode(SoundInstance* s, int32_t on) {
  if (!on) {
    // Turning reverb off needs no check.
    s->soundFlags &= ~kSoundReverb;
    return 0;
  }
  // Only a positional sound with wet buffers can take it; otherwise quietly not.
  const SoundDefinition* d = s->definition;
  if (!(s->soundFlags & kSoundImmediate) && d != nullptr && d->wetBuffers != nullptr &&
      d->wetBuffers[0] != nullptr) {
    s->soundFlags |= kSoundReverb;
  }
  return 0;
}
int32_t GetSoundPanning(const SoundInstance* s) { return (s->soundFlags & kSoundPanning) ? 1 : 0; }
int32_t SetSoundPanning(SoundInstance* s, int32_t on) {
  return SetPositionalBit(s, kSoundPanning, on);
}
int32_t GetSoundVolumeDampening(const SoundInstance* s) {
  return (s->soundFlags & kSoundVolumeDampening) ? 1 : 0;
}
int32_t SetSoundVolumeDampening(SoundInstance* s, int32_t on) {
  return SetPositionalBit(s, kSoundVolumeDampening, on);
}

}  // namespace vxe
