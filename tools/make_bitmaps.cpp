// Generates the game's palette, its overlay bitmaps and the town's textures
// (64 x 64, tiling in both directions) into the folder given as the only
// argument; the textures go into its subfolder "textures", everything in
// which is packed with the town.
//
// The palette is sixteen ramps of sixteen shades: index 16 r + s is ramp r at
// shade s, from dark (0) to bright (15). Ramp 0 is grey. Index 0 is black,
// 255 white, index 11 is the colour key of the overlays (magenta, far from
// every ramp so that shading never picks it). A few entries that the client
// draws text and pens in are given colours of their own (kInterface); the
// art never uses them for anything else, so a text's pixels are its own.
//
// The overlays follow the client's layouts: every frame surrounds the place
// where the client draws an item, every button shows its own words, written
// at build time in the game's font, and each overlay's background is the key
// colour the client makes transparent for it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/sdl/sdl_backend.h"
#include "tools/asset_format/bmp_format.h"
#include "tools/asset_format/contrast.h"

namespace {

using assets::IndexedImage;
using assets::PaletteColours;
using assets::Rgb;

constexpr uint8_t kKey = 11;          // key of the keyed overlays and textures
constexpr uint8_t kDisplayKey = 253;  // the display's own key: the coin slider's
constexpr uint8_t kSliderText = 2;    // the coin slider's numbers
constexpr uint8_t kChatText = 8;      // the chat window's default text colour
constexpr uint8_t kSheetText = 115;   // the character sheet
constexpr uint8_t kSlotFrame = 175;   // frames of item slots, bag positions, coin fields
constexpr uint8_t kBlack = 0;
constexpr uint8_t kWhite = 255;

struct Interface {
  uint8_t index;
  Rgb colour;
};
constexpr Interface kInterface[] = {
    {kSliderText, {255, 226, 120}},
    {kChatText, {226, 226, 214}},
    {kSheetText, {246, 232, 190}},
    {kSlotFrame, {222, 178, 84}},
    // Pens of the collision volume display, bright over the town.
    {75, {255, 255, 64}},
    {50, {64, 255, 255}},
    {30, {255, 150, 255}},
    {40, {120, 255, 120}},
    {60, {255, 190, 80}},
    {55, {190, 215, 255}},
    {49, {255, 255, 255}},
    {45, {255, 170, 170}},
};

bool IsReserved(int index) {
  if (index == kKey) return true;
  for (const Interface& e : kInterface)
    if (e.index == index) return true;
  return false;
}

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

// A shade of a ramp for the art: never the key or an interface entry (the
// next shade towards the middle of the ramp takes their place).
uint8_t Shade(int ramp, int shade) {
  shade = shade < 0 ? 0 : (shade > 15 ? 15 : shade);
  const int step = shade >= 8 ? -1 : 1;
  while (IsReserved(Pen(ramp, shade))) shade += step;
  return Pen(ramp, shade);
}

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
  p[kBlack] = {0, 0, 0};
  p[kKey] = {255, 0, 255};
  p[kWhite] = {255, 255, 255};
  for (const Interface& e : kInterface) p[e.index] = e.colour;
  return p;
}

// ---- Text in the game's font -------------------------------------------------

class Fonts {
 public:
  ~Fonts() {
    fonts_.clear();
    platform::sdl::CloseGameFonts();
  }
  const platform::GlyphSource* Get(int height) {
    auto& font = fonts_[height];
    if (!font) font = platform::sdl::OpenGameFont(platform::FontDesc{"Arial", height, 700});
    return font.get();
  }

 private:
  std::map<int, std::unique_ptr<platform::GlyphSource>> fonts_;
};

struct Box {
  int x0, y0, x1, y1;
};

std::string g_error;  // the first thing that went wrong

void Fail(const std::string& what) {
  if (g_error.empty()) g_error = what;
}

