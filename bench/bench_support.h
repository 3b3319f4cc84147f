// What the benchmarks share. For the fills and rasterizers: a render context
// over a 640 x 480 memory frame with a fog table and a span buffer that each
// frame starts empty (so every pixel is written once), an optional texture
// behind the render info, a lens-scaled view for the texture-plane set-ups,
// and the frame tiled with 32 x 32 cells of polygons. For the file readers:
// bitmaps and files on disk. For the whole frame: the bundled town.
#pragma once

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/draw/palette.h"
#include "engine/draw/render_context.h"
#include "engine/draw/shade_tables.h"
#include "engine/draw/span_buffer.h"
#include "engine/engine.h"
#include "engine/render/display.h"
#include "engine/render/world_walk.h"
#include "engine/scene/actor.h"
#include "engine/scene/archive.h"
#include "engine/scene/bitmap_info.h"
#include "engine/scene/camera.h"
#include "engine/scene/render_info.h"
#include "engine/worldfile/world_loader.h"
#include "tools/asset_format/bmp_format.h"

namespace vxe::bench {

using Bytes = std::vector<uint8_t>;

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr int32_t kCell = 32;

// The engine started for the object's lifetime.
struct EngineStarted {
  EngineStarted() { vxeInit(); }
  ~EngineStarted() { vxeShutdown(); }
  EngineStarted(const EngineStarted&) = delete;
  EngineStarted& operator=(const EngineStarted&) = delete;
};

struct FrameBench {
  FrameBench() {
    vxeInit();
    context = CreateRenderContext(0, nullptr);
    frame.assign(static_cast<size_t>(kWidth) * kHeight, 0);
    table.assign(kFogTableSize, 0);
    for (int32_t i = 0; i < kFogTableSize; ++i) table[i] = static_cast<uint8_t>(i * 7);
    context->table = table.data();
    context->frameBase = frame.data();
    context->pitch = kWidth;
    context->halfWidth = kWidth << 19;
    context->halfHeight = kHeight << 19;
    _vxeAllocRowIntervals(context, kHeight, kSpanIntervalsAtCreation);
    info.type = kRenderInfo;
  }
  ~FrameBench() {
    DestroyRenderContext(nullptr, context, 0);
    vxeShutdown();
  }
  FrameBench(const FrameBench&) = delete;
  FrameBench& operator=(const FrameBench&) = delete;

  // World space is lens-scaled camera space, so that the texture plane of
  // the render info projects as the camera sees it.
  void LensScaledView() {
    context->viewMatrix[8] = 1.0f;
    context->screenX[0] = static_cast<float>(context->halfWidth) / 16.0f;
    context->screenY[1] = static_cast<float>(context->halfHeight) / 16.0f;
  }

  // A size x size bitmap of texel(i) as the render info's texture.
  template <typename Texel>
  void SetTexture(int32_t size, int32_t log2Size, Texel&& texel) {
    texels.assign(static_cast<size_t>(size) * size, 0);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = texel(static_cast<int32_t>(i));
    bitmap.header.type = kBMInfo;
    bitmap.pixels = texels.data();
    bitmap.width = size;
    bitmap.height = size;
    bitmap.log2Width = log2Size;
    info.texture = &bitmap;
  }

  void SetPlane(const float origin[3], const float u[3], const float v[3]) {
    for (int32_t k = 0; k < 3; ++k) {
      info.uvOrigin[k] = origin[k];
      info.uAxis[k] = u[k];
      info.vAxis[k] = v[k];
    }
  }

  void StartFrame() {
    for (int32_t r = 0; r < kHeight; ++r) context->rowCounts[r] = 0;
    context->drawnPixels = 0;
  }

