/*
 * Reads BMP files from plain files or archive members into one heap block holding the info header,
 * colour table and pixels, and checks that block. The block is then returned, has its 8-bit rows
 * copied into a bitmap's pixel block, or has them placed in named shared memory. ReadDib does the
 * opening, magic check and size-checked read for every loader except LoadDibBits, which reads only
 * the pixel bits through its own file calls. DibIsSound runs before any pixel address is formed
 * from the header, 8-bit only for the loaders that fill a BMInfo. The header read-outs derive
 * offsets from the info header size, bit depth and colours-used field.
 */
#include "engine/scene/bitmap_file.h"

#include <cmath>
#include <cstring>

#include "engine/core/memory.h"
#include "engine/core/types.h"
#include "engine/scene/archive.h"
#include "engine/scene/bitmap_info.h"
#include "platform/file_map.h"
#include "platform/shared_memory.h"

namespace vxe {
namespace {

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

const uint8_t* Bytes(const void* dib) { return static_cast<const uint8_t*>(dib); }

// At least 16 bytes puts the bit count at offset 14 inside the header; 12 is the short core form.
bool HeaderSizeIsKnown(uint32_t size) { return size == 12 || size >= 16; }

// Core headers keep 16-bit fields, with the bit count at offset 10.
int32_t BitCount(const uint8_t* dib) { return U32(dib) == 12 ? U16(dib + 10) : U16(dib + 14); }

// Colours used, for the headers that carry the field.
uint32_t ColorsUsed(const uint8_t* dib) {
  uint32_t size = U32(dib);
  // The field is at offset 32, so the header must reach 36 bytes.
  return size != 12 && size >= 36 ? U32(dib + 32) : 0;
}

// Entries of the colour table as stored: colours used, or the full table of
// the depth when that is 0 (none above 8 bits).
int64_t StoredColorEntries(const uint8_t* dib) {
  int64_t used = ColorsUsed(dib);
  if (used != 0) return used;
  int32_t bits = BitCount(dib);
  return bits >= 1 && bits <= 8 ? int64_t{1} << bits : 0;
}

int64_t BitsOffset(const uint8_t* dib) {
  uint32_t size = U32(dib);
  // Entries are 3 bytes after a core header and 4 otherwise: a 40-byte header at 8 bits with
  // colours used 0 puts the bits at 40 + 256 x 4 = 1064.
  return size + StoredColorEntries(dib) * (size == 12 ? 3 : 4);
}

// Rows pad to 4 bytes: width 10 at 8 bits gives (80 + 31) / 32 x 4 = 12.
int64_t RowStride(int64_t width, int32_t bits) { return (width * bits + 31) / 32 * 4; }

// Whether a DIB of `size` bytes has header sizes that fit its data (see the
// header). Every reader checks this before anything reads the pixels.
bool DibIsSound(const uint8_t* dib, int64_t size, bool only8Bit) {
  if (size < 4) return false;
  uint32_t headerSize = U32(dib);
  // The header must fit inside the block before width, height or colours used are read from it.
  if (!HeaderSizeIsKnown(headerSize) || headerSize > size) return false;
  int32_t width = _vxeDibWidth(dib);
  int32_t height = _vxeDibHeight(dib);
  int32_t bits = BitCount(dib);
  // Negative heights (top-down DIBs in the longer headers) are refused along with zero.
  if (width <= 0 || height <= 0) return false;
  if (only8Bit ? bits != 8 : (bits != 1 && bits != 4 && bits != 8 && bits != 24)) return false;
  int64_t bitsOffset = BitsOffset(dib);
  if (bitsOffset > size) return false;
  int64_t stride = RowStride(width, bits);
  // Dividing keeps height x stride from overflowing; stride is at least 4. With 1000 bytes after
  // the bits offset and a stride of 12, heights up to 83 pass.
  return height <= (size - bitsOffset) / stride;
}

enum class ReadStatus {
  kOk,
  kCannotOpen,
  kShortHeader,
  kNotBmp,
  kNoMemory,
  kShortRead,
  kBadHeader
};

// Counts as success only when every requested byte arrived.
bool ReadFilePiece(void* source, void* buffer, int32_t length) {
  return platform::ReadFile(static_cast<platform::PlainFile*>(source), buffer, length) == length;
}

bool ReadEntryPiece(void* source, void* buffer, int32_t length) {
  return ReadArchiveEntry(static_cast<ArchiveEntry*>(source), buffer, length) == 1;
}

// Reads the file header and the DIB behind it from a plain file (archive
// null) or an archive member, in pieces or in one read. The DIB's size comes
// from the file header and is checked against the bytes really there before
// anything is allocated.
ReadStatus ReadDib(const char* path, ResourceArchive* archive, bool inPieces, uint8_t** dibOut,
                   int64_t* sizeOut) {
  platform::PlainFile* file = nullptr;
  ArchiveEntry* entry = nullptr;
  int64_t available;
  DibPieceReader read;
  void* source;
  if (archive != nullptr) {
    entry = OpenArchiveEntry(archive, path);
    if (entry == nullptr) return ReadStatus::kCannotOpen;
    available = GetArchiveEntrySize(entry);
    read = ReadEntryPiece;
    source = entry;
  } else {
    file = path != nullptr ? platform::OpenFileRead(path) : nullptr;
    if (file == nullptr) return ReadStatus::kCannotOpen;
    available = platform::FileSize(file);
    read = ReadFilePiece;
    source = file;
  }
  // Closes whichever source was opened, on every later exit; the DIB buffer is freed by its guard
  // unless it is released to the caller.
  auto close = [&] {
    if (entry != nullptr) CloseArchiveEntry(entry);
    if (file != nullptr) platform::CloseFile(file);
  };

  uint8_t header[kBmpFileHeaderSize];
  if (!read(source, header, kBmpFileHeaderSize)) {
    close();
    return ReadStatus::kShortHeader;
  }
  if (header[0] != 'B' || header[1] != 'M') {
    close();
    return ReadStatus::kNotBmp;
  }
  // The BMP size field includes the 14-byte file header; a value under 14 makes size negative.
  int64_t size = static_cast<int64_t>(U32(header + 2)) - kBmpFileHeaderSize;
  if (size < 0) {
    close();
    return ReadStatus::kBadHeader;
  }
  // A 5000-byte file that claims 6000 bytes fails here (5986 > 4986), before anything is
  // allocated.
  if (size > available - kBmpFileHeaderSize) {
    close();
    return ReadStatus::kShortRead;
  }
  FreeGuard<uint8_t> dib(_vxeNewArray<uint8_t>(size));
  if (dib.get() == nullptr) {
    close();
    return ReadStatus::kNoMemory;
  }
  // The single read is reached only from LoadDibFromArchive, whose member size already fits an
  // int32.
  bool ok = inPieces ? _vxeReadDibPieces(read, source, dib.get(), size)
                     : read(source, dib.get(), static_cast<int32_t>(size));
  close();
  if (!ok) return ReadStatus::kShortRead;
  *dibOut = dib.release();
  *sizeOut = size;
  return ReadStatus::kOk;
}

int32_t Log2Width(int32_t width) {
  // Rounds log2 of the width to the nearest integer: 256 gives 8, and 384 (about 8.58) gives 9.
  auto value = static_cast<int32_t>(std::log(static_cast<double>(width)) / std::log(2.0) + 0.5);
  return static_cast<int16_t>(value);
}

// Copies `height` rows of `width` bytes from rows `stride` bytes apart.
void CopyRows(uint8_t* to, int64_t toStride, const uint8_t* from, int64_t fromStride, int64_t width,
              int64_t height) {
  for (int64_t row = 0; row < height; ++row) {
    std::memcpy(to + row * toStride, from + row * fromStride, static_cast<size_t>(width));
  }
}

int32_t LoadToSharedMemory(const char* path, ResourceArchive* archive, BMInfo* bitmap,
                           bool keepPadding) {
  if (bitmap == nullptr) return -7;
  uint8_t* dib = nullptr;
  int64_t size = 0;
  switch (ReadDib(path, archive, true, &dib, &size)) {
    case ReadStatus::kOk: break;
    case ReadStatus::kCannotOpen: return -1;
    case ReadStatus::kShortHeader: return -2;
    case ReadStatus::kNotBmp: return -3;
    case ReadStatus::kNoMemory: return -4;
    case ReadStatus::kShortRead: return -5;
    case ReadStatus::kBadHeader: return -6;
  }
  FreeGuard<uint8_t> dibGuard(dib);
  // Only 8-bit DIBs pass, so each pixel is one byte.
  if (!DibIsSound(dib, size, true)) return -6;
  const int32_t width = _vxeDibWidth(dib);
  const int32_t height = _vxeDibHeight(dib);
  const int64_t stride = RowStride(width, 8);
  // Width 10 and height 4 need 48 bytes with padding (stride 12) and 40 bytes packed.
  const int64_t needed = (keepPadding ? stride : width) * height;
  const char* name = bitmap->header.tag;

  int32_t mapping = -1;
  void* view = nullptr;
  int64_t mappedSize = 0;
  // An existing mapping under the tag's name is attached as it is; the file just read is not
  // copied into it.
  if (_vxeOpenSharedMemory(&mapping, &view, name, &mappedSize) == 0) {
    // The view stays usable after its handle is closed.
    platform::CloseSharedMemoryHandle(mapping);
    // Another process (or an earlier call) published the pixels; a mapping
    // too small for them is not used.
    if (mappedSize < needed) {
      platform::UnmapSharedMemory(view, static_cast<uint64_t>(mappedSize));
      return -7;
    }
  } else {
    // The new mapping has the whole DIB's size, which holds the needed bytes because DibIsSound
    // placed every row inside the DIB.
    if (_vxeCreateSharedMemory(&mapping, &view, static_cast<int32_t>(size), name) != 0) return -7;
    platform::CloseSharedMemoryHandle(mapping);
    auto* pixels = static_cast<uint8_t*>(view);
    if (keepPadding) {
      std::memcpy(pixels, _vxeDibBits(dib), static_cast<size_t>(needed));
    } else {
      // Rows are read stride bytes apart and written width bytes apart, which drops the padding.
      CopyRows(pixels, width, _vxeDibBits(dib), stride, width, height);
    }
  }
  // Every earlier return leaves the bitmap untouched.
  bitmap->pixels = static_cast<uint8_t*>(view);
  bitmap->width = width;
  bitmap->height = height;
  bitmap->log2Width = Log2Width(width);
  return 0;
}

}  // namespace

uint32_t _vxeDibInfoSize(const void* dib) { return U32(Bytes(dib)); }

int32_t _vxeDibWidth(const void* dib) {
  const uint8_t* p = Bytes(dib);
  // Core headers hold 16-bit width and height at offsets 4 and 6; other headers hold signed 32-bit
  // values at 4 and 8.
  return U32(p) == 12 ? U16(p + 4) : static_cast<int32_t>(U32(p + 4));
}

int32_t _vxeDibHeight(const void* dib) {
  const uint8_t* p = Bytes(dib);
  return U32(p) == 12 ? U16(p + 6) : static_cast<int32_t>(U32(p + 8));
}

int32_t _vxeDibColorCount(const void* dib) {
  const uint8_t* p = Bytes(dib);
  uint32_t used = ColorsUsed(p);
  if (used != 0) return static_cast<int32_t>(used);
  switch (BitCount(p)) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

int64_t _vxeDibColorTableSize(const void* dib) {
  // A 40-byte header at 4 bits with colours used 0 gives 16 x 4 = 64 bytes.
  return static_cast<int64_t>(_vxeDibColorCount(dib)) * (_vxeDibInfoSize(dib) == 12 ? 3 : 4);
}

const uint8_t* _vxeDibBits(const void* dib) { return Bytes(dib) + BitsOffset(Bytes(dib)); }

bool _vxeReadDibPieces(DibPieceReader read, void* source, uint8_t* buffer, int64_t length) {
  for (int64_t done = 0; done < length;) {
    // 70000 bytes are read as 32768, 32768 and 4464; a failed piece returns false with the earlier
    // pieces already in the buffer.
    int64_t piece = length - done < kDibReadPieceSize ? length - done : kDibReadPieceSize;
    if (!read(source, buffer + done, static_cast<int32_t>(piece))) return false;
    done += piece;
  }
  return true;
}

namespace {

// A whole DIB that passes the soundness checks, or null.
void* LoadSoundDib(const char* name, ResourceArchive* archive, bool inPieces) {
  uint8_t* dib = nullptr;
  int64_t size = 0;
  if (ReadDib(name, archive, inPieces, &dib, &size) != ReadStatus::kOk) return nullptr;
  FreeGuard<uint8_t> dibGuard(dib);
  // Unlike the bitmap loaders, 1, 4, 8 or 24 bits all pass here.
  if (!DibIsSound(dib, size, false)) return nullptr;
  return dibGuard.release();
}

}  // namespace

// Plain files are read in 32768-byte pieces, archive members in one read.
void* LoadDibFile(const char* path) { return LoadSoundDib(path, nullptr, true); }

void* LoadDibFromArchive(ResourceArchive* archive, const char* memberName) {
  if (archive == nullptr) return nullptr;
  return LoadSoundDib(memberName, archive, false);
}

void* LoadDibBits(const char* path, void* buffer, int64_t bufferSize) {
  platform::PlainFile* file = path != nullptr ? platform::OpenFileRead(path) : nullptr;
  if (file == nullptr) return nullptr;
  void* result = nullptr;
  uint8_t header[kBmpFileHeaderSize];
  // Zero-filled so that fields beyond a short header read as 0; 40 bytes cover every read-out
  // offset, with the colours-used field ending at 36.
  uint8_t info[40] = {};
  if (platform::ReadFile(file, header, sizeof header) == sizeof header && header[0] == 'B' &&
      header[1] == 'M' && platform::ReadFile(file, info, 4) == 4 && HeaderSizeIsKnown(U32(info))) {
    // Only as much of the info header as the read-outs need.
    int64_t rest = (U32(info) < sizeof info ? U32(info) : sizeof info) - 4;
    if (platform::ReadFile(file, info + 4, rest) == rest) {
      int64_t offset =
          kBmpFileHeaderSize + static_cast<int64_t>(U32(info)) + _vxeDibColorTableSize(info);
      // The bits run from offset to the size given in the file header; a null buffer is allowed
      // only for a count of 0.
      int64_t count = static_cast<int64_t>(U32(header + 2)) - offset;
      if (count >= 0 && count <= bufferSize && (buffer != nullptr || count == 0) &&
          platform::SeekFile(file, offset, platform::SeekFrom::Start) == offset &&
          platform::ReadFile(file, buffer, count) == count) {
        result = buffer;
      }
    }
  }
  // Closed on every path; result stays null unless every step succeeded.
  platform::CloseFile(file);
  return result;
}

int32_t LoadBitmapTexture(const char* fileName, BMInfo* bitmap, ResourceArchive* archive) {
  if (bitmap == nullptr) return kErrGeneral;
  uint8_t* dib = nullptr;
  int64_t size = 0;
  switch (ReadDib(fileName, archive, true, &dib, &size)) {
    case ReadStatus::kOk: break;
    case ReadStatus::kCannotOpen: return kErrBitmapCannotOpen;
    case ReadStatus::kShortHeader:
    case ReadStatus::kShortRead: return kErrBitmapShortRead;
    case ReadStatus::kNotBmp: return kErrBitmapNotBmp;
    case ReadStatus::kNoMemory: return kErrCopyOutOfMemory;
    case ReadStatus::kBadHeader: return kErrBitmapBadInfoHeader;
  }
  FreeGuard<uint8_t> dibGuard(dib);
  if (!DibIsSound(dib, size, true)) return kErrBitmapBadInfoHeader;
  const int32_t width = _vxeDibWidth(dib);
  const int32_t height = _vxeDibHeight(dib);
  // The block keeps the file's size (never less than the pixels, which fit
  // in the DIB); rows are packed to the width.
  auto* pixels = _vxeNewArray<uint8_t>(size);
  if (pixels == nullptr) return kErrCopyOutOfMemory;
  CopyRows(pixels, width, _vxeDibBits(dib), RowStride(width, 8), width, height);
  // The DIB is freed once its rows are copied, before any bitmap field changes.
  dibGuard.reset();
  bitmap->width = width;
  bitmap->height = height;
  bitmap->log2Width = Log2Width(width);
  bitmap->invWidth = 1.0f / static_cast<float>(width);
  bitmap->pixels = pixels;
  return 0;
}

int32_t LoadDibToSharedMemory(const char* path, BMInfo* bitmap) {
  // A null path gives -1 before any read.
  if (path == nullptr) return -1;
  return LoadToSharedMemory(path, nullptr, bitmap, true);
}

int32_t LoadBitmapToSharedMemory(ResourceArchive* archive, const char* memberName, BMInfo* bitmap) {
  if (archive == nullptr) return -1;
  return LoadToSharedMemory(memberName, archive, bitmap, false);
}

int32_t _vxeCreateSharedMemory(int32_t* mapping, void** view, int32_t size, const char* name) {
  // The handle is requested only when the caller passed mapping, and *mapping is written only on
  // success.
  if (size < 0 || view == nullptr) return platform::kSharedMemoryNoMapping;
  int handle = -1;
  int result = platform::CreateSharedMemory(name, static_cast<uint64_t>(size),
                                            mapping != nullptr ? &handle : nullptr, view);
  if (result == 0 && mapping != nullptr) *mapping = handle;
  return result;
}

int32_t _vxeOpenSharedMemory(int32_t* mapping, void** view, const char* name, int64_t* size) {
  int handle = -1;
  uint64_t mapped = 0;
  // Passes true where the read-only variant passes false; mapping and size are written only on
  // success.
  int result =
      platform::OpenSharedMemory(name, true, mapping != nullptr ? &handle : nullptr, view, &mapped);
  if (result != 0) return result;
  if (mapping != nullptr) *mapping = handle;
  if (size != nullptr) *size = static_cast<int64_t>(mapped);
  return 0;
}

int32_t _vxeOpenSharedMemoryReadOnly(void** view, const char* name, int64_t* size) {
  uint64_t mapped = 0;
  int result = platform::OpenSharedMemory(name, false, nullptr, view, &mapped);
  if (result == 0 && size != nullptr) *size = static_cast<int64_t>(mapped);
  return result;
}

}  // namespace vxe
