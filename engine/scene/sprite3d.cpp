/*
 * Builds 3D sprite definitions and their instances. A definition holds a copied vertex array, the
 * caller's face array linked as a BSP tree, and optional vertex normals. An instance's per-face
 * render infos are either shared from the default instance, in which case faceRenderInfos is null
 * and the instance is counted in sharingInstances, or held as a private copy. WritableFace makes
 * the array private on the first write. Every instance references the textures of the array it
 * reads, and deleting it releases the same array, so texture counts balance. Definition-level
 * getters read vertices, normals, face indices and planes.
 */
#include "engine/scene/sprite3d.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "engine/core/memory.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/scene/record_fields.h"
#include "engine/scene/sprite_common.h"
#include "engine/scene/volume.h"

namespace vxe {

// Registered by the engine's start (engine.cpp).
void _vxeRegister3DSpriteKinds() {
  // Registers the delete functions for the definition kind and the instance kind.
  _vxeRegisterDefinitionKinds<Sprite3DDefinition, Delete3DSpriteDefinition, Delete3DSprite>(
      kSprite3DDefinition, kSprite3DInstance);
}

namespace {

// When an instance is copied, only these two header flag bits carry over.
constexpr uint32_t kKeptFlags = kObjectFlagBit30 | kObjectFlagBit31;

// The index of `face` in the array, -1 for null, -2 when it is not an element.
int64_t FaceIndexOf(const Sprite3DFace* face, const Sprite3DFace* faces, int32_t count) {
  if (face == nullptr) return -1;
  // Worked example with a 40-byte face: start + 80 is index 2, start + 50 is misaligned and start
  // + 40 x count is past the end, and both of those give -2.
  const auto address = reinterpret_cast<uintptr_t>(face);
  const auto start = reinterpret_cast<uintptr_t>(faces);
  if (address < start) return -2;
  const uintptr_t offset = address - start;
  if (offset % sizeof(Sprite3DFace) != 0 ||
      offset / sizeof(Sprite3DFace) >= static_cast<uintptr_t>(count)) {
    return -2;
  }
  return static_cast<int64_t>(offset / sizeof(Sprite3DFace));
}

// The faces come from world files: every index must name a vertex, every BSP
// child a face of the array, and the tree from face 0 must reach no face twice
// (the painter walks it and would loop on a cycle).
bool MeshIsWellFormed(int32_t vertexCount, int32_t faceCount, const Sprite3DFace* faces) {
  // First pass: every corner index must name a vertex, and every non-null child must point exactly
  // at an element of this array.
  for (int32_t f = 0; f < faceCount; ++f) {
    const IndexedPolygon& polygon = faces[f].polygon;
    if (polygon.vertexCount < 0 || (polygon.vertexCount > 0 && polygon.indices == nullptr)) {
      return false;
    }
    for (int32_t k = 0; k < polygon.vertexCount; ++k) {
      if (polygon.indices[k] < 0 || polygon.indices[k] >= vertexCount) return false;
    }
    if (FaceIndexOf(faces[f].front, faces, faceCount) == -2 ||
        FaceIndexOf(faces[f].back, faces, faceCount) == -2) {
      return false;
    }
  }
  // An empty mesh has no tree to walk.
  if (faceCount == 0) return true;
  FreeGuard<uint8_t> seenGuard(_vxeNewArray<uint8_t>(faceCount));
  FreeGuard<int32_t> stackGuard(_vxeNewArray<int32_t>(faceCount));
  uint8_t* seen = seenGuard.get();
  int32_t* stack = stackGuard.get();
  // Running out of memory for the walk counts as malformed.
  bool ok = seen != nullptr && stack != nullptr;
  // Depth-first walk from face 0. A face popped a second time means a cycle or a child shared by
  // two parents, and either is rejected. Example: face 0 with both front and back at face 1 pushes
  // 1 twice, and the second pop finds it seen.
  int32_t depth = 0;
  if (ok) stack[depth++] = 0;
  while (ok && depth > 0) {
    const int32_t f = stack[--depth];
    if (seen[f] != 0) {
      ok = false;
      break;
    }
    seen[f] = 1;
    for (const Sprite3DFace* child : {faces[f].front, faces[f].back}) {
      if (child == nullptr) continue;
      // In a true tree every face is pushed at most once, so depth stays within faceCount.
      // Reaching the limit means some face was pushed twice.
      if (depth >= faceCount) {
        ok = false;
        break;
      }
      // The first pass already guaranteed that each non-null child has a valid index, so the
      // result is never -1 or -2 here.
      stack[depth++] = static_cast<int32_t>(FaceIndexOf(child, faces, faceCount));
    }
  }
  return ok;
}

// Vertex normals: the sum of the normals of the faces that use the vertex
// (each face once), unit length when two or more faces contributed.
Vector3* ComputeNormals(int32_t vertexCount, int32_t faceCount, const Sprite3DFace* faces) {
  FreeGuard<Vector3> normalsGuard(_vxeNewArray<Vector3>(vertexCount));
  FreeGuard<int32_t> lastFaceGuard(_vxeNewArray<int32_t>(vertexCount));
  FreeGuard<int32_t> contributionsGuard(_vxeNewArray<int32_t>(vertexCount));
  Vector3* normals = normalsGuard.get();
  int32_t* lastFace = lastFaceGuard.get();
  int32_t* contributions = contributionsGuard.get();
  if (normals == nullptr || lastFace == nullptr || contributions == nullptr) return nullptr;
  // lastFace remembers the last face that added to each vertex, so a vertex listed twice in one
  // polygon is counted once.
  for (int32_t v = 0; v < vertexCount; ++v) lastFace[v] = -1;
  for (int32_t f = 0; f < faceCount; ++f) {
    const IndexedPolygon& polygon = faces[f].polygon;
    for (int32_t k = 0; k < polygon.vertexCount; ++k) {
      const int32_t v = polygon.indices[k];
      if (lastFace[v] == f) continue;
      lastFace[v] = f;
      ++contributions[v];
      normals[v].x += polygon.normal.x;
      normals[v].y += polygon.normal.y;
      normals[v].z += polygon.normal.z;
    }
  }
  for (int32_t v = 0; v < vertexCount; ++v) {
    // Worked example: a vertex shared by faces with normals (0,0,1) and (0,1,0) sums to (0,1,1),
    // length 1.414, giving (0,0.707,0.707). A vertex with one contribution keeps that face's
    // normal as stored, and a zero-length sum stays zero.
    if (contributions[v] < 2) continue;
    Vector3& n = normals[v];
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (length > 0.0f) {
      n.x /= length;
      n.y /= length;
      n.z /= length;
    }
  }
  // Only the normals array survives. The guards free the two counting arrays.
  return normalsGuard.release();
}

void FreeRenderInfos(RenderInfo* infos, int32_t count) {
  // A null array is accepted, so callers pass an instance's faceRenderInfos whether or not it is
  // private.
  if (infos == nullptr) return;
  for (int32_t i = 0; i < count; ++i) _vxeFree(infos[i].uvs);
  _vxeFree(infos);
}

// A copy of the face render infos with their own texture coordinates; no
// texture references are taken. Null when memory runs out.
RenderInfo* CopyRenderInfos(const Sprite3DDefinition* definition, const RenderInfo* source) {
  const int32_t count = definition->faceCount;
  auto* copy = static_cast<RenderInfo*>(_vxeCopyArray(source, count, sizeof(RenderInfo)));
  if (copy == nullptr) return nullptr;
  // All copied uvs pointers are cleared first, so a failure partway frees only the arrays copied
  // so far and never the source's.
  for (int32_t i = 0; i < count; ++i) copy[i].uvs = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t vertices = definition->faces[i].polygon.vertexCount;
    if (source[i].uvs == nullptr || vertices == 0) continue;
    copy[i].uvs =
        static_cast<float*>(_vxeCopyArray(source[i].uvs, 2 * int64_t{vertices}, sizeof(float)));
    if (copy[i].uvs == nullptr) {
      FreeRenderInfos(copy, count);
      return nullptr;
    }
  }
  return copy;
}

// A null private array means the instance reads the default instance's array.
RenderInfo* InfosInUse(const Sprite3DInstance* instance) {
  return instance->faceRenderInfos != nullptr
             ? instance->faceRenderInfos
             : instance->definition->defaultInstance->faceRenderInfos;
}

void ReferenceTextures(const RenderInfo* infos, int32_t count) {
  for (int32_t i = 0; i < count; ++i) _vxeReferenceTexture(infos[i].texture);
}

void ReleaseTextures(World* world, const RenderInfo* infos, int32_t count) {
  for (int32_t i = 0; i < count; ++i) _vxeReleaseTexture(world, infos[i].texture);
}

bool FaceInRange(const Sprite3DInstance* instance, int32_t i) {
  return instance != nullptr && instance->definition != nullptr && i >= 0 &&
         i < instance->definition->faceCount;
}

// The render info of face i for writing: the instance's array is made private
// first. Null when i is out of range or the copy cannot be made.
RenderInfo* WritableFace(Sprite3DInstance* instance, int32_t i) {
  // Becomes private before returning, so a write never reaches the shared default array through a
  // sharing instance.
  if (!FaceInRange(instance, i)) return nullptr;
  if (_vxeMakeFaceRenderInfoPrivate(instance) != 0) return nullptr;
  return &instance->faceRenderInfos[i];
}

// A new instance copied from `source` (its render infos shared when the source
// shares, copied when the source has its own), listed and counted.
Sprite3DInstance* CopyInstance(World* world, const Sprite3DInstance* source, void* volume) {
  Sprite3DDefinition* definition = source->definition;
  // A copy of the default always shares. A copy of a non-default instance shares only when that
  // instance shares too.
  const bool isDefault = source == definition->defaultInstance;
  // Instance records start with a count of 0, unlike the definition's count of 1.
  auto* instance = _vxeNewRecord<Sprite3DInstance>(kSprite3DInstance, 0);
  if (instance == nullptr) return nullptr;
  instance->header.flags = source->header.flags & kKeptFlags;
  std::memcpy(instance->centreOffset, source->centreOffset, sizeof(instance->centreOffset));
  instance->definition = definition;
  if (!isDefault && source->faceRenderInfos != nullptr) {
    instance->faceRenderInfos = CopyRenderInfos(definition, source->faceRenderInfos);
    if (instance->faceRenderInfos == nullptr) {
      _vxeFree(instance);
      return nullptr;
    }
  }
  // The lambda frees any private infos made above if _vxeFinishSpriteCopy fails.
  instance = _vxeFinishSpriteCopy(
      world, instance, volume, source->collisionVolume,
      [](Sprite3DInstance* i) { FreeRenderInfos(i->faceRenderInfos, i->definition->faceCount); });
  if (instance == nullptr) return nullptr;
  // The new instance takes one reference per face on the textures it reads, whether shared or
  // private.
  ReferenceTextures(InfosInUse(instance), definition->faceCount);
  // Counted only when sharing, which Set3DSpriteFaceTexture relies on to know how many holders the
  // default's textures have.
  if (instance->faceRenderInfos == nullptr) ++definition->sharingInstances;
  return instance;
}

}  // namespace

