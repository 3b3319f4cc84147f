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
#include <string>
#include <utility>
#include <vector>

#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/scene/archive.h"
#include "engine/worldfile/world_loader.h"
#include "platform/message_box.h"
#include "tests/fuzz/fuzz_scratch.h"
#include "tools/asset_format/bmp_format.h"

using namespace vxe;

namespace {

constexpr char kSeparator[] = "\0\xFF\0\xFF";
constexpr size_t kSeparatorSize = 4;

using assets::AppendInt16;
using assets::AppendInt32;

// A RIFF wave of 32 samples, 8-bit mono at 11,025 Hz.
std::vector<uint8_t> Wave() {
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
  AppendInt32(out, 4 + 8 + 16 + 8 + 32);
  for (char c : std::string("WAVEfmt ")) out.push_back(static_cast<uint8_t>(c));
  AppendInt32(out, 16);
  AppendInt16(out, 1);
  AppendInt16(out, 1);
  AppendInt32(out, 11025);
  AppendInt32(out, 11025);
  AppendInt16(out, 1);
  AppendInt16(out, 8);
  for (char c : std::string("data")) out.push_back(static_cast<uint8_t>(c));
  AppendInt32(out, 32);
  for (int i = 0; i < 32; ++i) out.push_back(static_cast<uint8_t>(128 + (i % 8) * 8));
  return out;
}

// An archive of the world files, the wave and an 8 x 8 bitmap.
std::vector<uint8_t> Pack(std::vector<std::vector<uint8_t>> members) {
  static const char* const kWorldNames[] = {"a.wld", "b.wld", "c.wld", "d.wld"};
  static const std::vector<uint8_t> kWave = Wave();
  static const std::vector<uint8_t> kBitmap = [] {
    assets::IndexedImage image(8, 8);
    for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<uint8_t>(i);
    return assets::WriteBmp8(image, {});
  }();
  std::vector<assets::ArchiveMember> archive;
  for (size_t i = 0; i < members.size(); ++i)
    archive.push_back({kWorldNames[i], std::move(members[i])});
  archive.push_back({"snd.wav", kWave});
  archive.push_back({"tex.bmp", kBitmap});
  return assets::BuildArchive(std::move(archive));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Worlds are made after the engine's start; region walls, obstacles and
  // track frames compute planes and rotations through its math tables.
  if (vxeInit() != 1) __builtin_trap();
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
