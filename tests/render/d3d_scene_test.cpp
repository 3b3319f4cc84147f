// Frames through the Direct3D back end on the headless device: the scene
// begin with its frame-start states, polygons as triangle fans with their
// projected vertices, colours, fog and textures, points and large dots, the
// execute buffer's growth, failures, and a whole frame of two rooms.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/numeric.h"
#include "engine/core/world.h"
#include "engine/draw/draw_tables.h"
#include "engine/draw/gather.h"
#include "engine/draw/render_context.h"
#include "engine/draw/render_method.h"
#include "engine/render/display.h"
#include "engine/render/world_walk.h"
#include "engine/scene/actor.h"
#include "engine/scene/camera.h"
#include "engine/scene/region.h"
#include "engine/scene/region_query.h"
#include "tests/render/d3d_fixture.h"
#include "tests/support/clip_point.h"
#include "tests/support/test_world.h"

namespace vxe {
namespace {

namespace h3d = platform::headless3d;
using testing::D3DFixture;

constexpr uint32_t kSolidFull = 7;       // SOLIDFILL, full light
constexpr uint32_t kSolidConstant = 11;  // SOLIDFILL CONSTANT
constexpr uint32_t kSolidAmbientGouraud = 3 + 16 + 64;
constexpr uint32_t kPointsFull = 1 + 4;
constexpr uint32_t kAffineTextureFull = 1031;  // TEXTURE4
constexpr uint8_t kPen = 100;                  // palette (100, 155, 50)

class D3DSceneTest : public D3DFixture {
 protected:
  void SetUp() override {
    D3DFixture::SetUp();
    ASSERT_EQ(Open(), 0);
    context_ = CreateRenderContext(0, display_);
    ASSERT_NE(context_, nullptr);
    ASSERT_GE(_vxeReserveClipVertices(context_, 130), 0);
    context_->activeRegionTable = context_->noFogRegionTable;
    context_->clipMask = 0;
    info_.type = kRenderInfo;
    info_.pen = kPen;
    info_.brightness = 0.5f;
  }
  void TearDown() override {
    DestroyRenderContext(nullptr, context_, 0);
    D3DFixture::TearDown();
  }

  // A regular n-gon of radius r around the view axis at depth z in the
  // first clip buffer, its world positions (and u, v) in the third.
  void Polygon(int32_t n, float z, float r = 5.0f) {
    for (int32_t k = 0; k < n; ++k) {
      const float a = 6.2831853f * static_cast<float>(k) / static_cast<float>(n);
      ClipVertex v{};
      v.x = r * std::cos(a);
      v.y = r * std::sin(a);
      v.z = z;
      context_->clipVertices[k] = v;
      v.u = static_cast<float>(k);
      v.v = 2.0f * static_cast<float>(k);
      context_->litVertices[k] = v;
    }
  }
  int32_t Submit(int32_t n, uint32_t method) {
    return _vxeD3DSubmitPolygon(context_, nullptr, n, &info_, method);
  }
  int32_t Begin() { return _vxeD3DBeginScene(context_, camera_); }
  const h3d::Execution& Last() const { return h3d::Executions().back(); }
  // A region quadrilateral facing the eye over `corners`, which are also
  // its camera-space vertices (camera axes along the world's).
  void RegionQuad(Vector3 (&corners)[4], IndexedPolygon* polygon) {
    polygon->vertexCount = 4;
    polygon->indices = quadIndices_;
    polygon->vertices = corners;
    polygon->normal = Vector3{0, 0, -1};
    ASSERT_EQ(_vxeAllocViewVertices(context_, 4), 1);
    for (int32_t k = 0; k < 4; ++k) context_->viewVertices[k] = corners[k];
  }
  void Fog(float start, float distance) {
    fogTable_.assign(kFogTableSize, 0);
    context_->table = fogTable_.data();
    context_->activeRegionTable = DrawTableRegionFog;
    context_->fogStart = start;
    context_->fogDistance = distance;
    context_->fogScale = 0.99999f / distance;
    context_->fogBand = distance * 0.062499374f;
  }

