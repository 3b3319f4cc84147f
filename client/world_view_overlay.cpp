// The world view's overlay surfaces and text: what the overlay windows and
// the chat window draw through.
#include <memory>
#include <string>

#include "client/app.h"
#include "client/chat_text.h"
#include "client/failure.h"
#include "client/world_view.h"
#include "engine/render/display.h"
#include "engine/render/overlay.h"
#include "engine/scene/bitmap_info.h"
#include "platform/diagnostics.h"
#include "platform/text.h"
#include "platform/window.h"

namespace client {
namespace {

// The interface cannot run without its pictures: the run ends, saying why,
// through the quit message and the normal teardown. Said once: the overlays
// that fail after the first stay quiet.
void EndRun(const char* trace, const std::string& what) {
  platform::DebugWrite(trace);
  if (PlayerClient == nullptr) {
    ReportFailure(what);
    return;
  }
  if (PlayerClient->failed != 0) return;
  PlayerClient->Fail(what);
  platform::PostQuitMessage(0);
}

std::string BitmapInFolder(const char* name) {
  return std::string("\"") + name + "\" in the folder " + CurrentFolder();
}

// A drawing context on the overlay's surface, released when it goes.
class OverlayContext {
 public:
  OverlayContext(vxe::vxeDisplay* display, int32_t overlay) {
    platform::Surface* surface = nullptr;
    if (display != nullptr && vxe::vxeDDrawGetOverlaySurface(display, overlay, &surface) == 0) {
      platform::GetDrawingContext(surface, &dc_);
    }
  }
  ~OverlayContext() { platform::ReleaseDrawingContext(&dc_); }
  OverlayContext(const OverlayContext&) = delete;
  OverlayContext& operator=(const OverlayContext&) = delete;
  platform::DrawingContext* get() const { return dc_.get(); }

 private:
  std::unique_ptr<platform::DrawingContext> dc_;
};

platform::Rect At(const platform::Rect& source, int32_t x, int32_t y) {
  return {x, y, x + (source.right - source.left), y + (source.bottom - source.top)};
}

}  // namespace

int32_t CWorldView::OpenOverlay(const char*, const char* bitmap_name, int32_t colour_keyed) {
  // Without a display (a view that never opened one) overlays are only
  // counted handles and nothing is drawn.
  if (display == nullptr) return ++next_overlay;
  // The archive name is not used: overlay bitmaps are plain files.
  const char* name = bitmap_name != nullptr ? bitmap_name : "";
  overlay_bitmap = vxe::vxeDefineBMInfo(world, name, name, nullptr);
  if (overlay_bitmap == nullptr) {
    EndRun("vxeDefineBMInfo failed", "Cannot read the overlay bitmap " + BitmapInFolder(name) +
                                         ". Start the game in the folder that holds its files.");
    return -1;
  }
  int32_t handle = 0;
  if (vxe::vxeDDrawOpenOverlayFromDIB(display, 0, colour_keyed, overlay_bitmap, &handle) != 0) {
    EndRun("vxeDDrawOpenOverlayFromDIB() failed",
           "Cannot show the overlay bitmap " + BitmapInFolder(name) + ".");
    return -1;
  }
  return handle;
}

void CWorldView::CloseOverlay(int32_t overlay) {
  if (display != nullptr) vxe::vxeDDrawCloseOverlay(display, overlay);
}

int32_t CWorldView::SetOverlayColorKey(int32_t overlay, int16_t colour) {
  if (display == nullptr) return 0;  // no display, as above
  if (vxe::vxeDDrawSetOverlayColorKey(display, overlay, colour) != 0) {
    EndRun("vxeDDrawSetOverlayColorKey() failed",
           "Cannot set the colour key of overlay " + std::to_string(overlay) + ".");
  }
  return 0;
}

void CWorldView::FillOverlay(int32_t overlay, int32_t colour) {
  vxe::vxeDDrawFillOverlay(display, overlay, colour);
}

void CWorldView::BlitOverlay(int32_t overlay, const platform::Rect& source, int32_t x, int32_t y) {
  platform::Rect destination = At(source, x, y);
  vxe::vxeDDrawBltOverlay(display, overlay, 1, &source, &destination);
}

void CWorldView::BlitOverlayOnOverlay(int32_t overlay, const platform::Rect& source, int32_t x,
                                      int32_t y) {
  platform::Rect destination = At(source, x, y);
  vxe::vxeDDrawBltOverlayToOverlay(display, overlay, overlay, 1, &source, &destination);
}

void CWorldView::ClearOverlayRect(int32_t overlay, const platform::Rect& rect) {
  OverlayContext dc(display, overlay);
  if (dc.get() != nullptr) dc.get()->FillRect(rect, platform::RgbColour(0, 0, 0));
}

int16_t CWorldView::TextWidth(int32_t overlay, const char* text) {
  OverlayContext dc(display, overlay);
  return dc.get() != nullptr ? TextExtent(dc.get(), text) : 0;
}

void CWorldView::DrawOverlayText(int32_t overlay, const char* text, int32_t x, int32_t y,
                                 int32_t colour) {
  if (display == nullptr) {
    last_overlay_text = text != nullptr ? text : "";  // no display, as above
    return;
  }
  OverlayContext dc(display, overlay);
  DrawTextLines(dc.get(), text, x, y, colour);
}

void CWorldView::SetTextFont(const char* face, int32_t height, int32_t weight) {
  CreateTextFont(face, height, weight);
}

void CWorldView::DeleteFont() { DeleteTextFont(); }

}  // namespace client
