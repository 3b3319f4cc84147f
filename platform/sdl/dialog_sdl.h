// The SDL runner of the modal dialogs (platform/dialog.h) and of the message
// boxes (platform/message_box.h): each is a small window of its own, of the
// desktop's dialog type, with its static texts, edit fields (hidden ones show
// '*'), list boxes and buttons. While the game window is shown the dialog
// belongs to it (transient for it under a window manager): in front of it
// with the keyboard, raised again by a click on it, and put back at once
// when a window manager minimises it (with the game window). Typing goes to
// the focused edit; Tab moves the focus; Enter presses the default button;
// Esc or closing the dialog's window sends Cancel; a click on a button
// presses it. Closing the game window sends Cancel too, and the close waits
// in the game window's queue; the game window's moves and sizes stay its own
// and its uncovered parts are drawn again while the dialog is up.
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
