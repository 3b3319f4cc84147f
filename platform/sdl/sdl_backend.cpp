#include "platform/sdl/sdl_backend.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <memory>
#include <string>

#include "platform/display.h"
#include "platform/display_backend.h"
#include "platform/keys.h"
#include "platform/message_box.h"
#include "platform/sdl/audio_sdl.h"
#include "platform/sdl/dialog_sdl.h"
#include "platform/sdl/joystick_sdl.h"
#include "platform/sdl/window_races.h"

namespace platform::sdl {
namespace {

constexpr const char* kFontDir = "/usr/share/fonts/truetype/liberation/";

// Virtual-key code of a key position (US layout, as the client types).
int32_t VirtualKey(SDL_Scancode code) {
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) return 'A' + (code - SDL_SCANCODE_A);
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) return '1' + (code - SDL_SCANCODE_1);
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) return kVkF1 + (code - SDL_SCANCODE_F1);
  if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9)
    return 0x61 + (code - SDL_SCANCODE_KP_1);
  switch (code) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_KP_0: return 0x60;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return 0x0D;
    case SDL_SCANCODE_ESCAPE: return kVkEscape;
    case SDL_SCANCODE_BACKSPACE: return 0x08;
    case SDL_SCANCODE_TAB: return 0x09;
    case SDL_SCANCODE_SPACE: return 0x20;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT: return kVkShift;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: return kVkControl;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT: return 0x12;
    case SDL_SCANCODE_PAGEUP: return kVkPageUp;
    case SDL_SCANCODE_PAGEDOWN: return kVkPageDown;
    case SDL_SCANCODE_END: return 0x23;
    case SDL_SCANCODE_HOME: return kVkHome;
    case SDL_SCANCODE_LEFT: return kVkLeft;
    case SDL_SCANCODE_UP: return kVkUp;
    case SDL_SCANCODE_RIGHT: return kVkRight;
    case SDL_SCANCODE_DOWN: return kVkDown;
    case SDL_SCANCODE_INSERT: return 0x2D;
    case SDL_SCANCODE_DELETE: return 0x2E;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x6A;
    case SDL_SCANCODE_KP_PLUS: return kVkAdd;
    case SDL_SCANCODE_KP_MINUS: return 0x6D;
    case SDL_SCANCODE_KP_PERIOD: return 0x6E;
    case SDL_SCANCODE_KP_DIVIDE: return 0x6F;
    case SDL_SCANCODE_SEMICOLON: return 0xBA;
    case SDL_SCANCODE_EQUALS: return 0xBB;
    case SDL_SCANCODE_COMMA: return 0xBC;
    case SDL_SCANCODE_MINUS: return 0xBD;
    case SDL_SCANCODE_PERIOD: return 0xBE;
    case SDL_SCANCODE_SLASH: return 0xBF;
    case SDL_SCANCODE_GRAVE: return 0xC0;
    case SDL_SCANCODE_LEFTBRACKET: return 0xDB;
    case SDL_SCANCODE_BACKSLASH: return 0xDC;
    case SDL_SCANCODE_RIGHTBRACKET: return 0xDD;
    case SDL_SCANCODE_APOSTROPHE: return 0xDE;
    case SDL_SCANCODE_NONUSBACKSLASH: return 0xE2;
    default: return 0;
  }
}

