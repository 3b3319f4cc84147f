#include "client/app.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/game_letters.h"
#include "platform/clock.h"
#include "platform/diagnostics.h"
#include "platform/keys.h"
#include "platform/termination.h"
#include "tests/client/app_fixture.h"
#include "tests/support/fake_server.h"
#include "tests/support/refusing_port.h"
#include "tools/jammed_listener.h"

namespace client {
namespace {

using testing_support::ClientFrame;
using testing_support::FakePeer;
using testing_support::FakeServer;
using testing_support::ServerFrame;

constexpr uint16_t kSrv = kServerTypeBit;

platform::DialogScript LoginAs(const std::string& name, const std::string& password = "pw") {
  return {{{kLoginEditId, name}, {kPasswordEditId, password}}, platform::kDialogOk};
}

std::vector<std::string> Names() {
  std::vector<std::string> out;
  for (CPlayer* p = PlayerList; p != nullptr; p = p->next) out.emplace_back(p->name);
  return out;
}

// Called with each message after the main window's procedure has handled
// it, in windows made by WatchMessages.
std::function<void(uint32_t type)> message_watch;

intptr_t WatchedWndProc(platform::WindowHandle window, uint32_t type, uintptr_t wparam,
                        intptr_t lparam) {
  const intptr_t result = MainWndProc(window, type, wparam, lparam);
  if (message_watch) message_watch(type);
  return result;
}

platform::RawEvent CloseEvent() {
  platform::RawEvent close;
  close.kind = platform::RawEventKind::kCloseRequested;
  return close;
}

// The application made as the program entry makes it, with a window.
class AppTest : public GameWindowFixture {
 protected:
  void SetUp() override {
    GameWindowFixture::SetUp();
    link->redirect_port = server.redirect_port();
  }
  void TearDown() override {
    message_watch = nullptr;
    GameWindowFixture::TearDown();
  }

  CPlayerClient* MakeApp() {
    PlayerClient = new CPlayerClient(MainWindow);
    PlayerClient->login_port = server.login_port();
    return PlayerClient;
  }

  // The main window made anew with a procedure that hands each message,
  // once handled, to `watch`.
  void WatchMessages(std::function<void(uint32_t type)> watch) {
    message_watch = std::move(watch);
    platform::DestroyWindow(MainWindow);
    platform::WindowDesc desc = MainWindowDesc();
    desc.proc = WatchedWndProc;
    MainWindow = platform::CreateMainWindow(desc);
    ASSERT_NE(MainWindow, 0u);
  }

  FakeServer server;
};

TEST_F(AppTest, SoloStartMakesTheLocalPlayerAndThreeCharactersThenQuits) {
  platform::ScriptDialogs({LoginAs("solo")});
  CPlayerClient* app = MakeApp();
  std::vector<std::string> names_in_loop;
  std::string title_in_loop;
  int32_t chat_surface = -1;
  CWorldView::frame_hook = [&](CWorldView& view) {
    EXPECT_EQ(view.IsWorldLoaded(), 1);
    names_in_loop = Names();
    title_in_loop = platform::GetWindowTitle(MainWindow);
    if (OverlayIOView != nullptr) chat_surface = OverlayIOView->surface;
    platform::PostQuitMessage(0);
  };
  app->Run(MainWindow);

  EXPECT_EQ(app->failed, 0);
  EXPECT_EQ(SoloMode, 1);
  EXPECT_TRUE(platform::TakeRecordedMessageBoxes().empty());  // "solo" shows no box
  EXPECT_EQ(names_in_loop, (std::vector<std::string>{"Marek", "Arlo", "Tobin", "solo"}));
  EXPECT_EQ(title_in_loop, "Veltmoor");
  EXPECT_TRUE(platform::IsWindowVisible(MainWindow));
  EXPECT_STREQ(ChatWindow->lines[0], "Welcome to Veltmoor!");
  // The chat window draws on the chat panel's surface.
  EXPECT_GT(chat_surface, 0);
  EXPECT_EQ(ChatWindow->overlay, chat_surface);
  EXPECT_EQ(app->chat_active, 0);
  // The end of the run unloaded the world and destroyed the overlays.
  EXPECT_EQ(PlayerList, nullptr);
  EXPECT_EQ(LocalPlayer, nullptr);
  EXPECT_EQ(OverlayIOView, nullptr);
  EXPECT_EQ(WorldView->IsWorldLoaded(), 0);
}

TEST_F(AppTest, SoloCharactersStandWhereTheyBelong) {
  platform::ScriptDialogs({LoginAs("solo")});
  CPlayerClient* app = MakeApp();
  CWorldView::frame_hook = [&](CWorldView&) {
    CPlayer* tobin = FindPlayerByName("Tobin");
    CPlayer* marek = FindPlayerByName("Marek");
    ASSERT_NE(tobin, nullptr);
    ASSERT_NE(marek, nullptr);
    EXPECT_STREQ(tobin->actor_tag, "MERCHANT_ACTORDEF");
    EXPECT_EQ(tobin->char_class, kMerchantClass);
    EXPECT_EQ(tobin->y, 10);
    EXPECT_EQ(tobin->x, 0);
    // Placed at height 14; on a loaded machine the input thread's motion step
    // may already have let gravity pull the record down to the town's floor
    // (height 5) by the time a frame runs.
    EXPECT_LE(tobin->z, 14);
    EXPECT_GE(tobin->z, 5);
    EXPECT_STREQ(marek->actor_tag, "WARRIOR_ACTORDEF");
    EXPECT_EQ(marek->x, -10);
    EXPECT_EQ(LocalPlayer->z, 5);  // the local player keeps the defaults
    platform::PostQuitMessage(0);
  };
  app->Run(MainWindow);
}

TEST_F(AppTest, StartUpFailuresEndTheRun) {
  // Not an 8-bit display.
  platform::headless::SetDesktop(1280, 1024, 16);
  CPlayerClient* app = MakeApp();
  app->Run(MainWindow);
  EXPECT_EQ(app->failed, 1);
  auto boxes = platform::TakeRecordedMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "This Program requires a 256 color video mode");
  EXPECT_EQ(boxes[0].title, "Veltmoor");
  EXPECT_TRUE(platform::TakeRecordedDialogs().empty());
  delete PlayerClient;
  PlayerClient = nullptr;

  // Login dialog cancelled: silently, the window never shown; the player's
  // choice, no failure.
  platform::headless::SetDesktop(1280, 1024, 8);
  platform::ScriptDialogs({{{}, platform::kDialogCancel}});
  app = MakeApp();
  app->Run(MainWindow);
  EXPECT_EQ(app->failed, 0);
  EXPECT_FALSE(platform::IsWindowVisible(MainWindow));
  EXPECT_TRUE(platform::TakeRecordedMessageBoxes().empty());
  delete PlayerClient;
  PlayerClient = nullptr;

