// Particle sprites: clouds of points written one pixel (or a 2 x 2 block)
// each straight into the span buffer, shaded by the sprite's light source and
// fogged by depth, so that nearer surfaces already drawn hide them and they
// hide what is drawn later.
#include <cstdint>

#include "engine/core/numeric.h"
#include "engine/core/object.h"
#include "engine/draw/palette.h"
#include "engine/draw/render_method.h"
#include "engine/draw/shade_tables.h"
#include "engine/draw/span_buffer.h"
#include "engine/render/paint_internal.h"
#include "engine/render/paint_sprites.h"
#include "engine/scene/actor.h"
#include "engine/scene/composite_sprite.h"
#include "engine/scene/particle_sprite.h"

namespace vxe {

namespace {

// Pens of a batch live in the second clip buffer, used as bytes.
uint8_t* BatchPens(RenderContext* context) {
  // The batch's pens share storage with clipVerticesB. pens[i] belongs to clipVertices[i], one
  // byte per point, so anything else that writes clipVerticesB during a batch overwrites them.
  return reinterpret_cast<uint8_t*>(context->clipVerticesB);
}

// Shades the batch's pens by the method's light source (software path). 1,
// kErrPaintParticleLight for the light sources without a level, kErrNoPenArrayTable without a
// table.
int32_t ShadePens(const RenderContext* context, const RenderInfo* info, uint32_t m, uint8_t* pens,
                  int32_t n) {
  // The light source is bits 2 to 4 of the method. 0x0C, 0x18 and 0x1C (sources 3, 6 and 7) fall
  // through to the error, and source 1 (0x04) leaves the pens unchanged and still reports success.
  const uint32_t source = m & 0x1Cu;
  float light;
  switch (source) {
    case 0x00: light = 0.0f; break;
    case 0x04: return 1;
    case 0x08: light = info->brightness; break;
    case 0x10: light = context->ambient; break;
    case 0x14: light = context->ambient * info->scaledAmbient; break;
    default: return kErrPaintParticleLight;
  }
  if (context->table == nullptr) return kErrNoPenArrayTable;
  // Each pen is a column of the row that LightRow picks for the light, so every pen is replaced in
  // place by its shaded pen.
  const uint8_t* row = context->table + paint::LightRow(light) * kShadeColumns;
  for (int32_t i = 0; i < n; ++i) pens[i] = row[pens[i]];
  return 1;
}

// A point passes only when it lies strictly between the near and far distances and inside the
// pyramid |x| < z, |y| < z. With z = 2, x = 1.9 passes and x = 2 fails.
bool Visible(const RenderContext* context, const ClipVertex& p) {
  const float z = p.z;
  return context->nearDistance < z && z < context->farDistance && (p.x < 0 ? -p.x : p.x) < z &&
         (p.y < 0 ? -p.y : p.y) < z;
}

// Screen pixel of a 12.20 position, clamped to [0, size).
int32_t ClampPixel(int32_t fixed, int32_t size) {
  // A negative position gives pixel 0. Example: 5.5 in 12.20 is pixel 5, which a size of 4 clamps
  // to 3.
  if (fixed < 0) return 0;
  const int32_t pixel = fixed >> 20;
  return pixel >= size ? size - 1 : pixel;
}

// Only the sprite's light-source bits are kept in the method; bit 0 is set, and 0x100 is added for
// large dots. Each run of points with the same pen is submitted as one call, so a pen that comes
// back after a different one starts a new run.
int32_t DrawPointsDirect3D(RenderContext* context, RenderInfo* info, const ClipVertex* points,
                           int32_t n, const uint8_t* pens, int32_t large) {
  const uint32_t m = ((info->renderMethod & 0x1Cu) | 1u) | (large != 0 ? 0x100u : 0u);
  int32_t result = 1;
  int32_t gathered = 0;
  uint8_t pen = 0;
  // Only the copy's pen changes, so the caller's RenderInfo is left as it was.
  RenderInfo copy = *info;
  auto submit = [&]() {
    copy.pen = pen;
    // The gathered points are passed as a count of the vertices at the front of
    // context->clipVertices. gathered is reset even when the submit fails.
    result = _vxeD3DSubmitPolygon(context, nullptr, gathered, &copy, m);
    gathered = 0;
  };
  // Visible points are compacted in place at the front of the buffer (the
  // write index never passes the read index).
  ClipVertex* out = context->clipVertices;
  for (int32_t i = 0; i < n; ++i) {
    if (!Visible(context, points[i])) continue;
    // The current run is flushed before the pen changes. A negative submit ends the drawing at
    // once; otherwise the last submit's result is returned.
    if (gathered > 0 && pens[i] != pen) {
      submit();
      if (result < 0) return result;
    }
    pen = pens[i];
    out[gathered++] = points[i];
  }
  if (gathered > 0) submit();
  return result;
}

}  // namespace

int32_t _vxeDrawParticlePoints(RenderContext* context, RenderInfo* info, const ClipVertex* points,
                               int32_t n, const uint8_t* pens, int32_t large) {
  // With a Direct3D device, neither the fog nor the span buffer below is used.
  if (context->d3d != nullptr) return DrawPointsDirect3D(context, info, points, n, pens, large);

  const int32_t hw = context->halfWidth;
  const int32_t hh = context->halfHeight;
  // halfWidth and halfHeight are 12.20 fixed-point halves, so a shift of 19 gives the full size in
  // pixels: hw = 320 << 20 gives a width of 640.
  const int32_t width = hw >> 19;
  const int32_t height = hh >> 19;
  // With nothing to draw into, the call still counts as done.
  if (width <= 0 || height <= 0 || context->frameBase == nullptr) return 1;
  const bool fogged =
      context->penArray != nullptr && context->penArray->fogged != 0 && context->table != nullptr;
  for (int32_t i = 0; i < n; ++i) {
    const ClipVertex& p = points[i];
    if (!Visible(context, p)) continue;
    uint8_t pen = pens[i];
    if (fogged) {
      // Fog starts at fogStart. f grows by fogScale and saturates at kMaxLightLevel from
      // fogDistance on; under 1/16 the pen is unchanged. f = 0.3 gives level 4, and the pen is
      // read from the last (identity) row of that fog level's slice.
      const float u = p.z - context->fogStart;
      if (u > 0.0f) {
        const float f = u >= context->fogDistance ? kMaxLightLevel : u * context->fogScale;
        if (f >= 0.0625f) {
          int32_t level = TruncToInt32(16.0f * f);
          if (level > kFogLevels - 1) level = kFogLevels - 1;
          pen = context->table[level * kShadeTableSize + (kShadeRows - 1) * kShadeColumns + pen];
        }
      }
    }
    // Centre minus half a pixel, plus the projected offset; y is subtracted because screen rows
    // run downward. With hw = 320 << 20 and x/z = 0.5, sx is 479.5 pixels, which is pixel 479.
    const int32_t sx = hw - (1 << 19) + TruncToInt32(static_cast<float>(hw) * p.x / p.z);
    const int32_t sy = hh - (1 << 19) - TruncToInt32(static_cast<float>(hh) * p.y / p.z);
    const int32_t x = ClampPixel(sx, width);
    const int32_t y = ClampPixel(sy, height);
    // A large dot shrinks to one column or row at the right or bottom edge, so it never reaches
    // past the frame.
    const int32_t columns = large != 0 && x + 1 < width ? 2 : 1;
    const int32_t rows = large != 0 && y + 1 < height ? 2 : 1;
    for (int32_t row = y; row < y + rows; ++row) {
      // Rows are visited in increasing order, so the first one at or past the span buffer's
      // rowCount ends the dot.
      if (row >= context->rowCount) break;
      uint8_t* line = context->frameBase + static_cast<int64_t>(row) * context->pitch;
      // The covered range [x, x + columns) is inserted in 12.20 form, and the lambda writes the
      // pen into each pixel range [a, b) that the span buffer hands back.
      const int32_t r = _vxeInsertOpaqueSpan(context, row, x << 20, (x + columns) << 20,
                                             &context->drawnPixels, [&](int32_t a, int32_t b) {
                                               for (int32_t px = a >> 20; px < (b >> 20); ++px)
                                                 line[px] = pen;
                                             });
      if (r < 0) return r;
    }
  }
  return 1;
}

// Points are painted in batches of up to clipCapacity. Each batch keeps the points inside the
// region, takes their pens, moves them to camera space, shades the pens on the software path and
// draws them. k counts definition positions, including the skipped ones, so sprite->pens[k] always
// belongs to the point being taken.
int32_t _vxePaintParticleCloud(ParticleSpriteInstance* sprite, RegionActorEntry* entry,
                               RenderContext* context, const Vector3* first, const Vector3* end) {
  // A null sprite or pointer, or an empty or reversed range, is treated as done.
  if (sprite == nullptr || first == nullptr || end <= first) return 1;
  const uint32_t m = paint::ResolveMethod(context, sprite->renderInfo.renderMethod);
  const int64_t total = end - first;
  int64_t k = 0;
  while (k < total) {
    // When no clip capacity is left, 32 entries are reserved; failing to reserve them gives
    // kErrPaintParticleList.
    if (context->clipCapacity <= 0 && paint::ReserveClip(context, 32) < 0)
      return kErrPaintParticleList;
    const int32_t capacity = context->clipCapacity;
    uint8_t* pens = BatchPens(context);
    int32_t n = 0;
    for (; k < total && n < capacity; ++k) {
      const float p[3] = {first[k].x, first[k].y, first[k].z};
      if (_vxePointInRegion(context, p, entry) == 0) continue;
      pens[n] =
          sprite->pens != nullptr ? sprite->pens[k] : static_cast<uint8_t>(sprite->renderInfo.pen);
      ClipVertex& c = context->clipVertices[n];
      c = ClipVertex{};
      float q[3];
      paint::ToCamera(context, p, q);
      c.x = q[0];
      c.y = q[1];
      c.z = q[2];
      ++n;
    }
    // A batch with every point outside the region goes straight to the next one, and the loop ends
    // when k reaches total.
    if (n == 0) continue;
    // The Direct3D path gets the light source through the method bits in DrawPointsDirect3D
    // instead of through the shade table.
    if (context->d3d == nullptr) {
      const int32_t r = ShadePens(context, &sprite->renderInfo, m, pens, n);
      if (r < 0) return r;
    }
    const int32_t r = _vxeDrawParticlePoints(context, &sprite->renderInfo, context->clipVertices, n,
                                             pens, sprite->largeDots);
    if (r < 0) return r;
  }
  return 1;
}

// The definition's positions are put into the actor's vertex cache for the current level of detail
// and centre offset, and then painted as a cloud. A definition without positions still refreshes
// the cache with a count of 0 and then returns 1.
int32_t _vxePaintParticleSprite(World* world, RenderContext* context, RegionActorEntry* entry) {
  ActorInstance* actor = paint::ActorOf(world, entry);
  auto* sprite = static_cast<ParticleSpriteInstance*>(context->currentSprite);
  if (actor == nullptr || ObjectTypeOf(sprite) != kParticleSpriteInstance ||
      sprite->definition == nullptr)
    return 1;
  const ParticleSpriteDefinition* def = sprite->definition;
  const int32_t count =
      def->particleCount > 0 && def->positions != nullptr ? def->particleCount : 0;
  // A result of 0 means the cache could not be filled, and that is reported as
  // kErrPaintParticleList.
  if (paint::RefreshVertexCache(actor, context->lodIndex, sprite->centreOffset, count,
                                def->positions) == 0)
    return kErrPaintParticleList;
  if (count == 0) return 1;
  return _vxePaintParticleCloud(sprite, entry, context, actor->vertexCache,
                                actor->vertexCache + count);
}

int32_t _vxePaintParticlePart(World*, RenderContext* context, RegionActorEntry* entry,
                              CompositePart* part) {
  // The part's vertices are already in world space, so no cache is used. A non-particle sprite, or
  // a part without a definition or vertices, is passed over as done.
  auto* sprite = static_cast<ParticleSpriteInstance*>(part->sprite);
  if (ObjectTypeOf(sprite) != kParticleSpriteInstance || sprite->definition == nullptr ||
      part->vertices == nullptr)
    return 1;
  const int32_t count = sprite->definition->particleCount;
  if (count <= 0) return 1;
  return _vxePaintParticleCloud(sprite, entry, context, part->vertices, part->vertices + count);
}

}  // namespace vxe