// Writes one line centred in the box (moved by dx, dy), in colour on a face
// of colour `face`; fails when the text does not fit inside the box's
// one-pixel border or does not stand out from the face.
void Label(Fonts& fonts, IndexedImage& img, const PaletteColours& palette, Box box,
           const std::string& text, int height, uint8_t colour, uint8_t face, int dx = 0,
           int dy = 0) {
  const platform::GlyphSource* font = fonts.Get(height);
  std::vector<uint8_t> mask;
  int32_t w = 0;
  if (font == nullptr || !font->Render(text, &mask, &w)) {
    Fail("cannot draw the text \"" + text + "\" in the game's font");
    return;
  }
  const int32_t h = font->Metrics().height;
  // The ink's own rows, so that the visible letters are centred.
  int top = h, bottom = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (mask[static_cast<size_t>(y) * w + x] != 0) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (bottom < 0) return;
  const int inkHeight = bottom - top + 1;
  const int x = box.x0 + (box.x1 - box.x0 - w) / 2 + dx;
  const int y = box.y0 + (box.y1 - box.y0 - inkHeight) / 2 - top + dy;
  if (x < box.x0 + 1 || x + w > box.x1 - 1 || y + top < box.y0 + 1 || y + bottom >= box.y1 - 1) {
    Fail("the text \"" + text + "\" does not fit its button");
    return;
  }
  if (assets::ContrastRatio(palette[colour], palette[face]) < assets::kMinContrast) {
    Fail("the text \"" + text + "\" does not stand out from its face");
    return;
  }
  for (int yy = top; yy <= bottom; ++yy)
    for (int xx = 0; xx < w; ++xx)
      if (mask[static_cast<size_t>(yy) * w + xx] != 0) img.at(x + xx, y + yy) = colour;
}

// A triangle pointing left (dir -1) or right (dir 1), centred at (cx, cy).
void Arrow(IndexedImage& img, int cx, int cy, int dir, int size, uint8_t colour) {
  for (int i = 0; i < size; ++i) {
    const int x = cx + dir * (i - size / 2);
    for (int y = cy - (size - 1 - i); y <= cy + (size - 1 - i); ++y) img.at(x, y) = colour;
  }
}

// ---- Overlays ------------------------------------------------------------------

// A button face: a one-pixel black outline (so neighbouring source
// rectangles that share a column both see an outline there), a light
// top-left and a dark bottom-right edge; pressed faces are darker and lit
// from below.
uint8_t ButtonFace(IndexedImage& img, Box b, int ramp, bool pressed) {
  const uint8_t face = Shade(ramp, pressed ? 3 : 5);
  img.Fill(b.x0, b.y0, b.x1, b.y1, face);
  const uint8_t light = Shade(ramp, pressed ? 1 : 9), dark = Shade(ramp, pressed ? 7 : 2);
  img.Fill(b.x0 + 1, b.y0 + 1, b.x1 - 1, b.y0 + 2, light);
  img.Fill(b.x0 + 1, b.y0 + 1, b.x0 + 2, b.y1 - 1, light);
  img.Fill(b.x0 + 1, b.y1 - 2, b.x1 - 1, b.y1 - 1, dark);
  img.Fill(b.x1 - 2, b.y0 + 1, b.x1 - 1, b.y1 - 1, dark);
  img.Frame(b.x0, b.y0, b.x1, b.y1, kBlack);
  return face;
}

constexpr const char* kGeneralWords[10] = {"Follow", "Group", "Give",  "Sit",     "Save",
                                           "Bags",   "View",  "Equip", "Players", "Help"};
constexpr const char* kSocialWords[10] = {"Smile", "Frown", "Laugh", "Cry",    "Chuckle",
                                          "Hug",   "Poke",  "Bow",   "Bounce", "Panic"};

