/*
 * Loads and draws the 3D world for the client through the vxe engine, and keeps each player,
 * ground item and ground money record paired with an engine actor. The constructor starts the
 * engine, LoadWorld builds the world, palette, camera and display, and UnloadWorld or the
 * destructor takes them down again. RenderFrame runs once per frame: it moves every player's actor
 * through MovePlayerActor, draws the 3D view or the overlays, presents, and ends a trade when the
 * merchant is too far away or gone. Player coordinates are shared with the motion code, so every
 * read or write of them holds PlayerRecordsMutex. The engine reports the fly camera's actor
 * through FlyCamCallback into the global CameraActor.
 */
#include "client/world_view.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "client/app.h"
#include "client/interface.h"
#include "client/motion.h"
#include "client/screens.h"
#include "engine/render/world_walk.h"
#include "engine/scene/actor_move.h"
#include "engine/vxe.h"
#include "platform/clock.h"
#include "platform/diagnostics.h"
#include "platform/window.h"

namespace client {

// Set by FlyCamCallback when the engine creates an instance during loading, and cleared when that
// instance is deleted or the engine objects are released; PickActor and the camera binding read
// it.
void* CameraActor = nullptr;
// Stays false until the first SetupViewport, so a first windowed setup leaves the window's style
// as it is, while later windowed setups put the frame, caption and system menu back after a
// full-screen spell.
bool CWorldView::window_style_applied = false;
// A nonzero value makes the constructor fail with that status without starting the engine;
// load_status does the same for LoadWorld.
int32_t CWorldView::start_status = 0;
int32_t CWorldView::load_status = 0;
// When set, frame_hook runs at the end of every RenderFrame, and pick_hook takes the place of the
// engine pick in PickActor.
std::function<void(CWorldView&)> CWorldView::frame_hook;
std::function<void*(int16_t, int16_t)> CWorldView::pick_hook;

namespace {

constexpr const char* kWorldArchive = "veltmoor.vxe";
constexpr const char* kWorldFile = "veltmoor.wld";
constexpr const char* kEquipArchive = "equip.vxe";
constexpr const char* kEquipFile = "equip.wld";
// Passed to each OpenArchive call as its handle count.
constexpr int32_t kArchiveHandles = 20;
constexpr uint8_t kRenderColourKey = 11;
constexpr int32_t kUserRenderMethods = 5;

// Frame movement.
constexpr float kNoHitDistance = 1000.0f;
// Distance kept between a walker and the wall it hits, so the next sweep does not start inside the
// wall.
constexpr float kBackOff = 0.15f;
// The actor is placed this far below the eye point that the player record holds.
constexpr float kActorBelowEye = 2.0f;
constexpr float kQuarterTurn = 128.0f;
// Where the local player's body is put in first person, so the camera never sees it.
constexpr float kHiddenBodyHeight = -100000.0f;
constexpr float kFollowHeight = 30.0f;
constexpr float kFollowPitch = -100.0f;
constexpr float kMerchantFarthest = 11.0f;
constexpr int16_t kLeaveMerchantScreen = 29;

// Engine actors.
constexpr float kPlayerSphere = 3.0f;
constexpr float kItemSphere = 1.0f;
constexpr float kPlayerLightRadius = 30.0f;

// Event codes the engine hands to the callbacks below.
constexpr int32_t kEventInstanceCreated = 59;
constexpr int32_t kEventInstanceDeleted = 61;
constexpr int32_t kEventDefinitionDeleted = 62;

// Copies every field across, including the region, unlike PlayerPlacement and StoredPlacement,
// which always give region 0.
vxe::Location ToEngine(const ViewLocation& v) {
  return vxe::Location{v.x, v.y, v.z, v.heading, v.pitch, v.roll, v.region};
}

// The player's placement as the engine shows it outside the frame movement.
vxe::Location PlayerPlacement(CPlayer* p) {
  std::lock_guard<std::mutex> lock(PlayerRecordsMutex);
  // The heading and roll take a quarter turn more than the record, and the body stands view_height
  // below the eye; MovePlayerActor builds its placement the same way but with kActorBelowEye and
  // pitch 0.
  return vxe::Location{p->x,
                       p->y,
                       p->z - p->view_height,
                       p->heading + kQuarterTurn,
                       p->pitch,
                       p->roll + kQuarterTurn,
                       0};
}

// Items and money keep their placement as stored, with no offsets.
template <typename Record>
vxe::Location StoredPlacement(const Record* r) {
  return vxe::Location{r->x, r->y, r->z, r->heading, r->pitch, r->roll, 0};
}

// The actor definition a record names, or null when the tag names nothing
// or another kind of object.
vxe::ActorDefinition* FindActorDefinition(vxe::World* world, const char* tag) {
  void* object = vxe::FindEntryInDictionary(world, tag);
  if (object == nullptr || vxe::IsActorDefinition(object) != 0) return nullptr;
  return static_cast<vxe::ActorDefinition*>(object);
}

// The nearest hit that stops a walker: a wall of a region (not a passage
// into another one) nearer than `limit`; earlier hits win ties.
const vxe::SweepHit* NearestBlockingHit(const vxe::SweepHitList* hits, float limit) {
  const vxe::SweepHit* best = nullptr;
  float nearest = limit;
  // Reads no more than kMaxSweepHits entries even when count is larger. A hit at exactly `limit`
  // is not taken, and the strict comparison keeps the first of equal distances.
  for (int32_t i = 0; i < hits->count && i < vxe::kMaxSweepHits; ++i) {
    const vxe::SweepHit& h = hits->hits[i];
    if (h.source != vxe::kHitSourceObstacle || h.crossable != 0) continue;
    if (h.distance < nearest) {
      nearest = h.distance;
      best = &h;
    }
  }
  return best;
}

// `direction` is a unit vector in MovePlayerActor, so `distance` is in world units.
void Advance(vxe::Location* at, const float* direction, float distance) {
  at->x += direction[0] * distance;
  at->y += direction[1] * distance;
  at->z += direction[2] * distance;
}

// For example, a folder "/games" gives: Cannot open "veltmoor.vxe" in the folder /games. Start the
// game in the folder that holds its files.
std::string MissingArchive(const char* archive, const std::string& folder) {
  return std::string("Cannot open \"") + archive + "\" in the folder " + folder +
         ". Start the game in the folder that holds its files.";
}

std::string BadWorldFile(const char* file, const std::string& archive, int32_t code) {
  return std::string("Cannot load the world file \"") + file + "\" from " + archive + " (error " +
         std::to_string(code) + ").";
}

}  // namespace

// The buffer doubles (256, 512, 1024, ...) for as long as getcwd reports ERANGE; any other failure
// gives ".".
std::string CurrentFolder() {
  std::vector<char> buffer(256);
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) return buffer.data();
    if (errno != ERANGE) return ".";
    buffer.resize(buffer.size() * 2);
  }
}

