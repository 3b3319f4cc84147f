// Fragment 2D, composite and hierarchical sprite definitions: what they
// build, and the bodies they refuse without leaving anything behind.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/dictionary.h"
#include "engine/core/math_tables.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/scene/archive.h"
#include "engine/scene/bitmap_info.h"
#include "engine/scene/composite_sprite.h"
#include "engine/scene/hierarchical_sprite.h"
#include "engine/scene/sprite2d.h"
#include "engine/scene/track.h"
#include "engine/scene/volume.h"
#include "engine/worldfile/fragment.h"
#include "tests/support/archive_writer.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/fragment_writer.h"

namespace vxe::testing {
namespace {

// Fixture that gives each Load a new world and a new archive, so one test can load several
// fragment files in turn; TearDown releases whatever the last Load left open.
class FragmentSpriteDefs : public ::testing::Test {
 protected:
  // A test that never reached Load still calls DestroyWorld, with a null world, and skips the
  // archive close.
  void TearDown() override {
    DestroyWorld(world_);
    if (archive_ != nullptr) CloseArchive(archive_);
  }
  // Builds an archive holding the 8x8 bitmap a.bmp and the writer's bytes as w.frg, writes it to a
  // scratch file, opens it and loads w.frg into the new world. The result is the loader's, 0 when
  // the file was accepted. The old archive is closed before file_ is replaced.
  int32_t Load(const FragmentWriter& writer) {
    DestroyWorld(world_);
    world_ = CreateWorld(nullptr, 0, nullptr);
    if (archive_ != nullptr) CloseArchive(archive_);
    // Pixel values are x XOR y; for example, pixel (3, 5) holds 6.
    const Bytes bmp =
        BuildBmp(Bmp8(8, 8, [](int x, int y) { return static_cast<uint8_t>(x ^ y); }));
    file_ = std::make_unique<ScratchFile>(BuildArchive({{"a.bmp", bmp}, {"w.frg", writer.Bytes()}}),
                                          ".vxe");
    archive_ = OpenArchive(file_->path(), 20);
    return LoadFragmentWorld("w.frg", world_, archive_);
  }
  // Looks the tag up in the world's dictionary and casts the entry to T. The refusal test expects
  // null for a tag whose fragment was not kept.
  template <typename T>
  T* Find(const char* tag) {
    return static_cast<T*>(FindEntryInDictionary(world_, tag));
  }

