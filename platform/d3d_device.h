// A small immediate-mode 3D device that draws pre-transformed, pre-lit
// vertices into a display surface. The engine's Direct3D back end is written
// against it: a 3D system reached from the display device, a search for a
// device by colour model and hardware, a device made from a render surface,
// a viewport with a background material, materials with handles, execute
// buffers holding vertices and an instruction stream, textures made from
// surfaces, and scenes.
//
// The device checks every call the way a device would (a scene must be begun
// before anything is executed, instructions must lie inside the buffer and
// name processed vertices, triangle data must be 8-byte aligned) and hands
// what each execute draws to a drawer (Drawer3D below). With no drawer
// installed the device is headless: it records what was executed for tests
// (d3d_device_headless.h) and rasterizes solid triangles and points into the
// render surface so that a frame can be looked at. The real drawer draws
// through SDL's renderer (platform/sdl/d3d_sdl.h). Faults can be injected
// into every call.
//
// Every call answers kDisplayOk (0) or a negative error of platform/display.h
// (kDisplayFailed for a refused call, kDisplayOutOfMemory, ...).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/display.h"

namespace platform {

// ------------------------------------------------------------ buffer format
// An execute buffer holds vertices and, after them, an instruction stream.
// All values are little-endian.

// A transformed, lit vertex: 32 bytes.
struct TLVertex {
  float sx, sy, sz, rhw;
  uint32_t colour;    // ARGB
  uint32_t specular;  // ARGB; its alpha carries fog (255 = no fog)
  float tu, tv;
};
constexpr uint32_t kTLVertexSize = 32;

// Instruction header: u8 opcode, u8 size of one entry, u16 entry count; the
// entries follow.
constexpr uint32_t kInstructionHeaderSize = 4;
constexpr uint8_t kOpPoint = 1;        // entries {u16 count, u16 first}
constexpr uint8_t kOpTriangle = 3;     // entries {u16 v1, v2, v3, flags}; 8-byte aligned
constexpr uint8_t kOpStateLight = 7;   // entries {u32 state, u32 value}
constexpr uint8_t kOpStateRender = 8;  // entries {u32 state, u32 value}
constexpr uint8_t kOpProcessVertices =
    9;  // entries {u32 flags, u16 start, u16 dest, u32 count, u32 0}
constexpr uint8_t kOpExit = 11;

constexpr uint32_t kProcessVerticesCopy = 2;  // vertices are already transformed and lit

// Light states.
constexpr uint32_t kLightStateMaterial = 1;  // value: a material handle

// Render states.
constexpr uint32_t kRenderStateTextureHandle = 1;
constexpr uint32_t kRenderStatePerspective = 4;
constexpr uint32_t kRenderStateZEnable = 7;
constexpr uint32_t kRenderStateFillMode = 8;   // 1 point, 2 wire frame, 3 solid
constexpr uint32_t kRenderStateShadeMode = 9;  // 1 flat, 2 Gouraud
constexpr uint32_t kRenderStateZWriteEnable = 14;
constexpr uint32_t kRenderStateBlendEnable = 27;
constexpr uint32_t kRenderStateFogEnable = 28;
constexpr uint32_t kRenderStateSpecularEnable = 29;
constexpr uint32_t kRenderStateFogColour = 34;  // 0x00RRGGBB

constexpr uint32_t kFillModePoint = 1;
constexpr uint32_t kFillModeWireframe = 2;
constexpr uint32_t kFillModeSolid = 3;

// Triangle flags: edge-enable bits (for wire frame) and the strip/fan marks.
constexpr uint16_t kTriangleEdge01 = 0x100;
constexpr uint16_t kTriangleEdge12 = 0x200;
constexpr uint16_t kTriangleEdge20 = 0x400;

// Execute flags.
constexpr uint32_t kExecuteUnclipped = 2;
// Viewport clear flags.
constexpr uint32_t kClearTarget = 1;

// ------------------------------------------------------------ records

// Colour models.
constexpr uint32_t kColourModelMono = 1;  // a ramp of intensities of one material colour
constexpr uint32_t kColourModelRgb = 2;

// A device's description; flags 0 means "no such device".
struct DeviceDesc3D {
  uint32_t flags;
  uint32_t colourModel;
};

// An identifier of a device of the 3D system.
struct DeviceId3D {
  uint32_t value;
};

// Search criteria: only those named by their flag are compared.
struct DeviceSearch3D {
  bool byColourModel;
  uint32_t colourModel;
  bool byHardware;
  bool hardware;
};

struct DeviceFound3D {
  DeviceId3D id;
  DeviceDesc3D hardware;  // flags 0 for a software device
  DeviceDesc3D software;  // flags 0 for a hardware device
};

struct ViewportDesc3D {
  int32_t x, y, width, height;
  float scaleX, scaleY;
  float maxX, maxY;
  float minZ, maxZ;
};

struct Colour3D {
  float r, g, b, a;
};

struct MaterialDesc3D {
  Colour3D diffuse;
  uint32_t textureHandle;  // 0: none
  uint32_t rampSize;
};

struct ExecuteData3D {
  uint32_t vertexOffset;
  uint32_t vertexCount;
  uint32_t instructionOffset;
  uint32_t instructionLength;
};

// Primitives of one execute, as a drawer receives them.
struct DrawTriangle3D {
  uint16_t v1, v2, v3, flags;
};
struct DrawPoints3D {
  uint16_t count, first;
};

class System3D;
class Device3D;
class Drawer3D;
struct DrawCounts3D;

class Viewport3D {
 public:
  void Release();
  int32_t SetViewport(const ViewportDesc3D& desc);
  // The material whose diffuse colour clears the target; 0 for none.
  int32_t SetBackground(uint32_t materialHandle);
  // Fills `rect` of the render surface with the background colour (flags:
  // kClearTarget). The viewport must belong to a device.
  int32_t Clear(const Rect& rect, uint32_t flags);

