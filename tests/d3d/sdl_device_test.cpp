// Single polygons through the Direct3D back end on SDL's renderer, read back
// from the display's 8-bit back buffer: solid fills in the pen's colour,
// colour-keyed texels left out only when the method asks, fog blended toward
// the fog colour by each vertex's depth, wire frames as edges, points. Key
// texels without the key bit also on SDL's OpenGL renderer, under an Xvfb of
// the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/draw/draw_tables.h"
#include "engine/draw/gather.h"
#include "engine/draw/render_context.h"
#include "engine/render/d3d_backend.h"
#include "engine/render/display.h"
#include "platform/d3d_device.h"
#include "platform/sdl/d3d_sdl.h"
#include "tests/render/d3d_fixture.h"
#include "tests/support/x_server.h"

namespace vxe {
namespace {

constexpr uint32_t kSolidFull = 7;
constexpr uint32_t kSolidFullGouraud = 7 | 0x40;  // light from the face normal
constexpr uint32_t kWireframeFull = 6;
constexpr uint32_t kPointsFull = 5;
constexpr uint32_t kTextureFull = 1031;       // TEXTURE4: u, v per vertex
constexpr uint32_t kKeyedTextureFull = 1159;  // TRANSTEXTURE4
constexpr uint8_t kPen = 100;
constexpr uint8_t kBackground = 20;
constexpr uint8_t kKey = 253;  // the display's key index
constexpr int32_t kWidth = 64, kHeight = 48;

// SDL's renderer the device draws with: the software one (offscreen video),
// or OpenGL under an X server the suite starts (Mesa's softpipe through GLX).
enum class Renderer { kSoftware, kOpenGL };

template <Renderer kRenderer>
class SdlDeviceOn : public testing::D3DFixture {
 protected:
  static void SetUpTestSuite() {
    D3DFixture::SetUpTestSuite();
    if (kRenderer == Renderer::kSoftware) {
      ASSERT_TRUE(platform::sdl::InstallSdl3DDevice("offscreen", "software"));
      return;
    }
    // softpipe rather than llvmpipe, whose compiler hangs under the
    // sanitizer's slow unwinding (see the town test).
    setenv("GALLIUM_DRIVER", "softpipe", 1);
    x_ = new testing::XServer;
    std::string why;
    if (!x_->Start(&why)) {
      skip_ = "no X server for the OpenGL renderer: " + why;
    } else if (!platform::sdl::InstallSdl3DDevice("x11", "opengl")) {
      skip_ = "SDL's video does not start on Xvfb";
    }
  }
  static void TearDownTestSuite() {
    platform::sdl::UninstallSdl3DDevice();
    delete x_;
    x_ = nullptr;
    skip_.clear();
    D3DFixture::TearDownTestSuite();
  }
  void SetUp() override {
    D3DFixture::SetUp();
    if (!skip_.empty()) GTEST_SKIP() << skip_;
    const int32_t opened = Open();
    if (kRenderer == Renderer::kOpenGL && opened != 0)
      GTEST_SKIP() << "SDL's OpenGL renderer does not start on Xvfb (no GLX?)";
    ASSERT_EQ(opened, 0);
    context_ = CreateRenderContext(0, display_);
    ASSERT_NE(context_, nullptr);
    ASSERT_GE(_vxeReserveClipVertices(context_, 8), 0);
    pens_ = vxeCreateFogPenArray(nullptr, &palette_, 200, 40, 10, nullptr);
    ASSERT_NE(pens_, nullptr);
    ASSERT_EQ(SetRenderContextPenArray(nullptr, context_, pens_, 0), 0);
    SetRenderContextClearColor(context_, kBackground);
    context_->activeRegionTable = context_->noFogRegionTable;
    context_->clipMask = 0;
    info_.type = kRenderInfo;
    info_.pen = kPen;
  }
  void TearDown() override {
    if (context_ != nullptr) DestroyRenderContext(nullptr, context_, 1);
    D3DFixture::TearDown();
  }

