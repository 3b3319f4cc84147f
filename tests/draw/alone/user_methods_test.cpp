// The render-method setters check a method against the render context's own
// user methods. The cases run in a program of the draw library alone (a
// context made by hand, no other engine call linked in) and in the full draw
// program; both must answer alike.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/types.h"
#include "engine/draw/render_context.h"
#include "engine/scene/particle_sprite.h"
#include "engine/scene/render_info.h"
#include "engine/scene/sprite2d.h"

namespace vxe {
namespace {

struct MethodCase {
  const char* what;
  bool withContext;  // a context of four user methods, or none
  uint32_t method;
  int32_t result;
};

constexpr MethodCase kCases[] = {
    {"user method 1 of four", true, kUserRenderMethodBit | 1, 0},
    {"the last user method", true, kUserRenderMethodBit | 3, 0},
    {"one past the user methods", true, kUserRenderMethodBit | 4, kErrGeneral},
    {"the last built-in method", true, kMaxRenderMethod, 0},
    {"past the built-in methods", true, kMaxRenderMethod + 1, kErrGeneral},
    {"a user method without a context", false, kUserRenderMethodBit | 0, kErrGeneral},
    {"a built-in method without a context", false, 3, 0},
};

TEST(RenderMethodSetters, CheckTheContextsUserMethods) {
  RenderContext context{};
  context.userMethodCount = 4;
  for (const MethodCase& c : kCases) {
    SCOPED_TRACE(c.what);
    RenderContext* used = c.withContext ? &context : nullptr;
    constexpr uint32_t kBefore = 0x55;

    Sprite2DInstance sprite{};
    sprite.renderInfo.renderMethod = kBefore;
    EXPECT_EQ(Set2DSpriteRenderMethod(used, &sprite, c.method), c.result);
    EXPECT_EQ(sprite.renderInfo.renderMethod, c.result == 0 ? c.method : kBefore);

    ParticleSpriteInstance particles{};
    particles.renderInfo.renderMethod = kBefore;
    EXPECT_EQ(SetParticleSpriteRenderMethod(used, &particles, c.method), c.result);
    EXPECT_EQ(particles.renderInfo.renderMethod, c.result == 0 ? c.method : kBefore);
  }
}

}  // namespace
}  // namespace vxe