Sprite3DDefinition* Define3DSprite(World* world, const char* tag, int32_t vertexCount,
                                   const Vector3* vertices, int32_t faceCount, Sprite3DFace* faces,
                                   int32_t withNormals, const float* centreOffset,
                                   RenderInfo* faceRenderInfos, void* collisionVolume,
                                   float boundingRadius) {
  if (world == nullptr) return nullptr;
  Sprite3DDefinition* existing = nullptr;
  if (_vxeTagTaken(world, tag, kSprite3DDefinition, &existing)) return existing;
  // Every check runs before anything is allocated, so bad input needs no unwinding.
  if (vertexCount < 0 || faceCount < 0 || (vertexCount > 0 && vertices == nullptr) ||
      (faceCount > 0 && (faces == nullptr || faceRenderInfos == nullptr)) ||
      !MeshIsWellFormed(vertexCount, faceCount, faces)) {
    return nullptr;
  }

  // The count starts at 1 for the default instance.
  auto* definition = _vxeNewRecord<Sprite3DDefinition>(kSprite3DDefinition, 1);
  if (definition == nullptr) return nullptr;
  definition->vertexCount = vertexCount;
  definition->faceCount = faceCount;
  definition->boundingRadius = boundingRadius;
  bool listed = false;
  bool entered = false;
  // Undo never touches faces or faceRenderInfos, because those are taken over only after the last
  // step that can fail.
  auto undo = [&]() -> Sprite3DDefinition* {
    if (Sprite3DInstance* instance = definition->defaultInstance) {
      RemoveItemFromList(world, instance);
      _vxeFree(instance);
    }
    _vxeUnlistDefinition(world, &definition->header, listed, entered);
    _vxeFree(definition->normals);
    _vxeFree(definition->vertices);
    _vxeFreeRecord(&definition->header);
    return nullptr;
  };
  if (tag != nullptr && (definition->header.tag = _vxeCopyString(tag)) == nullptr) return undo();
  definition->vertices =
      static_cast<Vector3*>(_vxeCopyArray(vertices, vertexCount, sizeof(Vector3)));
  if (definition->vertices == nullptr) return undo();
  // Normals exist only when asked for; otherwise Get3DSpriteVertexNormals reports kErrGeneral.
  if (withNormals != 0) {
    definition->normals = ComputeNormals(vertexCount, faceCount, faces);
    if (definition->normals == nullptr) return undo();
  }
  if (!_vxeListDefinition(world, &definition->header, &listed, &entered)) return undo();
  auto* instance = _vxeNewDefaultSprite(kSprite3DInstance, definition, centreOffset);
  if (instance == nullptr) return undo();
  // The default instance keeps the caller's render info array itself, not a copy. Sharing
  // instances read this same array.
  instance->faceRenderInfos = faceRenderInfos;
  if (AddItemToList(world, instance) != 0) {
    _vxeFree(instance);
    return undo();
  }
  _vxeAdoptDefaultSprite(instance, collisionVolume);

  // Nothing can fail from here: take the faces and render infos over.
  definition->faces = faces;
  for (int32_t f = 0; f < faceCount; ++f) {
    faces[f].polygon.kind = kIndexedPolygon;
    // Each face's polygon is pointed at the definition's vertex copy and numbered by its position
    // in the array.
    faces[f].polygon.vertices = definition->vertices;
    faces[f].faceIndex = f;
    faceRenderInfos[f].type = kRenderInfo;
  }
  // These are the default instance's own references. Delete3DSpriteDefinition releases them.
  ReferenceTextures(faceRenderInfos, faceCount);
  return definition;
}

