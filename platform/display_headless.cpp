/*
 * Implements the headless back end and the test controls that drive it. A heap Recorder keeps what
 * the back end was told (window state, frames shown, repaints) and the input queued for the next
 * pumps. Desktop size, mode list, video memory and faults go into the shared ScreenState instead.
 * HeadlessBackend answers back-end calls from the Recorder, and BlockFont draws text as solid
 * blocks sized by GlyphAdvance. Reset installs the headless back end again, then clears windows,
 * screen and Recorder, in that order.
 */
#include "platform/display_headless.h"

#include <deque>

#include "platform/display_state.h"

namespace platform {
namespace detail {
void ResetWindows();
}

namespace headless {
namespace {

struct Recorder {
  Frame last;
  uint32_t shown = 0;
  bool windowHasFrame = false;  // a frame was shown since the window opened
  Frame repainted;
  uint32_t repaints = 0;
  std::deque<RawEvent> input;
  std::deque<RawEvent> boxInput;
  bool windowManager = false;
  Rect frame{}, usable{};
  bool frameReported = false;
  WindowState window;
};

Recorder& Record() {
  // Allocated once and never deleted, so the Recorder outlives static destruction and any later
  // call can still reach it.
  static Recorder* r = new Recorder;
  return *r;
}

int32_t CellHeight(int32_t height) {
  // A negative height counts by its magnitude and 0 means 16, so -12 gives a 12-pixel cell.
  if (height < 0) height = -height;
  return height == 0 ? 16 : height;
}

// Ink is printable ASCII except space, plus bytes from 0xA0 up; space, control bytes, DEL and 0x80
// to 0x9F stay empty.
bool HasInk(unsigned char c) { return (c > 0x20 && c < 0x7F) || c >= 0xA0; }

// Solid blocks: enough to see where text went and how wide it is.
class BlockFont : public GlyphSource {
 public:
  explicit BlockFont(int32_t height) : height_(CellHeight(height)) {}
  TextMetrics Metrics() const override {
    TextMetrics m;
    m.height = height_;
    // Ascent is three quarters of the height, rounded: height 16 gives (48 + 2) / 4 = 12, so
    // descent is 4.
    m.ascent = (height_ * 3 + 2) / 4;
    m.descent = height_ - m.ascent;
    m.averageCharWidth = GlyphAdvance(height_);
    return m;
  }
  int32_t Measure(std::string_view text) const override {
    return static_cast<int32_t>(text.size()) * GlyphAdvance(height_);
  }
  bool Render(std::string_view text, std::vector<uint8_t>* mask, int32_t* width) const override {
    int32_t advance = GlyphAdvance(height_);
    int32_t w = Measure(text);
    *width = w;
    mask->assign(static_cast<size_t>(w) * height_, 0);
    // Blocks fill rows from a quarter of the height down to the ascent (rows 4 to 11 for height
    // 16). Each glyph inks advance - 1 columns, so advance 8 leaves a blank column between glyphs.
    int32_t top = height_ / 4, bottom = Metrics().ascent;
    for (size_t i = 0; i < text.size(); ++i) {
      if (!HasInk(static_cast<unsigned char>(text[i]))) continue;
      for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = 0; x < advance - 1; ++x)
          (*mask)[static_cast<size_t>(y) * w + i * advance + x] = 1;
    }
    return true;
  }

