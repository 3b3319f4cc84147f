#include "engine/render/world_walk.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "engine/core/engine_state.h"
#include "engine/core/math_tables.h"
#include "engine/core/memory.h"
#include "engine/core/numeric.h"
#include "engine/core/object.h"
#include "engine/core/types.h"
#include "engine/core/vec3.h"
#include "engine/core/world.h"
#include "engine/draw/draw_tables.h"
#include "engine/draw/gather.h"
#include "engine/draw/line_records.h"
#include "engine/draw/render_context.h"
#include "engine/draw/span_buffer.h"
#include "engine/render/d3d_scene.h"
#include "engine/render/painters.h"
#include "engine/scene/actor.h"
#include "engine/scene/camera.h"
#include "engine/scene/light.h"
#include "engine/scene/region.h"
#include "engine/scene/region_query.h"
#include "engine/scene/simple_sprite.h"

namespace vxe {

namespace {

// Work sizes of the span buffer when a frame outgrows it.
constexpr uint32_t kFrameRowIntervals = 128;
constexpr uint32_t kFrameColumnEntries = 32;
// The widest and tallest frame whose pixel boundaries fit in 12.20.
constexpr int32_t kMaxFrameSize = 2047;

constexpr uint32_t kTextureMethodBits = 0xFF00u;  // any texture method
constexpr uint32_t kVertexNormalsBit = 1u << 5;   // Gouraud with vertex normals
constexpr uint32_t kContainerFlag = kObjectFlagBit31;

constexpr float kNoDistance = 1e30f;
const int32_t kNoDistanceBits = static_cast<int32_t>(FloatBits(kNoDistance));

int32_t SignedBits(float x) { return static_cast<int32_t>(FloatBits(x)); }

// The squared distance between two points, 1e30 when larger (or not a number).
float SquaredDistance(const float* a, const float* b) {
  const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
  const float d = dx * dx + dy * dy + dz * dz;
  return d <= kNoDistance ? d : kNoDistance;
}

// One frame's walk.
struct Walk {
  World* world;
  RenderContext* context;
  Camera* camera;
  bool software;
  float eye[3];
  uint64_t pixelLimit;
  int32_t result;
  bool full;  // software: every pixel has been written
};

// The sphere test of a region against the view pyramid. False when the
// region lies wholly outside; else true with the planes it crosses.
bool RegionInView(const RenderContext* context, const Region* region, uint32_t* mask) {
  const OffsetSphereVolume& sphere = region->boundingSphere;
  const float q[3] = {sphere.centre[0] + context->eyeOffset[0],
                      sphere.centre[1] + context->eyeOffset[1],
                      sphere.centre[2] + context->eyeOffset[2]};
  const float r = sphere.radius;
  const float* m = context->viewMatrix;
  const float depth = Dot(q, m + 6);
  const float x = Dot(q, m);
  const float y = Dot(q, m + 3);
  const float t = context->pyramid[0];
  const float u = context->pyramid[1];

  if (!(depth + r >= context->nearDistance && depth - r <= context->farDistance)) return false;
  uint32_t bits = 0;
  // Each side plane: wholly outside when the sphere's signed distance is
  // below -r, crossing when its magnitude is at most r.
  const struct {
    float v;
    float scale;
    uint32_t bit;
  } sides[4] = {
      {y + depth * u, context->pyramid[3], kClipPlaneBottom},
      {depth * u - y, context->pyramid[3], kClipPlaneTop},
      {depth * t + x, context->pyramid[2], kClipPlaneLeft},
      {depth * t - x, context->pyramid[2], kClipPlaneRight},
  };
  for (const auto& side : sides) {
    if (side.v * side.v > side.scale * (r * r)) {
      if (side.v < 0.0f) return false;
    } else {
      bits |= side.bit;
    }
  }
  if (depth - r <= context->nearDistance) bits |= kClipPlaneNear;
  if (context->farDistance <= depth + r) bits |= kClipPlaneFar;
  *mask = bits;
  return true;
}

// The level of a light as it is read this frame; 0 without a light.
float LightLevel(LightInstance* light, uint32_t now) {
  if (light == nullptr || light->definition == nullptr) return 0.0f;
  return _vxeUpdateLightLevel(light, now);
}

RegionDynamicInfo* DynamicInfo(Region* region) {
  const int32_t kind = ObjectTypeOf(region->dynamic);
  if (kind != kRegionDynamicInfo && kind != kRegionDynamicInfoActive) return nullptr;
  return static_cast<RegionDynamicInfo*>(region->dynamic);
}

void SetRegionLights(RenderContext* context, Region* region) {
  RegionDynamicInfo* dynamic = DynamicInfo(region);
  if (dynamic == nullptr || dynamic->pointLights == nullptr || dynamic->pointLightCount <= 0) {
    context->regionLightCount = 0;
    context->regionLights = nullptr;
    return;
  }
  context->regionLightCount = dynamic->pointLightCount < dynamic->pointLightCapacity
                                  ? dynamic->pointLightCount
                                  : dynamic->pointLightCapacity;
  context->regionLights = dynamic->pointLights;
}

// The live actor instance at a slot of the world's actor list, or null.
ActorInstance* ActorAt(World* world, int32_t index) {
  void* object = GetItemListObject(GetItemList(world, kActorInstance), index);
  return ObjectTypeOf(object) == kActorInstance ? static_cast<ActorInstance*>(object) : nullptr;
}

// The sprite an actor shows at a level of detail; the null object when the
// index names no sprite of the actor.
void* ActorSprite(const ActorInstance* actor, int32_t lod) {
  if (lod < 0 || actor->spriteTable == nullptr || actor->definition == nullptr ||
      static_cast<uint32_t>(lod) >= actor->definition->spriteCount) {
    return &_vxeNullObject;
  }
  void* sprite = actor->spriteTable[lod];
  return sprite != nullptr ? sprite : &_vxeNullObject;
}

bool IsPaintedKind(int32_t type) {
  switch (type) {
    case kSprite2DInstance:
    case kSprite3DInstance:
    case kSprite4DInstance:
    case kParticleSpriteInstance:
    case kCompositeSpriteInstance:
    case kHierarchicalSpriteInstance: return true;
    default: return false;
  }
}

bool IsContainer(const void* sprite) {
  const int32_t type = ObjectTypeOf(sprite);
  if (type != kSprite3DInstance && type != kSprite4DInstance &&
      type != kHierarchicalSpriteInstance) {
    return false;
  }
  return (static_cast<const ObjectHeader*>(sprite)->flags & kContainerFlag) != 0;
}

// Paints the region's display list.
int32_t PaintRegionActors(Walk& walk, Region* region) {
  RenderContext* context = walk.context;
  const int32_t count =
      _vxeBuildDisplayList(walk.world, context, walk.camera, region, walk.software ? 1 : 0);
  if (count < 0) return count;
  for (context->displayCursor = 0; context->displayCursor < context->displayCount;
       ++context->displayCursor) {
    const DisplayItem& item = context->displayItems[context->displayCursor];
    context->currentSprite = item.sprite;
    const int32_t type = ObjectTypeOf(item.sprite);
    // The null object shows nothing; any other kind has no painter and is
    // passed over.
    if (IsPaintedKind(type)) {
      if (type != kSprite2DInstance) context->lodIndex = item.lodIndex;
      const int32_t result = _vxePaintActorSprite(walk.world, context, item.entry);
      if (result < 0) return result;
      walk.result = result;
    }
    if (walk.software && context->restPainted != 0) {
      ++context->displayCursor;
      break;
    }
  }
  return 0;
}

// The region's polygons through the active region table (or the back end).
int32_t DrawRegionPolygons(Walk& walk, Region* region, RegionGeometry* geometry) {
  RenderContext* context = walk.context;
  // Only vertices that exist are transformed, and only polygons whose
  // corners are among them are drawn.
  int32_t vertexCount = geometry->renderVertexCount;
  if (vertexCount > region->vertexCount) vertexCount = region->vertexCount;
  if (vertexCount < 0 || region->vertices == nullptr) vertexCount = 0;

  if (context->viewVertexCapacity < vertexCount) {
    _vxeFreeViewVertices(context);
    const int32_t r = _vxeAllocViewVertices(context, vertexCount);
    if (r < 0) return r;
  }
  const float* lensX = context->lensX;
  const float* lensY = context->lensY;
  const float* depth = context->viewMatrix + 6;
  for (int32_t k = 0; k < vertexCount; ++k) {
    const Vector3& v = region->vertices[k];
    const float q[3] = {v.x + context->eyeOffset[0], v.y + context->eyeOffset[1],
                        v.z + context->eyeOffset[2]};
    context->viewVertices[k] = Vector3{Dot(q, lensX), Dot(q, lensY), Dot(q, depth)};
  }

  const int32_t polygonCount = geometry->polygons != nullptr ? geometry->polygonCount : 0;
  for (int32_t step = 0; step < polygonCount; ++step) {
    // In software the first polygon to cover a pixel keeps it (the span
    // buffer). The 3D device draws without a depth buffer, where the last
    // one wins: it takes the region's polygons last to first, so that the
    // same polygon ends up in front (a door before its wall, a house front
    // before what lies behind it in the same region).
    const int32_t p = walk.software ? step : polygonCount - 1 - step;
    RegionPolygon& polygon = geometry->polygons[p];
    RenderInfo& info = polygon.renderInfo;
    uint32_t method = info.renderMethod;
    if ((method & kUserRenderMethodBit) != 0) {
      method = GetRenderMethodRemap(context, method & ~kUserRenderMethodBit);
    }
    if (method == 0) continue;
    const Vector3& normal = polygon.polygon.normal;
    if (normal.x * walk.eye[0] + normal.y * walk.eye[1] + normal.z * walk.eye[2] +
            polygon.polygon.planeDistance <=
        0.0f) {
      continue;
    }
    // A method without a draw entry, or corners that were not transformed,
    // leave nothing to draw.
    RegionDrawEntry entry = nullptr;
    if (walk.software) {
      if (method > kMaxRenderMethod) continue;
      entry = context->activeRegionTable != nullptr ? context->activeRegionTable[method] : nullptr;
      if (entry == nullptr) continue;
    }
    if (polygon.polygon.vertexCount < 3 ||
        !_vxePolygonIndicesBelow(&polygon.polygon, vertexCount)) {
      continue;
    }

    if ((method & kTextureMethodBits) != 0 && ObjectTypeOf(info.texture) == kSimpleSpriteInstance) {
      auto* texture = static_cast<SimpleSpriteInstance*>(info.texture);
      if (texture->definition != nullptr && texture->definition->frameCount > 1) {
        _vxeAdvanceSimpleSprite(texture, context->worldTime);
      }
    }

    if ((method & kVertexNormalsBit) != 0) {
      if (geometry->vertexNormals == nullptr) return kErrNoVertexNormals;
      const int32_t n = polygon.polygon.vertexCount;
      const int32_t reserved = _vxeReserveClipVertices(context, n);
      if (reserved < 0) return reserved;
      for (int32_t k = 0; k < n; ++k) {
        const Vector3& vn = geometry->vertexNormals[polygon.polygon.indices[k]];
        ClipVertex& lit = context->litVertices[k];
        lit.nx = vn.x;
        lit.ny = vn.y;
        lit.nz = vn.z;
      }
    }

    const int32_t result = walk.software
                               ? entry(context, &polygon.polygon, &info)
                               : _vxeD3DSubmitPolygon(context, &polygon.polygon, 0, &info, method);
    if (result < 0) return result;
    if (result > 0) ++context->polygonsDrawn;
    walk.result = result;
    if (walk.software && context->drawnPixels >= walk.pixelLimit) {
      walk.full = true;
      return 0;
    }
  }
  return 0;
}

// The backdrop entry for this frame: chooses a render info of the current
// level-of-detail set, copies it into the context and paints it when it has
// a simple-sprite texture.
int32_t DrawBackdrop(Walk& walk, Region* region, RegionSpriteGeometry* sky) {
  RenderContext* context = walk.context;
  if (sky->lodSets == nullptr || sky->currentLodSet < 0 || sky->currentLodSet >= sky->lodSetCount) {
    return 0;
  }
  const SkyLodSet& set = sky->lodSets[sky->currentLodSet];
  if (set.entries == nullptr || set.entryCount < 1) return 0;

  int32_t chosen;
  if (set.entryCount == 1) {
    chosen = set.entries[0].renderInfoIndex;
  } else {
    const float d = SquaredDistance(walk.eye, region->boundingSphere.centre);
    // A set without its 1e30 terminator ends at its last entry.
    int32_t e = set.entryCount - 1;
    for (int32_t k = 0; k < set.entryCount; ++k) {
      if (set.entries[k].switchDistanceSquared >= d) {
        e = k;
        break;
      }
    }
    chosen = set.entries[e].renderInfoIndex;
    if (SignedBits(set.entries[e].switchDistanceSquared) < kNoDistanceBits &&
        e + 1 < set.entryCount) {
      const SkyLodEntry& next = set.entries[e + 1];
      if (next.renderInfoIndex == sky->previousRenderInfo &&
          !(d < next.switchBackDistanceSquared)) {
        chosen = sky->previousRenderInfo;
      }
    }
  }
  sky->previousRenderInfo = chosen;
  if (sky->renderInfos == nullptr || chosen < 0 || chosen >= sky->renderInfoCount) return 0;
  context->renderInfo = sky->renderInfos[chosen];
  if (ObjectTypeOf(context->renderInfo.texture) != kSimpleSpriteInstance) return 0;
  const int32_t result = _vxePaintBackground(context, walk.camera, region);
  if (result < 0) return result;
  walk.result = result;
  return 0;
}

int32_t DrawGeometry(Walk& walk, Region* region) {
  switch (ObjectTypeOf(region->geometry)) {
    case kRegionGeometry:
      return DrawRegionPolygons(walk, region, static_cast<RegionGeometry*>(region->geometry));
    case kRegionSpriteGeometry:
      return DrawBackdrop(walk, region, static_cast<RegionSpriteGeometry*>(region->geometry));
    default: return 0;
  }
}

// One region of the walk: 0 when done or passed over, or a negative code.
int32_t WalkRegion(Walk& walk, Region* region, bool fogPair) {
  RenderContext* context = walk.context;
  if (fogPair) {
    context->activeRegionTable = context->fogRegionTable;
    context->activeSpriteTable = context->fogSpriteTable;
  } else {
    context->activeRegionTable = context->noFogRegionTable;
    context->activeSpriteTable = context->noFogSpriteTable;
  }

  uint32_t mask = 0;
  if (!RegionInView(context, region, &mask)) return 0;
  context->regionClipMask = mask;
  context->clipMask = mask;
  ++context->regionsDrawn;

  const int32_t kind = ObjectTypeOf(region->geometry);
  if (kind == kRegionGeometry) {
    context->ambient = LightLevel(static_cast<RegionGeometry*>(region->geometry)->ambientLight,
                                  context->worldTime);
  } else {
    if (walk.software) {
      context->regionClipMask = kAllClipPlanes;
      context->clipMask = kAllClipPlanes;
    }
    context->ambient =
        kind == kRegionSpriteGeometry
            ? LightLevel(static_cast<RegionSpriteGeometry*>(region->geometry)->ambientLight,
                         context->worldTime)
            : 1.0f;
  }
  SetRegionLights(context, region);

  int32_t r;
  if (walk.software) {
    if ((r = PaintRegionActors(walk, region)) < 0) return r;
    return DrawGeometry(walk, region);
  }
  if ((r = DrawGeometry(walk, region)) < 0) return r;
  return PaintRegionActors(walk, region);
}

// Software frame start: span rows and column lists for the buffer, the
// clear, the row counts and the pixel counter.
int32_t StartSoftwareFrame(RenderContext* context, int32_t width, int32_t height) {
  if (context->rowCount < height) {
    _vxeFreeRowIntervals(context);
    const int32_t r =
        _vxeAllocRowIntervals(context, static_cast<uint32_t>(height), kFrameRowIntervals);
    if (r < 0) return r;
  }
  if (context->columnCount < static_cast<uint32_t>(width)) {
    _vxeFreeColumnSpanLists(context);
    const int32_t r =
        _vxeAllocColumnSpanLists(context, static_cast<uint32_t>(width), kFrameColumnEntries);
    if (r < 0) return r;
  }
  if (context->clearFlag != 0) {
    uint8_t* row = context->frameBase;
    for (int32_t y = 0; y < height; ++y, row += context->pitch) {
      std::memset(row, context->clearColour, static_cast<size_t>(width));
    }
  }
  std::memset(context->rowCounts, 0, static_cast<size_t>(height) * sizeof(uint32_t));
  context->drawnPixels = 0;
  return 1;
}

// The regions visible from the eye's cell of the region's visibility tree;
// null (none) when the tree leads nowhere.
const VisibleList* FindVisibleList(const RegionGeometry* geometry, const float* p) {
  if (geometry->visTree == nullptr || geometry->visNodeCount <= 0) return nullptr;
  const VisNode* node = &geometry->visTree[0];
  // A well-formed tree reaches a leaf within as many steps as it has nodes.
  for (int32_t steps = 0; node != nullptr && steps <= geometry->visNodeCount; ++steps) {
    if (node->visibleList != nullptr) return node->visibleList;
    node = node->a * p[0] + node->b * p[1] + node->c * p[2] + node->d <= 0.0f ? node->back
                                                                              : node->front;
  }
  return nullptr;
}

// Walks the regions in drawing order and returns the frame's result.
int32_t WalkRegions(Walk& walk, Region* cameraRegion, RegionGeometry* geometry) {
  RenderContext* context = walk.context;
  const VisibleList* visible = FindVisibleList(geometry, walk.eye);
  int32_t listCount = 0;
  if (visible != nullptr && visible->regions != nullptr && visible->count > 0) {
    listCount = visible->count;
  }

  int32_t r = _vxeBuildViewMatrix(context, walk.camera);
  if (r < 0) return r;
  const float t = g_mathTables->tangentNodes[TruncToInt32(walk.camera->halfFieldOfView)].tangent;
  const float u = t / walk.camera->aspect;
  context->pyramid[0] = t;
  context->pyramid[1] = u;
  context->pyramid[2] = t * t + 1.0f;
  context->pyramid[3] = u * u + 1.0f;
  context->fogStart = 0.0f;

  // The lists run from the farthest region to the nearest: software draws
  // the camera's region, then the list backwards (front to back); the back
  // end draws the list forwards, then the camera's region (back to front).
  for (int32_t step = 0; step <= listCount; ++step) {
    Region* region;
    bool own;
    if (walk.software) {
      own = step == 0;
      region = own ? cameraRegion : GetRegion(walk.world, visible->regions[listCount - step]);
    } else {
      own = step == listCount;
      region = own ? cameraRegion : GetRegion(walk.world, visible->regions[step]);
    }
    if (region == nullptr) continue;  // an index beyond the region list
    r = WalkRegion(walk, region, own && geometry->fog != 0);
    if (r < 0) return r;
    if (walk.full) break;
  }
  return walk.result;
}

}  // namespace

int32_t _vxeChooseActorLOD(World*, ActorInstance* actor, const float* eye) {
  const ActorAction* action = actor->currentActionRecord;
  if (action == nullptr || action->lodEntries == nullptr || action->lodEntryCount == 0) return -1;
  const ActorLODEntry* entries = action->lodEntries;
  const int32_t count = static_cast<int32_t>(action->lodEntryCount);
  if (count == 1) return entries[0].spriteIndex;

  const float position[3] = {actor->location.x, actor->location.y, actor->location.z};
  const float d = SquaredDistance(eye, position);
  // A list without its 1e30 terminator ends at its last entry.
  int32_t e = count - 1;
  for (int32_t k = 0; k < count; ++k) {
    if (entries[k].switchDistanceSquared >= d) {
      e = k;
      break;
    }
  }
  if (SignedBits(entries[e].switchDistanceSquared) < kNoDistanceBits && e + 1 < count) {
    const ActorLODEntry& next = entries[e + 1];
    if (next.spriteIndex == (actor->lastPaintedSprite & 0x7FFFFFFF) &&
        next.switchBackDistanceSquared <= d) {
      return next.spriteIndex;
    }
  }
  return entries[e].spriteIndex;
}

int32_t _vxeBuildDisplayList(World* world, RenderContext* context, Camera* camera, Region* region,
                             int32_t software) {
  RegionDynamicInfo* dynamic = DynamicInfo(region);
  if (dynamic == nullptr) return 0;
  int32_t count = dynamic->actors != nullptr ? dynamic->actorCount : 0;
  if (count > dynamic->actorCapacity) count = dynamic->actorCapacity;
  if (count < 0) count = 0;

  if (context->displayCapacity < count) {
    // The old items are of no use: a new array replaces them.
    _vxeFree(context->displayItems);
    context->displayItems = nullptr;
    context->displayCapacity = 0;
    context->displayCount = 0;
    auto* items = _vxeNewArray<DisplayItem>(count);
    if (items == nullptr) return -1;
    context->displayItems = items;
    context->displayCapacity = count;
  }

  const ActorInstance* own = GetCameraAttachedActor(world, camera);
  const float eye[3] = {camera->x, camera->y, camera->z};
  DisplayItem* items = context->displayItems;
  const float* depthColumn = context->viewMatrix + 6;
  int32_t n = 0;
  int32_t containers = 0;
  for (int32_t k = 0; k < count; ++k) {
    RegionActorEntry* entry = &dynamic->actors[k];
    ActorInstance* actor = ActorAt(world, entry->actorIndex);
    if (actor == nullptr || actor == own) continue;
    if ((actor->header.flags & kActorHidden) != 0) continue;
    const int32_t lod = _vxeChooseActorLOD(world, actor, eye);
    DisplayItem item{entry, 0.0f, actor, lod, ActorSprite(actor, lod)};
    if (IsContainer(item.sprite)) {
      items[n] = items[containers];
      items[containers] = item;
      ++containers;
    } else {
      const float q[3] = {actor->location.x + context->eyeOffset[0],
                          actor->location.y + context->eyeOffset[1],
                          actor->location.z + context->eyeOffset[2]};
      item.depth = Dot(q, depthColumn);
      items[n] = item;
    }
    ++n;
  }

  // Exchange sort of the non-containers: nearest first in software, farthest
  // first for the back end; equal depths keep their places.
  for (int32_t i = containers; i < n - 1; ++i) {
    for (int32_t j = i + 1; j < n; ++j) {
      const bool before =
          software != 0 ? items[j].depth < items[i].depth : items[j].depth > items[i].depth;
      if (before) std::swap(items[i], items[j]);
    }
  }

  context->displayCount = n;
  context->displayCursor = 0;
  if (software != 0) context->restPainted = 0;
  return n;
}

int32_t RenderWorld(World* world, RenderContext* context, Camera* camera) {
  if (VXE_NOT_STARTED()) return kErrGeneral;
  if (world == nullptr || context == nullptr || camera == nullptr) return kErrGeneral;
  const int32_t width = camera->renderBufferWidth;
  const int32_t height = camera->renderBufferHeight;
  if (width <= 0 || height <= 0) return 1;
  // Screen positions are 12.20: a row or column beyond what that holds is
  // refused before anything is written, as is a buffer that cannot be drawn.
  if (width > kMaxFrameSize || height > kMaxFrameSize) return kErrGeneral;
  const bool software = context->d3d == nullptr;
  if (software && (camera->renderBuffer == nullptr || camera->screenPitch < width)) {
    return kErrGeneral;
  }
  context->halfWidth = static_cast<int32_t>(static_cast<uint32_t>(width) << 19);
  context->halfHeight = static_cast<int32_t>(static_cast<uint32_t>(height) << 19);

  context->polygonsDrawn = 0;
  context->regionsDrawn = 0;
  context->pitch = camera->screenPitch;
  context->frameBase = camera->renderBuffer;
  context->nearDistance = camera->nearDistance;
  context->farDistance = camera->farDistance;
  context->clipPlaneStack.top = nullptr;
  context->clipPlaneStack.frameCount = 0;

  if (context->table == nullptr) return kErrNoPenArrayTable;
  context->worldTime = world->worldTime;

  if (software) {
    const int32_t r = StartSoftwareFrame(context, width, height);
    if (r < 0) return r;
  } else {
    const int32_t r = _vxeD3DBeginScene(context, camera);
    if (r != 0) return r;
  }

  Walk walk{world,
            context,
            camera,
            software,
            {camera->x, camera->y, camera->z},
            static_cast<uint64_t>(width) * static_cast<uint64_t>(height),
            1,
            false};
  context->eyeOffset[0] = -camera->x;
  context->eyeOffset[1] = -camera->y;
  context->eyeOffset[2] = -camera->z;

  // The headlight: the point light carried by the camera's actor.
  context->headlightIntensity = 0.0f;
  context->headlight = nullptr;
  if (const ActorInstance* actor = GetCameraAttachedActor(world, camera)) {
    PointLight* light = actor->pointLight;
    if (ObjectTypeOf(light) == kPointLight) {
      context->headlight = light;
      const float level = LightLevel(light->light, context->worldTime);
      context->headlightIntensity = light->radius * light->radius * level * 0.05f;
    }
  }

  // A camera outside every region, or in one without polygons, sees nothing.
  int32_t result = 1;
  Region* cameraRegion = GetRegion(world, camera->regionIndex);
  if (cameraRegion != nullptr && ObjectTypeOf(cameraRegion->geometry) == kRegionGeometry) {
    result = WalkRegions(walk, cameraRegion, static_cast<RegionGeometry*>(cameraRegion->geometry));
  }
  if (!software) _vxeD3DEndScene(context);
  return result;
}

}  // namespace vxe
