/*
 * Creates, deletes and queries lights: definitions that hold intensity levels, light instances
 * that step through those levels, and point lights placed in the world. DefineLight makes a
 * definition together with its default instance. CreateLight and DuplicateLight clone an instance,
 * give it a fresh change time and count it on the definition; DeleteLight and
 * DeleteLightDefinition refuse while the counts show users. A point light counts itself on its
 * light instance and, through PlacePointLight, enters itself in the light lists of the live
 * regions its radius reaches, keeping those region indices in its own list; each move or resize
 * clears both sides and rebuilds them. _vxeUpdateLightLevel advances a light's level to the world
 * time it is given.
 */
#include "engine/scene/light.h"

#include <cstring>

#include "engine/core/memory.h"
#include "engine/core/world.h"
#include "engine/scene/actor.h"
#include "engine/scene/frame_advance.h"
#include "engine/scene/region.h"
#include "engine/scene/region_query.h"
#include "engine/scene/sprite_common.h"

namespace vxe {
namespace {

// A full light list (a region's or a point light's) grows by a quarter plus
// one. False, with the list unchanged, when the memory cannot be had.
template <typename T, typename Count>
bool GrowList(T** array, Count* capacity) {
  // Worked numbers: a capacity of 3 grows by 3/4 + 1 = 1 to 4, and 8 grows by 3 to 11, so even a
  // capacity of 0 gains a slot.
  return _vxeGrowArray(array, capacity, int64_t{*capacity} / 4 + 1);
}

// Only the two dynamic-info kinds carry point-light lists; a region with any other dynamic object
// is skipped by placing and unlisting alike.
bool HasLightList(const void* dynamic) {
  const int32_t kind = ObjectTypeOf(dynamic);
  return kind == kRegionDynamicInfo || kind == kRegionDynamicInfoActive;
}

// The live region at a region index, or null.
Region* RegionAt(World* world, int32_t index) {
  // The region item list can hold a non-region at an index, for example a deleted slot, so the
  // kind is checked before the cast.
  void* object = GetItemListObject(GetItemList(world, kRegion), index);
  return ObjectTypeOf(object) == kRegion ? static_cast<Region*>(object) : nullptr;
}

// Takes the point light out of every region of its region list.
void UnlistPointLight(World* world, PointLight* p) {
  // Removes only the first matching entry in each region, which is enough because LinkPointLight
  // and IsListedIn never enter a region twice; memmove keeps the order of the remaining lights.
  for (uint32_t i = 0; i < p->regionCount; ++i) {
    Region* region = RegionAt(world, p->regions[i]);
    if (region == nullptr || !HasLightList(region->dynamic)) continue;
    auto* dynamic = static_cast<RegionDynamicInfo*>(region->dynamic);
    for (int32_t k = 0; k < dynamic->pointLightCount; ++k) {
      if (dynamic->pointLights[k] != p) continue;
      std::memmove(&dynamic->pointLights[k], &dynamic->pointLights[k + 1],
                   sizeof(PointLight*) * static_cast<size_t>(dynamic->pointLightCount - k - 1));
      dynamic->pointLightCount -= 1;
      break;
    }
  }
  // The list is emptied even for indices whose region is gone or unlit, so the point light's list
  // never names a region that does not hold it.
  p->regionCount = 0;
}

// A linear search of the point light's own region list; PlacePointLight uses it to avoid entering
// a region twice.
bool IsListedIn(const PointLight* p, int32_t regionIndex) {
  for (uint32_t i = 0; i < p->regionCount; ++i)
    if (p->regions[i] == regionIndex) return true;
  return false;
}

// Enters the point light in the region's light list and the region in the
// point light's list: both or neither, so the two always mirror each other.
int32_t LinkPointLight(PointLight* p, Region* region) {
  auto* dynamic = static_cast<RegionDynamicInfo*>(region->dynamic);
  // Both lists are grown before either one is written, so a failed second growth leaves neither
  // entry added; the first list just keeps its extra capacity.
  if (dynamic->pointLightCount >= dynamic->pointLightCapacity &&
      !GrowList(&dynamic->pointLights, &dynamic->pointLightCapacity))
    return kErrGeneral;
  if (p->regionCount >= p->regionCapacity && !GrowList(&p->regions, &p->regionCapacity))
    return kErrGeneral;
  dynamic->pointLights[dynamic->pointLightCount++] = p;
  // The region is stored by its list index, not by pointer, so RegionAt can later detect a region
  // that has been deleted.
  p->regions[p->regionCount++] = region->header.listIndex;
  return 0;
}

// Re-enters the point light in the regions it reaches from its position and
// radius: the region holding it and the proximal regions within the radius.
int32_t PlacePointLight(World* world, PointLight* p) {
  // Clearing first means a repeated placement rebuilds both sides from nothing instead of adding
  // duplicates.
  UnlistPointLight(world, p);
  const float point[3] = {p->x, p->y, p->z};
  Region* home = FindRegion(world, point);
  // A position outside every region is not an error: the light is simply listed nowhere.
  if (home == nullptr) return 0;
  // An unlit home region is skipped, but its proximal regions are still scanned below.
  if (HasLightList(home->dynamic) && LinkPointLight(p, home) != 0) return kErrGeneral;
  if (ObjectTypeOf(home->collision) != kCollisionInfo) return 0;
  const auto* collision = static_cast<const CollisionInfo*>(home->collision);
  for (int32_t i = 0; i < collision->proximalRegionCount; ++i) {
    const ProximalRegionEntry& entry = collision->proximalRegions[i];
    // The scan stops at the first entry farther than the radius, so the proximal list has to be in
    // ascending distance: with radius 10 and distances 2, 7, 12, 5, the region at 5 is never
    // reached.
    if (entry.distance > p->radius) break;
    if (entry.inUse == 0) continue;
    Region* region = RegionAt(world, entry.region);
    // A region named twice (or the home region named again) is lit once.
    if (region == nullptr || !HasLightList(region->dynamic) ||
        IsListedIn(p, region->header.listIndex))
      continue;
    if (LinkPointLight(p, region) != 0) return kErrGeneral;
  }
  return 0;
}

LightInstance* CopyLight(World* world, const LightInstance* source) {
  // The guard frees the clone on each early return; release hands it over only after it is listed
  // and counted.
  FreeGuard<LightInstance> made(_vxeCloneRecord(source));
  LightInstance* light = made.get();
  if (light == nullptr) return nullptr;
  // The clone keeps the source's level, frame time and catch-up, but its first level step falls
  // one frame time after the current world time.
  light->nextChange = GetWorldTime(world) + light->frameTime;
  if (AddItemToList(world, light) != 0) return nullptr;
  // The definition is counted only once listing has succeeded, so a failed copy leaves the
  // definition's count unchanged.
  light->definition->header.count += 1;
  return made.release();
}

PointLight* MakePointLight(World* world, LightInstance* light, const float* position,
                           float radius) {
  auto* p = _vxeNew<PointLight>();
  if (p == nullptr) return nullptr;
  // Not a guard on the region list: placing the light may move it.
  auto undo = [p]() -> PointLight* {
    _vxeFree(p->regions);
    _vxeFree(p);
    return nullptr;
  };
  p->header.type = kPointLight;
  p->light = light;
  p->x = position[0];
  p->y = position[1];
  p->z = position[2];
  p->radius = radius;
  // Room for three regions up front; LinkPointLight grows the list when the light reaches more.
  p->regionCapacity = 3;
  p->regions = _vxeNewArray<int32_t>(p->regionCapacity);
  // -1 marks a point light no actor carries; DeletePointLight reads it before touching any actor.
  p->owningActor = -1;
  if (p->regions == nullptr || AddItemToList(world, p) != 0) return undo();
  // The light is counted before placement; on a failed placement each step is undone in reverse
  // order: region lists, item list, count, memory.
  light->header.count += 1;
  if (PlacePointLight(world, p) != 0) {
    UnlistPointLight(world, p);
    RemoveItemFromList(world, p);
    light->header.count -= 1;
    return undo();
  }
  return p;
}

}  // namespace

// Registered by the engine's start (engine.cpp).
void _vxeRegisterLightKinds() {
  // Light definitions and instances share the generic definition-kind registration; point lights
  // get their own delete operation below.
  _vxeRegisterDefinitionKinds<LightDefinition, DeleteLightDefinition, DeleteLight>(kLightDefinition,
                                                                                   kLightInstance);
  ObjectKindOps pointOps{};
  // Deleting a point light through its kind goes through DeletePointLight, so the region lists and
  // the light's count are unwound there too.
  pointOps.deleteObject = [](World* world, void* object) {
    return DeletePointLight(world, static_cast<PointLight*>(object));
  };
  SetObjectKindOps(kPointLight, pointOps);
}

LightDefinition* DefineLight(World* world, const char* tag, uint32_t levelCount,
                             const float* levels, uint32_t initialLevel, uint32_t frameTime,
                             int32_t catchUp) {
  if (world == nullptr) return nullptr;
  LightDefinition* existing = nullptr;
  // A taken tag ends the call with whatever _vxeTagTaken left in existing, and no argument is
  // checked.
  if (_vxeTagTaken(world, tag, kLightDefinition, &existing)) return existing;
  if (levelCount == 0 || levels == nullptr) return nullptr;
  // The initial level is only checked against two or more levels; with one level any index is
  // accepted, since reads of a one-level light ignore currentLevel.
  if (levelCount >= 2 && initialLevel >= levelCount) return nullptr;

  // The definition starts at a count of 1, the share of the default instance made below.
  auto* definition = _vxeNewRecord<LightDefinition>(kLightDefinition, 1);
  if (definition == nullptr) return nullptr;
  definition->levelCount = levelCount;
  // These flags record how far listing got, so undo removes exactly what was entered.
  bool listed = false;
  bool entered = false;
  auto undo = [&]() -> LightDefinition* {
    _vxeUnlistDefinition(world, &definition->header, listed, entered);
    // With a single level the union holds a float rather than a pointer, so it must not be freed.
    if (levelCount != 1) _vxeFree(definition->levels.array);
    _vxeFreeRecord(&definition->header);
    return nullptr;
  };
  if (levelCount == 1) {
    definition->levels.inlineLevel = levels[0];
  } else {
    definition->levels.array = _vxeNewArray<float>(levelCount);
    if (definition->levels.array == nullptr) return undo();
    std::memcpy(definition->levels.array, levels, levelCount * sizeof(float));
  }
  // A null tag is allowed and leaves the definition untagged.
  if (tag != nullptr && (definition->header.tag = _vxeCopyString(tag)) == nullptr) return undo();
  if (!_vxeListDefinition(world, &definition->header, &listed, &entered)) return undo();

  auto* light = _vxeNewRecord<LightInstance>(kLightInstance, 1);
  if (light != nullptr) {
    light->currentLevel = initialLevel;
    light->frameTime = frameTime;
    light->catchUp = catchUp;
    light->definition = definition;
    // The unlisted default instance is freed directly, and undo then removes the definition.
    if (AddItemToList(world, light) != 0) {
      _vxeFree(light);
      light = nullptr;
    }
  }
  if (light == nullptr) return undo();
  definition->defaultInstance = light;
  return definition;
}

int32_t DeleteLightDefinition(World* world, LightDefinition* definition) {
  LightInstance* light = definition->defaultInstance;
  // Refused unless the definition counts only its default instance and the default instance still
  // holds just its starting count of 1, that is, no point light uses it.
  if (definition->header.count != 1 || (light != nullptr && light->header.count != 1))
    return kErrGeneral;
  // The default instance goes first, since it points at the definition.
  if (light != nullptr) _vxeDeleteListedRecord(world, light);
  return _vxeDeleteListedRecord(world, definition, [](LightDefinition* d) {
    if (d->levelCount != 1) _vxeFree(d->levels.array);
  });
}

LightInstance* CreateLight(World* world, LightDefinition* definition) {
  if (world == nullptr || definition == nullptr || definition->defaultInstance == nullptr)
    return nullptr;
  // A new instance starts from the default instance's current level and settings.
  return CopyLight(world, definition->defaultInstance);
}

LightInstance* DuplicateLight(World* world, LightInstance* light) {
  if (world == nullptr || light == nullptr || light->definition == nullptr) return nullptr;
  // A duplicate copies this instance's current level, not the default's.
  return CopyLight(world, light);
}

int32_t DeleteLight(World* world, LightInstance* light) {
  // A default instance goes only with its definition, whatever its count says.
  if (light->header.count != 0 || light->definition->defaultInstance == light) return kErrGeneral;
  // Undoes the count that CopyLight added on creation.
  light->definition->header.count -= 1;
  return _vxeDeleteListedRecord(world, light);
}

PointLight* CreatePointLight(World* world, LightInstance* light, const float* position,
                             float radius) {
  if (world == nullptr || light == nullptr || position == nullptr) return nullptr;
  // The radius is not checked; a negative radius makes the proximal scan stop at once, leaving
  // only the home region.
  return MakePointLight(world, light, position, radius);
}

PointLight* DuplicatePointLight(World* world, PointLight* pointLight, const float* position) {
  if (world == nullptr || pointLight == nullptr || position == nullptr) return nullptr;
  // The copy shares the source's light instance and radius, is counted on that instance again, and
  // is carried by no actor.
  return MakePointLight(world, pointLight->light, position, pointLight->radius);
}

int32_t DeletePointLight(World* world, PointLight* p) {
  // The carrying actor's back-pointer is cleared only when it still names this point light, so an
  // actor that has moved on to another light is left alone.
  if (p->owningActor >= 0) {
    void* object = GetItemListObject(GetItemList(world, kActorInstance), p->owningActor);
    if (ObjectTypeOf(object) == kActorInstance) {
      auto* actor = static_cast<ActorInstance*>(object);
      if (actor->pointLight == p) actor->pointLight = nullptr;
    }
  }
  UnlistPointLight(world, p);
  if (p->light != nullptr) p->light->header.count -= 1;
  return _vxeDeleteListedRecord(world, p, [](PointLight* q) { _vxeFree(q->regions); });
}

int32_t SetPointLightPosition(World* world, PointLight* p, const float* position) {
  p->x = position[0];
  p->y = position[1];
  p->z = position[2];
  // The return value of PlacePointLight is the result; on a failure the lists hold the regions
  // entered so far.
  return PlacePointLight(world, p);
}

int32_t SetPointLightRadius(World* world, PointLight* p, float radius) {
  p->radius = radius;
  return PlacePointLight(world, p);
}

float _vxeUpdateLightLevel(LightInstance* light, uint32_t now) {
  const LightDefinition* definition = light->definition;
  const uint32_t n = definition->levelCount;
  // levelCount is at least 1, so this branch covers a one-level light, whose level lives inline.
  if (n < 2) return definition->levels.inlineLevel;
  if (light->frameTime == 0) {
    // No frame time to count missed steps with: one step per read once the
    // change time has passed.
    if (light->nextChange < now) {
      // Wraps round: with 3 levels, level 2 steps to 0.
      light->currentLevel = light->currentLevel + 1 >= n ? 0 : light->currentLevel + 1;
      // Stamping now means the next step needs a strictly later read time, so reads in the same
      // millisecond step only once.
      light->nextChange = now;
    }
  } else {
    int32_t level = static_cast<int32_t>(light->currentLevel);
    // _vxeAdvanceFrame works on signed values, so the level and counts pass through int32_t and
    // back.
    _vxeAdvanceFrame(static_cast<int32_t>(n), &level, static_cast<int32_t>(light->frameTime),
                     &light->nextChange, light->catchUp, now);
    light->currentLevel = static_cast<uint32_t>(level);
  }
  return definition->levels.array[light->currentLevel];
}

int32_t IsLightDefinition(const void* object) {
  // The sense is inverted as in the other type tests: 0 means a match.
  return ObjectTypeOf(object) == kLightDefinition ? 0 : kErrGeneral;
}
int32_t IsLight(const void* object) {
  return ObjectTypeOf(object) == kLightInstance ? 0 : kErrGeneral;
}
int32_t IsPointLight(const void* object) {
  return ObjectTypeOf(object) == kPointLight ? 0 : kErrGeneral;
}

int32_t GetLightDefinitionUseCount(const LightDefinition* definition) {
  return definition->header.count;
}
int32_t IncrementLightDefinitionUseCount(LightDefinition* definition) {
  definition->header.count += 1;
  return 0;
}
int32_t DecrementLightDefinitionUseCount(LightDefinition* definition) {
  definition->header.count -= 1;
  return 0;
}
int32_t GetLightDefinitionTagLength(const LightDefinition* definition) {
  return GetObjectTagLength(definition);
}
int32_t GetLightDefinitionTag(const LightDefinition* definition, char* buffer) {
  return GetObjectTag(definition, buffer);
}
int32_t IsLightDefinitionInDictionary(const LightDefinition* definition) {
  return (definition->header.flags & kObjectInDictionary) != 0 ? 1 : 0;
}
LightInstance* GetLightDefinitionDefaultInstance(const LightDefinition* definition) {
  return definition->defaultInstance;
}
uint32_t GetLightLevelCount(const LightDefinition* definition) { return definition->levelCount; }

// out must have room for levelCount floats; one level is copied from the inline slot.
int32_t GetLightLevels(const LightDefinition* definition, float* out) {
  if (definition->levelCount == 1) {
    out[0] = definition->levels.inlineLevel;
  } else {
    std::memcpy(out, definition->levels.array, sizeof(float) * definition->levelCount);
  }
  return 0;
}

// in must supply levelCount floats; the level count itself cannot change here.
int32_t SetLightLevels(LightDefinition* definition, const float* in) {
  if (definition->levelCount == 1) {
    definition->levels.inlineLevel = in[0];
  } else {
    std::memcpy(definition->levels.array, in, sizeof(float) * definition->levelCount);
  }
  return 0;
}

int32_t GetLightUseCount(const LightInstance* light) { return light->header.count; }
int32_t IncrementLightUseCount(LightInstance* light) {
  light->header.count += 1;
  return 0;
}
int32_t DecrementLightUseCount(LightInstance* light) {
  light->header.count -= 1;
  return 0;
}
uint32_t GetLightLevel(const LightInstance* light) { return light->currentLevel; }
int32_t SetLightLevel(LightInstance* light, uint32_t level) {
  // Any level from 0 to levelCount - 1 is accepted; a one-level definition takes only 0.
  if (level >= light->definition->levelCount) return kErrGeneral;
  light->currentLevel = level;
  return 0;
}

// Reads the current level without advancing it, unlike _vxeUpdateLightLevel.
float GetLightIntensity(const LightInstance* light) {
  const LightDefinition* definition = light->definition;
  if (definition->levelCount == 1) return definition->levels.inlineLevel;
  return definition->levels.array[light->currentLevel];
}

uint32_t GetLightFrameTime(const LightInstance* light) { return light->frameTime; }
int32_t GetLightCatchUp(const LightInstance* light) { return light->catchUp; }
int32_t SetLightCatchUp(LightInstance* light, int32_t catchUp) {
  light->catchUp = catchUp;
  return 0;
}
int32_t IsLightInDictionary(const LightInstance* light) {
  return (light->header.flags & kObjectInDictionary) != 0 ? 1 : 0;
}
int32_t GetLightTagLength(const LightInstance* light) { return GetObjectTagLength(light); }
int32_t GetLightTag(const LightInstance* light, char* buffer) {
  return GetObjectTag(light, buffer);
}
int32_t SetLightTag(World* world, LightInstance* light, const char* tag) {
  return SetObjectTag(world, light, tag);
}
LightDefinition* GetLightDefinition(const LightInstance* light) { return light->definition; }

LightInstance* GetPointLightLight(const PointLight* p) { return p->light; }

int32_t SetPointLightLight(PointLight* p, LightInstance* light) {
  // A point light always has a light: its intensity is read every frame.
  if (light == nullptr) return kErrGeneral;
  // Decrementing before incrementing leaves the count unchanged when the same light is set again.
  if (p->light != nullptr) p->light->header.count -= 1;
  light->header.count += 1;
  p->light = light;
  return 0;
}

// Goes through the point light's light instance, which SetPointLightLight keeps non-null once it
// has been set.
LightDefinition* GetPointLightDefinition(const PointLight* p) { return p->light->definition; }
float GetPointLightIntensity(const PointLight* p) { return GetLightIntensity(p->light); }
int32_t GetPointLightPosition(const PointLight* p, float* out) {
  out[0] = p->x;
  out[1] = p->y;
  out[2] = p->z;
  return 0;
}
float GetPointLightRadius(const PointLight* p) { return p->radius; }
int32_t IsPointLightInDictionary(const PointLight* p) {
  return (p->header.flags & kObjectInDictionary) != 0 ? 1 : 0;
}
int32_t GetPointLightTagLength(const PointLight* p) { return GetObjectTagLength(p); }
int32_t GetPointLightTag(const PointLight* p, char* buffer) { return GetObjectTag(p, buffer); }
int32_t SetPointLightTag(World* world, PointLight* p, const char* tag) {
  return SetObjectTag(world, p, tag);
}

}  // namespace vxe
