// The world view: the client's single bridge to the engine. One instance,
// made by the application object with the main window and reached through
// WorldView. It starts and stops the engine, loads the two world archives,
// owns the render context, palette, pen array, camera and display, renders a
// frame (moving every player's actor with a swept collision test and placing
// the camera), keeps the engine actors of players, ground items and money,
// and offers the overlay surfaces and text the 2D interface draws with
// (world_view_overlay.cpp). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "client/records.h"
#include "platform/display.h"
#include "platform/window.h"

namespace vxe {
struct World;
struct vxeDisplay;
struct RenderContext;
struct Camera;
struct PenArray;
struct Palette;
struct ResourceArchive;
struct LightDefinition;
struct SweepHitList;
struct ActorInstance;
}  // namespace vxe

namespace client {

// The engine's placement record as the world view fills it.
struct ViewLocation {
  float x = 0, y = 0, z = 0;
  float heading = 0, pitch = 0, roll = 0;
  int32_t region = 0;
};

struct ViewRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class CWorldView {
 public:
  explicit CWorldView(platform::WindowHandle window);
  // Stops the engine. Engine objects a failed load left behind go first.
  ~CWorldView();
  CWorldView(const CWorldView&) = delete;
  CWorldView& operator=(const CWorldView&) = delete;

  // Loads "veltmoor.wld" from "veltmoor.vxe" and "equip.wld" from
  // "equip.vxe" (both in the current directory) and everything the view
  // needs; the outcome is `status` (0 good).
  void LoadWorld();
  void SetupPalette(vxe::ResourceArchive* archive);
  void SetupViewport();
  void UnloadWorld();
  int32_t IsWorldLoaded() const { return loaded; }
  platform::WindowHandle& GetWindow() { return window; }
  void PaletteOn();
  void PaletteOff();
  void OnWindowMoved();
  void ToggleStats();

  // One frame: clock, players' actors, the 3D view (or the inventory's
  // windows), the cursor item, present, and the end of a trade when the
  // merchant is left behind.
  void RenderFrame();
  void MovePlayerActor(CPlayer* player);

  void AddPlayerActor(CPlayer* player);
  void DeletePlayerActor(CPlayer* player);
  void UpdatePlayerActor(CPlayer* player);
  void AddItemActor(CGroundItem* item);
  void DeleteItemActor(CGroundItem* item);
  void AddMoneyActor(CGroundMoney* money);
  void DeleteMoneyActor(CGroundMoney* money);
  // The actor under a screen point, never the camera actor; null for none.
  void* PickActor(int16_t x, int16_t y);

  void* GetCameraActor();
  void SetCameraActor(void* actor);

  // Overlay surfaces and text (world_view_overlay.cpp). Overlays are the
  // display's 1-based overlay handles; colours are palette indexes, -1 the
  // display's key colour. Opening an overlay (then -1) or setting its key
  // ends the run when the engine refuses; the others do nothing for a bad
  // handle.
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

  // 0 while everything worked; 1 when the engine did not start or a load
  // step failed; a negative engine code from a world file or a camera call.
  int32_t status = 0;
  // What the failed load step was, with the file and folder it looked in,
  // for the user; empty while nothing failed.
  std::string failure;
  vxe::RenderContext* render_context = nullptr;
  vxe::vxeDisplay* display = nullptr;
  int32_t cursor_item = 0;   // an item is held on the mouse cursor
  uint8_t cursor_coins = 0;  // image id (47 to 50) of the coins on the cursor, 0 none
  platform::WindowHandle window = 0;
  ViewLocation camera_placement;
  vxe::World* world = nullptr;
  vxe::Camera* camera = nullptr;
  vxe::PenArray* pen_array = nullptr;
  vxe::ResourceArchive* world_archive = nullptr;  // open only while its world file is read
  vxe::ResourceArchive* equip_archive = nullptr;
  float near_distance = 1.0f / 128.0f;
  float far_distance = 204.8f;
  vxe::Palette* palette = nullptr;
  int32_t loaded = 0;
  ViewRect view_rect;                                // the 3D view inside the screen
  ViewRect screen_rect;                              // the whole screen, 640 x 480
  vxe::LightDefinition* light_definition = nullptr;  // "mylight01", every player's light
  void** overlay_bitmap = nullptr;                   // bitmap handle of the last overlay opened

  // The window style is applied from the second SetupViewport of the
  // process on (the first keeps the style the window was made with).
  static bool window_style_applied;

  // Seams for the application's tests: a non-zero start_status is what a
  // new view's status starts as (the engine is then not started); a non-zero
  // load_status is what LoadWorld leaves (nothing is loaded); frame_hook runs
  // at the end of every RenderFrame; pick_hook, when set, answers PickActor.
  static int32_t start_status;
  static int32_t load_status;
  static std::function<void(CWorldView&)> frame_hook;
  static std::function<void*(int16_t, int16_t)> pick_hook;
  int32_t frames_rendered = 0;
  // Used by the overlay services while no display is open: overlays get
  // counted handles and the text last drawn is kept.
  int32_t next_overlay = 0;
  std::string last_overlay_text;

 private:
  // Frees whatever the view still holds of the engine: archives, display,
  // render context, camera, pen array, palette, world (in that order).
  void ReleaseEngineObjects();
  vxe::SweepHitList* SweepHits();

  bool engine_started_ = false;
  bool keyboard_on_ = false;
  bool owns_engine_objects_ = false;   // made by LoadWorld, not yet released
  vxe::SweepHitList* hits_ = nullptr;  // one buffer for every sweep of a frame
};

// The archive `name` in `folder`: exactly one '/' between them.
// The folder the program runs in, where it looks for its files.
std::string CurrentFolder();
std::string ArchivePathIn(const std::string& folder, const char* name);

// The named callbacks the client registers with the world (answers by event:
// see world_view.cpp).
int32_t FlyCamCallback(const int32_t* event, vxe::World* world, void* object);
int32_t SpriteCallback(const int32_t* event, vxe::World* world, void* object);
int32_t AiStubCallback(const int32_t* event, vxe::World* world, void* object);

// The player whose actor lies under the screen point, or null.
CPlayer* PlayerUnderCursor(int16_t x, int16_t y);

// The actor that the world file binds to "FLYCAMCALLBACK".
extern void* CameraActor;

}  // namespace client
