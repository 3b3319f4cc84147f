// Resource archives and bitmap reading: member look-up (one binary search and
// a scan of the handle table), member reads (one copy from the mapping, of
// members spread over more memory than the caches hold) and
// loading a 256 x 256 texture from a member.
#include "engine/scene/archive.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "engine/core/memory.h"
#include "engine/scene/bitmap_file.h"
#include "engine/scene/bitmap_info.h"

namespace {

using vxe::bench::Bytes;

// An archive of 1,000 members "m0000.dat" ... of 64 KB each, plus "tex.bmp",
// a 256 x 256 texture.
class ArchiveFile {
 public:
  ArchiveFile() {
    std::vector<assets::ArchiveMember> members;
    for (int i = 0; i < 1000; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "m%04d.dat", i);
      members.push_back({name, Bytes(65536, static_cast<uint8_t>(i))});
    }
    members.push_back({"tex.bmp", vxe::bench::SquareBitmap(256, [](int32_t i) { return i * 31; })});
    path_ = (std::filesystem::temp_directory_path() /
             ("vxe-bench-" + std::to_string(std::random_device{}()) + ".vxe"))
                .string();
    vxe::bench::WriteFile(path_, assets::BuildArchive(std::move(members)));
  }
  ~ArchiveFile() { std::filesystem::remove(path_); }
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};

ArchiveFile& File() {
  static ArchiveFile file;
  return file;
}

void BM_OpenAndCloseMember(benchmark::State& state) {
  vxe::ResourceArchive* archive = vxe::OpenArchive(File().path(), 20);
  int i = 0;
  char name[16];
  for (auto _ : state) {
    std::snprintf(name, sizeof name, "M%04d.DAT", (i++ * 7919) % 1000);
    vxe::ArchiveEntry* e = vxe::OpenArchiveEntry(archive, name);
    benchmark::DoNotOptimize(e);
    vxe::CloseArchiveEntry(e);
  }
  vxe::CloseArchive(archive);
}
BENCHMARK(BM_OpenAndCloseMember);

// Each read takes the next of the 1,000 members in a scattered order, so the
// 64 MB of members come from memory, not from a cache that the previous
// read warmed.
void BM_ReadMember(benchmark::State& state) {
  vxe::ResourceArchive* archive = vxe::OpenArchive(File().path(), 1000);
  std::vector<vxe::ArchiveEntry*> entries;
  for (int i = 0; i < 1000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "m%04d.dat", (i * 7919) % 1000);
    entries.push_back(vxe::OpenArchiveEntry(archive, name));
    if (entries.back() == nullptr) state.SkipWithError("member missing");
  }
  std::vector<uint8_t> buffer(65536);
  size_t next = 0;
  for (auto _ : state) {
    vxe::ArchiveEntry* e = entries[next];
    next = next + 1 == entries.size() ? 0 : next + 1;
    vxe::SeekArchiveEntry(e, 0, 0);
    vxe::ReadArchiveEntry(e, buffer.data(), 65536);
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 65536);
  for (vxe::ArchiveEntry* e : entries) vxe::CloseArchiveEntry(e);
  vxe::CloseArchive(archive);
}
BENCHMARK(BM_ReadMember);

void BM_LoadTextureFromArchive(benchmark::State& state) {
  vxe::ResourceArchive* archive = vxe::OpenArchive(File().path(), 20);
  for (auto _ : state) {
    vxe::BMInfo bm{};
    if (vxe::LoadBitmapTexture("tex.bmp", &bm, archive) != 0) state.SkipWithError("load failed");
    vxe::_vxeFree(bm.pixels);
  }
  state.SetBytesProcessed(state.iterations() * 256 * 256);
  vxe::CloseArchive(archive);
}
BENCHMARK(BM_LoadTextureFromArchive);

}  // namespace
