// The real back end: an SDL2 window with a streaming texture for finished
// frames, SDL input turned into window messages (Windows virtual-key codes by
// key position, US layout; the characters typed from SDL's text input, in
// the desktop's layout), SDL2_ttf with the Liberation fonts for text and
// SDL windows for the message boxes and dialogs. Only the program links it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/display_backend.h"

struct SDL_Window;
struct SDL_WindowEvent;

namespace platform::sdl {

// Starts SDL and installs the back end (and the message-box handler). False,
// with the headless back end left in place and the reason in `why`, when SDL
// cannot start or finds no display to show a window on: only a video driver
// named in SDL_VIDEODRIVER, or one that shows a window (X11 with DISPLAY
// set, Wayland with WAYLAND_DISPLAY set), is used.
bool InstallSdlBackend(std::string* why = nullptr);
// Stops SDL; the headless back end takes over again.
void ShutdownSdlBackend();

// The game window as the owner of a dialog or box shown now
// (platform::BoxOwner), or null.
SDL_Window* OwnerWindow();

// An event of the game window, taken by a dialog's loop, as the window
// layer takes it (for platform::OwnerEventDuringBox): none, or the event,
// after the window manager's frame when SDL has newly learnt it.
void OwnerWindowEvent(const SDL_WindowEvent& event, std::vector<RawEvent>* out);

// What the window shows now (0x00RRGGBB), read back from the renderer; for
// checking the back end by hand.
bool ReadWindowPixels(std::vector<uint32_t>* pixels, int32_t* width, int32_t* height);

// The game's font without a window, for programs that draw text into
// pictures (the asset builders, the screenshot tool): starts SDL_ttf on first
// use. Null when the font cannot be opened.
std::unique_ptr<GlyphSource> OpenGameFont(const FontDesc& desc);
// Stops SDL_ttf when OpenGameFont started it; every font it gave must be
// gone by then.
void CloseGameFonts();

}  // namespace platform::sdl