  World* world_ = nullptr;
  ResourceArchive* archive_ = nullptr;
  // Holds the scratch file that archive_ was opened on, until the next Load or the end of the
  // fixture.
  std::unique_ptr<ScratchFile> file_;
};

// Adds a bitmap fragment named "bmp" whose file name a.bmp is written as six bytes, the
// terminating zero included, to match the length word before it. Returns the fragment's number.
int32_t AddBitmap(FragmentWriter& w) {
  return w.Add(kFragBitmap,
               FragmentBody().I32(w.Name("bmp")).U16(6).Scrambled(std::string("a.bmp\0", 6)));
}

// A one-face 3D sprite "tri" and its instance "tri1"; the instance's number.
int32_t AddTriangle(FragmentWriter& w) {
  const int32_t definition = w.Add(kFragSprite3DDef, FragmentBody()
                                                         .I32(w.Name("tri"))
                                                         .Words({0, 3, 1, 0})
                                                         .Floats({0, 0, 0, 1, 0, 0, 0, 1, 0})
                                                         .Words({3, 0, 0, 0, 1, 2})
                                                         .PlainRenderInfo(1));
  // The instance names its definition by fragment number; the caller gets the instance's number.
  return w.Add(kFragSprite3D, FragmentBody().I32(w.Name("tri1")).I32(definition));
}

// 2D sprite "flat": `frames` frames, one pitch (cap 128) of two headings
// (caps 0 and 256), every frame the bitmap of fragment `bitmap`.
FragmentBody Flat(FragmentWriter& w, int32_t bitmap, uint32_t flags, uint32_t frames,
                  uint32_t headingCount = 2) {
  // Body layout: name, flags, frame count, one pitch, width 4 and height 6, then a zero word. Then
  // come the optional fields in flag-bit order: bit 1 a centre offset of three floats, bit 2 a
  // bounding radius, bit 4 a current frame and bit 8 a frame time.
  FragmentBody body;
  body.I32(w.Name("flat")).U32(flags).U32(frames).U32(1).Floats({4, 6}).I32(0);
  if (flags & 1) body.Floats({1, 2, 3});
  if (flags & 2) body.F32(9);
  if (flags & 4) body.U32(1);
  if (flags & 8) body.U32(40);
  // The loop below always writes two headings, so a headingCount of 3 announces one heading more
  // than the body holds.
  body.U32(128).U32(headingCount);
  for (uint32_t h = 0; h < 2; ++h) {
    body.U32(h * 256);
    for (uint32_t f = 0; f < frames; ++f) body.I32(bitmap);
  }
  return body;
}

TEST_F(FragmentSpriteDefs, TwoDSpriteDefinitionAndInstance) {
  FragmentWriter w;
  const int32_t bitmap = AddBitmap(w);
  // Centre offset, radius, current frame 1, frame time 40, skip frames.
  const int32_t definition = w.Add(kFragSprite2DDef, Flat(w, bitmap, 0x4F, 2).PlainRenderInfo(7));
  w.Add(kFragSprite2D, FragmentBody().I32(w.Name("flat1")).I32(definition));
  ASSERT_EQ(Load(w), 0);

  auto* flat = Find<Sprite2DDefinition>("flat");
  ASSERT_EQ(ObjectTypeOf(flat), kSprite2DDefinition);
  EXPECT_EQ(flat->frameCount, 2);
  ASSERT_EQ(flat->pitchCount, 1);
  EXPECT_EQ(flat->pitches[0].pitchCap, 128.0f);
  ASSERT_EQ(flat->pitches[0].headingCount, 2);
  EXPECT_EQ(flat->pitches[0].headings[1].headingCap, 256.0f);
  // The frame lists are the definition's own copies of the handles.
  const BMInfoHandle* frames = flat->pitches[0].headings[1].frames;
  ASSERT_NE(frames, nullptr);
  // The second frame of heading 2 resolves to a BMInfo object.
  EXPECT_EQ(ObjectTypeOf(BMInfoOf(frames[1])), kBMInfo);
  EXPECT_EQ(flat->width, 4.0f);
  EXPECT_EQ(flat->height, 6.0f);
  EXPECT_EQ(flat->boundingRadius, 9.0f);
  const Sprite2DInstance* initial = flat->defaultInstance;
  EXPECT_EQ(initial->currentFrame, 1);
  EXPECT_EQ(initial->frameTime, 40);
  EXPECT_EQ(initial->skipFrames, 1);
  EXPECT_EQ(initial->centreOffset[2], 3.0f);
  EXPECT_EQ(initial->renderInfo.renderMethod, 7u);
  // No collision volume was given, so the shared null object stands in.
  EXPECT_EQ(initial->collisionVolume, &_vxeNullObject);
  auto* flat1 = Find<Sprite2DInstance>("flat1");
  ASSERT_EQ(ObjectTypeOf(flat1), kSprite2DInstance);
  EXPECT_EQ(flat1->definition, flat);
}

TEST_F(FragmentSpriteDefs, CompositeSpriteDefinitionAndInstance) {
  FragmentWriter w;
  const int32_t tri = AddTriangle(w);
  const int32_t sphere = w.Add(kFragSphereVolume, FragmentBody().U32(0).F32(2.0f));
  // Two frames of two parts, frame by frame: the triangle and no sprite.
  FragmentBody body;
  // Name, flags 0x48, two frames, two parts, the sphere fragment, then the frame time 25 (read
  // because bit 8 is set; 0x40 gives skipFrames 1). After that come one sprite fragment per part:
  // tri, then 0.
  body.I32(w.Name("combo")).U32(0x48).U32(2).U32(2).I32(sphere).U32(25).I32(tri).I32(0);
  // frames × parts = 4 transforms, each an identity 3x3, a position (i, 0, 0) and a scale of 1.
  // Index 3 is frame 2, part 2, with position x of 3.
  for (int i = 0; i < 4; ++i) {
    body.Floats({1, 0, 0, 0, 1, 0, 0, 0, 1}).Floats({static_cast<float>(i), 0, 0}).F32(1);
  }
  const int32_t definition = w.Add(kFragCompositeSpriteDef, body);
  w.Add(kFragCompositeSprite, FragmentBody().I32(w.Name("combo1")).I32(definition));
  ASSERT_EQ(Load(w), 0);

  auto* combo = Find<CompositeSpriteDefinition>("combo");
  ASSERT_EQ(ObjectTypeOf(combo), kCompositeSpriteDefinition);
  EXPECT_EQ(combo->frameCount, 2);
  EXPECT_EQ(combo->partCount, 2);
  EXPECT_EQ(combo->transforms[3].position[0], 3.0f);  // frame 2, part 2
  EXPECT_EQ(combo->boundingRadius, 1.0f);
  const CompositeSpriteInstance* initial = combo->defaultInstance;
  EXPECT_EQ(initial->frameTime, 25);
  EXPECT_EQ(initial->skipFrames, 1);
  EXPECT_EQ(initial->parts[0].sprite, Find<void>("tri1"));
  // Part fragment 0 becomes the shared null object rather than a null pointer.
  EXPECT_EQ(initial->parts[1].sprite, &_vxeNullObject);
  ASSERT_EQ(ObjectTypeOf(initial->collisionVolume), kSphereVolume);
  EXPECT_EQ(ObjectTypeOf(Find<void>("combo1")), kCompositeSpriteInstance);
}

// Track "walk" (one frame) and its instance; the instance's number.
int32_t AddTrack(FragmentWriter& w) {
  const int32_t definition =
      w.Add(kFragTrackDef,
            FragmentBody().I32(w.Name("walk")).U32(0).U32(1).Floats({1, 0, 0, 0, 1, 0, 0, 0}));
  // Instance "walk1" of the one-frame track, followed by two zero words.
  return w.Add(kFragTrack, FragmentBody().I32(w.Name("walk1")).I32(definition).U32(0).U32(0));
}

// One DAG record: name, the unread word, track, sprite, sub-DAG indices.
void Dag(FragmentWriter& w, FragmentBody& body, const char* name, int32_t track, int32_t sprite,
         std::initializer_list<uint32_t> children) {
  // Child numbers are zero-based node indices within the same definition. For example, {2, 1}
  // makes subDags[0] point to dags[2].
  body.I32(w.Name(name)).U32(0).I32(track).I32(sprite).U32(static_cast<uint32_t>(children.size()));
  for (uint32_t child : children) body.U32(child);
}

TEST_F(FragmentSpriteDefs, HierarchicalSpriteDefinitionAndInstance) {
  FragmentWriter w;
  const int32_t tri = AddTriangle(w);
  const int32_t track = AddTrack(w);
  FragmentBody body;
  // Name, flags 2, three nodes, no collision volume, then the bounding radius 5. The radius is
  // present because bit 2 is set; the refusal bodies below use flags 0 and write no float.
  body.I32(w.Name("body")).U32(2).U32(3).I32(0).F32(5);
  // The root lists its children as 2 then 1, and subDags keeps that order.
  Dag(w, body, "root", track, 0, {2, 1});
  Dag(w, body, "arm", track, tri, {});
  // A zero track stays a null pointer (dags[2].track), while a zero sprite becomes the null object
  // (dags[0].sprite).
  Dag(w, body, "leg", 0, 0, {});
  const int32_t definition = w.Add(kFragHierarchicalSpriteDef, body);
  w.Add(kFragHierarchicalSprite, FragmentBody().I32(w.Name("body1")).I32(definition));
  ASSERT_EQ(Load(w), 0);

  auto* hs = Find<HierarchicalSpriteDefinition>("body");
  ASSERT_EQ(ObjectTypeOf(hs), kHierarchicalSpriteDefinition);
  EXPECT_EQ(hs->boundingRadius, 5.0f);
  const HierarchicalSpriteInstance* initial = hs->defaultInstance;
  ASSERT_EQ(initial->dagCount, 3);
  const ::vxe::Dag* dags = initial->dags;
  EXPECT_STREQ(dags[0].name, "root");
  EXPECT_EQ(dags[0].track, Find<void>("walk1"));
  EXPECT_EQ(dags[0].sprite, &_vxeNullObject);
  ASSERT_EQ(dags[0].subDagCount, 2);
  EXPECT_EQ(dags[0].subDags[0], &dags[2]);
  EXPECT_EQ(dags[0].subDags[1], &dags[1]);
  EXPECT_EQ(dags[1].sprite, Find<void>("tri1"));
  EXPECT_EQ(dags[2].track, nullptr);
  // Each sub-DAG's parent points back into the same dags array.
  EXPECT_EQ(dags[2].parent, &dags[0]);
  EXPECT_EQ(initial->collisionVolume, &_vxeNullObject);
  EXPECT_EQ(ObjectTypeOf(Find<void>("body1")), kHierarchicalSpriteInstance);
}

// Each bad body must fail with kErrGeneral and leave its tag unregistered.
TEST_F(FragmentSpriteDefs, BadBodiesAreRefusedWithNothingLeft) {
  struct Case {
    const char* what;
    const char* tag;
    std::function<void(FragmentWriter&)> build;
  };
  // Flags 4 make a current-frame word follow the collision-volume word. Parts refer to tri unless
  // `part` is given. The definition needs frames × parts 13-float transforms, of which
  // `transforms` are written.
  auto composite = [](FragmentWriter& w, uint32_t frames, uint32_t parts, uint32_t current,
                      int32_t part, uint32_t transforms) {
    const int32_t tri = AddTriangle(w);
    FragmentBody body;
    body.I32(w.Name("combo")).U32(4).U32(frames).U32(parts).I32(0).U32(current);
    for (uint32_t i = 0; i < parts; ++i) body.I32(part != 0 ? part : tri);
    for (uint32_t i = 0; i < transforms; ++i) body.Floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1});
    w.Add(kFragCompositeSpriteDef, body);
  };
  // Nodes with the given sub-DAG indices; `extra` nodes announced that never come.
  auto hierarchy = [](std::vector<std::vector<uint32_t>> children, int32_t sprite = 0,
                      uint32_t extra = 0) {
    // Each node has a zero name, an unread word, no track, `sprite` and its child list. `extra`
    // raises the announced count without writing nodes, and flags 0 mean no radius follows.
    return [children, sprite, extra](FragmentWriter& w) {
      FragmentBody body;
      body.I32(w.Name("body")).U32(0).U32(static_cast<uint32_t>(children.size()) + extra).I32(0);
      for (const auto& list : children) {
        body.I32(0).U32(0).I32(0).I32(sprite).U32(static_cast<uint32_t>(list.size()));
        for (uint32_t child : list) body.U32(child);
      }
      w.Add(kFragHierarchicalSpriteDef, body);
    };
  };
  // In the wrapping case, 0x10000 × 0x10000 = 2^32, which is 0 in 32 bits, so one written
  // transform would look like enough unless the product's overflow is caught.
  const Case cases[] = {
      {"2D: no frames", "flat",
       [](FragmentWriter& w) {
         w.Add(kFragSprite2DDef, Flat(w, AddBitmap(w), 0, 0).PlainRenderInfo(1));
       }},
      {"2D: current frame past the frames", "flat",
       [](FragmentWriter& w) {
         // Flags 4 write current frame 1, but the only frame is index 0.
         w.Add(kFragSprite2DDef, Flat(w, AddBitmap(w), 4, 1).PlainRenderInfo(1));
       }},
      {"2D: more headings than the body holds", "flat",
       [](FragmentWriter& w) {
         // Three headings are announced, but the loop in Flat writes two.
         w.Add(kFragSprite2DDef, Flat(w, AddBitmap(w), 0, 1, 3).PlainRenderInfo(1));
       }},
      {"2D: a frame that is no bitmap", "flat",
       [](FragmentWriter& w) {
         // The frame reference points at the 3D sprite instance, not at a bitmap fragment.
         w.Add(kFragSprite2DDef, Flat(w, AddTriangle(w), 0, 1).PlainRenderInfo(1));
       }},
      {"2D: per-vertex coordinates", "flat",
       [](FragmentWriter& w) {
         w.Add(kFragSprite2DDef,
               Flat(w, AddBitmap(w), 0, 1).U32(1).U32(0x20).U32(1).Floats({0, 0}));
       }},
      {"2D: no render info", "flat",
       [](FragmentWriter& w) { w.Add(kFragSprite2DDef, Flat(w, AddBitmap(w), 0, 1)); }},
      {"composite: no parts", "combo", [&](FragmentWriter& w) { composite(w, 1, 0, 0, 0, 0); }},
      {"composite: current frame past the frames", "combo",
       [&](FragmentWriter& w) { composite(w, 2, 1, 2, 0, 2); }},
      {"composite: transforms missing", "combo",
       [&](FragmentWriter& w) { composite(w, 2, 2, 0, 0, 3); }},
      {"composite: counts whose product wraps", "combo",
       [&](FragmentWriter& w) { composite(w, 0x10000, 0x10000, 0, 0, 1); }},
      {"composite: a part that is a definition", "combo",
       [&](FragmentWriter& w) { composite(w, 1, 1, 0, w.Name("tri"), 1); }},
      {"hierarchy: no nodes", "body", hierarchy({})},
      {"hierarchy: child beyond the nodes", "body", hierarchy({{1}, {2}})},
      {"hierarchy: the root as a child", "body", hierarchy({{1}, {0}})},
      {"hierarchy: a node under two parents", "body", hierarchy({{1, 2}, {2}, {}})},
      {"hierarchy: a node under itself", "body", hierarchy({{}, {1}})},
      {"hierarchy: a cycle below the root", "body", hierarchy({{}, {2}, {1}})},
      {"hierarchy: a sprite named but missing", "body", hierarchy({{}}, -999)},
      {"hierarchy: more nodes than the body holds", "body", hierarchy({{}, {}}, 0, 1)},
      {"hierarchy: the body ends before the last node's sub-DAG count", "body",
       [](FragmentWriter& w) {
         // Announces two nodes. The first has one child, node 1; the second stops after its
         // sprite, before its sub-DAG count.
         FragmentBody body;
         body.I32(w.Name("body")).U32(0).U32(2).I32(0);
         body.I32(0).U32(0).I32(0).I32(0).U32(1).U32(1);
         body.I32(0).U32(0).I32(0).I32(0);
         w.Add(kFragHierarchicalSpriteDef, body);
       }},
  };
  // Every case gets a new writer and a new world, so no fragment from an earlier case can satisfy
  // a later lookup.
  for (const Case& c : cases) {
    FragmentWriter w;
    c.build(w);
    EXPECT_EQ(Load(w), kErrGeneral) << c.what;
    EXPECT_EQ(Find<void>(c.tag), nullptr) << c.what;
  }
}

}  // namespace
}  // namespace vxe::testing