// The button images: general actions (0, 37 i, 64, 37 i + 37), socials
// (112, 37 i, 176, 37 i + 37), the screen-select buttons (65, 34 i, 113,
// 34 i + 34; the first is also the inventory's done button) and the three
// page buttons pressed (218, 34 i, 266, 34 i + 34).
IndexedImage Buttons1(Fonts& fonts, const PaletteColours& palette) {
  IndexedImage img(640, 480, Shade(0, 2));
  for (int i = 0; i < 10; ++i) {
    const Box general{0, 37 * i, 64, 37 * i + 37};
    Label(fonts, img, palette, general, kGeneralWords[i], 14, kWhite,
          ButtonFace(img, general, 12, false));
  }
  // The screen-select column first: the socials' outline then covers the
  // column x = 112 that both share, the same black either way.
  for (int i = 0; i < 5; ++i) {
    const Box b{65, 34 * i, 113, 34 * i + 34};
    const uint8_t face = ButtonFace(img, b, 4, false);
    const int cy = b.y0 + 17;
    switch (i) {
      case 0:  // page 0 and the inventory's done button
        Arrow(img, b.x0 + 7, cy, -1, 6, kWhite);
        Label(fonts, img, palette, b, "Done", 13, kWhite, face, 5);
        break;
      case 1: img.Fill(b.x0 + 21, cy - 3, b.x0 + 27, cy + 3, kWhite); break;  // the middle page
      case 2: Arrow(img, b.x0 + 24, cy, 1, 8, kWhite); break;
      case 3: Label(fonts, img, palette, b, "Items", 13, kWhite, face); break;
      case 4: Label(fonts, img, palette, b, "-", 13, kWhite, face); break;
    }
  }
  for (int i = 0; i < 10; ++i) {
    const Box social{112, 37 * i, 176, 37 * i + 37};
    Label(fonts, img, palette, social, kSocialWords[i], 14, kWhite,
          ButtonFace(img, social, 9, false));
  }
  for (int i = 0; i < 3; ++i) {
    const Box b{218, 34 * i, 266, 34 * i + 34};
    ButtonFace(img, b, 4, true);
    const int cy = b.y0 + 18;
    if (i == 0) Arrow(img, b.x0 + 25, cy, -1, 8, kWhite);
    if (i == 1) img.Fill(b.x0 + 22, cy - 3, b.x0 + 28, cy + 3, kWhite);
    if (i == 2) Arrow(img, b.x0 + 25, cy, 1, 8, kWhite);
  }
  return img;
}

// The icon sheet: 40 x 40 cells numbered down the columns, 12 to a column,
// on the colour key; coins in column 12 (cells 144 to 147). The empty bag
// position (cell 148) and the empty slot (598, 438, 640, 480) are all key:
// an empty place shows the frame of the window beneath.
IndexedImage DragItem() {
  IndexedImage img(640, 480, kKey);
  for (int n = 0; n < 16 * 12; ++n) {
    const int x = (n / 12) * 40;
    const int y = (n % 12) * 40;
    if (x == 480) continue;  // the coins' column
    const int ramp = 1 + n % 15;
    img.Fill(x + 8, y + 8, x + 32, y + 32, Shade(ramp, 11));
    img.Frame(x + 8, y + 8, x + 32, y + 32, Shade(ramp, 3));
    img.Fill(x + 14, y + 14, x + 26, y + 20, Shade(ramp, 15));
  }
  const int coinRamps[4] = {15, 14, 0, 7};  // platinum, gold, silver, copper
  for (int i = 0; i < 4; ++i) {
    const int cx = 500;
    const int cy = 40 * i + 20;
    for (int y = -12; y <= 12; ++y) {
      for (int x = -12; x <= 12; ++x) {
        if (x * x + y * y <= 144)
          img.at(cx + x, cy + y) = Shade(coinRamps[i], x * x + y * y <= 64 ? 13 : 9);
      }
    }
  }
  img.Fill(598, 438, 640, 480, kKey);
  return img;
}

// A dark well where an item goes, framed one pixel outside the place
// (x, y, x + w, y + h) where the client draws it.
void Well(IndexedImage& img, int x, int y, int w, int h) {
  img.Fill(x, y, x + w, y + h, Shade(0, 1));
  img.Frame(x - 1, y - 1, x + w + 1, y + h + 1, kSlotFrame);
}

// A panel background with a frame, as the side panels have. The outer edge
// stays dark enough for the chat text that runs up to the panels' left edge.
IndexedImage Panel(int w, int h, int ramp) {
  IndexedImage img(w, h, Shade(ramp, 2));
  img.Frame(0, 0, w, h, Shade(ramp, 7));
  img.Frame(2, 2, w - 2, h - 2, Shade(ramp, 5));
  return img;
}

