// Convex polyhedra as shared collision shapes. A definition (kind 1) holds the
// faces and vertices once; an instance (kind 2) adds a scale factor and is
// what a collision volume pointer names. Actors and sprite instances copy
// instances through DuplicateVolume.
#pragma once

#include <cstdint>

#include "engine/core/geometry.h"
#include "engine/core/object.h"

namespace vxe {

struct World;
struct ActorInstance;
struct PolyhedronInstance;

struct PolyhedronDefinition {
  ObjectHeader header;  // count: 1 for the default instance + 1 per instance
  float boundingRadius;
  uint32_t faceCount;
  EdgePolygon* faces;  // owned; each face's edges are owned and point into `vertices`
  uint32_t vertexCount;
  Vector3* vertices;  // owned
  PolyhedronInstance* defaultInstance;
};

struct PolyhedronInstance {
  ObjectHeader header;   // no count (the word is unused)
  ActorInstance* owner;  // not recorded for polyhedra; always null
  float scaleFactor;
  PolyhedronDefinition* definition;  // counted in its use count
};

// Returns an existing type-1 object of the tag (null for another kind);
// otherwise copies the vertices and faces, redirecting every edge's vertex
// pointers from the caller's vertex array to the same index of the copy, and
// builds the default instance. Null, with nothing left behind, when a step
// fails or an edge points outside the caller's vertex array.
PolyhedronDefinition* DefinePolyhedron(World* world, const char* tag, float boundingRadius,
                                       uint32_t faceCount, const EdgePolygon* faces,
                                       uint32_t vertexCount, const Vector3* vertices,
                                       float scaleFactor);
// kErrGeneral while instances exist (use count not 1); else the list removal's result.
int32_t DeletePolyhedronDefinition(World* world, PolyhedronDefinition* definition);
PolyhedronInstance* CreatePolyhedron(World* world, PolyhedronDefinition* definition);
PolyhedronInstance* DuplicatePolyhedron(World* world, PolyhedronInstance* instance);
// The list removal's result; kErrInstanceInUse for a default instance (it goes with its
// definition), kErrGeneral for a null world or a record of another kind.
int32_t DeletePolyhedron(World* world, PolyhedronInstance* instance);

PolyhedronDefinition* GetPolyhedronDefinition(PolyhedronInstance* instance);
float GetPolyhedronBoundingRadius(PolyhedronDefinition* definition);
int32_t SetPolyhedronBoundingRadius(PolyhedronDefinition* definition, float radius);
uint32_t GetPolyhedronFaceCount(PolyhedronDefinition* definition);
// Face i, or null when i is not below the face count.
EdgePolygon* GetPolyhedronFace(PolyhedronDefinition* definition, uint32_t i);
uint32_t GetPolyhedronVertexCount(PolyhedronDefinition* definition);
// Copies every vertex (3 floats each) into the buffer; 0.
int32_t GetPolyhedronVertices(PolyhedronDefinition* definition, float* buffer);
float GetPolyhedronScaleFactor(PolyhedronInstance* instance);
int32_t SetPolyhedronScaleFactor(PolyhedronInstance* instance, float scaleFactor);
int32_t IncrementPolyhedronDefinitionUseCount(PolyhedronDefinition* definition);
int32_t DecrementPolyhedronDefinitionUseCount(PolyhedronDefinition* definition);
int32_t GetPolyhedronDefinitionTagLength(PolyhedronDefinition* definition);
int32_t GetPolyhedronDefinitionTag(PolyhedronDefinition* definition, char* buffer);
int32_t GetPolyhedronTagLength(PolyhedronInstance* instance);
int32_t GetPolyhedronTag(PolyhedronInstance* instance, char* buffer);
// Copies the new tag first (kErrGeneral when that fails, nothing changed); an
// entered instance is taken out under its old tag and entered again under the
// new one when no object holds it; 0.
int32_t SetPolyhedronTag(World* world, PolyhedronInstance* instance, const char* tag);

// Registers the kind operations (object.h); called by vxeInit.
void _vxeRegisterPolyhedronKinds();

}  // namespace vxe