int32_t Delete3DSpriteDefinition(World* world, Sprite3DDefinition* definition) {
  if (const int32_t refused = _vxeRefuseDefinitionDelete(world, definition, Is3DSpriteDefinition)) {
    return refused;
  }
  // The default instance releases the textures of its own array and frees it before the definition
  // goes.
  _vxeDeleteListedRecord(world, definition->defaultInstance, [world](Sprite3DInstance* i) {
    ReleaseTextures(world, i->faceRenderInfos, i->definition->faceCount);
    FreeRenderInfos(i->faceRenderInfos, i->definition->faceCount);
  });
  // Frees each face's index array, the face array, the normals and the vertex copy, all taken over
  // at definition time.
  return _vxeDeleteListedRecord(world, definition, [](Sprite3DDefinition* d) {
    for (int32_t f = 0; f < d->faceCount; ++f) _vxeFree(d->faces[f].polygon.indices);
    _vxeFree(d->faces);
    _vxeFree(d->normals);
    _vxeFree(d->vertices);
  });
}

Sprite3DInstance* Create3DSprite(World* world, Sprite3DDefinition* definition, void* volume) {
  if (world == nullptr || Is3DSpriteDefinition(definition) == 0) return nullptr;
  return CopyInstance(world, definition->defaultInstance, volume);
}

