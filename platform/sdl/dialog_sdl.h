// The SDL runner of the modal dialogs (platform/dialog.h) and of the message
// boxes (platform/message_box.h): each is a small window of its own with its
// static texts, edit fields (hidden ones show '*'), list boxes and buttons,
// in front of the game window while that is shown, with the keyboard. Typing goes to the focused
// edit; Tab moves the focus; Enter presses the default button; Esc or closing the window sends
// Cancel; a click on a button presses it.
#pragma once

#include "platform/message_box.h"

namespace platform::sdl {

// Shows a message box and waits for its answer (the back end's handler).
MessageBoxAnswer RunSdlMessageBox(const MessageBoxRecord& box);

// Installs the runner (after InstallSdlBackend); RemoveSdlDialogRunner puts
// the headless one back.
void InstallSdlDialogRunner();
void RemoveSdlDialogRunner();

}  // namespace platform::sdl