// A separator is added only when the folder lacks one: "/games" and "/games/" both give
// "/games/veltmoor.vxe".
std::string ArchivePathIn(const std::string& folder, const char* name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  return path + name;
}

// Deletion events of either kind return 1; only an instance deletion of the very actor held in
// CameraActor clears it.
int32_t FlyCamCallback(const int32_t* event, vxe::World*, void* object) {
  switch (*event) {
    case kEventInstanceCreated: CameraActor = object; return 0;
    case kEventInstanceDeleted:
    case kEventDefinitionDeleted:
      // The camera actor going away must not stay behind in the global.
      if (*event == kEventInstanceDeleted && object == CameraActor) CameraActor = nullptr;
      return 1;
    default: return 0;
  }
}

// Returns 1 for creation and both deletion events, 0 for anything else.
int32_t SpriteCallback(const int32_t* event, vxe::World*, void*) {
  return *event == kEventInstanceCreated || *event == kEventInstanceDeleted ||
                 *event == kEventDefinitionDeleted
             ? 1
             : 0;
}

// Unlike SpriteCallback, returns 0 for instance creation.
int32_t AiStubCallback(const int32_t* event, vxe::World*, void*) {
  return *event == kEventInstanceDeleted || *event == kEventDefinitionDeleted ? 1 : 0;
}

// ---- Start-up and loading --------------------------------------------------

CWorldView::CWorldView(platform::WindowHandle w) : window(w) {
  // These are set before any early return, so a view that failed to start still reads as unloaded
  // with no cursor contents.
  loaded = 0;
  cursor_item = 0;
  cursor_coins = 0;
  // The engine is not started here, so engine_started_ stays false and the destructor skips
  // vxeShutdown.
  if (start_status != 0) {
    status = start_status;
    return;
  }
  if (vxe::vxeInit() < 0) {
    status = 1;
    return;
  }
  engine_started_ = true;
  status = 0;
  far_distance = 204.8f;
  // Near plane 1/128 = 0.0078125 and far plane 204.8, both passed to SetCameraLen in
  // SetupViewport.
  near_distance = 1.0f / 128.0f;
  CameraActor = nullptr;
}

CWorldView::~CWorldView() {
  if (keyboard_on_) StopKeyboardControl();
  // What a failed load made is freed here; objects lent to the view are not.
  if (owns_engine_objects_) ReleaseEngineObjects();
  // The sweep hit list comes from the engine's allocator, so it is freed before vxeShutdown, which
  // runs last because every other release here calls into the engine.
  vxe::_vxeFree(hits_);
  hits_ = nullptr;
  if (engine_started_) vxe::vxeShutdown();
}

