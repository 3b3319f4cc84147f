// Generates the game's palette and its overlay bitmaps (placeholder artwork
// drawn from rectangles) into the folder given as the only argument.
//
// The palette is sixteen ramps of sixteen shades: index 16 r + s is ramp r at
// shade s, from dark (0) to bright (15). Ramp 0 is grey. Index 0 is black,
// 255 white, and index 11 is the colour key of the overlays (magenta, far
// from every ramp so that shading never picks it).
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/asset_format/bmp_format.h"

namespace {

using assets::IndexedImage;
using assets::PaletteColours;
using assets::Rgb;

constexpr uint8_t kKey = 11;

// Ramp bases at full brightness.
constexpr Rgb kRampBase[16] = {
    {255, 255, 255},  // 0 grey
    {220, 40, 40},    // 1 red
    {70, 170, 60},    // 2 grass green
    {110, 160, 235},  // 3 sky blue
    {140, 90, 45},    // 4 wood brown
    {215, 190, 140},  // 5 sandstone
    {235, 215, 60},   // 6 yellow
    {235, 140, 40},   // 7 orange
    {150, 80, 190},   // 8 purple
    {50, 170, 170},   // 9 teal
    {40, 110, 50},    // 10 dark green
    {175, 75, 55},    // 11 brick
    {110, 120, 140},  // 12 slate
    {230, 180, 150},  // 13 skin
    {225, 175, 50},   // 14 gold
    {200, 200, 190},  // 15 pale stone
};

constexpr uint8_t Pen(int ramp, int shade) { return static_cast<uint8_t>(ramp * 16 + shade); }

PaletteColours MakePalette() {
  PaletteColours p{};
  for (int r = 0; r < 16; ++r) {
    for (int s = 0; s < 16; ++s) {
      const int k = s + 1;  // 1 .. 16
      p[Pen(r, s)] = Rgb{static_cast<uint8_t>(kRampBase[r].r * k / 16),
                         static_cast<uint8_t>(kRampBase[r].g * k / 16),
                         static_cast<uint8_t>(kRampBase[r].b * k / 16)};
    }
  }
  p[0] = {0, 0, 0};
  p[kKey] = {255, 0, 255};
  p[255] = {255, 255, 255};
  return p;
}

// A raised panel: face colour with a light top-left and dark bottom-right edge.
void Bevel(IndexedImage& img, int x0, int y0, int x1, int y1, int ramp) {
  img.Fill(x0, y0, x1, y1, Pen(ramp, 9));
  img.Fill(x0, y0, x1, y0 + 2, Pen(ramp, 14));
  img.Fill(x0, y0, x0 + 2, y1, Pen(ramp, 14));
  img.Fill(x0, y1 - 2, x1, y1, Pen(ramp, 4));
  img.Fill(x1 - 2, y0, x1, y1, Pen(ramp, 4));
}

// A panel background with a frame, as the side panels have.
IndexedImage Panel(int w, int h, int ramp) {
  IndexedImage img(w, h, Pen(ramp, 5));
  img.Frame(0, 0, w, h, Pen(ramp, 13));
  img.Frame(2, 2, w - 2, h - 2, Pen(ramp, 2));
  return img;
}

IndexedImage Buttons1() {
  IndexedImage img(640, 480, Pen(0, 3));
  // Screen-select buttons (and the inventory's done button at the top one).
  for (int i = 0; i < 5; ++i) Bevel(img, 65, 34 * i, 113, 34 * i + 34, 4 + (i % 3));
  // General actions and socials.
  for (int i = 0; i < 10; ++i) {
    Bevel(img, 0, 37 * i, 64, 37 * i + 37, 12);
    Bevel(img, 112, 37 * i, 176, 37 * i + 37, 9);
    img.Fill(24, 37 * i + 14, 40, 37 * i + 23, Pen(6, 14));    // a mark per button
    img.Fill(136, 37 * i + 14, 152, 37 * i + 23, Pen(13, 14));
  }
  // Page buttons shown pressed.
  for (int i = 0; i < 3; ++i) {
    img.Fill(218, 34 * i, 266, 34 * i + 34, Pen(4, 4));
    img.Frame(218, 34 * i, 266, 34 * i + 34, Pen(4, 12));
  }
  return img;
}

// The icon sheet: 40 x 40 cells numbered down the columns, 12 to a column,
// on the colour key; coins in column 12; the empty slot bottom right.
IndexedImage DragItem() {
  IndexedImage img(640, 480, kKey);
  for (int n = 0; n < 16 * 12; ++n) {
    const int x = (n / 12) * 40;
    const int y = (n % 12) * 40;
    if (x == 480) continue;  // the coins' column
    const int ramp = 1 + n % 15;
    img.Fill(x + 8, y + 8, x + 32, y + 32, Pen(ramp, 11));
    img.Frame(x + 8, y + 8, x + 32, y + 32, Pen(ramp, 3));
    img.Fill(x + 14, y + 14, x + 26, y + 20, Pen(ramp, 15));
  }
  const int coinRamps[4] = {15, 14, 0, 7};  // platinum, gold, silver, copper
  for (int i = 0; i < 4; ++i) {
    const int cx = 500;
    const int cy = 40 * i + 20;
    for (int y = -12; y <= 12; ++y) {
      for (int x = -12; x <= 12; ++x) {
        if (x * x + y * y <= 144) img.at(cx + x, cy + y) = Pen(coinRamps[i], x * x + y * y <= 64 ? 13 : 9);
      }
    }
  }
  img.Fill(598, 438, 640, 480, kKey);
  img.Frame(600, 440, 638, 478, Pen(0, 8));
  return img;
}

IndexedImage Keyed(int w, int h, int ramp) {
  IndexedImage img(w, h, kKey);
  img.Fill(4, 4, w - 4, h - 4, Pen(ramp, 6));
  img.Frame(4, 4, w - 4, h - 4, Pen(ramp, 13));
  return img;
}

IndexedImage Bag() {
  IndexedImage img = Keyed(216, 137, 4);
  for (int i = 0; i < 8; ++i) {  // eight positions in two rows
    const int x = 12 + (i % 4) * 50;
    const int y = 16 + (i / 4) * 58;
    img.Frame(x, y, x + 42, y + 42, Pen(4, 2));
  }
  return img;
}

// The slider window on top (215 x 136); below it the parts the slider
// copies: the track (0, 137, 215, 177), the knob (0, 178, 24, 218) and a
// clean number panel (24, 178, 215, 225).
IndexedImage HSlider() {
  IndexedImage img(215, 225, kKey);
  img.Fill(4, 4, 211, 132, Pen(12, 6));
  img.Frame(4, 4, 211, 132, Pen(12, 13));
  img.Fill(4, 4, 191, 47, Pen(12, 4));  // the number panel
  img.Fill(0, 152, 215, 162, Pen(12, 2));  // the track
  img.Fill(2, 180, 22, 216, Pen(5, 12));   // the knob
  img.Frame(2, 180, 22, 216, Pen(5, 4));
  img.Fill(28, 182, 215, 225, Pen(12, 4));  // the clean panel
  return img;
}

IndexedImage ThreeDView() {
  // The frame around the 3D view; the world is drawn over its inside.
  IndexedImage img(400, 320, Pen(4, 4));
  img.Frame(0, 0, 400, 320, Pen(4, 12));
  img.Frame(3, 3, 397, 317, Pen(4, 1));
  return img;
}

IndexedImage Inventory() {
  IndexedImage img = Panel(640, 480, 4);
  img.Fill(20, 20, 300, 460, Pen(4, 3));  // character sheet side
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 5; ++c) img.Frame(330 + c * 60, 30 + r * 52, 372 + c * 60, 72 + r * 52, Pen(4, 12));
  }
  return img;
}

