/*
 * Tests the login dialog, the chat dialog and the network login. The dialog tests script each
 * modal dialog's fields and pressed button, then check the returned code and what the global
 * LoginDialog holds. LoginTest builds a FakeServer, installs a fresh CNetConnection as the global
 * NetLink aimed at the server's redirect port, and creates a CPlayerClient aimed at its login
 * port. LoginWithServer runs the blocking Login on the test thread while a peer thread plays the
 * server. NextFrame then pumps the link so the peer can read what the client sent.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/game_letters.h"
#include "platform/diagnostics.h"
#include "tests/client/app_fixture.h"
#include "tests/support/fake_server.h"
#include "tests/support/refusing_port.h"

namespace client {
namespace {

using testing_support::ClientFrame;
using testing_support::FakePeer;
using testing_support::FakeServer;
using testing_support::ServerFrame;
using testing_support::TextBytes;

// Server letters carry this type bit; every ServerFrame below ORs it into its letter type.
constexpr uint16_t kSrv = kServerTypeBit;

// Checks every byte, not only the first, so a cleared password must be wiped across the whole
// buffer rather than just cut short; with n zero it returns true.
bool AllZero(const char* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

// ---- The login dialog ----

class LoginDialogTest : public AppFixture {};

TEST_F(LoginDialogTest, OkTakesBothTextsAndFocusStartsOnTheLogin) {
  // The script fills both edit fields and presses OK; the recorded dialog then tells which
  // template was shown, its title and where the focus started.
  platform::ScriptDialogs(
      {{{{kLoginEditId, "knight"}, {kPasswordEditId, "s3cret"}}, platform::kDialogOk}});
  EXPECT_EQ(ShowLoginDialog(), 1);
  EXPECT_STREQ(LoginDialog.login, "knight");
  EXPECT_STREQ(LoginDialog.password, "s3cret");
  auto dialogs = platform::TakeRecordedDialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].resource_id, kLoginDialogId);
  EXPECT_EQ(dialogs[0].title, "Veltmoor Sever Login");
  EXPECT_EQ(dialogs[0].focus_at_start, kLoginEditId);
  // Clearing must zero the whole password buffer, which AllZero checks byte by byte.
  LoginDialog.ClearPassword();
  EXPECT_TRUE(AllZero(LoginDialog.password, sizeof LoginDialog.password));
}

// Empty texts are still accepted with 1, a 200-character login comes back cut to its first 127
// characters, and Cancel returns 0 and leaves both fields as they were.
TEST_F(LoginDialogTest, EdgeCasesOfTheTwoFields) {
  struct Case {
    std::string login, password;
    int command;
    intptr_t result;
    std::string want_login, want_password;
  };
  const std::string long_name(200, 'n');
  const std::vector<Case> cases = {
      {"", "", platform::kDialogOk, 1, "", ""},
      {long_name, "pw", platform::kDialogOk, 1, long_name.substr(0, 127), "pw"},
      // Cancel (also Esc and closing) keeps what the fields held.
      {"other", "x", platform::kDialogCancel, 0, "before", "old"},
  };
  for (const Case& c : cases) {
    // The fields are prefilled so the Cancel case can show they were left untouched.
    std::strcpy(LoginDialog.login, "before");
    std::strcpy(LoginDialog.password, "old");
    platform::ScriptDialogs(
        {{{{kLoginEditId, c.login}, {kPasswordEditId, c.password}}, c.command}});
    EXPECT_EQ(ShowLoginDialog(), c.result);
    EXPECT_EQ(std::string(LoginDialog.login), c.want_login);
    EXPECT_EQ(std::string(LoginDialog.password), c.want_password);
  }
}

// A stack client is installed as PlayerClient, and a box with the net link's id catches the
// MSG_SAY letter, whose data is the five typed bytes with no terminator.
TEST_F(LoginDialogTest, ChatDialogSendsWithoutTerminatorAndAddsNoLineWithoutWindow) {
  CPlayerClient app(0);
  PlayerClient = &app;
  CMailBox link_box;
  link_box.id = kNetLinkBoxId;
  platform::ScriptDialogs({{{{kChatEditId, "hello"}}, kChatSendId}});
  platform::RunModalDialog(kChatDialogTemplate, ChatDialogProc);
  auto letters = TakeLetters(link_box);
  ASSERT_EQ(letters.size(), 1u);
  EXPECT_EQ(letters[0].type, MSG_SAY);
  EXPECT_EQ(letters[0].data, (std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}));

  // ChatDialog.window is still null here, so the line is dropped without touching any list.
  ChatDialogAddLine("nobody sees this");  // no window held: nothing happens

  // Exit ends the dialog; the window it held is forgotten.
  platform::Dialog dialog(kChatDialogTemplate);
  ChatDialog.window = &dialog;
  ChatDialogAddLine("a row");
  EXPECT_EQ(*dialog.ListRows(kChatListId), std::vector<std::string>{"a row"});
  // Exit returns 1, ends the dialog and clears ChatDialog.window; an unknown command id such as
  // 1234 returns 0.
  EXPECT_EQ(ChatDialogProc(&dialog, platform::DialogMessage::Command, kChatExitId), 1);
  EXPECT_TRUE(dialog.ended());
  EXPECT_EQ(ChatDialog.window, nullptr);
  EXPECT_EQ(ChatDialogProc(&dialog, platform::DialogMessage::Command, 1234), 0);
  // Cleared so no later test sees this stack object through the global.
  PlayerClient = nullptr;
}

// ---- Login over the network ----

class LoginTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    ASSERT_TRUE(server.ok());
    link = std::make_unique<CNetConnection>();
    NetLink = link.get();
    link->redirect_port = server.redirect_port();
    // The client is created after NetLink is set; TearDown reverses this order.
    app = std::make_unique<CPlayerClient>(0);
    app->login_port = server.login_port();
  }
  void TearDown() override {
    app.reset();
    NetLink = nullptr;
    link.reset();
    AppFixture::TearDown();
  }

  void SetLogin(const std::string& login, const std::string& password) {
    // Copies at most one byte less than the buffer and never writes its last byte.
    std::strncpy(LoginDialog.login, login.c_str(), sizeof LoginDialog.login - 1);
    std::strncpy(LoginDialog.password, password.c_str(), sizeof LoginDialog.password - 1);
  }

  // Runs Login while a peer thread accepts the connection and sends `frames`.
  int32_t LoginWithServer(const std::vector<uint8_t>& frames, bool close_after = false) {
    // Login blocks until the server answers or gives up, so the fake server must accept on another
    // thread; it is joined before peer is read. If no connection comes, peer stays null and
    // nothing is sent.
    std::thread serve([&] {
      peer = server.AcceptLogin();
      if (peer == nullptr) return;
      if (!frames.empty()) peer->Send(frames);
      if (close_after) peer->Close();
    });
    int32_t result = app->Login();
    serve.join();
    return result;
  }

  // Sends what the application posted and reads one frame of it.
  bool NextFrame(ClientFrame* frame) {
    // Pump sends whatever the client posted; a null peer means no connection was accepted.
    link->Pump();
    return peer != nullptr && peer->ReadFrame(frame);
  }

  FakeServer server;
  std::unique_ptr<CNetConnection> link;
  std::unique_ptr<CPlayerClient> app;
  std::unique_ptr<FakePeer> peer;
};

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST_F(LoginTest, WaitsForTheGoAheadThenSendsNameColonPasswordWithoutTerminator) {
  SetLogin("knight", "s3cret");
  // A MSG_SAY arrives before the go-ahead (MSG_CONNECT) and a MSG_PLAYER_ENTER after it; Login
  // must return 0 and give the client and link their box ids.
  auto frames =
      Concat({ServerFrame(kApplicationBoxId, kSrv | MSG_SAY, TextBytes("early")),
              ServerFrame(kApplicationBoxId, kSrv | MSG_CONNECT),
              ServerFrame(kApplicationBoxId, kSrv | MSG_PLAYER_ENTER, PlayerBody("knight"))});
  platform::DiagnosticsCapture capture;
  ASSERT_EQ(LoginWithServer(frames), 0);
  EXPECT_EQ(app->id, kApplicationBoxId);
  EXPECT_EQ(link->id, kNetLinkBoxId);

  ClientFrame frame;
  ASSERT_TRUE(NextFrame(&frame));
  EXPECT_EQ(frame.letter, MSG_LOGIN);
  // Name, colon and password: 13 bytes, with no terminator.
  EXPECT_EQ(std::string(frame.data.begin(), frame.data.end()), "knight:s3cret");
  // The password is gone from the client and never went to the trace.
  EXPECT_TRUE(AllZero(LoginDialog.password, sizeof LoginDialog.password));
  EXPECT_EQ(capture.Text().find("s3cret"), std::string::npos);

  // What came before the go-ahead was dropped; what came after waits.
  link->Pump();
  auto waiting = TakeLetters(*app);
  ASSERT_GE(waiting.size(), 1u);
  EXPECT_EQ(waiting[0].type, MSG_PLAYER_ENTER);
}

TEST_F(LoginTest, LongestTextsGoOutWhole) {
  const std::string name(127, 'a'), password(127, 'b');
  SetLogin(name, password);
  ASSERT_EQ(LoginWithServer(ServerFrame(kApplicationBoxId, kSrv | MSG_CONNECT)), 0);
  ClientFrame frame;
  ASSERT_TRUE(NextFrame(&frame));
  // 127 name bytes, 1 colon and 127 password bytes make 255.
  EXPECT_EQ(frame.data.size(), 255u);
  EXPECT_EQ(std::string(frame.data.begin(), frame.data.end()), name + ":" + password);
}

// The exact word "solo" makes Login return 1 without connecting, so the server sees no connection
// within its short wait.
TEST_F(LoginTest, SoloNameNeverConnects) {
  SetLogin("solo", "pw");
  EXPECT_EQ(app->Login(), 1);
  EXPECT_EQ(link->connected, 0);
  EXPECT_EQ(server.AcceptLogin(100), nullptr);
}

TEST_F(LoginTest, UnreachableClosedOrSilentServerMeansSolo) {
  // Three failed attempts all return 1: a refused port, a server that closes at once, and one that
  // never answers.
  SetLogin("Solo", "pw");  // not the solo word: a real attempt
  {
    testing_support::RefusingPort refusing;
    ASSERT_NE(refusing.Port(), 0);
    app->login_port = refusing.Port();
    EXPECT_EQ(app->Login(), 1);
  }
  app->login_port = server.login_port();
  {
    platform::DiagnosticsCapture capture;
    EXPECT_EQ(LoginWithServer({}, /*close_after=*/true), 1);
    EXPECT_NE(capture.Text().find("Login: the server closed the connection\n"), std::string::npos);
  }
  {
    // A new connection is installed for the third attempt, and the 50 ms wait makes the silent
    // server's case end quickly.
    link = std::make_unique<CNetConnection>();
    NetLink = link.get();
    app->login_wait_ms = 50;
    platform::DiagnosticsCapture capture;
    EXPECT_EQ(LoginWithServer({}), 1);
    EXPECT_NE(capture.Text().find("Login: no answer from the server\n"), std::string::npos);
    EXPECT_EQ(link->connected, 0);
  }
}

}  // namespace
}  // namespace client
