// One frame of the two-room world through the world walk and the untextured
// fills: a view through the portal into the far room (both rooms drawn), and
// a view of the near room's end wall, where the frame fills up before the
// room behind the eye is reached. The client renders one such frame per pass
// of its main loop.
#include "engine/render/world_walk.h"

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/world.h"
#include "engine/draw/render_context.h"
#include "engine/draw/shade_tables.h"
#include "engine/engine.h"
#include "engine/render/display.h"
#include "engine/scene/actor.h"
#include "engine/scene/camera.h"
#include "engine/scene/region.h"
// The box-room world builder of the tests, compiled in (the benchmarks link
// the engine only).
#include "tests/support/test_world.cpp"

namespace {

using namespace vxe;

constexpr uint32_t kSolidFill = 7;

struct Scene {
  Scene(int32_t width, int32_t height, float x, float heading) {
    vxeInit();
    testing::TestWorldBuilder builder;
    builder.AddRoom(testing::RoomSpec{{0, 0, 0}, {10, 10, 10}, kSolidFill, 40});
    builder.AddRoom(testing::RoomSpec{{10, 0, 0}, {20, 10, 10}, kSolidFill, 80});
    builder.Join(0, 1);
    world = builder.Build();
    context = CreateRenderContext(0, nullptr);
    table.assign(kFogTableSize, 0);
    context->table = table.data();
    frame.assign(static_cast<size_t>(width) * height, 0);
    camera = CreateCamera();
    SetCameraScreen(camera, nullptr, width, height);
    SetCameraRenderBuffer(camera, frame.data(), width, height);
    SetCameraLen(camera, 128.0f, static_cast<float>(width) / height, 0.0078125f, 204.8f);
    const Location location{x, 5, 5, heading, 0, 0, 0};
    SetCameraLocation(world, camera, &location);
  }
  ~Scene() {
    DeleteCamera(camera);
    DestroyRenderContext(nullptr, context, 0);
    DestroyWorld(world);
    vxeShutdown();
  }
  World* world;
  RenderContext* context;
  Camera* camera;
  std::vector<uint8_t> table;
  std::vector<uint8_t> frame;
};

void RenderFrames(benchmark::State& state, float x, float heading) {
  const auto width = static_cast<int32_t>(state.range(0));
  const auto height = static_cast<int32_t>(state.range(1));
  Scene scene(width, height, x, heading);
  for (auto _ : state) {
    benchmark::DoNotOptimize(RenderWorld(scene.world, scene.context, scene.camera));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(scene.context->drawnPixels));
  state.counters["pixels/frame"] = scene.context->drawnPixels;
  state.counters["regions"] = GetRegionsDrawn(scene.context);
  state.counters["polygons"] = GetPolygonsDrawn(scene.context);
}

void BM_FrameThroughPortal(benchmark::State& state) { RenderFrames(state, 2.0f, 0.0f); }
void BM_FrameFullBeforeRoomBehind(benchmark::State& state) { RenderFrames(state, 8.0f, 256.0f); }

BENCHMARK(BM_FrameThroughPortal)->Args({320, 240})->Args({640, 480});
BENCHMARK(BM_FrameFullBeforeRoomBehind)->Args({320, 240})->Args({640, 480});

}  // namespace
