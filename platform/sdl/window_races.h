// The window manager works on the program's windows while the program does:
// it may unmap a window (to minimise it) between the program's look at the
// window and its request about it. X refuses such a request with an error,
// and Xlib's own handler of errors ends the program.
#pragma once

struct SDL_Window;

namespace platform::sdl {

// While SDL's video runs on X11 (from just after it starts to just before it
// stops): an X error that a request about a window meets because the window
// was unmapped or destroyed meanwhile (the keyboard, a raise, a restore or
// show, a look at its state, its window manager properties) is written to
// the debug trace, and the program runs on. Every other X error goes on to the
// handler that was there before, which ends the program as it did. Nothing
// on other video drivers; a second start adds nothing.
void StartTracingWindowRaces();
void StopTracingWindowRaces();

// Gives the window the keyboard if it can take it now (on X11: it is
// viewable, not being minimised nor still on its way to the screen). False,
// and nothing asked, when it cannot yet: ask again later.
bool GiveKeyboardWhenViewable(SDL_Window* window);

}  // namespace platform::sdl