Sprite3DInstance* Duplicate3DSprite(World* world, Sprite3DInstance* instance, void* volume) {
  if (world == nullptr || Is3DSpriteInstance(instance) == 0) return nullptr;
  return CopyInstance(world, instance, volume);
}

int32_t Delete3DSprite(World* world, Sprite3DInstance* instance) {
  // Mirrors CopyInstance: the sharing count is dropped, the array the instance read is released,
  // and only a private array is freed.
  return _vxeDeleteInstance(world, instance, Is3DSpriteInstance, [world](Sprite3DInstance* i) {
    Sprite3DDefinition* definition = i->definition;
    if (i->faceRenderInfos == nullptr) --definition->sharingInstances;
    ReleaseTextures(world, InfosInUse(i), definition->faceCount);
    FreeRenderInfos(i->faceRenderInfos, definition->faceCount);
  });
}

// Success when the instance is already private. No new texture references are taken, because the
// instance already holds one on each texture of the default's array, and the copy names the same
// textures.
int32_t _vxeMakeFaceRenderInfoPrivate(Sprite3DInstance* instance) {
  if (Is3DSpriteInstance(instance) == 0) return kErrGeneral;
  if (instance->faceRenderInfos != nullptr) return 0;
  Sprite3DDefinition* definition = instance->definition;
  RenderInfo* copy = CopyRenderInfos(definition, definition->defaultInstance->faceRenderInfos);
  if (copy == nullptr) return kErrGeneral;
  instance->faceRenderInfos = copy;
  // The instance now reads its own copy, so it no longer counts as sharing.
  --definition->sharingInstances;
  return 0;
}

