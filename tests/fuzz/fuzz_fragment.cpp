// Fragment world files from untrusted bytes, read by the reader thread and
// the fragment handlers through LoadFragmentWorld. The first byte of an input
// picks the source (odd: a resource archive member, even: a disk file); the
// rest is the file. Beside it in the archive lie a small bitmap "a.bmp" and a
// small wave "s.wav", for the bitmap and wave fragments.
// Seeds: tests/fuzz/make_fragment_seeds.py.
#include <cstdio>
#include <iterator>
#include <utility>
#include <vector>

#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/scene/archive.h"
#include "engine/worldfile/fragment.h"
#include "tests/fuzz/fuzz_scratch.h"

using namespace vxe;

namespace {

void PutInt32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A 4 x 4 8-bit bitmap, so that the seeds' 2D sprites have frames.
std::vector<uint8_t> TinyBitmap() {
  std::vector<uint8_t> out = {'B', 'M'};
  const uint32_t pixels = 14 + 40 + 256 * 4;
  PutInt32(out, pixels + 16);
  PutInt32(out, 0);
  PutInt32(out, pixels);
  PutInt32(out, 40);
  PutInt32(out, 4);
  PutInt32(out, 4);
  PutInt32(out, 1 | (8u << 16));  // planes, bits per pixel
  for (int i = 0; i < 6; ++i) PutInt32(out, 0);
  for (uint32_t i = 0; i < 256; ++i) PutInt32(out, i * 0x010101u);
  for (uint8_t i = 0; i < 16; ++i) out.push_back(i);
  return out;
}

// A RIFF wave of 32 samples, 8-bit mono at 11,025 Hz, so that the seeds'
// wave fragments load.
std::vector<uint8_t> TinyWave() {
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
  PutInt32(out, 4 + 8 + 16 + 8 + 32);
  for (char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}) out.push_back(static_cast<uint8_t>(c));
  PutInt32(out, 16);
  PutInt32(out, 1 | (1u << 16));  // PCM, mono
  PutInt32(out, 11025);
  PutInt32(out, 11025);
  PutInt32(out, 1 | (8u << 16));  // block align, bits per sample
  for (char c : {'d', 'a', 't', 'a'}) out.push_back(static_cast<uint8_t>(c));
  PutInt32(out, 32);
  for (int i = 0; i < 32; ++i) out.push_back(static_cast<uint8_t>(128 + (i % 8) * 8));
  return out;
}

// An archive of the members "a.bmp", "s.wav" and "w.frg" (the input), in the
// name order that member look-up relies on.
std::vector<uint8_t> Pack(const uint8_t* data, size_t size) {
  static const std::vector<uint8_t> bitmap = TinyBitmap();
  static const std::vector<uint8_t> wave = TinyWave();
  const std::vector<uint8_t> input(data, data + size);
  const std::pair<const char*, const std::vector<uint8_t>*> members[] = {
      {"a.bmp", &bitmap}, {"s.wav", &wave}, {"w.frg", &input}};
  std::vector<uint8_t> out;
  const uint32_t count = static_cast<uint32_t>(std::size(members)) + 1;
  uint32_t offset = 4 + 17 * count;
  PutInt32(out, count);
  for (const auto& m : members) {
    PutInt32(out, offset);
    char name[13] = {};
    std::snprintf(name, sizeof name, "%s", m.first);
    out.insert(out.end(), name, name + 13);
    offset += static_cast<uint32_t>(m.second->size());
  }
  PutInt32(out, offset);
  out.insert(out.end(), 13, 0);
  for (const auto& m : members) out.insert(out.end(), m.second->begin(), m.second->end());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Worlds are made after the engine's start; region polygons and edge
  // polygons compute their planes through its math tables.
  if (vxeInit() != 1) __builtin_trap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::ScratchPath scratch(".frg");
  // Sound channels, so that sound definitions and instances are made.
  World* world = CreateWorld(nullptr, 4, nullptr);
  if (world == nullptr) return 0;
  if (size == 0) {
    DestroyWorld(world);
    return 0;
  }
  const bool fromArchive = (data[0] & 1) != 0;
  ++data;
  --size;
  if (fromArchive) {
    std::vector<uint8_t> packed = Pack(data, size);
    ResourceArchive* archive = OpenArchive(scratch.Write(packed.data(), packed.size()), 20);
    if (archive == nullptr) __builtin_trap();  // our own packing must always open
    LoadFragmentWorld("w.frg", world, archive);
    CloseArchive(archive);
  } else {
    LoadFragmentWorld(scratch.Write(data, size), world, nullptr);
  }
  DestroyWorld(world);
  return 0;
}
