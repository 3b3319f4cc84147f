// The town through the Direct3D back end on SDL's renderer against the
// software rasterizers: from several headings the two frames agree on nearly
// every pixel, and every kind of polygon reaches the 3D device. The frames
// are written as PNG files beside the test for looking at.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/d3d_backend.h"
#include "engine/render/display.h"
#include "platform/d3d_device.h"
#include "tests/d3d/png_file.h"
#include "tests/d3d/town_scene.h"

// SDL's offscreen video driver loads libraries that keep allocations of
// their own to the end of the process; those libraries have no frame
// pointers, so the allocations are traced the slow way to be recognised.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:libSDL2-2.0.so\n"; }

namespace vxe::testing {
namespace {

// Colours closer than this (Euclidean, 0-255 components) count as the same.
constexpr double kNear = 40.0;

double Distance(uint32_t a, uint32_t b) {
  const double dr = double((a >> 16) & 0xFF) - double((b >> 16) & 0xFF);
  const double dg = double((a >> 8) & 0xFF) - double((b >> 8) & 0xFF);
  const double db = double(a & 0xFF) - double(b & 0xFF);
  return std::sqrt(dr * dr + dg * dg + db * db);
}

class TownDirect3DTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(scene_.Open(VXE_ASSET_DIR, &error)) << error;
  }
  std::vector<uint32_t> Colours(const std::vector<uint8_t>& frame) const {
    std::vector<uint32_t> rgb(frame.size());
    for (size_t i = 0; i < frame.size(); ++i) rgb[i] = scene_.Colour(frame[i]);
    return rgb;
  }
  TownScene scene_;
};

TEST_F(TownDirect3DTest, FramesAgreeWithTheSoftwareRasterizersFromEveryHeading) {
  platform::Device3D* device = scene_.display->backEnd->device;
  device->ResetCounts();
  for (int32_t heading : {0, 64, 128, 192, 256, 320, 384, 448}) {
    scene_.Face(static_cast<float>(heading));
    std::vector<uint8_t> soft, hard;
    ASSERT_GE(scene_.RenderSoftware(&soft), 0) << heading;
    ASSERT_GE(scene_.RenderDirect3D(&hard), 0) << heading;
    const std::vector<uint32_t> a = Colours(soft), b = Colours(hard);
    size_t near = 0;
    for (size_t i = 0; i < a.size(); ++i) near += Distance(a[i], b[i]) <= kNear ? 1 : 0;
    const double share = static_cast<double>(near) / static_cast<double>(a.size());
    const std::string name = "town_" + std::to_string(heading);
    WritePng(name + "_software.png", a, TownScene::kWidth, TownScene::kHeight);
    WritePng(name + "_direct3d.png", b, TownScene::kWidth, TownScene::kHeight);
    EXPECT_GE(share, 0.90) << "heading " << heading;
    RecordProperty(name, std::to_string(share));
  }
  const platform::DrawCounts3D& drawn = device->counts();
  EXPECT_GT(drawn.textured, 0u);
  EXPECT_GT(drawn.keyed, 0u);
  EXPECT_GT(drawn.gouraud, 0u);
  EXPECT_GT(drawn.fogged, 0u);
  EXPECT_GT(drawn.wireframeEdges, 0u);
  EXPECT_GT(drawn.points, 0u);
}

}  // namespace
}  // namespace vxe::testing