const RenderInfo* _vxeGet3DSpriteFaceRenderInfo(const Sprite3DInstance* instance, int32_t i) {
  // Reads whichever array the instance uses, without making it private.
  return FaceInRange(instance, i) ? &InfosInUse(instance)[i] : nullptr;
}

uint32_t Get3DSpriteFaceRenderMethod(Sprite3DInstance* instance, int32_t i) {
  // A face that is out of range reads as method 0.
  return record_fields::Get(_vxeGet3DSpriteFaceRenderInfo(instance, i), &RenderInfo::renderMethod,
                            0);
}

int32_t _vxeSet3DSpriteFaceRenderMethod(Sprite3DInstance* instance, int32_t i, uint32_t method,
                                        uint32_t userMethodCount) {
  // The method is checked against the user-method count before any private copy is made, so a
  // rejected call leaves a sharing instance sharing.
  if (!FaceInRange(instance, i) || _vxeCheckRenderMethodCount(userMethodCount, method) != 0)
    return kErrGeneral;
  return record_fields::Set(WritableFace(instance, i), &RenderInfo::renderMethod, method);
}

float Get3DSpriteFaceBrightness(Sprite3DInstance* instance, int32_t i) {
  return record_fields::Get(_vxeGet3DSpriteFaceRenderInfo(instance, i), &RenderInfo::brightness,
                            0.0f);
}

int32_t Set3DSpriteFaceBrightness(Sprite3DInstance* instance, int32_t i, float brightness) {
  // Each setter goes through WritableFace, so the first change to any face gives a sharing
  // instance its own copy of all faces.
  return record_fields::Set(WritableFace(instance, i), &RenderInfo::brightness, brightness);
}

float Get3DSpriteFaceScaledAmbient(Sprite3DInstance* instance, int32_t i) {
  return record_fields::Get(_vxeGet3DSpriteFaceRenderInfo(instance, i), &RenderInfo::scaledAmbient,
                            0.0f);
}

int32_t Set3DSpriteFaceScaledAmbient(Sprite3DInstance* instance, int32_t i, float scaledAmbient) {
  return record_fields::Set(WritableFace(instance, i), &RenderInfo::scaledAmbient, scaledAmbient);
}

uint8_t Get3DSpriteFacePen(Sprite3DInstance* instance, int32_t i) {
  // Out-of-range faces are handled by record_fields::GetPen on a null info.
  return record_fields::GetPen(_vxeGet3DSpriteFaceRenderInfo(instance, i));
}

int32_t Set3DSpriteFacePen(Sprite3DInstance* instance, int32_t i, uint8_t pen) {
  return record_fields::SetPen(WritableFace(instance, i), pen);
}