void CWorldView::ReleaseEngineObjects() {
  // The world is destroyed last, after the render context, pen array and palette that take it as
  // an argument. light_definition and overlay_bitmap are only cleared, with no release call of
  // their own.
  if (world_archive != nullptr) vxe::CloseArchive(world_archive);
  if (equip_archive != nullptr) vxe::CloseArchive(equip_archive);
  world_archive = equip_archive = nullptr;
  if (display != nullptr) vxe::vxeDDrawClose(&display, 1);
  display = nullptr;
  if (render_context != nullptr) vxe::DestroyRenderContext(world, render_context, 0);
  render_context = nullptr;
  if (camera != nullptr) vxe::DeleteCamera(camera);
  camera = nullptr;
  if (pen_array != nullptr) vxe::vxeDeletePenArray(world, pen_array);
  pen_array = nullptr;
  if (palette != nullptr) vxe::vxeDeletePalette(world, palette);
  palette = nullptr;
  if (world != nullptr) vxe::DestroyWorld(world);
  world = nullptr;
  light_definition = nullptr;
  overlay_bitmap = nullptr;
  CameraActor = nullptr;
}

void CWorldView::LoadWorld() {
  // Set first, so a failed load still counts as loaded: PaletteOff, UnloadWorld's actor deletions
  // and the other loaded checks go ahead for a partly built world.
  loaded = 1;
  if (load_status != 0) {
    status = load_status;
    return;
  }
  failure.clear();
  world = vxe::CreateWorld(reinterpret_cast<void*>(window), 0, nullptr);
  // Set before any check, so whatever the steps below have made is released by the destructor when
  // the load stops halfway.
  owns_engine_objects_ = true;
  if (world == nullptr) {
    platform::DebugWrite("CreateWorld failed.\n");
    failure = "The engine could not create the world (out of memory).";
    status = 1;
    return;
  }
  // The callbacks are defined before the world files load, so FlyCamCallback can catch the camera
  // actor as it is created.
  vxe::DefineCallback(world, "FLYCAMCALLBACK", FlyCamCallback);
  vxe::DefineCallback(world, "SPRITECALLBACK", SpriteCallback);
  vxe::DefineCallback(world, "AISTUBCALLBACK", AiStubCallback);

  const std::string folder = CurrentFolder();
  std::string path = ArchivePathIn(folder, kWorldArchive);
  world_archive = vxe::OpenArchive(path.c_str(), kArchiveHandles);
  if (world_archive == nullptr) {
    platform::DebugPrintf("I Can't Open the World (WAD) File %s.\n", path.c_str());
    failure = MissingArchive(kWorldArchive, folder);
    status = 1;
    return;
  }
  // A nonzero result from LoadWorld is kept as the view's status and appears in the failure text.
  status = vxe::LoadWorld(kWorldFile, world, world_archive);
  if (status != 0) {
    platform::DebugPrintf("%s was not there.\n", kWorldFile);
    failure = BadWorldFile(kWorldFile, path, status);
    return;
  }
  // The world archive is still open here because SetupPalette reads palette.bmp from it; it is
  // closed only afterwards.
  SetupPalette(world_archive);
  if (status == 1) {
    failure = "Cannot make the palette from \"palette.bmp\" in " + path + ".";
    return;
  }
  // Each archive is closed as soon as its world file is read; on the failure paths above it stays
  // open and ReleaseEngineObjects closes it.
  vxe::CloseArchive(world_archive);
  world_archive = nullptr;

  path = ArchivePathIn(folder, kEquipArchive);
  equip_archive = vxe::OpenArchive(path.c_str(), kArchiveHandles);
  if (equip_archive == nullptr) {
    platform::DebugPrintf("I Can't Open the Equip World (WAD) File %s.\n", path.c_str());
    failure = MissingArchive(kEquipArchive, folder);
    status = 1;
    return;
  }
  // The equipment file loads into the same world as the main one.
  status = vxe::LoadWorld(kEquipFile, world, equip_archive);
  if (status != 0) {
    platform::DebugPrintf("%s was not there.\n", kEquipFile);
    failure = BadWorldFile(kEquipFile, path, status);
    return;
  }
  vxe::CloseArchive(equip_archive);
  equip_archive = nullptr;

  camera = vxe::CreateCamera();
  display = nullptr;
  if (camera == nullptr) {
    platform::DebugWrite("CreateCamera failed.\n");
    failure = "The engine could not create the camera (out of memory).";
    status = 1;
    return;
  }
  // SetupViewport runs before vxeDDrawOpen, so `display` is still null when it calls
  // vxeDDrawSetModeForCamera.
  SetupViewport();
  // A camera that refused its screen or lens cannot show the world.
  if (status != 0) {
    failure = "The camera refused the view (engine error " + std::to_string(status) + ").";
    return;
  }
  if (vxe::vxeDDrawOpen(&display, camera, FullScreen.load(), 1, 0, palette, window) != 0) {
    platform::DebugWrite("vxeDDrawOpen failed.\n");
    failure = "The display could not be opened.";
    status = 1;
    return;
  }
  // Without an actor bound to the fly camera the camera follows the local
  // player alone.
  if (CameraActor != nullptr) {
    auto* actor = static_cast<vxe::ActorInstance*>(CameraActor);
    vxe::AttachCameraToActor(camera, actor);
    // The camera actor starts at the local player's eye, or at the default ViewLocation when there
    // is no local player yet.
    camera_placement = ViewLocation{};
    if (LocalPlayer != nullptr) {
      std::lock_guard<std::mutex> lock(PlayerRecordsMutex);
      camera_placement.x = LocalPlayer->x;
      camera_placement.y = LocalPlayer->y;
      camera_placement.z = LocalPlayer->z;
      camera_placement.heading = LocalPlayer->heading;
      camera_placement.pitch = LocalPlayer->pitch;
      camera_placement.roll = LocalPlayer->roll;
    }
    const vxe::Location placement = ToEngine(camera_placement);
    vxe::MoveActor(world, actor, &placement);
  }
  PaletteOn();

  // With friction 1.5, MovingDamping is 0.75 and IdleDamping is about 0.667.
  Gravity = 0.4f;
  const float friction = 1.5f;
  MovingDamping = friction / 2.0f;
  IdleDamping = 1.0f / friction;
  RunMode = 0;

  const float level = 1.0f;
  light_definition = vxe::DefineLight(world, "mylight01", 1, &level, 0, 500, 1);
  // A missing light definition is only logged; AddPlayerActor then gives players no light.
  if (light_definition == nullptr) platform::DebugWrite("mylightdef is NULL\n");

  StartMotion();
  // keyboard_on_ records whether control started, so the destructor stops only what was started.
  keyboard_on_ = StartKeyboardControl() == 1;
}

