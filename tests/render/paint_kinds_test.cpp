// The 2D, 4D, composite and hierarchical painters.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/memory.h"
#include "engine/render/paint_sprites.h"
#include "engine/scene/bitmap_info.h"
#include "engine/scene/composite_sprite.h"
#include "engine/scene/dag.h"
#include "engine/scene/hierarchical_sprite.h"
#include "engine/scene/sprite2d.h"
#include "engine/scene/sprite3d.h"
#include "engine/scene/sprite4d.h"
#include "platform/diagnostics.h"
#include "tests/render/paint_fixture.h"
#include "tests/support/alloc_fault.h"

namespace vxe::testing {
namespace {

class PaintKindsTest : public PaintTest {
 protected:
  // A bitmap of the world's list (its handle is its slot).
  BMInfoHandle MakeBitmap(int32_t width, int32_t height) {
    // The bitmap's pixel buffer is left unfilled, because these tests check which bitmap was
    // chosen, not what it shows.
    auto* bitmap = _vxeNew<BMInfo>();
    bitmap->header.type = kBMInfo;
    bitmap->width = width;
    bitmap->height = height;
    bitmap->invWidth = 1.0f / static_cast<float>(width);
    bitmap->pixels = static_cast<uint8_t*>(_vxeMalloc(width * height));
    EXPECT_EQ(AddItemToList(world_, bitmap), 0);
    // The slot address can only be taken after AddItemToList, since listIndex is assigned by that
    // call.
    return &world_->itemLists[kBMInfo].slots[bitmap->header.listIndex];
  }
  Sprite3DInstance* Cube(uint32_t method, float h = 1.0f) {
    const uint32_t methods[6] = {method, method, method, method, method, method};
    CubeMesh mesh(h, methods);
    Sprite3DDefinition* def = mesh.Define(world_, nullptr);
    EXPECT_NE(def, nullptr);
    // Returning nullptr on failure lets the EXPECT above report it instead of crashing on the
    // dereference.
    return def != nullptr ? def->defaultInstance : nullptr;
  }
  int32_t Paint(ActorInstance* actor, void* sprite, int32_t lod = 0) {
    context_->currentSprite = sprite;
    context_->lodIndex = lod;
    // Each call makes a new region entry for the actor (freed in TearDown), set up as the world
    // walk would, without a display list.
    return _vxePaintActorSprite(world_, context_, EntryOf(actor));
  }
  std::vector<uint32_t> RecordedPens() const {
    std::vector<uint32_t> pens;
    for (const RecordedDraw& d : Recorded()) pens.push_back(d.info.pen);
    return pens;
  }
};

// ---------------------------------------------------------------------------
// 2D sprites.

class Paint2DTest : public PaintKindsTest {
 protected:
  // Pitch entries capped at -400, 32 and 512; the middle one has two heading
  // entries (caps 64 and 512); bitmaps_[k] is the k-th heading entry's.
  Sprite2DInstance* Picture(uint32_t method) {
    frames_.reserve(8);
    auto* pitches = static_cast<Sprite2DPitch*>(_vxeMalloc(3 * sizeof(Sprite2DPitch)));
    const float pitchCaps[3] = {-400, 32, 512};
    // Heading counts {1, 2, 1} give four bitmaps in order: bitmaps_[0] is pitch 0; [1] and [2] are
    // pitch 1's headings (caps 64 and 512); [3] is pitch 2.
    const int32_t headings[3] = {1, 2, 1};
    for (int p = 0; p < 3; ++p) {
      pitches[p].pitchCap = pitchCaps[p];
      pitches[p].headingCount = headings[p];
      pitches[p].headings =
          static_cast<Sprite2DHeading*>(_vxeMalloc(headings[p] * sizeof(Sprite2DHeading)));
      for (int h = 0; h < headings[p]; ++h) {
        pitches[p].headings[h].headingCap = h == 0 && headings[p] == 2 ? 64.0f : 512.0f;
        frames_.push_back(MakeBitmap(8, 4));
        bitmaps_.push_back(BMInfoOf(frames_.back()));
      }
    }
    // The definition copies the frame arrays (the reader keeps its own).
    for (int p = 0, k = 0; p < 3; ++p) {
      for (int h = 0; h < headings[p]; ++h, ++k) {
        pitches[p].headings[h].frames = &frames_[static_cast<size_t>(k)];
      }
    }
    RenderInfo info{};
    info.renderMethod = method;
    info.pen = 'S';
    Sprite2DDefinition* def = Define2DSprite(world_, nullptr, 1, 3, pitches, 1.0f, 2.0f, &info, 0,
                                             100, 0, nullptr, nullptr, 2.0f);
    EXPECT_NE(def, nullptr);
    return def->defaultInstance;
  }
  std::vector<BMInfo*> bitmaps_;
  std::vector<BMInfoHandle> frames_ = std::vector<BMInfoHandle>();
};

TEST_F(Paint2DTest, SizeNotAboveZeroIsRefused) {
  Sprite2DInstance* sprite = Picture(kRecordedAffine);
  // -0.0f compares equal to 0, so it is refused just like 0 and -1. Each size gets a fresh actor,
  // and nothing reaches the recorder.
  for (float size : {0.0f, -0.0f, -1.0f}) {
    ActorInstance* actor = AddActor(5, 0, 0);
    actor->size = size;
    EXPECT_EQ(Paint(actor, sprite), kErrPaintActorSize) << size;
  }
  EXPECT_TRUE(Recorded().empty());
}

TEST_F(Paint2DTest, VertexNormalBitAloneIsTransparent) {
  // Method 32 sets only the vertex-normal bit. The paint succeeds with 1 but draws nothing.
  Sprite2DInstance* sprite = Picture(32);
  EXPECT_EQ(Paint(AddActor(5, 0, 0), sprite), 1);
  EXPECT_TRUE(Recorded().empty());
}

TEST_F(Paint2DTest, AffineRectangleFacesTheEyeWithBitmapCorners) {
  Sprite2DInstance* sprite = Picture(kRecordedAffine);
  // The recorder returns the vertex count n, so 4 means a single quad was drawn.
  EXPECT_EQ(Paint(AddActor(5, 0, 0), sprite), 4);
  ASSERT_EQ(Recorded().size(), 1u);
  const RecordedDraw& d = Recorded()[0];
  // Seen level from straight ahead: the middle pitch entry and its first
  // heading entry (the actor's heading minus the view angle is 0).
  EXPECT_EQ(d.info.texture, bitmaps_[1]);
  // The rectangle is 2 wide and 4 high at x = 5. u runs from 0 to 7 and v from 0 to 3, the last
  // texel of the 8 x 4 bitmap. Because camera x = -y and depth is 5, world y = 1 gives -1 / 5 =
  // -0.2.
  const float corners[4][5] = {// world y, z, then u, v (bitmap 8 x 4) and camera x
                               {1, -2, 0, 0, -0.2f},
                               {1, 2, 0, 3, -0.2f},
                               {-1, 2, 7, 3, 0.2f},
                               {-1, -2, 7, 0, 0.2f}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(d.world[i].x, 5.0f, 1e-5f);
    EXPECT_NEAR(d.world[i].y, corners[i][0], 1e-5f);
    EXPECT_NEAR(d.world[i].z, corners[i][1], 1e-5f);
    EXPECT_FLOAT_EQ(d.world[i].u, corners[i][2]);
    EXPECT_FLOAT_EQ(d.world[i].v, corners[i][3]);
    EXPECT_NEAR(d.camera[i].x / d.camera[i].z, corners[i][4], 1e-5f);
  }
  // The face normal points along -x, back toward the eye at the origin.
  EXPECT_FLOAT_EQ(d.faceNormal[0], -1.0f);
  EXPECT_NEAR(d.faceNormal[1], 0.0f, 1e-6f);
  EXPECT_EQ(context_->polygonsDrawn, 1);
}

TEST_F(Paint2DTest, PictureFollowsTheViewerAndTheActorsHeading) {
  struct Case {
    const char* name;
    float eyeZ;
    float heading;
    size_t bitmap;
  };
  // The pitch picks the first entry whose cap is not below it: 0 takes cap 32, 448 takes cap 512,
  // and -448 falls under the -400 cap. The heading offset works the same way: 0 fits cap 64 and
  // gives bitmap 1, while 100 passes 64 and takes the second heading, bitmap 2.
  const Case cases[] = {
      {"level, facing", 0, 0, 1},
      {"level, turned", 0, 100, 2},
      {"from below (pitch 448 becomes -448)", -5, 0, 0},
      {"from above", 5, 0, 3},
  };
  Sprite2DInstance* sprite = Picture(kRecordedAffine);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorded().clear();
    EyeAt(0, 0, c.eyeZ);
    // Each case uses a new actor, so no cache from an earlier case is reused.
    ActorInstance* actor = AddActor(5, 0, 0);
    actor->location.heading = c.heading;
    ASSERT_GT(Paint(actor, sprite), 0);
    ASSERT_EQ(Recorded().size(), 1u);
    EXPECT_EQ(Recorded()[0].info.texture, bitmaps_[c.bitmap]);
  }
}

// ---------------------------------------------------------------------------
// Containers: a hollow box of half size 4 around (8, 0, 0) (flags bit 31)
// and a picture item standing across its -x wall at x = 4.

class PaintContainerTest : public Paint2DTest {
 protected:
  void SetUp() override {
    Paint2DTest::SetUp();
    const uint32_t methods[6] = {kRecordedFlat, kRecordedFlat, kRecordedFlat,
                                 kRecordedFlat, kRecordedFlat, kRecordedFlat};
    CubeMesh mesh(4.0f, methods);
    // A radius of 7 covers the box's corners, which lie 4 x sqrt(3), about 6.93, from its centre.
    // The walls stand at x = 4 and x = 12.
    Sprite3DDefinition* def = mesh.Define(world_, "box", 0, 7.0f);
    ASSERT_NE(def, nullptr);
    box_ = def->defaultInstance;
    box_->header.flags |= kObjectFlagBit31;
    boxActor_ = AddActor(8, 0, 0, 7.0f);
    picture_ = Picture(kRecordedFlat);
    pictureActor_ = AddActor(4, 0, 0, 1.0f);
    EyeAt(0, -8, 0);  // off to the side: the picture turns across the wall
  }
  Sprite3DInstance* box_ = nullptr;
  ActorInstance* boxActor_ = nullptr;
  Sprite2DInstance* picture_ = nullptr;
  ActorInstance* pictureActor_ = nullptr;
};

TEST_F(PaintContainerTest, ItemIsPaintedInEachCellItReachesClippedToIt) {
  SetDisplay({{boxActor_, box_}, {pictureActor_, picture_}});
  // Painting the container also paints the item after it in the display list. restPainted records
  // that one item was used up, and the cursor, current sprite and clip-plane stack are restored
  // afterwards.
  EXPECT_GT(PaintItem(0), 0);
  EXPECT_EQ(context_->restPainted, 1);
  EXPECT_EQ(context_->displayCursor, 0);
  EXPECT_EQ(context_->currentSprite, box_);
  EXPECT_EQ(context_->clipPlaneStack.top, nullptr);
  EXPECT_EQ(context_->clipPlaneStack.frameCount, 0u);
  // Outside cell of the -x wall, the wall, the -y wall, then the inside.
  ASSERT_EQ(Recorded().size(), 4u);
  const std::vector<void*> sprites = {picture_, box_, box_, picture_};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(Recorded()[i].sprite, sprites[i]) << i;
  // Pens are 'A' plus the face index: A is face 0 (the -x wall) and C is face 2 (the -y wall). The
  // eye at (0, -8, 0) sees both.
  EXPECT_EQ(Recorded()[1].info.pen, static_cast<uint32_t>('A'));
  EXPECT_EQ(Recorded()[2].info.pen, static_cast<uint32_t>('C'));
  const float eps = 1e-4f;
  bool cutOutside = false, cutInside = false;
  for (const ClipVertex& v : Recorded()[0].world) {
    EXPECT_LE(v.x, 4.0f + eps);
    cutOutside |= std::abs(v.x - 4.0f) < eps;
  }
  for (const ClipVertex& v : Recorded()[3].world) {
    EXPECT_GE(v.x, 4.0f - eps);
    cutInside |= std::abs(v.x - 4.0f) < eps;
  }
  // Both picture pieces must touch x = 4, which shows each was cut at the wall rather than merely
  // placed on one side.
  EXPECT_TRUE(cutOutside);
  EXPECT_TRUE(cutInside);
}

TEST_F(PaintContainerTest, ContainerLastInTheListWalksAsAMesh) {
  SetDisplay({{pictureActor_, picture_}, {boxActor_, box_}});
  EXPECT_GT(PaintItem(1), 0);
  // With nothing after it in the list, the box consumes no items and only its two visible faces
  // are drawn.
  EXPECT_EQ(context_->restPainted, 0);
  ASSERT_EQ(Recorded().size(), 2u);
  EXPECT_EQ(Recorded()[0].info.pen, static_cast<uint32_t>('A'));
  EXPECT_EQ(context_->clipPlaneStack.frameCount, 0u);
}

TEST_F(PaintContainerTest, FailingItemEndsTheWalkAndRestoresTheCursor) {
  SetDisplay({{boxActor_, box_}, {pictureActor_, picture_}});
  pictureActor_->size = 0.0f;
  // A size of 0 makes the picture's paint fail inside the box's walk, and that failure comes back
  // as the mesh-walk error. The cursor and the clip-plane stack are still unwound.
  EXPECT_EQ(PaintItem(0), kErrPaintMeshWalk);
  EXPECT_EQ(context_->displayCursor, 0);
  EXPECT_EQ(context_->clipPlaneStack.top, nullptr);
  EXPECT_EQ(context_->clipPlaneStack.frameCount, 0u);
}

// ---------------------------------------------------------------------------
// 4D sprites.

TEST_F(PaintKindsTest, FourDFramesPaintThroughTheirKindAndRestoreTheOffset) {
  Sprite3DInstance* cube = Cube(kRecordedFlat);
  cube->centreOffset[0] = 1e-8f;
  void* frames[2] = {&_vxeNullObject, cube};
  const float offset[3] = {1.0f, 0.0f, 0.0f};
  Sprite4DDefinition* def =
      Define4DSprite(world_, nullptr, 2, 0, 100, 0, frames, offset, nullptr, 2.0f);
  ASSERT_NE(def, nullptr);
  Sprite4DInstance* flip = def->defaultInstance;
  flip->nextChangeTime = 2000;
  ActorInstance* actor = AddActor(4, 2, -2);

  // Frame 0 is empty: nothing painted.
  EXPECT_EQ(Paint(actor, flip), 1);
  EXPECT_TRUE(Recorded().empty());
  EXPECT_EQ(context_->currentSprite, flip);

  // Frame 1, the cube, painted with the 4D offset added (x + 1).
  context_->worldTime = 2001;
  EXPECT_GT(Paint(actor, flip), 0);
  EXPECT_EQ(flip->currentFrame, 1);
  ASSERT_FALSE(Recorded().empty());
  // Cube vertex 0 is (-1, -1, -1), so its x is 4 - 1 + 1 (actor, vertex, offset) = 4.
  EXPECT_FLOAT_EQ(actor->vertexCache[0].x, 4.0f);
  EXPECT_EQ(cube->centreOffset[0], 1e-8f);
  EXPECT_EQ(context_->currentSprite, flip);

  // The frame change marked the cache: a marker does not survive the next
  // change even though the actor stands still.
  actor->vertexCache[0].x = 99.0f;
  EXPECT_GT(Paint(actor, flip), 0);
  EXPECT_EQ(actor->vertexCache[0].x, 99.0f);  // same frame: kept
  flip->frames[0] = cube;
  context_->worldTime = 2200;
  // Time 2200 moves past frame 1 of 2, so the animation wraps to frame 0, now also the cube. The
  // change forces the cache to be rebuilt, replacing the 99 marker.
  EXPECT_GT(Paint(actor, flip), 0);
  EXPECT_EQ(flip->currentFrame, 0);
  EXPECT_FLOAT_EQ(actor->vertexCache[0].x, 4.0f);
  // Frame 0 goes back to the null object, as it was defined.
  flip->frames[0] = &_vxeNullObject;
}

// ---------------------------------------------------------------------------
// Composite sprites.

TEST_F(PaintKindsTest, CompositePartsArePlacedAndPaintedNearestFirst) {
  // Two cube parts (pens from their faces) side by side at the same depth,
  // one further off the view axis, and an empty part.
  Sprite3DInstance* near = Cube(kRecordedFlat, 0.5f);
  Sprite3DInstance* far = Cube(kRecordedFlat, 0.5f);
  auto* parts = static_cast<CompositePart*>(_vxeMalloc(3 * sizeof(CompositePart)));
  parts[0].sprite = far;
  parts[1].sprite = nullptr;
  parts[2].sprite = near;
  std::vector<PartTransform> transforms(3);
  Sprite3DInstance* sprites[3] = {far, nullptr, near};
  for (int i = 0; i < 3; ++i) transforms[i] = {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}, 1.0f};
  // Both parts sit at depth 5. Since camera x = -y, the part at y = 3 is farther off the view axis
  // than the part at y = -1.
  transforms[0].position[1] = 3.0f;   // far part: 3 to the left
  transforms[2].position[1] = -1.0f;  // near part: 1 to the right
  CompositeSpriteDefinition* def = DefineCompositeSprite(world_, nullptr, 1, 3, transforms.data(),
                                                         0, 100, 0, parts, nullptr, nullptr, 4.0f);
  ASSERT_NE(def, nullptr);
  CompositeSpriteInstance* composite = def->defaultInstance;
  ActorInstance* actor = AddActor(5, 0, 0);
  EXPECT_GT(Paint(actor, composite), 0);
  // Only the cubes' vertices: the empty part has none.
  EXPECT_EQ(actor->vertexCacheCapacity, 16u);
  // Part vertices are packed in part order, so part 0 takes the first 8 and part 2 starts at
  // offset 8. Its vertex 0 lies at y = 0 - 1 - 0.5 = -1.5 (actor, part position, cube corner).
  EXPECT_EQ(composite->parts[2].vertices, actor->vertexCache + 8);
  EXPECT_FLOAT_EQ(composite->parts[2].vertices[0].y, -1.5f);
  // The nearer part's faces come first.
  ASSERT_FALSE(Recorded().empty());
  EXPECT_EQ(Recorded().front().sprite, sprites[2]);
  EXPECT_EQ(Recorded().back().sprite, sprites[0]);
  EXPECT_EQ(context_->currentSprite, composite);
}

