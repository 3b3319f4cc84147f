// One frame of the bundled town ("veltmoor.wld" from the built
// "veltmoor.vxe", with its real textures and palette) at 640 x 480 through
// the software renderer, from the square at eye height, looking along four
// headings: the frame the client draws every pass of its main loop. The
// items are the pixels drawn; the counters tell how much of the world each
// view reaches.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/render/palette.h"
#include "engine/render/render_context.h"
#include "engine/render/world_walk.h"
#include "engine/scene/actor.h"
#include "engine/scene/archive.h"
#include "engine/scene/camera.h"
#include "engine/worldfile/world_loader.h"

namespace {

using namespace vxe;

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;

int32_t NoCallback(const int32_t*, World*, void*) { return 0; }

struct Town {
  Town() {
    vxeInit();
    world = CreateWorld(nullptr, 0, nullptr);
    for (const char* name : {"FLYCAMCALLBACK", "SPRITECALLBACK", "AISTUBCALLBACK"})
      DefineCallback(world, name, NoCallback);
    archive = OpenArchive(VXE_ASSET_DIR "/veltmoor.vxe", 20);
    if (archive == nullptr || LoadWorld("veltmoor.wld", world, archive) != 0) return;
    context = CreateRenderContext(5, nullptr);
    SetRenderContextColorKey(context, 11);
    palette = vxeCreatePalette(world, archive, "palette.bmp", 1);
    if (palette == nullptr) return;
    pens = vxeCreatePenArray(world, palette);
    if (pens == nullptr || SetRenderContextPenArray(world, context, pens, 0) != 0) return;
    frame.assign(static_cast<size_t>(kWidth) * kHeight, 0);
    camera = CreateCamera();
    SetCameraScreen(camera, nullptr, kWidth, kHeight);
    SetCameraRenderBuffer(camera, frame.data(), kWidth, kHeight);
    SetCameraLen(camera, 128.0f, static_cast<float>(kWidth) / kHeight, 1.0f / 128.0f, 204.8f);
    ready = true;
  }
  ~Town() {
    if (camera != nullptr) DeleteCamera(camera);
    if (context != nullptr) DestroyRenderContext(world, context, 0);
    if (pens != nullptr) vxeDeletePenArray(world, pens);
    if (palette != nullptr) vxeDeletePalette(world, palette);
    if (archive != nullptr) CloseArchive(archive);
    if (world != nullptr) DestroyWorld(world);
    vxeShutdown();
  }
  Town(const Town&) = delete;
  Town& operator=(const Town&) = delete;

  World* world = nullptr;
  ResourceArchive* archive = nullptr;
  RenderContext* context = nullptr;
  Palette* palette = nullptr;
  PenArray* pens = nullptr;
  Camera* camera = nullptr;
  std::vector<uint8_t> frame;
  bool ready = false;
};

void BM_TownFrame(benchmark::State& state) {
  Town town;
  if (!town.ready) {
    state.SkipWithError("the bundled town could not be loaded (build the assets first)");
    return;
  }
  const Location view{0.0f, 0.0f, 5.0f, static_cast<float>(state.range(0)), 0.0f, 0.0f, 0};
  SetCameraLocation(town.world, town.camera, &view);
  int64_t pixels = 0;
  for (auto _ : state) {
    const int32_t result = RenderWorld(town.world, town.context, town.camera);
    if (result < 0) {
      state.SkipWithError("RenderWorld failed");
      break;
    }
    pixels += town.context->drawnPixels;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(pixels);
  state.counters["pixels/frame"] = town.context->drawnPixels;
  state.counters["regions"] = GetRegionsDrawn(town.context);
  state.counters["polygons"] = GetPolygonsDrawn(town.context);
}
// Headings in 512ths of a turn.
BENCHMARK(BM_TownFrame)->Name("TownFrame/640x480/heading")->Arg(0)->Arg(128)->Arg(256)->Arg(384);

}  // namespace
