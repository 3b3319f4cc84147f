// The program's one window and its message queue. Messages follow the Windows
// model the client is written for: a window procedure receives typed messages
// with two parameter words; keys carry Windows virtual-key codes
// (platform/keys.h), mouse messages positions packed as x | y << 16; a second
// left-button press close in time and place arrives as a double click
// instead of a button-down. The event pump also keeps the key table of
// platform/keys.h up to date.
//
// Mouse positions are pixels of the picture the display shows: client
// pixels while the client area shows a picture of its own size (or none
// yet); when a present stretches a picture over the whole client area (the
// user made the window larger) they are mapped back through that stretch,
// and full screen the back end reports them in the picture's pixels.
// A window is always placed (created or moved) wholly inside the usable area
// of its display, as far as its size allows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/display.h"

namespace platform {

// Message types.
enum MessageType : uint32_t {
  kMsgNone = 0,
  kMsgPaint,
  kMsgMove,         // lParam: client origin x | y << 16 (screen coordinates)
  kMsgSize,         // lParam: client width | height << 16
  kMsgActivateApp,  // wParam: 1 activated, 0 deactivated
  // The user, or a termination request (SIGTERM, SIGINT, SIGHUP), asks to
  // close the window; a request while a close or the quit message still
  // waits in the queue adds nothing (the program has begun to end).
  kMsgClose,
  kMsgMouseMove,  // wParam: kMk* flags; lParam: x | y << 16
  kMsgLButtonDown,
  kMsgLButtonUp,
  kMsgLButtonDoubleClick,
  kMsgRButtonDown,
  kMsgRButtonUp,
  kMsgRButtonDoubleClick,
  kMsgKeyDown,  // wParam: virtual key; lParam bit 30: the key was already down
  kMsgKeyUp,    // wParam: virtual key
  // Right after the key-down that typed it: wParam: the character, as the
  // desktop's keyboard layout and the Shift state of the press make it;
  // lParam: the pressed key's virtual key, bit 30 when the press repeated.
  kMsgChar,
  kMsgQuit,          // wParam: exit code; never dispatched
  kMsgUser = 0x400,  // first code free for the program's own posts
};

// Button and modifier flags in the wParam of mouse messages.
constexpr uintptr_t kMkLButton = 0x01;
constexpr uintptr_t kMkRButton = 0x02;
constexpr uintptr_t kMkShift = 0x04;
constexpr uintptr_t kMkControl = 0x08;

struct Message {
  WindowHandle window = 0;
  uint32_t type = kMsgNone;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

inline int32_t MessageX(const Message& m) {
  return static_cast<int16_t>(static_cast<uint32_t>(m.lParam) & 0xFFFF);
}
inline int32_t MessageY(const Message& m) {
  return static_cast<int16_t>((static_cast<uint32_t>(m.lParam) >> 16) & 0xFFFF);
}
inline intptr_t PackPoint(int32_t x, int32_t y) {
  return static_cast<intptr_t>((static_cast<uint32_t>(x) & 0xFFFF) |
                               ((static_cast<uint32_t>(y) & 0xFFFF) << 16));
}

using WindowProc = intptr_t (*)(WindowHandle window, uint32_t type, uintptr_t wParam,
                                intptr_t lParam);

// Window style bits.
constexpr uint32_t kStylePopup = 0x1;
constexpr uint32_t kStyleCaption = 0x2;
constexpr uint32_t kStyleSystemMenu = 0x4;
constexpr uint32_t kStyleSizingFrame = 0x8;

// Frame sizes: a window's outer rectangle holds the client area and its frame.
// Until the back end reports the frame the window manager really gave the
// shown window (RawEventKind::kFrameChanged), a window's frame is taken from
// its style with these sizes.
constexpr int32_t kSizingFrameWidth = 4;  // each side, with kStyleSizingFrame
constexpr int32_t kThinFrameWidth = 1;    // each side, with a caption only
constexpr int32_t kCaptionHeight = 19;

struct WindowDesc {
  std::string title;
  int32_t x = 0, y = 0;           // outer rectangle, screen coordinates
  int32_t width = 0, height = 0;  // outer size
  uint32_t style = kStylePopup;
  bool topMost = false;
  bool doubleClicks = true;
  WindowProc proc = nullptr;  // null: DefaultWindowProc
};

// Creates the window, hidden, moved inside the usable area. 0 when a window already exists, the
// size is not positive, or the back end refuses.
WindowHandle CreateMainWindow(const WindowDesc& desc);
// Destroys the window and drops its queued messages; any handle that does not
// name the live window is ignored, so a second call does nothing.
void DestroyWindow(WindowHandle window);
bool IsWindow(WindowHandle window);
// The live window, or 0.
WindowHandle MainWindow();

bool SetWindowTitle(WindowHandle window, std::string_view title);
std::string GetWindowTitle(WindowHandle window);
// Outer rectangle, moved inside the usable area; posts kMsgMove and kMsgSize
// when they change.
bool MoveWindow(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height);
bool SetWindowStyle(WindowHandle window, uint32_t style);
uint32_t GetWindowStyle(WindowHandle window);
bool SetWindowTopMost(WindowHandle window, bool topMost);
bool IsWindowTopMost(WindowHandle window);
bool ShowWindow(WindowHandle window, bool show);
bool IsWindowVisible(WindowHandle window);
// Outer rectangle in screen coordinates.
bool GetWindowRect(WindowHandle window, Rect* out);
// Client area: (0, 0, width, height).
bool GetClientRect(WindowHandle window, Rect* out);
// The outer size of a window of this style whose client area is
// clientWidth x clientHeight (with the frame the live window has, when it has
// this style).
void OuterSizeForClient(uint32_t style, int32_t clientWidth, int32_t clientHeight, int32_t* width,
                        int32_t* height);
// The client area's top-left corner in screen coordinates.
bool ClientOrigin(WindowHandle window, int32_t* x, int32_t* y);

// Takes the next message (the back end's input is pumped first); false when
// none waits. A quit message comes only once every other message is taken.
// A termination request becomes the close message of the live window (the
// quit message when there is none).
bool PeekMessage(Message* out);
// Waits up to timeoutMs for input; true when some may be waiting.
bool WaitMessage(uint32_t timeoutMs);
bool PostMessage(WindowHandle window, uint32_t type, uintptr_t wParam, intptr_t lParam);
void PostQuitMessage(int32_t exitCode);
// Calls the window procedure of the message's window; 0 for a quit message or
// a window that is gone.
intptr_t DispatchMessage(const Message& message);
intptr_t SendMessage(WindowHandle window, uint32_t type, uintptr_t wParam, intptr_t lParam);
// What a window procedure does with a message it does not handle: 0.
intptr_t DefaultWindowProc(WindowHandle window, uint32_t type, uintptr_t wParam, intptr_t lParam);

// The window that a message box or dialog shown now belongs to: the
// program's window while it is shown, else 0. Such a box comes up in front of
// it and takes the keyboard.
WindowHandle BoxOwner();

// The mouse position last seen, in the picture's pixels (as mouse messages).
bool GetCursorPosition(int32_t* x, int32_t* y);

// Double clicks: the second press of the same button within this time and
// within this distance (each axis) of the first.
constexpr uint32_t kDoubleClickTimeMs = 500;
constexpr int32_t kDoubleClickDistance = 4;

// Input as a back end reports it, before it becomes messages.
enum class RawEventKind : uint8_t {
  kKeyDown,
  kKeyUp,
  kMouseMove,
  kMouseDown,
  kMouseUp,
  kCloseRequested,
  kFocusGained,
  kFocusLost,
  kExposed,
  kMoved,         // x, y: new client origin in screen coordinates
  kResized,       // x, y: new client size
  kFrameChanged,  // frame: the frame's width on each side, as the window manager drew it
  kText,          // character: what the last key pressed typed in the desktop's layout
};

struct RawEvent {
  RawEventKind kind = RawEventKind::kExposed;
  int32_t key = 0;      // virtual key (keys)
  bool repeat = false;  // key held down and repeating
  int32_t button = 0;   // 1 left, 2 right (mouse)
  int32_t x = 0, y = 0;
  uint32_t timeMs = 0;    // the event's time, for double clicks
  Rect frame{};           // kFrameChanged: left, top, right and bottom widths
  uint8_t character = 0;  // kText
};

// Turns one raw event into messages (and key-table updates). The back ends
// call it from their pump; headless tests reach it through scripted input.
void DeliverRawEvent(const RawEvent& event);

// A box or dialog of the window runs its own event loop while it is up, and
// the window's events that arrive meanwhile are the box's: it hands them on
// here. The window's moves, size and frame changes are kept and its
// uncovered parts drawn again, as outside a box; its close waits in the
// window's queue (the program ends once the box is gone) and the box ends at
// once, cancelled: true when the event was such a close. Input is dropped.
bool OwnerEventDuringBox(const RawEvent& event);

}  // namespace platform