TEST_F(PaintKindsTest, CompositeVertexListFailureLeavesTheCacheStale) {
  if (!AllocationFaultsAvailable()) GTEST_SKIP();
  Sprite3DInstance* cube = Cube(kRecordedFlat);
  auto* parts = static_cast<CompositePart*>(_vxeMalloc(sizeof(CompositePart)));
  parts[0].sprite = cube;
  PartTransform transform{{1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}, 1.0f};
  CompositeSpriteDefinition* def = DefineCompositeSprite(world_, nullptr, 1, 1, &transform, 0, 100,
                                                         0, parts, nullptr, nullptr, 2.0f);
  ASSERT_NE(def, nullptr);
  ActorInstance* actor = AddActor(5, 0, 0);
  {
    // The first allocation fails, so the world-space vertex list cannot be obtained.
    AllocationFaults faults(0);
    EXPECT_EQ(Paint(actor, def->defaultInstance), kErrPaintVertexList);
  }
  EXPECT_EQ(actor->vertexCacheCapacity, 0u);
  // The cache capacity stays 0 and the stamp keeps the 1e30 marker from AddActor, so the next
  // paint rebuilds the cache.
  EXPECT_EQ(actor->centreOffsetStamp[0], 1e30f);
}

// ---------------------------------------------------------------------------
// Hierarchical sprites.

