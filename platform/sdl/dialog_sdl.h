// The SDL runner of the modal dialogs (platform/dialog.h): each dialog is a
// small window of its own with its static texts, edit fields (hidden ones
// show '*'), list boxes and buttons. Typing goes to the focused edit; Tab
// moves the focus; Enter presses the default button; Esc or closing the
// window sends Cancel; a click on a button presses it.
#pragma once

namespace platform::sdl {

// Installs the runner (after InstallSdlBackend); RemoveSdlDialogRunner puts
// the headless one back.
void InstallSdlDialogRunner();
void RemoveSdlDialogRunner();

}  // namespace platform::sdl
