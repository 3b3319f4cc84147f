#include "engine/scene/bitmap_info.h"

#include <cstring>

#include "engine/core/dictionary.h"
#include "engine/core/memory.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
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

// What the world's display's back end takes from its bitmaps, or null.
const BMInfoTextureNotifications* NotificationsOf(const World* world) {
  return world != nullptr && world->display != nullptr ? world->textureNotifications : nullptr;
}

// The Direct3D back end that draws the world, or null.
D3DBackEnd* BackEndOf(const World* world) {
  const BMInfoTextureNotifications* notify = NotificationsOf(world);
  return notify != nullptr ? notify->backEnd(world->display) : nullptr;
}

int32_t AddTextureNode(const World* world, D3DBackEnd* backEnd, BMInfo* bitmap) {
  return NotificationsOf(world)->addNode(backEnd, bitmap);
}

// A bitmap reaches its node through what the node's back end stored with it,
// never through the world, which may have been detached since.
int32_t RemoveTextureNode(BMInfo* bitmap) {
  if (bitmap->textureNode == nullptr) return 0;
  return bitmap->textureNodeNotifications->removeNode(nullptr, bitmap);
}

void ReleaseNodeTexture(BMInfo* bitmap) {
  if (bitmap->textureNode != nullptr)
    bitmap->textureNodeNotifications->releaseTexture(bitmap->textureNode);
}

// The colours of the display whose texture the bitmap's pixels feed, when it
// is deeper than 8 bits: the node's display, else the world's.
bool DeepColoursFor(const World* world, const BMInfo* bitmap, uint8_t rgb[256][3]) {
  if (bitmap->textureNode != nullptr) {
    const BMInfoTextureNotifications* notify = bitmap->textureNodeNotifications;
    return notify->deepColours(notify->nodeDisplay(bitmap->textureNode), rgb);
  }
  const BMInfoTextureNotifications* notify = NotificationsOf(world);
  return notify != nullptr && notify->deepColours(world->display, rgb);
}

BMInfo* ValidBitmap(BMInfoHandle handle) {
  if (handle == nullptr || *handle == nullptr || IsFreeSlotValue(*handle)) return nullptr;
  auto* bitmap = static_cast<BMInfo*>(*handle);
  return bitmap->header.type == kBMInfo ? bitmap : nullptr;
}

// World destruction deletes bitmaps through their handles.
}  // namespace

// Registered by the engine's start (engine.cpp).
void _vxeRegisterBMInfoKind() {
  ObjectKindOps ops{};
  ops.deleteObject = [](World* world, void* handle) {
    return vxeDeleteBMInfo(world, static_cast<BMInfoHandle>(handle));
  };
  SetObjectKindOps(kBMInfo, ops);
}

BMInfoHandle vxeDefineBMInfo(World* world, const char* tag, const char* fileName,
                             ResourceArchive* archive) {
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
  if (backEnd != nullptr && AddTextureNode(world, backEnd, bitmap) != 0) {
    FreeBitmap(bitmap);
    return nullptr;
  }
  if (AddItemToList(world, bitmap) != 0) {
    RemoveTextureNode(bitmap);
    FreeBitmap(bitmap);
    return nullptr;
  }
  if (tag != nullptr && AddEntryToDictionary(world, bitmap) != 0) {
    RemoveItemFromList(world, bitmap);
    RemoveTextureNode(bitmap);
    FreeBitmap(bitmap);
    return nullptr;
  }
  return HandleOf(world, bitmap);
}

int32_t _vxeLoadBMInfoPixels(World* world, BMInfo* bitmap) {
  if (bitmap == nullptr) return kErrGeneral;
  _vxeFree(bitmap->pixels);
  bitmap->pixels = nullptr;
  // The back end makes the texture again from the new pixels.
  ReleaseNodeTexture(bitmap);
  int32_t result = LoadBitmapTexture(bitmap->fileName, bitmap, bitmap->archive);
  if (result != 0) return result;
  uint8_t rgb[256][3];
  if (DeepColoursFor(world, bitmap, rgb)) return _vxeConvertBMInfoTo16Bit(bitmap, rgb);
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

int32_t vxeDeleteBMInfo(World* world, BMInfoHandle handle) {
  BMInfo* bitmap = ValidBitmap(handle);
  if (world == nullptr || bitmap == nullptr) return kErrGeneral;
  if (bitmap->header.count != 0) return kErrBMInfoInUse;
  if ((bitmap->header.flags & kObjectInDictionary) != 0) {
    RemoveEntryFromDictionary(world, bitmap->header.tag);
  }
  int32_t result = RemoveItemFromList(world, bitmap);
  RemoveTextureNode(bitmap);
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
