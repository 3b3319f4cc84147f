#include "engine/scene/bitmap_info.h"

#include <cstring>

#include "engine/core/dictionary.h"
#include "engine/core/memory.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/render/d3d_backend.h"
#include "engine/render/display.h"
#include "engine/scene/archive.h"
#include "engine/scene/bitmap_file.h"

namespace vxe {
namespace {

BMInfoHandle HandleOf(World* world, const BMInfo* bitmap) {
  return &world->itemLists[kBMInfo].slots[bitmap->header.listIndex];
}

// Frees a bitmap that is in neither the list nor the dictionary.
void FreeBitmap(BMInfo* bitmap) {
  _vxeFree(bitmap->pixels);
  _vxeFree(bitmap->fileName);
  _vxeFree(bitmap->header.tag);
  ReleaseArchive(bitmap->archive);
  _vxeFree(bitmap);
}

// The Direct3D back end that draws the world, or null.
D3DBackEnd* BackEndOf(const World* world) {
  return world != nullptr && world->display != nullptr ? world->display->backEnd : nullptr;
}

BMInfoTextureHooks g_textureHooks{};

int32_t AddTextureNode(D3DBackEnd* backEnd, BMInfo* bitmap) {
  return g_textureHooks.addNode != nullptr ? g_textureHooks.addNode(backEnd, bitmap) : kErrGeneral;
}

int32_t RemoveTextureNode(D3DBackEnd* backEnd, BMInfo* bitmap) {
  return g_textureHooks.removeNode != nullptr ? g_textureHooks.removeNode(backEnd, bitmap) : 0;
}

void ReleaseNodeTexture(D3DTextureNode* node) {
  if (g_textureHooks.releaseTexture != nullptr) g_textureHooks.releaseTexture(node);
}

int32_t EvictTexture(D3DBackEnd* backEnd) {
  return g_textureHooks.evictTexture != nullptr ? g_textureHooks.evictTexture(backEnd) : 0;
}

BMInfo* ValidBitmap(BMInfoHandle handle) {
  if (handle == nullptr || *handle == nullptr || IsFreeSlotValue(*handle)) return nullptr;
  auto* bitmap = static_cast<BMInfo*>(*handle);
  return bitmap->header.type == kBMInfo ? bitmap : nullptr;
}

// World destruction deletes bitmaps through their handles.
const bool kBMInfoKindRegistered = [] {
  ObjectKindOps ops{};
  ops.deleteObject = [](World* world, void* handle) {
    return vxeDeleteBMInfo(world, static_cast<BMInfoHandle>(handle));
  };
  SetObjectKindOps(kBMInfo, ops);
  return true;
}();

}  // namespace

BMInfoHandle vxeDefineBMInfo(World* world, const char* tag, const char* fileName,
                             ResourceArchive* archive) {
  (void)kBMInfoKindRegistered;
  if (world == nullptr || fileName == nullptr) return nullptr;
  if (tag != nullptr) {
    if (void* existing = FindEntryInDictionary(world, tag)) {
      return ObjectTypeOf(existing) == kBMInfo
                 ? HandleOf(world, static_cast<const BMInfo*>(existing))
                 : nullptr;
    }
  }
  auto* bitmap = _vxeNew<BMInfo>();
  if (bitmap == nullptr) return nullptr;
  bitmap->header.type = kBMInfo;
  // The bitmap reads its archive again on every reload, so it keeps it open
  // for as long as it lives.
  bitmap->archive = RetainArchive(archive);
  if (tag != nullptr) bitmap->header.tag = _vxeCopyString(tag);
  bitmap->fileName = _vxeCopyString(fileName);
  if ((tag != nullptr && bitmap->header.tag == nullptr) || bitmap->fileName == nullptr ||
      _vxeLoadBMInfoPixels(world, bitmap) != 0) {
    FreeBitmap(bitmap);
    return nullptr;
  }
  // A world drawn through a Direct3D back end gives each bitmap a texture
  // node there; its texture is made on first use.
  D3DBackEnd* backEnd = BackEndOf(world);
  if (backEnd != nullptr && AddTextureNode(backEnd, bitmap) != 0) {
    FreeBitmap(bitmap);
    return nullptr;
  }
  if (AddItemToList(world, bitmap) != 0) {
    RemoveTextureNode(backEnd, bitmap);
    FreeBitmap(bitmap);
    return nullptr;
  }
  if (tag != nullptr && AddEntryToDictionary(world, bitmap) != 0) {
    RemoveItemFromList(world, bitmap);
    RemoveTextureNode(backEnd, bitmap);
    FreeBitmap(bitmap);
    return nullptr;
  }
  return HandleOf(world, bitmap);
}

int32_t _vxeLoadBMInfoPixels(World* world, BMInfo* bitmap) {
  if (bitmap == nullptr) return kErrGeneral;
  if (bitmap->pixels != nullptr) {
    _vxeFree(bitmap->pixels);
    bitmap->pixels = nullptr;
    // The back end makes the texture again from the new pixels.
    ReleaseNodeTexture(bitmap->textureNode);
  }
  int32_t result = LoadBitmapTexture(bitmap->fileName, bitmap, bitmap->archive);
  if (result != 0) return result;
  const vxeDisplay* display = world != nullptr ? world->display : nullptr;
  if (display != nullptr && display->bitsPerPixel > 8) {
    uint8_t rgb[256][3];
    for (int32_t i = 0; i < 256; ++i) {
      rgb[i][0] = display->entries[i].red;
      rgb[i][1] = display->entries[i].green;
      rgb[i][2] = display->entries[i].blue;
    }
    return _vxeConvertBMInfoTo16Bit(bitmap, rgb);
  }
  return 0;
}

int32_t _vxeConvertBMInfoTo16Bit(BMInfo* bitmap, const uint8_t rgb[256][3]) {
  if (bitmap == nullptr || bitmap->pixels == nullptr || rgb == nullptr) return kErrGeneral;
  int64_t count = static_cast<int64_t>(bitmap->width) * bitmap->height;
  auto* deep = _vxeNewArray<uint16_t>(count);
  if (deep == nullptr) {
    _vxeFree(bitmap->pixels);
    bitmap->pixels = nullptr;
    return kErrGeneral;
  }
  for (int64_t i = 0; i < count; ++i) {
    const uint8_t* c = rgb[bitmap->pixels[i]];
    deep[i] = _vxePixel16FromRgb(c[0], c[1], c[2]);
  }
  _vxeFree(bitmap->pixels);
  bitmap->pixels = reinterpret_cast<uint8_t*>(deep);
  return 0;
}

int32_t _vxeCreateBMInfoTexture(D3DBackEnd* backEnd, BMInfo* bitmap) {
  // Only a bitmap with a texture node gets a surface.
  if (bitmap == nullptr || bitmap->textureNode == nullptr) return 0;
  if (backEnd == nullptr || backEnd->directDraw == nullptr || backEnd->device == nullptr ||
      backEnd->display == nullptr || bitmap->pixels == nullptr || bitmap->width <= 0 ||
      bitmap->height <= 0)
    return kErrGeneral;
  const vxeDisplay* display = backEnd->display;
  const bool deep = display->bitsPerPixel > 8;
  D3DTextureNode* node = bitmap->textureNode;
  ReleaseNodeTexture(node);

  // The surface; video memory is won back from other textures.
  platform::SurfaceRequest request{
      bitmap->width, bitmap->height,
      backEnd->softwareDevice ? platform::MemoryKind::kSystem : platform::MemoryKind::kVideo, true};
  platform::Surface* surface = nullptr;
  int32_t r = backEnd->directDraw->CreateSurface(request, &surface);
  while (r == platform::kDisplayOutOfVideoMemory && EvictTexture(backEnd) != 0) {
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

void _vxeSetBMInfoTextureHooks(const BMInfoTextureHooks& hooks) { g_textureHooks = hooks; }

int32_t vxeDeleteBMInfo(World* world, BMInfoHandle handle) {
  BMInfo* bitmap = ValidBitmap(handle);
  if (world == nullptr || bitmap == nullptr) return kErrGeneral;
  if (bitmap->header.count != 0) return kErrBMInfoInUse;
  if ((bitmap->header.flags & kObjectInDictionary) != 0) {
    RemoveEntryFromDictionary(world, bitmap->header.tag);
  }
  int32_t result = RemoveItemFromList(world, bitmap);
  if (bitmap->textureNode != nullptr) RemoveTextureNode(BackEndOf(world), bitmap);
  FreeBitmap(bitmap);
  return result;
}

int32_t vxeGetBMInfoWidth(BMInfoHandle handle) {
  BMInfo* bitmap = ValidBitmap(handle);
  return bitmap != nullptr ? bitmap->width : 0;
}

int32_t vxeGetBMInfoHeight(BMInfoHandle handle) {
  BMInfo* bitmap = ValidBitmap(handle);
  return bitmap != nullptr ? bitmap->height : 0;
}

uint8_t* vxeGetBMInfoPixels(BMInfoHandle handle) {
  BMInfo* bitmap = ValidBitmap(handle);
  return bitmap != nullptr ? bitmap->pixels : nullptr;
}

int32_t vxeGetBMInfoUseCount(BMInfoHandle handle) {
  BMInfo* bitmap = ValidBitmap(handle);
  return bitmap != nullptr ? bitmap->header.count : 0;
}

int32_t _vxeIncrementBMInfoUse(BMInfoHandle handle) {
  BMInfo* bitmap = ValidBitmap(handle);
  if (bitmap == nullptr) return kErrGeneral;
  ++bitmap->header.count;
  return 0;
}

int32_t _vxeDecrementBMInfoUse(BMInfoHandle handle) {
  BMInfo* bitmap = ValidBitmap(handle);
  if (bitmap == nullptr) return kErrGeneral;
  --bitmap->header.count;
  return 0;
}

int32_t vxeGetBMInfoTagLength(BMInfoHandle handle) {
  BMInfo* bitmap = ValidBitmap(handle);
  if (bitmap == nullptr || bitmap->header.tag == nullptr) return 0;
  return static_cast<int32_t>(std::strlen(bitmap->header.tag));
}

int32_t vxeGetBMInfoTag(BMInfoHandle handle, char* buffer) {
  BMInfo* bitmap = ValidBitmap(handle);
  if (buffer == nullptr) return kErrGeneral;
  const char* tag = bitmap != nullptr && bitmap->header.tag != nullptr ? bitmap->header.tag : "";
  std::memcpy(buffer, tag, std::strlen(tag) + 1);
  return 0;
}

int32_t vxeIsBMInfo(BMInfoHandle handle) {
  return ValidBitmap(handle) != nullptr ? 0 : kErrGeneral;
}

int32_t vxeIsBMInfoInDictionary(BMInfoHandle handle) {
  BMInfo* bitmap = ValidBitmap(handle);
  return bitmap != nullptr ? static_cast<int32_t>(bitmap->header.flags & kObjectInDictionary) : 0;
}

}  // namespace vxe