void CWorldView::SetupPalette(vxe::ResourceArchive* archive) {
  // Any earlier render context, pen array and palette are released first, so calling this again
  // replaces them rather than keeping two of each.
  if (render_context != nullptr) vxe::DestroyRenderContext(world, render_context, 0);
  render_context = vxe::CreateRenderContext(kUserRenderMethods, nullptr);
  if (render_context == nullptr) {
    platform::DebugWrite("I Can't set render context.\n");
    status = 1;
    return;
  }
  vxe::SetRenderContextColorKey(render_context, kRenderColourKey);
  if (pen_array != nullptr) vxe::vxeDeletePenArray(world, pen_array);
  if (palette != nullptr) vxe::vxeDeletePalette(world, palette);
  pen_array = nullptr;
  palette = nullptr;
  palette = vxe::vxeCreatePalette(world, archive, "palette.bmp", 1);
  if (palette == nullptr) {
    platform::DebugWrite("I Can't create a palette.\n");
    status = 1;
    return;
  }
  pen_array = vxe::vxeCreatePenArray(world, palette);
  if (pen_array == nullptr) {
    platform::DebugWrite("I Can't create a pen array.\n");
    status = 1;
    return;
  }
  // The pen array is made from the palette and then bound to the render context, so the order
  // palette, pen array, binding cannot change.
  if (vxe::SetRenderContextPenArray(world, render_context, pen_array, 0) != 0) {
    platform::DebugWrite("I Can't set render context.\n");
    status = 1;
  }
}

void CWorldView::SetupViewport() {
  if (FullScreen) {
    platform::SetWindowStyle(window, platform::kStylePopup);
  } else if (window_style_applied) {
    platform::SetWindowStyle(window, platform::kStylePopup | platform::kStyleCaption |
                                         platform::kStyleSystemMenu | platform::kStyleSizingFrame);
  }
  window_style_applied = true;

  struct ViewSize {
    int32_t width, height;
  };
  // Only modes 1 to 5 set the view; any other ViewSizeMode keeps the previous view_rect, which is
  // all zeros on a first setup.
  static constexpr ViewSize kSizes[5] = {
      {400, 320}, {380, 320}, {380, 300}, {300, 320}, {300, 300}};
  const int32_t mode = ViewSizeMode;
  if (mode >= 1 && mode <= 5) {
    screen_rect = ViewRect{0, 0, 640, 480};
    // For example, mode 2 gives a 380 by 320 view on a 640 by 480 screen, so the aspect below is
    // 380 / 320 = 1.1875.
    view_rect = ViewRect{0, 0, kSizes[mode - 1].width, kSizes[mode - 1].height};
    status = vxe::SetCameraScreen(camera, nullptr, 640, 480);
  }
  const int32_t width = view_rect.right - view_rect.left;
  const int32_t height = view_rect.bottom - view_rect.top;
  status = vxe::SetCameraRenderBuffer(camera, nullptr, width, height);
  if (status != 0) {
    platform::DebugWrite("SetCameraRenderBuffer error.\n");
    return;
  }
  // A view without height (no size mode was ever applied) has no aspect.
  const float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
  status = vxe::SetCameraLen(camera, 128.0f, aspect, near_distance, far_distance);
  if (status != 0) {
    platform::DebugWrite("SetCameraLen failed.\n");
    return;
  }
  vxe::vxeDDrawSetModeForCamera(display, camera, FullScreen.load(), 0);
  // Status ends at 0 only when the render buffer and the lens were both accepted.
  status = 0;
}

