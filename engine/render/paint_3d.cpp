// The 3D-sprite painter and its mesh walk. The faces of a 3D sprite form a
// BSP tree; walking it from the viewer's side gives the faces nearest first
// (software: the span buffer then hides what lies behind) or farthest first
// (Direct3D). A container mesh (flags bit 31) also paints the display items
// that follow it inside the cells of its tree, clipped to each cell by the
// face planes on the path (the render context's ClipPlaneStack).
#include <cstdint>
#include <cstring>

#include "engine/core/memory.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/draw/clip_planes.h"
#include "engine/draw/render_method.h"
#include "engine/render/paint_internal.h"
#include "engine/render/paint_sprites.h"
#include "engine/scene/actor.h"
#include "engine/scene/region.h"
#include "engine/scene/simple_sprite.h"
#include "engine/scene/sprite3d.h"

namespace vxe {

namespace {

constexpr uint32_t kContainerFlag = 0x80000000u;

// Walk entry kinds.
constexpr int32_t kFrontUnpainted = 1;  // viewer in front, face not yet handled
constexpr int32_t kBehindDone = 2;      // of a kind-3 face: its front subtree is being walked
constexpr int32_t kBehindUnpainted = 3;
constexpr int32_t kFrontDone = 4;  // of a kind-1 face: its back subtree is being walked
constexpr int32_t kContainerMarker = 100;

// The painter work area and item fields that painting items inside a
// container overwrites.
struct WorkArea {
  float eye[3];
  Vector3* vertices;
  float matrix[9];
  float position[3];
  float centreOffset[3];
  const float* normalMatrix;
  void* currentSprite;
  int32_t lodIndex;

  void Save(const RenderContext* c) {
    std::memcpy(eye, c->paintEye, sizeof eye);
    vertices = c->paintVertices;
    std::memcpy(matrix, c->paintMatrix, sizeof matrix);
    std::memcpy(position, c->paintPosition, sizeof position);
    std::memcpy(centreOffset, c->paintCentreOffset, sizeof centreOffset);
    normalMatrix = c->paintNormalMatrix;
    currentSprite = c->currentSprite;
    lodIndex = c->lodIndex;
  }
  void Restore(RenderContext* c) const {
    std::memcpy(c->paintEye, eye, sizeof eye);
    c->paintVertices = vertices;
    std::memcpy(c->paintMatrix, matrix, sizeof matrix);
    std::memcpy(c->paintPosition, position, sizeof position);
    std::memcpy(c->paintCentreOffset, centreOffset, sizeof centreOffset);
    c->paintNormalMatrix = normalMatrix;
    c->currentSprite = currentSprite;
    c->lodIndex = lodIndex;
  }
};

// The state of one container walk (Part of the mesh walk when the mesh
// holds other display items).
struct Container {
  int32_t frame = 0;          // index of this container's frame
  int32_t ownIndex = 0;       // display index of the container
  int32_t remaining = 0;      // R: items after it
  int32_t enclosingTop = -1;  // entry index of the enclosing top, -1 for none
  uint32_t clipMask = 0;      // clipMask when the walk began
};

struct Walk {
  World* world;
  RenderContext* context;
  RegionActorEntry* entry;
  Sprite3DInstance* sprite;
  Sprite3DDefinition* definition;
  ActorInstance* actor;
  bool direct3D;
  bool container;
  Container cell;
  int32_t start = 0;  // first walk entry in the entry array
  int32_t limit = 0;  // entries the walk may use
  int32_t depth = 0;  // entries in use
  int32_t result = 1;