void* Get3DSpriteFaceTexture(Sprite3DInstance* instance, int32_t i) {
  // Reads through the shared array when the instance has no private one.
  return _vxeGetRenderInfoTexture(_vxeGet3DSpriteFaceRenderInfo(instance, i));
}

int32_t Set3DSpriteFaceTexture(Sprite3DInstance* instance, int32_t i, void* texture) {
  RenderInfo* info = WritableFace(instance, i);
  if (info == nullptr) return kErrGeneral;
  Sprite3DDefinition* definition = instance->definition;
  // The default instance's array is also read by every sharing instance, each
  // of which holds a reference on its textures: move those along too, so that
  // every instance later releases what it referenced.
  const int32_t holders =
      instance == definition->defaultInstance ? 1 + definition->sharingInstances : 1;
  void* old = info->texture;
  for (int32_t h = 0; h < holders; ++h) _vxeReferenceTexture(texture);
  if (ObjectTypeOf(old) == kSimpleSpriteInstance) {
    for (int32_t h = 0; h < holders; ++h) _vxeDecrementRefCount(old);
  }
  info->texture = texture;
  return 0;
}

// Both generated functions copy exactly three floats. The setter checks the vector first, so a
// null vector never triggers a private copy.
#define VXE_FACE_VECTOR_ACCESSORS(Name, member)                                               \
  int32_t Get3DSpriteFace##Name(Sprite3DInstance* instance, int32_t i, float* vector) {       \
    const RenderInfo* info = _vxeGet3DSpriteFaceRenderInfo(instance, i);                      \
    if (info == nullptr || vector == nullptr) return kErrGeneral;                             \
    std::memcpy(vector, info->member, 3 * sizeof(float));                                     \
    return 0;                                                                                 \
  }                                                                                           \
  int32_t Set3DSpriteFace##Name(Sprite3DInstance* instance, int32_t i, const float* vector) { \
    if (vector == nullptr) return kErrGeneral;                                                \
    RenderInfo* info = WritableFace(instance, i);                                             \
    if (info == nullptr) return kErrGeneral;                                                  \
    std::memcpy(info->member, vector, 3 * sizeof(float));                                     \
    return 0;                                                                                 \
  }
// Expands get and set functions for the face's texture origin and two axis vectors.
VXE_FACE_VECTOR_ACCESSORS(UVOrigin, uvOrigin)
VXE_FACE_VECTOR_ACCESSORS(UAxis, uAxis)
VXE_FACE_VECTOR_ACCESSORS(VAxis, vAxis)
#undef VXE_FACE_VECTOR_ACCESSORS

int32_t Get3DSpriteFaceUVs(Sprite3DInstance* instance, int32_t i, float* buffer) {
  // The buffer must hold 2 x the face's corner count floats. A face without texture coordinates
  // gives kErrGeneral.
  const RenderInfo* info = _vxeGet3DSpriteFaceRenderInfo(instance, i);
  if (info == nullptr || info->uvs == nullptr || buffer == nullptr) return kErrGeneral;
  const int32_t vertices = instance->definition->faces[i].polygon.vertexCount;
  std::memcpy(buffer, info->uvs, static_cast<size_t>(vertices) * 2 * sizeof(float));
  return 0;
}

int32_t Set3DSpriteFaceUVs(Sprite3DInstance* instance, int32_t i, const float* buffer) {
  // The shared array is checked for coordinates first, so a face without them fails without making
  // the instance private. A private copy keeps the coordinates of every face that had them.
  const RenderInfo* shared = _vxeGet3DSpriteFaceRenderInfo(instance, i);
  if (shared == nullptr || shared->uvs == nullptr || buffer == nullptr) return kErrGeneral;
  RenderInfo* info = WritableFace(instance, i);
  if (info == nullptr) return kErrGeneral;
  const int32_t vertices = instance->definition->faces[i].polygon.vertexCount;
  std::memcpy(info->uvs, buffer, static_cast<size_t>(vertices) * 2 * sizeof(float));
  return 0;
}