void CWorldView::UnloadWorld() {
  // Keyboard control and motion stop before any record is deleted, so neither works on records
  // that are being freed.
  StopKeyboardControl();
  keyboard_on_ = false;
  StopMotion();
  // Each pass reads the list head again, so the loop ends only as each deletion takes its record
  // off the list. The view's pointers to the player are cleared before it is deleted.
  while (CPlayer* player = PlayerList) {
    // Actors are deleted while `loaded` is still set and the world still exists; the Delete*Actor
    // methods do nothing once either is gone.
    DeletePlayerActor(player);
    if (player == LocalPlayer) LocalPlayer = nullptr;
    if (player == TargetPlayer) TargetPlayer = nullptr;
    if (player == MerchantPlayer) MerchantPlayer = nullptr;
    std::lock_guard<std::mutex> lock(PlayerRecordsMutex);
    delete player;
  }
  while (CGroundItem* item = GroundItemList) {
    DeleteItemActor(item);
    delete item;
  }
  // Money records would keep actors of a world that is gone: they go too.
  while (CGroundMoney* money = GroundMoneyList) {
    DeleteMoneyActor(money);
    delete money;
  }
  // PaletteOff runs before `loaded` is cleared because it does nothing on an unloaded view.
  PaletteOff();
  loaded = 0;
  ReleaseEngineObjects();
  // Everything is already released here, so the destructor has nothing left to free.
  owns_engine_objects_ = false;
}

void CWorldView::PaletteOn() {
  if (!loaded) return;
  vxe::vxeTakeSystemPalette();
  if (palette != nullptr) vxe::vxeRealizePalette(reinterpret_cast<void*>(window), palette);
}

void CWorldView::PaletteOff() {
  if (!loaded) return;
  vxe::vxeRestoreSystemPalette();
  if (palette != nullptr) vxe::vxeRealizePalette(reinterpret_cast<void*>(window), palette);
}

void CWorldView::OnWindowMoved() {
  if (loaded && display != nullptr) vxe::vxeDDrawUpdateWindowRect(display);
}

void CWorldView::ToggleStats() {
  // Any value other than 1, including 0, becomes 1.
  ShowStats = ShowStats == 1 ? 0 : 1;
  if (display == nullptr) return;
  vxe::vxeDDrawShowStatistics(display, ShowStats.load());
  // Zeroing the counts keeps old numbers from showing when statistics are turned on again.
  if (ShowStats == 0) {
    vxe::vxeDDrawSetPolygonCount(display, 0);
    vxe::vxeDDrawSetRegionCount(display, 0);
  }
}

void* CWorldView::GetCameraActor() { return CameraActor; }

void CWorldView::SetCameraActor(void* actor) {
  // The global changes even when there is no camera yet to bind to.
  CameraActor = actor;
  if (camera != nullptr) vxe::AttachCameraToActor(camera, static_cast<vxe::ActorInstance*>(actor));
}

// ---- Frames ----------------------------------------------------------------

vxe::SweepHitList* CWorldView::SweepHits() {
  // Allocated once and reused by every MovePlayerActor call; null when the allocation fails.
  if (hits_ == nullptr)
    hits_ = static_cast<vxe::SweepHitList*>(vxe::_vxeMalloc(sizeof(vxe::SweepHitList)));
  return hits_;
}

void CWorldView::RenderFrame() {
  if (world != nullptr) {
    // The polygon and region counts below come from the render context before this frame's
    // RenderWorld, so they show the previous frame.
    vxe::SetWorldTime(world, platform::TickCountMs());
    if (ShowStats && display != nullptr && render_context != nullptr) {
      vxe::vxeDDrawSetPolygonCount(display,
                                   static_cast<uint32_t>(vxe::GetPolygonsDrawn(render_context)));
      vxe::vxeDDrawSetRegionCount(display,
                                  static_cast<uint32_t>(vxe::GetRegionsDrawn(render_context)));
    }
    // Each player is moved before drawing, so this frame shows the resolved positions.
    for (CPlayer* p = PlayerList; p != nullptr; p = p->next) MovePlayerActor(p);

    const bool inventory = OverlayInventory != nullptr && OverlayInventory->IsVisible();
    if (!inventory) {
      if (Overlay3DView != nullptr) Overlay3DView->Draw();
      if (display != nullptr && camera != nullptr && render_context != nullptr &&
          vxe::vxeDDrawLockBackBuffer(display, camera) == 0) {
        if (vxe::vxeDDrawSetCameraBuffer(display, camera, 0, 0) == 0) {
          vxe::RenderWorld(world, render_context, camera);
        }
        vxe::vxeDDrawUnlockBackBuffer(display, camera);
      }
    } else {
      // The statistics are drawn over every frame with their background left
      // out; with no 3D view under them here, the sheet is drawn again first,
      // or each drawing would land on the last one's.
      if (ShowStats && OverlayInventory != nullptr) OverlayInventory->DrawSheet(1);
      if (OverlayBag1 != nullptr) OverlayBag1->Update();
      if (OverlayBag2 != nullptr) OverlayBag2->Update();
      if (OverlayHSlider != nullptr) OverlayHSlider->DrawSlider();
    }
    const bool trading = OverlayMerchant != nullptr && OverlayMerchant->IsVisible();
    if (trading) {
      if (OverlayBag1 != nullptr) OverlayBag1->Update();
      if (OverlayBag2 != nullptr) OverlayBag2->Update();
    }
    // The dragged item or coins follow the cursor before the frame is presented, so they are drawn
    // on top.
    if ((cursor_item != 0 || cursor_coins != 0) && OverlayDragItem != nullptr) {
      OverlayDragItem->FollowCursor();
    }
    if (display != nullptr) vxe::vxeDDrawPresent(display);

    if (trading && MerchantPlayer != nullptr && LocalPlayer != nullptr) {
      float dx, dy;
      {
        std::lock_guard<std::mutex> lock(PlayerRecordsMutex);
        dx = MerchantPlayer->x - LocalPlayer->x;
        dy = MerchantPlayer->y - LocalPlayer->y;
      }
      // Only the horizontal distance counts: dx 9 and dy 8 give about 12.04, over 11, so the trade
      // ends.
      if (vxe::vxeSqrt(dx * dx + dy * dy) > kMerchantFarthest) {
        char text[320];
        // snprintf cuts a long merchant name so the line fits in 320 bytes.
        std::snprintf(text, sizeof text, "%s tells you, 'Come back soon!'", MerchantPlayer->name);
        OverlayMerchant->EndTrade();
        MerchantPlayer = nullptr;
        if (PlayerClient != nullptr) {
          PlayerClient->ShowScreen(kLeaveMerchantScreen);
          PlayerClient->PrintToChat(text);
        }
      }
    } else if (trading && MerchantPlayer == nullptr) {
      // The merchant left the game during the trade: the trade ends, or the
      // merchant screen would stay with no way out.
      OverlayMerchant->EndTrade();
      if (PlayerClient != nullptr) PlayerClient->ShowScreen(kLeaveMerchantScreen);
    }
  }
  // Counted and hooked even when no world is loaded.
  ++frames_rendered;
  if (frame_hook) frame_hook(*this);
}

