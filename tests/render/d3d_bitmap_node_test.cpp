// The bitmaps of a world drawn through a Direct3D back end reach its texture
// cache through what the back end gives the world when it attaches it, and
// the bitmap when it gives it a node (the scene sits below the renderer): a
// new bitmap gets a node, a reload lets its texture go, a deletion takes the
// node away, whether the world is still attached or not. A world is attached
// to one display at a time, and a destroyed world is in no back end.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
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

// A bitmap's node lives as long as the bitmap or its back end, whatever the
// world's attachment: every order of detach, re-attach, reload (with the
// world or without one), delete, world destruction, display close and
// re-open leaves the list holding exactly the live bitmap's node, and an
// attached world's texture shows the file as it is now, in the display's
// format.
enum class Step {
  kDetach,
  kAttach,
  kReload,
  kReloadWithoutWorld,
  kDelete,
  kDestroy,
  kClose,
  kReopen,
  kReopenAtTheOtherDepth
};

const char* StepName(Step step) {
  switch (step) {
    case Step::kDetach: return "detach";
    case Step::kAttach: return "attach";
    case Step::kReload: return "reload";
    case Step::kReloadWithoutWorld: return "reload-without-world";
    case Step::kDelete: return "delete";
    case Step::kDestroy: return "destroy";
    case Step::kClose: return "close";
    case Step::kReopen: return "reopen";
    case Step::kReopenAtTheOtherDepth: return "reopen-at-the-other-depth";
  }
  return "?";
}

// What is alive and attached between the steps.
struct NodeState {
  bool world = true, bitmap = true, attached = true, display = true;
};

// Whether the step means something in the state (attach while attached or a
// delete after the world's destruction does not); moves the state on.
bool Advance(NodeState& s, Step step) {
  switch (step) {
    case Step::kDetach:
      if (!s.attached) return false;
      s.attached = false;
      return true;
    case Step::kAttach:
      if (!s.world || s.attached || !s.display) return false;
      s.attached = true;
      return true;
    case Step::kReload:
    case Step::kReloadWithoutWorld: return s.bitmap;
    case Step::kDelete:
      if (!s.bitmap) return false;
      s.bitmap = false;
      return true;
    case Step::kDestroy:
      if (!s.world) return false;
      s.world = s.bitmap = s.attached = false;
      return true;
    case Step::kClose:
      if (!s.display) return false;
      s.display = s.attached = false;
      return true;
    case Step::kReopen:
    case Step::kReopenAtTheOtherDepth: return s.display;
  }
  return false;
}

// Every order of `steps` (equal steps count as one) into `orders`, as the
// steps that mean something where they fall (Advance from a fresh `State`);
// orders that come to the same steps are there once.
template <typename State, typename S, size_t N>
void AddEveryOrder(std::array<S, N> steps, std::set<std::vector<S>>* orders) {
  std::sort(steps.begin(), steps.end());
  do {
    State state;
    std::vector<S> effective;
    for (S step : steps) {
      if (Advance(state, step)) effective.push_back(step);
    }
    orders->insert(effective);
  } while (std::next_permutation(steps.begin(), steps.end()));
}

class D3DBitmapNodeOrderTest : public D3DFixture {
 protected:
  void TearDown() override {
    std::remove(path_.c_str());
    D3DFixture::TearDown();
  }
  static constexpr int32_t kSide = 64;

  // The bitmap file, every texel of one palette index.
  void WriteFile(uint8_t index) {
    testing::Bytes bmp =
        testing::BuildBmp(testing::Bmp8(kSide, kSide, [index](int, int) { return index; }));
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
    index_ = index;
  }

