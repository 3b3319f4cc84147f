#include "platform/window.h"

#include <algorithm>
#include <cstdlib>
#include <deque>

#include "platform/display_state.h"
#include "platform/keys.h"
#include "platform/termination.h"

namespace platform {
namespace detail {
std::unique_ptr<DisplayBackend> MakeHeadlessBackend();
void ResetDefaultFont();
}  // namespace detail

namespace {

struct Window {
  WindowHandle handle = 0;
  WindowDesc desc;
  bool visible = false;
  // The frame the window manager gave the shown window, once reported.
  bool frameReported = false;
  Rect frame{};
};

struct ClickMemory {
  bool valid = false;
  int32_t x = 0, y = 0;
  uint32_t timeMs = 0;
};

struct WindowSystem {
  Window window;  // handle 0: none
  WindowHandle nextHandle = 0x100;
  std::deque<Message> queue;
  bool quitPending = false;
  int32_t quitCode = 0;
  int32_t cursorX = 0, cursorY = 0;
  bool leftDown = false, rightDown = false;
  ClickMemory lastClick[3];  // by button
  bool shiftLeft = false;
  // The last key pressed, to which the text it typed belongs.
  int32_t lastKeyDown = 0;
  bool lastKeyDownRepeated = false;
  // The size of the picture last presented over the whole client area (0:
  // none yet); mouse positions are given in its pixels.
  int32_t pictureWidth = 0, pictureHeight = 0;
};

WindowSystem& Windows() {
  static WindowSystem* w = new WindowSystem;
  return *w;
}

Window* Live(WindowHandle handle) {
  Window& w = Windows().window;
  return handle != 0 && w.handle == handle ? &w : nullptr;
}

int32_t FrameWidth(uint32_t style) {
  if (style & kStyleSizingFrame) return kSizingFrameWidth;
  if (style & kStyleCaption) return kThinFrameWidth;
  return 0;
}

// The frame's width on each side: as reported for the live window of this
// style, else as the style makes it.
Rect FrameFor(uint32_t style) {
  const Window& w = Windows().window;
  if (w.handle != 0 && w.frameReported && w.desc.style == style) return w.frame;
  const int32_t f = FrameWidth(style);
  const int32_t caption = (style & kStyleCaption) ? kCaptionHeight : 0;
  return Rect{f, f + caption, f, f};
}

Rect OuterRect(const Window& w) {
  return Rect{w.desc.x, w.desc.y, w.desc.x + w.desc.width, w.desc.y + w.desc.height};
}

Rect ClientScreenRect(const Window& w) {
  const Rect f = w.frameReported ? w.frame : FrameFor(w.desc.style);
  Rect r{w.desc.x + f.left, w.desc.y + f.top, w.desc.x + w.desc.width - f.right,
         w.desc.y + w.desc.height - f.bottom};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// Client pixel p of a client area `size` pixels long shows picture pixel
// floor(p * picture / size), as the present's stretch maps them.
int32_t ToPicture(int32_t p, int32_t picture, int32_t size) {
  if (picture <= 0 || size <= 0 || picture == size) return p;
  int64_t n = static_cast<int64_t>(p) * picture;
  int64_t q = n / size;
  if (n % size != 0 && n < 0) --q;
  return static_cast<int32_t>(q);
}

// A mouse position in client pixels, in pixels of the picture shown there.
// Full screen, the back end already reports the picture's own coordinates.
void ClientToPicture(int32_t* x, int32_t* y) {
  WindowSystem& ws = Windows();
  if (ws.window.handle == 0 || IsScreenFullScreen()) return;
  Rect c = ClientScreenRect(ws.window);
  *x = ToPicture(*x, ws.pictureWidth, c.right - c.left);
  *y = ToPicture(*y, ws.pictureHeight, c.bottom - c.top);
}

// Moves the outer rectangle wholly inside the usable area of its display
// (as far as it fits: the top-left corner stays inside when it is larger).
void FitToUsableArea(WindowDesc* desc) {
  Rect outer{desc->x, desc->y, desc->x + desc->width, desc->y + desc->height};
  Rect area{};
  if (!CurrentDisplayBackend().UsableArea(outer, &area)) {
    detail::EnsureDesktop();
    area = Rect{0, 0, detail::Screen().desktopWidth, detail::Screen().desktopHeight};
  }
  if (area.right <= area.left || area.bottom <= area.top) return;
  desc->x = std::max(std::min(desc->x, area.right - desc->width), area.left);
  desc->y = std::max(std::min(desc->y, area.bottom - desc->height), area.top);
}

WindowState StateOf(const Window& w) {
  WindowState s;
  s.title = w.desc.title;
  s.outer = OuterRect(w);
  s.client = ClientScreenRect(w);
  s.style = w.desc.style;
  s.topMost = w.desc.topMost;
  s.visible = w.visible;
  return s;
}

void Push(uint32_t type, uintptr_t wParam, intptr_t lParam) {
  WindowSystem& ws = Windows();
  if (ws.window.handle == 0) return;
  ws.queue.push_back(Message{ws.window.handle, type, wParam, lParam});
}

uintptr_t MouseFlags() {
  WindowSystem& ws = Windows();
  uintptr_t f = 0;
  if (ws.leftDown) f |= kMkLButton;
  if (ws.rightDown) f |= kMkRButton;
  if (IsKeyDown(kVkShift)) f |= kMkShift;
  if (IsKeyDown(kVkControl)) f |= kMkControl;
  return f;
}

void PostGeometry(const Rect& oldClient, const Rect& newClient) {
  if (oldClient.left != newClient.left || oldClient.top != newClient.top)
    Push(kMsgMove, 0, PackPoint(newClient.left, newClient.top));
  if (oldClient.right - oldClient.left != newClient.right - newClient.left ||
      oldClient.bottom - oldClient.top != newClient.bottom - newClient.top)
    Push(kMsgSize, 0,
         PackPoint(newClient.right - newClient.left, newClient.bottom - newClient.top));
}

// The user (or a termination request) asks to close the window. Once the
// program has begun to end, a request adds nothing: a close that already
// waits in the queue is the same request (a desktop may report one close
// twice, as the window's close and as the application's quit), and once the
// quit message waits the program is ending (Esc, or a close that was carried
// out, saved and posted it; acting again would save again). Without a window
// the quit message comes instead.
void RequestClose() {
  WindowSystem& ws = Windows();
  if (ws.quitPending) return;
  if (ws.window.handle == 0) {
    ws.quitPending = true;
    ws.quitCode = 0;
    return;
  }
  for (const Message& m : ws.queue)
    if (m.type == kMsgClose) return;
  Push(kMsgClose, 0, 0);
}

void Pump() {
  std::vector<RawEvent> events;
  CurrentDisplayBackend().PollEvents(&events);
  for (const RawEvent& e : events) DeliverRawEvent(e);
}

}  // namespace

namespace detail {

bool VisibleClientRect(Rect* out) {
  Window& w = Windows().window;
  if (w.handle == 0 || !w.visible) return false;
  *out = ClientScreenRect(w);
  return true;
}

void NoteClientPicture(const Rect& screenRect, int32_t width, int32_t height) {
  WindowSystem& ws = Windows();
  if (ws.window.handle == 0) return;
  Rect c = ClientScreenRect(ws.window);
  if (screenRect.left != c.left || screenRect.top != c.top || screenRect.right != c.right ||
      screenRect.bottom != c.bottom)
    return;
  ws.pictureWidth = width;
  ws.pictureHeight = height;
}

std::vector<std::string> StackingWithBox(const std::string& title, WindowHandle owner) {
  const Window& w = Windows().window;
  if (w.handle == 0 || !w.visible) return {title};
  if (owner != w.handle && w.desc.topMost) return {w.desc.title, title};
  return {title, w.desc.title};
}

void RefreshWindow() {
  Window& w = Windows().window;
  if (w.handle != 0) CurrentDisplayBackend().UpdateWindow(StateOf(w));
}

void ResetWindows() {
  WindowSystem& ws = Windows();
  if (ws.window.handle != 0) DestroyWindow(ws.window.handle);
  ws.queue.clear();
  ws.quitPending = false;
  ws.quitCode = 0;
  ws.cursorX = ws.cursorY = 0;
  ws.leftDown = ws.rightDown = false;
  for (auto& c : ws.lastClick) c = ClickMemory{};
  ReleaseAllKeys();
}

}  // namespace detail

// ---------------------------------------------------------------- back end

void SetDisplayBackend(std::unique_ptr<DisplayBackend> backend) {
  detail::ResetDefaultFont();
  auto& s = detail::Screen();
  s.backend = backend ? std::move(backend) : detail::MakeHeadlessBackend();
  s.desktopRead = false;
}

DisplayBackend& CurrentDisplayBackend() {
  auto& s = detail::Screen();
  if (!s.backend) s.backend = detail::MakeHeadlessBackend();
  return *s.backend;
}

// ---------------------------------------------------------------- window

WindowHandle CreateMainWindow(const WindowDesc& desc) {
  WindowSystem& ws = Windows();
  if (detail::Fault(headless::Op::kCreateWindow) != 0) return 0;
  if (ws.window.handle != 0 || desc.width <= 0 || desc.height <= 0) return 0;
  Window w;
  w.handle = ws.nextHandle++;
  w.desc = desc;
  FitToUsableArea(&w.desc);
  w.visible = false;
  if (!CurrentDisplayBackend().OpenWindow(StateOf(w))) return 0;
  ws.window = w;
  ws.queue.clear();
  ws.quitPending = false;
  ws.pictureWidth = ws.pictureHeight = 0;
  return w.handle;
}

void DestroyWindow(WindowHandle handle) {
  if (Live(handle) == nullptr) return;
  WindowSystem& ws = Windows();
  CurrentDisplayBackend().CloseWindow();
  ws.window = Window{};
  ws.queue.clear();
  ws.pictureWidth = ws.pictureHeight = 0;
  ReleaseAllKeys();
}

bool IsWindow(WindowHandle handle) { return Live(handle) != nullptr; }

WindowHandle MainWindow() { return Windows().window.handle; }

bool SetWindowTitle(WindowHandle handle, std::string_view title) {
  Window* w = Live(handle);
  if (w == nullptr) return false;
  w->desc.title = std::string(title);
  CurrentDisplayBackend().UpdateWindow(StateOf(*w));
  return true;
}

std::string GetWindowTitle(WindowHandle handle) {
  Window* w = Live(handle);
  return w != nullptr ? w->desc.title : std::string();
}

bool MoveWindow(WindowHandle handle, int32_t x, int32_t y, int32_t width, int32_t height) {
  Window* w = Live(handle);
  if (w == nullptr || width <= 0 || height <= 0) return false;
  Rect before = ClientScreenRect(*w);
  w->desc.x = x;
  w->desc.y = y;
  w->desc.width = width;
  w->desc.height = height;
  FitToUsableArea(&w->desc);
  CurrentDisplayBackend().UpdateWindow(StateOf(*w));
  PostGeometry(before, ClientScreenRect(*w));
  return true;
}

bool SetWindowStyle(WindowHandle handle, uint32_t style) {
  Window* w = Live(handle);
  if (w == nullptr) return false;
  Rect before = ClientScreenRect(*w);
  // Another style gets another frame: the window manager reports it anew.
  if (style != w->desc.style) w->frameReported = false;
  w->desc.style = style;
  CurrentDisplayBackend().UpdateWindow(StateOf(*w));
  PostGeometry(before, ClientScreenRect(*w));
  return true;
}

uint32_t GetWindowStyle(WindowHandle handle) {
  Window* w = Live(handle);
  return w != nullptr ? w->desc.style : 0;
}

bool SetWindowTopMost(WindowHandle handle, bool topMost) {
  Window* w = Live(handle);
  if (w == nullptr) return false;
  w->desc.topMost = topMost;
  CurrentDisplayBackend().UpdateWindow(StateOf(*w));
  return true;
}

bool IsWindowTopMost(WindowHandle handle) {
  Window* w = Live(handle);
  return w != nullptr && w->desc.topMost;
}

bool ShowWindow(WindowHandle handle, bool show) {
  Window* w = Live(handle);
  if (w == nullptr) return false;
  bool was = w->visible;
  w->visible = show;
  CurrentDisplayBackend().UpdateWindow(StateOf(*w));
  if (show && !was) Push(kMsgPaint, 0, 0);
  return true;
}

bool IsWindowVisible(WindowHandle handle) {
  Window* w = Live(handle);
  return w != nullptr && w->visible;
}

bool GetWindowRect(WindowHandle handle, Rect* out) {
  Window* w = Live(handle);
  if (w == nullptr || out == nullptr) return false;
  *out = OuterRect(*w);
  return true;
}

bool GetClientRect(WindowHandle handle, Rect* out) {
  Window* w = Live(handle);
  if (w == nullptr || out == nullptr) return false;
  Rect c = ClientScreenRect(*w);
  *out = Rect{0, 0, c.right - c.left, c.bottom - c.top};
  return true;
}

void OuterSizeForClient(uint32_t style, int32_t clientWidth, int32_t clientHeight, int32_t* width,
                        int32_t* height) {
  const Rect f = FrameFor(style);
  if (width != nullptr) *width = clientWidth + f.left + f.right;
  if (height != nullptr) *height = clientHeight + f.top + f.bottom;
}

bool ClientOrigin(WindowHandle handle, int32_t* x, int32_t* y) {
  Window* w = Live(handle);
  if (w == nullptr) return false;
  Rect c = ClientScreenRect(*w);
  if (x != nullptr) *x = c.left;
  if (y != nullptr) *y = c.top;
  return true;
}

// ---------------------------------------------------------------- messages

bool PeekMessage(Message* out) {
  if (out == nullptr) return false;
  Pump();
  WindowSystem& ws = Windows();
  // SIGTERM, SIGINT and SIGHUP end the program as closing its window does.
  if (TakeTerminationRequest()) RequestClose();
  if (!ws.queue.empty()) {
    *out = ws.queue.front();
    ws.queue.pop_front();
    return true;
  }
  if (ws.quitPending) {
    ws.quitPending = false;
    *out = Message{0, kMsgQuit, static_cast<uintptr_t>(ws.quitCode), 0};
    return true;
  }
  return false;
}

bool WaitMessage(uint32_t timeoutMs) {
  WindowSystem& ws = Windows();
  if (!ws.queue.empty() || ws.quitPending) return true;
  return CurrentDisplayBackend().WaitEvents(timeoutMs);
}

bool PostMessage(WindowHandle handle, uint32_t type, uintptr_t wParam, intptr_t lParam) {
  if (Live(handle) == nullptr) return false;
  if (type == kMsgQuit) {
    PostQuitMessage(static_cast<int32_t>(wParam));
    return true;
  }
  Windows().queue.push_back(Message{handle, type, wParam, lParam});
  return true;
}

void PostQuitMessage(int32_t exitCode) {
  WindowSystem& ws = Windows();
  ws.quitPending = true;
  ws.quitCode = exitCode;
}

intptr_t DispatchMessage(const Message& message) {
  if (message.type == kMsgQuit) return 0;
  return SendMessage(message.window, message.type, message.wParam, message.lParam);
}

intptr_t SendMessage(WindowHandle handle, uint32_t type, uintptr_t wParam, intptr_t lParam) {
  Window* w = Live(handle);
  if (w == nullptr) return 0;
  WindowProc proc = w->desc.proc != nullptr ? w->desc.proc : DefaultWindowProc;
  return proc(handle, type, wParam, lParam);
}

intptr_t DefaultWindowProc(WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

WindowHandle BoxOwner() {
  const Window& w = Windows().window;
  return w.handle != 0 && w.visible ? w.handle : 0;
}

bool OwnerEventDuringBox(const RawEvent& event) {
  switch (event.kind) {
    // Where the player puts the window and what it shows stay the window's
    // own while a box is up: a later placement must not undo a move.
    case RawEventKind::kExposed:
    case RawEventKind::kMoved:
    case RawEventKind::kResized:
    case RawEventKind::kFrameChanged: DeliverRawEvent(event); return false;
    default: break;
  }
  if (event.kind != RawEventKind::kCloseRequested || Windows().window.handle == 0) return false;
  RequestClose();
  return true;
}

bool GetCursorPosition(int32_t* x, int32_t* y) {
  WindowSystem& ws = Windows();
  if (x != nullptr) *x = ws.cursorX;
  if (y != nullptr) *y = ws.cursorY;
  return ws.window.handle != 0;
}

void DeliverRawEvent(const RawEvent& raw) {
  WindowSystem& ws = Windows();
  RawEvent e = raw;
  if (e.kind == RawEventKind::kMouseMove || e.kind == RawEventKind::kMouseDown ||
      e.kind == RawEventKind::kMouseUp)
    ClientToPicture(&e.x, &e.y);
  switch (e.kind) {
    case RawEventKind::kKeyDown: {
      bool was = IsKeyDown(e.key);
      SetKeyDown(e.key, true);
      ws.lastKeyDown = e.key;
      ws.lastKeyDownRepeated = was || e.repeat;
      Push(kMsgKeyDown, static_cast<uintptr_t>(e.key & 0xFF),
           1 | ((was || e.repeat) ? (intptr_t{1} << 30) : 0));
      break;
    }
    case RawEventKind::kKeyUp:
      SetKeyDown(e.key, false);
      Push(kMsgKeyUp, static_cast<uintptr_t>(e.key & 0xFF), 1 | (intptr_t{3} << 30));
      break;
    case RawEventKind::kMouseMove:
      ws.cursorX = e.x;
      ws.cursorY = e.y;
      Push(kMsgMouseMove, MouseFlags(), PackPoint(e.x, e.y));
      break;
    case RawEventKind::kMouseDown: {
      if (e.button != 1 && e.button != 2) break;
      ws.cursorX = e.x;
      ws.cursorY = e.y;
      (e.button == 1 ? ws.leftDown : ws.rightDown) = true;
      ClickMemory& last = ws.lastClick[e.button];
      bool doubleClick = ws.window.desc.doubleClicks && last.valid &&
                         e.timeMs - last.timeMs <= kDoubleClickTimeMs &&
                         std::abs(e.x - last.x) <= kDoubleClickDistance &&
                         std::abs(e.y - last.y) <= kDoubleClickDistance;
      // A double click ends the pair: the next press starts a new one.
      last = doubleClick ? ClickMemory{} : ClickMemory{true, e.x, e.y, e.timeMs};
      uint32_t type = e.button == 1 ? (doubleClick ? kMsgLButtonDoubleClick : kMsgLButtonDown)
                                    : (doubleClick ? kMsgRButtonDoubleClick : kMsgRButtonDown);
      Push(type, MouseFlags(), PackPoint(e.x, e.y));
      break;
    }
    case RawEventKind::kMouseUp:
      if (e.button != 1 && e.button != 2) break;
      ws.cursorX = e.x;
      ws.cursorY = e.y;
      (e.button == 1 ? ws.leftDown : ws.rightDown) = false;
      Push(e.button == 1 ? kMsgLButtonUp : kMsgRButtonUp, MouseFlags(), PackPoint(e.x, e.y));
      break;
    case RawEventKind::kCloseRequested: RequestClose(); break;
    case RawEventKind::kFocusGained: Push(kMsgActivateApp, 1, 0); break;
    case RawEventKind::kFocusLost:
      // Keys released while the window had no focus never report it.
      ReleaseAllKeys();
      Push(kMsgActivateApp, 0, 0);
      break;
    case RawEventKind::kExposed:
      // Drawn again at once: the game may draw no frame for a while (before
      // the first, while a box is up, while the world loads).
      CurrentDisplayBackend().Repaint();
      Push(kMsgPaint, 0, 0);
      break;
    case RawEventKind::kMoved: {
      Window& w = ws.window;
      if (w.handle == 0) break;
      Rect before = ClientScreenRect(w);
      w.desc.x += e.x - before.left;
      w.desc.y += e.y - before.top;
      PostGeometry(before, ClientScreenRect(w));
      break;
    }
    case RawEventKind::kFrameChanged: {
      // The outer rectangle keeps its corner and grows or shrinks around the
      // client area by the real frame, then is placed wholly inside the
      // usable area again.
      Window& w = ws.window;
      const Rect& f = e.frame;
      if (w.handle == 0 || f.left < 0 || f.top < 0 || f.right < 0 || f.bottom < 0) break;
      if (w.frameReported && f.left == w.frame.left && f.top == w.frame.top &&
          f.right == w.frame.right && f.bottom == w.frame.bottom)
        break;
      Rect before = ClientScreenRect(w);
      w.desc.width = before.right - before.left + f.left + f.right;
      w.desc.height = before.bottom - before.top + f.top + f.bottom;
      w.frame = f;
      w.frameReported = true;
      FitToUsableArea(&w.desc);
      CurrentDisplayBackend().UpdateWindow(StateOf(w));
      PostGeometry(before, ClientScreenRect(w));
      break;
    }
    case RawEventKind::kText:
      if (e.character != 0)
        Push(kMsgChar, e.character,
             (ws.lastKeyDown & 0xFF) | (ws.lastKeyDownRepeated ? (intptr_t{1} << 30) : 0));
      break;
    case RawEventKind::kResized: {
      Window& w = ws.window;
      if (w.handle == 0 || e.x <= 0 || e.y <= 0) break;
      Rect before = ClientScreenRect(w);
      w.desc.width += e.x - (before.right - before.left);
      w.desc.height += e.y - (before.bottom - before.top);
      PostGeometry(before, ClientScreenRect(w));
      break;
    }
  }
}

}  // namespace platform
