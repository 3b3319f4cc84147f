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
#include "tests/fuzz/fuzz_actor_data.h"
#include "tests/fuzz/fuzz_scratch.h"

using namespace vxe;

namespace {

void PutInt32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// An archive of one member "w.frg".
std::vector<uint8_t> Pack(const uint8_t* data, size_t size) {
  std::vector<uint8_t> out;
  PutInt32(out, 2);
  PutInt32(out, 4 + 17 * 2);
  const char name[13] = "w.frg";
  out.insert(out.end(), name, name + 13);
  PutInt32(out, static_cast<uint32_t>(4 + 17 * 2 + size));
  out.insert(out.end(), 13, 0);
  out.insert(out.end(), data, data + size);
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
  fuzz::FreeActorUserData(world);
  DestroyWorld(world);
  return 0;
}
