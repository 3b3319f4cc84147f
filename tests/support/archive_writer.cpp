#include "tests/support/archive_writer.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

namespace vxe::testing {
namespace {

void AppendInt32(Bytes& out, int32_t value) {
  auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

void AppendName(Bytes& out, const std::string& name) {
  if (name.size() > 12) throw std::invalid_argument("archive member name over 12 characters");
  for (int i = 0; i < 13; ++i) {
    out.push_back(i < static_cast<int>(name.size()) ? static_cast<uint8_t>(name[i]) : 0);
  }
}

}  // namespace

Bytes BuildArchive(std::vector<ArchiveMember> members, const ArchiveOptions& options) {
  if (options.sortMembers) {
    std::stable_sort(members.begin(), members.end(), [](const auto& a, const auto& b) {
      return Lower(a.name) < Lower(b.name);
    });
  }
  const int32_t n = static_cast<int32_t>(members.size()) + 1;
  int32_t offset = 4 + 17 * n;
  Bytes out;
  AppendInt32(out, n);
  for (const auto& m : members) {
    AppendInt32(out, offset);
    AppendName(out, m.name);
    offset += static_cast<int32_t>(m.data.size());
  }
  AppendInt32(out, offset);
  AppendName(out, options.endMarkerName);
  for (const auto& m : members) out.insert(out.end(), m.data.begin(), m.data.end());
  return out;
}

Bytes TextBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

void PutInt32(Bytes& bytes, size_t offset, int32_t value) {
  auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<uint8_t>(v >> (8 * i));
}

std::string UniqueName(std::string_view stem) {
  static std::atomic<uint32_t> counter{0};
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
  path_ = (std::filesystem::temp_directory_path() / (UniqueName("vxe") + std::string(suffix)))
              .string();
  std::ofstream out(path_, std::ios::binary);
  out.write(reinterpret_cast<const char*>(contents.data()),
            static_cast<std::streamsize>(contents.size()));
  if (!out) throw std::runtime_error("cannot write scratch file " + path_);
}

ScratchFile::~ScratchFile() {
  std::error_code ec;
  std::filesystem::remove(path_, ec);
}

}  // namespace vxe::testing
