// Region fragments: the n-th region fragment of a file fills region record n
// of the loader's block. Every part is built apart from the record and
// handed to it only when the whole body has been read and checked, so a bad
// body leaves the record empty (no region to every query).
#include <cmath>
#include <cstring>

#include "engine/core/dictionary.h"
#include "engine/core/float_math.h"
#include "engine/core/memory.h"
#include "engine/core/object.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/scene/region.h"
#include "engine/scene/region_query.h"
#include "engine/worldfile/fragment.h"
#include "engine/worldfile/fragment_tree.h"
#include "engine/worldfile/region_parts.h"
#include "engine/worldfile/statement_actions.h"

namespace vxe {

namespace {

// What a region fragment builds before its record takes it.
struct RegionParts : RegionCommonParts {
  // Owned by the parts until ReadRegion or _vxeFragSkyRegion clears the field just before Finish;
  // until then FreeParts releases it along with the arrays hung under it.
  RegionGeometry* geometry;
  CollisionInfo* collision;
  RegionDynamicInfo* dynamic;
  RegionSpriteGeometry* sky;
};

// Releases every part built so far. The loops run only up to each count, and the readers raise a
// count just before they fill that element, so a partly built body frees exactly the elements it
// reached. The final reset empties the parts, so a later call finds nothing more to free.
void FreeParts(RegionParts& p) {
  _vxeFree(p.tag);
  _vxeFree(p.vertices);
  if (RegionGeometry* g = p.geometry) {
    for (int32_t i = 0; g->polygons != nullptr && i < g->polygonCount; ++i) {
      _vxeFree(g->polygons[i].polygon.indices);
      _vxeFree(g->polygons[i].renderInfo.uvs);
    }
    _vxeFree(g->polygons);
    for (int32_t i = 0; g->visibleLists != nullptr && i < g->visibleListCount; ++i) {
      _vxeFree(g->visibleLists[i].regions);
    }
    _vxeFree(g->visibleLists);
    _vxeFree(g->visTree);
    _vxeFree(g);
  }
  if (CollisionInfo* c = p.collision) {
    for (int32_t i = 0; c->obstacles != nullptr && i < c->obstacleCount; ++i)
      _vxeFreeObstacleParts(&c->obstacles[i]);
    _vxeFree(c->obstacles);
    _vxeFree(c->proximalRegions);
    _vxeFree(c);
  }
  if (RegionDynamicInfo* d = p.dynamic) {
    _vxeFree(d->actors);
    _vxeFree(d->pointLights);
    _vxeFree(d->sounds);
    _vxeFree(d);
  }
  if (RegionSpriteGeometry* s = p.sky) {
    for (int32_t i = 0; s->lodSets != nullptr && i < s->lodSetCount; ++i)
      _vxeFree(s->lodSets[i].entries);
    _vxeFree(s->lodSets);
    for (int32_t i = 0; s->renderInfos != nullptr && i < s->renderInfoCount; ++i) {
      _vxeFree(s->renderInfos[i].uvs);
    }
    _vxeFree(s->renderInfos);
    _vxeFree(s);
  }
  _vxeFree(p.userData);
  // Empty parts are what the guard's destructor sees after a record has taken them over.
  p = RegionParts{};
}

// Frees what a region fragment built unless its record took it over (which
// leaves the parts empty).
class PartsGuard {
 public:
  PartsGuard() = default;
  // Runs on every exit from a reader. After a successful Finish the parts were reset, so the
  // record keeps what it took.
  ~PartsGuard() { FreeParts(parts); }
  // No copies, so two guards can never free the same parts.
  PartsGuard(const PartsGuard&) = delete;
  PartsGuard& operator=(const PartsGuard&) = delete;