  // Entries live in the BSP stack, or for a container in the clip-plane
  // stack's entry array (which items painted inside may move: always
  // re-read the base).
  void Set(int32_t i, int32_t kind, Sprite3DFace* face) {
    if (container) {
      context->clipPlaneStack.base[start + i] = {kind, face};
    } else {
      context->bspStack[i] = {kind, face};
    }
  }
  void Get(int32_t i, int32_t* kind, Sprite3DFace** face) const {
    if (container) {
      const ClipPlaneEntry& e = context->clipPlaneStack.base[start + i];
      *kind = e.kind;
      *face = static_cast<Sprite3DFace*>(e.face);
    } else {
      const BspStackEntry& e = context->bspStack[i];
      *kind = e.kind;
      *face = static_cast<Sprite3DFace*>(e.node);
    }
  }
  bool Push(int32_t kind, Sprite3DFace* face) {
    if (depth >= limit) return false;
    Set(depth++, kind, face);
    return true;
  }
};

float FaceSide(const Sprite3DFace* face, const float* p) {
  const IndexedPolygon& poly = face->polygon;
  return poly.normal.x * p[0] + poly.normal.y * p[1] + poly.normal.z * p[2] + poly.planeDistance;
}

// Descends from `node` toward the viewer, stacking each face with the side
// the viewer is on. False when the stack is full (a malformed tree).
bool Descend(Walk& w, Sprite3DFace* node) {
  const float* eye = w.context->paintEye;
  while (node != nullptr) {
    const bool front = FaceSide(node, eye) > 0.0f;
    if (!w.Push(front ? kFrontUnpainted : kBehindUnpainted, node)) return false;
    // The near subtree first in software, the far one first for Direct3D.
    node = (front != w.direct3D) ? node->front : node->back;
  }
  return true;
}

// Rotated vertex normals of the definition in the actor's normal cache, made
// once per world time (a cache time of 0 always counts as stale).
int32_t RefreshNormals(Walk& w) {
  ActorInstance* actor = w.actor;
  const Sprite3DDefinition* def = w.definition;
  const uint32_t n = def->vertexCount > 0 ? static_cast<uint32_t>(def->vertexCount) : 0;
  const uint32_t now = w.context->worldTime;
  if (actor->normalCacheTime != 0 && actor->normalCacheTime >= now &&
      actor->normalCache != nullptr && actor->normalCacheCapacity >= n)
    return 1;
  if (actor->normalCache == nullptr || actor->normalCacheCapacity < n) {
    _vxeFree(actor->normalCache);
    actor->normalCache = nullptr;
    actor->normalCacheCapacity = 0;
    actor->normalCache = _vxeNewArray<Vector3>(n);
    if (actor->normalCache == nullptr) return kErrPaintNormalCache;
    actor->normalCacheCapacity = n;
  }
  const float* m = w.context->paintNormalMatrix;
  for (uint32_t i = 0; i < n; ++i) {
    const float v[3] = {def->normals[i].x, def->normals[i].y, def->normals[i].z};
    float r[3];
    paint::Apply(m, v, r);
    actor->normalCache[i] = {r[0], r[1], r[2]};
  }
  actor->normalCacheTime = now;
  return 1;
}

using RegionClipper = int32_t (*)(RenderContext*, const RegionActorEntry*, ClipVertex**, int32_t*);
using StackClipper = int32_t (*)(RenderContext*, ClipVertex**, int32_t*);

// Paints one face: 0 or more to go on, negative to end the walk.
int32_t PaintFace(Walk& w, Sprite3DFace* face, int32_t kind) {
  RenderContext* context = w.context;
  const RenderInfo* info = _vxeGet3DSpriteFaceRenderInfo(w.sprite, face->faceIndex);
  if (info == nullptr) return 0;
  uint32_t m = paint::ResolveMethod(context, info->renderMethod);
  if (m == 0) return 0;
  if (w.direct3D) m = paint::ForDirect3D(m);

  const IndexedPolygon& poly = face->polygon;
  const int32_t n = poly.vertexCount;
  if (n < 3 || poly.indices == nullptr) return 0;
  int32_t r = paint::ReserveClip(context, n);
  if (r < 0) return r;

  const bool reversed = kind == kBehindUnpainted;
  const bool normals = (m & 0x20u) != 0;
  const bool affine = paint::Affine(m);
  const bool wire = RenderMethodFill(m) == kFillWireframe;
  const float* nm = context->paintNormalMatrix;
  float faceNormal[3];
  {
    const float plane[3] = {poly.normal.x, poly.normal.y, poly.normal.z};
    paint::Apply(nm, plane, faceNormal);
    if (reversed)
      for (float& c : faceNormal) c = -c;
  }
  const bool haveNormals = normals && w.definition->normals != nullptr;
  if (haveNormals) {
    r = RefreshNormals(w);
    if (r < 0) return r;
  }

  // The Direct3D back end maps a face without u, v pairs from its texture
  // plane, brought into the space of the painted vertices.
  const bool planeUV = w.direct3D && paint::Textured(m) && info->uvs == nullptr;
  float planeOrigin[3] = {}, planeU[3] = {}, planeV[3] = {};
  if (planeUV) {
    const float o[3] = {info->uvOrigin[0] + context->paintCentreOffset[0],
                        info->uvOrigin[1] + context->paintCentreOffset[1],
                        info->uvOrigin[2] + context->paintCentreOffset[2]};
    paint::Apply(context->paintMatrix, o, planeOrigin);
    for (int i = 0; i < 3; ++i) planeOrigin[i] += context->paintPosition[i];
    paint::Apply(context->paintMatrix, info->uAxis, planeU);
    paint::Apply(context->paintMatrix, info->vAxis, planeV);
  }

  ClipVertex* lit = context->litVertices;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t k = reversed ? n - 1 - i : i;
    const int32_t index = poly.indices[k];
    if (index < 0 || index >= w.definition->vertexCount) return 0;
    ClipVertex& v = lit[i];
    v = ClipVertex{};
    const Vector3& p = context->paintVertices[index];
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
    if (normals) {
      // A mesh made without normals lights every corner with the face's.
      if (haveNormals) {
        const Vector3& q = w.actor->normalCache[index];
        const float sign = reversed ? -1.0f : 1.0f;
        v.nx = sign * q.x;
        v.ny = sign * q.y;
        v.nz = sign * q.z;
      } else {
        v.nx = faceNormal[0];
        v.ny = faceNormal[1];
        v.nz = faceNormal[2];
      }
    }
    if (affine && info->uvs != nullptr) {
      v.u = info->uvs[2 * k];
      v.v = info->uvs[2 * k + 1];
    } else if (planeUV) {
      const float q[3] = {p.x, p.y, p.z};
      _vxeD3DPlaneUV(planeOrigin, planeU, planeV, q, &v.u, &v.v);
    }
  }

