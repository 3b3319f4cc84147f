// The server's letters to the application (box 512), and saving the own
// character. Every letter is untrusted: a body shorter than its record, a
// text without its terminator or a slot outside what the client holds is
// dropped with a trace line, never read or written past its end.
#include "client/game_letters.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "client/app.h"
#include "client/bags.h"
#include "client/failure.h"
#include "client/interface.h"
#include "client/wire_bodies.h"
#include "client/wire_bytes.h"
#include "client/world_view.h"
#include "platform/diagnostics.h"
#include "platform/message_box.h"

namespace client {
namespace {

// The size of the player record's name field, so a name read from a letter fits that field
// exactly.
constexpr size_t kPlayerNameField = sizeof(CPlayer::name);

// Logs a body shorter than its record and answers false. Callers then return 1, so the letter is
// dropped but the session goes on.
bool LongEnough(uint16_t type, size_t have, size_t need) {
  if (have >= need) return true;
  platform::DebugPrintf("Letter %u of %d bytes is too short (%d needed); dropped\n",
                        static_cast<unsigned>(type), static_cast<int>(have),
                        static_cast<int>(need));
  return false;
}

// The player name of a player body, read no further than the data: false
// when the data ends before the name field starts.
bool ReadPlayerName(const uint8_t* data, size_t size, char (&name)[kPlayerNameField]) {
  // Zeroed first, so the name is always terminated however much of it is copied.
  std::memset(name, 0, sizeof name);
  // At most the field size minus one is copied. For example, with a 24-byte field and 40 bytes
  // after the offset, 23 are copied and the last byte stays 0.
  if (size <= kPlayerNameOffset) return false;
  size_t n = std::min(size - kPlayerNameOffset, sizeof name - 1);
  std::memcpy(name, data + kPlayerNameOffset, n);
  return true;
}

void AddChatText(const char* text) {
  if (ChatWindow != nullptr) ChatWindow->AddText(text);
  if (OverlayIOView != nullptr) OverlayIOView->Draw();
}

// The flag is set only when the cursor slot holds an item; otherwise it is left as it was.
void SetCursorItemFlag() {
  if (WorldView != nullptr && CharRecord != nullptr && CharRecord->items[0] != nullptr) {
    WorldView->cursor_item = 1;
  }
}

}  // namespace

// An item that a letter replaces may still be shown by a window (a bag shows
// an open container, the inventory inspects an item): it is kept until no
// window shows it any more, and freed at the next replacement after that.
// So memory follows what the player holds and sees, not the letters read.
void CPlayerClient::RetireItem(CItem* item) {
  if (item != nullptr) retired_items.push_back(item);
  // Each call sweeps the whole retired list, not only the new item. Items that left view since the
  // last call are freed now, and items still in view wait for a later call.
  std::erase_if(retired_items, [](CItem* retired) {
    if (ItemInView(retired)) return false;
    delete retired;
    return true;
  });
}

void CPlayerClient::PutItem(CItem** slot, CItem* item) {
  // The old occupant is retired before being overwritten, so a replacement neither leaks it nor
  // frees an item a window still shows.
  RetireItem(*slot);
  *slot = item;
}

int32_t CPlayerClient::HandleSessionLetters() {
  int16_t length = 0;
  // Take hands out letter bodies until none is left and stores each body's reported length.
  while (uint8_t* body = Take(&length)) {
    // Only the bits in kLetterTypeMask choose the handler.
    uint16_t type = LetterType(body) & kLetterTypeMask;
    // A negative length counts as an empty body, so the size checks drop the letter.
    size_t size = length > 0 ? static_cast<size_t>(length) : 0;
    int32_t go_on = HandleSessionLetter(type, LetterData(body), size);
    // The body is freed before the result is checked, so a fatal letter's body is released too.
    FreeLetterBody(body);
    // A 0 ends the session; letters still queued are not taken.
    if (!go_on) return 0;
  }
  return 1;
}

// The server refuses the login or ends the session: fatal.
int32_t CPlayerClient::HandleSessionEndLetter(uint16_t type) {
  switch (type) {
    case MSG_INVALID_LOGIN:
      // Fail is called with false because the box has already told the user, so the text goes only
      // to standard error.
      platform::ShowMessageBox("Invalid Login", "Error");
      Fail("The server refused the login: Invalid Login.", false);
      return 0;

    case MSG_INVALID_PASSWORD:
      platform::ShowMessageBox("Invalid Password", "Error");
      Fail("The server refused the login: Invalid Password.", false);
      return 0;

    case MSG_LOGOUT:
      platform::ShowMessageBox("Logout", "Window");
      // Logout closes the main window without calling Fail.
      platform::DestroyWindow(main_window);
      return 0;

    default: return 1;
  }
}

// Text from the server for the chat window.
int32_t CPlayerClient::HandleChatLetter(const uint8_t* data, size_t size) {
  if (ChatWindow == nullptr) {
    platform::DebugWrite("Chat text before the chat window exists; dropped\n");
    return 1;
  }
  // The text ends at its terminator or at the end of the data.
  char text[kMaxWireData + 1];
  // The extra byte in text ensures a terminator even when the data fills the copy. If the data
  // holds its own terminator, PrintToChat stops there.
  size_t n = std::min(size, sizeof text - 1);
  if (n > 0) std::memcpy(text, data, n);
  text[n] = 0;
  PrintToChat(text);
  return 1;
}

// Players entering, leaving and moving.
int32_t CPlayerClient::HandlePlayerLetter(uint16_t type, const uint8_t* data, size_t size) {
  switch (type) {
    case MSG_PLAYER_ENTER: {
      if (!LongEnough(type, size, kPlayerBodySize)) return 1;
      CPlayer* player;
      {
        // The record is created and filled under the lock that guards player records. The actor is
        // added only after the lock is released.
        std::lock_guard<std::mutex> lock(PlayerRecordsMutex);
        player = new (std::nothrow) CPlayer;
        if (player != nullptr) {
          ReadPlayerBody(data, size, player);
          // Both start null after the body is read, so the new record owns no actor or light until
          // the world view attaches them.
          player->actor = nullptr;
          player->light = nullptr;
        }
      }
      if (player == nullptr) {
        platform::DebugWrite("Couldn't create new player!\n");
        Fail("Out of memory for what the server sent.");
        return 0;
      }
      WorldView->AddPlayerActor(player);
      // Players arriving before the world is loaded are added without a chat line.
      if (WorldView->IsWorldLoaded()) {
        char text[sizeof player->name + 32];
        std::snprintf(text, sizeof text, "%s has entered the game...", player->name);
        AddChatText(text);
      }
      return 1;
    }

    case MSG_PLAYER_LEAVE: {
      char name[kPlayerNameField];
      // A body too short to hold the name finds nobody, and the letter is dropped with a trace
      // line.
      CPlayer* player = ReadPlayerName(data, size, name) ? FindPlayerByName(name) : nullptr;
      if (player == nullptr) {
        platform::DebugWrite("Couldn't find player specified in delete data letter\n");
        return 1;
      }
      // The own record stays: the whole client reads it until the run ends.
      if (player == LocalPlayer) {
        platform::DebugWrite("Delete data letter names the local player; ignored\n");
        return 1;
      }
      // The target and merchant references are cleared before the delete, so neither is left
      // pointing at a freed record.
      if (player == TargetPlayer) TargetPlayer = nullptr;
      if (player == MerchantPlayer) MerchantPlayer = nullptr;
      // The actor is removed while the record still exists. The name was copied into a local
      // buffer, so the message below can still use it after the delete.
      WorldView->DeletePlayerActor(player);
      if (WorldView->IsWorldLoaded()) {
        char text[sizeof name + 32];
        std::snprintf(text, sizeof text, "%s has left the game...", name);
        AddChatText(text);
      }
      // The record is deleted under the records lock, just as it was created.
      std::lock_guard<std::mutex> lock(PlayerRecordsMutex);
      delete player;
      return 1;
    }

    case MSG_PLAYER_UPDATE: {
      if (!LongEnough(type, size, kPlayerBodySize)) return 1;
      char name[kPlayerNameField];
      ReadPlayerName(data, size, name);
      CPlayer* player = FindPlayerByName(name);
      if (player == nullptr) {
        platform::DebugWrite("Couldn't find player specified in update data letter\n");
        return 1;
      }
      {
        std::lock_guard<std::mutex> lock(PlayerRecordsMutex);
        ReadPlayerBody(data, size, player);  // keeps links, actor and light
      }
      WorldView->UpdatePlayerActor(player);
      return 1;
    }

    default: return 1;
  }
}

// The own character, its items and what the cursor holds.
int32_t CPlayerClient::HandleItemLetter(uint16_t type, const uint8_t* data, size_t size) {
  switch (type) {
    case MSG_CHARACTER: {
      if (!LongEnough(type, size, kCharacterBodySize)) return 1;
      // Every held item is retired first, so the new character starts with empty slots for later
      // letters to fill.
      for (CItem*& item : CharRecord->items) PutItem(&item, nullptr);
      ReadCharacterBody(data, size, CharRecord);  // the items arrive in later letters
      return 1;
    }

    case MSG_CONTAINER_EQ: {
      if (!LongEnough(type, size, kContainerBodySize)) return 1;
      auto* container = new (std::nothrow) CContainer;
      if (container == nullptr) return ItemAllocationFailed();
      ReadContainerBody(data, size, container);
      // The container's slot indexes items directly, so slots beyond the character's item array
      // are dropped.
      if (container->slot >= kCharacterItemSlots) {
        platform::DebugPrintf("Container for slot %d dropped\n", container->slot);
        delete container;
        return 1;
      }
      PutItem(&CharRecord->items[container->slot], container);
      SetCursorItemFlag();
      return 1;
    }

    case MSG_ITEM_EQ: {
      if (!LongEnough(type, size, kItemBodySize)) return 1;
      auto* item = new (std::nothrow) CEquipment;
      if (item == nullptr) return ItemAllocationFailed();
      ReadItemBody(data, size, item);
      int slot = item->slot;
      // Below kFirstContainerItemSlot the slot indexes items directly; from there on, each
      // container owns 8 consecutive slots. For example, kFirstContainerItemSlot + 19 gives c = 2
      // and p = 3, the fourth position of the third container row.
      if (slot < kFirstContainerItemSlot) {
        PutItem(&CharRecord->items[slot], item);
      } else {
        int c = (slot - kFirstContainerItemSlot) / 8;
        int p = (slot - kFirstContainerItemSlot) % 8;
        platform::DebugPrintf("IEQ [%d][%d]\n", c + kFirstBagSlot, p);
        CContainer* container = nullptr;
        // A c equal to kCursorContainer names the container on the cursor, and a lower c names a
        // bag slot. A higher c, or a slot that holds no container, leaves container null.
        if (c == kCursorContainer) {
          container = AsContainer(CharRecord->items[0]);
        } else if (c < kCursorContainer) {
          container = AsContainer(CharRecord->items[kFirstBagSlot + c]);
        }
        if (container == nullptr) {
          platform::DebugPrintf("Item for slot %d names no container held; dropped\n", slot);
          delete item;
          return 1;
        }
        PutItem(&container->contents[p], item);
        // The id comes from the character record's content ids, not from the letter.
        item->id = CharRecord->content_ids[c][p];
      }
      SetCursorItemFlag();
      return 1;
    }

    case MSG_CURSOR_CONTAINER: {
      if (!LongEnough(type, size, kContainerBodySize)) return 1;
      // The cursor flag is set before the body is read or even allocated.
      WorldView->cursor_item = 1;
      auto* container = new (std::nothrow) CContainer;
      if (container == nullptr) return ItemAllocationFailed();
      ReadContainerBody(data, size, container);
      PutItem(&CharRecord->items[0], container);
      CharRecord->item_ids[0] = container->id;
      return 1;
    }

    case MSG_CURSOR_ITEM: {
      if (!LongEnough(type, size, kItemBodySize)) return 1;
      auto* item = new (std::nothrow) CEquipment;
      if (item == nullptr) return ItemAllocationFailed();
      ReadItemBody(data, size, item);
      // Slot 0 is the cursor itself. Any other slot is one past a position in the cursor
      // container, so slot 3 becomes position 2.
      if (item->slot == 0) {
        PutItem(&CharRecord->items[0], item);
        CharRecord->item_ids[0] = item->id;
      } else {
        item->slot -= 1;
        CContainer* container = AsContainer(CharRecord->items[0]);
        if (container == nullptr) {
          platform::DebugWrite("error: getting peq contents and item held is not container\n");
          delete item;
        } else if (item->slot >= 8) {
          platform::DebugPrintf("Cursor container position %d dropped\n", item->slot);
          delete item;
        } else {
          PutItem(&container->contents[item->slot], item);
          CharRecord->content_ids[kCursorContainer][item->slot] = item->id;
        }
      }
      WorldView->cursor_item = 1;
      return 1;
    }

    case MSG_CURSOR_COINS: {
      // The body holds four 16-bit counts, 8 bytes in all.
      if (!LongEnough(type, size, 8)) return 1;
      WireReader r(data, size);
      // For example, counts 0, 5, 2, 0 end with kCoinImagePlatinum + 2. If every count is 0 or
      // less, cursor_coins keeps its earlier value.
      for (int i = 0; i < 4; ++i) {
        CharRecord->coins_on_cursor[i] = r.I16(2 * i);
        // The last kind with a positive count gives the icon.
        if (CharRecord->coins_on_cursor[i] > 0) {
          WorldView->cursor_coins = static_cast<uint8_t>(kCoinImagePlatinum + i);
        }
      }
      return 1;
    }

    default: return 1;
  }
}

// Items and money lying in the world.
int32_t CPlayerClient::HandleGroundLetter(uint16_t type, const uint8_t* data, size_t size) {
  switch (type) {
    case MSG_GROUND_ITEM: {
      if (!LongEnough(type, size, kGroundItemBodySize)) return 1;
      auto* ground = new (std::nothrow) CGroundItem;
      if (ground == nullptr) {
        platform::DebugWrite("Couldn't create a new item list member!\n");
        Fail("Out of memory for what the server sent.");
        return 0;
      }
      ReadGroundItemBody(data, size, ground);
      WorldView->AddItemActor(ground);
      return 1;
    }

    case MSG_GROUND_ITEM_GONE: {
      // Only the 4-byte id at kGroundItemIdOffset is read, so the body must reach past it.
      if (!LongEnough(type, size, kGroundItemIdOffset + 4)) return 1;
      int32_t id = WireReader(data, size).I32(kGroundItemIdOffset);
      CGroundItem* ground = FindGroundItemById(id);
      if (ground == nullptr) {
        platform::DebugWrite("Couldn't find item list member specified in delete data letter\n");
        return 1;
      }
      // The actor is removed before the record it shows is freed.
      WorldView->DeleteItemActor(ground);
      delete ground;
      return 1;
    }

    case MSG_GROUND_MONEY: {
      if (!LongEnough(type, size, kGroundMoneyBodySize)) return 1;
      auto* money = new (std::nothrow) CGroundMoney;
      if (money == nullptr) {
        platform::DebugWrite("Couldn't create a new money list member!\n");
        Fail("Out of memory for what the server sent.");
        return 0;
      }
      ReadGroundMoneyBody(data, size, money);
      WorldView->AddMoneyActor(money);
      return 1;
    }

    case MSG_GROUND_MONEY_GONE: {
      if (!LongEnough(type, size, kGroundMoneyIdOffset + 4)) return 1;
      int32_t id = WireReader(data, size).I32(kGroundMoneyIdOffset);
      CGroundMoney* money = FindGroundMoneyById(id);
      if (money == nullptr) {
        platform::DebugWrite("Couldn't find money list member specified in delete data letter\n");
        return 1;
      }
      WorldView->DeleteMoneyActor(money);
      delete money;
      return 1;
    }

    default: return 1;
  }
}

// The merchant's stock and answer.
int32_t CPlayerClient::HandleMerchantLetter(uint16_t type, const uint8_t* data, size_t size) {
  switch (type) {
    case MSG_SND_MERCHANT_EQ: {
      platform::DebugWrite("Got MSG_SND_MERCHANT_EQ\n");
      if (!LongEnough(type, size, kItemBodySize)) return 1;
      auto* item = new (std::nothrow) CEquipment;
      if (item == nullptr) return ItemAllocationFailed();
      ReadItemBody(data, size, item);
      // The item is dropped when no merchant window is open or its slot lies beyond the merchant's
      // item array.
      if (OverlayMerchant == nullptr || item->slot >= kMerchantSlots) {
        platform::DebugPrintf("Merchant item for slot %d dropped\n", item->slot);
        delete item;
        return 1;
      }
      PutItem(&OverlayMerchant->items[item->slot], item);
      OverlayMerchant->Refresh();
      return 1;
    }

    case MSG_LOCKED_MERCHANT: {
      platform::DebugWrite("Got MSG_LOCKED_MERCHANT\n");
      if (!LongEnough(type, size, 1)) return 1;
      if (OverlayMerchant == nullptr) {
        platform::DebugWrite("Merchant answer before the merchant window exists; dropped\n");
        return 1;
      }
      // Only the first byte of the answer is passed on.
      OverlayMerchant->OnLockReply(data[0]);
      return 1;
    }

    default: return 1;
  }
}

// Each letter family has its handler; the lists and windows they change
// must exist (the constructor made them).
int32_t CPlayerClient::HandleSessionLetter(uint16_t type, const uint8_t* data, size_t size) {
  // Letters that arrive before these exist are dropped, so the handlers below can rely on both
  // being set.
  if (CharRecord == nullptr || WorldView == nullptr) return 1;
  switch (type) {
    case MSG_INVALID_LOGIN:
    case MSG_INVALID_PASSWORD:
    case MSG_LOGOUT: return HandleSessionEndLetter(type);
    case MSG_SAY: return HandleChatLetter(data, size);
    case MSG_PLAYER_ENTER:
    case MSG_PLAYER_LEAVE:
    case MSG_PLAYER_UPDATE: return HandlePlayerLetter(type, data, size);
    case MSG_CHARACTER:
    case MSG_CONTAINER_EQ:
    case MSG_ITEM_EQ:
    case MSG_CURSOR_CONTAINER:
    case MSG_CURSOR_ITEM:
    case MSG_CURSOR_COINS: return HandleItemLetter(type, data, size);
    case MSG_GROUND_ITEM:
    case MSG_GROUND_ITEM_GONE:
    case MSG_GROUND_MONEY:
    case MSG_GROUND_MONEY_GONE: return HandleGroundLetter(type, data, size);
    case MSG_SND_MERCHANT_EQ:
    case MSG_LOCKED_MERCHANT: return HandleMerchantLetter(type, data, size);
    default:
      // Types not handled above still mark the cursor as holding an item when they appear in
      // kCursorHoldTypes.
      for (uint16_t hold : kCursorHoldTypes) {
        if (type == hold) WorldView->cursor_item = 1;
      }
      return 1;  // MSG_CONNECT outside the login, and unknown types, are dropped
  }
}

// Shared by the item cases; its 0 makes HandleSessionLetters stop.
int32_t CPlayerClient::ItemAllocationFailed() {
  platform::DebugWrite("Couldn't create a new item!\n");
  Fail("Out of memory for what the server sent.");
  return 0;
}

void CPlayerClient::SaveCharacter(int32_t with_message) {
  // Nothing is saved in solo mode or before a character record exists.
  if (SoloMode || CharRecord == nullptr) return;
  CCharacterRecord& c = *CharRecord;
  if (LocalPlayer != nullptr) {
    // The position is copied under the records lock as six floats: x, y, z, heading, pitch and
    // roll.
    std::lock_guard<std::mutex> lock(PlayerRecordsMutex);
    const float place[6] = {LocalPlayer->x,       LocalPlayer->y,     LocalPlayer->z,
                            LocalPlayer->heading, LocalPlayer->pitch, LocalPlayer->roll};
    std::memcpy(c.position, place, sizeof place);
  }
  // Ids are rebuilt from the held items, with -1 for an empty slot. Slots after kLastBagSlot keep
  // their stored ids.
  for (int slot = 0; slot <= kLastBagSlot; ++slot) {
    c.item_ids[slot] = c.items[slot] != nullptr ? c.items[slot]->id : -1;
  }
  // Every content id is reset first, so positions emptied since the last save read -1.
  for (auto& row : c.content_ids) {
    for (int16_t& id : row) id = -1;
  }
  auto fill_row = [&c](int row, CItem* item) {
    CContainer* container = AsContainer(item);
    if (container == nullptr) return;
    for (int p = 0; p < 8; ++p) {
      if (container->contents[p] != nullptr) c.content_ids[row][p] = container->contents[p]->id;
    }
  };
  // The cursor container fills the kCursorContainer row. Each bag fills row slot - kFirstBagSlot,
  // starting from 0; items that are not containers leave their row at -1.
  fill_row(kCursorContainer, c.items[0]);
  for (int slot = kFirstBagSlot; slot <= kLastBagSlot; ++slot) {
    fill_row(slot - kFirstBagSlot, c.items[slot]);
  }
  auto body = WriteCharacterBody(c);
  Post(kNetLinkBoxId, MSG_SAVE_CHARACTER, static_cast<int32_t>(body.size()), body.data());
  if (with_message) {
    char text[sizeof c.first_name + 16];
    // strnlen limits the name to its field, so a field filled without a terminator prints only the
    // field.
    std::snprintf(text, sizeof text, "%.*s saved.",
                  static_cast<int>(strnlen(c.first_name, sizeof c.first_name)), c.first_name);
    AddChatText(text);
  }
}

}  // namespace client
