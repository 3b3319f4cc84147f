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

#include "platform/window.h"
#include "client/records.h"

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

  // Overlay surfaces: handles counted from 1, a new one per open.
  int32_t OpenOverlay(const char* archive_name, const char* bitmap_name, int32_t colour_keyed);

  int32_t status = 0;
  int32_t cursor_item = 0;
  uint8_t cursor_coins = 0;
  platform::WindowHandle window = 0;
  int32_t loaded = 0;

  // Stand-in only: what the tests of the application steer and read.
  static int32_t start_status;  // status the next view starts with (1: engine failed)
  static int32_t load_status;   // status LoadWorld leaves
  static std::function<void(CWorldView&)> frame_hook;  // runs in every RenderFrame
  int32_t frames_rendered = 0;
  int32_t next_overlay = 0;
};

// The actor that the world file binds to the fly-camera callback.
extern void* CameraActor;

}  // namespace client
