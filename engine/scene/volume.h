// Collision volumes: the shapes that actors and sprite instances present to
// collision, picking and region membership. A volume is any record whose first
// word is one of the kinds below; callers copy and free volumes only through
// DuplicateVolume and DeleteVolume, which handle the shared statics and the
// listed polyhedron and sphere-list instances by kind.
#pragma once

#include <cstdint>

#include "engine/core/object.h"

namespace vxe {

struct World;

// The shared statics of kinds 0 (no volume) and 43 (the sprite's own volume)
// are _vxeNullObject and _vxeOwnVolumeMarker of the object model.

struct SphereVolume {
  int32_t type;  // kSphereVolume
  void* owner;   // actor using it as bounding volume, or null
  float radius;
};

struct OffsetSphereVolume {
  int32_t type;  // kOffsetSphereVolume
  float centre[3];
  float radius;
};

struct BoundingVolume {
  int32_t type;  // kBoundingVolume
  void* owner;   // actor using it as bounding volume, or null
  float extent;
  float radius;
};

struct OffsetBoundingVolume {
  int32_t type;  // kOffsetBoundingVolume
  float centre[3];
  float extent;
  float radius;
};

SphereVolume* CreateSphereVolume(float radius);
OffsetSphereVolume* CreateOffsetSphereVolume(const float* centre, float radius);
BoundingVolume* CreateBoundingVolume(float extent, float radius);
OffsetBoundingVolume* CreateOffsetBoundingVolume(const float* centre, float extent, float radius);

// A copy of any volume: null and kind 0 give the null object, kind 43 the
// marker, kinds 2 and 4 a new listed instance, kinds 39-42 a record copy
// (owner cleared). Null for another kind or when memory runs out.
void* DuplicateVolume(World* world, void* volume);
// Frees a volume by kind; 0, or kErrGeneral for an unknown kind.
int32_t DeleteVolume(World* world, void* volume);
// Bounding radius in the owner's units; 0 for null, kind 0, kind 43.
float GetVolumeRadius(const void* volume);

// Plain record operations: no kind check; deletes accept null.
SphereVolume* DuplicateSphereVolume(const SphereVolume* volume);
int32_t DeleteSphereVolume(SphereVolume* volume);
float GetSphereVolumeRadius(const SphereVolume* volume);
int32_t SetSphereVolumeRadius(SphereVolume* volume, float radius);

OffsetSphereVolume* DuplicateOffsetSphereVolume(const OffsetSphereVolume* volume);
int32_t DeleteOffsetSphereVolume(OffsetSphereVolume* volume);
int32_t GetOffsetSphereVolumeCenter(const OffsetSphereVolume* volume, float* centre);
int32_t SetOffsetSphereVolumeCenter(OffsetSphereVolume* volume, const float* centre);
float GetOffsetSphereVolumeRadius(const OffsetSphereVolume* volume);
int32_t SetOffsetSphereVolumeRadius(OffsetSphereVolume* volume, float radius);

BoundingVolume* DuplicateBoundingVolume(const BoundingVolume* volume);
int32_t DeleteBoundingVolume(BoundingVolume* volume);
float GetBoundingVolumeExtent(const BoundingVolume* volume);
int32_t SetBoundingVolumeExtent(BoundingVolume* volume, float extent);
float GetBoundingVolumeRadius(const BoundingVolume* volume);
int32_t SetBoundingVolumeRadius(BoundingVolume* volume, float radius);

OffsetBoundingVolume* DuplicateOffsetBoundingVolume(const OffsetBoundingVolume* volume);
int32_t DeleteOffsetBoundingVolume(OffsetBoundingVolume* volume);
int32_t GetOffsetBoundingVolumeCenter(const OffsetBoundingVolume* volume, float* centre);
int32_t SetOffsetBoundingVolumeCenter(OffsetBoundingVolume* volume, const float* centre);
float GetOffsetBoundingVolumeExtent(const OffsetBoundingVolume* volume);
int32_t SetOffsetBoundingVolumeExtent(OffsetBoundingVolume* volume, float extent);
float GetOffsetBoundingVolumeRadius(const OffsetBoundingVolume* volume);
int32_t SetOffsetBoundingVolumeRadius(OffsetBoundingVolume* volume, float radius);

// The polyhedron and sphere-list instances (kinds 2 and 4) are world objects
// with their own module; it plugs its operations in here so that volumes of
// those kinds are copied, freed and measured by that module. Until a kind is
// registered, copying it fails (null), deleting it fails (kErrGeneral) and its
// radius is 0.
struct ListedVolumeOps {
  void* (*duplicate)(World* world, void* instance);  // DuplicatePolyhedron / DuplicateSphereList
  int32_t (*remove)(World* world, void* instance);   // DeletePolyhedron / DeleteSphereList
  float (*radius)(const void* instance);             // definition's bounding radius x scale factor
};
// kind is kPolyhedronInstance or kSphereListInstance; other kinds are ignored.
void _vxeRegisterListedVolumeOps(int32_t kind, const ListedVolumeOps& ops);

}  // namespace vxe