// A panel on the colour key with its corners cut.
void KeyedPanel(IndexedImage& img, Box b, int ramp) {
  img.Fill(b.x0, b.y0, b.x1, b.y1, Shade(ramp, 3));
  img.Frame(b.x0, b.y0, b.x1, b.y1, Shade(ramp, 9));
  img.Frame(b.x0 + 2, b.y0 + 2, b.x1 - 2, b.y1 - 2, Shade(ramp, 1));
  for (int c = 0; c < 3; ++c) {
    for (int d = 0; d < 3 - c; ++d) {
      img.at(b.x0 + c, b.y0 + d) = img.at(b.x1 - 1 - c, b.y0 + d) = img.at(b.x0 + c, b.y1 - 1 - d) =
          img.at(b.x1 - 1 - c, b.y1 - 1 - d) = kKey;
    }
  }
}

// The eight positions of a bag window, relative to its top-left corner.
constexpr int kBagPositions[8][2] = {{22, 13}, {22, 69},  {65, 3},   {65, 46},
                                     {65, 89}, {108, 14}, {108, 61}, {151, 28}};

IndexedImage Bag() {
  IndexedImage img(216, 137, kKey);
  KeyedPanel(img, {0, 0, 216, 137}, 4);
  for (const auto& p : kBagPositions) Well(img, p[0], p[1], 42, 42);
  return img;
}

// The slider window on top (215 x 136), keyed by the display's key; below it
// the parts the slider copies: the track (0, 137, 215, 177), the knob (0, 178,
// 24, 218) and a clean number panel (24, 178, 215, 225) that is copied over
// (0, 0, 191, 47) before every drawing.
IndexedImage HSlider() {
  IndexedImage img(215, 225, kDisplayKey);
  const uint8_t face = Shade(12, 4), edge = Shade(12, 10), panel = Shade(12, 1);
  img.Fill(0, 0, 215, 136, face);
  img.Frame(0, 0, 215, 136, edge);
  // The number panel, with the window's top-left corner cut: the clean copy
  // is drawn over that corner before every drawing.
  auto numberPanel = [&](int x, int y) {
    img.Fill(x, y, x + 191, y + 47, panel);
    img.Frame(x, y, x + 191, y + 47, edge);
    img.at(x, y) = kDisplayKey;
  };
  numberPanel(0, 0);
  numberPanel(24, 178);
  img.at(214, 0) = img.at(0, 135) = img.at(214, 135) = kDisplayKey;
  // The track, shown over the window's face: a groove with ticks.
  img.Fill(0, 137, 215, 177, face);
  img.Fill(6, 137 + 17, 209, 137 + 23, Shade(12, 0));
  img.Frame(5, 137 + 16, 210, 137 + 24, edge);
  for (int x = 12; x < 215; x += 191 / 4) img.Fill(x, 137 + 27, x + 1, 137 + 33, edge);
  // The knob.
  img.Fill(0, 178, 24, 218, Shade(5, 11));
  img.Fill(1, 179, 23, 180, Shade(5, 15));
  img.Fill(1, 179, 2, 217, Shade(5, 15));
  img.Frame(0, 178, 24, 218, kBlack);
  for (int y = 188; y < 210; y += 4) img.Fill(6, y, 18, y + 1, Shade(5, 5));
  return img;
}

IndexedImage ThreeDView() {
  // The frame around the 3D view; the world is drawn over its inside.
  IndexedImage img(400, 320, Shade(4, 4));
  img.Frame(0, 0, 400, 320, Shade(4, 12));
  img.Frame(3, 3, 397, 317, Shade(4, 1));
  return img;
}

