// TEMPORARY stand-ins; see ui_stub.h. Also the application's members that
// belong to the chat, command, mouse and actor modules, reduced to what the
// main loop needs until those modules land.
#include "client/ui_stub.h"

#include <cstdio>
#include <cstring>

#include "client/app.h"
#include "client/wire_bodies.h"
#include "client/wire_bytes.h"
#include "client/world_view_stub.h"

namespace client {

CButtons1* OverlayButtons1 = nullptr;
CHSlider* OverlayHSlider = nullptr;
CDragItem* OverlayDragItem = nullptr;
CTextO* OverlayTextO = nullptr;
CBag* OverlayBag1 = nullptr;
CBag* OverlayBag2 = nullptr;
C3DView* Overlay3DView = nullptr;
CPartyView* OverlayPartyView = nullptr;
CScreenSelect* OverlayScreenSelect = nullptr;
CGeneralSS* OverlayGeneralSS = nullptr;
CSocialsSS* OverlaySocialsSS = nullptr;
CInventory* OverlayInventory = nullptr;
CMerchant* OverlayMerchant = nullptr;
CIOView* OverlayIOView = nullptr;
COverlayImagePiece* ImagePieces[kImagePieceCount] = {};

void COverlayWindow::OnButton(int16_t, int16_t) {}
void COverlayWindow::Show() {
  visible = 1;
  Draw();
}
void COverlayWindow::Hide() { visible = 0; }

void COverlayWindow::LoadBitmap(int32_t keyed, int32_t surface_handle) {
  colour_keyed = keyed;
  if (surface_handle != -1) {
    surface = surface_handle;
  } else if (WorldView != nullptr) {
    surface = WorldView->OpenOverlay("Overlays.vxe", "", keyed);
  }
}

void COverlayWindow::Draw() {
  if (visible) ++draws;
}

void CInventory::DrawSheet(int32_t) {}

CMerchant::~CMerchant() {
  for (CItem*& item : items) {
    delete item;
    item = nullptr;
  }
}

void CMerchant::Refresh() { ++refreshes; }

void CMerchant::OnLockReply(uint8_t answer) { last_lock_reply = answer; }

CChatWindow::CChatWindow(int32_t overlay_handle) : overlay(overlay_handle) {
  for (auto& line : lines) std::strcpy(line, "@");
}

void CChatWindow::AddText(const char* text) {
  std::memmove(lines[1], lines[0], sizeof lines[0] * 49);
  CopyTextField(lines[0], sizeof lines[0], text != nullptr ? text : "");
}

void CChatWindow::DrawInputLine(const char* text) {
  CopyTextField(input_line, sizeof input_line, text != nullptr ? text : "");
}

CSound::CSound(platform::WindowHandle, int32_t on) : enabled(on) {}

int32_t CSound::PlayEffect(int16_t, int16_t, int16_t) { return 1; }

void OnMouseMove(int16_t, int16_t) {}
void OnLeftButtonDown(int16_t, int16_t) {}

void CPlayerClient::OnLeftButtonUp(int16_t, int16_t) {}
void CPlayerClient::OnDoubleClick(int16_t, int16_t) {}
void CPlayerClient::OnRightClick(int16_t, int16_t) {}

void CPlayerClient::PrintToChat(const char* text) {
  if (ChatWindow != nullptr) ChatWindow->AddText(text);
  if (OverlayIOView != nullptr) OverlayIOView->Draw();
}

void CPlayerClient::RedrawChatLine() {
  if (ChatWindow != nullptr) ChatWindow->DrawInputLine(chat_line);
  if (OverlayIOView != nullptr) OverlayIOView->Draw();
}

// The chat commands come later; until then a line is just emptied.
void CPlayerClient::ParseCommand(CPlayer*, char* line) {
  if (line != nullptr) line[0] = 0;
  RedrawChatLine();
}

void CPlayerClient::Say() {
  if (!SoloMode) {
    size_t n = strnlen(chat_line, sizeof chat_line - 1);
    Post(kNetLinkBoxId, kMsgSay, static_cast<int32_t>(n + 1), chat_line);
  }
  char echo[128];
  if (std::snprintf(echo, sizeof echo, "You say '%s'", chat_line) >= 0 && ChatWindow != nullptr) {
    ChatWindow->AddText(echo);
  }
  chat_line[0] = 0;
  RedrawChatLine();
}

void CPlayerClient::MakeTargetJump() {
  if (TargetPlayer == nullptr) return;
  std::array<uint8_t, kPlayerBodySize> body;
  {
    std::lock_guard<std::mutex> lock(PlayerRecordsMutex);
    TargetPlayer->velocity[2] += TargetPlayer->jump_strength;
    body = WritePlayerBody(*TargetPlayer);
  }
  if (!SoloMode) Post(kNetLinkBoxId, kMsgPlayerUpdate, static_cast<int32_t>(body.size()), body.data());
}

void CPlayerClient::EmptyHook() {}

}  // namespace client
