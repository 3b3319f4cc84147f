// Wave definitions (kind 29): a RIFF WAVE file, in a resource archive or on
// disk, that holds the samples of a sound. Nothing is read at definition; the
// sound definitions read the header and the samples, and the sound manager
// streams long sounds from it while they play.
#pragma once

#include <cstdint>

#include "engine/core/object.h"
#include "platform/audio.h"

namespace vxe {

struct World;
struct ResourceArchive;

struct WaveDefinition {
  ObjectHeader header;       // count = sound definitions using the wave
  ResourceArchive* archive;  // retained while the wave lives, or null for a plain file
  char* fileName;            // owned: the member name or the path
  uint32_t sampleRate;       // 0 until the header was read
  uint32_t length;           // ms, at least 1 once read
  uint32_t formatTag;        // 1 (PCM) until read
  uint32_t bitsPerSample;    // 8 until read
  uint32_t openCount;
  void* openHandle;     // ArchiveEntry or platform::PlainFile while open
  uint32_t dataOffset;  // first sample byte in the member or file
  uint32_t dataSize;    // bytes of the "data" chunk
};

// Stream states of _vxeReadWaveStream.
constexpr int32_t kWaveStreamLoop = -2;  // the data repeats for ever
constexpr int32_t kWaveStreamOnce = -1;  // the data plays to its end once
// 0 or more: silence bytes written since the end.

// The wave of that tag: an existing kind-29 object of the tag is returned as
// it is; otherwise a new one is listed and entered. The archive (or null for
// a plain file) is kept alive while the wave lives. Null when the tag names
// another kind or anything fails.
WaveDefinition* DefineWave(World* world, const char* tag, const char* fileName,
                           ResourceArchive* archive);
// kErrGeneral while a sound definition uses the wave; else the list removal's
// result, with the wave gone.
int32_t DeleteWave(World* world, WaveDefinition* wave);
// 0 for a wave, else kErrGeneral.
int32_t IsWaveDefinition(const void* object);

// Reads the header: the format into *format, the data size into *dataSize,
// the data offset into the wave; the first success also fills the wave's
// rate, length, format tag and bits. 0, or kErrGeneral when the source cannot be
// opened or its chunks are missing or malformed.
int32_t _vxeReadWaveHeader(WaveDefinition* wave, platform::WaveFormat* format, uint32_t* dataSize);
// Reads `count` sample bytes from `offset` into the data; 0 when all were
// read, else kErrGeneral (also for bytes beyond the data chunk).
int32_t _vxeReadWaveAt(WaveDefinition* wave, uint32_t offset, uint32_t count, void* buffer);
// Counts one open; the first opens the member or file (kErrGeneral when it cannot).
int32_t _vxeOpenWave(WaveDefinition* wave);
// Counts one open off; the last closes the member or file. 0.
int32_t _vxeCloseWave(WaveDefinition* wave);
// Fills `count` bytes for a streaming buffer from *position on (the wave must
// be open and its header read), looping or padding with silence by *state;
// see kWaveStreamLoop. 0 or kErrGeneral.
int32_t _vxeReadWaveStream(WaveDefinition* wave, uint32_t* position, uint32_t count, void* buffer,
                           int32_t* state);

// Registers the kind operations (object.h); called by vxeInit.
void _vxeRegisterWaveKind();

}  // namespace vxe
