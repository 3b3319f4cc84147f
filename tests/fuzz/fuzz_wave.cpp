// Wave files from untrusted bytes: the engine's header, sample and stream
// reads from a plain file and from an archive member, and the client's
// in-memory wave parser. Whatever a reader accepts must lie inside the input.
#include <algorithm>
#include <vector>

#include "client/sound.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/scene/archive.h"
#include "engine/scene/wave.h"
#include "tests/fuzz/fuzz_scratch.h"

using namespace vxe;

namespace {

// Appends v as four bytes, low byte first: 38 becomes 26 00 00 00.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Traps unless every read the wave header promises stays inside the file; deletes the wave in
// every case, so the shared world does not grow from one input to the next.
void Exercise(World* world, WaveDefinition* wave, size_t fileSize, size_t memberStart) {
  if (wave == nullptr) __builtin_trap();
  platform::WaveFormat format{};
  uint32_t dataSize = 0;
  if (_vxeReadWaveHeader(wave, &format, &dataSize) == 0) {
    // The sum is taken in 64 bits so that a huge dataSize cannot wrap past the check.
    if (dataSize == 0 ||
        wave->dataOffset + static_cast<uint64_t>(dataSize) + memberStart > fileSize) {
      __builtin_trap();
    }
    static std::vector<uint8_t> buffer(4096);
    // Only the first 64 KiB are read, in 4096-byte pieces with a short last piece: a dataSize of
    // 5000 reads 4096 bytes at 0, then 904 at 4096.
    uint32_t limit = std::min<uint32_t>(dataSize, 1 << 16);
    for (uint32_t at = 0; at < limit; at += 4096) {
      uint32_t n = std::min<uint32_t>(4096, dataSize - at);
      if (_vxeReadWaveAt(wave, at, n, buffer.data()) != 0) __builtin_trap();
      fuzz::Touch(buffer.data(), n);
    }
    // A read that starts exactly at the end of the data must be refused.
    if (_vxeReadWaveAt(wave, dataSize, 1, buffer.data()) == 0) __builtin_trap();
    if (_vxeOpenWave(wave) == 0) {
      for (int32_t state : {kWaveStreamLoop, kWaveStreamOnce}) {
        // Starting one byte before the end makes each 700-byte stream read cross the end, in both
        // loop and once modes.
        uint32_t position = dataSize - 1;
        for (int i = 0; i < 3; ++i) {
          if (_vxeReadWaveStream(wave, &position, 700, buffer.data(), &state) != 0)
            __builtin_trap();
          if (position > dataSize) __builtin_trap();
        }
      }
      _vxeCloseWave(wave);
    }
  }
  if (DeleteWave(world, wave) != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Worlds are made after the engine's start.
  if (vxeInit() != 1) __builtin_trap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::ScratchPath waveFile(".wav");
  static fuzz::ScratchPath archiveFile(".vxe");
  // Made once per process with no sound channels; each input's waves are deleted in Exercise.
  static World* world = CreateWorld(nullptr, 0, nullptr);

  Exercise(world, DefineWave(world, nullptr, waveFile.Write(data, size), nullptr), size, 0);

  platform::WaveFormat format{};
  const uint8_t* samples = nullptr;
  uint32_t count = 0;
  // Sizes above 32 bits are skipped so that the cast cannot truncate.
  if (size <= 0xFFFFFFFFu &&
      client::ParseWaveData(data, static_cast<uint32_t>(size), &format, &samples, &count) == 1) {
    if (samples < data || samples + count > data + size) __builtin_trap();
    fuzz::Touch(samples, count);
  }

  // The same bytes as the one member of an archive.
  if (size > 0x7FFFFFFF - 64) return 0;
  std::vector<uint8_t> archive;
  // A 4-byte count plus two 17-byte directory entries (offset and 13-byte name); the second entry
  // only marks where the member ends.
  const uint32_t start = 4 + 2 * 17;
  Put32(archive, 2);
  Put32(archive, start);
  const char member[13] = "x.wav";
  archive.insert(archive.end(), member, member + 13);
  Put32(archive, static_cast<uint32_t>(start + size));
  archive.insert(archive.end(), 13, 0);
  archive.insert(archive.end(), data, data + size);
  ResourceArchive* a = OpenArchive(archiveFile.Write(archive.data(), archive.size()), 2);
  if (a == nullptr) __builtin_trap();
  // Exercise traps on null, so the upper-case name must still find the member "x.wav".
  WaveDefinition* fromArchive = DefineWave(world, nullptr, "X.WAV", a);
  CloseArchive(a);  // the wave keeps it alive
  Exercise(world, fromArchive, size, 0);
  return 0;
}
