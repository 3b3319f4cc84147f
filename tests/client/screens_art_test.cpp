// The game's own art on the client's screens, as a player sees them: every
// text stands out from what lies around it, every item lies inside the frame
// drawn for its place, the buttons are told apart and have clean edges, and
// no key colour shows. The screens are those of the screenshot tool, run on
// the headless display (whose font draws solid blocks).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/display_headless.h"
#include "tools/asset_format/contrast.h"
#include "tools/screens/client_screens.h"

namespace {

using assets::ContrastRatio;
using screens::Shot;

struct Box {
  int x0, y0, x1, y1;  // right and bottom exclusive
};

class ScreensArtTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    platform::headless::Reset();
    // The screens are the program's: its world view starts the engine.
    vxe::vxeShutdown();
    std::string error;
    for (Shot& shot : screens::CaptureClientScreens(VXE_ASSET_DIR, &error))
      shots_[shot.name] = std::move(shot);
    error_ = error;
    platform::headless::Reset();
  }
  static void TearDownTestSuite() { shots_.clear(); }
  void SetUp() override { ASSERT_EQ(shots_.size(), 6u) << error_; }

  static const Shot& Screen(const std::string& name) { return shots_.at(name); }

  // Every pixel of one colour on the screen (in the box) is text: each of its
  // neighbours within two pixels that is not text must contrast with it.
  static void ExpectTextStandsOut(const Shot& s, uint8_t text, Box box) {
    double worst = 21;
    int worstX = -1, worstY = -1, pixels = 0;
    for (int y = box.y0; y < box.y1; ++y) {
      for (int x = box.x0; x < box.x1; ++x) {
        if (s.At(x, y) != text) continue;
        ++pixels;
        for (int dy = -2; dy <= 2; ++dy) {
          for (int dx = -2; dx <= 2; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= s.width || ny >= s.height || s.At(nx, ny) == text)
              continue;
            const double c = ContrastRatio(s.palette[text], s.Colour(nx, ny));
            if (c < worst) {
              worst = c;
              worstX = nx;
              worstY = ny;
            }
          }
        }
      }
    }
    EXPECT_GT(pixels, 0) << s.name << ": no text in colour " << int(text);
    EXPECT_GE(worst, assets::kMinContrast)
        << s.name << ": colour " << int(text) << " next to colour " << int(s.At(worstX, worstY))
        << " at " << worstX << ", " << worstY;
  }
  static bool HasColourIn(const Shot& s, uint8_t colour, Box box) {
    for (int y = box.y0; y < box.y1; ++y)
      for (int x = box.x0; x < box.x1; ++x)
        if (s.At(x, y) == colour) return true;
    return false;
  }
  // The one-pixel ring just outside the box: one colour, or -1.
  static int RingColour(const Shot& s, Box b) {
    const int c = s.At(b.x0 - 1, b.y0 - 1);
    for (int x = b.x0 - 1; x <= b.x1; ++x)
      if (s.At(x, b.y0 - 1) != c || s.At(x, b.y1) != c) return -1;
    for (int y = b.y0 - 1; y <= b.y1; ++y)
      if (s.At(b.x0 - 1, y) != c || s.At(b.x1, y) != c) return -1;
    return c;
  }
  // The box's own edge: one colour, or -1.
  static int EdgeColour(const Shot& s, Box b) {
    return RingColour(s, {b.x0 + 1, b.y0 + 1, b.x1 - 1, b.y1 - 1});
  }

  static inline std::map<std::string, Shot> shots_;
  static inline std::string error_;
};

constexpr uint8_t kChatText = 8, kSheetText = 115, kSliderText = 2;

