#include "engine/render/d3d_backend.h"

#include <cstring>

#include "engine/core/memory.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/draw/render_context.h"
#include "engine/render/display.h"
#include "engine/scene/bitmap_info.h"

namespace vxe {
namespace {

using platform::kDisplayOk;

constexpr float kViewportFarDepth = 1000.0f;

template <typename T>
void ReleaseAndClear(T*& object) {
  if (object != nullptr) object->Release();
  object = nullptr;
}

// The device's objects, in the order the back end gives them up.
void ReleaseDeviceObjects(D3DBackEnd* b) {
  ReleaseAndClear(b->backgroundMaterial);
  b->backgroundHandle = 0;
  ReleaseAndClear(b->polygonMaterial);
  b->polygonHandle = 0;
  ReleaseAndClear(b->executeBuffer);
  b->executeBufferSize = 0;
  ReleaseAndClear(b->viewport);
  ReleaseAndClear(b->device);
  ReleaseAndClear(b->direct3D);
  // The surface goes with the display's close; the next creation takes the
  // new one.
  b->renderSurface = nullptr;
}

void Unlink(D3DBackEnd* b, D3DTextureNode* node) {
  if (node->towardFront != nullptr) {
    node->towardFront->towardBack = node->towardBack;
  } else {
    b->front = node->towardBack;
  }
  if (node->towardBack != nullptr) {
    node->towardBack->towardFront = node->towardFront;
  } else {
    b->back = node->towardFront;
  }
  node->towardFront = nullptr;
  node->towardBack = nullptr;
}

void LinkAtBack(D3DBackEnd* b, D3DTextureNode* node) {
  node->towardFront = b->back;
  node->towardBack = nullptr;
  if (b->back != nullptr) {
    b->back->towardBack = node;
  } else {
    b->front = node;
  }
  b->back = node;
}

// Finds the device as the display asks: any device (hardware when it has
// one), or with software3D a software device, of the mono model if there is
// one.
bool FindDevice(D3DBackEnd* b, const vxeDisplay* display, platform::DeviceId3D* id) {
  platform::DeviceFound3D found{};
  if (!display->software3D) {
    if (b->direct3D->FindDevice(platform::DeviceSearch3D{}, &found) != kDisplayOk) return false;
    const bool hardware = found.hardware.flags != 0;
    b->softwareDevice = hardware ? 0 : 1;
    const platform::DeviceDesc3D& desc = hardware ? found.hardware : found.software;
    b->rgbModel = desc.colourModel == platform::kColourModelRgb ? 1 : 0;
  } else {
    platform::DeviceSearch3D mono{true, platform::kColourModelMono, true, false};
    if (b->direct3D->FindDevice(mono, &found) != kDisplayOk) {
      platform::DeviceSearch3D anySoftware{false, 0, true, false};
      if (b->direct3D->FindDevice(anySoftware, &found) != kDisplayOk) return false;
    }
    if (found.software.flags == 0) return false;
    b->softwareDevice = 1;
    b->rgbModel = found.software.colourModel == platform::kColourModelRgb ? 1 : 0;
  }
  *id = found.id;
  return true;
}

// Makes the device objects: the render surface's palette, the device and its
// viewport, the execute buffer and the two materials; false at the first
// failing step.
bool MakeDeviceObjects(D3DBackEnd* b, vxeDisplay* display) {
  if (display->bitsPerPixel <= 8 && b->palette != nullptr) {
    if (b->renderSurface == nullptr || b->renderSurface->SetPalette(b->palette) != kDisplayOk)
      return false;
  }
  if (b->directDraw == nullptr ||
      platform::System3D::Create(b->directDraw, &b->direct3D) != kDisplayOk)
    return false;
  platform::DeviceId3D id{};
  if (!FindDevice(b, display, &id)) return false;
  if (b->direct3D->CreateDevice(b->renderSurface, id, &b->device) != kDisplayOk) return false;
  if (b->direct3D->CreateViewport(&b->viewport) != kDisplayOk) return false;
  if (b->device->AddViewport(b->viewport) != kDisplayOk) return false;
  const platform::ViewportDesc3D view{0,    0,         b->width,   b->height, 1.0f,
                                      1.0f, b->widthF, b->heightF, 0.0f,      kViewportFarDepth};
  if (b->viewport->SetViewport(view) != kDisplayOk) return false;

  if (b->device->CreateExecuteBuffer(kD3DExecuteBufferSizeAtCreation, &b->executeBuffer) !=
      kDisplayOk)
    return false;
  b->executeBufferSize = kD3DExecuteBufferSizeAtCreation;
  if (b->direct3D->CreateMaterial(&b->polygonMaterial) != kDisplayOk) return false;
  if (b->polygonMaterial->GetHandle(b->device, &b->polygonHandle) != kDisplayOk) return false;
  if (b->direct3D->CreateMaterial(&b->backgroundMaterial) != kDisplayOk) return false;
  if (_vxeD3DSetBackground(b, b->backgroundIndex) != 0) return false;
  if (b->backgroundMaterial->GetHandle(b->device, &b->backgroundHandle) != kDisplayOk) return false;
  return b->viewport->SetBackground(b->backgroundHandle) == kDisplayOk;
}

D3DBackEnd* BackEndOfDisplay(const vxeDisplay* display) { return display->backEnd; }

const vxeDisplay* DisplayOfNode(const D3DTextureNode* node) { return node->backEnd->display; }

bool DeepDisplayColours(const vxeDisplay* display, uint8_t rgb[256][3]) {
  if (display == nullptr || display->bitsPerPixel <= 8) return false;
  for (int32_t i = 0; i < 256; ++i) {
    rgb[i][0] = display->entries[i].red;
    rgb[i][1] = display->entries[i].green;
    rgb[i][2] = display->entries[i].blue;
  }
  return true;
}

// What the bitmaps of an attached world, and those with a node here, tell the
// back end (bitmap_info.h).
constexpr BMInfoTextureNotifications kTextureNotifications{
    _vxeD3DAddTextureNode, _vxeD3DRemoveTextureNode, _vxeD3DReleaseNodeTexture, BackEndOfDisplay,
    DisplayOfNode,         DeepDisplayColours};

// The node is gone: the bitmap has nothing more to tell.
void LetBitmapGo(BMInfo* bitmap) {
  bitmap->textureNode = nullptr;
  bitmap->textureNodeNotifications = nullptr;
}

void LetWorldGo(World* world) {
  world->display = nullptr;
  world->textureNotifications = nullptr;
}

}  // namespace

void _vxeD3DReleaseNodeTexture(D3DTextureNode* node) {
  if (node == nullptr) return;
  ReleaseAndClear(node->texture);
  node->handle = 0;
  ReleaseAndClear(node->surface);
}

int32_t _vxeD3DCreate(vxeDisplay* display) {
  if (display == nullptr) return kErrGeneral;
  D3DBackEnd* b = display->backEnd;
  const bool made = b == nullptr;
  // A back end made here is freed again when its device objects fail.
  FreeGuard<D3DBackEnd> madeBackEnd;
  FreeGuard<World*> madeWorlds;
  if (made) {
    b = _vxeNew<D3DBackEnd>();
    madeBackEnd.reset(b);
    if (b == nullptr) return kErrGeneral;
    b->worlds = _vxeNewArray<World*>(kD3DWorldCapacityAtCreation);
    madeWorlds.reset(b->worlds);
    if (b->worlds == nullptr) return kErrGeneral;
    b->worldCapacity = kD3DWorldCapacityAtCreation;
  } else {
    // A re-creation starts from no device objects, whatever a close left.
    ReleaseDeviceObjects(b);
  }
  b->directDraw = display->directDraw;
  b->palette = display->palette;
  b->renderSurface = display->backBuffer;
  b->width = display->width;
  b->height = display->height;
  b->widthF = static_cast<float>(b->width);
  b->halfWidthF = b->widthF / 2.0f;
  b->heightF = static_cast<float>(b->height);
  b->halfHeightF = b->heightF / 2.0f;
  b->backgroundIndex = 0;
  b->display = display;

  if (!MakeDeviceObjects(b, display)) {
    ReleaseDeviceObjects(b);
    return kErrGeneral;
  }
  madeWorlds.release();
  madeBackEnd.release();
  display->backEnd = b;
  // Nodes kept across a re-open hold bitmaps in the old depth's pixels; a
  // bitmap that cannot be read again is left without pixels and drawn
  // untextured.
  const bool deepBefore = b->bitsPerPixel > 8;
  b->bitsPerPixel = display->bitsPerPixel;
  if (!made && deepBefore != (b->bitsPerPixel > 8)) {
    for (D3DTextureNode* node = b->front; node != nullptr; node = node->towardBack)
      _vxeLoadBMInfoPixels(nullptr, node->bitmap);
  }
  return 0;
}

int32_t _vxeD3DRelease(vxeDisplay* display, int32_t all) {
  if (display == nullptr || display->backEnd == nullptr) return 0;
  D3DBackEnd* b = display->backEnd;
  ReleaseDeviceObjects(b);
  if (all) {
    _vxeD3DFreeTextureNodes(b);
    // The worlds outlive the display: they must not keep a pointer to it.
    for (uint32_t i = 0; i < b->worldCount; ++i) LetWorldGo(b->worlds[i]);
    _vxeFree(b->worlds);
    _vxeFree(b);
    display->backEnd = nullptr;
  } else {
    for (D3DTextureNode* node = b->front; node != nullptr; node = node->towardBack)
      _vxeD3DReleaseNodeTexture(node);
  }
  return 0;
}

int32_t _vxeD3DAttachWorld(vxeDisplay* display, World* world) {
  if (display == nullptr || world == nullptr || display->backEnd == nullptr) return kErrGeneral;
  // A world is in the array of the one display it names, once, so that its
  // destruction's one detach leaves it in no array. Its bitmaps' nodes live
  // in that display's back end: another display waits for the detach.
  if (world->display == display) return 0;
  if (world->display != nullptr) return kErrGeneral;
  D3DBackEnd* b = display->backEnd;
  if (b->worldCount >= b->worldCapacity) {
    if (!_vxeGrowArray(&b->worlds, &b->worldCapacity, b->worldCapacity / 4 + 1)) {
      return kErrGeneral;
    }
  }
  b->worlds[b->worldCount++] = world;
  world->display = display;
  world->textureNotifications = &kTextureNotifications;
  return 0;
}

int32_t _vxeD3DDetachWorld(vxeDisplay* display, World* world) {
  // A world attached elsewhere stays attached there.
  if (world == nullptr || display == nullptr || world->display != display) return 0;
  if (D3DBackEnd* b = display->backEnd) {
    for (uint32_t i = 0; i < b->worldCount; ++i) {
      if (b->worlds[i] != world) continue;
      for (uint32_t k = i + 1; k < b->worldCount; ++k) b->worlds[k - 1] = b->worlds[k];
      --b->worldCount;
      break;
    }
  }
  LetWorldGo(world);
  return 0;
}

int32_t _vxeD3DAddTextureNode(D3DBackEnd* b, BMInfo* bitmap) {
  if (b == nullptr || bitmap == nullptr) return kErrGeneral;
  auto* node = _vxeNew<D3DTextureNode>();
  if (node == nullptr) return kErrGeneral;
  // One node per bitmap.
  _vxeD3DRemoveTextureNode(nullptr, bitmap);
  node->bitmap = bitmap;
  node->backEnd = b;
  LinkAtBack(b, node);
  bitmap->textureNode = node;
  bitmap->textureNodeNotifications = &kTextureNotifications;
  return 0;
}

int32_t _vxeD3DRemoveTextureNode(D3DBackEnd*, BMInfo* bitmap) {
  if (bitmap == nullptr || bitmap->textureNode == nullptr) return 0;
  D3DTextureNode* node = bitmap->textureNode;
  _vxeD3DReleaseNodeTexture(node);
  Unlink(node->backEnd, node);
  _vxeFree(node);
  LetBitmapGo(bitmap);
  return 0;
}

int32_t _vxeD3DFreeTextureNodes(D3DBackEnd* b) {
  if (b == nullptr) return 0;
  D3DTextureNode* node = b->front;
  while (node != nullptr) {
    D3DTextureNode* next = node->towardBack;
    _vxeD3DReleaseNodeTexture(node);
    if (node->bitmap != nullptr) LetBitmapGo(node->bitmap);
    _vxeFree(node);
    node = next;
  }
  b->front = nullptr;
  b->back = nullptr;
  return 0;
}

int32_t _vxeD3DEvictTexture(D3DBackEnd* b) {
  if (b == nullptr || b->front == nullptr) return 0;
  // The few most recently used textures are kept: start past at most four.
  D3DTextureNode* start = b->front;
  for (int32_t step = 0; step < 4 && start->towardBack != nullptr; ++step) {
    start = start->towardBack;
  }
  D3DTextureNode* victim = nullptr;
  for (D3DTextureNode* n = start; n != nullptr && victim == nullptr; n = n->towardBack) {
    if (n->surface != nullptr) victim = n;
  }
  for (D3DTextureNode* n = start->towardFront; n != nullptr && victim == nullptr;
       n = n->towardFront) {
    if (n->surface != nullptr) victim = n;
  }
  if (victim == nullptr) return 0;
  _vxeD3DReleaseNodeTexture(victim);
  Unlink(b, victim);
  LinkAtBack(b, victim);
  return 1;
}

int32_t _vxeCreateBMInfoTexture(D3DBackEnd* backEnd, BMInfo* bitmap) {
  // Only a bitmap with a texture node gets a surface.
  if (bitmap == nullptr || bitmap->textureNode == nullptr) return 0;
  if (backEnd == nullptr || bitmap->textureNode->backEnd != backEnd ||
      backEnd->directDraw == nullptr || backEnd->device == nullptr || backEnd->display == nullptr ||
      bitmap->pixels == nullptr || bitmap->width <= 0 || bitmap->height <= 0)
    return kErrGeneral;
  const vxeDisplay* display = backEnd->display;
  const bool deep = display->bitsPerPixel > 8;
  D3DTextureNode* node = bitmap->textureNode;
  _vxeD3DReleaseNodeTexture(node);

  // The surface; video memory is won back from other textures.
  platform::SurfaceRequest request{
      bitmap->width, bitmap->height,
      backEnd->softwareDevice ? platform::MemoryKind::kSystem : platform::MemoryKind::kVideo, true};
  platform::Surface* surface = nullptr;
  int32_t r = backEnd->directDraw->CreateSurface(request, &surface);
  while (r == platform::kDisplayOutOfVideoMemory && _vxeD3DEvictTexture(backEnd) != 0) {
    r = backEnd->directDraw->CreateSurface(request, &surface);
  }
  if (r != platform::kDisplayOk) return kErrGeneral;
  platform::Texture3D* texture = nullptr;
  uint32_t handle = 0;
  auto fail = [&]() {
    if (texture != nullptr) texture->Release();
    surface->Release();
    return kErrGeneral;
  };
  // The surface must hold the bitmap's pixel format.
  if (surface->bytesPerPixel() != (deep ? 2 : 1)) return fail();

  // Palette, texture and handle.
  if (!deep && backEnd->palette != nullptr &&
      surface->SetPalette(backEnd->palette) != platform::kDisplayOk)
    return fail();
  if (platform::Texture3D::FromSurface(surface, &texture) != platform::kDisplayOk) return fail();
  if (texture->GetHandle(backEnd->device, &handle) != platform::kDisplayOk || handle == 0)
    return fail();

  // The pixels, row by row in the bitmap's order.
  platform::LockedSurface locked;
  if (surface->Lock(&locked) != platform::kDisplayOk) return fail();
  const size_t rowBytes = static_cast<size_t>(bitmap->width) * (deep ? 2 : 1);
  for (int32_t y = 0; y < bitmap->height; ++y) {
    std::memcpy(locked.pixels + static_cast<size_t>(y) * locked.pitch,
                bitmap->pixels + static_cast<size_t>(y) * rowBytes, rowBytes);
  }
  if (surface->Unlock(locked.pixels) != platform::kDisplayOk) return fail();

  // The display's key colour.
  if (surface->SetColourKey(display->keyValue, display->keyValue) != platform::kDisplayOk)
    return fail();

  node->surface = surface;
  node->texture = texture;
  node->handle = handle;
  return 0;
}

int32_t vxeD3DProbeHardware(platform::DeviceDesc3D* out) {
  platform::DisplayDevice* directDraw = nullptr;
  if (platform::DisplayDevice::Create(&directDraw) != kDisplayOk) return 0;
  platform::System3D* direct3D = nullptr;
  int32_t found = 0;
  if (platform::System3D::Create(directDraw, &direct3D) == kDisplayOk) {
    platform::DeviceFound3D result{};
    const platform::DeviceSearch3D hardware{false, 0, true, true};
    if (direct3D->FindDevice(hardware, &result) == kDisplayOk && result.hardware.flags != 0) {
      found = 1;
      if (out != nullptr) *out = result.hardware;
    }
    direct3D->Release();
  }
  directDraw->Release();
  return found;
}

int32_t _vxeD3DResetSurface(vxeDisplay* display) {
  if (display == nullptr || display->backEnd == nullptr) return kErrGeneral;
  D3DBackEnd* b = display->backEnd;
  if (b->device == nullptr) return kErrGeneral;  // released: the next open makes it again
  b->palette = display->palette;
  if (display->bitsPerPixel <= 8 && b->palette != nullptr) {
    if (b->renderSurface == nullptr || b->renderSurface->SetPalette(b->palette) != kDisplayOk)
      return kErrGeneral;
  }
  return _vxeD3DSetBackground(b, b->backgroundIndex);
}

int32_t _vxeD3DSetBackground(D3DBackEnd* b, int32_t index) {
  if (b == nullptr || b->backgroundMaterial == nullptr || b->display == nullptr) return kErrGeneral;
  if (index < 0 || index >= kPaletteSize) return kErrGeneral;
  const PaletteEntry& e = b->display->entries[index];
  platform::MaterialDesc3D material{};
  material.diffuse = platform::Colour3D{e.red / 255.0f, e.green / 255.0f, e.blue / 255.0f, 1.0f};
  material.rampSize = 1;
  if (b->backgroundMaterial->SetMaterial(material) != kDisplayOk) return kErrGeneral;
  b->backgroundIndex = index;
  return 0;
}

}  // namespace vxe
