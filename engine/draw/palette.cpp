/*
 * Palette and pen-array objects: a palette is made from a bitmap's colour table laid over the
 * current system palette, edited only inside its layout's picture range, and turned into the
 * screen's logical palette by vxeRealizePalette. Every edit sets changed, and that flag is what
 * makes the next realization rebuild gdiPalette. Pen arrays read a palette's entries once, at
 * creation, to build a shade table or a fog table. The system-palette take-over keeps process-wide
 * state: the system colours are saved on the first take-over only, and a restore writes them back
 * only after a take-over.
 */
#include "engine/draw/palette.h"

#include <algorithm>
#include <iterator>

#include "engine/core/dictionary.h"
#include "engine/core/memory.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/scene/bitmap_file.h"
#include "platform/system_palette.h"

namespace vxe {
namespace {

// Picture range of each layout.
int32_t PictureFirst(const Palette* p) { return p->full != 0 ? 1 : kPictureFirstNotFull; }
// These two bounds limit every edit below (set, rotate, remap, brighten, darken); a full palette
// gives 1..254, a not-full one kPictureFirstNotFull..kPictureLastNotFull.
int32_t PictureLast(const Palette* p) { return p->full != 0 ? 254 : kPictureLastNotFull; }

// The 19 system colours the take-over sets, in order, with their values.
struct TakeOverColor {
  int element;
  uint32_t color;
};
constexpr uint32_t kBlack = platform::Rgb(0, 0, 0);
constexpr uint32_t kWhite = platform::Rgb(255, 255, 255);
// Each element is paired with its own colour because the two are copied into parallel arrays for
// SetSystemColors, where index i of one must match index i of the other.
constexpr TakeOverColor kTakeOverColors[] = {
    {platform::kColorActiveBorder, kBlack},    {platform::kColorActiveCaption, kWhite},
    {platform::kColorAppWorkspace, kWhite},    {platform::kColorBackground, kWhite},
    {platform::kColorBtnFace, kWhite},         {platform::kColorBtnShadow, kBlack},
    {platform::kColorBtnText, kBlack},         {platform::kColorCaptionText, kBlack},
    {platform::kColorGrayText, kBlack},        {platform::kColorHighlight, kBlack},
    {platform::kColorHighlightText, kWhite},   {platform::kColorInactiveBorder, kWhite},
    {platform::kColorInactiveCaption, kWhite}, {platform::kColorMenu, kWhite},
    {platform::kColorMenuText, kBlack},        {platform::kColorScrollBar, kWhite},
    {platform::kColorWindow, kWhite},          {platform::kColorWindowFrame, kBlack},
    {platform::kColorWindowText, kBlack},
};
// This count of 19 sizes the saved colours and both parallel arrays.
constexpr int kTakeOverCount = static_cast<int>(std::size(kTakeOverColors));

// Process-wide take-over state.
bool gSystemColorsSaved = false;
// Once gSystemColorsSaved is set it stays set, so a second take-over after a restore does not save
// again and the saved colours remain those from before the first take-over.
bool gSystemPaletteTaken = false;
uint32_t gSavedSystemColors[kTakeOverCount];

// Only an object flagged as in the dictionary and holding a tag is removed from it.
void TakeOutOfDictionary(World* world, ObjectHeader* header) {
  if ((header->flags & kObjectInDictionary) != 0 && header->tag != nullptr) {
    _vxeRemoveObjectFromDictionary(world, header);
  }
}

// Enters a new object in the world's list, or marks it unlisted.
bool List(World* world, ObjectHeader* header) {
  // Without a world the object is only marked unlisted, and this never fails.
  if (world == nullptr) {
    header->listIndex = -1;
    return true;
  }
  // AddItemToList returns 0 on success.
  return AddItemToList(world, header) == 0;
}

int32_t Unlist(World* world, ObjectHeader* header) {
  // Without a world there is nothing to remove, so the delete functions return 0.
  if (world == nullptr) return 0;
  TakeOutOfDictionary(world, header);
  return RemoveItemFromList(world, header);
}

platform::PaletteColor ToPlatform(const PaletteEntry& e) {
  return {e.red, e.green, e.blue, e.flags};
}

// This serves both creation failures and deletion; it frees the tag, the table and the head in
// that order.
void FreePenArray(PenArray* pens) {
  if (pens == nullptr) return;
  _vxeFree(pens->header.tag);
  _vxeFree(pens->table);
  _vxeFree(pens);
}

}  // namespace

// Registered by the engine's start (engine.cpp).
void _vxeRegisterPaletteKinds() {
  ObjectKindOps paletteOps{};
  // World-driven deletion of kPalette and kPenArray objects goes through the same public delete
  // functions that callers use.
  paletteOps.deleteObject = [](World* world, void* object) {
    return vxeDeletePalette(world, static_cast<Palette*>(object));
  };
  SetObjectKindOps(kPalette, paletteOps);
  ObjectKindOps penOps{};
  penOps.deleteObject = [](World* world, void* object) {
    return vxeDeletePenArray(world, static_cast<PenArray*>(object));
  };
  SetObjectKindOps(kPenArray, penOps);
}

Palette* vxeCreatePalette(World* world, ResourceArchive* archive, const char* bitmapName,
                          int32_t full) {
  if (bitmapName == nullptr) return nullptr;
  // The guard frees the palette on every early return below; release() hands it to the caller only
  // on success.
  FreeGuard<Palette> made(_vxeNew<Palette>());
  Palette* palette = made.get();
  if (palette == nullptr) return nullptr;
  palette->header.type = kPalette;
  palette->full = full;
  palette->changed = 1;

  platform::PaletteColor system[platform::kSystemPaletteSize];
  // All 256 entries are seeded from the system palette, so any entry the bitmap does not cover
  // keeps the system's colour and flags.
  platform::GetSystemPaletteEntries(system);
  for (int32_t i = 0; i < kPaletteSize; ++i) {
    palette->entries[i] = {system[i].red, system[i].green, system[i].blue, system[i].flags};
  }

  // The guard frees the DIB on every return, and it is freed early at reset() below.
  FreeGuard<void> loaded(archive != nullptr ? LoadDibFromArchive(archive, bitmapName)
                                            : LoadDibFile(bitmapName));
  const void* dib = loaded.get();
  const int32_t colorCount = dib != nullptr ? _vxeDibColorCount(dib) : 0;
  // An unreadable bitmap and a bitmap without colours both end here, and the guard frees the
  // palette.
  if (colorCount <= 0) return nullptr;
  palette->version = kLogicalPaletteVersion;
  // For example, 16 colours give entryCount 16 and a 300-colour count gives 256.
  palette->entryCount = static_cast<uint16_t>(std::min(colorCount, kPaletteSize));

  // The reader has checked that the whole colour table lies inside the DIB.
  const uint32_t headerSize = _vxeDibInfoSize(dib);
  // A 12-byte header is the core BMP header with 3-byte RGB triples; other headers use 4-byte
  // quads. Both store blue first, hence bgr[2] as red.
  const int32_t stride = headerSize == 12 ? 3 : 4;
  const uint8_t* table = static_cast<const uint8_t*>(dib) + headerSize;

  palette->entries[0] = {0, 0, 0, 0};
  int32_t first = 1;
  int32_t last = 254;
  if (full == 0) {
    // In the not-full layout the system-owned entries 1..kPictureFirstNotFull-1 and
    // kPictureLastNotFull+1..254 keep the system's colours, but their flags are cleared.
    for (int32_t i = 1; i < kPictureFirstNotFull; ++i) palette->entries[i].flags = 0;
    for (int32_t i = kPictureLastNotFull + 1; i < 255; ++i) palette->entries[i].flags = 0;
    first = kPictureFirstNotFull;
    last = kPictureLastNotFull;
  }
  // The loop stops at colorCount. A 16-colour bitmap in the full layout fills only entries 1..15;
  // in the not-full layout, a bitmap with kPictureFirstNotFull colours or fewer fills none.
  for (int32_t i = first; i <= last && i < colorCount; ++i) {
    const uint8_t* bgr = table + static_cast<int64_t>(i) * stride;
    palette->entries[i] = {bgr[2], bgr[1], bgr[0], kPaletteEntryNoCollapse};
  }
  palette->entries[255] = {255, 255, 255, 0};
  loaded.reset();

  // If listing fails, the guard frees the palette.
  if (!List(world, &palette->header)) return nullptr;
  return made.release();
}

Palette* vxeDuplicatePalette(World* world, const Palette* palette) {
  if (palette == nullptr) return nullptr;
  FreeGuard<Palette> made(_vxeNew<Palette>());
  Palette* copy = made.get();
  if (copy == nullptr) return nullptr;
  copy->header.type = kPalette;
  copy->version = palette->version;
  copy->entryCount = palette->entryCount;
  std::copy(std::begin(palette->entries), std::end(palette->entries), copy->entries);
  copy->full = palette->full;
  // changed is set so that the copy's first realization builds a screen palette of its own.
  copy->changed = 1;
  if (!List(world, &copy->header)) return nullptr;
  return made.release();
}

int32_t vxeDeletePalette(World* world, Palette* palette) {
  if (palette == nullptr) return kErrGeneral;
  // The screen palette is unrealized and deleted before the object's memory goes.
  if (palette->gdiPalette != nullptr) {
    platform::UnrealizeLogicalPalette(palette->gdiPalette);
    platform::DeleteLogicalPalette(palette->gdiPalette);
  }
  // The list removal's result is kept so it can be returned after the object is freed.
  const int32_t result = Unlist(world, &palette->header);
  _vxeFree(palette->header.tag);
  _vxeFree(palette);
  return result;
}

int32_t vxeRealizePalette(void* window, Palette* palette) {
  if (palette == nullptr) return kErrGeneral;
  // The old screen palette is released before the new one is made. If creation fails, gdiPalette
  // stays null and changed stays 1, so the next call tries again.
  if (palette->changed != 0) {
    if (palette->gdiPalette != nullptr) {
      platform::UnrealizeLogicalPalette(palette->gdiPalette);
      platform::DeleteLogicalPalette(palette->gdiPalette);
      palette->gdiPalette = nullptr;
    }
    platform::PaletteColor colors[platform::kSystemPaletteSize];
    for (int32_t i = 0; i < kPaletteSize; ++i) colors[i] = ToPlatform(palette->entries[i]);
    // All 256 entries are converted, but only the first entryCount of them go into the screen
    // palette.
    palette->gdiPalette = platform::CreateLogicalPalette(colors, palette->entryCount);
    if (palette->gdiPalette == nullptr) return kErrGeneral;
    palette->changed = 0;
  } else if (palette->gdiPalette != nullptr) {
    // An unchanged palette is unrealized and then realized again, which re-applies it to the
    // window.
    platform::UnrealizeLogicalPalette(palette->gdiPalette);
  }
  platform::RealizeLogicalPalette(window, palette->gdiPalette);
  return 0;
}

int32_t vxeTakeSystemPalette() {
  // The take-over runs only on an 8-bit screen whose system palette is in static use; any other
  // case returns 0 and changes nothing.
  if (platform::GetSystemPaletteUse() != platform::SystemPaletteUse::kStatic ||
      platform::ScreenBitsPerPixel() != 8) {
    return 0;
  }
  int elements[kTakeOverCount];
  uint32_t colors[kTakeOverCount];
  for (int i = 0; i < kTakeOverCount; ++i) {
    elements[i] = kTakeOverColors[i].element;
    colors[i] = kTakeOverColors[i].color;
  }
  if (!gSystemColorsSaved) {
    for (int i = 0; i < kTakeOverCount; ++i) {
      gSavedSystemColors[i] = platform::GetSystemColor(elements[i]);
    }
    gSystemColorsSaved = true;
  }
  // The static use is switched off before the 19 colours are set.
  platform::SetSystemPaletteUse(platform::SystemPaletteUse::kNoStatic);
  platform::SetSystemColors(kTakeOverCount, elements, colors);
  gSystemPaletteTaken = true;
  return 0;
}

int32_t vxeRestoreSystemPalette() {
  // The flag makes a second restore, or a restore without a take-over, do nothing.
  if (!gSystemPaletteTaken) return 0;
  int elements[kTakeOverCount];
  for (int i = 0; i < kTakeOverCount; ++i) elements[i] = kTakeOverColors[i].element;
  platform::SetSystemPaletteUse(platform::SystemPaletteUse::kStatic);
  platform::SetSystemColors(kTakeOverCount, elements, gSavedSystemColors);
  gSystemPaletteTaken = false;
  return 0;
}

int32_t vxeGetPaletteEntry(const Palette* palette, int32_t index, uint8_t* red, uint8_t* green,
                           uint8_t* blue) {
  if (palette == nullptr || index < 0 || index >= kPaletteSize || red == nullptr ||
      green == nullptr || blue == nullptr) {
    return kErrGeneral;
  }
  *red = palette->entries[index].red;
  *green = palette->entries[index].green;
  *blue = palette->entries[index].blue;
  return 0;
}

int32_t vxeGetPaletteEntries(const Palette* palette, int32_t first, int32_t count,
                             PaletteEntry* out) {
  // The sum is taken in 64 bits so a large first plus count cannot wrap. A count of 0 is accepted
  // even with a null out.
  if (palette == nullptr || first < 0 || count < 0 ||
      static_cast<int64_t>(first) + count > kPaletteSize || (count > 0 && out == nullptr)) {
    return kErrGeneral;
  }
  std::copy(palette->entries + first, palette->entries + first + count, out);
  return 0;
}

int32_t vxeSetPaletteEntry(Palette* palette, int32_t index, uint8_t red, uint8_t green,
                           uint8_t blue) {
  // For example, index 5 of a not-full palette is rejected and nothing changes.
  if (palette == nullptr || index < PictureFirst(palette) || index > PictureLast(palette)) {
    return kErrGeneral;
  }
  PaletteEntry& e = palette->entries[index];
  e.red = red;
  e.green = green;
  e.blue = blue;
  palette->changed = 1;
  return 0;
}

int32_t vxeRotatePalette(Palette* palette, int32_t first, int32_t count, int32_t up) {
  // The last rotated index must not pass PictureLast. In the full layout, first 250 with count 5
  // gives 255 ≤ 255 and is accepted, while count 6 is refused.
  if (palette == nullptr || count <= 0 || first < PictureFirst(palette) ||
      static_cast<int64_t>(first) + count > static_cast<int64_t>(PictureLast(palette)) + 1) {
    return kErrGeneral;
  }
  PaletteEntry* begin = palette->entries + first;
  PaletteEntry* end = begin + count;
  if (up != 0) {
    // Using end - 1 as the middle moves the last entry to the front: [a, b, c] becomes [c, a, b].
    std::rotate(begin, end - 1, end);
  } else {
    // Down moves the first entry to the end: [a, b, c] becomes [b, c, a].
    std::rotate(begin, begin + 1, end);
  }
  palette->changed = 1;
  return 0;
}

int32_t vxeRemapPalette(Palette* palette, const uint8_t* redTable, const uint8_t* greenTable,
                        const uint8_t* blueTable) {
  if (palette == nullptr) return kErrGeneral;
  // Only the picture range is remapped; the flags are kept and a null table leaves its component
  // alone.
  for (int32_t i = PictureFirst(palette); i <= PictureLast(palette); ++i) {
    PaletteEntry& e = palette->entries[i];
    if (redTable != nullptr) e.red = redTable[e.red];
    if (greenTable != nullptr) e.green = greenTable[e.green];
    if (blueTable != nullptr) e.blue = blueTable[e.blue];
  }
  palette->changed = 1;
  return 0;
}

int32_t vxeBrightenPalette(Palette* palette) {
  if (palette == nullptr) return kErrGeneral;
  // Components of 128 and above saturate: 100 becomes 200 and 130 becomes 255.
  auto twice = [](uint8_t c) { return static_cast<uint8_t>(c >= 128 ? 255 : c * 2); };
  for (int32_t i = PictureFirst(palette); i <= PictureLast(palette); ++i) {
    PaletteEntry& e = palette->entries[i];
    e = {twice(e.red), twice(e.green), twice(e.blue), e.flags};
  }
  palette->changed = 1;
  return 0;
}

int32_t vxeDarkenPalette(Palette* palette) {
  if (palette == nullptr) return kErrGeneral;
  for (int32_t i = PictureFirst(palette); i <= PictureLast(palette); ++i) {
    PaletteEntry& e = palette->entries[i];
    // Integer halving rounds down, so 255 becomes 127 and 1 becomes 0.
    e = {static_cast<uint8_t>(e.red / 2), static_cast<uint8_t>(e.green / 2),
         static_cast<uint8_t>(e.blue / 2), e.flags};
  }
  palette->changed = 1;
  return 0;
}

uint8_t vxeFindNearestColor(const Palette* palette, uint8_t red, uint8_t green, uint8_t blue) {
  if (palette == nullptr) return 0;
  // Passing full lets the search cover the range that matches the palette's layout.
  return _vxeNearestPaletteIndex(palette->entries, palette->full, red, green, blue);
}

PenArray* vxeCreatePenArray(World* world, const Palette* palette) {
  if (palette == nullptr) return nullptr;
  auto* pens = _vxeNew<PenArray>();
  if (pens == nullptr) return nullptr;
  pens->header.type = kPenArray;
  pens->table = static_cast<uint8_t*>(_vxeMalloc(kShadeTableSize));
  // Any failure, whether allocation, table building or listing, leads to one cleanup through
  // FreePenArray.
  if (pens->table == nullptr ||
      _vxeBuildShadeTable(pens->table, kShadeRows, kShadeColumns, palette->entries, palette->full) <
          0 ||
      !List(world, &pens->header)) {
    FreePenArray(pens);
    return nullptr;
  }
  return pens;
}

PenArray* vxeCreateFogPenArray(World* world, const Palette* palette, uint8_t fogRed,
                               uint8_t fogGreen, uint8_t fogBlue, const float* curve) {
  if (palette == nullptr) return nullptr;
  auto* pens = _vxeNew<PenArray>();
  if (pens == nullptr) return nullptr;
  pens->header.type = kPenArray;
  pens->fogged = 1;
  pens->fogRed = fogRed;
  pens->fogGreen = fogGreen;
  pens->fogBlue = fogBlue;
  pens->table = static_cast<uint8_t*>(_vxeMalloc(kFogTableSize));
  // The blend table is only a work buffer; the guard frees it once the fog table is composed.
  FreeGuard<uint8_t> blendTable(static_cast<uint8_t*>(_vxeMalloc(kShadeTableSize)));
  uint8_t* blend = blendTable.get();
  // Short-circuiting means the builders run only after both buffers exist, and the blend is built
  // only after the shade table succeeds.
  bool built = pens->table != nullptr && blend != nullptr &&
               _vxeBuildShadeTable(pens->table, kShadeRows, kShadeColumns, palette->entries,
                                   palette->full) >= 0 &&
               _vxeBuildBlendTable(blend, kShadeRows, kShadeColumns, palette->entries, fogRed,
                                   fogGreen, fogBlue, curve, palette->full) >= 0;
  // The shade table built at the start of pens->table is combined with the blend table into the
  // full fog table in the same buffer.
  if (built) _vxeComposeFogTable(pens->table, blend);
  blendTable.reset();
  if (!built || !List(world, &pens->header)) {
    FreePenArray(pens);
    return nullptr;
  }
  return pens;
}

int32_t vxeDeletePenArray(World* world, PenArray* penArray) {
  if (penArray == nullptr) return kErrGeneral;
  const int32_t result = Unlist(world, &penArray->header);
  FreePenArray(penArray);
  return result;
}

int32_t vxeGetFogColorIndex(const PenArray* penArray, uint8_t* index) {
  if (penArray == nullptr || penArray->fogged == 0 || penArray->table == nullptr ||
      index == nullptr) {
    return kErrGeneral;
  }
  *index = penArray->table[15 * kShadeTableSize];
  return 0;
}

}  // namespace vxe
