// The main window and its message queue as the application uses them.
//
// TEMPORARY: the platform's window and event pump are being written; until
// they land this file keeps the window in memory (title, place, size,
// visibility) with a message queue that the program and tests fill. Its
// functions are the only place the application touches the window, so the
// switch to the platform window changes this file alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace client {

// Windows-style message codes, as the window procedure takes them.
constexpr uint32_t kWmMove = 0x0003;
constexpr uint32_t kWmSize = 0x0005;
constexpr uint32_t kWmPaint = 0x000F;
constexpr uint32_t kWmClose = 0x0010;
constexpr uint32_t kWmQuit = 0x0012;
constexpr uint32_t kWmActivateApp = 0x001C;
constexpr uint32_t kWmKeyDown = 0x0100;
constexpr uint32_t kWmKeyUp = 0x0101;
constexpr uint32_t kWmMouseMove = 0x0200;
constexpr uint32_t kWmLButtonDown = 0x0201;
constexpr uint32_t kWmLButtonUp = 0x0202;
constexpr uint32_t kWmLButtonDblClk = 0x0203;
constexpr uint32_t kWmRButtonDown = 0x0204;
constexpr uint32_t kWmRButtonUp = 0x0205;

struct WindowMessage {
  uint32_t message = 0;
  uintptr_t wparam = 0;
  intptr_t lparam = 0;  // mouse messages: x in the low 16 bits, y in the next 16
};

inline intptr_t MakePointParam(int x, int y) {
  return static_cast<intptr_t>((static_cast<uint32_t>(y & 0xFFFF) << 16) |
                               static_cast<uint32_t>(x & 0xFFFF));
}

// Style bits the window can carry.
constexpr uint32_t kStylePopup = 0x80000000u;
constexpr uint32_t kStyleCaptionFrame = 0x80CC0000u;  // pop-up, caption, system menu, sizing

struct AppWindow {
  std::string class_name;
  std::string title;
  std::vector<std::string> titles;  // every title set, in order
  int x = 0, y = 0, width = 0, height = 0;
  uint32_t style = 0;
  bool top_most = false;
  bool visible = false;
  bool destroyed = false;
};

using WindowProc = intptr_t (*)(AppWindow* window, uint32_t message, uintptr_t wparam,
                                intptr_t lparam);

// Registers the window class; false when that fails.
bool RegisterAppWindowClass(const char* class_name, WindowProc proc);
// One window of the registered class; null when it cannot be made.
AppWindow* CreateAppWindow(const char* class_name, const char* title, uint32_t style,
                           bool top_most, int x, int y, int width, int height);
// Idempotent; the record stays until the next window is created.
void DestroyAppWindow(AppWindow* window);
void SetAppWindowTitle(AppWindow* window, const char* title);
void ShowAppWindow(AppWindow* window);
void PlaceAppWindow(AppWindow* window, int x, int y, int width, int height);

// The queue: takes the oldest message without waiting; false when empty.
bool PeekAppMessage(WindowMessage* out);
// Hands a message to the window procedure; answers its result.
intptr_t DispatchAppMessage(AppWindow* window, const WindowMessage& message);
// Appends a message (the event pump, the program itself, tests).
void PostAppMessage(const WindowMessage& message);
void PostAppQuit();
// Default handling of a message the procedure does not take.
intptr_t DefaultWindowProc(AppWindow* window, uint32_t message, uintptr_t wparam,
                           intptr_t lparam);

// Colour depth of the screen the window is on (8 on the emulated display).
int DisplayBitsPerPixel();

// Tests: the depth to report, and a clean slate (queue emptied, class and
// window forgotten, failures off).
void SetDisplayBitsPerPixel(int bits);
void ResetAppWindowing();
// Tests: make class registration or window creation fail.
void FailAppWindowing(bool fail_register, bool fail_create);
// Number of messages waiting.
size_t PendingAppMessages();

}  // namespace client
