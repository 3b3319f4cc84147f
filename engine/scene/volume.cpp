/*
 * Creates, copies, frees and measures collision volumes, choosing the code path by the kind read
 * from each record's first word. The four fixed-size kinds are heap records handled here.
 * Polyhedron and sphere-list instances go through operation tables that their module fills with
 * _vxeRegisterListedVolumeOps. The shared null object and own-volume marker are never copied or
 * freed: DuplicateVolume hands back the same static, and DeleteVolume returns 0. Radius and extent
 * setters on the sphere and bounding kinds mark an owning actor stale; the offset kinds have no
 * owner field.
 */
#include "engine/scene/volume.h"

#include "engine/core/memory.h"
#include "engine/core/types.h"
#include "engine/scene/actor.h"

namespace vxe {

namespace {

// Both tables start zeroed, so every operation pointer stays null until its kind is registered.
ListedVolumeOps g_polyhedronOps{};
ListedVolumeOps g_sphereListOps{};

// The dispatchers call this only for the two listed kinds, so they never get the nullptr back.
const ListedVolumeOps* ListedOps(int32_t kind) {
  if (kind == kPolyhedronInstance) return &g_polyhedronOps;
  if (kind == kSphereListInstance) return &g_sphereListOps;
  return nullptr;
}

// Makes a flat copy of the whole record into a new allocation. A null source, or a failed
// allocation, yields null.
template <typename T>
T* CopyRecord(const T* source) {
  if (source == nullptr) return nullptr;
  T* copy = _vxeNew<T>();
  if (copy != nullptr) *copy = *source;
  return copy;
}

// A changed bounding volume invalidates its actor's matrices and painter
// caches; the actor's size and bounding radius stay as they were taken.
void MarkOwnerStale(void* owner) {
  // Only actor owners are touched; any other owner kind is left alone.
  if (ObjectTypeOf(owner) == kActorInstance) {
    static_cast<ActorInstance*>(owner)->orientedAngles[0] = 1e30f;
  }
}

// Always copies three floats. A null `from` gives the origin, which is why the create functions
// accept a null centre.
void CopyCentre(float* to, const float* from) {
  for (int i = 0; i < 3; ++i) to[i] = from != nullptr ? from[i] : 0.0f;
}

}  // namespace

// A later registration for the same kind replaces the whole earlier table.
void _vxeRegisterListedVolumeOps(int32_t kind, const ListedVolumeOps& ops) {
  if (kind == kPolyhedronInstance) g_polyhedronOps = ops;
  if (kind == kSphereListInstance) g_sphereListOps = ops;
}

SphereVolume* CreateSphereVolume(float radius) {
  SphereVolume* v = _vxeNew<SphereVolume>();
  if (v == nullptr) return nullptr;
  v->type = kSphereVolume;
  v->radius = radius;
  return v;
}

OffsetSphereVolume* CreateOffsetSphereVolume(const float* centre, float radius) {
  OffsetSphereVolume* v = _vxeNew<OffsetSphereVolume>();
  if (v == nullptr) return nullptr;
  v->type = kOffsetSphereVolume;
  CopyCentre(v->centre, centre);
  v->radius = radius;
  return v;
}

BoundingVolume* CreateBoundingVolume(float extent, float radius) {
  BoundingVolume* v = _vxeNew<BoundingVolume>();
  if (v == nullptr) return nullptr;
  v->type = kBoundingVolume;
  v->extent = extent;
  v->radius = radius;
  return v;
}

OffsetBoundingVolume* CreateOffsetBoundingVolume(const float* centre, float extent, float radius) {
  OffsetBoundingVolume* v = _vxeNew<OffsetBoundingVolume>();
  if (v == nullptr) return nullptr;
  v->type = kOffsetBoundingVolume;
  CopyCentre(v->centre, centre);
  v->extent = extent;
  v->radius = radius;
  return v;
}

// Static kinds return themselves rather than a copy, so a later DeleteVolume on the result leaves
// the shared objects intact.
void* DuplicateVolume(World* world, void* volume) {
  if (volume == nullptr) return &_vxeNullObject;
  const int32_t kind = ObjectTypeOf(volume);
  switch (kind) {
    case kNullObject: return &_vxeNullObject;
    case kOwnVolumeMarker: return &_vxeOwnVolumeMarker;
    case kPolyhedronInstance:
    case kSphereListInstance: {
      const ListedVolumeOps* ops = ListedOps(kind);
      // A listed kind whose duplicate operation is not yet registered gives null, the same result
      // as running out of memory.
      return ops->duplicate != nullptr ? ops->duplicate(world, volume) : nullptr;
    }
    case kSphereVolume: return DuplicateSphereVolume(static_cast<SphereVolume*>(volume));
    case kOffsetSphereVolume:
      return DuplicateOffsetSphereVolume(static_cast<OffsetSphereVolume*>(volume));
    case kBoundingVolume: return DuplicateBoundingVolume(static_cast<BoundingVolume*>(volume));
    case kOffsetBoundingVolume:
      return DuplicateOffsetBoundingVolume(static_cast<OffsetBoundingVolume*>(volume));
    default: return nullptr;
  }
}

// Null and the two statics report success without freeing anything.
int32_t DeleteVolume(World* world, void* volume) {
  if (volume == nullptr) return 0;
  const int32_t kind = ObjectTypeOf(volume);
  switch (kind) {
    case kNullObject:
    case kOwnVolumeMarker: return 0;
    case kPolyhedronInstance:
    case kSphereListInstance: {
      const ListedVolumeOps* ops = ListedOps(kind);
      // An unregistered remove operation counts as a failure, and the instance stays alive.
      return ops->remove != nullptr ? ops->remove(world, volume) : kErrGeneral;
    }
    case kSphereVolume:
    case kOffsetSphereVolume:
    case kBoundingVolume:
    case kOffsetBoundingVolume: _vxeFree(volume); return 0;
    default: return kErrGeneral;
  }
}

// Statics and unknown kinds fall to the default case and measure 0.
float GetVolumeRadius(const void* volume) {
  const int32_t kind = ObjectTypeOf(volume);
  switch (kind) {
    case kPolyhedronInstance:
    case kSphereListInstance: {
      const ListedVolumeOps* ops = ListedOps(kind);
      return ops->radius != nullptr ? ops->radius(volume) : 0.0f;
    }
    case kSphereVolume: return static_cast<const SphereVolume*>(volume)->radius;
    case kOffsetSphereVolume: return static_cast<const OffsetSphereVolume*>(volume)->radius;
    case kBoundingVolume: {
      const auto* v = static_cast<const BoundingVolume*>(volume);
      // The result is half the extent plus the radius. For example, extent 4 and radius 1 give 4 *
      // 0.5 + 1 = 3.
      return v->extent * 0.5f + v->radius;
    }
    case kOffsetBoundingVolume: {
      const auto* v = static_cast<const OffsetBoundingVolume*>(volume);
      return v->radius + v->extent * 0.5f;
    }
    default: return 0.0f;
  }
}

// Kind 39.
SphereVolume* DuplicateSphereVolume(const SphereVolume* volume) {
  // The copy's owner is cleared so that its setters never mark the original's actor stale.
  SphereVolume* copy = CopyRecord(volume);
  if (copy != nullptr) copy->owner = nullptr;
  return copy;
}
int32_t DeleteSphereVolume(SphereVolume* volume) {
  _vxeFree(volume);
  return 0;
}
float GetSphereVolumeRadius(const SphereVolume* volume) { return volume->radius; }
int32_t SetSphereVolumeRadius(SphereVolume* volume, float radius) {
  volume->radius = radius;
  // The owner is marked only after the new radius is stored, so whatever rebuilds the actor's
  // cached state sees the new value.
  MarkOwnerStale(volume->owner);
  return 0;
}

// Kind 40.
OffsetSphereVolume* DuplicateOffsetSphereVolume(const OffsetSphereVolume* volume) {
  // Offset kinds carry no owner, so the raw copy needs no fix-up.
  return CopyRecord(volume);
}
int32_t DeleteOffsetSphereVolume(OffsetSphereVolume* volume) {
  _vxeFree(volume);
  return 0;
}
int32_t GetOffsetSphereVolumeCenter(const OffsetSphereVolume* volume, float* centre) {
  // A null output pointer is ignored, and the call still returns 0.
  if (centre != nullptr) CopyCentre(centre, volume->centre);
  return 0;
}
int32_t SetOffsetSphereVolumeCenter(OffsetSphereVolume* volume, const float* centre) {
  // A null centre leaves the stored centre unchanged; this differs from the create functions,
  // where null means the origin.
  if (centre != nullptr) CopyCentre(volume->centre, centre);
  return 0;
}
float GetOffsetSphereVolumeRadius(const OffsetSphereVolume* volume) { return volume->radius; }
int32_t SetOffsetSphereVolumeRadius(OffsetSphereVolume* volume, float radius) {
  volume->radius = radius;
  return 0;
}

// Kind 41.
BoundingVolume* DuplicateBoundingVolume(const BoundingVolume* volume) {
  BoundingVolume* copy = CopyRecord(volume);
  if (copy != nullptr) copy->owner = nullptr;
  return copy;
}
int32_t DeleteBoundingVolume(BoundingVolume* volume) {
  _vxeFree(volume);
  return 0;
}
float GetBoundingVolumeExtent(const BoundingVolume* volume) { return volume->extent; }
int32_t SetBoundingVolumeExtent(BoundingVolume* volume, float extent) {
  volume->extent = extent;
  // Both the extent and the radius feed GetVolumeRadius, so either change marks the owner stale.
  MarkOwnerStale(volume->owner);
  return 0;
}
float GetBoundingVolumeRadius(const BoundingVolume* volume) { return volume->radius; }
int32_t SetBoundingVolumeRadius(BoundingVolume* volume, float radius) {
  volume->radius = radius;
  MarkOwnerStale(volume->owner);
  return 0;
}

// Kind 42.
OffsetBoundingVolume* DuplicateOffsetBoundingVolume(const OffsetBoundingVolume* volume) {
  return CopyRecord(volume);
}
int32_t DeleteOffsetBoundingVolume(OffsetBoundingVolume* volume) {
  _vxeFree(volume);
  return 0;
}
int32_t GetOffsetBoundingVolumeCenter(const OffsetBoundingVolume* volume, float* centre) {
  if (centre != nullptr) CopyCentre(centre, volume->centre);
  return 0;
}
int32_t SetOffsetBoundingVolumeCenter(OffsetBoundingVolume* volume, const float* centre) {
  if (centre != nullptr) CopyCentre(volume->centre, centre);
  return 0;
}
float GetOffsetBoundingVolumeExtent(const OffsetBoundingVolume* volume) { return volume->extent; }
int32_t SetOffsetBoundingVolumeExtent(OffsetBoundingVolume* volume, float extent) {
  // Nothing is marked here, because offset bounding records have no owner to refresh.
  volume->extent = extent;
  return 0;
}
float GetOffsetBoundingVolumeRadius(const OffsetBoundingVolume* volume) { return volume->radius; }
int32_t SetOffsetBoundingVolumeRadius(OffsetBoundingVolume* volume, float radius) {
  volume->radius = radius;
  return 0;
}

}  // namespace vxe
