// Reading Windows BMP files (for bitmap infos and palettes) from resource
// archive members or plain files, and publishing a bitmap's pixels in named
// shared memory.
//
// Every file is untrusted. The readers accept only a DIB whose header sizes
// fit the data: info header size 12 or at least 16, width and height above 0,
// 1, 4, 8 or 24 bits per pixel (8 for the readers that fill a bitmap), and a
// colour table and pixel rows (each padded to 4 bytes) that lie inside the
// block. A DIB returned by a reader can therefore be given to the header
// read-outs below, whose results then stay inside it.
#pragma once

#include <cstdint>

namespace vxe {

struct BMInfo;
struct ResourceArchive;

constexpr int32_t kBmpFileHeaderSize = 14;
constexpr int32_t kDibReadPieceSize = 32768;

// Header read-outs; each takes the DIB, i.e. the info header's address.
uint32_t _vxeDibInfoSize(const void* dib);
int32_t _vxeDibWidth(const void* dib);
int32_t _vxeDibHeight(const void* dib);
// Colours used when the header has that field and it is not 0; otherwise
// 2, 16 or 256 for 1, 4 or 8 bits per pixel; 0 for other depths.
int32_t _vxeDibColorCount(const void* dib);
// Colour count x 3 after a 12-byte header, x 4 after every other.
int64_t _vxeDibColorTableSize(const void* dib);
// The pixel bits: after the info header and the colour table as stored.
const uint8_t* _vxeDibBits(const void* dib);

// The DIB (file size - 14 bytes, owned by the caller, freed with _vxeFree),
// or null.
void* LoadDibFile(const char* path);
void* LoadDibFromArchive(ResourceArchive* archive, const char* memberName);

// Reads the pixel bits of the file (everything after the info header and the
// colour table) into `buffer` of `bufferSize` bytes; the buffer, or null
// (also when the bits would not fit).
void* LoadDibBits(const char* path, void* buffer, int64_t bufferSize);

// Reads an 8-bit file into the bitmap: width, height, log2 width, 1 / width
// and a new pixel block (the earlier pixels are the caller's to free). The
// bitmap is changed only on success. 0; kErrBitmapCannotOpen cannot open, kErrBitmapShortRead short
// read, kErrBitmapNotBmp not a BMP, kErrCopyOutOfMemory out of memory, kErrBitmapBadInfoHeader bad
// info header.
int32_t LoadBitmapTexture(const char* fileName, BMInfo* bitmap, ResourceArchive* archive);

// Publishes or attaches the bitmap's pixels in named shared memory named by
// the bitmap's tag: an existing mapping (large enough for the pixels) is
// attached without copying; otherwise one of file size - 14 bytes is created
// and the pixels copied in. LoadDibToSharedMemory keeps each row's padding,
// LoadBitmapToSharedMemory packs width x height bytes. 0; -1 cannot open,
// -2 short header read, -3 not a BMP, -4 out of memory, -5 short read, -6 bad
// info header, -7 mapping not created (or an existing one too small).
int32_t LoadDibToSharedMemory(const char* path, BMInfo* bitmap);
int32_t LoadBitmapToSharedMemory(ResourceArchive* archive, const char* memberName, BMInfo* bitmap);

// Named shared memory; each returns 0, -1 (no mapping), or -2 (no view). The
// mapping handle stays open until the caller closes it (the view does not
// need it); `size`, when given, receives the mapping's size.
int32_t _vxeCreateSharedMemory(int32_t* mapping, void** view, int32_t size, const char* name);
int32_t _vxeOpenSharedMemory(int32_t* mapping, void** view, const char* name,
                             int64_t* size = nullptr);
int32_t _vxeOpenSharedMemoryReadOnly(void** view, const char* name, int64_t* size = nullptr);

// Reads `length` bytes into `buffer` in pieces of at most kDibReadPieceSize
// through `read` (which reports whether it filled the whole piece); false at
// the first short piece.
using DibPieceReader = bool (*)(void* source, void* buffer, int32_t length);
bool _vxeReadDibPieces(DibPieceReader read, void* source, uint8_t* buffer, int64_t length);

}  // namespace vxe
