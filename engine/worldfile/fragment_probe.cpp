/*
 * Reads only the fixed-size header of a file, from the archive when one is given and from disk
 * otherwise, and checks its magic bytes and version. The world is never touched, so a matching
 * header still ends in the general error.
 */
#include "engine/worldfile/fragment_probe.h"

#include <cstring>

#include "engine/core/types.h"
#include "engine/worldfile/archive.h"
#include "platform/file_map.h"

namespace vxe {

int32_t LoadFragmentWorld(const char* fileName, World* /*world*/, ResourceArchive* archive) {
  uint8_t header[kFragmentHeaderSize];
  if (fileName == nullptr) return kErrGeneral;
  if (archive != nullptr) {
    ArchiveEntry* entry = OpenArchiveEntry(archive, fileName);
    if (entry == nullptr) return kErrGeneral;
    int32_t ok = ReadArchiveEntry(entry, header, kFragmentHeaderSize);
    // Closing before testing the read releases the entry on failure too.
    CloseArchiveEntry(entry);
    if (!ok) return kErrGeneral;
  } else {
    platform::PlainFile* file = platform::OpenFileRead(fileName);
    if (file == nullptr) return kErrGeneral;
    int64_t got = platform::ReadFile(file, header, kFragmentHeaderSize);
    platform::CloseFile(file);
    if (got != kFragmentHeaderSize) return kErrGeneral;
  }
  if (std::memcmp(header, kFragmentMagic, sizeof kFragmentMagic) != 0) return kErrNotFragmentFile;
  // The version is little-endian: bytes 00 54 01 00 give 0x15400.
  int32_t version = header[4] | header[5] << 8 | header[6] << 16 | header[7] << 24;
  if (version != kFragmentVersion) return kErrFragmentVersion;
  return kErrGeneral;
}

}  // namespace vxe