// The full-screen inventory: the 28 item slots on the left (42 x 42 cells at
// (19 + 52 c, 19 + 51 r)), the eight coin fields (40 x 40 at (427 + 40 i,
// 258) and (427 + 40 i, 298)) and a dark sheet for the character's texts.
IndexedImage Inventory() {
  IndexedImage img = Panel(640, 480, 4);
  constexpr int kSlotCells[28][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {3, 1}, {0, 2},
                                     {3, 2}, {0, 3}, {3, 3}, {4, 3}, {0, 4}, {3, 4}, {4, 4},
                                     {0, 5}, {3, 5}, {0, 6}, {1, 6}, {2, 6}, {3, 6}, {0, 7},
                                     {1, 7}, {2, 7}, {3, 7}, {0, 8}, {1, 8}, {2, 8}, {3, 8}};
  for (const auto& c : kSlotCells) Well(img, 19 + 52 * c[0], 19 + 51 * c[1], 42, 42);
  // The sheet: a divider between the slots and the character's texts.
  img.Fill(300, 20, 301, 460, Shade(4, 6));
  for (int row = 0; row < 2; ++row) {
    for (int i = 0; i < 4; ++i) {
      const int x = 427 + 40 * i, y = 258 + 40 * row;
      img.Fill(x, y, x + 40, y + 40, Shade(0, 1));
      img.Frame(x, y, x + 40, y + 40, kSlotFrame);
    }
  }
  return img;
}

// The merchant's 24 slots (rows 0 to 5) and the character's eight bag slots
// (rows 7 and 8): 42 x 42 cells at (21 + 52 c, 10 + 48 r) of the window.
IndexedImage Merchant(Fonts& fonts, const PaletteColours& palette) {
  IndexedImage img = Panel(240, 480, 14);
  for (int r = 0; r < 9; ++r) {
    if (r == 6) continue;
    for (int c = 0; c < 4; ++c) Well(img, 21 + 52 * c, 10 + 48 * r, 42, 42);
  }
  Label(fonts, img, palette, {16, 10 + 48 * 6, 224, 10 + 48 * 6 + 42}, "Your bags", 14, kWhite,
        Shade(14, 2));
  return img;
}

IndexedImage IOView() {
  // The chat panel: black wells for the six lines (11, 16, 400, 109) and the
  // input line (11, 128, 400, 146), which the chat window clears black.
  IndexedImage img(400, 159, Shade(12, 2));
  img.Frame(0, 0, 400, 159, Shade(12, 9));
  img.Fill(11, 16, 400, 109, kBlack);
  img.Fill(11, 128, 400, 146, kBlack);
  img.Frame(10, 15, 400, 110, Shade(12, 6));
  img.Frame(10, 127, 400, 147, Shade(12, 6));
  return img;
}

IndexedImage PartyView(Fonts& fonts, const PaletteColours& palette) {
  IndexedImage img = Panel(240, 191, 12);
  Label(fonts, img, palette, {8, 6, 232, 26}, "Party", 14, kWhite, Shade(12, 2));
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

  std::vector<std::pair<const char*, IndexedImage>> overlays;
  {
    Fonts fonts;
    overlays.emplace_back("Buttons1.bmp", Buttons1(fonts, palette));
    overlays.emplace_back("Merchant.bmp", Merchant(fonts, palette));
    overlays.emplace_back("PartyView.bmp", PartyView(fonts, palette));
  }
  if (!g_error.empty()) {
    std::fprintf(stderr, "make_bitmaps: %s\n", g_error.c_str());
    return 1;
  }
  overlays.emplace_back("HSlider.bmp", HSlider());
  overlays.emplace_back("DragItem.bmp", DragItem());
  overlays.emplace_back("TextO.bmp", IndexedImage(640, 30, kKey));
  overlays.emplace_back("Bag.bmp", Bag());
  overlays.emplace_back("3DView.bmp", ThreeDView());
  overlays.emplace_back("ScreenSelect.bmp", Panel(240, 92, 4));
  overlays.emplace_back("GeneralSS.bmp", Panel(240, 197, 12));
  overlays.emplace_back("SocialsSS.bmp", Panel(240, 197, 9));
  overlays.emplace_back("Inventory.bmp", Inventory());
  overlays.emplace_back("IOView.bmp", IOView());

  bool ok = Write(folder, "palette.bmp", swatch, palette);
  for (const auto& [name, image] : overlays) ok = ok && Write(folder, name, image, palette);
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