  RenderContext* context_ = nullptr;
  RenderInfo info_{};
  std::vector<uint8_t> fogTable_;
  int32_t quadIndices_[4] = {0, 1, 2, 3};
};

uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

TEST_F(D3DSceneTest, SceneBeginsWithTheFrameStartStatesAndEnds) {
  PenArray pens{};
  pens.fogRed = 0x12;
  pens.fogGreen = 0x34;
  pens.fogBlue = 0x56;
  context_->penArray = &pens;
  for (int32_t mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    h3d::ClearRecord();
    context_->fogMode = mode;
    ASSERT_EQ(Begin(), 0);
    ASSERT_EQ(_vxeD3DEndScene(context_), 0);
    using K = h3d::EventKind;
    std::vector<h3d::Event> expected = {
        {K::kBeginScene, {}}, {K::kClear, {}}, {K::kExecute, {}}, {K::kEndScene, {}}};
    EXPECT_EQ(h3d::Events(), expected);
    EXPECT_EQ(h3d::Events()[1].rect.right, 64);
    EXPECT_EQ(h3d::Events()[1].rect.bottom, 48);
    ASSERT_EQ(h3d::Executions().size(), 1u);
    const h3d::Execution& e = Last();
    EXPECT_EQ(e.data.instructionLength, 56u);
    EXPECT_EQ(e.data.vertexCount, 0u);
    EXPECT_EQ(e.flags, platform::kExecuteUnclipped);
    const bool fog = mode != 0;
    std::vector<h3d::StateValue> states = {
        {29, 0}, {4, 1}, {7, 0}, {14, 0}, {28, fog ? 1u : 0u}, {34, fog ? 0x123456u : 0u}};
    EXPECT_EQ(e.renderStates, states);
  }
  context_->penArray = nullptr;
}

TEST_F(D3DSceneTest, FailedSceneStepsEndTheSceneAndReport) {
  struct Case {
    h3d::Op op;
    bool ended;  // the scene was begun and is ended again
  } cases[] = {{h3d::Op::kSetMaterial, false},
               {h3d::Op::kBeginScene, false},
               {h3d::Op::kClear, true},
               {h3d::Op::kLockBuffer, true},
               {h3d::Op::kExecute, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.op));
    SetRenderContextClearColor(context_, 3);  // differs from the background: set first
    BackEnd()->backgroundIndex = 0;
    h3d::ClearRecord();
    h3d::InjectFault(c.op);
    EXPECT_EQ(Begin(), kErrGeneral);
    const auto& events = h3d::Events();
    EXPECT_EQ(!events.empty() && events.back().kind == h3d::EventKind::kEndScene, c.ended);
    h3d::ClearFaults();
    ASSERT_EQ(Begin(), 0) << "the next frame begins";
    EXPECT_EQ(BackEnd()->backgroundIndex, 3);
    ASSERT_EQ(_vxeD3DEndScene(context_), 0);
  }
  EXPECT_EQ(_vxeD3DEndScene(context_), kErrGeneral) << "no scene to end";
}

TEST_F(D3DSceneTest, PolygonsGoAsTriangleFans) {
  struct Case {
    int32_t n;
    uint16_t firstFlags;
  } cases[] = {{3, 0x700}, {4, 0x301}, {5, 0x302}, {33, 0x31E}, {34, 0x31E}, {40, 0x31E}};
  ASSERT_EQ(Begin(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    Polygon(c.n, 10.0f);
    ASSERT_EQ(Submit(c.n, kSolidFull), 1);
    const h3d::Execution& e = Last();
    ASSERT_EQ(e.triangles.size(), static_cast<size_t>(c.n - 2));
    for (int32_t t = 0; t < c.n - 2; ++t) {
      const uint16_t flags = t == 0 ? c.firstFlags : t == c.n - 3 ? 0x61F : 0x21F;
      EXPECT_EQ(e.triangles[t], (h3d::Triangle{0, static_cast<uint16_t>(t + 1),
                                               static_cast<uint16_t>(t + 2), flags}))
          << t;
    }
    EXPECT_EQ(e.vertices.size(), static_cast<size_t>(c.n));
    EXPECT_EQ(e.data.vertexOffset, 0u);
    EXPECT_EQ(e.data.vertexCount, static_cast<uint32_t>(c.n));
    EXPECT_EQ(e.data.instructionOffset, 32u * c.n);
    // light 12, process 20, states 36, triangles 4 + 8 (n - 2), exit 4
    EXPECT_EQ(e.data.instructionLength, 12u + 20 + 36 + 4 + 8 * (c.n - 2) + 4);
    EXPECT_EQ(e.emptyTriangleInstructions, 0u);
    EXPECT_EQ(e.lightStates, (std::vector<h3d::StateValue>{{1, BackEnd()->polygonHandle}}));
    EXPECT_EQ(e.renderStates, (std::vector<h3d::StateValue>{{8, 3}, {9, 1}, {1, 0}, {27, 0}}));
  }
  // The quadrilateral of the rule: two triangles.
  Polygon(4, 10.0f);
  ASSERT_EQ(Submit(4, kSolidFull | 0x80), 1);
  EXPECT_EQ(Last().triangles, (std::vector<h3d::Triangle>{{0, 1, 2, 0x301}, {0, 2, 3, 0x61F}}));
  EXPECT_EQ(Last().blendEnable, 1u) << "colour-keyed";
  ASSERT_EQ(_vxeD3DEndScene(context_), 0);
}

TEST_F(D3DSceneTest, VerticesAreProjectedClampedAndLit) {
  ASSERT_EQ(Begin(), 0);
  // A quad whose first corner lies left of the viewport.
  const float corners[4][2] = {{-20, 4}, {5, 4}, {5, -4}, {-5, -4}};
  for (int32_t k = 0; k < 4; ++k) {
    context_->clipVertices[k] = ClipVertex{};
    context_->clipVertices[k].x = corners[k][0];
    context_->clipVertices[k].y = corners[k][1];
    context_->clipVertices[k].z = 10.0f;
  }
  struct Case {
    float brightness;
    uint32_t colour;
  } cases[] = {
      {0.5f, Argb(255, 50, 77, 25)}, {1.5f, Argb(255, 100, 155, 50)}, {-1.0f, Argb(255, 0, 0, 0)}};
  for (const Case& c : cases) {
    info_.brightness = c.brightness;
    ASSERT_EQ(Submit(4, kSolidConstant), 1);
    const auto& v = Last().vertices;
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].sx, 0.0f) << "clamped to the left edge";
    EXPECT_FLOAT_EQ(v[1].sx, (0.5f + 1.0f) * 32.0f);
    EXPECT_FLOAT_EQ(v[0].sy, (1.0f - 0.4f) * 24.0f);
    EXPECT_FLOAT_EQ(v[2].sy, (1.0f + 0.4f) * 24.0f);
    EXPECT_FLOAT_EQ(v[0].rhw, 0.1f);
    EXPECT_EQ(v[0].sz, 0.5f);
    for (const platform::TLVertex& vertex : v) {
      EXPECT_EQ(vertex.colour, c.colour) << c.brightness;
      EXPECT_EQ(vertex.specular, 0xFF000000u) << "no fog";
      EXPECT_EQ(vertex.tu, 0.0f);
    }
    EXPECT_EQ(Last().material.diffuse.r, 1.0f);
    EXPECT_EQ(Last().material.rampSize, 16u);
  }
  // Light sources the back end does not know.
  for (uint32_t source : {3u, 6u, 7u}) {
    EXPECT_EQ(Submit(4, 3 | (source << 2)), -1) << source;
  }
  // A polygon wholly behind the near plane is clipped away.
  context_->clipMask = 0x10;
  context_->nearDistance = 20.0f;
  EXPECT_EQ(Submit(4, kSolidConstant), 0);
  ASSERT_EQ(_vxeD3DEndScene(context_), 0);
}

