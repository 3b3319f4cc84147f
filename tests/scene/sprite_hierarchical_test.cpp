/*
 * Tests hierarchical sprites: definitions that take over a node array, per-instance node copies,
 * duplication, node sprite and track changes, refusal of malformed node trees, and teardown of
 * nested sprites. SetUp gives every test a one-face mesh, a 3D sprite instance of it and a
 * two-frame track, and most tests build the same three-node figure through DefineFigure.
 * DefineFigure frees the node array itself whenever the definition did not take it over. The tests
 * follow who holds what through the part's reference count and the world's item list counts.
 */
#include <gtest/gtest.h>

#include "engine/core/dictionary.h"
#include "engine/core/world.h"
#include "engine/scene/dag.h"
#include "engine/scene/hierarchical_sprite.h"
#include "engine/scene/sprite4d.h"
#include "platform/diagnostics.h"
#include "tests/scene/hierarchy_fixture.h"

namespace vxe {
namespace {

class HierarchicalSpriteTest : public testing::HierarchyWorldTest {
 protected:
  // part_ is the sprite the figure's arm carries, and its reference count is the gauge the tests
  // read. The last number of each walk_ frame is its sync key (1 and 2), which the queued-track
  // checks rely on.
  void SetUp() override {
    HierarchyWorldTest::SetUp();
    mesh_ = DefineMesh("mesh", 1);
    part_ = Create3DSprite(world_, mesh_, nullptr);
    walk_ = Track("walk", {{0, 0, 0, 1, 1}, {1, 0, 0, 1, 2}});
    ASSERT_NE(part_, nullptr);
    ASSERT_NE(walk_, nullptr);
  }

  // root -> (arm, leg); arm carries the mesh, the root and the leg nothing.
  HierarchicalSpriteDefinition* DefineFigure(const char* tag) {
    // Node 0 lists nodes 1 and 2 as children. Only the arm gets a sprite; the nullptr entries come
    // back as the null object, as the first test shows.
    Dag* dags = Nodes({"root", "arm", "leg"}, {nullptr, part_, nullptr}, {walk_, walk_, walk_},
                      {{1, 2}, {}, {}});
    HierarchicalSpriteDefinition* figure =
        DefineHierarchicalSprite(world_, tag, 3, dags, nullptr, nullptr, 1.0f);
    // The nodes stay with the caller if the definition is refused, or if the tag already existed,
    // in which case the returned default instance holds other nodes. Otherwise the definition owns
    // them and they must not be freed.
    if (figure == nullptr || figure->defaultInstance->dags != dags) FreeNodes(dags, 3);
    return figure;
  }