  // The world does not load.
  CWorldView::load_status = -49858;
  platform::ScriptDialogs({LoginAs("solo")});
  app = MakeApp();
  app->Run(MainWindow);
  EXPECT_EQ(app->failed, 1);
  EXPECT_EQ(OverlayIOView, nullptr);  // nothing after the load was made
}

TEST_F(AppTest, ProgramEntryEndsCleanlyOnEveryPath) {
  platform::DestroyWindow(MainWindow);  // the entry makes its own

  // Engine start fails: Run is never called.
  CWorldView::start_status = 1;
  EXPECT_EQ(WinMain(), 0);
  EXPECT_TRUE(platform::TakeRecordedDialogs().empty());
  EXPECT_EQ(PlayerClient, nullptr);
  EXPECT_EQ(platform::MainWindow(), 0u);

  // No window.
  CWorldView::start_status = 0;
  platform::headless::InjectFault(platform::headless::Op::kCreateWindow, -1);
  EXPECT_EQ(WinMain(), 0);
  platform::headless::ClearFaults();

  // A full solo run ended by closing the window.
  platform::ScriptDialogs({LoginAs("solo")});
  platform::WindowHandle seen = 0;
  CWorldView::frame_hook = [&](CWorldView&) {
    seen = MainWindow;
    EXPECT_EQ(platform::GetWindowTitle(MainWindow), "Veltmoor");
    EXPECT_TRUE(platform::IsWindowTopMost(MainWindow));
    platform::PostMessage(MainWindow, platform::kMsgClose, 0, 0);
  };
  EXPECT_EQ(WinMain(), 1);
  EXPECT_NE(seen, 0u);
  EXPECT_EQ(PlayerClient, nullptr);
  EXPECT_FALSE(platform::IsWindow(seen));
  EXPECT_EQ(MainWindow, 0u);
}

TEST_F(AppTest, FailedConnectionFallsBackToSoloWithAMessage) {
  platform::ScriptDialogs({LoginAs("Solo")});  // a capital: a real attempt
  CPlayerClient* app = MakeApp();
  testing_support::RefusingPort refusing;
  ASSERT_NE(refusing.Port(), 0);
  app->login_port = refusing.Port();
  CWorldView::frame_hook = [&](CWorldView&) {
    ASSERT_NE(LocalPlayer, nullptr);
    EXPECT_STREQ(LocalPlayer->name, "Solo");
    platform::PostQuitMessage(0);
  };
  app->Run(MainWindow);
  EXPECT_EQ(SoloMode, 1);
  auto boxes = platform::TakeRecordedMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Error:  Cannot connect to network");
  EXPECT_EQ(boxes[0].title, "Veltmoor Player Client");
  // In front of the shown, top-most game window, with the keyboard.
  EXPECT_EQ(boxes[0].owner, MainWindow);
  EXPECT_EQ(boxes[0].frontToBack, (std::vector<std::string>{"Veltmoor Player Client", "Veltmoor"}));
  // The login dialog came before the window was shown: alone on the screen.
  auto dialogs = platform::TakeRecordedDialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].owner, 0u);
  EXPECT_EQ(dialogs[0].frontToBack, (std::vector<std::string>{"Veltmoor Sever Login"}));
}

// A close or a termination request that comes as the wait on the server is
// given up, or while the "Cannot connect" box is up, ends the game there:
// the box ends at once, and no solo world is made first.
TEST_F(AppTest, AnEndRequestAsTheServerIsGivenUpEndsTheGameAtOnce) {
  platform::InstallTerminationHandlers();
  testing_support::JammedListener jammed;
  ASSERT_TRUE(jammed.Jam());
  int boxes_answered = 0;  // by the handler that stands in for a real box
  struct Case {
    const char* what;
    std::function<void()> request;  // before the run
    size_t boxes;
  };
  const Case cases[] = {
      // Waiting in the queue when the connect gives up: no box either.
      {"a close as the connect is given up",
       [] { platform::PostMessage(MainWindow, platform::kMsgClose, 0, 0); }, 0},
      {"the window closed while the box is up",
       [] { platform::headless::PushInputDuringBox(CloseEvent()); }, 1},
      // As on the desktop: the request ends the box, and waits to be taken.
      {"a termination request while the box is up",
       [&] {
         platform::SetMessageBoxHandler([&](const platform::MessageBoxRecord&) {
           ++boxes_answered;
           std::raise(SIGTERM);
           return platform::MessageBoxAnswer::Ok;
         });
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_answered = 0;
    // Hidden, with an empty queue, as a game starts.
    platform::DestroyWindow(MainWindow);
    MainWindow = platform::CreateMainWindow(MainWindowDesc());
    ASSERT_NE(MainWindow, 0u);
    platform::ScriptDialogs({LoginAs("knight")});
    CPlayerClient* app = MakeApp();
    app->login_port = jammed.Port();
    link->connect_wait_ms = 0;  // the connect gives up at its first look
    CWorldView::frame_hook = [](CWorldView&) { platform::PostQuitMessage(0); };
    c.request();
    platform::DiagnosticsCapture capture;
    app->Run(MainWindow);
    platform::SetMessageBoxHandler(nullptr);
    EXPECT_EQ(app->failed, 0);
    auto boxes = platform::TakeRecordedMessageBoxes();
    EXPECT_EQ(boxes.size() + boxes_answered, c.boxes);
    for (const auto& box : boxes) EXPECT_EQ(box.text, "Error:  Cannot connect to network");
    // Nothing of the solo world was made.
    EXPECT_EQ(ChatWindow, nullptr);
    EXPECT_EQ(PlayerList, nullptr);
    EXPECT_EQ(WorldView->frames_rendered, 0);
    EXPECT_EQ(capture.Text().find("creating solo player"), std::string::npos) << capture.Text();
    EXPECT_FALSE(platform::TerminationRequested());
    delete PlayerClient;
    PlayerClient = nullptr;
    link = std::make_unique<CNetConnection>();
    NetLink = link.get();
  }
}

// Started in a folder without the game's files (or without a window, or an
// engine), the program says what failed and where it looked, on standard
// error and in a box in front of its window, and ends with a failure status;
// the trace lines stay as they are.
TEST_F(AppTest, FailuresSayWhyAndEndWithAFailureStatus) {
  platform::DestroyWindow(MainWindow);  // the entry makes its own
  const std::filesystem::path empty =
      std::filesystem::temp_directory_path() / ("vxe_empty_" + std::to_string(::getpid()));
  std::filesystem::create_directories(empty);
  std::filesystem::current_path(empty);
  const std::string folder = std::filesystem::current_path().string();
  const std::filesystem::path partial = std::filesystem::current_path() / "partial";
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::string said;  // on standard error after "Veltmoor: "
    bool box;
    const char* trace;
  };
  const Case cases[] = {
      {"no files", [] { platform::ScriptDialogs({LoginAs("solo")}); },
       "Cannot open \"veltmoor.vxe\" in the folder " + folder +
           ". Start the game in the folder that holds its files.",
       true, "I Can't Open the World (WAD) File "},
      {"no engine", [] { CWorldView::start_status = 1; }, "The 3D engine could not be started.",
       true, ""},
      {"no window",
       [] { platform::headless::InjectFault(platform::headless::Op::kCreateWindow, -1); },
       "The game window could not be created.", false, ""},
      {"an overlay bitmap missing",
       [&] {
         std::filesystem::copy(VXE_ASSET_DIR, partial);
         std::filesystem::remove(partial / "Bag.bmp");
         std::filesystem::current_path(partial);
         platform::ScriptDialogs({LoginAs("solo")});
       },
       "Cannot read the overlay bitmap \"Bag.bmp\" in the folder " + partial.string() +
           ". Start the game in the folder that holds its files.",
       true, "vxeDefineBMInfo failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CWorldView::start_status = 0;
    platform::headless::ClearFaults();
    c.arrange();
    platform::DiagnosticsCapture capture;
    EXPECT_EQ(ExitStatus(WinMain()), 1);
    EXPECT_NE(capture.Text().find("Veltmoor: " + c.said + "\n"), std::string::npos)
        << capture.Text();
    EXPECT_NE(capture.Text().find(c.trace), std::string::npos);
    auto boxes = platform::TakeRecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), c.box ? 1u : 0u);
    if (c.box) {
      EXPECT_EQ(boxes[0].text, c.said);
      EXPECT_EQ(boxes[0].title, "Veltmoor");
    }
  }
  CWorldView::start_status = 0;
  platform::headless::ClearFaults();
  std::filesystem::current_path(VXE_ASSET_DIR);
  std::filesystem::remove_all(empty);

  // A run that ends normally ends with success.
  platform::ScriptDialogs({LoginAs("solo")});
  CWorldView::frame_hook = [](CWorldView&) { platform::PostQuitMessage(0); };
  EXPECT_EQ(ExitStatus(WinMain()), 0);
}

