// Shared set-up of the collision tests: a started engine (the math tables),
// worlds from the test-world builder, extra obstacles of every type added to
// a built room, portals turned into cutting obstacles, and bare actors
// that carry just the fields collision reads.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "engine/collision/collision.h"
#include "engine/core/float_math.h"
#include "engine/core/memory.h"
#include "engine/core/object.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/scene/actor.h"
#include "engine/scene/region_query.h"
#include "engine/scene/volume.h"
#include "tests/support/test_world.h"

namespace vxe::testing {

inline Location At(float x, float y, float z) { return Location{x, y, z, 0, 0, 0, -1}; }

inline SweepSegment Segment(Vector3 start, Vector3 direction, float length, float radius) {
  SweepSegment s{};
  const float p[3] = {start.x, start.y, start.z};
  const float u[3] = {direction.x, direction.y, direction.z};
  for (int k = 0; k < 3; ++k) {
    s.start[k] = p[k];
    s.direction[k] = u[k];
    s.end[k] = p[k] + u[k] * length;
  }
  s.radius = radius;
  s.length = length;
  return s;
}

class CollisionTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (world_ != nullptr) {
      for (auto it = actors_.rbegin(); it != actors_.rend(); ++it) {
        ActorInstance* actor = *it;
        if (ObjectTypeOf(actor->collisionVolume) == kSphereVolume) {
          _vxeFree(actor->collisionVolume);
        }
        RemoveItemFromList(world_, actor);
        _vxeFree(actor->regionList);
        _vxeFree(actor);
      }
      DestroyWorld(world_);
    }
    actors_.clear();
    world_ = nullptr;
  }

  void Use(World* world) {
    ASSERT_NE(world, nullptr);
    world_ = world;
  }

  Region* R(int32_t index) { return GetRegion(world_, index); }
  CollisionInfo* Info(int32_t index) { return static_cast<CollisionInfo*>(R(index)->collision); }
  RegionDynamicInfo* Dynamic(int32_t index) {
    return static_cast<RegionDynamicInfo*>(R(index)->dynamic);
  }

  // Appends an obstacle to a built room; the geometry must be a _vxeMalloc
  // block (the region frees it) or a vertex of the region. Returns it.
  Obstacle* AddObstacle(int32_t region, int32_t type, void* geometry, int32_t nextRegion = -1,
                        uint32_t flags = 0) {
    CollisionInfo* info = Info(region);
    const int32_t n = info->obstacleCount;
    auto* grown =
        static_cast<Obstacle*>(_vxeMalloc((n + 1) * static_cast<int32_t>(sizeof(Obstacle))));
    std::memcpy(static_cast<void*>(grown), info->obstacles, sizeof(Obstacle) * n);
    _vxeFree(info->obstacles);
    info->obstacles = grown;
    info->obstacleCount = n + 1;
    Obstacle& o = grown[n];
    o.kind = kObstacle;
    o.type = type;
    o.geometry = geometry;
    o.nextRegion = nextRegion < 0 ? region : nextRegion;
    o.nextRegionFlag = nextRegion < 0 ? 0 : -1;
    o.flags = flags;
    return &grown[n];
  }

  // Appends vertices to a region (for vertex obstacles and edges) and
  // returns the index of the first. Pointers into the array change.
  int32_t AddVertices(int32_t region, std::initializer_list<Vector3> points) {
    Region* r = R(region);
    const int32_t n = r->vertexCount;
    const int32_t m = n + static_cast<int32_t>(points.size());
    auto* grown = static_cast<Vector3*>(_vxeMalloc(m * static_cast<int32_t>(sizeof(Vector3))));
    std::memcpy(grown, r->vertices, sizeof(Vector3) * n);
    int32_t k = n;
    for (const Vector3& p : points) grown[k++] = p;
    // Region polygons point at the vertex array.
    auto* geometry = static_cast<RegionGeometry*>(r->geometry);
    for (int32_t i = 0; i < geometry->polygonCount; ++i)
      geometry->polygons[i].polygon.vertices = grown;
    _vxeFree(r->vertices);
    r->vertices = grown;
    r->vertexCount = m;
    return n;
  }

  static Edge2D* NewEdge2D(int32_t kind, Vector3* v0, Vector3* v1) {
    auto* e = _vxeNew<Edge2D>();
    const float dx = v1->x - v0->x, dy = v1->y - v0->y;
    const float length = std::sqrt(dx * dx + dy * dy);
    e->kind = kind;
    e->a = dy / length;
    e->b = -dx / length;
    e->c = -(e->a * v1->x + e->b * v1->y);
    e->v0 = v0;
    e->v1 = v1;
    e->length = length;
    return e;
  }

  static Edge* NewEdge(Vector3* v0, Vector3* v1) {
    auto* e = _vxeNew<Edge>();
    FillEdge(e, v0, v1);
    return e;
  }

  static void FillEdge(Edge* e, Vector3* v0, Vector3* v1) {
    const float dx = v1->x - v0->x, dy = v1->y - v0->y, dz = v1->z - v0->z;
    e->kind = kEdge;
    e->v0 = v0;
    e->v1 = v1;
    e->length = std::sqrt(dx * dx + dy * dy + dz * dz);
  }

  // A polygon over consecutive vertices; its plane from the first three.
  static EdgePolygon* NewEdgePolygon(Vector3* vertices, int32_t count) {
    auto* p = _vxeNew<EdgePolygon>();
    p->kind = kEdgePolygon;
    p->edgeCount = count;
    p->edges = static_cast<Edge*>(_vxeMalloc(count * static_cast<int32_t>(sizeof(Edge))));
    for (int32_t i = 0; i < count; ++i)
      FillEdge(&p->edges[i], &vertices[i], &vertices[(i + 1) % count]);
    vxeEdgePolygonPlane(p);
    return p;
  }

  static Plane* NewPlane(float a, float b, float c, float d) {
    auto* p = _vxeNew<Plane>();
    *p = Plane{kPlane, a, b, c, d};
    return p;
  }

  // Moves the obstacles named to the front of the room's array, in the order
  // given, and makes them its cutting obstacles.
  void MakeCutting(int32_t region, std::initializer_list<int32_t> indices) {
    CollisionInfo* info = Info(region);
    std::vector<Obstacle> reordered;
    std::vector<bool> taken(info->obstacleCount, false);
    for (int32_t i : indices) {
      reordered.push_back(info->obstacles[i]);
      reordered.back().flags |= kObstacleGeometryCutting;
      taken[i] = true;
    }
    for (int32_t i = 0; i < info->obstacleCount; ++i) {
      if (!taken[i]) reordered.push_back(info->obstacles[i]);
    }
    std::memcpy(static_cast<void*>(info->obstacles), reordered.data(),
                sizeof(Obstacle) * reordered.size());
    info->cuttingObstacleCount = static_cast<int32_t>(indices.size());
  }

  // A bare actor (kind 22) with a sphere volume of `radius` (0: the null
  // object), listed in the world but in no region.
  ActorInstance* MakeActor(float x, float y, float z, float radius, float size = 1.0f) {
    auto* actor = _vxeNew<ActorInstance>();
    actor->header.type = kActorInstance;
    EXPECT_EQ(AddItemToList(world_, actor), 0);
    actors_.push_back(actor);
    actor->location = At(x, y, z);
    actor->location.regionIndex = FindRegionIndex(world_, &actor->location.x);
    actor->size = size;
    actor->boundingRadius = radius;
    actor->collisionVolume = radius > 0 ? static_cast<void*>(CreateSphereVolume(radius))
                                        : static_cast<void*>(&_vxeNullObject);
    return actor;
  }

  // Enters an actor in a region's actor list, as membership does.
  void PutActor(int32_t region, const ActorInstance* actor) {
    RegionDynamicInfo* dynamic = Dynamic(region);
    ASSERT_LT(dynamic->actorCount, dynamic->actorCapacity);
    dynamic->actors[dynamic->actorCount++] =
        RegionActorEntry{actor->header.listIndex, 0, 0, nullptr};
  }

  World* world_ = nullptr;
  std::vector<ActorInstance*> actors_;
};

// The hits of a list whose object is the given region or actor.
inline std::vector<const SweepHit*> HitsOn(const SweepHitList& hits, const void* object) {
  std::vector<const SweepHit*> out;
  for (int32_t i = 0; i < hits.count; ++i) {
    if (hits.hits[i].object == object) out.push_back(&hits.hits[i]);
  }
  return out;
}

}  // namespace vxe::testing
