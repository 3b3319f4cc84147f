#include "engine/scene/polyhedron.h"

#include <cstring>

#include "engine/core/dictionary.h"
#include "engine/core/memory.h"
#include "engine/core/types.h"
#include "engine/scene/sprite_common.h"
#include "engine/scene/volume.h"

namespace vxe {
namespace {

void RegisterPolyhedronKinds();

void FreeFaces(EdgePolygon* faces, uint32_t count) {
  if (faces == nullptr) return;
  for (uint32_t i = 0; i < count; ++i) _vxeFree(faces[i].edges);
  _vxeFree(faces);
}

// The index of `vertex` in the caller's array of `count` vertices, or -1 when
// it does not point at one of them.
int64_t VertexIndex(const Vector3* vertex, const Vector3* base, uint32_t count) {
  const auto address = reinterpret_cast<uintptr_t>(vertex);
  const auto start = reinterpret_cast<uintptr_t>(base);
  if (vertex == nullptr || base == nullptr || address < start) return -1;
  const uintptr_t offset = address - start;
  if (offset % sizeof(Vector3) != 0 || offset / sizeof(Vector3) >= count) return -1;
  return static_cast<int64_t>(offset / sizeof(Vector3));
}

PolyhedronInstance* NewInstance(World* world, PolyhedronDefinition* definition, float scale) {
  auto* instance = _vxeNew<PolyhedronInstance>();
  if (instance == nullptr) return nullptr;
  instance->header.type = kPolyhedronInstance;
  instance->scaleFactor = scale;
  instance->definition = definition;
  if (AddItemToList(world, instance) != 0) {
    _vxeFree(instance);
    return nullptr;
  }
  return instance;
}

void FreeInstance(World* world, PolyhedronInstance* instance) {
  _vxeUntagObject(world, &instance->header);
  RemoveItemFromList(world, instance);
  _vxeFree(instance->header.tag);
  _vxeFree(instance);
}

}  // namespace

PolyhedronDefinition* DefinePolyhedron(World* world, const char* tag, float boundingRadius,
                                       uint32_t faceCount, const EdgePolygon* faces,
                                       uint32_t vertexCount, const Vector3* vertices,
                                       float scaleFactor) {
  RegisterPolyhedronKinds();
  if (world == nullptr) return nullptr;
  bool found = false;
  void* existing = _vxeFindTagged(world, tag, &found);
  if (found) {
    return ObjectTypeOf(existing) == kPolyhedronDefinition
               ? static_cast<PolyhedronDefinition*>(existing)
               : nullptr;
  }
  if (faceCount > INT32_MAX || vertexCount > INT32_MAX) return nullptr;
  if ((faceCount > 0 && faces == nullptr) || (vertexCount > 0 && vertices == nullptr)) {
    return nullptr;
  }

  auto* definition = _vxeNew<PolyhedronDefinition>();
  if (definition == nullptr) return nullptr;
  definition->header.type = kPolyhedronDefinition;
  definition->header.count = 1;
  definition->boundingRadius = boundingRadius;
  definition->faceCount = faceCount;
  definition->vertexCount = vertexCount;
  bool listed = false;
  bool entered = false;
  auto undo = [&]() -> PolyhedronDefinition* {
    if (definition->defaultInstance != nullptr) FreeInstance(world, definition->defaultInstance);
    FreeFaces(definition->faces, faceCount);
    _vxeFree(definition->vertices);
    if (entered) RemoveEntryFromDictionary(world, definition->header.tag);
    if (listed) RemoveItemFromList(world, definition);
    _vxeFree(definition->header.tag);
    _vxeFree(definition);
    return nullptr;
  };
  if (tag != nullptr && (definition->header.tag = _vxeCopyString(tag)) == nullptr) return undo();
  if (AddItemToList(world, definition) != 0) return undo();
  listed = true;
  if (tag != nullptr) {
    if (AddEntryToDictionary(world, definition) != 0) return undo();
    entered = true;
  }
  definition->vertices =
      static_cast<Vector3*>(_vxeCopyArray(vertices, vertexCount, sizeof(Vector3)));
  if (definition->vertices == nullptr) return undo();
  definition->defaultInstance = NewInstance(world, definition, scaleFactor);
  if (definition->defaultInstance == nullptr) return undo();

  // Every face keeps its own edge array, whose vertex pointers lead into the
  // definition's copy of the vertices.
  definition->faces =
      static_cast<EdgePolygon*>(_vxeCopyArray(faces, faceCount, sizeof(EdgePolygon)));
  if (definition->faces == nullptr) return undo();
  for (uint32_t i = 0; i < faceCount; ++i) definition->faces[i].edges = nullptr;
  for (uint32_t f = faceCount; f-- > 0;) {
    const EdgePolygon& source = faces[f];
    if (source.edgeCount < 0 || (source.edgeCount > 0 && source.edges == nullptr)) return undo();
    auto* edges = static_cast<Edge*>(_vxeCopyArray(source.edges, source.edgeCount, sizeof(Edge)));
    if (edges == nullptr) return undo();
    definition->faces[f].edges = edges;
    for (int32_t e = 0; e < source.edgeCount; ++e) {
      const int64_t i0 = VertexIndex(source.edges[e].v0, vertices, vertexCount);
      const int64_t i1 = VertexIndex(source.edges[e].v1, vertices, vertexCount);
      if (i0 < 0 || i1 < 0) return undo();
      edges[e].v0 = &definition->vertices[i0];
      edges[e].v1 = &definition->vertices[i1];
    }
  }
  return definition;
}

int32_t DeletePolyhedronDefinition(World* world, PolyhedronDefinition* definition) {
  if (world == nullptr || ObjectTypeOf(definition) != kPolyhedronDefinition) return kErrGeneral;
  if (definition->header.count != 1) return kErrGeneral;
  if (definition->defaultInstance != nullptr) FreeInstance(world, definition->defaultInstance);
  FreeFaces(definition->faces, definition->faceCount);
  _vxeFree(definition->vertices);
  _vxeUntagObject(world, &definition->header);
  const int32_t result = RemoveItemFromList(world, definition);
  _vxeFree(definition->header.tag);
  _vxeFree(definition);
  return result;
}

PolyhedronInstance* CreatePolyhedron(World* world, PolyhedronDefinition* definition) {
  RegisterPolyhedronKinds();
  if (world == nullptr || ObjectTypeOf(definition) != kPolyhedronDefinition ||
      definition->defaultInstance == nullptr) {
    return nullptr;
  }
  PolyhedronInstance* instance =
      NewInstance(world, definition, definition->defaultInstance->scaleFactor);
  if (instance != nullptr) ++definition->header.count;
  return instance;
}

PolyhedronInstance* DuplicatePolyhedron(World* world, PolyhedronInstance* instance) {
  RegisterPolyhedronKinds();
  if (world == nullptr || ObjectTypeOf(instance) != kPolyhedronInstance ||
      instance->definition == nullptr) {
    return nullptr;
  }
  PolyhedronInstance* copy = NewInstance(world, instance->definition, instance->scaleFactor);
  if (copy != nullptr) ++instance->definition->header.count;
  return copy;
}

int32_t DeletePolyhedron(World* world, PolyhedronInstance* instance) {
  if (world == nullptr || ObjectTypeOf(instance) != kPolyhedronInstance) return kErrGeneral;
  PolyhedronDefinition* definition = instance->definition;
  // A default instance goes with its definition; freeing it here would leave
  // the definition pointing at freed memory.
  if (definition != nullptr && definition->defaultInstance == instance) return kErrInstanceInUse;
  if (definition != nullptr) --definition->header.count;
  _vxeUntagObject(world, &instance->header);
  const int32_t result = RemoveItemFromList(world, instance);
  _vxeFree(instance->header.tag);
  _vxeFree(instance);
  return result;
}

PolyhedronDefinition* GetPolyhedronDefinition(PolyhedronInstance* instance) {
  return instance->definition;
}
float GetPolyhedronBoundingRadius(PolyhedronDefinition* definition) {
  return definition->boundingRadius;
}
int32_t SetPolyhedronBoundingRadius(PolyhedronDefinition* definition, float radius) {
  definition->boundingRadius = radius;
  return 0;
}
uint32_t GetPolyhedronFaceCount(PolyhedronDefinition* definition) { return definition->faceCount; }
EdgePolygon* GetPolyhedronFace(PolyhedronDefinition* definition, uint32_t i) {
  return i < definition->faceCount ? &definition->faces[i] : nullptr;
}
uint32_t GetPolyhedronVertexCount(PolyhedronDefinition* definition) {
  return definition->vertexCount;
}
int32_t GetPolyhedronVertices(PolyhedronDefinition* definition, float* buffer) {
  for (uint32_t i = 0; i < definition->vertexCount; ++i) {
    buffer[3 * i] = definition->vertices[i].x;
    buffer[3 * i + 1] = definition->vertices[i].y;
    buffer[3 * i + 2] = definition->vertices[i].z;
  }
  return 0;
}
float GetPolyhedronScaleFactor(PolyhedronInstance* instance) { return instance->scaleFactor; }
int32_t SetPolyhedronScaleFactor(PolyhedronInstance* instance, float scaleFactor) {
  instance->scaleFactor = scaleFactor;
  return 0;
}
int32_t IncrementPolyhedronDefinitionUseCount(PolyhedronDefinition* definition) {
  ++definition->header.count;
  return 0;
}
int32_t DecrementPolyhedronDefinitionUseCount(PolyhedronDefinition* definition) {
  --definition->header.count;
  return 0;
}
int32_t GetPolyhedronDefinitionTagLength(PolyhedronDefinition* definition) {
  return _vxeHeadTagLength(&definition->header);
}
int32_t GetPolyhedronDefinitionTag(PolyhedronDefinition* definition, char* buffer) {
  return _vxeCopyHeadTag(&definition->header, buffer);
}
int32_t GetPolyhedronTagLength(PolyhedronInstance* instance) {
  return _vxeHeadTagLength(&instance->header);
}
int32_t GetPolyhedronTag(PolyhedronInstance* instance, char* buffer) {
  return _vxeCopyHeadTag(&instance->header, buffer);
}
int32_t SetPolyhedronTag(World* world, PolyhedronInstance* instance, const char* tag) {
  if (instance == nullptr) return kErrGeneral;
  return _vxeReplaceVolumeTag(world, &instance->header, tag);
}

namespace {

// Registered whenever polyhedra are made: every instance comes from one of
// the functions that register, and a volume table reset elsewhere never leaves
// live instances without their operations.
void RegisterPolyhedronKinds() {
  ObjectKindOps definitionOps{};
  definitionOps.deleteObject = [](World* world, void* object) {
    return DeletePolyhedronDefinition(world, static_cast<PolyhedronDefinition*>(object));
  };
  definitionOps.defaultInstance = [](void* object) -> void* {
    return static_cast<PolyhedronDefinition*>(object)->defaultInstance;
  };
  SetObjectKindOps(kPolyhedronDefinition, definitionOps);
  ObjectKindOps instanceOps{};
  instanceOps.deleteObject = [](World* world, void* object) {
    return DeletePolyhedron(world, static_cast<PolyhedronInstance*>(object));
  };
  SetObjectKindOps(kPolyhedronInstance, instanceOps);
  ListedVolumeOps volumeOps{};
  volumeOps.duplicate = [](World* world, void* instance) -> void* {
    return DuplicatePolyhedron(world, static_cast<PolyhedronInstance*>(instance));
  };
  volumeOps.remove = [](World* world, void* instance) {
    return DeletePolyhedron(world, static_cast<PolyhedronInstance*>(instance));
  };
  volumeOps.radius = [](const void* instance) {
    const auto* p = static_cast<const PolyhedronInstance*>(instance);
    return p->definition != nullptr ? p->definition->boundingRadius * p->scaleFactor : 0.0f;
  };
  _vxeRegisterListedVolumeOps(kPolyhedronInstance, volumeOps);
}

}  // namespace
}  // namespace vxe