// An online run against the fake server: the peer thread logs the client in,
// sends its player record and then the given frames, and collects what the
// client sends until it closes.
class OnlineAppTest : public AppTest {
 protected:
  // `at_login` (by default the own record alone) follows the login letter;
  // `in_game` follows the client's letter that it is in the world.
  void Serve(std::vector<uint8_t> in_game, std::vector<uint8_t> at_login = {}) {
    if (at_login.empty()) {
      at_login = ServerFrame(kApplicationBoxId, kSrv | MSG_PLAYER_ENTER, PlayerBody("knight"));
    }
    serve = std::thread([this, in_game, at_login] {
      if (!LogIn(at_login)) return;
      if (!in_game.empty()) peer->Send(in_game);
    });
  }
  // The server's side up to the client's in-world letter.
  bool LogIn(const std::vector<uint8_t>& at_login) {
    return LogIn([&] { peer->Send(at_login); });
  }
  // As above, with the letters after the login sent by `bootstrap`.
  bool LogIn(const std::function<void()>& bootstrap) {
    peer = server.AcceptLogin();
    if (peer == nullptr) return false;
    peer->Send(ServerFrame(kApplicationBoxId, kSrv | MSG_CONNECT));
    ClientFrame login;
    if (!peer->ReadFrame(&login)) return false;
    frames.push_back(login);
    bootstrap();
    for (ClientFrame f; peer->ReadFrame(&f, 30000);) {
      frames.push_back(f);
      if (f.letter == MSG_IN_WORLD) return true;
    }
    return false;
  }
  void Finish() {
    if (serve.joinable()) serve.join();
    link.reset();  // sends the logout letter
    NetLink = nullptr;
    if (peer != nullptr) peer->WaitForClose(&frames);
  }
  // For the next run in the same test: no application, peer or letters, a
  // new link.
  void StartAgain() {
    frames.clear();
    delete PlayerClient;
    PlayerClient = nullptr;
    peer.reset();
    link = std::make_unique<CNetConnection>();
    NetLink = link.get();
  }
  std::vector<uint16_t> Letters() const {
    std::vector<uint16_t> out;
    for (const ClientFrame& f : frames) out.push_back(f.letter);
    return out;
  }

  std::thread serve;
  std::unique_ptr<FakePeer> peer;
  std::vector<ClientFrame> frames;
};

TEST_F(OnlineAppTest, LogsInWaitsForItsRecordAndEntersTheWorld) {
  platform::ScriptDialogs({LoginAs("knight")});
  CPlayerClient* app = MakeApp();
  Serve({});
  int frames_seen = 0;
  CWorldView::frame_hook = [&](CWorldView&) {
    if (++frames_seen == 1) {
      EXPECT_STREQ(LocalPlayer->name, "knight");
      PendingAction = kActionSendUpdate;
    } else {
      platform::PostQuitMessage(0);
    }
  };
  app->Run(MainWindow);
  Finish();
  EXPECT_EQ(SoloMode, 0);
  EXPECT_EQ(app->failed, 0);
  // Login, in the world, the movement update, and the logout at the end.
  EXPECT_EQ(Letters(),
            (std::vector<uint16_t>{MSG_LOGIN, MSG_IN_WORLD, MSG_PLAYER_UPDATE, MSG_LOGOUT}));
}

// A fatal letter in the game ends the run with its box: a refused login is a
// failure (said on standard error, the failure status), the server's logout an
// ordinary end.
TEST_F(OnlineAppTest, AFatalLetterInTheLoopEndsTheRun) {
  struct Case {
    uint16_t letter;
    const char* box;
    const char* title;
    int32_t failed;
    const char* said;  // on standard error, or null for nothing
  };
  const Case cases[] = {
      {MSG_LOGOUT, "Logout", "Window", 0, nullptr},
      {MSG_INVALID_PASSWORD, "Invalid Password", "Error", 1,
       "Veltmoor: The server refused the login: Invalid Password.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    StartAgain();
    platform::ScriptDialogs({LoginAs("knight")});
    if (!platform::IsWindow(MainWindow)) MainWindow = platform::CreateMainWindow(MainWindowDesc());
    CPlayerClient* app = MakeApp();
    Serve(ServerFrame(kApplicationBoxId, kSrv | c.letter));
    CWorldView::frame_hook = [](CWorldView&) {};  // the letter must end it
    platform::DiagnosticsCapture capture;
    app->Run(MainWindow);
    Finish();
    EXPECT_EQ(app->failed, c.failed) << capture.Text();
    auto boxes = platform::TakeRecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.box);
    EXPECT_EQ(boxes[0].frontToBack.front(), c.title);
    if (c.said != nullptr) {
      EXPECT_NE(capture.Text().find(c.said), std::string::npos) << capture.Text();
    } else {
      EXPECT_EQ(capture.Text().find("Veltmoor: "), std::string::npos) << capture.Text();
    }
    EXPECT_EQ(PlayerList, nullptr);  // unloaded
  }
}