  // A square facing the eye at depth z covering the middle of the screen
  // (x and y within +-half of the view), its corners' depths from `depths`
  // when given; u, v from 0 to `repeats` texels.
  void Square(float z, float half, float repeats, const float* depths = nullptr) {
    const float xs[4] = {-1, 1, 1, -1}, ys[4] = {1, 1, -1, -1};
    for (int32_t k = 0; k < 4; ++k) {
      ClipVertex v{};
      v.z = depths != nullptr ? depths[k] : z;
      v.x = xs[k] * half * v.z;
      v.y = ys[k] * half * v.z;
      context_->clipVertices[k] = v;
      v.u = xs[k] > 0 ? repeats : 0.0f;
      v.v = ys[k] < 0 ? repeats : 0.0f;
      context_->litVertices[k] = v;
    }
  }
  // The vertex at screen point (x, y) and depth z, with u, v = (x, y) / 8.
  static ClipVertex OnScreen(float x, float y, float z) {
    ClipVertex v{};
    v.z = z;
    v.x = (x / (kWidth / 2) - 1.0f) * z;
    v.y = (1.0f - y / (kHeight / 2)) * z;
    v.u = x / 8.0f;
    v.v = y / 8.0f;
    return v;
  }
  // One frame of one polygon; the back buffer's pixels afterwards.
  void Draw(int32_t n, uint32_t method) {
    ASSERT_EQ(_vxeD3DBeginScene(context_, camera_), 0);
    ASSERT_EQ(_vxeD3DSubmitPolygon(context_, nullptr, n, &info_, method), 1);
    ASSERT_EQ(_vxeD3DEndScene(context_), 0);
  }
  uint8_t At(int32_t x, int32_t y) const {
    platform::Surface* s = display_->backBuffer;
    return s->pixels()[y * s->pitch() + x];
  }
  double Distance(uint8_t index, const double (&c)[3]) const {
    const PaletteEntry& e = display_->entries[index];
    return std::sqrt((e.red - c[0]) * (e.red - c[0]) + (e.green - c[1]) * (e.green - c[1]) +
                     (e.blue - c[2]) * (e.blue - c[2]));
  }
  // Whether a pixel shows a colour as well as the palette can: no farther
  // from it than its nearest entry, give or take the look-up's rounding.
  bool Shows(uint8_t index, const double (&c)[3]) const {
    double best = 1e30;
    for (int32_t i = 0; i < kPaletteSize; ++i)
      best = std::min(best, Distance(static_cast<uint8_t>(i), c));
    return Distance(index, c) <= best + 6.0;
  }

