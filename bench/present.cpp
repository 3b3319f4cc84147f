// Presenting one 640 x 480 frame in a window, beside what it is measured
// against in the same program: memcpy of the same rows, and drawing one
// frame of the bundled town through the world walk and the rasterizers.
//
// BM_Memcpy copies 480 rows of 640 bytes between two pitched buffers;
// BM_Blit/1 copies the back buffer onto an off-screen surface of its size,
// BM_Blit/2 stretches it over twice its size; BM_Present is the
// whole windowed present (the blit into the client area of the screen and
// the conversion through the palette into the window's picture); BM_TownFrame
// renders the town from the local player's start. BM_PresentBeside times the
// three in one loop and reports the ratios as counters.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "engine/engine.h"
#include "engine/render/display.h"
#include "platform/display.h"
#include "platform/display_backend.h"
#include "platform/window.h"

namespace {

using namespace vxe;

using bench::kHeight;
using bench::kWidth;

// Takes the finished picture and drops it, so that the present is measured
// without a window system behind it.
class DiscardingBackend : public platform::DisplayBackend {
 public:
  void Desktop(int32_t* width, int32_t* height, int32_t* bits) override {
    *width = 1280;
    *height = 1024;
    *bits = 8;
  }
  bool OpenWindow(const platform::WindowState&) override { return true; }
  void UpdateWindow(const platform::WindowState&) override {}
  void CloseWindow() override {}
  void ShowFrame(const uint32_t* rgb, int32_t, int32_t, bool) override {
    benchmark::DoNotOptimize(rgb[0]);
  }
  void PollEvents(std::vector<platform::RawEvent>*) override {}
  bool WaitEvents(uint32_t) override { return false; }
  std::unique_ptr<platform::GlyphSource> OpenFont(const platform::FontDesc&) override {
    return nullptr;
  }
};

// A window with a 640 x 480 client area and the display open on it, the
// back buffer filled with every palette index.
struct Screen {
  Screen() {
    platform::SetDisplayBackend(std::make_unique<DiscardingBackend>());
    vxeInit();
    platform::WindowDesc desc;
    desc.title = "present";
    desc.x = 100;
    desc.y = 100;
    desc.width = kWidth;
    desc.height = kHeight;
    desc.style = platform::kStylePopup;
    window = platform::CreateMainWindow(desc);
    platform::ShowWindow(window, true);
    camera = CreateCamera();
    SetCameraScreen(camera, nullptr, kWidth, kHeight);
    SetCameraRenderBuffer(camera, nullptr, kWidth, kHeight);
    ok = window != 0 && vxeDDrawOpen(&display, camera, 0, 0, 0, nullptr, window) == 0;
    if (!ok) return;
    platform::LockedSurface locked;
    if (display->backBuffer->Lock(&locked) != 0) {
      ok = false;
      return;
    }
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x)
        locked.pixels[static_cast<size_t>(y) * locked.pitch + x] = static_cast<uint8_t>(x + 3 * y);
    display->backBuffer->Unlock(locked.pixels);
  }
  ~Screen() {
    vxeDDrawClose(&display, 1);
    DeleteCamera(camera);
    platform::DestroyWindow(window);
    vxeShutdown();
    platform::SetDisplayBackend(nullptr);
  }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // An off-screen surface of the display's device, released with the screen.
  platform::Surface* OffScreen(int32_t width, int32_t height) {
    platform::DisplayDevice* device = nullptr;
    if (platform::DisplayDevice::Create(&device) != 0) return nullptr;
    platform::Surface* s = nullptr;
    device->CreateSurface(platform::SurfaceRequest{width, height, platform::MemoryKind::kSystem},
                          &s);
    device->Release();  // the surface holds the device
    if (s != nullptr) surfaces.emplace_back(s, [](platform::Surface* p) { p->Release(); });
    return s;
  }