// Liberation Sans at a cell height: the point size is adjusted once so that
// ascent + descent match the height asked for, as a GDI cell height does.
class TtfFont : public GlyphSource {
 public:
  static std::unique_ptr<TtfFont> Open(const FontDesc& desc) {
    int32_t height = desc.height < 0 ? -desc.height : desc.height;
    if (height == 0) height = 16;
    std::string path = std::string(kFontDir) + (desc.weight >= 600 ? "LiberationSans-Bold.ttf"
                                                                   : "LiberationSans-Regular.ttf");
    TTF_Font* font = TTF_OpenFont(path.c_str(), height);
    if (font == nullptr) return nullptr;
    int32_t cell = TTF_FontHeight(font);
    if (cell > 0 && cell != height) {
      int32_t points = height * height / cell;
      if (points > 0) TTF_SetFontSize(font, points);
    }
    TTF_SetFontHinting(font, TTF_HINTING_MONO);
    return std::unique_ptr<TtfFont>(new TtfFont(font));
  }
  ~TtfFont() override { TTF_CloseFont(font_); }
  TextMetrics Metrics() const override {
    TextMetrics m;
    m.ascent = TTF_FontAscent(font_);
    m.descent = -TTF_FontDescent(font_);
    m.height = TTF_FontHeight(font_);
    int w = 0, h = 0;
    TTF_SizeText(font_, "x", &w, &h);
    m.averageCharWidth = w;
    return m;
  }
  int32_t Measure(std::string_view text) const override {
    if (text.empty()) return 0;
    std::string s(text);
    int w = 0, h = 0;
    return TTF_SizeText(font_, s.c_str(), &w, &h) == 0 ? w : 0;
  }
  bool Render(std::string_view text, std::vector<uint8_t>* mask, int32_t* width) const override {
    *width = 0;
    mask->clear();
    if (text.empty()) return true;
    std::string s(text);
    // Solid: one colour, no anti-aliasing; pixel 0 is the background.
    SDL_Surface* glyphs = TTF_RenderText_Solid(font_, s.c_str(), SDL_Color{255, 255, 255, 255});
    if (glyphs == nullptr) return false;
    int32_t height = TTF_FontHeight(font_);
    *width = glyphs->w;
    mask->assign(static_cast<size_t>(glyphs->w) * height, 0);
    SDL_LockSurface(glyphs);
    for (int32_t y = 0; y < glyphs->h && y < height; ++y) {
      const uint8_t* row = static_cast<const uint8_t*>(glyphs->pixels) + y * glyphs->pitch;
      for (int32_t x = 0; x < glyphs->w; ++x)
        (*mask)[static_cast<size_t>(y) * glyphs->w + x] = row[x] != 0;
    }
    SDL_UnlockSurface(glyphs);
    SDL_FreeSurface(glyphs);
    return true;
  }

 private:
  explicit TtfFont(TTF_Font* font) : font_(font) {}
  TTF_Font* font_;
};

class SdlBackend : public DisplayBackend {
 public:
  ~SdlBackend() override { CloseWindow(); }