class PaintHierarchyTest : public PaintKindsTest {
 protected:
  // A root carrying `rootSprite` with two children carrying `a` and `b`,
  // placed at the given offsets.
  HierarchicalSpriteInstance* Tree(void* rootSprite, void* a, const float* atA, void* b,
                                   const float* atB) {
    auto* dags = static_cast<Dag*>(_vxeMalloc(3 * sizeof(Dag)));
    Dag* children[2] = {&dags[1], &dags[2]};
    EXPECT_EQ(InitHierarchicalSpriteDag(&dags[0], "root", rootSprite, nullptr, 2, children), 0);
    EXPECT_EQ(InitHierarchicalSpriteDag(&dags[1], "a", a, nullptr, 0, nullptr), 0);
    EXPECT_EQ(InitHierarchicalSpriteDag(&dags[2], "b", b, nullptr, 0, nullptr), 0);
    HierarchicalSpriteDefinition* def =
        DefineHierarchicalSprite(world_, nullptr, 3, dags, nullptr, nullptr, 4.0f);
    EXPECT_NE(def, nullptr);
    HierarchicalSpriteInstance* tree = def->defaultInstance;
    const float zero[3] = {0, 0, 0};
    // Each node gets scale 1, no rotation, and the given offset. The root sits at the actor's
    // position.
    SetDagLocalTransform(&tree->dags[0], 1.0f, 0, 0, 0, zero);
    SetDagLocalTransform(&tree->dags[1], 1.0f, 0, 0, 0, atA);
    SetDagLocalTransform(&tree->dags[2], 1.0f, 0, 0, 0, atB);
    return tree;
  }
};

