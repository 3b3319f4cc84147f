// The window manager works on the program's windows while the program does:
// it may unmap a window (to minimise it) between the program's look at the
// window and its request about it. X refuses such a request with an error,
// and Xlib's own handler of errors ends the program.
#pragma once

#include <cstdint>
#include <initializer_list>

struct SDL_Window;
struct SDL_Renderer;

namespace platform::sdl {

// While SDL's video runs on X11 (from just after it starts to just before it
// stops): an X error that a request about one of the program's own windows
// (below) meets because the window was unmapped or destroyed meanwhile (the
// keyboard, a raise, a restore or show, a look at its state, its window
// manager properties) is written to standard error and the diagnostics
// sink, and the program runs on. Every other X error, and every error about
// a window that is not the program's own, goes on to the handler that was
// there before, which ends the program as it did. Nothing on other video
// drivers; a second start adds nothing. The stop forgets the own windows.
void StartTracingWindowRaces();
void StopTracingWindowRaces();

// A window of the program's own with its renderer.
struct OwnWindow {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
};

// Makes a window (SDL_CreateWindow's arguments) and its renderer, the first
// of `renderers` (SDL_CreateRenderer's flags) that can be made, and
// registers the window as the program's own: its X window as it is once the
// renderer is made (which may make it anew). Both null, and nothing left
// made, when either cannot be made. When the X server goes away as the GL
// library starts on the display for the renderer, the program ends as Xlib
// ends it on a lost connection (its message, status 1), not by a crash.
OwnWindow OpenOwnWindow(const char* title, int x, int y, int width, int height, uint32_t flags,
                        std::initializer_list<uint32_t> renderers);
// Destroys the renderer and the window (either may be null). From then on
// an error about the window ends the program, unless the request it answers
// was made before the destroy.
void CloseOwnWindow(SDL_Window* window, SDL_Renderer* renderer);

// Registers a window made otherwise (SDL_CreateWindowFrom over an X window
// the program made) as the program's own; OpenOwnWindow does this for the
// windows it makes.
void RegisterOwnWindow(SDL_Window* window);

// Gives the window the keyboard if it can take it now (on X11: it is
// viewable, not being minimised nor still on its way to the screen). False,
// and nothing asked, when it cannot yet: ask again later.
bool GiveKeyboardWhenViewable(SDL_Window* window);

}  // namespace platform::sdl
