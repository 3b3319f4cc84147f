// Process-wide state shared by the display, window and text layers (private
// to platform/). Main thread only, like the calls that use it.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/display_backend.h"
#include "platform/display_headless.h"

namespace platform::detail {

struct InjectedFault {
  headless::Op op;
  int32_t error;
  int32_t count;
  int32_t skip;
};

struct ScreenState {
  std::unique_ptr<DisplayBackend> backend;
  bool desktopRead = false;
  int32_t desktopWidth = 1280, desktopHeight = 1024;
  std::vector<DisplayModeInfo> modes;
  uint32_t videoTotal = 8u << 20;
  uint32_t videoUsed = 0;
  bool bankSwitched = false;
  // A mode set by an exclusive device.
  const DisplayDevice* modeOwner = nullptr;
  int32_t modeWidth = 0, modeHeight = 0, modeBits = 0;
  std::vector<InjectedFault> faults;
  int32_t calls[32] = {};
  std::set<Surface*> surfaces;     // live surfaces
  std::vector<uint32_t> shownRgb;  // the last picture handed to the back end
};

ScreenState& Screen();
// The desktop size (and depth, into the system palette's screen depth), read
// from the back end once.
void EnsureDesktop();
// 0, or the injected error for this call of `op` (the call is counted).
int32_t Fault(headless::Op op);
void ResetScreen();
// Converts the visible part of the screen and shows it in the window.
void ShowPrimary(Surface* primary);
// What stands on the screen, front to back, when a box or dialog titled
// `title` comes up for `owner` (0: none), as a window manager stacks them: a
// box stands over the window it belongs to and takes the keyboard; a box of
// no window comes up in the normal layer, below a top-most window.
std::vector<std::string> StackingWithBox(const std::string& title, WindowHandle owner);
// The headless box loop of a box that belongs to `owner`: takes the input
// pushed for it (headless::PushInputDuringBox); true when it ends the box.
bool BoxLoopEnded(WindowHandle owner);

}  // namespace platform::detail
