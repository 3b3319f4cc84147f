#include "engine/scene/sphere_list.h"

#include "engine/core/dictionary.h"
#include "engine/core/memory.h"
#include "engine/core/types.h"
#include "engine/scene/actor.h"
#include "engine/scene/orientation.h"
#include "engine/scene/sprite_common.h"
#include "engine/scene/volume.h"

namespace vxe {
namespace {

void RegisterSphereListKinds();

SphereListInstance* NewInstance(World* world, SphereListDefinition* definition, float scale) {
  auto* instance = _vxeNew<SphereListInstance>();
  if (instance == nullptr) return nullptr;
  instance->header.type = kSphereListInstance;
  instance->scaleFactor = scale;
  instance->definition = definition;
  if (AddItemToList(world, instance) != 0) {
    _vxeFree(instance);
    return nullptr;
  }
  return instance;
}

void FreeInstance(World* world, SphereListInstance* instance) {
  _vxeUntagObject(world, &instance->header);
  RemoveItemFromList(world, instance);
  _vxeFree(instance->header.tag);
  _vxeFree(instance);
}

bool InRange(const SphereListInstance* instance, int32_t i) {
  return instance != nullptr && instance->definition != nullptr && i >= 0 &&
         static_cast<uint32_t>(i) < instance->definition->sphereCount;
}

}  // namespace

SphereListDefinition* DefineSphereList(World* world, const char* tag, float boundingRadius,
                                       uint32_t sphereCount, const Vector3* centres,
                                       const float* radii, float scaleFactor) {
  RegisterSphereListKinds();
  if (world == nullptr) return nullptr;
  bool found = false;
  void* existing = _vxeFindTagged(world, tag, &found);
  if (found) {
    return ObjectTypeOf(existing) == kSphereListDefinition
               ? static_cast<SphereListDefinition*>(existing)
               : nullptr;
  }
  if (sphereCount > INT32_MAX) return nullptr;
  if (sphereCount > 0 && (centres == nullptr || radii == nullptr)) return nullptr;

  auto* definition = _vxeNew<SphereListDefinition>();
  if (definition == nullptr) return nullptr;
  definition->header.type = kSphereListDefinition;
  definition->header.count = 1;
  definition->boundingRadius = boundingRadius;
  definition->sphereCount = sphereCount;
  bool listed = false;
  bool entered = false;
  auto undo = [&]() -> SphereListDefinition* {
    if (definition->defaultInstance != nullptr) FreeInstance(world, definition->defaultInstance);
    _vxeFree(definition->centres);
    _vxeFree(definition->radii);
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
  definition->centres = static_cast<Vector3*>(_vxeCopyArray(centres, sphereCount, sizeof(Vector3)));
  if (definition->centres == nullptr) return undo();
  definition->radii = static_cast<float*>(_vxeCopyArray(radii, sphereCount, sizeof(float)));
  if (definition->radii == nullptr) return undo();
  definition->defaultInstance = NewInstance(world, definition, scaleFactor);
  if (definition->defaultInstance == nullptr) return undo();
  return definition;
}

int32_t DeleteSphereListDefinition(World* world, SphereListDefinition* definition) {
  if (world == nullptr || ObjectTypeOf(definition) != kSphereListDefinition) return kErrGeneral;
  if (definition->header.count != 1) return kErrGeneral;
  if (definition->defaultInstance != nullptr) FreeInstance(world, definition->defaultInstance);
  _vxeFree(definition->centres);
  _vxeFree(definition->radii);
  _vxeUntagObject(world, &definition->header);
  const int32_t result = RemoveItemFromList(world, definition);
  _vxeFree(definition->header.tag);
  _vxeFree(definition);
  return result;
}

SphereListInstance* CreateSphereList(World* world, SphereListDefinition* definition) {
  RegisterSphereListKinds();
  if (world == nullptr || ObjectTypeOf(definition) != kSphereListDefinition ||
      definition->defaultInstance == nullptr) {
    return nullptr;
  }
  SphereListInstance* instance =
      NewInstance(world, definition, definition->defaultInstance->scaleFactor);
  if (instance != nullptr) ++definition->header.count;
  return instance;
}

SphereListInstance* DuplicateSphereList(World* world, SphereListInstance* instance) {
  RegisterSphereListKinds();
  if (world == nullptr || ObjectTypeOf(instance) != kSphereListInstance ||
      instance->definition == nullptr) {
    return nullptr;
  }
  SphereListInstance* copy = NewInstance(world, instance->definition, instance->scaleFactor);
  if (copy != nullptr) ++instance->definition->header.count;
  return copy;
}

int32_t DeleteSphereList(World* world, SphereListInstance* instance) {
  if (world == nullptr || ObjectTypeOf(instance) != kSphereListInstance) return kErrGeneral;
  SphereListDefinition* definition = instance->definition;
  // A default instance goes with its definition.
  if (definition != nullptr && definition->defaultInstance == instance) return kErrInstanceInUse;
  if (definition != nullptr) --definition->header.count;
  _vxeUntagObject(world, &instance->header);
  const int32_t result = RemoveItemFromList(world, instance);
  _vxeFree(instance->header.tag);
  _vxeFree(instance);
  return result;
}

int32_t GetSphereListWorldCenter(SphereListInstance* instance, int32_t i, float* centre) {
  if (!InRange(instance, i) || instance->owner == nullptr || centre == nullptr) return kErrGeneral;
  ActorInstance* owner = instance->owner;
  if (_vxeComputeOrientation(owner, owner->size, &owner->location) != 1) return kErrGeneral;
  const Vector3& c = instance->definition->centres[i];
  const float* m = owner->rotation;
  const float s = instance->scaleFactor * owner->size;
  centre[0] = owner->location.x + s * (c.x * m[0] + c.y * m[3] + c.z * m[6]);
  centre[1] = owner->location.y + s * (c.x * m[1] + c.y * m[4] + c.z * m[7]);
  centre[2] = owner->location.z + s * (c.x * m[2] + c.y * m[5] + c.z * m[8]);
  return 1;
}

int32_t GetSphereListWorldRadius(SphereListInstance* instance, int32_t i, float* radius) {
  if (!InRange(instance, i) || instance->owner == nullptr || radius == nullptr) return kErrGeneral;
  *radius = instance->definition->radii[i] * instance->scaleFactor * instance->owner->size;
  return 0;
}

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

SphereListDefinition* GetSphereListDefinition(SphereListInstance* instance) {
  return instance->definition;
}
float GetSphereListBoundingRadius(SphereListDefinition* definition) {
  return definition->boundingRadius;
}
int32_t SetSphereListBoundingRadius(SphereListDefinition* definition, float radius) {
  definition->boundingRadius = radius;
  return 0;
}
uint32_t GetSphereListSphereCount(SphereListDefinition* definition) {
  return definition->sphereCount;
}
int32_t GetSphereListCenters(SphereListDefinition* definition, float* buffer) {
  for (uint32_t i = 0; i < definition->sphereCount; ++i) {
    buffer[3 * i] = definition->centres[i].x;
    buffer[3 * i + 1] = definition->centres[i].y;
    buffer[3 * i + 2] = definition->centres[i].z;
  }
  return 0;
}
int32_t GetSphereListRadii(SphereListDefinition* definition, float* buffer) {
  for (uint32_t i = 0; i < definition->sphereCount; ++i) buffer[i] = definition->radii[i];
  return 0;
}
float GetSphereListScaleFactor(SphereListInstance* instance) { return instance->scaleFactor; }
int32_t SetSphereListScaleFactor(SphereListInstance* instance, float scaleFactor) {
  instance->scaleFactor = scaleFactor;
  return 0;
}
int32_t IncrementSphereListDefinitionUseCount(SphereListDefinition* definition) {
  ++definition->header.count;
  return 0;
}
int32_t DecrementSphereListDefinitionUseCount(SphereListDefinition* definition) {
  --definition->header.count;
  return 0;
}
int32_t GetSphereListDefinitionTagLength(SphereListDefinition* definition) {
  return _vxeHeadTagLength(&definition->header);
}
int32_t GetSphereListDefinitionTag(SphereListDefinition* definition, char* buffer) {
  return _vxeCopyHeadTag(&definition->header, buffer);
}
int32_t GetSphereListTagLength(SphereListInstance* instance) {
  return _vxeHeadTagLength(&instance->header);
}
int32_t GetSphereListTag(SphereListInstance* instance, char* buffer) {
  return _vxeCopyHeadTag(&instance->header, buffer);
}
int32_t SetSphereListTag(World* world, SphereListInstance* instance, const char* tag) {
  if (instance == nullptr) return kErrGeneral;
  return _vxeReplaceVolumeTag(world, &instance->header, tag);
}

namespace {

// Registered whenever sphere lists are made: every instance comes from one
// of the functions that register, and a volume table reset elsewhere never
// leaves live instances without their operations.
void RegisterSphereListKinds() {
  ObjectKindOps definitionOps{};
  definitionOps.deleteObject = [](World* world, void* object) {
    return DeleteSphereListDefinition(world, static_cast<SphereListDefinition*>(object));
  };
  definitionOps.defaultInstance = [](void* object) -> void* {
    return static_cast<SphereListDefinition*>(object)->defaultInstance;
  };
  SetObjectKindOps(kSphereListDefinition, definitionOps);
  ObjectKindOps instanceOps{};
  instanceOps.deleteObject = [](World* world, void* object) {
    return DeleteSphereList(world, static_cast<SphereListInstance*>(object));
  };
  SetObjectKindOps(kSphereListInstance, instanceOps);
  ListedVolumeOps volumeOps{};
  volumeOps.duplicate = [](World* world, void* instance) -> void* {
    return DuplicateSphereList(world, static_cast<SphereListInstance*>(instance));
  };
  volumeOps.remove = [](World* world, void* instance) {
    return DeleteSphereList(world, static_cast<SphereListInstance*>(instance));
  };
  volumeOps.radius = [](const void* instance) {
    const auto* s = static_cast<const SphereListInstance*>(instance);
    return s->definition != nullptr ? s->definition->boundingRadius * s->scaleFactor : 0.0f;
  };
  _vxeRegisterListedVolumeOps(kSphereListInstance, volumeOps);
}

}  // namespace
}  // namespace vxe