  RegionParts parts{};
};

// The common head of both region forms: the next free record, the tag and
// the ambient light (a light instance or none).
Region* NextRecord(FragmentLoader* loader, FragBody* body, RegionParts* parts) {
  // Fails when the loader has no region block or every record is filled. regionsMade is raised
  // only in Finish, so the record returned here is not yet counted.
  if (loader->regions == nullptr || loader->regionsMade >= loader->regionCount) return nullptr;
  const char* tag = nullptr;
  const int32_t tagRef = body->I32();
  if (!body->ok || !_vxeFragTag(loader, tagRef, &tag)) return nullptr;
  // A null tag leaves the region untagged; only a named region is checked against the world's
  // dictionary.
  if (tag != nullptr) {
    // A second object under the tag would make look-ups return either one.
    if (FindEntryInDictionary(loader->world, tag) != nullptr) return nullptr;
    // The parts own the copy until Finish attaches it to the record.
    parts->tag = _vxeCopyString(tag);
    if (parts->tag == nullptr) return nullptr;
  }
  // The record is still empty: it is filled only when Finish hands it the parts.
  return &loader->regions[loader->regionsMade];
}

// Reads one fragment reference. A null result is allowed and means no ambient light; any other
// object that is not a light instance refuses the body.
bool ReadAmbientLight(FragmentLoader* loader, FragBody* body, RegionParts* parts) {
  void* light = nullptr;
  uint32_t fragmentType = 0;
  const int32_t ref = body->I32();
  if (!body->ok || !_vxeFragRef(loader, ref, &light, &fragmentType)) return false;
  // Only a light instance may serve, since the readers later store it as a LightInstance pointer.
  if (light != nullptr && ObjectTypeOf(light) != kLightInstance) return false;
  parts->ambientLight = light;
  return true;
}

// Hands the parts to the record, takes the references a region holds and
// enters the region in the world.
void* Finish(FragmentLoader* loader, Region* region, RegionParts& parts, void* geometry,
             void* collision, void* dynamic) {
  // After this call the record owns the parts, so they are emptied at once and the guard frees
  // nothing.
  _vxeAttachRegionParts(region, parts, geometry, collision, dynamic);
  parts = RegionParts{};
  // The region enters the world only now that it is whole.
  if (AddItemToList(loader->world, region) != 0) {
    DeleteRegion(loader->world, region);
    *region = Region{};
    region->header.type = kRegion;
    region->boundingSphere.type = kOffsetSphereVolume;
    return nullptr;
  }
  // Only tagged regions enter the dictionary; NextRecord already made sure the tag was free.
  if (region->header.tag != nullptr) AddEntryToDictionary(loader->world, region);
  loader->regionsMade += 1;
  return region;
}

// Takes a reference only when the texture is a simple sprite instance; any other texture, or none,
// is left as it is.
void TakeTexture(RenderInfo& info) {
  if (ObjectTypeOf(info.texture) == kSimpleSpriteInstance) _vxeIncrementRefCount(info.texture);
}

// One obstacle of a region body.
bool ReadObstacle(FragmentLoader* loader, FragBody* body, Obstacle* obstacle, int32_t ownIndex,
                  Vector3* vertices, uint32_t vertexCount, const RegionPolygon* polygons,
                  uint32_t polygonCount) {
  // Three words come first: flag bits, the region the obstacle leads to, and its type.
  const uint32_t flags = body->U32();
  const uint32_t next = body->U32();
  const int32_t type = body->I32();
  if (!body->ok) return false;
  obstacle->kind = kObstacle;
  obstacle->type = type;
  // A next of 0 points the obstacle back at its own region. Otherwise it is the region number plus
  // one: next 3 names region 2, with flag -1.
  if (next == 0) {
    obstacle->nextRegion = ownIndex;
    obstacle->nextRegionFlag = 0;
  } else {
    // next may equal regionCount, since it is one above the region index it names.
    if (next > loader->regionCount) return false;
    obstacle->nextRegion = static_cast<int32_t>(next - 1);
    obstacle->nextRegionFlag = -1;
  }
  // Reads a vertex index and checks it against the region's vertices: with 8 vertices only 0 to 7
  // are accepted.
  auto vertex = [&](Vector3** out) {
    const uint32_t i = body->U32();
    if (!body->ok || i >= vertexCount) return false;
    *out = &vertices[i];
    return true;
  };
  // The same check for polygon indices, against the polygons read before the obstacles.
  auto polygon = [&](const RegionPolygon** out) {
    const uint32_t i = body->U32();
    if (!body->ok || i >= polygonCount) return false;
    *out = &polygons[i];
    return true;
  };
  // The type picks the geometry to build; any type not listed refuses the body.
  switch (type) {
    case kObstacle2DVertex:
    case kObstacle3DVertex: {
      Vector3* v = nullptr;
      if (!vertex(&v)) return false;
      obstacle->geometry = v;
      break;
    }
    case kObstacle2DLine:
    case kObstacle2DEdge: {
      Vector3* v0 = nullptr;
      Vector3* v1 = nullptr;
      if (!vertex(&v0) || !vertex(&v1)) return false;
      auto* edge = _vxeNew<Edge2D>();
      if (edge == nullptr) return false;
      edge->kind = type == kObstacle2DLine ? kEdge2DLine : kEdge2DEdge;
      // Builds the normalized line a x + b y + c = 0. For v0 (0,0) and v1 (3,4): length 5, a 0.8,
      // b -0.6, c 0, and both corners give 0.
      const float dx = v1->x - v0->x, dy = v1->y - v0->y;
      const float length = std::sqrt(dx * dx + dy * dy);
      // Coinciding corners: 1 in place of 1 / length, not a division by 0.
      const float inverse = length != 0.0f ? 1.0f / length : 1.0f;
      edge->a = dy * inverse;
      edge->b = -dx * inverse;
      // c is taken from v1, so v1 lies exactly on the line.
      edge->c = -(edge->a * v1->x + edge->b * v1->y);
      edge->v0 = v0;
      edge->v1 = v1;
      edge->length = length;
      obstacle->geometry = edge;
      break;
    }
    case kObstacle3DEdge: {
      Vector3* v0 = nullptr;
      Vector3* v1 = nullptr;
      if (!vertex(&v0) || !vertex(&v1)) return false;
      auto* edge = _vxeNew<Edge>();
      if (edge == nullptr) return false;
      edge->kind = kEdge;
      edge->v0 = v0;
      edge->v1 = v1;
      const float dx = v1->x - v0->x, dy = v1->y - v0->y, dz = v1->z - v0->z;
      // A 3D edge keeps only its corners and its length; no line equation is built.
      edge->length = std::sqrt(dx * dx + dy * dy + dz * dz);
      obstacle->geometry = edge;
      break;
    }
    case kObstaclePlane: {
      const RegionPolygon* source = nullptr;
      if (!polygon(&source)) return false;
      auto* plane = _vxeNew<Plane>();
      if (plane == nullptr) return false;
      plane->kind = kPlane;
      // The plane is copied from a polygon whose normal and distance ReadRegion computed and
      // checked before reading obstacles.
      plane->a = source->polygon.normal.x;
      plane->b = source->polygon.normal.y;
      plane->c = source->polygon.normal.z;
      plane->d = source->polygon.planeDistance;
      obstacle->geometry = plane;
      break;
    }
    case kObstacleEdgePolygon: {
      auto* edges = _vxeNew<EdgePolygon>();
      if (edges == nullptr) return false;
      // Geometry is set before parsing so that, on failure, the obstacle parts free the edge
      // polygon along with the obstacle.
      obstacle->geometry = edges;
      if (!_vxeFragEdgePolygon(body, edges, vertices, static_cast<int32_t>(vertexCount), nullptr)) {
        return false;
      }
      break;
    }
    case kObstacleEdgeWallForm: {
      const RegionPolygon* source = nullptr;
      if (!polygon(&source)) return false;
      auto* edges = _vxeNew<EdgePolygon>();
      if (edges == nullptr) return false;
      // From here on the wall is an ordinary edge polygon, so code reading the obstacle sees only
      // that type.
      obstacle->type = kObstacleEdgePolygon;
      obstacle->geometry = edges;
      // The wall's corners, as an edge-polygon body of the wall's indices.
      const int32_t k = source->polygon.vertexCount;
      // k + 1 four-byte words: the corner count, then one index per corner. The guard frees the
      // buffer on every exit.
      FreeGuard<uint8_t> wordGuard(static_cast<uint8_t*>(_vxeMallocArray(k + 1, 4)));
      uint8_t* words = wordGuard.get();
      if (words == nullptr) return false;
      auto put = [&](int32_t at, uint32_t v) {
        // Stores a word low byte first. For k 4 the body is 20 bytes: the count 4, then the four
        // indices of the wall.
        for (int b = 0; b < 4; ++b) words[4 * at + b] = static_cast<uint8_t>(v >> (8 * b));
      };
      put(0, static_cast<uint32_t>(k));
      for (int32_t i = 0; i < k; ++i) put(i + 1, static_cast<uint32_t>(source->polygon.indices[i]));
      // A new body over the built words, read from offset 0 and starting in the ok state.
      FragBody wall{words, static_cast<uint32_t>((k + 1) * 4), 0, true};
      // The wall's own plane is passed so the edge polygon lies in the polygon it came from.
      const float plane[4] = {source->polygon.normal.x, source->polygon.normal.y,
                              source->polygon.normal.z, source->polygon.planeDistance};
      if (!_vxeFragEdgePolygon(&wall, edges, vertices, static_cast<int32_t>(vertexCount), plane)) {
        return false;
      }
      break;
    }
    default: return false;
  }
  // Flag bit 1 marks a floor, bit 2 a geometry-cutting obstacle, and bit 4 a user-data string that
  // follows.
  if (flags & 1) obstacle->flags |= kObstacleFloor;
  if (flags & 2) obstacle->flags |= kObstacleGeometryCutting;
  if (flags & 4) {
    const uint32_t length = body->U32();
    if (!body->ok) return false;
    // The string is read with the length word that precedes it; a null result refuses the
    // obstacle.
    obstacle->userData = _vxeFragString(body, length);
    if (obstacle->userData == nullptr) return false;
  }
  return true;
}

}  // namespace

namespace {

// Reads a region body in a fixed order: head, counts, vertices, proximal regions, polygons,
// obstacles, visibility nodes and lists, the optional values, then user data. Obstacles come after
// the polygons they may name, and node list numbers become pointers only once the lists exist.
// active picks the kind of dynamic info.
void* ReadRegion(FragmentLoader* loader, FragBody* body, int32_t active) {
  PartsGuard guard;
  RegionParts& parts = guard.parts;
  Region* region = NextRecord(loader, body, &parts);
  if (region == nullptr) return nullptr;
  // The index the region takes when it enters the world: the world held no
  // regions before the file, and the file's regions enter in order.
  const int32_t ownIndex = static_cast<int32_t>(loader->regionsMade);
  // Flag bits: 1 a bounding sphere, 2 a reverb volume, 4 a reverb offset, 8 fog.
  const uint32_t flags = body->U32();
  const bool lit = ReadAmbientLight(loader, body, &parts);
  const uint32_t vertexCount = body->U32();
  const uint32_t proximalCount = body->U32();
  const uint32_t renderVertexCount = body->U32();
  const uint32_t polygonCount = body->U32();
  const uint32_t obstacleCount = body->U32();
  const uint32_t cuttingCount = body->U32();
  const uint32_t nodeCount = body->U32();
  const uint32_t listCount = body->U32();
  // One check after the whole head: there can be no more render vertices than vertices, and no
  // more cutting obstacles than obstacles.
  if (!lit || !body->ok || renderVertexCount > vertexCount || cuttingCount > obstacleCount) {
    return nullptr;
  }

  // Each part goes into the parts the moment it exists, so the guard frees whichever allocations
  // succeeded.
  RegionGeometry* geometry = parts.geometry = _vxeNew<RegionGeometry>();
  CollisionInfo* collision = parts.collision = _vxeNew<CollisionInfo>();
  RegionDynamicInfo* dynamic = parts.dynamic = _vxeNew<RegionDynamicInfo>();
  if (geometry == nullptr || collision == nullptr || dynamic == nullptr) return nullptr;
  parts.vertices = _vxeFragVertices(body, vertexCount);
  parts.vertexCount = static_cast<int32_t>(vertexCount);
  // Counts above INT32_MAX cannot fit the signed count stored just before.
  if (parts.vertices == nullptr || vertexCount > INT32_MAX) return nullptr;
  geometry->kind = kRegionGeometry;
  geometry->fog = (flags & 8) ? 1 : 0;
  geometry->renderVertexCount = static_cast<int32_t>(renderVertexCount);
  collision->kind = kCollisionInfo;
  dynamic->kind = active ? kRegionDynamicInfoActive : kRegionDynamicInfo;
  collision->proximalRegions = body->NewArray<ProximalRegionEntry>(proximalCount, 8);
  if (collision->proximalRegions == nullptr) return nullptr;
  // Each entry is a region index and a distance; the index must name a record in the loader's
  // block.
  for (uint32_t i = 0; i < proximalCount; ++i) {
    ProximalRegionEntry& entry = collision->proximalRegions[i];
    const uint32_t index = body->U32();
    entry.inUse = 1;
    entry.region = static_cast<int32_t>(index);
    entry.distance = body->F32();
    collision->proximalRegionCount = static_cast<int32_t>(i + 1);
    if (!body->ok || index >= loader->regionCount) return nullptr;
  }

  geometry->polygons = body->NewArray<RegionPolygon>(polygonCount, 8 + 12 + 8);
  if (geometry->polygons == nullptr) return nullptr;
  for (uint32_t i = 0; i < polygonCount; ++i) {
    RegionPolygon& polygon = geometry->polygons[i];
    // Raising the count before reading lets FreeParts reach the indices and coordinates of the
    // polygon being read when a read fails.
    geometry->polygonCount = static_cast<int32_t>(i + 1);
    const uint32_t polygonFlags = body->U32();
    const uint32_t k = body->U32();
    // Three corners at least: the plane comes from the first three.
    if (!body->ok || k < 3 || !body->Need(k, 4)) return nullptr;
    polygon.polygon.kind = kIndexedPolygon;
    polygon.polygon.indices = body->NewArray<int32_t>(k, 4);
    polygon.polygon.vertexCount = static_cast<int32_t>(k);
    // Every polygon indexes the region's one shared vertex array, which the parts own, not the
    // polygon.
    polygon.polygon.vertices = parts.vertices;
    if (polygon.polygon.indices == nullptr) return nullptr;
    for (uint32_t j = 0; j < k; ++j) {
      const uint32_t index = body->U32();
      polygon.polygon.indices[j] = static_cast<int32_t>(index);
      if (!body->ok || index >= vertexCount) return nullptr;
    }
    int32_t uvCount = 0;
    // A polygon is refused when its render info fails, when it has coordinates but not one per
    // corner, or when its plane cannot be computed or is not usable.
    if (!_vxeFragRenderInfo(loader, body, &polygon.renderInfo, &uvCount) ||
        (uvCount != 0 && static_cast<uint32_t>(uvCount) != k) ||
        vxePolygonPlane(&polygon.polygon) != 1 ||
        !parUsablePlane(polygon.polygon.normal, polygon.polygon.planeDistance)) {
      return nullptr;
    }
    // Polygon flag bit 1 copies that polygon's plane into the collision info; if several have it,
    // the last one read wins.
    if (polygonFlags & 1) {
      collision->a = polygon.polygon.normal.x;
      collision->b = polygon.polygon.normal.y;
      collision->c = polygon.polygon.normal.z;
      collision->d = polygon.polygon.planeDistance;
    }
  }

  // Obstacles follow the polygons because the plane and wall forms refer to polygons by index.
  collision->obstacles = body->NewArray<Obstacle>(obstacleCount, 12);
  if (collision->obstacles == nullptr) return nullptr;
  for (uint32_t i = 0; i < obstacleCount; ++i) {
    collision->obstacleCount = static_cast<int32_t>(i + 1);
    if (!ReadObstacle(loader, body, &collision->obstacles[i], ownIndex, parts.vertices, vertexCount,
                      geometry->polygons, polygonCount)) {
      return nullptr;
    }
  }
  // Cannot exceed obstacleCount: the head check made sure of that.
  collision->cuttingObstacleCount = static_cast<int32_t>(cuttingCount);

  // Visibility nodes, then the visible lists they name.
  FreeGuard<int32_t> links;
  // Holds each node's list number until the lists are read; 0 means none, n means list n - 1.
  FreeGuard<uint32_t> nodeLists;
  if (nodeCount != 0) {
    geometry->visTree = body->NewArray<VisNode>(nodeCount, 28);
    // Two child indices per node, for the cycle check.
    links.reset(body->NewArray<int32_t>(2 * nodeCount, 0));
    nodeLists.reset(body->NewArray<uint32_t>(nodeCount, 0));
    if (geometry->visTree == nullptr || links.get() == nullptr || nodeLists.get() == nullptr ||
        nodeCount > INT32_MAX / 2) {
      return nullptr;
    }
    for (uint32_t i = 0; i < nodeCount; ++i) {
      VisNode& node = geometry->visTree[i];
      node.a = body->F32();
      node.b = body->F32();
      node.c = body->F32();
      node.d = body->F32();
      nodeLists.get()[i] = body->U32();
      const uint32_t front = body->U32();
      const uint32_t back = body->U32();
      // List and child numbers are one above the index, with 0 for none, so each may equal its
      // count.
      if (!body->ok || nodeLists.get()[i] > listCount || front > nodeCount || back > nodeCount) {
        return nullptr;
      }
      // A front of 1 points at visTree[0]; child pointers can be set now because every node
      // already exists.
      node.front = front != 0 ? &geometry->visTree[front - 1] : nullptr;
      node.back = back != 0 ? &geometry->visTree[back - 1] : nullptr;
    }
    geometry->visNodeCount = static_cast<int32_t>(nodeCount);
  }
  // Each list is a 16-bit count of 16-bit region indices; an empty list keeps no array.
  if (listCount != 0) {
    geometry->visibleLists = body->NewArray<VisibleList>(listCount, 2);
    if (geometry->visibleLists == nullptr) return nullptr;
    for (uint32_t i = 0; i < listCount; ++i) {
      VisibleList& list = geometry->visibleLists[i];
      geometry->visibleListCount = static_cast<int32_t>(i + 1);
      const uint16_t count = body->U16();
      if (!body->ok) return nullptr;
      if (count == 0) continue;
      list.regions = body->NewArray<uint16_t>(count, 2);
      list.count = count;
      if (list.regions == nullptr) return nullptr;
      for (uint32_t j = 0; j < count; ++j) {
        list.regions[j] = body->U16();
        // Each entry must name a region record of the loader's block.
        if (!body->ok || list.regions[j] >= loader->regionCount) return nullptr;
      }
    }
  }
  // Second pass: list numbers become pointers now that the lists exist, and child pointers become
  // indices, -1 for none, for the cycle check.
  if (nodeCount != 0) {
    for (uint32_t i = 0; i < nodeCount; ++i) {
      VisNode& node = geometry->visTree[i];
      const uint32_t list = nodeLists.get()[i];
      node.visibleList = list != 0 ? &geometry->visibleLists[list - 1] : nullptr;
      links.get()[2 * i] =
          node.front != nullptr ? static_cast<int32_t>(node.front - geometry->visTree) : -1;
      links.get()[2 * i + 1] =
          node.back != nullptr ? static_cast<int32_t>(node.back - geometry->visTree) : -1;
    }
    // Descends from node 0 and stops at nodes with a visible list, which count as leaves. A path
    // that comes back to a node on itself refuses the body; out of memory refuses it too.
    if (_vxeFragTreeHasCycle(static_cast<int32_t>(nodeCount), links.get(), [&](int32_t i) {
          return geometry->visTree[i].visibleList != nullptr;
        })) {
      return nullptr;
    }
  }

  // The optional values follow the trees in flag order: sphere, reverb volume, reverb offset.
  if (flags & 1) {
    parts.hasSphere = true;
    for (float& f : parts.sphere) f = body->F32();
  }
  if (flags & 2) dynamic->reverbVolume = body->F32();
  if (flags & 4) dynamic->reverbOffset = body->I32();
  if (!body->ok || !_vxeFragReadUserData(body, &parts.userData)) return nullptr;

  // Actors, point lights and sounds get fixed-capacity arrays; the region's body fills none of
  // them.
  dynamic->actorCapacity = kRegionActorCapacity;
  dynamic->actors = _vxeNewArray<RegionActorEntry>(kRegionActorCapacity);
  dynamic->pointLightCapacity = kRegionPointLightCapacity;
  dynamic->pointLights = _vxeNewArray<PointLight*>(kRegionPointLightCapacity);
  dynamic->soundCapacity = kRegionSoundCapacity;
  dynamic->sounds = _vxeNewArray<SoundInstance*>(kRegionSoundCapacity);
  if (dynamic->actors == nullptr || dynamic->pointLights == nullptr || dynamic->sounds == nullptr) {
    return nullptr;
  }
  geometry->ambientLight = static_cast<LightInstance*>(parts.ambientLight);
  geometry->polygonCount = static_cast<int32_t>(polygonCount);
  // References to textures are taken only after every check has passed, so a refused body takes
  // none.
  for (uint32_t i = 0; i < polygonCount; ++i) TakeTexture(geometry->polygons[i].renderInfo);
  // Cleared so the guard leaves these parts alone; Finish receives them as arguments instead.
  parts.geometry = nullptr;
  parts.collision = nullptr;
  parts.dynamic = nullptr;
  return Finish(loader, region, parts, geometry, collision, dynamic);
}

}  // namespace

// Each fragment reads from a fresh body starting at offset 0; 0 selects the plain dynamic kind.
void* _vxeFragRegion(FragmentLoader* loader) {
  FragBody body{loader->body, loader->bodySize, 0, true};
  return ReadRegion(loader, &body, 0);
}

// The same body layout; 1 selects the active dynamic kind.
void* _vxeFragActiveRegion(FragmentLoader* loader) {
  FragBody body{loader->body, loader->bodySize, 0, true};
  return ReadRegion(loader, &body, 1);
}

// A sky region has its own layout: head, counts, optional values chosen by flags, vertices, LOD
// sets, render infos, then user data. Flag bit 1 gives the current LOD set, bit 2 a fog distance,
// bit 4 a bounding sphere.
void* _vxeFragSkyRegion(FragmentLoader* loader) {
  FragBody frame{loader->body, loader->bodySize, 0, true};
  FragBody* body = &frame;
  PartsGuard guard;
  RegionParts& parts = guard.parts;
  Region* region = NextRecord(loader, body, &parts);
  if (region == nullptr) return nullptr;
  const uint32_t flags = body->U32();
  const bool lit = ReadAmbientLight(loader, body, &parts);
  const uint32_t vertexCount = body->U32();
  const uint32_t setCount = body->U32();
  const uint32_t infoCount = body->U32();
  const uint32_t current = (flags & 1) ? body->U32() : 0;
  const float fogDistance = (flags & 2) ? body->F32() : 0.0f;
  if (flags & 4) {
    parts.hasSphere = true;
    for (float& f : parts.sphere) f = body->F32();
  }
  // At least one LOD set and one render info are needed, and the current set must be one of the
  // sets.
  if (!lit || !body->ok || setCount == 0 || current >= setCount || infoCount == 0) return nullptr;
  RegionSpriteGeometry* sky = parts.sky = _vxeNew<RegionSpriteGeometry>();
  if (sky == nullptr) return nullptr;
  parts.vertices = _vxeFragVertices(body, vertexCount);
  parts.vertexCount = static_cast<int32_t>(vertexCount);
  if (parts.vertices == nullptr || vertexCount > INT32_MAX) return nullptr;
  sky->kind = kRegionSpriteGeometry;
  // -1: no render info has been used yet.
  sky->previousRenderInfo = -1;
  sky->currentLodSet = static_cast<int32_t>(current);
  sky->fogDistance = fogDistance;
  sky->lodSets = body->NewArray<SkyLodSet>(setCount, 4);
  if (sky->lodSets == nullptr) return nullptr;
  // Entries take render infos in order across all sets: sets of 2 and 3 entries use infos 0 to 1
  // and 2 to 4, so infoCount must be at least 5.
  uint32_t running = 0;
  for (uint32_t s = 0; s < setCount; ++s) {
    SkyLodSet& set = sky->lodSets[s];
    sky->lodSetCount = static_cast<int32_t>(s + 1);
    const uint32_t count = body->U32();
    // An empty LOD set refuses the body.
    if (!body->ok || count == 0) return nullptr;
    set.entries = body->NewArray<SkyLodEntry>(count, 8);
    set.entryCount = static_cast<int32_t>(count);
    if (set.entries == nullptr) return nullptr;
    for (uint32_t e = 0; e < count; ++e) {
      set.entries[e].switchBackDistanceSquared = body->F32();
      set.entries[e].switchDistanceSquared = body->F32();
      // Entries name the render infos by their running number.
      set.entries[e].renderInfoIndex = static_cast<int32_t>(running);
      if (!body->ok || running >= infoCount) return nullptr;
      ++running;
    }
  }
  // The render infos come after the sets that number them.
  sky->renderInfos = body->NewArray<RenderInfo>(infoCount, 8);
  if (sky->renderInfos == nullptr) return nullptr;
  for (uint32_t i = 0; i < infoCount; ++i) {
    sky->renderInfoCount = static_cast<int32_t>(i + 1);
    // A backdrop entry has no corners to give coordinates to.
    if (!_vxeFragFlatRenderInfo(loader, body, &sky->renderInfos[i])) return nullptr;
  }
  if (!_vxeFragReadUserData(body, &parts.userData)) return nullptr;
  sky->ambientLight = static_cast<LightInstance*>(parts.ambientLight);
  // As with polygons, textures are referenced only once the whole body has passed.
  for (uint32_t i = 0; i < infoCount; ++i) TakeTexture(sky->renderInfos[i]);
  parts.sky = nullptr;
  // A sky region has no collision or dynamic part; the null object stands in both places.
  return Finish(loader, region, parts, sky, &_vxeNullObject, &_vxeNullObject);
}

}  // namespace vxe