  // A step that means something in the state it finds (Advance).
  void Apply(Step step, int32_t depth) {
    switch (step) {
      case Step::kDetach: EXPECT_EQ(_vxeD3DDetachWorld(display_, world_), 0); break;
      case Step::kAttach: EXPECT_EQ(_vxeD3DAttachWorld(display_, world_), 0); break;
      case Step::kReload:
      case Step::kReloadWithoutWorld:
        // The file changes before every reload.
        WriteFile(static_cast<uint8_t>(index_ + 40));
        EXPECT_EQ(_vxeLoadBMInfoPixels(step == Step::kReload ? world_ : nullptr, bitmap_), 0);
        break;
      case Step::kDelete:
        EXPECT_EQ(vxeDeleteBMInfo(world_, handle_), 0);
        bitmap_ = nullptr;
        break;
      case Step::kDestroy:
        EXPECT_EQ(DestroyWorld(world_), 0);
        world_ = nullptr;
        bitmap_ = nullptr;
        break;
      case Step::kClose: EXPECT_EQ(vxeDDrawClose(&display_, 1), 0); break;
      case Step::kReopen:
      case Step::kReopenAtTheOtherDepth: {
        // A close that keeps the display and its back end's nodes, and an
        // open on the same desktop or on one of the other depth (8 or 16).
        EXPECT_EQ(vxeDDrawClose(&display_, 4), 0);
        const int32_t now = step == Step::kReopen ? depth : 24 - depth;
        platform::headless::SetDesktop(320, 240, now);
        EXPECT_EQ(vxeDDrawOpen(&display_, camera_, 0, 1, kAnyDevice, &palette_, window_), 0);
        EXPECT_EQ(display_->bitsPerPixel, now);
        break;
      }
    }
  }
  // The world names `attachedTo`; the list holds the live bitmap's node and
  // nothing else; while the world is attached here, its texture, made as a
  // frame would make it, holds the file's texels.
  void Check(const vxeDisplay* attachedTo) {
    if (world_ != nullptr) {
      EXPECT_EQ(world_->display, attachedTo);
    }
    if (display_ == nullptr) {
      if (bitmap_ != nullptr) {
        EXPECT_EQ(bitmap_->textureNode, nullptr);
      }
      return;
    }
    if (bitmap_ == nullptr) {
      EXPECT_EQ(Order(), std::vector<BMInfo*>{});
      return;
    }
    ASSERT_NE(bitmap_->textureNode, nullptr) << "the node stays with its bitmap";
    EXPECT_EQ(Order(), std::vector<BMInfo*>{bitmap_});
    if (attachedTo != display_) return;
    if (bitmap_->textureNode->handle == 0) {
      ASSERT_EQ(_vxeCreateBMInfoTexture(BackEnd(), bitmap_), 0);
    }
    platform::Surface* surface = bitmap_->textureNode->surface;
    ASSERT_NE(surface, nullptr);
    const int32_t depth = display_->bitsPerPixel;
    ASSERT_EQ(surface->bytesPerPixel(), depth / 8);
    const PaletteEntry& e = palette_.entries[index_];
    const uint32_t want =
        depth == 8 ? index_ : ((e.red >> 3) << 10) | ((e.green >> 3) << 5) | (e.blue >> 3);
    int32_t stale = 0;
    for (int32_t y = 0; y < kSide; ++y) {
      const uint8_t* row = surface->pixels() + static_cast<size_t>(y) * surface->pitch();
      for (int32_t x = 0; x < kSide; ++x) {
        const uint32_t texel = depth == 8 ? row[x] : row[2 * x] | (row[2 * x + 1] << 8);
        stale += texel != want ? 1 : 0;
      }
    }
    EXPECT_EQ(stale, 0) << "texels not showing palette index " << int{index_};
  }

  // The display open at `depth`, and the world made on it with the bitmap
  // of one palette index.
  void Begin(int32_t depth) {
    // A small desktop: the primary surface is made at every open.
    platform::headless::SetDesktop(320, 240, depth);
    ASSERT_EQ(Open(), 0);
    ASSERT_EQ(display_->bitsPerPixel, depth);
    world_ = CreateWorld(nullptr, 0, display_);
    ASSERT_NE(world_, nullptr);
    WriteFile(16);
    handle_ = vxeDefineBMInfo(world_, "wall", path_.c_str(), nullptr);
    ASSERT_NE(handle_, nullptr);
    bitmap_ = BMInfoOf(handle_);
    Check(display_);
  }
  // The world destroyed and the display closed, with every 3D object and
  // surface released.
  void End() {
    EXPECT_EQ(DestroyWorld(world_), 0);
    world_ = nullptr;
    bitmap_ = nullptr;
    vxeDDrawClose(&display_, 1);
    EXPECT_EQ(platform::headless3d::LiveObjectCount(), 0);
    EXPECT_EQ(platform::headless::LiveSurfaceCount(), 0);
  }