// What fog band b of the fog table leaves of a colour (it moves the colour
// b / 15 of the way to the fog colour), as a specular alpha.
uint32_t BandAlpha(int32_t band) { return 255u - TruncToInt32(255.0f * band / 15.0f); }

TEST_F(D3DSceneTest, FogIsTheFogTablesBandInTheSpecularAlphaInBothModels) {
  // Fog from depth 10, complete at 30. Both models carry the light alone in
  // the colour and the fog in the specular alpha, so that the device fogs
  // toward the fog colour, not toward black.
  Fog(10.0f, 20.0f);
  for (int32_t rgb : {1, 0}) {
    SCOPED_TRACE(rgb);
    BackEnd()->rgbModel = rgb;
    ASSERT_EQ(Begin(), 0);
    // Flat at depth 20: fog 0.49999, band 7.
    Polygon(4, 20.0f);
    ASSERT_EQ(Submit(4, kSolidConstant), 1);
    for (const platform::TLVertex& v : Last().vertices) {
      EXPECT_EQ(v.specular, BandAlpha(7) << 24);
      EXPECT_EQ(v.colour, rgb ? Argb(255, 50, 77, 25) : Argb(255, 127, 127, 127));
    }
    if (!rgb) {
      EXPECT_FLOAT_EQ(Last().material.diffuse.g, 155.0f / 255.0f);
    }
    // Gouraud within one fog level: every vertex gets that level's band.
    context_->ambient = 0.5f;
    Polygon(4, 20.0f);
    ASSERT_EQ(Submit(4, kSolidAmbientGouraud), 1);
    EXPECT_EQ(Last().shadeMode, 2u);
    for (const platform::TLVertex& v : Last().vertices) EXPECT_EQ(v.specular, BandAlpha(7) << 24);
    ASSERT_EQ(_vxeD3DEndScene(context_), 0);
  }
}

