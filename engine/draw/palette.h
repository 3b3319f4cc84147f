// Palettes (kind 32) and pen arrays (kind 33).
//
// A Palette is a world's logical palette: 256 colours from a bitmap file laid
// over the current system palette, with the screen's logical palette made
// from it on demand. Two layouts exist, chosen by the full flag: full keeps
// entries 1-254 for the picture (0 black, 255 white); not full keeps 10-245
// for it and leaves 0-9 and 246-255 to the system colours. Every change of
// colours stays inside the picture's range.
//
// A PenArray holds the table the renderer lights and fogs palette indices
// with: a ShadeTable, or a FogTable toward one fog colour (shade_tables.h).
#pragma once

#include <cstdint>

#include "engine/core/object.h"
#include "engine/draw/shade_tables.h"

namespace platform {
struct LogicalPalette;
}

namespace vxe {

struct World;
struct ResourceArchive;

constexpr uint16_t kLogicalPaletteVersion = 0x300;
constexpr uint8_t kPaletteEntryNoCollapse = 4;  // flags of the picture's entries

struct Palette {
  ObjectHeader header;  // kPalette; list index -1 when created without a world
  uint16_t version;     // kLogicalPaletteVersion
  uint16_t entryCount;  // the bitmap's colour count, at most 256
  PaletteEntry entries[kPaletteSize];
  int32_t full;
  int32_t changed;                       // the next realization re-creates the screen palette
  platform::LogicalPalette* gdiPalette;  // null until first realized
};

struct PenArray {
  ObjectHeader header;  // kPenArray; list index -1 when created without a world
  int32_t fogged;       // 0: a ShadeTable (4,096 bytes); 1: a FogTable (65,536)
  uint8_t fogRed;
  uint8_t fogGreen;
  uint8_t fogBlue;
  uint8_t* table;  // owned
};

// Palette objects. A null world makes an unlisted object (list index -1).
// Reads `bitmapName` as a member of `archive`, or as a file without one.
// Null when the bitmap cannot be read, has no colour table, or memory or the
// list entry fails.
Palette* vxeCreatePalette(World* world, ResourceArchive* archive, const char* bitmapName,
                          int32_t full);
Palette* vxeDuplicatePalette(World* world, const Palette* palette);
// The list removal's result (0 without a world); kErrGeneral for a null palette.
int32_t vxeDeletePalette(World* world, Palette* palette);

// Makes the palette the window's foreground palette, re-creating the screen
// palette first when the entries changed. 0; kErrGeneral when the screen
// palette cannot be created (the palette stays marked changed).
int32_t vxeRealizePalette(void* window, Palette* palette);
// Takes over the 19 static system colours on an 8-bit screen in static use
// (saving the system colours the first time); otherwise nothing. 0.
int32_t vxeTakeSystemPalette();
// Gives them back after a take-over; otherwise nothing. 0.
int32_t vxeRestoreSystemPalette();

// Entry access. 0, or kErrGeneral (nothing changed) for a null palette or
// argument and for indices outside the ranges given.
int32_t vxeGetPaletteEntry(const Palette* palette, int32_t index, uint8_t* red, uint8_t* green,
                           uint8_t* blue);  // index 0-255
int32_t vxeGetPaletteEntries(const Palette* palette, int32_t first, int32_t count,
                             PaletteEntry* out);  // first + count at most 256
int32_t vxeSetPaletteEntry(Palette* palette, int32_t index, uint8_t red, uint8_t green,
                           uint8_t blue);  // the picture's range only
// Rotates entries first .. first + count - 1 (inside the picture's range, count
// above 0) by one place: up toward higher indices, the last wrapping to first.
int32_t vxeRotatePalette(Palette* palette, int32_t first, int32_t count, int32_t up);
// Each picture entry's component c becomes table[c], for each table given
// (256 bytes each, or null).
int32_t vxeRemapPalette(Palette* palette, const uint8_t* redTable, const uint8_t* greenTable,
                        const uint8_t* blueTable);
int32_t vxeBrightenPalette(Palette* palette);  // components double, 128 and up become 255
int32_t vxeDarkenPalette(Palette* palette);    // components halve
// The nearest entry by squared RGB distance (every entry of a full palette,
// 10-245 otherwise); the first of equal distances wins. 0 for a null palette.
uint8_t vxeFindNearestColor(const Palette* palette, uint8_t red, uint8_t green, uint8_t blue);

// Pen arrays. A null world makes an unlisted object. Null on failure, with
// everything allocated freed.
PenArray* vxeCreatePenArray(World* world, const Palette* palette);
// `curve`: 16 floats (0 first, exactly 1.0 last, all in [0, 1]) or null for
// even steps.
PenArray* vxeCreateFogPenArray(World* world, const Palette* palette, uint8_t fogRed,
                               uint8_t fogGreen, uint8_t fogBlue, const float* curve);
// The list removal's result (0 without a world); kErrGeneral for a null one.
int32_t vxeDeletePenArray(World* world, PenArray* penArray);
// The index of full fog (fog level 15, light 0, colour 0). 0; kErrGeneral for
// a pen array without fog.
int32_t vxeGetFogColorIndex(const PenArray* penArray, uint8_t* index);

// Registers the kind operations (object.h); called by vxeInit.
void _vxeRegisterPaletteKinds();

}  // namespace vxe
