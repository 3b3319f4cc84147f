// Resource archives from untrusted bytes: open, list, look up, seek and read
// every member, and keep members open past CloseArchive.
#include <cstring>
#include <vector>

#include "engine/core/memory.h"
#include "engine/scene/archive.h"
#include "engine/scene/bitmap_file.h"
#include "tests/fuzz/fuzz_scratch.h"

using namespace vxe;

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void ExerciseMember(ArchiveEntry* e) {
  int32_t size = GetArchiveEntrySize(e);
  Check(size >= 0 && TellArchiveEntry(e) == 0);
  std::vector<uint8_t> buffer(static_cast<size_t>(size) + 1);
  // In small pieces, then all at once.
  int32_t done = 0;
  while (done < size) {
    int32_t piece = size - done < 7 ? size - done : 7;
    Check(ReadArchiveEntry(e, buffer.data() + done, piece) == 1);
    done += piece;
  }
  Check(ReadArchiveEntry(e, buffer.data(), 1) == 0);
  Check(SeekArchiveEntry(e, 0, 0) == 1);
  Check(ReadArchiveEntry(e, buffer.data(), size + 1) == 0);
  Check(ReadArchiveEntry(e, buffer.data(), size) == 1);
  Check(SeekArchiveEntry(e, 0, 2) == 1 && TellArchiveEntry(e) == size);
  Check(SeekArchiveEntry(e, size, 0) == (size == 0 ? 1 : 0));
  if (size > 0) {
    Check(SeekArchiveEntry(e, size - 1, 0) == 1 && ReadArchiveEntry(e, buffer.data(), 1) == 1);
    Check(SeekArchiveEntry(e, -size, 1) == 1 && TellArchiveEntry(e) == 0);
    Check(SeekArchiveEntry(e, -1, 1) == 0 && TellArchiveEntry(e) == 0);
    Check(SeekArchiveEntry(e, size - 1, 2) == 1 && TellArchiveEntry(e) == 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::ScratchPath scratch(".vxe");
  ResourceArchive* archive = OpenArchive(scratch.Write(data, size), 3);
  if (archive == nullptr) return 0;

  constexpr int32_t kMax = 64;
  static char names[kMax * kArchiveNameSize];
  int32_t count = -1;
  ListArchiveEntries(archive, "*", names, kMax, &count);
  Check(count >= 0 && count <= kMax && count <= archive->entryCount - 1);

  ArchiveEntry* held = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    const char* name = names + i * kArchiveNameSize;
    Check(std::memchr(name, 0, kArchiveNameSize) != nullptr);
    // A directory out of order may hide a member from the search; that is
    // a miss, never a fault.
    ArchiveEntry* e = OpenArchiveEntry(archive, name);
    if (e == nullptr) continue;
    ExerciseMember(e);
    void* dib = LoadDibFromArchive(archive, name);
    if (dib != nullptr) {
      fuzz::Touch(dib, _vxeDibInfoSize(dib));
      _vxeFree(dib);
    }
    if (held == nullptr) {
      held = e;
    } else {
      Check(CloseArchiveEntry(e) == 1);
    }
  }
  ListArchiveEntries(archive, ".BMP", names, kMax, &count);
  OpenArchiveEntry(archive, "");
  OpenArchiveEntry(archive, "zzzzzzzzzzzzz");
  // A member stays readable after the opener lets go of the archive.
  CloseArchive(archive);
  if (held != nullptr) {
    SeekArchiveEntry(held, 0, 0);
    ExerciseMember(held);
    Check(CloseArchiveEntry(held) == 1);
  }
  return 0;
}