TEST_F(D3DSceneTest, FlatPolygonsTakeTheFogBandOfTheirMeanDepth) {
  // As the rasterizers fog a flat polygon: one band for all of it, from the
  // mean of its corners' depths, however far apart the corners lie.
  Fog(10.0f, 20.0f);
  struct Case {
    float depths[4];
    uint32_t alpha;
  } cases[] = {
      {{5, 15, 25, 41}, BandAlpha(9)},  // mean 21.5: fog 0.575
      {{2, 4, 6, 8}, 255u},             // before the fog start
      {{9, 11, 10.5f, 12}, 255u},       // fog 0.0337: below the first band
      {{30, 40, 50, 60}, 0u},           // beyond the fog distance
  };
  ASSERT_EQ(Begin(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depths[0]);
    for (int32_t i = 0; i < 4; ++i) {
      ClipVertex v{};
      v.x = i < 2 ? -1.0f : 1.0f;
      v.y = i == 0 || i == 3 ? -1.0f : 1.0f;
      v.z = c.depths[i];
      context_->clipVertices[i] = v;
    }
    ASSERT_EQ(Submit(4, kSolidConstant), 1);
    const auto& v = Last().vertices;
    ASSERT_EQ(v.size(), 4u);
    for (const platform::TLVertex& vertex : v) {
      EXPECT_EQ(vertex.specular >> 24, c.alpha);
      EXPECT_EQ(vertex.colour, v[0].colour) << "flat";
    }
  }
  ASSERT_EQ(_vxeD3DEndScene(context_), 0);
}

TEST_F(D3DSceneTest, PointsAreDrawnByTheBackEndOnly) {
  // Fill 1 has no software draw entry.
  EXPECT_FALSE(_vxeRenderMethodHasDrawEntry(kPointsFull));
  EXPECT_EQ(DrawTableRegion[kPointsFull], nullptr);
  EXPECT_EQ(DrawTableSprite[kPointsFull], nullptr);

  ASSERT_EQ(Begin(), 0);
  context_->clipVertices[0] = testing::ClipPoint(0.0f, 0.0f, 10.0f);
  context_->clipVertices[1] = testing::ClipPoint(-5.0f, 5.0f, 10.0f);
  ASSERT_EQ(Submit(2, kPointsFull), 1);
  const h3d::Execution& e = Last();
  EXPECT_EQ(e.points, (std::vector<h3d::Points>{{2, 0}}));
  EXPECT_TRUE(e.triangles.empty());
  EXPECT_EQ(e.fillMode, 1u);
  EXPECT_EQ(e.textureHandle, 0u);
  EXPECT_EQ(e.vertices[0].colour, Argb(255, 100, 155, 50));
  // The rasterized point lands in the render surface in the pen's colour.
  platform::Surface* surface = display_->backBuffer;
  EXPECT_EQ(surface->pixels()[24 * surface->pitch() + 32], kPen);
  EXPECT_EQ(surface->pixels()[12 * surface->pitch() + 16], kPen);
  EXPECT_EQ(Submit(0, kPointsFull), 0) << "no points";

  // Large dots: four vertices per point, clamped at the edges, never textured.
  context_->clipVertices[0] = testing::ClipPoint(9.99f, -9.99f, 10.0f);
  ASSERT_EQ(Submit(1, kPointsFull | 0x100), 1);
  const auto& v = Last().vertices;
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(Last().points, (std::vector<h3d::Points>{{4, 0}}));
  EXPECT_EQ(Last().textureHandle, 0u);
  EXPECT_FLOAT_EQ(v[0].sx, (0.999f + 1.0f) * 32.0f);
  EXPECT_EQ(v[1].sx, 64.0f);
  EXPECT_EQ(v[2].sx, v[0].sx);
  EXPECT_EQ(v[2].sy, 48.0f);
  EXPECT_EQ(v[3].sx, 64.0f);
  EXPECT_EQ(v[3].sy, 48.0f);
  for (const platform::TLVertex& vertex : v) EXPECT_EQ(vertex.colour, v[0].colour);
  ASSERT_EQ(_vxeD3DEndScene(context_), 0);
}