  void Desktop(int32_t* width, int32_t* height, int32_t* bits) override {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
      *width = mode.w;
      *height = mode.h;
    } else {
      *width = 1280;
      *height = 1024;
    }
    *bits = 8;  // the emulated display is palettised
  }

  bool OpenWindow(const WindowState& state) override {
    CloseWindow();
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (!(state.style & kStyleCaption)) flags |= SDL_WINDOW_BORDERLESS;
    if (state.style & kStyleSizingFrame) flags |= SDL_WINDOW_RESIZABLE;
    if (state.topMost) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    topMost_ = state.topMost;
    int w = state.client.right - state.client.left, h = state.client.bottom - state.client.top;
    // Before the window manager has framed the window a position places the
    // frame's corner: the outer rectangle's.
    bordersKnown_ = false;
    // Presents wait for the vertical blank where the driver offers it.
    const OwnWindow made = OpenOwnWindow(
        state.title.c_str(), state.outer.left, state.outer.top, w > 0 ? w : 1, h > 0 ? h : 1, flags,
        {SDL_RENDERER_PRESENTVSYNC, SDL_RENDERER_SOFTWARE | SDL_RENDERER_PRESENTVSYNC, 0,
         SDL_RENDERER_SOFTWARE});
    window_ = made.window;
    renderer_ = made.renderer;
    if (window_ == nullptr) return false;
    lastPresent_ = 0;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_StartTextInput();  // typed characters come as text in the desktop's layout
    UpdateWindow(state);
    return true;
  }

  void UpdateWindow(const WindowState& state) override {
    if (window_ == nullptr) return;
    SDL_SetWindowTitle(window_, state.title.c_str());
    // Only a change is applied: a dialog lifts the top-most state while it
    // is up, and the window's updates meanwhile (its frame learnt, a move)
    // leave that to it.
    if (state.topMost != topMost_) {
      SDL_SetWindowAlwaysOnTop(window_, state.topMost ? SDL_TRUE : SDL_FALSE);
      topMost_ = state.topMost;
    }
    if (fullScreen_ && !IsScreenFullScreen()) {
      SDL_SetWindowFullscreen(window_, 0);
      fullScreen_ = false;
    }
    if (!fullScreen_) {
      SDL_SetWindowBordered(window_, (state.style & kStyleCaption) ? SDL_TRUE : SDL_FALSE);
      int w = state.client.right - state.client.left, h = state.client.bottom - state.client.top;
      if (w > 0 && h > 0) SDL_SetWindowSize(window_, w, h);
      // The frame's corner goes to the outer rectangle's: until SDL knows
      // the frame a position places the frame's corner; once it knows it, a
      // position places the client area, inside the frame by its widths.
      int top = 0, left = 0, bottom = 0, right = 0;
      if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0) top = left = 0;
      SDL_SetWindowPosition(window_, state.outer.left + left, state.outer.top + top);
    }
    if (state.visible)
      SDL_ShowWindow(window_);
    else
      SDL_HideWindow(window_);
  }

  void CloseWindow() override {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    CloseOwnWindow(window_, renderer_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    fullScreen_ = false;
  }

  void ShowFrame(const uint32_t* rgb, int32_t width, int32_t height, bool fullScreen) override {
    if (window_ == nullptr || renderer_ == nullptr) return;
    if (fullScreen != fullScreen_) {
      SDL_Rect bounds;
      const int display = SDL_GetWindowDisplayIndex(window_);
      if (fullScreen && SDL_GetDisplayBounds(display >= 0 ? display : 0, &bounds) == 0) {
        // Without a window manager nothing makes the window cover the
        // display for full screen: it is made to cover it first.
        SDL_SetWindowPosition(window_, bounds.x, bounds.y);
        SDL_SetWindowSize(window_, bounds.w, bounds.h);
      }
      SDL_SetWindowFullscreen(window_, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
      fullScreen_ = fullScreen;
    }
    if (texture_ == nullptr || width != textureWidth_ || height != textureHeight_) {
      if (texture_ != nullptr) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                   width, height);
      textureWidth_ = width;
      textureHeight_ = height;
      if (texture_ == nullptr) return;
    }
    // Full screen, the picture keeps its own size as the logical size
    // (scaled with its aspect kept) and mouse positions come back in its
    // pixels. Windowed, the picture is the client area's own size and is
    // shown pixel for pixel.
    SDL_RenderSetLogicalSize(renderer_, fullScreen ? width : 0, fullScreen ? height : 0);
    SDL_UpdateTexture(texture_, nullptr, rgb, width * 4);
    DrawLastFrame();
    SDL_RenderPresent(renderer_);
    Pace();
  }

  // Without a driver that waits for the vertical blank (or with one that
  // does not really wait), the present waits out the rest of the display's
  // refresh period itself, so that a loop that presents frame after frame
  // does not spin.
  void Pace() {
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    int hz = 0;
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(window_);
    if (SDL_GetCurrentDisplayMode(display >= 0 ? display : 0, &mode) == 0) hz = mode.refresh_rate;
    if (hz <= 0 || hz > 500) hz = 60;
    const Uint64 period = frequency / static_cast<Uint64>(hz);
    Uint64 now = SDL_GetPerformanceCounter();
    if (lastPresent_ != 0 && now - lastPresent_ < period * 3 / 4) {
      const Uint64 rest = period - (now - lastPresent_);
      SDL_Delay(static_cast<Uint32>(rest * 1000 / frequency));
      now = SDL_GetPerformanceCounter();
    }
    lastPresent_ = now;
  }

  bool UsableArea(const Rect& window, Rect* out) override {
    const int cx = window.left + (window.right - window.left) / 2;
    const int cy = window.top + (window.bottom - window.top) / 2;
    int chosen = 0;
    const int displays = SDL_GetNumVideoDisplays();
    for (int i = 0; i < displays; ++i) {
      SDL_Rect bounds;
      if (SDL_GetDisplayBounds(i, &bounds) == 0 && cx >= bounds.x && cx < bounds.x + bounds.w &&
          cy >= bounds.y && cy < bounds.y + bounds.h) {
        chosen = i;
        break;
      }
    }
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(chosen, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
      return false;
    *out = Rect{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
    return true;
  }

  // The frame the window manager drew around the shown window, when SDL
  // has learnt it and it is new.
  void ReportFrame(std::vector<RawEvent>* out) {
    if (window_ == nullptr || fullScreen_ || !(SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN))
      return;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0) return;
    const Rect frame{left, top, right, bottom};
    if (bordersKnown_ && frame.left == frame_.left && frame.top == frame_.top &&
        frame.right == frame_.right && frame.bottom == frame_.bottom)
      return;
    bordersKnown_ = true;
    frame_ = frame;
    RawEvent r;
    r.kind = RawEventKind::kFrameChanged;
    r.frame = frame;
    out->push_back(r);
  }

  void PollEvents(std::vector<RawEvent>* out) override {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      ReportFrame(out);
      RawEvent r;
      switch (e.type) {
        case SDL_QUIT: r.kind = RawEventKind::kCloseRequested; break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
          r.kind = e.type == SDL_KEYDOWN ? RawEventKind::kKeyDown : RawEventKind::kKeyUp;
          r.key = VirtualKey(e.key.keysym.scancode);
          r.repeat = e.key.repeat != 0;
          r.timeMs = e.key.timestamp;
          if (r.key == 0) continue;
          break;
        case SDL_TEXTINPUT:
          // What the pressed key typed, in the desktop's layout with the
          // Shift state of the press; the chat line takes printable ASCII.
          for (const char* c = e.text.text; *c != 0; ++c) {
            const auto byte = static_cast<uint8_t>(*c);
            if (byte < 0x20 || byte > 0x7E) continue;
            RawEvent t;
            t.kind = RawEventKind::kText;
            t.character = byte;
            out->push_back(t);
          }
          continue;
        case SDL_MOUSEMOTION:
          r.kind = RawEventKind::kMouseMove;
          r.x = e.motion.x;
          r.y = e.motion.y;
          r.timeMs = e.motion.timestamp;
          break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
          if (e.button.button != SDL_BUTTON_LEFT && e.button.button != SDL_BUTTON_RIGHT) continue;
          r.kind =
              e.type == SDL_MOUSEBUTTONDOWN ? RawEventKind::kMouseDown : RawEventKind::kMouseUp;
          r.button = e.button.button == SDL_BUTTON_LEFT ? 1 : 2;
          r.x = e.button.x;
          r.y = e.button.y;
          r.timeMs = e.button.timestamp;
          break;
        case SDL_WINDOWEVENT:
          if (!WindowEvent(e.window, &r)) continue;
          break;
        default: continue;
      }
      out->push_back(r);
    }
    ReportFrame(out);
  }

  // An event of the game window as the window layer takes it; false for one
  // it does not take (full screen, the desktop's moves and sizes are not the
  // window's own).
  bool WindowEvent(const SDL_WindowEvent& e, RawEvent* r) const {
    switch (e.event) {
      case SDL_WINDOWEVENT_CLOSE: r->kind = RawEventKind::kCloseRequested; return true;
      case SDL_WINDOWEVENT_FOCUS_GAINED: r->kind = RawEventKind::kFocusGained; return true;
      case SDL_WINDOWEVENT_FOCUS_LOST: r->kind = RawEventKind::kFocusLost; return true;
      case SDL_WINDOWEVENT_EXPOSED: r->kind = RawEventKind::kExposed; return true;
      case SDL_WINDOWEVENT_MOVED:
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        if (fullScreen_) return false;
        r->kind = e.event == SDL_WINDOWEVENT_MOVED ? RawEventKind::kMoved : RawEventKind::kResized;
        r->x = e.data1;
        r->y = e.data2;
        return true;
      default: return false;
    }
  }

  bool WaitEvents(uint32_t timeoutMs) override {
    return SDL_WaitEventTimeout(nullptr, static_cast<int>(timeoutMs)) != 0;
  }

  std::unique_ptr<GlyphSource> OpenFont(const FontDesc& desc) override {
    return TtfFont::Open(desc);
  }

  bool ReadBack(std::vector<uint32_t>* pixels, int32_t* width, int32_t* height) {
    if (renderer_ == nullptr || texture_ == nullptr) return false;
    // What the renderer really shows, at the window's output size.
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return false;
    std::vector<uint32_t> shown(static_cast<size_t>(w) * h);
    // The renderer's buffer is undefined after a present: draw the frame
    // again and read it before presenting.
    DrawLastFrame();
    int logicalWidth = 0, logicalHeight = 0;
    SDL_RenderGetLogicalSize(renderer_, &logicalWidth, &logicalHeight);
    SDL_RenderSetLogicalSize(renderer_, 0, 0);
    int r = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB888, shown.data(), w * 4);
    SDL_RenderSetLogicalSize(renderer_, logicalWidth, logicalHeight);
    SDL_RenderPresent(renderer_);
    if (r != 0) return false;
    *pixels = std::move(shown);
    *width = w;
    *height = h;
    return true;
  }

  // The X server keeps no copy of what a window showed: an uncovered part
  // shows whatever was over it until the window is drawn again.
  void Repaint() override {
    if (renderer_ == nullptr) return;
    DrawLastFrame();
    SDL_RenderPresent(renderer_);
  }

  // The last frame's texture over the whole output, on black (all black
  // before the first frame).
  void DrawLastFrame() {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (texture_ != nullptr) SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  }

  SDL_Window* window() const { return window_; }

 private:
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int32_t textureWidth_ = 0, textureHeight_ = 0;
  bool fullScreen_ = false;
  bool topMost_ = false;  // as last asked for by the window layer
  bool bordersKnown_ = false;
  Rect frame_{};
  Uint64 lastPresent_ = 0;  // performance counter at the last present
};

