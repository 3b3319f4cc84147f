// TEMPORARY stand-in for the world view, the client's bridge to the engine.
// The real one (engine start, world loading, frame rendering, the engine
// actors of players, items and money, overlay surfaces) comes later; this
// one has the members the application and the game letters call, keeps the
// few states they read (status, loaded, the cursor flags) and draws nothing.
// When the real world view lands, delete this file and its .cpp and include
// the real header instead.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/display.h"
#include "platform/window.h"
#include "client/records.h"

namespace vxe {
struct World;
struct vxeDisplay;
}  // namespace vxe

namespace client {

class CWorldView {
 public:
  explicit CWorldView(platform::WindowHandle window);
  ~CWorldView();
  CWorldView(const CWorldView&) = delete;
  CWorldView& operator=(const CWorldView&) = delete;

  void LoadWorld();
  // Stops nothing yet (no keyboard or motion here); deletes every player and
  // ground-item record with its actor, as the real unload does.
  void UnloadWorld();
  void SetupViewport();
  void ToggleStats();
  void PaletteOn();
  void PaletteOff();
  void OnWindowMoved();
  void RenderFrame();
  int32_t IsWorldLoaded() const { return loaded; }
  platform::WindowHandle& GetWindow() { return window; }

  void AddPlayerActor(CPlayer* player);
  void DeletePlayerActor(CPlayer* player);
  void UpdatePlayerActor(CPlayer* player);
  void AddItemActor(CGroundItem* item);
  void DeleteItemActor(CGroundItem* item);
  void AddMoneyActor(CGroundMoney* money);
  void DeleteMoneyActor(CGroundMoney* money);

  // Overlay surfaces and text (world_view_overlay.cpp). Overlays are the
  // display's 1-based overlay handles; colours are palette indexes, -1 the
  // display's key colour. Opening an overlay or setting its key ends the
  // program when the engine refuses; the others do nothing for a bad handle.
  int32_t OpenOverlay(const char* archive_name, const char* bitmap_name, int32_t colour_keyed);
  // Gives the overlay's surface back to the display (a reloaded window
  // replaces its old surface this way).
  void CloseOverlay(int32_t overlay);
  int32_t SetOverlayColorKey(int32_t overlay, int16_t colour);
  void FillOverlay(int32_t overlay, int32_t colour);
  // Copies `source` of the overlay to (x, y) of the back buffer.
  void BlitOverlay(int32_t overlay, const platform::Rect& source, int32_t x, int32_t y);
  // Copies `source` of the overlay to (x, y) of the same overlay.
  void BlitOverlayOnOverlay(int32_t overlay, const platform::Rect& source, int32_t x, int32_t y);
  void ClearOverlayRect(int32_t overlay, const platform::Rect& rect);
  // Width in the font the overlay's drawing context starts with.
  int16_t TextWidth(int32_t overlay, const char* text);
  void DrawOverlayText(int32_t overlay, const char* text, int32_t x, int32_t y, int32_t colour);
  void SetTextFont(const char* face, int32_t height, int32_t weight);
  void DeleteFont();

  // The player actor under a screen point, or null (engine picking).
  void* PickActor(int16_t x, int16_t y);

  int32_t status = 0;
  int32_t cursor_item = 0;
  uint8_t cursor_coins = 0;
  platform::WindowHandle window = 0;
  int32_t loaded = 0;
  vxe::World* world = nullptr;
  vxe::vxeDisplay* display = nullptr;
  void** overlay_bitmap = nullptr;  // bitmap handle of the last overlay opened

  // Stand-in only: what the tests of the application steer and read.
  static int32_t start_status;  // status the next view starts with (1: engine failed)
  static int32_t load_status;   // status LoadWorld leaves
  static std::function<void(CWorldView&)> frame_hook;  // runs in every RenderFrame
  int32_t frames_rendered = 0;
  // Stand-in only, while no world loading opens a display: overlays get
  // counted handles and the text last drawn is kept for the tests.
  int32_t next_overlay = 0;
  std::string last_overlay_text;
  static std::function<void*(int16_t, int16_t)> pick_hook;  // answers PickActor
};

// The player whose actor lies under the screen point, or null.
CPlayer* PlayerUnderCursor(int16_t x, int16_t y);

// The actor that the world file binds to the fly-camera callback.
extern void* CameraActor;

}  // namespace client