 private:
  int32_t height_;
};

class HeadlessBackend : public DisplayBackend {
 public:
  void Desktop(int32_t* width, int32_t* height, int32_t* bits) override {
    *width = 1280;
    *height = 1024;
    *bits = ScreenBitsPerPixel();
  }
  bool OpenWindow(const WindowState& state) override {
    Record().window = state;
    Record().frameReported = false;
    Record().windowHasFrame = false;
    return true;
  }
  void UpdateWindow(const WindowState& state) override {
    Recorder& r = Record();
    r.window = state;
    // The window manager frames the window when it is first shown.
    if (r.windowManager && state.visible && !r.frameReported) {
      r.frameReported = true;
      RawEvent e;
      e.kind = RawEventKind::kFrameChanged;
      e.frame = r.frame;
      r.input.push_back(e);
    }
  }
  void CloseWindow() override { Record().window = WindowState{}; }
  bool UsableArea(const Rect&, Rect* out) override {
    if (!Record().windowManager) return false;
    *out = Record().usable;
    return true;
  }
  void ShowFrame(const uint32_t* rgb, int32_t width, int32_t height, bool fullScreen) override {
    Recorder& r = Record();
    r.last.width = width;
    r.last.height = height;
    r.last.fullScreen = fullScreen;
    r.last.rgb.assign(rgb, rgb + static_cast<size_t>(width) * height);
    r.shown++;
    r.windowHasFrame = true;
  }
  void Repaint() override {
    Recorder& r = Record();
    // Before any frame since the window opened, the repaint is black at the client size: client
    // (10, 20, 650, 500) gives 640 x 480 zero pixels.
    if (!r.windowHasFrame) {
      const Rect& c = r.window.client;
      r.repainted = Frame{};
      r.repainted.width = c.right - c.left;
      r.repainted.height = c.bottom - c.top;
      r.repainted.rgb.assign(static_cast<size_t>(r.repainted.width) * r.repainted.height, 0);
    } else {
      r.repainted = r.last;
    }
    r.repaints++;
  }
  void PollEvents(std::vector<RawEvent>* out) override {
    Recorder& r = Record();
    out->insert(out->end(), r.input.begin(), r.input.end());
    r.input.clear();
  }
  // Never waits; it answers true only when input is already queued.
  bool WaitEvents(uint32_t) override { return !Record().input.empty(); }
  std::unique_ptr<GlyphSource> OpenFont(const FontDesc& desc) override {
    return std::make_unique<BlockFont>(desc.height);
  }
};

}  // namespace

int32_t GlyphAdvance(int32_t height) {
  int32_t h = CellHeight(height);
  // Half the cell height rounded up, at least 2: heights 16 and 15 both give 8, and height 3 gives
  // 2.
  return h < 4 ? 2 : (h + 1) / 2;
}

void Reset() {
  SetDisplayBackend(nullptr);
  detail::ResetWindows();
  detail::ResetScreen();
  Recorder& r = Record();
  r.last = Frame{};
  r.shown = 0;
  r.windowHasFrame = false;
  r.repainted = Frame{};
  r.repaints = 0;
  r.input.clear();
  r.boxInput.clear();
  r.windowManager = false;
  r.frameReported = false;
  r.window = WindowState{};
}

void SetWindowManager(const Rect& frame, const Rect& usableArea) {
  Recorder& r = Record();
  r.windowManager = true;
  r.frame = frame;
  r.usable = usableArea;
}

const WindowState& LastWindowState() { return Record().window; }

void SetDesktop(int32_t width, int32_t height, int32_t bitsPerPixel) {
  auto& s = detail::Screen();
  s.desktopRead = true;
  s.desktopWidth = width;
  s.desktopHeight = height;
  SetScreenBitsPerPixel(bitsPerPixel);
}

void SetDisplayModes(const std::vector<DisplayModeInfo>& modes) { detail::Screen().modes = modes; }
void SetVideoMemory(uint32_t bytes) { detail::Screen().videoTotal = bytes; }
void SetBankSwitched(bool bankSwitched) { detail::Screen().bankSwitched = bankSwitched; }

void InjectFault(Op op, int32_t error, int32_t count, int32_t skip) {
  // A count of zero or less stores no fault.
  if (count > 0) detail::Screen().faults.push_back(detail::InjectedFault{op, error, count, skip});
}

void ClearFaults() { detail::Screen().faults.clear(); }

int32_t CallCount(Op op) { return detail::Screen().calls[static_cast<int>(op)]; }

void LoseAllSurfaces() {
  for (Surface* s : detail::Screen().surfaces) s->MarkLost();
}

int32_t LiveSurfaceCount() { return static_cast<int32_t>(detail::Screen().surfaces.size()); }

void PushInput(const RawEvent& event) { Record().input.push_back(event); }
void PushInputDuringBox(const RawEvent& event) { Record().boxInput.push_back(event); }

const Frame& LastFrame() { return Record().last; }
uint32_t FramesShown() { return Record().shown; }
const Frame& LastRepaint() { return Record().repainted; }
uint32_t Repaints() { return Record().repaints; }

}  // namespace headless

namespace detail {
bool BoxLoopEnded(WindowHandle owner) {
  // A box with no owner takes none of the pushed input, so boxInput stays queued for a later owned
  // box.
  if (owner == 0) return false;
  headless::Recorder& r = headless::Record();
  bool ended = false;
  // Every queued event is checked and all are consumed, even after one has ended the box.
  for (const RawEvent& e : r.boxInput) ended |= OwnerEventDuringBox(e);
  r.boxInput.clear();
  return ended;
}

std::unique_ptr<DisplayBackend> MakeHeadlessBackend() {
  return std::make_unique<headless::HeadlessBackend>();
}
}  // namespace detail

}  // namespace platform
