/*
 * Runs the client's own main loop inside the asset folder and stages its screens from a per-frame
 * hook: each frame first captures the back buffer, showing what the previous step staged, then
 * stages the next screen. The login dialog is answered in advance with solo credentials so the
 * game starts with no one typing. Steps 0 to 4 each capture and stage; step 5 captures the
 * merchant and posts quit, so a full run returns exactly six shots. On any failure the result is
 * empty and *error gives the reason.
 */
#include "tools/screens/client_screens.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "client/app.h"
#include "client/bags.h"
#include "client/coin_slider.h"
#include "client/dialogs.h"
#include "client/inventory.h"
#include "client/merchant.h"
#include "client/records.h"
#include "client/screens.h"
#include "client/world_view.h"
#include "engine/draw/palette.h"
#include "engine/render/display.h"
#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/window.h"

namespace screens {

// The hook indexes this array by step, so the order here is the capture order.
const char* const kScreenNames[6] = {"town", "chat", "inventory", "bags", "slider", "merchant"};

namespace {

using namespace client;

// Milliseconds of TickCountMs from the first frame before the town is captured.
constexpr uint32_t kSettleMs = 1500;

// Returns false and adds nothing when the view, back buffer or palette is missing or GetDesc or
// Lock fails. Rows are copied one at a time because the lock's pitch can exceed the width: with
// width 640 and pitch 672, row 2 starts at byte 1344 of the lock but 1280 of the shot.
bool Capture(const char* name, std::vector<Shot>* shots) {
  vxe::vxeDisplay* display = WorldView != nullptr ? WorldView->display : nullptr;
  if (display == nullptr || display->backBuffer == nullptr || WorldView->palette == nullptr)
    return false;
  Shot shot;
  shot.name = name;
  platform::SurfaceDesc desc;
  if (display->backBuffer->GetDesc(&desc) != 0) return false;
  shot.width = desc.width;
  shot.height = desc.height;
  platform::LockedSurface locked;
  if (display->backBuffer->Lock(&locked) != 0) return false;
  shot.pixels.resize(static_cast<size_t>(shot.width) * shot.height);
  for (int32_t y = 0; y < shot.height; ++y)
    std::memcpy(&shot.pixels[static_cast<size_t>(y) * shot.width],
                locked.pixels + static_cast<size_t>(y) * locked.pitch, shot.width);
  display->backBuffer->Unlock(locked.pixels);
  // The palette is read after Unlock, so the shot carries the colours current at capture time.
  for (int32_t i = 0; i < 256; ++i) {
    assets::Rgb& c = shot.palette[i];
    vxe::vxeGetPaletteEntry(WorldView->palette, i, &c.r, &c.g, &c.b);
  }
  shots->push_back(std::move(shot));
  return true;
}

// Allocates with new and returns the item; snprintf truncates names to the field and keeps them
// terminated.
CEquipment* Item(const char* name, uint8_t kind, int16_t icon, int16_t id, int16_t price = 10) {
  auto* item = new CEquipment;
  std::snprintf(item->name, sizeof item->name, "%s", name);
  std::snprintf(item->actor_tag, sizeof item->actor_tag, "%s", "SWORD_ACTORDEF");
  item->kind = kind;
  item->icon = icon;
  item->id = id;
  item->price = price;
  return item;
}

// Fills contents from index 0 in the list's order.
CContainer* Container(const char* name, int16_t icon, int16_t id,
                      std::initializer_list<CItem*> contents) {
  auto* c = new CContainer;
  std::snprintf(c->name, sizeof c->name, "%s", name);
  std::snprintf(c->actor_tag, sizeof c->actor_tag, "%s", "BAG_ACTORDEF");
  c->icon = icon;
  c->id = id;
  int i = 0;
  for (CItem* item : contents) c->contents[i++] = item;
  return c;
}

// The character as the server would send it: the sheet's values, coins and
// items worn and carried.
void GiveCharacter() {
  CCharacterRecord& r = *CharRecord;
  std::snprintf(r.first_name, sizeof r.first_name, "%s", "Brannoc");
  std::snprintf(r.last_name, sizeof r.last_name, "%s", "Vale");
  r.level = 7;
  r.race = 1;
  r.char_class = 2;
  r.points = 12;
  r.age = 27;
  r.height = 70;
  r.weight = 180;
  const uint8_t attributes[7] = {16, 12, 14, 9, 11, 13, 10};
  std::memcpy(r.attributes, attributes, sizeof attributes);
  const int16_t coins[4] = {3, 250, 48, 17};
  std::memcpy(r.coins, coins, sizeof coins);
  struct Worn {
    int slot;
    const char* name;
    uint8_t kind;
    int16_t icon;
  };
  const Worn worn[] = {{2, "Iron Helm", 1, 28},    {5, "Amulet", 3, 31},  {7, "Bracers", 5, 32},
                       {13, "Short Sword", 9, 30}, {14, "Dagger", 9, 33}, {17, "Chainmail", 12, 34},
                       {19, "Boots", 14, 35},      {25, "Torch", 20, 36}};
  // Ids run from 100 in order: the eight worn items take 100 to 107, the Backpack 108 and the
  // Pouch 109; the bags' contents keep their own ids 120 to 124 and 130 to 132.
  int16_t id = 100;
  for (const Worn& w : worn) r.items[w.slot] = Item(w.name, w.kind, w.icon, id++);
  // Slots 21 and 22 hold the bags, which step 1 reads back as containers.
  r.items[21] = Container(
      "Backpack", 29, id++,
      {Item("Bread", 20, 37, 120), Item("Rope", 20, 38, 121), Item("Lantern", 20, 39, 122),
       Item("Map", 20, 40, 123), Item("Flint", 20, 51, 124)});
  r.items[22] =
      Container("Pouch", 44, id++,
                {Item("Ring", 11, 52, 130), Item("Gem", 20, 40, 131), Item("Key", 20, 38, 132)});
  // item_ids mirrors the id of each filled slot from 1 up; slot 0 is not looked at.
  for (int s = 1; s < kCharacterItemSlots; ++s)
    if (r.items[s] != nullptr) r.item_ids[s] = r.items[s]->id;
}

// Nine wares go to slots 0 to 8 with ids 300 to 308, all of kind 20, and Refresh runs only after
// every slot is filled.
void StockMerchant() {
  struct Ware {
    const char* name;
    int16_t icon, price;
  };
  const Ware wares[] = {{"Long Sword", 30, 40}, {"Buckler", 33, 25}, {"Helm", 28, 18},
                        {"Cloak", 32, 12},      {"Boots", 35, 9},    {"Lantern", 39, 6},
                        {"Rope", 38, 2},        {"Ring", 52, 60},    {"Amulet", 31, 45}};
  int16_t id = 300;
  int slot = 0;
  for (const Ware& w : wares) {
    OverlayMerchant->items[slot++] = Item(w.name, 20, w.icon, id++, w.price);
  }
  OverlayMerchant->Refresh();
}

// The sheet's texts are written only online: the staging pretends to be
// online while it draws (the main loop itself stays solo).
template <typename F>
void AsIfOnline(F draw) {
  // SoloMode is set back to 1 after the drawing, not to the value it had before.
  SoloMode = 0;
  draw();
  SoloMode = 1;
}

// Integer midpoint: left 100 and right 131 give 115.
void CentreOf(const OverlayRect& r, int16_t* x, int16_t* y) {
  *x = static_cast<int16_t>((r.left + r.right) / 2);
  *y = static_cast<int16_t>((r.top + r.bottom) / 2);
}

}  // namespace

std::vector<Shot> CaptureClientScreens(const std::string& asset_folder, std::string* error) {
  std::vector<Shot> shots;
  std::error_code ec;
  // Kept so the folder can be restored after WinMain returns.
  const std::filesystem::path previous = std::filesystem::current_path(ec);
  std::filesystem::current_path(asset_folder, ec);
  if (ec) {
    *error = "cannot enter " + asset_folder;
    return {};
  }
  platform::ScriptDialogs(
      {{{{kLoginEditId, "solo"}, {kPasswordEditId, "solo"}}, platform::kDialogOk}});
  int step = 0;
  bool ok = true;
  CContainer* bags[2] = {};
  uint32_t first_frame = 0;
  CWorldView::frame_hook = [&](CWorldView&) {
    // The characters are placed above the ground and fall onto it on the
    // input thread's ticks: the town is taken once they stand.
    const uint32_t now = platform::TickCountMs();
    if (first_frame == 0) first_frame = now == 0 ? 1 : now;
    if (step == 0 && now - first_frame < kSettleMs) return;
    // Once a capture fails, ok stays false and the short-circuit skips every later capture.
    if (step < 6) ok = ok && Capture(kScreenNames[step], &shots);
    switch (step++) {
      case 0:  // chat: a line that wraps, and one being typed
        PlayerClient->PrintToChat(
            "Arlo says, 'The lane east of the square runs past the tavern where Tobin sells "
            "wares.'");
        std::snprintf(PlayerClient->chat_line, sizeof PlayerClient->chat_line, "%s",
                      "say Well met, Arlo");
        PlayerClient->RedrawChatLine();
        break;
      // Slot 13 holds the Short Sword, so the click lands on it.
      case 1: {  // the inventory, with the sword inspected
        GiveCharacter();
        bags[0] = static_cast<CContainer*>(CharRecord->items[21]);
        bags[1] = static_cast<CContainer*>(CharRecord->items[22]);
        int16_t x = 0, y = 0;
        CentreOf(OverlayInventory->slot_rects[13], &x, &y);
        AsIfOnline([&] {
          PlayerClient->ShowScreen(kScreenInventory);
          PlayerClient->OnLeftButtonUp(x, y);
        });
        break;
      }
      case 2:  // both bags
        AsIfOnline([&] {
          ToggleContainerBag(bags[0]);
          ToggleContainerBag(bags[1]);
        });
        break;
      case 3:  // the coin slider with some gold chosen
        // Toggling each bag a second time reverses step 2 before the sheet and the slider are
        // drawn.
        AsIfOnline([&] {
          ToggleContainerBag(bags[0]);
          ToggleContainerBag(bags[1]);
          OverlayInventory->DrawSheet(1);
          OverlayHSlider->Open(31);
          OverlayHSlider->Grab(220, 130);
          OverlayHSlider->Drag(300);
        });
        break;
      case 4:  // trading with the merchant, one bag open
        OverlayHSlider->OnClick(0, 0, 0);
        PlayerClient->ShowScreen(kScreenLeave);
        // Without Tobin in the town or a merchant overlay the run quits with five shots, and the
        // error reads "the game stopped after 5 screens".
        MerchantPlayer = FindPlayerByName("Tobin");
        if (MerchantPlayer == nullptr || OverlayMerchant == nullptr) {
          ok = false;
          platform::PostQuitMessage(0);
          break;
        }
        // The lock reply comes before the stock is filled.
        OverlayMerchant->OnLockReply(1);
        StockMerchant();
        ToggleContainerBag(bags[0]);
        break;
      default: platform::PostQuitMessage(0); break;
    }
  };
  // Returns once the hook posts quit; the hook is cleared afterwards because it refers to shots,
  // step and bags, which end with this function.
  WinMain();
  CWorldView::frame_hook = nullptr;
  std::filesystem::current_path(previous, ec);
  if (!ok || shots.size() != 6) {
    *error = "the game stopped after " + std::to_string(shots.size()) + " screens";
    return {};
  }
  return shots;
}

}  // namespace screens