  bool ok = false;
  platform::WindowHandle window = 0;
  Camera* camera = nullptr;
  vxeDisplay* display = nullptr;
  std::vector<std::unique_ptr<platform::Surface, void (*)(platform::Surface*)>> surfaces;
};

// The town seen from the local player's start: eye at (0, 0, 5), facing
// along +y.
struct StartView : bench::Town {
  StartView() : Town(VXE_ASSET_DIR, kWidth, kHeight) {
    if (ok) Face({0, 0, 5, 256, 0, 128, 0});
  }
};

struct Rows {
  Rows() : from(static_cast<size_t>(kPitch) * kHeight, 7), to(from.size(), 0) {}
  void Copy() {
    for (int32_t y = 0; y < kHeight; ++y)
      std::memcpy(to.data() + static_cast<size_t>(y) * kPitch,
                  from.data() + static_cast<size_t>(y) * kPitch, kWidth);
    benchmark::ClobberMemory();
  }
  static constexpr int32_t kPitch = kWidth;  // as the display's surfaces
  std::vector<uint8_t> from, to;
};

void BM_Memcpy(benchmark::State& state) {
  Rows rows;
  for (auto _ : state) rows.Copy();
  state.SetBytesProcessed(state.iterations() * kWidth * kHeight);
}

// The back buffer onto an off-screen surface `scale` times its size.
void BM_Blit(benchmark::State& state) {
  const auto scale = static_cast<int32_t>(state.range(0));
  Screen screen;
  platform::Surface* target = screen.OffScreen(scale * kWidth, scale * kHeight);
  if (!screen.ok || target == nullptr) {
    state.SkipWithError("no display");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(target->Blt(nullptr, screen.display->backBuffer, nullptr, 0));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * scale * scale * kWidth * kHeight);  // pixels written
}

void BM_Present(benchmark::State& state) {
  Screen screen;
  if (!screen.ok) {
    state.SkipWithError("no display");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(vxeDDrawPresent(screen.display));
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_TownFrame(benchmark::State& state) {
  Screen screen;  // starts the engine
  StartView town;
  if (!town.ok) {
    state.SkipWithError("the town did not load");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(town.Draw());
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
  state.counters["polygons"] = static_cast<double>(GetPolygonsDrawn(town.context));
}

// The three in turn in every iteration; the counters are mean times in
// microseconds and their ratios.
void BM_PresentBeside(benchmark::State& state) {
  Screen screen;
  StartView town;
  Rows rows;
  platform::Surface* target = screen.OffScreen(kWidth, kHeight);
  if (!screen.ok || !town.ok || target == nullptr) {
    state.SkipWithError("no display or no town");
    return;
  }
  using Clock = std::chrono::steady_clock;
  Clock::duration copy{}, blit{}, present{}, draw{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    rows.Copy();
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(target->Blt(nullptr, screen.display->backBuffer, nullptr, 0));
    benchmark::ClobberMemory();
    auto t2 = Clock::now();
    benchmark::DoNotOptimize(vxeDDrawPresent(screen.display));
    auto t3 = Clock::now();
    benchmark::DoNotOptimize(town.Draw());
    auto t4 = Clock::now();
    copy += t1 - t0;
    blit += t2 - t1;
    present += t3 - t2;
    draw += t4 - t3;
  }
  auto us = [&](Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count() /
           static_cast<double>(state.iterations());
  };
  state.counters["memcpy_us"] = us(copy);
  state.counters["blit_us"] = us(blit);
  state.counters["present_us"] = us(present);
  state.counters["town_us"] = us(draw);
  state.counters["blit/memcpy"] = us(blit) / us(copy);
  state.counters["present/town"] = us(present) / us(draw);
}

BENCHMARK(BM_Memcpy);
BENCHMARK(BM_Blit)->Arg(1)->Arg(2);
BENCHMARK(BM_Present);
BENCHMARK(BM_TownFrame);
BENCHMARK(BM_PresentBeside);

}  // namespace