  RenderContext* context = nullptr;
  std::vector<uint8_t> frame, table, texels;
  BMInfo bitmap{};
  RenderInfo info{};
};

template <size_t kCorners>
using Polygon = std::array<ClipVertex, kCorners>;

// The frame's 32 x 32 cells, two triangles each (or one quad each), the
// corner under screen position (sx, sy) being at(sx, sy).
template <typename At>
std::vector<Polygon<3>> TileTriangles(At&& at) {
  std::vector<Polygon<3>> triangles;
  for (int32_t y = 0; y < kHeight; y += kCell) {
    for (int32_t x = 0; x < kWidth; x += kCell) {
      const ClipVertex a = at(x, y), b = at(x + kCell, y), c = at(x + kCell, y + kCell),
                       d = at(x, y + kCell);
      triangles.push_back({a, b, c});
      triangles.push_back({a, c, d});
    }
  }
  return triangles;
}

template <typename At>
std::vector<Polygon<4>> TileQuads(At&& at) {
  std::vector<Polygon<4>> quads;
  for (int32_t y = 0; y < kHeight; y += kCell)
    for (int32_t x = 0; x < kWidth; x += kCell)
      quads.push_back({at(x, y), at(x + kCell, y), at(x + kCell, y + kCell), at(x, y + kCell)});
  return quads;
}

// Screen position to the lens-scaled camera-space direction at depth 1.
inline float ScreenX(int32_t sx) {
  return (static_cast<float>(sx) - kWidth / 2.0f) / (kWidth / 2.0f);
}
inline float ScreenY(int32_t sy) {
  return (kHeight / 2.0f - static_cast<float>(sy)) / (kHeight / 2.0f);
}

// The corner under screen position (sx, sy) at `depth`, its light growing
// to the right and its fog downwards.
inline ClipVertex ShadedCorner(int32_t sx, int32_t sy, float depth = 1.0f) {
  ClipVertex v{};
  v.x = ScreenX(sx) * depth;
  v.y = ScreenY(sy) * depth;
  v.z = depth;
  v.light = 0.9f * static_cast<float>(sx) / kWidth;
  v.fog = 0.9f * static_cast<float>(sy) / kHeight;
  return v;
}

// The pixels a frame drew as a counter, and as the items processed: a rate
// counts what was really drawn, not the frame's size.
inline void ReportPixels(benchmark::State& state, const FrameBench& bench) {
  state.counters["pixels/frame"] = bench.context->drawnPixels;
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(bench.context->drawnPixels));
}

// An 8-bit BMP file of size x size pixels, pixel i (row after row) being
// pixel(i), with a black palette.
template <typename Pixel>
Bytes SquareBitmap(int32_t size, Pixel&& pixel) {
  assets::IndexedImage image(size, size);
  for (size_t i = 0; i < image.pixels.size(); ++i)
    image.pixels[i] = static_cast<uint8_t>(pixel(static_cast<int32_t>(i)));
  return assets::WriteBmp8(image, {});
}

inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// The bundled town ("veltmoor.wld" from the built "veltmoor.vxe", with its
// real textures and palette) loaded as the client loads it, drawn through
// the software renderer into a width x height memory frame with the
// client's lens. The engine must have been started.
class Town {
 public:
  Town(const std::string& assetDir, int32_t width, int32_t height) {
    world = CreateWorld(nullptr, 0, nullptr);
    if (world == nullptr) return;
    for (const char* name : {"FLYCAMCALLBACK", "SPRITECALLBACK", "AISTUBCALLBACK"})
      DefineCallback(world, name, _vxeNullCallback);
    ResourceArchive* archive = OpenArchive((assetDir + "/veltmoor.vxe").c_str(), 20);
    if (archive == nullptr) return;
    const bool loaded = LoadWorld("veltmoor.wld", world, archive) == 0;
    palette_ = loaded ? vxeCreatePalette(world, archive, "palette.bmp", 1) : nullptr;
    CloseArchive(archive);
    if (palette_ == nullptr) return;
    pens_ = vxeCreatePenArray(world, palette_);
    context = CreateRenderContext(5, nullptr);
    if (pens_ == nullptr || context == nullptr ||
        SetRenderContextPenArray(world, context, pens_, 0) != 0)
      return;
    SetRenderContextColorKey(context, 11);
    frame_.assign(static_cast<size_t>(width) * height, 0);
    camera_ = CreateCamera();
    SetCameraScreen(camera_, nullptr, width, height);
    SetCameraRenderBuffer(camera_, frame_.data(), width, height);
    SetCameraLen(camera_, 128.0f, static_cast<float>(width) / height, 1.0f / 128.0f, 204.8f);
    ok = true;
  }
  ~Town() {
    if (camera_ != nullptr) DeleteCamera(camera_);
    if (context != nullptr) DestroyRenderContext(world, context, 0);
    if (pens_ != nullptr) vxeDeletePenArray(world, pens_);
    if (palette_ != nullptr) vxeDeletePalette(world, palette_);
    if (world != nullptr) DestroyWorld(world);
  }
  Town(const Town&) = delete;
  Town& operator=(const Town&) = delete;

  void Face(const Location& eye) { SetCameraLocation(world, camera_, &eye); }
  // One frame: RenderWorld's result.
  int32_t Draw() {
    const int32_t result = RenderWorld(world, context, camera_);
    benchmark::ClobberMemory();
    return result;
  }

  bool ok = false;
  World* world = nullptr;
  RenderContext* context = nullptr;

 private:
  Palette* palette_ = nullptr;
  PenArray* pens_ = nullptr;
  Camera* camera_ = nullptr;
  std::vector<uint8_t> frame_;
};

}  // namespace vxe::bench
