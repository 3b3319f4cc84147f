/*
 * Tests the particle-sprite painter against the 16 x 16 frame of the PaintTest fixture. Cloud
 * defines a particle sprite from world points and returns its default instance, and Paint installs
 * that instance as the context's current sprite before painting it for an actor's region entry.
 * Some tests skip the sprite and call the point drawer directly with clip-space points built by
 * ClipPoint. The tests cover where each particle lands, the strict visibility edges, large dots
 * clipped at the frame edge, span-buffer occlusion and counting, light-source shading, obstacle
 * culling and fog. Each test reads the frame back through the fixture's Pixel and PixelsNot
 * helpers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/memory.h"
#include "engine/draw/palette.h"
#include "engine/draw/span_buffer.h"
#include "engine/render/paint_sprites.h"
#include "engine/scene/particle_sprite.h"
#include "tests/render/paint_fixture.h"
#include "tests/support/clip_point.h"

namespace vxe::testing {
namespace {

constexpr uint32_t kFullLight = 5;  // a full-light method: pens drawn as they are

// Adds particle helpers to PaintTest, whose world_, context_, frame and actor helpers every test
// here relies on.
class PaintParticleTest : public PaintTest {
 protected:
  // Builds render info with the given method, pen 'p' and brightness 0.5, and defines a sprite
  // with one particle per point. When pens is not null it supplies one pen per particle, which the
  // obstacle test relies on. largeDots is passed through unchanged. The function returns the
  // definition's default instance.
  ParticleSpriteInstance* Cloud(const std::vector<Vector3>& points, uint32_t method,
                                const uint8_t* pens = nullptr, int32_t largeDots = 0) {
    RenderInfo info{};
    info.renderMethod = method;
    info.pen = 'p';
    info.brightness = 0.5f;
    ParticleSpriteDefinition* def =
        DefineParticleSprite(world_, nullptr, static_cast<int32_t>(points.size()), points.data(),
                             &info, pens, nullptr, largeDots, nullptr, 1.0f);
    EXPECT_NE(def, nullptr);
    return def->defaultInstance;
  }
  // The painter takes its sprite from the context, so the sprite and level-of-detail 0 are set
  // there before painting for the actor's region entry. The painter's result is returned
  // unchanged, which is 1 on success in these tests.
  int32_t Paint(ActorInstance* actor, void* sprite) {
    context_->currentSprite = sprite;
    context_->lodIndex = 0;
    return _vxePaintParticleSprite(world_, context_, EntryOf(actor));
  }
  // The world point at depth 1 whose particle lands in the middle of pixel
  // (px, py) of the 16 x 16 frame (camera x = -y, camera y = z).
  static Vector3 OnPixel(float px, float py) {
    // Solving y = (7 - px) / 8 for px gives px = 7 - 8y, so pixel 7 sits at y = 0 and each pixel
    // spans 1/8 unit at depth 1. For example, OnPixel(3, 2) is (1, 0.5, 0.625).
    return {1.0f, (7.0f - px) / 8.0f, (7.0f - py) / 8.0f};
  }
};

// Three particles, two of them at corner pixels, must each write exactly one pixel. The second
// paint uses a fresh actor with the same sprite and finds all three pixels already covered, so
// drawnPixels stays at 3.
TEST_F(PaintParticleTest, ParticlesLandOnTheirPixelsThroughTheSpanBuffer) {
  ParticleSpriteInstance* cloud =
      Cloud({OnPixel(3, 2), OnPixel(14, 14), OnPixel(0, 0)}, kFullLight);
  EXPECT_EQ(Paint(AddActor(0, 0, 0), cloud), 1);
  EXPECT_EQ(Pixel(3, 2), 'p');
  EXPECT_EQ(Pixel(14, 14), 'p');
  EXPECT_EQ(Pixel(0, 0), 'p');
  // PixelsNot counts three, one per particle, so no stray pixel was written.
  EXPECT_EQ(PixelsNot(), 3);
  EXPECT_EQ(context_->drawnPixels, 3u);
  // Painted again, every pixel is covered: nothing more is written.
  EXPECT_EQ(Paint(AddActor(0, 0, 0), cloud), 1);
  EXPECT_EQ(context_->drawnPixels, 3u);
  // The particle at column 14 must not spill into the guard bytes after its row.
  EXPECT_TRUE(GuardsIntact());
}

// Each case resets the frame and draws one clip-space point. A point exactly at the near distance
// 0.25, at the far distance 100, or with x or -y equal to z is rejected, which shows every
// comparison is strict.
TEST_F(PaintParticleTest, VisibilityIsStrictAtTheNearDistanceAndTheSides) {
  struct Case {
    const char* name;
    ClipVertex point;
    bool drawn;
  };
  const Case cases[] = {
      {"inside", ClipPoint(0.0f, 0.0f, 1.0f), true},
      {"at near", ClipPoint(0.0f, 0.0f, 0.25f), false},
      {"at far", ClipPoint(0.0f, 0.0f, 100.0f), false},
      {"x equal to z", ClipPoint(1.0f, 0.0f, 1.0f), false},
      {"-y equal to z", ClipPoint(0.0f, -2.0f, 2.0f), false},
  };
  const uint8_t pen = 'q';
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetScreen(16, 16);
    RenderInfo info{};
    // The count is 1 and large dots are off. The drawer returns 1 whether or not the point was
    // visible.
    EXPECT_EQ(_vxeDrawParticlePoints(context_, &info, &c.point, 1, &pen, 0), 1);
    EXPECT_EQ(PixelsNot(), c.drawn ? 1 : 0);
  }
}

// A large dot covers two columns and two rows. At x = 0.99 z only column 15, rows 7 and 8, remain
// inside the frame. A centred dot keeps all four of its pixels.
TEST_F(PaintParticleTest, LargeDotsAtTheFrameEdgeDropTheColumnOutside) {
  const uint8_t pen = 'L';
  const ClipVertex right = ClipPoint(0.99f, 0.0f, 1.0f);
  RenderInfo info{};
  // The last argument 1 turns large dots on; the other tests pass 0 and get single pixels.
  EXPECT_EQ(_vxeDrawParticlePoints(context_, &info, &right, 1, &pen, 1), 1);
  EXPECT_EQ(PixelsNot(), 2);  // one column, two rows
  EXPECT_EQ(Pixel(15, 7), 'L');
  EXPECT_EQ(Pixel(15, 8), 'L');
  const ClipVertex middle = ClipPoint(0.0f, 0.0f, 1.0f);
  SetScreen(16, 16);
  EXPECT_EQ(_vxeDrawParticlePoints(context_, &info, &middle, 1, &pen, 1), 1);
  EXPECT_EQ(PixelsNot(), 4);
  EXPECT_EQ(context_->drawnPixels, 4u);
}

TEST_F(PaintParticleTest, CoveredPixelIsNotDrawnNorCounted) {
  // A nearer surface already covers columns 0-7 of row 7.
  context_->rows[7].intervals[0] = {0, 8 << 20};
  context_->rowCounts[7] = 1;
  const uint8_t pens[2] = {'a', 'b'};
  // x = -0.5625 falls among the covered columns of row 7 and x = 0.5 falls in the open part, so
  // only pen 'b' can be drawn.
  const ClipVertex points[2] = {ClipPoint(-0.5625f, 0.0f, 1.0f), ClipPoint(0.5f, 0.0f, 1.0f)};
  RenderInfo info{};
  // The result is still 1 even though one of the two points was hidden.
  EXPECT_EQ(_vxeDrawParticlePoints(context_, &info, points, 2, pens, 0), 1);
  EXPECT_EQ(PixelsNot(), 1);
  EXPECT_EQ(context_->drawnPixels, 1u);
  // The drawn pixel is stored as a second interval in row 7, so rowCounts[7] grows from 1 to 2.
  EXPECT_EQ(context_->rowCounts[7], 2u);
}

// Each render method selects a light source for a one-particle cloud. The working methods shift
// the pen by a shade row equal to intensity x 16. Methods 13, 25 and 29 make the painter return
// kErrPaintParticleLight and leave the pixel unwritten.
TEST_F(PaintParticleTest, LightSourcesShadeThePensOrFail) {
  struct Case {
    uint32_t method;
    int32_t result;
    uint8_t pixel;  // the letter table shifts a pen by its shade row
  };
  const Case cases[] = {
      {kFullLight, 1, 'p'},
      {1, 1, 'p'},       // zero intensity: row 0
      {9, 1, 'p' + 8},   // constant 0.5: row 8
      {17, 1, 'p' + 4},  // ambient 0.25: row 4
      {21, 1, 'p' + 2},  // scaled ambient 0.25 x 0.5: row 2
      {13, kErrPaintParticleLight, '.'},
      {25, kErrPaintParticleLight, '.'},
      {29, kErrPaintParticleLight, '.'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    SetScreen(16, 16);
    // Context ambient 0.25 gives row 4 (0.25 x 16). Combined with the scaled ambient below it
    // gives 0.25 x 0.5 = 0.125, which is row 2.
    context_->ambient = 0.25f;
    ParticleSpriteInstance* cloud = Cloud({OnPixel(5, 5)}, c.method);
    // Set on the returned instance after Cloud, whose render info this test reads back.
    cloud->renderInfo.scaledAmbient = 0.5f;
    EXPECT_EQ(Paint(AddActor(0, 0, 0), cloud), c.result);
    EXPECT_EQ(Pixel(5, 5), c.pixel);
  }
}

TEST_F(PaintParticleTest, OutsideParticleKeepsThePensOfTheOthersInPlace) {
  // A wall obstacle x <= 1.5 (plane -x + 1.5 >= 0 inside) drops the middle
  // particle; the last keeps its own pen.
  Plane wall{kPlane, -1.0f, 0.0f, 0.0f, 1.5f};
  // The actor's region entry is given this single near obstacle. The middle particle at x = 2 lies
  // outside x <= 1.5, while the other two particles sit at depth 1, inside it.
  Obstacle obstacle{kObstacle, kObstaclePlane, &wall, -1, 0, 0, nullptr};
  Obstacle* near[1] = {&obstacle};
  const uint8_t pens[3] = {'x', 'y', 'z'};
  ParticleSpriteInstance* cloud =
      Cloud({OnPixel(2, 2), {2.0f, 0.0f, 0.0f}, OnPixel(9, 9)}, kFullLight, pens);
  ActorInstance* actor = AddActor(0, 0, 0);
  RegionActorEntry* entry = EntryOf(actor);
  entry->nearObstacleCount = 1;
  entry->nearObstacles = near;
  context_->currentSprite = cloud;
  EXPECT_EQ(_vxePaintParticleSprite(world_, context_, entry), 1);
  // Cleared straight after painting so the entry no longer holds the address of the local near
  // array.
  entry->nearObstacles = nullptr;
  EXPECT_EQ(Pixel(2, 2), 'x');
  // Pixel (9, 9) shows 'z' and not 'y', so each pen follows its particle's index and not the count
  // of particles drawn before it.
  EXPECT_EQ(Pixel(9, 9), 'z');
  EXPECT_EQ(PixelsNot(), 2);
}

// Fog is applied because the pen array is marked fogged, even though fogMode is 0.
TEST_F(PaintParticleTest, FogFollowsTheFoggedPenArrayWhateverTheFogMode) {
  PenArray pens{};
  pens.fogged = 1;
  context_->penArray = &pens;
  context_->fogMode = 0;
  context_->fogStart = 1.0f;
  context_->fogDistance = 4.0f;
  context_->fogScale = 0.25f;
  const uint8_t pen = 'a';
  RenderInfo info{};
  // Depth 3: two units past the start, fog 0.5: level 8, full light.
  const ClipVertex far = ClipPoint(0.0f, 0.0f, 3.0f);
  EXPECT_EQ(_vxeDrawParticlePoints(context_, &info, &far, 1, &pen, 0), 1);
  // Level 8 of the fog enters the expected pen as 16 * 8.
  EXPECT_EQ(Pixel(7, 7), static_cast<uint8_t>('a' + 15 + 16 * 8));
  // Nearer than the fog start: unfogged.
  const ClipVertex near = ClipPoint(0.0f, 0.2f, 0.5f);
  EXPECT_EQ(_vxeDrawParticlePoints(context_, &info, &near, 1, &pen, 0), 1);
  EXPECT_EQ(Pixel(7, 4), 'a');
  // Reset so the context keeps no pointer to the local pen array.
  context_->penArray = nullptr;
}

}  // namespace
}  // namespace vxe::testing
