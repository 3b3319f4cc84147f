// The lit clippers that carry normals and u, v together: every slot of the
// clipped polygon is what the clipper carrying only u, v and the one carrying
// only normals make of it, and the row and fog level are theirs.
#include <gtest/gtest.h>

#include <vector>

#include "engine/draw/clip.h"
#include "tests/support/pipeline_fixture.h"

namespace vxe {
namespace {

class ClipNormalUV : public testing::PipelineTest {
 protected:
  void Put() {
    // Crosses z - x >= 0 and the near plane; corner values all differ.
    const float corners[4][3] = {{0, 0, 2}, {4, 0, 2}, {0, 2, 2}, {-1, 1, 0.1f}};
    for (int32_t k = 0; k < 4; ++k) {
      ClipVertex v{};
      v.x = corners[k][0];
      v.y = corners[k][1];
      v.z = corners[k][2];
      v.light = 0.1f + 0.2f * k;
      v.u = 3.0f * k;
      v.v = 1.0f - k;
      v.nx = 0.5f * k;
      v.ny = 1.0f - 0.25f * k;
      v.nz = -0.125f * k;
      context_->clipVertices[k] = v;
    }
  }
  // Clips the polygon and keeps a copy of the result, with row and level.
  template <typename Clipper>
  std::vector<ClipVertex> Run(Clipper clip, const uint8_t** level, const uint8_t** row) {
    Put();
    ClipVertex* out = nullptr;
    const int32_t n = clip(&out, level, row);
    return n > 0 ? std::vector<ClipVertex>(out, out + n) : std::vector<ClipVertex>{};
  }
};

TEST_F(ClipNormalUV, CarriesWhatTheUVAndTheNormalClippersCarry) {
  context_->clipMask = (1u << 3) | (1u << 4);
  context_->fogDistance = 4.0f;
  context_->fogScale = kMaxLightLevel / 4.0f;
  context_->fogBand = 4.0f * 0.062499374f;
  for (const bool fog : {false, true}) {
    SCOPED_TRACE(fog ? "fogged" : "plain");
    const uint8_t *levelBoth = nullptr, *rowBoth = nullptr, *levelUV = nullptr, *rowUV = nullptr,
                  *levelN = nullptr, *rowN = nullptr;
    const auto both = Run(
        [&](ClipVertex** out, const uint8_t** level, const uint8_t** row) {
          return fog ? _vxeClipPolyLitFogNormalUV(context_, 4, out, level, row)
                     : _vxeClipPolyLitNormalUV(context_, 4, out, row);
        },
        &levelBoth, &rowBoth);
    const auto uv = Run(
        [&](ClipVertex** out, const uint8_t** level, const uint8_t** row) {
          return fog ? _vxeClipPolyLitFogUV(context_, 4, out, level, row)
                     : _vxeClipPolyLitUV(context_, 4, out, row);
        },
        &levelUV, &rowUV);
    const auto normals = Run(
        [&](ClipVertex** out, const uint8_t** level, const uint8_t** row) {
          return fog ? _vxeClipPolyLitFogNormal(context_, 4, out, level, row)
                     : _vxeClipPolyLitNormal(context_, 4, out, row);
        },
        &levelN, &rowN);
    ASSERT_GT(both.size(), 4u);  // both planes cut
    ASSERT_EQ(both.size(), uv.size());
    ASSERT_EQ(both.size(), normals.size());
    for (size_t k = 0; k < both.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(both[k].x, uv[k].x);
      EXPECT_EQ(both[k].y, uv[k].y);
      EXPECT_EQ(both[k].z, uv[k].z);
      EXPECT_EQ(both[k].light, uv[k].light);
      EXPECT_EQ(both[k].u, uv[k].u);
      EXPECT_EQ(both[k].v, uv[k].v);
      EXPECT_EQ(both[k].nx, normals[k].nx);
      EXPECT_EQ(both[k].ny, normals[k].ny);
      EXPECT_EQ(both[k].nz, normals[k].nz);
      if (fog && levelBoth == nullptr) {
        EXPECT_EQ(both[k].fog, uv[k].fog);
      }
    }
    EXPECT_EQ(rowBoth, rowUV);
    EXPECT_EQ(levelBoth, levelUV);
  }
}

}  // namespace
}  // namespace vxe
