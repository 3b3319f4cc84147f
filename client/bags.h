// Items on their way through the mouse cursor: the two bag windows that show
// the eight positions of an open container and can be dragged about, the
// rule that opens a container into a bag or closes it, the cursor-item
// window that draws what the cursor holds at the pointer (its bitmap is the
// icon sheet of every item image), the redraw of every item window, and the
// right click on the world that drops the cursor's item or coins or picks up
// what lies under the pointer. Main thread only.
#pragma once

#include <cstdint>

#include "client/overlay_window.h"
#include "client/records.h"

namespace client {

class CBag : public COverlayWindow {
 public:
  // -1 makes the upper bag (and defines the empty-position image); any
  // other value (the upper bag's surface) the lower one.
  explicit CBag(int32_t surface_handle);
  // The upper bag while none exists yet, else the lower one.
  CBag();

  void Load(int32_t colour_keyed, int32_t surface_handle);
  int32_t OnClick(int16_t kind, int16_t x, int16_t y);
  void OnButton(int16_t kind, int16_t id) override;
  // Closes the container shown and lets it go: a hidden bag holds none, so
  // a container that later leaves the character is never touched through
  // it.
  void Hide() override;
  // Follows the pointer while dragged, sets the position images, draws.
  void Update();
  // The row of the character's content ids that belongs to the container
  // (slot - 21 of the first body slot holding it), or -1.
  int16_t FindBagSlot(const CContainer* shown) const;
  // The container shown, or null when it is no longer held by the
  // character (taken by a letter, sold or dropped).
  CContainer* HeldContainer() const;

  int32_t dragging = 0;
  int32_t background_click = 0;
  OverlayRect slot_rects[8] = {};
  CContainer* container = nullptr;  // not owned

 protected:
  void RedefineImages() override;  // key colour, and the upper bag's image

 private:
  CBag* OtherBag() const;
  bool upper_ = true;
};

class CDragItem : public COverlayWindow {
 public:
  CDragItem();
  void Load(int32_t colour_keyed, int32_t surface_handle);
  // Draws the cursor's item or coins at the pointer.
  void FollowCursor();

 protected:
  void RedefineImages() override;  // palette index 11 as the colour key
};

// Opens the container into a bag window, or closes it and its bag when it
// is open.
void ToggleContainerBag(CContainer* container);

// An item of the character is about to be deleted: the windows that point
// at it (or at what it holds) let it go.
void ForgetItem(const CItem* item);

// Whether a window still shows the item or something it holds: a bag shows
// it, or the inventory inspects it.
bool ItemInView(const CItem* item);

// Draws the panels shown, the merchant, the inventory sheet, the bags and
// the coin slider again (over the previous cursor image).
void RedrawItemWindows();

// The right click outside the inventory and merchant windows: drops the
// cursor's item or coins at the local player, or asks for what lies under
// the point.
void RightClickOnWorld(int16_t x, int16_t y);

}  // namespace client