  Sprite3DDefinition* mesh_ = nullptr;
  Sprite3DInstance* part_ = nullptr;
  TrackInstance* walk_ = nullptr;
};

TEST_F(HierarchicalSpriteTest, DefinitionTakesTheNodesOverAndReferencesTheirSprites) {
  HierarchicalSpriteDefinition* figure = DefineFigure("figure");
  ASSERT_NE(figure, nullptr);
  // Defining an existing tag returns the first definition. DefineFigure then frees the second node
  // array, because the returned default holds different nodes.
  EXPECT_EQ(DefineFigure("figure"), figure);
  HierarchicalSpriteInstance* base = GetHierarchicalSpriteDefaultInstance(figure);
  EXPECT_EQ(GetHierarchicalSpriteDagCount(figure), 3);
  Dag* root = GetHierarchicalSpriteDag(base, 0);
  EXPECT_EQ(GetHierarchicalSpriteDag(base, 3), nullptr);
  EXPECT_EQ(GetDagSprite(root), &_vxeNullObject);
  // The default instance's arm is the only holder. The repeated definition, whose nodes were
  // freed, added no reference.
  EXPECT_EQ(Get3DSpriteRefCount(part_), 1);
  ASSERT_EQ(GetDagSubDagCount(root), 2);
  // Child pointers point into the default instance's node array, and each child's parent is set
  // from its list. The root keeps a null parent.
  EXPECT_EQ(GetDagSubDagList(root)[1], &base->dags[2]);
  EXPECT_EQ(base->dags[2].parent, root);
  EXPECT_EQ(root->parent, nullptr);
  // Untouched nodes start at scale 1 with a unit rotation.
  EXPECT_EQ(root->local.scale, 1.0f);
  EXPECT_EQ(root->local.rotation.w, 1.0f);

  platform::DiagnosticsCapture capture;
  // "mesh" is the Sprite3D tag defined in SetUp, so the hierarchical definition is refused with
  // its diagnostic line.
  EXPECT_EQ(DefineFigure("mesh"), nullptr);
  EXPECT_EQ(capture.Text(), "DefineHierarchicalSprite: Tag already exists for another data type\n");

  // Another node sprite kind is refused with its line, leaving nothing.
  capture.Clear();
  const Vector3 position{0, 0, 0};
  // A sphere volume is not a kind a node may carry. The refusal adds no dictionary entry, and the
  // caller still frees both the nodes and the sphere.
  auto* sphere = CreateSphereVolume(1.0f);
  Dag* dags = Nodes({"root"}, {sphere}, {walk_}, {{}});
  EXPECT_EQ(DefineHierarchicalSprite(world_, "bad", 1, dags, nullptr, nullptr, 1.0f), nullptr);
  EXPECT_EQ(capture.Text(), "DefineHierarchicalSprite: Invalid sprite type\n");
  EXPECT_EQ(FindEntryInDictionary(world_, "bad"), nullptr);
  FreeNodes(dags, 1);
  DeleteSphereVolume(sphere);
  (void)position;
}

TEST_F(HierarchicalSpriteTest, InstancesHaveTheirOwnNodesButShareTracksAndNames) {
  HierarchicalSpriteDefinition* figure = DefineFigure("figure");
  HierarchicalSpriteInstance* a = CreateHierarchicalSpriteInstance(world_, figure, nullptr);
  HierarchicalSpriteInstance* b = CreateHierarchicalSpriteInstance(world_, figure, nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Each instance gets its own node array, yet the names are the same pointers in both.
  EXPECT_NE(a->dags, b->dags);
  EXPECT_EQ(a->dags[1].name, b->dags[1].name);
  // The default instance, a and b each hold the part: three references.
  EXPECT_EQ(Get3DSpriteRefCount(part_), 3);
  EXPECT_EQ(GetDagSubDagList(&a->dags[0])[0], &a->dags[1]);
  EXPECT_EQ(a->dags[1].parent, &a->dags[0]);

  const float where[3] = {1, 2, 3};
  // The arguments are scale, heading, pitch, roll and a position. Only a's node changes; b's copy
  // stays at scale 1.
  ASSERT_EQ(SetDagLocalTransform(&a->dags[1], 2.0f, 64.0f, 0.0f, 0.0f, where), 0);
  EXPECT_EQ(b->dags[1].local.scale, 1.0f);
  float scale = 0, heading = 0, pitch = 0, roll = 0, position[3];
  // The scale is the return value. The heading goes through the stored rotation and back, so it is
  // checked only to within 1.
  EXPECT_EQ(GetDagLocalTransform(&a->dags[1], &scale, &heading, &pitch, &roll, position), 2.0f);
  EXPECT_NEAR(heading, 64.0f, 1.0f);
  EXPECT_EQ(position[2], 3.0f);

  EXPECT_EQ(GetDagTrack(&b->dags[1]), walk_);
  TrackInstance* run = Track("run", {{0, 0, 0, 1, 0}});
  ASSERT_EQ(SetDagTrack(&a->dags[1], run), 0);
  // A null track returns 0 but leaves the node's track as it was.
  ASSERT_EQ(SetDagTrack(&a->dags[1], nullptr), 0);  // ignored
  EXPECT_EQ(GetDagTrack(&a->dags[1]), run);
  EXPECT_EQ(GetDagTrack(&b->dags[1]), walk_);

  EXPECT_EQ(FindDagByName(a, "leg"), &a->dags[2]);
  EXPECT_EQ(FindDagByName(a, "tail"), nullptr);
  // part_ is a 3D sprite and has no nodes, so the name search finds nothing.
  EXPECT_EQ(FindDagByName(part_, "leg"), nullptr);
  // The search by track goes by the track's tag. b's nodes still play walk, so b has no "run"
  // node.
  EXPECT_EQ(FindDagByTrack(a, "run"), &a->dags[1]);
  EXPECT_EQ(FindDagByTrack(b, "run"), nullptr);

  // The definition cannot be deleted while a or b exists.
  EXPECT_EQ(DeleteHierarchicalSpriteDefinition(world_, figure), kErrDefinitionHasInstances);
  EXPECT_EQ(DeleteHierarchicalSpriteInstance(world_, a), 0);
  EXPECT_EQ(DeleteHierarchicalSpriteInstance(world_, b), 0);
  EXPECT_EQ(Get3DSpriteRefCount(part_), 1);
  // The last holder goes: the part, which nothing else references, goes too.
  const int32_t parts = GetItemListCount(world_, kSprite3DInstance);
  EXPECT_EQ(DeleteHierarchicalSpriteDefinition(world_, figure), 0);
  EXPECT_EQ(GetItemListCount(world_, kSprite3DInstance), parts - 1);
}

TEST_F(HierarchicalSpriteTest, DeletingADuplicateLeavesTheSourceIntact) {
  HierarchicalSpriteDefinition* figure = DefineFigure("figure");
  HierarchicalSpriteInstance* a = CreateHierarchicalSpriteInstance(world_, figure, nullptr);
  const float where[3] = {0, 0, 5};
  // A non-default pose on leg and the frozen flag give DuplicateSprite something to copy.
  SetDagLocalTransform(&a->dags[2], 3.0f, 0, 0, 0, where);
  SetHierarchicalSpriteFrozen(a, 1);
  HierarchicalSpriteInstance* copy = DuplicateSprite(world_, a, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->dags[2].local.scale, 3.0f);
  EXPECT_EQ(GetHierarchicalSpriteFrozen(copy), 1);
  // The copy's child lists point into its own nodes, not into a's.
  EXPECT_EQ(GetDagSubDagList(&copy->dags[0])[1], &copy->dags[2]);
  EXPECT_EQ(copy->dags[2].parent, &copy->dags[0]);
  EXPECT_EQ(DeleteHierarchicalSpriteInstance(world_, copy), 0);
  // a's child list is read after the copy is freed, to show the copy had lists of its own.
  ASSERT_EQ(GetDagSubDagCount(&a->dags[0]), 2);
  EXPECT_EQ(GetDagSubDagList(&a->dags[0])[1], &a->dags[2]);
  // The default instance stays in use while its definition exists.
  EXPECT_EQ(DeleteHierarchicalSpriteInstance(world_, GetHierarchicalSpriteDefaultInstance(figure)),
            kErrInstanceInUse);
}

TEST_F(HierarchicalSpriteTest, NodeSpritesAndQueuedTracks) {
  HierarchicalSpriteDefinition* figure = DefineFigure("figure");
  HierarchicalSpriteInstance* a = CreateHierarchicalSpriteInstance(world_, figure, nullptr);
  Dag* arm = &a->dags[1];
  // A null sprite puts the null object on the node and drops the node's reference. The part is
  // released, not deleted.
  ASSERT_EQ(SetDagSprite(arm, nullptr), 0);
  EXPECT_EQ(GetDagSprite(arm), &_vxeNullObject);
  EXPECT_EQ(Get3DSpriteRefCount(part_), 1);  // released, not deleted
  auto* sphere = CreateSphereVolume(1.0f);
  EXPECT_EQ(SetDagSprite(arm, sphere), kErrWrongSpriteType);
  DeleteSphereVolume(sphere);
  ASSERT_EQ(SetDagSprite(arm, part_), 0);
  // The arm holds the part again: default plus a gives two.
  EXPECT_EQ(Get3DSpriteRefCount(part_), 2);

  // No shared sync key: nothing queued.
  TrackInstance* lone = Track("lone", {{0, 0, 0, 1, 7}, {0, 0, 0, 1, 8}});
  // lone's keys 7 and 8 match none of walk's keys 1 and 2, so the call returns 0 and nothing is
  // queued.
  EXPECT_EQ(QueueDagTrack(arm, lone), 0);
  EXPECT_EQ(arm->queuedTrack, nullptr);
  EXPECT_EQ(QueueDagTrack(arm, nullptr), 0);
  TrackInstance* run = Track("run", {{0, 0, 0, 1, 2}, {0, 0, 0, 1, 1}});
  // run's keys 2 and 1 are shared with walk, so run is queued and the call returns a nonzero
  // value.
  const int32_t takeOver = QueueDagTrack(arm, run);
  EXPECT_NE(takeOver, 0);
  EXPECT_EQ(arm->queuedTrack, run);
}

TEST_F(HierarchicalSpriteTest, MalformedNodeTreesAreRefused) {
  struct Case {
    const char* name;
    std::vector<std::vector<int>> children;
  };
  // Each layout breaks the tree shape in a different way: the root listed as a child, one node
  // under two parents, a node listed twice, or a cycle between nodes the root never reaches.
  const std::vector<Case> cases = {
      {"the root as a child", {{1}, {0}, {}}},
      {"a node under two parents", {{1, 2}, {2}, {}}},
      {"a node twice in one list", {{1, 1}, {}, {}}},
      {"a cycle away from the root", {{}, {2}, {1}}},
  };
  for (const Case& c : cases) {
    // A fresh capture per case, so each case's diagnostic is checked on its own.
    platform::DiagnosticsCapture capture;
    Dag* dags =
        Nodes({"a", "b", "c"}, {nullptr, nullptr, nullptr}, {walk_, walk_, walk_}, c.children);
    EXPECT_EQ(DefineHierarchicalSprite(world_, "bad", 3, dags, nullptr, nullptr, 1.0f), nullptr)
        << c.name;
    EXPECT_EQ(capture.Text(), "DefineHierarchicalSprite: Invalid sub dag list\n") << c.name;
    FreeNodes(dags, 3);
  }
  // A child outside the array.
  Dag stray{};
  Dag* dags = Nodes({"a", "b"}, {nullptr, nullptr}, {walk_, walk_}, {{1}, {}});
  // This reaches into the fixture's record of the child lists of the latest Nodes call, and points
  // node 0's first child at a Dag outside the array.
  lists_.back()[0][0] = &stray;
  EXPECT_EQ(DefineHierarchicalSprite(world_, "bad", 2, dags, nullptr, nullptr, 1.0f), nullptr);
  FreeNodes(dags, 2);
  // A chain deeper than the limit.
  const int32_t deep = kMaxDagDepth + 2;
  std::vector<const char*> names(deep, nullptr);
  std::vector<void*> sprites(deep, nullptr);
  std::vector<TrackInstance*> tracks(deep, walk_);
  std::vector<std::vector<int>> chain(deep);
  for (int32_t i = 0; i + 1 < deep; ++i) chain[i] = {i + 1};
  dags = Nodes(names, sprites, tracks, chain);
  EXPECT_EQ(DefineHierarchicalSprite(world_, "deep", deep, dags, nullptr, nullptr, 1.0f), nullptr);
  FreeNodes(dags, deep);
  // None of the refused definitions left a record behind.
  EXPECT_EQ(GetItemListCount(world_, kHierarchicalSpriteDefinition), 0);
  EXPECT_EQ(GetItemListCount(world_, kHierarchicalSpriteInstance), 0);

  // Null entries (a child number beyond the array) stay null children in
  // their places; posing passes over them.
  dags = Nodes({"a", "b"}, {nullptr, nullptr}, {walk_, walk_}, {{-1, 1, -1}, {}});
  HierarchicalSpriteDefinition* ok =
      DefineHierarchicalSprite(world_, "ok", 2, dags, nullptr, nullptr, 1.0f);
  ASSERT_NE(ok, nullptr);
  // The definition keeps the list's length, and the null entries stay in their slots.
  ASSERT_EQ(GetDagSubDagCount(&dags[0]), 3);
  EXPECT_EQ(GetDagSubDagList(&dags[0])[0], nullptr);
  EXPECT_EQ(GetDagSubDagList(&dags[0])[1], &dags[1]);
  EXPECT_EQ(GetDagSubDagList(&dags[0])[2], nullptr);
  EXPECT_EQ(dags[1].parent, &dags[0]);
  HierarchicalSpriteInstance* copy = CreateHierarchicalSpriteInstance(world_, ok, nullptr);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(GetDagSubDagCount(&copy->dags[0]), 3);
  EXPECT_EQ(GetDagSubDagList(&copy->dags[0])[1], &copy->dags[1]);
  EXPECT_EQ(GetDagSubDagList(&copy->dags[0])[2], nullptr);
  // Posing from the copy's root goes through its three-entry list without stopping at the null
  // entries. The expected result for this tree is 3.
  EXPECT_EQ(_vxeHierarchicalSpriteProcessDags(&copy->dags[0], 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                              0.0f, 1.0f, 0, 0),
            3);
}

// A hierarchical sprite whose node carries a 4D sprite whose frames are 3D
// sprites, and a figure that carries another figure: the world's destruction
// must free every one of them once (the leak checker and the use-after-free
// checker watch).
TEST_F(HierarchicalSpriteTest, WorldDestructionFreesNestedSprites) {
  // Two instances of the same mesh become the two frames of the 4D sprite.
  Sprite3DInstance* frames3D[2] = {Create3DSprite(world_, mesh_, nullptr),
                                   Create3DSprite(world_, mesh_, nullptr)};
  void* frames[2] = {frames3D[0], frames3D[1]};
  Sprite4DDefinition* flip =
      Define4DSprite(world_, "flip", 2, 0, 100, 0, frames, nullptr, nullptr, 1.0f);
  ASSERT_NE(flip, nullptr);
  Sprite4DInstance* flipper = Create4DSprite(world_, flip, nullptr);
  Dag* dags = Nodes({"root", "hand"}, {nullptr, flipper}, {walk_, walk_}, {{1}, {}});
  HierarchicalSpriteDefinition* inner =
      DefineHierarchicalSprite(world_, "inner", 2, dags, nullptr, nullptr, 1.0f);
  ASSERT_NE(inner, nullptr);
  HierarchicalSpriteInstance* innerCopy = CreateHierarchicalSpriteInstance(world_, inner, nullptr);
  ASSERT_NE(innerCopy, nullptr);
  // The inner default instance and innerCopy each hold flipper: two references.
  EXPECT_EQ(Get4DSpriteRefCount(flipper), 2);

  // An outer figure carries the inner one; its own instance adds another use.
  Dag* outerDags = Nodes({"body", "rider"}, {part_, innerCopy}, {walk_, walk_}, {{1}, {}});
  HierarchicalSpriteDefinition* outer =
      DefineHierarchicalSprite(world_, "outer", 2, outerDags, nullptr, nullptr, 1.0f);
  ASSERT_NE(outer, nullptr);
  // outerDags became the outer default's nodes, and the rider's sprite is parented to the body
  // node.
  EXPECT_EQ(innerCopy->parent, &outerDags[0]);
  ASSERT_NE(CreateHierarchicalSpriteInstance(world_, outer, nullptr), nullptr);
  // innerCopy is held by the outer default instance and by the outer instance created next.
  EXPECT_EQ(GetObjectRefCount(innerCopy), 2);
  // TearDown destroys the world with all of this in place.
}

}  // namespace
}  // namespace vxe
