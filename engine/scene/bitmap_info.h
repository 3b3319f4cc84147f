// Bitmap infos (kind 25): the pixels of one BMP file, used as textures by
// sprites and region polygons and by the client for its 2D overlays. A bitmap
// is handed out as a handle: the address of its slot in the world's kind-25
// item list, which never moves (that list has 800 slots and never grows).
#pragma once

#include <cstdint>

#include "engine/core/object.h"

namespace vxe {

struct World;
struct ResourceArchive;
struct D3DBackEnd;
struct D3DTextureNode;
struct vxeDisplay;
struct BMInfoTextureNotifications;

struct BMInfo {
  ObjectHeader header;  // type 25; count = users of the bitmap
  // width x height 8-bit palette indices, bottom row first; after conversion
  // for a display deeper than 8 bits, width x height 16-bit pixels.
  uint8_t* pixels;
  int32_t width;
  int32_t log2Width;  // log2 of the width, rounded to the nearest integer
  float invWidth;     // 1 / width
  int32_t height;
  ResourceArchive* archive;     // the archive the file came from (retained), or null
  char* fileName;               // owned copy
  D3DTextureNode* textureNode;  // the Direct3D back end's node, or null
  // How the bitmap reaches its node's back end; the back end sets and clears
  // it with textureNode, so that a reload or a deletion reaches the node
  // whether the world is attached, detached or not given.
  const BMInfoTextureNotifications* textureNodeNotifications;
};

// A bitmap handle: the address of the bitmap's slot; *handle is the BMInfo.
using BMInfoHandle = void**;

// The record behind a handle (null for a null handle).
inline BMInfo* BMInfoOf(BMInfoHandle handle) {
  return handle != nullptr ? static_cast<BMInfo*>(*handle) : nullptr;
}

// The handle of the bitmap of that tag: an existing bitmap of the tag is
// returned as it is; otherwise the file is read (from the archive when one is
// given, which the bitmap then keeps alive) and the bitmap entered in the
// world. Null when the tag names another kind or any step fails (nothing is
// left behind).
BMInfoHandle vxeDefineBMInfo(World* world, const char* tag, const char* fileName,
                             ResourceArchive* archive);

// (Re)loads the pixels from the bitmap's file, letting its node's texture go
// (made again on next use), in the format of the display that makes that
// texture: its node's display, or for a bitmap without a node the world's
// display (none for a null world); 0, a code of LoadBitmapTexture, or
// kErrGeneral when the 16-bit copy cannot be allocated.
int32_t _vxeLoadBMInfoPixels(World* world, BMInfo* bitmap);

// The world's display and the Direct3D back end's texture cache
// (d3d_backend.h), which sit above the scene: the back end hands a world
// these when it attaches it (World::textureNotifications, set with the
// display), and a bitmap when it gives it a node; a world without them has
// no back end and keeps 8-bit bitmaps.
struct BMInfoTextureNotifications {
  int32_t (*addNode)(D3DBackEnd* backEnd, BMInfo* bitmap);
  // Takes the bitmap's node out of the back end that holds it (backEnd may
  // be null).
  int32_t (*removeNode)(D3DBackEnd* backEnd, BMInfo* bitmap);
  void (*releaseTexture)(D3DTextureNode* node);
  D3DBackEnd* (*backEnd)(const vxeDisplay* display);             // the display's, or null
  const vxeDisplay* (*nodeDisplay)(const D3DTextureNode* node);  // the node's back end's
  // True for a display of more than 8 bits, with the red, green and blue of
  // its palette's entries written to rgb; false otherwise.
  bool (*deepColours)(const vxeDisplay* display, uint8_t rgb[256][3]);
};

// kErrBMInfoInUse while the bitmap has users (nothing changes); else deletes it and
// returns the list removal's result (0).
int32_t vxeDeleteBMInfo(World* world, BMInfoHandle handle);

int32_t vxeGetBMInfoWidth(BMInfoHandle handle);
int32_t vxeGetBMInfoHeight(BMInfoHandle handle);
uint8_t* vxeGetBMInfoPixels(BMInfoHandle handle);
int32_t vxeGetBMInfoUseCount(BMInfoHandle handle);
// count + 1 / count - 1; 0.
int32_t _vxeIncrementBMInfoUse(BMInfoHandle handle);
int32_t _vxeDecrementBMInfoUse(BMInfoHandle handle);
int32_t vxeGetBMInfoTagLength(BMInfoHandle handle);
// Copies the tag (an empty string without one); 0.
int32_t vxeGetBMInfoTag(BMInfoHandle handle, char* buffer);
// 0 when the handle's slot holds a bitmap (kind 25), else kErrGeneral.
int32_t vxeIsBMInfo(BMInfoHandle handle);
// The in-dictionary flag (flags bit 0).
int32_t vxeIsBMInfoInDictionary(BMInfoHandle handle);

// A palette index in the 16-bit pixel format of deep displays: bits 10-14
// red, 5-9 green, 0-4 blue.
inline uint16_t _vxePixel16FromRgb(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint16_t>(((r & 0xF8) << 7) | ((g & 0xF8) << 2) | (b >> 3));
}

// Replaces the bitmap's 8-bit pixels by 16-bit ones, each index i turned into
// _vxePixel16FromRgb of palette entry i (`rgb`: 256 entries of red, green,
// blue). 0; kErrGeneral when the 16-bit block cannot be allocated, the 8-bit
// pixels then freed and the bitmap left without pixels.
int32_t _vxeConvertBMInfoTo16Bit(BMInfo* bitmap, const uint8_t rgb[256][3]);

// Registers the kind operations (object.h); called by vxeInit.
void _vxeRegisterBMInfoKind();

}  // namespace vxe
