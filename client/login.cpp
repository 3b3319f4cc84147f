// Logging in to the game server: connect the link, wait for the connect and
// the server's go-ahead as for any letter (the window answering, a close
// ending the wait), send the login letter. The password lives only as long
// as the letter needs it.
#include <cstdio>
#include <cstring>

#include "client/app.h"
#include "client/dialogs.h"
#include "client/game_letters.h"
#include "platform/diagnostics.h"
#include "platform/dialog.h"

namespace client {
namespace {

// Login name, colon, password: both texts always fit whole.
constexpr size_t kLoginTextSize = 2 * kLoginFieldSize;

// Takes the application's letters until the go-ahead; the others are
// dropped. Letters after the go-ahead stay for the session.
bool TookGoAhead(CMailBox& box) {
  int16_t length = 0;
  while (uint8_t* body = box.Take(&length)) {
    bool go = (LetterType(body) & kLetterTypeMask) == MSG_CONNECT;
    FreeLetterBody(body);
    if (go) return true;
  }
  return false;
}

}  // namespace

int32_t CPlayerClient::Login() {
  if (std::strcmp(LoginDialog.login, "solo") == 0) return 1;
  if (NetLink == nullptr) return 1;

  id = kApplicationBoxId;
  NetLink->id = kNetLinkBoxId;
  if (!NetLink->Connect(server_address, login_port)) return 1;

  // A server that closes the link or never answers leaves the client to play
  // solo rather than waiting for ever.
  switch (WaitForServer([this] { return TookGoAhead(*this) ? 1 : 0; })) {
    case WaitEnd::kDone: break;
    case WaitEnd::kQuit: return kLoginQuit;
    case WaitEnd::kFailed:  // the go-ahead's check never fails
    case WaitEnd::kLinkLost:
      // A connect that failed has said so.
      if (NetLink->status != kNetConnectFailed)
        platform::DebugWrite("Login: the server closed the connection\n");
      return 1;
    case WaitEnd::kTimedOut:
      platform::DebugWrite("Login: no answer from the server\n");
      NetLink->Close();
      return 1;
  }

  char text[kLoginTextSize];
  int n = std::snprintf(text, sizeof text, "%.*s:%.*s", kLoginFieldSize - 1, LoginDialog.login,
                        kLoginFieldSize - 1, LoginDialog.password);
  Post(kNetLinkBoxId, MSG_LOGIN, n, text);
  platform::SecureZero(text, sizeof text);
  LoginDialog.ClearPassword();
  return 0;
}

}  // namespace client
