/*
 * Answers queries on region records and takes them apart. Region blocks are allocated and linked
 * into the world, the world plane tree maps a point to a region index, and accessors read or write
 * one field of a region's geometry, backdrop geometry, collision record or dynamic record. Each
 * accessor reaches its part through a helper that checks the part's kind code first, so a missing
 * or mismatched part yields a neutral value or kErrGeneral instead of a bad cast. DeleteRegion
 * frees owned parts and releases counted light and texture references, but leaves the record
 * itself to its block. FindActorsInView gathers actors from the viewer's region and from the
 * visible list of its cell, optionally culled by a view cone.
 */
#include "engine/scene/region_query.h"

#include <cstring>

#include "engine/core/active_ai.h"
#include "engine/core/dictionary.h"
#include "engine/core/engine_state.h"
#include "engine/core/float_math.h"
#include "engine/core/math_tables.h"
#include "engine/core/memory.h"
#include "engine/core/numeric.h"
#include "engine/core/types.h"
#include "engine/core/vec3.h"
#include "engine/core/world.h"
#include "engine/scene/actor.h"
#include "engine/scene/record_fields.h"

namespace vxe {

namespace {

// Gives the kind table the address of a region's AI list link, so that shared code can read and
// clear it.
ActiveAIListNode** RegionAINode(void* object) { return &static_cast<Region*>(object)->aiNode; }

}  // namespace

// Registered by the engine's start (engine.cpp).
void _vxeRegisterRegionKind() {
  // Starts from the kind's current operations and replaces only the delete and AI-link entries, so
  // any others already set are kept.
  ObjectKindOps ops = GetObjectKindOps(kRegion);
  ops.deleteObject = [](World* world, void* object) {
    return DeleteRegion(world, static_cast<Region*>(object));
  };
  ops.activeAINode = RegionAINode;
  SetObjectKindOps(kRegion, ops);
}

namespace {

// Element i of a counted array, or null (no array, i past its end).
template <typename T>
T* Element(T* array, int32_t count, uint32_t i) {
  // Null when the array is missing or `i` is not below `count`. Because `i` is unsigned, a
  // caller's negative index arrives as a large value and fails the bound.
  return array != nullptr && i < static_cast<uint32_t>(count) ? &array[i] : nullptr;
}

// Each part helper returns its part only when the part's leading kind code matches. A backdrop
// holds the null object in its collision and dynamic slots, so Collision and Dynamic return null
// for it.
RegionGeometry* Geometry(const Region* region) {
  if (region == nullptr || ObjectTypeOf(region->geometry) != kRegionGeometry) return nullptr;
  return static_cast<RegionGeometry*>(region->geometry);
}

RegionSpriteGeometry* SkyGeometry(const Region* region) {
  if (region == nullptr || ObjectTypeOf(region->geometry) != kRegionSpriteGeometry) return nullptr;
  return static_cast<RegionSpriteGeometry*>(region->geometry);
}

CollisionInfo* Collision(const Region* region) {
  if (region == nullptr || ObjectTypeOf(region->collision) != kCollisionInfo) return nullptr;
  return static_cast<CollisionInfo*>(region->collision);
}

// Both the plain and the active dynamic kinds are accepted.
RegionDynamicInfo* Dynamic(const Region* region) {
  if (region == nullptr) return nullptr;
  const int32_t kind = ObjectTypeOf(region->dynamic);
  if (kind != kRegionDynamicInfo && kind != kRegionDynamicInfoActive) return nullptr;
  return static_cast<RegionDynamicInfo*>(region->dynamic);
}

RegionPolygon* Polygon(const Region* region, uint32_t i) {
  RegionGeometry* geometry = Geometry(region);
  return geometry != nullptr ? Element(geometry->polygons, geometry->polygonCount, i) : nullptr;
}

RenderInfo* PolygonInfo(const Region* region, uint32_t i) {
  RegionPolygon* polygon = Polygon(region, i);
  return polygon != nullptr ? &polygon->renderInfo : nullptr;
}

// Null when the region is not a backdrop, when `s` is past the set count, or when `e` is past that
// set's entry count.
SkyLodEntry* SkyEntry(const Region* region, uint32_t s, uint32_t e) {
  RegionSpriteGeometry* sky = SkyGeometry(region);
  const SkyLodSet* set = sky != nullptr ? Element(sky->lodSets, sky->lodSetCount, s) : nullptr;
  return set != nullptr ? Element(set->entries, set->entryCount, e) : nullptr;
}

// The render info that entry e of LOD set s names.
RenderInfo* SkyInfo(const Region* region, uint32_t s, uint32_t e) {
  const SkyLodEntry* entry = SkyEntry(region, s, e);
  if (entry == nullptr) return nullptr;
  // This cannot be null here, because SkyEntry already succeeded on the same region.
  RegionSpriteGeometry* sky = SkyGeometry(region);
  // The entry's render info index is bounded by the render info count. A negative index becomes a
  // large unsigned value and fails that bound.
  return Element(sky->renderInfos, sky->renderInfoCount,
                 static_cast<uint32_t>(entry->renderInfoIndex));
}

// The live actor instance in a slot of the world's actor list, or null.
ActorInstance* LiveActor(World* world, int32_t index) {
  // After deletions a slot may be empty or hold another kind, so the type is checked before the
  // cast.
  void* object = GetItemListObject(GetItemList(world, kActorInstance), index);
  return ObjectTypeOf(object) == kActorInstance ? static_cast<ActorInstance*>(object) : nullptr;
}

// Releases a region's reference on its ambient light; a light no longer
// listed is left alone. The reference keeps the light alive (a referenced
// instance refuses deletion), so its slot can be read.
void ReleaseAmbientLight(World* world, LightInstance* light) {
  if (_vxeIsObjectListed(world, kLightInstance, light)) _vxeDecrementRefCount(light);
}

// Releases a texture reference held by a region's render info.
void ReleaseTexture(World* world, RenderInfo* info) {
  // The texture's reference is dropped only while the texture is still listed as a sprite
  // instance. The pointer is cleared either way, so a second release does nothing.
  if (_vxeIsObjectListed(world, kSimpleSpriteInstance, info->texture)) {
    _vxeDecrementRefCount(info->texture);
  }
  info->texture = nullptr;
}

void Copy3(float* to, const float* from) {
  to[0] = from[0];
  to[1] = from[1];
  to[2] = from[2];
}

}  // namespace

Region* _vxeCreateRegionBlock(World* world, int32_t count) {
  // The byte-size check refuses a count whose total allocation would not fit.
  if (world == nullptr || count <= 0 || _vxeArrayBytes(count, sizeof(Region)) < 0) return nullptr;
  // Both allocations sit in guards, so if either one fails the other is freed and nothing is
  // linked into the world.
  FreeGuard<WorldOwnedBlock> ownedGuard(_vxeNew<WorldOwnedBlock>());
  FreeGuard<Region> regionsGuard(_vxeNewArray<Region>(count));
  if (ownedGuard.get() == nullptr || regionsGuard.get() == nullptr) return nullptr;
  WorldOwnedBlock* owned = ownedGuard.release();
  Region* regions = regionsGuard.release();
  for (int32_t i = 0; i < count; ++i) {
    // Each record starts with its region and sphere kind codes set, so kind checks recognise it
    // before any reader fills it.
    regions[i].header.type = kRegion;
    regions[i].boundingSphere.type = kOffsetSphereVolume;
  }
  // Records of regions that are listed and records never used alike go with
  // the world, after every region has been taken apart.
  owned->block = regions;
  // The new block is pushed onto the head of the world's owned-block list.
  owned->next = world->ownedBlocks;
  world->ownedBlocks = owned;
  return regions;
}

void _vxeDropRegionBlock(World* world, Region* regions) {
  if (world == nullptr || regions == nullptr) return;
  // Walking by pointer-to-link lets a block at the head and a block in the middle be unlinked the
  // same way. A block that is not in the list frees nothing.
  for (WorldOwnedBlock** link = &world->ownedBlocks; *link != nullptr; link = &(*link)->next) {
    WorldOwnedBlock* owned = *link;
    if (owned->block != regions) continue;
    *link = owned->next;
    _vxeFree(owned->block);
    _vxeFree(owned);
    return;
  }
}

// Returns one more than the first region index referenced outside 0..count-1, or 0 when every
// reference checked is in range. References are checked in this order: obstacles, proximal
// entries, visible lists, then the plane tree. Example: with 10 regions, an obstacle leading into
// region 12 gives 13.
int32_t _vxeFindMissingRegionNumber(World* world) {
  const int32_t count = GetRegionCount(world);
  auto missing = [count](int64_t index) { return index < 0 || index >= count; };
  for (int32_t r = 0; r < count; ++r) {
    const Region* region = static_cast<const Region*>(GetRegion(world, r));
    if (region == nullptr) continue;
    if (const CollisionInfo* info = Collision(region)) {
      for (int32_t i = 0; info->obstacles != nullptr && i < info->obstacleCount; ++i) {
        const int32_t next = info->obstacles[i].nextRegion;
        if (missing(next)) return next + 1;
      }
      for (int32_t i = 0; info->proximalRegions != nullptr && i < info->proximalRegionCount; ++i) {
        const int32_t near = info->proximalRegions[i].region;
        if (missing(near)) return near + 1;
      }
    }
    if (const RegionGeometry* geometry = Geometry(region)) {
      for (int32_t i = 0; geometry->visibleLists != nullptr && i < geometry->visibleListCount;
           ++i) {
        const VisibleList& list = geometry->visibleLists[i];
        for (int32_t j = 0; list.regions != nullptr && j < list.count; ++j) {
          if (missing(list.regions[j])) return list.regions[j] + 1;
        }
      }
    }
  }
  // The plane tree: the readers refuse cycles, so a walk with a stack ends.
  if (world == nullptr || world->worldTree == nullptr) return 0;
  // An explicit stack starts with 64 slots. At each inner node the walk pushes the back child and
  // continues to the front child, so reaching a leaf ends one path.
  int32_t capacity = 64;
  int32_t depth = 0;
  auto** stack = _vxeNewArray<const WorldTreeNode*>(capacity);
  if (stack == nullptr) return 0;
  int32_t result = 0;
  stack[depth++] = world->worldTree;
  // The walk stops at the first out-of-range leaf.
  while (depth > 0 && result == 0) {
    const WorldTreeNode* node = stack[--depth];
    while (node != nullptr) {
      if (node->leaf != 0) {
        // Widening before subtracting keeps `leaf - 1` from overflowing for the smallest int32_t.
        if (missing(static_cast<int64_t>(node->leaf) - 1)) result = node->leaf;
        break;
      }
      if (node->back != nullptr) {
        // If growth fails, the back branch is dropped and the current path ends. The walk still
        // finishes with whatever result it has so far.
        if (depth == capacity && !_vxeGrowArray(&stack, &capacity, capacity)) break;
        stack[depth++] = node->back;
      }
      node = node->front;
    }
  }
  _vxeFree(stack);
  return result;
}

int32_t FindRegionIndex(World* world, const float* point) {
  if (world == nullptr || point == nullptr || world->worldTree == nullptr) return -1;
  const float x = point[0];
  const float y = point[1];
  const float z = point[2];
  const WorldTreeNode* node = world->worldTree;
  // A tree read from a file may loop: Brent's cycle check keeps one node and
  // moves it forward at every power of two, so a descent that comes back to a
  // node it passed stops within twice the loop's length.
  const WorldTreeNode* saved = node;
  uint32_t power = 1;
  uint32_t steps = 0;
  // The descent continues until a leaf. A missing child returns -1.
  while (node->leaf == 0) {
    const float s = node->a * x + node->b * y + node->c * z;
    // `s > -d` is the front test a x + b y + c z + d > 0 rearranged, so a point on the plane goes
    // back. Example: for plane (0,0,1,-5), a point with z = 6 gives s = 6 > 5 and goes front.
    node = s > -node->d ? node->front : node->back;
    if (node == nullptr || node == saved) return -1;
    // The saved node moves after 1, 2, 4, 8 and further doubling step counts.
    if (++steps == power) {
      saved = node;
      power <<= 1;
      steps = 0;
    }
  }
  const int32_t index = node->leaf - 1;
  // A leaf that names a region past the world's region count gives -1.
  if (index < 0 || index >= GetRegionCount(world)) return -1;
  return index;
}

Region* FindRegion(World* world, const float* point) {
  const int32_t index = FindRegionIndex(world, point);
  if (index < 0) return nullptr;
  // The slot at that index must still hold a live region.
  void* object = GetItemListObject(GetItemList(world, kRegion), index);
  return ObjectTypeOf(object) == kRegion ? static_cast<Region*>(object) : nullptr;
}

// Solves the floor plane for height: z = -(a x + b y + d) / c. Example: floor (0,0,1,-5) gives 5
// at every x and y. A missing record or a vertical plane (c = 0) gives kNoFloorHeight.
float GetFloorHeight(const Region* region, float x, float y) {
  const CollisionInfo* info = Collision(region);
  if (info == nullptr || info->c == 0.0f) return kNoFloorHeight;
  return -(info->a * x + info->b * y + info->d) / info->c;
}

// `out` is left untouched when there is no collision record. The result is 0 in every case.
int32_t GetFloorNormal(const Region* region, float* out) {
  const CollisionInfo* info = Collision(region);
  if (info != nullptr && out != nullptr) {
    out[0] = info->a;
    out[1] = info->b;
    out[2] = info->c;
  }
  return 0;
}

// Without a collision record, the plane written is all zero, the same values a region with no
// floor polygon holds.
int32_t GetFloorPlane(const Region* region, Plane* out) {
  if (out == nullptr) return 0;
  const CollisionInfo* info = Collision(region);
  out->kind = kPlane;
  out->a = info != nullptr ? info->a : 0.0f;
  out->b = info != nullptr ? info->b : 0.0f;
  out->c = info != nullptr ? info->c : 0.0f;
  out->d = info != nullptr ? info->d : 0.0f;
  return 0;
}

// Returns -1 without a dynamic record. Otherwise it returns the number of entries stepped over,
// including those skipped for a dead actor or a missing callback.
int32_t CallRegionActorCallbacks(World* world, Region* region, const int32_t* event) {
  const RegionDynamicInfo* dynamic = Dynamic(region);
  if (dynamic == nullptr) return -1;
  int32_t visited = 0;
  // A callback may change the list: re-read the count at every step.
  for (int32_t i = 0; i < dynamic->actorCount && dynamic->actors != nullptr; ++i) {
    ++visited;
    ActorInstance* actor = LiveActor(world, dynamic->actors[i].actorIndex);
    if (actor == nullptr || actor->definition == nullptr ||
        actor->definition->callback == nullptr) {
      continue;
    }
    actor->definition->callback(event, world, actor);
  }
  return visited;
}

// Frees what an obstacle owns according to its type, then zeroes the obstacle so none of its
// fields still point at freed memory.
void _vxeFreeObstacleParts(Obstacle* obstacle) {
  if (obstacle->geometry != nullptr) {
    // An edge polygon owns its edge array as well as the polygon record.
    if (obstacle->type == kObstacleEdgePolygon) {
      _vxeFree(static_cast<EdgePolygon*>(obstacle->geometry)->edges);
    }
    // Vertex obstacles point into the region's vertex array.
    if (obstacle->type != kObstacle2DVertex && obstacle->type != kObstacle3DVertex) {
      _vxeFree(obstacle->geometry);
    }
  }
  _vxeFree(obstacle->userData);
  *obstacle = Obstacle{};
}

// Works in this order: AI list, dictionary, tag, vertices, geometry, collision, dynamic, user
// data. Each pointer is cleared after freeing, so a second call finds nothing left to free. The
// region record stays in its block and goes when the world frees its blocks. Returns 0 for any
// non-null region.
int32_t DeleteRegion(World* world, Region* region) {
  if (region == nullptr) return kErrGeneral;
  if (region->aiNode != nullptr) RemoveItemFromActiveAIList(world, region);

  // The dictionary entry is removed under the tag before the tag is freed.
  if ((region->header.flags & kObjectInDictionary) != 0 && region->header.tag != nullptr) {
    RemoveEntryFromDictionary(world, region->header.tag);
  }
  region->header.flags &= ~kObjectInDictionary;
  _vxeFree(region->header.tag);
  region->header.tag = nullptr;

  _vxeFree(region->vertices);
  region->vertices = nullptr;
  region->vertexCount = 0;

  // Plain geometry and backdrop geometry are told apart by kind code, so only one of the two
  // branches runs.
  if (RegionGeometry* geometry = Geometry(region)) {
    ReleaseAmbientLight(world, geometry->ambientLight);
    _vxeFree(geometry->vertexNormals);
    // Each polygon gives up its texture reference and frees its corner indices and texture
    // coordinates.
    for (int32_t i = 0; geometry->polygons != nullptr && i < geometry->polygonCount; ++i) {
      RegionPolygon& polygon = geometry->polygons[i];
      ReleaseTexture(world, &polygon.renderInfo);
      _vxeFree(polygon.polygon.indices);
      _vxeFree(polygon.renderInfo.uvs);
    }
    _vxeFree(geometry->polygons);
    // Leaves share lists, but every list lives once in the array: freeing by
    // the array frees each index array once, whatever the tree looks like.
    for (int32_t i = 0; geometry->visibleLists != nullptr && i < geometry->visibleListCount; ++i) {
      _vxeFree(geometry->visibleLists[i].regions);
      geometry->visibleLists[i].regions = nullptr;
    }
    // The nodes live in one array, so a single free releases the whole tree.
    _vxeFree(geometry->visTree);
    _vxeFree(geometry->visibleLists);
    _vxeFree(geometry);
  } else if (RegionSpriteGeometry* sky = SkyGeometry(region)) {
    ReleaseAmbientLight(world, sky->ambientLight);
    // Each set's entries are freed before the set array.
    for (int32_t s = 0; sky->lodSets != nullptr && s < sky->lodSetCount; ++s) {
      _vxeFree(sky->lodSets[s].entries);
    }
    _vxeFree(sky->lodSets);
    for (int32_t i = 0; sky->renderInfos != nullptr && i < sky->renderInfoCount; ++i) {
      ReleaseTexture(world, &sky->renderInfos[i]);
      _vxeFree(sky->renderInfos[i].uvs);
    }
    _vxeFree(sky->renderInfos);
    _vxeFree(sky);
  }
  region->geometry = nullptr;

  if (CollisionInfo* info = Collision(region)) {
    for (int32_t i = 0; info->obstacles != nullptr && i < info->obstacleCount; ++i) {
      _vxeFreeObstacleParts(&info->obstacles[i]);
    }
    _vxeFree(info->obstacles);
    _vxeFree(info->proximalRegions);
    _vxeFree(info);
  }
  region->collision = nullptr;

  // Each actor entry owns its near-obstacle array. For lights and sounds only the pointer arrays
  // are freed, not the objects they name.
  if (RegionDynamicInfo* dynamic = Dynamic(region)) {
    for (int32_t i = 0; dynamic->actors != nullptr && i < dynamic->actorCount; ++i) {
      _vxeFree(dynamic->actors[i].nearObstacles);
    }
    _vxeFree(dynamic->actors);
    _vxeFree(dynamic->pointLights);
    _vxeFree(dynamic->sounds);
    _vxeFree(dynamic);
  }
  region->dynamic = nullptr;

  _vxeFree(region->userData);
  region->userData = nullptr;

  return 0;
}

// Returns 1 only for a region record whose parts fit one of two shapes. The first is backdrop
// geometry with the null object in its collision or dynamic slot. The second is plain geometry
// with a collision record or either dynamic kind. Any other shape gives 0.
int32_t IsRegion(const void* object) {
  if (ObjectTypeOf(object) != kRegion) return 0;
  const Region* region = static_cast<const Region*>(object);
  const int32_t geometry = ObjectTypeOf(region->geometry);
  const int32_t collision = ObjectTypeOf(region->collision);
  const int32_t dynamic = ObjectTypeOf(region->dynamic);
  if (geometry == kRegionSpriteGeometry) {
    return (region->collision == &_vxeNullObject || region->dynamic == &_vxeNullObject) ? 1 : 0;
  }
  if (geometry == kRegionGeometry) {
    return (collision == kCollisionInfo || dynamic == kRegionDynamicInfo ||
            dynamic == kRegionDynamicInfoActive)
               ? 1
               : 0;
  }
  return 0;
}

int32_t SetRegionTag(World* world, Region* region, const char* tag) {
  if (region == nullptr) return kErrGeneral;
  // The region is taken out under its old tag before that tag is freed.
  const bool wasEntered = (region->header.flags & kObjectInDictionary) != 0;
  if (wasEntered) {
    // A failed removal returns its code and leaves the tag and flag unchanged.
    const int32_t removed = RemoveEntryFromDictionary(world, region->header.tag);
    if (removed != 0) return removed;
    region->header.flags &= ~kObjectInDictionary;
  }
  _vxeFree(region->header.tag);
  region->header.tag = nullptr;
  if (tag != nullptr) {
    region->header.tag = _vxeCopyString(tag);
    // When the copy fails, the region is left with no tag and out of the dictionary.
    if (region->header.tag == nullptr) return -1;
  }
  // The region is entered again only if it was entered before and no object already holds the new
  // tag. In that case the result of the add is returned. A null tag leaves the region out of the
  // dictionary.
  if (wasEntered && region->header.tag != nullptr &&
      FindEntryInDictionary(world, region->header.tag) == nullptr) {
    return AddEntryToDictionary(world, region);
  }
  return 0;
}

// Null unless the list slot at `index` holds a region.
Region* GetRegion(World* world, int32_t index) {
  void* object = GetItemListObject(GetItemList(world, kRegion), index);
  return ObjectTypeOf(object) == kRegion ? static_cast<Region*>(object) : nullptr;
}

// These plain field accessors do no null checks, so the region must exist.
int32_t GetRegionIndex(const Region* region) { return region->header.listIndex; }
void* GetRegionUserData(const Region* region) { return region->userData; }
int32_t SetRegionUserData(Region* region, void* userData) {
  region->userData = userData;
  return 0;
}
int32_t GetRegionTagLength(const Region* region) { return GetObjectTagLength(region); }
int32_t GetRegionTag(const Region* region, char* buffer) { return GetObjectTag(region, buffer); }

int32_t GetRegionBoundingSphere(const Region* region, OffsetSphereVolume* out) {
  *out = region->boundingSphere;
  return 0;
}
int32_t SetRegionBoundingSphere(Region* region, const OffsetSphereVolume* in) {
  region->boundingSphere = *in;
  return 0;
}

int32_t IsRegionInDictionary(const Region* region) {
  return (region->header.flags & kObjectInDictionary) != 0 ? 1 : 0;
}
int32_t GetRegionVertexCount(const Region* region) { return region->vertexCount; }

// `out` must hold 3 floats per vertex. Nothing is written when the region has no vertex array.
int32_t GetRegionVertices(const Region* region, float* out) {
  for (int32_t i = 0; region->vertices != nullptr && i < region->vertexCount; ++i) {
    Copy3(out + 3 * i, &region->vertices[i].x);
  }
  return 0;
}

// Reads the same 3-floats-per-vertex layout and overwrites vertices in place. The vertex count
// never changes.
int32_t SetRegionVertices(Region* region, const float* in) {
  for (int32_t i = 0; region->vertices != nullptr && i < region->vertexCount; ++i) {
    region->vertices[i] = Vector3{in[3 * i], in[3 * i + 1], in[3 * i + 2]};
  }
  return 0;
}

// These return 0 for a region without plain geometry, such as a backdrop.
int32_t GetRegionRenderVertexCount(const Region* region) {
  return record_fields::Get(Geometry(region), &RegionGeometry::renderVertexCount, 0);
}

int32_t GetRegionFog(const Region* region) {
  return record_fields::Get(Geometry(region), &RegionGeometry::fog, 0);
}

int32_t GetRegionPolygonCount(const Region* region) {
  return record_fields::Get(Geometry(region), &RegionGeometry::polygonCount, 0);
}

int32_t GetRegionPolygonVertexCount(const Region* region, uint32_t i) {
  const RegionPolygon* polygon = Polygon(region, i);
  return polygon != nullptr ? polygon->polygon.vertexCount : 0;
}

// `out` must hold one int per polygon corner.
int32_t GetRegionPolygonVertexIndices(const Region* region, uint32_t i, int32_t* out) {
  const RegionPolygon* polygon = Polygon(region, i);
  if (polygon == nullptr || polygon->polygon.indices == nullptr) return kErrGeneral;
  for (int32_t k = 0; k < polygon->polygon.vertexCount; ++k) out[k] = polygon->polygon.indices[k];
  return 0;
}

// Every index is checked before any vertex is written, so a bad index returns kErrGeneral with
// `out` untouched. Example: with 4 region vertices, an index of 4 fails, and so does -1 once cast
// to unsigned.
int32_t GetRegionPolygonVertices(const Region* region, uint32_t i, float* out) {
  const RegionPolygon* polygon = Polygon(region, i);
  if (polygon == nullptr || polygon->polygon.indices == nullptr || region->vertices == nullptr) {
    return kErrGeneral;
  }
  const IndexedPolygon& p = polygon->polygon;
  for (int32_t k = 0; k < p.vertexCount; ++k) {
    if (static_cast<uint32_t>(p.indices[k]) >= static_cast<uint32_t>(region->vertexCount)) {
      return kErrGeneral;
    }
  }
  for (int32_t k = 0; k < p.vertexCount; ++k) Copy3(out + 3 * k, &region->vertices[p.indices[k]].x);
  return 0;
}

// The plane is the polygon's stored normal and its plane distance.
int32_t GetRegionPolygonPlane(const Region* region, uint32_t i, Plane* out) {
  const RegionPolygon* polygon = Polygon(region, i);
  if (polygon == nullptr) return kErrGeneral;
  out->kind = kPlane;
  out->a = polygon->polygon.normal.x;
  out->b = polygon->polygon.normal.y;
  out->c = polygon->polygon.normal.z;
  out->d = polygon->polygon.planeDistance;
  return 0;
}

int32_t SetRegionPolygonPlane(Region* region, uint32_t i, const Plane* in) {
  RegionPolygon* polygon = Polygon(region, i);
  if (polygon == nullptr) return kErrGeneral;
  polygon->polygon.normal = Vector3{in->a, in->b, in->c};
  polygon->polygon.planeDistance = in->d;
  return 0;
}

uint32_t GetRegionPolygonRenderMethod(const Region* region, uint32_t i) {
  return record_fields::Get(PolygonInfo(region, i), &RenderInfo::renderMethod, 0);
}

// The method is refused when _vxeCheckRenderMethodCount reports non-zero for the given user method
// count.
int32_t _vxeSetRegionPolygonRenderMethod(Region* region, uint32_t i, uint32_t method,
                                         uint32_t userMethodCount) {
  RenderInfo* info = PolygonInfo(region, i);
  if (info == nullptr || _vxeCheckRenderMethodCount(userMethodCount, method) != 0)
    return kErrGeneral;
  info->renderMethod = method;
  return 0;
}

float GetRegionPolygonBrightness(const Region* region, uint32_t i) {
  return record_fields::Get(PolygonInfo(region, i), &RenderInfo::brightness, 0.0f);
}
int32_t SetRegionPolygonBrightness(Region* region, uint32_t i, float value) {
  return record_fields::Set(PolygonInfo(region, i), &RenderInfo::brightness, value);
}

float GetRegionPolygonScaledAmbient(const Region* region, uint32_t i) {
  return record_fields::Get(PolygonInfo(region, i), &RenderInfo::scaledAmbient, 0.0f);
}
int32_t SetRegionPolygonScaledAmbient(Region* region, uint32_t i, float value) {
  return record_fields::Set(PolygonInfo(region, i), &RenderInfo::scaledAmbient, value);
}

// The pen occupies only the low byte, and a write keeps the word's other bits.
uint8_t GetRegionPolygonPen(const Region* region, uint32_t i) {
  return record_fields::GetPen(PolygonInfo(region, i));
}
int32_t SetRegionPolygonPen(Region* region, uint32_t i, uint8_t pen) {
  return record_fields::SetPen(PolygonInfo(region, i), pen);
}

void* GetRegionPolygonTexture(const Region* region, uint32_t i) {
  return _vxeGetRenderInfoTexture(PolygonInfo(region, i));
}
int32_t SetRegionPolygonTexture(Region* region, uint32_t i, void* texture) {
  RenderInfo* info = PolygonInfo(region, i);
  if (info == nullptr) return kErrGeneral;
  // Passing the null object clears the texture, which is then stored as null.
  _vxeSetRenderInfoTexture(info, ObjectTypeOf(texture) == kNullObject ? nullptr : texture);
  return 0;
}

namespace {

// 0 selects the origin, 1 the u axis, and any other value the v axis.
float* VectorField(RenderInfo* info, int which) {
  switch (which) {
    case 0: return info->uvOrigin;
    case 1: return info->uAxis;
    default: return info->vAxis;
  }
}

int32_t GetVector(const Region* region, uint32_t i, int which, float* out) {
  RenderInfo* info = PolygonInfo(region, i);
  if (info == nullptr) return kErrGeneral;
  Copy3(out, VectorField(info, which));
  return 0;
}

int32_t SetVector(Region* region, uint32_t i, int which, const float* in) {
  RenderInfo* info = PolygonInfo(region, i);
  if (info == nullptr) return kErrGeneral;
  Copy3(VectorField(info, which), in);
  return 0;
}

}  // namespace

int32_t GetRegionPolygonUVOrigin(const Region* region, uint32_t i, float* out) {
  return GetVector(region, i, 0, out);
}
int32_t SetRegionPolygonUVOrigin(Region* region, uint32_t i, const float* in) {
  return SetVector(region, i, 0, in);
}
int32_t GetRegionPolygonUAxis(const Region* region, uint32_t i, float* out) {
  return GetVector(region, i, 1, out);
}
int32_t SetRegionPolygonUAxis(Region* region, uint32_t i, const float* in) {
  return SetVector(region, i, 1, in);
}
int32_t GetRegionPolygonVAxis(const Region* region, uint32_t i, float* out) {
  return GetVector(region, i, 2, out);
}
int32_t SetRegionPolygonVAxis(Region* region, uint32_t i, const float* in) {
  return SetVector(region, i, 2, in);
}

// Copies two floats per polygon corner, so `out` needs 2 * vertexCount floats.
int32_t GetRegionPolygonUVs(const Region* region, uint32_t i, float* out) {
  const RegionPolygon* polygon = Polygon(region, i);
  if (polygon == nullptr || polygon->renderInfo.uvs == nullptr) return kErrGeneral;
  std::memcpy(out, polygon->renderInfo.uvs,
              sizeof(float) * 2 * static_cast<size_t>(polygon->polygon.vertexCount));
  return 0;
}

int32_t SetRegionPolygonUVs(Region* region, uint32_t i, const float* in) {
  RegionPolygon* polygon = Polygon(region, i);
  if (polygon == nullptr || polygon->renderInfo.uvs == nullptr) return kErrGeneral;
  std::memcpy(polygon->renderInfo.uvs, in,
              sizeof(float) * 2 * static_cast<size_t>(polygon->polygon.vertexCount));
  return 0;
}

LightInstance* GetRegionAmbientLight(const Region* region) {
  if (const RegionGeometry* geometry = Geometry(region)) return geometry->ambientLight;
  if (const RegionSpriteGeometry* sky = SkyGeometry(region)) return sky->ambientLight;
  return nullptr;
}

// Only a light instance is accepted. The new light is counted before the old one is released, so
// setting the light a region already holds never drops its count to zero in between.
int32_t SetRegionAmbientLight(Region* region, LightInstance* light) {
  if (ObjectTypeOf(light) != kLightInstance) return kErrGeneral;
  LightInstance** slot = nullptr;
  if (RegionGeometry* geometry = Geometry(region)) slot = &geometry->ambientLight;
  if (RegionSpriteGeometry* sky = SkyGeometry(region)) slot = &sky->ambientLight;
  if (slot == nullptr) return kErrGeneral;
  _vxeIncrementRefCount(light);
  if (*slot != nullptr) _vxeDecrementRefCount(*slot);
  *slot = light;
  return 0;
}

int32_t GetRegionObstacleCount(const Region* region) {
  return record_fields::Get(Collision(region), &CollisionInfo::obstacleCount, 0);
}

Obstacle* GetRegionObstacle(Region* region, uint32_t i) {
  CollisionInfo* info = Collision(region);
  return info != nullptr ? Element(info->obstacles, info->obstacleCount, i) : nullptr;
}

int32_t GetRegionActorCount(const Region* region) {
  return record_fields::Get(Dynamic(region), &RegionDynamicInfo::actorCount, 0);
}

ActorInstance* GetRegionActor(World* world, const Region* region, uint32_t i) {
  const RegionDynamicInfo* dynamic = Dynamic(region);
  const RegionActorEntry* slot =
      dynamic != nullptr ? Element(dynamic->actors, dynamic->actorCount, i) : nullptr;
  // Null when the entry's actor slot no longer holds a live actor.
  return slot != nullptr ? LiveActor(world, slot->actorIndex) : nullptr;
}

int32_t GetRegionPointLightCount(const Region* region) {
  return record_fields::Get(Dynamic(region), &RegionDynamicInfo::pointLightCount, 0);
}

PointLight* GetRegionPointLight(const Region* region, uint32_t i) {
  const RegionDynamicInfo* dynamic = Dynamic(region);
  PointLight** slot =
      dynamic != nullptr ? Element(dynamic->pointLights, dynamic->pointLightCount, i) : nullptr;
  // The stored pointer is returned as is; the region does not own it.
  return slot != nullptr ? *slot : nullptr;
}

int32_t GetRegionSoundCount(const Region* region) {
  return record_fields::Get(Dynamic(region), &RegionDynamicInfo::soundCount, 0);
}

SoundInstance* GetRegionSound(const Region* region, uint32_t i) {
  const RegionDynamicInfo* dynamic = Dynamic(region);
  SoundInstance** slot =
      dynamic != nullptr ? Element(dynamic->sounds, dynamic->soundCount, i) : nullptr;
  return slot != nullptr ? *slot : nullptr;
}

float GetRegionReverbVolume(const Region* region) {
  return record_fields::Get(Dynamic(region), &RegionDynamicInfo::reverbVolume, 0.0f);
}
int32_t SetRegionReverbVolume(Region* region, float volume) {
  return record_fields::Set(Dynamic(region), &RegionDynamicInfo::reverbVolume, volume);
}
int32_t GetRegionReverbOffset(const Region* region) {
  return record_fields::Get(Dynamic(region), &RegionDynamicInfo::reverbOffset, 0);
}
int32_t SetRegionReverbOffset(Region* region, int32_t offset) {
  return record_fields::Set(Dynamic(region), &RegionDynamicInfo::reverbOffset, offset);
}

int32_t GetRegionSkyLodSetCount(const Region* region) {
  return record_fields::Get(SkyGeometry(region), &RegionSpriteGeometry::lodSetCount, 0);
}
int32_t GetRegionSkyLodSet(const Region* region) {
  return record_fields::Get(SkyGeometry(region), &RegionSpriteGeometry::currentLodSet, 0);
}
int32_t SetRegionSkyLodSet(Region* region, uint32_t s) {
  RegionSpriteGeometry* sky = SkyGeometry(region);
  // The new set must be below the set count.
  if (sky == nullptr || s >= static_cast<uint32_t>(sky->lodSetCount)) return kErrGeneral;
  sky->currentLodSet = static_cast<int32_t>(s);
  return 0;
}
int32_t GetRegionSkyLodEntryCount(const Region* region, uint32_t s) {
  const RegionSpriteGeometry* sky = SkyGeometry(region);
  const SkyLodSet* set = sky != nullptr ? Element(sky->lodSets, sky->lodSetCount, s) : nullptr;
  return set != nullptr ? set->entryCount : 0;
}

// Returns the unsquared switch distance, for example 20 for a stored 400. Returns 0 before the
// engine has started.
float GetRegionSkyLodDistance(const Region* region, uint32_t s, uint32_t e) {
  if (VXE_NOT_STARTED()) return 0.0f;
  const SkyLodEntry* entry = SkyEntry(region, s, e);
  return entry != nullptr ? vxeSqrt(entry->switchDistanceSquared) : 0.0f;
}

// Stores the square of the distance, so 20 becomes 400. The terminating entry is refused.
int32_t SetRegionSkyLodDistance(Region* region, uint32_t s, uint32_t e, float distance) {
  SkyLodEntry* entry = SkyEntry(region, s, e);
  // The last entry's 1e30 ends the set and stays.
  if (entry == nullptr ||
      e + 1 >= static_cast<uint32_t>(SkyGeometry(region)->lodSets[s].entryCount)) {
    return kErrGeneral;
  }
  entry->switchDistanceSquared = distance * distance;
  return 0;
}

void* GetRegionSkyTexture(const Region* region, uint32_t s, uint32_t e) {
  return _vxeGetRenderInfoTexture(SkyInfo(region, s, e));
}

// The slot may hold only nothing, the null object or a simple sprite instance. A null argument is
// stored as the null object, whereas SetRegionPolygonTexture stores null.
int32_t SetRegionSkyTexture(Region* region, uint32_t s, uint32_t e, void* texture) {
  RenderInfo* info = SkyInfo(region, s, e);
  if (info == nullptr) return kErrGeneral;
  const int32_t current = ObjectTypeOf(info->texture);
  if (info->texture != nullptr && current != kNullObject && current != kSimpleSpriteInstance) {
    return kErrGeneral;
  }
  if (texture == nullptr) texture = &_vxeNullObject;
  const int32_t kind = ObjectTypeOf(texture);
  if (kind != kNullObject && kind != kSimpleSpriteInstance) return kErrGeneral;
  _vxeSetRenderInfoTexture(info, texture);
  return 0;
}

uint32_t GetRegionSkyRenderMethod(const Region* region, uint32_t s, uint32_t e) {
  return record_fields::Get(SkyInfo(region, s, e), &RenderInfo::renderMethod, 0);
}
int32_t SetRegionSkyRenderMethod(Region* region, uint32_t s, uint32_t e, uint32_t method) {
  return record_fields::Set(SkyInfo(region, s, e), &RenderInfo::renderMethod, method);
}
float GetRegionSkyBrightness(const Region* region, uint32_t s, uint32_t e) {
  return record_fields::Get(SkyInfo(region, s, e), &RenderInfo::brightness, 0.0f);
}
int32_t SetRegionSkyBrightness(Region* region, uint32_t s, uint32_t e, float value) {
  return record_fields::Set(SkyInfo(region, s, e), &RenderInfo::brightness, value);
}
float GetRegionSkyScaledAmbient(const Region* region, uint32_t s, uint32_t e) {
  return record_fields::Get(SkyInfo(region, s, e), &RenderInfo::scaledAmbient, 0.0f);
}
int32_t SetRegionSkyScaledAmbient(Region* region, uint32_t s, uint32_t e, float value) {
  return record_fields::Set(SkyInfo(region, s, e), &RenderInfo::scaledAmbient, value);
}
uint8_t GetRegionSkyPen(const Region* region, uint32_t s, uint32_t e) {
  return record_fields::GetPen(SkyInfo(region, s, e));
}
int32_t SetRegionSkyPen(Region* region, uint32_t s, uint32_t e, uint8_t pen) {
  return record_fields::SetPen(SkyInfo(region, s, e), pen);
}

// Fog distance exists only on backdrop geometry. Other regions read 0 and refuse writes.
float GetRegionFogDistance(const Region* region) {
  return record_fields::Get(SkyGeometry(region), &RegionSpriteGeometry::fogDistance, 0.0f);
}
int32_t SetRegionFogDistance(Region* region, float distance) {
  return record_fields::Set(SkyGeometry(region), &RegionSpriteGeometry::fogDistance, distance);
}

// ---------------------------------------------------------------------------
// Actors in view.

namespace {

struct ViewCone {
  // When false, no cone culling is done.
  bool on;
  float viewpoint[3];
  float rows[9];  // forward, then the two side rows
  // Sine and cosine of the cone's half-angle.
  float sine;
  float cosine;
};

// True when the sphere lies wholly outside the cone. That happens when the sphere is more than
// `radius` behind the viewpoint, or when its distance from the cone surface, r cos - d sin with r
// the distance from the axis, exceeds `radius`. Example: with sin = cos ≈ 0.707, d = 10 and r = 20
// give ≈ 7.07, which is outside for a radius of 5.
bool OutsideCone(const ViewCone& cone, const float* centre, float radius) {
  const float v[3] = {centre[0] - cone.viewpoint[0], centre[1] - cone.viewpoint[1],
                      centre[2] - cone.viewpoint[2]};
  const float d = Dot(v, &cone.rows[0]);
  if (d < -radius) return true;
  const float side1 = Dot(v, &cone.rows[3]);
  const float side2 = Dot(v, &cone.rows[6]);
  return vxeSqrt(side1 * side1 + side2 * side2) * cone.cosine - d * cone.sine > radius;
}

// The visible list of the cell that holds the viewpoint, or null. The descent
// takes at most as many steps as the tree has nodes.
const VisibleList* FindVisibleList(const RegionGeometry* geometry, const float* p) {
  const VisNode* node = geometry->visTree;
  // At most visNodeCount + 1 nodes are visited, so a looping tree ends with null.
  for (int32_t steps = 0; node != nullptr && steps <= geometry->visNodeCount; ++steps) {
    if (node->visibleList != nullptr) return node->visibleList;
    node = node->a * p[0] + node->b * p[1] + node->c * p[2] + node->d > 0.0f ? node->front
                                                                             : node->back;
  }
  return nullptr;
}

// A growable list of found actors. `failed` is set once growth fails, and collection stops from
// then on.
struct ActorArray {
  ActorInstance** items = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
  bool failed = false;