// Every close in the game saves the character once, as Esc does, before the
// link logs out: the close message, a close the desktop reports twice (as
// the window's close and as the application's quit) and a termination
// request.
TEST_F(OnlineAppTest, EveryCloseInTheGameSavesOnceBeforeTheLogout) {
  platform::InstallTerminationHandlers();
  struct Case {
    const char* what;
    void (*close)();
  };
  const Case cases[] = {
      {"close message", [] { platform::PostMessage(MainWindow, platform::kMsgClose, 0, 0); }},
      {"one close reported twice",
       [] {
         platform::RawEvent close;
         close.kind = platform::RawEventKind::kCloseRequested;
         platform::headless::PushInput(close);
         platform::headless::PushInput(close);
       }},
      {"SIGTERM", [] { std::raise(SIGTERM); }},
      {"SIGINT", [] { std::raise(SIGINT); }},
      {"SIGHUP (the terminal closed)", [] { std::raise(SIGHUP); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::ScriptDialogs({LoginAs("knight")});
    CPlayerClient* app = MakeApp();
    Serve({});
    int frames_seen = 0;
    CWorldView::frame_hook = [&](CWorldView&) {
      if (frames_seen++ == 0) c.close();
    };
    app->Run(MainWindow);
    Finish();
    EXPECT_EQ(app->failed, 0);
    EXPECT_EQ(Letters(),
              (std::vector<uint16_t>{MSG_LOGIN, MSG_IN_WORLD, MSG_SAVE_CHARACTER, MSG_LOGOUT}));
    StartAgain();
  }
}

// Two end requests in the world, of every kind and in both orders: at once
// (both before the game looks), or the second just after the game carried
// the first out (saved and posted its quit) and before it ended. Either way
// the game saves once and logs out once: once it has begun to end, a
// request adds nothing.
TEST_F(OnlineAppTest, TwoEndRequestsSaveOnceAndLogOutOnce) {
  platform::InstallTerminationHandlers();
  enum End { kEsc, kClose, kSigterm, kSighup };
  const char* const names[] = {"Esc", "close", "SIGTERM", "SIGHUP"};
  const auto request = [](End end) {
    switch (end) {
      case kEsc: PendingAction = kActionQuit; break;  // what the input thread leaves for Esc
      case kClose: platform::headless::PushInput(CloseEvent()); break;
      case kSigterm: std::raise(SIGTERM); break;
      case kSighup: std::raise(SIGHUP); break;
    }
  };
  for (End first : {kEsc, kClose, kSigterm, kSighup}) {
    for (End second : {kEsc, kClose, kSigterm, kSighup}) {
      for (bool at_once : {true, false}) {
        SCOPED_TRACE(std::string(names[first]) + " then " + names[second] +
                     (at_once ? " at once" : " once the first was carried out"));
        platform::ScriptDialogs({LoginAs("knight")});
        bool second_sent = false;
        const auto send_second = [&] {
          if (second_sent) return;
          second_sent = true;
          request(second);
        };
        // A close (the window's, or a signal's) is carried out when the
        // window's procedure has handled it.
        WatchMessages([&](uint32_t type) {
          if (type == platform::kMsgClose && !at_once) send_second();
        });
        CPlayerClient* app = MakeApp();
        Serve({});
        int frames_seen = 0;
        CWorldView::frame_hook = [&](CWorldView&) {
          ++frames_seen;
          if (frames_seen == 1) {
            request(first);
            if (at_once) send_second();
          } else if (frames_seen == 2 && first == kEsc && !at_once) {
            send_second();  // Esc was carried out in this pass, before its frame
          }
        };
        app->Run(MainWindow);
        Finish();
        EXPECT_TRUE(second_sent);
        EXPECT_EQ(app->failed, 0);
        EXPECT_EQ(Letters(),
                  (std::vector<uint16_t>{MSG_LOGIN, MSG_IN_WORLD, MSG_SAVE_CHARACTER, MSG_LOGOUT}));
        EXPECT_FALSE(platform::TerminationRequested());
        StartAgain();
      }
    }
  }
}

TEST_F(OnlineAppTest, ClosingTheWindowWhileWaitingReturnsBeforeLoading) {
  platform::ScriptDialogs({LoginAs("knight")});
  CPlayerClient* app = MakeApp();
  // The server never sends the own record.
  serve = std::thread([this] {
    peer = server.AcceptLogin();
    if (peer != nullptr) peer->Send(ServerFrame(kApplicationBoxId, kSrv | MSG_CONNECT));
  });
  platform::PostMessage(MainWindow, platform::kMsgClose, 0, 0);
  app->Run(MainWindow);
  Finish();
  EXPECT_EQ(WorldView->IsWorldLoaded(), 0);
  EXPECT_EQ(WorldView->frames_rendered, 0);
  EXPECT_EQ(app->failed, 0);
}

// The own record followed by 250 other players and 249 updates in one
// write: more than the application's box holds, so the link must hold the
// rest back rather than purge the box with the own record in it.
TEST_F(OnlineAppTest, ABurstAtLoginLosesNoLetter) {
  platform::ScriptDialogs({LoginAs("knight")});
  CPlayerClient* app = MakeApp();
  std::vector<std::vector<uint8_t>> burst = {
      ServerFrame(kApplicationBoxId, kSrv | MSG_PLAYER_ENTER, PlayerBody("knight"))};
  for (int i = 0; i < 250; ++i) {
    burst.push_back(ServerFrame(kApplicationBoxId, kSrv | MSG_PLAYER_ENTER,
                                PlayerBody(("p" + std::to_string(i)).c_str())));
  }
  for (int i = 1; i < 250; ++i) {
    burst.push_back(
        ServerFrame(kApplicationBoxId, kSrv | MSG_PLAYER_UPDATE, PlayerBody("p0", i, 0)));
  }
  burst.push_back(
      ServerFrame(kApplicationBoxId, kSrv | MSG_SAY, testing_support::TextBytes("done")));
  Serve({}, testing_support::JoinFrames(burst));
  std::vector<std::string> names;
  float p0_x = 0;
  const uint32_t start = platform::TickCountMs();
  CWorldView::frame_hook = [&](CWorldView&) {
    // What came after the own record arrives in the game.
    const bool done = ChatWindow != nullptr && std::strcmp(ChatWindow->lines[0], "done") == 0;
    if (!done && platform::TickCountMs() - start < 60000) return;  // bail-out only
    names = Names();
    if (CPlayer* p0 = FindPlayerByName("p0")) p0_x = p0->x;
    platform::PostQuitMessage(0);
  };
  app->Run(MainWindow);
  Finish();
  EXPECT_EQ(SoloMode, 0);
  ASSERT_EQ(names.size(), 251u);
  EXPECT_EQ(names.front(), "p249");  // each record goes to the head of the list
  EXPECT_EQ(names.back(), "knight");
  EXPECT_EQ(p0_x, 249);  // the last update came last
}

// 500 letters in one write while in the world: all arrive, in order.
TEST_F(OnlineAppTest, ABurstInGameLosesNoLetter) {
  platform::ScriptDialogs({LoginAs("knight")});
  CPlayerClient* app = MakeApp();
  std::vector<std::vector<uint8_t>> burst;
  for (int id = 1; id <= 500; ++id) {
    auto* ground = new CGroundItem;
    ground->id = id;
    auto body = WriteGroundItemBody(*ground);
    delete ground;
    burst.push_back(ServerFrame(kApplicationBoxId, kSrv | MSG_GROUND_ITEM,
                                std::vector<uint8_t>(body.begin(), body.end())));
  }
  burst.push_back(
      ServerFrame(kApplicationBoxId, kSrv | MSG_SAY, testing_support::TextBytes("done")));
  Serve(testing_support::JoinFrames(burst));
  std::vector<int32_t> ids;
  const uint32_t start = platform::TickCountMs();
  CWorldView::frame_hook = [&](CWorldView&) {
    const bool done = ChatWindow != nullptr && std::strcmp(ChatWindow->lines[0], "done") == 0;
    if (!done && platform::TickCountMs() - start < 60000) return;  // bail-out only
    for (CGroundItem* g = GroundItemList; g != nullptr; g = g->next) ids.push_back(g->id);
    platform::PostQuitMessage(0);
  };
  app->Run(MainWindow);
  Finish();
  ASSERT_EQ(ids.size(), 500u);
  for (int i = 0; i < 500; ++i) EXPECT_EQ(ids[i], 500 - i) << i;
}

// A server that sends without pause: frames keep coming, and an arrow key
// held meanwhile produces its movement letter while the stream still runs.
TEST_F(OnlineAppTest, AStreamLeavesTheGameResponsive) {
  platform::ScriptDialogs({LoginAs("knight")});
  CPlayerClient* app = MakeApp();
  constexpr size_t kBlocks = 5000;  // far more than the socket buffers hold
  std::vector<std::vector<uint8_t>> block(
      60, ServerFrame(kApplicationBoxId, kSrv | 1037, std::vector<uint8_t>(200, 0)));
  std::atomic<bool> streaming{false}, update_while_streaming{false}, finished{false};
  serve = std::thread([&] {
    if (!LogIn(ServerFrame(kApplicationBoxId, kSrv | MSG_PLAYER_ENTER, PlayerBody("knight")))) {
      finished = true;
      return;
    }
    testing_support::FakeStream stream(*peer, testing_support::JoinFrames(block), kBlocks);
    streaming = true;
    for (ClientFrame f; peer->ReadFrame(&f, 30000);) {
      if (f.letter == MSG_PLAYER_UPDATE) {
        update_while_streaming = stream.blocks() < kBlocks;
        break;
      }
    }
    stream.Stop();
    finished = true;
  });
  int frames_while_streaming = 0;
  const uint32_t start = platform::TickCountMs();
  CWorldView::frame_hook = [&](CWorldView&) {
    if (streaming && !finished && ++frames_while_streaming == 3) {
      platform::SetKeyDown(platform::kVkUp, true);
    }
    if (finished || platform::TickCountMs() - start > 60000) {
      platform::SetKeyDown(platform::kVkUp, false);
      platform::PostQuitMessage(0);
    }
  };
  app->Run(MainWindow);
  Finish();
  EXPECT_GE(frames_while_streaming, 3);
  EXPECT_TRUE(update_while_streaming);
}

// A server that accepts the login, sends the character, an item and a
// cursor item, and then says nothing: the wait for the own record ends at
// the login wait's limit, with its message, and the client logs out and
// plays solo, clean as after a solo login.
TEST_F(OnlineAppTest, SilenceAfterLoginEndsTheWaitWithItsMessage) {
  platform::ScriptDialogs({LoginAs("knight")});
  CPlayerClient* app = MakeApp();
  app->login_wait_ms = 1000;  // the go-ahead comes at once; the own record never
  serve = std::thread([this] {
    peer = server.AcceptLogin();
    if (peer == nullptr) return;
    peer->Send(ServerFrame(kApplicationBoxId, kSrv | MSG_CONNECT));
    ClientFrame login;
    if (peer->ReadFrame(&login)) frames.push_back(login);
    auto* character = new CCharacterRecord;
    std::strcpy(character->first_name, "Ada");
    character->coins[0] = 7;
    auto body = WriteCharacterBody(*character);
    delete character;
    peer->Send(testing_support::JoinFrames(
        {ServerFrame(kApplicationBoxId, kSrv | MSG_CHARACTER,
                     std::vector<uint8_t>(body.begin(), body.end())),
         ServerFrame(kApplicationBoxId, kSrv | MSG_ITEM_EQ, ItemBody(5, 11, "Sword")),
         ServerFrame(kApplicationBoxId, kSrv | MSG_CONTAINER_EQ, ContainerBody(21, 12)),
         ServerFrame(kApplicationBoxId, kSrv | 1037)}));
  });
  std::string first_name = "?";
  int items = -1;
  int32_t coins = -1, cursor_item = -1;
  CWorldView::frame_hook = [&](CWorldView& view) {
    first_name = CharRecord->first_name;
    items = 0;
    for (CItem* item : CharRecord->items) items += item != nullptr;
    coins = CharRecord->coins[0];
    cursor_item = view.cursor_item;
    platform::PostQuitMessage(0);
  };
  app->Run(MainWindow);
  Finish();
  auto boxes = platform::TakeRecordedMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Error:  Cannot connect to network");
  EXPECT_EQ(SoloMode, 1);
  EXPECT_EQ(app->failed, 0);
  EXPECT_EQ(Letters(), (std::vector<uint16_t>{MSG_LOGIN, MSG_LOGOUT}));
  EXPECT_EQ(first_name, "");
  EXPECT_EQ(items, 0);
  EXPECT_EQ(coins, 0);
  EXPECT_EQ(cursor_item, 0);
}

// A bootstrap that takes longer than the wait's limit in all, a letter
// every 100 ms with the own record last, is waited out: the limit counts
// silence, not the whole wait.
TEST_F(OnlineAppTest, ASlowBootstrapIsWaitedOut) {
  platform::ScriptDialogs({LoginAs("knight")});
  CPlayerClient* app = MakeApp();
  app->login_wait_ms = 500;
  serve = std::thread([this] {
    LogIn([this] {
      for (int i = 0; i < 12; ++i) {
        peer->Send(ServerFrame(kApplicationBoxId, kSrv | MSG_PLAYER_ENTER,
                               PlayerBody(("p" + std::to_string(i)).c_str())));
        platform::SleepMs(100);
      }
      peer->Send(ServerFrame(kApplicationBoxId, kSrv | MSG_PLAYER_ENTER, PlayerBody("knight")));
    });
  });
  size_t players = 0;
  CWorldView::frame_hook = [&](CWorldView&) {
    players = Names().size();
    platform::PostQuitMessage(0);
  };
  app->Run(MainWindow);
  Finish();
  EXPECT_TRUE(platform::TakeRecordedMessageBoxes().empty());
  EXPECT_EQ(SoloMode, 0);
  EXPECT_EQ(players, 13u);
  EXPECT_EQ(Letters(), (std::vector<uint16_t>{MSG_LOGIN, MSG_IN_WORLD, MSG_LOGOUT}));
}

// CPU time of the calling thread in milliseconds.
double ThreadCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Notes when each box comes up, in place of the headless recorder, which is
// back once this goes.
class BoxClock {
 public:
  BoxClock() {
    platform::SetMessageBoxHandler([this](const platform::MessageBoxRecord& box) {
      texts.push_back(box.text);
      at.push_back(platform::TickCountMs());
      return platform::MessageBoxAnswer::Ok;
    });
  }
  ~BoxClock() { platform::SetMessageBoxHandler(nullptr); }
  BoxClock(const BoxClock&) = delete;
  BoxClock& operator=(const BoxClock&) = delete;

  std::vector<std::string> texts;
  std::vector<uint32_t> at;
};

std::vector<uint8_t> MoveTo(const char* host) {
  return testing_support::JoinFrames(
      {ServerFrame(kNetLinkBoxId, kSrv | MSG_DISCONNECT),
       ServerFrame(kNetLinkBoxId, kSrv | MSG_CONNECT, testing_support::TextBytes(host))});
}

// The link goes for good while the client waits on the server, for the
// login's go-ahead or, once logged in, for its own record: the wait ends
// then, as its bound would end it (the box, then solo with nothing the
// server sent kept), and long before that bound. A move to another host is
// no loss while it is under way: the client reaches the new host before that
// one goes.
TEST_F(OnlineAppTest, ALostLinkEndsTheWaitOnTheServerAtOnce) {
  testing_support::RefusingPort refusing;
  ASSERT_NE(refusing.Port(), 0);
  testing_support::JammedListener jammed;
  ASSERT_TRUE(jammed.Jam());
  std::atomic<uint32_t> lost_at{0};  // no later than the client can see the loss
  const auto other = [] {
    return ServerFrame(kApplicationBoxId, kSrv | MSG_PLAYER_ENTER, PlayerBody("other"));
  };
  // The loss comes with the move, when the client acts on it.
  const auto move_to = [&](const char* host) {
    lost_at = platform::TickCountMs();
    peer->Send(MoveTo(host));
  };
  struct Case {
    const char* what;
    std::function<void()> lose;  // the server's side, on its thread
    uint16_t redirect_port;
    uint32_t connect_wait_ms;
    std::string said;  // the link's trace of the loss
  };
  const uint16_t new_host = server.redirect_port();
  const Case cases[] = {
      {"the server closes during the player list",
       [&] {
         peer->Send(other());
         lost_at = platform::TickCountMs();
         peer->Close();
       },
       new_host, kServerWaitMs, "Header Camein = 0\n"},
      {"the server closes within a message",
       [&] {
         std::vector<uint8_t> half = other();
         half.resize(half.size() / 2);
         peer->Send(half);
         lost_at = platform::TickCountMs();
         peer->Close();
       },
       new_host, kServerWaitMs, "Data Camein = 0\n"},
      {"the server resets the link",
       [&] {
         peer->Send(testing_support::JoinFrames(
             {other(), ServerFrame(kNetLinkBoxId, kSrv | MSG_CONNECTION_ID, {1, 2, 3, 4})}));
         // The client's answer, left unread, makes the close a reset.
         peer->socket().WaitReadable(testing_support::kPeerTimeoutMs);
         lost_at = platform::TickCountMs();
         peer->Close();
       },
       new_host, kServerWaitMs,
       "Socket: error reading Header->" + std::to_string(ECONNRESET) + "\n"},
      {"a move to a host text that is no address", [&] { move_to("256.256.256.256"); }, new_host,
       kServerWaitMs, "bad host address \"256.256.256.256\""},
      {"a move whose connect is refused", [&] { move_to("127.0.0.1"); }, refusing.Port(),
       kServerWaitMs, "Socket connection error: " + std::to_string(ECONNREFUSED) + "\n"},
      {"a move whose connect is given up", [&] { move_to("127.0.0.1"); }, jammed.Port(), 300,
       "Socket connection error: " + std::to_string(ETIMEDOUT) + "\n"},
      // The move's orders still wait to be carried out when the first link
      // ends: that is no loss.
      {"a move, the server closing, then the new host closing during the player list",
       [&] {
         peer->Send(MoveTo("127.0.0.1"));
         peer->Close();
         std::unique_ptr<FakePeer> moved = server.AcceptRedirect();
         if (moved == nullptr) {
           ADD_FAILURE() << "the client never reached the new host";
           return;
         }
         moved->Send(other());
         lost_at = platform::TickCountMs();
         moved->Close();
       },
       new_host, kServerWaitMs, "Header Camein = 0\n"},
  };
  for (const bool logged_in : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (logged_in ? ", logged in" : ", before the go-ahead"));
      platform::ScriptDialogs({LoginAs("knight")});
      CPlayerClient* app = MakeApp();
      link->redirect_port = c.redirect_port;
      link->connect_wait_ms = c.connect_wait_ms;
      CWorldView::load_status = 1;  // the run ends with the solo start, records as they are
      lost_at = 0;
      serve = std::thread([&] {
        peer = server.AcceptLogin();
        if (peer == nullptr) return;
        if (logged_in) {
          peer->Send(ServerFrame(kApplicationBoxId, kSrv | MSG_CONNECT));
          ClientFrame login;
          if (!peer->ReadFrame(&login)) return;
        }
        c.lose();
      });
      {
        BoxClock boxes;
        platform::DiagnosticsCapture capture;
        app->Run(MainWindow);
        Finish();
        EXPECT_NE(lost_at.load(), 0u);
        EXPECT_FALSE(boxes.texts.empty());
        if (!boxes.texts.empty() && lost_at != 0) {
          EXPECT_EQ(boxes.texts[0], "Error:  Cannot connect to network");
          EXPECT_LT(boxes.at[0] - lost_at, kServerWaitMs / 3);
        }
        EXPECT_NE(capture.Text().find(c.said), std::string::npos) << capture.Text();
      }
      EXPECT_EQ(SoloMode, 1);
      EXPECT_EQ(Names(), std::vector<std::string>{"knight"});  // the solo player alone
      EXPECT_STREQ(CharRecord->first_name, "");
      ClearClientRecords();
      StartAgain();
    }
  }
}

