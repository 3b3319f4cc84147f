// Reading a world file into a World: the fragment format first, otherwise the
// world language in its ASCII or binary form.
#pragma once

#include <cstdint>
#include <cstdio>

namespace vxe {

struct World;
struct ResourceArchive;

// Reads the world file `fileName` (a member of `archive`, or a disk file when
// the archive is null) into `world`. 0 on success; kErrGeneral when the file
// cannot be opened or any error was reported while parsing (each error is
// shown in a "World File Parser" box); a fragment file's own codes otherwise.
int32_t LoadWorld(const char* fileName, World* world, ResourceArchive* archive);

// The same over the caller's open stream, named "(unknown)" in messages; the
// stream is not tried as a fragment file and is left open. INCLUDE files are
// still taken from the archive or from disk. 0 or kErrGeneral.
int32_t LoadWorldFromStream(std::FILE* stream, World* world, ResourceArchive* archive);

}  // namespace vxe
