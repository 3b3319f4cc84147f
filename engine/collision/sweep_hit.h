// Hits of a swept or static collision query. A query appends what the moving
// sphere meets to a list that the caller owns; the caller reads the list
// directly (for instance the nearest wall hit) and may hand one hit back to
// GetCollisionResponse, so a hit stays meaningful after its query returned:
// its element points into the world's region records, an actor's volume or
// the hit record itself (points are copied into it).
#pragma once

#include <cstdint>

namespace vxe {

struct CollisionQuery;
struct Region;
struct Obstacle;
struct ActorInstance;

// How the sphere met the element.
constexpr int32_t kHitTouch = 1;           // the sphere's surface reaches the element
constexpr int32_t kHitCentreCrossing = 2;  // the centre crosses a line, plane or polygon

// What was hit.
constexpr int32_t kHitSourceActor = 2;
constexpr int32_t kHitSourceObstacle = 7;

// A point copied into a hit: its kind code first, like every element record.
struct HitPoint {
  int32_t kind;  // kPoint2DCopy or kPoint3DCopy
  float x, y, z;
};

struct SweepHit {
  int32_t contact;  // kHitTouch or kHitCentreCrossing
  int32_t source;   // kHitSourceObstacle or kHitSourceActor
  void* object;     // the Region, or the ActorInstance
  // Obstacle hits: the Obstacle. Actor hits: null for the actor's own volume,
  // else the sprite instance or Dag whose volume was hit.
  void* part;
  // The geometry record that contains the element when the element is only a
  // part of it (the end point of an edge, the edge of a polygon), else null.
  const void* enclosing;
  int32_t elementKind;  // an obstacle type code, 8 to 14
  // The element's record, which begins with its kind code; for kinds 8 and 9
  // this hit's own point.
  const void* element;
  int32_t crossable;  // the obstacle leads into another region than the one tested
  float distance;     // along the move to the sphere's centre at the contact
  int32_t startsBehind;
  int32_t member;  // sphere-list queries: the member found nearest; else 0
  HitPoint point;  // kinds 8 and 9 only
};

constexpr int32_t kMaxSweepHits = 512;

struct SweepHitList {
  int32_t count;
  SweepHit hits[kMaxSweepHits];
};

// Appends an obstacle hit (source 7, the query's current member). For element
// kinds 8 and 9 `element` is a point of three floats that is copied into the
// hit. 1, or -1 when the list already holds 512 hits (nothing written).
int32_t _vxePushObstacleHit(CollisionQuery* query, int32_t contact, Region* region,
                            Obstacle* obstacle, int32_t elementKind, const void* element,
                            int32_t crossable, float distance, int32_t startsBehind);
// Appends an actor hit (source 2). The volume is not stored; enclosing is
// stored only when it is not null and differs from element. 1, or -1 when full.
int32_t _vxePushActorHit(CollisionQuery* query, int32_t contact, ActorInstance* actor, void* part,
                         void* volume, int32_t elementKind, const void* element,
                         const void* enclosing, int32_t crossable, float distance,
                         int32_t startsBehind);

// out = origin + direction x the hit's distance: the sphere's centre at the
// contact.
void _vxePointAlongMove(const SweepHit* hit, const float* origin, const float* direction,
                        float* out);

}  // namespace vxe
