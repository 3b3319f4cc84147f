// The small geometric records shared by regions, sprites, obstacles and
// collision volumes: a vector of three floats and the polygon heads whose
// planes the float math computes.
#pragma once

#include <cstdint>

namespace vxe {

// A point or direction. Vectors are rows: a point p is rotated as p M.
struct Vector3 {
  float x;
  float y;
  float z;
};
static_assert(sizeof(Vector3) == 12);

// Head of a polygon that names its corners by index into its owner's vertex
// array (region polygons, 3D-sprite faces). Kind 49.
struct IndexedPolygon {
  int32_t kind;
  int32_t vertexCount;
  int32_t* indices;     // vertexCount 0-based indices, owned by the polygon
  Vector3* vertices;    // the owner's vertex array, not owned
  Vector3 normal;       // unit normal of the plane
  float planeDistance;  // normal . p + planeDistance = 0 on the plane
};

// A 3D edge between two vertices of its owner. Kind 47.
struct Edge {
  int32_t kind;
  Vector3* v0;
  Vector3* v1;
  float length;
};

// A polygon given by its edges; edge i runs from vertex i to vertex i + 1 and
// the last closes back to vertex 0. Kind 48.
struct EdgePolygon {
  int32_t kind;
  int32_t edgeCount;
  Edge* edges;  // edgeCount edges, owned
  Vector3 normal;
  float planeDistance;
  int32_t dominantAxis;  // 2: x, 3: y, 1: z
};

}  // namespace vxe