  RegionClipper regionClip;
  StackClipper stackClip;
  if (normals && affine) {
    regionClip = _vxeRegionClipPolyWorldUV;
    stackClip = _vxeClipPolyToPlaneStackUVNormal;
  } else if (normals) {
    regionClip = _vxeRegionClipPolyWorld;
    stackClip = _vxeClipPolyToPlaneStackNormal;
  } else if (affine) {
    regionClip = _vxeRegionClipPolyUV;
    stackClip = _vxeClipPolyToPlaneStackUV;
  } else if (wire) {
    regionClip = _vxeRegionClipPolyEdge;
    stackClip = _vxeClipPolyToPlaneStackEdge;
  } else {
    regionClip = _vxeRegionClipPoly;
    stackClip = _vxeClipPolyToPlaneStack;
  }
  ClipVertex* out = nullptr;
  int32_t count = n;
  r = regionClip(context, w.entry, &out, &count);
  if (r < 0) return r;
  if (count >= 3 && context->clipPlaneStack.top != nullptr) {
    r = stackClip(context, &out, &count);
    if (r < 0) return r;
  }
  if (count < 3) return 0;

  if ((m & 0x60u) == 0x40u)
    for (int i = 0; i < 3; ++i) context->faceNormal[i] = faceNormal[i];

  // Camera space into the first buffer; u, v and normals stay in litVertices
  // for the draw entry.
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

