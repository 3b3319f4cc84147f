// The sprite painters: each places the sprite an actor shows with the actor's
// transform, culls it and breaks it into polygons (or points) for the sprite
// draw entries of the active draw table. The world walk calls the painter of
// the sprite's kind for every display item of a region, and the backdrop
// painter for a sky region.
//
// Painter contract: (world, render context, the actor's RegionActorEntry) ->
// 1 (or another value of 0 or more) when done, a negative code on failure.
// Before the call the caller sets displayCursor to the item's index,
// currentSprite to its sprite and, for every kind but 2D sprites, lodIndex.
// Painters leave clipMask and currentSprite as they found them on success.
#pragma once

#include <cstdint>

#include "engine/core/geometry.h"
#include "engine/draw/raster_vocabulary.h"
#include "engine/draw/render_context.h"
#include "engine/render/painters.h"
#include "engine/scene/sprite_pose.h"

namespace vxe {

struct World;
struct Camera;
struct Region;
struct RegionActorEntry;
struct ActorInstance;
struct Sprite4DInstance;
struct ParticleSpriteInstance;
struct CompositePart;
struct HierarchicalSpriteInstance;
struct Dag;

// Painter failure codes.
constexpr int32_t kErrPaintActorSize = -9472;      // 2D sprite: size not above 0
constexpr int32_t kErrPaintVertexList = -9474;     // world-space vertex list cannot grow
constexpr int32_t kErrPaintMeshWalk = -9476;       // 3D sprite: the mesh walk failed
constexpr int32_t kErrPaintParticleLight = -9874;  // particle light source 3, 6 or 7
constexpr int32_t kErrPaintParticleList = -9875;   // particle list cannot grow
constexpr int32_t kErrPaintNormalCache = -10;      // vertex-normal cache cannot grow
constexpr int32_t kErrPaintPlaneStack = -1;        // clip-plane stack cannot grow
// Backdrop set-up: zero depth gives kErrTextureZeroDepthFirst / Other
// (raster_vocabulary.h).

using SpritePainter = int32_t (*)(World* world, RenderContext* context, RegionActorEntry* entry);

// The painters by kind.
int32_t _vxePaint2DSprite(World* world, RenderContext* context, RegionActorEntry* entry);
int32_t _vxePaint3DSprite(World* world, RenderContext* context, RegionActorEntry* entry);
int32_t _vxePaint4DSprite(World* world, RenderContext* context, RegionActorEntry* entry);
int32_t _vxePaintParticleSprite(World* world, RenderContext* context, RegionActorEntry* entry);
int32_t _vxePaintCompositeSprite(World* world, RenderContext* context, RegionActorEntry* entry);
int32_t _vxePaintHierarchicalSprite(World* world, RenderContext* context, RegionActorEntry* entry);

// The painter of a sprite kind (8, 10, 12, 14, 16, 18); null for the null
// object and for every kind without one.
SpritePainter _vxeSpritePainterOfKind(int32_t type);

// The mesh walk of a 3D sprite: currentSprite is the Sprite3DInstance and
// the painter work area (paintEye, paintVertices, paintMatrix,
// paintPosition, paintCentreOffset, paintNormalMatrix) and clipMask are set.
// The last draw result (1 when nothing was drawn), or the first negative
// code. A container (flags bit 31) with display items after it also paints
// those items inside its cells and sets restPainted.
int32_t _vxePaint3DSpriteBsp(World* world, RenderContext* context, RegionActorEntry* entry);

// _vxePaintActorSprite and the backdrop painter _vxePaintBackground are
// declared in painters.h.
// The screen-space set-up of the constant-depth rasterizers for n camera-space
// vertices: screenVertices, top vertex, row and column bounds, the
// constant-depth mode (3, horizontal) and the texture gradients of `info`
// (in gradSX .. gradW0), with |dC + least| and |dC + greatest| of the depth
// terms in steepSlope and shallowSlope. 1; kErrScreenPolyZeroDepthFirst /
// kErrScreenPolyZeroDepthOther for a zero depth.
int32_t _vxeSetupScreenPoly(RenderContext* context, const ClipVertex* vertices, int32_t n,
                            const RenderInfo* info);

// Sphere and point tests. Sphere in view: 0 when the sphere is wholly outside
// the view volume; else 1 with clipMask = the planes it crosses (with
// regionClipMask 0: 1 at once, clipMask untouched).
int32_t _vxeSphereInView(RenderContext* context, float x, float y, float z, float radius);
// 0 when the sphere lies wholly behind one of the entry's near obstacles.
int32_t _vxeSphereInRegion(const RegionActorEntry* entry, float x, float y, float z, float radius);
// 1 when the point is inside every near obstacle and on the kept side of
// every plane of the clip-plane stack's path, else 0.
int32_t _vxePointInRegion(const RenderContext* context, const float* point,
                          const RegionActorEntry* entry);

// Particles: the cloud painter draws the world-space positions [first, end)
// of the sprite's particles (in definition order, so per-particle pens line
// up) that lie inside the entry's region cell. 1, kErrPaintParticleLight, or the point
// drawer's negative code.
int32_t _vxePaintParticleCloud(ParticleSpriteInstance* sprite, RegionActorEntry* entry,
                               RenderContext* context, const Vector3* first, const Vector3* end);
// A particle part of a composite sprite, from the part's world-space vertices.
int32_t _vxePaintParticlePart(World* world, RenderContext* context, RegionActorEntry* entry,
                              CompositePart* part);
// Writes n camera-space points with their pens into the frame through the
// span buffer (2 x 2 blocks when `large` is non-zero). 1, or a negative code.
int32_t _vxeDrawParticlePoints(RenderContext* context, RenderInfo* info, const ClipVertex* points,
                               int32_t n, const uint8_t* pens, int32_t large);

// Hierarchical sprites: the poses, sort trees and 4D animation step are in
// engine/scene/sprite_pose.h.
// Writes every listed node's vertices into `vertices` (which must hold the
// vertex count of _vxeComputeDagMatrices) and its depth keys.
void _vxeTransformDagVertices(RenderContext* context, HierarchicalSpriteInstance* sprite,
                              Vector3* vertices);

}  // namespace vxe