int32_t Get3DSpriteFaceTwoSided(Sprite3DInstance* instance, int32_t i) {
  // An out-of-range face reads as 0.
  const RenderInfo* info = _vxeGet3DSpriteFaceRenderInfo(instance, i);
  return info != nullptr ? info->twoSided : 0;
}

int32_t Set3DSpriteFaceTwoSided(Sprite3DInstance* instance, int32_t i, int32_t twoSided) {
  // Like the other setters, this makes a sharing instance's array private before writing.
  RenderInfo* info = WritableFace(instance, i);
  if (info == nullptr) return kErrGeneral;
  info->twoSided = twoSided;
  return 0;
}

int32_t Get3DSpriteVertexCount(Sprite3DDefinition* definition) { return definition->vertexCount; }
int32_t Get3DSpriteFaceCount(Sprite3DDefinition* definition) { return definition->faceCount; }

// Three floats per vertex.
int32_t Get3DSpriteVertices(Sprite3DDefinition* definition, float* buffer) {
  if (buffer == nullptr) return kErrGeneral;
  _vxeCopyPoints(definition->vertices, definition->vertexCount, buffer);
  return 0;
}

int32_t Get3DSpriteVertexNormals(Sprite3DDefinition* definition, float* buffer) {
  // kErrGeneral when the definition was made without normals.
  if (definition->normals == nullptr || buffer == nullptr) return kErrGeneral;
  _vxeCopyPoints(definition->normals, definition->vertexCount, buffer);
  return 0;
}

int32_t Get3DSpriteFaceVertexCount(Sprite3DDefinition* definition, int32_t i) {
  // 0 for an out-of-range face, not an error code.
  if (i < 0 || i >= definition->faceCount) return 0;
  return definition->faces[i].polygon.vertexCount;
}

// The buffer must hold the face's corner count of indices.
int32_t Get3DSpriteFaceVertexIndices(Sprite3DDefinition* definition, int32_t i, int32_t* buffer) {
  if (i < 0 || i >= definition->faceCount || buffer == nullptr) return kErrGeneral;
  const IndexedPolygon& polygon = definition->faces[i].polygon;
  for (int32_t k = 0; k < polygon.vertexCount; ++k) buffer[k] = polygon.indices[k];
  return 0;
}

// Three floats per corner, looked up through the face's indices in the shared vertex copy.
int32_t Get3DSpriteFaceVertices(Sprite3DDefinition* definition, int32_t i, float* buffer) {
  if (i < 0 || i >= definition->faceCount || buffer == nullptr) return kErrGeneral;
  const IndexedPolygon& polygon = definition->faces[i].polygon;
  for (int32_t k = 0; k < polygon.vertexCount; ++k) {
    const Vector3& v = definition->vertices[polygon.indices[k]];
    buffer[3 * k] = v.x;
    buffer[3 * k + 1] = v.y;
    buffer[3 * k + 2] = v.z;
  }
  return 0;
}

// The plane is built from the face's stored normal and plane distance, not recomputed from its
// vertices.
int32_t Get3DSpriteFacePlane(Sprite3DDefinition* definition, int32_t i, Plane* plane) {
  if (i < 0 || i >= definition->faceCount || plane == nullptr) return kErrGeneral;
  const IndexedPolygon& polygon = definition->faces[i].polygon;
  plane->kind = kPlane;
  plane->a = polygon.normal.x;
  plane->b = polygon.normal.y;
  plane->c = polygon.normal.z;
  plane->d = polygon.planeDistance;
  return 0;
}

// Expands the placement, collision-volume and common accessors. Render settings for 3D sprites are
// per face, through the functions above.
VXE_DEFINE_SPRITE_PLACEMENT_ACCESSORS(3DSprite, Sprite3DDefinition, Sprite3DInstance)
VXE_DEFINE_SPRITE_VOLUME_SETTER(3DSprite, Sprite3DInstance)
VXE_DEFINE_SPRITE_COMMON_ACCESSORS(3DSprite, Sprite3DDefinition, Sprite3DInstance,
                                   kSprite3DDefinition, kSprite3DInstance)

}  // namespace vxe
