// What a window manager may do with a dialog's window.
#pragma once

struct SDL_Window;

namespace platform::sdl {

// Leaves a window manager only moving and closing the window: no minimise
// or maximise (window managers offer them on dialogs too, and a minimised
// box would take the game window it belongs to with it, with nothing left
// on the screen to bring either back). X11 only (through the Motif hints
// that window managers honour); call before the window is shown.
void OfferMoveAndCloseOnly(SDL_Window* window);

}  // namespace platform::sdl
