/*
 * Builds and tears down polyhedron collision shapes. A definition owns private copies of the
 * caller's vertices and faces plus one default instance, and further instances are created,
 * duplicated and deleted through the shared shape helpers. DefinePolyhedron copies each face's
 * edge array and moves every edge's vertex pointers from the caller's vertex array to the same
 * index of the definition's own copy, so the finished definition keeps no pointer into caller
 * memory. Any failed step goes through one undo routine that removes whatever was already built.
 * Registration ties the two deleters and the duplicator to the definition and instance kinds.
 */
#include "engine/scene/polyhedron.h"

#include "engine/core/memory.h"
#include "engine/core/types.h"
#include "engine/scene/sprite_common.h"
#include "engine/scene/volume.h"

namespace vxe {
namespace {

// Frees each face's edge array and then the face array itself. Every edge pointer in the first
// `count` faces must be null or owned by the definition, which DefinePolyhedron ensures by
// clearing them before it copies any edges.
void FreeFaces(EdgePolygon* faces, uint32_t count) {
  if (faces == nullptr) return;
  for (uint32_t i = 0; i < count; ++i) _vxeFree(faces[i].edges);
  _vxeFree(faces);
}

// The index of `vertex` in the caller's array of `count` vertices, or -1 when
// it does not point at one of them.
int64_t VertexIndex(const Vector3* vertex, const Vector3* base, uint32_t count) {
  // Example with 12-byte elements: a pointer 24 bytes past `base` gives 2. A pointer 20 bytes past
  // falls between elements and gives -1, as does any address before `base` or at index `count` or
  // beyond.
  const auto address = reinterpret_cast<uintptr_t>(vertex);
  const auto start = reinterpret_cast<uintptr_t>(base);
  if (vertex == nullptr || base == nullptr || address < start) return -1;
  const uintptr_t offset = address - start;
  if (offset % sizeof(Vector3) != 0 || offset / sizeof(Vector3) >= count) return -1;
  return static_cast<int64_t>(offset / sizeof(Vector3));
}

}  // namespace

PolyhedronDefinition* DefinePolyhedron(World* world, const char* tag, float boundingRadius,
                                       uint32_t faceCount, const EdgePolygon* faces,
                                       uint32_t vertexCount, const Vector3* vertices,
                                       float scaleFactor) {
  if (world == nullptr) return nullptr;
  PolyhedronDefinition* existing = nullptr;
  // A tag already in use returns the object found under it, without checking the remaining
  // arguments.
  if (_vxeTagTaken(world, tag, kPolyhedronDefinition, &existing)) return existing;
  // Both counts must fit in an int32_t.
  if (faceCount > INT32_MAX || vertexCount > INT32_MAX) return nullptr;
  if ((faceCount > 0 && faces == nullptr) || (vertexCount > 0 && vertices == nullptr)) {
    return nullptr;
  }

  auto* definition = _vxeNewRecord<PolyhedronDefinition>(kPolyhedronDefinition, 1);
  if (definition == nullptr) return nullptr;
  definition->boundingRadius = boundingRadius;
  definition->faceCount = faceCount;
  definition->vertexCount = vertexCount;
  bool listed = false;
  bool entered = false;
  // The single cleanup path for every failure. It deletes the default instance if one was made,
  // frees faces and vertices, and reverses only the list steps that `listed` and `entered` record
  // before it frees the record.
  auto undo = [&]() -> PolyhedronDefinition* {
    if (definition->defaultInstance != nullptr) {
      _vxeDeleteListedRecord(world, definition->defaultInstance);
    }
    FreeFaces(definition->faces, faceCount);
    _vxeFree(definition->vertices);
    _vxeUnlistDefinition(world, &definition->header, listed, entered);
    _vxeFreeRecord(&definition->header);
    return nullptr;
  };
  if (tag != nullptr && (definition->header.tag = _vxeCopyString(tag)) == nullptr) return undo();
  // `listed` and `entered` report how far listing got, so that undo reverses exactly those steps.
  if (!_vxeListDefinition(world, &definition->header, &listed, &entered)) return undo();
  definition->vertices =
      static_cast<Vector3*>(_vxeCopyArray(vertices, vertexCount, sizeof(Vector3)));
  if (definition->vertices == nullptr) return undo();
  definition->defaultInstance =
      _vxeNewShapeInstance(world, definition, scaleFactor, kPolyhedronInstance);
  if (definition->defaultInstance == nullptr) return undo();

  // Every face keeps its own edge array, whose vertex pointers lead into the
  // definition's copy of the vertices.
  definition->faces =
      static_cast<EdgePolygon*>(_vxeCopyArray(faces, faceCount, sizeof(EdgePolygon)));
  if (definition->faces == nullptr) return undo();
  // The face copy still carries the caller's edge pointers. Clearing them first means undo frees
  // only the edge arrays this function allocated.
  for (uint32_t i = 0; i < faceCount; ++i) definition->faces[i].edges = nullptr;
  for (uint32_t f = faceCount; f-- > 0;) {
    const EdgePolygon& source = faces[f];
    // A negative edge count, or a missing edge array for a positive count, fails the whole
    // definition.
    if (source.edgeCount < 0 || (source.edgeCount > 0 && source.edges == nullptr)) return undo();
    auto* edges = static_cast<Edge*>(_vxeCopyArray(source.edges, source.edgeCount, sizeof(Edge)));
    if (edges == nullptr) return undo();
    definition->faces[f].edges = edges;
    for (int32_t e = 0; e < source.edgeCount; ++e) {
      // Example: an edge whose v0 is `vertices + 3` is rewritten to `&definition->vertices[3]`. An
      // edge pointing anywhere else fails the definition.
      const int64_t i0 = VertexIndex(source.edges[e].v0, vertices, vertexCount);
      const int64_t i1 = VertexIndex(source.edges[e].v1, vertices, vertexCount);
      if (i0 < 0 || i1 < 0) return undo();
      edges[e].v0 = &definition->vertices[i0];
      edges[e].v1 = &definition->vertices[i1];
    }
  }
  return definition;
}

// The callback frees the faces, with their edge arrays, and the vertex copy once the shared
// deletion checks have passed.
int32_t DeletePolyhedronDefinition(World* world, PolyhedronDefinition* definition) {
  return _vxeDeleteShapeDefinition(world, definition, kPolyhedronDefinition,
                                   [](PolyhedronDefinition* d) {
                                     FreeFaces(d->faces, d->faceCount);
                                     _vxeFree(d->vertices);
                                   });
}

PolyhedronInstance* CreatePolyhedron(World* world, PolyhedronDefinition* definition) {
  return _vxeCreateShape(world, definition, kPolyhedronDefinition, kPolyhedronInstance);
}

PolyhedronInstance* DuplicatePolyhedron(World* world, PolyhedronInstance* instance) {
  return _vxeDuplicateShape(world, instance, kPolyhedronInstance);
}

int32_t DeletePolyhedron(World* world, PolyhedronInstance* instance) {
  return _vxeDeleteShape(world, instance, kPolyhedronInstance);
}

uint32_t GetPolyhedronFaceCount(PolyhedronDefinition* definition) { return definition->faceCount; }
EdgePolygon* GetPolyhedronFace(PolyhedronDefinition* definition, uint32_t i) {
  return i < definition->faceCount ? &definition->faces[i] : nullptr;
}
uint32_t GetPolyhedronVertexCount(PolyhedronDefinition* definition) {
  return definition->vertexCount;
}
// The buffer must hold 3 * vertexCount floats.
int32_t GetPolyhedronVertices(PolyhedronDefinition* definition, float* buffer) {
  _vxeCopyPoints(definition->vertices, definition->vertexCount, buffer);
  return 0;
}

VXE_DEFINE_SHAPE_ACCESSORS(Polyhedron, PolyhedronDefinition, PolyhedronInstance)

// Registered by the engine's start (engine.cpp).
void _vxeRegisterPolyhedronKinds() {
  // Binds the definition deleter, the instance deleter and the duplicator to both kind codes.
  _vxeRegisterShapeKinds<PolyhedronDefinition, DeletePolyhedronDefinition, DeletePolyhedron,
                         DuplicatePolyhedron>(kPolyhedronDefinition, kPolyhedronInstance);
}

}  // namespace vxe
