// Vertex lighting by a region's point lights and the viewer's headlight, and
// the fog value of a polygon.
#include "engine/draw/lighting.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/scene/light.h"
#include "tests/support/pipeline_fixture.h"

namespace vxe {
namespace {

// A point light of one level, made without a world.
struct Lamp {
  Lamp(float x, float y, float z, float radius, float level = 1.0f) {
    definition.levelCount = 1;
    definition.levels.inlineLevel = level;
    instance.definition = &definition;
    light.light = &instance;
    light.x = x;
    light.y = y;
    light.z = z;
    light.radius = radius;
  }
  LightDefinition definition{};
  LightInstance instance{};
  PointLight light{};
};

class Lighting : public testing::PipelineTest {
 protected:
  // A region triangle in the plane z = 0 facing +z, its camera-space
  // corners distinct from the world ones so that the copies can be told
  // apart; the index list names them out of order.
  void SetUp() override {
    PipelineTest::SetUp();
    world_ = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {10, 10, 0}};
    camera_ = {{5, 5, 5}, {6, 6, 6}, {7, 7, 7}, {8, 8, 8}};
    polygon_ = {kIndexedPolygon, 3, indices_, world_.data(), {0, 0, 1}, 0};
  }
  void SetLights(std::vector<PointLight*> lights) {
    lights_ = std::move(lights);
    context_->regionLightCount = static_cast<int32_t>(lights_.size());
    context_->regionLights = lights_.data();
  }
  float LightOf(int32_t k) const { return context_->clipVertices[k].light; }

