// Generates the game's palette, its overlay bitmaps (placeholder artwork
// drawn from rectangles) and the town's textures (64 x 64, tiling in both
// directions) into the folder given as the only argument; the textures go
// into its subfolder "textures", everything in which is packed with the town.
//
// The palette is sixteen ramps of sixteen shades: index 16 r + s is ramp r at
// shade s, from dark (0) to bright (15). Ramp 0 is grey. Index 0 is black,
// 255 white, and index 11 is the colour key of the overlays (magenta, far
// from every ramp so that shading never picks it).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
    img.Fill(24, 37 * i + 14, 40, 37 * i + 23, Pen(6, 14));  // a mark per button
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
        if (x * x + y * y <= 144)
          img.at(cx + x, cy + y) = Pen(coinRamps[i], x * x + y * y <= 64 ? 13 : 9);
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
  img.Fill(4, 4, 191, 47, Pen(12, 4));     // the number panel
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
    for (int c = 0; c < 5; ++c)
      img.Frame(330 + c * 60, 30 + r * 52, 372 + c * 60, 72 + r * 52, Pen(4, 12));
  }
  return img;
}

IndexedImage IOView() {
  IndexedImage img(400, 159, Pen(0, 1));  // the chat panel: dark, for light text
  img.Frame(0, 0, 400, 159, Pen(4, 10));
  img.Fill(2, 140, 398, 141, Pen(4, 8));  // above the input line
  return img;
}

// ---- Textures ---------------------------------------------------------------
// Every texture is 64 x 64 and tiles: patterns wrap at the edges. Index 11 is
// the colour key: only the keyed textures (lattice, sign) use it, for holes.

constexpr int kTexture = 64;

// A small deterministic generator, so that every build makes the same pixels.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed * 2654435761u + 1) {}
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  int Range(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }

 private:
  uint32_t state_;
};

uint8_t Shade(int ramp, int shade) {
  shade = shade < 0 ? 0 : (shade > 15 ? 15 : shade);
  uint8_t pen = Pen(ramp, shade);
  return pen == kKey ? Pen(ramp, shade + 1) : pen;  // never the key by chance
}

int Wrap(int v) { return ((v % kTexture) + kTexture) % kTexture; }

// Brick courses of 8 rows, bricks 16 wide, every other course shifted by 8.
IndexedImage Brick() {
  IndexedImage img(kTexture, kTexture);
  Noise noise(1);
  int brickShade[8][4];
  for (auto& row : brickShade)
    for (int& s : row) s = 8 + noise.Range(4);
  for (int y = 0; y < kTexture; ++y) {
    const int course = y / 8;
    for (int x = 0; x < kTexture; ++x) {
      const int shifted = Wrap(x + (course % 2) * 8);
      const bool mortar = y % 8 == 7 || shifted % 16 == 15;
      if (mortar) {
        img.at(x, y) = Shade(15, 7 + noise.Range(2));
      } else {
        const int s = brickShade[course][shifted / 16] + (noise.Range(5) == 0 ? -1 : 0) -
                      (y % 8 == 6 ? 1 : 0);
        img.at(x, y) = Shade(11, s);
      }
    }
  }
  return img;
}

// Planks 16 texels wide running down the texture, with grain and a dark seam.
IndexedImage Wood() {
  IndexedImage img(kTexture, kTexture);
  Noise noise(2);
  for (int x = 0; x < kTexture; ++x) {
    const int plank = x / 16;
    for (int y = 0; y < kTexture; ++y) {
      if (x % 16 == 15) {
        img.at(x, y) = Shade(4, 2);
        continue;
      }
      const double grain = std::sin((x + plank * 5) * 1.3 + std::sin(y * 0.2 + plank) * 1.5);
      int s = 9 + plank % 2 + static_cast<int>(std::lround(grain * 1.2));
      if (noise.Range(9) == 0) s -= 1;
      img.at(x, y) = Shade(4, s);
    }
    // One knot per plank.
    const int ky = (plank * 23 + 9) % kTexture;
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (x % 16 == 7 + dx)
          img.at(x, Wrap(ky + dy)) = Shade(4, 5 + (dx == 0 && dy == 0 ? -2 : 0));
  }
  return img;
}