SdlBackend* g_backend = nullptr;

// Whether the environment variable is set to something (not empty).
bool EnvironmentHasValue(const char* name) {
  const char* value = SDL_getenv(name);
  return value != nullptr && *value != 0;
}

// Starts SDL's video on a driver that shows a window: one named in
// SDL_VIDEODRIVER as asked, else X11 or Wayland where their display is set
// (in SDL's order). SDL alone would fall back to its offscreen driver, and
// the game would wait for ever on a dialog nobody can see.
bool StartVideo(std::string* why) {
  constexpr Uint32 kSystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;
  if (EnvironmentHasValue("SDL_VIDEODRIVER")) {
    if (SDL_Init(kSystems) == 0) return true;
    *why = SDL_GetError();
    return false;
  }
  if (!EnvironmentHasValue("DISPLAY") && !EnvironmentHasValue("WAYLAND_DISPLAY")) {
    *why = "no display (is DISPLAY set?)";
    return false;
  }
  why->clear();
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string driver = SDL_GetVideoDriver(i);
    if (!(driver == "x11" && EnvironmentHasValue("DISPLAY")) &&
        !(driver == "wayland" && EnvironmentHasValue("WAYLAND_DISPLAY")))
      continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
    const bool started = SDL_Init(kSystems) == 0;
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (started) return true;
    if (why->empty()) *why = SDL_GetError();
  }
  if (why->empty()) *why = "no video driver that shows a window";
  return false;
}

}  // namespace