  // Key texels drawn by a method without the key bit show the key's colour
  // as the software frame does: moved toward the fog colour by the square's
  // fog band as every texel is, and covering a polygon behind, whose crack
  // bands must not show through them.
  void KeyTexelsWithoutTheKeyBitShowTheKeyColour() {
    // Columns 0-3 hold the key, columns 4-7 index 40; the square shows the
    // bitmap once, the key over its left half (x 16 to 32).
    BMInfo* bitmap = MakeBitmap(8, 8, 40);
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 4; ++x) bitmap->pixels[y * 8 + x] = kKey;
    ASSERT_EQ(_vxeD3DAddTextureNode(BackEnd(), bitmap), 0);
    const PaletteEntry& key = display_->entries[kKey];
    const PaletteEntry& texel = display_->entries[40];
    const double fog[3] = {200, 40, 10};  // the pen array's fog colour
    const struct {
      const char* what;
      float fogDistance;  // 0: no fog
      float depth;
      int32_t band;  // the fog band of a flat square at that depth: band / 15 of the way
      bool behind;   // a polygon behind, its right edge across the key texels
    } cases[] = {
        {"no fog", 0.0f, 10.0f, 0, false},
        {"no fog, polygon behind", 0.0f, 10.0f, 0, true},
        {"light fog", 100.0f, 10.0f, 1, false},
        {"light fog, polygon behind", 100.0f, 10.0f, 1, true},
        {"strong fog", 40.0f, 20.0f, 7, false},
        {"strong fog, polygon behind", 40.0f, 20.0f, 7, true},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      if (c.fogDistance > 0.0f) {
        ASSERT_EQ(SetRenderContextFog(context_, 2, c.fogDistance), 0);
        context_->activeRegionTable = context_->fogRegionTable;
      } else {
        context_->activeRegionTable = context_->noFogRegionTable;
      }
      auto fogged = [&](const PaletteEntry& e, double(&out)[3]) {
        const double own[3] = {double(e.red), double(e.green), double(e.blue)};
        for (int i = 0; i < 3; ++i) out[i] = own[i] + (fog[i] - own[i]) * c.band / 15.0;
      };
      double keyShown[3], texelShown[3];
      fogged(key, keyShown);
      fogged(texel, texelShown);

      ASSERT_EQ(_vxeD3DBeginScene(context_, camera_), 0);
      if (c.behind) {
        // Its band (0.3 pixel out from x 24.4) covers column 24 even with
        // corners snapped to whole pixels.
        const float corners[4][2] = {{4, 4}, {24.4f, 4}, {24.4f, 44}, {4, 44}};
        for (int32_t k = 0; k < 4; ++k)
          context_->clipVertices[k] = OnScreen(corners[k][0], corners[k][1], c.depth + 10.0f);
        info_.texture = nullptr;
        ASSERT_EQ(_vxeD3DSubmitPolygon(context_, nullptr, 4, &info_, kSolidFull), 1);
      }
      Square(c.depth, 0.5f, 8.0f);
      info_.texture = bitmap;
      ASSERT_EQ(_vxeD3DSubmitPolygon(context_, nullptr, 4, &info_, kTextureFull), 1);
      info_.texture = nullptr;
      ASSERT_EQ(_vxeD3DEndScene(context_), 0);

      // Texel interiors, a pixel away from the texels' and the square's edges.
      int32_t wrongKeys = 0, wrongTexels = 0;
      for (int32_t y = 13; y < 35; ++y) {
        for (int32_t x = 17; x < 31; ++x) wrongKeys += Shows(At(x, y), keyShown) ? 0 : 1;
        for (int32_t x = 33; x < 47; ++x) wrongTexels += Shows(At(x, y), texelShown) ? 0 : 1;
      }
      EXPECT_EQ(wrongKeys, 0) << "key texel pixels, e.g. " << int(At(24, 24));
      EXPECT_EQ(wrongTexels, 0) << "other texel pixels, e.g. " << int(At(40, 24));
    }
  }

  RenderContext* context_ = nullptr;
  PenArray* pens_ = nullptr;
  RenderInfo info_{};
  static inline testing::XServer* x_ = nullptr;
  static inline std::string skip_;
};

using SdlDeviceTest = SdlDeviceOn<Renderer::kSoftware>;
using SdlOpenGLDeviceTest = SdlDeviceOn<Renderer::kOpenGL>;

TEST_F(SdlDeviceTest, SolidPolygonInItsPensColourOverTheBackground) {
  Square(10.0f, 0.5f, 0.0f);
  Draw(4, kSolidFull);
  EXPECT_EQ(At(kWidth / 2, kHeight / 2), kPen);
  EXPECT_EQ(At(2, 2), kBackground);
  EXPECT_EQ(At(kWidth - 3, kHeight - 3), kBackground);
}

TEST_F(SdlDeviceTest, KeyedTexelsAreLeftOutOnlyWhenTheMethodAsks) {
  // Columns 0-3 hold the key, columns 4-7 index 40; the square shows the
  // bitmap once, its left half over the left half of the square.
  BMInfo* bitmap = MakeBitmap(8, 8, 40);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 4; ++x) bitmap->pixels[y * 8 + x] = kKey;
  ASSERT_EQ(_vxeD3DAddTextureNode(BackEnd(), bitmap), 0);
  info_.texture = bitmap;
  const struct {
    uint32_t method;
    uint8_t left;
  } cases[] = {{kKeyedTextureFull, kBackground}, {kTextureFull, kKey}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    Square(10.0f, 0.5f, 8.0f);
    Draw(4, c.method);
    EXPECT_EQ(At(kWidth / 2 - 8, kHeight / 2), c.left);
    EXPECT_EQ(At(kWidth / 2 + 8, kHeight / 2), 40);
    EXPECT_EQ(At(2, 2), kBackground);
  }
  info_.texture = nullptr;
}