// Rounded stones around jittered points of an 8 x 8 grid, with dark gaps;
// the grid wraps, so the stones tile.
IndexedImage Cobble() {
  IndexedImage img(kTexture, kTexture);
  Noise noise(3);
  constexpr int kCells = 8;
  constexpr int kCell = kTexture / kCells;
  int px[kCells][kCells], py[kCells][kCells], shade[kCells][kCells], ramp[kCells][kCells];
  for (int j = 0; j < kCells; ++j) {
    for (int i = 0; i < kCells; ++i) {
      px[j][i] = i * kCell + 2 + noise.Range(kCell - 4);
      py[j][i] = j * kCell + 2 + noise.Range(kCell - 4);
      shade[j][i] = 8 + noise.Range(4);
      ramp[j][i] = noise.Range(3) == 0 ? 15 : 12;
    }
  }
  for (int y = 0; y < kTexture; ++y) {
    for (int x = 0; x < kTexture; ++x) {
      int best = 1 << 30, second = 1 << 30, bi = 0, bj = 0;
      const int ci = x / kCell, cj = y / kCell;
      for (int dj = -1; dj <= 1; ++dj) {
        for (int di = -1; di <= 1; ++di) {
          const int i = (ci + di + kCells) % kCells, j = (cj + dj + kCells) % kCells;
          // The nearest copy of the point across the wrap.
          int dx = x - px[j][i], dy = y - py[j][i];
          if (dx > kTexture / 2) dx -= kTexture;
          if (dx < -kTexture / 2) dx += kTexture;
          if (dy > kTexture / 2) dy -= kTexture;
          if (dy < -kTexture / 2) dy += kTexture;
          const int d = dx * dx + dy * dy;
          if (d < best) {
            second = best;
            best = d;
            bi = i;
            bj = j;
          } else if (d < second) {
            second = d;
          }
        }
      }
      const double edge =
          std::sqrt(static_cast<double>(second)) - std::sqrt(static_cast<double>(best));
      if (edge < 1.2) {
        img.at(x, y) = Shade(12, 2);
      } else {
        const int s = shade[bj][bi] + (edge > 4.0 ? 1 : 0) - (noise.Range(7) == 0 ? 1 : 0);
        img.at(x, y) = Shade(ramp[bj][bi], s);
      }
    }
  }
  return img;
}

// One storey of a timber-framed house front: plaster between beams, a
// window with four panes and a sill.
IndexedImage HouseFront() {
  IndexedImage img(kTexture, kTexture);
  Noise noise(4);
  for (int y = 0; y < kTexture; ++y)
    for (int x = 0; x < kTexture; ++x) img.at(x, y) = Shade(5, 12 + (noise.Range(6) == 0 ? -1 : 0));
  const uint8_t beam = Shade(4, 4);
  img.Fill(0, 0, 64, 4, beam);    // the floor beam above
  img.Fill(0, 60, 64, 64, beam);  // and below
  img.Fill(0, 0, 4, 64, beam);    // a post at the tile's edge
  // Braces from the post towards the window.
  for (int k = 0; k < 14; ++k) {
    img.Fill(4 + k, 46 - k * 3 / 2, 7 + k, 49 - k * 3 / 2, beam);
  }
  // The window.
  img.Fill(30, 14, 56, 42, Shade(4, 3));
  img.Fill(32, 16, 54, 40, Shade(3, 5));
  for (int y = 16; y < 40; ++y)
    for (int x = 32; x < 54; ++x)
      if ((x - y) % 9 == 0) img.at(x, y) = Shade(3, 9);  // reflections
  img.Fill(42, 16, 44, 40, Shade(4, 3));
  img.Fill(32, 27, 54, 29, Shade(4, 3));
  img.Fill(28, 42, 58, 45, Shade(15, 8));  // the sill
  return img;
}

// Pale sky with soft clouds (wrapping blobs).
IndexedImage Sky() {
  IndexedImage img(kTexture, kTexture);
  Noise noise(5);
  struct Blob {
    int x, y, r;
  };
  Blob blobs[7];
  for (Blob& b : blobs) b = {noise.Range(64), noise.Range(64), 6 + noise.Range(7)};
  for (int y = 0; y < kTexture; ++y) {
    for (int x = 0; x < kTexture; ++x) {
      double cloud = 0;
      for (const Blob& b : blobs) {
        int dx = std::abs(x - b.x), dy = std::abs(y - b.y);
        dx = std::min(dx, kTexture - dx);
        dy = std::min(dy, kTexture - dy);
        const double d = std::sqrt(static_cast<double>(dx * dx + dy * dy * 3)) / b.r;
        if (d < 1.0) cloud += 1.0 - d;
      }
      if (cloud > 0.55) {
        img.at(x, y) = Shade(0, cloud > 0.9 ? 15 : 14);
      } else if (cloud > 0.3) {
        img.at(x, y) = Shade(3, 15);
      } else {
        img.at(x, y) = Shade(3, 13 + (y % 32 < 16 ? 0 : 0));
      }
    }
  }
  return img;
}

