/*
 * These tests cover polyhedron definitions and instances, each test using a world created in SetUp
 * and destroyed in TearDown. CallerCube builds the arrays a caller hands to DefinePolyhedron, and
 * the tests check that the definition copies them, refuses edges whose vertex pointers fall
 * outside the vertex array, and leaves no record behind when it refuses. Instances add to the
 * definition's header count, and the default instance goes only with its definition. Tags share
 * one dictionary across kinds, and destroying the world must free whatever a test leaves alive.
 */
#include "engine/scene/polyhedron.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/dictionary.h"
#include "engine/core/math_tables.h"
#include "engine/core/world.h"
#include "engine/scene/sphere_list.h"
#include "engine/scene/volume.h"

namespace vxe {
namespace {

// A unit cube as a caller builds it: 8 vertices and 6 faces of 4 edges whose
// vertex pointers lead into the caller's own vertex array.
struct CallerCube {
  // Edges are built only after all 8 vertices are pushed, so no later push can move the vertices
  // they point to. A copy of this struct would still point into the original's arrays.
  std::vector<Vector3> vertices;
  // Faces hold data() of these inner vectors. They are taken only after every edge list is pushed,
  // and moving an inner vector during the outer vector's growth keeps its buffer.
  std::vector<std::vector<Edge>> edges;
  std::vector<EdgePolygon> faces;