void CWorldView::MovePlayerActor(CPlayer* player) {
  if (player == nullptr || player->actor == nullptr || world == nullptr) return;
  auto* actor = static_cast<vxe::ActorInstance*>(player->actor);
  vxe::SweepHitList* hits = SweepHits();
  // Without a hit list the actor does not move this frame.
  if (hits == nullptr) return;

  // What the motion step has made of the record so far.
  float target[3], heading, pitch, roll, floor;
  {
    std::lock_guard<std::mutex> lock(PlayerRecordsMutex);
    target[0] = player->x;
    target[1] = player->y;
    target[2] = player->z;
    heading = player->heading;
    pitch = player->pitch;
    roll = player->roll;
    floor = player->floor_height;
  }

  vxe::Location at{};
  vxe::GetActorLocation(actor, &at);
  // The height is taken from the record as it is, so the sweep moves only across the floor and the
  // direction below has no vertical part.
  at.z = target[2];

  // A target in no region, or over no floor, keeps the floor it had.
  if (vxe::Region* region = vxe::FindRegion(world, target)) {
    const float height = vxe::GetFloorHeight(region, target[0], target[1]);
    if (height != vxe::kNoFloorHeight) floor = height;
  }

  if (player == LocalPlayer && TitleCoords) {
    char title[256];
    std::snprintf(title, sizeof title, "FH=%f X=%f Y=%f Z=%f H=%f P=%f", floor, at.x, at.y, at.z,
                  at.heading, at.pitch);
    platform::SetWindowTitle(window, title);
  }

  float direction[3] = {target[0] - at.x, target[1] - at.y, target[2] - at.z};
  float length = vxe::vxeSqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                              direction[2] * direction[2]);
  // A zero length gives a zero direction rather than a division by zero.
  for (float& d : direction) d = length != 0.0f ? d / length : 0.0f;

  void* volume = vxe::GetActorCollisionVolume(actor);
  vxe::Location end{target[0], target[1], target[2], at.heading, at.pitch, at.roll, 0};
  hits->count = 0;
  vxe::SweepVolume(world, &at, volume, 1.0f, &end, direction, length, hits, 1);
  // With no blocking hit the actor goes all the way: from x 0 to a target of x 10, direction
  // (1,0,0) and length 10 reach x 10.
  const vxe::SweepHit* blocking = NearestBlockingHit(hits, kNoHitDistance);
  if (blocking == nullptr) {
    Advance(&at, direction, length);
  } else {
    const vxe::SweepHit hit = *blocking;
    // Never a step backwards: a hit nearer than the back-off keeps the
    // player where it stands rather than into whatever lies behind.
    const float reach = std::fmax(hit.distance - kBackOff, 0.0f);
    Advance(&at, direction, reach);
    length -= reach;
    const float position[3] = {at.x, at.y, at.z};
    // GetCollisionResponse may change the direction and the length left. A negative result ends
    // the move at the wall.
    if (vxe::GetCollisionResponse(world, &hit, position, direction, &length) >= 0) {
      end = at;
      Advance(&end, direction, length);
      hits->count = 0;
      // A second sweep along the new direction; the actor stops at the nearest blocking hit within
      // the remaining length, or goes the full length when none blocks.
      vxe::SweepVolume(world, &at, volume, 1.0f, &end, direction, length, hits, 1);
      if (hits->count == 0) {
        Advance(&at, direction, length);
      } else {
        const vxe::SweepHit* stop = NearestBlockingHit(hits, length);
        Advance(&at, direction, stop != nullptr ? stop->distance : length);
      }
    }
  }

  if (player->light != nullptr) {
    const float eye[3] = {at.x, at.y, at.z};
    // The light follows the eye point, not the lowered body.
    vxe::SetPointLightPosition(world, static_cast<vxe::PointLight*>(player->light), eye);
  }

  vxe::Location placement{
      at.x, at.y, at.z - kActorBelowEye, heading + kQuarterTurn, 0, roll + kQuarterTurn, 0};
  if (player == LocalPlayer && camera != nullptr) {
    vxe::Location view{};
    if (FirstPerson) {
      view = vxe::Location{at.x, at.y, at.z, heading, pitch, roll, 0};
      placement.z = kHiddenBodyHeight;
    } else {
      // The follow camera sits kFollowHeight above the floor with a fixed downward pitch and no
      // roll.
      view = vxe::Location{at.x, at.y, floor + kFollowHeight, heading, kFollowPitch, 0, 0};
    }
    vxe::SetCameraLocation(world, camera, &view);
  }
  vxe::MoveActor(world, actor, &placement);

  // The resolved position; a tick that moved the record meanwhile keeps its
  // share, to be resolved by the next frame.
  std::lock_guard<std::mutex> lock(PlayerRecordsMutex);
  // For example, a target x of 10 resolved to 3.85, with the record moved on to 12 meanwhile,
  // leaves x at 3.85 + 2 = 5.85.
  player->x = at.x + (player->x - target[0]);
  player->y = at.y + (player->y - target[1]);
  player->z = at.z + (player->z - target[2]);
  player->floor_height = floor;
}

