/*
 * Builds a World in memory from box rooms and backdrop entries. Each entry becomes one region of a
 * single block, in the order it was added. Rooms get vertices, wall polygons, collision and
 * dynamic records. Backdrops get only sprite geometry. After the per-region pass, a plane tree
 * over the rooms is assembled in a vector and copied into one block, root first. Any failed
 * allocation sets a shared flag, and the partly built world is then destroyed.
 */
#include "tests/support/test_world.h"

#include <algorithm>
#include <cmath>

#include "engine/core/memory.h"
#include "engine/core/types.h"
#include "engine/scene/region_query.h"

namespace vxe::testing {

namespace {

// 0 is x, 1 is y, any other value is z.
float Axis(const Vector3& v, int32_t axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// Each bit picks the max side of one axis: bits 5 (binary 101) gives (max.x, min.y, max.z).
Vector3 Corner(const RoomSpec& room, int32_t bits) {
  return Vector3{(bits & 1) ? room.max.x : room.min.x, (bits & 2) ? room.max.y : room.min.y,
                 (bits & 4) ? room.max.z : room.min.z};
}

Vector3 Centre(const RoomSpec& room) {
  return Vector3{(room.min.x + room.max.x) * 0.5f, (room.min.y + room.max.y) * 0.5f,
                 (room.min.z + room.max.z) * 0.5f};
}

// The face of `a` that touches `b`, or -1.
int32_t SharedFace(const RoomSpec& a, const RoomSpec& b) {
  // Compares a single coordinate per axis, with x checked before y before z. The result is the
  // face of `a` that touches `b`: axis * 2, plus 1 when `a`'s max meets `b`'s min. In the two-room
  // world, a.max.x 10 equals b.min.x 10, giving face 1 (kFaceMaxX). It does not check overlap on
  // the other two axes.
  for (int32_t axis = 0; axis < 3; ++axis) {
    if (Axis(a.max, axis) == Axis(b.min, axis)) return axis * 2 + 1;
    if (Axis(a.min, axis) == Axis(b.max, axis)) return axis * 2;
  }
  return -1;
}

// Inward plane of a face: min faces look along +axis, max faces along -axis.
Plane FacePlane(const RoomSpec& room, int32_t face) {
  // Points inside the room give a positive value for every face. For room 0's max-x face the plane
  // is (-1,0,0) with d = 10, so a point at x = 4 gives 6.
  const int32_t axis = face / 2;
  const bool isMax = (face % 2) == 1;
  float n[3] = {0, 0, 0};
  n[axis] = isMax ? -1.0f : 1.0f;
  const float d = isMax ? Axis(room.max, axis) : -Axis(room.min, axis);
  return Plane{kPlane, n[0], n[1], n[2], d};
}

// The face's four corner indices, wound so that (A - B) x (C - B) of the
// first three points along the inward normal.
void FaceCorners(const RoomSpec& room, int32_t face, int32_t out[4]) {
  // base sets the face's own axis bit for max faces, and u and v cycle through the other two axes.
  // Example, face 0: corners 0, 2, 6, 4. (A - B) x (C - B) then has x = -h * d, against the +x
  // inward normal, so corners 1 and 3 swap to give 0, 4, 6, 2.
  const int32_t axis = face / 2;
  const int32_t u = (axis + 1) % 3;
  const int32_t v = (axis + 2) % 3;
  const int32_t base = (face % 2) << axis;
  const int32_t order[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int32_t k = 0; k < 4; ++k) out[k] = base | (order[k][0] << u) | (order[k][1] << v);
  const Vector3 a = Corner(room, out[0]);
  const Vector3 b = Corner(room, out[1]);
  const Vector3 c = Corner(room, out[2]);
  const Vector3 e1{a.x - b.x, a.y - b.y, a.z - b.z};
  const Vector3 e2{c.x - b.x, c.y - b.y, c.z - b.z};
  const Vector3 n{e1.y * e2.z - e2.y * e1.z, e2.x * e1.z - e1.x * e2.z, e1.x * e2.y - e2.x * e1.y};
  const Plane p = FacePlane(room, face);
  if (n.x * p.a + n.y * p.b + n.z * p.c < 0) std::swap(out[1], out[3]);
}

// A count of zero or less yields null without setting `failed`. A failed allocation sets `failed`
// and nothing here clears it, so one failure is seen by every later check in Build.
template <typename T>
T* NewArray(int32_t count, bool& failed) {
  if (count <= 0) return nullptr;
  T* block = static_cast<T*>(_vxeMalloc(count * static_cast<int32_t>(sizeof(T))));
  if (block == nullptr) failed = true;
  return block;
}

// Children are kept as vector indices, not pointers, because later pushes may move the nodes.
// Build resolves the indices into pointers after copying the nodes into a block.
struct TreeBuilder {
  std::vector<WorldTreeNode> nodes;
  std::vector<std::pair<int32_t, int32_t>> links;  // (front, back) node numbers, -1 none

  int32_t Add(const WorldTreeNode& node, int32_t front, int32_t back) {
    nodes.push_back(node);
    links.emplace_back(front, back);
    return static_cast<int32_t>(nodes.size()) - 1;
  }

  // A chain that keeps points inside the room's six faces and ends at its
  // leaf; points outside leave through a missing front child.
  int32_t Room(const RoomSpec& room, int32_t index) {
    // The leaf carries index + 1, so room 0's leaf stores 1. Plane nodes store 0 there.
    int32_t next = Add(WorldTreeNode{0, 0, 0, 0, nullptr, nullptr, index + 1}, -1, -1);
    // Built from face 5 down, so the returned head tests face 0 first. Each node's back child is
    // the previous head, and only a point behind all six outward planes reaches the leaf.
    for (int32_t face = 5; face >= 0; --face) {
      const Plane p = FacePlane(room, face);
      // Outward plane: its front side is outside the room.
      next = Add(WorldTreeNode{-p.a, -p.b, -p.c, -p.d, nullptr, nullptr, 0}, -1, next);
    }
    return next;
  }

  // Splits the rooms by an axis-aligned plane that separates them; -1 when
  // none does.
  int32_t Split(const std::vector<RoomSpec>& rooms, const std::vector<int32_t>& set) {
    // Tries every axis and, on each, every room's max as the plane. A room goes to the back set
    // when it lies entirely at or below the plane and to the front set when it lies at or above
    // it. Two-room world: x = 10 puts room 0 back and room 1 front. The node x - 10 then sends x >
    // 10 to room 1.
    if (set.size() == 1) return Room(rooms[set[0]], set[0]);
    for (int32_t axis = 0; axis < 3; ++axis) {
      for (int32_t candidate : set) {
        const float p = Axis(rooms[candidate].max, axis);
        std::vector<int32_t> low;
        std::vector<int32_t> high;
        bool separates = true;
        for (int32_t r : set) {
          if (Axis(rooms[r].max, axis) <= p) {
            low.push_back(r);
          } else if (Axis(rooms[r].min, axis) >= p) {
            high.push_back(r);
          } else {
            separates = false;
          }
        }
        if (!separates || low.empty() || high.empty()) continue;
        const int32_t back = Split(rooms, low);
        const int32_t front = Split(rooms, high);
        // The children are built before their parent, so the root is always the last node added.
        // Failure of either subset fails the whole split, with no other candidate tried.
        if (back < 0 || front < 0) return -1;
        float n[3] = {0, 0, 0};
        n[axis] = 1.0f;
        return Add(WorldTreeNode{n[0], n[1], n[2], -p, nullptr, nullptr, 0}, front, back);
      }
    }
    return -1;
  }
};

}  // namespace

int32_t TestWorldBuilder::AddRoom(const RoomSpec& room) {
  Entry entry;
  entry.room = room;
  entries_.push_back(entry);
  return static_cast<int32_t>(entries_.size()) - 1;
}

int32_t TestWorldBuilder::AddBackdrop(const BackdropSpec& backdrop) {
  Entry entry;
  entry.backdrop = true;
  entry.sky = backdrop;
  entries_.push_back(entry);
  return static_cast<int32_t>(entries_.size()) - 1;
}

void TestWorldBuilder::Join(int32_t a, int32_t b) {
  entries_[a].joined.push_back(b);
  entries_[b].joined.push_back(a);
}

void TestWorldBuilder::AddObstacle(int32_t room, const PlaneObstacleSpec& obstacle) {
  entries_[room].obstacles.push_back(obstacle);
}

World* TestWorldBuilder::Build() const {
  // Made without window, sound or display.
  World* world = CreateWorld(nullptr, 0, nullptr);
  if (world == nullptr) return nullptr;
  const int32_t count = static_cast<int32_t>(entries_.size());
  // Region i belongs to entry i, rooms and backdrops alike.
  Region* regions = count > 0 ? _vxeCreateRegionBlock(world, count) : nullptr;
  if (count > 0 && regions == nullptr) {
    DestroyWorld(world);
    return nullptr;
  }
  for (int32_t i = 0; i < count; ++i) {
    if (AddItemToList(world, &regions[i]) != 0) {
      DestroyWorld(world);
      return nullptr;
    }
  }
  // Each step checks `failed` and stops. The end of Build destroys the world, which also covers
  // anything already attached to it.
  bool failed = false;
  // Sized by entry count so room indices match region indices. Backdrop slots stay default and
  // never enter roomSet.
  std::vector<RoomSpec> rooms(entries_.size());
  std::vector<int32_t> roomSet;

  for (int32_t index = 0; index < count && !failed; ++index) {
    const Entry& entry = entries_[index];
    Region* region = &regions[index];

    if (entry.backdrop) {
      auto* sky = _vxeNew<RegionSpriteGeometry>();
      if (sky == nullptr) {
        failed = true;
        break;
      }
      // A backdrop has no collision or dynamic data, so both point at the shared null object.
      region->geometry = sky;
      region->collision = &_vxeNullObject;
      region->dynamic = &_vxeNullObject;
      sky->kind = kRegionSpriteGeometry;
      sky->previousRenderInfo = -1;
      sky->lodSetCount = static_cast<int32_t>(entry.sky.entriesPerSet.size());
      sky->lodSets = NewArray<SkyLodSet>(sky->lodSetCount, failed);
      for (int32_t n : entry.sky.entriesPerSet) sky->renderInfoCount += n;
      sky->renderInfos = NewArray<RenderInfo>(sky->renderInfoCount, failed);
      if (failed) break;
      int32_t info = 0;
      for (int32_t s = 0; s < sky->lodSetCount; ++s) {
        SkyLodSet& set = sky->lodSets[s];
        set.entryCount = entry.sky.entriesPerSet[s];
        set.entries = NewArray<SkyLodEntry>(set.entryCount, failed);
        // The null check covers sets of zero entries, which NewArray leaves null.
        for (int32_t e = 0; set.entries != nullptr && e < set.entryCount; ++e) {
          const bool last = e + 1 == set.entryCount;
          const float switchAt = 10.0f * static_cast<float>(e + 1);
          set.entries[e].switchBackDistanceSquared = 0.0f;
          // Entry e switches at 10 * (e + 1), squared, and the last entry gets 1e30. For
          // entriesPerSet {3} this gives 100, 400, 1e30.
          set.entries[e].switchDistanceSquared = last ? 1e30f : switchAt * switchAt;
          // Render info indices run on across sets: entriesPerSet {2, 1} gives set 0 indices 0 and
          // 1, and set 1 index 2.
          set.entries[e].renderInfoIndex = info;
          RenderInfo& ri = sky->renderInfos[info++];
          ri.type = kRenderInfo;
          ri.renderMethod = entry.sky.renderMethod;
          ri.texture = &_vxeNullObject;
        }
      }
      continue;
    }

    const RoomSpec& room = entry.room;
    rooms[index] = room;
    roomSet.push_back(index);

    region->vertexCount = kRoomVertexCount;
    region->vertices = NewArray<Vector3>(kRoomVertexCount, failed);
    if (failed) break;
    float maxDx = 0, maxDy = 0, maxDz = 0;
    const Vector3 centre = Centre(room);
    for (int32_t v = 0; v < kRoomVertexCount; ++v) {
      // In Corner bit order, so face indices from FaceCorners address this array directly.
      region->vertices[v] = Corner(room, v);
      maxDx = std::max(maxDx, std::fabs(region->vertices[v].x - centre.x));
      maxDy = std::max(maxDy, std::fabs(region->vertices[v].y - centre.y));
      maxDz = std::max(maxDz, std::fabs(region->vertices[v].z - centre.z));
    }
    // For a box every corner has the same offsets, so this is half the diagonal: room 0 (10 cubed)
    // gives sqrt(75), about 8.66.
    region->boundingSphere =
        OffsetSphereVolume{kOffsetSphereVolume,
                           {centre.x, centre.y, centre.z},
                           std::sqrt(maxDx * maxDx + maxDy * maxDy + maxDz * maxDz)};

    // Faces: walls unless they are portals to a joined room.
    int32_t portalTo[6] = {-1, -1, -1, -1, -1, -1};
    // A joined room that shares no face leaves every face a wall. In the two-room world, room 0's
    // face 1 becomes a portal, leaving 5 walls.
    for (int32_t other : entry.joined) {
      const int32_t face = SharedFace(room, entries_[other].room);
      if (face >= 0) portalTo[face] = other;
    }
    int32_t wallCount = 0;
    for (int32_t face = 0; face < 6; ++face) wallCount += portalTo[face] < 0 ? 1 : 0;

    auto* geometry = _vxeNew<RegionGeometry>();
    if (geometry == nullptr) {
      failed = true;
      break;
    }
    region->geometry = geometry;
    geometry->kind = kRegionGeometry;
    geometry->renderVertexCount = kRoomVertexCount;
    geometry->polygonCount = wallCount;
    geometry->polygons = NewArray<RegionPolygon>(wallCount, failed);
    int32_t p = 0;
    for (int32_t face = 0; face < 6 && !failed; ++face) {
      if (portalTo[face] >= 0) continue;
      // p counts walls only. All polygons share the region's vertex array instead of owning
      // copies.
      RegionPolygon& polygon = geometry->polygons[p++];
      polygon.renderInfo.type = kRenderInfo;
      polygon.renderInfo.renderMethod = room.renderMethod;
      polygon.renderInfo.pen = room.pen;
      polygon.renderInfo.brightness = 1.0f;
      polygon.renderInfo.scaledAmbient = 1.0f;
      polygon.polygon.kind = kIndexedPolygon;
      polygon.polygon.vertexCount = 4;
      polygon.polygon.indices = NewArray<int32_t>(4, failed);
      polygon.polygon.vertices = region->vertices;
      // The indices may be null after a failed allocation; the loop condition then ends the pass.
      if (polygon.polygon.indices != nullptr) FaceCorners(room, face, polygon.polygon.indices);
      const Plane plane = FacePlane(room, face);
      polygon.polygon.normal = Vector3{plane.a, plane.b, plane.c};
      polygon.polygon.planeDistance = plane.d;
    }

    // One leaf that sees the joined rooms.
    geometry->visibleListCount = 1;
    geometry->visibleLists = NewArray<VisibleList>(1, failed);
    geometry->visNodeCount = 1;
    geometry->visTree = NewArray<VisNode>(1, failed);
    if (failed) break;
    // Region numbers are narrowed to uint16_t.
    geometry->visibleLists[0].count = static_cast<int32_t>(entry.joined.size());
    geometry->visibleLists[0].regions =
        NewArray<uint16_t>(static_cast<int32_t>(entry.joined.size()), failed);
    for (size_t k = 0; k < entry.joined.size() && !failed; ++k) {
      geometry->visibleLists[0].regions[k] = static_cast<uint16_t>(entry.joined[k]);
    }
    geometry->visTree[0].visibleList = &geometry->visibleLists[0];

    // Collision: the floor, one plane obstacle per face, then the extras.
    auto* info = _vxeNew<CollisionInfo>();
    if (info == nullptr) {
      failed = true;
      break;
    }
    region->collision = info;
    info->kind = kCollisionInfo;
    // Face 4: normal (0,0,1) with d = -min.z.
    const Plane floor = FacePlane(room, kFaceFloor);
    info->a = floor.a;
    info->b = floor.b;
    info->c = floor.c;
    info->d = floor.d;
    // Obstacles 0 to 5 are the faces in RoomFace order, whether wall or portal. AddObstacle extras
    // follow from index 6.
    info->obstacleCount = 6 + static_cast<int32_t>(entry.obstacles.size());
    info->obstacles = NewArray<Obstacle>(info->obstacleCount, failed);
    for (int32_t k = 0; k < info->obstacleCount && !failed; ++k) {
      Obstacle& obstacle = info->obstacles[k];
      auto* plane = _vxeNew<Plane>();
      if (plane == nullptr) {
        failed = true;
        break;
      }
      obstacle.kind = kObstacle;
      obstacle.type = kObstaclePlane;
      obstacle.geometry = plane;
      // Defaults to the room itself. A portal face or an extra with nextRegion >= 0 redirects into
      // another region and sets nextRegionFlag to -1.
      obstacle.nextRegion = index;
      if (k < 6) {
        *plane = FacePlane(room, k);
        if (k == kFaceFloor) obstacle.flags |= kObstacleFloor;
        if (portalTo[k] >= 0) {
          obstacle.nextRegion = portalTo[k];
          obstacle.nextRegionFlag = -1;
        }
      } else {
        const PlaneObstacleSpec& extra = entry.obstacles[k - 6];
        *plane = Plane{kPlane, extra.a, extra.b, extra.c, extra.d};
        // Replaces the flags entirely, while face obstacles only OR in the floor flag.
        obstacle.flags = extra.flags;
        if (extra.nextRegion >= 0) {
          obstacle.nextRegion = extra.nextRegion;
          obstacle.nextRegionFlag = -1;
        }
      }
    }
    std::vector<std::pair<float, int32_t>> proximal;
    for (int32_t other : entry.joined) {
      const Vector3 c = Centre(entries_[other].room);
      const float dx = c.x - centre.x, dy = c.y - centre.y, dz = c.z - centre.z;
      proximal.emplace_back(std::sqrt(dx * dx + dy * dy + dz * dz), other);
    }
    // Sorted by distance, with equal distances ordered by region index. In the two-room world the
    // centres (5,5,5) and (15,5,2.5) are sqrt(106.25), about 10.31, apart.
    std::sort(proximal.begin(), proximal.end());
    info->proximalRegionCount = static_cast<int32_t>(proximal.size());
    info->proximalRegions = NewArray<ProximalRegionEntry>(info->proximalRegionCount, failed);
    for (size_t k = 0; k < proximal.size() && !failed; ++k) {
      info->proximalRegions[k] = ProximalRegionEntry{1, proximal[k].second, proximal[k].first};
    }

    auto* dynamic = _vxeNew<RegionDynamicInfo>();
    if (dynamic == nullptr) {
      failed = true;
      break;
    }
    region->dynamic = dynamic;
    dynamic->kind = kRegionDynamicInfo;
    dynamic->actorCapacity = kRegionActorCapacity;
    dynamic->actors = NewArray<RegionActorEntry>(kRegionActorCapacity, failed);
    dynamic->pointLightCapacity = kRegionPointLightCapacity;
    dynamic->pointLights = NewArray<PointLight*>(kRegionPointLightCapacity, failed);
    dynamic->soundCapacity = kRegionSoundCapacity;
    dynamic->sounds = NewArray<SoundInstance*>(kRegionSoundCapacity, failed);
  }

  // Only rooms enter the tree; backdrop regions get no leaf.
  if (!failed && !roomSet.empty()) {
    TreeBuilder tree;
    const int32_t root = tree.Split(rooms, roomSet);
    // When no plane separates the rooms, the whole build fails.
    failed = root < 0;
    if (!failed) {
      const int32_t n = static_cast<int32_t>(tree.nodes.size());
      WorldTreeNode* block = NewArray<WorldTreeNode>(n, failed);
      if (block != nullptr) {
        // The root goes first: it was added last.
        std::vector<int32_t> slot(n);
        slot[root] = 0;
        for (int32_t k = 0, next = 1; k < n; ++k) {
          if (k != root) slot[k] = next++;
        }
        for (int32_t k = 0; k < n; ++k) {
          WorldTreeNode& node = block[slot[k]];
          node = tree.nodes[k];
          const auto [front, back] = tree.links[k];
          // Links are translated through slot so each pointer lands on the node's new place in the
          // block.
          node.front = front >= 0 ? &block[slot[front]] : nullptr;
          node.back = back >= 0 ? &block[slot[back]] : nullptr;
        }
        world->worldTree = block;
      }
    }
  }

  if (failed) {
    DestroyWorld(world);
    return nullptr;
  }
  return world;
}

World* BuildTwoRoomWorld() {
  TestWorldBuilder builder;
  // Room 1 reaches only z = 5, yet SharedFace still opens room 0's whole max-x face as a portal.
  const int32_t a = builder.AddRoom({0, 0, 0}, {10, 10, 10});
  const int32_t b = builder.AddRoom({10, 0, 0}, {20, 10, 5});
  builder.Join(a, b);
  return builder.Build();
}

}  // namespace vxe::testing
