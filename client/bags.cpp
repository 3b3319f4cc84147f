/*
 * Runs the two bag overlays that show a held container's eight positions, the overlay that draws
 * what the pointer carries, and right clicks on the 3D world. The pointer's load is the
 * character's items[0] together with WorldView's cursor_item and cursor_coins. Bags and world
 * clicks move things between that load, a container's contents and the ground. A drop builds a
 * ground record, posts it to the link unless in solo play, and saves quietly. A bag hides itself
 * once its container is no longer among the character's items. ForgetItem and ItemInView keep the
 * overlays from pointing at items about to be freed, or say whether one still does.
 */
#include "client/bags.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "client/app.h"
#include "client/coin_slider.h"
#include "client/game_letters.h"
#include "client/inventory.h"
#include "client/merchant.h"
#include "client/screens.h"
#include "client/wire_bodies.h"
#include "client/wire_bytes.h"
#include "client/world_view.h"
#include "platform/diagnostics.h"
#include "platform/window.h"

namespace client {
namespace {

constexpr int16_t kOverlayKeyIndex = 11;
constexpr int16_t kEmptyPositionCell = 148;
constexpr int32_t kBagWidth = 216;
constexpr int32_t kBagHeight = 137;
// Example: with the pointer at x = 300, a dragged bag's left edge goes to 230.
constexpr int32_t kBagHang = 70;  // a dragged bag hangs this far left of the pointer
constexpr int32_t kUpperBagTop = 44;
constexpr int32_t kLowerBagTop = 285;
constexpr float kDropHeight = 0.2f;

// The eight positions: left, top (relative to the bag's top), right, bottom.
constexpr OverlayRect kPositions[8] = {
    {339, 13, 381, 55},  {339, 69, 381, 111}, {382, 3, 424, 45},   {382, 46, 424, 88},
    {382, 89, 424, 131}, {425, 14, 467, 56},  {425, 61, 467, 103}, {468, 28, 510, 70},
};

bool Visible(const COverlayWindow* w) { return w != nullptr && w->IsVisible(); }

// Strict comparisons, so rectangles that only share an edge do not overlap. For example, a.right =
// 100 and b.left = 100 give false.
bool Overlap(const OverlayRect& a, const OverlayRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

void Print(const char* text) {
  if (PlayerClient != nullptr) PlayerClient->PrintToChat(text);
}

void PostToLink(uint16_t type, int32_t length, const void* data) {
  if (PlayerClient != nullptr) PlayerClient->Post(kNetLinkBoxId, type, length, data);
}

void SaveQuietly() {
  if (PlayerClient != nullptr) PlayerClient->SaveCharacter(0);
}

void UpdateBags() {
  if (OverlayBag1 != nullptr) OverlayBag1->Update();
  if (OverlayBag2 != nullptr) OverlayBag2->Update();
}

// Where a dropped thing lies: at the local player, just above its floor.
void DropPlace(float* x, float* y, float* z) {
  // The input thread moves the local player, so its position is read under the records lock.
  std::lock_guard<std::mutex> lock(PlayerRecordsMutex);
  *x = LocalPlayer->x;
  *y = LocalPlayer->y;
  *z = LocalPlayer->floor_height + kDropHeight;
}

}  // namespace

// ---- Bags --------------------------------------------------------------------

// The application makes both bags alike: the first is the upper one.
CBag::CBag()
    : CBag(OverlayBag1 == nullptr       ? -1
           : OverlayBag1->surface != -1 ? OverlayBag1->surface
                                        : 0) {}

// Only the first bag gets -1 from the default constructor, so exactly one bag is upper. The second
// gets OverlayBag1's surface, or 0 when that is -1.
CBag::CBag(int32_t surface_handle) {
  upper_ = surface_handle == -1;
  const int32_t y0 = upper_ ? kUpperBagTop : kLowerBagTop;
  Place("Bag.bmp", {0, 0, kBagWidth, kBagHeight}, {317, y0, 317 + kBagWidth, y0 + kBagHeight}, 0);
  dragging = 0;
  background_click = 0;
  container = nullptr;
  Load(1, -1);  // the upper bag defines the empty-position image here
  // Positions are offset by the bag's top. For example, position 0 in the upper bag is {339, 57,
  // 381, 99}, and in the lower bag it is {339, 298, 381, 340}.
  for (int16_t p = 0; p < 8; ++p) {
    slot_rects[p] = {kPositions[p].left, y0 + kPositions[p].top, kPositions[p].right,
                     y0 + kPositions[p].bottom};
    AddButton(p, slot_rects[p], kImageEmptyBagPosition, kImageEmptyBagPosition, 0, 0);
  }
}

void CBag::Load(int32_t colour_keyed, int32_t) { LoadBitmap(colour_keyed, -1); }

// Each reload can give the surfaces new handles, so the colour key and the empty-position image
// are set again here. The image is -1 while no cursor overlay exists.
void CBag::RedefineImages() {
  if (WorldView != nullptr) WorldView->SetOverlayColorKey(surface, kOverlayKeyIndex);
  // The icon sheet gets a new surface with every reload: the image follows.
  if (upper_) {
    OverlayRect cell;
    IconCellRect(kEmptyPositionCell, &cell);
    DefineImage(kImageEmptyBagPosition, OverlayDragItem != nullptr ? OverlayDragItem->surface : -1,
                cell);
  }
}

CBag* CBag::OtherBag() const { return this == OverlayBag1 ? OverlayBag2 : OverlayBag1; }

// Matches by pointer identity against the character's items and never dereferences a container
// that has left them.
CContainer* CBag::HeldContainer() const {
  if (container == nullptr || CharRecord == nullptr) return nullptr;
  for (CItem* item : CharRecord->items) {
    if (item == container) return container;
  }
  return nullptr;
}

void CBag::Hide() {
  if (CContainer* shown = HeldContainer()) shown->Close();
  container = nullptr;
  dragging = 0;
  COverlayWindow::Hide();
}

// Answers the row into content_ids, counted from kFirstBagSlot, or -1 when the container is in
// none of the bag slots.
int16_t CBag::FindBagSlot(const CContainer* shown) const {
  if (CharRecord == nullptr) return -1;
  for (int slot = kFirstBagSlot; slot <= kLastBagSlot; ++slot) {
    CContainer* c = AsContainer(CharRecord->items[slot]);
    if (c == nullptr) continue;
    platform::DebugPrintf("found bag slot#%d status#%d\n", slot, c->status);
    if (c == shown) return static_cast<int16_t>(slot - kFirstBagSlot);
  }
  return -1;
}

int32_t CBag::OnClick(int16_t kind, int16_t x, int16_t y) {
  if (!visible) return 0;
  // OnButton clears this flag, so it stays set only when no position button took the click.
  background_click = 1;
  if (COverlayWindow::OnClick(kind, x, y) == 0) return 0;
  if (background_click && WorldView != nullptr) {
    CBag* other = OtherBag();
    const bool other_dragging = other != nullptr && other->dragging;
    // A right click starts a drag only when the pointer carries nothing and the other bag is not
    // being dragged. It ends a drag only where the two bags do not overlap, so the bags can never
    // be put down on top of each other.
    if (kind == kRightClick) {
      if (!dragging) {
        if (WorldView->cursor_item == 0 && WorldView->cursor_coins == 0 && !other_dragging) {
          dragging = 1;
        }
      } else if (other == nullptr || !Overlap(screen_rect, other->screen_rect)) {
        dragging = 0;
      }
    } else if (kind == kDoubleClick && !dragging) {
      if (CContainer* shown = HeldContainer()) shown->Close();
      container = nullptr;
      Hide();
      if (OverlayMerchant != nullptr) OverlayMerchant->Refresh();
      if (OverlayIOView != nullptr) OverlayIOView->Draw();
      if (OverlayInventory != nullptr) OverlayInventory->DrawSheet(1);
      UpdateBags();
    }
  }
  return 1;
}

void CBag::OnButton(int16_t kind, int16_t id) {
  if (Visible(OverlayHSlider)) return;  // counts as a click on the background
  background_click = 0;
  if (id < 0 || id >= 8 || CharRecord == nullptr || WorldView == nullptr) return;
  const int p = id;
  CContainer* shown = HeldContainer();

  // A left click inspects the position while the inventory is shown. While the merchant is shown,
  // it quotes the item's price in the chat instead.
  if (kind == kClick) {
    if (Visible(OverlayInventory)) {
      CItem* item = shown != nullptr ? shown->contents[p] : nullptr;
      OverlayInventory->inspected = item;
      if (item != nullptr) {
        char text[16];
        std::snprintf(text, sizeof text, "Bag(%d)", p);
        CopyTextField(OverlayInventory->inspect_slot, sizeof OverlayInventory->inspect_slot, text);
        CopyTextField(OverlayInventory->inspect_name, sizeof OverlayInventory->inspect_name,
                      item->name);
        CopyTextField(OverlayInventory->inspect_type, sizeof OverlayInventory->inspect_type,
                      item->GetTypeName());
        CopyTextField(OverlayInventory->inspect_status, sizeof OverlayInventory->inspect_status,
                      " ");
      }
      OverlayInventory->DrawSheet(1);
      Update();
    } else if (Visible(OverlayMerchant) && shown != nullptr && shown->contents[p] != nullptr) {
      const CItem* item = shown->contents[p];
      char text[400];
      // %.*s with strnlen bounds the name by its field's size, so a name that fills the field
      // without a terminator still prints safely.
      std::snprintf(text, sizeof text, "%s tells you, 'I'll pay %d Gold for that %.*s.'",
                    TradePartnerName(), item->price,
                    static_cast<int>(strnlen(item->name, sizeof item->name)), item->name);
      Print(text);
    }
    return;
  }

  if (kind != kRightClick) return;
  // Position swaps are refused while either bag is being dragged, because the positions are
  // moving.
  const bool any_dragging = dragging || (OtherBag() != nullptr && OtherBag()->dragging);
  if (any_dragging || shown == nullptr) return;
  CCharacterRecord& c = *CharRecord;
  CItem*& cursor = c.items[0];
  CItem*& position = shown->contents[p];
  const int16_t row = FindBagSlot(shown);
  // Picking up clears the position's id in content_ids, so the character record no longer lists
  // the item in the bag.
  if (cursor == nullptr) {
    if (position != nullptr) {
      platform::DebugPrintf("cslot:%d _con:%d\n", row, row >= 0 ? c.content_ids[row][p] : -1);
      cursor = position;
      position = nullptr;
      if (row >= 0) c.content_ids[row][p] = -1;
      if (OverlayInventory != nullptr) OverlayInventory->inspected = nullptr;
      WorldView->cursor_item = 1;
    }
  } else if (IsContainer(cursor)) {
    // Containers do not go into bags.
  } else if (position == nullptr) {
    position = cursor;
    cursor = nullptr;
    WorldView->cursor_item = 0;
  } else {
    CItem* was = position;
    position = cursor;
    cursor = was;
    if (row >= 0) c.content_ids[row][p] = position->id;
  }
  Update();
}

void CBag::Update() {
  if (!visible) return;
  if (dragging) {
    int32_t x = 0, y = 0;
    platform::GetCursorPosition(&x, &y);
    // The bag's rectangle, its buttons and its slot_rects all move by the same dx and dy. For
    // example, moving the pointer from 300 to 310 moves each of them 10 pixels right.
    x -= kBagHang;
    const int32_t dx = x - screen_rect.left;
    const int32_t dy = y - screen_rect.top;
    screen_rect = {x, y, x + kBagWidth, y + kBagHeight};
    for (COverlayButton* b = buttons; b != nullptr; b = b->next) {
      b->rect = {b->rect.left + dx, b->rect.top + dy, b->rect.right + dx, b->rect.bottom + dy};
    }
    for (int p = 0; p < 8; ++p) {
      slot_rects[p] = {slot_rects[p].left + dx, slot_rects[p].top + dy, slot_rects[p].right + dx,
                       slot_rects[p].bottom + dy};
    }
    if (OverlayInventory != nullptr) OverlayInventory->DrawSheet(1);
    if (OverlayMerchant != nullptr) OverlayMerchant->Refresh();
    if (OverlayIOView != nullptr) OverlayIOView->Draw();
    // After the lower bag moves and the panels are redrawn, the upper bag is updated and drawn
    // again.
    if (this == OverlayBag2 && OverlayBag1 != nullptr) OverlayBag1->Update();
  }
  // A container that left the character (a letter replaced it, or it was
  // sold) is let go, and the bag with it.
  CContainer* shown = HeldContainer();
  if (container != nullptr && shown == nullptr) {
    Hide();
    return;
  }
  // Each button's up and down images become the held item's icon, or the empty-position image.
  for (COverlayButton* b = buttons; b != nullptr; b = b->next) {
    CItem* item = shown != nullptr && b->id >= 0 && b->id < 8 ? shown->contents[b->id] : nullptr;
    b->up_image = b->down_image = item != nullptr ? item->icon : kImageEmptyBagPosition;
  }
  Draw();
}

void ToggleContainerBag(CContainer* c) {
  if (c == nullptr) return;
  CBag* upper = OverlayBag1;
  CBag* lower = OverlayBag2;
  // A true answer from Close is taken to mean that the container was shown, so its bag is hidden
  // and released.
  if (c->Close()) {
    CBag* bag = upper != nullptr && upper->container == c   ? upper
                : lower != nullptr && lower->container == c ? lower
                                                            : nullptr;
    if (bag == nullptr) {
      platform::DebugWrite("trying to close something other than bag1 or bag2\n");
      return;
    }
    bag->Hide();
    bag->container = nullptr;
    return;
  }
  if (upper == nullptr || lower == nullptr) return;
  c->Open();  // a locked or broken container is shown all the same
  CBag* bag;
  // With both bags open, the upper bag's container is closed and that bag is reused. Otherwise the
  // free bag is used, and the upper bag when both are free.
  if (upper->IsVisible() && lower->IsVisible()) {
    if (CContainer* shown = upper->HeldContainer()) shown->Close();
    bag = upper;
  } else if (lower->IsVisible()) {
    bag = upper;
  } else if (upper->IsVisible()) {
    bag = lower;
  } else {
    bag = upper;
  }
  bag->Show();
  bag->container = c;
}

// Descends into a container's contents first, so no overlay keeps any item that goes away with it.
void ForgetItem(const CItem* item) {
  if (item == nullptr) return;
  if (const CContainer* container = AsContainer(item)) {
    for (const CItem* held : container->contents) ForgetItem(held);
  }
  if (OverlayInventory != nullptr && OverlayInventory->inspected == item) {
    OverlayInventory->inspected = nullptr;
  }
  for (CBag* bag : {OverlayBag1, OverlayBag2}) {
    if (bag != nullptr && bag->container == item) {
      bag->container = nullptr;
      bag->Hide();
    }
  }
}

// Checks the same references that ForgetItem clears, including those inside a container's
// contents.
bool ItemInView(const CItem* item) {
  if (item == nullptr) return false;
  if (const CContainer* container = AsContainer(item)) {
    for (const CItem* held : container->contents) {
      if (ItemInView(held)) return true;
    }
  }
  if (OverlayInventory != nullptr && OverlayInventory->inspected == item) return true;
  for (const CBag* bag : {OverlayBag1, OverlayBag2}) {
    if (bag != nullptr && bag->container == item) return true;
  }
  return false;
}

// ---- Cursor item -------------------------------------------------------------

CDragItem::CDragItem() {
  // Covers the whole 640 x 480 frame, while FollowCursor draws only a 40 x 33 piece at the
  // pointer.
  Place("DragItem.bmp", {0, 0, 640, 480}, {0, 0, 640, 480}, 0);
  Load(1, -1);
}

void CDragItem::Load(int32_t colour_keyed, int32_t) { LoadBitmap(colour_keyed, -1); }

void CDragItem::RedefineImages() {
  if (WorldView != nullptr) WorldView->SetOverlayColorKey(surface, kOverlayKeyIndex);
}

// Redraws the item windows first, then draws the carried item's icon, or the coin image from
// cursor_coins, over them at the pointer.
void CDragItem::FollowCursor() {
  if (WorldView == nullptr) return;
  int32_t x = 0, y = 0;
  platform::GetCursorPosition(&x, &y);
  screen_rect = {x, y, x + 40, y + 33};
  RedrawItemWindows();
  const CItem* item = CharRecord != nullptr ? CharRecord->items[0] : nullptr;
  COverlayImagePiece* piece = nullptr;
  if (item != nullptr) {
    piece = ImagePiece(item->icon);
  } else if (WorldView->cursor_coins != 0) {
    piece = ImagePiece(WorldView->cursor_coins);
  }
  if (piece != nullptr) piece->Draw(screen_rect);
}

void RedrawItemWindows() {
  for (COverlayWindow* panel :
       {static_cast<COverlayWindow*>(OverlayPartyView),
        static_cast<COverlayWindow*>(OverlayGeneralSS),
        static_cast<COverlayWindow*>(OverlaySocialsSS), static_cast<COverlayWindow*>(OverlayIOView),
        static_cast<COverlayWindow*>(OverlayScreenSelect)}) {
    if (panel != nullptr) panel->Draw();
  }
  if (OverlayMerchant != nullptr) OverlayMerchant->Refresh();
  if (OverlayInventory != nullptr) OverlayInventory->DrawSheet(1);
  UpdateBags();
  if (OverlayHSlider != nullptr) OverlayHSlider->DrawSlider();
}

// ---- The world ---------------------------------------------------------------

void RightClickOnWorld(int16_t x, int16_t y) {
  if (CharRecord == nullptr || WorldView == nullptr) return;
  CCharacterRecord& c = *CharRecord;

  // The carried item becomes a ground record at the player's feet. A container's contents travel
  // as item ids, and -1 marks an empty position.
  if (CItem* item = c.items[0]) {
    if (LocalPlayer == nullptr) return;  // nowhere to put it
    auto* ground = new (std::nothrow) CGroundItem;
    if (ground == nullptr) {
      platform::DebugWrite("Couldn't create a new item list member!\n");
      return;
    }
    DropPlace(&ground->x, &ground->y, &ground->z);
    ground->item_id = item->id;
    CopyTextField(ground->actor_tag, sizeof ground->actor_tag, item->actor_tag);
    for (int16_t& id : ground->contents) id = -1;
    if (CContainer* container = AsContainer(item)) {
      for (int i = 0; i < 8; ++i) {
        if (container->contents[i] != nullptr) ground->contents[i] = container->contents[i]->id;
      }
    }
    // The container's items go with it: the server gives them back with it.
    ForgetItem(item);
    delete item;
    c.items[0] = nullptr;
    if (!SoloMode) {
      auto body = WriteGroundItemBody(*ground);
      PostToLink(MSG_GROUND_ITEM, static_cast<int32_t>(body.size()), body.data());
    }
    delete ground;
    WorldView->cursor_item = 0;
    RedrawItemWindows();
    SaveQuietly();
    return;
  }

  if (WorldView->cursor_coins != 0) {
    if (LocalPlayer == nullptr) return;
    auto* money = new (std::nothrow) CGroundMoney;
    if (money == nullptr) {
      platform::DebugWrite("Couldn't create a new money list member!\n");
      return;
    }
    DropPlace(&money->x, &money->y, &money->z);
    std::memcpy(money->coins, c.coins_on_cursor, sizeof money->coins);
    // The tag is the first denomination with a positive count. For example, coins {0, 5, 3, 0}
    // give GOLD_ACTORDEF. With no positive count, the tag stays PLAT_ACTORDEF.
    static constexpr const char* kTags[4] = {"PLAT_ACTORDEF", "GOLD_ACTORDEF", "SILVER_ACTORDEF",
                                             "COPPER_ACTORDEF"};
    const char* tag = kTags[0];
    for (int i = 0; i < 4; ++i) {
      if (money->coins[i] > 0) {
        tag = kTags[i];
        break;
      }
    }
    CopyTextField(money->actor_tag, sizeof money->actor_tag, tag);
    for (int16_t& n : c.coins_on_cursor) n = 0;
    if (!SoloMode) {
      auto body = WriteGroundMoneyBody(*money);
      PostToLink(MSG_GROUND_MONEY, static_cast<int32_t>(body.size()), body.data());
    }
    delete money;
    WorldView->cursor_coins = 0;
    RedrawItemWindows();
    SaveQuietly();
    return;
  }

  // With nothing carried, the actor under the pointer is looked up among both ground items and
  // ground money. Its id goes to the server as a 4-byte body.
  void* actor = WorldView->PickActor(x, y);
  if (actor == nullptr) return;
  if (CGroundItem* ground = FindGroundItemByActor(actor)) {
    if (!SoloMode) {
      uint8_t id[4];
      WireWriter(id, sizeof id).I32(0, ground->id);
      PostToLink(MSG_GROUND_ITEM_GONE, sizeof id, id);
    }
    SaveQuietly();
  }
  if (CGroundMoney* money = FindGroundMoneyByActor(actor)) {
    if (!SoloMode) {
      uint8_t id[4];
      WireWriter(id, sizeof id).I32(0, money->id);
      PostToLink(MSG_GROUND_MONEY_GONE, sizeof id, id);
    }
    SaveQuietly();
  }
}

}  // namespace client
