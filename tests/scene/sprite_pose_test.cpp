// Nodes posed without drawing: the depth-ordered sort trees of composite
// parts and hierarchical-sprite nodes, the node list of nested sprites and
// the transforms of a hierarchical sprite.
#include "engine/scene/sprite_pose.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/composite_sprite.h"
#include "engine/scene/dag.h"
#include "engine/scene/orientation.h"
#include "tests/scene/hierarchy_fixture.h"

namespace vxe::testing {
namespace {

// The in-order walk of a sort tree, as indices into the node array.
template <typename Node>
std::vector<int> InOrder(Node* nodes, Node* root) {
  std::vector<int> out;
  // The lambda takes itself as an argument so it can recurse. It walks the before subtree, then
  // the node, then the after subtree.
  auto walk = [&](auto self, Node* p) -> void {
    if (p == nullptr) return;
    self(self, p->before);
    // The pointer difference from the array start gives the node's index.
    out.push_back(static_cast<int>(p - nodes));
    self(self, p->after);
  };
  walk(walk, root);
  return out;
}

TEST(SortTreeTest, CompositePartsOrderByDepthThenDistance) {
  CompositePart parts[4]{};
  const float keys[4][2] = {{2, 5}, {1, 9}, {2, 3}, {3, 0}};
  for (int i = 0; i < 4; ++i) {
    parts[i].depthKey = keys[i][0];
    parts[i].distanceKey = keys[i][1];
  }
  for (bool reverse : {false, true}) {
    // The parts are linked again before each build, so both builds start from the same chain.
    for (int i = 0; i < 4; ++i) parts[i].next = i < 3 ? &parts[i + 1] : nullptr;
    // The build returns 1 and leaves parts[0] as the root. Forward order is by depth key, then
    // distance key: depth 1 gives part 1, depth 2 gives part 2 (distance 3) before part 0
    // (distance 5), then depth 3 gives part 3.
    EXPECT_EQ(reverse ? _vxeBuildSortTreeReverse(parts) : _vxeBuildSortTree(parts), 1);
    EXPECT_EQ(InOrder(parts, parts),
              reverse ? (std::vector<int>{3, 0, 2, 1}) : (std::vector<int>{1, 2, 0, 3}));
  }
}

TEST(SortTreeTest, NodesOfEqualDepthFollowTheDistance) {
  Dag dags[3]{};
  const float keys[3][2] = {{1, 4}, {1, 2}, {1, 6}};
  for (int i = 0; i < 3; ++i) {
    dags[i].depthKey = keys[i][0];
    dags[i].distanceKey = keys[i][1];
  }
  for (bool reverse : {false, true}) {
    for (int i = 0; i < 3; ++i) dags[i].next = i < 2 ? &dags[i + 1] : nullptr;
    // All depths are 1, so distance alone orders the nodes: 2 (node 1), 4 (node 0), 6 (node 2).
    // Reverse gives 2, 0, 1.
    EXPECT_EQ(reverse ? _vxeSortDagTreeReverse(dags) : _vxeSortDagTree(dags), 1);
    EXPECT_EQ(InOrder(dags, dags),
              reverse ? (std::vector<int>{2, 0, 1}) : (std::vector<int>{1, 0, 2}));
  }
}

class SpritePoseTest : public HierarchyWorldTest {
 protected:
  // A root carrying `rootSprite` with two children carrying `a` and `b`,
  // placed at the given offsets.
  HierarchicalSpriteInstance* Tree(const char* tag, void* rootSprite, void* a, const float* atA,
                                   void* b, const float* atB) {
    Dag* dags = Nodes({"root", "a", "b"}, {rootSprite, a, b}, {nullptr, nullptr, nullptr},
                      {{1, 2}, {}, {}});
    HierarchicalSpriteDefinition* def =
        DefineHierarchicalSprite(world_, tag, 3, dags, nullptr, nullptr, 4.0f);
    EXPECT_NE(def, nullptr);
    if (def == nullptr) return nullptr;
    HierarchicalSpriteInstance* tree = def->defaultInstance;
    const float zero[3] = {0, 0, 0};
    // The poses are set on the default instance, which the tests use as the tree.
    SetDagLocalTransform(&tree->dags[0], 1.0f, 0, 0, 0, zero);
    SetDagLocalTransform(&tree->dags[1], 1.0f, 0, 0, 0, atA);
    SetDagLocalTransform(&tree->dags[2], 1.0f, 0, 0, 0, atB);
    return tree;
  }
  Sprite3DInstance* Mesh(const char* tag) {
    Sprite3DDefinition* def = DefineMesh(tag, 2);
    EXPECT_NE(def, nullptr);
    return def != nullptr ? def->defaultInstance : nullptr;
  }
  // An actor record at (x, 0, 0) with size 1, as the transforms read it.
  static ActorInstance ActorAt(float x) {
    ActorInstance actor{};
    actor.location = Location{x, 0, 0, 0, 0, 0, -1};
    actor.size = 1.0f;
    return actor;
  }
};

TEST_F(SpritePoseTest, NestedNodesFollowTheirCarrierInTheList) {
  Sprite3DInstance* a = Mesh("mesh");
  const float at[3] = {1, 0, 0};
  HierarchicalSpriteInstance* inner = Tree("inner", &_vxeNullObject, a, at, &_vxeNullObject, at);
  HierarchicalSpriteInstance* outer = Tree("outer", inner, a, at, &_vxeNullObject, at);
  ASSERT_NE(inner, nullptr);
  ASSERT_NE(outer, nullptr);
  ActorInstance actor = ActorAt(6);
  _vxeComputeOrientation(&actor, 1.0f, &actor.location);
  // The nodes are updated at time 1000, the same time then passed to the matrix pass.
  _vxeHierarchicalSpriteUpdateDags(outer, 1000);
  uint32_t vertices = 0, nodes = 0;
  Dag* first = _vxeComputeDagMatrices(&actor, outer, &vertices, &nodes, nullptr, 1000);
  // Two nodes carry the mesh, outer's a and inner's a, each with the fixture's vertex count.
  EXPECT_EQ(vertices, 2u * MeshParts::kVertices);
  // Three outer nodes plus three inner nodes.
  EXPECT_EQ(nodes, 6u);
  std::vector<Dag*> list;
  // The walk is capped at 10 so a looping list cannot hang the test.
  for (Dag* d = first; d != nullptr && list.size() < 10; d = d->next) list.push_back(d);
  // The carried figure's nodes come right after outer's root, which carries it, and before outer's
  // own children.
  const std::vector<Dag*> expected = {&outer->dags[0], &inner->dags[0], &inner->dags[1],
                                      &inner->dags[2], &outer->dags[1], &outer->dags[2]};
  EXPECT_EQ(list, expected);
}

TEST_F(SpritePoseTest, UpdateTransformsLeavesTheVertexListAlone) {
  Sprite3DInstance* a = Mesh("mesh");
  const float at[3] = {0, 1, 0};
  HierarchicalSpriteInstance* tree = Tree("tree", &_vxeNullObject, a, at, &_vxeNullObject, at);
  ASSERT_NE(tree, nullptr);
  ActorInstance actor = ActorAt(6);
  world_->worldTime = 500;
  // The actor is at x 6 and node a is offset by (0, 1, 0), so a's world position is (6, 1) in x
  // and y.
  EXPECT_EQ(UpdateHierarchicalSpriteTransforms(tree, world_, &actor), 0);
  EXPECT_EQ(actor.vertexCache, nullptr);
  EXPECT_FLOAT_EQ(tree->dags[1].worldPosition[0], 6.0f);
  EXPECT_FLOAT_EQ(tree->dags[1].worldPosition[1], 1.0f);
  // The inverse brings the node's world position back to its object origin.
  float p[3];
  // Only the first two columns are applied to world x 6 and y 1. The check takes the node's world
  // z to be 0.
  for (int r = 0; r < 3; ++r)
    p[r] = tree->dags[1].inverseMatrix[r] * 6.0f + tree->dags[1].inverseMatrix[3 + r] * 1.0f +
           tree->dags[1].inverseTranslation[r];
  for (float v : p) EXPECT_NEAR(v, 0.0f, 1e-5f);
}

}  // namespace
}  // namespace vxe::testing