  void Run(const std::vector<Step>& steps, int32_t depth) {
    Begin(depth);
    if (HasFatalFailure()) return;
    state_ = NodeState{};
    for (Step step : steps) {
      SCOPED_TRACE(StepName(step));
      ASSERT_TRUE(Advance(state_, step));
      Apply(step, depth);
      Check(state_.attached ? display_ : nullptr);
    }
    End();
  }

  std::string path_ = ::testing::TempDir() + testing::UniqueName("node_order") + ".bmp";
  uint8_t index_ = 0;
  World* world_ = nullptr;
  BMInfoHandle handle_ = nullptr;
  BMInfo* bitmap_ = nullptr;
  NodeState state_;
};

TEST_F(D3DBitmapNodeOrderTest, EveryOrderKeepsTheNodeWithItsBitmap) {
  // Every order of six steps, each once: detach, attach, a reload (with the
  // world or without one), delete, destroy and a display close (full, or one
  // that keeps the display and re-opens it at the same or the other depth). A step that means
  // nothing where it falls (attach while attached, delete after destroy, ...) drops out, and orders
  // that come to the same steps run once.
  std::set<std::vector<Step>> orders;
  for (Step reload : {Step::kReload, Step::kReloadWithoutWorld}) {
    for (Step close : {Step::kClose, Step::kReopen, Step::kReopenAtTheOtherDepth}) {
      AddEveryOrder<NodeState>(std::array<Step, 6>{Step::kDetach, Step::kAttach, reload,
                                                   Step::kDelete, Step::kDestroy, close},
                               &orders);
    }
  }
  for (int32_t depth : {8, 16}) {
    for (const std::vector<Step>& order : orders) {
      std::string name = std::to_string(depth) + "-bit:";
      for (Step step : order) name += std::string(" ") + StepName(step);
      SCOPED_TRACE(name);
      Run(order, depth);
      if (HasFatalFailure()) return;
    }
  }
}

// A world tied to a display's back end by its creation there, attached again
// to it or to a second display, detached from either, destroyed, and the
// displays closed, in every order: a world is in the array of the one display
// it names, once, and a destroyed world in none.
enum class Tie { kAttach0, kAttach1, kDetach0, kDetach1, kDestroy, kClose0, kClose1 };

const char* TieName(Tie tie) {
  switch (tie) {
    case Tie::kAttach0: return "attach-0";
    case Tie::kAttach1: return "attach-1";
    case Tie::kDetach0: return "detach-0";
    case Tie::kDetach1: return "detach-1";
    case Tie::kDestroy: return "destroy";
    case Tie::kClose0: return "close-0";
    case Tie::kClose1: return "close-1";
  }
  return "?";
}

int32_t DisplayIndexOf(Tie tie) {
  return tie == Tie::kAttach1 || tie == Tie::kDetach1 || tie == Tie::kClose1 ? 1 : 0;
}

struct TieState {
  bool world = true;
  int32_t attachedTo = 0;  // -1 none
  std::array<bool, 2> open{true, true};
};

// Whether the step can be made in the state (nothing is done to a destroyed
// world or a closed display); moves the state on. An attach elsewhere than
// where the world is attached is refused and changes nothing.
bool Advance(TieState& s, Tie tie) {
  const int32_t i = DisplayIndexOf(tie);
  switch (tie) {
    case Tie::kAttach0:
    case Tie::kAttach1:
      if (!s.world || !s.open[i]) return false;
      if (s.attachedTo < 0) s.attachedTo = i;
      return true;
    case Tie::kDetach0:
    case Tie::kDetach1:
      if (!s.world || !s.open[i]) return false;
      if (s.attachedTo == i) s.attachedTo = -1;
      return true;
    case Tie::kDestroy:
      if (!s.world) return false;
      s.world = false;
      s.attachedTo = -1;
      return true;
    case Tie::kClose0:
    case Tie::kClose1:
      if (!s.open[i]) return false;
      s.open[i] = false;
      if (s.attachedTo == i) s.attachedTo = -1;
      return true;
  }
  return false;
}

