#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/memory.h"
#include "engine/render/paint_sprites.h"
#include "engine/scene/sprite3d.h"
#include "tests/render/paint_fixture.h"
#include "tests/support/alloc_fault.h"

namespace vxe::testing {
namespace {

constexpr uint32_t kSolid = 7;  // SOLIDFILL: the pen as it is

class Paint3DTest : public PaintTest {
 protected:
  // A cube of half size 1 shown by an actor at (x, y, z), every face `method`.
  Sprite3DInstance* Cube(uint32_t method, const char* tag = "cube") {
    const uint32_t methods[6] = {method, method, method, method, method, method};
    CubeMesh mesh(1.0f, methods);
    Sprite3DDefinition* def = mesh.Define(world_, tag);
    EXPECT_NE(def, nullptr);
    return def->defaultInstance;
  }
  int32_t Paint(ActorInstance* actor, void* sprite, int32_t lod = 0) {
    context_->currentSprite = sprite;
    context_->lodIndex = lod;
    return _vxePaint3DSprite(world_, context_, EntryOf(actor));
  }
};

TEST_F(Paint3DTest, CubeShowsOnlyItsNearFaceAsGoldenPixels) {
  // Seen straight along +x only face 0 (normal -x, pen 'A') faces the eye; it
  // spans depth 2, half size 1: the middle 8 x 8 pixels.
  Sprite3DInstance* cube = Cube(kSolid);
  ActorInstance* actor = AddActor(3, 0, 0);
  EXPECT_EQ(Paint(actor, cube), 4);
  std::vector<std::string> expected(16, std::string(16, '.'));
  for (int y = 4; y < 12; ++y) expected[y] = "....AAAAAAAA....";
  EXPECT_EQ(Picture(), expected);
  EXPECT_EQ(context_->polygonsDrawn, 1);
  EXPECT_EQ(context_->drawnPixels, 64u);
  EXPECT_EQ(context_->clipMask, context_->regionClipMask);
  EXPECT_TRUE(GuardsIntact());
}

TEST_F(Paint3DTest, TurnedCubeShowsTwoFacesNearestFirst) {
  // Seen from the side and above, three faces face the eye: -x ('A'), -y
  // ('C') and +z ('F').
  Sprite3DInstance* cube = Cube(kRecordedFlat);
  ActorInstance* actor = AddActor(4, 2, -2);
  EyeAt(0, 0, 0);
  EXPECT_GT(Paint(actor, cube), 0);
  ASSERT_EQ(Recorded().size(), 3u);
  std::vector<uint32_t> pens;
  for (const RecordedDraw& d : Recorded()) pens.push_back(d.info.pen);
  // Faces of a convex mesh come in tree order; the hidden ones never reach
  // the entry.
  EXPECT_EQ(pens, (std::vector<uint32_t>{'A', 'C', 'F'}));
}

TEST_F(Paint3DTest, OneSidedFaceFromBehindIsSkippedTwoSidedIsReversed) {
  // One square face whose normal (+x) points away from the eye.
  for (int32_t twoSided : {0, 1}) {
    SCOPED_TRACE(twoSided);
    Recorded().clear();
    Vector3 vertices[4] = {{0, -1, -1}, {0, -1, 1}, {0, 1, 1}, {0, 1, -1}};
    auto* faces = static_cast<Sprite3DFace*>(_vxeMalloc(sizeof(Sprite3DFace)));
    auto* infos = static_cast<RenderInfo*>(_vxeMalloc(sizeof(RenderInfo)));
    faces[0].polygon.vertexCount = 4;
    faces[0].polygon.indices = static_cast<int32_t*>(_vxeMalloc(4 * sizeof(int32_t)));
    for (int32_t k = 0; k < 4; ++k) faces[0].polygon.indices[k] = k;
    faces[0].polygon.normal = {1, 0, 0};
    infos[0].renderMethod = kRecordedNormals;
    infos[0].twoSided = twoSided;
    Sprite3DDefinition* def = Define3DSprite(world_, twoSided ? "two" : "one", 4, vertices, 1,
                                             faces, 1, nullptr, infos, nullptr, 2.0f);
    ASSERT_NE(def, nullptr);
    ActorInstance* actor = AddActor(3, 0, 0);
    EXPECT_EQ(Paint(actor, def->defaultInstance), twoSided ? 4 : 1);
    if (!twoSided) {
      EXPECT_TRUE(Recorded().empty());
      continue;
    }
    ASSERT_EQ(Recorded().size(), 1u);
    const RecordedDraw& d = Recorded()[0];
    // Built from the last index back to the first, with the normals turned.
    const int32_t order[4] = {3, 2, 1, 0};
    for (int32_t i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(d.world[i].x, 3.0f);
      EXPECT_FLOAT_EQ(d.world[i].y, vertices[order[i]].y);
      EXPECT_FLOAT_EQ(d.world[i].z, vertices[order[i]].z);
      EXPECT_FLOAT_EQ(d.world[i].nx, -1.0f);
    }
  }
}

TEST_F(Paint3DTest, TransparentFaceIsSkippedButItsSubtreeWalked) {
  const uint32_t methods[6] = {
      0, kRecordedFlat, kRecordedFlat, kRecordedFlat, kRecordedFlat, kRecordedFlat};
  CubeMesh mesh(1.0f, methods);
  Sprite3DDefinition* def = mesh.Define(world_, "cube");
  ActorInstance* actor = AddActor(4, 2, -2);
  EXPECT_GT(Paint(actor, def->defaultInstance), 0);
  std::vector<uint32_t> pens;
  for (const RecordedDraw& d : Recorded()) pens.push_back(d.info.pen);
  EXPECT_EQ(pens, (std::vector<uint32_t>{'C', 'F'}));
}

TEST_F(Paint3DTest, SoftwareWalkPaintsTheNearSubtreeFirst) {
  // Two parallel faces, both normal -x: the root at x = 0 with the face at
  // x = 2 as its back child, and a face at x = -2 as its front child. Seen
  // from x < -2 the order is front child, root, back child.
  Vector3 vertices[12];
  const float xs[3] = {0, 2, -2};
  for (int f = 0; f < 3; ++f) {
    vertices[4 * f + 0] = {xs[f], -1, -1};
    vertices[4 * f + 1] = {xs[f], -1, 1};
    vertices[4 * f + 2] = {xs[f], 1, 1};
    vertices[4 * f + 3] = {xs[f], 1, -1};
  }
  auto* faces = static_cast<Sprite3DFace*>(_vxeMalloc(3 * sizeof(Sprite3DFace)));
  auto* infos = static_cast<RenderInfo*>(_vxeMalloc(3 * sizeof(RenderInfo)));
  for (int f = 0; f < 3; ++f) {
    faces[f].polygon.vertexCount = 4;
    faces[f].polygon.indices = static_cast<int32_t*>(_vxeMalloc(4 * sizeof(int32_t)));
    for (int k = 0; k < 4; ++k) faces[f].polygon.indices[k] = 4 * f + k;
    faces[f].polygon.normal = {-1, 0, 0};
    faces[f].polygon.planeDistance = xs[f];
    infos[f].renderMethod = kRecordedFlat;
    infos[f].pen = 'a' + f;
  }
  faces[0].back = &faces[1];
  faces[0].front = &faces[2];
  Sprite3DDefinition* def =
      Define3DSprite(world_, "slabs", 12, vertices, 3, faces, 0, nullptr, infos, nullptr, 4.0f);
  ASSERT_NE(def, nullptr);
  ActorInstance* actor = AddActor(8, 0, 0);
  EXPECT_GT(Paint(actor, def->defaultInstance), 0);
  std::vector<uint32_t> pens;
  for (const RecordedDraw& d : Recorded()) pens.push_back(d.info.pen);
  EXPECT_EQ(pens, (std::vector<uint32_t>{'c', 'a', 'b'}));
}

TEST_F(Paint3DTest, SphereBeyondTheFarDistanceIsCulled) {
  Sprite3DInstance* cube = Cube(kRecordedFlat);
  ActorInstance* actor = AddActor(102, 0, 0);
  context_->clipMask = 0x7;
  EXPECT_EQ(Paint(actor, cube), 1);
  EXPECT_TRUE(Recorded().empty());
  EXPECT_EQ(context_->clipMask, context_->regionClipMask);
}

TEST_F(Paint3DTest, FailingDrawEntryEndsTheWalkWithTheMeshCode) {
  Sprite3DInstance* cube = Cube(kRecordedFlat);
  ActorInstance* actor = AddActor(4, 2, -2);
  RecordedResult() = -8256;
  context_->clipMask = 0;
  EXPECT_EQ(Paint(actor, cube), kErrPaintMeshWalk);
  EXPECT_EQ(Recorded().size(), 1u);
  EXPECT_EQ(context_->clipMask, context_->regionClipMask);
}

TEST_F(Paint3DTest, LargeMeshRegrowsTheBspStack) {
  // 600 small faces in a chain.
  constexpr int32_t kCount = 600;
  std::vector<Vector3> vertices(3 * kCount);
  auto* faces = static_cast<Sprite3DFace*>(_vxeMalloc(kCount * sizeof(Sprite3DFace)));
  auto* infos = static_cast<RenderInfo*>(_vxeMalloc(kCount * sizeof(RenderInfo)));
  for (int32_t f = 0; f < kCount; ++f) {
    const float x = 0.001f * f;
    vertices[3 * f] = {x, 0, 0};
    vertices[3 * f + 1] = {x, 0, 0.1f};
    vertices[3 * f + 2] = {x, 0.1f, 0};
    faces[f].polygon.vertexCount = 3;
    faces[f].polygon.indices = static_cast<int32_t*>(_vxeMalloc(3 * sizeof(int32_t)));
    for (int k = 0; k < 3; ++k) faces[f].polygon.indices[k] = 3 * f + k;
    faces[f].polygon.normal = {-1, 0, 0};
    faces[f].polygon.planeDistance = x;
    faces[f].back = f + 1 < kCount ? &faces[f + 1] : nullptr;
    infos[f].renderMethod = 0;
  }
  Sprite3DDefinition* def = Define3DSprite(world_, "many", 3 * kCount, vertices.data(), kCount,
                                           faces, 0, nullptr, infos, nullptr, 1.0f);
  ASSERT_NE(def, nullptr);
  ASSERT_EQ(context_->bspStackCapacity, 512);
  EXPECT_EQ(Paint(AddActor(5, 0, 0), def->defaultInstance), 1);
  EXPECT_EQ(context_->bspStackCapacity, kCount + 1);
}

TEST_F(Paint3DTest, VertexCacheIsRemadeOnlyWhenItsKeysChange) {
  Sprite3DInstance* cube = Cube(kRecordedFlat);
  ActorInstance* actor = AddActor(4, 2, -2);
  ASSERT_GT(Paint(actor, cube, 0), 0);
  EXPECT_FLOAT_EQ(actor->vertexCache[0].x, 3.0f);
  // A marker in the cache survives a repaint with the same keys ...
  actor->vertexCache[7].x = 99.0f;
  ASSERT_GT(Paint(actor, cube, 0), 0);
  EXPECT_FLOAT_EQ(actor->vertexCache[7].x, 99.0f);
  // ... but not a change of level of detail alone.
  ASSERT_GT(Paint(actor, cube, 1), 0);
  EXPECT_FLOAT_EQ(actor->vertexCache[7].x, 5.0f);
  EXPECT_EQ(actor->lastPaintedSprite, 1);
  // A turn remakes it too.
  actor->vertexCache[7].x = 99.0f;
  actor->location.heading = 128;
  ASSERT_GT(Paint(actor, cube, 1), 0);
  EXPECT_NE(actor->vertexCache[7].x, 99.0f);
  EXPECT_EQ(actor->orientedAngles[0], 128.0f);
}

TEST_F(Paint3DTest, FailedVertexListLeavesTheCacheStale) {
  if (!AllocationFaultsAvailable()) GTEST_SKIP();
  Sprite3DInstance* cube = Cube(kRecordedFlat);
  ActorInstance* actor = AddActor(4, 2, -2);
  {
    AllocationFaults faults(0);
    EXPECT_EQ(Paint(actor, cube), kErrPaintVertexList);
  }
  EXPECT_EQ(actor->vertexCacheCapacity, 0u);
  EXPECT_EQ(actor->centreOffsetStamp[0], 1e30f);
  EXPECT_TRUE(Recorded().empty());
  // The next frame allocates again.
  EXPECT_GT(Paint(actor, cube), 0);
  EXPECT_EQ(actor->vertexCacheCapacity, 8u);
}

TEST_F(Paint3DTest, NormalCacheFailureEndsTheWalk) {
  if (!AllocationFaultsAvailable()) GTEST_SKIP();
  const uint32_t methods[6] = {kRecordedNormals, kRecordedNormals, kRecordedNormals,
                               kRecordedNormals, kRecordedNormals, kRecordedNormals};
  CubeMesh mesh(1.0f, methods);
  Sprite3DDefinition* def = mesh.Define(world_, "smooth", 1);
  ASSERT_NE(def, nullptr);
  ActorInstance* actor = AddActor(3, 0, 0);
  // The vertex cache is allocated first; the normal cache fails.
  {
    AllocationFaults faults(1);
    EXPECT_EQ(Paint(actor, def->defaultInstance), kErrPaintMeshWalk);
  }
  EXPECT_EQ(actor->normalCacheCapacity, 0u);
  ASSERT_GT(Paint(actor, def->defaultInstance), 0);
  // The near face's corners carry the rotated normals of the cube's corners.
  ASSERT_EQ(Recorded().size(), 1u);
  EXPECT_LT(Recorded()[0].world[0].nx, 0.0f);
  EXPECT_EQ(actor->normalCacheTime, 1000u);
}

}  // namespace
}  // namespace vxe::testing
