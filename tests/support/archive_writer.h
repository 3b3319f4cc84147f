// Resource archives for tests, and scratch files that remove themselves. The
// archive writer is the asset tools' one, which follows the layout
// independently of the reader; literal byte fixtures in the tests guard
// against a mistake made the same way in both.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/asset_format/archive_format.h"

namespace vxe::testing {

using Bytes = std::vector<uint8_t>;

using ArchiveMember = assets::ArchiveMember;  // name at most 12 characters
using ArchiveOptions = assets::ArchiveOptions;
// The bytes of an archive holding `members`: int32 N (members + end marker),
// N directory entries of 17 bytes, then the member data in directory order.
using assets::BuildArchive;

// Convenience for text members.
Bytes TextBytes(std::string_view text);

// Overwrites a little-endian int32 at `offset` (for malformed fixtures).
void PutInt32(Bytes& bytes, size_t offset, int32_t value);

// Byte offset of directory entry `index` within an archive.
constexpr size_t DirectoryEntryOffset(int index) { return 4 + 17 * static_cast<size_t>(index); }

// A file in the temporary directory, unique to this process and call,
// written at construction and removed at destruction.
class ScratchFile {
 public:
  explicit ScratchFile(const Bytes& contents, std::string_view suffix = ".bin");
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};

// A unique name for shared objects and files of this test process.
std::string UniqueName(std::string_view stem);

}  // namespace vxe::testing
