// The application's target jump: the targeted player jumps, and the server
// hears of it.
#include "client/app.h"
#include "client/interface.h"
#include "client/wire_bodies.h"
#include "client/world_view.h"

namespace client {

void CPlayerClient::MakeTargetJump() {
  if (TargetPlayer == nullptr) return;
  std::array<uint8_t, kPlayerBodySize> body;
  {
    std::lock_guard<std::mutex> lock(PlayerRecordsMutex);
    TargetPlayer->velocity[2] += TargetPlayer->jump_strength;
    body = WritePlayerBody(*TargetPlayer);
  }
  if (!SoloMode)
    Post(kNetLinkBoxId, MSG_PLAYER_UPDATE, static_cast<int32_t>(body.size()), body.data());
}

}  // namespace client
