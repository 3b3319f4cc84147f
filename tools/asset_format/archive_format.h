// Writer of the resource-archive layout, shared by the asset packer and the
// tests: a little-endian int32 N (members + end marker), N directory entries
// of 17 bytes (int32 offset, 13-byte NUL-padded name), then the member data
// in directory order. The end marker's offset is the end of the data.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace assets {

using Bytes = std::vector<uint8_t>;

// Names are stored in 13 bytes with their terminator.
constexpr size_t kMaxMemberName = 12;

struct ArchiveMember {
  std::string name;  // at most kMaxMemberName characters
  Bytes data;
};

struct ArchiveOptions {
  bool sortMembers = true;    // case-insensitively, as the reader's look-up expects
  std::string endMarkerName;  // written into the end marker's name field
};

// The archive's bytes. Throws std::invalid_argument for a name longer than
// kMaxMemberName characters or data that would not fit 32-bit offsets.
Bytes BuildArchive(std::vector<ArchiveMember> members, const ArchiveOptions& options = {});

// Little-endian helpers for writers of other layouts.
void AppendInt16(Bytes& out, uint16_t value);
void AppendInt32(Bytes& out, uint32_t value);

}  // namespace assets