// A server that is connected but silent, or a move to another host whose
// connect is still under way, is no lost link: the wait for the own record
// keeps its whole bound from the server's last message, and rests the
// processor meanwhile rather than spin.
TEST_F(OnlineAppTest, AWaitOnASilentServerKeepsItsBoundAndRestsTheProcessor) {
  testing_support::JammedListener jammed;
  ASSERT_TRUE(jammed.Jam());
  for (const bool moving : {false, true}) {
    SCOPED_TRACE(moving ? "a move whose connect is under way" : "connected and silent");
    platform::ScriptDialogs({LoginAs("knight")});
    CPlayerClient* app = MakeApp();
    app->login_wait_ms = 1500;
    link->redirect_port = jammed.Port();
    link->connect_wait_ms = 60000;
    CWorldView::load_status = 1;  // the run ends where the wait does
    // Taken before each message: no later than the client has the last.
    std::atomic<uint32_t> last_sent{0};
    serve = std::thread([&] {
      LogIn([&] {
        last_sent = platform::TickCountMs();
        peer->Send(ServerFrame(kApplicationBoxId, kSrv | MSG_PLAYER_ENTER, PlayerBody("other")));
        if (!moving) return;
        last_sent = platform::TickCountMs();
        peer->Send(MoveTo("127.0.0.1"));
      });
    });
    platform::DiagnosticsCapture capture;
    const double cpu_before = ThreadCpuMs();
    const uint32_t start = platform::TickCountMs();
    app->Run(MainWindow);
    const double cpu = ThreadCpuMs() - cpu_before;
    const uint32_t now = platform::TickCountMs();
    EXPECT_EQ(link->connected + link->connecting, 0);  // given up, a connect too
    Finish();
    ASSERT_NE(last_sent.load(), 0u);
    EXPECT_GE(now - last_sent, 1500u);
    EXPECT_LT(cpu, 0.25 * (now - start)) << cpu << " ms of CPU in " << now - start << " ms";
    EXPECT_NE(capture.Text().find("No player record from the server\n"), std::string::npos)
        << capture.Text();
    EXPECT_EQ(SoloMode, 1);
    ClearClientRecords();
    platform::TakeRecordedMessageBoxes();
    StartAgain();
  }
}

