// Fragment world files from untrusted bytes, read by the reader thread and
// the fragment handlers through LoadFragmentWorld. The first byte of an input
// picks the source (odd: a resource archive member, even: a disk file); the
// rest is the file.
// Seeds: tests/fuzz/make_fragment_seeds.py.
#include <cstdio>
#include <vector>

#include "engine/core/math_tables.h"
#include "engine/core/world.h"
#include "engine/worldfile/archive.h"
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

// An archive of the members "w.frg" (the input) and "a.bmp".
std::vector<uint8_t> Pack(const uint8_t* data, size_t size) {
  static const std::vector<uint8_t> bitmap = TinyBitmap();
  std::vector<uint8_t> out;
  const uint32_t start = 4 + 17 * 3;
  PutInt32(out, 3);
  PutInt32(out, start);
  const char frg[13] = "w.frg";
  out.insert(out.end(), frg, frg + 13);
  PutInt32(out, static_cast<uint32_t>(start + size));
  const char bmp[13] = "a.bmp";
  out.insert(out.end(), bmp, bmp + 13);
  PutInt32(out, static_cast<uint32_t>(start + size + bitmap.size()));
  out.insert(out.end(), 13, 0);
  out.insert(out.end(), data, data + size);
  out.insert(out.end(), bitmap.begin(), bitmap.end());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Region polygons and edge polygons compute their planes through the math
  // tables, as after engine start.
  if (_vxeInitMathTables() != 1) __builtin_trap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::ScratchPath scratch(".frg");
  World* world = CreateWorld(nullptr, 0, nullptr);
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
