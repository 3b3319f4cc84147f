#include "platform/sdl/window_races.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/diagnostics.h"
#include "platform/lost_connection_fault.h"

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

// An X window of the program's own. A window manager puts it into a frame
// of its own, but the program's requests name the window, and so do their
// errors. Once the program has destroyed it, `destroyedAt` is the serial of
// the first request made after: an error that answers an earlier one is
// still a race (it may reach the program after the destroy); 0 until then.
struct Own {
  Display* display;
  Window window;
  unsigned long destroyedAt;
};

// Written where the program makes and destroys its windows, read by the
// handler on whichever thread reads the connection's answers. Never held
// across an Xlib call: the handler runs inside them.
std::mutex g_ownLock;
std::vector<Own> g_own;

// Set while the handler is installed: the one it replaced.
XErrorHandler g_previous = nullptr;

bool IsOwn(const XErrorEvent& e) {
  std::lock_guard<std::mutex> lock(g_ownLock);
  return std::any_of(g_own.begin(), g_own.end(), [&e](const Own& own) {
    return own.window == e.resourceid &&
           (own.destroyedAt == 0 || (own.display == e.display && e.serial < own.destroyedAt));
  });
}

// Drops the windows of the display that the program destroyed and whose
// requests before the destroy have all been answered. Under g_ownLock.
void ForgetAnswered(Display* display) {
  const unsigned long answered = LastKnownRequestProcessed(display);
  std::erase_if(g_own, [display, answered](const Own& own) {
    return own.display == display && own.destroyedAt != 0 && answered + 1 >= own.destroyedAt;
  });
}

bool X11Window(SDL_Window* window, SDL_SysWMinfo* info) {
  SDL_VERSION(&info->version);
  return SDL_GetWindowWMInfo(window, info) == SDL_TRUE && info->subsystem == SDL_SYSWM_X11;
}

int OnXError(Display* display, XErrorEvent* e) {
  for (const Race& race : kRaces) {
    if (e->error_code != race.error || e->request_code != race.request) continue;
    if (!IsOwn(*e)) break;
    char line[160];
    std::snprintf(line, sizeof line,
                  "X error %s on %s for window 0x%lx, unmapped or destroyed meanwhile: ignored\n",
                  race.errorName, race.requestName, static_cast<unsigned long>(e->resourceid));
    ErrorWrite(line);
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
  {
    std::lock_guard<std::mutex> lock(g_ownLock);
    g_own.clear();
  }
  if (g_previous == nullptr) return;
  XSetErrorHandler(g_previous);
  g_previous = nullptr;
}

void RegisterOwnWindow(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (!X11Window(window, &info)) return;
  std::lock_guard<std::mutex> lock(g_ownLock);
  ForgetAnswered(info.info.x11.display);
  g_own.push_back(Own{info.info.x11.display, info.info.x11.window, 0});
}

void CloseOwnWindow(SDL_Window* window, SDL_Renderer* renderer) {
  if (renderer != nullptr) SDL_DestroyRenderer(renderer);
  if (window == nullptr) return;
  SDL_SysWMinfo info;
  const bool x11 = X11Window(window, &info);
  SDL_DestroyWindow(window);
  if (!x11) return;
  Display* display = info.info.x11.display;
  const unsigned long next = NextRequest(display);
  std::lock_guard<std::mutex> lock(g_ownLock);
  for (Own& own : g_own) {
    if (own.display == display && own.window == info.info.x11.window && own.destroyedAt == 0)
      own.destroyedAt = next;
  }
  ForgetAnswered(display);
}

namespace {

// The GL library (Mesa's GLX) reads the replies to the requests it makes as
// it starts on a display through XCB, where Xlib does not look, and follows a
// reply that never came when the X server went away meanwhile. Renderers are
// made under a scope that ends such a fault as Xlib ends a lost connection:
// with its message and status 1. The display's socket, or -1 for no X11.
int GlConnection(SDL_Window* window, std::string* line) {
  SDL_SysWMinfo info;
  if (!X11Window(window, &info)) return -1;
  Display* display = info.info.x11.display;
  *line = std::string("X connection to ") + DisplayString(display) +
          " broken (explicit kill or server shutdown).\n";
  return ConnectionNumber(display);
}

}  // namespace

bool GiveKeyboardWhenViewable(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (X11Window(window, &info)) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) == 0 ||
        attributes.map_state != IsViewable)
      return false;
  }
  SDL_SetWindowInputFocus(window);
  return true;
}

#else

namespace {
int GlConnection(SDL_Window*, std::string*) { return -1; }
}  // namespace

void StartTracingWindowRaces() {}
void StopTracingWindowRaces() {}
void RegisterOwnWindow(SDL_Window*) {}

void CloseOwnWindow(SDL_Window* window, SDL_Renderer* renderer) {
  if (renderer != nullptr) SDL_DestroyRenderer(renderer);
  if (window != nullptr) SDL_DestroyWindow(window);
}

bool GiveKeyboardWhenViewable(SDL_Window* window) {
  SDL_SetWindowInputFocus(window);
  return true;
}

#endif

OwnWindow OpenOwnWindow(const char* title, int x, int y, int width, int height, uint32_t flags,
                        std::initializer_list<uint32_t> renderers) {
  OwnWindow made;
  made.window = SDL_CreateWindow(title, x, y, width, height, flags);
  if (made.window == nullptr) return made;
  {
    std::string lost;
    const LostConnectionFaultScope glStart(GlConnection(made.window, &lost), lost);
    for (const uint32_t rendererFlags : renderers) {
      made.renderer = SDL_CreateRenderer(made.window, -1, rendererFlags);
      if (made.renderer != nullptr) break;
    }
  }
  if (made.renderer == nullptr) {
    SDL_DestroyWindow(made.window);
    made.window = nullptr;
    return made;
  }
  RegisterOwnWindow(made.window);
  return made;
}

}  // namespace platform::sdl
