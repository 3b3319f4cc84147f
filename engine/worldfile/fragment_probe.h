// Stand-in for the fragment world reader until it is built: it reads only the
// 28-byte header and tells whether the file is in the fragment format. The
// fragment reader replaces this file and keeps the function's contract.
#pragma once

#include <cstdint>

namespace vxe {

struct World;
struct ResourceArchive;

constexpr uint8_t kFragmentMagic[4] = {0x02, 0x3D, 'Q', 'Z'};
constexpr int32_t kFragmentVersion = 0x15400;
constexpr int32_t kFragmentHeaderSize = 28;

// -49858 when the file cannot be opened or holds fewer than 28 bytes, -49830
// when it is not a fragment file, -49829 for another version; a fragment
// file of this version cannot be read yet and gives -49858. Reports nothing.
int32_t LoadFragmentWorld(const char* fileName, World* world, ResourceArchive* archive);

}  // namespace vxe
