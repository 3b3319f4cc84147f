// The painting of a posed node (a composite part or a hierarchical-sprite
// Dag) that shows a 3D sprite; the poses and sort trees are in
// engine/scene/sprite_pose.h.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/draw/render_context.h"
#include "engine/render/paint_internal.h"
#include "engine/render/paint_sprites.h"
#include "engine/scene/actor.h"

namespace vxe::paint {

// Paints a posed node's 3D sprite `shown`, seen from `viewer`, from its
// world-space `vertices`; then makes `owner` the context's current sprite
// again. The 3D painter's result.
template <typename Node>
int32_t PaintNode3D(World* world, RenderContext* context, RegionActorEntry* entry,
                    ActorInstance* actor, const Node& node, const float* viewer, void* shown,
                    Vector3* vertices, void* owner) {
  Apply(node.inverseMatrix, viewer, context->paintEye);
  for (int k = 0; k < 3; ++k) context->paintEye[k] += node.inverseTranslation[k];
  context->currentSprite = shown;
  std::memset(context->paintCentreOffset, 0, sizeof context->paintCentreOffset);
  context->paintVertices = vertices;
  std::memcpy(context->paintMatrix, node.worldMatrix, sizeof context->paintMatrix);
  std::memcpy(context->paintPosition, node.worldPosition, sizeof context->paintPosition);
  context->paintNormalMatrix = node.normalMatrix;
  actor->normalCacheTime = 0;
  const int32_t result = _vxePaint3DSpriteBsp(world, context, entry);
  context->currentSprite = owner;
  return result;
}

}  // namespace vxe::paint
