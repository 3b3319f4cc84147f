// Operations over the region records: locating the region that holds a point,
// the floor of a region, the callbacks of the actors in a region, taking a
// region apart, and the flat accessors that read and write single fields of a
// region and its parts.
//
// References: a region holds one reference on its ambient light and on every
// simple-sprite texture of its render infos. Whoever stores one (the world
// readers, the setters) takes the reference; the setters and DeleteRegion
// release it, so the counts stay balanced.
#pragma once

#include <cstdint>

#include "engine/scene/region.h"

namespace vxe {

struct World;
struct ActorInstance;
struct ActorDefinition;
struct Location;

// Region blocks. A world file's regions are allocated as one block of `count`
// zero-filled Region records (type 23, no parts yet); the first is returned,
// the others follow it. A record enters the world's region list only when its
// region has been read (AddItemToList), so the world never holds a region
// that a file announced but did not give. The world owns the block and frees
// it when it is destroyed, after every listed region has been taken apart.
// Null when memory runs out or count is not positive.
Region* _vxeCreateRegionBlock(World* world, int32_t count);
// Frees at once a block none of whose records was ever listed.
void _vxeDropRegionBlock(World* world, Region* regions);

// The first region number (counted from 1) that the world's plane tree, or an
// obstacle, proximal entry or visible list of a listed region, names beyond
// the world's regions; 0 when every number names a listed region. A file that
// announces more regions than it gives must not leave such names behind.
int32_t _vxeFindMissingRegionNumber(World* world);

// Point location. `point` is three floats x, y, z (a Location or any record
// that begins with them). -1 when the world has no plane tree, the descent
// meets a missing child or a node it has already passed (a cyclic tree), or
// the leaf names a region beyond the region list.
int32_t FindRegionIndex(World* world, const float* point);
Region* FindRegion(World* world, const float* point);

// GetFloorHeight's answer for a region without a usable floor: a backdrop
// region, a region without a FLOOR polygon, or a vertical floor plane.
// Callers keep their previous height.
constexpr float kNoFloorHeight = 1e30f;
float GetFloorHeight(const Region* region, float x, float y);
// Writes a, b, c of the floor plane when the region has a collision record;
// otherwise leaves `out` as it is. 0.
int32_t GetFloorNormal(const Region* region, float* out);
// Writes the floor plane as a Plane record (all 0 for a region without a
// collision record). 0.
int32_t GetFloorPlane(const Region* region, Plane* out);

// Calls the definition callback of every actor in the region's actor list, in
// list order; the number of entries visited, or -1 when the region has no
// dynamic record. Entries that do not name a live actor are passed over.
int32_t CallRegionActorCallbacks(World* world, Region* region, const int32_t* event);

// Frees what the region owns and releases its references; 0. Reached through
// the world's per-kind deletion; the region stays in the region list.
int32_t DeleteRegion(World* world, Region* region);
// Frees what one obstacle owns (its geometry, an edge polygon's edges, its
// user data; vertex obstacles point into the region's vertices and keep
// them) and clears the record.
void _vxeFreeObstacleParts(Obstacle* obstacle);
int32_t IsRegion(const void* region);
int32_t SetRegionTag(World* world, Region* region, const char* tag);

// Accessors. Setters return 0, or kErrGeneral when the part is not of the
// kind named or an index is not below its count; getters return the field, or
// 0 / 0.0 / null in those cases.
Region* GetRegion(World* world, int32_t index);
int32_t GetRegionIndex(const Region* region);
void* GetRegionUserData(const Region* region);
int32_t SetRegionUserData(Region* region, void* userData);
int32_t GetRegionTagLength(const Region* region);
int32_t GetRegionTag(const Region* region, char* buffer);
int32_t GetRegionBoundingSphere(const Region* region, OffsetSphereVolume* out);
int32_t SetRegionBoundingSphere(Region* region, const OffsetSphereVolume* in);
int32_t IsRegionInDictionary(const Region* region);
int32_t GetRegionVertexCount(const Region* region);
int32_t GetRegionVertices(const Region* region, float* out);
int32_t SetRegionVertices(Region* region, const float* in);

int32_t GetRegionRenderVertexCount(const Region* region);
int32_t GetRegionFog(const Region* region);
int32_t GetRegionPolygonCount(const Region* region);
int32_t GetRegionPolygonVertexCount(const Region* region, uint32_t i);
int32_t GetRegionPolygonVertexIndices(const Region* region, uint32_t i, int32_t* out);
int32_t GetRegionPolygonVertices(const Region* region, uint32_t i, float* out);
int32_t GetRegionPolygonPlane(const Region* region, uint32_t i, Plane* out);
int32_t SetRegionPolygonPlane(Region* region, uint32_t i, const Plane* in);
uint32_t GetRegionPolygonRenderMethod(const Region* region, uint32_t i);
// SetRegionPolygonRenderMethod (engine/draw/render_context.h) with the
// context's user-method count.
int32_t _vxeSetRegionPolygonRenderMethod(Region* region, uint32_t i, uint32_t method,
                                         uint32_t userMethodCount);
float GetRegionPolygonBrightness(const Region* region, uint32_t i);
int32_t SetRegionPolygonBrightness(Region* region, uint32_t i, float value);
float GetRegionPolygonScaledAmbient(const Region* region, uint32_t i);
int32_t SetRegionPolygonScaledAmbient(Region* region, uint32_t i, float value);
uint8_t GetRegionPolygonPen(const Region* region, uint32_t i);
int32_t SetRegionPolygonPen(Region* region, uint32_t i, uint8_t pen);
void* GetRegionPolygonTexture(const Region* region, uint32_t i);
int32_t SetRegionPolygonTexture(Region* region, uint32_t i, void* texture);
int32_t GetRegionPolygonUVOrigin(const Region* region, uint32_t i, float* out);
int32_t SetRegionPolygonUVOrigin(Region* region, uint32_t i, const float* in);
int32_t GetRegionPolygonUAxis(const Region* region, uint32_t i, float* out);
int32_t SetRegionPolygonUAxis(Region* region, uint32_t i, const float* in);
int32_t GetRegionPolygonVAxis(const Region* region, uint32_t i, float* out);
int32_t SetRegionPolygonVAxis(Region* region, uint32_t i, const float* in);
int32_t GetRegionPolygonUVs(const Region* region, uint32_t i, float* out);
int32_t SetRegionPolygonUVs(Region* region, uint32_t i, const float* in);

LightInstance* GetRegionAmbientLight(const Region* region);
int32_t SetRegionAmbientLight(Region* region, LightInstance* light);

int32_t GetRegionObstacleCount(const Region* region);
Obstacle* GetRegionObstacle(Region* region, uint32_t i);

int32_t GetRegionActorCount(const Region* region);
ActorInstance* GetRegionActor(World* world, const Region* region, uint32_t i);
int32_t GetRegionPointLightCount(const Region* region);
PointLight* GetRegionPointLight(const Region* region, uint32_t i);
int32_t GetRegionSoundCount(const Region* region);
SoundInstance* GetRegionSound(const Region* region, uint32_t i);
float GetRegionReverbVolume(const Region* region);
int32_t SetRegionReverbVolume(Region* region, float volume);
int32_t GetRegionReverbOffset(const Region* region);
int32_t SetRegionReverbOffset(Region* region, int32_t offset);

int32_t GetRegionSkyLodSetCount(const Region* region);
int32_t GetRegionSkyLodSet(const Region* region);
int32_t SetRegionSkyLodSet(Region* region, uint32_t s);
int32_t GetRegionSkyLodEntryCount(const Region* region, uint32_t s);
float GetRegionSkyLodDistance(const Region* region, uint32_t s, uint32_t e);
int32_t SetRegionSkyLodDistance(Region* region, uint32_t s, uint32_t e, float distance);
void* GetRegionSkyTexture(const Region* region, uint32_t s, uint32_t e);
int32_t SetRegionSkyTexture(Region* region, uint32_t s, uint32_t e, void* texture);
uint32_t GetRegionSkyRenderMethod(const Region* region, uint32_t s, uint32_t e);
int32_t SetRegionSkyRenderMethod(Region* region, uint32_t s, uint32_t e, uint32_t method);
float GetRegionSkyBrightness(const Region* region, uint32_t s, uint32_t e);
int32_t SetRegionSkyBrightness(Region* region, uint32_t s, uint32_t e, float value);
float GetRegionSkyScaledAmbient(const Region* region, uint32_t s, uint32_t e);
int32_t SetRegionSkyScaledAmbient(Region* region, uint32_t s, uint32_t e, float value);
uint8_t GetRegionSkyPen(const Region* region, uint32_t s, uint32_t e);
int32_t SetRegionSkyPen(Region* region, uint32_t s, uint32_t e, uint8_t pen);
float GetRegionFogDistance(const Region* region);
int32_t SetRegionFogDistance(Region* region, float distance);

// The actors of the world seen from a viewpoint (world.h's object-list
// convention: the array is allocated for the caller, freed with _vxeFree).
// fov in 512ths; >= 256 switches the view-cone test off, <= 0 finds none.
// A definition restricts the result to its actors. 0 with a null array when
// the viewpoint's region has no drawable geometry or lies outside every
// region, or memory runs out.
int32_t FindActorsInView(World* world, const Location* location, float fov, float aspect,
                         ActorDefinition* definition, ActorInstance*** result);

// Registers the kind operations (object.h); called by vxeInit.
void _vxeRegisterRegionKind();

}  // namespace vxe