TEST_F(D3DSceneTest, PointsInFogFadeWithTheirOwnDepth) {
  Fog(10.0f, 20.0f);
  const float k = 0.99999f / 20.0f;
  struct Case {
    float z;
    uint32_t alpha;
  } cases[] = {
      {5.0f, 255},                                       // before the fog start
      {10.0f, 255},                                      // at it
      {20.0f, 255u - TruncToInt32(255.0f * k * 10.0f)},  // halfway
      {30.0f, 0},                                        // at the fog distance
      {45.0f, 0},                                        // beyond it
  };
  for (int32_t rgb : {1, 0}) {
    BackEnd()->rgbModel = rgb;
    ASSERT_EQ(Begin(), 0);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.z);
      context_->clipVertices[0] = testing::ClipPoint(0.0f, 0.0f, c.z);
      ASSERT_EQ(Submit(1, kPointsFull), 1);
      const platform::TLVertex& v = Last().vertices[0];
      EXPECT_EQ(v.specular >> 24, c.alpha);
      EXPECT_EQ(v.colour, rgb ? Argb(255, 100, 155, 50) : Argb(255, 255, 255, 255));
    }
    ASSERT_EQ(_vxeD3DEndScene(context_), 0);
  }
}

TEST_F(D3DSceneTest, TexturesAreMadeOnFirstUseAndKeptMostRecentFirst) {
  BMInfo* a = MakeBitmap(8, 16, 40);
  BMInfo* b = MakeBitmap(8, 8, 41);
  ASSERT_EQ(_vxeD3DAddTextureNode(BackEnd(), a), 0);
  ASSERT_EQ(_vxeD3DAddTextureNode(BackEnd(), b), 0);
  ASSERT_EQ(Begin(), 0);

  info_.texture = b;
  Polygon(4, 10.0f);
  ASSERT_EQ(Submit(4, kAffineTextureFull), 1);
  ASSERT_NE(b->textureNode->handle, 0u);
  EXPECT_EQ(Order(), (std::vector<BMInfo*>{b, a}));
  const h3d::Execution& e = Last();
  EXPECT_EQ(e.textureHandle, b->textureNode->handle);
  EXPECT_EQ(e.material.textureHandle, b->textureNode->handle);
  EXPECT_EQ(e.vertices[0].colour, Argb(255, 255, 255, 255)) << "colour factors 255 at full light";
  EXPECT_FLOAT_EQ(e.vertices[3].tu, 3.0f / 8.0f);
  EXPECT_FLOAT_EQ(e.vertices[3].tv, 6.0f / 8.0f);

  info_.texture = a;
  ASSERT_EQ(Submit(4, kAffineTextureFull), 1);
  EXPECT_EQ(Order(), (std::vector<BMInfo*>{a, b}));
  EXPECT_FLOAT_EQ(Last().vertices[3].tv, 6.0f / 16.0f) << "v over the height";
  const uint32_t handleA = a->textureNode->handle;
  info_.texture = b;
  ASSERT_EQ(Submit(4, kAffineTextureFull), 1);
  EXPECT_EQ(Order(), (std::vector<BMInfo*>{b, a}));
  EXPECT_EQ(a->textureNode->handle, handleA) << "kept resident";

  // A texture that cannot be made: the polygon goes untextured.
  BMInfo* c = MakeBitmap(8, 8, 42);
  ASSERT_EQ(_vxeD3DAddTextureNode(BackEnd(), c), 0);
  info_.texture = c;
  h3d::InjectFault(h3d::Op::kTextureFromSurface);
  ASSERT_EQ(Submit(4, kAffineTextureFull), 1);
  EXPECT_EQ(Last().textureHandle, 0u);
  EXPECT_EQ(Last().vertices[0].colour, Argb(255, 100, 155, 50));
  EXPECT_EQ(Last().vertices[3].tu, 0.0f);
  EXPECT_EQ(Order(), (std::vector<BMInfo*>{b, a, c}));

  // A texture of another kind, or none, ends the polygon.
  info_.texture = nullptr;
  EXPECT_EQ(Submit(4, kAffineTextureFull), -1);
  info_.texture = &info_;
  EXPECT_EQ(Submit(4, kAffineTextureFull), -1);
  ASSERT_EQ(_vxeD3DEndScene(context_), 0);
  info_.texture = nullptr;
}

