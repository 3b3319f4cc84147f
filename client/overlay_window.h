// The framework of the 2D interface: an overlay window shows a rectangle of
// its bitmap (loaded onto a display overlay surface) at a place on the
// screen and holds a list of buttons; a button shows one of two image pieces
// (rectangles of overlay surfaces, kept in the process-wide table of 100) and
// behaves as a toggle or as one of a radio group. Screen coordinates are
// pixels of the 640 x 480 client area; rectangles exclude right and bottom.
// Main thread only.
#pragma once

#include <cstdint>

#include "platform/display.h"

namespace client {

using OverlayRect = platform::Rect;

// Click kinds.
constexpr int16_t kClick = 0;        // left button released
constexpr int16_t kRightClick = 1;   // right button released
constexpr int16_t kDoubleClick = 2;  // left button, twice

class COverlayImagePiece {
 public:
  COverlayImagePiece(const OverlayRect& rect, int32_t surface);
  // Copies `rect` of the surface to the screen at the destination's top-left
  // corner (its size plays no part).
  void Draw(const OverlayRect& destination) const;
  void Assign(const OverlayRect& rect, int32_t surface);

  int32_t surface = 0;
  OverlayRect rect{};
};

constexpr int kImagePieceCount = 100;
// Indexed by image id; null entries draw nothing. Owned by the table; the
// application object deletes them.
extern COverlayImagePiece* ImagePieces[kImagePieceCount];
// The piece of an image id, or null (also for ids outside 0..99).
COverlayImagePiece* ImagePiece(int32_t image_id);

class COverlayButton {
 public:
  // Draws the down image while pressed (the up image when there is none),
  // else the up image.
  void Draw() const;
  // 0 outside `rect`. Inside: a toggle (group 0) flips, a radio button
  // becomes pressed; it is drawn; 1.
  int32_t Click(int16_t x, int16_t y);
  void SetPressed(int32_t flag, int32_t redraw);

  int16_t pressed = 0;
  OverlayRect rect{};
  int16_t id = 0;
  int16_t up_image = 0;
  int16_t down_image = 0;
  int16_t group = 0;  // 0: a toggle
  COverlayButton* next = nullptr;
};

class COverlayWindow {
 public:
  COverlayWindow() = default;
  virtual ~COverlayWindow();  // deletes the buttons
  COverlayWindow(const COverlayWindow&) = delete;
  COverlayWindow& operator=(const COverlayWindow&) = delete;

  // A button of this window was hit by a click of the kind.
  virtual void OnButton(int16_t kind, int16_t id);
  virtual void Show();  // visible, then drawn
  virtual void Hide();  // invisible; nothing is erased

  // Handle -1: opens `bitmap_name` as a new overlay (colour-keyed when asked)
  // in place of the surface the window opened before; else takes the handle.
  void LoadBitmap(int32_t colour_keyed, int32_t surface_handle);
  // Closes the surface the window opened (if it did) and forgets it; the
  // next LoadBitmap with handle -1 opens a new one.
  void ReleaseSurface();
  // When visible: the source rectangle at the screen rectangle's corner,
  // then every button.
  void Draw();
  // 0 when hidden or outside the screen rectangle; else the buttons take the
  // click and the answer is 1.
  int32_t OnClick(int16_t kind, int16_t x, int16_t y);
  int32_t HitTest(int16_t x, int16_t y) const;
  int32_t Intersects(const OverlayRect& rect) const;
  int32_t IsVisible() const { return visible; }
  void AddButton(int16_t id, const OverlayRect& rect, int16_t up_image, int16_t down_image,
                 int16_t pressed, int16_t group);
  void DefineImage(int16_t image_id, int32_t surface_handle, const OverlayRect& rect);
  void FreeButtons();
  // The button of that id, or null.
  COverlayButton* FindButton(int16_t id) const;

  int32_t surface = -1;
  int32_t visible = 0;
  OverlayRect source_rect{};
  OverlayRect screen_rect{};
  char archive_name[30] = {};
  char bitmap_name[30] = {};
  COverlayButton* buttons = nullptr;

 protected:
  // Sets the names, rectangles and visibility every window starts with.
  void Place(const char* bitmap, const OverlayRect& source, const OverlayRect& screen,
             int32_t shown);
  // Runs after every load of the bitmap: a window whose button images come
  // from overlay surfaces defines them (again: the display may hand out new
  // handles once it was set up anew).
  virtual void RedefineImages() {}

 private:
  int32_t owns_surface = 0;  // the surface was opened by LoadBitmap
};

// The 40 x 40 cell n of the item-icon sheet, cells counted down the columns,
// 12 to a column.
void IconCellRect(int16_t cell, OverlayRect* rect);

}  // namespace client
