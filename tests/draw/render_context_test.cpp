// The render context: creation and destruction with every work array, the
// pen array and fog settings with their draw-table pairs, the user method
// table, the view matrix and the projection of points.
#include "engine/draw/render_context.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "engine/core/memory.h"
#include "engine/core/types.h"
#include "engine/draw/draw_tables.h"
#include "engine/draw/palette.h"
#include "engine/engine.h"
#include "engine/scene/camera.h"
#include "tests/support/alloc_fault.h"

namespace vxe {
namespace {

class RenderContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each fixture context is made with three user method slots, the count that the defaults test
    // reads back from userMethodCount.
    context_ = _vxeCreateRenderContext(3, nullptr);
    ASSERT_NE(context_, nullptr);
  }
  // The flag of 1 also deletes any pen array a test left attached to context_, so the leak checker
  // sees nothing from the fixture; destroy returns 1 on every call checked here, null included.
  void TearDown() override { EXPECT_EQ(DestroyRenderContext(nullptr, context_, 1), 1); }

  // An unlisted pen array with a table of its own (fogged: 64 KB).
  static PenArray* MakePenArray(bool fogged) {
    // Only the header, the fogged flag and the table are set; a listIndex of -1 marks the array as
    // unlisted, and the caller owns the result until it is attached to a context with the delete
    // flag.
    auto* penArray = _vxeNew<PenArray>();
    penArray->header.type = kPenArray;
    penArray->header.listIndex = -1;
    penArray->fogged = fogged ? 1 : 0;
    // The fogged flag and the table size go together: fogged arrays get kFogTableSize, plain ones
    // kShadeTableSize. SetRenderContextFog accepts fog only when the attached array is fogged.
    penArray->table = static_cast<uint8_t*>(_vxeMalloc(fogged ? kFogTableSize : kShadeTableSize));
    return penArray;
  }

  // A context holds two pairs of draw tables, the no-fog pair and the fog pair, each made of a
  // region table and a sprite table; this checks all four pointers at once.
  void ExpectPairs(RegionDrawEntry* noFogRegion, SpriteDrawEntry* noFogSprite,
                   RegionDrawEntry* fogRegion, SpriteDrawEntry* fogSprite) const {
    EXPECT_EQ(context_->noFogRegionTable, noFogRegion);
    EXPECT_EQ(context_->noFogSpriteTable, noFogSprite);
    EXPECT_EQ(context_->fogRegionTable, fogRegion);
    EXPECT_EQ(context_->fogSpriteTable, fogSprite);
  }

  RenderContext* context_ = nullptr;
};

