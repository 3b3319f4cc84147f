// TEMPORARY stand-in; see world_view_stub.h.
#include "client/world_view_stub.h"

#include <mutex>

#include "client/app.h"

namespace client {

void* CameraActor = nullptr;
int32_t CWorldView::start_status = 0;
int32_t CWorldView::load_status = 0;
std::function<void(CWorldView&)> CWorldView::frame_hook;

CWorldView::CWorldView(platform::WindowHandle w) : window(w) {
  status = start_status;
  CameraActor = nullptr;
}

CWorldView::~CWorldView() = default;

void CWorldView::LoadWorld() {
  loaded = 1;
  status = load_status;
}

void CWorldView::UnloadWorld() {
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

int32_t CWorldView::OpenOverlay(const char*, const char*, int32_t) { return ++next_overlay; }

}  // namespace client
