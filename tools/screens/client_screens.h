// The client's screens as a player sees them, for the screenshot tool and
// the tests that look at the art: the game runs solo on whatever display
// back end is installed, a character with items and coins is given to it as
// the server would send one, and each screen is staged and captured from the
// back buffer after the frame that showed it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/asset_format/bmp_format.h"

namespace screens {

// One captured screen: palette indexes, rows top first, and the palette.
struct Shot {
  std::string name;
  int32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
  std::array<assets::Rgb, 256> palette{};

  uint8_t At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  assets::Rgb Colour(int32_t x, int32_t y) const { return palette[At(x, y)]; }
};

// The screens, in this order: "town" (the 3D view and the panels), "chat"
// (a line too long for one row and a typed line), "inventory" (slots,
// coins, the character sheet and an inspected item), "bags" (both bags open
// with items), "slider" (the coin slider over the inventory) and "merchant"
// (the merchant's wares and the character's bags, one of them open).
extern const char* const kScreenNames[6];

// Runs the game in `asset_folder` (the built assets; the current folder is
// restored afterwards). Empty, with the reason in *error, when the game
// could not start or stopped early.
std::vector<Shot> CaptureClientScreens(const std::string& asset_folder, std::string* error);

}  // namespace screens
