// Small worlds made in code, so that region, collision, rendering and client
// tests need no world file.
//
// A test world is a set of axis-aligned box rooms (z is up) and, optionally,
// backdrop regions. Rooms that touch can be joined: their shared face is then
// an open portal (no wall polygon) whose obstacle leads into the other room,
// and each room sees the other through its visible list. Build() creates the
// world, the regions (one block, in the order added), the world plane tree,
// and for every room:
//   - 8 corner vertices and up to 6 inward-facing wall polygons (the bottom
//     one is the FLOOR polygon, normal +z), each with the room's render
//     method and pen;
//   - a collision record whose floor plane is the bottom face, one plane
//     obstacle per face (the floor obstacle flagged FLOOR; portal faces lead
//     into the joined room), plus any obstacles added by AddObstacle, and the
//     joined rooms as proximal regions by ascending centre distance;
//   - an empty dynamic record (actor, light and sound arrays at their first
//     capacities);
//   - a one-leaf visibility tree whose visible list names the joined rooms;
//   - the bounding sphere of its corners.
// Points on a face shared by two rooms belong to the lower room (the point on
// a splitting plane goes to the back child).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/world.h"
#include "engine/scene/region.h"

namespace vxe::testing {

// Corner order of a room's vertex array: bit 0 picks max x, bit 1 max y,
// bit 2 max z.
constexpr int32_t kRoomVertexCount = 8;

// Face order of a room's polygons and face obstacles (before portals are
// taken out of the polygons).
enum RoomFace : int32_t { kFaceMinX, kFaceMaxX, kFaceMinY, kFaceMaxY, kFaceFloor, kFaceCeiling };

struct RoomSpec {
  Vector3 min;
  Vector3 max;
  uint32_t renderMethod = 0;
  uint8_t pen = 0;
};

// An extra obstacle: a plane a x + b y + c z + d = 0.
struct PlaneObstacleSpec {
  float a, b, c, d;
  uint32_t flags = 0;
  int32_t nextRegion = -1;  // -1: leads into its own region
};

struct BackdropSpec {
  // Entries per LOD set; each set's entries switch at 10, 20, ... and end
  // with the 1e30 terminator. Render infos are numbered consecutively.
  std::vector<int32_t> entriesPerSet = {1};
  uint32_t renderMethod = 0;
};

class TestWorldBuilder {
 public:
  // Adds a room and returns its region index.
  int32_t AddRoom(const RoomSpec& room);
  int32_t AddRoom(Vector3 min, Vector3 max) { return AddRoom(RoomSpec{min, max}); }
  // Adds a backdrop region (no collision or dynamic record) and returns its
  // region index.
  int32_t AddBackdrop(const BackdropSpec& backdrop);
  // Opens the face that rooms a and b share. Both must be rooms that touch.
  void Join(int32_t a, int32_t b);
  void AddObstacle(int32_t room, const PlaneObstacleSpec& obstacle);

  // The world (CreateWorld without window, sound or display), or null when
  // something could not be allocated. Destroy it with DestroyWorld.
  World* Build() const;

 private:
  struct Entry {
    bool backdrop = false;
    RoomSpec room;
    BackdropSpec sky;
    std::vector<int32_t> joined;
    std::vector<PlaneObstacleSpec> obstacles;
  };
  std::vector<Entry> entries_;
};

// A world with two rooms side by side along x: room 0 spans (0,0,0)-(10,10,10)
// and room 1 spans (10,0,0)-(20,10,5), joined through x = 10.
World* BuildTwoRoomWorld();

}  // namespace vxe::testing
