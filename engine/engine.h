// Engine start and stop and the version queries.
#pragma once

#include <cstdint>

// _vxeEngineStarted: whether the last vxeInit succeeded and no vxeShutdown
// followed. The engine's entries that read the math tables (CreateWorld
// too) refuse otherwise.
#include "engine/core/engine_state.h"

namespace vxe {

struct BMInfo;
struct ResourceArchive;

constexpr int32_t kEngineVersionNumber = 0x15600;
constexpr int32_t kEngineRevision = 5;
// Buffer sizes the text queries need, terminator included.
constexpr int kEngineVersionStringSize = 5;  // "1.56"
constexpr int kEngineDateSize = 12;          // "Aug 08 1996"

// Starts the engine: registers the object kinds (engine.cpp's list), fills
// the render-method dispatch tables, then builds the math tables. 1 on success,
// kErrMathTablesNoMemory when the math tables cannot be allocated, or a table builder's negative
// code. Call once before any other engine function; a second call rebuilds the tables.
int32_t vxeInit();
// Frees the math tables; returns 0. Safe when the engine is not started.
// Until the next start every entry that reads the tables refuses, with its
// failure result and a line naming it; what was made before is still
// destroyed as usual.
int32_t vxeShutdown();

// Publishes an archive member's bitmap in the named shared memory that the
// bitmap info's tag names: LoadBitmapToSharedMemory with the same arguments
// and result.
int32_t vxeLoadSharedBitmap(ResourceArchive* archive, const char* memberName, BMInfo* bitmap);

int32_t vxeGetVersionNumber();
int32_t vxeGetRevision();
// Each copies its text and terminator into buffer and returns 1 (kErrGeneral for
// a null buffer).
int32_t vxeGetVersionString(char* buffer);
int32_t vxeGetReleaseDate(char* buffer);
int32_t vxeGetBuildDate(char* buffer);

}  // namespace vxe
