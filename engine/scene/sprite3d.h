// 3D sprites: polygon meshes shown by actors, composite sprites, 4D sprites
// and hierarchical-sprite nodes. A definition (kind 9) holds the vertices,
// optional vertex normals and the faces, which also form the mesh's BSP tree;
// its default instance (kind 10) holds one render info per face. Other
// instances share that array until one of their faces is changed, when they
// get a private copy (copy on write).
#pragma once

#include <cstdint>

#include "engine/core/geometry.h"
#include "engine/core/object.h"
#include "engine/scene/region.h"
#include "engine/scene/render_info.h"

namespace vxe {

struct World;
struct Sprite3DInstance;

// One face: an indexed polygon over the definition's vertices, its position in
// the face array and its two BSP children (faces of the same array, or null).
// Face 0 is the root of the BSP tree.
struct Sprite3DFace {
  IndexedPolygon polygon;  // kind 49; indices owned; vertices = the definition's
  int32_t faceIndex;
  Sprite3DFace* front;  // first BSP child
  Sprite3DFace* back;   // second BSP child
};

struct Sprite3DDefinition {
  ObjectHeader header;  // count: instances, the default instance included
  int32_t vertexCount;
  Vector3* vertices;  // owned copy
  Vector3* normals;   // owned, or null when made without normals
  int32_t faceCount;
  Sprite3DFace* faces;  // owned (taken over)
  float boundingRadius;
  Sprite3DInstance* defaultInstance;
  // Instances that read the default instance's render infos; they hold texture
  // references on that array, which a texture change on the default moves.
  int32_t sharingInstances;
};

struct Sprite3DInstance {
  ObjectHeader header;          // count: references; flag bits 30 and 31 are the renderer's
  void* collisionVolume;        // owned; the null object for none
  RenderInfo* faceRenderInfos;  // null while sharing the default instance's array
  float centreOffset[3];
  Sprite3DDefinition* definition;
};

// Returns an existing object of the tag when it is a 3D sprite definition
// (null for another kind). Otherwise copies the vertices, computes the vertex
// normals when asked, takes over `faces` and `faceRenderInfos` (face count
// entries each) and the volume, and takes one reference on every face
// texture. Null, with nothing taken over, when a step fails or the mesh is
// malformed: a vertex index out of range, a BSP child outside the face array,
// or a face reached twice from the root.
Sprite3DDefinition* Define3DSprite(World* world, const char* tag, int32_t vertexCount,
                                   const Vector3* vertices, int32_t faceCount, Sprite3DFace* faces,
                                   int32_t withNormals, const float* centreOffset,
                                   RenderInfo* faceRenderInfos, void* collisionVolume,
                                   float boundingRadius);
// kErrDefinitionHasInstances while other instances exist or the default instance is referenced.
int32_t Delete3DSpriteDefinition(World* world, Sprite3DDefinition* definition);
// `volume` null: the default's (or the source's) volume is copied.
Sprite3DInstance* Create3DSprite(World* world, Sprite3DDefinition* definition, void* volume);
Sprite3DInstance* Duplicate3DSprite(World* world, Sprite3DInstance* instance, void* volume);
// kErrInstanceInUse while referenced, and for a default instance.
int32_t Delete3DSprite(World* world, Sprite3DInstance* instance);
// Gives a sharing instance its own copy of the face render infos; 0, or kErrGeneral
// (the instance keeps sharing). An instance that already has one is left as
// it is.
int32_t _vxeMakeFaceRenderInfoPrivate(Sprite3DInstance* instance);
// The render info of face i as the instance draws it (its own or the shared
// one); null when i is out of range.
const RenderInfo* _vxeGet3DSpriteFaceRenderInfo(const Sprite3DInstance* instance, int32_t i);

// Per-face accessors. Setters make the instance's array private first. An index
// outside the faces gives kErrGeneral (getters 0, 0.0 or null).
uint32_t Get3DSpriteFaceRenderMethod(Sprite3DInstance* instance, int32_t i);
// Set3DSpriteFaceRenderMethod (engine/draw/render_context.h) with the
// context's user-method count.
int32_t _vxeSet3DSpriteFaceRenderMethod(Sprite3DInstance* instance, int32_t i, uint32_t method,
                                        uint32_t userMethodCount);
float Get3DSpriteFaceBrightness(Sprite3DInstance* instance, int32_t i);
int32_t Set3DSpriteFaceBrightness(Sprite3DInstance* instance, int32_t i, float brightness);
float Get3DSpriteFaceScaledAmbient(Sprite3DInstance* instance, int32_t i);
int32_t Set3DSpriteFaceScaledAmbient(Sprite3DInstance* instance, int32_t i, float scaledAmbient);
uint8_t Get3DSpriteFacePen(Sprite3DInstance* instance, int32_t i);
int32_t Set3DSpriteFacePen(Sprite3DInstance* instance, int32_t i, uint8_t pen);
// Null for none. The setter moves one reference from the old texture (which is
// not deleted) to the new one.
void* Get3DSpriteFaceTexture(Sprite3DInstance* instance, int32_t i);
int32_t Set3DSpriteFaceTexture(Sprite3DInstance* instance, int32_t i, void* texture);
int32_t Get3DSpriteFaceUVOrigin(Sprite3DInstance* instance, int32_t i, float* vector);
int32_t Set3DSpriteFaceUVOrigin(Sprite3DInstance* instance, int32_t i, const float* vector);
int32_t Get3DSpriteFaceUAxis(Sprite3DInstance* instance, int32_t i, float* vector);
int32_t Set3DSpriteFaceUAxis(Sprite3DInstance* instance, int32_t i, const float* vector);
int32_t Get3DSpriteFaceVAxis(Sprite3DInstance* instance, int32_t i, float* vector);
int32_t Set3DSpriteFaceVAxis(Sprite3DInstance* instance, int32_t i, const float* vector);
// Face vertex count x (u, v); kErrGeneral also for a face without coordinates.
int32_t Get3DSpriteFaceUVs(Sprite3DInstance* instance, int32_t i, float* buffer);
int32_t Set3DSpriteFaceUVs(Sprite3DInstance* instance, int32_t i, const float* buffer);
int32_t Get3DSpriteFaceTwoSided(Sprite3DInstance* instance, int32_t i);
int32_t Set3DSpriteFaceTwoSided(Sprite3DInstance* instance, int32_t i, int32_t twoSided);

// Definition accessors.
Sprite3DInstance* Get3DSpriteDefaultInstance(Sprite3DDefinition* definition);
int32_t Get3DSpriteVertexCount(Sprite3DDefinition* definition);
int32_t Get3DSpriteFaceCount(Sprite3DDefinition* definition);
float Get3DSpriteBoundingRadius(Sprite3DDefinition* definition);
int32_t Get3DSpriteVertices(Sprite3DDefinition* definition, float* buffer);
// kErrGeneral when the definition has no normals.
int32_t Get3DSpriteVertexNormals(Sprite3DDefinition* definition, float* buffer);
int32_t Get3DSpriteFaceVertexCount(Sprite3DDefinition* definition, int32_t i);
int32_t Get3DSpriteFaceVertexIndices(Sprite3DDefinition* definition, int32_t i, int32_t* buffer);
int32_t Get3DSpriteFaceVertices(Sprite3DDefinition* definition, int32_t i, float* buffer);
int32_t Get3DSpriteFacePlane(Sprite3DDefinition* definition, int32_t i, Plane* plane);

// Instance accessors.
Sprite3DDefinition* Get3DSpriteDefinition(Sprite3DInstance* instance);
int32_t Get3DSpriteCenterOffset(Sprite3DInstance* instance, float* offset);
int32_t Set3DSpriteCenterOffset(Sprite3DInstance* instance, const float* offset);
void* Get3DSpriteCollisionVolume(Sprite3DInstance* instance);
// Copies the new volume first (kErrCopyOutOfMemory when that fails, nothing changed).
int32_t Set3DSpriteCollisionVolume(World* world, Sprite3DInstance* instance, void* volume);
int32_t Get3DSpriteCollisionVolumeType(Sprite3DInstance* instance);

// Common accessors of the sprite kinds.
int32_t Increment3DSpriteDefinitionCount(Sprite3DDefinition* definition);
int32_t Decrement3DSpriteDefinitionCount(Sprite3DDefinition* definition);
int32_t Get3DSpriteDefinitionCount(Sprite3DDefinition* definition);
int32_t Get3DSpriteDefinitionTagLength(Sprite3DDefinition* definition);
int32_t Get3DSpriteDefinitionTag(Sprite3DDefinition* definition, char* buffer);
int32_t Is3DSpriteDefinition(const void* definition);
int32_t Is3DSpriteDefinitionInDictionary(Sprite3DDefinition* definition);
int32_t Increment3DSpriteRefCount(Sprite3DInstance* instance);
int32_t Decrement3DSpriteRefCount(Sprite3DInstance* instance);
int32_t Get3DSpriteRefCount(Sprite3DInstance* instance);
int32_t Is3DSpriteInstance(const void* instance);
int32_t Is3DSpriteInDictionary(Sprite3DInstance* instance);
int32_t Get3DSpriteTagLength(Sprite3DInstance* instance);
int32_t Get3DSpriteTag(Sprite3DInstance* instance, char* buffer);
int32_t Set3DSpriteTag(World* world, Sprite3DInstance* instance, const char* tag);

// Registers the kind operations (object.h); called by vxeInit.
void _vxeRegister3DSpriteKinds();

}  // namespace vxe
