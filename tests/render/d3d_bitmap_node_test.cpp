// The bitmaps of a world drawn through a Direct3D back end reach its texture
// cache through what the back end gives the world when it attaches it (the
// scene sits below the renderer): a new bitmap gets a node, a reload lets its
// texture go, a deletion takes the node away.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/world.h"
#include "tests/render/d3d_fixture.h"
#include "tests/support/bmp_writer.h"

namespace vxe {
namespace {

using testing::D3DFixture;

class D3DBitmapNodeTest : public D3DFixture {};

TEST_F(D3DBitmapNodeTest, WorldBitmapsJoinAndLeaveTheTextureCache) {
  ASSERT_EQ(Open(), 0);
  World* world = CreateWorld(nullptr, 0, display_);
  ASSERT_NE(world, nullptr);
  testing::ScratchFile file(
      testing::BuildBmp(testing::Bmp8(4, 4, [](int x, int y) { return x + 4 * y; })), ".bmp");

  BMInfoHandle first = vxeDefineBMInfo(world, "first", file.path(), nullptr);
  BMInfoHandle second = vxeDefineBMInfo(world, "second", file.path(), nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  auto* a = static_cast<BMInfo*>(*first);
  auto* b = static_cast<BMInfo*>(*second);
  ASSERT_NE(a->textureNode, nullptr);
  EXPECT_EQ(Order(), (std::vector<BMInfo*>{a, b})) << "new nodes go to the back";

  ASSERT_EQ(_vxeCreateBMInfoTexture(BackEnd(), a), 0);
  ASSERT_NE(a->textureNode->surface, nullptr);
  ASSERT_EQ(_vxeLoadBMInfoPixels(world, a), 0);
  EXPECT_EQ(a->textureNode->surface, nullptr) << "a reload lets the old texture go";
  EXPECT_EQ(a->textureNode->handle, 0u);

  EXPECT_EQ(vxeDeleteBMInfo(world, first), 0);
  EXPECT_EQ(Order(), (std::vector<BMInfo*>{b}));
  EXPECT_EQ(DestroyWorld(world), 0);
  EXPECT_EQ(Order(), std::vector<BMInfo*>{}) << "the world's bitmaps leave with it";
}

}  // namespace
}  // namespace vxe