TEST_F(ScreensArtTest, EveryTextStandsOutFromWhatLiesAroundIt) {
  const Box whole{0, 0, 640, 480};
  // The chat window's lines and typed line on the chat panel.
  for (const char* name : {"town", "chat", "merchant"})
    ExpectTextStandsOut(Screen(name), kChatText, whole);
  // The character sheet, over the inventory and its slots, and the slider's
  // numbers on their panel.
  for (const char* name : {"inventory", "bags", "slider"})
    ExpectTextStandsOut(Screen(name), kSheetText, whole);
  ExpectTextStandsOut(Screen("slider"), kSliderText, whole);

  // Each text is where the client writes it.
  struct Spot {
    const char* screen;
    uint8_t colour;
    int x, y;
  };
  const Spot spots[] = {
      // chat: the newest two rows (the long line wrapped) and the typed line
      {"chat", kChatText, 15, 321 + 92},
      {"chat", kChatText, 15, 321 + 77},
      {"chat", kChatText, 15, 321 + 62},
      {"chat", kChatText, 15, 321 + 128},
      // sheet: name, level, ages, alignment, status, coins, attributes,
      // points, the inspection lines
      {"inventory", kSheetText, 325, 75},
      {"inventory", kSheetText, 325, 89},
      {"inventory", kSheetText, 325, 103},
      {"inventory", kSheetText, 325, 117},
      {"inventory", kSheetText, 512, 117},
      {"inventory", kSheetText, 438, 271},
      {"inventory", kSheetText, 479, 271},
      {"inventory", kSheetText, 519, 271},
      {"inventory", kSheetText, 560, 271},
      {"inventory", kSheetText, 438, 313},
      {"inventory", kSheetText, 380, 251},
      {"inventory", kSheetText, 380, 401},
      {"inventory", kSheetText, 566, 159},
      {"inventory", kSheetText, 75, 236},
      {"inventory", kSheetText, 75, 250},
      // slider: the coin's name, smallest, chosen and largest count
      {"slider", kSliderText, 213 + 80, 64 + 25},
      {"slider", kSliderText, 213 + 40, 64 + 10},
      {"slider", kSliderText, 213 + 100, 64 + 10},
      {"slider", kSliderText, 213 + 160, 64 + 10},
  };
  for (const Spot& s : spots) {
    EXPECT_TRUE(HasColourIn(Screen(s.screen), s.colour, {s.x, s.y, s.x + 12, s.y + 16}))
        << s.screen << " " << s.x << ", " << s.y;
  }
}

// Inventory slot cells (42 x 42 at (19 + 52 c, 19 + 51 r)) by slot 1 to 28.
constexpr int kSlotCells[28][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {3, 1}, {0, 2},
                                   {3, 2}, {0, 3}, {3, 3}, {4, 3}, {0, 4}, {3, 4}, {4, 4},
                                   {0, 5}, {3, 5}, {0, 6}, {1, 6}, {2, 6}, {3, 6}, {0, 7},
                                   {1, 7}, {2, 7}, {3, 7}, {0, 8}, {1, 8}, {2, 8}, {3, 8}};
// Bag positions relative to the bag's left edge (317) and top y0.
constexpr int kBagPositions[8][2] = {{22, 13}, {22, 69},  {65, 3},   {65, 46},
                                     {65, 89}, {108, 14}, {108, 61}, {151, 28}};

TEST_F(ScreensArtTest, EveryItemLiesInsideTheFrameOfItsPlace) {
  struct Place {
    const char* screen;
    Box cell;
    bool holds_item;
  };
  std::vector<Place> places;
  const std::set<int> filled_slots = {2, 5, 7, 13, 14, 17, 19, 21, 22, 25};
  for (int slot = 1; slot <= 28; ++slot) {
    const int x = 19 + 52 * kSlotCells[slot - 1][0], y = 19 + 51 * kSlotCells[slot - 1][1];
    places.push_back({"inventory", {x, y, x + 42, y + 42}, filled_slots.count(slot) > 0});
  }
  // The backpack (five items) in the upper bag, the pouch (three) in the lower.
  for (int p = 0; p < 8; ++p) {
    for (int bag = 0; bag < 2; ++bag) {
      const int x = 317 + kBagPositions[p][0], y = (bag == 0 ? 44 : 285) + kBagPositions[p][1];
      places.push_back({"bags", {x, y, x + 42, y + 42}, p < (bag == 0 ? 5 : 3)});
    }
  }
  for (const Place& place : places) {
    const Shot& s = Screen(place.screen);
    const Box& c = place.cell;
    const int frame = RingColour(s, c);
    EXPECT_GE(frame, 0) << place.screen << ": no whole frame around " << c.x0 << ", " << c.y0;
    // The well is what the item (40 x 40 at the top-left) leaves free.
    const uint8_t well = s.At(c.x1 - 1, c.y1 - 1);
    EXPECT_NE(frame, well) << place.screen << " " << c.x0 << ", " << c.y0;
    int item_pixels = 0;
    for (int y = c.y0; y < c.y1; ++y)
      for (int x = c.x0; x < c.x1; ++x) item_pixels += s.At(x, y) != well;
    EXPECT_EQ(item_pixels > 100, place.holds_item) << place.screen << " " << c.x0 << ", " << c.y0;
  }
}

