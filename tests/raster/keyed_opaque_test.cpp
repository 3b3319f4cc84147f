// The colour-keyed rasterizers of the perspective and affine families over
// textures that hold no key texel draw exactly what their opaque twins draw:
// the same pixels, the same covered intervals in every row and the same
// pixel count, whatever the polygon and whatever earlier polygons covered.
// Seeded random polygons, planes, textures and covered rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/raster/affine/affine_raster.h"
#include "engine/raster/perspective/perspective_raster.h"
#include "engine/raster/perspective/perspective_setup.h"
#include "tests/raster/texture_frame_fixture.h"

namespace vxe::testing {
namespace {

using Runs = std::vector<std::pair<int32_t, int32_t>>;
using Draw = std::function<int32_t(RenderContext*, std::vector<ClipVertex>&, RenderInfo*)>;

template <int32_t (*kSetup)(RenderContext*, ClipVertex*, int32_t, RenderInfo*),
          int32_t (*kRaster)(RenderContext*, ScreenVertex*, int32_t, RenderInfo*)>
int32_t Perspective(RenderContext* context, std::vector<ClipVertex>& poly, RenderInfo* info) {
  const int32_t n = static_cast<int32_t>(poly.size());
  if (kSetup(context, poly.data(), n, info) <= 0) return 0;
  return kRaster(context, context->screenVertices, n, info);
}

template <int32_t (*kRaster)(RenderContext*, ClipVertex*, int32_t, RenderInfo*)>
int32_t Affine(RenderContext* context, std::vector<ClipVertex>& poly, RenderInfo* info) {
  return kRaster(context, poly.data(), static_cast<int32_t>(poly.size()), info);
}

struct Twins {
  const char* name;
  Draw opaque, keyed;
};

const Twins kTwins[] = {
    {"perspective Copy", Perspective<_vxeSetupPerspective, _vxeRasterTexture5Copy>,
     Perspective<_vxeSetupPerspective, _vxeRasterTransTexture5Copy>},
    {"perspective Remap", Perspective<_vxeSetupPerspective, _vxeRasterTexture5Remap>,
     Perspective<_vxeSetupPerspective, _vxeRasterTransTexture5Remap>},
    {"perspective Light", Perspective<_vxeSetupPerspectiveLight, _vxeRasterTexture5Light>,
     Perspective<_vxeSetupPerspectiveLight, _vxeRasterTransTexture5Light>},
    {"perspective LightFog", Perspective<_vxeSetupPerspectiveLightFog, _vxeRasterTexture5LightFog>,
     Perspective<_vxeSetupPerspectiveLightFog, _vxeRasterTransTexture5LightFog>},
    {"affine Copy", Affine<_vxeRasterTexture4Copy>, Affine<_vxeRasterTransTexture4Copy>},
    {"affine Remap", Affine<_vxeRasterTexture4Remap>, Affine<_vxeRasterTransTexture4Remap>},
    {"affine Light", Affine<_vxeRasterTexture4Light>, Affine<_vxeRasterTransTexture4Light>},
    {"affine LightFog", Affine<_vxeRasterTexture4LightFog>,
     Affine<_vxeRasterTransTexture4LightFog>},
};

constexpr int32_t kWidth = 80;
constexpr int32_t kHeight = 48;
constexpr uint8_t kKey = 11;

class KeyedMatchesOpaque : public TextureFrameTest {
 protected:
  struct Outcome {
    int32_t result;
    std::vector<std::string> frame;
    std::vector<Runs> rows;
    uint32_t drawn;
  };

  // One polygon into a fresh frame whose rows are already covered as given.
  Outcome Run(const Draw& draw, std::vector<ClipVertex> poly, const std::vector<Runs>& covered) {
    SetScreen(kWidth, kHeight);
    for (int32_t r = 0; r < kHeight; ++r)
      for (const auto& [a, b] : covered[r]) Cover(r, a, b);
    Outcome out;
    out.result = draw(context_, poly, &info_);
    out.frame = Picture();
    for (int32_t r = 0; r < kHeight; ++r) out.rows.push_back(Intervals(r));
    out.drawn = context_->drawnPixels;
    return out;
  }

  struct Scene {
    std::vector<ClipVertex> poly;
    std::vector<Runs> covered;
  };