 private:
  friend class System3D;
  friend class Device3D;
  friend struct Headless3DAccess;
  Viewport3D() = default;
  ~Viewport3D();
  System3D* system_ = nullptr;
  Device3D* device_ = nullptr;
  ViewportDesc3D desc_{};
  bool descSet_ = false;
  uint32_t background_ = 0;
};

class Material3D {
 public:
  void Release();
  int32_t SetMaterial(const MaterialDesc3D& desc);
  // The material's handle for `device` (the same handle every time).
  int32_t GetHandle(Device3D* device, uint32_t* handle);

 private:
  friend class System3D;
  friend struct Headless3DAccess;
  Material3D() = default;
  ~Material3D();
  System3D* system_ = nullptr;
  MaterialDesc3D desc_{};
  uint32_t handle_ = 0;
};

class ExecuteBuffer3D {
 public:
  void Release();
  // The buffer's memory (8-byte aligned) and its size in bytes.
  int32_t Lock(uint8_t** data, uint32_t* size);
  int32_t Unlock();
  int32_t SetExecuteData(const ExecuteData3D& data);
  uint32_t size() const { return size_; }

 private:
  friend class Device3D;
  friend struct Headless3DAccess;
  ExecuteBuffer3D() = default;
  ~ExecuteBuffer3D();
  uint8_t* bytes_ = nullptr;  // 8-byte aligned
  uint32_t size_ = 0;
  bool locked_ = false;
  ExecuteData3D data_{};
  bool dataSet_ = false;
};

// A texture view of a surface; the surface is referenced while it lives.
class Texture3D {
 public:
  // Fails for a surface that was not made as a texture (device3D request).
  static int32_t FromSurface(Surface* surface, Texture3D** out);
  void Release();
  // The texture's handle for `device` (non-zero, the same every time).
  int32_t GetHandle(Device3D* device, uint32_t* handle);

