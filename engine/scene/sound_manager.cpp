/*
 * Runs a world's sound manager: a fixed set of channels, each playing one sound instance through a
 * voice's dry buffer and, when the definition has a wet wave, its wet buffer, all on one audio
 * device shared by every manager. Each UpdateWorldSounds call rebuilds a candidate list ranked by
 * descending key under a budget of channelCount buffers. Playing channels are carried first, then
 * immediate sounds and the positional sounds of each listener's region and its nearby regions are
 * inserted. Busy channels are then matched to candidates and updated, refreshed or faded out, free
 * channels start the remaining candidates, and on each tick temporary sounds expire.
 * UpdateStreamingSounds refills streaming buffers from their play cursors between updates.
 */
#include "engine/scene/sound_manager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/engine_state.h"
#include "engine/core/float_math.h"
#include "engine/core/memory.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/scene/orientation.h"
#include "engine/scene/record_fields.h"
#include "engine/scene/region.h"
#include "engine/scene/region_query.h"
#include "engine/scene/sound.h"
#include "engine/scene/wave.h"

namespace vxe {
namespace {

// The engine's one audio device and the managers sharing it.
platform::AudioDevice* g_device = nullptr;
// Number of managers using g_device: the first CreateSoundManager makes the device and the
// DestroySoundManager that brings this back to 0 releases it.
int32_t g_deviceUsers = 0;

// Starting capacities of the temporary and immediate sound lists; _vxeAddSoundToList grows them
// when they fill.
constexpr uint32_t kTemporaryCapacity = 64;
constexpr uint32_t kImmediateCapacity = 8;
// Each Lowered call subtracts this, a 6 dB drop, floored at kVolumeSilent; late starts,
// repositioned wet buffers and fading channels all use it.
constexpr int32_t kFadeStep = 600;  // hundredths of a dB for one interval of fading
// Key given to carried channels; it exceeds every key KeyFor can return (at most about 4.3e9), so
// new candidates are always inserted after carried ones.
constexpr float kCarriedKey = 1e30f;
// Remaining reverb delay, in ms, above which the wet buffer is not played at once but scheduled
// through wetStartTime.
constexpr int32_t kWetDelayThreshold = 19;
// A change in the region's reverb offset larger than this many ms makes an update reposition the
// wet buffer.
constexpr int32_t kReverbDelayTolerance = 50;

// round(1000 log10(i / 16)) for i = 2..16; -1000 for 0 and 1.
constexpr int32_t kAttenuation[17] = {-1000, -1000, -903, -727, -602, -505, -426, -359, -301,
                                      -250,  -204,  -163, -125, -90,  -58,  -28,  0};
// 10^(-i/16).
constexpr float kFadeSteps[17] = {1.0f,     0.86596f, 0.74989f, 0.64938f, 0.56234f, 0.48697f,
                                  0.42170f, 0.36517f, 0.31623f, 0.27384f, 0.23714f, 0.20535f,
                                  0.17783f, 0.15399f, 0.13335f, 0.11548f, 0.1f};

// Null for a zero count, so no zero-length allocation is made; callers treat null as an allocation
// failure.
template <typename T>
T* NewArray(uint32_t count) {
  if (count == 0) return nullptr;
  return _vxeNewArray<T>(count);
}

// Frees the manager with its arrays.
void FreeManager(SoundManager* m) {
  // Frees memory only; no buffer is stopped and no wave closed, so channels must already be freed,
  // as DestroySoundManager does.
  _vxeFree(m->channels);
  _vxeFree(m->candidates);
  _vxeFree(m->scratch);
  _vxeFree(m->temporaries);
  _vxeFree(m->immediates);
  _vxeFree(m);
}

// Puts a channel into its unused state: no instance, no pending wet start and no candidate; every
// other field is value-initialized, so the buffers and both stream waves are null.
void ClearChannel(SoundChannel* c) {
  *c = SoundChannel{};
  c->instance = -1;
  c->wetStartTime = kSoundNever;
  c->candidate = -1;
}

// Resolves the channel's list index in the world's kind-31 list; null for an unused channel or
// when that slot no longer holds a sound, which is how callers notice a deleted instance.
SoundInstance* ChannelSound(World* world, const SoundChannel& c) {
  if (c.instance < 0) return nullptr;
  void* object = GetItemListObject(GetItemList(world, kSoundInstance), c.instance);
  return IsSound(object) == 1 ? static_cast<SoundInstance*>(object) : nullptr;
}

// False for a null buffer and when the status query fails, so an unreadable buffer counts as
// stopped.
bool IsPlaying(platform::SoundBuffer* buffer) {
  uint32_t status = 0;
  return buffer != nullptr && buffer->GetStatus(&status) == platform::kAudioOk &&
         (status & platform::kStatusPlaying);
}

// The channel's sound has finished: dry stopped, wet (if any) started and stopped.
bool ChannelFinished(const SoundChannel& c) {
  if (IsPlaying(c.dry)) return false;
  if (c.wet == nullptr) return true;
  // A wet start still scheduled (wetStartTime set) keeps the channel unfinished even while neither
  // buffer is playing.
  return c.wetStartTime == kSoundNever && !IsPlaying(c.wet);
}

// Number of buffers a sound occupies; the candidate budget is channelCount buffers, so a sound
// with a wet wave counts twice.
uint32_t CostOf(const SoundInstance* sound) {
  const SoundDefinition* d = sound->definition;
  return d->wetWave != nullptr ? 2 : 1;
}

// A listener never hears sounds owned by its own actor; a negative ownActor means it owns none.
bool IsOwnSound(const SoundInstance* sound, const SoundListener* listener) {
  return listener != nullptr && listener->ownActor >= 0 && sound->owningActor == listener->ownActor;
}

// Immediate sounds, and any sound with no listener, are at distance 0, which gives them
// distancePlusOne 1.
float DistanceTo(const SoundInstance* sound, const SoundListener* listener) {
  if ((sound->soundFlags & kSoundImmediate) || listener == nullptr) return 0.0f;
  float dx = sound->x - listener->location.x;
  float dy = sound->y - listener->location.y;
  float dz = sound->z - listener->location.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Reverb settings of a region: volume and offset; 0 for a region whose
// dynamic record is not a plain or active one.
void ReverbOf(World* world, int32_t regionIndex, float* volume, int32_t* offset) {
  *volume = 0.0f;
  *offset = 0;
  // A negative index or a missing region leaves volume and offset at 0.
  Region* region = regionIndex >= 0 ? GetRegion(world, regionIndex) : nullptr;
  if (region == nullptr) return;
  int32_t kind = ObjectTypeOf(region->dynamic);
  if (kind != kRegionDynamicInfo && kind != kRegionDynamicInfoActive) return;
  const auto* dynamic = static_cast<const RegionDynamicInfo*>(region->dynamic);
  *volume = dynamic->reverbVolume;
  *offset = dynamic->reverbOffset;
}

// The wet part's linear volume before the master volume.
float WetVolume(World* world, const SoundListener* listener, const SoundInstance* sound,
                float volume, float distancePlusOne) {
  // Without the reverb bit the wet part follows the dry volume; with it the wet part is scaled by
  // the reverb volume of the listener's region, not the sound's.
  float w = volume;
  if (sound->soundFlags & kSoundReverb) {
    float reverb = 0.0f;
    int32_t offset = 0;
    ReverbOf(world, listener != nullptr ? listener->location.regionIndex : -1, &reverb, &offset);
    w = reverb * volume;
  }
  // The dry volume is already dampened by inv squared; multiplying by distance + 1 leaves the wet
  // part falling as inv. Example: d = 3 gives a dry factor of 1/16 and a wet factor of 1/4.
  if (sound->soundFlags & kSoundVolumeDampening) w *= distancePlusOne;
  return std::min(w, 1.0f);
}

// Reverb delay in ms from the listener's region; 0 when the sound's reverb bit is clear.
int32_t ReverbDelayFor(World* world, const SoundListener* listener, const SoundInstance* sound) {
  if (!(sound->soundFlags & kSoundReverb)) return 0;
  float reverb = 0.0f;
  int32_t offset = 0;
  ReverbOf(world, listener != nullptr ? listener->location.regionIndex : -1, &reverb, &offset);
  return offset;
}

// Example: -1000 becomes -1600, and anything near silence stops at kVolumeSilent.
int32_t Lowered(int32_t attenuation) {
  return std::max(attenuation - kFadeStep, platform::kVolumeSilent);
}

int32_t PanFor(const SoundInstance* sound, const SoundListener* listener) {
  if (!(sound->soundFlags & kSoundPanning) || listener == nullptr) {
    float amount = std::clamp(sound->panningAmount, -1.0f, 1.0f);
    return static_cast<int32_t>(amount * 10000.0f);
  }
  // Otherwise the offset from the listener is projected onto rows 0 (along) and 3 to 5 (across) of
  // the listener's orientation and turned into an angle by vxeAtan2.
  ActorInstance frame{};
  _vxeComputeOrientation(&frame, 1.0f, &listener->location);
  float rx = sound->x - listener->location.x;
  float ry = sound->y - listener->location.y;
  float rz = sound->z - listener->location.z;
  float across = rx * frame.rotation[3] + ry * frame.rotation[4] + rz * frame.rotation[5];
  float along = rx * frame.rotation[0] + ry * frame.rotation[1] + rz * frame.rotation[2];
  int32_t boundary = 0;
  float a = vxeAtan2(across, along, &boundary);
  // Angles below 128 give _vxeVolumeToAttenuation(1 - a/128) (a = 64 gives -301), 128 to 256
  // kPanLeft, 256 to 384 kPanRight, and above 384 the negated value mirrored around 512; the
  // boundary flag nudges a past 256 by one.
  if (a > 256.0f && boundary) a += 1.0f;
  if (a < 128.0f) return _vxeVolumeToAttenuation(1.0f - a / 128.0f);
  if (a <= 256.0f) return platform::kPanLeft;
  if (a <= 384.0f) return platform::kPanRight;
  return -_vxeVolumeToAttenuation(1.0f - (512.0f - a) / 128.0f);
}

// 1 when the format cannot be read, so the divisions and remainders by block size never see 0.
uint32_t BlockOf(platform::SoundBuffer* buffer) {
  platform::WaveFormat format{};
  if (buffer == nullptr || buffer->GetFormat(&format) != platform::kAudioOk) return 1;
  return std::max<uint32_t>(format.blockAlign, 1);
}

// 0 when the format cannot be read, which makes the reverb delay add no bytes when the wet buffer
// is repositioned.
uint32_t ByteRateOf(platform::SoundBuffer* buffer) {
  platform::WaveFormat format{};
  if (buffer == nullptr || buffer->GetFormat(&format) != platform::kAudioOk) return 0;
  return format.averageBytesPerSecond;
}

// Byte offset into a wave for a start `elapsed` ms late; trunc(e x r x b x
// 0.001) rounded down to a whole frame.
uint32_t LateOffset(uint32_t elapsed, double rate, uint32_t block) {
  // rate is a sample rate and block the frame size, so their product is bytes per second. Example:
  // 250 ms at 22050 with block 4 gives 22050 bytes, rounded down to 22048.
  double bytes = static_cast<double>(elapsed) * rate * block * 0.001;
  // An overflowing or NaN product is clamped to the largest whole-block offset below 2^32; callers
  // then find it past the data.
  if (!(bytes < 4294967295.0)) return 0xFFFFFFFFu - (0xFFFFFFFFu % block);
  uint32_t offset = static_cast<uint32_t>(bytes);
  return offset - offset % block;
}

// Plays a buffer; a lost static buffer is restored, refilled and played once more.
bool PlayBuffer(platform::SoundBuffer* buffer, WaveDefinition* wave, bool loop, bool streamed,
                uint32_t offset) {
  uint32_t flags = loop ? platform::kPlayLooping : 0;
  int32_t r = buffer->Play(flags);
  // A streamed buffer is not refilled here because its content comes from its stream. Refilling a
  // static buffer resets its content, so the position is set back to offset to keep the late-start
  // point.
  if (r == platform::kAudioBufferLost && !streamed && buffer->Restore() == platform::kAudioOk &&
      _vxeFillSoundBuffer(buffer, wave) == 0) {
    buffer->SetCurrentPosition(offset);
    r = buffer->Play(flags);
  }
  return r == platform::kAudioOk;
}

// Locks, with one restore for a lost buffer.
int32_t LockBuffer(platform::SoundBuffer* buffer, uint32_t offset, uint32_t bytes, uint32_t flags,
                   void** p1, uint32_t* n1, void** p2, uint32_t* n2) {
  int32_t r = buffer->Lock(offset, bytes, p1, n1, p2, n2, flags);
  // Only one restore is tried; the contents are not refilled because both callers write the locked
  // span right afterwards.
  if (r == platform::kAudioBufferLost && buffer->Restore() == platform::kAudioOk) {
    r = buffer->Lock(offset, bytes, p1, n1, p2, n2, flags);
  }
  return r;
}

// Opens the wave and fills the whole streaming buffer from `offset`.
bool StartStream(platform::SoundBuffer* buffer, WaveDefinition* wave, uint32_t offset, bool loop,
                 SoundStream* stream) {
  // The wave is opened before the lock, and closed again if the lock fails, so no wave is left
  // open without a stream.
  if (_vxeOpenWave(wave) != 0) return false;
  void *p1 = nullptr, *p2 = nullptr;
  uint32_t n1 = 0, n2 = 0;
  if (LockBuffer(buffer, 0, 0, platform::kLockEntireBuffer, &p1, &n1, &p2, &n2) !=
      platform::kAudioOk) {
    _vxeCloseWave(wave);
    return false;
  }
  stream->wave = wave;
  // The buffer itself is always played looping as a ring; the loop or once behaviour lives in the
  // stream state read by _vxeReadWaveStream.
  stream->state = loop ? kWaveStreamLoop : kWaveStreamOnce;
  stream->readPosition = offset;
  // A cursor of 0 matches the SetCurrentPosition(0) below, so the first refill measures what has
  // played since the start of the buffer.
  stream->lastPlayCursor = 0;
  // A lock can return two spans when it wraps; the second is read only when the first succeeded.
  bool ok = _vxeReadWaveStream(wave, &stream->readPosition, n1, p1, &stream->state) == 0;
  if (ok && n2 > 0)
    ok = _vxeReadWaveStream(wave, &stream->readPosition, n2, p2, &stream->state) == 0;
  buffer->Unlock(p1, n1, p2, n2);
  buffer->SetCurrentPosition(0);
  // On a read failure the wave is closed and the stream's wave cleared, so RefillStream then skips
  // this stream.
  if (!ok) {
    _vxeCloseWave(wave);
    stream->wave = nullptr;
  }
  return ok;
}

// Larger keys rank higher, since insertion places a new candidate after every key at least as
// large. Nearest uses 1/(d+1), newest the start time, oldest the age now - start, and loudest (the
// default) the volume.
float KeyFor(int32_t mode, float volume, float inverseDistance, uint32_t start, uint32_t now) {
  switch (mode) {
    case kSoundPriorityNearest: return inverseDistance;
    case kSoundPriorityNewest: return static_cast<float>(start);
    case kSoundPriorityOldest: return static_cast<float>(now - start);
    default: return volume;
  }
}

// Refills the part of a streaming buffer that played since the last refill.
// 0, or kErrGeneral when the buffer cannot be read or filled.
int32_t RefillStream(platform::SoundBuffer* buffer, SoundStream* stream, uint32_t bufferSize) {
  // A closed stream, or a channel with no such buffer, needs nothing and is not an error.
  if (stream->wave == nullptr || buffer == nullptr) return 0;
  uint32_t cursor = 0;
  if (buffer->GetCurrentPosition(&cursor, nullptr) != platform::kAudioOk) return kErrGeneral;
  if (cursor == stream->lastPlayCursor || bufferSize == 0) return 0;
  uint32_t from = stream->lastPlayCursor % bufferSize;
  // Bytes played since the last refill, wrapping around the ring. Example: size 8000, last cursor
  // 6000, cursor 1000 gives 3000 bytes, locked as 2000 at the end and 1000 at the start.
  uint32_t bytes = (cursor + bufferSize - from) % bufferSize;
  if (bytes == 0) return 0;
  void *p1 = nullptr, *p2 = nullptr;
  uint32_t n1 = 0, n2 = 0;
  if (LockBuffer(buffer, from, bytes, 0, &p1, &n1, &p2, &n2) != platform::kAudioOk)
    return kErrGeneral;
  // The cursor is recorded once the lock succeeds, before the reads.
  stream->lastPlayCursor = cursor;
  bool ok = _vxeReadWaveStream(stream->wave, &stream->readPosition, n1, p1, &stream->state) == 0;
  if (ok && n2 > 0)
    ok = _vxeReadWaveStream(stream->wave, &stream->readPosition, n2, p2, &stream->state) == 0;
  buffer->Unlock(p1, n1, p2, n2);
  if (stream->state >= 0 && static_cast<uint32_t>(stream->state) >= bufferSize) {
    // A whole buffer of silence has been written: the sound is over.
    buffer->Stop();
    _vxeCloseWave(stream->wave);
    stream->wave = nullptr;
  }
  return ok ? 0 : kErrGeneral;
}

}  // namespace

// Null while no manager exists.
platform::AudioDevice* _vxeGetSoundDevice() { return g_device; }

// Converts a linear volume to hundredths of a dB. It finds the decade k with volume at least
// 10^-(k+1), scales the volume by 10^k, takes sixteenths as a table index and subtracts 1000 per
// decade. Example: 0.05 gives k = 1, index 8, and -301 - 1000 = -1301.
int32_t _vxeVolumeToAttenuation(float volume) {
  if (volume >= 1.0f) return 0;
  // Also catches NaN, which fails the comparison and maps to silence.
  if (!(volume > 1e-10f)) return platform::kVolumeSilent;
  float decade = 1.0f;  // 10^-k
  float scale = 1.0f;   // 10^k
  for (int32_t k = 0; k < 10; ++k) {
    float lower = decade / 10.0f;
    // k == 9 takes the last decade whatever the volume, so the loop always returns.
    if (volume >= lower || k == 9) {
      int32_t index = static_cast<int32_t>(volume * 16.0f * scale);
      index = std::clamp(index, 0, 16);
      return kAttenuation[index] - 1000 * k;
    }
    decade = lower;
    scale *= 10.0f;
  }
  return platform::kVolumeSilent;
}

// Gain falling from 1 to 1e-5 over the duration, five decades in equal time. Example: 300 of 1000
// ms gives q = 1.5, decade 0.1 times step 8 (0.31623), which is 0.031623.
float _vxeFadeCurve(uint32_t elapsed, uint32_t duration) {
  if (elapsed >= duration) return 0.00001f;
  double q = 5.0 * elapsed / duration;
  int32_t d = static_cast<int32_t>(q);
  double f = q - d;
  int32_t index = std::clamp(static_cast<int32_t>(16.0 * f), 0, 16);
  static constexpr float kDecades[5] = {1.0f, 0.1f, 0.01f, 0.001f, 0.0001f};
  return kDecades[std::clamp(d, 0, 4)] * kFadeSteps[index];
}

// Appends a sound. A full list grows by a quarter of its capacity, rounded up, through
// _vxeGrowArray; a list not yet made gets the whole capacity asked for. Example: 64 full entries
// grow by 16 to 80. On failure nothing is added and kErrGeneral is returned.
int32_t _vxeAddSoundToList(SoundInstance*** list, uint32_t* count, uint32_t* capacity,
                           SoundInstance* sound) {
  if (*count >= *capacity || *list == nullptr) {
    // A list not yet made takes the capacity asked for in one piece.
    uint32_t held = *list == nullptr ? 0 : *capacity;
    int64_t step = *list == nullptr ? std::max<uint32_t>(*capacity, 1) : (int64_t{held} + 3) / 4;
    if (!_vxeGrowArray(list, &held, std::max<int64_t>(step, 1))) return kErrGeneral;
    *capacity = held;
  }
  (*list)[(*count)++] = sound;
  return 0;
}

// Swap-removal: the last entry fills the gap, so the order is not kept; only the first match goes,
// and a sound not in the list changes nothing.
void _vxeRemoveSoundFromList(SoundInstance** list, uint32_t* count, SoundInstance* sound) {
  if (list == nullptr) return;
  for (uint32_t i = 0; i < *count; ++i) {
    if (list[i] != sound) continue;
    list[i] = list[*count - 1];
    (*count)--;
    return;
  }
}

// Releases a channel. With stop set, the dry buffer is stopped, and the wet buffer only when it
// has already started; a scheduled wet start never played. Any open stream waves are closed.
void _vxeFreeSoundChannel(World* world, uint32_t index, bool stop) {
  SoundManager* m = world != nullptr ? world->soundManager : nullptr;
  if (m == nullptr || index >= m->channelCount) return;
  SoundChannel& c = m->channels[index];
  if (stop) {
    if (c.dry != nullptr) c.dry->Stop();
    if (c.wet != nullptr && c.wetStartTime == kSoundNever) c.wet->Stop();
  }
  if (c.dryStream.wave != nullptr) _vxeCloseWave(c.dryStream.wave);
  if (c.wetStream.wave != nullptr) _vxeCloseWave(c.wetStream.wave);
  if (SoundInstance* sound = ChannelSound(world, c)) {
    // The instance is unlinked only while it still names this channel, so a link that points to
    // another channel is not cut; its refresh and fading bits describe this channel's playback and
    // are cleared with it.
    if (sound->channel == static_cast<int32_t>(index)) {
      sound->channel = -1;
      sound->soundFlags &= ~(kSoundVolumeRefresh | kSoundFading);
    }
  }
  ClearChannel(&c);
}

// Null for a null world, zero channels, a failed allocation or a device that cannot be made or set
// up.
SoundManager* CreateSoundManager(World* world, uint32_t channelCount) {
  if (world == nullptr || channelCount == 0) return nullptr;
  auto* m = _vxeNew<SoundManager>();
  if (m == nullptr) return nullptr;
  m->masterVolume = 1.0f;
  m->previousMasterVolume = 1.0f;
  m->updateInterval = 50;
  m->channelCount = channelCount;
  m->minimumVolume = 0.0001f;
  m->priorityMode = kSoundPriorityLoudest;
  m->temporaryCapacity = kTemporaryCapacity;
  m->temporariesPerTick = 32;
  m->immediateCapacity = kImmediateCapacity;
  m->channels = NewArray<SoundChannel>(channelCount);
  m->candidates = NewArray<SoundCandidate>(channelCount + 2);
  m->scratch = NewArray<SoundCandidate>(channelCount + 2);
  m->temporaries = NewArray<SoundInstance*>(kTemporaryCapacity);
  m->immediates = NewArray<SoundInstance*>(kImmediateCapacity);
  bool ok = m->channels != nullptr && m->candidates != nullptr && m->scratch != nullptr &&
            m->temporaries != nullptr && m->immediates != nullptr;
  // Only the first manager creates the device, setting its cooperative level with the world's
  // window.
  if (ok && g_deviceUsers == 0) {
    platform::AudioDevice* device = nullptr;
    ok = platform::AudioDevice::Create(&device) == platform::kAudioOk;
    if (ok && device->SetCooperativeLevel(reinterpret_cast<platform::WindowHandle>(world->window),
                                          platform::kAudioCoopNormal) != platform::kAudioOk) {
      device->Release();
      ok = false;
    }
    if (ok) g_device = device;
  }
  // On failure g_deviceUsers is not raised, so the device count matches the managers that exist.
  if (!ok) {
    FreeManager(m);
    return nullptr;
  }
  g_deviceUsers++;
  for (uint32_t i = 0; i < channelCount; ++i) ClearChannel(&m->channels[i]);
  return m;
}

int32_t DestroySoundManager(World* world, SoundManager* manager) {
  if (manager == nullptr) return 0;
  // The channel helpers work through the world's pointer.
  SoundManager* previous = world != nullptr ? world->soundManager : nullptr;
  if (world != nullptr) world->soundManager = manager;
  for (uint32_t i = 0; i < manager->channelCount; ++i) {
    if (manager->channels[i].instance >= 0) _vxeFreeSoundChannel(world, i, true);
  }
  if (world != nullptr) world->soundManager = previous == manager ? nullptr : previous;
  FreeManager(manager);
  // The last manager to go releases the shared device.
  if (--g_deviceUsers == 0 && g_device != nullptr) {
    g_device->Release();
    g_device = nullptr;
  }
  return 0;
}

// Counts the buffers of busy channels (2 for a channel with a wet buffer) and, along the way,
// frees channels whose sound is gone or has finished.
uint32_t _vxeCountSoundBuffersInUse(World* world) {
  SoundManager* m = world->soundManager;
  if (m == nullptr) return 0;
  uint32_t used = 0;
  for (uint32_t i = 0; i < m->channelCount; ++i) {
    SoundChannel& c = m->channels[i];
    if (c.instance < 0) continue;
    SoundInstance* sound = ChannelSound(world, c);
    if (sound == nullptr || ChannelFinished(c)) {
      _vxeFreeSoundChannel(world, i, true);
      continue;
    }
    used += c.wet != nullptr ? 2 : 1;
  }
  return used;
}

// Orders channels by candidate index, then busy channels without a candidate, then free ones; the
// stable sort keeps the order among equals. Each sound's channel field is rewritten because the
// channel indexes move.
int32_t _vxeSortSoundChannels(World* world) {
  SoundManager* m = world->soundManager;
  if (m == nullptr) return kErrGeneral;
  auto rank = [](const SoundChannel& c) -> int64_t {
    if (c.instance < 0) return INT64_MAX;
    return c.candidate >= 0 ? c.candidate : INT32_MAX;
  };
  std::stable_sort(m->channels, m->channels + m->channelCount,
                   [&](const SoundChannel& a, const SoundChannel& b) { return rank(a) < rank(b); });
  for (uint32_t i = 0; i < m->channelCount; ++i) {
    if (SoundInstance* sound = ChannelSound(world, m->channels[i]))
      sound->channel = static_cast<int32_t>(i);
  }
  return 0;
}

int32_t SetSoundChannelCount(World* world, uint32_t count) {
  if (world == nullptr) return kErrGeneral;
  SoundManager* m = world->soundManager;
  // A count of 0 destroys the manager; DestroySoundManager also clears world->soundManager, since
  // it was that world's manager.
  if (count == 0) {
    if (m != nullptr) DestroySoundManager(world, m);
    return 0;
  }
  if (m == nullptr) {
    m = CreateSoundManager(world, count);
    if (m == nullptr) return kErrGeneral;
    world->soundManager = m;
    return 0;
  }
  // The new candidate arrays are made before any channel is touched, so an allocation failure here
  // leaves the manager as it was.
  FreeGuard<SoundCandidate> candidates(NewArray<SoundCandidate>(count + 2));
  FreeGuard<SoundCandidate> scratch(NewArray<SoundCandidate>(count + 2));
  if (candidates.get() == nullptr || scratch.get() == nullptr) return kErrGeneral;
  // When shrinking, the sort puts the highest-ranked channels first, and channels are freed from
  // the back until the buffers in use fit the new count.
  if (count < m->channelCount) {
    uint32_t used = _vxeCountSoundBuffersInUse(world);
    if (used > 0) {
      _vxeSortSoundChannels(world);
      for (uint32_t i = m->channelCount; i-- > 0 && used > count;) {
        SoundChannel& c = m->channels[i];
        if (c.instance < 0) continue;
        used -= c.wet != nullptr ? 2 : 1;
        _vxeFreeSoundChannel(world, i, true);
      }
      // Busy channels beyond the new count cannot remain.
      for (uint32_t i = count; i < m->channelCount; ++i) {
        if (m->channels[i].instance >= 0) _vxeFreeSoundChannel(world, i, true);
      }
    }
  }
  auto* channels = NewArray<SoundChannel>(count);
  if (channels == nullptr) return kErrGeneral;
  // Kept channels stay at the same indexes, so their sounds' channel fields remain valid;
  // candidate links are reset because the candidate list is emptied.
  for (uint32_t i = 0; i < count; ++i) {
    if (i < m->channelCount) {
      channels[i] = m->channels[i];
      channels[i].candidate = -1;
    } else {
      ClearChannel(&channels[i]);
    }
  }
  _vxeFree(m->channels);
  _vxeFree(m->candidates);
  _vxeFree(m->scratch);
  m->channels = channels;
  m->candidates = candidates.release();
  m->scratch = scratch.release();
  m->channelCount = count;
  m->candidateCount = 0;
  m->buffersInUse = 0;
  return 0;
}

// Inserts into m->candidates, kept in descending key order, while the buffers in use stay within
// channelCount. It returns 0 whether or not the sound is taken; only a missing manager or a
// non-sound gives kErrGeneral.
int32_t _vxeInsertSoundCandidate(SoundManager* m, SoundInstance* sound, float key, float volume,
                                 float distancePlusOne, float inverseDistance) {
  if (m == nullptr || IsSound(sound) != 1) return kErrGeneral;
  const uint32_t budget = m->channelCount;
  const uint32_t cost = CostOf(sound);
  uint32_t n = m->candidateCount;
  uint32_t used = m->buffersInUse;
  SoundCandidate* list = m->candidates;
  const SoundDefinition* definition = sound->definition;

  // Refuse early what cannot fit.
  if (cost == 1) {
    // With the budget full, a one-buffer sound would land last and be trimmed unless its key beats
    // the last entry.
    if (used >= budget && (n == 0 || list[n - 1].key >= key)) return 0;
  } else {
    if (budget < 2) return 0;
    if (used >= budget) {
      if (n == 0) return 0;
      // A two-buffer sound needs two buffers freed: if the last entry costs 1, the one before it
      // must go too, so the key is compared with that one.
      uint32_t first = n - 1;
      if (CostOf(list[n - 1].sound) == 1 && n >= 2) first = n - 2;
      if (list[first].key >= key) return 0;
    } else if (used + 1 == budget) {
      if (n == 0 || list[n - 1].key >= key) return 0;
    }
  }
  // The insertion point follows every candidate whose key is at least the new key.
  uint32_t at = 0;
  uint32_t sameDefinition = 0;
  // Equal keys keep the earlier entry ahead, so carried channels (kCarriedKey) always stay before
  // new sounds.
  while (at < n && list[at].key >= key) {
    // The sound is already listed ahead of this point with a key at least as large, for example
    // from an earlier listener.
    if (list[at].sound == sound) return 0;
    if (list[at].sound->definition == definition) ++sameDefinition;
    ++at;
  }
  // The definition already has as many candidates ahead as it has voices, so none would be left
  // for this one.
  if (sameDefinition >= definition->voiceCount) return 0;

  // 3 and 4. Insert, then remove what no longer fits: a later entry of the
  // same sound, the definition's first candidate beyond its voices, or the
  // last candidates until the buffers fit the budget.
  std::memmove(list + at + 1, list + at, sizeof(SoundCandidate) * (n - at));
  list[at] = SoundCandidate{sound, key, volume, distancePlusOne, inverseDistance};
  ++n;
  used += cost;
  auto removeAt = [&](uint32_t i) {
    used -= CostOf(list[i].sound);
    std::memmove(list + i, list + i + 1, sizeof(SoundCandidate) * (n - i - 1));
    --n;
  };
  // A later entry of the same sound, ranked lower, is dropped so each sound appears once.
  for (uint32_t i = at + 1; i < n; ++i) {
    if (list[i].sound == sound) {
      removeAt(i);
      break;
    }
  }
  // The definition's first entry beyond its voice count is dropped, since no voice would be free
  // to play it.
  uint32_t seen = 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (list[i].sound->definition != definition) continue;
    if (++seen > definition->voiceCount) {
      removeAt(i);
      break;
    }
  }
  // Trims from the end until the budget fits. Example: budget 3 with keys [0.9 (cost 1), 0.5 (cost
  // 2)]; a cost-1 sound keyed 0.7 is inserted, used becomes 4, and 0.5 is removed, leaving 2.
  while (used > budget && n > 0) {
    if (list[n - 1].sound == sound) {
      // Only the new one could go: it does not fit after all.
      removeAt(n - 1);
      break;
    }
    removeAt(n - 1);
  }
  m->candidateCount = n;
  m->buffersInUse = used;
  return 0;
}

// Re-applies volume, pan and rate to a channel with a valid candidate; failures of the dry
// buffer's calls give kErrGeneral, the wet buffer's are not checked.
int32_t _vxeUpdateSoundChannel(World* world, const SoundListener* listener, uint32_t index) {
  SoundManager* m = world->soundManager;
  if (m == nullptr || index >= m->channelCount) return kErrGeneral;
  SoundChannel& c = m->channels[index];
  SoundInstance* sound = ChannelSound(world, c);
  if (sound == nullptr || c.dry == nullptr || c.candidate < 0 ||
      static_cast<uint32_t>(c.candidate) >= m->candidateCount) {
    return kErrGeneral;
  }
  const SoundCandidate& cand = m->candidates[c.candidate];
  const SoundDefinition* d = sound->definition;
  int32_t result = 0;
  int32_t dryVolume = _vxeVolumeToAttenuation(m->masterVolume * std::min(cand.volume, 1.0f));
  int32_t pan = PanFor(sound, listener);
  float factor = sound->dopplerAmount;
  if (sound->soundFlags & kSoundDoppler) {
    // nextUpdateTime was set to the last tick plus the interval, so this recovers the time of the
    // last tick.
    uint32_t lastTick = m->nextUpdateTime - m->updateInterval;
    uint32_t elapsed = world->worldTime - lastTick;
    // No time since the last tick: no measurable change of distance.
    factor = elapsed == 0 ? 1.0f
                          : (c.distancePlusOne - cand.distancePlusOne) /
                                    static_cast<float>(elapsed) * sound->dopplerAmount +
                                1.0f;
    factor = std::clamp(factor, 0.8f, 1.2f);
  }
  // Factors within 2 % of 1 play at the wave's own rate, so small jitters of distance do not
  // retune the buffer.
  bool deadBand = factor > 0.98f && factor < 1.02f;
  auto frequencyFor = [&](uint32_t rate) -> uint32_t {
    if (deadBand) return platform::kFrequencyOriginal;
    float f = static_cast<float>(rate) * factor;
    return static_cast<uint32_t>(std::clamp(f, 100.0f, 100000.0f));
  };
  if (c.dry->SetFrequency(frequencyFor(d->dryWave->sampleRate)) != platform::kAudioOk ||
      c.dry->SetVolume(dryVolume) != platform::kAudioOk ||
      c.dry->SetPan(pan) != platform::kAudioOk) {
    result = kErrGeneral;
  }
  // Stored for the next tick's doppler measurement.
  c.distancePlusOne = cand.distancePlusOne;

  if (c.wet != nullptr && d->wetWave != nullptr) {
    c.wet->SetFrequency(frequencyFor(d->wetWave->sampleRate));
    c.wet->SetPan(pan);
    int32_t wetVolume = _vxeVolumeToAttenuation(
        m->masterVolume * WetVolume(world, listener, sound, cand.volume, cand.distancePlusOne));
    int32_t delay = ReverbDelayFor(world, listener, sound);
    // When the region's reverb delay changes by more than the tolerance, a playing or scheduled
    // wet buffer is moved. The dry position is converted by the block ratio, the delay in bytes is
    // added at the wet byte rate divided by the factor, the total is wrapped by the dry length for
    // looping sounds and aligned.
    if (std::abs(delay - c.reverbDelay) > kReverbDelayTolerance &&
        !(sound->soundFlags & kSoundStreaming)) {
      c.reverbDelay = delay;
      if (IsPlaying(c.wet) || c.wetStartTime != kSoundNever) {
        // Moving the wet buffer is done one step quieter; the refresh bit has a later update
        // restore the full volume.
        c.wet->SetVolume(Lowered(wetVolume));
        sound->soundFlags |= kSoundVolumeRefresh;
        uint32_t dryPlay = 0;
        c.dry->GetCurrentPosition(&dryPlay, nullptr);
        uint32_t wetBlock = BlockOf(c.wet), dryBlock = BlockOf(c.dry);
        uint32_t wetRate = ByteRateOf(c.wet);
        float f = deadBand ? 1.0f : factor;
        uint64_t p =
            static_cast<uint64_t>(dryPlay) * wetBlock / dryBlock +
            static_cast<uint64_t>(std::max(0.0, delay * static_cast<double>(wetRate) / f * 0.001));
        if (sound->soundFlags & kSoundLooping) {
          uint64_t length = std::max<uint64_t>(
              1, static_cast<uint64_t>(d->dryWave->length * static_cast<double>(wetRate) * 0.001));
          p %= length;
        }
        p -= p % wetBlock;
        // A position beyond 32 bits, or one the buffer refuses, restarts the wet buffer at 0.
        if (p > UINT32_MAX ||
            c.wet->SetCurrentPosition(static_cast<uint32_t>(p)) != platform::kAudioOk) {
          c.wet->SetCurrentPosition(0);
        }
      } else {
        c.wet->SetVolume(wetVolume);
      }
    } else {
      c.wet->SetVolume(wetVolume);
    }
  }
  return result;
}

// Starts the sound of a channel just given a candidate. On an invalid sound or candidate, or with
// no free voice, the channel is freed without stopping anything, since nothing was played yet.
int32_t _vxeStartSoundChannel(World* world, const SoundListener* listener, uint32_t index) {
  SoundManager* m = world->soundManager;
  if (m == nullptr || index >= m->channelCount) return kErrGeneral;
  SoundChannel& c = m->channels[index];
  SoundInstance* sound = ChannelSound(world, c);
  if (sound == nullptr || c.candidate < 0 ||
      static_cast<uint32_t>(c.candidate) >= m->candidateCount) {
    _vxeFreeSoundChannel(world, index, false);
    return kErrGeneral;
  }
  const SoundCandidate cand = m->candidates[c.candidate];
  SoundDefinition* d = sound->definition;
  const uint32_t now = world->worldTime;
  const bool looping = (sound->soundFlags & kSoundLooping) != 0;
  const bool streamed = (sound->soundFlags & kSoundStreaming) != 0;

  // The first voice no busy channel plays.
  c.wetStartTime = kSoundNever;
  // Takes the first voice whose dry buffer no other busy channel holds.
  int32_t voice = -1;
  for (uint32_t v = 0; v < d->voiceCount && voice < 0; ++v) {
    bool busy = false;
    for (uint32_t i = 0; i < m->channelCount && !busy; ++i) {
      busy = i != index && m->channels[i].instance >= 0 && m->channels[i].dry == d->dryBuffers[v];
    }
    if (!busy) voice = static_cast<int32_t>(v);
  }
  if (voice < 0) {
    _vxeFreeSoundChannel(world, index, false);
    return 0;
  }
  c.dry = d->dryBuffers[voice];
  c.wet = d->wetBuffers[voice];
  c.distancePlusOne = cand.distancePlusOne;

  // Start time, volume, pan and rate.
  if (!(sound->soundFlags & (kSoundStarted | kSoundSync))) sound->startTime = now;
  int32_t volume = _vxeVolumeToAttenuation(m->masterVolume * std::min(cand.volume, 1.0f));
  int32_t pan = PanFor(sound, listener);
  // Without the doppler bit, dopplerAmount is a fixed rate factor; with it, playback starts at the
  // original rate and updates adjust it.
  auto frequencyFor = [&](uint32_t rate) -> uint32_t {
    if (sound->soundFlags & kSoundDoppler) return platform::kFrequencyOriginal;
    return static_cast<uint32_t>(std::max(0.0f, static_cast<float>(rate) * sound->dopplerAmount));
  };
  c.dry->SetFrequency(frequencyFor(d->dryWave->sampleRate));
  c.dry->SetPan(pan);

  // A late start plays from the matching offset.
  uint32_t elapsed = 0;
  bool late = false;
  uint32_t offset = 0;
  double rate = d->dryWave->sampleRate;
  // The rate used for the late offset is divided by a fixed rate factor when there is one.
  if (!(sound->soundFlags & kSoundDoppler) && sound->dopplerAmount > 0.0f)
    rate /= sound->dopplerAmount;
  if (sound->startTime < now) {
    elapsed = now - sound->startTime;
    // A looping sound's lateness wraps by the wave length in ms, so it seeks within one pass.
    if (looping && d->dryWave->length > 0 && elapsed >= d->dryWave->length)
      elapsed %= d->dryWave->length;
    offset = LateOffset(elapsed, rate, BlockOf(c.dry));
    // Past the end of the data, a sound that does not loop is already over; a looping one restarts
    // at 0.
    if (offset >= d->dryWave->dataSize) {
      if (!looping) {
        _vxeFreeSoundChannel(world, index, false);
        return 0;
      }
      offset = 0;
    } else {
      late = true;
    }
  }
  // A static buffer shorter than the offset starts at 0.
  if (!streamed && offset >= d->dryBufferSize) offset = 0;
  sound->soundFlags |= kSoundStarted;
  // A late start plays one step quieter; the refresh bit has the next update restore the full
  // volume.
  if (late) {
    sound->soundFlags |= kSoundVolumeRefresh;
    volume = Lowered(volume);
  }

  // The dry buffer.
  c.dry->SetVolume(volume);
  bool dryPlays = false;
  if (streamed) {
    if (StartStream(c.dry, d->dryWave, offset, looping, &c.dryStream)) {
      // A streaming buffer always plays looping as a ring that RefillStream keeps filling.
      dryPlays = PlayBuffer(c.dry, d->dryWave, true, true, 0);
    }
  } else {
    c.dry->SetCurrentPosition(offset);
    dryPlays = PlayBuffer(c.dry, d->dryWave, looping, false, offset);
  }

  // The wet buffer, after the region's reverb delay.
  bool wetPlays = false;
  if (c.wet != nullptr && d->wetWave != nullptr) {
    c.wet->SetFrequency(frequencyFor(d->wetWave->sampleRate));
    c.wet->SetPan(pan);
    int32_t wetVolume = _vxeVolumeToAttenuation(
        m->masterVolume * WetVolume(world, listener, sound, cand.volume, cand.distancePlusOne));
    if (sound->soundFlags & kSoundVolumeRefresh) wetVolume = Lowered(wetVolume);
    c.wet->SetVolume(wetVolume);
    int32_t delay = std::max(0, ReverbDelayFor(world, listener, sound));
    c.reverbDelay = delay;
    uint32_t remaining = static_cast<uint32_t>(delay);
    uint32_t wetOffset = 0;
    // Lateness first uses up the reverb delay: 50 ms late with a 120 ms delay leaves 70 ms; 150 ms
    // late seeks the wet wave 30 ms in.
    if (late) {
      if (elapsed >= remaining) {
        double wetRate = d->wetWave->sampleRate;
        if (!(sound->soundFlags & kSoundDoppler) && sound->dopplerAmount > 0.0f)
          wetRate /= sound->dopplerAmount;
        wetOffset = LateOffset(elapsed - remaining, wetRate, BlockOf(c.wet));
        if (wetOffset >= d->wetWave->dataSize || (!streamed && wetOffset >= d->wetBufferSize))
          wetOffset = 0;
        remaining = 0;
      } else {
        remaining -= elapsed;
      }
    }
    bool ready = true;
    if (streamed) {
      ready = StartStream(c.wet, d->wetWave, wetOffset, looping, &c.wetStream);
    } else {
      c.wet->SetCurrentPosition(wetOffset);
    }
    if (ready) {
      // Delays above the threshold are scheduled and started by UpdateWorldSounds when due; the
      // scheduled start counts as playing, so the channel is kept.
      if (remaining > static_cast<uint32_t>(kWetDelayThreshold)) {
        c.wetStartTime = now + remaining;
        wetPlays = true;
      } else {
        wetPlays = PlayBuffer(c.wet, d->wetWave, looping || streamed, streamed, wetOffset);
      }
    }
  }

  // A channel that plays nothing is given up.
  if (!dryPlays && !wetPlays) _vxeFreeSoundChannel(world, index, true);
  return 0;
}

// Expires temporary sounds past their destroy time. At most temporariesPerTick entries are
// examined per call, resuming at the cursor on the next tick; sounds still fading are left for a
// later tick.
int32_t _vxeExpireTemporarySounds(World* world) {
  SoundManager* m = world->soundManager;
  if (m == nullptr) return kErrGeneral;
  const uint32_t now = world->worldTime;
  uint32_t i = m->temporaryCursor < m->temporaryCount ? m->temporaryCursor : 0;
  for (uint32_t examined = 0; examined < m->temporariesPerTick && i < m->temporaryCount;
       ++examined) {
    SoundInstance* sound = m->temporaries[i];
    if (sound->destroyTime <= now && !(sound->soundFlags & kSoundFading)) {
      if (sound->channel >= 0)
        _vxeFreeSoundChannel(world, static_cast<uint32_t>(sound->channel), true);
      // The entry is swap-removed here and the temporary bit cleared before the sound is deleted.
      sound->soundFlags &= ~kSoundTemporary;
      m->temporaries[i] = m->temporaries[m->temporaryCount - 1];
      m->temporaryCount--;
      DeleteSound(world, sound);
      // The entry moved here is examined next.
    } else {
      ++i;
    }
  }
  // The cursor wraps to 0 after the end so the next tick starts over.
  m->temporaryCursor = i >= m->temporaryCount ? 0 : i;
  return 0;
}

// One update: fade, carry, collect, reconcile, start, then expire on a tick. Returns kErrGeneral
// only when the engine is not started; no world or no manager is 0.
int32_t UpdateWorldSounds(World* world, int32_t listenerCount, SoundListener** listeners) {
  if (VXE_NOT_STARTED()) return kErrGeneral;
  if (world == nullptr || world->soundManager == nullptr) return 0;
  SoundManager* m = world->soundManager;
  const uint32_t now = world->worldTime;

  // Fade the master volume.
  if (m->fadeMode == 1) {
    // Fading out follows the curve down to 1e-5 of the target; the mode stays 1 after the
    // duration, so the volume stays there.
    m->masterVolume = _vxeFadeCurve(now - m->fadeStart, m->fadeDuration) * m->fadeTarget;
  } else if (m->fadeMode == 2) {
    uint32_t elapsed = now - m->fadeStart;
    if (elapsed < m->fadeDuration) {
      // Fading in runs the curve backwards and, once the duration is over, sets the target and
      // ends the fade.
      m->masterVolume = _vxeFadeCurve(m->fadeDuration - elapsed, m->fadeDuration) * m->fadeTarget;
    } else {
      m->masterVolume = m->fadeTarget;
      m->fadeMode = 0;
    }
  }
  // What this update measures against: a master volume change, the
  // cutoff and whether the tick is due.
  const bool masterChanged = m->masterVolume != m->previousMasterVolume;
  m->previousMasterVolume = m->masterVolume;
  // The minimum volume is compared before master scaling: minimum 0.0001 with master 0.5 gives a
  // cutoff of 0.0002. With master 0 the cutoff is 1, which no volume above 1 gets past.
  const float cutoff = m->masterVolume == 0.0f ? 1.0f : m->minimumVolume / m->masterVolume;
  // The tick is due once the world time reaches nextUpdateTime; doppler updates, the update bit
  // and expiry only act on ticks.
  const bool tick = now >= m->nextUpdateTime;
  const SoundListener* first = listenerCount > 0 && listeners != nullptr ? listeners[0] : nullptr;

  // Carry over the playing channels (once: they are measured from the
  // first listener).
  m->candidateCount = 0;
  // Playing channels are carried with kCarriedKey so they stay ahead of new sounds and keep their
  // buffers. Interrupt-mode sounds, the first listener's own sounds and expired sounds are not
  // carried and must compete anew or lose their channel.
  m->buffersInUse = 0;
  for (uint32_t i = 0; i < m->channelCount; ++i) {
    SoundChannel& c = m->channels[i];
    c.candidate = -1;
    if (c.instance < 0) continue;
    SoundInstance* sound = ChannelSound(world, c);
    if (sound == nullptr || ChannelFinished(c)) {
      // A channel whose sound is gone is stopped; a finished one has already stopped.
      _vxeFreeSoundChannel(world, i, sound == nullptr);
      continue;
    }
    if ((sound->soundFlags & kSoundInterrupt) || IsOwnSound(sound, first) ||
        now >= sound->destroyTime)
      continue;
    uint32_t cost = CostOf(sound);
    // Once the carried channels fill the budget, further ones are not carried and later fade out.
    if (m->buffersInUse + cost > m->channelCount) continue;
    float d = DistanceTo(sound, first);
    float volume = sound->baseVolume;
    if ((sound->soundFlags & kSoundVolumeDampening) && first != nullptr) {
      float inv = 1.0f / (d + 1.0f);
      volume = sound->baseVolume * first->gain * inv * inv;
    }
    m->candidates[m->candidateCount] =
        SoundCandidate{sound, kCarriedKey, volume, d + 1.0f, 1.0f / (d + 1.0f)};
    c.candidate = static_cast<int32_t>(m->candidateCount);
    m->candidateCount++;
    m->buffersInUse += cost;
  }

  for (int32_t l = 0; l < listenerCount && listeners != nullptr; ++l) {
    const SoundListener* listener = listeners[l];
    if (listener == nullptr) continue;
    // Immediate sounds.
    for (uint32_t i = 0; i < m->immediateCount; ++i) {
      SoundInstance* sound = m->immediates[i];
      if (now >= sound->destroyTime) continue;
      if (!(sound->soundFlags & kSoundStarted) && now >= sound->endTime) continue;
      if (IsOwnSound(sound, listener) || !(sound->baseVolume > cutoff)) continue;
      float key = KeyFor(m->priorityMode, sound->baseVolume, 1.0f, sound->startTime, now);
      // Immediate sounds have no distance, so in nearest mode they rank as if at distance 0.
      if (m->priorityMode == kSoundPriorityNearest) key = 1.0f;
      _vxeInsertSoundCandidate(m, sound, key, sound->baseVolume, 1.0f, 1.0f);
    }
    // Positional sounds of the listener's region and the regions near it.
    Region* home = GetRegion(world, listener->location.regionIndex);
    if (home == nullptr) continue;
    const CollisionInfo* collision = ObjectTypeOf(home->collision) == kCollisionInfo
                                         ? static_cast<const CollisionInfo*>(home->collision)
                                         : nullptr;
    int32_t nearby = collision != nullptr ? collision->proximalRegionCount : 0;
    // r = -1 is the listener's own region; then its proximal regions, stopping at the first in-use
    // entry farther than hearingRange, so later entries are not examined.
    for (int32_t r = -1; r < nearby; ++r) {
      Region* region = home;
      if (r >= 0) {
        const ProximalRegionEntry& entry = collision->proximalRegions[r];
        if (!entry.inUse) continue;
        if (entry.distance > listener->hearingRange) break;
        region = GetRegion(world, entry.region);
        if (region == nullptr) continue;
      }
      int32_t kind = ObjectTypeOf(region->dynamic);
      if (kind != kRegionDynamicInfo && kind != kRegionDynamicInfoActive) continue;
      const auto* dynamic = static_cast<const RegionDynamicInfo*>(region->dynamic);
      for (int32_t s = 0; s < dynamic->soundCount && dynamic->sounds != nullptr; ++s) {
        SoundInstance* sound = dynamic->sounds[s];
        // Only sounds between their start and destroy times are heard.
        if (!(sound->startTime <= now && now < sound->destroyTime)) continue;
        if (!(sound->soundFlags & kSoundStarted) && now >= sound->endTime) continue;
        if (IsOwnSound(sound, listener)) continue;
        float d = DistanceTo(sound, listener);
        // The hearing range is compared with distance + 1, matching the dampening divisor.
        if (d + 1.0f > listener->hearingRange) continue;
        float inv = 1.0f / (d + 1.0f);
        float volume = sound->baseVolume;
        // Inverse-square dampening scaled by the listener's gain: base 0.8 at distance 3 gives
        // 0.8/16 = 0.05.
        if (sound->soundFlags & kSoundVolumeDampening)
          volume = listener->gain * sound->baseVolume * inv * inv;
        if (!(volume > cutoff)) continue;
        float key = KeyFor(m->priorityMode, volume, inv, sound->startTime, now);
        _vxeInsertSoundCandidate(m, sound, key, volume, d + 1.0f, inv);
      }
    }
  }

  // Reconcile the busy channels with the candidates.
  for (uint32_t i = 0; i < m->channelCount; ++i) {
    SoundChannel& c = m->channels[i];
    if (c.instance < 0) continue;
    SoundInstance* sound = ChannelSound(world, c);
    if (sound == nullptr) {
      _vxeFreeSoundChannel(world, i, true);
      continue;
    }
    c.candidate = -1;
    for (uint32_t k = 0; k < m->candidateCount; ++k) {
      if (m->candidates[k].sound == sound) {
        c.candidate = static_cast<int32_t>(k);
        break;
      }
    }
    if (c.candidate >= 0) {
      const SoundCandidate& cand = m->candidates[c.candidate];
      // On a tick, sounds with the update bit get the full update; otherwise only the volumes are
      // re-applied, when the sound asks for a refresh or the master volume changed.
      if (tick && (sound->soundFlags & kSoundUpdate)) {
        _vxeUpdateSoundChannel(world, first, i);
      } else if ((sound->soundFlags & kSoundVolumeRefresh) || masterChanged) {
        c.dry->SetVolume(_vxeVolumeToAttenuation(m->masterVolume * std::min(cand.volume, 1.0f)));
        if (c.wet != nullptr) {
          c.wet->SetVolume(_vxeVolumeToAttenuation(
              m->masterVolume * WetVolume(world, first, sound, cand.volume, cand.distancePlusOne)));
        }
      }
      // A channel that is a candidate again is no longer fading, and any pending refresh has been
      // applied.
      sound->soundFlags &= ~(kSoundVolumeRefresh | kSoundFading);
      // A scheduled wet start that is now due plays from the position set when the channel
      // started.
      if (c.wet != nullptr && c.wetStartTime != kSoundNever && now >= c.wetStartTime) {
        bool streamed = (sound->soundFlags & kSoundStreaming) != 0;
        bool loop = streamed || (sound->soundFlags & kSoundLooping);
        uint32_t at = 0;
        c.wet->GetCurrentPosition(&at, nullptr);
        PlayBuffer(c.wet, sound->definition->wetWave, loop, streamed, at);
        c.wetStartTime = kSoundNever;
      }
    } else {
      // A channel that lost its candidate gets one update quieter, a step lower, still counting
      // its buffers; if it is still not chosen on the next update, or there is no room, it is
      // freed.
      uint32_t cost = c.wet != nullptr ? 2 : 1;
      if ((sound->soundFlags & kSoundFading) || m->buffersInUse + cost > m->channelCount) {
        _vxeFreeSoundChannel(world, i, true);
      } else {
        int32_t volume = platform::kVolumeSilent;
        if (c.dry->GetVolume(&volume) != platform::kAudioOk) volume = platform::kVolumeSilent;
        c.dry->SetVolume(Lowered(volume));
        if (c.wet != nullptr && c.wetStartTime == kSoundNever) {
          if (c.wet->GetVolume(&volume) != platform::kAudioOk) volume = platform::kVolumeSilent;
          c.wet->SetVolume(Lowered(volume));
        }
        sound->soundFlags |= kSoundFading;
        m->buffersInUse += cost;
      }
    }
  }

  // New candidates take the first free channels.
  for (uint32_t k = 0; k < m->candidateCount; ++k) {
    SoundInstance* sound = m->candidates[k].sound;
    if (sound->channel >= 0) continue;
    for (uint32_t i = 0; i < m->channelCount; ++i) {
      SoundChannel& c = m->channels[i];
      if (c.instance >= 0) continue;
      ClearChannel(&c);
      c.instance = sound->header.listIndex;
      c.candidate = static_cast<int32_t>(k);
      sound->channel = static_cast<int32_t>(i);
      _vxeStartSoundChannel(world, first, i);
      break;
    }
  }

  // On the tick, temporary sounds expire.
  if (tick) {
    _vxeExpireTemporarySounds(world);
    m->nextUpdateTime = now + m->updateInterval;
  }
  return 0;
}

// Refills both streams of every busy channel; channels with no open stream are skipped by
// RefillStream. Any failure makes the result kErrGeneral, but every channel is still processed.
int32_t UpdateStreamingSounds(World* world) {
  if (world == nullptr || world->soundManager == nullptr) return 0;
  SoundManager* m = world->soundManager;
  int32_t result = 0;
  for (uint32_t i = 0; i < m->channelCount; ++i) {
    SoundChannel& c = m->channels[i];
    if (c.instance < 0) continue;
    SoundInstance* sound = ChannelSound(world, c);
    if (sound == nullptr) continue;
    const SoundDefinition* d = sound->definition;
    if (RefillStream(c.dry, &c.dryStream, d->dryBufferSize) != 0) result = kErrGeneral;
    if (RefillStream(c.wet, &c.wetStream, d->wetBufferSize) != 0) result = kErrGeneral;
  }
  return result;
}

// Starts a fade of the master volume; fadeIn selects mode 2, otherwise mode 1. A fade already
// running jumps to its target first, so the target is the volume the new fade works from. A
// duration of 0 is refused.
int32_t StartSoundFade(World* world, int32_t fadeIn, uint32_t duration) {
  if (world == nullptr || world->soundManager == nullptr || duration == 0) return kErrGeneral;
  SoundManager* m = world->soundManager;
  if (m->fadeMode != 0) {
    m->masterVolume = m->fadeTarget;
  } else {
    m->fadeTarget = m->masterVolume;
  }
  m->fadeStart = world->worldTime;
  m->fadeDuration = duration;
  m->fadeMode = fadeIn ? 2 : 1;
  return 0;
}

// Ends any fade with the master volume at the fade's target.
int32_t StopSoundFade(World* world) {
  if (world == nullptr || world->soundManager == nullptr) return kErrGeneral;
  SoundManager* m = world->soundManager;
  if (m->fadeMode != 0) m->masterVolume = m->fadeTarget;
  m->fadeMode = 0;
  return 0;
}

namespace {
// Null for a null world, so every accessor below reports no manager instead of dereferencing.
SoundManager* ManagerOf(World* world) { return world != nullptr ? world->soundManager : nullptr; }
}  // namespace

// During a fade this reports the target, not the volume being heard.
float GetSoundMasterVolume(World* world) {
  SoundManager* m = ManagerOf(world);
  if (m == nullptr) return 0.0f;
  return m->fadeMode != 0 ? m->fadeTarget : m->masterVolume;
}

// Accepts 0 to 1 (NaN fails both tests); during a fade it changes the target, which the fade then
// moves toward.
int32_t SetSoundMasterVolume(World* world, float volume) {
  SoundManager* m = ManagerOf(world);
  if (m == nullptr || !(volume >= 0.0f && volume <= 1.0f)) return kErrGeneral;
  if (m->fadeMode != 0) {
    m->fadeTarget = volume;
  } else {
    m->masterVolume = volume;
  }
  return 0;
}

// 0 when there is no manager.
float GetSoundMinimumVolume(World* world) {
  return record_fields::Get(ManagerOf(world), &SoundManager::minimumVolume, 0.0f);
}

int32_t SetSoundMinimumVolume(World* world, float volume) {
  return record_fields::Set(ManagerOf(world), &SoundManager::minimumVolume, volume);
}

uint32_t GetSoundUpdateInterval(World* world) {
  return record_fields::Get(ManagerOf(world), &SoundManager::updateInterval, 0);
}

int32_t SetSoundUpdateInterval(World* world, uint32_t interval) {
  return record_fields::Set(ManagerOf(world), &SoundManager::updateInterval, interval);
}

uint32_t GetSoundTemporaryCheckCount(World* world) {
  return record_fields::Get(ManagerOf(world), &SoundManager::temporariesPerTick, 0);
}

int32_t SetSoundTemporaryCheckCount(World* world, uint32_t count) {
  return record_fields::Set(ManagerOf(world), &SoundManager::temporariesPerTick, count);
}

// Without a manager this reports the loudest mode, the mode a new manager starts with.
int32_t GetSoundPriorityMode(World* world) {
  SoundManager* m = ManagerOf(world);
  return m != nullptr ? m->priorityMode : kSoundPriorityLoudest;
}

// Accepts the modes from kSoundPriorityNearest to kSoundPriorityOldest inclusive, relying on their
// order.
int32_t SetSoundPriorityMode(World* world, int32_t mode) {
  SoundManager* m = ManagerOf(world);
  if (m == nullptr || mode < kSoundPriorityNearest || mode > kSoundPriorityOldest)
    return kErrGeneral;
  m->priorityMode = mode;
  return 0;
}

// 0 when there is no manager, as for the temporary count below.
uint32_t GetSoundChannelCount(World* world) {
  return record_fields::Get(ManagerOf(world), &SoundManager::channelCount, 0);
}

uint32_t GetSoundTemporaryCount(World* world) {
  return record_fields::Get(ManagerOf(world), &SoundManager::temporaryCount, 0);
}

}  // namespace vxe