  RenderInfo& work = context->renderInfo;
  work = *info;
  if (paint::Textured(m)) {
    if (ObjectTypeOf(work.texture) == kSimpleSpriteInstance)
      _vxeAdvanceSimpleSprite(static_cast<SimpleSpriteInstance*>(work.texture), context->worldTime);
    if (!paint::Affine(m)) {
      const float o[3] = {info->uvOrigin[0] + context->paintCentreOffset[0],
                          info->uvOrigin[1] + context->paintCentreOffset[1],
                          info->uvOrigin[2] + context->paintCentreOffset[2]};
      paint::Apply(context->paintMatrix, o, work.uvOrigin);
      for (int i = 0; i < 3; ++i) work.uvOrigin[i] += context->paintPosition[i];
      paint::Apply(context->paintMatrix, info->uAxis, work.uAxis);
      paint::Apply(context->paintMatrix, info->vAxis, work.vAxis);
    }
  }

  int32_t drawn;
  if (w.direct3D) {
    drawn = _vxeD3DSubmitPolygon(context, nullptr, count, &work, m);
  } else {
    SpriteDrawEntry draw = paint::SpriteEntry(context->activeSpriteTable, m);
    if (draw == nullptr) return 0;
    drawn = draw(context, count, &work);
  }
  w.result = drawn;
  if (drawn > 0) ++context->polygonsDrawn;
  return drawn;
}

// ---------------------------------------------------------------------------
// Containers.

// Grows a block of `*capacity` records to `wanted`, keeping the contents.
// False when memory runs out (the block is then unchanged).
template <typename T>
bool GrowArray(T** array, uint32_t* capacity, uint32_t wanted) {
  if (*capacity >= wanted) return true;
  return _vxeGrowArray(array, capacity, int64_t{wanted} - *capacity);
}

int32_t FlagIndex(int32_t face, bool frontCell, int32_t remaining, int32_t item) {
  return (2 * face + (frontCell ? 1 : 0)) * remaining + item;
}

// Assigns the following display items to the cells their spheres reach.
int32_t ClassifyItems(Walk& w, const ClipPlaneFrame& frame, uint32_t mask) {
  RenderContext* context = w.context;
  const int32_t faceCount = w.definition->faceCount;
  if (context->bspStackCapacity <= faceCount) {
    _vxeFreeBspStack(context);
    if (_vxeAllocBspStack(context, static_cast<uint32_t>(faceCount) + 1) < 0)
      return kErrPaintPlaneStack;
  }
  const int32_t R = frame.remaining;
  int32_t* flags = context->clipPlaneStack.flags + frame.flagStart;
  const ClipPlane* planes = context->clipPlaneStack.planes + frame.planeBase;
  for (int32_t j = 0; j < R; ++j) {
    const bool excluded = (mask & 2u) != 0;
    mask >>= 1;
    if (excluded) continue;
    const DisplayItem& item = context->displayItems[w.cell.ownIndex + 1 + j];
    const ActorInstance* actor =
        item.actor != nullptr ? item.actor : paint::ActorOf(w.world, item.entry);
    if (actor == nullptr) continue;
    const float c[3] = {actor->location.x, actor->location.y, actor->location.z};
    const float radius = actor->boundingRadius * actor->size;
    int32_t sp = 0;
    Sprite3DFace* node = &w.definition->faces[0];
    for (;;) {
      Sprite3DFace* next = nullptr;
      const int32_t f = node->faceIndex;
      if (f < 0 || f >= faceCount) break;
      const ClipPlane& p = planes[f];
      const float s = p.a * c[0] + p.b * c[1] + p.c * c[2] + p.d;
      const bool front = s >= 0.0f;
      // The far side when the sphere reaches across the plane.
      if (front ? s < radius : s > -radius) {
        Sprite3DFace* far = front ? node->back : node->front;
        if (far == nullptr)
          flags[FlagIndex(f, !front, R, j)] = 1;
        else if (sp < context->bspStackCapacity)
          context->bspStack[sp++].node = far;
      }
      Sprite3DFace* nearChild = front ? node->front : node->back;
      if (nearChild == nullptr)
        flags[FlagIndex(f, front, R, j)] = 1;
      else
        next = nearChild;
      if (next == nullptr) {
        if (sp == 0) break;
        next = static_cast<Sprite3DFace*>(context->bspStack[--sp].node);
      }
      node = next;
    }
  }
  return 1;
}

// Sets up the frame, planes, entries and flags of a container walk. 1, or -1
// when an array cannot grow.
int32_t SetUpContainer(Walk& w) {
  RenderContext* context = w.context;
  ClipPlaneStack& stack = context->clipPlaneStack;
  const int32_t F = w.definition->faceCount;
  const int32_t k = static_cast<int32_t>(stack.frameCount);
  w.cell.frame = k;
  w.cell.ownIndex = context->displayCursor;
  w.cell.clipMask = context->clipMask;
  w.cell.enclosingTop = stack.top != nullptr && stack.base != nullptr
                            ? static_cast<int32_t>(stack.top - stack.base)
                            : -1;

  if (static_cast<uint32_t>(k) >= stack.frameCapacity &&
      !GrowArray(&stack.frames, &stack.frameCapacity, stack.frameCapacity + 1))
    return kErrPaintPlaneStack;
  const ClipPlaneFrame* outer = k > 0 ? &stack.frames[k - 1] : nullptr;

  ClipPlaneFrame frame{};
  frame.planeBase = outer != nullptr ? outer->planeBase + outer->planeCount : 0;
  frame.planeCount = F;
  if (!GrowArray(&stack.planes, &stack.planeCapacity,
                 static_cast<uint32_t>(frame.planeBase) + static_cast<uint32_t>(F)))
    return kErrPaintPlaneStack;
  for (int32_t i = 0; i < F; ++i) {
    const Sprite3DFace& face = w.definition->faces[i];
    if (face.faceIndex < 0 || face.faceIndex >= F) continue;
    ClipPlane& plane = stack.planes[frame.planeBase + face.faceIndex];
    plane = {};
    if (face.polygon.vertexCount < 1 || face.polygon.indices == nullptr) continue;
    const int32_t first = face.polygon.indices[0];
    if (first < 0 || first >= w.definition->vertexCount) continue;
    const float a[3] = {face.polygon.normal.x, face.polygon.normal.y, face.polygon.normal.z};
    float n[3];
    paint::Apply(context->paintNormalMatrix, a, n);
    const Vector3& p0 = context->paintVertices[first];
    plane = {n[0], n[1], n[2], -(n[0] * p0.x + n[1] * p0.y + n[2] * p0.z)};
  }

  frame.firstEntry = outer != nullptr ? outer->firstEntry + outer->pathDepth : 0;
  const uint32_t entriesWanted = static_cast<uint32_t>(frame.firstEntry) + F + 1;
  if (stack.entryCapacity < entriesWanted) {
    // The enclosing top follows the array by index.
    const bool hadTop = stack.top != nullptr;
    if (!GrowArray(&stack.base, &stack.entryCapacity, entriesWanted)) return kErrPaintPlaneStack;
    stack.top = hadTop ? stack.base + w.cell.enclosingTop : nullptr;
  }
  if (outer != nullptr) {
    stack.base[frame.firstEntry] = {kContainerMarker, nullptr};
    w.start = frame.firstEntry + 1;
  } else {
    w.start = 0;
  }
  w.limit = F;

  frame.remaining = context->displayCount - context->displayCursor - 1;
  w.cell.remaining = frame.remaining;
  frame.flagStart = outer != nullptr ? outer->flagStart + outer->flagCount : 0;
  const int64_t flagCount = 2 * static_cast<int64_t>(F) * frame.remaining;
  if (_vxeArrayBytes(flagCount + frame.flagStart, sizeof(int32_t)) < 0) return kErrPaintPlaneStack;
  frame.flagCount = static_cast<int32_t>(flagCount);
  if (!GrowArray(&stack.flags, &stack.flagCapacity,
                 static_cast<uint32_t>(frame.flagStart + frame.flagCount)))
    return kErrPaintPlaneStack;
  std::memset(stack.flags + frame.flagStart, 0, static_cast<size_t>(flagCount) * sizeof(int32_t));

  uint32_t mask = 0;
  if (outer != nullptr && context->displayCursor <= 31)
    mask = outer->exclusionMask >> context->displayCursor;
  stack.frames[k] = frame;
  return ClassifyItems(w, stack.frames[k], mask);
}

// Paints the items of the cell named by a popped entry. 0, or a negative
// result of an item's painter.
int32_t PaintCell(Walk& w, int32_t entryIndex, int32_t kind, const Sprite3DFace* face) {
  RenderContext* context = w.context;
  ClipPlaneStack& stack = context->clipPlaneStack;
  const int32_t k = w.cell.frame;
  const int32_t R = w.cell.remaining;
  const bool frontCell = kind == kFrontUnpainted || kind == kBehindDone;
  if (face->faceIndex < 0 || face->faceIndex >= w.definition->faceCount) return 0;
  const int32_t cellBase = stack.frames[k].flagStart + FlagIndex(face->faceIndex, frontCell, R, 0);
  bool any = false;
  for (int32_t j = 0; j < R && !any; ++j) any = stack.flags[cellBase + j] != 0;
  if (!any) return 0;

  ClipPlaneFrame& frame = stack.frames[k];
  frame.pathDepth = entryIndex + 1 + (k > 0 ? 1 : 0);
  uint32_t exclusion = 0;
  if (w.cell.ownIndex < 32) {
    for (int32_t j = 0; j < R; ++j) {
      const int32_t i = w.cell.ownIndex + 1 + j;
      if (i > 31) break;
      if (stack.flags[cellBase + j] == 0) exclusion |= 1u << i;
    }
  }
  frame.exclusionMask = exclusion;
  stack.frameCount = static_cast<uint32_t>(k) + 1;
  context->restPainted = 0;

  WorkArea saved;
  saved.Save(context);
  int32_t result = 0;
  for (int32_t j = 0; j < R; ++j) {
    if (context->clipPlaneStack.flags[cellBase + j] == 0) continue;
    const int32_t index = w.cell.ownIndex + 1 + j;
    const DisplayItem item = context->displayItems[index];
    const int32_t type = ObjectTypeOf(item.sprite);
    context->displayCursor = index;
    context->currentSprite = item.sprite;
    if (type != kSprite2DInstance) context->lodIndex = item.lodIndex;
    // The item's planes: the whole path down to this entry.
    context->clipPlaneStack.top = context->clipPlaneStack.base + w.start + entryIndex;
    // Items are clipped by the region's view planes, not by the container's
    // own sphere mask.
    context->clipMask = context->regionClipMask;
    int32_t r = 1;
    if (type != kNullObject) {
      SpritePainter painter = _vxeSpritePainterOfKind(type);
      if (painter == nullptr)
        paint::Fault("_vxePaint3DSpriteBsp", type);
      else
        r = painter(w.world, context, item.entry);
    }
    ClipPlaneStack& s = context->clipPlaneStack;
    s.top = w.cell.enclosingTop >= 0 ? s.base + w.cell.enclosingTop : nullptr;
    if (r < 0) {
      result = r;
      break;
    }
    if (context->restPainted != 0) break;
  }
  saved.Restore(context);
  context->clipMask = w.cell.clipMask;
  context->displayCursor = w.cell.ownIndex;
  context->clipPlaneStack.frameCount = static_cast<uint32_t>(k);
  return result;
}

int32_t RunWalk(Walk& w) {
  const bool software = !w.direct3D;
  if (!Descend(w, &w.definition->faces[0])) return kErrPaintPlaneStack;
  while (w.depth > 0) {
    int32_t kind;
    Sprite3DFace* face;
    const int32_t index = w.depth - 1;
    w.Get(index, &kind, &face);
    --w.depth;
    if (w.container) {
      const int32_t r = PaintCell(w, index, kind, face);
      if (r < 0) return r;
    }
    const RenderInfo* info = _vxeGet3DSpriteFaceRenderInfo(w.sprite, face->faceIndex);
    if (kind == kFrontUnpainted ||
        (kind == kBehindUnpainted && info != nullptr && info->twoSided != 0)) {
      const int32_t r = PaintFace(w, face, kind);
      if (r < 0) return r;
    }
    bool ok = true;
    switch (kind) {
      case kFrontUnpainted:
        ok = w.Push(kFrontDone, face) && Descend(w, software ? face->back : face->front);
        break;
      case kBehindUnpainted:
        ok = w.Push(kBehindDone, face) && Descend(w, software ? face->front : face->back);
        break;
      case kBehindDone:
      case kFrontDone: break;
      default: paint::Fault("_vxePaint3DSpriteBsp", kind); break;
    }
    if (!ok) return kErrPaintPlaneStack;
  }
  return w.result;
}

}  // namespace