// Keys tapped while the client waits for its record (Esc, an arrow, F1)
// were meant for a game that did not exist yet: when the world appears
// nothing is saved, no step is sent, the view keeps its size and the game
// runs until it is told to quit.
TEST_F(OnlineAppTest, KeysTappedWhileWaitingDoNothingInTheWorld) {
  platform::ScriptDialogs({LoginAs("knight")});
  CPlayerClient* app = MakeApp();
  serve = std::thread([this] {
    LogIn([this] {
      for (int key : {platform::kVkEscape, platform::kVkUp, platform::kVkF1}) {
        platform::SetKeyDown(key, true);
        platform::SetKeyDown(key, false);
      }
      peer->Send(ServerFrame(kApplicationBoxId, kSrv | MSG_PLAYER_ENTER, PlayerBody("knight")));
    });
  });
  uint32_t first_frame = 0;
  bool quit_by_test = false;
  CWorldView::frame_hook = [&](CWorldView&) {
    // Long enough for many polls of the input thread.
    if (first_frame == 0) first_frame = platform::TickCountMs();
    if (platform::TickCountMs() - first_frame < 500) return;
    quit_by_test = true;
    platform::PostQuitMessage(0);
  };
  app->Run(MainWindow);
  Finish();
  EXPECT_TRUE(quit_by_test);
  EXPECT_EQ(ViewSizeMode, 1);
  EXPECT_EQ(Letters(), (std::vector<uint16_t>{MSG_LOGIN, MSG_IN_WORLD, MSG_LOGOUT}));
}

// The server goes away in the game: the player is told once, in the chat
// window, and plays on solo; the run neither hangs nor ends.
TEST_F(OnlineAppTest, AServerThatGoesAwayInTheGameIsMentionedOnce) {
  platform::ScriptDialogs({LoginAs("knight")});
  CPlayerClient* app = MakeApp();
  Serve({});
  int frames_after = 0;
  int mentions = -1;
  const uint32_t start = platform::TickCountMs();
  CWorldView::frame_hook = [&](CWorldView&) {
    if (serve.joinable()) {
      serve.join();  // the server has seen the client enter the world
      if (peer != nullptr) peer->Close();
    }
    const bool late = platform::TickCountMs() - start > 20000;  // bail-out only
    if (!late && (SoloMode == 0 || ++frames_after < 20)) return;
    mentions = 0;
    for (const char* line : ChatWindow->lines) {
      mentions += std::strcmp(line, "Error:  Cannot connect to network") == 0;
    }
    platform::PostQuitMessage(0);
  };
  app->Run(MainWindow);
  Finish();
  EXPECT_EQ(app->failed, 0);
  EXPECT_EQ(SoloMode, 1);
  EXPECT_EQ(mentions, 1);
}

// A login whose connect never completes (the server's port drops the
// request): meanwhile the window keeps answering (a repaint, a move), a
// close or a termination request ends the run at once, and without one the
// connect gives up at its bound as a refused one does: the box, then solo.
TEST_F(AppTest, ALoginConnectThatNeverCompletes) {
  platform::InstallTerminationHandlers();
  testing_support::JammedListener jammed;
  ASSERT_TRUE(jammed.Jam());
  struct Case {
    const char* what;
    std::function<void()> end;  // null: none, the bound ends the connect
  };
  const Case cases[] = {
      {"the window's close", [] { platform::headless::PushInput(CloseEvent()); }},
      {"SIGTERM", [] { std::raise(SIGTERM); }},
      {"SIGHUP", [] { std::raise(SIGHUP); }},
      {"the bound", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint32_t> answered;  // messages handled while the connect was under way
    uint32_t ended_at = 0;
    WatchMessages([&](uint32_t type) {
      if (NetLink == nullptr || !NetLink->connecting) return;
      answered.push_back(type);
      if (type == platform::kMsgPaint) {
        platform::RawEvent moved;
        moved.kind = platform::RawEventKind::kMoved;
        moved.x = 321;
        moved.y = 123;
        platform::headless::PushInput(moved);
      } else if (type == platform::kMsgMove && c.end && ended_at == 0) {
        ended_at = platform::TickCountMs();
        c.end();
      }
    });
    platform::ScriptDialogs({LoginAs("knight")});
    CPlayerClient* app = MakeApp();
    app->login_port = jammed.Port();
    link->connect_wait_ms = c.end ? 60000 : 300;
    CWorldView::frame_hook = [](CWorldView&) { platform::PostQuitMessage(0); };
    platform::DiagnosticsCapture capture;
    const uint32_t start = platform::TickCountMs();
    app->Run(MainWindow);
    const uint32_t now = platform::TickCountMs();
    EXPECT_EQ(app->failed, 0);
    EXPECT_NE(std::find(answered.begin(), answered.end(), platform::kMsgPaint), answered.end());
    EXPECT_NE(std::find(answered.begin(), answered.end(), platform::kMsgMove), answered.end());
    auto boxes = platform::TakeRecordedMessageBoxes();
    if (c.end) {
      ASSERT_NE(ended_at, 0u);
      EXPECT_LT(now - ended_at, 1000u);
      EXPECT_EQ(WorldView->frames_rendered, 0);
      EXPECT_TRUE(boxes.empty());
    } else {
      EXPECT_GE(now - start, 300u);
      EXPECT_NE(capture.Text().find("Socket connection error: " + std::to_string(ETIMEDOUT)),
                std::string::npos)
          << capture.Text();
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, "Error:  Cannot connect to network");
      EXPECT_EQ(SoloMode, 1);
      EXPECT_GT(WorldView->frames_rendered, 0);
    }
    EXPECT_FALSE(platform::TerminationRequested());
    delete PlayerClient;
    PlayerClient = nullptr;
    link = std::make_unique<CNetConnection>();
    NetLink = link.get();
  }
}

