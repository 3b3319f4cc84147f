// Region records: a world is cut into convex regions, each a Region object
// (kind 23) whose list index is the region index used everywhere else. A
// region owns up to three parts, each opening with its own kind code: its
// drawable geometry (RegionGeometry, or RegionSpriteGeometry for a backdrop),
// its collision record and its dynamic record. The world plane tree maps a
// point to its region.
//
// These records describe memory only; they are built by the world readers
// (and by test builders) and taken apart by DeleteRegion. Region records
// themselves are allocated in blocks, one block per world file, through
// _vxeCreateRegionBlock (region_query.h): the world owns every block and frees
// each once.
#pragma once

#include <cstdint>

#include "engine/core/geometry.h"
#include "engine/core/object.h"
#include "engine/scene/render_info.h"
#include "engine/scene/volume.h"

namespace vxe {

struct ActiveAIListNode;
struct LightInstance;
struct PointLight;
struct SoundInstance;

// The regions visible from one cell of a region's visibility tree.
struct VisibleList {
  int32_t count;      // a 16-bit quantity
  uint16_t* regions;  // count 0-based region indices, owned; null when empty
};

// A node of a region's visibility tree. A point goes to the front child when
// a x + b y + c z + d > 0 and to the back child otherwise (on the plane: back).
// A node with a visible list is a leaf.
struct VisNode {
  float a, b, c, d;
  VisNode* front;  // null: none
  VisNode* back;
  VisibleList* visibleList;
};

// A region polygon: how it is drawn, then its corners.
struct RegionPolygon {
  RenderInfo renderInfo;
  IndexedPolygon polygon;
};

struct RegionGeometry {
  int32_t kind;                 // kRegionGeometry
  LightInstance* ambientLight;  // counted reference (one per region that stores it)
  int32_t renderVertexCount;    // leading region vertices the renderer transforms
  Vector3* vertexNormals;       // null or renderVertexCount normals, owned
  int32_t polygonCount;
  RegionPolygon* polygons;    // owned
  VisibleList* visibleLists;  // owned
  VisNode* visTree;           // owned node array; element 0 is the root
  int32_t fog;                // non-zero: drawn through the fog tables
  // Sizes of the two arrays above, so that every list is freed once and every
  // descent of the tree is bounded.
  int32_t visibleListCount;
  int32_t visNodeCount;
};

struct SkyLodEntry {
  float switchBackDistanceSquared;
  float switchDistanceSquared;  // 1e30 on a set's last entry
  int32_t renderInfoIndex;
};

struct SkyLodSet {
  int32_t entryCount;    // at least 1 (the terminating entry)
  SkyLodEntry* entries;  // owned
};

// Geometry of a backdrop region.
struct RegionSpriteGeometry {
  int32_t kind;                 // kRegionSpriteGeometry
  LightInstance* ambientLight;  // counted reference
  int32_t lodSetCount;
  SkyLodSet* lodSets;  // owned
  int32_t currentLodSet;
  int32_t renderInfoCount;
  RenderInfo* renderInfos;     // owned, each with its own texture coordinates
  int32_t previousRenderInfo;  // -1 before the first frame
  float fogDistance;
};

// Obstacle types.
enum ObstacleType : int32_t {
  kObstacle2DVertex = 8,
  kObstacle3DVertex = 9,
  kObstacle2DLine = 10,
  kObstacle2DEdge = 11,
  kObstacle3DEdge = 12,
  kObstaclePlane = 13,
  kObstacleEdgePolygon = 14,  // also edge walls
};

// Obstacle flags.
constexpr uint32_t kObstacleFloor = 1u << 0;
constexpr uint32_t kObstacleGeometryCutting = 1u << 1;

// Plane of an obstacle (kind 44): a x + b y + c z + d = 0.
struct Plane {
  int32_t kind;  // kPlane
  float a, b, c, d;
};

// A 2D line or edge (kinds 45 and 46): a x + b y + c = 0 along it.
struct Edge2D {
  int32_t kind;
  float a, b, c;
  Vector3* v0;
  Vector3* v1;
  float length;
};

// One collision element of a region (kind 54).
struct Obstacle {
  int32_t kind;  // kObstacle
  int32_t type;  // ObstacleType
  // By type: 8 and 9 the region vertex itself (not owned); 10 and 11 an
  // Edge2D; 12 an Edge; 13 a Plane; 14 an EdgePolygon (all owned).
  void* geometry;
  int32_t nextRegion;      // region the obstacle leads into
  int32_t nextRegionFlag;  // -1 when it leads elsewhere, 0 into its own region
  uint32_t flags;          // kObstacleFloor, kObstacleGeometryCutting
  void* userData;          // owned, or null
};

struct ProximalRegionEntry {
  int32_t inUse;  // entries with 0 are skipped
  int32_t region;
  float distance;  // entries ascend by distance
};

struct CollisionInfo {
  int32_t kind;      // kCollisionInfo
  float a, b, c, d;  // floor plane; all 0 without a FLOOR polygon
  int32_t obstacleCount;
  int32_t cuttingObstacleCount;  // the first this-many obstacles cut the space
  Obstacle* obstacles;           // owned
  int32_t proximalRegionCount;
  ProximalRegionEntry* proximalRegions;  // owned
};

// A region's record of an actor standing in it.
struct RegionActorEntry {
  int32_t actorIndex;  // slot in the world's actor list
  int32_t nearObstacleCount;
  int32_t nearObstacleCapacity;
  Obstacle** nearObstacles;  // owned, null until first used
};

// Initial capacities of the dynamic record's arrays.
constexpr int32_t kRegionActorCapacity = 16;
constexpr int32_t kRegionPointLightCapacity = 3;
constexpr int32_t kRegionSoundCapacity = 3;

struct RegionDynamicInfo {
  int32_t kind;  // kRegionDynamicInfo, or kRegionDynamicInfoActive
  int32_t actorCount;
  int32_t actorCapacity;
  RegionActorEntry* actors;  // owned
  int32_t pointLightCount;
  int32_t pointLightCapacity;
  PointLight** pointLights;  // not owned
  int32_t soundCount;
  int32_t soundCapacity;
  SoundInstance** sounds;  // not owned
  float reverbVolume;
  int32_t reverbOffset;
};

struct Region {
  ObjectHeader header;  // kRegion; listIndex = region index
  OffsetSphereVolume boundingSphere;
  int32_t vertexCount;
  Vector3* vertices;  // owned
  void* geometry;     // RegionGeometry or RegionSpriteGeometry, owned
  void* collision;    // CollisionInfo, or the null object for a backdrop
  void* dynamic;      // RegionDynamicInfo, or the null object for a backdrop
  void* userData;     // owned, or null
  ActiveAIListNode* aiNode;
};

// A node of the world plane tree. leaf = region index + 1 at a leaf, 0 at an
// inner node; the descent rule is that of VisNode.
struct WorldTreeNode {
  float a, b, c, d;
  WorldTreeNode* front;
  WorldTreeNode* back;  // null: none
  int32_t leaf;
};

}  // namespace vxe