int32_t _vxePaint3DSpriteBsp(World* world, RenderContext* context, RegionActorEntry* entry) {
  auto* sprite = static_cast<Sprite3DInstance*>(context->currentSprite);
  if (ObjectTypeOf(sprite) != kSprite3DInstance || sprite->definition == nullptr) return 1;
  Sprite3DDefinition* def = sprite->definition;
  if (def->faceCount <= 0 || def->faces == nullptr) return 1;
  ActorInstance* actor = paint::ActorOf(world, entry);
  if (actor == nullptr) return 1;

  Walk w{world, context, entry, sprite, def, actor, context->d3d != nullptr, false, {}};
  w.container = (sprite->header.flags & kContainerFlag) != 0 &&
                context->displayCursor < context->displayCount - 1 && context->displayCursor >= 0 &&
                context->displayItems != nullptr;
  if (!w.container) {
    if (context->bspStackCapacity <= def->faceCount) {
      _vxeFreeBspStack(context);
      if (_vxeAllocBspStack(context, static_cast<uint32_t>(def->faceCount) + 1) < 0)
        return kErrPaintPlaneStack;
    }
    w.limit = context->bspStackCapacity;
    return RunWalk(w);
  }

  const int32_t own = context->displayCursor;
  int32_t r = SetUpContainer(w);
  if (r >= 0) r = RunWalk(w);
  context->displayCursor = own;
  if (r < 0) return r;
  context->restPainted = 1;
  return r;
}