class D3DWorldAttachOrderTest : public D3DBitmapNodeOrderTest {
 protected:
  void TearDown() override {
    vxeDDrawClose(&second_, 1);
    D3DBitmapNodeOrderTest::TearDown();
  }
  vxeDisplay*& DisplayAt(int32_t i) { return i == 0 ? display_ : second_; }

  void Apply(Tie tie, const TieState& before) {
    const int32_t i = DisplayIndexOf(tie);
    switch (tie) {
      case Tie::kAttach0:
      case Tie::kAttach1: {
        const bool free = before.attachedTo < 0 || before.attachedTo == i;
        EXPECT_EQ(_vxeD3DAttachWorld(DisplayAt(i), world_), free ? 0 : kErrGeneral);
        break;
      }
      case Tie::kDetach0:
      case Tie::kDetach1: EXPECT_EQ(_vxeD3DDetachWorld(DisplayAt(i), world_), 0); break;
      case Tie::kDestroy:
        EXPECT_EQ(DestroyWorld(world_), 0);
        world_ = nullptr;
        bitmap_ = nullptr;
        break;
      case Tie::kClose0:
      case Tie::kClose1: EXPECT_EQ(vxeDDrawClose(&DisplayAt(i), 1), 0); break;
    }
  }
  // Each open display's array holds the world exactly when the world is
  // attached there; the world is the only one, so any other entry would be
  // a destroyed world left behind. The bitmap's node stays on the first
  // display, where it was defined.
  void CheckTies(const TieState& s) {
    for (int32_t i : {0, 1}) {
      const vxeDisplay* d = DisplayAt(i);
      if (d == nullptr) continue;
      SCOPED_TRACE(i);
      ASSERT_NE(d->backEnd, nullptr);
      ASSERT_EQ(d->backEnd->worldCount, s.attachedTo == i ? 1u : 0u);
      if (s.attachedTo == i) {
        EXPECT_EQ(d->backEnd->worlds[0], world_);
      }
    }
    if (second_ != nullptr) {
      EXPECT_EQ(second_->backEnd->front, nullptr);
    }
    Check(s.attachedTo < 0 ? nullptr : DisplayAt(s.attachedTo));
  }

  void Run(const std::vector<Tie>& ties) {
    Begin(8);
    if (HasFatalFailure()) return;
    ASSERT_EQ(vxeDDrawOpen(&second_, camera_, 0, 1, kAnyDevice, &palette_, window_), 0);
    TieState s;
    CheckTies(s);
    for (Tie tie : ties) {
      SCOPED_TRACE(TieName(tie));
      const TieState before = s;
      ASSERT_TRUE(Advance(s, tie));
      Apply(tie, before);
      CheckTies(s);
    }
    vxeDDrawClose(&second_, 1);
    End();
  }

  vxeDisplay* second_ = nullptr;
};

TEST_F(D3DWorldAttachOrderTest, EveryOrderLeavesTheWorldInTheArrayOfItsOneDisplay) {
  // Every order of these eight steps: the world, made on the first display,
  // attached to it once more and twice to the second, detached from each,
  // destroyed, and each display closed in full. Steps on a destroyed world
  // or a closed display drop out; orders that come to the same steps run once.
  std::set<std::vector<Tie>> orders;
  AddEveryOrder<TieState>(
      std::array<Tie, 8>{Tie::kAttach0, Tie::kAttach1, Tie::kAttach1, Tie::kDetach0, Tie::kDetach1,
                         Tie::kDestroy, Tie::kClose0, Tie::kClose1},
      &orders);
  for (const std::vector<Tie>& order : orders) {
    std::string name;
    for (Tie tie : order) name += std::string(" ") + TieName(tie);
    SCOPED_TRACE(name);
    Run(order);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace vxe
