// The camera: the viewpoint through which a world is rendered. Not a world
// object: its creator keeps it and frees it with DeleteCamera.
#pragma once

#include <cstdint>

namespace vxe {

struct World;
struct Location;
struct ActorInstance;

struct Camera {
  int32_t type;         // kCamera
  int32_t regionIndex;  // -1 outside every region
  float x, y, z;
  float heading, pitch, roll;  // 512ths of a turn
  float halfFieldOfView;       // 512ths of a turn
  float aspect;                // render width / render height
  float nearDistance;
  float farDistance;  // greater than near
  uint8_t* screenBase;
  int32_t screenWidth;
  int32_t screenHeight;
  int32_t screenPitch;  // equal to the width
  uint8_t* renderBuffer;
  int32_t renderBufferWidth;
  int32_t renderBufferHeight;
  // List index of the followed actor in the world's actor-instance list; -1
  // for none. Only an index naming a live actor instance counts.
  int32_t attachedActor;
};

// A camera with every field 0 (it follows no actor until attached); null when
// out of memory.
Camera* CreateCamera();
int32_t DeleteCamera(Camera* camera);

// 0; -1 null camera, -2 null location. The region comes from the world plane
// tree, never from the location's region field.
int32_t SetCameraLocation(World* world, Camera* camera, const Location* location);
int32_t GetCameraLocation(const Camera* camera, Location* location);
// 0; -1 null camera, -2 unless far > near (nothing stored).
int32_t SetCameraLen(Camera* camera, float fieldOfView, float aspect, float nearDistance,
                     float farDistance);
int32_t SetCameraScreen(Camera* camera, uint8_t* base, int32_t width, int32_t height);
int32_t SetCameraRenderBuffer(Camera* camera, uint8_t* buffer, int32_t width, int32_t height);
// Stores the actor's list index, or -1 for null. 0; -1 null camera.
int32_t AttachCameraToActor(Camera* camera, const ActorInstance* actor);
// 0; -1 null camera, -2 no live actor attached.
int32_t UpdateCameraFromActor(World* world, Camera* camera);
// The attached actor, or null when the index does not name a live actor
// instance of the world.
ActorInstance* GetCameraAttachedActor(World* world, const Camera* camera);

float GetCameraFieldOfView(const Camera* camera);
float GetCameraAspect(const Camera* camera);
float GetCameraNear(const Camera* camera);
float GetCameraFar(const Camera* camera);
uint8_t* GetCameraScreenBase(const Camera* camera);
int32_t GetCameraScreenWidth(const Camera* camera);
int32_t GetCameraScreenHeight(const Camera* camera);
uint8_t* GetCameraBuffer(const Camera* camera);
int32_t GetCameraBufferWidth(const Camera* camera);
int32_t GetCameraBufferHeight(const Camera* camera);

}  // namespace vxe