// Checks every default of a fresh context, then a context with zero user methods, a refused
// negative count and the destruction of null.
TEST_F(RenderContextTest, NewContextHasItsDefaultsAndWorkArrays) {
  EXPECT_EQ(context_->type, kRenderContext);
  EXPECT_EQ(context_->renderInfo.type, kRenderInfo);
  EXPECT_EQ(GetRenderContextColorKey(context_), 253);
  EXPECT_EQ(GetRenderContextClear(context_), 0);
  EXPECT_EQ(GetRenderContextClearColor(context_), 0);
  EXPECT_EQ(GetRenderContextPenArray(context_), nullptr);
  EXPECT_EQ(context_->table, nullptr);
  EXPECT_EQ(context_->d3d, nullptr);
  EXPECT_EQ(GetRenderContextFogMode(context_), 0);
  EXPECT_EQ(GetRenderContextFogDistance(context_), 1.0f);
  // The bit pattern is compared so that the default scale must match exactly, with no float
  // tolerance.
  EXPECT_EQ(std::bit_cast<uint32_t>(context_->fogScale), 0x3F7FFF58u);
  EXPECT_EQ(context_->fogStart, 0.0f);
  ExpectPairs(DrawTableRegion, DrawTableSprite, DrawTableRegion, DrawTableSprite);
  // The active pair starts as the plain tables, the same pointers as both stored pairs.
  EXPECT_EQ(context_->activeRegionTable, DrawTableRegion);
  EXPECT_EQ(context_->activeSpriteTable, DrawTableSprite);
  EXPECT_EQ(GetPolygonsDrawn(context_), 0);
  EXPECT_EQ(GetRegionsDrawn(context_), 0);
  ASSERT_EQ(context_->userMethodCount, 3u);
  // Every slot starts at 7, the same value the getter returns for an index beyond the table (see
  // UserMethodTable).
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(GetRenderMethodRemap(context_, i), 7u);
  EXPECT_EQ(context_->clipPlaneStack.top, nullptr);
  EXPECT_EQ(context_->clipPlaneStack.frameCount, 0u);

  // Work arrays at their creation sizes.
  EXPECT_EQ(context_->viewVertexCapacity, 1024);
  EXPECT_NE(context_->viewVertices, nullptr);
  EXPECT_EQ(context_->clipCapacity, 32);
  EXPECT_NE(context_->screenVertices, nullptr);
  EXPECT_EQ(context_->bspStackCapacity, 512);
  EXPECT_EQ(context_->sortNodeCount, 64);
  EXPECT_EQ(context_->dagStackCapacity, 64);
  EXPECT_EQ(context_->scratchCapacity, 128u);
  ASSERT_EQ(context_->rowCount, 400);
  // Checking the last row and the last column shows that every per-row and per-column buffer was
  // set up, not only the first.
  EXPECT_EQ(context_->rows[399].capacity, 128u);
  EXPECT_EQ(context_->rowCounts[399], 0u);
  EXPECT_EQ(context_->lineRecordCapacity, 64u);
  ASSERT_EQ(context_->columnCount, 640u);
  EXPECT_EQ(context_->columns[639].capacity, 32u);
  EXPECT_EQ(context_->displayCapacity, 32);
  EXPECT_NE(context_->displayItems, nullptr);

  // With zero methods no table is allocated, yet the getter still answers 7 for index 0 instead of
  // reading through the null userMethods.
  RenderContext* none = _vxeCreateRenderContext(0, nullptr);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->userMethods, nullptr);
  EXPECT_EQ(GetRenderMethodRemap(none, 0), 7u);
  EXPECT_EQ(DestroyRenderContext(nullptr, none, 0), 1);
  // A negative method count is refused with null before anything is kept.
  EXPECT_EQ(_vxeCreateRenderContext(-1, nullptr), nullptr);

  EXPECT_EQ(DestroyRenderContext(nullptr, nullptr, 1), 1);
}

// Failing each allocation of the creation in turn gives null every time and
// leaves nothing behind (the leak checker sees every block).
TEST_F(RenderContextTest, CreationFailsCleanlyAtEveryAllocation) {
  // successes is the number of allocations allowed to succeed before the injected fault. It grows
  // by one per pass until creation succeeds, so its final value is the total number of allocations
  // creation makes.
  int32_t successes = 0;
  for (;; ++successes) {
    RenderContext* context = nullptr;
    {
      // Closing this scope ends the fault injection before the context is inspected or destroyed,
      // so destruction never meets a failing allocation.
      testing::AllocationFaults faults(successes);
      context = _vxeCreateRenderContext(4, nullptr);
    }
    if (context != nullptr) {
      EXPECT_EQ(DestroyRenderContext(nullptr, context, 0), 1);
      break;
    }
    // Stops the loop if creation never succeeds at all.
    ASSERT_LT(successes, 5000) << "creation never succeeds";
  }
  // Record, view vertices, 5 clip buffers, 3 pools, scratch, 2 + 400 rows,
  // line records, 1 + 640 columns, user methods, display list.
  EXPECT_EQ(successes, 1 + 1 + 5 + 3 + 1 + 402 + 1 + 641 + 1 + 1);
}

