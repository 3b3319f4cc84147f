// Light and fog as table look-ups over a palette's colours.
//
// ShadeTable: 16 rows of 256 bytes, byte row x 256 + colour; row r maps every
// palette index to the index nearest the same colour at brightness r / 15
// (row 0 uniformly the darkest colour, row 15 the identity).
// Blend table: 16 rows of 256 bytes; row s moves every colour s / 15 (or the
// curve's value s) of the way toward a fog colour (row 0 the identity, row 15
// uniformly the colour nearest the fog).
// FogTable: 16 fog levels of one shade table each, byte fog x 4096 + light x
// 256 + colour; level 0 is the shade table, level f blend row f over it.
//
// A light or fog value in [0, 0.99999] as 12.20 fixed point selects its row or
// level by bits 16-19 (floor(16 x value)).
#pragma once

#include <cstdint>

namespace vxe {

struct Camera;

// One palette colour, as a logical palette stores it.
struct PaletteEntry {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
  uint8_t flags;
};
static_assert(sizeof(PaletteEntry) == 4);

constexpr int32_t kPaletteSize = 256;
constexpr int32_t kShadeRows = 16;
constexpr int32_t kShadeColumns = 256;
constexpr int32_t kShadeTableSize = kShadeRows * kShadeColumns;  // 4,096 bytes
constexpr int32_t kFogLevels = 16;
constexpr int32_t kFogTableSize = kFogLevels * kShadeTableSize;  // 65,536 bytes

// Search range of a palette: every entry when full, else 10 to 245 (the
// entries outside keep the system colours).
constexpr int32_t kPictureFirstNotFull = 10;
constexpr int32_t kPictureLastNotFull = 245;

// The entry of the search range nearest (red, green, blue) by the sum of the
// squared component differences; the first of equal distances wins.
uint8_t _vxeNearestPaletteIndex(const PaletteEntry* entries, int32_t full, int32_t red,
                                int32_t green, int32_t blue);

// Fills a shade table from 256 palette entries. 1; -1 when rows is not 16 or
// columns not 256 (nothing written).
int32_t _vxeBuildShadeTable(uint8_t* table, int32_t rows, int32_t columns,
                            const PaletteEntry* entries, int32_t full);

// Fills a blend table toward (fogRed, fogGreen, fogBlue), the steps taken
// from `curve` (16 floats) when given. 1; -1 wrong size; -3 a curve whose
// first value is not zero or whose last is not exactly 1.0; -2 a curve value
// outside [0, 1.0] (nothing written on any failure).
int32_t _vxeBuildBlendTable(uint8_t* table, int32_t rows, int32_t columns,
                            const PaletteEntry* entries, uint8_t fogRed, uint8_t fogGreen,
                            uint8_t fogBlue, const float* curve, int32_t full);

// Fills fog levels 1 to 15 of a fog table whose level 0 already holds the
// shade table: level f, light l, colour c = blend row f at shade byte (l, c).
void _vxeComposeFogTable(uint8_t* fogTable, const uint8_t* blendTable);

// Draws the table into the camera's screen for inspection: every byte a
// 2 x 3 block of its own colour, colours 0-127 from line 16 and colours
// 128-255 from line 128, both 32 pixels in; pixels outside the screen are
// left out. 1.
int32_t _vxeDumpShadeTable(const uint8_t* table, void* unused, Camera* camera);

}  // namespace vxe