TEST_F(SdlDeviceTest, KeyTexelsWithoutTheKeyBitShowTheKeyColour) {
  KeyTexelsWithoutTheKeyBitShowTheKeyColour();
}

TEST_F(SdlOpenGLDeviceTest, KeyTexelsWithoutTheKeyBitShowTheKeyColour) {
  KeyTexelsWithoutTheKeyBitShowTheKeyColour();
}

TEST_F(SdlDeviceTest, FanOfTwoRightTrianglesIsDrawnWhole) {
  // A quadrilateral whose fan is two right triangles on either side of a
  // vertical edge, together no rectangle (the triangle (8,1), (40,1),
  // (24,17) cut down its middle): SDL 2.26's software renderer fills such a
  // pair, drawn in one call, as one rectangle. Whatever the renderer, the
  // polygon is drawn whole and nothing outside it; pixels whose centres lie
  // within a pixel of the outline may go either way.
  BMInfo* bitmap = MakeBitmap(8, 8, 40);
  ASSERT_EQ(_vxeD3DAddTextureNode(BackEnd(), bitmap), 0);
  info_.texture = bitmap;
  const float corners[4][2] = {{24, 1}, {40, 1}, {24, 17}, {8, 1}};  // on the screen
  const float z = 10.0f;
  for (int32_t k = 0; k < 4; ++k) {
    context_->clipVertices[k] = OnScreen(corners[k][0], corners[k][1], z);
    context_->litVertices[k] = context_->clipVertices[k];
  }
  // How far a point lies inside the outline (negative: outside).
  auto inside = [](float x, float y) {
    const float r = std::sqrt(2.0f);
    return std::min({y - 1.0f, (41.0f - x - y) / r, (x - y - 7.0f) / r});
  };
  for (uint32_t method : {kSolidFull, kTextureFull}) {
    SCOPED_TRACE(method);
    Draw(4, method);
    int32_t missing = 0, spilled = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) {
        const float d = inside(x + 0.5f, y + 0.5f);
        const bool drawn = At(x, y) != kBackground;
        if (d >= 1.0f && !drawn) ++missing;
        if (d <= -1.0f && drawn) ++spilled;
      }
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(spilled, 0);
  }
  info_.texture = nullptr;
}

