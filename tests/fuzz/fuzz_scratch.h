// A scratch file per harness process, rewritten with each input (the readers
// under test take file names).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace fuzz {

class ScratchPath {
 public:
  explicit ScratchPath(const char* suffix) {
    std::random_device rd;
    path_ = (std::filesystem::temp_directory_path() /
             ("vxe-fuzz-" + std::to_string(rd()) + "-" + std::to_string(rd()) + suffix))
                .string();
  }
  ~ScratchPath() {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
  const char* Write(const uint8_t* data, size_t size) {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path_.c_str();
  }
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};

// Reads every byte of a block so that the address sanitizer checks it.
inline void Touch(const void* block, int64_t size) {
  // Volatile reads: none of them can be left out.
  const auto* p = static_cast<const volatile uint8_t*>(block);
  for (int64_t i = 0; i < size; ++i) static_cast<void>(p[i]);
}

}  // namespace fuzz