  std::vector<Vector3> world_, camera_;
  int32_t indices_[3] = {2, 0, 1};
  IndexedPolygon polygon_{};
  std::vector<PointLight*> lights_;
};

TEST_F(Lighting, WithoutLightsEveryVertexKeepsTheClampedBaseLight) {
  for (float base : {0.3f, 1.5f, -0.2f}) {
    ASSERT_EQ(_vxeLightPolyVertices(context_, camera_.data(), world_.data(), &polygon_, base), 1);
    const float expected = base > kMaxLightLevel ? kMaxLightLevel : base;
    for (int32_t k = 0; k < 3; ++k) {
      EXPECT_EQ(LightOf(k), expected) << base;
      EXPECT_EQ(context_->litVertices[k].light, expected) << base;
    }
  }
  // Positions by the index list: camera space into clipVertices, world
  // space into litVertices.
  for (int32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(context_->clipVertices[k].x, camera_[indices_[k]].x);
    EXPECT_EQ(context_->litVertices[k].x, world_[indices_[k]].x);
    EXPECT_EQ(context_->litVertices[k].y, world_[indices_[k]].y);
  }
}

TEST_F(Lighting, PointLightAddsKCosOverDistanceSquaredPlusOne) {
  // Radius 10, level 1: K = 5. Straight above corner (0, 0, 0) at height 3:
  // that corner gains 5 / 10; corner (1, 0, 0) gains 5 cos / (s + 1).
  Lamp lamp(0, 0, 3, 10);
  SetLights({&lamp.light});
  ASSERT_EQ(_vxeLightPolyVertices(context_, camera_.data(), world_.data(), &polygon_, 0.1f), 1);
  EXPECT_NEAR(LightOf(1), 0.1f + 0.5f, 1e-5f);  // world corner 0
  EXPECT_NEAR(LightOf(2), 0.1f + 5 * (3 / std::sqrt(10.0f)) / 11, 1e-5f);

  // One unit away, facing it: 2.5, clamped.
  Lamp close(0, 0, 1, 10);
  SetLights({&close.light});
  _vxeLightPolyVertices(context_, camera_.data(), world_.data(), &polygon_, 0.0f);
  EXPECT_EQ(LightOf(1), kMaxLightLevel);
}

TEST_F(Lighting, LightsThatCannotReachAVertexAddNothing) {
  Lamp atCorner(0, 0, 0, 10);       // at world corner 0 itself
  Lamp behind(0.2f, 0.2f, -1, 10);  // behind the plane
  Lamp headlight(0, 0, 2, 10);      // the viewer's own light
  context_->headlight = &headlight.light;
  SetLights({&atCorner.light, &behind.light, &headlight.light});
  ASSERT_EQ(_vxeLightPolyVertices(context_, camera_.data(), world_.data(), &polygon_, 0.25f), 1);
  // Corner 0 (buffer slot 1) gets nothing from the light on it, nothing
  // from behind and nothing from the headlight; the others get only the
  // light at corner 0, which lies in their plane (cos 0).
  for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(LightOf(k), 0.25f) << k;
}

TEST_F(Lighting, SmoothFormsUseAndCopyEachVertexsNormal) {
  Lamp lamp(0, 0, 3, 10);
  SetLights({&lamp.light});
  // World corner 0 (slot 1) faces away from the lamp, the others face it.
  for (int32_t k = 0; k < 3; ++k) {
    context_->litVertices[k].nx = 0;
    context_->litVertices[k].ny = 0;
    context_->litVertices[k].nz = k == 1 ? -1.0f : 1.0f;
  }
  float uvs[6] = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(
      _vxeLightPolyVerticesSmoothUV(context_, camera_.data(), world_.data(), &polygon_, uvs, 0.0f),
      1);
  EXPECT_EQ(LightOf(1), 0.0f);
  EXPECT_GT(LightOf(0), 0.0f);
  EXPECT_EQ(context_->clipVertices[1].nz, -1.0f);
  EXPECT_EQ(context_->clipVertices[2].u, 5.0f);
  EXPECT_EQ(context_->clipVertices[2].v, 6.0f);
}

TEST_F(Lighting, SpriteFormsAddTheHeadlightRegionFormsDoNot) {
  // Eye at the origin, headlight intensity 1; a corner at depth 2 straight
  // ahead facing the eye gains 1 / (4 + 1).
  context_->headlightIntensity = 1.0f;
  const float towardsEye[3] = {0, 0, -1};
  for (int32_t k = 0; k < 3; ++k) {
    context_->litVertices[k] = {};
    context_->litVertices[k].x = 0.0f;
    context_->litVertices[k].z = 2.0f + k;
  }
  ASSERT_EQ(_vxeLightGatheredVertices(context_, 3, towardsEye, 0.1f), 1);
  EXPECT_NEAR(LightOf(0), 0.1f + 1.0f / 5, 1e-5f);
  EXPECT_NEAR(LightOf(1), 0.1f + 1.0f / 10, 1e-5f);

  polygon_.normal = {0, 0, -1};
  world_ = {{0, 0, 2}, {0, 0, 3}, {0, 0, 4}};
  ASSERT_EQ(_vxeLightPolyVertices(context_, camera_.data(), world_.data(), &polygon_, 0.1f), 1);
  for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(LightOf(k), 0.1f);
}

TEST_F(Lighting, HeadlightOnClippedVerticesFallsOffAndStopsFarAway) {
  // Identity lens rows: camera space is world space.
  context_->lensX[0] = 1;
  context_->lensY[1] = 1;
  context_->viewMatrix[8] = 1;
  context_->headlightIntensity = 2.0f;
  struct Case {
    float depth, light, expected;
  };
  const Case cases[] = {
      {2.0f, 0.1f, 0.1f + 2.0f / 5},
      {180.0f, 0.0f, 2.0f / (180.0f * 180.0f + 1)},
      {181.015625f, 0.3f, 0.3f},  // from here on the distance counts as 1e30
      {2.0f, kMaxLightLevel, kMaxLightLevel},
      {1.0f, 0.5f, kMaxLightLevel},  // 0.5 + 1: clamped
  };
  const float towardsEye[3] = {0, 0, -1};
  for (const Case& c : cases) {
    context_->clipVertices[0] = {};
    context_->clipVertices[0].z = c.depth;
    context_->clipVertices[0].light = c.light;
    context_->clipVertices[0].nz = -1.0f;
    context_->clipVertices[1] = context_->clipVertices[0];
    ASSERT_EQ(_vxeHeadlightVerticesFlat(context_, 1, towardsEye), 1);
    EXPECT_NEAR(LightOf(0), c.expected, 1e-6f) << c.depth;
    // The smooth form with the same normal in the vertex agrees.
    context_->clipVertices[0] = context_->clipVertices[1];
    ASSERT_EQ(_vxeHeadlightVerticesSmooth(context_, 1), 1);
    EXPECT_NEAR(LightOf(0), c.expected, 1e-6f) << c.depth;
  }
  // A surface facing away gains nothing.
  const float away[3] = {0, 0, 1};
  context_->clipVertices[0] = {};
  context_->clipVertices[0].z = 2.0f;
  context_->clipVertices[0].light = 0.2f;
  _vxeHeadlightVerticesFlat(context_, 1, away);
  EXPECT_EQ(LightOf(0), 0.2f);
}

TEST_F(Lighting, PolygonFogLevelFromTheMeanDepth) {
  context_->fogStart = 0.0f;
  context_->fogDistance = 16.0f;
  context_->fogScale = kMaxLightLevel / 16.0f;
  auto fogOf = [&](std::vector<float> depths) {
    std::vector<ClipVertex> v(depths.size());
    for (size_t k = 0; k < depths.size(); ++k) v[k].z = depths[k];
    return _vxePolygonFogLevel(context_, static_cast<int32_t>(v.size()), v.data());
  };
  // 9 x 0.3333333 (the float 0x3EAAAAAA), not 3.
  const float third = std::bit_cast<float>(0x3EAAAAAAu);
  EXPECT_EQ(fogOf({3, 3, 3}), 9.0f * third * context_->fogScale);
  EXPECT_NE(fogOf({3, 3, 3}), 3.0f * context_->fogScale);
  EXPECT_EQ(fogOf({1, 1, 1, 1, 1, 1}),
            6.0f * std::bit_cast<float>(0x3E2AAAADu) * context_->fogScale);
  EXPECT_EQ(fogOf({2, 2, 2, 2}), 2.0f * context_->fogScale);
  EXPECT_EQ(fogOf({7, 7, 7, 7, 7, 7, 7}), 7.0f * context_->fogScale);

  context_->fogStart = 4.0f;
  EXPECT_EQ(fogOf({4, 4, 4, 4}), 0.0f);                // at the start
  EXPECT_EQ(fogOf({1, 2, 3, 2}), 0.0f);                // before it
  EXPECT_EQ(fogOf({20, 20, 20, 20}), kMaxLightLevel);  // at start + d
  EXPECT_EQ(fogOf({30, 40, 50, 60}), kMaxLightLevel);
}

}  // namespace
}  // namespace vxe