// With the delete flag, destruction frees the attached pen array; with the flag clear, the caller
// keeps it and must delete it.
TEST_F(RenderContextTest, DestroyWithFlagDeletesThePenArray) {
  RenderContext* context = _vxeCreateRenderContext(0, nullptr);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(SetRenderContextPenArray(nullptr, context, MakePenArray(false), 0), 0);
  EXPECT_EQ(DestroyRenderContext(nullptr, context, 1), 1);  // the leak checker sees the pen array

  PenArray* kept = MakePenArray(false);
  context = _vxeCreateRenderContext(0, nullptr);
  ASSERT_NE(context, nullptr);
  SetRenderContextPenArray(nullptr, context, kept, 0);
  EXPECT_EQ(DestroyRenderContext(nullptr, context, 0), 1);
  // Reading the table after destruction shows that it was not freed; vxeDeletePenArray then frees
  // it and returns 0.
  EXPECT_EQ(kept->table[0], 0);  // still alive
  EXPECT_EQ(vxeDeletePenArray(nullptr, kept), 0);
}

// The context points straight at its pen array's table rather than holding a copy, so swapping the
// array swaps the table.
TEST_F(RenderContextTest, PenArrayBringsItsTableAndOnlyAFogTableKeepsFog) {
  PenArray* fogged = MakePenArray(true);
  EXPECT_EQ(SetRenderContextPenArray(nullptr, context_, fogged, 0), 0);
  EXPECT_EQ(context_->table, fogged->table);
  // Fog mode 2 is turned on first so that the reset caused by attaching a plain array can be seen.
  ASSERT_EQ(SetRenderContextFog(context_, 2, 8.0f), 0);

  // A plain pen array turns fog off; with the flag the old one is deleted.
  PenArray* plain = MakePenArray(false);
  // Flag 1 here deletes the fogged array attached before, which the fixture would otherwise never
  // free.
  EXPECT_EQ(SetRenderContextPenArray(nullptr, context_, plain, 1), 0);
  EXPECT_EQ(GetRenderContextPenArray(context_), plain);
  EXPECT_EQ(context_->table, plain->table);
  EXPECT_EQ(GetRenderContextFogMode(context_), 0);
  ExpectPairs(DrawTableRegion, DrawTableSprite, DrawTableRegion, DrawTableSprite);

  // Attaching the same pen array again with the flag keeps it alive.
  EXPECT_EQ(SetRenderContextPenArray(nullptr, context_, plain, 1), 0);
  // Index 4095 is the last byte of a plain table, so reading it checks that the whole table is
  // still allocated after the self-replacement.
  EXPECT_EQ(context_->table, plain->table);
  EXPECT_EQ(context_->table[4095], 0);

  // Detaching leaves no table.
  EXPECT_EQ(SetRenderContextPenArray(nullptr, context_, nullptr, 1), 0);
  // Detaching with the flag set deletes plain, so the fixture's teardown has no array left to
  // free.
  EXPECT_EQ(context_->table, nullptr);
  EXPECT_EQ(GetRenderContextPenArray(context_), nullptr);
}

