#include "engine/engine.h"

#include <cstring>

#include "engine/core/math_tables.h"
#include "engine/core/types.h"
#include "engine/draw/draw_tables.h"
#include "engine/scene/bitmap_file.h"

namespace vxe {
namespace {

int32_t CopyText(char* buffer, const char* text) {
  if (!buffer) return kErrGeneral;
  std::memcpy(buffer, text, std::strlen(text) + 1);
  return 1;
}

}  // namespace

int32_t vxeInit() {
  _vxeInitDrawTables();  // its result is not examined
  return _vxeInitMathTables();
}

int32_t vxeShutdown() {
  _vxeFreeMathTables();
  return 0;
}

int32_t vxeLoadSharedBitmap(ResourceArchive* archive, const char* memberName, BMInfo* bitmap) {
  return LoadBitmapToSharedMemory(archive, memberName, bitmap);
}

int32_t vxeGetVersionNumber() { return kEngineVersionNumber; }
int32_t vxeGetRevision() { return kEngineRevision; }
int32_t vxeGetVersionString(char* buffer) { return CopyText(buffer, "1.56"); }
int32_t vxeGetReleaseDate(char* buffer) { return CopyText(buffer, "Aug 08 1996"); }
int32_t vxeGetBuildDate(char* buffer) { return CopyText(buffer, "Aug  8 1996"); }

}  // namespace vxe
