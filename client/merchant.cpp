/*
 * Runs the merchant window of a trade: 24 merchant slots that the server fills, and eight of the
 * character's item slots, each shown as a button whose icon Refresh takes from its slot. OnButton
 * quotes prices on clicks, opens containers on double clicks, and on right clicks buys, sells or
 * swaps through the item the cursor holds (character item 0), with money counted in coins[kGold].
 * OnLockReply starts a trade by keeping the merchant's name in partner_name. EndTrade posts every
 * merchant slot back, frees the merchant's items and unlocks the merchant under that name.
 */
#include "client/merchant.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "client/app.h"
#include "client/bags.h"
#include "client/game_letters.h"
#include "client/inventory.h"
#include "client/screens.h"
#include "client/wire_bodies.h"
#include "client/wire_bytes.h"
#include "client/world_view.h"
#include "platform/diagnostics.h"

namespace client {
namespace {

constexpr int kGold = 1;  // money in a trade is the carried gold

const char* MerchantName() { return TradePartnerName(); }

// The merchant's name with its terminator, as the trade letters carry it.
void PostMerchantName(uint16_t type) {
  if (PlayerClient == nullptr) return;
  const char* name = MerchantName();
  // The name is cut at sizeof CPlayer::name - 1 characters and one more byte goes out for the
  // terminator, so a 5-letter name is sent as 6 bytes.
  const size_t length = strnlen(name, sizeof CPlayer::name - 1);
  PlayerClient->Post(kNetLinkBoxId, type, static_cast<int32_t>(length + 1), name);
}

void Print(const char* text) {
  if (PlayerClient != nullptr) PlayerClient->PrintToChat(text);
}

// Formats one of the merchant's sayings with its name first.
template <typename... Args>
void MerchantSays(const char* format, Args... args) {
  char text[512];
  // Every format given here starts with %s, which takes the merchant's name; the other arguments
  // follow in order, and snprintf cuts text past 511 characters.
  std::snprintf(text, sizeof text, format, MerchantName(), args...);
  Print(text);
}

// "You give" and "You receive": the price, then the merchant's name.
void PrintPayment(const char* format, int32_t price) {
  char text[512];
  std::snprintf(text, sizeof text, format, price, MerchantName());
  Print(text);
}

int NameLength(const CItem* item) {
  // An item name may fill its field with no terminator, so the length is capped at the field size
  // and printed with %.*s.
  return static_cast<int>(strnlen(item->name, sizeof item->name));
}

}  // namespace

const char* TradePartnerName() {
  if (MerchantPlayer != nullptr) return MerchantPlayer->name;
  // Once MerchantPlayer is gone, the name kept by OverlayMerchant still names the partner until
  // EndTrade clears it.
  return OverlayMerchant != nullptr ? OverlayMerchant->partner_name : "";
}

void MerchantCellRect(int16_t column, int16_t row, OverlayRect* rect) {
  if (rect == nullptr) return;
  // Cells are 42 pixels square on a 52 by 48 pitch starting at (421, 10): column 1, row 7 gives
  // {473, 346, 515, 388}.
  const int32_t x = 421 + 52 * column;
  const int32_t y = 10 + 48 * row;
  *rect = {x, y, x + 42, y + 42};
}

CMerchant::CMerchant() {
  Place("Merchant.bmp", {0, 0, 240, 480}, {400, 0, 640, 480}, 0);
  LoadBitmap(0, -1);
  for (int16_t id = 0; id < kMerchantButtons; ++id) {
    // Buttons 0 to 23 fill merchant rows 0 to 5, four to a row; buttons 24 to 31 start at row 7,
    // leaving row 6 empty, so button 25 (index 1) lands in column 1, row 7.
    const bool merchant_slot = id < kFirstMerchantCharacterButton;
    const int16_t index =
        merchant_slot ? id : static_cast<int16_t>(id - kFirstMerchantCharacterButton);
    const auto row = static_cast<int16_t>(index / 4 + (merchant_slot ? 0 : 7));
    MerchantCellRect(static_cast<int16_t>(index % 4), row, &cell_rects[id]);
  }
  for (int16_t id = 0; id < kMerchantButtons; ++id) {
    // Every button starts with the empty-slot image; Refresh sets the real icons when the window
    // is shown.
    AddButton(id, cell_rects[id], kImageEmptySlot, kImageEmptySlot, 0, 0);
  }
}

CMerchant::~CMerchant() {
  FreeButtons();
  for (CItem*& item : items) {
    delete item;
    item = nullptr;
  }
}

void CMerchant::Show() {
  visible = 1;
  Refresh();
}

void CMerchant::Refresh() {
  if (!visible) return;
  // Each button's slot is found by its id, not by its place in the button list.
  for (COverlayButton* b = buttons; b != nullptr; b = b->next) {
    const CItem* item = nullptr;
    if (b->id >= 0 && b->id < kFirstMerchantCharacterButton) {
      item = items[b->id];
      if (item != nullptr) {
        platform::DebugPrintf("found %.*s %d\n", NameLength(item), item->name, item->icon);
      }
    } else if (b->id < kMerchantButtons && CharRecord != nullptr) {
      // Buttons 24 to 31 show the character's items 21 to 28.
      item = CharRecord->items[b->id - 3];
    }
    b->up_image = b->down_image = item != nullptr ? item->icon : kImageEmptySlot;
  }
  Draw();
}

void CMerchant::OnButton(int16_t kind, int16_t id) {
  if (id < 0 || id >= kMerchantButtons || CharRecord == nullptr || WorldView == nullptr) return;
  CCharacterRecord& c = *CharRecord;
  const bool character_slot = id >= kFirstMerchantCharacterButton;
  // One pointer to the slot lets the same code read and replace either a merchant item or a
  // character item.
  CItem** slot = character_slot ? &c.items[id - 3] : &items[id];

  if (kind == kClick) {
    const CItem* item = *slot;
    if (item == nullptr) return;
    // A merchant slot is quoted as a buy price, a character slot as a sale price; a container in a
    // character slot gets no quote.
    if (!character_slot) {
      MerchantSays("%s tells you, 'That'll be %d Gold for the %.*s.'", item->price,
                   NameLength(item), item->name);
    } else if (!IsContainer(item)) {
      MerchantSays("%s tells you, 'I'll pay %d Gold for that %.*s.'", item->price, NameLength(item),
                   item->name);
    }
    return;
  }

  if (kind == kDoubleClick) {
    // Only containers in character slots open, toggling their bag and redrawing the inventory
    // view.
    if (!character_slot || !IsContainer(*slot)) return;
    ToggleContainerBag(static_cast<CContainer*>(*slot));
    if (OverlayIOView != nullptr) OverlayIOView->Draw();
    Refresh();
    return;
  }

  // Right clicks do nothing while coins are on the cursor.
  if (kind != kRightClick || WorldView->cursor_coins != 0) return;
  // WorldView->cursor_item mirrors whether this cursor slot holds an item, so every change below
  // updates both.
  CItem*& cursor = c.items[0];
  if (character_slot) {
    // Any item fits the body slots.
    if (cursor != nullptr || *slot != nullptr) {
      // A swap: with a sword on the cursor and an empty body slot, the sword goes into the slot
      // and the cursor is left empty.
      CItem* was = *slot;
      *slot = cursor;
      cursor = was;
      WorldView->cursor_item = cursor != nullptr ? 1 : 0;
    }
  } else if (cursor == nullptr) {
    CItem* item = *slot;
    // A negative price would pay the buyer: such an item is not for sale.
    if (item != nullptr && item->price >= 0) {
      if (item->price <= c.coins[kGold]) {
        // With 50 gold and a price of 30 the buyer keeps 20; a price above the gold only draws the
        // merchant's refusal.
        c.coins[kGold] = static_cast<int16_t>(c.coins[kGold] - item->price);
        cursor = item;
        PrintPayment("You give %d gold to %s.", item->price);
        *slot = nullptr;
        WorldView->cursor_item = 1;
        // Each purchase and each sale saves the character at once.
        if (PlayerClient != nullptr) PlayerClient->SaveCharacter(0);
      } else {
        MerchantSays("%s tells you, 'You cannot afford the %.*s.'", NameLength(item), item->name);
      }
    }
  } else if (*slot != nullptr) {
    // The merchant slot is taken and the cursor already holds an item, so nothing moves.
    MerchantSays("%s tells you, 'Your hands are full.'");
  } else if (id >= kFirstSellableMerchantSlot && cursor->price >= 0 &&
             c.coins[kGold] <= std::numeric_limits<int16_t>::max() - cursor->price) {
    // The gold is a 16-bit count: a sale that would overflow it is not made.
    CItem* sold = cursor;
    // Only merchant slots 8 and up take sold items; with 32700 gold an item priced 100 is refused,
    // since 32700 is above 32767 - 100.
    ForgetItem(sold);
    *slot = sold;
    // From here the merchant's slot owns the item, which EndTrade or the destructor frees.
    cursor = nullptr;
    WorldView->cursor_item = 0;
    c.coins[kGold] = static_cast<int16_t>(c.coins[kGold] + sold->price);
    PrintPayment("You receive %d gold from %s.", sold->price);
    if (PlayerClient != nullptr) PlayerClient->SaveCharacter(0);
  }
  // Every right click ends with a redraw, whether or not anything moved.
  Refresh();
}

void CMerchant::OnLockReply(uint8_t answer) {
  // Only an answer to a request of ours starts a trade.
  if (MerchantPlayer == nullptr) {
    platform::DebugWrite("Merchant answer without a request; dropped\n");
    return;
  }
  if (answer == 1) {
    // The copy keeps the name for the end letters if the merchant leaves the game before the trade
    // ends.
    CopyTextField(partner_name, sizeof partner_name, MerchantPlayer->name);
    PostMerchantName(MSG_ENTER_MERCHANT);
    if (PlayerClient != nullptr) PlayerClient->ShowScreen(kScreenMerchant);
    MerchantSays("%s tells you, 'Welcome to my shop.'");
  } else {
    MerchantSays("%s tells you, 'I'm busy with another customer now. Please come back later.'");
    // After a refusal MerchantPlayer is cleared, so any later answer without a new request is
    // dropped.
    MerchantPlayer = nullptr;
  }
}

void CMerchant::EndTrade() {
  for (int s = 0; s < 24; ++s) {
    CItem*& item = items[s];
    // The body is built before the item is freed because it reads item->id; an empty slot is sent
    // as -1.
    const auto body = WriteMerchantSlotBody(MerchantName(), static_cast<uint8_t>(s),
                                            item != nullptr ? item->id : static_cast<int16_t>(-1));
    if (item != nullptr) {
      ForgetItem(item);
      delete item;
      item = nullptr;
    }
    if (PlayerClient != nullptr) {
      PlayerClient->Post(kNetLinkBoxId, MSG_MERCHANT_SLOT, static_cast<int32_t>(body.size()),
                         body.data());
    }
  }
  // The unlock is posted before partner_name is cleared, since once MerchantPlayer is gone the
  // name may be read from OverlayMerchant's partner_name.
  PostMerchantName(MSG_UNLOCK_MERCHANT);
  partner_name[0] = 0;
}

}  // namespace client