 private:
  friend struct Headless3DAccess;
  Texture3D() = default;
  ~Texture3D();
  Surface* surface_ = nullptr;
  Device3D* device_ = nullptr;
  uint32_t handle_ = 0;
};

class Device3D {
 public:
  void Release();
  int32_t AddViewport(Viewport3D* viewport);
  int32_t CreateExecuteBuffer(uint32_t size, ExecuteBuffer3D** out);
  int32_t BeginScene();
  int32_t EndScene();
  // Runs the buffer's instructions (flags: kExecuteUnclipped). Only inside a
  // scene; the buffer must not be locked and must have its execute data.
  int32_t Execute(ExecuteBuffer3D* buffer, Viewport3D* viewport, uint32_t flags);
  Surface* renderSurface() const { return surface_; }
  uint32_t colourModel() const { return colourModel_; }
  // What the device has drawn since it was made or the counts were reset.
  const DrawCounts3D& counts() const;
  void ResetCounts();

 private:
  friend class System3D;
  friend class Viewport3D;
  friend class Texture3D;
  friend class Material3D;
  friend struct Headless3DAccess;
  Device3D() = default;
  ~Device3D();
  System3D* system_ = nullptr;
  Surface* surface_ = nullptr;  // referenced
  uint32_t colourModel_ = kColourModelRgb;
  bool inScene_ = false;
  Viewport3D* viewport_ = nullptr;
  Drawer3D* drawer_ = nullptr;             // owned; null: headless
  std::vector<DrawTriangle3D> triangles_;  // one execute's, handed to the drawer
  std::vector<DrawPoints3D> points_;
};

// The 3D system of a display device.
class System3D {
 public:
  static int32_t Create(DisplayDevice* display, System3D** out);
  void Release();
  // The first device that meets the criteria; kDisplayFailed when none does.
  int32_t FindDevice(const DeviceSearch3D& search, DeviceFound3D* out);
  // A device drawing into `surface`, which must have been made for 3D
  // (device3D request).
  int32_t CreateDevice(Surface* surface, DeviceId3D id, Device3D** out);
  int32_t CreateViewport(Viewport3D** out);
  int32_t CreateMaterial(Material3D** out);

 private:
  friend struct Headless3DAccess;
  System3D() = default;
  ~System3D() = default;
};

// ------------------------------------------------------------ drawing

// Primitives by kind, counted per execute as the device draws them.
struct DrawCounts3D {
  uint32_t triangles = 0;       // solid triangles
  uint32_t textured = 0;        // solid triangles with a texture
  uint32_t keyed = 0;           // textured with blending on (keyed texels transparent)
  uint32_t gouraud = 0;         // solid triangles in the Gouraud shade mode
  uint32_t fogged = 0;          // solid triangles with fog on and a vertex in fog
  uint32_t wireframeEdges = 0;  // edges drawn as lines
  uint32_t points = 0;
  // What a drawer sent to its renderer: geometry calls and their triangles.
  uint32_t rendererCalls = 0;
  uint32_t rendererTriangles = 0;
};

// The device state one execute draws in.
struct DrawState3D {
  uint32_t colourModel;
  MaterialDesc3D material;  // mono: the ramp's colour
  uint32_t fillMode, shadeMode, blendEnable, fogEnable, fogColour;
  Surface* texture;             // null: untextured
  const Texture3D* textureKey;  // the texture's identity, for caches
};

// Draws what a device executes into its render surface. Every drawing call
// comes between BeginScene and EndScene; EndScene leaves the finished frame
// in the surface's own pixels (palette indices on an 8-bit surface).
class Drawer3D {
 public:
  virtual ~Drawer3D() = default;
  virtual int32_t BeginScene(Surface* target) = 0;
  virtual void Clear(Surface* target, const Rect& rect, uint8_t red, uint8_t green,
                     uint8_t blue) = 0;
  virtual void Draw(Surface* target, const DrawState3D& state, const TLVertex* vertices,
                    const DrawTriangle3D* triangles, size_t triangleCount,
                    const DrawPoints3D* points, size_t pointCount, DrawCounts3D* counts) = 0;
  virtual int32_t EndScene(Surface* target) = 0;
  // The texture is going away.
  virtual void ForgetTexture(const Texture3D* texture) = 0;
};

// Makes the drawer of each new device; null makes devices headless. A
// factory that returns null makes device creation fail.
using Drawer3DFactory = Drawer3D* (*)();
void SetDrawer3DFactory(Drawer3DFactory factory);

}  // namespace platform