  // A linear search keeps each actor once when it is listed in more than one region.
  bool Contains(const ActorInstance* actor) const {
    for (int32_t i = 0; i < count; ++i) {
      if (items[i] == actor) return true;
    }
    return false;
  }

  void Append(ActorInstance* actor) {
    if (count == capacity && !_vxeGrowArray(&items, &capacity, 16)) {
      failed = true;
      return;
    }
    items[count++] = actor;
  }
};

// Skips the whole region when its bounding sphere is outside the cone. An actor is tested with
// radius boundingRadius * size, and when `definition` is given only that definition's actors are
// kept.
void CollectRegionActors(World* world, const Region* region, const ViewCone& cone,
                         const ActorDefinition* definition, ActorArray& found) {
  const RegionDynamicInfo* dynamic = Dynamic(region);
  if (dynamic == nullptr || dynamic->actors == nullptr) return;
  if (cone.on && OutsideCone(cone, region->boundingSphere.centre, region->boundingSphere.radius)) {
    return;
  }
  for (int32_t i = 0; i < dynamic->actorCount && !found.failed; ++i) {
    ActorInstance* actor = LiveActor(world, dynamic->actors[i].actorIndex);
    if (actor == nullptr) continue;
    if (definition != nullptr && actor->definition != definition) continue;
    if (cone.on && OutsideCone(cone, &actor->location.x, actor->boundingRadius * actor->size)) {
      continue;
    }
    if (found.Contains(actor)) continue;
    found.Append(actor);
  }
}

}  // namespace

// Returns the actor count and stores the array in *result. On no matches, on a failure, or before
// the engine has started, it returns 0 with *result left null.
int32_t FindActorsInView(World* world, const Location* location, float fov, float aspect,
                         ActorDefinition* definition, ActorInstance*** result) {
  if (result == nullptr) return 0;
  *result = nullptr;
  if (VXE_NOT_STARTED()) return 0;
  if (world == nullptr || location == nullptr) return 0;
  // A viewpoint outside every region (index -1) or naming no region finds
  // nothing.
  const Region* own = GetRegion(world, location->regionIndex);
  const RegionGeometry* geometry = Geometry(own);
  // The viewer's region must have plain geometry; a backdrop region returns 0.
  if (geometry == nullptr) return 0;

  ViewCone cone{};
  cone.viewpoint[0] = location->x;
  cone.viewpoint[1] = location->y;
  cone.viewpoint[2] = location->z;
  // A fov of 256 or more, or NaN, turns the cone off. A fov at or below 0 finds nothing.
  if (!(fov < 256.0f)) {
    cone.on = false;
  } else if (!(fov > 0.0f)) {
    return 0;
  } else {
    cone.on = true;
    vxeAnglesToMatrix(location->heading, location->pitch, location->roll, cone.rows);
    // Half the fov, truncated and masked into 0..127, picks a tangent node. For example, a fov of
    // 90 picks node 45.
    const float t = g_mathTables->tangentNodes[TruncToInt32(fov * 0.5f) & 127].tangent;
    int32_t exact = 0;
    // t * sqrt(1/aspect² + 1) equals sqrt(t² + (t/aspect)²), the tangent toward a view corner
    // whose half-tangents are t and t/aspect. With aspect 1 this gives t * √2.
    const float angle = vxeAtan2(t * vxeSqrt(1.0f / (aspect * aspect) + 1.0f), 1.0f, &exact);
    // The angle is rounded up to the next whole unit unless vxeAtan2 reports it exact, so the cone
    // is never narrower than the computed angle.
    const int32_t n = TruncToInt32(angle) + (exact != 0 ? 0 : 1);
    cone.sine = vxeSin(static_cast<float>(n));
    cone.cosine = vxeCos(static_cast<float>(n));
  }

  ActorArray found;
  CollectRegionActors(world, own, cone, definition, found);
  // The visible list comes from the visibility cell holding the viewpoint, and it is walked from
  // last to first.
  if (const VisibleList* visible = FindVisibleList(geometry, &location->x)) {
    for (int32_t k = visible->count - 1; visible->regions != nullptr && k >= 0 && !found.failed;
         --k) {
      const Region* region = GetRegion(world, visible->regions[k]);
      if (region != nullptr) CollectRegionActors(world, region, cone, definition, found);
    }
  }
  // A partial result after a growth failure is discarded.
  if (found.failed || found.count == 0) {
    _vxeFree(found.items);
    return 0;
  }
  *result = found.items;
  return found.count;
}

}  // namespace vxe
