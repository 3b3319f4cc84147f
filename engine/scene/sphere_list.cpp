/*
 * Builds and queries sphere-list collision shapes. A definition owns copied arrays of sphere
 * centres and radii plus a default instance. Instances add a scale factor and an owning actor.
 * DefineSphereList copies its inputs and, when any step fails, unwinds everything done so far
 * through one undo lambda. Create, duplicate and delete pass through to shared shape helpers. The
 * world-space getters combine a stored centre or radius with the instance's scale factor and the
 * owner's size, rotation and location.
 */
#include "engine/scene/sphere_list.h"

#include "engine/core/engine_state.h"
#include "engine/core/memory.h"
#include "engine/core/types.h"
#include "engine/scene/actor.h"
#include "engine/scene/orientation.h"
#include "engine/scene/sprite_common.h"
#include "engine/scene/volume.h"

namespace vxe {
namespace {

// True only when the instance and its definition exist and i indexes a stored sphere. The cast to
// unsigned comes after the i >= 0 test, so a negative index cannot wrap into range.
bool InRange(const SphereListInstance* instance, int32_t i) {
  return instance != nullptr && instance->definition != nullptr && i >= 0 &&
         static_cast<uint32_t>(i) < instance->definition->sphereCount;
}

}  // namespace

SphereListDefinition* DefineSphereList(World* world, const char* tag, float boundingRadius,
                                       uint32_t sphereCount, const Vector3* centres,
                                       const float* radii, float scaleFactor) {
  if (world == nullptr) return nullptr;
  SphereListDefinition* existing = nullptr;
  // When the tag is already taken, whatever _vxeTagTaken left in existing is returned, and none of
  // the other arguments are looked at.
  if (_vxeTagTaken(world, tag, kSphereListDefinition, &existing)) return existing;
  // Counts above INT32_MAX are refused so that every sphere stays reachable through the int32_t
  // index the getters take.
  if (sphereCount > INT32_MAX) return nullptr;
  // An empty list may come with null arrays; a non-empty one needs both.
  if (sphereCount > 0 && (centres == nullptr || radii == nullptr)) return nullptr;

  auto* definition = _vxeNewRecord<SphereListDefinition>(kSphereListDefinition, 1);
  if (definition == nullptr) return nullptr;
  definition->boundingRadius = boundingRadius;
  definition->sphereCount = sphereCount;
  bool listed = false;
  bool entered = false;
  // One exit path for every failure after allocation. listed and entered record how far
  // _vxeListDefinition got, and they are handed to _vxeUnlistDefinition.
  auto undo = [&]() -> SphereListDefinition* {
    if (definition->defaultInstance != nullptr) {
      _vxeDeleteListedRecord(world, definition->defaultInstance);
    }
    _vxeFree(definition->centres);
    _vxeFree(definition->radii);
    _vxeUnlistDefinition(world, &definition->header, listed, entered);
    _vxeFreeRecord(&definition->header);
    return nullptr;
  };
  // The tag is copied only when one is given. A failed copy leaves the header's tag null and
  // unwinds.
  if (tag != nullptr && (definition->header.tag = _vxeCopyString(tag)) == nullptr) return undo();
  if (!_vxeListDefinition(world, &definition->header, &listed, &entered)) return undo();
  definition->centres = static_cast<Vector3*>(_vxeCopyArray(centres, sphereCount, sizeof(Vector3)));
  if (definition->centres == nullptr) return undo();
  definition->radii = static_cast<float*>(_vxeCopyArray(radii, sphereCount, sizeof(float)));
  if (definition->radii == nullptr) return undo();
  // The default instance is made last, once the arrays it refers to exist, and carries the
  // caller's scale factor.
  definition->defaultInstance =
      _vxeNewShapeInstance(world, definition, scaleFactor, kSphereListInstance);
  if (definition->defaultInstance == nullptr) return undo();
  return definition;
}

int32_t DeleteSphereListDefinition(World* world, SphereListDefinition* definition) {
  // The shared helper decides whether the delete goes ahead. The lambda only frees the two arrays
  // this definition owns.
  return _vxeDeleteShapeDefinition(world, definition, kSphereListDefinition,
                                   [](SphereListDefinition* d) {
                                     _vxeFree(d->centres);
                                     _vxeFree(d->radii);
                                   });
}

SphereListInstance* CreateSphereList(World* world, SphereListDefinition* definition) {
  return _vxeCreateShape(world, definition, kSphereListDefinition, kSphereListInstance);
}

SphereListInstance* DuplicateSphereList(World* world, SphereListInstance* instance) {
  return _vxeDuplicateShape(world, instance, kSphereListInstance);
}

int32_t DeleteSphereList(World* world, SphereListInstance* instance) {
  return _vxeDeleteShape(world, instance, kSphereListInstance);
}

// Worked example: centre (1,0,0), scale factor 2, owner size 3, identity rotation and location
// (10,0,0) give s = 6 and a world centre of (16,0,0). The centre is used as a row vector times the
// 3x3 matrix stored row by row. Success here is 1, not 0.
int32_t GetSphereListWorldCenter(SphereListInstance* instance, int32_t i, float* centre) {
  // This is the only getter that checks VXE_NOT_STARTED.
  if (VXE_NOT_STARTED()) return kErrGeneral;
  if (!InRange(instance, i) || instance->owner == nullptr || centre == nullptr) return kErrGeneral;
  ActorInstance* owner = instance->owner;
  // The owner's orientation is rebuilt from its size and location before its rotation is read. Any
  // result other than 1 is reported as kErrGeneral.
  if (_vxeComputeOrientation(owner, owner->size, &owner->location) != 1) return kErrGeneral;
  const Vector3& c = instance->definition->centres[i];
  const float* m = owner->rotation;
  const float s = instance->scaleFactor * owner->size;
  centre[0] = owner->location.x + s * (c.x * m[0] + c.y * m[3] + c.z * m[6]);
  centre[1] = owner->location.y + s * (c.x * m[1] + c.y * m[4] + c.z * m[7]);
  centre[2] = owner->location.z + s * (c.x * m[2] + c.y * m[5] + c.z * m[8]);
  return 1;
}

// Worked example: stored radius 0.5 with scale factor 2 and owner size 3 gives 3.0.
int32_t GetSphereListWorldRadius(SphereListInstance* instance, int32_t i, float* radius) {
  if (!InRange(instance, i) || instance->owner == nullptr || radius == nullptr) return kErrGeneral;
  *radius = instance->definition->radii[i] * instance->scaleFactor * instance->owner->size;
  return 0;
}

// Reads the stored, unscaled centre, so no owner is needed.
int32_t GetSphereListSphereCenter(SphereListInstance* instance, int32_t i, float* centre) {
  if (!InRange(instance, i) || centre == nullptr) return kErrGeneral;
  const Vector3& c = instance->definition->centres[i];
  centre[0] = c.x;
  centre[1] = c.y;
  centre[2] = c.z;
  return 0;
}

int32_t GetSphereListSphereRadius(SphereListInstance* instance, int32_t i, float* radius) {
  if (!InRange(instance, i) || radius == nullptr) return kErrGeneral;
  *radius = instance->definition->radii[i];
  return 0;
}

uint32_t GetSphereListSphereCount(SphereListDefinition* definition) {
  return definition->sphereCount;
}
// _vxeCopyPoints writes three floats per centre, so the buffer must hold 3 x sphereCount floats.
int32_t GetSphereListCenters(SphereListDefinition* definition, float* buffer) {
  _vxeCopyPoints(definition->centres, definition->sphereCount, buffer);
  return 0;
}
int32_t GetSphereListRadii(SphereListDefinition* definition, float* buffer) {
  // The buffer must hold sphereCount floats.
  for (uint32_t i = 0; i < definition->sphereCount; ++i) buffer[i] = definition->radii[i];
  return 0;
}

// Expands the shared-shape accessors for these two record types.
VXE_DEFINE_SHAPE_ACCESSORS(SphereList, SphereListDefinition, SphereListInstance)

// Registered by the engine's start (engine.cpp).
void _vxeRegisterSphereListKinds() {
  // Hands the delete and duplicate functions to the kind table for both the definition kind and
  // the instance kind.
  _vxeRegisterShapeKinds<SphereListDefinition, DeleteSphereListDefinition, DeleteSphereList,
                         DuplicateSphereList>(kSphereListDefinition, kSphereListInstance);
}

}  // namespace vxe
