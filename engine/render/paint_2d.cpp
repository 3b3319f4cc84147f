// The 2D-sprite painter: a vertical rectangle at the actor, turned about the
// vertical axis toward the eye, whose picture is chosen by the angles from
// which the viewer sees the actor and by the animation frame.
#include <bit>
#include <cstdint>

#include "engine/core/float_math.h"
#include "engine/core/numeric.h"
#include "engine/core/object.h"
#include "engine/draw/clip_planes.h"
#include "engine/draw/render_method.h"
#include "engine/render/paint_internal.h"
#include "engine/render/paint_sprites.h"
#include "engine/scene/actor.h"
#include "engine/scene/bitmap_info.h"
#include "engine/scene/frame_advance.h"
#include "engine/scene/sprite2d.h"

namespace vxe {

namespace {

// True when the sign bit is clear and the value is not +0; positive infinity and positive NaNs
// also pass.
bool PositiveBits(float v) { return std::bit_cast<int32_t>(v) > 0; }

}  // namespace

// Returns 1 when nothing is drawn for an ordinary reason: no actor, a wrong object type, method 0,
// fewer than 3 vertices after clipping, or a missing picture. It also returns the negative result
// of a failed clip, kErrPaintActorSize for a bad actor size, or otherwise the draw result.
int32_t _vxePaint2DSprite(World* world, RenderContext* context, RegionActorEntry* entry) {
  ActorInstance* actor = paint::ActorOf(world, entry);
  auto* sprite = static_cast<Sprite2DInstance*>(context->currentSprite);
  if (actor == nullptr || ObjectTypeOf(sprite) != kSprite2DInstance ||
      sprite->definition == nullptr)
    return 1;
  Sprite2DDefinition* def = sprite->definition;
  RenderInfo& info = sprite->renderInfo;

  // A 2D sprite has no vertex normals: Gouraud by vertex normals becomes
  // Gouraud by the face normal.
  uint32_t m = paint::ResolveMethod(context, info.renderMethod) & ~0x20u;
  if (m == 0) return 1;
  const bool direct3D = context->d3d != nullptr;
  if (direct3D) m = paint::ForDirect3D(m);

  const float s = actor->size;
  if (!PositiveBits(s) || !PositiveBits(2.0f * s)) return kErrPaintActorSize;
  // e and t are half-extents: the rectangle is 2e wide and rises 2t from its bottom edge.
  const float e = s * def->width;
  const float t = s * def->height;

  const float o[3] = {sprite->centreOffset[0] * e, sprite->centreOffset[1] * e,
                      sprite->centreOffset[2] * t};
  float viewer[3];
  paint::Viewer(context, viewer);
  const Location& P = actor->location;
  // dx and dy give the horizontal direction from the viewer to the offset centre. Its angle w
  // turns the rectangle and also chooses the heading picture.
  const float dx = P.x + o[0] - viewer[0];
  const float dy = P.y + o[1] - viewer[1];
  const float w = vxeAtan2(dy, dx, nullptr);
  const float sn = vxeSin(w);
  const float cs = vxeCos(w);

  int32_t r = paint::ReserveClip(context, 4);
  if (r < 0) return r;
  // Corners A (bottom left), B (above it), C (top right), D (bottom right),
  // placed with the centre offset so that the region planes cut the
  // rectangle where it is drawn.
  ClipVertex* lit = context->litVertices;
  // A and D lie at plus and minus e along (-sn, cs), which is perpendicular to the viewing
  // direction (cs, sn), so the rectangle always faces the viewer.
  const float ax = P.x - e * sn + o[0], ay = P.y + e * cs + o[1];
  const float dxr = P.x + e * sn + o[0], dyr = P.y - e * cs + o[1];
  const float bottom = P.z - t + o[2];
  const float top = bottom + 2.0f * t;
  lit[0] = ClipVertex{};
  lit[1] = ClipVertex{};
  lit[2] = ClipVertex{};
  lit[3] = ClipVertex{};
  lit[0].x = ax, lit[0].y = ay, lit[0].z = bottom;
  lit[1].x = ax, lit[1].y = ay, lit[1].z = top;
  lit[2].x = dxr, lit[2].y = dyr, lit[2].z = top;
  lit[3].x = dxr, lit[3].y = dyr, lit[3].z = bottom;
  // The texture axes set below are measured from corner A at the bottom edge.
  info.uvOrigin[0] = ax;
  info.uvOrigin[1] = ay;
  info.uvOrigin[2] = bottom;

  const bool affine = paint::Affine(m);
  ClipVertex* out = nullptr;
  int32_t count = 4;
  if (affine) {
    // Affine methods carry u and v on each vertex from 0 to 1: A (0,0), B (0,1), C (1,1), D (1,0).
    // They are scaled to texels once a picture is chosen.
    lit[1].v = 1.0f;
    lit[2].u = 1.0f;
    lit[2].v = 1.0f;
    lit[3].u = 1.0f;
    r = _vxeRegionClipPolyUV(context, entry, &out, &count);
    if (r < 0) return r;
    if (count >= 3 && context->clipPlaneStack.top != nullptr)
      r = _vxeClipPolyToPlaneStackUV(context, &out, &count);
  } else if (RenderMethodFill(m) == kFillWireframe) {
    r = _vxeRegionClipPolyEdge(context, entry, &out, &count);
    if (r < 0) return r;
    if (count >= 3 && context->clipPlaneStack.top != nullptr)
      r = _vxeClipPolyToPlaneStackEdge(context, &out, &count);
  } else {
    r = _vxeRegionClipPoly(context, entry, &out, &count);
    if (r < 0) return r;
    if (count >= 3 && context->clipPlaneStack.top != nullptr)
      r = _vxeClipPolyToPlaneStack(context, &out, &count);
  }
  if (r < 0) return r;
  if (count < 3) return 1;

  // The clipped polygon is read back from litVertices, and each vertex is copied into clipVertices
  // with its position moved into camera space.
  lit = context->litVertices;
  for (int32_t i = 0; i < count; ++i) {
    ClipVertex& c = context->clipVertices[i];
    c = lit[i];
    const float p[3] = {lit[i].x, lit[i].y, lit[i].z};
    float q[3];
    paint::ToCamera(context, p, q);
    c.x = q[0];
    c.y = q[1];
    c.z = q[2];
  }
  // A horizontal normal pointing opposite the viewing direction, that is, back toward the viewer.
  context->faceNormal[0] = -cs;
  context->faceNormal[1] = -sn;
  context->faceNormal[2] = 0.0f;

  // Only textured methods advance the animation and pick a picture; other methods draw the clipped
  // polygon as it is.
  if (paint::Textured(m)) {
    _vxeAdvanceFrame(def->frameCount, &sprite->currentFrame, sprite->frameTime,
                     &sprite->nextChangeTime, sprite->skipFrames, context->worldTime);
    if (def->pitchCount <= 0 || def->pitches == nullptr) return 1;
    // The last pitch band is the default. With two or more bands, the first band whose cap exceeds
    // the viewer's elevation angle wins.
    const Sprite2DPitch* pitch = &def->pitches[def->pitchCount - 1];
    if (def->pitchCount >= 2) {
      float p = vxeAtan2(-(P.z + o[2] - viewer[2]), vxeSqrt(dx * dx + dy * dy), nullptr);
      if (p > 256.0f) p = -p;
      for (int32_t i = 0; i < def->pitchCount; ++i) {
        if (def->pitches[i].pitchCap > p) {
          pitch = &def->pitches[i];
          break;
        }
      }
    }
    if (pitch->headingCount <= 0 || pitch->headings == nullptr) return 1;
    const Sprite2DHeading* heading = &pitch->headings[pitch->headingCount - 1];
    if (pitch->headingCount >= 2) {
      // The actor's heading relative to the line of sight, truncated and wrapped into 0 to 511.
      // For example, heading 100 with w 400 gives -300 & 511 = 212.
      const float h = static_cast<float>(TruncToInt32(P.heading - w) & 511);
      for (int32_t i = 0; i < pitch->headingCount; ++i) {
        if (pitch->headings[i].headingCap > h) {
          heading = &pitch->headings[i];
          break;
        }
      }
    }
    const int32_t frame = sprite->currentFrame;
    // A missing frame list or an out-of-range current frame draws nothing and returns 1.
    if (heading->frames == nullptr || frame < 0 || frame >= def->frameCount) return 1;
    BMInfo* bitmap = BMInfoOf(heading->frames[frame]);
    if (ObjectTypeOf(bitmap) != kBMInfo || bitmap->width <= 0 || bitmap->height <= 0) return 1;
    info.texture = bitmap;
    // uAxis runs from A toward D with length 2e times invWidth, and vAxis points straight up with
    // 2t divided by the bitmap height.
    const float k = 2.0f * bitmap->invWidth;
    info.uAxis[0] = k * e * sn;
    info.uAxis[1] = k * -e * cs;
    info.uAxis[2] = 0.0f;
    info.vAxis[0] = 0.0f;
    info.vAxis[1] = 0.0f;
    info.vAxis[2] = 2.0f * t / static_cast<float>(bitmap->height);
    if (affine) {
      // Affine u and v run up to width-1 and height-1; for example, a 64-wide picture maps u of 1
      // to 63.
      const float uScale = static_cast<float>(bitmap->width - 1);
      const float vScale = static_cast<float>(bitmap->height - 1);
      for (int32_t i = 0; i < count; ++i) {
        lit[i].u *= uScale;
        lit[i].v *= vScale;
      }
    }
  }

  int32_t drawn;
  if (direct3D) {
    drawn = _vxeD3DSubmitPolygon(context, nullptr, count, &info, m);
  } else {
    // The software path draws through the active sprite table; a null entry draws nothing and
    // returns 1.
    SpriteDrawEntry draw = paint::SpriteEntry(context->activeSpriteTable, m);
    if (draw == nullptr) return 1;
    drawn = draw(context, count, &info);
  }
  // Only a positive result counts toward polygonsDrawn.
  if (drawn > 0) ++context->polygonsDrawn;
  return drawn;
}

}  // namespace vxe
