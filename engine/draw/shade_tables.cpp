/*
 * Builds the palette's light and fog look-up tables by nearest-colour search, and can paint one
 * onto a camera's screen for inspection. The shade builder scales each palette colour toward
 * black, the blend builder moves it toward a fog colour, and both look up each result with
 * _vxeNearestPaletteIndex after checking every argument. _vxeComposeFogTable needs level 0 already
 * holding a shade table, then chains it through the blend table.
 */
#include "engine/draw/shade_tables.h"

#include "engine/core/fixed.h"
#include "engine/scene/camera.h"

namespace vxe {
namespace {

// The 16 steps i / 15 as 16.16 fractions: floor(i x 65536 / 15).
void LinearFactors(int32_t* factors) {
  for (int32_t i = 0; i < kShadeRows; ++i) factors[i] = F16Div(i << 16, 15 << 16);
}

// floor(value x factor / 65536) with the product formed in 64 bits.
int32_t ScaleDown(int32_t value, int32_t factor) {
  // The shift on a signed 64-bit product floors toward minus infinity, so a negative blend
  // difference rounds away from zero: -100 x 21845 >> 16 gives -34.
  return static_cast<int32_t>((static_cast<int64_t>(value) * factor) >> 16);
}

bool IsZero(float value) { return value == 0.0f; }  // -0 included

}  // namespace

uint8_t _vxeNearestPaletteIndex(const PaletteEntry* entries, int32_t full, int32_t red,
                                int32_t green, int32_t blue) {
  const int32_t first = full != 0 ? 0 : kPictureFirstNotFull;
  const int32_t last = full != 0 ? kPaletteSize - 1 : kPictureLastNotFull;
  int32_t best = first;
  int64_t bestDistance = INT64_MAX;
  for (int32_t i = first; i <= last; ++i) {
    const int64_t dr = entries[i].red - red;
    const int64_t dg = entries[i].green - green;
    const int64_t db = entries[i].blue - blue;
    const int64_t distance = dr * dr + dg * dg + db * db;
    // Strict less-than keeps the earliest of equal distances, and a distance of zero cannot be
    // beaten, so the search stops there.
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
      if (distance == 0) break;
    }
  }
  return static_cast<uint8_t>(best);
}

int32_t _vxeBuildShadeTable(uint8_t* table, int32_t rows, int32_t columns,
                            const PaletteEntry* entries, int32_t full) {
  if (rows != kShadeRows || columns != kShadeColumns || table == nullptr || entries == nullptr) {
    return -1;
  }
  int32_t factors[kShadeRows];
  LinearFactors(factors);

  const uint8_t darkest = _vxeNearestPaletteIndex(entries, full, 0, 0, 0);
  for (int32_t c = 0; c < kShadeColumns; ++c) table[c] = darkest;
  for (int32_t c = 0; c < kShadeColumns; ++c) {
    const PaletteEntry& e = entries[c];
    // Only rows 1 to 14 are searched here. For row 5 the factor is 21845, so a red of 200 is
    // looked up as 66.
    for (int32_t i = 1; i < kShadeRows - 1; ++i) {
      table[i * kShadeColumns + c] =
          _vxeNearestPaletteIndex(entries, full, ScaleDown(e.red, factors[i]),
                                  ScaleDown(e.green, factors[i]), ScaleDown(e.blue, factors[i]));
    }
  }
  // Row 15 stores each index itself without a search, so even entries outside the not-full range
  // map to themselves.
  for (int32_t c = 0; c < kShadeColumns; ++c) {
    table[(kShadeRows - 1) * kShadeColumns + c] = static_cast<uint8_t>(c);
  }
  return 1;
}

int32_t _vxeBuildBlendTable(uint8_t* table, int32_t rows, int32_t columns,
                            const PaletteEntry* entries, uint8_t fogRed, uint8_t fogGreen,
                            uint8_t fogBlue, const float* curve, int32_t full) {
  if (rows != kShadeRows || columns != kShadeColumns || table == nullptr || entries == nullptr) {
    return -1;
  }
  int32_t factors[kShadeRows];
  if (curve == nullptr) {
    LinearFactors(factors);
  } else {
    // Every check runs before the first write, so a rejected curve leaves the table unchanged. A
    // NaN at either end fails here with -3.
    if (!IsZero(curve[0]) || curve[kShadeRows - 1] != 1.0f) return -3;
    for (int32_t i = 0; i < kShadeRows; ++i) {
      // Written so that a NaN fails too.
      if (!(curve[i] >= 0.0f && curve[i] <= 1.0f)) return -2;
      factors[i] = static_cast<int32_t>(static_cast<double>(curve[i]) * 65536.0);
    }
  }

  for (int32_t c = 0; c < kShadeColumns; ++c) table[c] = static_cast<uint8_t>(c);
  for (int32_t c = 0; c < kShadeColumns; ++c) {
    const PaletteEntry& e = entries[c];
    for (int32_t i = 1; i < kShadeRows - 1; ++i) {
      table[i * kShadeColumns + c] =
          _vxeNearestPaletteIndex(entries, full, e.red + ScaleDown(fogRed - e.red, factors[i]),
                                  e.green + ScaleDown(fogGreen - e.green, factors[i]),
                                  e.blue + ScaleDown(fogBlue - e.blue, factors[i]));
    }
  }
  const uint8_t fog = _vxeNearestPaletteIndex(entries, full, fogRed, fogGreen, fogBlue);
  for (int32_t c = 0; c < kShadeColumns; ++c) table[(kShadeRows - 1) * kShadeColumns + c] = fog;
  return 1;
}

void _vxeComposeFogTable(uint8_t* fogTable, const uint8_t* blendTable) {
  const uint8_t* shade = fogTable;
  // Level 0 is only read, never written. Blend row 0 is the identity, so starting at 1 skips
  // nothing.
  for (int32_t f = 1; f < kFogLevels; ++f) {
    const uint8_t* blendRow = blendTable + f * kShadeColumns;
    uint8_t* level = fogTable + f * kShadeTableSize;
    for (int32_t i = 0; i < kShadeTableSize; ++i) level[i] = blendRow[shade[i]];
  }
}

int32_t _vxeDumpShadeTable(const uint8_t* table, void*, Camera* camera) {
  if (table == nullptr || camera == nullptr || camera->screenBase == nullptr) return 1;
  const int32_t width = camera->screenWidth;
  const int32_t height = camera->screenHeight;
  for (int32_t row = 0; row < kShadeRows; ++row) {
    for (int32_t c = 0; c < kShadeColumns; ++c) {
      const int32_t top = (c < 128 ? 16 : 128) + 3 * row;
      const int32_t left = 32 + 2 * (c & 127);
      const uint8_t colour = table[row * kShadeColumns + c];
      for (int32_t y = top; y < top + 3 && y < height; ++y) {
        for (int32_t x = left; x < left + 2 && x < width; ++x) {
          camera->screenBase[static_cast<int64_t>(y) * width + x] = colour;
        }
      }
    }
  }
  return 1;
}

}  // namespace vxe
