/*
 * Draws overlay windows and their buttons, passes clicks to them, and keeps the process-wide table
 * of image pieces. LoadBitmap gets a display surface, either one the window opens itself or one
 * handed in, and then calls RedefineImages so a subclass can refill ImagePieces. Buttons look up
 * their pieces by image id each time they draw, so redefining a piece changes every button that
 * uses it. OnClick gives a click to each button under the point, in list order, and reports every
 * hit through OnButton. All drawing goes through WorldView and does nothing while it is null.
 */
#include "client/overlay_window.h"

#include <new>

#include "client/app.h"
#include "client/wire_bytes.h"
#include "client/world_view.h"
#include "platform/diagnostics.h"

namespace client {

// Starts all null; DefineImage creates an entry the first time its id is defined and reuses it
// after that.
COverlayImagePiece* ImagePieces[kImagePieceCount] = {};

namespace {

// Half-open: a point on the right or bottom edge is outside, so {0,0,40,40} holds x 0..39.
bool Inside(const OverlayRect& r, int32_t x, int32_t y) {
  return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
}

}  // namespace

COverlayImagePiece* ImagePiece(int32_t image_id) {
  if (image_id < 0 || image_id >= kImagePieceCount) return nullptr;
  return ImagePieces[image_id];
}

COverlayImagePiece::COverlayImagePiece(const OverlayRect& r, int32_t s) : surface(s), rect(r) {}

void COverlayImagePiece::Draw(const OverlayRect& destination) const {
  if (WorldView != nullptr)
    WorldView->BlitOverlay(surface, rect, destination.left, destination.top);
}

void COverlayImagePiece::Assign(const OverlayRect& r, int32_t s) {
  rect = r;
  surface = s;
}

void COverlayButton::Draw() const {
  // A pressed button whose down image is undefined falls back to its up image instead of drawing
  // nothing.
  COverlayImagePiece* piece = pressed ? ImagePiece(down_image) : nullptr;
  if (piece == nullptr) piece = ImagePiece(up_image);
  if (piece != nullptr) piece->Draw(rect);
}

int32_t COverlayButton::Click(int16_t x, int16_t y) {
  if (!Inside(rect, x, y)) return 0;
  if (group == 0) {
    // Clicking a radio button that is already pressed leaves it pressed. Only a toggle can be
    // released by its own click.
    pressed = pressed ? 0 : 1;
  } else {
    pressed = 1;
  }
  // Only this button is redrawn, not the whole window.
  Draw();
  return 1;
}

void COverlayButton::SetPressed(int32_t flag, int32_t redraw) {
  // Any non-zero flag is stored as 1, so the toggle in Click flips between 0 and 1 only.
  pressed = flag != 0 ? 1 : 0;
  if (redraw) Draw();
}

COverlayWindow::~COverlayWindow() { FreeButtons(); }

void COverlayWindow::OnButton(int16_t, int16_t) {}

void COverlayWindow::Show() {
  visible = 1;
  Draw();
}

void COverlayWindow::Hide() { visible = 0; }

void COverlayWindow::Place(const char* bitmap, const OverlayRect& source, const OverlayRect& screen,
                           int32_t shown) {
  // The button list is reset without being freed, so Place must run before any AddButton.
  visible = shown;
  buttons = nullptr;
  source_rect = source;
  screen_rect = screen;
  CopyTextField(archive_name, sizeof archive_name, "Overlays.vxe");
  CopyTextField(bitmap_name, sizeof bitmap_name, bitmap != nullptr ? bitmap : "");
}

void COverlayWindow::LoadBitmap(int32_t colour_keyed, int32_t surface_handle) {
  if (surface_handle != -1) {
    // A handed-in surface is not owned, so a later reload or ReleaseSurface leaves it open for its
    // real owner.
    surface = surface_handle;
    owns_surface = 0;
  } else if (WorldView != nullptr) {
    // A reload replaces the surface: give the old one back to the display
    // so that every change of view does not leave fourteen behind.
    if (owns_surface) WorldView->CloseOverlay(surface);
    surface = WorldView->OpenOverlay(archive_name, bitmap_name, colour_keyed);
    owns_surface = 1;
  }
  // Runs on both branches, even when WorldView is null and the surface did not change.
  RedefineImages();
}

void COverlayWindow::ReleaseSurface() {
  if (owns_surface && WorldView != nullptr) WorldView->CloseOverlay(surface);
  owns_surface = 0;
  surface = -1;
}

void COverlayWindow::Draw() {
  if (!visible) return;
  if (WorldView != nullptr) {
    // The background goes first so the buttons land on top of it.
    WorldView->BlitOverlay(surface, source_rect, screen_rect.left, screen_rect.top);
  }
  for (COverlayButton* b = buttons; b != nullptr; b = b->next) b->Draw();
}

int32_t COverlayWindow::OnClick(int16_t kind, int16_t x, int16_t y) {
  if (!visible || !Inside(screen_rect, x, y)) return 0;
  // The loop goes on after a hit, so overlapping buttons each take the same click.
  for (COverlayButton* b = buttons; b != nullptr; b = b->next) {
    if (!b->Click(x, y)) continue;
    if (b->group != 0 && kind == kClick) {
      for (COverlayButton* other = buttons; other != nullptr; other = other->next) {
        // Released buttons are redrawn at once. A radio button's own click was already drawn in
        // Click.
        if (other->group == b->group && other->id != b->id) other->SetPressed(0, 1);
      }
    }
    OnButton(kind, b->id);
  }
  // Answers 1 even when no button was hit. The window's rectangle alone claims the click, which
  // ends the Offer chain in the screens code.
  return 1;
}

int32_t COverlayWindow::HitTest(int16_t x, int16_t y) const {
  return visible && Inside(screen_rect, x, y) ? 1 : 0;
}

int32_t COverlayWindow::Intersects(const OverlayRect& r) const {
  if (!visible) return 0;
  // Strict comparisons: rectangles that only touch do not intersect. For example, r.right 400
  // against screen_rect.left 400 gives 0.
  return r.left < screen_rect.right && screen_rect.left < r.right && r.top < screen_rect.bottom &&
                 screen_rect.top < r.bottom
             ? 1
             : 0;
}

void COverlayWindow::AddButton(int16_t id, const OverlayRect& rect, int16_t up_image,
                               int16_t down_image, int16_t pressed, int16_t group) {
  auto* button = new (std::nothrow) COverlayButton;
  if (button == nullptr) {
    platform::DebugWrite("Couldn't create overlay button\n");
    return;
  }
  button->pressed = pressed != 0 ? 1 : 0;
  button->rect = rect;
  button->id = id;
  button->up_image = up_image;
  button->down_image = down_image;
  button->group = group;
  // Appended at the tail, so buttons draw and take clicks in the order they were added.
  COverlayButton** tail = &buttons;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = button;
}

void COverlayWindow::DefineImage(int16_t image_id, int32_t surface_handle,
                                 const OverlayRect& rect) {
  if (image_id < 0 || image_id >= kImagePieceCount) return;
  COverlayImagePiece*& piece = ImagePieces[image_id];
  // An existing piece is updated in place, so pointers already taken from the table stay valid
  // across reloads.
  if (piece != nullptr) {
    piece->Assign(rect, surface_handle);
    return;
  }
  piece = new (std::nothrow) COverlayImagePiece(rect, surface_handle);
  if (piece == nullptr) platform::DebugWrite("Couldn't create image piece\n");
}

void COverlayWindow::FreeButtons() {
  while (COverlayButton* b = buttons) {
    buttons = b->next;
    delete b;
  }
}

COverlayButton* COverlayWindow::FindButton(int16_t id) const {
  for (COverlayButton* b = buttons; b != nullptr; b = b->next) {
    if (b->id == id) return b;
  }
  return nullptr;
}

void IconCellRect(int16_t cell, OverlayRect* rect) {
  if (rect == nullptr) return;
  // Cells run down the columns. Cell 13 gives x 40 and y 40, so the rectangle is {40,40,80,80}.
  int32_t x = (cell / 12) * 40;
  int32_t y = (cell % 12) * 40;
  *rect = {x, y, x + 40, y + 40};
}

}  // namespace client
