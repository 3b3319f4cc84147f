// TEMPORARY stand-in; see world_view_stub.h.
#include "client/world_view_stub.h"

#include <mutex>

#include "client/app.h"
#include "platform/diagnostics.h"

namespace client {

void* CameraActor = nullptr;
int32_t CWorldView::start_status = 0;
int32_t CWorldView::load_status = 0;
std::function<void(CWorldView&)> CWorldView::frame_hook;
std::function<void*(int16_t, int16_t)> CWorldView::pick_hook;

// A new view's status begins as start_status, and the shared camera actor is reset so nothing from
// an earlier view remains in it.
CWorldView::CWorldView(platform::WindowHandle w) : window(w) {
  status = start_status;
  CameraActor = nullptr;
}

CWorldView::~CWorldView() = default;

// Marks the world loaded even when load_status is non-zero; callers learn the outcome from status
// alone.
void CWorldView::LoadWorld() {
  loaded = 1;
  status = load_status;
}

void CWorldView::UnloadWorld() {
  // The loop ends only once PlayerList turns null, so it depends on deleting the head player
  // taking it off that list; the three global pointers are cleared first so none keeps pointing at
  // a deleted record.
  for (;;) {
    CPlayer* player = PlayerList;
    if (player == nullptr) break;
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
  PaletteOff();
  loaded = 0;
}

void CWorldView::SetupViewport() {}

// Any value other than 1 becomes 1, and 1 becomes 0.
void CWorldView::ToggleStats() { ShowStats = ShowStats == 1 ? 0 : 1; }

void CWorldView::PaletteOn() {}
void CWorldView::PaletteOff() {}
void CWorldView::OnWindowMoved() {}

void CWorldView::RenderFrame() {
  ++frames_rendered;
  if (frame_hook) frame_hook(*this);
}

void CWorldView::AddPlayerActor(CPlayer*) {}
void CWorldView::DeletePlayerActor(CPlayer*) {}
void CWorldView::UpdatePlayerActor(CPlayer*) {}
void CWorldView::AddItemActor(CGroundItem*) {}
void CWorldView::DeleteItemActor(CGroundItem*) {}
void CWorldView::AddMoneyActor(CGroundMoney*) {}
void CWorldView::DeleteMoneyActor(CGroundMoney*) {}

void* CWorldView::PickActor(int16_t x, int16_t y) { return pick_hook ? pick_hook(x, y) : nullptr; }

// Null when there is no world view or nothing lies under the point; otherwise the picked actor is
// mapped back to its player.
CPlayer* PlayerUnderCursor(int16_t x, int16_t y) {
  void* actor = WorldView != nullptr ? WorldView->PickActor(x, y) : nullptr;
  if (actor == nullptr) {
    platform::DebugWrite("junk_actor is NULL\n");
    return nullptr;
  }
  return FindPlayerByActor(actor);
}

}  // namespace client