// A bitmap whose node lives in another display's back end (its world was
// detached there and attached here) is drawn untextured here, and neither
// texture list changes.
TEST_F(D3DSceneTest, ANodeOfAnotherBackEndIsLeftWhereItIs) {
  vxeDisplay* other = nullptr;
  ASSERT_EQ(vxeDDrawOpen(&other, camera_, 0, 1, kAnyDevice, &palette_, window_), 0);
  BMInfo* here = MakeBitmap(8, 8, 40);
  BMInfo* there = MakeBitmap(8, 8, 41);
  ASSERT_EQ(_vxeD3DAddTextureNode(BackEnd(), here), 0);
  ASSERT_EQ(_vxeD3DAddTextureNode(other->backEnd, there), 0);
  ASSERT_EQ(_vxeCreateBMInfoTexture(other->backEnd, there), 0);
  EXPECT_EQ(_vxeCreateBMInfoTexture(BackEnd(), there), kErrGeneral);

  ASSERT_EQ(Begin(), 0);
  info_.texture = there;
  Polygon(4, 10.0f);
  ASSERT_EQ(Submit(4, kAffineTextureFull), 1);
  EXPECT_EQ(Last().textureHandle, 0u);
  ASSERT_EQ(_vxeD3DEndScene(context_), 0);
  info_.texture = nullptr;
  EXPECT_EQ(Order(), std::vector<BMInfo*>{here});
  EXPECT_EQ(other->backEnd->front, there->textureNode);
  EXPECT_EQ(other->backEnd->back, there->textureNode);
  vxeDDrawClose(&other, 1);
  EXPECT_EQ(there->textureNode, nullptr);
}

