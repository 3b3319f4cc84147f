// World files from untrusted bytes: the ASCII and the binary scanner with the
// parser behind them, through LoadWorld.
//
// The input is split at each "\0\xFF\0\xFF" into up to four files, packed as
// the members a.wld, b.wld, c.wld and d.wld of a resource archive beside a
// small bitmap "tex.bmp" and a small wave "snd.wav" (so that FRAME, DRYWAVE
// and WETWAVE statements, and textured walls, get past their files); a.wld is
// loaded into a world with sound channels, and INCLUDE statements reach the
// others (only ever inside the archive, never on disk). Seeds:
// tests/fuzz/make_world_seeds.py and tests/fuzz/corpus/fuzz_world/.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/math_tables.h"
#include "engine/core/world.h"
#include "engine/scene/archive.h"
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

void PutInt16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

// An 8 x 8 bitmap of 256 colours.
std::vector<uint8_t> Bitmap() {
  std::vector<uint8_t> out = {'B', 'M'};
  const uint32_t offset = 14 + 40 + 1024;
  PutInt32(out, offset + 64);
  PutInt32(out, 0);
  PutInt32(out, offset);
  for (uint32_t v : {40u, 8u, 8u}) PutInt32(out, v);
  PutInt16(out, 1);
  PutInt16(out, 8);
  for (int i = 0; i < 6; ++i) PutInt32(out, 0);
  out.resize(offset, 0x20);
  for (int i = 0; i < 64; ++i) out.push_back(static_cast<uint8_t>(i));
  return out;
}

// A RIFF wave of 32 samples, 8-bit mono at 11,025 Hz.
std::vector<uint8_t> Wave() {
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
  PutInt32(out, 4 + 8 + 16 + 8 + 32);
  for (char c : std::string("WAVEfmt ")) out.push_back(static_cast<uint8_t>(c));
  PutInt32(out, 16);
  PutInt16(out, 1);
  PutInt16(out, 1);
  PutInt32(out, 11025);
  PutInt32(out, 11025);
  PutInt16(out, 1);
  PutInt16(out, 8);
  for (char c : std::string("data")) out.push_back(static_cast<uint8_t>(c));
  PutInt32(out, 32);
  for (int i = 0; i < 32; ++i) out.push_back(static_cast<uint8_t>(128 + (i % 8) * 8));
  return out;
}

// An archive of the members in name order, as the archive layout wants: the
// world files, then the wave and the bitmap.
std::vector<uint8_t> Pack(std::vector<std::vector<uint8_t>> members) {
  static const char* const kWorldNames[] = {"a.wld", "b.wld", "c.wld", "d.wld"};
  std::vector<const char*> kNames(kWorldNames, kWorldNames + members.size());
  static const std::vector<uint8_t> kWave = Wave();
  static const std::vector<uint8_t> kBitmap = Bitmap();
  members.push_back(kWave);
  kNames.push_back("snd.wav");
  members.push_back(kBitmap);
  kNames.push_back("tex.bmp");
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
  // Sound channels, so that sound definitions and instances are made.
  World* world = CreateWorld(nullptr, 4, nullptr);
  if (world != nullptr) {
    LoadWorld("a.wld", world, archive);
    DestroyWorld(world);
  }
  CloseArchive(archive);
  // The headless message-box recorder keeps every box; drop them.
  platform::TakeRecordedMessageBoxes();
  return 0;
}
