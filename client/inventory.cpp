/*
 * Builds and runs the inventory screen and the one-line text strip that draws its texts. The
 * constructor lays out button rectangles for the 28 item slots, the done button and eight coin
 * fields. DefineIcons cuts item, coin and empty-slot images from the drag-item window's surface on
 * every bitmap load. DrawSheet copies each slot's item icon into its button and writes the
 * character's texts through CTextO, which renders one line onto its own surface and draws it once.
 * OnButton edits CharRecord's item array and coin counts, using items[0] as the cursor and
 * CanEquip as the gate, then redraws the sheet and the bag windows.
 */
#include "client/inventory.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "client/app.h"
#include "client/bags.h"
#include "client/chat_text.h"
#include "client/coin_slider.h"
#include "client/game_letters.h"
#include "client/screens.h"
#include "client/wire_bytes.h"
#include "client/world_view.h"

namespace client {
namespace {

// Palette index that CTextO uses both as its surface's colour key and as the fill behind each
// text, so only the letters show.
constexpr int16_t kOverlayKeyIndex = 11;
// Colour passed with every text that SheetText draws.
constexpr int16_t kSheetColour = 115;

// A slot's display name and its grid cell, which InventoryCellRect turns into the slot button's
// rectangle.
struct SlotInfo {
  const char* name;
  int16_t column, row;
};

// Slots 1 to 28 (index 0 unused).
constexpr SlotInfo kSlots[kInventorySlots + 1] = {
    {"Bad slot", 0, 0},      {"Left Ear", 0, 0},    {"Head", 1, 0},          {"Face", 2, 0},
    {"Right Ear", 3, 0},     {"Neck", 0, 1},        {"Shoulders", 3, 1},     {"Arms", 0, 2},
    {"About Body", 3, 2},    {"Left Wrist", 0, 3},  {"Right Wrist", 3, 3},   {"Range Wpn", 4, 3},
    {"Hands", 0, 4},         {"Primary Wpn", 3, 4}, {"Secondary Wpn", 4, 4}, {"Left Fingers", 0, 5},
    {"Right Fingers", 3, 5}, {"Chest", 0, 6},       {"Legs", 1, 6},          {"Feet", 2, 6},
    {"Waist", 3, 6},         {"Body 1", 0, 7},      {"Body 2", 1, 7},        {"Body 3", 2, 7},
    {"Body 4", 3, 7},        {"Body 5", 0, 8},      {"Body 6", 1, 8},        {"Body 7", 2, 8},
    {"Body 8", 3, 8},
};

// The one kind each plain equipment slot takes (-1: see CanEquip).
constexpr int16_t kSlotKind[21] = {-1, 0,  1,  2,  0,  3,  4,  5,  6,  7, 7,
                                   10, 16, -1, -1, 11, 11, 12, 13, 14, 15};

// Item kinds that only the weapon slots 13 and 14 tell apart; kSlotKind marks those two slots -1
// so CanEquip checks them itself.
constexpr int16_t kTwoHanded = 8;
constexpr int16_t kOneHanded = 9;
constexpr int16_t kPrimaryWeapon = 13;
constexpr int16_t kSecondaryWeapon = 14;

// Icon cells of the item images 28 to 40, then 44, 51 and 52.
constexpr int16_t kItemIconCells[13] = {75, 18, 3, 13, 9, 32, 29, 38, 81, 102, 106, 66, 108};
// Image id of kItemIconCells[0]: image 28 + i is cut from icon cell kItemIconCells[i], so image 40
// takes cell 108.
constexpr int16_t kFirstItemImage = 28;
// Images outside the 28 to 40 run, each with its icon cell.
constexpr struct { int16_t image, cell; } kMoreItemIcons[3] = {{44, 39}, {51, 15}, {52, 19}};

// The y of a sheet row: rows of `step` pixels below a top of 47.
constexpr int16_t SheetRowY(int16_t row, int16_t step) {
  // For example, row 2 with step 14 gives 2 * 14 + 47 = 75, the y of the character's name.
  return static_cast<int16_t>(row * step + 47);
}

// Null-safe visibility test, used to block the inventory's buttons while the coin slider is open.
bool Visible(const COverlayWindow* w) { return w != nullptr && w->IsVisible(); }

void SheetText(const char* text, int16_t x, int16_t y) {
  // Without a text strip the text is silently not drawn.
  if (OverlayTextO != nullptr) OverlayTextO->DrawText(text, x, y, kSheetColour);
}

void SheetNumber(int32_t value, int16_t x, int16_t y) {
  // Sixteen bytes hold any int32 in decimal, the longest being eleven characters plus the
  // terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  SheetText(text, x, y);
}

void Font(const char* face, int32_t height, int32_t weight) {
  // Sets the font that the world view uses for the texts drawn after it; nothing happens without a
  // world view.
  if (WorldView != nullptr) WorldView->SetTextFont(face, height, weight);
}

void UpdateBags() {
  // Called after slot or cursor contents change, so the bag windows show the new state; absent
  // windows are skipped.
  if (OverlayBag1 != nullptr) OverlayBag1->Update();
  if (OverlayBag2 != nullptr) OverlayBag2->Update();
}

}  // namespace

void InventoryCellRect(int16_t column, int16_t row, OverlayRect* rect) {
  if (rect == nullptr) return;
  // Cells are 42 pixels square on a 52 by 51 pixel pitch from (19, 19): column 3, row 4 (Primary
  // Wpn) gives {175, 223, 217, 265}.
  const int32_t x = 19 + 52 * column;
  const int32_t y = 19 + 51 * row;
  *rect = {x, y, x + 42, y + 42};
}

// ---- Text strip --------------------------------------------------------------

CTextO::CTextO() {
  // Screen and source rectangles are both the full 640 by 30 strip; Load(1, -1) loads the bitmap
  // colour keyed.
  Place("TextO.bmp", {0, 0, 640, 30}, {0, 0, 640, 30}, 0);
  Load(1, -1);
}

// LoadBitmap always gets -1, whatever surface handle is passed.
void CTextO::Load(int32_t colour_keyed, int32_t) { LoadBitmap(colour_keyed, -1); }

void CTextO::RedefineImages() {
  if (WorldView != nullptr) WorldView->SetOverlayColorKey(surface, kOverlayKeyIndex);
}

void CTextO::DrawText(const char* given, int16_t x, int16_t y, int16_t colour) {
  if (WorldView == nullptr || given == nullptr) return;
  // Names come from the server: the strip holds one line.
  const std::string line = BlankControlCharacters(given);
  const char* text = line.c_str();
  // The strip is refilled with the key index first so no pixels of the previous text remain
  // visible.
  WorldView->FillOverlay(surface, kOverlayKeyIndex);
  WorldView->DrawOverlayText(surface, text, 0, 0, colour);
  // The text width rounded down to a multiple of 8, plus 8, always exceeds the text: 100 pixels
  // give 104, and 96 also give 104.
  int32_t w = (WorldView->TextWidth(surface, text) / 8) * 8 + 8;
  // The strip is 640 pixels wide: a longer text is shown cut, not lost.
  if (w > 640) w = 640;
  screen_rect = {x, y, x + w, y + 30};
  source_rect = {0, 0, w, 30};
  // visible is raised only around this one Draw call; the strip is left hidden afterwards.
  visible = 1;
  Draw();
  visible = 0;
}

// ---- Inventory ---------------------------------------------------------------

CInventory::CInventory() {
  // Full-screen 640 by 480 bitmap, loaded without a colour key.
  Place("Inventory.bmp", {0, 0, 640, 480}, {0, 0, 640, 480}, 0);
  inspected = nullptr;
  Load(0, -1);
  // Single spaces keep the four inspection lines blank until a slot is clicked.
  CopyTextField(inspect_name, sizeof inspect_name, " ");
  CopyTextField(inspect_type, sizeof inspect_type, " ");
  CopyTextField(inspect_status, sizeof inspect_status, " ");
  CopyTextField(inspect_slot, sizeof inspect_slot, " ");
  for (int i = 0; i < 4; ++i) {
    // Two rows of four 40-pixel coin fields from x 427: buttons 30 to 33 on y 258 to 298, buttons
    // 34 to 37 below them; i = 2 spans x 507 to 547.
    coin_rects[i] = {427 + 40 * i, 258, 467 + 40 * i, 298};
    coin_rects[4 + i] = {427 + 40 * i, 298, 467 + 40 * i, 338};
  }
  for (int16_t slot = 1; slot <= kInventorySlots; ++slot) {
    InventoryCellRect(kSlots[slot].column, kSlots[slot].row, &slot_rects[slot]);
  }
  // Button id 29 is the done button, 48 by 34 pixels like the image cut from the button sheet; the
  // surface is -1 when that sheet does not exist.
  slot_rects[kInventoryDone] = {514, 2, 562, 36};
  DefineImage(kImageDone, OverlayButtons1 != nullptr ? OverlayButtons1->surface : -1,
              {65, 0, 113, 34});
  AddButton(kInventoryDone, slot_rects[kInventoryDone], kImageDone, kImageDone, 0, 0);
  for (int16_t slot = 1; slot <= kInventorySlots; ++slot) {
    // Slot buttons start as empty slots; DrawSheet swaps in the item icons.
    AddButton(slot, slot_rects[slot], kImageEmptySlot, kImageEmptySlot, 0, 0);
  }
  // Coin field buttons 30 to 37 show the empty-slot image; their numbers are drawn as sheet text.
  for (int16_t i = 0; i < 8; ++i) {
    AddButton(static_cast<int16_t>(kFirstCoinField + i), coin_rects[i], kImageEmptySlot,
              kImageEmptySlot, 0, 0);
  }
}

// Releases the buttons added in the constructor.
CInventory::~CInventory() { FreeButtons(); }

// As CTextO::Load, the surface handle is ignored.
void CInventory::Load(int32_t colour_keyed, int32_t) { LoadBitmap(colour_keyed, -1); }

// The button sheet gets a new surface with every reload too: the done
// button's image follows it.
void CInventory::RedefineImages() {
  DefineIcons();
  if (OverlayButtons1 != nullptr)
    DefineImage(kImageDone, OverlayButtons1->surface, {65, 0, 113, 34});
}

void CInventory::DefineIcons() {
  // Every icon is cut from the drag-item window's surface; -1 is passed when that window does not
  // exist.
  const int32_t icons = OverlayDragItem != nullptr ? OverlayDragItem->surface : -1;
  for (int i = 0; i < 4; ++i) {
    // Coin images 47 to 50 are stacked 40 pixels apart at x 480: copper (i = 3) is {480, 120, 520,
    // 160}; coin_sources keeps a copy.
    coin_sources[i] = {480, 40 * i, 520, 40 * i + 40};
    image_sources[kImageCoinPlatinum + i] = coin_sources[i];
    DefineImage(static_cast<int16_t>(kImageCoinPlatinum + i), icons, coin_sources[i]);
  }
  // The empty-slot image is the 42 by 42 bottom-right corner of the 640 by 480 sheet.
  image_sources[kImageEmptySlot] = {598, 438, 640, 480};
  DefineImage(kImageEmptySlot, icons, image_sources[kImageEmptySlot]);
  for (int i = 0; i < 13; ++i) {
    const auto image = static_cast<int16_t>(kFirstItemImage + i);
    // IconCellRect turns the cell number into its rectangle on the sheet; image_sources keeps it
    // by image id.
    IconCellRect(kItemIconCells[i], &image_sources[image]);
    DefineImage(image, icons, image_sources[image]);
  }
  for (const auto& more : kMoreItemIcons) {
    IconCellRect(more.cell, &image_sources[more.image]);
    DefineImage(more.image, icons, image_sources[more.image]);
  }
}

void CInventory::Show() {
  // Each opening starts with blank inspection lines and a full redraw.
  CopyTextField(inspect_name, sizeof inspect_name, " ");
  CopyTextField(inspect_type, sizeof inspect_type, " ");
  CopyTextField(inspect_status, sizeof inspect_status, " ");
  CopyTextField(inspect_slot, sizeof inspect_slot, " ");
  visible = 1;
  DrawSheet(1);
}

void CInventory::DrawSheet(int32_t redraw) {
  if (!visible) return;
  // Only buttons 1 to 28 follow the items; the done button and the coin fields keep their images.
  // A present item shows its own icon id, an empty slot kImageEmptySlot.
  for (COverlayButton* b = buttons; b != nullptr; b = b->next) {
    if (b->id < 1 || b->id > kInventorySlots) continue;
    CItem* item = CharRecord != nullptr ? CharRecord->items[b->id] : nullptr;
    b->up_image = b->down_image = item != nullptr ? item->icon : kImageEmptySlot;
  }
  // With redraw 0 only the button images change and nothing is drawn.
  if (redraw) Draw();
  // Solo mode and a missing record stop after the slots, with no texts.
  if (SoloMode || CharRecord == nullptr) return;

  const CCharacterRecord& c = *CharRecord;
  char text[160];
  Font("Arial", 14, 700);
  // The name fields need not end in a terminator: strnlen bounds each to its field size and the
  // precision prints no more than that.
  std::snprintf(text, sizeof text, "%.*s %.*s",
                static_cast<int>(strnlen(c.first_name, sizeof c.first_name)), c.first_name,
                static_cast<int>(strnlen(c.last_name, sizeof c.last_name)), c.last_name);
  SheetText(text, 325, SheetRowY(2, 14));
  Font("Arial", 14, 100);
  std::snprintf(text, sizeof text, "Level %d %s %s", c.level, c.RaceName(), c.ClassName());
  SheetText(text, 325, SheetRowY(3, 14));
  std::snprintf(text, sizeof text, "%s Age: %d Height:%d Weight: %d", c.GenderName(), c.age,
                c.height, c.weight);
  SheetText(text, 325, SheetRowY(4, 14));
  std::snprintf(text, sizeof text, "Alignment: %s", c.AlignmentText());
  SheetText(text, 325, SheetRowY(5, 14));
  std::snprintf(text, sizeof text, "Status: %s", c.StatusText());
  SheetText(text, 512, SheetRowY(5, 14));

  Font("Ariel", 16, 700);
  std::snprintf(text, sizeof text, "%d/%d", c.SheetValue1(), c.points);
  SheetText(text, 566, SheetRowY(8, 14));
  // Row 8 lies at 8 * 14 + 47 = 159.
  const int16_t row8 = SheetRowY(8, 14);
  SheetNumber(c.SheetValue2(), 347, row8);
  SheetNumber(c.SheetValue3(), 412, row8);
  SheetNumber(c.SheetValue4(), 516, row8);
  // 12 * 14 + 47 - 4 = 215.
  const auto row12 = static_cast<int16_t>(SheetRowY(12, 14) - 4);
  SheetNumber(c.SheetValue9(), 336, row12);
  SheetNumber(c.SheetValue5(), 398, row12);
  SheetNumber(c.SheetValue8(), 467, row12);
  SheetNumber(c.SheetValue7(), 524, row12);
  SheetNumber(c.SheetValue6(), 585, row12);
  // The coin numbers sit inside the coin fields: row 16 (y 271) in the top row of fields, row 19
  // (y 313) in the bottom row.
  constexpr int16_t kCoinX[4] = {438, 479, 519, 560};
  for (int i = 0; i < 4; ++i) SheetNumber(c.coins[i], kCoinX[i], SheetRowY(16, 14));
  for (int i = 0; i < 4; ++i) SheetNumber(c.second_coins[i], kCoinX[i], SheetRowY(19, 14));
  // Attribute indices in the sheet's top-to-bottom order, on 25-pixel rows: the first at y 8 * 25
  // + 47 + 4 = 251, the last at 401.
  constexpr int kAttributeOrder[7] = {0, 3, 5, 1, 4, 6, 2};
  for (int i = 0; i < 7; ++i) {
    SheetNumber(c.attributes[kAttributeOrder[i]], 380,
                static_cast<int16_t>(SheetRowY(static_cast<int16_t>(8 + i), 25) + 4));
  }
  // 13 * 24 + 47 + 8 = 367.
  const auto row13 = static_cast<int16_t>(SheetRowY(13, 24) + 8);
  SheetNumber(c.SheetValue11(), 450, row13);
  SheetNumber(c.SheetValue10(), 565, row13);

  Font("Arial", 14, 100);
  SheetText("Total Playing Time:  (dd/hh/mm)", 389, SheetRowY(27, 14));
  // The inspection lines go at x 75, from y 236 to 278 in 14-pixel steps.
  const char* lines[4] = {inspect_name, inspect_type, inspect_status, inspect_slot};
  for (int i = 0; i < 4; ++i) {
    SheetText(lines[i], 75, static_cast<int16_t>(SheetRowY(static_cast<int16_t>(13 + i), 14) + 7));
  }
  Font("Arial", 16, 100);
}

const char* CInventory::SlotName(int16_t slot) {
  static char buffer[32];
  // Slot 0, the cursor, and every number outside 1 to 28 give "Bad slot".
  CopyTextField(buffer, sizeof buffer,
                slot >= 1 && slot <= kInventorySlots ? kSlots[slot].name : "Bad slot");
  return buffer;
}

int32_t CInventory::CanEquip(int16_t kind, int16_t slot) const {
  // Bag slots 21 to 28 take any kind; slot 0 and slots 29 and above are refused.
  if (slot >= kFirstBagSlot && slot <= kLastBagSlot) return 1;
  if (slot < 1 || slot > 20) return 0;
  CItem* primary = CharRecord != nullptr ? CharRecord->items[kPrimaryWeapon] : nullptr;
  CItem* secondary = CharRecord != nullptr ? CharRecord->items[kSecondaryWeapon] : nullptr;
  // A one-handed weapon always fits the primary slot, a two-handed one only while the secondary
  // slot is empty.
  if (slot == kPrimaryWeapon) {
    return kind == kOneHanded || (kind == kTwoHanded && secondary == nullptr) ? 1 : 0;
  }
  if (slot == kSecondaryWeapon) {
    // The secondary slot takes only one-handed weapons, and none while the primary holds a
    // two-handed one.
    return kind == kOneHanded && (primary == nullptr || primary->kind != kTwoHanded) ? 1 : 0;
  }
  // The other slots take exactly their table kind: kind 7 fits slots 9 and 10, and kind 11 fits
  // slots 15 and 16.
  return kind == kSlotKind[slot] ? 1 : 0;
}

void CInventory::OnButton(int16_t kind, int16_t id) {
  if (Visible(OverlayHSlider) || CharRecord == nullptr || WorldView == nullptr) return;
  CCharacterRecord& c = *CharRecord;

  if (id == kInventoryDone) {
    // The done button only asks the client for the leave screen; nothing is saved or redrawn here.
    if (PlayerClient != nullptr) PlayerClient->ShowScreen(kScreenLeave);
    return;
  }

  if (id >= 1 && id <= kInventorySlots) {
    // References into the record's array, so the assignments below move items; items[0] is the
    // item on the cursor.
    CItem*& slot = c.items[id];
    CItem*& cursor = c.items[0];
    if (kind == kClick) {
      // inspected remembers the clicked item, or null for an empty slot, for the double click that
      // may follow.
      inspected = slot;
      if (slot != nullptr) {
        // SlotName's static buffer is copied at once, before a later call overwrites it.
        CopyTextField(inspect_slot, sizeof inspect_slot, SlotName(id));
        CopyTextField(inspect_name, sizeof inspect_name, slot->name);
        CopyTextField(inspect_type, sizeof inspect_type, slot->GetTypeName());
        CContainer* container = AsContainer(slot);
        CopyTextField(inspect_status, sizeof inspect_status,
                      container != nullptr ? container->StatusName() : " ");
      } else {
        // An empty slot shows its name on the name line and nothing else.
        CopyTextField(inspect_name, sizeof inspect_name, SlotName(id));
        CopyTextField(inspect_type, sizeof inspect_type, " ");
        CopyTextField(inspect_status, sizeof inspect_status, " ");
        CopyTextField(inspect_slot, sizeof inspect_slot, " ");
      }
    } else if (kind == kRightClick) {
      // Slots ignore right clicks while coins are on the cursor.
      if (WorldView->cursor_coins == 0) {
        if (cursor == nullptr) {
          // Picking up: the slot's item goes to the cursor, and inspected is dropped because the
          // item has left the slot.
          if (slot != nullptr) {
            cursor = slot;
            slot = nullptr;
            inspected = nullptr;
            WorldView->cursor_item = 1;
          }
        } else if (CanEquip(cursor->kind, id) == 1) {
          CItem* was = slot;
          slot = cursor;
          cursor = was;
          WorldView->cursor_item = cursor != nullptr ? 1 : 0;
        }
      }
    } else if (kind == kDoubleClick) {
      // The double click's first press inspected this slot.
      if (CContainer* container = AsContainer(inspected)) ToggleContainerBag(container);
    }
    // Every slot button kind ends with a full redraw and a bag refresh, even when nothing changed.
    DrawSheet(1);
    UpdateBags();
    return;
  }

  // Coin fields react only to right clicks.
  if (id >= kFirstCoinField && id <= kLastCoinField && kind == kRightClick) {
    const bool dragging = (OverlayBag1 != nullptr && OverlayBag1->dragging) ||
                          (OverlayBag2 != nullptr && OverlayBag2->dragging);
    // Nothing happens while a bag window drags or an item is on the cursor.
    if (dragging || WorldView->cursor_item != 0) return;
    if (WorldView->cursor_coins != 0) {
      // cursor_coins holds a coin image id from 47 to 50, so image 49 gives i = 2. Only the kind
      // it shows is put back; the other kinds stay on the cursor.
      const int i = WorldView->cursor_coins - kImageCoinPlatinum;
      if (i >= 0 && i < 4) {
        // The carried count is 16 bits: what does not fit stays on the cursor.
        int32_t room = std::numeric_limits<int16_t>::max() - c.coins[i];
        // With 32000 carried and 1000 on the cursor, room is 767: 767 coins move, 32767 are
        // carried and 233 stay on the cursor.
        int32_t moved = c.coins_on_cursor[i] < room ? c.coins_on_cursor[i] : room;
        c.coins[i] = static_cast<int16_t>(c.coins[i] + moved);
        c.coins_on_cursor[i] = static_cast<int16_t>(c.coins_on_cursor[i] - moved);
      }
      // The image shows the last kind still on the cursor, if any.
      WorldView->cursor_coins = 0;
      // With counts left only at indices 1 and 3, k = 1 and then k = 3 set it, ending at image 50.
      for (int k = 0; k < 4; ++k) {
        if (c.coins_on_cursor[k] > 0)
          WorldView->cursor_coins = static_cast<uint8_t>(kImageCoinPlatinum + k);
      }
      DrawSheet(1);
      UpdateBags();
    } else if (OverlayHSlider != nullptr) {
      // With nothing on the cursor, the slider opens for this field's id, 30 to 37.
      OverlayHSlider->Open(id);
    }
  }
}

}  // namespace client
