// BMP files from untrusted bytes through every reader, from disk and from an
// archive member. Whatever a reader accepts, every byte that the header
// read-outs and the bitmap's size promise must lie inside what it returned.
#include <string>
#include <vector>

#include "engine/core/memory.h"
#include "engine/scene/archive.h"
#include "engine/scene/bitmap_file.h"
#include "engine/scene/bitmap_info.h"
#include "platform/shared_memory.h"
#include "tests/fuzz/fuzz_scratch.h"

using namespace vxe;

namespace {

uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void TouchDib(void* dib) {
  if (dib == nullptr) return;
  const auto* p = static_cast<const uint8_t*>(dib);
  fuzz::Touch(p, _vxeDibInfoSize(dib));
  fuzz::Touch(p + _vxeDibInfoSize(dib), _vxeDibColorTableSize(dib));
  int64_t bitCount = _vxeDibInfoSize(dib) == 12 ? p[10] | p[11] << 8 : p[14] | p[15] << 8;
  int64_t stride = (static_cast<int64_t>(_vxeDibWidth(dib)) * bitCount + 31) / 32 * 4;
  fuzz::Touch(_vxeDibBits(dib), stride * _vxeDibHeight(dib));
  _vxeFree(dib);
}

void TouchTexture(const BMInfo& bm) {
  fuzz::Touch(bm.pixels, static_cast<int64_t>(bm.width) * bm.height);
  _vxeFree(bm.pixels);
}

// The shared-memory readers publish under a fixed name that is removed again
// after each input, so every input takes the publishing path.
void SharedRound(int32_t (*load)(BMInfo*, const void*), const void* arg, const uint8_t* data,
                 size_t size, bool padded) {
  static std::string tag = "vxe-fuzz-bmp-" + std::to_string(std::random_device{}());
  platform::RemoveSharedMemory(tag.c_str());
  BMInfo bm{};
  bm.header.tag = tag.data();
  if (load(&bm, arg) == 0) {
    int64_t stride = padded ? (static_cast<int64_t>(bm.width) + 3) / 4 * 4 : bm.width;
    fuzz::Touch(bm.pixels, stride * bm.height);
    platform::UnmapSharedMemory(bm.pixels, U32(data + 2) - 14);
  }
  (void)size;
  platform::RemoveSharedMemory(tag.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::ScratchPath bmpFile(".bmp");
  static fuzz::ScratchPath archiveFile(".vxe");
  static std::vector<uint8_t> bits(1 << 16);
  const char* path = bmpFile.Write(data, size);

  TouchDib(LoadDibFile(path));
  BMInfo bm{};
  if (LoadBitmapTexture(path, &bm, nullptr) == 0) TouchTexture(bm);
  LoadDibBits(path, bits.data(), static_cast<int64_t>(bits.size()));
  SharedRound([](BMInfo* b,
                 const void* p) { return LoadDibToSharedMemory(static_cast<const char*>(p), b); },
              path, data, size, true);

  // The same bytes as the one member of an archive.
  if (size > 0x7FFFFFFF - 64) return 0;
  std::vector<uint8_t> archive;
  Put32(archive, 2);
  Put32(archive, 4 + 2 * 17);
  const char member[13] = "x.bmp";
  archive.insert(archive.end(), member, member + 13);
  Put32(archive, static_cast<uint32_t>(4 + 2 * 17 + size));
  archive.insert(archive.end(), 13, 0);
  archive.insert(archive.end(), data, data + size);
  ResourceArchive* a = OpenArchive(archiveFile.Write(archive.data(), archive.size()), 2);
  if (a == nullptr) __builtin_trap();
  TouchDib(LoadDibFromArchive(a, "x.bmp"));
  BMInfo fromArchive{};
  if (LoadBitmapTexture("X.BMP", &fromArchive, a) == 0) TouchTexture(fromArchive);
  SharedRound(
      [](BMInfo* b, const void* p) {
        return LoadBitmapToSharedMemory(static_cast<ResourceArchive*>(const_cast<void*>(p)),
                                        "x.bmp", b);
      },
      a, data, size, false);
  CloseArchive(a);
  return 0;
}