bool InstallSdlBackend(std::string* why) {
  if (g_backend != nullptr) return true;
  std::string reason;
  if (!StartVideo(&reason)) {
    if (why != nullptr) *why = reason;
    return false;
  }
  if (TTF_Init() != 0) {
    if (why != nullptr) *why = TTF_GetError();
    SDL_Quit();
    return false;
  }
  // Once, for every window: an X error that a race with the window manager
  // explains (one of the listed error and request pairs, about a window the
  // program made and has not destroyed itself) is traced and the program runs
  // on; any other X error still ends it.
  StartTracingWindowRaces();
  auto backend = std::make_unique<SdlBackend>();
  g_backend = backend.get();
  SetDisplayBackend(std::move(backend));
  SetMessageBoxHandler(RunSdlMessageBox);
  InstallSdlAudio();
  InstallSdlJoystick();
  return true;
}

void ShutdownSdlBackend() {
  if (g_backend == nullptr) return;
  SetMessageBoxHandler(nullptr);
  ShutdownSdlJoystick();
  ShutdownSdlAudio();
  SetDisplayBackend(nullptr);  // destroys the SDL back end and its window
  g_backend = nullptr;
  StopTracingWindowRaces();
  TTF_Quit();
  SDL_Quit();
}

SDL_Window* OwnerWindow() {
  return g_backend != nullptr && BoxOwner() != 0 ? g_backend->window() : nullptr;
}

void OwnerWindowEvent(const SDL_WindowEvent& event, std::vector<RawEvent>* out) {
  if (g_backend == nullptr) return;
  // The frame first, as the pump reports it: a move is measured by it.
  g_backend->ReportFrame(out);
  RawEvent r;
  if (g_backend->WindowEvent(event, &r)) out->push_back(r);
}

bool ReadWindowPixels(std::vector<uint32_t>* pixels, int32_t* width, int32_t* height) {
  return g_backend != nullptr && g_backend->ReadBack(pixels, width, height);
}

namespace {
bool g_fontsStarted = false;
}

std::unique_ptr<GlyphSource> OpenGameFont(const FontDesc& desc) {
  if (TTF_WasInit() == 0) {
    if (TTF_Init() != 0) return nullptr;
    g_fontsStarted = true;
  }
  return TtfFont::Open(desc);
}

void CloseGameFonts() {
  if (!g_fontsStarted) return;
  g_fontsStarted = false;
  TTF_Quit();
}

}  // namespace platform::sdl
