// World files from untrusted bytes: the ASCII and the binary scanner with the
// parser behind them, through LoadWorld.
//
// The input is split at each "\0\xFF\0\xFF" into up to four files, packed as
// the members a.wld, b.wld, c.wld and d.wld of a resource archive; a.wld is
// loaded, and INCLUDE statements reach the others (only ever inside the
// archive, never on disk). Seeds: tests/fuzz/make_world_seeds.py.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/math_tables.h"
#include "engine/core/world.h"
#include "engine/worldfile/archive.h"
#include "engine/worldfile/world_loader.h"
#include "platform/message_box.h"
#include "tests/fuzz/fuzz_scratch.h"

using namespace vxe;

namespace {

constexpr char kSeparator[] = "\0\xFF\0\xFF";
constexpr size_t kSeparatorSize = 4;

void PutInt32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutName(std::vector<uint8_t>& out, const char* name) {
  size_t length = std::strlen(name);
  for (size_t i = 0; i < 13; ++i) out.push_back(i < length ? static_cast<uint8_t>(name[i]) : 0);
}

// An archive of the members in name order, as the archive layout wants.
std::vector<uint8_t> Pack(const std::vector<std::vector<uint8_t>>& members) {
  static const char* const kNames[] = {"a.wld", "b.wld", "c.wld", "d.wld"};
  std::vector<uint8_t> out;
  const uint32_t n = static_cast<uint32_t>(members.size()) + 1;
  uint32_t offset = 4 + 17 * n;
  PutInt32(out, n);
  for (size_t i = 0; i < members.size(); ++i) {
    PutInt32(out, offset);
    PutName(out, kNames[i]);
    offset += static_cast<uint32_t>(members[i].size());
  }
  PutInt32(out, offset);
  PutName(out, "");
  for (const auto& m : members) out.insert(out.end(), m.begin(), m.end());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Region walls, obstacles and track frames compute planes and rotations
  // through the math tables, as after engine start.
  if (_vxeInitMathTables() != 1) __builtin_trap();
  // Bytes between USERDATA and its data are echoed to standard output.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) return 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::ScratchPath scratch(".vxe");

  std::vector<std::vector<uint8_t>> members;
  size_t start = 0;
  while (members.size() < 3) {
    const uint8_t* hit =
        std::search(data + start, data + size, kSeparator, kSeparator + kSeparatorSize,
                    [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); });
    if (hit == data + size) break;
    size_t at = static_cast<size_t>(hit - data);
    members.emplace_back(data + start, data + at);
    start = at + kSeparatorSize;
  }
  members.emplace_back(data + start, data + size);

  std::vector<uint8_t> packed = Pack(members);
  ResourceArchive* archive = OpenArchive(scratch.Write(packed.data(), packed.size()), 20);
  if (archive == nullptr) __builtin_trap();  // our own packing must always open
  World* world = CreateWorld(nullptr, 0, nullptr);
  if (world != nullptr) {
    LoadWorld("a.wld", world, archive);
    DestroyWorld(world);
  }
  CloseArchive(archive);
  // The headless message-box recorder keeps every box; drop them.
  platform::TakeRecordedMessageBoxes();
  return 0;
}
