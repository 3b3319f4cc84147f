// The application: the program entry, the main window's procedure and the
// one application object, which creates the process-wide singletons, runs
// the start-up (colour depth, login dialog, login or solo start, waiting for
// the own player record, world entry, overlays, chat window), the main loop
// and the shut-down. Everything here runs on the main thread except the
// writer of PendingAction (the input thread's key callback).
#pragma once

#include <atomic>
#include <bitset>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "client/mailbox.h"
#include "client/net_connection.h"
#include "client/records.h"
#include "platform/window.h"

namespace client {

class CWorldView;
class CChatWindow;
class CSound;

class CPlayerClient : public CMailBox {
 public:
  explicit CPlayerClient(platform::WindowHandle window);
  ~CPlayerClient();

  // Start-up, main loop and shut-down; returns when the run ends.
  void Run(platform::WindowHandle window);

  // Game letters and login (game_letters.cpp, login.cpp).
  // 1: play solo; 0: logged in; kLoginQuit: the quit message came while
  // waiting for the server (the window was closed, or a signal asked).
  int32_t Login();
  // 1 when the application's box is empty; 0 when a fatal letter or an
  // allocation failure ends the run.
  int32_t HandleSessionLetters();
  // Non-zero: "%s saved." goes to the chat window.
  void SaveCharacter(int32_t with_message);
  // A failure that ends the run: says what failed (ReportFailure) and sets
  // `failed`, the program's failure status.
  void Fail(const std::string& what, bool show_box = true);

  void CreateOverlays();
  void DestroyOverlays();
  void AddAllActors();

  // Members whose bodies live with their own modules (chat, commands,
  // mouse, actors).
  void PrintToChat(const char* text);
  void RedrawChatLine();
  void ParseCommand(CPlayer* player, char* line);
  void Say();
  void MakeTargetJump();
  void EmptyHook();
  void OnLeftButtonUp(int16_t x, int16_t y);
  void OnDoubleClick(int16_t x, int16_t y);
  void OnRightClick(int16_t x, int16_t y);

  // Screens and panels (screens.cpp).
  void ShowScreen(int16_t screen);
  void SelectPage(int16_t page);

  // Talking and the general actions (emotes.cpp).
  void SendEmoteText();
  void Tell(const char* name, const char* text);
  void Emote(int16_t social);
  void ListPlayers();
  void ListContainerContents();
  void ListEquipment();
  void ActionFollow();
  void ActionGroup();
  void ActionGive();
  void ActionSit();
  void ActionHelp();

  // The main loop's step for a key action left by the input thread.
  void CarryOutPendingAction(int32_t action);

  // Window procedure parts. Characters are typed when their key goes down,
  // as the desktop's layout makes them (OnChar); a key-up says a full line,
  // runs the line at Enter and ends Shift.
  void OnKeyDown(uint32_t key);
  void OnKeyUp(uint32_t key);
  void OnChar(uint8_t character, uint8_t key, bool repeated);

  int32_t failed = 0;
  char chat_line[128] = {};  // typing stops at kMaxChatLine characters
  int32_t chat_active = 0;
  platform::WindowHandle main_window = 0;

  // Where Login connects; tests give their own port.
  const char* server_address = kServerAddress;
  uint16_t login_port = kLoginPort;
  // Each wait on the server (for the login's go-ahead, then for the own
  // player record) gives up after this time without a message from it.
  uint32_t login_wait_ms = kServerWaitMs;

