// Region-list statements (REGION, ACTIVEGEOMETRYREGION, SKYREGION) with their
// walls, obstacles, visibility trees and action lists, and WORLDTREE.
//
// A region's parts are collected in the parse state and handed to its record
// only at ENDREGION, once every part exists, and the region enters the world
// then; a region that fails never enters it.
#include <cmath>
#include <cstring>

#include "engine/core/dictionary.h"
#include "engine/core/float_math.h"
#include "engine/core/memory.h"
#include "engine/core/object.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/scene/light.h"
#include "engine/scene/region_query.h"
#include "engine/worldfile/fragment_tree.h"
#include "engine/worldfile/parser_context.h"
#include "engine/worldfile/region_parts.h"
#include "engine/worldfile/statement_actions.h"

namespace vxe {

namespace {

// Visible lists store region indices in 16 bits, so no world file can make
// use of more regions than this; larger counts are refused before anything
// is allocated for them.
constexpr int32_t kMaxRegionsPerStatement = 65536;

// 1..count of the world's regions, counting those the region list being
// read announces (regions may name regions given later), else reported.
bool RegionNumberValid(ParserContext* context, const ParseState* state, int32_t number) {
  // The highest valid number is the regions the world held before this list plus those the list
  // announced while a region list is open, else the world's own count. With 5 regions already in
  // the world and NUMREGIONS 3, numbers 1..8 pass and 9 is reported.
  const int32_t count = state->regionBlock != nullptr
                            ? state->regionsBefore + state->regionBlockCount
                            : GetRegionCount(context->world);
  if (number >= 1 && number <= count) return true;
  parError(context, "region number out of range: %d", number);
  return false;
}

// Frees each list's region array, then the array of lists; a null array is skipped, so this also
// serves for a build whose lists were never begun or were already handed on.
void FreeVisibleLists(VisibleList* lists, int32_t count) {
  for (int32_t i = 0; lists != nullptr && i < count; ++i) _vxeFree(lists[i].regions);
  _vxeFree(lists);
}

// The vertex array is final once the first wall (or the action list of a
// backdrop) begins: polygons and obstacles point into it from then on.
int32_t FinishVertices(ParserContext* context, RegionBuild& b) {
  // Returns at once when the vertices were already detached, so walls and a backdrop's end may
  // both call it and only the first call takes the array.
  if (b.vertexArray != nullptr) return 0;
  b.vertexCount = parArrayCount(&b.vertices);
  b.vertexArray = static_cast<Vector3*>(parArrayDetach(&b.vertices));
  // Walls may only index render vertices, so render vertices must lie within the region vertices.
  // With 10 vertices and NUMRENDERVERTICES 12 the region is refused here.
  if (b.renderVertexCount > b.vertexCount) {
    parError(context, "more render vertices than region vertices: %d", b.renderVertexCount);
    return 1;
  }
  return 0;
}

// A node number of a tree as an index into its `count` nodes, -1 for none
// (0, or a number beyond the nodes given).
int32_t NodeIndex(int32_t number, int32_t count) {
  // With count 5, number 3 gives index 2, while 0 or 6 give -1. Both the front/back links and a
  // visibility node's list number go through this.
  return number >= 1 && number <= count ? number - 1 : -1;
}

// The nodes of a plane tree read from the file, after checking that no
// descent comes back into itself; null after reporting `cycleMessage` or
// running out of memory.
template <typename Node, typename IsLeaf>
Node* NewTree(ParserContext* context, const FileTreeNode* file, int32_t count, IsLeaf isLeaf,
              const char* cycleMessage) {
  // Child 0 is the front link and child 1 the back link, both turned into indices so TreeHasCycle
  // can walk the file nodes before any pointer exists.
  auto child = [&](int32_t i, int32_t which) {
    return NodeIndex(which == 0 ? file[i].front : file[i].back, count);
  };
  // The check comes before allocation, so a file whose front/back links loop is refused before
  // SetTreeNode can turn those links into pointers.
  if (TreeHasCycle(count, child, isLeaf)) {
    parError(context, "%s", cycleMessage);
    return nullptr;
  }
  auto* nodes = _vxeNewArray<Node>(count);
  if (nodes == nullptr) parError(context, "out of memory");
  return nodes;
}

// A tree node's plane and children from its file form.
template <typename Node>
void SetTreeNode(Node* nodes, int32_t i, const FileTreeNode& file, int32_t count) {
  // Copies the plane coefficients a, b, c, d as read. The front and back pointers point into the
  // same `nodes` array, so the nodes must be freed as one block.
  Node& node = nodes[i];
  node.a = file.a;
  node.b = file.b;
  node.c = file.c;
  node.d = file.d;
  const int32_t front = NodeIndex(file.front, count);
  const int32_t back = NodeIndex(file.back, count);
  node.front = front >= 0 ? &nodes[front] : nullptr;
  node.back = back >= 0 ? &nodes[back] : nullptr;
}

}  // namespace

// Releases everything a region build may hold at any stage of its reading, and also serves to
// reset a build that parts were already taken from. Each pointer handed on elsewhere is cleared
// there, so it is not freed twice.
void parFreeRegionBuild(ParserContext* context, RegionBuild* build) {
  RegionBuild& b = *build;
  _vxeFree(b.tag);
  parDiscardObject(context, b.ambientLight);
  parArrayFree(&b.proximal);
  parArrayFree(&b.vertices);
  _vxeFree(b.vertexArray);
  auto* polygons = static_cast<RegionPolygon*>(parArrayData(&b.polygons));
  for (int32_t i = 0; i < parArrayCount(&b.polygons); ++i) {
    parDiscardObject(context, polygons[i].renderInfo.texture);
    _vxeFree(polygons[i].renderInfo.uvs);
    _vxeFree(polygons[i].polygon.indices);
  }
  parArrayFree(&b.polygons);
  auto* obstacles = static_cast<Obstacle*>(parArrayData(&b.obstacles));
  for (int32_t i = 0; i < parArrayCount(&b.obstacles); ++i) _vxeFreeObstacleParts(&obstacles[i]);
  parArrayFree(&b.obstacles);
  parArrayFree(&b.visNodes);
  // The visible lists' data is freed here together with each list's region array. The array is
  // then reset instead of passed to parArrayFree, which would free that data a second time.
  FreeVisibleLists(static_cast<VisibleList*>(parArrayData(&b.visLists)),
                   parArrayCount(&b.visLists));
  b.visLists = ParseArray{};
  parArrayFree(&b.listRegions);
  _vxeFree(b.visTree);
  FreeVisibleLists(b.visibleLists, b.visibleListCount);
  _vxeFree(b.userData);
  // If the record being built is the context's current region, the context drops it, so later
  // obstacle lines cannot reach a region whose build has ended.
  if (context != nullptr && b.region != nullptr && context->currentRegion == b.region) {
    context->currentRegion = nullptr;
    context->currentRegionIndex = 0;
  }
  b = RegionBuild{};
}

// Any region build left from before is dropped first. regionsBefore records the world's count so
// that RegionNumberValid accepts numbers up to that count plus this list's announced regions.
int32_t parBeginRegionList(ParserContext* context, ParseState* state, int32_t count) {
  parFreeRegionBuild(context, &state->region);
  state->regionBlock = nullptr;
  state->regionBlockCount = 0;
  state->regionsBefore = GetRegionCount(context->world);
  state->nextRegionNumber = 1;
  if (count < 0) {
    parError(context, "invalid count for %s: %d", "NUMREGIONS", count);
    return 1;
  }
  // A region index is stored in 16 bits, so at most 65536 regions can be named. A count above that
  // is refused before a block that large is requested.
  if (count > kMaxRegionsPerStatement) {
    parError(context, "too many regions: %d", count);
    return 1;
  }
  if (count == 0) return 0;  // the first region is then one too many
  state->regionBlock = _vxeCreateRegionBlock(context->world, count);
  if (state->regionBlock == nullptr) {
    parError(context, "out of memory");
    return 1;
  }
  state->regionBlockCount = count;
  return 0;
}

int32_t parEndRegionList(ParserContext* context, ParseState* state) {
  // The block is forgotten first, so later number checks fall back to the world's own count of
  // regions.
  state->regionBlock = nullptr;
  state->regionBlockCount = 0;
  // Only the regions given are in the world: a name of one that was
  // announced and never came would lead nowhere.
  const int32_t missing = _vxeFindMissingRegionNumber(context->world);
  if (missing != 0) {
    parError(context, "region number out of range: %d", missing);
    return 1;
  }
  return 0;
}

// Each REGION takes the next record of the block in file order. It fails when no list is open or
// when more regions come than NUMREGIONS announced.
int32_t parBeginRegion(ParserContext* context, ParseState* state, int32_t dynamicKind, char* tag) {
  FreeGuard<char> ownedTag(tag);
  parFreeRegionBuild(context, &state->region);
  if (state->regionBlock == nullptr || state->nextRegionNumber > state->regionBlockCount) {
    parError(context, "more items than %s announced", "NUMREGIONS");
    return 1;
  }
  RegionBuild& b = state->region;
  b.number = state->nextRegionNumber;
  b.region = &state->regionBlock[b.number - 1];
  // A dynamic kind of 0 marks a backdrop (sky region). Only other regions become the context's
  // current region, so obstacle lines, which need a current region, are refused inside a sky
  // region.
  b.sky = dynamicKind == 0 ? 1 : 0;
  b.dynamicKind = dynamicKind;
  b.tag = ownedTag.release();
  // A very far default, handed to the backdrop at its end unless the statement changed it.
  b.fogDistance = 1e30f;
  if (!b.sky) {
    context->currentRegion = b.region;
    context->currentRegionIndex = b.number;
  }
  return 0;
}

int32_t parSetRegionAmbientLight(ParserContext* context, ParseState* state, char* name) {
  FreeGuard<char> ownedName(name);
  // The nonzero branch is the one that reports a missing definition. Each call makes a new light
  // instance, and any ambient light set earlier in this region is discarded for it.
  void* definition = FindEntryInDictionary(context->world, name);
  if (IsLightDefinition(definition) != 0) {
    parError(context, "no definition for light: %s", name);
    return 1;
  }
  LightInstance* light = CreateLight(context->world, static_cast<LightDefinition*>(definition));
  if (light == nullptr) {
    parError(context, "could not create light");
    return 1;
  }
  parDiscardObject(context, state->region.ambientLight);
  state->region.ambientLight = light;
  return 0;
}

int32_t parBeginProximalRegions(ParserContext* context, ParseState* state, int32_t count) {
  return parBeginArray(context, &state->region.proximal, sizeof(ProximalRegionEntry), count,
                       "NUMPROXIMALREGIONS");
}

int32_t parAddProximalRegion(ParserContext* context, ParseState* state, int32_t number,
                             float distance) {
  // The file counts regions from 1. The entry stores the region 0-based together with its
  // distance.
  if (!RegionNumberValid(context, state, number)) return 1;
  return parAddItem(context, &state->region.proximal, "NUMPROXIMALREGIONS",
                    ProximalRegionEntry{1, number - 1, distance});
}

int32_t parBeginRegionVertices(ParserContext* context, ParseState* state, int32_t count,
                               int32_t renderCount) {
  // The render count is checked and stored before the vertex array begins, because FinishVertices
  // later compares it with the vertices actually given.
  if (renderCount < 0) {
    parError(context, "invalid count for %s: %d", "NUMRENDERVERTICES", renderCount);
    return 1;
  }
  state->region.renderVertexCount = renderCount;
  return parBeginPoints(context, state, &state->region.vertices, count, "NUMREGIONVERTEX");
}

int32_t parBeginSkyVertices(ParserContext* context, ParseState* state, int32_t count) {
  return parBeginPoints(context, state, &state->region.vertices, count, "NUMREGIONVERTEX");
}

// ---- Walls ------------------------------------------------------------------

int32_t parBeginWalls(ParserContext* context, ParseState* state, int32_t count) {
  // Polygons point into the region's vertex array, so the array is detached and fixed before the
  // first wall.
  if (FinishVertices(context, state->region)) return 1;
  return parBeginArray(context, &state->region.polygons, sizeof(RegionPolygon), count, "NUMWALLS");
}

int32_t parEndWall(ParserContext* context, ParseState* state, int32_t floor, RenderSpec* spec) {
  RegionBuild& b = state->region;
  const int32_t count = parArrayCount(&state->indices);
  // The renderer transforms only the leading render vertices of a region.
  if (parCheckPolygonInput(context, state, spec, b.renderVertexCount,
                           "CreateEdgePolygon: index out of range")) {
    return 1;
  }
  auto* polygon = static_cast<RegionPolygon*>(parNextItem(context, &b.polygons, "NUMWALLS"));
  // Past the announced wall count, the collected indices and the render spec are freed, not kept.
  if (polygon == nullptr) return parDropPolygonInput(context, state, spec);
  // The render info is copied into the polygon and only the spec's own block is freed, so the
  // texture and UVs now belong to the polygon.
  polygon->renderInfo = spec->info;
  _vxeFree(spec);
  polygon->polygon.kind = kIndexedPolygon;
  polygon->polygon.vertexCount = count;
  polygon->polygon.indices = static_cast<int32_t*>(parArrayDetach(&state->indices));
  // Every wall shares the single vertex array of the build; the polygon owns only its index list.
  polygon->polygon.vertices = b.vertexArray;
  // From here the polygon is the build's: freed with it on failure.
  if (vxePolygonPlane(&polygon->polygon) != 1 ||
      !parUsablePlane(polygon->polygon.normal, polygon->polygon.planeDistance)) {
    parError(context, "could not calculate normal");
    return 1;
  }
  // A floor wall's plane becomes the region's floor. When several walls are marked floor, the last
  // one read wins.
  if (floor) {
    b.floorSet = 1;
    b.floor[0] = polygon->polygon.normal.x;
    b.floor[1] = polygon->polygon.normal.y;
    b.floor[2] = polygon->polygon.normal.z;
    b.floor[3] = polygon->polygon.planeDistance;
  }
  return 0;
}

// ---- Obstacles --------------------------------------------------------------

int32_t parBeginObstacles(ParserContext* context, ParseState* state, int32_t count,
                          int32_t cuttingCount) {
  if (cuttingCount < 0) {
    parError(context, "invalid count for %s: %d", "NUMCUTTINGOBSTACLES", cuttingCount);
    return 1;
  }
  // The cutting count is only stored here. parEndRegion refuses the region if it exceeds the
  // obstacles actually given.
  state->region.cuttingObstacleCount = cuttingCount;
  return parBeginArray(context, &state->region.obstacles, sizeof(Obstacle), count, "NUMOBSTACLES");
}

namespace {

// The region vertex of a vertex number, or null after reporting.
Vector3* RegionVertex(ParserContext* context, RegionBuild& b, int32_t number) {
  // Besides the 1-based range check, a null vertex array means no wall has begun yet, so a vertex
  // obstacle before the walls is refused.
  if (number < 1 || number > b.vertexCount || b.vertexArray == nullptr) {
    parError(context, "CreateEdgePolygon: index out of range");
    return nullptr;
  }
  return &b.vertexArray[number - 1];
}

// The wall of a wall number, or null after reporting.
RegionPolygon* RegionWall(ParserContext* context, RegionBuild& b, int32_t number) {
  // Wall numbers are 1-based file numbers. parArrayAt gives null for an index outside the walls
  // read so far, which is reported.
  auto* wall = static_cast<RegionPolygon*>(parArrayAt(&b.polygons, parIndexOf(number)));
  if (wall == nullptr) parError(context, "wall number out of range: %d", number);
  return wall;
}

}  // namespace

void* parMakePointObstacle(ParserContext* context, ParseState* state, const ObstacleTemplate* t) {
  // A vertex obstacle's geometry is the region vertex itself, inside the shared array; nothing is
  // allocated for it.
  return RegionVertex(context, state->region, t->operand[0]);
}

void* parMakeEdge2D(ParserContext* context, ParseState* state, const ObstacleTemplate* t) {
  RegionBuild& b = state->region;
  Vector3* v0 = RegionVertex(context, b, t->operand[0]);
  // The second vertex is looked up only when the first exists, so a bad first number gives one
  // report.
  Vector3* v1 = v0 != nullptr ? RegionVertex(context, b, t->operand[1]) : nullptr;
  if (v1 == nullptr) return nullptr;
  auto* edge = _vxeNew<Edge2D>();
  if (edge == nullptr) {
    parError(context, "could not allocate Edge");
    return nullptr;
  }
  edge->kind = t->type == kObstacle2DLine ? kEdge2DLine : kEdge2DEdge;
  edge->v0 = v0;
  edge->v1 = v1;
  const float dx = v1->x - v0->x;
  const float dy = v1->y - v0->y;
  edge->length = std::sqrt(dx * dx + dy * dy);
  // Two corners over each other have no line through them: 1 stands in for
  // 1 / length, as the fragment reader does, rather than dividing by zero.
  const float inverse = edge->length > 0.0f ? 1.0f / edge->length : 1.0f;
  // (a, b) is the unit normal of the line in x and y, and c puts v1 on it, so a·x + b·y + c = 0
  // along the edge. For v0 (0,0) and v1 (3,4): length 5, a = 0.8, b = -0.6, c = -(2.4 - 2.4) = 0.
  // The z values do not enter.
  edge->a = dy * inverse;
  edge->b = -dx * inverse;
  edge->c = -(edge->a * v1->x + edge->b * v1->y);
  return edge;
}

void* parMakeEdge(ParserContext* context, ParseState* state, const ObstacleTemplate* t) {
  RegionBuild& b = state->region;
  Vector3* v0 = RegionVertex(context, b, t->operand[0]);
  Vector3* v1 = v0 != nullptr ? RegionVertex(context, b, t->operand[1]) : nullptr;
  if (v1 == nullptr) return nullptr;
  auto* edge = _vxeNew<Edge>();
  if (edge == nullptr) {
    parError(context, "could not allocate Edge");
    return nullptr;
  }
  edge->kind = kEdge;
  edge->v0 = v0;
  edge->v1 = v1;
  const float dx = v1->x - v0->x, dy = v1->y - v0->y, dz = v1->z - v0->z;
  // A 3D edge keeps its two vertices and its full 3D length but no line coefficients.
  edge->length = std::sqrt(dx * dx + dy * dy + dz * dz);
  return edge;
}

void* parMakePlane(ParserContext* context, ParseState* state, const ObstacleTemplate* t) {
  RegionPolygon* wall = RegionWall(context, state->region, t->operand[0]);
  if (wall == nullptr) return nullptr;
  FreeGuard<Plane> plane(_vxeNew<Plane>());
  if (plane.get() == nullptr) {
    parError(context, "could not allocate Plane");
    return nullptr;
  }
  // The plane is computed again from the wall's polygon and its normal and distance are copied.
  // The guard frees the allocated Plane if that fails.
  if (vxePolygonPlane(&wall->polygon) != 1 ||
      !parUsablePlane(wall->polygon.normal, wall->polygon.planeDistance)) {
    parError(context, "could not calculate normal");
    return nullptr;
  }
  *plane.get() = Plane{kPlane, wall->polygon.normal.x, wall->polygon.normal.y,
                       wall->polygon.normal.z, wall->polygon.planeDistance};
  return plane.release();
}

namespace {

void* NewEdgePolygon(ParserContext* context, RegionBuild& b, const int32_t* indices,
                     int32_t count) {
  FreeGuard<EdgePolygon> polygon(_vxeNew<EdgePolygon>());
  if (polygon.get() == nullptr) {
    parError(context, "could not allocate EdgePolygon");
    return nullptr;
  }
  // On failure the guard frees the unfinished polygon. The indices are checked against all region
  // vertices, not just the render ones.
  if (parBuildEdgePolygon(context, polygon.get(), indices, count, b.vertexArray, b.vertexCount,
                          "")) {
    return nullptr;
  }
  return polygon.release();
}

}  // namespace

void* parMakeEdgePolygon(ParserContext* context, ParseState* state, const ObstacleTemplate*) {
  const int32_t count = parArrayCount(&state->indices);
  void* polygon = nullptr;
  // A polygon needs at least three indices. The index list is freed in every case, whether the
  // polygon was built or not.
  if (count <= 2) {
    parError(context, "invalid number of vertices in polygon");
  } else {
    polygon = NewEdgePolygon(context, state->region,
                             static_cast<const int32_t*>(parArrayData(&state->indices)), count);
  }
  parArrayFree(&state->indices);
  return polygon;
}

void* parMakeEdgeWall(ParserContext* context, ParseState* state, const ObstacleTemplate* t) {
  RegionPolygon* wall = RegionWall(context, state->region, t->operand[0]);
  if (wall == nullptr) return nullptr;
  // The wall's own index list is used and is not consumed, so the wall keeps it.
  return NewEdgePolygon(context, state->region, wall->polygon.indices, wall->polygon.vertexCount);
}

namespace {

// An obstacle that failed: its user data and index list go; 1.
int32_t DropObstacleInput(ParseState* state, ObstacleTemplate* t) {
  // The template's user data is freed and its pointer cleared, so the caller cannot hand it on or
  // free it again.
  _vxeFree(t->userData);
  t->userData = nullptr;
  parArrayFree(&state->indices);
  return 1;
}

}  // namespace

int32_t parDefineObstacle(ParserContext* context, ParseState* state, ObstacleTemplate* t,
                          Obstacle* obstacle) {
  RegionBuild& b = state->region;
  auto fail = [&] { return DropObstacleInput(state, t); };
  // Obstacles belong to the non-sky region being read. Outside a region, in a sky region, or after
  // the region ended, the context has no matching current region.
  if (context->currentRegion == nullptr || b.region != context->currentRegion) {
    parError(context, "no current region");
    return fail();
  }
  // With no NEXTREGION, the obstacle leads back to its own region (0-based) with flag 0. In region
  // 4 that gives 3 and 0, while NEXTREGION 7 gives 6 and -1.
  int32_t nextRegion = context->currentRegionIndex - 1;
  int32_t nextRegionFlag = 0;
  if (t->nextRegion != 0) {
    if (!RegionNumberValid(context, state, t->nextRegion)) return fail();
    nextRegion = t->nextRegion - 1;
    nextRegionFlag = -1;
  }
  int32_t type = t->type;
  void* geometry = nullptr;
  switch (t->type) {
    case kObstacle2DVertex:
    case kObstacle3DVertex: geometry = parMakePointObstacle(context, state, t); break;
    case kObstacle2DLine:
    case kObstacle2DEdge: geometry = parMakeEdge2D(context, state, t); break;
    case kObstacle3DEdge: geometry = parMakeEdge(context, state, t); break;
    case kObstaclePlane: geometry = parMakePlane(context, state, t); break;
    case kObstacleEdgePolygon: geometry = parMakeEdgePolygon(context, state, t); break;
    case kObstacleEdgeWallForm:
      // The wall form is stored as an ordinary edge polygon, built from that wall's indices.
      type = kObstacleEdgePolygon;
      geometry = parMakeEdgeWall(context, state, t);
      break;
    default: parError(context, "bad obstacle type"); return fail();
  }
  if (geometry == nullptr) return fail();
  obstacle->kind = kObstacle;
  obstacle->type = type;
  obstacle->geometry = geometry;
  obstacle->nextRegion = nextRegion;
  obstacle->nextRegionFlag = nextRegionFlag;
  obstacle->flags = (t->floor ? kObstacleFloor : 0u) | (t->cutting ? kObstacleGeometryCutting : 0u);
  // The user data now belongs to the obstacle, and clearing the template's pointer keeps a later
  // drop from freeing it.
  obstacle->userData = t->userData;
  t->userData = nullptr;
  return 0;
}

int32_t parAddObstacle(ParserContext* context, ParseState* state, ObstacleTemplate* t) {
  auto* obstacle =
      static_cast<Obstacle*>(parNextItem(context, &state->region.obstacles, "NUMOBSTACLES"));
  if (obstacle == nullptr) return DropObstacleInput(state, t);
  return parDefineObstacle(context, state, t, obstacle);
}

// ---- Visibility trees -------------------------------------------------------

int32_t parBeginVisTree(ParserContext* context, ParseState* state, int32_t nodes, int32_t lists) {
  RegionBuild& b = state->region;
  // A second visibility tree in the same region first frees the lists of the one before, then
  // begins both arrays again.
  if (parBeginArray(context, &b.visNodes, sizeof(FileTreeNode), nodes, "NUMVISNODE")) return 1;
  FreeVisibleLists(static_cast<VisibleList*>(parArrayData(&b.visLists)),
                   parArrayCount(&b.visLists));
  b.visLists = ParseArray{};
  return parBeginArray(context, &b.visLists, sizeof(VisibleList), lists, "NUMVISLIST");
}

int32_t parAddVisNode(ParserContext* context, ParseState* state, const FileTreeNode& node) {
  return parAddItem(context, &state->region.visNodes, "NUMVISNODE", node);
}

int32_t parBeginVisibleList(ParserContext* context, ParseState* state, int32_t range) {
  // The region indices of one visible list, with room for the RANGE announced. The last list still
  // open is freed with the build if the region fails.
  return parBeginArray(context, &state->region.listRegions, sizeof(uint16_t), range, "RANGE");
}

int32_t parAddVisibleRegion(ParserContext* context, ParseState* state, int32_t number) {
  if (!RegionNumberValid(context, state, number)) return 1;
  // Stored 0-based in 16 bits. Any number RegionNumberValid accepts is at most 65536, so the index
  // fits.
  return parAddItem(context, &state->region.listRegions, "RANGE",
                    static_cast<uint16_t>(number - 1));
}

int32_t parEndVisibleList(ParserContext* context, ParseState* state) {
  RegionBuild& b = state->region;
  // Each finished list takes the next of the announced lists in order, which is the order a leaf's
  // list number uses.
  auto* list = static_cast<VisibleList*>(parNextItem(context, &b.visLists, "NUMVISLIST"));
  if (list == nullptr) return 1;
  // The count is that of the regions given: a shorter list than RANGE
  // announced names no padding regions.
  list->count = parArrayCount(&b.listRegions);
  list->regions = static_cast<uint16_t*>(parArrayDetach(&b.listRegions));
  return 0;
}

int32_t parEndVisTree(ParserContext* context, ParseState* state) {
  RegionBuild& b = state->region;
  const int32_t count = parArrayCount(&b.visNodes);
  const auto* file = static_cast<const FileTreeNode*>(parArrayData(&b.visNodes));
  const int32_t listCount = parArrayCount(&b.visLists);
  // A node is a leaf when its datum names one of the lists read, from 1 to listCount. A datum of 0
  // or beyond the lists makes it an interior node.
  auto isLeaf = [&](int32_t i) { return NodeIndex(file[i].datum, listCount) >= 0; };
  auto* nodes = NewTree<VisNode>(context, file, count, isLeaf, "visibility tree has a cycle");
  if (nodes == nullptr) return 1;
  b.visibleListCount = listCount;
  // The lists are detached into the build before the nodes point at them, so each leaf's pointer
  // aims into the array the region will keep.
  b.visibleLists = static_cast<VisibleList*>(parArrayDetach(&b.visLists));
  for (int32_t i = 0; i < count; ++i) {
    SetTreeNode(nodes, i, file[i], count);
    const int32_t list = NodeIndex(file[i].datum, listCount);
    nodes[i].visibleList = list >= 0 ? &b.visibleLists[list] : nullptr;
  }
  // A tree from an earlier visibility statement in this region is replaced. Its lists were already
  // freed by parBeginVisTree.
  _vxeFree(b.visTree);
  b.visTree = nodes;
  b.visNodeCount = count;
  parArrayFree(&b.visNodes);
  return 0;
}

// ---- The end of a region ----------------------------------------------------

int32_t parComputeVertexNormals(ParserContext* context, RegionGeometry* geometry) {
  // Cleared first so that a return without normals leaves nothing behind. A region without render
  // vertices gets none.
  geometry->vertexNormals = nullptr;
  const int32_t count = geometry->renderVertexCount;
  if (count <= 0) return 0;
  // Per vertex: the polygons that added their normal, and the last of them.
  struct Tally {
    int32_t contributions;
    int32_t seenBy;
  };
  FreeGuard<Vector3> normalList(_vxeNewArray<Vector3>(count));
  FreeGuard<Tally> tallyList(_vxeNewArray<Tally>(count));
  Vector3* normals = normalList.get();
  Tally* tallies = tallyList.get();
  if (normals == nullptr || tallies == nullptr) {
    parError(context, "Could not allocate space for region vertex normal list");
    return 1;
  }
  for (int32_t p = 0; p < geometry->polygonCount; ++p) {
    const IndexedPolygon& polygon = geometry->polygons[p].polygon;
    for (int32_t k = 0; k < polygon.vertexCount; ++k) {
      const int32_t i = polygon.indices[k];
      // Each polygon counts once for a vertex, however often it names it.
      if (i < 0 || i >= count || tallies[i].seenBy == p + 1) continue;
      // p + 1 is stored so the starting 0 never matches polygon 0. A polygon that lists vertex 7
      // twice adds its normal to it once.
      tallies[i].seenBy = p + 1;
      normals[i].x += polygon.normal.x;
      normals[i].y += polygon.normal.y;
      normals[i].z += polygon.normal.z;
      tallies[i].contributions += 1;
    }
  }
  for (int32_t i = 0; i < count; ++i) {
    // Only sums of two or more normals are normalized. A vertex in a single polygon keeps that
    // polygon's normal as it is.
    if (tallies[i].contributions >= 2) vxeNormalizeVector(&normals[i], &normals[i]);
  }
  geometry->vertexNormals = normalList.release();
  return 0;
}

int32_t parAddRegionToWorld(ParserContext* context, Region* region) {
  World* world = context->world;
  // A region enters the world when it has been read whole.
  if (GetItemListObject(GetItemList(world, kRegion), region->header.listIndex) != region &&
      AddItemToList(world, region) != 0) {
    parError(context, "could not add region to list");
    DeleteRegion(world, region);
    *region = Region{};
    region->header.type = kRegion;
    return 1;
  }
  if (region->header.tag == nullptr) return 0;
  // A duplicate tag is refused, but the region stays in the world's list without a dictionary
  // entry.
  if (FindEntryInDictionary(world, region->header.tag) != nullptr) {
    parError(context, "region tag is already in use");
    return 1;
  }
  if (AddEntryToDictionary(world, region) != 0) {
    parError(context, "parAddRegionToWorld: could not add region to dictionary");
    return 1;
  }
  return 0;
}

namespace {

// Hands the build's common parts to the region record and takes the
// references the region holds; the build is left empty.
void AttachCommonParts(ParserContext* context, ParseState* state, void* geometry, void* collision,
                       void* dynamic) {
  RegionBuild& b = state->region;
  Region* region = b.region;
  // The tag, vertex array, user data and ambient light pass to the region record. Clearing them in
  // the build keeps parFreeRegionBuild from freeing what the region now holds.
  RegionCommonParts parts{
      b.tag, b.vertexCount, b.vertexArray, b.userData, b.ambientLight, b.hasSphere != 0, {}};
  for (int k = 0; k < 4; ++k) parts.sphere[k] = b.sphere[k];
  _vxeAttachRegionParts(region, parts, geometry, collision, dynamic);
  b.tag = nullptr;
  b.vertexArray = nullptr;
  b.userData = nullptr;
  b.ambientLight = nullptr;
  if (context->currentRegion == region) {
    context->currentRegion = nullptr;
    context->currentRegionIndex = 0;
  }
  // The number advances only when a region has been attached, so the next REGION takes the next
  // record of the block.
  state->nextRegionNumber += 1;
}

void TakeTextureReference(RenderInfo& info) {
  // Only simple-sprite-instance textures are reference-counted. The region takes one reference for
  // each polygon or render info that uses one.
  if (ObjectTypeOf(info.texture) == kSimpleSpriteInstance) _vxeIncrementRefCount(info.texture);
}

}  // namespace

RegionGeometry* parNewRegionGeometry(ParserContext* context, ParseState* state) {
  RegionBuild& b = state->region;
  auto* geometry = _vxeNew<RegionGeometry>();
  if (geometry == nullptr) {
    parError(context, "out of memory");
    return nullptr;
  }
  geometry->kind = kRegionGeometry;
  // The geometry points at the same ambient light instance that AttachCommonParts later hands to
  // the region record.
  geometry->ambientLight = b.ambientLight;
  geometry->renderVertexCount = b.renderVertexCount;
  geometry->polygonCount = parArrayCount(&b.polygons);
  geometry->polygons = static_cast<RegionPolygon*>(parArrayDetach(&b.polygons));
  for (int32_t i = 0; i < geometry->polygonCount; ++i)
    TakeTextureReference(geometry->polygons[i].renderInfo);
  return geometry;
}

int32_t parEndRegion(ParserContext* context, ParseState* state) {
  RegionBuild& b = state->region;
  const int32_t obstacleCount = parArrayCount(&b.obstacles);
  if (b.cuttingObstacleCount > obstacleCount) {
    parError(context, "more cutting obstacles than obstacles: %d", b.cuttingObstacleCount);
    return 1;
  }
  // All five blocks are requested up front and held by guards, so any failing check below frees
  // whichever were obtained.
  FreeGuard<CollisionInfo> collisionBlock(_vxeNew<CollisionInfo>());
  FreeGuard<RegionDynamicInfo> dynamicBlock(_vxeNew<RegionDynamicInfo>());
  FreeGuard<RegionActorEntry> actors(_vxeNewArray<RegionActorEntry>(kRegionActorCapacity));
  FreeGuard<PointLight*> lights(_vxeNewArray<PointLight*>(kRegionPointLightCapacity));
  FreeGuard<SoundInstance*> sounds(_vxeNewArray<SoundInstance*>(kRegionSoundCapacity));
  if (collisionBlock.get() == nullptr) {
    parError(context, "could not allocate Collision Info");
    return 1;
  }
  if (lights.get() == nullptr) {
    parError(context, "could not allocate memory for lights in region dynamic info");
    return 1;
  }
  if (sounds.get() == nullptr) {
    parError(context, "could not allocate memory for sounds in region dynamic info");
    return 1;
  }
  if (dynamicBlock.get() == nullptr || actors.get() == nullptr) {
    parError(context, "out of memory");
    return 1;
  }
  // The vertex normals are computed on a view that borrows the build's polygons, because
  // parNewRegionGeometry detaches that array afterwards. They are computed only when gouraud2 is
  // set.
  RegionGeometry normals{};
  normals.renderVertexCount = b.renderVertexCount;
  normals.polygonCount = parArrayCount(&b.polygons);
  normals.polygons = static_cast<RegionPolygon*>(parArrayData(&b.polygons));
  if (b.gouraud2 && parComputeVertexNormals(context, &normals)) return 1;
  FreeGuard<Vector3> vertexNormals(normals.vertexNormals);
  RegionGeometry* geometry = parNewRegionGeometry(context, state);
  if (geometry == nullptr) return 1;

  geometry->vertexNormals = vertexNormals.release();
  // The visibility tree and its lists move to the geometry, and the build's pointers are cleared
  // so they are not freed with it.
  geometry->visibleLists = b.visibleLists;
  geometry->visibleListCount = b.visibleListCount;
  geometry->visTree = b.visTree;
  geometry->visNodeCount = b.visNodeCount;
  geometry->fog = b.fog;
  b.visibleLists = nullptr;
  b.visibleListCount = 0;
  b.visTree = nullptr;
  b.visNodeCount = 0;

  CollisionInfo* collision = collisionBlock.release();
  collision->kind = kCollisionInfo;
  // Without a floor wall the collision info keeps its a..d coefficients as allocated.
  if (b.floorSet) {
    collision->a = b.floor[0];
    collision->b = b.floor[1];
    collision->c = b.floor[2];
    collision->d = b.floor[3];
  }
  collision->obstacleCount = obstacleCount;
  collision->cuttingObstacleCount = b.cuttingObstacleCount;
  collision->obstacles = static_cast<Obstacle*>(parArrayDetach(&b.obstacles));
  collision->proximalRegionCount = parArrayCount(&b.proximal);
  collision->proximalRegions = static_cast<ProximalRegionEntry*>(parArrayDetach(&b.proximal));

  RegionDynamicInfo* dynamic = dynamicBlock.release();
  dynamic->kind = b.dynamicKind;
  dynamic->actorCapacity = kRegionActorCapacity;
  dynamic->actors = actors.release();
  dynamic->pointLightCapacity = kRegionPointLightCapacity;
  dynamic->pointLights = lights.release();
  dynamic->soundCapacity = kRegionSoundCapacity;
  dynamic->sounds = sounds.release();
  dynamic->reverbVolume = b.reverbVolume;
  dynamic->reverbOffset = b.reverbOffset;

  Region* region = b.region;
  // The record is kept before AttachCommonParts clears the build, which parFreeRegionBuild then
  // empties; the region enters the world only after that.
  AttachCommonParts(context, state, geometry, collision, dynamic);
  parFreeRegionBuild(context, &b);
  return parAddRegionToWorld(context, region);
}

RegionSpriteGeometry* parNewRegionSpriteGeometry(ParserContext* context, ParseState* state) {
  RegionBuild& b = state->region;
  ActionListBuild& actions = state->actions;
  auto* sky = _vxeNew<RegionSpriteGeometry>();
  if (sky == nullptr) {
    parError(context, "out of memory");
    return nullptr;
  }
  sky->kind = kRegionSpriteGeometry;
  sky->ambientLight = b.ambientLight;
  sky->lodSetCount = parArrayCount(&actions.actions);
  sky->lodSets = static_cast<SkyLodSet*>(parArrayDetach(&actions.actions));
  sky->currentLodSet = b.currentAction;
  sky->renderInfoCount = parArrayCount(&actions.renders);
  sky->renderInfos = static_cast<RenderInfo*>(parArrayDetach(&actions.renders));
  // Render infos and the LOD sets are detached from the action list. Each simple-sprite texture
  // gets the backdrop's own reference.
  for (int32_t i = 0; i < sky->renderInfoCount; ++i) TakeTextureReference(sky->renderInfos[i]);
  // The index starts at -1, which names no render info.
  sky->previousRenderInfo = -1;
  sky->fogDistance = b.fogDistance;
  return sky;
}

int32_t parEndSkyRegion(ParserContext* context, ParseState* state) {
  RegionBuild& b = state->region;
  // A backdrop has no walls, so its vertices are fixed here. Its action list must consist of
  // render entries only.
  if (FinishVertices(context, b)) return 1;
  if (parEndActionList(context, state, 1)) return 1;
  ActionListBuild& actions = state->actions;
  const int32_t setCount = parArrayCount(&actions.actions);
  // CURRENTACTION is held 0-based here and reported 1-based. With 2 actions, values 0 and 1 pass.
  if (b.currentAction < 0 || b.currentAction >= setCount) {
    parError(context, "CURRENTACTION out of range: %d", b.currentAction + 1);
    return 1;
  }
  RegionSpriteGeometry* sky = parNewRegionSpriteGeometry(context, state);
  if (sky == nullptr) return 1;
  // The backdrop keeps render infos only: its sprite-instance list is freed.
  parFreeActionList(context, &actions);

  Region* region = b.region;
  // A backdrop has no collision or dynamic parts; the shared null object stands in for both.
  AttachCommonParts(context, state, sky, &_vxeNullObject, &_vxeNullObject);
  parFreeRegionBuild(context, &b);
  return parAddRegionToWorld(context, region);
}

// ---- Action lists -----------------------------------------------------------

void parFreeActionList(ParserContext* context, ActionListBuild* actions) {
  auto* sets = static_cast<SkyLodSet*>(parArrayData(&actions->actions));
  // Each action's LOD entries were detached into their set, so they are freed one by one before
  // the set array.
  for (int32_t i = 0; i < parArrayCount(&actions->actions); ++i) _vxeFree(sets[i].entries);
  parArrayFree(&actions->actions);
  parArrayFree(&actions->lods);
  auto* sprites = static_cast<void**>(parArrayData(&actions->sprites));
  for (int32_t i = 0; i < parArrayCount(&actions->sprites); ++i)
    parDiscardObject(context, sprites[i]);
  parArrayFree(&actions->sprites);
  auto* renders = static_cast<RenderInfo*>(parArrayData(&actions->renders));
  for (int32_t i = 0; i < parArrayCount(&actions->renders); ++i) {
    // Render infos own their UVs and texture; sprite entries are discarded as objects.
    parDiscardObject(context, renders[i].texture);
    _vxeFree(renders[i].uvs);
  }
  parArrayFree(&actions->renders);
  *actions = ActionListBuild{};
}

int32_t parBeginActionList(ParserContext* context, ParseState* state, int32_t count) {
  ActionListBuild& actions = state->actions;
  // Any list left from before is freed, so nextLod starts again at 0 for each action list.
  parFreeActionList(context, &actions);
  if (parBeginArray(context, &actions.actions, sizeof(SkyLodSet), count, "NUMACTIONS")) return 1;
  // The sprite-instance and render lists start with room for one entry per
  // action and grow by 10 when full.
  parArrayInit(&actions.sprites, sizeof(void*), count);
  parArrayInit(&actions.renders, sizeof(RenderInfo), count);
  return 0;
}

int32_t parBeginAction(ParserContext* context, ParseState* state, int32_t lodCount) {
  return parBeginArray(context, &state->actions.lods, sizeof(SkyLodEntry), lodCount,
                       "NUMLEVELSOFDETAIL");
}

int32_t parAddLevelOfDetail(ParserContext* context, ParseState* state, void* item, int32_t isRender,
                            int32_t hasMin, float minDistance, int32_t hasMax, float maxDistance) {
  ActionListBuild& actions = state->actions;
  // A rejected item is freed according to its kind, and the call returns 1.
  auto discard = [&] {
    if (isRender) {
      parFreeRenderSpec(context, static_cast<RenderSpec*>(item));
    } else {
      parDiscardObject(context, item);
    }
    return 1;
  };
  if (isRender && parCheckUVCount(context, static_cast<RenderSpec*>(item), -1)) return discard();
  // The LOD slot is reserved before the item is added to its list, so a line beyond
  // NUMLEVELSOFDETAIL adds nothing.
  auto* entry = static_cast<SkyLodEntry*>(parNextItem(context, &actions.lods, "NUMLEVELSOFDETAIL"));
  if (entry == nullptr) return discard();
  if (isRender) {
    auto* spec = static_cast<RenderSpec*>(item);
    if (parAddToRenderList(context, &actions.renders, &spec->info)) return discard();
    _vxeFree(spec);  // the list holds the copy, with its texture and coordinates
  } else if (parAddToSpriteInstList(context, &actions.sprites, item)) {
    return discard();
  }
  const int32_t position = parArrayCount(&actions.lods) - 1;
  // Squared distances are stored. With no MAX the level never switches away (1e30). The first
  // level switches back at 0. A later level switches back at its MIN squared, else at the previous
  // level's switch distance: MAX 10 then MAX 50 gives switch 100, back 0, then switch 2500, back
  // 100.
  entry->switchDistanceSquared = hasMax ? maxDistance * maxDistance : 1e30f;
  if (position == 0) {
    entry->switchBackDistanceSquared = 0.0f;
  } else if (hasMin) {
    entry->switchBackDistanceSquared = minDistance * minDistance;
  } else {
    entry->switchBackDistanceSquared = (entry - 1)->switchDistanceSquared;
  }
  // The index runs over every level of every action in the list, matching the entry's position in
  // the shared sprite or render list.
  entry->renderInfoIndex = actions.nextLod;
  actions.nextLod += 1;
  return 0;
}

int32_t parEndAction(ParserContext* context, ParseState* state) {
  ActionListBuild& actions = state->actions;
  auto* set = static_cast<SkyLodSet*>(parNextItem(context, &actions.actions, "NUMACTIONS"));
  if (set == nullptr) return 1;
  // The levels gathered since parBeginAction go to this action's set, and the next action begins
  // its own array.
  set->entryCount = parArrayCount(&actions.lods);
  set->entries = static_cast<SkyLodEntry*>(parArrayDetach(&actions.lods));
  return 0;
}

int32_t parEndActionList(ParserContext* context, ParseState* state, int32_t wantRender) {
  const int32_t sprites = parArrayCount(&state->actions.sprites);
  const int32_t renders = parArrayCount(&state->actions.renders);
  // Entry k names sprite or render info k: every entry must be of the kind
  // the statement keeps, or the numbers would name the wrong list.
  if (sprites == renders || (wantRender ? sprites != 0 : renders != 0)) {
    parError(context, "invalid LOD somewhere in action list");
    return 1;
  }
  return 0;
}

// ---- The world tree ---------------------------------------------------------

int32_t parBeginWorldTree(ParserContext* context, ParseState* state, int32_t count) {
  return parBeginArray(context, &state->worldNodes, sizeof(FileTreeNode), count, "NUMWORLDNODES");
}

int32_t parAddWorldNode(ParserContext* context, ParseState* state, const FileTreeNode& node) {
  return parAddItem(context, &state->worldNodes, "NUMWORLDNODES", node);
}

int32_t parEndWorldTree(ParserContext* context, ParseState* state) {
  const int32_t count = parArrayCount(&state->worldNodes);
  const auto* file = static_cast<const FileTreeNode*>(parArrayData(&state->worldNodes));
  const int32_t regions = GetRegionCount(context->world);
  for (int32_t i = 0; i < count; ++i) {
    // A datum of 0 marks an interior node and 1..regions a leaf region. Every datum is checked
    // against the world's current region count before any node is built.
    if (file[i].datum < 0 || file[i].datum > regions) {
      parError(context, "region number out of range: %d", file[i].datum);
      return 1;
    }
  }
  auto isLeaf = [&](int32_t i) { return file[i].datum != 0; };
  auto* nodes = NewTree<WorldTreeNode>(context, file, count, isLeaf, "world tree has a cycle");
  if (nodes == nullptr) return 1;
  for (int32_t i = 0; i < count; ++i) {
    SetTreeNode(nodes, i, file[i], count);
    // The leaf keeps the 1-based region number as written, with 0 for interior nodes.
    nodes[i].leaf = file[i].datum;
  }
  parArrayFree(&state->worldNodes);
  // The tree replaces any the world held; the world owns one block only.
  _vxeFree(context->world->worldTree);
  context->world->worldTree = nodes;
  return 0;
}

}  // namespace vxe