TEST_F(SdlDeviceTest, CracksBetweenPolygonsCloseWithoutMovingOutlines) {
  // Two polygons on either side of one slanted edge, clipped apart by a
  // tenth of a pixel: snapped to whole pixels, the left one's edge runs a
  // pixel left of the right one's, leaving a crack down the middle.
  const float shapes[2][4][2] = {{{8, 4}, {31.45f, 4}, {40.45f, 44}, {8, 44}},
                                 {{31.55f, 4}, {56, 4}, {56, 44}, {40.55f, 44}}};
  const float z = 10.0f;
  auto frame = [&](bool closing) {
    platform::sdl::SetSdl3DCrackClosing(closing);
    std::vector<uint8_t> pixels;
    EXPECT_EQ(_vxeD3DBeginScene(context_, camera_), 0);
    for (const auto& shape : shapes) {
      for (int32_t k = 0; k < 4; ++k)
        context_->clipVertices[k] = OnScreen(shape[k][0], shape[k][1], z);
      EXPECT_EQ(_vxeD3DSubmitPolygon(context_, nullptr, 4, &info_, kSolidFull), 1);
    }
    EXPECT_EQ(_vxeD3DEndScene(context_), 0);
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) pixels.push_back(At(x, y));
    platform::sdl::SetSdl3DCrackClosing(true);
    return pixels;
  };
  const std::vector<uint8_t> open = frame(false), closed = frame(true);
  // The crack: background between the polygons, away from their ends.
  auto crack = [&](const std::vector<uint8_t>& pixels) {
    int32_t n = 0;
    for (int32_t y = 6; y < 42; ++y)
      for (int32_t x = 24; x < 48; ++x) n += pixels[y * kWidth + x] == kBackground;
    return n;
  };
  EXPECT_GT(crack(open), 10) << "the polygons leave no crack to close";
  EXPECT_EQ(crack(closed), 0);
  // Closing fills only what no polygon covered: every outline stays.
  for (size_t i = 0; i < open.size(); ++i) {
    if (open[i] != kBackground) {
      EXPECT_EQ(closed[i], open[i]) << "pixel " << i;
    }
  }
  for (int32_t x = 0; x < kWidth; ++x) {
    EXPECT_EQ(closed[2 * kWidth + x], kBackground) << "row above, x " << x;
    EXPECT_EQ(closed[46 * kWidth + x], kBackground) << "row below, x " << x;
  }
}

TEST_F(SdlDeviceTest, FogBlendsTowardTheFogColourAsTheFogTableDoes) {
  // Fog from depth 0, complete at 40. A flat square at depth 20 is in fog
  // band 7, moved 7/15 of the way to the fog colour; a Gouraud one leaning from depth 1 to 39 goes
  // from nearly its own colour to nearly the fog's.
  ASSERT_EQ(SetRenderContextFog(context_, 2, 40.0f), 0);
  context_->activeRegionTable = context_->fogRegionTable;
  const PaletteEntry& pen = display_->entries[kPen];
  const double fog[3] = {200, 40, 10};
  const double own[3] = {static_cast<double>(pen.red), static_cast<double>(pen.green),
                         static_cast<double>(pen.blue)};
  double banded[3];
  for (int i = 0; i < 3; ++i) banded[i] = own[i] + (fog[i] - own[i]) * 7.0 / 15.0;
  Square(20.0f, 0.5f, 0.0f);
  Draw(4, kSolidFull);
  const uint8_t middle = At(kWidth / 2, kHeight / 2);
  EXPECT_TRUE(Shows(middle, banded)) << int(middle);
  EXPECT_NE(middle, kPen);

  const float depths[4] = {1.0f, 39.0f, 39.0f, 1.0f};  // left near, right far
  Square(0.0f, 0.5f, 0.0f, depths);
  Draw(4, kSolidFullGouraud);
  const uint8_t nearSide = At(17, kHeight / 2), farSide = At(46, kHeight / 2);
  EXPECT_LT(Distance(nearSide, own), Distance(farSide, own));
  EXPECT_LT(Distance(farSide, fog), Distance(nearSide, fog));
}

TEST_F(SdlDeviceTest, WireFramesDrawTheOuterEdgesAndPointsTheirPixels) {
  Square(10.0f, 0.5f, 0.0f);
  Draw(4, kWireframeFull);
  // Corners at x 16 and 48, y 12 and 36; the fan's inner edge is not drawn.
  EXPECT_EQ(At(32, 12), kPen);
  EXPECT_EQ(At(16, 24), kPen);
  EXPECT_EQ(At(32, 24), kBackground);
  EXPECT_EQ(At(28, 21), kBackground) << "diagonal of the fan";
  EXPECT_GT(BackEnd()->device->counts().wireframeEdges, 0u);

  ClipVertex point{};
  point.x = 0.25f * 10.0f;  // x 40
  point.z = 10.0f;
  context_->clipVertices[0] = point;
  Draw(1, kPointsFull);
  EXPECT_EQ(At(40, 24), kPen);
  EXPECT_EQ(At(32, 24), kBackground);
}

}  // namespace
}  // namespace vxe