// ---- Engine actors -----------------------------------------------------------

void CWorldView::AddPlayerActor(CPlayer* player) {
  if (player == nullptr) {
    platform::DebugWrite("cp is NULL in AddPlayerActor\n");
    return;
  }
  // Actors exist only while a world is loaded; records added earlier keep a null actor.
  if (!loaded || world == nullptr) return;
  vxe::ActorDefinition* definition = FindActorDefinition(world, player->actor_tag);
  if (definition == nullptr) {
    platform::DebugPrintf("mySpriteDef is NULL (AddPlayerActor) actor_tag = %s\n",
                          player->actor_tag);
    return;
  }
  float radius = 0;
  vxe::GetActorDefinitionRadius(definition, &radius);
  radius *= 1.0f;
  platform::DebugPrintf("BoundingRadius = %f\n", radius);

  const vxe::Location placement = PlayerPlacement(player);
  // The sphere is deleted right after CreateActor whether that call succeeded or not, and a failed
  // sphere leaves the player with no actor.
  vxe::SphereVolume* sphere = vxe::CreateSphereVolume(kPlayerSphere);
  vxe::ActorInstance* actor = sphere == nullptr
                                  ? nullptr
                                  : vxe::CreateActor(world, definition, nullptr, &placement, sphere,
                                                     nullptr, 1.0f, radius, 0);
  if (sphere != nullptr) vxe::DeleteSphereVolume(sphere);
  player->actor = actor;
  // The light is cleared before any return, so a failed actor never keeps an old light pointer.
  player->light = nullptr;
  if (actor == nullptr) {
    platform::DebugWrite("my_actor is NULL (AddPlayerActor)\n");
    return;
  }
  vxe::LightInstance* light =
      light_definition != nullptr ? vxe::CreateLight(world, light_definition) : nullptr;
  if (light == nullptr) {
    platform::DebugWrite("light inst is NULL\n");
  } else {
    float eye[3];
    {
      std::lock_guard<std::mutex> lock(PlayerRecordsMutex);
      eye[0] = player->x;
      eye[1] = player->y;
      eye[2] = player->z;
    }
    // The point light starts at the record's eye with radius 30; MovePlayerActor moves it each
    // frame.
    player->light = vxe::CreatePointLight(world, light, eye, kPlayerLightRadius);
    // A light that found no place goes back at once.
    if (player->light == nullptr) vxe::DeleteLight(world, light);
  }
  // The actor is placed again once its light exists.
  vxe::MoveActor(world, actor, &placement);
}

void CWorldView::DeletePlayerActor(CPlayer* player) {
  if (player == nullptr) {
    platform::DebugWrite("cp is NULL in DeletePlayerActor\n");
    return;
  }
  if (!loaded || world == nullptr) return;
  if (player->light != nullptr) {
    auto* point = static_cast<vxe::PointLight*>(player->light);
    // The light instance is fetched before the point light is deleted, while the point light can
    // still name it.
    vxe::LightInstance* light = vxe::GetPointLightLight(point);
    vxe::DeletePointLight(world, point);
    // Each player's light instance is its own: it goes with its point light.
    if (light != nullptr) vxe::DeleteLight(world, light);
    player->light = nullptr;
  }
  if (player->actor != nullptr) {
    vxe::DeleteActor(world, static_cast<vxe::ActorInstance*>(player->actor));
    player->actor = nullptr;
  }
}

