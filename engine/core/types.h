// Object type codes (the first word of every engine record) and the engine's
// shared failure codes.
#pragma once

#include <cstdint>

namespace vxe {

// The values are stored in each record's type word and compared as plain numbers. For kinds 1 to
// 22 each definition has an odd code and its instance kind is the code one above.
enum ObjectType : int32_t {
  kNullObject = 0,
  kPolyhedronDefinition = 1,
  kPolyhedronInstance = 2,
  kSphereListDefinition = 3,
  kSphereListInstance = 4,
  kSimpleSpriteDefinition = 5,
  kSimpleSpriteInstance = 6,
  kSprite2DDefinition = 7,
  kSprite2DInstance = 8,
  kSprite3DDefinition = 9,
  kSprite3DInstance = 10,
  kSprite4DDefinition = 11,
  kSprite4DInstance = 12,
  kParticleSpriteDefinition = 13,
  kParticleSpriteInstance = 14,
  kCompositeSpriteDefinition = 15,
  kCompositeSpriteInstance = 16,
  kHierarchicalSpriteDefinition = 17,
  kHierarchicalSpriteInstance = 18,
  kTrackDefinition = 19,
  kTrackInstance = 20,
  kActorDefinition = 21,
  kActorInstance = 22,
  kRegion = 23,
  // world.cpp registers the delete operation for this kind at engine start.
  kNamedCallback = 24,
  kBMInfo = 25,
  kLightDefinition = 26,
  kLightInstance = 27,
  kPointLight = 28,
  kWaveDefinition = 29,
  kSoundDefinition = 30,
  kSoundInstance = 31,
  kPalette = 32,
  kPenArray = 33,
  kRegionGeometry = 34,
  kCollisionInfo = 35,
  kRegionDynamicInfo = 36,
  kRegionSpriteGeometry = 37,
  kRegionDynamicInfoActive = 38,
  kSphereVolume = 39,
  kOffsetSphereVolume = 40,
  kBoundingVolume = 41,
  kOffsetBoundingVolume = 42,
  kOwnVolumeMarker = 43,
  kPlane = 44,
  kEdge2DLine = 45,
  kEdge2DEdge = 46,
  kEdge = 47,
  kEdgePolygon = 48,
  kIndexedPolygon = 49,
  kPoint2DCopy = 50,
  kPoint3DCopy = 51,
  kRenderInfo = 52,
  kRenderContext = 53,
  kObstacle = 54,
  kCamera = 55,
  kWorld = 56,
  kDag = 57,
};

// Kinds 1 to 33 live in the world's lists.
constexpr int32_t kFirstListedType = 1;
// Sizes World::itemLists as 34 entries with index 0 unused. QueueObjectTag rejects any kind above
// it, so kinds 34 to 57 are never queued.
constexpr int32_t kLastListedType = 33;

// Shared failure codes of the object functions.
constexpr int32_t kErrGeneral = -49858;
// SetWorldName returns this when it cannot copy the name. SetDefaultPaletteFile returns
// kErrGeneral for the same case.
constexpr int32_t kErrCopyOutOfMemory = -49855;
constexpr int32_t kErrDefinitionHasInstances = -49852;
constexpr int32_t kErrInstanceInUse = -49851;
constexpr int32_t kErrWrongSpriteType = -49832;
constexpr int32_t kErrNotFragmentFile = -49830;
constexpr int32_t kErrFragmentVersion = -49829;
constexpr int32_t kErrActiveAIInitTwice = -49759;
constexpr int32_t kErrBMInfoInUse = -49749;
constexpr int32_t kErrBitmapCannotOpen = -49748;
constexpr int32_t kErrBitmapShortRead = -49747;
constexpr int32_t kErrBitmapNotBmp = -49746;
constexpr int32_t kErrBitmapBadInfoHeader = -49745;

}  // namespace vxe
