// The world walk: one frame of a world as seen by a camera, drawn through a
// render context. It prepares the frame (half sizes, counters, span buffer,
// clear), finds the regions visible from the camera's cell, and draws them
// one by one: a bounding-sphere test against the view pyramid that also
// decides which planes the region's polygons must be clipped by, the
// region's ambient light and point lights, its actors (through the sprite
// painters) and its polygons (through the active draw table). In software
// the regions go front to back and every pixel is written once, so the walk
// stops as soon as the frame is full; through a Direct3D back end they go
// back to front.
#pragma once

#include <cstdint>

namespace vxe {

struct World;
struct RenderContext;
struct Camera;
struct ActorInstance;
struct Region;

// Bits of the clip masks, one per plane of the view pyramid (lens-scaled
// camera coordinates) that a bounding sphere crosses.
constexpr uint32_t kClipPlaneBottom = 1u << 0;  // y + z = 0
constexpr uint32_t kClipPlaneTop = 1u << 1;     // z - y = 0
constexpr uint32_t kClipPlaneLeft = 1u << 2;    // z + x = 0
constexpr uint32_t kClipPlaneRight = 1u << 3;   // z - x = 0
constexpr uint32_t kClipPlaneNear = 1u << 4;
constexpr uint32_t kClipPlaneFar = 1u << 5;
constexpr uint32_t kAllClipPlanes = 0x3Fu;

// Draws one frame into the camera's render buffer (software) or through the
// context's Direct3D back end. Results:
// - 1 when the render buffer has width or height 0 or below (nothing done);
// - kErrNoPenArrayTable when the context has no table (no pen array attached);
// - kErrGeneral for a null argument, a render buffer wider or taller than
//   2047 pixels (12.20 positions would overflow), or, in software, a render
//   buffer that is null or whose rows (the camera's screen pitch apart)
//   would overlap; nothing is written;
// - a negative code from a step: span-buffer or view-vertex growth, kErrNoVertexNormals
//   for a vertex-normal method in a region without vertex normals, -1 for a
//   display list that cannot grow, kErrFieldOfView from the view matrix, a draw entry,
//   a painter, the backdrop painter or the back end's scene start; the frame
//   ends at once and what was drawn stays;
// - otherwise the result of the last draw entry or painter called, 1 when
//   none was.
// A camera outside every region, or in a region without polygons, draws
// nothing (after the clear). Regions, actors, sprites and polygons that name
// something that does not exist are passed over.
int32_t RenderWorld(World* world, RenderContext* context, Camera* camera);

// The index into the actor's sprite table of the level of detail to show
// from the eye position (three floats): the first entry of the current
// action whose squared switch distance reaches the squared distance, except
// that the farther entry painted last stays while the eye is not nearer than
// its squared switch-back distance. -1 when the actor has no level-of-detail
// entries. The world is not used.
int32_t _vxeChooseActorLOD(World* world, ActorInstance* actor, const float* eye);

// Builds the context's display list of the actors standing in the region,
// as the walk does before painting them (the frame's eye offset and view
// matrix must be set): every actor of the region's actor list but the
// camera's own, hidden ones and entries that name no live actor, each with
// its level of detail and the sprite of it (the null object when the actor
// has none); containers (3D, 4D and hierarchical sprites with flags bit 31)
// first in list order, then the others by depth along the view, nearest
// first (software != 0) or farthest first. Sets displayCount, displayCursor
// 0 and, in software, restPainted 0. The item count (0, with the list
// untouched, for a region without a dynamic record), or -1 when the list
// cannot grow (it is then empty).
int32_t _vxeBuildDisplayList(World* world, RenderContext* context, Camera* camera, Region* region,
                             int32_t software);

}  // namespace vxe
