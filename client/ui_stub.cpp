// TEMPORARY stand-ins; see ui_stub.h. Also the application's target jump,
// which belongs to the engine-actor module.
#include "client/ui_stub.h"

#include "client/app.h"
#include "client/wire_bodies.h"
#include "client/world_view_stub.h"

namespace client {

namespace {

// The palette index passed as the colour key for the windows drawn over others.
constexpr int16_t kOverlayKeyIndex = 11;

// Does nothing while WorldView is null, so a window built before it exists stays unkeyed.
void KeyWithIndex11(COverlayWindow* window) {
  if (WorldView != nullptr) WorldView->SetOverlayColorKey(window->surface, kOverlayKeyIndex);
}

}  // namespace

CHSlider::CHSlider() {
  Place("HSlider.bmp", {0, 0, 215, 136}, {213, 64, 428, 200}, 0);
  LoadBitmap(1, -1);
}

CDragItem::CDragItem() {
  Place("DragItem.bmp", {0, 0, 640, 480}, {0, 0, 640, 480}, 0);
  LoadBitmap(1, -1);
  KeyWithIndex11(this);
}

CTextO::CTextO() {
  Place("TextO.bmp", {0, 0, 640, 30}, {0, 0, 640, 30}, 0);
  LoadBitmap(1, -1);
  KeyWithIndex11(this);
}

CBag::CBag() {
  // The first bag built, while OverlayBag1 is still null, sits at the top (y 44 to 181), and any
  // later one sits below it (y 285 to 422). The second bag is placed lower only if OverlayBag1 was
  // set before it was built.
  bool upper = OverlayBag1 == nullptr;
  Place("Bag.bmp", {0, 0, 216, 137}, upper ? OverlayRect{317, 44, 533, 181} : OverlayRect{317, 285, 533, 422},
        0);
  LoadBitmap(1, -1);
  KeyWithIndex11(this);
}

CInventory::CInventory() {
  Place("Inventory.bmp", {0, 0, 640, 480}, {0, 0, 640, 480}, 0);
  LoadBitmap(0, -1);
}

void CInventory::DrawSheet(int32_t) {}

CMerchant::CMerchant() {
  Place("Merchant.bmp", {0, 0, 240, 480}, {400, 0, 640, 480}, 0);
  LoadBitmap(0, -1);
}

CMerchant::~CMerchant() {
  // Deletes each of the 24 items and nulls its slot.
  for (CItem*& item : items) {
    delete item;
    item = nullptr;
  }
}

// Counts calls only; nothing is redrawn.
void CMerchant::Refresh() { ++refreshes; }

// Keeps only the latest answer.
void CMerchant::OnLockReply(uint8_t answer) { last_lock_reply = answer; }

void CMerchant::EndTrade() { ++trades_ended; }

void RightClickOnWorld(int16_t, int16_t) {}

void CPlayerClient::MakeTargetJump() {
  if (TargetPlayer == nullptr) return;
  std::array<uint8_t, kPlayerBodySize> body;
  {
    // The velocity change and the serialized body share one lock, so the body carries the new
    // velocity; the post happens after the lock is released.
    std::lock_guard<std::mutex> lock(PlayerRecordsMutex);
    TargetPlayer->velocity[2] += TargetPlayer->jump_strength;
    body = WritePlayerBody(*TargetPlayer);
  }
  // In solo mode the jump stays local.
  if (!SoloMode) Post(kNetLinkBoxId, kMsgPlayerUpdate, static_cast<int32_t>(body.size()), body.data());
}

}  // namespace client