// Packed earth with pebbles, for the lane.
IndexedImage Dirt() {
  IndexedImage img(kTexture, kTexture);
  Noise noise(6);
  for (int y = 0; y < kTexture; ++y)
    for (int x = 0; x < kTexture; ++x)
      img.at(x, y) = Shade(5, 8 + noise.Range(3) - (noise.Range(11) == 0 ? 2 : 0));
  for (int k = 0; k < 24; ++k) {
    const int cx = noise.Range(64), cy = noise.Range(64), s = 9 + noise.Range(4);
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (dx * dy == 0) img.at(Wrap(cx + dx), Wrap(cy + dy)) = Shade(15, s - (dy == 1 ? 3 : 0));
  }
  return img;
}

// A plank door with iron bands, filling the tile.
IndexedImage Door() {
  IndexedImage img = Wood();
  img.Frame(0, 0, 64, 64, Shade(4, 2));
  img.Fill(0, 10, 64, 14, Shade(12, 4));
  img.Fill(0, 50, 64, 54, Shade(12, 4));
  img.Fill(48, 30, 54, 36, Shade(6, 13));  // the ring
  return img;
}

// Iron lattice of diagonal bars; the diamonds between them are the colour
// key, so what lies behind shows through.
IndexedImage Lattice() {
  IndexedImage img(kTexture, kTexture, kKey);
  for (int y = 0; y < kTexture; ++y) {
    for (int x = 0; x < kTexture; ++x) {
      const int a = Wrap(x + y) % 16, b = Wrap(x - y) % 16;
      if (a < 3 || b < 3) img.at(x, y) = Shade(12, a == 1 || b == 1 ? 7 : 4);
    }
  }
  img.Frame(0, 0, 64, 64, Shade(4, 3));
  img.Frame(1, 1, 63, 63, Shade(4, 4));
  return img;
}

// A tavern sign: a round-cornered board with a tankard, on the colour key.
IndexedImage Sign() {
  IndexedImage img(kTexture, kTexture, kKey);
  for (int y = 4; y < 60; ++y) {
    for (int x = 2; x < 62; ++x) {
      const int cx = x < 8 ? 8 : (x > 55 ? 55 : x);
      const int cy = y < 10 ? 10 : (y > 53 ? 53 : y);
      const int dx = x - cx, dy = y - cy;
      if (dx * dx + dy * dy <= 36) img.at(x, y) = Shade(5, (x + y) % 7 == 0 ? 12 : 14);
    }
  }
  img.Frame(6, 8, 58, 56, Shade(4, 3));
  img.Frame(7, 9, 57, 55, Shade(4, 3));
  img.Fill(22, 20, 38, 46, Shade(14, 9));   // the tankard
  img.Fill(22, 16, 38, 22, Shade(0, 15));   // its foam
  img.Frame(38, 24, 45, 40, Shade(14, 7));  // its handle
  img.Frame(39, 25, 44, 39, Shade(14, 7));
  img.Fill(24, 24, 26, 44, Shade(14, 13));
  img.Frame(22, 20, 38, 46, Shade(4, 3));
  return img;
}

bool Write(const std::string& folder, const char* name, const IndexedImage& image,
           const PaletteColours& palette) {
  const assets::Bytes bytes = assets::WriteBmp8(image, palette);
  const std::string path = folder + "/" + name;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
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
  const std::string textures = folder + "/textures";
  std::error_code error;
  std::filesystem::create_directories(textures, error);
  ok = ok && !error && Write(textures, "brick.bmp", Brick(), palette) &&
       Write(textures, "wood.bmp", Wood(), palette) &&
       Write(textures, "cobble.bmp", Cobble(), palette) &&
       Write(textures, "house.bmp", HouseFront(), palette) &&
       Write(textures, "sky.bmp", Sky(), palette) && Write(textures, "dirt.bmp", Dirt(), palette) &&
       Write(textures, "door.bmp", Door(), palette) &&
       Write(textures, "lattice.bmp", Lattice(), palette) &&
       Write(textures, "sign.bmp", Sign(), palette);
  return ok ? 0 : 1;
}
