#include "platform/sdl/window_races.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstring>

#include "platform/diagnostics.h"

#if defined(VXE_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xproto.h>
#define VXE_X11_RACES 1
#endif

namespace platform::sdl {

#ifdef VXE_X11_RACES
namespace {

// What a request about a window meets when the window is no longer as the
// program last saw it. The keyboard goes only to a viewable window (BadMatch
// for one being unmapped); every request naming a window meets BadWindow
// once the window is destroyed.
struct Race {
  unsigned char error;
  const char* errorName;
  unsigned char request;
  const char* requestName;
};
constexpr Race kRaces[] = {
    {BadMatch, "BadMatch", X_SetInputFocus, "X_SetInputFocus"},
    {BadWindow, "BadWindow", X_SetInputFocus, "X_SetInputFocus"},
    {BadWindow, "BadWindow", X_ConfigureWindow, "X_ConfigureWindow"},  // raise
    {BadWindow, "BadWindow", X_MapWindow, "X_MapWindow"},              // restore, show
    {BadWindow, "BadWindow", X_GetWindowAttributes, "X_GetWindowAttributes"},
    {BadWindow, "BadWindow", X_ChangeProperty, "X_ChangeProperty"},  // state, hints
    {BadWindow, "BadWindow", X_DeleteProperty, "X_DeleteProperty"},
};

// Set while the handler is installed: the one it replaced.
XErrorHandler g_previous = nullptr;

int OnXError(Display* display, XErrorEvent* e) {
  for (const Race& race : kRaces) {
    if (e->error_code != race.error || e->request_code != race.request) continue;
    DebugPrintf("X error %s on %s for window 0x%lx, unmapped or destroyed meanwhile: ignored\n",
                race.errorName, race.requestName, static_cast<unsigned long>(e->resourceid));
    return 0;
  }
  const XErrorHandler previous = g_previous;
  return previous != nullptr ? previous(display, e) : 0;
}

}  // namespace

// SDL sets handlers of its own for a few calls, and each puts back the one it
// found: this one lasts from the start of the video to its end.
void StartTracingWindowRaces() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (g_previous != nullptr || driver == nullptr || std::strcmp(driver, "x11") != 0) return;
  g_previous = XSetErrorHandler(OnXError);
}

void StopTracingWindowRaces() {
  if (g_previous == nullptr) return;
  XSetErrorHandler(g_previous);
  g_previous = nullptr;
}

bool GiveKeyboardWhenViewable(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) == 0 ||
        attributes.map_state != IsViewable)
      return false;
  }
  SDL_SetWindowInputFocus(window);
  return true;
}

#else

void StartTracingWindowRaces() {}
void StopTracingWindowRaces() {}

bool GiveKeyboardWhenViewable(SDL_Window* window) {
  SDL_SetWindowInputFocus(window);
  return true;
}

#endif

}  // namespace platform::sdl
