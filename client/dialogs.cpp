/*
 * Builds the control tables and templates of the login and chat dialogs and routes each dialog's
 * messages to a handler on one process-wide object. ShowLoginDialog runs the login template
 * modally with LoginDialogProc. Its OK branch copies both edit texts into LoginDialog's fields and
 * ends the dialog with 1; Cancel ends it with 0. In the chat dialog, Send posts the edit text as a
 * say letter. Exit ends the dialog and clears ChatDialog.window when it names that dialog, after
 * which ChatDialogAddLine adds nothing.
 */
#include "client/dialogs.h"

#include <cstring>

#include "client/app.h"

namespace client {

using platform::DialogControl;
using platform::DialogControlKind;

namespace {

// Controls with id -1 are labels that the handler never addresses. The two edit controls use the
// ids the handler reads back on OK, and the password edit uses the hidden-text kind.
constexpr DialogControl kLoginControls[] = {
    {platform::kDialogOk, DialogControlKind::DefaultPushButton, "OK", 156, 6, 50, 14},
    {platform::kDialogCancel, DialogControlKind::PushButton, "Cancel", 156, 30, 50, 14},
    {-1, DialogControlKind::StaticText, "Login:", 6, 9, 20, 8},
    {-1, DialogControlKind::StaticText, "Password:", 6, 33, 34, 8},
    {kLoginEditId, DialogControlKind::Edit, "", 42, 6, 87, 12},
    {kPasswordEditId, DialogControlKind::HiddenEdit, "", 42, 30, 87, 12},
};

constexpr DialogControl kChatControls[] = {
    {kChatListId, DialogControlKind::ListBox, "", 12, 6, 159, 144},
    {kChatEditId, DialogControlKind::Edit, "", 12, 156, 162, 15},
    {kChatSendId, DialogControlKind::DefaultPushButton, "Send", 180, 156, 50, 14},
    {kChatExitId, DialogControlKind::PushButton, "Exit", 180, 174, 50, 14},
};

constexpr int kChatTextSize = 256;  // at most 255 characters are sent

}  // namespace

const platform::DialogTemplate kLoginDialogTemplate = {kLoginDialogId,
                                                       "Veltmoor Sever Login",
                                                       217,
                                                       55,
                                                       "MS Sans Serif",
                                                       8,
                                                       kLoginControls,
                                                       static_cast<int>(std::size(kLoginControls))};

const platform::DialogTemplate kChatDialogTemplate = {
    kChatDialogId,   "Dialog", 238,           194,
    "MS Sans Serif", 8,        kChatControls, static_cast<int>(std::size(kChatControls))};

CLoginDialog LoginDialog;
CChatDialog ChatDialog;

intptr_t CLoginDialog::LoginDialogHandler(platform::Dialog* dialog, platform::DialogMessage message,
                                          intptr_t value) {
  if (message == platform::DialogMessage::Init) {
    // Focus starts in the login edit, so typing goes there first.
    platform::SetDialogFocus(dialog, kLoginEditId);
    return 0;
  }
  if (message != platform::DialogMessage::Command) return 0;
  if (value == platform::kDialogOk) {
    // The buffer is kLoginFieldSize bytes, so a login is cut to 127 characters plus its
    // terminator.
    platform::GetDialogItemText(dialog, kLoginEditId, login, sizeof login);
    // The field is wiped before it is refilled, so no trace of an earlier password stays beyond
    // the new text's terminator.
    ClearPassword();
    platform::GetDialogItemText(dialog, kPasswordEditId, password, sizeof password);
    // ShowLoginDialog hands this 1 back as the OK result.
    platform::EndDialog(dialog, 1);
  } else if (value == platform::kDialogCancel) {
    platform::EndDialog(dialog, 0);
  }
  return 0;
}

void CLoginDialog::ClearPassword() { platform::SecureZero(password, sizeof password); }

intptr_t CChatDialog::ChatDialogHandler(platform::Dialog* dialog, platform::DialogMessage message,
                                        intptr_t value) {
  if (message != platform::DialogMessage::Command) return 0;
  if (value == kChatSendId) {
    char text[kChatTextSize];
    // n, the length the call reports, becomes the letter size.
    size_t n = platform::GetDialogItemText(dialog, kChatEditId, text, sizeof text);
    // The say letter of this dialog goes without its terminator.
    if (PlayerClient != nullptr) {
      PlayerClient->Post(kNetLinkBoxId, MSG_SAY, static_cast<int32_t>(n), text);
    }
    // Send answers 1 whether or not a client object exists to post through.
    return 1;
  }
  if (value == kChatExitId) {
    platform::EndDialog(dialog, 0);
    // Only a matching window is cleared, so a different recorded window survives. Once it is
    // cleared, ChatDialogAddLine drops lines.
    if (window == dialog) window = nullptr;
    return 1;
  }
  return 0;
}

intptr_t LoginDialogProc(platform::Dialog* dialog, platform::DialogMessage message,
                         intptr_t value) {
  // Dialog procedures are free functions that forward to the single global objects, so every login
  // dialog shares one login buffer and one password buffer.
  return LoginDialog.LoginDialogHandler(dialog, message, value);
}

intptr_t ChatDialogProc(platform::Dialog* dialog, platform::DialogMessage message, intptr_t value) {
  return ChatDialog.ChatDialogHandler(dialog, message, value);
}

void ChatDialogAddLine(const char* text) {
  // Lines that arrive while no chat dialog is recorded are dropped, not queued.
  if (ChatDialog.window == nullptr) return;
  platform::AddListBoxString(ChatDialog.window, kChatListId, text);
}

intptr_t ShowLoginDialog() {
  return platform::RunModalDialog(kLoginDialogTemplate, LoginDialogProc);
}

}  // namespace client
