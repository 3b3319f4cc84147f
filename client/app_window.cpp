/*
 * Keeps the application's one window as a record in memory and its messages in a first-in,
 * first-out queue, all inside a single Windowing object made on first use. RegisterAppWindowClass
 * has to come first, because CreateAppWindow succeeds only for the registered class name with a
 * procedure set. Any thread may post messages under the mutex. The main loop takes them without
 * waiting through PeekAppMessage and hands each one to the registered procedure through
 * DispatchAppMessage. Test hooks report a chosen colour depth, force registration or creation to
 * fail, and bring everything back to its starting state.
 */
#include "client/app_window.h"

#include <deque>
#include <memory>
#include <mutex>

namespace client {
namespace {

struct Windowing {
  std::mutex mutex;  // the queue may be filled from another thread
  std::deque<WindowMessage> queue;
  std::string class_name;
  WindowProc proc = nullptr;
  // Owns the only window record. Each successful CreateAppWindow replaces and frees the previous
  // record.
  std::unique_ptr<AppWindow> window;
  int bits_per_pixel = 8;
  bool fail_register = false;
  bool fail_create = false;
};

// A function-local static, so the state is built on first use and its initialisation is
// thread-safe under C++11.
Windowing& W() {
  static Windowing w;
  return w;
}

}  // namespace

bool RegisterAppWindowClass(const char* class_name, WindowProc proc) {
  Windowing& w = W();
  if (w.fail_register || class_name == nullptr || proc == nullptr) return false;
  w.class_name = class_name;
  w.proc = proc;
  return true;
}

AppWindow* CreateAppWindow(const char* class_name, const char* title, uint32_t style,
                           bool top_most, int x, int y, int width, int height) {
  Windowing& w = W();
  // Comparing a std::string with a const char* compares the text, so the name passed here must
  // match the registered one exactly.
  if (w.fail_create || class_name == nullptr || w.proc == nullptr || w.class_name != class_name) {
    return nullptr;
  }
  auto window = std::make_unique<AppWindow>();
  window->class_name = class_name;
  window->title = title != nullptr ? title : "";
  window->style = style;
  window->top_most = top_most;
  window->x = x;
  window->y = y;
  window->width = width;
  window->height = height;
  w.window = std::move(window);
  return w.window.get();
}

// Only marks the record; the setters below then ignore it, and the memory stays until the next
// creation or a reset.
void DestroyAppWindow(AppWindow* window) {
  if (window != nullptr) {
    window->destroyed = true;
    window->visible = false;
  }
}

void SetAppWindowTitle(AppWindow* window, const char* title) {
  if (window == nullptr || window->destroyed) return;
  window->title = title != nullptr ? title : "";
  window->titles.push_back(window->title);
}

void ShowAppWindow(AppWindow* window) {
  if (window != nullptr && !window->destroyed) window->visible = true;
}

void PlaceAppWindow(AppWindow* window, int x, int y, int width, int height) {
  if (window == nullptr || window->destroyed) return;
  window->x = x;
  window->y = y;
  window->width = width;
  window->height = height;
  // Placing also makes the window visible, whatever it was before.
  window->visible = true;
}

bool PeekAppMessage(WindowMessage* out) {
  Windowing& w = W();
  std::lock_guard<std::mutex> lock(w.mutex);
  if (w.queue.empty()) return false;
  *out = w.queue.front();
  w.queue.pop_front();
  return true;
}

// Takes no lock, so the procedure may itself post messages without blocking on the queue's mutex.
intptr_t DispatchAppMessage(AppWindow* window, const WindowMessage& m) {
  Windowing& w = W();
  if (w.proc == nullptr) return 0;
  return w.proc(window, m.message, m.wparam, m.lparam);
}

void PostAppMessage(const WindowMessage& message) {
  Windowing& w = W();
  std::lock_guard<std::mutex> lock(w.mutex);
  w.queue.push_back(message);
}

void PostAppQuit() { PostAppMessage(WindowMessage{kWmQuit, 0, 0}); }

intptr_t DefaultWindowProc(AppWindow* window, uint32_t message, uintptr_t, intptr_t) {
  // Closing a window by default destroys it, as the system would.
  if (message == kWmClose) DestroyAppWindow(window);
  return 0;
}

int DisplayBitsPerPixel() { return W().bits_per_pixel; }

void SetDisplayBitsPerPixel(int bits) { W().bits_per_pixel = bits; }

// Only the queue is cleared under the lock, since other threads touch nothing but the queue.
void ResetAppWindowing() {
  Windowing& w = W();
  {
    std::lock_guard<std::mutex> lock(w.mutex);
    w.queue.clear();
  }
  w.class_name.clear();
  w.proc = nullptr;
  w.window.reset();
  w.bits_per_pixel = 8;
  w.fail_register = false;
  w.fail_create = false;
}

void FailAppWindowing(bool fail_register, bool fail_create) {
  W().fail_register = fail_register;
  W().fail_create = fail_create;
}

size_t PendingAppMessages() {
  Windowing& w = W();
  std::lock_guard<std::mutex> lock(w.mutex);
  return w.queue.size();
}

}  // namespace client
