// The backdrop painter: the picture of a sky region, one quad covering the
// whole view at depth 1 behind everything else. A TEXTURE3 sky is laid out
// from the camera's heading, pitch and roll so that it scrolls as the camera
// turns, and drawn row by row by the constant-depth rasterizers; any other
// method goes to the sprite draw entry.
#include <bit>
#include <cstdint>

#include "engine/core/float_math.h"
#include "engine/core/math_tables.h"
#include "engine/core/numeric.h"
#include "engine/core/object.h"
#include "engine/draw/raster_vocabulary.h"
#include "engine/draw/shade_tables.h"
#include "engine/raster/reciprocal/const_depth_horizontal.h"
#include "engine/render/paint_internal.h"
#include "engine/render/paint_sprites.h"
#include "engine/scene/bitmap_info.h"
#include "engine/scene/camera.h"
#include "engine/scene/region.h"
#include "engine/scene/simple_sprite.h"

namespace vxe {

namespace {

// The bottom-left, top-left, top-right and bottom-right corners of the view.
void WriteScreenQuad(RenderContext* context) {
  // Corners are in clip space at depth 1; the Direct3D path of PaintTexture3 later writes its u, v
  // pairs into litVertices in this same corner order.
  static constexpr float kCorners[4][2] = {
      {-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}};
  for (int i = 0; i < 4; ++i) {
    ClipVertex& v = context->clipVertices[i];
    v = ClipVertex{};
    v.x = kCorners[i][0];
    v.y = kCorners[i][1];
    v.z = 1.0f;
    // litVertices is cleared so that normals and u, v start at zero for any back end that reads
    // them.
    context->litVertices[i] = ClipVertex{};
  }
}

// The fog level of the backdrop (0 to 15).
int32_t FogLevel(const RenderContext* context, const Camera* camera, const Region* region) {
  // Fog mode 1 measures from the camera to the region's bounding-sphere centre, less fogStart;
  // mode 2 takes the sky geometry's own fogDistance, or 0 when the geometry is of another type;
  // any other mode means no fog.
  float beyond;
  if (context->fogMode == 1) {
    const float* c = region->boundingSphere.centre;
    const float dx = camera->x - c[0], dy = camera->y - c[1], dz = camera->z - c[2];
    beyond = vxeSqrt(dx * dx + dy * dy + dz * dz) - context->fogStart;
  } else if (context->fogMode == 2) {
    const auto* sky = static_cast<const RegionSpriteGeometry*>(region->geometry);
    beyond = ObjectTypeOf(sky) == kRegionSpriteGeometry ? sky->fogDistance : 0.0f;
  } else {
    return 0;
  }
  // The negated test also sends a NaN distance to level 0.
  if (!(beyond > 0.0f)) return 0;
  if (beyond >= context->fogDistance) return kFogLevels - 1;
  // For example, beyond * fogScale = 0.5 gives 0.5 * 16 = 8; the result is clamped into 0 to
  // kFogLevels - 1.
  const int32_t level = TruncToInt32(beyond * context->fogScale * 16.0f);
  return level < 0 ? 0 : (level > kFogLevels - 1 ? kFogLevels - 1 : level);
}

int32_t PaintTexture3(RenderContext* context, Camera* camera, Region* region, uint32_t m) {
  RenderInfo& info = context->renderInfo;
  BMInfo* bitmap = nullptr;
  // A simple-sprite texture is advanced to the world time and its current bitmap used; any texture
  // that is neither type leaves bitmap null, and 1 is returned below without drawing.
  if (ObjectTypeOf(info.texture) == kSimpleSpriteInstance) {
    auto* sky = static_cast<SimpleSpriteInstance*>(info.texture);
    _vxeAdvanceSimpleSprite(sky, context->worldTime);
    bitmap = BMInfoOf(sky->currentBitmap);
  } else if (ObjectTypeOf(info.texture) == kBMInfo) {
    bitmap = static_cast<BMInfo*>(info.texture);
  }
  if (ObjectTypeOf(bitmap) != kBMInfo || bitmap->width <= 0 || bitmap->height <= 0) return 1;
  // The resolved bitmap replaces the texture so that the rasterizers and the Direct3D submit see a
  // bitmap.
  info.texture = bitmap;
  WriteScreenQuad(context);

  // The truncated half field of view indexes the tangent table; outside 1 to 127 the call fails
  // before anything is drawn.
  const int32_t fovIndex = TruncToInt32(camera->halfFieldOfView);
  if (fovIndex < 1 || fovIndex > 127) return kErrFieldOfView;
  const float c = g_mathTables->tangentNodes[fovIndex].cotangent;
  const float a = camera->aspect;
  const float cr = vxeCos(camera->roll);
  const float sr = vxeSin(camera->roll);
  const float k = bitmap->invWidth;
  const float ht = static_cast<float>(bitmap->height);
  // The u axis steps one texel width and the v axis one texel row, rotated by the camera roll and
  // scaled by the cotangent, with the aspect applied on y.
  info.uAxis[0] = 2.0f * c * cr * k;
  info.uAxis[1] = 2.0f * c * sr * a * k;
  info.uAxis[2] = 0.0f;
  info.vAxis[0] = -2.0f * c * sr / ht;
  info.vAxis[1] = 2.0f * c * cr * a / ht;
  info.vAxis[2] = 0.0f;
  // The sky repeats every quarter turn of heading and 128 steps of pitch.
  const float A =
      static_cast<float>((static_cast<uint32_t>(TruncToInt32(camera->heading)) - 48u) & 127u) /
      64.0f;
  // Pitch is negated, offset by 16 and wrapped to 0 to 127, then divided by 64; pitch 0 gives (0 -
  // 16) & 127 = 112, so B = 1.75. Heading 48 likewise gives A = 0.
  const float B =
      static_cast<float>((0u - static_cast<uint32_t>(TruncToInt32(camera->pitch)) - 16u) & 127u) /
      64.0f;
  // The scroll offsets are rotated by the roll like the axes; z of 1 matches the quad's depth.
  info.uvOrigin[0] = c * (cr * A - sr * B);
  info.uvOrigin[1] = c * (cr * B + sr * A) * a;
  info.uvOrigin[2] = 1.0f;

  // This projects the quad and leaves in the context the row and column limits and the texel
  // gradients that both paths below use.
  int32_t r = _vxeSetupScreenPoly(context, context->clipVertices, 4, &info);
  if (r < 0) return r;

  if (context->d3d != nullptr) {
    // The gradients are evaluated at the four corners: the top-left is pixel (0, 0), so its u is
    // uC / dC. The dX term is not included, so each right corner shares the denominator of the
    // corner to its left.
    const float W2 = static_cast<float>(context->halfWidth >> 19);
    const float H2 = static_cast<float>(context->halfHeight >> 19);
    const float uX = context->gradSX, uY = context->gradSY, uC = context->gradS0;
    const float vX = context->gradTX, vY = context->gradTY, vC = context->gradT0;
    const float dY = context->gradWY, dC = context->gradW0;
    ClipVertex* lit = context->litVertices;
    const float bottom = H2 * dY + dC;
    lit[0].u = (H2 * uY + uC) / bottom;  // bottom left
    lit[0].v = (H2 * vY + vC) / bottom;
    lit[1].u = uC / dC;  // top left
    lit[1].v = vC / dC;
    lit[2].u = (W2 * uX + uC) / dC;  // top right
    lit[2].v = (W2 * vX + vC) / dC;
    lit[3].u = (H2 * uY + W2 * uX + uC) / bottom;  // bottom right
    lit[3].v = (W2 * vX + H2 * vY + vC) / bottom;
    r = _vxeD3DSubmitPolygon(context, nullptr, 4, &info, m);
    if (r >= 0) ++context->polygonsDrawn;
    return r;
  }

  float light;
  // Bits 2 to 4 of the method choose the light source.
  switch (m & 0x1Cu) {
    case 0x00: light = 0.0f; break;
    case 0x08: light = info.brightness; break;
    case 0x10: light = context->ambient; break;
    case 0x14: light = context->ambient * info.scaledAmbient; break;
    default:
      // Full light, and the light sources without a level: the picture as it is.
      light = 1.0f;
      break;
  }
  const int32_t fog = FogLevel(context, camera, region);
  // For non-negative floats, comparing the bit patterns as integers orders them the same as their
  // values, so any light of 0.9375 or more counts as full.
  const bool full = std::bit_cast<int32_t>(light) >= std::bit_cast<int32_t>(0.9375f);
  // Full light with no fog copies texels as they are; otherwise each texel goes through the
  // shade-table row picked by the fog level and the light.
  if (full && fog == 0) {
    r = _vxeRasterTexture3HorizontalCopy(context, context->screenVertices, 4, &info);
  } else {
    if (context->table == nullptr) return kErrNoPenArrayTable;
    info.remapRow = context->table + fog * kShadeTableSize + paint::LightRow(light) * kShadeColumns;
    r = _vxeRasterTexture3HorizontalRemap(context, context->screenVertices, 4, &info);
  }
  if (r >= 0) ++context->polygonsDrawn;
  return r;
}

}  // namespace

int32_t _vxeSetupScreenPoly(RenderContext* context, const ClipVertex* vertices, int32_t n,
                            const RenderInfo* info) {
  // An empty polygon is accepted and nothing is set up.
  if (n <= 0) return 1;
  if (n > context->clipCapacity || context->screenVertices == nullptr) return kErrGeneral;
  const float W = static_cast<float>(context->halfWidth) / kF1220Scale;
  const float H = static_cast<float>(context->halfHeight) / kF1220Scale;
  ScreenVertex* screen = context->screenVertices;
  int32_t top = 0;
  int32_t minX = 0, maxX = 0, maxY = 0;
  for (int32_t i = 0; i < n; ++i) {
    const ClipVertex& v = vertices[i];
    // Masking off the sign bit rejects both +0 and -0 depths, which would divide by zero; the
    // error code tells whether the first vertex was at fault.
    if ((std::bit_cast<uint32_t>(v.z) & 0x7FFFFFFFu) == 0)
      return i == 0 ? kErrTextureZeroDepthFirst : kErrTextureZeroDepthOther;
    ScreenVertex& s = screen[i];
    s = ScreenVertex{};
    // x runs from -1 to 1 across 0 to 2W less half a pixel; y is flipped so that +1 is the top
    // row. For x = -1 at z = 1 the pixel is -0.5.
    s.x = TruncToInt32((W * v.x / v.z + W - 0.5f) * kF1220Scale);
    s.y = TruncToInt32((H - 0.5f - H * v.y / v.z) * kF1220Scale);
    // The top vertex is the one with the smallest y; on a tie the earlier one is kept.
    if (i == 0 || s.y < screen[top].y) top = i;
    if (i == 0 || s.x < minX) minX = s.x;
    if (i == 0 || s.x > maxX) maxX = s.x;
    if (i == 0 || s.y > maxY) maxY = s.y;
  }
  const int32_t floorMask = ~(kPixel - 1);
  const int32_t width = context->halfWidth >> 19;
  const int32_t height = context->halfHeight >> 19;
  context->topVertex = &screen[top];
  // The first row is the top y floored to a whole pixel, plus one pixel, and is never negative;
  // the last row and columns are clamped to the view's size.
  const int32_t firstRow = (screen[top].y & floorMask) + kPixel;
  context->firstRow = firstRow < 0 ? 0 : firstRow;
  const int32_t lastRow = maxY & floorMask;
  context->lastRow = lastRow < (height - 1) * kPixel ? lastRow : (height - 1) * kPixel;
  // Columns are biased by 13/16 of a pixel on the left and 3/16 on the right before flooring.
  const int32_t firstColumn = (minX + 13 * (kPixel / 16)) & floorMask;
  context->firstColumn = firstColumn < 0 ? 0 : firstColumn;
  const int32_t lastColumn = (maxX + 3 * (kPixel / 16)) & floorMask;
  context->lastColumn = lastColumn < (width - 1) * kPixel ? lastColumn : (width - 1) * kPixel;
  context->constZMode = 3;

  // Texel gradients: with the origin and axes scaled to pixels, the texel at
  // pixel (x, y) is u = (uX x + uY y + uC) / (dX x + dY y + dC), v likewise.
  const float O[3] = {W * info->uvOrigin[0], H * info->uvOrigin[1], info->uvOrigin[2]};
  const float U[3] = {W * info->uAxis[0], H * info->uAxis[1], info->uAxis[2]};
  const float V[3] = {W * info->vAxis[0], H * info->vAxis[1], info->vAxis[2]};
  // The gradients are cross products of origin and axes; the H and W terms in the constants move
  // the evaluation point from the view centre to the top-left pixel.
  const float uX = V[2] * O[1] - V[1] * O[2];
  const float uY = V[2] * O[0] - V[0] * O[2];
  const float vX = U[1] * O[2] - U[2] * O[1];
  const float vY = U[0] * O[2] - U[2] * O[0];
  const float dY = U[2] * V[0] - U[0] * V[2];
  const float dX = U[2] * V[1] - U[1] * V[2];
  const float uC = V[1] * O[0] - V[0] * O[1] - H * uY - W * uX;
  const float vC = U[0] * O[1] - U[1] * O[0] - H * vY - W * vX;
  const float dC = U[1] * V[0] - U[0] * V[1] - H * dY - W * dX;
  context->gradSX = uX;
  context->gradSY = uY;
  context->gradS0 = uC;
  context->gradTX = vX;
  context->gradTY = vY;
  context->gradT0 = vC;
  context->gradWX = dX;
  context->gradWY = dY;
  context->gradW0 = dC;
  // The x, y part of the denominator is taken at every corner, so the slopes below hold its
  // absolute value at the smallest and largest extremes.
  float least = 0.0f, greatest = 0.0f;
  for (int32_t i = 0; i < n; ++i) {
    const float term = dY * (static_cast<float>(screen[i].y) / kF1220Scale) +
                       dX * (static_cast<float>(screen[i].x) / kF1220Scale);
    if (i == 0 || term < least) least = term;
    if (i == 0 || term > greatest) greatest = term;
  }
  const float low = dC + least, high = dC + greatest;
  context->steepSlope = low < 0.0f ? -low : low;
  context->shallowSlope = high < 0.0f ? -high : high;
  return 1;
}

int32_t _vxePaintBackground(RenderContext* context, Camera* camera, Region* region) {
  // Missing inputs paint nothing and are not an error.
  if (context == nullptr || camera == nullptr || region == nullptr) return 1;
  const uint32_t m = paint::ResolveMethod(context, context->renderInfo.renderMethod);
  int32_t r = paint::ReserveClip(context, 4);
  if (r < 0) return r;
  // A fill byte of 3 selects the TEXTURE3 layout, which is tested before the zero-method check.
  if (((m >> 8) & 0xFFu) == 3u) return PaintTexture3(context, camera, region, m);
  if (m == 0) return 1;

  WriteScreenQuad(context);
  RenderInfo& info = context->renderInfo;
  if (context->d3d != nullptr) {
    r = _vxeD3DSubmitPolygon(context, nullptr, 4, &info, m);
    if (r < 0) return r;
  } else {
    SpriteDrawEntry draw = paint::SpriteEntry(DrawTableSprite, m);
    if (draw == nullptr) return 1;
    // The fog level is applied here, through the table, with the no-fog entry.
    const int32_t fog = FogLevel(context, camera, region);
    const uint8_t* table = context->table;
    // The table is moved to the fog level's shade table only for this draw and restored before the
    // result is checked, so a failing draw also leaves it unchanged.
    if (table != nullptr) context->table = table + fog * kShadeTableSize;
    r = draw(context, 4, &info);
    context->table = table;
    if (r < 0) return r;
  }
  ++context->polygonsDrawn;
  return r;
}

}  // namespace vxe
