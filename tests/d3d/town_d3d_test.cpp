// The town through the Direct3D back end on SDL's renderer against the
// software rasterizers: from two eyes and eight headings each, without fog,
// with mild and with strong fog, and in the game's own set-up, on SDL's
// software renderer and on its OpenGL renderer (under an Xvfb of its own),
// the two frames agree on nearly every pixel, neither the key colour nor the
// clear colour shows where the software frame has none, closing the cracks
// between polygons costs no frame any agreement, and every kind of polygon
// reaches the 3D device. The worst pair of each condition is written as PNG
// files beside the test for looking at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/render/d3d_backend.h"
#include "engine/render/display.h"
#include "platform/d3d_device.h"
#include "platform/sdl/d3d_sdl.h"
#include "tests/d3d/png_file.h"
#include "tests/d3d/town_scene.h"
#include "tests/support/x_server.h"

// SDL's offscreen video driver loads libraries that keep allocations of
// their own to the end of the process; those libraries have no frame
// pointers, so the allocations are traced the slow way to be recognised.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libSDL2-2.0.so\nleak:libSDL2_ttf\nleak:libfontconfig\n";
}

namespace vxe::testing {
namespace {

// Colours closer than this (Euclidean, 0-255 components) count as the same.
constexpr double kNear = 24.0;
constexpr int32_t kMaxHoles = 20;

// A shade of the key colour (magenta), as a lit or fogged key texel shows.
bool KeyShade(uint32_t c) {
  const int32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
  return r >= 64 && g <= 40 && std::abs(r - b) <= 40;
}

double Distance(uint32_t a, uint32_t b) {
  const double dr = double((a >> 16) & 0xFF) - double((b >> 16) & 0xFF);
  const double dg = double((a >> 8) & 0xFF) - double((b >> 8) & 0xFF);
  const double db = double(a & 0xFF) - double(b & 0xFF);
  return std::sqrt(dr * dr + dg * dg + db * db);
}

// How a Direct3D frame compares with the software frame.
struct Comparison {
  double share = 0.0;  // of pixels within kNear
  int32_t keyed = 0;   // shades of the key colour where the software frame has none
  int32_t holes = 0;   // clear colour where the software frame shows something else
};

Comparison Compare(const std::vector<uint32_t>& soft, const std::vector<uint32_t>& hard,
                   uint32_t clear) {
  Comparison c;
  size_t near = 0;
  for (size_t i = 0; i < soft.size(); ++i) {
    near += Distance(soft[i], hard[i]) <= kNear ? 1 : 0;
    if (KeyShade(hard[i]) && !KeyShade(soft[i])) ++c.keyed;
    if (hard[i] == clear && Distance(soft[i], clear) > kNear) ++c.holes;
  }
  c.share = static_cast<double>(near) / static_cast<double>(soft.size());
  return c;
}

using Renderer = TownScene::Renderer;

struct Condition {
  const char* name;
  TownScene::Setup setup;
  Renderer renderer;
  int32_t fogMode;
  float fogDistance;
  double minShare;
};

class TownDirect3DTest : public ::testing::TestWithParam<Condition> {
 protected:
  void TearDown() override { platform::sdl::SetSdl3DCrackClosing(true); }
  std::vector<uint32_t> Colours(const std::vector<uint8_t>& frame) const {
    std::vector<uint32_t> rgb(frame.size());
    for (size_t i = 0; i < frame.size(); ++i) rgb[i] = scene_.Colour(frame[i]);
    return rgb;
  }
  XServer x_;  // outlives the scene, which may draw through it
  TownScene scene_;
};

TEST_P(TownDirect3DTest, FramesShowWhatTheSoftwareRasterizersShow) {
  const Condition& condition = GetParam();
  std::string error;
  if (condition.renderer == Renderer::kOpenGL) {
    // Mesa's softpipe rather than llvmpipe: llvmpipe's compiler registers
    // unwind tables while the slow unwinding the sanitizer is told to do
    // (above) holds the unwinder's lock, and the process hangs.
    setenv("GALLIUM_DRIVER", "softpipe", 1);
    if (!x_.Start(&error)) GTEST_SKIP() << "no X server for the OpenGL renderer: " << error;
    TownScene::Options options;
    options.renderer = Renderer::kOpenGL;
    if (!scene_.Open(VXE_ASSET_DIR, &error, options))
      GTEST_SKIP() << "SDL's OpenGL renderer does not start on Xvfb (no GLX?): " << error;
  } else {
    TownScene::Options options;
    options.setup = condition.setup;
    ASSERT_TRUE(scene_.Open(VXE_ASSET_DIR, &error, options)) << error;
  }
  ASSERT_TRUE(scene_.SetFog(condition.fogMode, condition.fogDistance));
  platform::Device3D* device = scene_.display->backEnd->device;
  device->ResetCounts();
  const uint32_t clear = scene_.Colour(TownScene::kClearIndex);

  const TownScene::Eye eyes[] = {{0.0f, 0.0f, 5.0f}, TownScene::kSquare};
  double worst = 2.0;
  std::vector<uint32_t> worstSoft, worstHard;
  for (const TownScene::Eye& eye : eyes) {
    for (int32_t heading = 0; heading < 512; heading += 64) {
      char where[64];
      std::snprintf(where, sizeof where, "eye (%g,%g,%g) heading %d", eye.x, eye.y, eye.z, heading);
      SCOPED_TRACE(where);
      scene_.Face(static_cast<float>(heading), eye);
      std::vector<uint8_t> soft, hard, open;
      ASSERT_GE(scene_.RenderSoftware(&soft), 0);
      platform::sdl::SetSdl3DCrackClosing(false);
      ASSERT_GE(scene_.RenderDirect3D(&open), 0);
      platform::sdl::SetSdl3DCrackClosing(true);
      ASSERT_GE(scene_.RenderDirect3D(&hard), 0);
      const std::vector<uint32_t> a = Colours(soft), b = Colours(hard);
      const Comparison c = Compare(a, b, clear);
      const Comparison cracked = Compare(a, Colours(open), clear);
      EXPECT_GE(c.share, condition.minShare);
      EXPECT_GE(c.share, cracked.share) << "closing the cracks moved outlines";
      EXPECT_EQ(c.keyed, 0) << "key-coloured pixels";
      EXPECT_LE(c.holes, kMaxHoles) << "clear-coloured pixels";
      std::printf("%s %s: %.4f near (%.4f, %d clear with cracks open), %d key, %d clear\n",
                  condition.name, where, c.share, cracked.share, cracked.holes, c.keyed, c.holes);
      if (c.share < worst) {
        worst = c.share;
        worstSoft = a;
        worstHard = b;
      }
    }
  }
  const std::string name = std::string("town_worst_") + condition.name;
  WritePng(name + "_software.png", worstSoft, scene_.width, scene_.height);
  WritePng(name + "_direct3d.png", worstHard, scene_.width, scene_.height);

  const platform::DrawCounts3D& drawn = device->counts();
  EXPECT_GT(drawn.textured, 0u);
  EXPECT_GT(drawn.keyed, 0u);
  EXPECT_GT(drawn.gouraud, 0u);
  EXPECT_GT(drawn.wireframeEdges, 0u);
  EXPECT_GT(drawn.points, 0u);
  if (condition.fogMode != 0) {
    EXPECT_GT(drawn.fogged, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Town, TownDirect3DTest,
    ::testing::Values(
        Condition{"nofog", TownScene::Setup::kTests, Renderer::kSoftware, 0, 400.0f, 0.90},
        Condition{"mildfog", TownScene::Setup::kTests, Renderer::kSoftware, 2, 400.0f, 0.90},
        Condition{"strongfog", TownScene::Setup::kTests, Renderer::kSoftware, 2, 40.0f, 0.85},
        Condition{"game", TownScene::Setup::kGame, Renderer::kSoftware, 2, 400.0f, 0.90},
        Condition{"opengl_nofog", TownScene::Setup::kTests, Renderer::kOpenGL, 0, 400.0f, 0.90},
        Condition{"opengl_mildfog", TownScene::Setup::kTests, Renderer::kOpenGL, 2, 400.0f, 0.90},
        Condition{"opengl_strongfog", TownScene::Setup::kTests, Renderer::kOpenGL, 2, 40.0f, 0.85}),
    [](const ::testing::TestParamInfo<Condition>& info) { return info.param.name; });

}  // namespace
}  // namespace vxe::testing
