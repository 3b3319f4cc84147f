/*
 * Keeps one camera's viewpoint, lens, screen and render-buffer settings, and lets it follow an
 * actor instance. The setters return -1 for a null camera and -2 for a rejected second argument,
 * and store nothing in either case. PlaceCamera is the one path by which a location reaches the
 * camera, used for both an explicit location and an attached actor's location, so the region index
 * is recomputed from the world each time. The followed actor is held as a list index and resolved
 * through the world's actor-instance list on each use. The plain getters dereference the camera
 * without a null check.
 */
#include "engine/scene/camera.h"

#include "engine/core/memory.h"
#include "engine/core/object.h"
#include "engine/core/types.h"
#include "engine/scene/actor.h"
#include "engine/scene/region_query.h"

namespace vxe {

namespace {

// Copies position and angles but not the location's regionIndex; the region comes from
// FindRegionIndex, given the address of the location's x.
void PlaceCamera(World* world, Camera* camera, const Location& location) {
  camera->x = location.x;
  camera->y = location.y;
  camera->z = location.z;
  camera->heading = location.heading;
  camera->pitch = location.pitch;
  camera->roll = location.roll;
  camera->regionIndex = FindRegionIndex(world, &location.x);
}

}  // namespace

Camera* CreateCamera() {
  // The type is set only when allocation succeeded; a null camera is passed back to the caller.
  Camera* camera = _vxeNew<Camera>();
  if (camera != nullptr) camera->type = kCamera;
  return camera;
}

int32_t DeleteCamera(Camera* camera) {
  // The camera belongs to no world list, so freeing it is all deletion does; the result is 0 in
  // every case.
  _vxeFree(camera);
  return 0;
}

int32_t SetCameraLocation(World* world, Camera* camera, const Location* location) {
  if (camera == nullptr) return -1;
  if (location == nullptr) return -2;
  PlaceCamera(world, camera, *location);
  return 0;
}

int32_t GetCameraLocation(const Camera* camera, Location* location) {
  if (camera == nullptr) return -1;
  if (location == nullptr) return -2;
  location->x = camera->x;
  location->y = camera->y;
  location->z = camera->z;
  location->heading = camera->heading;
  location->pitch = camera->pitch;
  location->roll = camera->roll;
  location->regionIndex = camera->regionIndex;
  return 0;
}

int32_t SetCameraLen(Camera* camera, float fieldOfView, float aspect, float nearDistance,
                     float farDistance) {
  if (camera == nullptr) return -1;
  // Written as a negation so that a NaN on either side is also refused: near 10 and far 10 gives
  // -2, and so does far NaN.
  if (!(farDistance > nearDistance)) return -2;
  // Stored halved and doubled again by GetCameraFieldOfView: 128 is stored as 64 and read back as
  // 128.
  camera->halfFieldOfView = fieldOfView * 0.5f;
  camera->aspect = aspect;
  camera->nearDistance = nearDistance;
  camera->farDistance = farDistance;
  return 0;
}

int32_t SetCameraScreen(Camera* camera, uint8_t* base, int32_t width, int32_t height) {
  if (camera == nullptr) return -1;
  camera->screenBase = base;
  camera->screenWidth = width;
  camera->screenHeight = height;
  // The pitch always equals the width, so screen rows are taken to be packed with no padding.
  camera->screenPitch = width;
  return 0;
}

int32_t SetCameraRenderBuffer(Camera* camera, uint8_t* buffer, int32_t width, int32_t height) {
  if (camera == nullptr) return -1;
  camera->renderBuffer = buffer;
  camera->renderBufferWidth = width;
  camera->renderBufferHeight = height;
  return 0;
}

int32_t AttachCameraToActor(Camera* camera, const ActorInstance* actor) {
  if (camera == nullptr) return -1;
  // An index rather than a pointer, so a later deletion of the actor leaves nothing dangling; a
  // null actor detaches with -1.
  camera->attachedActor = actor != nullptr ? actor->header.listIndex : -1;
  return 0;
}

ActorInstance* GetCameraAttachedActor(World* world, const Camera* camera) {
  if (camera == nullptr || camera->attachedActor < 0) return nullptr;
  // The index may be stale (its actor deleted, the slot free or reused by
  // another kind of use) or never set: only a live actor instance counts.
  void* object = GetItemListObject(GetItemList(world, kActorInstance), camera->attachedActor);
  if (ObjectTypeOf(object) != kActorInstance) return nullptr;
  return static_cast<ActorInstance*>(object);
}

int32_t UpdateCameraFromActor(World* world, Camera* camera) {
  if (camera == nullptr) return -1;
  const ActorInstance* actor = GetCameraAttachedActor(world, camera);
  // No attachment and a stale index both give -2; the camera is left as it was.
  if (actor == nullptr) return -2;
  // Going through PlaceCamera means the actor's stored region field is ignored and the region is
  // found again.
  PlaceCamera(world, camera, actor->location);
  return 0;
}

// Undoes the halving done by SetCameraLen.
float GetCameraFieldOfView(const Camera* camera) { return camera->halfFieldOfView * 2.0f; }
float GetCameraAspect(const Camera* camera) { return camera->aspect; }
float GetCameraNear(const Camera* camera) { return camera->nearDistance; }
float GetCameraFar(const Camera* camera) { return camera->farDistance; }
uint8_t* GetCameraScreenBase(const Camera* camera) { return camera->screenBase; }
int32_t GetCameraScreenWidth(const Camera* camera) { return camera->screenWidth; }
int32_t GetCameraScreenHeight(const Camera* camera) { return camera->screenHeight; }
uint8_t* GetCameraBuffer(const Camera* camera) { return camera->renderBuffer; }
int32_t GetCameraBufferWidth(const Camera* camera) { return camera->renderBufferWidth; }
int32_t GetCameraBufferHeight(const Camera* camera) { return camera->renderBufferHeight; }

}  // namespace vxe
