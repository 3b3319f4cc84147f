// The inventory screen: the character's 28 item slots (20 for worn
// equipment, 8 body slots that take anything), the coins carried and the
// character sheet. Clicks inspect a slot, right clicks move items between the
// slots and the mouse cursor by the equip rules, double clicks open and close
// containers into the bag windows, and the coin fields take coins onto the
// cursor through the coin slider or put cursor coins back. The sheet's texts
// are drawn through the one-line text strip CTextO. Main thread only.
#pragma once

#include <cstdint>

#include "client/overlay_window.h"
#include "client/records.h"

namespace client {

constexpr int16_t kInventoryDone = 29;  // button id of the done button
constexpr int16_t kFirstCoinField = 30;
constexpr int16_t kLastCoinField = 37;
constexpr int kInventorySlots = 28;

// Image ids of the item windows.
constexpr int16_t kImageEmptySlot = 26;
constexpr int16_t kImageDone = 27;
constexpr int16_t kImageEmptyBagPosition = 45;
constexpr int16_t kImageCoinPlatinum = 47;
constexpr int16_t kImageCoinCopper = 50;

// The 42 x 42 inventory cell in column c, row r.
void InventoryCellRect(int16_t column, int16_t row, OverlayRect* rect);

class CTextO : public COverlayWindow {
 public:
  CTextO();
  void Load(int32_t colour_keyed, int32_t surface_handle);
  // Shows one line of text at (x, y) on the back buffer once, with the
  // strip's background transparent.
  void DrawText(const char* text, int16_t x, int16_t y, int16_t colour);

 protected:
  void RedefineImages() override;  // palette index 11 as the colour key
};

class CInventory : public COverlayWindow {
 public:
  CInventory();
  ~CInventory() override;

  void Load(int32_t colour_keyed, int32_t surface_handle);
  // Defines the item, coin and empty-slot images from the icon sheet.
  virtual void DefineIcons();
  void Show() override;
  void DrawSheet(int32_t redraw);
  // The slot's name, in one static buffer that the next call overwrites.
  static const char* SlotName(int16_t slot);
  // 1 when an item of the kind fits the slot now (the weapon slots look at
  // each other), else 0.
  int32_t CanEquip(int16_t kind, int16_t slot) const;
  void OnButton(int16_t kind, int16_t id) override;

  OverlayRect image_sources[kImagePieceCount] = {};  // by image id, those it defines
  OverlayRect slot_rects[30] = {};                   // by button id 1 to 29
  OverlayRect coin_sources[4] = {};
  OverlayRect coin_rects[8] = {};  // buttons 30 to 37
  CItem* inspected = nullptr;      // not owned
  char inspect_name[60] = {};
  char inspect_type[60] = {};
  char inspect_status[60] = {};
  char inspect_slot[60] = {};

 protected:
  void RedefineImages() override;  // every load of the bitmap defines the icons
};

}  // namespace client