void CWorldView::UpdatePlayerActor(CPlayer* player) {
  if (player == nullptr) {
    platform::DebugWrite("cp is NULL in UpdatePlayerActor\n");
    return;
  }
  // A record with no actor, or an unloaded view, is left as it is.
  if (!loaded || world == nullptr || player->actor == nullptr) return;
  const vxe::Location placement = PlayerPlacement(player);
  vxe::MoveActor(world, static_cast<vxe::ActorInstance*>(player->actor), &placement);
}

namespace {

// The item and money actors: a sphere of radius 1, no light, the stored
// placement as it is. Every message names AddItemActor.
template <typename Record>
void AddGroundActor(CWorldView* view, Record* record, float size) {
  if (record == nullptr) {
    platform::DebugWrite("cp is NULL in AddItemActor\n");
    return;
  }
  if (!view->loaded || view->world == nullptr) {
    platform::DebugWrite("attempt to call add item actor when 3d is off\n");
    return;
  }
  // One byte longer than the record's tag and zeroed, so a tag that fills its whole field still
  // ends in a terminator.
  char tag[sizeof record->actor_tag + 1] = {};
  std::memcpy(tag, record->actor_tag, sizeof record->actor_tag);
  vxe::ActorDefinition* definition = FindActorDefinition(view->world, tag);
  if (definition == nullptr) {
    platform::DebugPrintf("mySpriteDef is NULL (AddItemActor) actor_tag = %s\n", tag);
    return;
  }
  // A definition without a default instance makes no actor, and the record's actor is left as it
  // was.
  if (vxe::GetActorDefaultInstance(definition) == nullptr) {
    platform::DebugWrite("actor_inst is NULL (AddItemActor)\n");
    return;
  }
  const vxe::Location placement = StoredPlacement(record);
  vxe::SphereVolume* sphere = vxe::CreateSphereVolume(kItemSphere);
  if (sphere == nullptr) return;
  // `size` is 1 for items and 0.5 for money, passed where AddPlayerActor passes 1.
  record->actor = vxe::CreateActor(view->world, definition, nullptr, &placement, sphere, nullptr,
                                   size, 1.0f, 0);
  vxe::DeleteSphereVolume(sphere);
}

}  // namespace

// Items and money share AddGroundActor and differ only in the size they pass.
void CWorldView::AddItemActor(CGroundItem* item) { AddGroundActor(this, item, 1.0f); }
void CWorldView::AddMoneyActor(CGroundMoney* money) { AddGroundActor(this, money, 0.5f); }

void CWorldView::DeleteItemActor(CGroundItem* item) {
  if (item == nullptr) {
    platform::DebugWrite("cp is NULL in DeleteItemActor\n");
    return;
  }
  // A missing actor or an unloaded view makes this a no-op, which lets UnloadWorld call it for
  // every record.
  if (!loaded || world == nullptr || item->actor == nullptr) return;
  vxe::DeleteActor(world, static_cast<vxe::ActorInstance*>(item->actor));
  item->actor = nullptr;
}

void CWorldView::DeleteMoneyActor(CGroundMoney* money) {
  if (money == nullptr) {
    platform::DebugWrite("cp is NULL in DeleteMoneyActor\n");
    return;
  }
  if (!loaded || world == nullptr || money->actor == nullptr) return;
  vxe::DeleteActor(world, static_cast<vxe::ActorInstance*>(money->actor));
  money->actor = nullptr;
}

void* CWorldView::PickActor(int16_t x, int16_t y) {
  // When pick_hook is set, the engine is not asked at all, even with no world loaded.
  if (pick_hook) return pick_hook(x, y);
  if (!loaded || world == nullptr || render_context == nullptr || camera == nullptr) {
    return nullptr;
  }
  // Not limited by distance: the pick starts its search at 1e30.
  float distance = 200.0f;
  // The camera actor is passed to the engine pick along with the screen point.
  void* picked = vxe::PickAtScreenPoint(world, render_context, camera,
                                        static_cast<vxe::ActorInstance*>(CameraActor), x, y,
                                        &distance, nullptr, nullptr, 0);
  // A wall under the point is no actor.
  return vxe::ObjectTypeOf(picked) == vxe::kActorInstance ? picked : nullptr;
}

CPlayer* PlayerUnderCursor(int16_t x, int16_t y) {
  // With no view, or nothing under the point, the result is null; otherwise FindPlayerByActor
  // turns the actor back into its player record.
  void* actor = WorldView != nullptr ? WorldView->PickActor(x, y) : nullptr;
  if (actor == nullptr) {
    platform::DebugWrite("junk_actor is NULL\n");
    return nullptr;
  }
  return FindPlayerByActor(actor);
}

}  // namespace client
