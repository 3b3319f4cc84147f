/*
 * Sets Motif window-manager hints on a window's X11 window so that only moving and closing are
 * offered; other builds and subsystems do nothing.
 */
#include "platform/sdl/dialog_hints.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace platform::sdl {

void OfferMoveAndCloseOnly(SDL_Window* window) {
#if defined(VXE_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  // Returns without a change when the window info cannot be had or the window is not on X11.
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  const Atom hints = XInternAtom(display, "_MOTIF_WM_HINTS", False);
  // Flags (functions and decorations given), functions (move, close),
  // decorations (border, title, window menu), input mode, status.
  constexpr long kFunctionsAndDecorations = 1 | 2;
  constexpr long kMove = 4, kClose = 32;
  constexpr long kBorder = 2, kTitle = 8, kMenu = 16;
  const long value[5] = {kFunctionsAndDecorations, kMove | kClose, kBorder | kTitle | kMenu, 0, 0};
  // With format 32, Xlib takes the five values as longs.
  XChangeProperty(display, info.info.x11.window, hints, hints, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(value), 5);
#else
  (void)window;
#endif
}

}  // namespace platform::sdl
