// The inventory screen: the equip rules, moving items between the 28 slots
// and the cursor, inspection, containers into bags, the coin fields, the
// character sheet and the text strip.
#include "client/inventory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/client/item_windows_fixture.h"

namespace client {
namespace {

class InventoryTest : public ItemWindowsTest {
 protected:
  void SetUp() override {
    ItemWindowsTest::SetUp();
    app->ShowScreen(kScreenInventory);
    inventory = OverlayInventory;
  }
  static void SlotPoint(int16_t slot, int16_t* x, int16_t* y) {
    CentreOf(OverlayInventory->slot_rects[slot], x, y);
  }
  void RightClickSlot(int16_t slot) {
    int16_t x, y;
    SlotPoint(slot, &x, &y);
    RightClick(x, y);
  }
  void ClickSlot(int16_t slot) {
    int16_t x, y;
    SlotPoint(slot, &x, &y);
    Click(x, y);
  }
  void RightClickCoinField(int16_t id) {
    int16_t x, y;
    CentreOf(OverlayInventory->coin_rects[id - kFirstCoinField], &x, &y);
    RightClick(x, y);
  }
  CItem*& Slot(int n) { return CharRecord->items[n]; }
  CInventory* inventory = nullptr;
};

TEST_F(InventoryTest, SlotsTakeTheKindsOfTheirRules) {
  struct Case {
    int16_t kind, slot;
    int16_t primary_kind;    // -1: slot 13 empty
    int16_t secondary_kind;  // -1: slot 14 empty
    int32_t fits;
  };
  const Case cases[] = {
      {0, 1, -1, -1, 1},
      {0, 4, -1, -1, 1},
      {0, 2, -1, -1, 0},
      {0, 21, -1, -1, 1},
      {0, 28, -1, -1, 1},
      {0, 0, -1, -1, 0},
      {0, 29, -1, -1, 0},
      {16, 12, -1, -1, 1},
      {10, 11, -1, -1, 1},
      {7, 10, -1, -1, 1},
      {15, 20, -1, -1, 1},
      {99, 5, -1, -1, 0},
      {99, 25, -1, -1, 1},
      // Two-handed (8) in the primary slot only while the secondary is empty.
      {8, 13, -1, -1, 1},
      {8, 13, -1, 9, 0},
      {8, 14, -1, -1, 0},
      // One-handed (9): the secondary takes it unless a two-hander is held.
      {9, 13, -1, 9, 1},
      {9, 14, 8, -1, 0},
      {9, 14, 9, -1, 1},
      {9, 14, -1, -1, 1},
  };
  for (const Case& c : cases) {
    Slot(13) = c.primary_kind >= 0 ? NewItem("p", static_cast<uint8_t>(c.primary_kind)) : nullptr;
    Slot(14) =
        c.secondary_kind >= 0 ? NewItem("s", static_cast<uint8_t>(c.secondary_kind)) : nullptr;
    EXPECT_EQ(inventory->CanEquip(c.kind, c.slot), c.fits)
        << "kind " << c.kind << " slot " << c.slot << " with " << c.primary_kind << "/"
        << c.secondary_kind;
    delete Slot(13);
    delete Slot(14);
    Slot(13) = Slot(14) = nullptr;
  }
}

TEST_F(InventoryTest, SlotNames) {
  struct Case {
    int16_t slot;
    const char* name;
  };
  for (const Case& c : {Case{1, "Left Ear"}, Case{13, "Primary Wpn"}, Case{14, "Secondary Wpn"},
                        Case{20, "Waist"}, Case{21, "Body 1"}, Case{28, "Body 8"},
                        Case{0, "Bad slot"}, Case{29, "Bad slot"}, Case{-3, "Bad slot"}}) {
    EXPECT_STREQ(CInventory::SlotName(c.slot), c.name) << c.slot;
  }
}

TEST_F(InventoryTest, RightClicksMoveItemsThroughTheCursorByTheEquipRules) {
  CEquipment* earring = NewItem("Earring", 0);
  CEquipment* helm = NewItem("Helm", 1);
  Slot(1) = earring;
  inventory->inspected = earring;

  RightClickSlot(1);  // onto the cursor
  EXPECT_EQ(Slot(0), earring);
  EXPECT_EQ(Slot(1), nullptr);
  EXPECT_EQ(inventory->inspected, nullptr);
  EXPECT_EQ(WorldView->cursor_item, 1);

  RightClickSlot(2);  // the head does not take an earring
  EXPECT_EQ(Slot(0), earring);
  EXPECT_EQ(Slot(2), nullptr);
  RightClickSlot(4);  // the right ear does
  EXPECT_EQ(Slot(4), earring);
  EXPECT_EQ(Slot(0), nullptr);
  EXPECT_EQ(WorldView->cursor_item, 0);

  // A fitting item swaps with the slot's; a wrong one changes nothing.
  Slot(0) = helm;
  WorldView->cursor_item = 1;
  RightClickSlot(4);
  EXPECT_EQ(Slot(4), earring);
  EXPECT_EQ(Slot(0), helm);
  Slot(0) = NewItem("Ring", 0);
  delete helm;
  RightClickSlot(4);
  EXPECT_STREQ(Slot(4)->name, "Ring");
  EXPECT_EQ(Slot(0), earring);
  EXPECT_EQ(WorldView->cursor_item, 1);
  RightClickSlot(23);  // a body slot takes anything
  EXPECT_EQ(Slot(23), earring);
  EXPECT_EQ(WorldView->cursor_item, 0);

  // Coins on the cursor: nothing moves, but the slot buttons are redrawn.
  WorldView->cursor_coins = 48;
  Slot(23)->icon = 30;
  RightClickSlot(23);
  EXPECT_EQ(Slot(23), earring);
  EXPECT_EQ(Slot(0), nullptr);
  EXPECT_EQ(inventory->FindButton(23)->up_image, 30);
  EXPECT_EQ(BackPixel(inventory->slot_rects[23].left, inventory->slot_rects[23].top),
            IconColour(3));
  EXPECT_TRUE(TakeLetters(link_box).empty());
}

TEST_F(InventoryTest, ClicksInspectAndDoubleClicksOpenContainersIntoBags) {
  CContainer* pack = NewContainer("Pack", 5);
  Slot(21) = pack;
  Slot(2) = NewItem("Helm", 1);

  ClickSlot(2);
  EXPECT_EQ(inventory->inspected, Slot(2));
  EXPECT_STREQ(inventory->inspect_slot, "Head");
  EXPECT_STREQ(inventory->inspect_name, "Helm");
  EXPECT_STREQ(inventory->inspect_type, "Equipment");
  EXPECT_STREQ(inventory->inspect_status, " ");
  ClickSlot(3);  // empty: the slot's name, the rest blank
  EXPECT_EQ(inventory->inspected, nullptr);
  EXPECT_STREQ(inventory->inspect_name, "Face");
  EXPECT_STREQ(inventory->inspect_slot, " ");
  ClickSlot(21);
  EXPECT_STREQ(inventory->inspect_type, "Container");
  EXPECT_STREQ(inventory->inspect_status, "Closed");

  int16_t x, y;
  SlotPoint(21, &x, &y);
  DoubleClick(x, y);
  EXPECT_TRUE(OverlayBag1->IsVisible());
  EXPECT_EQ(OverlayBag1->container, pack);
  EXPECT_EQ(pack->status, kContainerOpen);
  EXPECT_STREQ(inventory->inspect_status, "Open");  // the closing click inspected again
  DoubleClick(x, y);
  EXPECT_FALSE(OverlayBag1->IsVisible());
  EXPECT_EQ(OverlayBag1->container, nullptr);
  EXPECT_EQ(pack->status, kContainerClosed);

  // A double click on a plain item opens nothing.
  SlotPoint(2, &x, &y);
  DoubleClick(x, y);
  EXPECT_FALSE(OverlayBag1->IsVisible());
  EXPECT_FALSE(OverlayBag2->IsVisible());
}

TEST_F(InventoryTest, CoinFieldsOpenTheSliderOrTakeCursorCoinsBack) {
  RightClickCoinField(31);  // no gold carried
  EXPECT_FALSE(OverlayHSlider->IsVisible());
  RightClickCoinField(35);  // the second row: no coin count
  EXPECT_FALSE(OverlayHSlider->IsVisible());
  CharRecord->coins[1] = 12;
  Click(450, 291);  // a left click on a field does nothing
  EXPECT_FALSE(OverlayHSlider->IsVisible());
  RightClickCoinField(31);
  EXPECT_TRUE(OverlayHSlider->IsVisible());
  EXPECT_EQ(OverlayHSlider->max, 12);
  OverlayHSlider->Hide();

  // Seven gold on the cursor go back whichever field is clicked.
  CharRecord->coins_on_cursor[1] = 7;
  WorldView->cursor_coins = 48;
  RightClickCoinField(32);
  EXPECT_EQ(CharRecord->coins[1], 19);
  EXPECT_EQ(CharRecord->coins_on_cursor[1], 0);
  EXPECT_EQ(WorldView->cursor_coins, 0);
  EXPECT_FALSE(OverlayHSlider->IsVisible());

  // Silver put back while copper is on the cursor too: the image shows the
  // copper still held.
  CharRecord->coins_on_cursor[2] = 4;
  CharRecord->coins_on_cursor[3] = 9;
  WorldView->cursor_coins = 49;
  RightClickCoinField(30);
  EXPECT_EQ(CharRecord->coins[2], 4);
  EXPECT_EQ(CharRecord->coins_on_cursor[3], 9);
  EXPECT_EQ(WorldView->cursor_coins, 50);

  // With an item on the cursor, or a bag being dragged, the fields do nothing.
  WorldView->cursor_coins = 0;
  CharRecord->coins_on_cursor[3] = 0;
  WorldView->cursor_item = 1;
  RightClickCoinField(31);
  EXPECT_FALSE(OverlayHSlider->IsVisible());
  WorldView->cursor_item = 0;
  OverlayBag2->dragging = 1;
  RightClickCoinField(31);
  EXPECT_FALSE(OverlayHSlider->IsVisible());
  OverlayBag2->dragging = 0;

  // While the slider is shown the inventory ignores its buttons.
  RightClickCoinField(31);
  ASSERT_TRUE(OverlayHSlider->IsVisible());
  Slot(21) = NewItem("Apple", 3);
  RightClickSlot(21);
  EXPECT_NE(Slot(21), nullptr);
}

TEST_F(InventoryTest, TheSheetShowsSlotIconsAndItsTextsOnlyOnline) {
  Slot(1) = NewItem("Earring", 0, 0, 0, 28);  // image 28: icon cell 75
  std::strcpy(CharRecord->first_name, "Ada");
  CharRecord->coins[0] = 1234;
  const OverlayRect text_area{320, 60, 640, 440};

  SoloMode = 1;
  ClearBack(0);
  inventory->DrawSheet(1);
  EXPECT_EQ(BackPixel(19, 19), IconColour(75));
  EXPECT_EQ(BackPixel(71, 19), IconColour(178));  // an empty slot: image 26
  int32_t solo_text = 0;
  for (int32_t y = text_area.top; y < text_area.bottom; ++y)
    for (int32_t x = text_area.left; x < text_area.right; ++x) solo_text += BackPixel(x, y) == 115;
  EXPECT_EQ(solo_text, 0);

  SoloMode = 0;
  inventory->DrawSheet(1);
  int32_t online_text = 0;
  for (int32_t y = text_area.top; y < text_area.bottom; ++y)
    for (int32_t x = text_area.left; x < text_area.right; ++x)
      online_text += BackPixel(x, y) == 115;
  EXPECT_GT(online_text, 0);
  // Hidden: nothing is drawn.
  app->ShowScreen(kScreenLeave);
  ClearBack(0);
  inventory->DrawSheet(1);
  EXPECT_EQ(BackPixel(19, 19), 0);
}

// Names come from the server: a line break or tab in the character's names
// or an item's name draws as a blank, each text on its one line, so the
// sheet looks exactly as with blanks in their place.
TEST_F(InventoryTest, ControlCharactersInSheetNamesDrawAsBlanks) {
  SoloMode = 0;
  Slot(2) = NewItem("", 1);
  auto sheet = [&](const char* first, const char* last, const char* item) {
    std::strcpy(CharRecord->first_name, first);
    std::strcpy(CharRecord->last_name, last);
    std::strcpy(Slot(2)->name, item);
    ClickSlot(2);  // inspects the item: its name goes on the sheet
    ClearBack(0);
    inventory->DrawSheet(1);
    std::vector<uint8_t> pixels;
    for (int32_t y = 0; y < 480; ++y)
      for (int32_t x = 0; x < 640; ++x) pixels.push_back(BackPixel(x, y));
    return pixels;
  };
  const std::vector<uint8_t> blanks = sheet("Ada B", "Love lace", "Long  Sword");
  EXPECT_FALSE(sheet("", "", "") == blanks);  // the names are drawn
  EXPECT_TRUE(sheet("Ada\nB", "Love\tlace", "Long\r\nSword") == blanks);
  EXPECT_TRUE(sheet("Ada\x01"
                    "B",
                    "Love\x7flace", "Long\x1b\x0bSword") == blanks);
}

TEST_F(InventoryTest, TheTextStripIsAsWideAsTheTextRoundedUpPastAMultipleOfEight) {
  for (const char* text : {"a", "Level 1 Human Warrior", "12345678"}) {
    ClearBack(0);
    OverlayTextO->DrawText(text, 100, 200, 115);
    const int32_t width = WorldView->TextWidth(OverlayTextO->surface, text);
    const int32_t strip = OverlayTextO->screen_rect.right - OverlayTextO->screen_rect.left;
    EXPECT_EQ(strip % 8, 0) << text;
    EXPECT_GT(strip, width) << text;
    EXPECT_LE(strip, width + 8) << text;
    EXPECT_EQ(OverlayTextO->source_rect.right, strip);
    EXPECT_FALSE(OverlayTextO->IsVisible());
    // The key-coloured background stays transparent.
    EXPECT_EQ(BackPixel(100 + strip - 1, 229), 0) << text;
  }
}

TEST_F(InventoryTest, TheDoneButtonLeavesTheInventory) {
  CharRecord->coins[2] = 3;
  RightClickCoinField(32);
  ASSERT_TRUE(OverlayHSlider->IsVisible());
  Click(520, 10);  // ignored while the slider is shown
  EXPECT_TRUE(inventory->IsVisible());
  OverlayHSlider->Hide();
  Click(520, 10);
  EXPECT_FALSE(inventory->IsVisible());
  EXPECT_TRUE(Overlay3DView->IsVisible());
}

}  // namespace
}  // namespace client
