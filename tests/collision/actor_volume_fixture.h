// Real actors for the collision and picking tests: actor definitions showing
// a cube mesh, a hierarchical sprite or nothing, with polyhedron cubes,
// sphere lists and spheres as volumes, in worlds of box rooms.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/collision/collision.h"
#include "engine/core/memory.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/scene/actor.h"
#include "engine/scene/actor_move.h"
#include "engine/scene/hierarchical_sprite.h"
#include "engine/scene/polyhedron.h"
#include "engine/scene/sphere_list.h"
#include "engine/scene/sprite3d.h"
#include "engine/scene/track.h"
#include "engine/scene/volume.h"
#include "tests/support/collision_fixture.h"

namespace vxe::testing {

// Corners of the faces of a cube around the origin (vertex v has bit 0 for
// +x, bit 1 for +y, bit 2 for +z), wound as the fills draw them seen from
// outside, and their outward normals.
constexpr int32_t kCubeCorners[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                        {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
constexpr float kCubeNormals[6][3] = {{-1, 0, 0}, {1, 0, 0},  {0, -1, 0},
                                      {0, 1, 0},  {0, 0, -1}, {0, 0, 1}};
enum CubeFace : int32_t { kCubeMinX, kCubeMaxX, kCubeMinY, kCubeMaxY, kCubeMinZ, kCubeMaxZ };

// Render methods: a solid fill counts for picking, a wire frame does not.
constexpr uint32_t kSolidMethod = 11;
constexpr uint32_t kWireMethod = 6;

class ActorVolumeTest : public CollisionTest {
 protected:
  static std::vector<Vector3> CubeVertices(float h) {
    std::vector<Vector3> v(8);
    for (int32_t i = 0; i < 8; ++i) v[i] = {(i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h};
    return v;
  }

  // A polyhedron instance of a cube of half size h.
  PolyhedronInstance* CubeVolume(float h, float scale = 1.0f) {
    std::vector<Vector3> vertices = CubeVertices(h);
    std::vector<std::vector<Edge>> edges(6);
    std::vector<EdgePolygon> faces(6);
    for (int32_t f = 0; f < 6; ++f) {
      for (int32_t e = 0; e < 4; ++e) {
        edges[f].push_back(Edge{kEdge, &vertices[kCubeCorners[f][e]],
                                &vertices[kCubeCorners[f][(e + 1) % 4]], 2 * h});
      }
      faces[f] = EdgePolygon{kEdgePolygon,
                             4,
                             edges[f].data(),
                             {kCubeNormals[f][0], kCubeNormals[f][1], kCubeNormals[f][2]},
                             -h,
                             1};
    }
    PolyhedronDefinition* definition = DefinePolyhedron(world_, nullptr, h * std::sqrt(3.0f), 6,
                                                        faces.data(), 8, vertices.data(), scale);
    return definition != nullptr ? CreatePolyhedron(world_, definition) : nullptr;
  }

  SphereListInstance* SphereList(const std::vector<Vector3>& centres,
                                 const std::vector<float>& radii, float boundingRadius,
                                 float scale = 1.0f) {
    SphereListDefinition* definition =
        DefineSphereList(world_, nullptr, boundingRadius, static_cast<uint32_t>(centres.size()),
                         centres.data(), radii.data(), scale);
    return definition != nullptr ? CreateSphereList(world_, definition) : nullptr;
  }

  // A cube mesh of half size h, face f drawn with methods[f] (all solid when
  // null), two-sided where twoSided[f]; it takes over `volume` (null: none).
  Sprite3DInstance* CubeSprite(float h, void* volume, const uint32_t* methods = nullptr,
                               const int32_t* twoSided = nullptr,
                               const float* centreOffset = nullptr) {
    std::vector<Vector3> vertices = CubeVertices(h);
    auto* faces = static_cast<Sprite3DFace*>(_vxeMalloc(6 * sizeof(Sprite3DFace)));
    auto* infos = static_cast<RenderInfo*>(_vxeMalloc(6 * sizeof(RenderInfo)));
    for (int32_t f = 0; f < 6; ++f) {
      IndexedPolygon& p = faces[f].polygon;
      p.vertexCount = 4;
      p.indices = static_cast<int32_t*>(_vxeMalloc(4 * sizeof(int32_t)));
      for (int32_t k = 0; k < 4; ++k) p.indices[k] = kCubeCorners[f][k];
      p.normal = {kCubeNormals[f][0], kCubeNormals[f][1], kCubeNormals[f][2]};
      p.planeDistance = -h;
      // A convex mesh: every other face lies behind each face.
      faces[f].back = f + 1 < 6 ? &faces[f + 1] : nullptr;
      infos[f].type = kRenderInfo;
      infos[f].renderMethod = methods != nullptr ? methods[f] : kSolidMethod;
      infos[f].twoSided = twoSided != nullptr ? twoSided[f] : 0;
    }
    Sprite3DDefinition* definition =
        Define3DSprite(world_, nullptr, 8, vertices.data(), 6, faces, 0, centreOffset, infos,
                       volume != nullptr ? volume : &_vxeNullObject, h * std::sqrt(3.0f));
    EXPECT_NE(definition, nullptr);
    return definition != nullptr ? definition->defaultInstance : nullptr;
  }

  // A track holding one key frame.
  TrackInstance* StillTrack(const char* tag, float x, float y, float z, float scale) {
    auto* frame = static_cast<TrackFrame*>(_vxeMalloc(sizeof(TrackFrame)));
    frame->rotation = {1, 0, 0, 0};
    frame->position[0] = x;
    frame->position[1] = y;
    frame->position[2] = z;
    frame->scale = scale;
    TrackDefinition* definition = DefineTrack(world_, tag, 1, frame);
    return definition != nullptr ? CreateTrack(world_, definition) : nullptr;
  }

  // A two-node hierarchical sprite: an empty root and one child carrying
  // `sprite`, placed by its track at `offset` with `scale`.
  HierarchicalSpriteInstance* TwoNodeSprite(void* sprite, Vector3 offset, float scale) {
    auto* dags = static_cast<Dag*>(_vxeMalloc(2 * sizeof(Dag)));
    Dag* child = &dags[1];
    EXPECT_EQ(InitHierarchicalSpriteDag(&dags[0], "root", nullptr,
                                        StillTrack("rootTrack", 0, 0, 0, 1), 1, &child),
              0);
    EXPECT_EQ(InitHierarchicalSpriteDag(
                  &dags[1], "child", sprite,
                  StillTrack("childTrack", offset.x, offset.y, offset.z, scale), 0, nullptr),
              0);
    HierarchicalSpriteDefinition* definition =
        DefineHierarchicalSprite(world_, "figure", 2, dags, nullptr, &_vxeNullObject, 5.0f);
    EXPECT_NE(definition, nullptr);
    return definition != nullptr ? definition->defaultInstance : nullptr;
  }

  // An actor showing `sprite` (null: nothing) with the collision volume
  // given (the definition takes it over; null: the sprite-volume marker).
  ActorInstance* Actor(void* sprite, void* volume, float x, float y, float z, float size = 1.0f,
                       float boundingRadius = 1.0f, float heading = 0.0f) {
    auto* actions = static_cast<ActorAction*>(_vxeMalloc(sizeof(ActorAction)));
    actions->lodEntryCount = 1;
    actions->lodEntries = static_cast<ActorLODEntry*>(_vxeMalloc(sizeof(ActorLODEntry)));
    actions->lodEntries[0] = ActorLODEntry{0.0f, 1e30f, 0};
    void* sprites[1] = {sprite};
    const Location at{x, y, z, heading, 0, 0, 0};
    char tag[32];
    std::snprintf(tag, sizeof tag, "actor%d", definitions_++);
    ActorDefinition* definition = DefineActor(world_, tag, 1, actions, nullptr, 0, &at,
                                              volume != nullptr ? volume : &_vxeOwnVolumeMarker,
                                              nullptr, size, boundingRadius, 0, sprites, 0);
    EXPECT_NE(definition, nullptr);
    if (definition == nullptr) return nullptr;
    ActorInstance* actor =
        CreateActor(world_, definition, nullptr, &at, nullptr, nullptr, size, boundingRadius, 0);
    EXPECT_NE(actor, nullptr);
    return actor;
  }

  // Sweeps a sphere of `radius` from p along unit u for `length` (flags 1).
  int32_t Sweep(Vector3 p, Vector3 u, float length, float radius) {
    from_ = At(p.x, p.y, p.z);
    Location to = At(p.x + u.x * length, p.y + u.y * length, p.z + u.z * length);
    const float direction[3] = {u.x, u.y, u.z};
    return _vxeSweepSphere(world_, &from_, radius, &to, direction, length, &hits_, 1);
  }
  // Sweeps an actor's own volume from its position toward target.
  int32_t SweepActor(ActorInstance* actor, Vector3 target, float* direction, float* length) {
    const float t[3] = {target.x, target.y, target.z};
    return _vxeSweepActorToward(world_, actor, t, direction, length, &hits_, 1);
  }

  SweepHitList hits_{};
  Location from_{};
  int32_t definitions_ = 0;
};

}  // namespace vxe::testing
