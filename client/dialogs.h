// The client's two dialogs: the login dialog, which start-up shows modally
// to take the login name and password, and the chat dialog, which nothing in
// the client opens (the in-game chat uses the chat window). Each dialog
// procedure forwards to a handler method of a small process-wide object.
#pragma once

#include <cstdint>

#include "platform/dialog.h"

namespace client {

// Resource ids and control ids of the templates.
constexpr int kLoginDialogId = 104;
constexpr int kChatDialogId = 102;
constexpr int kLoginEditId = 1005;
constexpr int kPasswordEditId = 1006;
constexpr int kChatEditId = 1001;
constexpr int kChatSendId = 1002;
constexpr int kChatExitId = 1003;
constexpr int kChatListId = 1004;

extern const platform::DialogTemplate kLoginDialogTemplate;
extern const platform::DialogTemplate kChatDialogTemplate;

constexpr int kLoginFieldSize = 128;  // each text at most 127 characters

class CLoginDialog {
 public:
  // Answers 0 for every message.
  intptr_t LoginDialogHandler(platform::Dialog* dialog, platform::DialogMessage message,
                              intptr_t value);
  // The password is needed only for the login letter: wiped after use.
  void ClearPassword();

  int32_t unused = 0;
  char login[kLoginFieldSize] = {};
  char password[kLoginFieldSize] = {};
};

class CChatDialog {
 public:
  // Answers 1 for the Send and Exit commands, 0 for everything else.
  intptr_t ChatDialogHandler(platform::Dialog* dialog, platform::DialogMessage message,
                             intptr_t value);

  platform::Dialog* window = nullptr;  // nothing sets it in the client
};

extern CLoginDialog LoginDialog;
extern CChatDialog ChatDialog;

intptr_t LoginDialogProc(platform::Dialog* dialog, platform::DialogMessage message, intptr_t value);
intptr_t ChatDialogProc(platform::Dialog* dialog, platform::DialogMessage message, intptr_t value);

// Appends a row to the chat dialog's message list; nothing without a window.
void ChatDialogAddLine(const char* text);

// Shows the login dialog modally: 1 for OK, 0 for Cancel.
intptr_t ShowLoginDialog();

}  // namespace client