IndexedImage IOView() {
  IndexedImage img(400, 159, Pen(0, 1));  // the chat panel: dark, for light text
  img.Frame(0, 0, 400, 159, Pen(4, 10));
  img.Fill(2, 140, 398, 141, Pen(4, 8));  // above the input line
  return img;
}

bool Write(const std::string& folder, const char* name, const IndexedImage& image,
           const PaletteColours& palette) {
  const assets::Bytes bytes = assets::WriteBmp8(image, palette);
  const std::string path = folder + "/" + name;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "make_bitmaps: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_bitmaps OUTPUT_FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  const PaletteColours palette = MakePalette();

  IndexedImage swatch(16, 16);  // every index once, row r holding ramp r
  for (int i = 0; i < 256; ++i) swatch.at(i % 16, i / 16) = static_cast<uint8_t>(i);

  bool ok = Write(folder, "palette.bmp", swatch, palette) &&
            Write(folder, "Buttons1.bmp", Buttons1(), palette) &&
            Write(folder, "HSlider.bmp", HSlider(), palette) &&
            Write(folder, "DragItem.bmp", DragItem(), palette) &&
            Write(folder, "TextO.bmp", Keyed(640, 30, 0), palette) &&
            Write(folder, "Bag.bmp", Bag(), palette) &&
            Write(folder, "3DView.bmp", ThreeDView(), palette) &&
            Write(folder, "PartyView.bmp", Panel(240, 191, 12), palette) &&
            Write(folder, "ScreenSelect.bmp", Panel(240, 92, 4), palette) &&
            Write(folder, "GeneralSS.bmp", Panel(240, 197, 12), palette) &&
            Write(folder, "SocialsSS.bmp", Panel(240, 197, 9), palette) &&
            Write(folder, "Inventory.bmp", Inventory(), palette) &&
            Write(folder, "Merchant.bmp", Panel(240, 480, 14), palette) &&
            Write(folder, "IOView.bmp", IOView(), palette);
  return ok ? 0 : 1;
}
