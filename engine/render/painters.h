// The world walk's way into the sprite painters: the actors of a region are
// painted, one display item at a time, by the painter of the kind of sprite
// each shows, and a backdrop region by the backdrop painter.
#pragma once

#include <cstdint>

namespace vxe {

struct World;
struct RenderContext;
struct RegionActorEntry;
struct Camera;
struct Region;

// Paints the sprite in context->currentSprite, which is a sprite instance of
// one of the painted kinds (2D, 3D, 4D, particle, composite or hierarchical),
// for the actor of `entry`, through the painter of that kind. The caller has
// set displayCursor to the item's index and, for every kind but 2D sprites,
// lodIndex to the item's level of detail. 1 (or another non-negative value)
// when done; a negative code ends the frame.
int32_t _vxePaintActorSprite(World* world, RenderContext* context, RegionActorEntry* entry);

// Paints the backdrop of a sky region from the render info that the walk has
// copied into context->renderInfo (its texture a simple sprite instance).
// 1 when the method is 0; else the rasterizer's, draw entry's or back end's
// result.
int32_t _vxePaintBackground(RenderContext* context, Camera* camera, Region* region);

}  // namespace vxe