// In the game the server moves the link to a host whose connect never
// completes: frames go on meanwhile, a close ends the run at once, and
// without one the connect gives up at its bound and the game goes on solo,
// saying once that the link is lost.
TEST_F(OnlineAppTest, ARedirectWhoseConnectNeverCompletes) {
  testing_support::JammedListener jammed;
  ASSERT_TRUE(jammed.Jam());
  for (const bool close : {true, false}) {
    SCOPED_TRACE(close ? "closed while connecting" : "the bound");
    platform::ScriptDialogs({LoginAs("knight")});
    CPlayerClient* app = MakeApp();
    link->redirect_port = jammed.Port();
    link->connect_wait_ms = close ? 60000 : 300;
    Serve(testing_support::JoinFrames(
        {ServerFrame(kNetLinkBoxId, kSrv | MSG_DISCONNECT),
         ServerFrame(kNetLinkBoxId, kSrv | MSG_CONNECT, testing_support::TextBytes("127.0.0.1"))}));
    int frames_while_connecting = 0;
    int mentions = -1;
    uint32_t closed_at = 0;
    const uint32_t start = platform::TickCountMs();
    CWorldView::frame_hook = [&](CWorldView&) {
      if (NetLink->connecting) {
        if (++frames_while_connecting == 20 && close) {
          closed_at = platform::TickCountMs();
          platform::headless::PushInput(CloseEvent());
        }
        return;
      }
      const bool late = platform::TickCountMs() - start > 20000;  // bail-out only
      if (!late && (close || SoloMode == 0)) return;
      mentions = 0;
      for (const char* line : ChatWindow->lines)
        mentions += std::strcmp(line, "Error:  Cannot connect to network") == 0;
      platform::PostQuitMessage(0);
    };
    app->Run(MainWindow);
    const uint32_t now = platform::TickCountMs();
    Finish();
    EXPECT_EQ(app->failed, 0);
    EXPECT_GE(frames_while_connecting, close ? 20 : 1);
    // The first host was told of the move's logout; nothing else reached it.
    EXPECT_EQ(Letters(), (std::vector<uint16_t>{MSG_LOGIN, MSG_IN_WORLD, MSG_LOGOUT}));
    if (close) {
      ASSERT_NE(closed_at, 0u);
      EXPECT_LT(now - closed_at, 1000u);
      EXPECT_EQ(SoloMode, 0);
    } else {
      EXPECT_EQ(SoloMode, 1);
      EXPECT_EQ(mentions, 1);
    }
    StartAgain();
  }
}

// A close request or a signal ends the run while waiting for the login's
// go-ahead too (the window was ignored there), logging out on the way.
TEST_F(OnlineAppTest, CloseRequestsAndSignalsEndTheRunAtAnyTime) {
  platform::InstallTerminationHandlers();
  for (const bool by_signal : {false, true}) {
    SCOPED_TRACE(by_signal ? "signal" : "close");
    platform::ScriptDialogs({LoginAs("knight")});
    CPlayerClient* app = MakeApp();
    serve = std::thread([this, by_signal] {
      peer = server.AcceptLogin();  // never a go-ahead
      if (by_signal) std::raise(SIGTERM);
    });
    if (!by_signal) platform::PostMessage(MainWindow, platform::kMsgClose, 0, 0);
    app->Run(MainWindow);
    EXPECT_EQ(WorldView->frames_rendered, 0);
    EXPECT_TRUE(platform::TakeRecordedMessageBoxes().empty());  // no solo fallback
    Finish();
    EXPECT_EQ(Letters(), (std::vector<uint16_t>{MSG_LOGOUT}));
    StartAgain();
  }
}

// A termination request while the login dialog is up ends the run there:
// the dialog is cancelled, nothing connects and the program ends with
// status 0.
TEST_F(AppTest, ATerminationRequestAtTheLoginDialogEndsTheRun) {
  platform::InstallTerminationHandlers();
  platform::DestroyWindow(MainWindow);  // the entry makes its own
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    platform::ScriptDialogs({LoginAs("knight")});
    std::raise(signal);
    platform::DiagnosticsCapture capture;
    EXPECT_EQ(ExitStatus(WinMain()), 0);
    auto dialogs = platform::TakeRecordedDialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].command, platform::kDialogCancel);
    EXPECT_EQ(capture.Text().find("Socket"), std::string::npos) << capture.Text();
    EXPECT_EQ(link->connected + link->connecting, 0);
    EXPECT_TRUE(platform::TakeRecordedMessageBoxes().empty());
    platform::TakeTerminationRequest();
  }
}

TEST_F(AppTest, APassThatHandlesAMessageDrawsNoFrame) {
  platform::ScriptDialogs({LoginAs("solo")});
  CPlayerClient* app = MakeApp();
  for (int i = 0; i < 5; ++i)
    platform::PostMessage(MainWindow, platform::kMsgMouseMove, 0, platform::PackPoint(i, i));
  platform::PostQuitMessage(0);
  CWorldView::frame_hook = [](CWorldView&) { ADD_FAILURE() << "frame drawn"; };
  app->Run(MainWindow);
  EXPECT_EQ(WorldView->frames_rendered, 0);
}

// ---- Typing into the chat line ----

// Keys as the desktop sends them: each press with the character it typed in
// the desktop's layout (if any), each release; then the window's messages
// are handled as the main loop does.
struct KeyEvent {
  bool down;
  int32_t key;
  char typed = 0;
  bool repeat = false;
};

class ChatLineTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    NetLink = nullptr;
    link.reset();  // the letters stay in link_box
    app = MakeApp();
    app->CreateOverlays();
    ChatWindow = new CChatWindow(1);
    app->chat_active = 1;
    ShiftDown = 0;
    link_box.id = kNetLinkBoxId;
  }
  void Send(const std::vector<KeyEvent>& events) {
    for (const KeyEvent& k : events) {
      platform::RawEvent e;
      e.kind = k.down ? platform::RawEventKind::kKeyDown : platform::RawEventKind::kKeyUp;
      e.key = k.key;
      e.repeat = k.repeat;
      platform::headless::PushInput(e);
      if (k.down && k.typed != 0) {
        platform::RawEvent text;
        text.kind = platform::RawEventKind::kText;
        text.character = static_cast<uint8_t>(k.typed);
        platform::headless::PushInput(text);
      }
    }
    for (platform::Message m; platform::PeekMessage(&m);) {
      if (m.type != platform::kMsgQuit) platform::DispatchMessage(m);
    }
  }
  // Letters, digits and spaces, each pressed and released in turn.
  void Type(const std::string& text) {
    std::vector<KeyEvent> events;
    for (char c : text) {
      const int32_t key = std::toupper(static_cast<unsigned char>(c));
      events.push_back({true, key, c});
      events.push_back({false, key});
    }
    Send(events);
  }
  CPlayerClient* app = nullptr;
  CMailBox link_box;
};