int32_t _vxePaint3DSprite(World* world, RenderContext* context, RegionActorEntry* entry) {
  ActorInstance* actor = paint::ActorOf(world, entry);
  auto* sprite = static_cast<Sprite3DInstance*>(context->currentSprite);
  if (actor == nullptr || ObjectTypeOf(sprite) != kSprite3DInstance ||
      sprite->definition == nullptr)
    return 1;
  Sprite3DDefinition* def = sprite->definition;
  const float* c = sprite->centreOffset;
  if (paint::RefreshVertexCache(actor, context->lodIndex, c, def->vertexCount, def->vertices) == 0)
    return kErrPaintVertexList;

  const float A[3] = {actor->location.x, actor->location.y, actor->location.z};
  float centre[3];
  paint::Apply(actor->scaledRotation, c, centre);
  for (int i = 0; i < 3; ++i) centre[i] += A[i];
  const float radius = actor->size * def->boundingRadius;
  if (_vxeSphereInView(context, centre[0], centre[1], centre[2], radius) == 0) {
    context->clipMask = context->regionClipMask;
    return 1;
  }

  float viewer[3];
  paint::Viewer(context, viewer);
  const float d[3] = {viewer[0] - A[0], viewer[1] - A[1], viewer[2] - A[2]};
  paint::Apply(actor->inverseRotation, d, context->paintEye);
  for (int i = 0; i < 3; ++i) context->paintEye[i] -= c[i];
  context->paintVertices = actor->vertexCache;
  std::memcpy(context->paintMatrix, actor->scaledRotation, sizeof context->paintMatrix);
  for (int i = 0; i < 3; ++i) {
    context->paintPosition[i] = A[i];
    context->paintCentreOffset[i] = c[i];
  }
  context->paintNormalMatrix = actor->rotation;

  int32_t r = _vxePaint3DSpriteBsp(world, context, entry);
  if (r < 0) r = kErrPaintMeshWalk;
  context->clipMask = context->regionClipMask;
  return r;
}

}  // namespace vxe