  CallerCube() {
    for (int i = 0; i < 8; ++i) {
      // Bits 0, 1 and 2 of i give x, y and z; for example, i = 5 gives (1, 0, 1) and i = 7 gives
      // (1, 1, 1).
      vertices.push_back({float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
    }
    // Each row lists one face's corners in ring order: z = 0, z = 1, y = 0, y = 1, x = 0 and x =
    // 1. For example, {0, 1, 3, 2} is (0,0,0), (1,0,0), (1,1,0), (0,1,0).
    const int corners[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                               {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& face : corners) {
      std::vector<Edge> list;
      for (int e = 0; e < 4; ++e) {
        // Edge e runs from corner e to corner (e + 1) % 4, so the fourth edge closes the ring.
        list.push_back({kEdge, &vertices[face[e]], &vertices[face[(e + 1) % 4]], 1.0f});
      }
      edges.push_back(list);
    }
    for (auto& list : edges) {
      // Every face gets the same normal (0, 0, 1) and distance -1, whatever its real plane; no
      // test here reads face planes.
      faces.push_back({kEdgePolygon, 4, list.data(), {0, 0, 1}, -1.0f, 1});
    }
  }
};

class PolyhedronTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world_ = CreateWorld(nullptr, 0, nullptr);
    ASSERT_NE(world_, nullptr);
  }
  void TearDown() override {
    DestroyWorld(world_);  // what a test leaves goes with the world
  }

  // The CallerCube goes away when this returns, so the definition must not keep pointers into it.
  PolyhedronDefinition* DefineCube(const char* tag, float scale = 1.0f) {
    CallerCube cube;
    return DefinePolyhedron(world_, tag, 0.87f, 6, cube.faces.data(), 8, cube.vertices.data(),
                            scale);
  }

  World* world_ = nullptr;
};

TEST_F(PolyhedronTest, DefinitionOwnsItsGeometryAndEdgesPointIntoItsVertices) {
  PolyhedronDefinition* cube = nullptr;
  {
    CallerCube caller;
    cube = DefinePolyhedron(world_, "cube", 0.87f, 6, caller.faces.data(), 8,
                            caller.vertices.data(), 1.0f);
    ASSERT_NE(cube, nullptr);
    // Scribble over the caller's arrays before they go: the copy must not care.
    for (Vector3& v : caller.vertices) v = {99, 99, 99};
  }
  // A definition is entered in the dictionary under its tag.
  EXPECT_EQ(FindEntryInDictionary(world_, "cube"), cube);
  EXPECT_EQ(GetPolyhedronFaceCount(cube), 6u);
  EXPECT_EQ(GetPolyhedronVertexCount(cube), 8u);
  for (uint32_t f = 0; f < 6; ++f) {
    EdgePolygon* face = GetPolyhedronFace(cube, f);
    ASSERT_NE(face, nullptr);
    ASSERT_EQ(face->edgeCount, 4);
    for (int e = 0; e < 4; ++e) {
      for (const Vector3* v : {face->edges[e].v0, face->edges[e].v1}) {
        // Each vertex pointer must land in the definition's own 8 vertices, not in the caller's
        // freed ones.
        ASSERT_GE(v, cube->vertices);
        ASSERT_LT(v, cube->vertices + 8);
      }
      // Edges still join in a ring over the copied vertices.
      EXPECT_EQ(face->edges[e].v1, face->edges[(e + 1) % 4].v0);
    }
  }
  // Index 6 is one past the last face, so the lookup gives null.
  EXPECT_EQ(GetPolyhedronFace(cube, 6), nullptr);
  float vertices[24];
  // The vertices come out as 24 floats, three per vertex. Vertex 7 is (1, 1, 1), so indices 21 and
  // 23 hold 1, not the 99 scribbled over the caller's copy.
  EXPECT_EQ(GetPolyhedronVertices(cube, vertices), 0);
  EXPECT_EQ(vertices[3 * 7], 1.0f);
  EXPECT_EQ(vertices[3 * 7 + 2], 1.0f);
  // The same tag gives the same definition back.
  EXPECT_EQ(DefineCube("cube"), cube);
}

// Each bad edge pointer must make DefinePolyhedron return null. After all the refusals, no
// dictionary entry exists and both list counts match those taken at the start.
TEST_F(PolyhedronTest, RefusesEdgesOutsideTheVertexArrayAndLeavesNothing) {
  const int32_t definitions = GetItemListCount(world_, kPolyhedronDefinition);
  const int32_t instances = GetItemListCount(world_, kPolyhedronInstance);
  struct Case {
    const char* name;
    int face, edge;
    intptr_t offsetBytes;  // from the start of the caller's vertex array
  };
  // The offsets are one vertex past the end, 4 bytes into vertex 0 (not on a vertex boundary), and
  // 64 vertices before the start. The test only forms these pointers and never reads through them.
  const intptr_t size = sizeof(Vector3);
  const Case cases[] = {
      {"one past the last vertex", 5, 3, 8 * size},
      {"between two vertices", 0, 0, 4},
      {"before the first vertex", 2, 1, -64 * size},
  };
  for (const Case& c : cases) {
    CallerCube cube;
    const auto start = reinterpret_cast<intptr_t>(cube.vertices.data());
    cube.edges[c.face][c.edge].v1 = reinterpret_cast<Vector3*>(start + c.offsetBytes);
    EXPECT_EQ(
        DefinePolyhedron(world_, "bad", 1.0f, 6, cube.faces.data(), 8, cube.vertices.data(), 1.0f),
        nullptr)
        << c.name;
  }
  CallerCube cube;
  // A null vertex pointer is refused as well.
  cube.edges[3][2].v0 = nullptr;
  EXPECT_EQ(
      DefinePolyhedron(world_, "bad", 1.0f, 6, cube.faces.data(), 8, cube.vertices.data(), 1.0f),
      nullptr);
  EXPECT_EQ(FindEntryInDictionary(world_, "bad"), nullptr);
  EXPECT_EQ(GetItemListCount(world_, kPolyhedronDefinition), definitions);
  EXPECT_EQ(GetItemListCount(world_, kPolyhedronInstance), instances);
}

// The definition is made with scale 2 and given bounding radius 1.5, so the instance's volume
// radius is 1.5 * 2 = 3. The header count is 2 after one CreatePolyhedron, since the default
// instance counts too. It becomes 3 with the duplicate and falls back to 1 once both extra
// instances are deleted.
TEST_F(PolyhedronTest, InstancesCountOnTheirDefinitionAndServeAsVolumes) {
  PolyhedronDefinition* cube = DefineCube("cube", 2.0f);
  ASSERT_NE(cube, nullptr);
  SetPolyhedronBoundingRadius(cube, 1.5f);
  PolyhedronInstance* instance = CreatePolyhedron(world_, cube);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(GetPolyhedronDefinition(instance), cube);
  EXPECT_EQ(GetPolyhedronScaleFactor(instance), 2.0f);
  // The instance's own reference count is separate from the definition's instance count.
  EXPECT_EQ(GetObjectRefCount(instance), 0);
  EXPECT_EQ(cube->header.count, 2);
  EXPECT_EQ(GetVolumeRadius(instance), 3.0f);

  // A definition with instances stays.
  EXPECT_EQ(DeletePolyhedronDefinition(world_, cube), kErrGeneral);

  // Copies through the volume interface are instances of the same definition.
  SetPolyhedronScaleFactor(instance, 4.0f);
  // The copy takes the instance's scale 4 set just above, not the definition's 2.
  void* copy = DuplicateVolume(world_, instance);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(ObjectTypeOf(copy), kPolyhedronInstance);
  EXPECT_EQ(GetPolyhedronScaleFactor(static_cast<PolyhedronInstance*>(copy)), 4.0f);
  EXPECT_EQ(cube->header.count, 3);
  EXPECT_EQ(DeleteVolume(world_, copy), 0);
  EXPECT_EQ(DeletePolyhedron(world_, instance), 0);
  EXPECT_EQ(cube->header.count, 1);

  // The default instance goes only with its definition.
  EXPECT_EQ(DeletePolyhedron(world_, cube->defaultInstance), kErrInstanceInUse);
  // Deleting the definition takes the default instance with it, leaving the instance list empty.
  EXPECT_EQ(DeletePolyhedronDefinition(world_, cube), 0);
  EXPECT_EQ(FindEntryInDictionary(world_, "cube"), nullptr);
  EXPECT_EQ(GetItemListCount(world_, kPolyhedronInstance), 0);
}

// An untagged instance reports length 0 and an empty string. Setting a tag only enters it in the
// dictionary once the instance is already there, and then the old tag's entry goes. A tag already
// held by the definition is stored but takes the instance out of the dictionary, while "cube"
// still finds the definition.
TEST_F(PolyhedronTest, TagSettersReenterOnlyWhenTheNewTagIsFree) {
  PolyhedronDefinition* cube = DefineCube("cube");
  PolyhedronInstance* a = CreatePolyhedron(world_, cube);
  ASSERT_NE(a, nullptr);
  char buffer[32];
  EXPECT_EQ(GetPolyhedronTagLength(a), 0);
  EXPECT_EQ(GetPolyhedronTag(a, buffer), 0);
  EXPECT_STREQ(buffer, "");
  ASSERT_EQ(SetPolyhedronTag(world_, a, "first"), 0);
  EXPECT_EQ(FindEntryInDictionary(world_, "first"), nullptr);  // not entered by setting
  ASSERT_EQ(AddEntryToDictionary(world_, a), 0);
  ASSERT_EQ(SetPolyhedronTag(world_, a, "second"), 0);
  EXPECT_EQ(FindEntryInDictionary(world_, "first"), nullptr);
  EXPECT_EQ(FindEntryInDictionary(world_, "second"), a);
  // Taken by the definition: stored, but out of the dictionary.
  ASSERT_EQ(SetPolyhedronTag(world_, a, "cube"), 0);
  EXPECT_EQ(GetPolyhedronTagLength(a), 4);
  EXPECT_EQ(IsObjectInDictionary(a), 0);
  EXPECT_EQ(FindEntryInDictionary(world_, "cube"), cube);
  EXPECT_EQ(GetPolyhedronDefinitionTag(cube, buffer), 0);
  EXPECT_STREQ(buffer, "cube");
}

// Tags are shared across kinds: a sphere list cannot take a polyhedron's tag, and a polyhedron
// cannot take a sphere list's tag.
TEST_F(PolyhedronTest, DefineSphereListRefusesAPolyhedronTag) {
  ASSERT_NE(DefineCube("shape"), nullptr);
  const Vector3 centre{0, 0, 0};
  const float radius = 1.0f;
  EXPECT_EQ(DefineSphereList(world_, "shape", 1.0f, 1, &centre, &radius, 1.0f), nullptr);
  PolyhedronDefinition* other = nullptr;
  SphereListDefinition* list = DefineSphereList(world_, "cluster", 1.0f, 1, &centre, &radius, 1.0f);
  ASSERT_NE(list, nullptr);
  CallerCube cube;
  other = DefinePolyhedron(world_, "cluster", 1.0f, 6, cube.faces.data(), 8, cube.vertices.data(),
                           1.0f);
  EXPECT_EQ(other, nullptr);
}

// At teardown, the cube has its default instance plus two created ones, and the sphere list has
// one instance. DestroyWorld must free all of these.
TEST_F(PolyhedronTest, WorldDestructionFreesDefinitionsWithLiveInstances) {
  PolyhedronDefinition* cube = DefineCube("cube");
  ASSERT_NE(CreatePolyhedron(world_, cube), nullptr);
  ASSERT_NE(CreatePolyhedron(world_, cube), nullptr);
  const Vector3 centres[2] = {{0, 0, 0}, {1, 0, 0}};
  const float radii[2] = {1, 2};
  SphereListDefinition* list = DefineSphereList(world_, "pair", 3.0f, 2, centres, radii, 1.0f);
  ASSERT_NE(CreateSphereList(world_, list), nullptr);
  // TearDown destroys the world; the leak checker sees anything left.
}

}  // namespace
}  // namespace vxe
