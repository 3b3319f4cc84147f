// The turn of a sphere-list volume between two placements: each member
// sphere travels the straight path from its place under the first
// placement's angles to its place under the second's (both about the first
// placement's position), and the move is cut to the free fraction of the
// nearest member touch. Only the region of the first placement is tested.
#pragma once

#include <cstdint>

#include "engine/collision/sphere_list_sweep.h"

namespace vxe {

struct World;
struct Location;
struct ActorInstance;
struct SphereListInstance;
struct PolyhedronInstance;
struct HierarchicalSpriteInstance;
struct Dag;

// Test flags of the member paths: touch only, no prefilter.
constexpr int32_t kMemberMoveFlags = 3;

struct MemberMoveQuery {
  World* world;
  Location* from;
  Location* to;
  SphereListInstance* list;
  float fromMatrix[9];   // frame to world of from's angles
  float toMatrix[9];     // frame to world of to's angles
  float s;               // the owner's size x instance scale
  float centre[3];       // from's position
  float boundingRadius;  // s x the definition's bounding radius
  int32_t reserved[2];
  float toCentre[3];     // to's position: the members' chords end under to
  float reachCentre[3];  // a sphere that holds every member's chord
  float reachRadius;
};

// Fills the record and writes from's region index. The members' chords run
// from their places under from to their places under to, the change of
// position included. 1; -1 for a list
// without definition, spheres or owner.
int32_t _vxeInitSphereListQuery(World* world, SphereListInstance* list, Location* from,
                                Location* to, MemberMoveQuery* out);

// Member tests: every member path against the geometry; the smallest
// fraction of a touch below 1 in *fraction (1.0 when none). The hit flag.
int32_t _vxeSweepSpheresVertex2D(MemberMoveQuery* query, const float* vertex, float* fraction);
int32_t _vxeSweepSpheresVertex3D(MemberMoveQuery* query, const float* vertex, float extraRadius,
                                 float* fraction);
int32_t _vxeSweepSpheresLine2D(MemberMoveQuery* query, const Edge2D* line, float* fraction);
int32_t _vxeSweepSpheresPlane(MemberMoveQuery* query, const Plane* plane, float* fraction);
int32_t _vxeSweepSpheresEdge2D(MemberMoveQuery* query, const Edge2D* edge, float* fraction);
int32_t _vxeSweepSpheresEdge3D(MemberMoveQuery* query, const Edge* edge, float* fraction);
int32_t _vxeSweepSpheresEdgePolygon(MemberMoveQuery* query, const EdgePolygon* polygon,
                                    float* fraction);
// In another volume's frame: frameMatrix is its world-to-frame rotation (no
// scale), s2 its scale and position its origin. Stop at a fraction of 0.
int32_t _vxeSweepSpheresEdgePolygonInFrame(MemberMoveQuery* query, const float* frameMatrix,
                                           float s2, const float* position,
                                           PolyhedronInstance* polyhedron, float* fraction);
int32_t _vxeSweepSpheresVertex3DInFrame(MemberMoveQuery* query, const float* frameMatrix, float s2,
                                        const float* position, SphereListInstance* list,
                                        float* fraction);

// The volumes of the actor's current sprite (for a hierarchical sprite, of
// its Dags): 1 with *hit and the smallest *fraction, or -1 for a kind it
// does not know.
int32_t _vxeMoveMembersSprite(MemberMoveQuery* query, ActorInstance* actor, int32_t* hit,
                              float* fraction);
int32_t _vxeMoveMembersDagTree(MemberMoveQuery* query, ActorInstance* actor,
                               HierarchicalSpriteInstance* sprite, Dag* dag, int32_t* hit,
                               float* fraction);
int32_t _vxeMoveMembersDagNode(MemberMoveQuery* query, ActorInstance* actor, Dag* dag, void* volume,
                               int32_t* hit, float* fraction);

}  // namespace vxe
