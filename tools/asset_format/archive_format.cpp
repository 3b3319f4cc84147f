/*
 * Builds an archive image in memory. It is a 32-bit little-endian entry count, then a directory of
 * 17-byte entries, each a 32-bit data offset and a 13-byte zero-padded name, then each member's
 * data in directory order. A final directory entry, named by the options, holds the end offset.
 * Names are checked before anything is written, and members may first be sorted by name, ignoring
 * case.
 */
#include "tools/asset_format/archive_format.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <stdexcept>

namespace assets {
namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

void AppendName(Bytes& out, const std::string& name) {
  // Writes kMaxMemberName + 1 bytes, so even a name of full length is followed by a zero.
  for (size_t i = 0; i <= kMaxMemberName; ++i) {
    out.push_back(i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
  }
}

}  // namespace

void AppendInt16(Bytes& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void AppendInt32(Bytes& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

Bytes BuildArchive(std::vector<ArchiveMember> members, const ArchiveOptions& options) {
  if (options.endMarkerName.size() > kMaxMemberName) {
    throw std::invalid_argument("archive end marker name over 12 characters");
  }
  for (const ArchiveMember& m : members) {
    if (m.name.size() > kMaxMemberName) {
      throw std::invalid_argument("archive member name over 12 characters: " + m.name);
    }
  }
  if (options.sortMembers) {
    // stable_sort keeps members whose names differ only in case in the order given.
    std::stable_sort(members.begin(), members.end(),
                     [](const auto& a, const auto& b) { return Lower(a.name) < Lower(b.name); });
  }
  // Counts the end marker as an entry: with 2 members, n is 3 and the first data starts at 4 + 51
  // = 55.
  const uint64_t n = members.size() + 1;
  uint64_t offset = 4 + 17 * n;
  Bytes out;
  AppendInt32(out, static_cast<uint32_t>(n));
  for (const ArchiveMember& m : members) {
    AppendInt32(out, static_cast<uint32_t>(offset));
    AppendName(out, m.name);
    offset += m.data.size();
    // Checked after each addition, so the end offset written below also fits in int32.
    if (offset > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
      throw std::invalid_argument("archive larger than 2 GB");
    }
  }
  AppendInt32(out, static_cast<uint32_t>(offset));
  AppendName(out, options.endMarkerName);
  for (const ArchiveMember& m : members) out.insert(out.end(), m.data.begin(), m.data.end());
  return out;
}

}  // namespace assets