// Each case uses a fresh context with no pen array, a plain one or a fogged one, then makes one
// SetRenderContextFog call and checks the result, the mode, both pairs and the distance.
TEST_F(RenderContextTest, FogSettingsChooseTheTablePairs) {
  struct Case {
    const char* name;
    int fogged;  // -1: no pen array, 0: plain, 1: fogged
    int32_t mode;
    float d;
    int32_t result;
    int32_t modeAfter;
    bool fogPairFogged;
    bool noFogPairFogged;
    float distanceAfter;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Mode 1 fogs only the fog pair, mode 2 fogs both pairs and mode 0 fogs neither and ignores d.
  // Result -2 refuses the distance but still applies the mode and pairs, leaving the distance at
  // 1.0. Result -1 (bad mode) and result -3 (no fogged table) leave mode 0 and both pairs plain.
  // 1e-40 is positive yet refused, as its case name says its scale overflows.
  const Case cases[] = {
      {"mode 1", 1, 1, 4.0f, 0, 1, true, false, 4.0f},
      {"mode 2", 1, 2, 4.0f, 0, 2, true, true, 4.0f},
      {"mode 0 ignores d", 1, 0, -5.0f, 0, 0, false, false, 1.0f},
      {"zero distance", 1, 1, 0.0f, -2, 1, true, false, 1.0f},
      {"negative zero", 1, 2, -0.0f, -2, 2, true, true, 1.0f},
      {"negative distance", 1, 1, -3.0f, -2, 1, true, false, 1.0f},
      {"NaN distance", 1, 1, nan, -2, 1, true, false, 1.0f},
      {"distance whose scale overflows", 1, 1, 1e-40f, -2, 1, true, false, 1.0f},
      {"bad mode", 1, 3, 4.0f, -1, 0, false, false, 1.0f},
      {"negative mode", 1, -1, 4.0f, -1, 0, false, false, 1.0f},
      {"plain pen array", 0, 1, 4.0f, -3, 0, false, false, 1.0f},
      {"no pen array", -1, 2, 4.0f, -3, 0, false, false, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RenderContext* context = _vxeCreateRenderContext(0, nullptr);
    ASSERT_NE(context, nullptr);
    // A fogged value of -1 means no pen array is attached, which is how the last case reaches -3.
    if (c.fogged >= 0) SetRenderContextPenArray(nullptr, context, MakePenArray(c.fogged == 1), 0);
    EXPECT_EQ(SetRenderContextFog(context, c.mode, c.d), c.result);
    EXPECT_EQ(GetRenderContextFogMode(context), c.modeAfter);
    EXPECT_EQ(context->fogRegionTable, c.fogPairFogged ? DrawTableRegionFog : DrawTableRegion);
    EXPECT_EQ(context->fogSpriteTable, c.fogPairFogged ? DrawTableSpriteFog : DrawTableSprite);
    EXPECT_EQ(context->noFogRegionTable, c.noFogPairFogged ? DrawTableRegionFog : DrawTableRegion);
    EXPECT_EQ(context->noFogSpriteTable, c.noFogPairFogged ? DrawTableSpriteFog : DrawTableSprite);
    EXPECT_EQ(GetRenderContextFogDistance(context), c.distanceAfter);
    // The world walk alone sets the active pair.
    EXPECT_EQ(context->activeRegionTable, DrawTableRegion);
    // Flag 1 frees the pen array made for this case, so each case leaves nothing behind.
    EXPECT_EQ(DestroyRenderContext(nullptr, context, 1), 1);
  }
}

// For d = 4 the scale is 0.99999 / 4 = 0.2499975 and the band is 4 × 0.062499374, about 0.2499975;
// the same float expressions are compared exactly.
TEST_F(RenderContextTest, FogDistanceSetsScaleAndBand) {
  SetRenderContextPenArray(nullptr, context_, MakePenArray(true), 0);
  ASSERT_EQ(SetRenderContextFog(context_, 1, 4.0f), 0);
  EXPECT_EQ(context_->fogScale, 0.99999f / 4.0f);
  EXPECT_EQ(context_->fogBand, 4.0f * 0.062499374f);
  // A refused distance keeps the old scale and band as well.
  EXPECT_EQ(SetRenderContextFog(context_, 2, 0.0f), -2);
  // A refused distance changes neither the scale nor the band, even though the mode it brought
  // with it is applied (see FogSettingsChooseTheTablePairs).
  EXPECT_EQ(context_->fogScale, 0.99999f / 4.0f);
  EXPECT_EQ(context_->fogBand, 4.0f * 0.062499374f);
}

// A store returns 1 and a refusal returns -8212. Bit 31 of the index is dropped, so 0x80000002
// writes slot 2. Method 1528 is refused where 1527 was accepted. Index 3 lies past the three-slot
// table.
TEST_F(RenderContextTest, UserMethodTable) {
  struct Case {
    uint32_t index;
    uint32_t method;
    int32_t result;
  };
  const Case cases[] = {
      {0x80000002u, 1527, 1},  // bit 31 ignored
      {1, 0, 1},
      {0x80000002u, 1528, -8212},
      {3, 7, -8212},  // beyond the table
      {0xFFFFFFFFu, 7, -8212},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(SetRenderMethodRemap(context_, c.index, c.method), c.result);
  }
  // Slot 0 was never written and keeps its default of 7. Slot 1 holds 0 and slot 2 holds 1527, and
  // reads with bit 31 set reach the same slots; past the table the getter answers 7.
  EXPECT_EQ(GetRenderMethodRemap(context_, 0), 7u);
  EXPECT_EQ(GetRenderMethodRemap(context_, 1), 0u);
  EXPECT_EQ(GetRenderMethodRemap(context_, 2), 1527u);
  EXPECT_EQ(GetRenderMethodRemap(context_, 0x80000002u), 1527u);
  EXPECT_EQ(GetRenderMethodRemap(context_, 3), 7u);
  EXPECT_EQ(GetRenderMethodRemap(context_, 0x80000003u), 7u);
}

// The setters do no range checks: a negative clear value and colour 255 are stored exactly as
// given.
TEST_F(RenderContextTest, SettersStoreAnyValue) {
  EXPECT_EQ(SetRenderContextColorKey(context_, 11), 0);
  EXPECT_EQ(GetRenderContextColorKey(context_), 11);
  EXPECT_EQ(SetRenderContextClear(context_, -7), 0);
  EXPECT_EQ(GetRenderContextClear(context_), -7);
  EXPECT_EQ(SetRenderContextClearColor(context_, 255), 0);
  EXPECT_EQ(GetRenderContextClearColor(context_), 255);
}

// Angles are in steps, with 64 steps being 45 degrees. The fixture camera is level, with a half
// field of view of 64 and aspect 1. The context's half width and half height are stored shifted
// left 19 bits, the form in which screenX and screenY are checked later.
class ViewMatrixTest : public RenderContextTest {
 protected:
  void SetUp() override {
    RenderContextTest::SetUp();
    camera_.halfFieldOfView = 64.0f;
    camera_.aspect = 1.0f;
    camera_.nearDistance = 1.0f;
    camera_.farDistance = 1000.0f;
    context_->halfWidth = 640 << 19;
    context_->halfHeight = 480 << 19;
    context_->nearDistance = 1.0f;
  }
  Camera camera_{};
};

// A half field of view below 1, or at or above 128, is refused, and so is NaN. The sentinel 42
// written to viewMatrix[6] and lensX[0] shows that nothing is written before the refusal.
TEST_F(ViewMatrixTest, FieldOfViewOutsideOneTo127IsRefused) {
  for (float fov : {0.0f, 0.9f, 128.0f, -1.0f, 1e10f, std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(fov);
    camera_.halfFieldOfView = fov;
    context_->viewMatrix[6] = 42.0f;
    context_->lensX[0] = 42.0f;
    EXPECT_EQ(_vxeBuildViewMatrix(context_, &camera_), kErrFieldOfView);
    EXPECT_EQ(context_->viewMatrix[6], 42.0f);
    EXPECT_EQ(context_->lensX[0], 42.0f);
  }
  for (float fov : {1.0f, 127.9f}) {
    camera_.halfFieldOfView = fov;
    // 127.9 is accepted, so the upper bound is 128 exclusive.
    EXPECT_EQ(_vxeBuildViewMatrix(context_, &camera_), 1);
  }
}

TEST_F(ViewMatrixTest, LevelCameraLooksAlongX) {
  ASSERT_EQ(_vxeBuildViewMatrix(context_, &camera_), 1);
  // The nine floats hold three rows: the camera x axis, then the camera y axis, then the depth
  // axis.
  const float* m = context_->viewMatrix;
  // Camera x = (0, -1, 0), camera y = (0, 0, 1), depth = (1, 0, 0).
  const float expected[9] = {0, -1, 0, 0, 0, 1, 1, 0, 0};
  // (The sine table's entry 0 is not exactly 0.)
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(m[k], expected[k], 1e-6f) << k;
  // 64 steps are 45 degrees: the lens factor is 1.
  for (int k = 0; k < 3; ++k) {
    // With a lens factor of 1 the lens rows equal the matrix rows. Each screen row is the matching
    // lens row times the shifted half size, divided by 16.
    EXPECT_FLOAT_EQ(context_->lensX[k], m[k]);
    EXPECT_FLOAT_EQ(context_->lensY[k], m[3 + k]);
    EXPECT_FLOAT_EQ(context_->lensYInverse[k], m[3 + k]);
    EXPECT_FLOAT_EQ(context_->screenX[k], m[k] * static_cast<float>(640 << 19) / 16);
    EXPECT_FLOAT_EQ(context_->screenY[k], m[3 + k] * static_cast<float>(480 << 19) / 16);
  }
}

TEST_F(ViewMatrixTest, TurnedCameraKeepsItsAxesOrthonormal) {
  // 64 steps are 45 degrees, so 512 steps make a full turn; this is why roll 540 is masked to 28.
  camera_.heading = 128.0f;  // a quarter turn: depth along +y
  camera_.pitch = 64.7f;     // truncated to 64
  camera_.roll = 540.0f;     // masked to 28
  camera_.aspect = 0.75f;
  ASSERT_EQ(_vxeBuildViewMatrix(context_, &camera_), 1);
  const float* m = context_->viewMatrix;
  // Dot product of the three-float rows that start at a and b.
  auto dot = [&](int a, int b) { return m[a] * m[b] + m[a + 1] * m[b + 1] + m[a + 2] * m[b + 2]; };
  EXPECT_NEAR(dot(0, 0), 1.0f, 1e-5f);
  EXPECT_NEAR(dot(3, 3), 1.0f, 1e-5f);
  EXPECT_NEAR(dot(6, 6), 1.0f, 1e-5f);
  EXPECT_NEAR(dot(0, 3), 0.0f, 1e-5f);
  EXPECT_NEAR(dot(0, 6), 0.0f, 1e-5f);
  EXPECT_NEAR(dot(3, 6), 0.0f, 1e-5f);
  // Pitch 64 tilts the depth column half-way up; heading 128 turns it to y.
  EXPECT_NEAR(m[6], 0.0f, 1e-5f);
  EXPECT_NEAR(m[7], std::sqrt(0.5f), 1e-5f);
  EXPECT_NEAR(m[8], std::sqrt(0.5f), 1e-5f);
  for (int k = 0; k < 3; ++k) {
    // lensY is the camera y row scaled by the aspect, and lensYInverse is that row divided by it.
    EXPECT_NEAR(context_->lensY[k], 0.75f * m[3 + k], 1e-5f);
    EXPECT_NEAR(context_->lensYInverse[k], m[3 + k] / 0.75f, 1e-5f);
  }
}

// The eye offset is added to a point before projection, so the depth of (15, 1, 2) is 10. A point
// maps to x = 320 + 320·camX/depth and y = 240 − 240·camY/depth. For example (15, −9, 2) becomes
// (10, −10, 0), camX = 10, depth 10, so x = 640. Likewise (25, 11, −8) becomes (20, 10, −10),
// giving x = 160 and y = 360.
TEST_F(ViewMatrixTest, ProjectPointGivesPixels) {
  ASSERT_EQ(_vxeBuildViewMatrix(context_, &camera_), 1);
  // Eye at (5, 1, 2): the offset is its negation.
  context_->eyeOffset[0] = -5.0f;
  context_->eyeOffset[1] = -1.0f;
  context_->eyeOffset[2] = -2.0f;
  struct Case {
    Vector3 point;
    float x, y;
  } cases[] = {
      {{15, 1, 2}, 320, 240},    // straight ahead: the centre
      {{15, -9, 2}, 640, 240},   // 45 degrees right: the right edge
      {{15, 1, 7}, 320, 120},    // half-way up
      {{25, 11, -8}, 160, 360},  // left and down
  };
  for (const Case& c : cases) {
    float x = -1, y = -1;
    ASSERT_EQ(ProjectPoint(context_, &c.point, &x, &y), 0);
    EXPECT_NEAR(x, c.x, 1e-3f);
    EXPECT_NEAR(y, c.y, 1e-3f);
  }
  // At or before the near distance: refused, nothing written.
  for (Vector3 point : {Vector3{6, 1, 2}, Vector3{5, 1, 2}, Vector3{-10, 1, 2}}) {
    float x = -1, y = -1;
    // (6, 1, 2) has a depth of exactly the near distance 1, (5, 1, 2) has depth 0 and (−10, 1, 2)
    // lies behind the eye; all are refused with both outputs left at −1.
    EXPECT_EQ(ProjectPoint(context_, &point, &x, &y), kErrGeneral);
    EXPECT_EQ(x, -1.0f);
    EXPECT_EQ(y, -1.0f);
  }
}

}  // namespace
}  // namespace vxe
