// Lights give polygons their Gouraud lighting. A LightDefinition (type 26)
// holds a sequence of intensity levels; a LightInstance (type 27) steps
// through them over world time; a PointLight (type 28) places a light
// instance at a position with a radius of influence and enters itself in the
// light lists of the regions it reaches, so that vertex lighting finds the
// point lights of a region without searching. A point light's own region list
// and the regions' light lists always mirror each other.
//
// Times are world times in milliseconds, compared unsigned; -1 means never.
#pragma once

#include <cstdint>

#include "engine/core/object.h"

namespace vxe {

struct World;
struct LightInstance;

struct LightDefinition {
  ObjectHeader header;  // count: 1 for the default instance + 1 per light instance
  uint32_t levelCount;  // at least 1
  // One level is kept inline; more live in an owned array.
  union {
    float inlineLevel;
    float* array;
  } levels;
  LightInstance* defaultInstance;  // owned
};

struct LightInstance {
  ObjectHeader header;    // count: point lights using it (the default instance starts at 1)
  uint32_t currentLevel;  // index into the definition's levels
  uint32_t frameTime;     // milliseconds per level step
  uint32_t nextChange;    // world time of the next level step
  int32_t catchUp;        // 1: missed steps are caught up on the next read
  LightDefinition* definition;
};

struct PointLight {
  ObjectHeader header;   // no count
  LightInstance* light;  // counted: the light's count includes this point light
  float x, y, z;
  float radius;  // radius of influence, world units
  uint32_t regionCount;
  uint32_t regionCapacity;  // 3 at creation
  int32_t* regions;         // indices of the regions whose light lists hold it
  int32_t owningActor;      // list index of the actor carrying it, -1 for none
};

// Definitions and instances.
LightDefinition* DefineLight(World* world, const char* tag, uint32_t levelCount,
                             const float* levels, uint32_t initialLevel, uint32_t frameTime,
                             int32_t catchUp);
int32_t DeleteLightDefinition(World* world, LightDefinition* definition);
LightInstance* CreateLight(World* world, LightDefinition* definition);
LightInstance* DuplicateLight(World* world, LightInstance* light);
int32_t DeleteLight(World* world, LightInstance* light);

// Point lights. `position` is x, y, z.
PointLight* CreatePointLight(World* world, LightInstance* light, const float* position,
                             float radius);
PointLight* DuplicatePointLight(World* world, PointLight* pointLight, const float* position);
int32_t DeletePointLight(World* world, PointLight* pointLight);
// Move or resize and re-place in regions: 0, or kErrGeneral when a light
// list could not grow (the entries made so far stay, mirrored).
int32_t SetPointLightPosition(World* world, PointLight* pointLight, const float* position);
int32_t SetPointLightRadius(World* world, PointLight* pointLight, float radius);

// Advances the light's level to the world time `now` and returns the
// intensity of the level then current. The renderer calls it each time it
// reads a light (region ambient, point lights, the headlight).
float _vxeUpdateLightLevel(LightInstance* light, uint32_t now);

// Type tests: 0 when the object has the type, else kErrGeneral.
int32_t IsLightDefinition(const void* object);
int32_t IsLight(const void* object);
int32_t IsPointLight(const void* object);

// Definition accessors.
int32_t GetLightDefinitionUseCount(const LightDefinition* definition);
int32_t IncrementLightDefinitionUseCount(LightDefinition* definition);
int32_t DecrementLightDefinitionUseCount(LightDefinition* definition);
int32_t GetLightDefinitionTagLength(const LightDefinition* definition);
int32_t GetLightDefinitionTag(const LightDefinition* definition, char* buffer);
int32_t IsLightDefinitionInDictionary(const LightDefinition* definition);
LightInstance* GetLightDefinitionDefaultInstance(const LightDefinition* definition);
uint32_t GetLightLevelCount(const LightDefinition* definition);
int32_t GetLightLevels(const LightDefinition* definition, float* out);
int32_t SetLightLevels(LightDefinition* definition, const float* in);

// Light instance accessors.
int32_t GetLightUseCount(const LightInstance* light);
int32_t IncrementLightUseCount(LightInstance* light);
int32_t DecrementLightUseCount(LightInstance* light);
uint32_t GetLightLevel(const LightInstance* light);
int32_t SetLightLevel(LightInstance* light, uint32_t level);
float GetLightIntensity(const LightInstance* light);
uint32_t GetLightFrameTime(const LightInstance* light);
int32_t GetLightCatchUp(const LightInstance* light);
int32_t SetLightCatchUp(LightInstance* light, int32_t catchUp);
int32_t IsLightInDictionary(const LightInstance* light);
int32_t GetLightTagLength(const LightInstance* light);
int32_t GetLightTag(const LightInstance* light, char* buffer);
int32_t SetLightTag(World* world, LightInstance* light, const char* tag);
LightDefinition* GetLightDefinition(const LightInstance* light);

// Point light accessors.
LightInstance* GetPointLightLight(const PointLight* pointLight);
int32_t SetPointLightLight(PointLight* pointLight, LightInstance* light);
LightDefinition* GetPointLightDefinition(const PointLight* pointLight);
float GetPointLightIntensity(const PointLight* pointLight);
int32_t GetPointLightPosition(const PointLight* pointLight, float* out);
float GetPointLightRadius(const PointLight* pointLight);
int32_t IsPointLightInDictionary(const PointLight* pointLight);
int32_t GetPointLightTagLength(const PointLight* pointLight);
int32_t GetPointLightTag(const PointLight* pointLight, char* buffer);
int32_t SetPointLightTag(World* world, PointLight* pointLight, const char* tag);

// Registers the kind operations (object.h); called by vxeInit.
void _vxeRegisterLightKinds();

}  // namespace vxe