TEST_F(PaintHierarchyTest, NodesArePaintedNearestFirstAndEmptyNodesSkipped) {
  Sprite3DInstance* a = Cube(kRecordedFlat, 0.5f);
  Sprite3DInstance* b = Cube(kRecordedFlat, 0.5f);
  const float atA[3] = {2, 0, 0};   // farther
  const float atB[3] = {-2, 0, 0};  // nearer
  HierarchicalSpriteInstance* tree = Tree(&_vxeNullObject, a, atA, b, atB);
  ActorInstance* actor = AddActor(6, 0, 0);
  // The hierarchical painter returns 1 here, not a vertex count.
  EXPECT_EQ(Paint(actor, tree), 1);
  EXPECT_EQ(actor->vertexCacheCapacity, 16u);
  // The root carries the null object, so its sort keys stay 0 and it adds no vertices; the 16 come
  // from the two cubes.
  EXPECT_EQ(tree->dags[0].depthKey, 0.0f);
  EXPECT_EQ(tree->dags[0].distanceKey, 0.0f);
  EXPECT_FLOAT_EQ(tree->dags[2].worldPosition[0], 4.0f);
  // Node b is at 6 - 2 = 4. Its depth key of 3.5 equals that x less the cube's half size, 0.5.
  EXPECT_FLOAT_EQ(tree->dags[2].depthKey, 3.5f);
  ASSERT_FALSE(Recorded().empty());
  EXPECT_EQ(Recorded().front().sprite, b);
  EXPECT_EQ(Recorded().back().sprite, a);
  EXPECT_EQ(context_->currentSprite, tree);
  // The clip mask is left equal to the region's mask after the nodes are painted.
  EXPECT_EQ(context_->clipMask, context_->regionClipMask);
}

TEST_F(PaintHierarchyTest, VertexListFailureIsReportedAndLeavesTheCacheStale) {
  if (!AllocationFaultsAvailable()) GTEST_SKIP();
  Sprite3DInstance* a = Cube(kRecordedFlat, 0.5f);
  const float at[3] = {0, 0, 0};
  HierarchicalSpriteInstance* tree = Tree(&_vxeNullObject, a, at, &_vxeNullObject, at);
  ActorInstance* actor = AddActor(6, 0, 0);
  platform::DiagnosticsCapture capture;
  {
    AllocationFaults faults(0);
    EXPECT_EQ(Paint(actor, tree), kErrPaintVertexList);
  }
  // The failure is reported on the diagnostics stream as well as returned.
  EXPECT_EQ(capture.Text(),
            "_vxePaintHierarchicalSprite: Could not allocate world space vertex list\n");
  EXPECT_EQ(actor->vertexCacheCapacity, 0u);
  EXPECT_EQ(actor->centreOffsetStamp[0], 1e30f);
  // Nothing is drawn once the vertex list cannot be allocated.
  EXPECT_TRUE(Recorded().empty());
}

}  // namespace
}  // namespace vxe::testing
