// Controls of the headless 3D device for tests: the devices offered,
// injected faults, and the record of what was executed.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d_device.h"

namespace platform::headless3d {

struct OfferedDevice {
  DeviceId3D id;
  bool hardware;
  uint32_t colourModel;
};

// Everything back to the start: a software RGB device (id 1) and a software
// mono device (id 2) offered, no hardware device, no faults, nothing
// recorded, rasterizing on. Objects still held stay valid.
void Reset();
// The devices FindDevice searches, in order.
void SetDevices(const std::vector<OfferedDevice>& devices);
// Whether executed triangles and points are drawn into the render surface.
void SetRasterize(bool on);

enum class Op {
  kCreateSystem,
  kFindDevice,
  kCreateDevice,
  kCreateViewport,
  kAddViewport,
  kSetViewport,
  kSetBackground,
  kClear,
  kCreateMaterial,
  kSetMaterial,
  kMaterialHandle,
  kCreateExecuteBuffer,
  kLockBuffer,
  kUnlockBuffer,
  kSetExecuteData,
  kBeginScene,
  kEndScene,
  kExecute,
  kTextureFromSurface,
  kTextureHandle,
  kCount
};
// The next `count` calls of `op` (after `skip` good ones) fail with `error`.
void InjectFault(Op op, int32_t error = kDisplayFailed, int32_t count = 1, int32_t skip = 0);
void ClearFaults();
// How often `op` was called since the last Reset.
int32_t CallCount(Op op);

struct StateValue {
  uint32_t state;
  uint32_t value;
  bool operator==(const StateValue&) const = default;
};
struct Triangle {
  uint16_t v1, v2, v3, flags;
  bool operator==(const Triangle&) const = default;
};
struct Points {
  uint16_t count, first;
  bool operator==(const Points&) const = default;
};

// One successful Execute.
struct Execution {
  std::vector<StateValue> lightStates;   // in the order given
  std::vector<StateValue> renderStates;  // in the order given
  std::vector<TLVertex> vertices;        // the processed vertices, by destination
  std::vector<Triangle> triangles;       // empty triangle instructions add none
  std::vector<Points> points;
  uint32_t emptyTriangleInstructions;
  // The device's state when the primitives were drawn.
  MaterialDesc3D material;  // of the material state (zero without one)
  uint32_t materialHandle;
  uint32_t fillMode, shadeMode, textureHandle, blendEnable, fogEnable;
  ExecuteData3D data;
  uint32_t flags;
};

enum class EventKind { kBeginScene, kEndScene, kClear, kExecute };
struct Event {
  EventKind kind;
  Rect rect;  // kClear
  bool operator==(const Event& o) const { return kind == o.kind; }
};

const std::vector<Execution>& Executions();
const std::vector<Event>& Events();
void ClearRecord();

// Live objects of the 3D system (systems, devices, viewports, materials,
// execute buffers and textures).
int32_t LiveObjectCount();

}  // namespace platform::headless3d
