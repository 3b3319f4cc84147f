// Sphere lists as shared collision shapes: a cluster of spheres. A definition
// (kind 3) holds the centres and radii once; an instance (kind 4) adds a scale
// factor and records the actor whose collision volume it is.
#pragma once

#include <cstdint>

#include "engine/core/geometry.h"
#include "engine/core/object.h"

namespace vxe {

struct World;
struct ActorInstance;
struct SphereListInstance;

struct SphereListDefinition {
  ObjectHeader header;  // count: 1 for the default instance + 1 per instance
  float boundingRadius;
  uint32_t sphereCount;
  Vector3* centres;  // owned
  float* radii;      // owned
  SphereListInstance* defaultInstance;
};

struct SphereListInstance {
  ObjectHeader header;   // no count (the word is unused)
  ActorInstance* owner;  // the actor whose collision volume it is, or null
  float scaleFactor;
  SphereListDefinition* definition;  // counted in its use count
};

// As DefinePolyhedron for type 3: the centres and radii are copied.
SphereListDefinition* DefineSphereList(World* world, const char* tag, float boundingRadius,
                                       uint32_t sphereCount, const Vector3* centres,
                                       const float* radii, float scaleFactor);
int32_t DeleteSphereListDefinition(World* world, SphereListDefinition* definition);
// New instances have no tag, flags 0 and no owner.
SphereListInstance* CreateSphereList(World* world, SphereListDefinition* definition);
SphereListInstance* DuplicateSphereList(World* world, SphereListInstance* instance);
int32_t DeleteSphereList(World* world, SphereListInstance* instance);

// World centre of sphere i of an owned list: the owner's position plus
// (scale factor x owner's size) x (centre i times the owner's rotation),
// the owner's matrices being recomputed from its Location and size first.
// 1; kErrGeneral when i is out of range or the list has no owner.
int32_t GetSphereListWorldCenter(SphereListInstance* instance, int32_t i, float* centre);
// radius i x scale factor x owner's size; 0; kErrGeneral out of range or no owner.
int32_t GetSphereListWorldRadius(SphereListInstance* instance, int32_t i, float* radius);
// Centre / radius i as stored; 0; kErrGeneral out of range.
int32_t GetSphereListSphereCenter(SphereListInstance* instance, int32_t i, float* centre);
int32_t GetSphereListSphereRadius(SphereListInstance* instance, int32_t i, float* radius);

SphereListDefinition* GetSphereListDefinition(SphereListInstance* instance);
float GetSphereListBoundingRadius(SphereListDefinition* definition);
int32_t SetSphereListBoundingRadius(SphereListDefinition* definition, float radius);
uint32_t GetSphereListSphereCount(SphereListDefinition* definition);
// Copy all centres (3 floats each) / all radii into the buffer; 0.
int32_t GetSphereListCenters(SphereListDefinition* definition, float* buffer);
int32_t GetSphereListRadii(SphereListDefinition* definition, float* buffer);
float GetSphereListScaleFactor(SphereListInstance* instance);
int32_t SetSphereListScaleFactor(SphereListInstance* instance, float scaleFactor);
int32_t IncrementSphereListDefinitionUseCount(SphereListDefinition* definition);
int32_t DecrementSphereListDefinitionUseCount(SphereListDefinition* definition);
int32_t GetSphereListDefinitionTagLength(SphereListDefinition* definition);
int32_t GetSphereListDefinitionTag(SphereListDefinition* definition, char* buffer);
int32_t GetSphereListTagLength(SphereListInstance* instance);
int32_t GetSphereListTag(SphereListInstance* instance, char* buffer);
int32_t SetSphereListTag(World* world, SphereListInstance* instance, const char* tag);

// Registers the kind operations (object.h); called by vxeInit.
void _vxeRegisterSphereListKinds();

}  // namespace vxe