TEST_F(ChatLineTest, CharactersComeFromPressesInTheDesktopsLayout) {
  constexpr int32_t kShift = 16, kBack = 8;
  struct Case {
    const char* what;
    std::vector<KeyEvent> events;
    const char* line;
  };
  const Case cases[] = {
      {"released in the other order",
       {{true, 'T', 't'}, {true, 'H', 'h'}, {false, 'H'}, {false, 'T'}},
       "th"},
      {"Shift released before the letter",
       {{true, kShift}, {true, 'A', 'A'}, {false, kShift}, {false, 'A'}},
       "A"},
      {"a German layout's key at the Y position", {{true, 'Y', 'z'}, {false, 'Y'}}, "z"},
      {"a shifted digit of that layout", {{true, '2', '"'}, {false, '2'}}, "\""},
      {"key repeat",
       {{true, 'T', 't'}, {true, 'T', 't', true}, {true, 'T', 't', true}, {false, 'T'}},
       "t"},
      {"Backspace repeats",
       {{true, 'A', 'a'},
        {false, 'A'},
        {true, 'B', 'b'},
        {false, 'B'},
        {true, kBack},
        {true, kBack, 0, true},
        {false, kBack},
        {true, 'C', 'c'},
        {false, 'C'}},
       "c"},
      {"a key that types nothing", {{true, 0x70}, {false, 0x70}}, ""},
      {"AltGr and a letter", {{true, 'Q', '@'}, {false, 'Q'}}, "@"},
      {"the key beside the left Shift", {{true, 0xE2, '<'}, {false, 0xE2}}, "<"},
      // Keys the game acts on type nothing, whatever the desktop made of them.
      {"keypad + (jump)", {{true, 0x6B, '+'}, {false, 0x6B}}, ""},
      {"a keypad digit", {{true, 0x61, '1'}, {false, 0x61}}, ""},
      {"a keypad + between letters",
       {{true, 'A', 'a'},
        {false, 'A'},
        {true, 0x6B, '+'},
        {false, 0x6B},
        {true, 'B', 'b'},
        {false, 'B'}},
       "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app->chat_line[0] = 0;
    Send(c.events);
    EXPECT_STREQ(app->chat_line, c.line);
  }
  EXPECT_EQ(WorldView->last_overlay_text, "ab_");  // the input line as drawn
  // Shift keeps its own state as before.
  Send({{true, kShift}});
  EXPECT_EQ(ShiftDown, 1);
  Send({{false, kShift}});
  EXPECT_EQ(ShiftDown, 0);
}

TEST_F(ChatLineTest, BackspaceEnterAndTheInactiveLine) {
  Type("ab");
  Send({{true, 8}, {false, 8}});
  EXPECT_STREQ(app->chat_line, "a");
  Send({{true, 8}, {false, 8}});
  Send({{true, 8}, {false, 8}});  // on an empty line: still empty
  EXPECT_STREQ(app->chat_line, "");
  Type("hi");
  Send({{true, 13}, {false, 13}});  // the command parser takes and empties the line
  EXPECT_STREQ(app->chat_line, "");

  app->chat_active = 0;
  Type("xy");
  Send({{true, 8}, {false, 8}});
  EXPECT_STREQ(app->chat_line, "");
}

TEST_F(ChatLineTest, TheEightiethKeySaysTheLine) {
  Type(std::string(78, 'a'));
  Type("b");  // the 79th character; its own release says nothing yet
  EXPECT_EQ(std::strlen(app->chat_line), 79u);
  Send({{true, 13}, {false, 13}});  // any key, Enter included, now says the line
  EXPECT_STREQ(app->chat_line, "");
  std::string said = "You say '" + std::string(78, 'a') + "b'";
  EXPECT_EQ(std::string(ChatWindow->lines[0]), said.substr(0, 79));
  auto letters = TakeLetters(link_box);
  ASSERT_EQ(letters.size(), 1u);
  EXPECT_EQ(letters[0].type, MSG_SAY);
  EXPECT_EQ(letters[0].data.size(), 80u);  // the text and its terminator

  // A character key says a full line when it goes down and adds nothing.
  Type(std::string(79, 'c'));
  Send({{true, 'D', 'd'}});
  EXPECT_STREQ(app->chat_line, "");
  Send({{false, 'D'}});
  EXPECT_STREQ(app->chat_line, "");
  EXPECT_EQ(TakeLetters(link_box).size(), 1u);
}

// ---- Pending key actions ----

TEST_F(ChatLineTest, PendingActionsChangeTheView) {
  // View size runs 1..5 and back to 1; the chat window follows its panel.
  int32_t first_surface = OverlayIOView->surface;
  for (int expected : {2, 3, 4, 5, 1}) {
    app->CarryOutPendingAction(kActionViewSize);
    EXPECT_EQ(ViewSizeMode, expected);
  }
  EXPECT_NE(OverlayIOView->surface, first_surface);
  EXPECT_EQ(ChatWindow->overlay, OverlayIOView->surface);
  EXPECT_STREQ(ChatWindow->lines[0], " ");

  app->CarryOutPendingAction(kActionStats);
  EXPECT_EQ(ShowStats, 1);
  app->CarryOutPendingAction(kActionStats);
  EXPECT_EQ(ShowStats, 0);
  app->CarryOutPendingAction(kActionFirstPerson);
  EXPECT_EQ(FirstPerson, 0);

  // Full screen and back: windowed again puts the window at (200, 100).
  platform::Rect rect;
  app->CarryOutPendingAction(kActionFullScreen);
  EXPECT_EQ(FullScreen, 1);
  ASSERT_TRUE(platform::GetWindowRect(MainWindow, &rect));
  EXPECT_EQ(rect.left, 500);
  app->CarryOutPendingAction(kActionFullScreen);
  EXPECT_EQ(FullScreen, 0);
  ASSERT_TRUE(platform::GetWindowRect(MainWindow, &rect));
  EXPECT_EQ(rect.left, 200);
  ASSERT_TRUE(platform::GetClientRect(MainWindow, &rect));
  EXPECT_EQ(rect.right, kFrameWidth);
  EXPECT_EQ(rect.bottom, kFrameHeight);
  EXPECT_EQ(ChatWindow->overlay, OverlayIOView->surface);
}

// A change of view size or screen mode loads the chat panel's bitmap afresh:
// the line being typed comes back on it with its caret.
TEST_F(ChatLineTest, TheInputLineIsDrawnAgainAfterAViewChange) {
  Type("hi");
  for (int32_t action :
       {kActionViewSize, kActionFullScreen, kActionFullScreen, kActionFullScreen, kActionQuit}) {
    WorldView->last_overlay_text.clear();
    app->CarryOutPendingAction(action);
    EXPECT_EQ(WorldView->last_overlay_text, "hi_") << action;
  }
}

TEST_F(ChatLineTest, EscInFullScreenSavesRestoresTheWindowAndQuits) {
  FullScreen = 1;
  platform::MoveWindow(MainWindow, 0, 0, 640, 480);
  SoloMode = 0;
  app->CarryOutPendingAction(kActionQuit);
  EXPECT_EQ(FullScreen, 0);
  platform::Rect rect;
  ASSERT_TRUE(platform::GetWindowRect(MainWindow, &rect));
  EXPECT_EQ(rect.left, 200);
  EXPECT_EQ(rect.top, 100);
  ASSERT_TRUE(platform::GetClientRect(MainWindow, &rect));
  EXPECT_EQ(rect.bottom, kFrameHeight);
  EXPECT_STRNE(ChatWindow->lines[0], " ");  // no blank line on this path
  auto letters = TakeLetters(link_box);
  ASSERT_EQ(letters.size(), 1u);
  EXPECT_EQ(letters[0].type, MSG_SAVE_CHARACTER);
  // The quit comes once the moves it caused are taken.
  platform::Message m;
  bool quit = false;
  for (int i = 0; i < 10 && !quit; ++i) {
    ASSERT_TRUE(platform::PeekMessage(&m));
    quit = m.type == platform::kMsgQuit;
  }
  EXPECT_TRUE(quit);
}

TEST_F(ChatLineTest, UpdatesAndJumpsGoOutOnlyOnline) {
  auto* me = new CPlayer;
  std::strcpy(me->name, "me");
  LocalPlayer = me;
  auto* target = new CPlayer;
  std::strcpy(target->name, "target");
  target->jump_strength = 2.5f;

  for (int32_t solo : {1, 0}) {
    SoloMode = solo;
    TargetPlayer = nullptr;
    app->CarryOutPendingAction(kActionTargetJump);  // no target: nothing
    TargetPlayer = target;
    target->velocity[2] = 0;
    app->CarryOutPendingAction(kActionTargetJump);
    EXPECT_EQ(target->velocity[2], 2.5f);
    app->CarryOutPendingAction(kActionSendUpdate);
    auto letters = TakeLetters(link_box);
    if (solo) {
      EXPECT_TRUE(letters.empty());
    } else {
      ASSERT_EQ(letters.size(), 2u);
      EXPECT_EQ(letters[0].type, MSG_PLAYER_UPDATE);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(letters[0].data.data()) + 10), "target");
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(letters[1].data.data()) + 10), "me");
      EXPECT_EQ(letters[1].data.size(), kPlayerBodySize);
    }
  }
  SoloMode = 0;
}

}  // namespace
}  // namespace client
