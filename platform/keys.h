// Key state by virtual-key code. One process-wide table answers IsKeyDown
// from any thread; the window's event pump (or a test) keeps it up to date.
#pragma once

#include <cstdint>

namespace platform {

// Virtual-key codes (the Windows numbering, which the client and the input
// library use throughout).
constexpr int kVkEscape = 0x1B;
constexpr int kVkShift = 0x10;
constexpr int kVkControl = 0x11;
constexpr int kVkPageUp = 0x21;
constexpr int kVkPageDown = 0x22;
constexpr int kVkHome = 0x24;
constexpr int kVkLeft = 0x25;
constexpr int kVkUp = 0x26;
constexpr int kVkRight = 0x27;
constexpr int kVkDown = 0x28;
constexpr int kVkAdd = 0x6B;
constexpr int kVkF1 = 0x70;
constexpr int kVkF2 = 0x71;
constexpr int kVkF3 = 0x72;
constexpr int kVkF4 = 0x73;
constexpr int kVkF5 = 0x74;

// Codes 0-255 are kept; any other code is never down.
constexpr int kVkCount = 256;

// Whether the key is held now. Safe from any thread.
bool IsKeyDown(int vk);

// Whether the key is held now or has gone down since the last PollKeyDown
// of it, like a keyboard's "pressed since last asked" flag; forgets that
// press. A key pressed and released between two polls thus reads as down
// once. Safe from any thread; meant for one poller per key.
bool PollKeyDown(int vk);

// Records a key going down or up (codes outside 0-255 are ignored). The
// event pump calls it; in headless runs tests call it directly.
void SetKeyDown(int vk, bool down);

// Every key up, e.g. when the window loses the focus or between tests.
void ReleaseAllKeys();

// Forgets the presses no poll has taken yet; keys held now stay down.
void ForgetKeyPresses();

}  // namespace platform
