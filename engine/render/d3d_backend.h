// The Direct3D back end: an optional second way of drawing a frame. Instead
// of the span rasterizers, every polygon goes to a 3D device as transformed,
// lit vertices through an execute buffer. It belongs to a display opened with
// a Direct3D flag (display.h); a render context made for that display takes
// the back end and the world walk then draws through it (d3d_scene.h).
//
// The back end keeps a texture cache: one node per bitmap info defined while
// its world was attached, its texture surface and handle made on first use,
// the nodes in most-recently-used order (front = most recent), and textures
// evicted when video memory runs out. A node lives as long as its bitmap,
// whether the world stays attached or not, or until a full release of the
// back end.
#pragma once

#include <cstdint>

#include "engine/render/d3d_scene.h"
#include "platform/d3d_device.h"
#include "platform/display.h"

namespace vxe {

struct World;
struct BMInfo;
struct D3DBackEnd;
struct vxeDisplay;

struct D3DTextureNode {
  BMInfo* bitmap;
  D3DBackEnd* backEnd;           // the back end whose list holds the node
  platform::Surface* surface;    // null while not resident
  platform::Texture3D* texture;  // null while not resident
  uint32_t handle;               // 0 while none
  D3DTextureNode* towardFront;
  D3DTextureNode* towardBack;
};

struct D3DBackEnd {
  platform::DisplayDevice* directDraw;  // the display's
  platform::DisplayPalette* palette;    // the display's
  platform::Surface* renderSurface;     // the display's back buffer
  int32_t width, height;
  platform::System3D* direct3D;
  int32_t softwareDevice;  // 1: textures are made without asking for video memory
  platform::Device3D* device;
  int32_t rgbModel;  // 1 RGB colour model, 0 mono (ramp)
  platform::Viewport3D* viewport;
  uint32_t executeBufferSize;
  platform::ExecuteBuffer3D* executeBuffer;
  platform::Material3D* backgroundMaterial;
  uint32_t backgroundHandle;
  platform::Material3D* polygonMaterial;
  uint32_t polygonHandle;
  float widthF, halfWidthF, heightF, halfHeightF;
  int32_t backgroundIndex;
  uint32_t worldCount, worldCapacity;
  World** worlds;
  D3DTextureNode* front;  // most recently used
  D3DTextureNode* back;
  vxeDisplay* display;
  // The display's depth when the back end was last made: its bitmaps'
  // pixels are 16-bit above 8.
  int32_t bitsPerPixel;
};

constexpr uint32_t kD3DExecuteBufferSizeAtCreation = 4096;
constexpr uint32_t kD3DWorldCapacityAtCreation = 4;

// Creates or re-creates the display's back end; 0, or kErrGeneral with nothing
// left half made (a record that existed before stays, without its device). A
// re-creation on a display now on the other side of 8 bits reloads the
// bitmaps of its nodes in the new format.
int32_t _vxeD3DCreate(vxeDisplay* display);
// Releases the device's objects; with `all` also every texture node, the
// world array and the record (the display's back end becomes null, and the
// attached worlds lose their display); without it every node's texture and
// surface (the nodes stay). 0.
int32_t _vxeD3DRelease(vxeDisplay* display, int32_t all);
// Appends the world and stores the display in it; 0; kErrGeneral without a back
// end or when the array cannot grow. A world has one display: attached to
// this one already it stays as it is (0), attached to another it is refused
// (kErrGeneral) until detached from that one.
int32_t _vxeD3DAttachWorld(vxeDisplay* display, World* world);
// Removes the world from the array and clears its display; 0. A world not
// attached to this display is left as it is.
int32_t _vxeD3DDetachWorld(vxeDisplay* display, World* world);
// A node without a texture at the back of the list, stored in the bitmap
// (in place of a node the bitmap had); 0, kErrGeneral out of memory.
int32_t _vxeD3DAddTextureNode(D3DBackEnd* backEnd, BMInfo* bitmap);
// Releases the node's texture and surface, unlinks it from the back end that
// holds it (`backEnd` may be null) and frees it, and clears the bitmap's
// node; 0.
int32_t _vxeD3DRemoveTextureNode(D3DBackEnd* backEnd, BMInfo* bitmap);
// Every node's texture and surface released, the bitmaps' nodes cleared,
// the nodes freed; 0.
int32_t _vxeD3DFreeTextureNodes(D3DBackEnd* backEnd);
// Frees one resident texture near the front of the list and moves its node
// to the back; 1, or 0 when no texture is resident.
int32_t _vxeD3DEvictTexture(D3DBackEnd* backEnd);
// 1 when a hardware device exists (its description copied out when `out` is
// not null), else 0.
int32_t vxeD3DProbeHardware(platform::DeviceDesc3D* out);
// After a display re-open or palette change: takes the display's palette,
// sets it on the render surface of an 8-bit display and re-applies the
// background colour; 0 or kErrGeneral.
int32_t _vxeD3DResetSurface(vxeDisplay* display);
// The background colour from the display's palette entry; 0, kErrGeneral.
int32_t _vxeD3DSetBackground(D3DBackEnd* backEnd, int32_t index);

// Releases a node's texture and surface (handle 0); the node stays where it
// is in the list.
void _vxeD3DReleaseNodeTexture(D3DTextureNode* node);

// Makes the bitmap's texture surface in the back end; 0, or kErrGeneral (also
// for a node of another back end). A bitmap without a texture node has
// nothing to make and gives 0.
int32_t _vxeCreateBMInfoTexture(D3DBackEnd* backEnd, BMInfo* bitmap);

}  // namespace vxe
