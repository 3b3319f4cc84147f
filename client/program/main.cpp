// The program: the SDL back end (window, keyboard, mouse, text, message
// boxes, sound and the login dialog) around the application's entry, and the
// network link for the whole process.
#include <string>

#include "client/app.h"
#include "client/failure.h"
#include "client/net_connection.h"
#include "platform/diagnostics.h"
#include "platform/sdl/dialog_sdl.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/termination.h"

int main() {
  // Before SDL starts, so that SDL keeps these handlers instead of its own.
  platform::InstallTerminationHandlers();
  // Without a window nobody could answer the login dialog.
  std::string why;
  if (!platform::sdl::InstallSdlBackend(&why)) {
    platform::ErrorWrite("Veltmoor: cannot open a window: " + why + "\n");
    return 1;
  }
  platform::sdl::InstallSdlDialogRunner();

  client::NetLink = new client::CNetConnection;
  int result = client::WinMain();
  // Sends the logout letter while still connected.
  delete client::NetLink;
  client::NetLink = nullptr;

  platform::sdl::RemoveSdlDialogRunner();
  platform::sdl::ShutdownSdlBackend();
  // 0 for a normal end; 1 when no window could be made or a failure ended
  // the run (it has said why).
  return client::ExitStatus(result);
}
