/*
 * Builds inputs for the archive tests: byte vectors from text, little-endian int32 patches for
 * malformed fixtures, process-unique names, and scratch files tied to a ScratchFile's lifetime.
 * UniqueName names each scratch file, so concurrent files do not collide.
 */
#include "tests/support/archive_writer.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

namespace vxe::testing {

Bytes TextBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

void PutInt32(Bytes& bytes, size_t offset, int32_t value) {
  auto v = static_cast<uint32_t>(value);
  // Least significant byte first; at() throws std::out_of_range when the four bytes run past the
  // buffer.
  for (int i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<uint8_t>(v >> (8 * i));
}

std::string UniqueName(std::string_view stem) {
  static std::atomic<uint32_t> counter{0};
  // Computed once per process from random bits and the clock, so names differ between processes
  // while the counter keeps them distinct within one.
  static const uint64_t salt = [] {
    std::random_device rd;
    return (static_cast<uint64_t>(rd()) << 32) ^ rd() ^
           static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }();
  char buf[40];
  std::snprintf(buf, sizeof buf, "%016llx-%u", static_cast<unsigned long long>(salt),
                counter.fetch_add(1));
  return std::string(stem) + "-" + buf;
}

ScratchFile::ScratchFile(const Bytes& contents, std::string_view suffix) {
  path_ =
      (std::filesystem::temp_directory_path() / (UniqueName("vxe") + std::string(suffix))).string();
  std::ofstream out(path_, std::ios::binary);
  out.write(reinterpret_cast<const char*>(contents.data()),
            static_cast<std::streamsize>(contents.size()));
  if (!out) throw std::runtime_error("cannot write scratch file " + path_);
}

ScratchFile::~ScratchFile() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing when the file is already gone.
  std::filesystem::remove(path_, ec);
}

}  // namespace vxe::testing