 private:
  enum class WaitEnd { kDone, kQuit, kFailed, kTimedOut, kLinkLost };
  // Pumps the link, handling window messages meanwhile, until `check`
  // answers 1 (done) or -1 (failed), the quit message comes, login_wait_ms
  // pass without a message from the server, or the link is lost.
  WaitEnd WaitForServer(const std::function<int()>& check);
  // Gives the online session up before it began: logs out, and forgets the
  // records, the character and the items the server sent so far.
  void GoOffline();
  // The server is gone for good (the link broke, was closed, or its connect
  // failed or was given up) and no redirect is waiting to connect it again.
  bool LinkLost() const;
  // Handles the window messages waiting; true when they end the game (a
  // close, or a termination request, came meanwhile).
  bool EndRequested();
  // Tells the player once, closes the link and plays on solo.
  void GoSoloInGame();
  int32_t HandleSessionLetter(uint16_t type, const uint8_t* data, size_t size);
  int32_t HandleSessionEndLetter(uint16_t type);
  int32_t HandleChatLetter(const uint8_t* data, size_t size);
  int32_t HandlePlayerLetter(uint16_t type, const uint8_t* data, size_t size);
  int32_t HandleItemLetter(uint16_t type, const uint8_t* data, size_t size);
  int32_t HandleGroundLetter(uint16_t type, const uint8_t* data, size_t size);
  int32_t HandleMerchantLetter(uint16_t type, const uint8_t* data, size_t size);
  int32_t ItemAllocationFailed();
  void RetireItem(CItem* item);
  // Stores `item` in the slot; the item it replaces is retired.
  void PutItem(CItem** slot, CItem* item);
  // After a change of view size or screen mode: the display set up anew,
  // the overlays reloaded, the chat window on its panel's new surface (with
  // a blank line when asked) and everything redrawn.
  void ReloadOverlaysForNewView(bool blank_line = true);
  // A fatal letter (a refused login, the server's logout) ends the run.
  void EndRunByLetter();
  // The end of a run: the world unloaded, the overlays destroyed.
  void UnloadAndDestroy();

  // Keys whose press typed a character into the line, until released.
  std::bitset<256> typed_keys;
  // Items replaced by letters that a window still showed; freed once none
  // does, or with the application object.
  std::vector<CItem*> retired_items;
};

constexpr int kMaxChatLine = 79;

constexpr int32_t kLoginQuit = -1;

// Pending key actions the input thread leaves for the main loop.
enum PendingActionCode : int32_t {
  kActionNone = 0,
  kActionQuit = 1,
  kActionFirstPerson = 3,
  kActionViewSize = 5,
  kActionStats = 6,
  kActionFullScreen = 7,
  kActionSendUpdate = 8,
  kActionTargetJump = 9,
};

// Process-wide state.
extern CPlayerClient* PlayerClient;
extern platform::WindowHandle MainWindow;
extern CPlayer* LocalPlayer;
extern CPlayer* TargetPlayer;    // the player the 3D view's click selected
extern CPlayer* MerchantPlayer;  // the merchant of the trade under way
extern int32_t SoloMode;
extern std::atomic<int32_t> PendingAction;
extern int32_t ShiftDown;
extern CCharacterRecord* CharRecord;
extern CSound* SoundFX;
extern CWorldView* WorldView;
extern CChatWindow* ChatWindow;

// View configuration words (the input thread reads some of them).
extern std::atomic<int32_t> ViewSizeMode;
extern std::atomic<int32_t> FullScreen;
extern std::atomic<int32_t> FirstPerson;
extern std::atomic<int32_t> ShowStats;
extern std::atomic<int32_t> TitleCoords;

// Motion settings, read on the input thread, written on the main thread.
extern std::atomic<int32_t> RunMode;
extern std::atomic<float> Gravity;
extern std::atomic<float> IdleDamping;
extern std::atomic<float> MovingDamping;

// Guards the player list and the players' records between the input
// thread's motion steps and the main thread, which inserts, replaces and
// deletes records. Held only around the list or record change itself, never
// across a call into the world view or the engine.
extern std::mutex PlayerRecordsMutex;

// The frame the display shows and the main window's client area: every
// overlay and mouse position is in its pixels.
constexpr int32_t kFrameWidth = 640;
constexpr int32_t kFrameHeight = 480;

// The main window as the program entry creates it: a 640 x 480 client area
// at (500, 100), hidden.
platform::WindowDesc MainWindowDesc();
// The program entry: returns 1 for a run that ended normally, 0 when the
// window or the application could not be made or a failure ended the run.
int WinMain();
intptr_t MainWndProc(platform::WindowHandle window, uint32_t message, uintptr_t wparam,
                     intptr_t lparam);

int32_t ToggleFirstPerson();
void OnAppActivate();
void OnAppDeactivate();
void OnMainWindowMoved();
// Places the main window at (200, 100) with a 640 x 480 client area (kept
// inside the usable area of the display) and shows it.
void RestoreWindowPos();
void LoadOverlayBitmaps();
void RedrawScreenOverlays();

}  // namespace client