  // A random convex polygon, clockwise on the screen, on a plane in front
  // of the eye (its corners may lie off the frame), with texture axes in
  // that plane and per-vertex u, v, light and fog; a random texture whose
  // texels are the key with probability keyShare; rows partly covered by
  // up to three earlier runs.
  Scene RandomScene(std::mt19937& random, int32_t trial, double keyShare) {
    auto uniform = [&](double lo, double hi) {
      return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    struct Size {
      int32_t w, h;
    };
    // Sized routines of both families and sizes that take the Any routines.
    const Size sizes[] = {{64, 64}, {32, 32}, {128, 128}, {16, 64}, {256, 256}};
    const Size size = sizes[trial % 5];
    std::vector<uint8_t> texels(static_cast<size_t>(size.w) * size.h);
    for (uint8_t& t : texels) {
      if (uniform(0, 1) < keyShare) {
        t = kKey;
        continue;
      }
      do t = static_cast<uint8_t>(random());
      while (t == kKey || t == kBackground);
    }
    texture_ = std::make_unique<FrameTexture>(size.w, size.h, texels);

    Scene scene;
    const int32_t corners = 3 + trial % 3;
    const double cx = uniform(0, kWidth), cy = uniform(0, kHeight), radius = uniform(4, 40);
    const double gx = uniform(-0.02, 0.02), gy = uniform(-0.03, 0.03), z0 = uniform(1.5, 3.0);
    auto depth = [&](double sx, double sy) {
      return static_cast<float>(z0 + gx * (sx - kWidth / 2.0) + gy * (sy - kHeight / 2.0));
    };
    std::vector<double> angles(static_cast<size_t>(corners));
    for (double& a : angles) a = uniform(0, 2 * std::numbers::pi);
    std::sort(angles.begin(), angles.end());
    const double au = uniform(-1.5, 1.5), bu = uniform(-1.5, 1.5), av = uniform(-1.5, 1.5),
                 bv = uniform(-1.5, 1.5), cu = uniform(-500, 500), cv = uniform(-500, 500);
    for (double a : angles) {
      const double sx = cx + radius * std::cos(a), sy = cy + radius * std::sin(a);
      ClipVertex v = AtScreen(static_cast<float>(sx), static_cast<float>(sy), depth(sx, sy));
      v.u = static_cast<float>(au * sx + bu * sy + cu);
      v.v = static_cast<float>(av * sx + bv * sy + cv);
      v.light = static_cast<float>(uniform(0, 0.99));
      v.fog = static_cast<float>(uniform(0, 0.99));
      scene.poly.push_back(v);
    }
    const ClipVertex o = AtScreen(static_cast<float>(cx), static_cast<float>(cy), depth(cx, cy));
    const ClipVertex p =
        AtScreen(static_cast<float>(cx + 1), static_cast<float>(cy), depth(cx + 1, cy));
    const ClipVertex q =
        AtScreen(static_cast<float>(cx), static_cast<float>(cy + 1), depth(cx, cy + 1));
    const float e1[3] = {p.x - o.x, p.y - o.y, p.z - o.z};
    const float e2[3] = {q.x - o.x, q.y - o.y, q.z - o.z};
    const auto s = static_cast<float>(uniform(0.4, 1.2));
    const auto t = static_cast<float>(uniform(-0.5, 0.5));
    const float oo[3] = {o.x, o.y, o.z};
    for (int32_t k = 0; k < 3; ++k) {
      info_.uvOrigin[k] = oo[k] + static_cast<float>(uniform(-3, 3)) * e1[k];
      info_.uAxis[k] = s * e1[k] + t * e2[k];
      info_.vAxis[k] = -t * e1[k] + s * e2[k];
    }
    info_.texture = &texture_->bitmap;
    info_.remapRow = table_.data() + 3 * 256;

    scene.covered.resize(kHeight);
    for (Runs& row : scene.covered) {
      int32_t x = 0;
      const int32_t runs = static_cast<int32_t>(random() % 4);
      for (int32_t k = 0; k < runs && x < kWidth - 2; ++k) {
        const int32_t a = x + static_cast<int32_t>(random() % 20);
        const int32_t b = a + 1 + static_cast<int32_t>(random() % 12);
        if (b > kWidth) break;
        row.emplace_back(a, b);
        x = b + 1;
      }
    }
    return scene;
  }

  std::unique_ptr<FrameTexture> texture_;
};

TEST_F(KeyedMatchesOpaque, NoKeyTexelMeansTheSamePixelsIntervalsAndCount) {
  std::mt19937 random(1601);
  int32_t drawnTotal = 0;
  for (int32_t trial = 0; trial < 120; ++trial) {
    const Scene scene = RandomScene(random, trial / 2, 0.0);
    for (const Twins& twins : kTwins) {
      context_->colourKey = kKey;
      const Outcome opaque = Run(twins.opaque, scene.poly, scene.covered);
      const Outcome keyed = Run(twins.keyed, scene.poly, scene.covered);
      ASSERT_EQ(opaque.result, 1) << twins.name << " trial " << trial;
      ASSERT_EQ(keyed.result, 1) << twins.name << " trial " << trial;
      ASSERT_EQ(keyed.frame, opaque.frame) << twins.name << " trial " << trial;
      ASSERT_EQ(keyed.rows, opaque.rows) << twins.name << " trial " << trial;
      ASSERT_EQ(keyed.drawn, opaque.drawn) << twins.name << " trial " << trial;
      drawnTotal += static_cast<int32_t>(opaque.drawn);
    }
  }
  // The trials draw real polygons, not empty frames.
  EXPECT_GT(drawnTotal, 120 * 8 * 100);
}

// With key texels, the keyed Copy writes exactly the pixels where the opaque
// Copy wrote a texel other than the key; afterwards each row covers what was
// covered before plus those pixels, in sorted intervals that neither overlap
// nor touch, and the count grew by those pixels.
TEST_F(KeyedMatchesOpaque, KeyTexelsStayOpenAndEveryWrittenRunIsCovered) {
  std::mt19937 random(1602);
  const Twins copies[] = {kTwins[0], kTwins[4]};
  for (int32_t trial = 0; trial < 240; ++trial) {
    // Dense key texels, and sparse ones that leave whole blocks key-free.
    const Scene scene = RandomScene(random, trial / 2, trial % 4 < 2 ? 0.3 : 0.02);
    for (const Twins& twins : copies) {
      context_->colourKey = kKey;
      const Outcome opaque = Run(twins.opaque, scene.poly, scene.covered);
      const Outcome keyed = Run(twins.keyed, scene.poly, scene.covered);
      ASSERT_EQ(keyed.result, 1) << twins.name << " trial " << trial;
      uint32_t written = 0;
      for (int32_t y = 0; y < kHeight; ++y) {
        std::vector<bool> covered(kWidth, false);
        for (const auto& [a, b] : scene.covered[y])
          for (int32_t x = a; x < b; ++x) covered[x] = true;
        std::string expected(kWidth, static_cast<char>(kBackground));
        for (int32_t x = 0; x < kWidth; ++x) {
          const auto o = static_cast<uint8_t>(opaque.frame[y][x]);
          if (o != kBackground && o != kKey) {
            expected[x] = static_cast<char>(o);
            covered[x] = true;
            ++written;
          }
        }
        ASSERT_EQ(keyed.frame[y], expected) << twins.name << " trial " << trial << " row " << y;
        Runs runs;
        for (int32_t x = 0; x < kWidth; ++x) {
          if (!covered[x]) continue;
          if (!runs.empty() && runs.back().second == x) {
            ++runs.back().second;
          } else {
            runs.emplace_back(x, x + 1);
          }
        }
        // Intervals that touch are one run of covered pixels.
        Runs merged;
        for (const auto& run : keyed.rows[y]) {
          ASSERT_LT(run.first, run.second) << twins.name << " trial " << trial << " row " << y;
          if (!merged.empty()) {
            ASSERT_LE(merged.back().second, run.first) << twins.name << " row " << y;
          }
          if (!merged.empty() && merged.back().second == run.first) {
            merged.back().second = run.second;
          } else {
            merged.push_back(run);
          }
        }
        ASSERT_EQ(merged, runs) << twins.name << " trial " << trial << " row " << y;
      }
      ASSERT_EQ(keyed.drawn, written) << twins.name << " trial " << trial;
    }
  }
}

}  // namespace
}  // namespace vxe::testing