// A region polygon reaching left of the view, lit by the region's ambient
// light and, when asked, the headlight: the clip keeps u, v (and the
// normals that the headlight of vertex-normal methods needs).
TEST_F(D3DSceneTest, RegionPolygonsAreLitClippedAndTextured) {
  BMInfo* bitmap = MakeBitmap(8, 8, 7);
  ASSERT_EQ(_vxeD3DAddTextureNode(BackEnd(), bitmap), 0);
  info_.texture = bitmap;
  Vector3 corners[4] = {{-20, 4, 10}, {5, 4, 10}, {5, -4, 10}, {-20, -4, 10}};
  float uvs[8] = {0, 0, 8, 0, 8, 8, 0, 8};
  info_.uvs = uvs;
  IndexedPolygon polygon{};
  ASSERT_NO_FATAL_FAILURE(RegionQuad(corners, &polygon));
  // Camera axes along the world's.
  const float lensX[3] = {1, 0, 0}, lensY[3] = {0, 1, 0}, depth[3] = {0, 0, 1};
  std::copy(lensX, lensX + 3, context_->lensX);
  std::copy(lensY, lensY + 3, context_->lensY);
  std::copy(depth, depth + 3, context_->viewMatrix + 6);
  context_->ambient = 0.25f;
  context_->clipMask = 0x4;  // z + x >= 0

  struct Case {
    const char* name;
    uint32_t method;
    bool textured;
  } cases[] = {{"textured, face normal", 1107, true},
               {"textured, vertex normals", 1139, true},
               {"vertex normals", 115, false},
               {"flat textured", 1031 + 16 - 4, true}};
  ASSERT_EQ(Begin(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> without;
    for (float headlight : {0.0f, 400.0f}) {
      context_->headlightIntensity = headlight;
      for (int32_t k = 0; k < 4; ++k) {
        context_->litVertices[k].nx = 0;
        context_->litVertices[k].ny = 0;
        context_->litVertices[k].nz = -1;
      }
      ASSERT_EQ(_vxeD3DSubmitPolygon(context_, &polygon, 0, &info_, c.method), 1);
      const auto& v = Last().vertices;
      ASSERT_EQ(v.size(), 4u);
      EXPECT_EQ(Last().textureHandle != 0, c.textured);
      bool cut = false;
      for (const platform::TLVertex& vertex : v) {
        EXPECT_GE(vertex.sx, 0.0f);
        if (c.textured) {
          EXPECT_GT(vertex.tu, 0.0f) << "the corners at x = -20 are cut away";
          if (std::fabs(vertex.tu - 0.4f) < 1e-5f) cut = true;
        }
      }
      EXPECT_EQ(cut, c.textured) << "u of the cut at x = -10 is 3.2";
      if (headlight == 0.0f) {
        for (const platform::TLVertex& vertex : v) without.push_back(vertex.colour & 0xFF);
        const uint32_t ambient = c.textured ? 63u : 12u;  // 255 x 0.25 and 50 x 0.25
        EXPECT_EQ(without.front(), ambient);
      } else if (c.method != 1031 + 16 - 4) {
        // The headlight brightens every vertex it faces.
        for (size_t k = 0; k < 4; ++k) EXPECT_GT(v[k].colour & 0xFF, without[k]) << k;
      }
    }
  }
  ASSERT_EQ(_vxeD3DEndScene(context_), 0);
  info_.texture = nullptr;
  info_.uvs = nullptr;
}

TEST_F(D3DSceneTest, RegionPolygonsWithoutCoordinatesTakeThemFromTheTexturePlane) {
  // The rasterizers map such a polygon from its texture plane: origin and
  // one texel along each axis. The back end gives each corner the texel
  // coordinates of its place on that plane (over the bitmap's size).
  BMInfo* bitmap = MakeBitmap(8, 4, 7);
  ASSERT_EQ(_vxeD3DAddTextureNode(BackEnd(), bitmap), 0);
  info_.texture = bitmap;
  info_.uvs = nullptr;
  const float origin[3] = {-20, -4, 10}, uAxis[3] = {0.5f, 0, 0}, vAxis[3] = {0, -2, 0};
  std::copy(origin, origin + 3, info_.uvOrigin);
  std::copy(uAxis, uAxis + 3, info_.uAxis);
  std::copy(vAxis, vAxis + 3, info_.vAxis);
  // A corner off the plane (z = 11) takes the coordinates of its foot on it.
  Vector3 corners[4] = {{-20, 4, 10}, {5, 4, 10}, {5, -4, 11}, {-20, -4, 10}};
  IndexedPolygon polygon{};
  ASSERT_NO_FATAL_FAILURE(RegionQuad(corners, &polygon));
  context_->clipMask = 0;
  ASSERT_EQ(Begin(), 0);
  for (uint32_t method : {kAffineTextureFull, kAffineTextureFull - 4 + 64 + 16}) {
    SCOPED_TRACE(method);
    context_->ambient = 1.0f;
    ASSERT_EQ(_vxeD3DSubmitPolygon(context_, &polygon, 0, &info_, method), 1);
    const auto& v = Last().vertices;
    ASSERT_EQ(v.size(), 4u);
    for (int32_t k = 0; k < 4; ++k) {
      const float u = (corners[k].x - origin[0]) / uAxis[0];
      const float t = (corners[k].y - origin[1]) / vAxis[1];
      EXPECT_FLOAT_EQ(v[k].tu, u / 8.0f) << k;
      EXPECT_FLOAT_EQ(v[k].tv, t / 4.0f) << k;
    }
  }
  ASSERT_EQ(_vxeD3DEndScene(context_), 0);
  info_.texture = nullptr;
}

TEST_F(D3DSceneTest, ExecuteBufferGrowsToTheRoomNeeded) {
  ASSERT_EQ(Begin(), 0);
  Polygon(120, 10.0f);
  ASSERT_EQ(Submit(120, kSolidFull), 1);
  EXPECT_EQ(BackEnd()->executeBufferSize, 40u * 120 + 64);
  EXPECT_EQ(Last().triangles.size(), 118u);

  // Growth that fails leaves no buffer; the next need makes one again.
  Polygon(121, 10.0f);
  h3d::InjectFault(h3d::Op::kCreateExecuteBuffer);
  EXPECT_EQ(Submit(121, kSolidFull), -1);
  EXPECT_EQ(BackEnd()->executeBuffer, nullptr);
  EXPECT_EQ(BackEnd()->executeBufferSize, 0u);
  ASSERT_EQ(Submit(3, kSolidFull), 1);
  EXPECT_EQ(BackEnd()->executeBufferSize, 40u * 3 + 64);
  ASSERT_EQ(_vxeD3DEndScene(context_), 0);

  // Other failing calls of a submission give -1.
  ASSERT_EQ(Begin(), 0);
  for (h3d::Op op : {h3d::Op::kSetMaterial, h3d::Op::kLockBuffer, h3d::Op::kUnlockBuffer,
                     h3d::Op::kSetExecuteData, h3d::Op::kExecute}) {
    h3d::InjectFault(op);
    EXPECT_EQ(Submit(3, kSolidFull), -1) << static_cast<int>(op);
  }
  ASSERT_EQ(Submit(3, kSolidFull), 1) << "the buffer is usable again";
  ASSERT_EQ(_vxeD3DEndScene(context_), 0);
}

// ---------------------------------------------------------------------------
// A whole frame of two rooms.

TEST_F(D3DSceneTest, FrameOfTwoRoomsIsDrawnBackToFront) {
  // The rooms of the two-room world: room 0 (pen 'A') and the lower room 1
  // (pen 'B', far wall 'F') through the face x = 10.
  testing::TestWorldBuilder builder;
  builder.AddRoom(testing::RoomSpec{{0, 0, 0}, {10, 10, 10}, kSolidFull, 'A'});
  builder.AddRoom(testing::RoomSpec{{10, 0, 0}, {20, 10, 5}, kSolidFull, 'B'});
  builder.Join(0, 1);
  World* world = builder.Build();
  ASSERT_NE(world, nullptr);
  static_cast<RegionGeometry*>(GetRegion(world, 1)->geometry)->polygons[0].renderInfo.pen = 'F';

  std::vector<uint8_t> table(kShadeTableSize, 0);
  context_->table = table.data();
  ASSERT_EQ(SetCameraLen(camera_, 128.0f, 64.0f / 48.0f, 0.25f, 100.0f), 0);
  Location eye{2, 5, 2.5f, 0, 0, 0, 0};
  ASSERT_EQ(SetCameraLocation(world, camera_, &eye), 0);
  SetRenderContextClearColor(context_, 'z');
  h3d::ClearRecord();

  EXPECT_GE(RenderWorld(world, context_, camera_), 0);
  const auto& runs = h3d::Executions();
  ASSERT_GE(runs.size(), 2u);
  EXPECT_EQ(runs.size(), static_cast<size_t>(GetPolygonsDrawn(context_)) + 1) << "frame start";
  EXPECT_EQ(GetRegionsDrawn(context_), 2);
  EXPECT_EQ(h3d::Events().front().kind, h3d::EventKind::kBeginScene);
  EXPECT_EQ(h3d::Events().back().kind, h3d::EventKind::kEndScene);

  // The far room first, then the camera's room; every polygon in its pen's
  // colour at full light.
  std::string pens;
  for (size_t i = 1; i < runs.size(); ++i) {
    const uint32_t c = runs[i].vertices[0].colour;
    char pen = '?';
    for (char p : {'A', 'B', 'F'}) {
      const PaletteEntry& e = display_->entries[static_cast<uint8_t>(p)];
      if (c == Argb(255, e.red, e.green, e.blue)) pen = p;
    }
    pens += pen;
    EXPECT_EQ(runs[i].fillMode, 3u);
    EXPECT_EQ(runs[i].shadeMode, 1u);
  }
  const size_t firstA = pens.find('A');
  ASSERT_NE(firstA, std::string::npos) << pens;
  EXPECT_GT(firstA, 0u) << pens;
  EXPECT_EQ(pens.find_first_not_of("BF"), firstA) << pens;
  EXPECT_EQ(pens.find_first_not_of('A', firstA), std::string::npos) << pens;
  EXPECT_NE(pens.find('F'), std::string::npos) << pens;
  // Without a depth buffer the last drawn stays on top: a region's polygons
  // go from the last to the first, so that the first of the list wins as in
  // software. The far wall is the far room's first polygon.
  EXPECT_EQ(pens[firstA - 1], 'F') << pens;

  // The picture: the far wall through the portal at the centre, the camera
  // room's own walls at the sides and its floor at the bottom.
  platform::Surface* s = display_->backBuffer;
  auto at = [&](int32_t x, int32_t y) {
    return static_cast<char>(s->pixels()[y * s->pitch() + x]);
  };
  EXPECT_EQ(at(32, 24), 'F');
  EXPECT_EQ(at(1, 24), 'A');
  EXPECT_EQ(at(32, 46), 'A');
  EXPECT_EQ(BackEnd()->backgroundIndex, 'z');
  ASSERT_EQ(DestroyWorld(world), 0);
}

}  // namespace
}  // namespace vxe