TEST_F(ScreensArtTest, ButtonsDifferAndTheirEdgesAreClean) {
  const Shot& town = Screen("town");
  // General actions (page 0) and the screen-select buttons of the game view.
  const Box general[10] = {{449, 290, 513, 327}, {526, 290, 590, 327}, {449, 337, 513, 374},
                           {526, 337, 590, 374}, {414, 385, 478, 422}, {489, 385, 553, 422},
                           {564, 385, 628, 422}, {414, 432, 478, 469}, {489, 432, 553, 469},
                           {564, 432, 628, 469}};
  std::set<std::vector<uint8_t>> looks;
  for (const Box& b : general) {
    std::vector<uint8_t> look;
    for (int y = b.y0; y < b.y1; ++y)
      for (int x = b.x0; x < b.x1; ++x) look.push_back(town.At(x, y));
    looks.insert(look);
    EXPECT_GE(EdgeColour(town, b), 0) << b.x0 << ", " << b.y0;
  }
  EXPECT_EQ(looks.size(), 10u);
  const Box select[5] = {{437, 200, 485, 234},
                         {493, 200, 541, 234},
                         {549, 200, 597, 234},
                         {465, 242, 513, 276},
                         {522, 242, 570, 276}};
  for (const Box& b : select) EXPECT_GE(EdgeColour(town, b), 0) << b.x0 << ", " << b.y0;
  // The inventory's done button (48 x 34 at (514, 2)).
  EXPECT_GE(EdgeColour(Screen("inventory"), {514, 2, 562, 36}), 0);
}

TEST_F(ScreensArtTest, NoKeyColourShows) {
  // Index 11 keys the bags, icons and text strips; the slider is keyed by
  // the display's key, 253, and its cut corners show the inventory beneath.
  for (const char* name : screens::kScreenNames) {
    const Shot& s = Screen(name);
    const assets::Rgb key = s.palette[11];
    bool shown = false;
    for (int y = 0; y < s.height && !shown; ++y)
      for (int x = 0; x < s.width && !shown; ++x) {
        const assets::Rgb c = s.Colour(x, y);
        shown = c.r == key.r && c.g == key.g && c.b == key.b;
      }
    EXPECT_FALSE(shown) << name;
  }
  const Box slider{213, 64, 428, 200};
  EXPECT_FALSE(HasColourIn(Screen("slider"), 253, slider));
  EXPECT_EQ(Screen("slider").At(slider.x0, slider.y0),
            Screen("inventory").At(slider.x0, slider.y0));
}

TEST_F(ScreensArtTest, CollisionDisplayPensStandOutOnTheTown) {
  // The pens of the collision volume display, against the town's average
  // colour in the 3D view.
  const Shot& town = Screen("town");
  double r = 0, g = 0, b = 0;
  int n = 0;
  for (int y = 4; y < 316; ++y)
    for (int x = 4; x < 396; ++x, ++n) {
      const assets::Rgb c = town.Colour(x, y);
      r += c.r;
      g += c.g;
      b += c.b;
    }
  const assets::Rgb mean{static_cast<uint8_t>(r / n), static_cast<uint8_t>(g / n),
                         static_cast<uint8_t>(b / n)};
  for (int pen : {75, 50, 30, 40, 60, 55, 49, 45})
    EXPECT_GE(ContrastRatio(town.palette[pen], mean), assets::kMinContrast) << "pen " << pen;
}

}  // namespace
