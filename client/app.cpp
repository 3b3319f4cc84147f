#include "client/app.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "client/dialogs.h"
#include "client/failure.h"
#include "client/game_letters.h"
#include "client/interface.h"
#include "client/wire_bodies.h"
#include "client/wire_bytes.h"
#include "client/world_view.h"
#include "platform/clock.h"
#include "platform/diagnostics.h"
#include "platform/dialog.h"
#include "platform/message_box.h"
#include "platform/system_palette.h"
#include "platform/window.h"

namespace client {

CPlayerClient* PlayerClient = nullptr;
platform::WindowHandle MainWindow = 0;
CPlayer* LocalPlayer = nullptr;
CPlayer* TargetPlayer = nullptr;
CPlayer* MerchantPlayer = nullptr;
int32_t SoloMode = 0;
std::atomic<int32_t> PendingAction{0};
int32_t ShiftDown = 0;
CCharacterRecord* CharRecord = nullptr;
CSound* SoundFX = nullptr;
CWorldView* WorldView = nullptr;
CChatWindow* ChatWindow = nullptr;

std::atomic<int32_t> ViewSizeMode{1};
std::atomic<int32_t> FullScreen{0};
std::atomic<int32_t> FirstPerson{1};
std::atomic<int32_t> ShowStats{0};
std::atomic<int32_t> TitleCoords{0};

std::atomic<int32_t> RunMode{0};
std::atomic<float> Gravity{0};
std::atomic<float> IdleDamping{0};
std::atomic<float> MovingDamping{0};

std::mutex PlayerRecordsMutex;

namespace {

constexpr const char* kTitle = "Veltmoor";
constexpr const char* kNoNetwork = "Error:  Cannot connect to network";
// How long a wait on the server rests between two pumps.
constexpr int kWaitSliceMs = 10;

// The keys of the main block type into the chat line: space, the digits,
// the letters and the punctuation keys (with the key beside the left Shift
// of a European keyboard). The keys the game acts on (the keypad, the
// function keys, the arrows and the rest of the key table) never type, even
// where the desktop makes a character of them (keypad + jumps).
bool TypingKey(uint8_t key) {
  return key == 0x20 || (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') ||
         (key >= 0xBA && key <= 0xC0) || (key >= 0xDB && key <= 0xDF) || key == 0xE2;
}

template <typename T>
void DeleteOverlay(T*& overlay) {
  delete overlay;
  overlay = nullptr;
}

template <typename T>
void CreateOverlay(T*& overlay) {
  if (overlay == nullptr) overlay = new (std::nothrow) T;
}

// One solo character: the constructor's defaults but for these.
bool AddSoloCharacter(const char* name, float x, float y, float z, const char* actor_tag,
                      uint8_t char_class) {
  std::lock_guard<std::mutex> lock(PlayerRecordsMutex);
  auto* player = new (std::nothrow) CPlayer;
  if (player == nullptr) return false;
  CopyTextField(player->name, sizeof player->name, name);
  CopyTextField(player->actor_tag, sizeof player->actor_tag, actor_tag);
  player->x = x;
  player->y = y;
  player->z = z;
  player->npc = 1;
  player->char_class = char_class;
  return true;
}

}  // namespace

CPlayerClient::CPlayerClient(platform::WindowHandle window) {
  failed = 0;
  chat_active = 0;

  PendingAction = 0;
  SoloMode = 0;
  RunMode = 0;
  Gravity = 0;
  IdleDamping = 0;
  MovingDamping = 0;
  main_window = window;

  ViewSizeMode = 1;
  FullScreen = 0;
  ShowStats = 0;
  FirstPerson = 1;
  TitleCoords = 0;

  SoundFX = new (std::nothrow) CSound(window, 1);
  CharRecord = new (std::nothrow) CCharacterRecord;
  WorldView = new (std::nothrow) CWorldView(window);
  if (WorldView == nullptr || WorldView->status == 1) failed = 1;
  // Without the character record no letter can be handled.
  if (CharRecord == nullptr) failed = 1;
  EmptyHook();
}

CPlayerClient::~CPlayerClient() {
  delete CharRecord;
  CharRecord = nullptr;
  delete SoundFX;
  SoundFX = nullptr;
  delete ChatWindow;
  ChatWindow = nullptr;
  for (COverlayImagePiece*& piece : ImagePieces) {
    delete piece;
    piece = nullptr;
  }
  delete WorldView;
  WorldView = nullptr;
  for (CItem* item : retired_items) delete item;
  retired_items.clear();
}

void CPlayerClient::Fail(const std::string& what, bool show_box) {
  ReportFailure(what, show_box);
  failed = 1;
}

void CPlayerClient::EndRunByLetter() {
  // A refused login has already failed through Fail; the server's logout
  // is an ordinary end of the game.
  platform::PostQuitMessage(0);
}

void CPlayerClient::Run(platform::WindowHandle window) {
  // Start-up.
  if (platform::GetScreenBitsPerPixel() != 8) {
    platform::ShowMessageBox("This Program requires a 256 color video mode", kTitle);
    Fail("This Program requires a 256 color video mode", false);
    return;
  }
  // Cancelled: the player chose to end the game, no failure.
  if (ShowLoginDialog() == 0) {
    LoginDialog.ClearPassword();
    return;
  }
  platform::ShowWindow(window, true);

  int32_t solo = Login();
  LoginDialog.ClearPassword();
  if (solo == kLoginQuit) return;  // nothing has been loaded yet
  if (!solo) {
    SoloMode = 0;
    platform::SetWindowTitle(window, "Connected to network, getting players info...");
    const WaitEnd end = WaitForServer([this] {
      if (!HandleSessionLetters()) return -1;
      CPlayer* own = PlayerList != nullptr ? FindPlayerByName(LoginDialog.login) : nullptr;
      if (own == nullptr) return 0;
      LocalPlayer = own;
      return 1;
    });
    // Every ending is named, so that a new one cannot fall to solo play unseen.
    switch (end) {
      case WaitEnd::kDone: break;
      case WaitEnd::kQuit: return;
      case WaitEnd::kFailed: EndRunByLetter(); return;
      case WaitEnd::kLinkLost:
      case WaitEnd::kTimedOut:
        // As when the server does not answer the login: play solo.
        platform::DebugWrite(end == WaitEnd::kLinkLost ? "Lost the link to the server\n"
                                                       : "No player record from the server\n");
        GoOffline();
        if (CharRecord == nullptr) {
          Fail("Out of memory for the game.");
          return;
        }
        solo = 1;
        break;
    }
  }
  if (solo) {
    if (std::strcmp(LoginDialog.login, "solo") != 0) {
      // The player may have closed the game as the server was given up, or
      // while the box was up: then no solo world is built first.
      if (EndRequested()) return;
      platform::ShowMessageBox(kNoNetwork, "Veltmoor Player Client");
      if (EndRequested()) return;
    }
    SoloMode = 1;
    {
      std::lock_guard<std::mutex> lock(PlayerRecordsMutex);
      auto* player = new (std::nothrow) CPlayer;
      if (player != nullptr) CopyTextField(player->name, sizeof player->name, LoginDialog.login);
      if (player == nullptr) {
        platform::DebugWrite("Couldn't create new player (not connected)\n");
        Fail("Out of memory for the solo player.");
        return;
      }
    }
    platform::DebugWrite("\nCouldn't connect to network, creating solo player...\n");
    platform::SetWindowTitle(window, "Couldn't connect to network, creating solo player...");
    LocalPlayer = FindPlayerByName(LoginDialog.login);
    if (LocalPlayer == nullptr) {
      platform::DebugWrite("LocalPlayer is NULL\n");
      Fail("The solo player was not found in the player list.");
      return;
    }
  }

  platform::SetWindowTitle(window, "Entering World...");
  WorldView->LoadWorld();
  if (WorldView->status != 0) {
    Fail(WorldView->failure.empty()
             ? "The world could not be loaded from the folder " + CurrentFolder() + "."
             : WorldView->failure);
    return;
  }
  if (!SoloMode) Post(kNetLinkBoxId, MSG_IN_WORLD, 0, nullptr);
  if (SoloMode) {
    // The merchant gets the merchant class, so a double click on it asks for a
    // trade; solo, nothing answers that request, so no trade opens (solo play
    // has no items, coins or trading: the server hands them out).
    bool made = AddSoloCharacter("Tobin", 0, 10, 14, "MERCHANT_ACTORDEF", kMerchantClass) &&
                AddSoloCharacter("Arlo", 10, 10, 14, "WARRIOR_ACTORDEF", 0) &&
                AddSoloCharacter("Marek", -10, 10, 14, "WARRIOR_ACTORDEF", 0);
    if (!made) platform::DebugWrite("Couldn't create the solo characters\n");
  }
  AddAllActors();
  CreateOverlays();
  LoadOverlayBitmaps();
  if (failed) {  // a bitmap could not be loaded: it has said so
    UnloadAndDestroy();
    return;
  }

  ChatWindow =
      new (std::nothrow) CChatWindow(OverlayIOView != nullptr ? OverlayIOView->surface : -1);
  if (ChatWindow == nullptr) {
    // Nothing can be shown to the player without it: end the run cleanly.
    Fail("Out of memory for the chat window.");
    UnloadAndDestroy();
    return;
  }
  chat_line[0] = 0;
  RedrawChatLine();
  ChatWindow->AddText("Welcome to Veltmoor!");
  RedrawScreenOverlays();
  platform::SetWindowTitle(window, kTitle);
  chat_active = 1;

  // Main loop.
  for (;;) {
    if (!SoloMode) {
      NetLink->Pump();
      if (!HandleSessionLetters()) {
        EndRunByLetter();
        break;
      }
      if (LinkLost()) GoSoloInGame();
    }
    platform::Message message;
    if (platform::PeekMessage(&message)) {
      if (message.type == platform::kMsgQuit) break;
      platform::DispatchMessage(message);
      continue;
    }
    // An action the input thread stores meanwhile waits for the next pass.
    int32_t action = PendingAction.exchange(kActionNone);
    if (action != kActionNone) CarryOutPendingAction(action);
    WorldView->RenderFrame();
  }
  UnloadAndDestroy();
}

CPlayerClient::WaitEnd CPlayerClient::WaitForServer(const std::function<int()>& check) {
  // A server that keeps sending is still working on it: the time counts
  // from its last message.
  uint32_t last_letter = platform::TickCountMs();
  uint32_t received = NetLink->messages_received;
  for (;;) {
    platform::Message message;
    const bool had_message = platform::PeekMessage(&message);
    if (had_message) {
      if (message.type == platform::kMsgQuit) return WaitEnd::kQuit;
      platform::DispatchMessage(message);
    }
    NetLink->Pump();
    if (NetLink->messages_received != received) {
      received = NetLink->messages_received;
      last_letter = platform::TickCountMs();
    }
    // What the server sent before the link went counts first.
    const int answer = check();
    if (answer > 0) return WaitEnd::kDone;
    if (answer < 0) return WaitEnd::kFailed;
    if (LinkLost()) return WaitEnd::kLinkLost;
    if (platform::TickCountMs() - last_letter >= login_wait_ms) return WaitEnd::kTimedOut;
    // Nothing else to do: rest on the link, not the CPU.
    if (!had_message) NetLink->Wait(kWaitSliceMs);
  }
}

void CPlayerClient::GoOffline() {
  if (NetLink != nullptr) {
    if (NetLink->connected) NetLink->SendType(MSG_LOGOUT);
    NetLink->Close();  // a redirect's connect under way too
  }
  Purge();
  std::lock_guard<std::mutex> lock(PlayerRecordsMutex);
  LocalPlayer = TargetPlayer = MerchantPlayer = nullptr;
  while (PlayerList != nullptr) delete PlayerList;
  while (GroundItemList != nullptr) delete GroundItemList;
  while (GroundMoneyList != nullptr) delete GroundMoneyList;
  // Solo starts as after a solo login: no character, items or coins that
  // the abandoned session sent.
  delete CharRecord;
  CharRecord = new (std::nothrow) CCharacterRecord;
  WorldView->cursor_item = 0;
  WorldView->cursor_coins = 0;
}

bool CPlayerClient::LinkLost() const {
  // A redirect (263 and 262 together) leaves the link closed only until its
  // connect letter is handled at the next pump, and the connect it starts is
  // not lost until it fails.
  return !NetLink->connected && !NetLink->connecting && NetLink->count == 0;
}

bool CPlayerClient::EndRequested() {
  platform::Message message;
  while (platform::PeekMessage(&message)) {
    if (message.type == platform::kMsgQuit) return true;
    platform::DispatchMessage(message);
  }
  return false;
}

void CPlayerClient::GoSoloInGame() {
  PrintToChat(kNoNetwork);
  NetLink->Close();
  SoloMode = 1;
}

void CPlayerClient::UnloadAndDestroy() {
  chat_active = 0;
  WorldView->UnloadWorld();
  LocalPlayer = nullptr;
  TargetPlayer = nullptr;
  MerchantPlayer = nullptr;
  DestroyOverlays();
}

void CPlayerClient::CarryOutPendingAction(int32_t action) {
  switch (action) {
    case kActionQuit:
      SaveCharacter(0);
      if (FullScreen == 1) {
        FullScreen = 0;
        ReloadOverlaysForNewView(false);
        RestoreWindowPos();
      }
      platform::PostQuitMessage(0);
      break;
    case kActionFirstPerson: ToggleFirstPerson(); break;
    case kActionViewSize:
      ViewSizeMode = ViewSizeMode >= 5 ? 1 : ViewSizeMode + 1;
      ReloadOverlaysForNewView();
      break;
    case kActionStats: WorldView->ToggleStats(); break;
    case kActionFullScreen:
      FullScreen = FullScreen == 0 ? 1 : 0;
      ReloadOverlaysForNewView();
      if (FullScreen == 0) RestoreWindowPos();
      break;
    case kActionSendUpdate:
      if (!SoloMode && LocalPlayer != nullptr) {
        std::array<uint8_t, kPlayerBodySize> body;
        {
          std::lock_guard<std::mutex> lock(PlayerRecordsMutex);
          body = WritePlayerBody(*LocalPlayer);
        }
        Post(kNetLinkBoxId, MSG_PLAYER_UPDATE, static_cast<int32_t>(body.size()), body.data());
      }
      break;
    case kActionTargetJump: MakeTargetJump(); break;
    default: break;
  }
}

void CPlayerClient::ReloadOverlaysForNewView(bool blank_line) {
  WorldView->SetupViewport();
  LoadOverlayBitmaps();
  if (ChatWindow != nullptr) {
    if (OverlayIOView != nullptr) ChatWindow->overlay = OverlayIOView->surface;
    if (blank_line) ChatWindow->AddText(" ");
  }
  RedrawScreenOverlays();
  // The panel's bitmap was loaded afresh: the line being typed and its caret
  // are drawn on it again.
  if (chat_active == 1) RedrawChatLine();
}

void CPlayerClient::AddAllActors() {
  for (CPlayer* p = PlayerList; p != nullptr; p = p->next) WorldView->AddPlayerActor(p);
  for (CGroundItem* g = GroundItemList; g != nullptr; g = g->next) WorldView->AddItemActor(g);
  // Money that arrived before the world was loaded gets its actor too.
  for (CGroundMoney* m = GroundMoneyList; m != nullptr; m = m->next) WorldView->AddMoneyActor(m);
}

void CPlayerClient::CreateOverlays() {
  DestroyOverlays();
  CreateOverlay(OverlayButtons1);
  CreateOverlay(OverlayHSlider);
  CreateOverlay(OverlayDragItem);
  CreateOverlay(OverlayTextO);
  CreateOverlay(OverlayBag1);
  CreateOverlay(OverlayBag2);
  CreateOverlay(Overlay3DView);
  CreateOverlay(OverlayPartyView);
  CreateOverlay(OverlayScreenSelect);
  CreateOverlay(OverlayGeneralSS);
  CreateOverlay(OverlaySocialsSS);
  CreateOverlay(OverlayInventory);
  CreateOverlay(OverlayMerchant);
  CreateOverlay(OverlayIOView);
}

void CPlayerClient::DestroyOverlays() {
  DeleteOverlay(Overlay3DView);
  DeleteOverlay(OverlayPartyView);
  DeleteOverlay(OverlayScreenSelect);
  DeleteOverlay(OverlayGeneralSS);
  DeleteOverlay(OverlaySocialsSS);
  DeleteOverlay(OverlayInventory);
  DeleteOverlay(OverlayMerchant);
  DeleteOverlay(OverlayIOView);
  DeleteOverlay(OverlayHSlider);
  DeleteOverlay(OverlayBag1);
  DeleteOverlay(OverlayBag2);
  DeleteOverlay(OverlayButtons1);
  DeleteOverlay(OverlayDragItem);
  DeleteOverlay(OverlayTextO);
}

void LoadOverlayBitmaps() {
  // Every window gives its surface back before any opens a new one: after
  // the display was set up anew the old handles are free numbers that the
  // first new overlays take, and a window closing its old number then would
  // close another window's new surface.
  const std::initializer_list<COverlayWindow*> windows = {
      OverlayButtons1,  OverlayDragItem,  OverlayTextO,     OverlayHSlider,      OverlayBag1,
      OverlayBag2,      Overlay3DView,    OverlayPartyView, OverlayScreenSelect, OverlayGeneralSS,
      OverlaySocialsSS, OverlayInventory, OverlayMerchant,  OverlayIOView};
  for (COverlayWindow* window : windows) {
    if (window != nullptr) window->ReleaseSurface();
  }
  if (OverlayButtons1 != nullptr) OverlayButtons1->LoadBitmap(0, -1);
  if (OverlayDragItem != nullptr) OverlayDragItem->LoadBitmap(1, -1);
  if (OverlayTextO != nullptr) OverlayTextO->LoadBitmap(1, -1);
  if (OverlayHSlider != nullptr) OverlayHSlider->Load(1, -1);
  if (OverlayBag1 != nullptr) OverlayBag1->LoadBitmap(1, -1);
  if (OverlayBag2 != nullptr) OverlayBag2->LoadBitmap(1, -1);
  if (Overlay3DView != nullptr) Overlay3DView->LoadBitmap(0, -1);
  if (OverlayPartyView != nullptr) OverlayPartyView->LoadBitmap(0, -1);
  if (OverlayScreenSelect != nullptr) OverlayScreenSelect->LoadBitmap(0, -1);
  if (OverlayGeneralSS != nullptr) OverlayGeneralSS->LoadBitmap(0, -1);
  if (OverlaySocialsSS != nullptr) OverlaySocialsSS->LoadBitmap(0, -1);
  if (OverlayInventory != nullptr) OverlayInventory->Load(0, -1);
  if (OverlayMerchant != nullptr) OverlayMerchant->LoadBitmap(0, -1);
  if (OverlayIOView != nullptr) OverlayIOView->LoadBitmap(0, -1);
}

void RedrawScreenOverlays() {
  if (Overlay3DView != nullptr) Overlay3DView->Draw();
  if (OverlayPartyView != nullptr) OverlayPartyView->Draw();
  if (OverlayScreenSelect != nullptr) OverlayScreenSelect->Draw();
  if (OverlayGeneralSS != nullptr) OverlayGeneralSS->Draw();
  if (OverlaySocialsSS != nullptr) OverlaySocialsSS->Draw();
  // Drawn, not only brought up to date: after a change of view the back
  // buffer is new and the sheet must be on it again.
  if (OverlayInventory != nullptr) OverlayInventory->DrawSheet(1);
  if (OverlayMerchant != nullptr) OverlayMerchant->Refresh();
  if (OverlayIOView != nullptr) OverlayIOView->Draw();
}

int32_t ToggleFirstPerson() {
  FirstPerson = FirstPerson == 0 ? 1 : 0;
  return FirstPerson;
}

void OnAppActivate() {
  if (WorldView != nullptr) WorldView->PaletteOn();
}

void OnAppDeactivate() {
  if (WorldView != nullptr) WorldView->PaletteOff();
}

void OnMainWindowMoved() {
  if (WorldView != nullptr) WorldView->OnWindowMoved();
}

void RestoreWindowPos() {
  int32_t width = 0, height = 0;
  platform::OuterSizeForClient(platform::GetWindowStyle(MainWindow), kFrameWidth, kFrameHeight,
                               &width, &height);
  platform::MoveWindow(MainWindow, 200, 100, width, height);
  platform::ShowWindow(MainWindow, true);
}

void CPlayerClient::OnKeyDown(uint32_t key) {
  if (key == 16) {
    ShiftDown = 1;
  } else if (key == 8 && chat_active == 1) {
    size_t n = strnlen(chat_line, sizeof chat_line);
    if (n > 0) chat_line[n - 1] = 0;
    RedrawChatLine();
  }
}

void CPlayerClient::OnChar(uint8_t character, uint8_t key, bool repeated) {
  // Key repeat adds nothing; nor does a key the game acts on.
  if (chat_active != 1 || repeated || !TypingKey(key)) return;
  typed_keys.set(key);
  size_t n = strnlen(chat_line, sizeof chat_line - 1);
  // With the line full the next key says it and adds nothing.
  if (n >= kMaxChatLine) {
    Say();
    return;
  }
  chat_line[n] = static_cast<char>(character);
  chat_line[n + 1] = 0;
  RedrawChatLine();
}

void CPlayerClient::OnKeyUp(uint32_t key) {
  if (chat_active != 1) return;
  auto low = static_cast<uint8_t>(key & 0xFF);
  // A key that typed a character was taken when it went down.
  if (typed_keys.test(low)) {
    typed_keys.reset(low);
    return;
  }
  size_t n = strnlen(chat_line, sizeof chat_line - 1);
  if (n >= kMaxChatLine) {
    Say();
    return;
  }
  if (low == 13) {
    ParseCommand(LocalPlayer, chat_line);
    RedrawChatLine();
    return;
  }
  if (low == 16) {
    ShiftDown = 0;
    RedrawChatLine();
  }
}

intptr_t MainWndProc(platform::WindowHandle window, uint32_t message, uintptr_t wparam,
                     intptr_t lparam) {
  if (PlayerClient == nullptr) return platform::DefaultWindowProc(window, message, wparam, lparam);
  auto x = static_cast<int16_t>(lparam & 0xFFFF);
  auto y = static_cast<int16_t>((lparam >> 16) & 0xFFFF);
  switch (message) {
    case platform::kMsgPaint: return 0;
    case platform::kMsgMove:
    case platform::kMsgSize: OnMainWindowMoved(); return 1;
    case platform::kMsgActivateApp:
      if (wparam != 0) {
        OnAppActivate();
      } else {
        OnAppDeactivate();
      }
      return 0;
    case platform::kMsgClose:
      // In the game a close saves and ends as Esc does, so nothing is lost.
      if (PlayerClient->chat_active == 1) {
        PlayerClient->CarryOutPendingAction(kActionQuit);
      } else {
        platform::PostQuitMessage(0);
      }
      return 0;
    case platform::kMsgMouseMove: OnMouseMove(x, y); return 0;
    case platform::kMsgLButtonDown: OnLeftButtonDown(x, y); return 0;
    case platform::kMsgLButtonUp: PlayerClient->OnLeftButtonUp(x, y); return 0;
    case platform::kMsgLButtonDoubleClick: PlayerClient->OnDoubleClick(x, y); return 0;
    case platform::kMsgRButtonUp: PlayerClient->OnRightClick(x, y); return 0;
    case platform::kMsgKeyDown: PlayerClient->OnKeyDown(static_cast<uint32_t>(wparam)); return 0;
    case platform::kMsgKeyUp: PlayerClient->OnKeyUp(static_cast<uint32_t>(wparam)); return 0;
    case platform::kMsgChar:
      PlayerClient->OnChar(static_cast<uint8_t>(wparam), static_cast<uint8_t>(lparam & 0xFF),
                           (lparam & (intptr_t{1} << 30)) != 0);
      return 0;
    default: return platform::DefaultWindowProc(window, message, wparam, lparam);
  }
}

platform::WindowDesc MainWindowDesc() {
  platform::WindowDesc desc;
  desc.title = kTitle;
  desc.x = 500;
  desc.y = 100;
  desc.style = platform::kStylePopup | platform::kStyleCaption | platform::kStyleSystemMenu |
               platform::kStyleSizingFrame;
  // The frame is shown pixel for pixel: the client area is the frame's size
  // and the window's frame comes around it.
  platform::OuterSizeForClient(desc.style, kFrameWidth, kFrameHeight, &desc.width, &desc.height);
  desc.topMost = true;
  desc.doubleClicks = true;
  desc.proc = MainWndProc;
  return desc;
}

int WinMain() {
  MainWindow = platform::CreateMainWindow(MainWindowDesc());
  if (MainWindow == 0) {
    ReportFailure("The game window could not be created.");
    return 0;
  }
  bool ended_well = false;
  PlayerClient = new (std::nothrow) CPlayerClient(MainWindow);
  if (PlayerClient == nullptr) {
    ReportFailure("Out of memory for the game.");
  } else if (PlayerClient->failed != 0) {
    PlayerClient->Fail(WorldView == nullptr || WorldView->status != 0
                           ? "The 3D engine could not be started."
                           : "Out of memory for the game.");
  } else {
    PlayerClient->Run(MainWindow);
    ended_well = PlayerClient->failed == 0;
  }
  delete PlayerClient;
  PlayerClient = nullptr;
  platform::DestroyWindow(MainWindow);
  MainWindow = 0;
  return ended_well ? 1 : 0;
}

}  // namespace client
