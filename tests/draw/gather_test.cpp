// Gathering region polygons into the clip buffers, and the buffers' growth.
#include "engine/draw/gather.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/types.h"
#include "tests/support/alloc_fault.h"
#include "tests/support/pipeline_fixture.h"

namespace vxe {
namespace {

// Each test works on the fixture's context_, whose clip buffers start with room for 32 vertices,
// as the growth test asserts before it gathers.
class Gather : public testing::PipelineTest {
 protected:
  // n vertices k = (k, 10 k, 100 k) and the polygon naming them in reverse.
  void MakePolygon(int32_t n) {
    // For n = 5 the vertices run from (0, 0, 0) to (4, 40, 400) and indices_ is 4, 3, 2, 1, 0, so
    // a gather must reverse the vertex order.
    vertices_.resize(n);
    indices_.resize(n);
    for (int32_t k = 0; k < n; ++k) {
      vertices_[k] = {static_cast<float>(k), 10.0f * k, 100.0f * k};
      indices_[k] = n - 1 - k;
    }
    polygon_ = {kIndexedPolygon, n, indices_.data(), vertices_.data(), {0, 0, 1}, 0};
  }
  // Slot k must hold vertex n - 1 - k; for n = 5, slot 0 holds (4, 40, 400) and slot 4 holds (0,
  // 0, 0).
  void ExpectGathered(int32_t n) const {
    for (int32_t k = 0; k < n; ++k) {
      const ClipVertex& v = context_->clipVertices[k];
      EXPECT_EQ(v.x, static_cast<float>(n - 1 - k)) << k;
      EXPECT_EQ(v.y, 10.0f * (n - 1 - k)) << k;
      EXPECT_EQ(v.z, 100.0f * (n - 1 - k)) << k;
    }
  }
  std::vector<Vector3> vertices_;
  std::vector<int32_t> indices_;
  IndexedPolygon polygon_{};
};

TEST_F(Gather, CornersFollowTheIndexList) {
  MakePolygon(5);
  // Setting edge to 9 beforehand shows that the plain gather leaves edge untouched, while the B
  // form below clears it to 0 in every slot.
  for (int32_t k = 0; k < 5; ++k) context_->clipVertices[k].edge = 9;
  ASSERT_EQ(_vxeGatherPolyVertices(context_, vertices_.data(), &polygon_), 1);
  ExpectGathered(5);
  EXPECT_EQ(context_->clipVertices[0].edge, 9);

  ASSERT_EQ(_vxeGatherPolyVerticesB(context_, vertices_.data(), &polygon_), 1);
  ExpectGathered(5);
  for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(context_->clipVertices[k].edge, 0);

  // UVs are read by corner position, not by vertex index: slot 3 gets uvs[6] and uvs[7] even
  // though it holds vertex 1.
  const float uvs[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  ASSERT_EQ(_vxeGatherPolyVerticesUV(context_, vertices_.data(), &polygon_, uvs), 1);
  ExpectGathered(5);
  EXPECT_EQ(context_->clipVertices[3].u, 6.0f);
  EXPECT_EQ(context_->clipVertices[3].v, 7.0f);

  // _vxeGatherPolyUV copies u and v from litVertices into clipVertices for the first count slots,
  // and it refuses a count above clipCapacity.
  context_->litVertices[1].u = 0.25f;
  context_->litVertices[1].v = 0.75f;
  ASSERT_EQ(_vxeGatherPolyUV(context_, 2), 1);
  EXPECT_EQ(context_->clipVertices[1].u, 0.25f);
  EXPECT_EQ(context_->clipVertices[1].v, 0.75f);
  EXPECT_EQ(_vxeGatherPolyUV(context_, context_->clipCapacity + 1), kErrGeneral);
}

TEST_F(Gather, LargePolygonGrowsTheBuffersKeepingTheNormals) {
  // The world walk puts vertex normals into litVertices before the entry
  // gathers; growing must not lose them.
  ASSERT_EQ(context_->clipCapacity, 32);
  // These normals are set before the buffers grow; they must still be in litVertices after the
  // 40-corner gather.
  for (int32_t k = 0; k < 32; ++k) context_->litVertices[k].nx = static_cast<float>(k);
  MakePolygon(40);
  ASSERT_EQ(_vxeGatherPolyVertices(context_, vertices_.data(), &polygon_), 1);
  // 72 is the 40 vertices asked for plus 32, which matches 59 = 27 + 32 further down.
  EXPECT_EQ(context_->clipCapacity, 72);
  ExpectGathered(40);
  for (int32_t k = 0; k < 32; ++k) EXPECT_EQ(context_->litVertices[k].nx, static_cast<float>(k));

  // Room for the six vertices clipping can add: 27 fits in 32, 27 + 6 does not.
  ASSERT_EQ(_vxeAllocClipBuffers(context_, 32), 1);
  // 26 + 6 = 32 still fits, so the capacity stays the same; 27 + 6 = 33 does not fit, so the
  // buffers grow.
  EXPECT_EQ(_vxeReserveClipVertices(context_, 26), 1);
  EXPECT_EQ(context_->clipCapacity, 32);
  EXPECT_EQ(_vxeReserveClipVertices(context_, 27), 1);
  EXPECT_EQ(context_->clipCapacity, 59);
  EXPECT_EQ(_vxeReserveClipVertices(context_, -1), kErrGeneral);
}

TEST_F(Gather, FailedGrowthLeavesNoBuffersAndTheNextCallRecovers) {
  if (!testing::AllocationFaultsAvailable()) GTEST_SKIP();
  MakePolygon(40);
  {
    // Two allocations succeed and the third fails; the gather then reports -3.
    testing::AllocationFaults faults(2);  // the third of the five arrays fails
    EXPECT_EQ(_vxeGatherPolyVertices(context_, vertices_.data(), &polygon_), -3);
  }
  // A failed growth frees every buffer and sets the capacity to zero, so the next gather allocates
  // from nothing.
  EXPECT_EQ(context_->clipCapacity, 0);
  EXPECT_EQ(context_->clipVertices, nullptr);
  ASSERT_EQ(_vxeGatherPolyVertices(context_, vertices_.data(), &polygon_), 1);
  ExpectGathered(40);
}

TEST_F(Gather, IndexCheckAgainstAVertexCount) {
  MakePolygon(4);
  // Indices 3, 2, 1, 0 are all below 4 but not all below 3. A negative index, or a null index
  // list, also fails the check.
  EXPECT_TRUE(_vxePolygonIndicesBelow(&polygon_, 4));
  EXPECT_FALSE(_vxePolygonIndicesBelow(&polygon_, 3));
  indices_[2] = -1;
  EXPECT_FALSE(_vxePolygonIndicesBelow(&polygon_, 4));
  polygon_.indices = nullptr;
  EXPECT_FALSE(_vxePolygonIndicesBelow(&polygon_, 4));
}

}  // namespace
}  // namespace vxe
