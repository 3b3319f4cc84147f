#include "platform/display.h"

#include <algorithm>
#include <new>

#include "platform/display_state.h"

namespace platform {
namespace detail {

std::unique_ptr<DisplayBackend> MakeHeadlessBackend();
bool VisibleClientRect(Rect* out);
void RefreshWindow();

namespace {

std::vector<DisplayModeInfo> StandardModes() {
  static const int32_t sizes[][2] = {{320, 200}, {320, 240}, {400, 300},  {512, 384},  {640, 400},
                                     {640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
  std::vector<DisplayModeInfo> modes;
  for (int32_t bits : {8, 16})
    for (const auto& s : sizes) modes.push_back({s[0], s[1], bits});
  return modes;
}

}  // namespace

ScreenState& Screen() {
  static ScreenState* state = [] {
    auto* s = new ScreenState;
    s->modes = StandardModes();
    return s;
  }();
  return *state;
}

void EnsureDesktop() {
  ScreenState& s = Screen();
  if (s.desktopRead) return;
  s.desktopRead = true;
  int32_t w = 0, h = 0, bits = 8;
  CurrentDisplayBackend().Desktop(&w, &h, &bits);
  if (w > 0 && h > 0) {
    s.desktopWidth = w;
    s.desktopHeight = h;
  }
  SetScreenBitsPerPixel(bits);
}

int32_t Fault(headless::Op op) {
  ScreenState& s = Screen();
  s.calls[static_cast<int>(op)]++;
  for (auto it = s.faults.begin(); it != s.faults.end(); ++it) {
    if (it->op != op) continue;
    if (it->skip > 0) {
      it->skip--;
      return 0;
    }
    int32_t error = it->error;
    if (--it->count <= 0) s.faults.erase(it);
    return error;
  }
  return 0;
}

void ResetScreen() {
  ScreenState& s = Screen();
  s.desktopRead = true;
  s.desktopWidth = 1280;
  s.desktopHeight = 1024;
  s.modes = StandardModes();
  s.videoTotal = 8u << 20;
  s.bankSwitched = false;
  s.modeOwner = nullptr;
  s.faults.clear();
  std::fill(std::begin(s.calls), std::end(s.calls), 0);
  ResetSystemPalette();
}

namespace {

uint32_t ToRgb(uint32_t value, int32_t bytes, const PaletteEntry* palette) {
  if (bytes == 1) {
    const PaletteEntry& e = palette[value & 0xFF];
    return (static_cast<uint32_t>(e.red) << 16) | (static_cast<uint32_t>(e.green) << 8) | e.blue;
  }
  uint32_t r = (value >> 10) & 31, g = (value >> 5) & 31, b = value & 31;
  r = (r << 3) | (r >> 2);
  g = (g << 3) | (g >> 2);
  b = (b << 3) | (b >> 2);
  return (r << 16) | (g << 8) | b;
}

}  // namespace

void ShowPrimary(Surface* primary) {
  uint8_t* pixels = primary->pixels();
  if (pixels == nullptr) return;
  PaletteEntry systemColours[256];
  const PaletteEntry* palette = systemColours;
  if (primary->palette() != nullptr && IsScreenFullScreen()) {
    palette = primary->palette()->entries();
  } else {
    GetSystemPaletteEntries(systemColours);
  }
  int32_t bytes = primary->bytesPerPixel();
  auto read = [&](int32_t x, int32_t y) -> uint32_t {
    const uint8_t* p =
        pixels + static_cast<size_t>(y) * primary->pitch() + static_cast<size_t>(x) * bytes;
    return bytes == 1 ? p[0] : static_cast<uint32_t>(p[0] | (p[1] << 8));
  };
  Rect area{0, 0, primary->width(), primary->height()};
  bool fullScreen = IsScreenFullScreen();
  if (!fullScreen && !VisibleClientRect(&area)) return;
  int32_t w = area.right - area.left, h = area.bottom - area.top;
  if (w <= 0 || h <= 0) return;
  std::vector<uint32_t> rgb(static_cast<size_t>(w) * h, 0);
  for (int32_t y = 0; y < h; ++y) {
    int32_t sy = area.top + y;
    if (sy < 0 || sy >= primary->height()) continue;
    for (int32_t x = 0; x < w; ++x) {
      int32_t sx = area.left + x;
      if (sx < 0 || sx >= primary->width()) continue;
      rgb[static_cast<size_t>(y) * w + x] = ToRgb(read(sx, sy), bytes, palette);
    }
  }
  CurrentDisplayBackend().ShowFrame(rgb.data(), w, h, fullScreen);
}

}  // namespace detail

using detail::Fault;
using detail::Screen;
using headless::Op;

namespace {

constexpr int32_t kMaxSurfaceSide = 16384;

Rect Whole(const Surface* s) { return Rect{0, 0, s->width(), s->height()}; }
bool Empty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }
bool Inside(const Rect& r, const Rect& bounds) {
  return r.left >= bounds.left && r.top >= bounds.top && r.right <= bounds.right &&
         r.bottom <= bounds.bottom;
}
Rect Intersect(const Rect& a, const Rect& b) {
  return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

uint32_t ReadPixel(const uint8_t* p, int32_t bytes) {
  return bytes == 1 ? p[0] : static_cast<uint32_t>(p[0] | (p[1] << 8));
}
void WritePixel(uint8_t* p, int32_t bytes, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  if (bytes == 2) p[1] = static_cast<uint8_t>(v >> 8);
}

int32_t ChargeVideo(uint32_t bytes) {
  auto& s = Screen();
  if (bytes > s.videoTotal - s.videoUsed) return kDisplayOutOfVideoMemory;
  s.videoUsed += bytes;
  return kDisplayOk;
}

}  // namespace

// ---------------------------------------------------------------- palettes

int32_t DisplayPalette::AddRef() { return ++refs_; }
int32_t DisplayPalette::Release() {
  int32_t left = --refs_;
  if (left <= 0) delete this;
  return std::max(left, 0);
}
int32_t DisplayPalette::GetEntries(int32_t first, int32_t count, PaletteEntry* out) const {
  if (out == nullptr || first < 0 || count < 0 || first > 256 - count) return kDisplayFailed;
  std::copy(entries_ + first, entries_ + first + count, out);
  return kDisplayOk;
}
int32_t DisplayPalette::SetEntries(int32_t first, int32_t count, const PaletteEntry* entries) {
  if (entries == nullptr || first < 0 || count < 0 || first > 256 - count) return kDisplayFailed;
  std::copy(entries, entries + count, entries_ + first);
  return kDisplayOk;
}

int32_t DisplayClipper::AddRef() { return ++refs_; }
int32_t DisplayClipper::Release() {
  int32_t left = --refs_;
  if (left <= 0) delete this;
  return std::max(left, 0);
}
int32_t DisplayClipper::SetWindow(WindowHandle window) {
  window_ = window;
  return kDisplayOk;
}

// ---------------------------------------------------------------- surfaces

Surface::~Surface() {
  if (backBuffer_ != nullptr) delete backBuffer_;
  if (palette_ != nullptr) palette_->Release();
  if (clipper_ != nullptr) clipper_->Release();
  Screen().videoUsed -= std::min(videoBytes_, Screen().videoUsed);
  Screen().surfaces.erase(this);
  if (device_ != nullptr) {
    if (device_->primary_ == this) device_->primary_ = nullptr;
    device_->Release();
  }
}

int32_t Surface::AddRef() { return ++refs_; }

int32_t Surface::Release() {
  // A back buffer lives and dies with its primary.
  if (owner_ != nullptr) return refs_;
  int32_t left = --refs_;
  if (left <= 0) {
    delete this;
    return 0;
  }
  return left;
}

int32_t Surface::GetDesc(SurfaceDesc* out) const {
  if (out == nullptr) return kDisplayFailed;
  out->width = width_;
  out->height = height_;
  out->pitch = pitch_;
  out->bitsPerPixel = bitsPerPixel_;
  out->memory = memory_;
  out->primary = primary_;
  out->backBuffer = isBackBuffer_;
  out->device3D = device3D_;
  out->modeX = modeX_;
  return kDisplayOk;
}

int32_t Surface::CheckUsable() const {
  if (lost_) return kDisplaySurfaceLost;
  if (locked_) return kDisplaySurfaceBusy;
  return kDisplayOk;
}

int32_t Surface::Lock(LockedSurface* out) {
  if (out == nullptr) return kDisplayFailed;
  if (int32_t e = Fault(Op::kLock)) return e;
  if (int32_t e = CheckUsable()) return e;
  locked_ = true;
  out->pixels = pixels_.data();
  out->pitch = pitch_;
  return kDisplayOk;
}

int32_t Surface::Unlock(const void* pixels) {
  if (int32_t e = Fault(Op::kUnlock)) return e;
  if (lost_) return kDisplaySurfaceLost;
  if (!locked_) return kDisplayFailed;
  if (pixels != nullptr && pixels != pixels_.data()) return kDisplayInvalidRect;
  locked_ = false;
  return kDisplayOk;
}

int32_t Surface::Restore() {
  if (lost_) {
    lost_ = false;
    std::fill(pixels_.begin(), pixels_.end(), 0);
  }
  if (backBuffer_ != nullptr) backBuffer_->Restore();
  return kDisplayOk;
}

void Surface::ShowIfPrimary() {
  if (primary_) detail::ShowPrimary(this);
}

int32_t Surface::Blt(const Rect* dstRect, Surface* source, const Rect* srcRect, uint32_t flags) {
  if (source == nullptr) return kDisplayFailed;
  if (int32_t e = Fault(Op::kBlt)) return e;
  if (lost_ || source->lost_) return kDisplaySurfaceLost;
  if (locked_ || source->locked_) return kDisplaySurfaceBusy;
  if (source->bitsPerPixel_ != bitsPerPixel_) return kDisplayFailed;
  Rect s = srcRect != nullptr ? *srcRect : Whole(source);
  Rect d = dstRect != nullptr ? *dstRect : Whole(this);
  if (Empty(s) || Empty(d) || !Inside(s, Whole(source))) return kDisplayInvalidRect;
  Rect clip = Whole(this);
  if (clipper_ != nullptr) {
    Rect client{0, 0, 0, 0};
    if (!detail::VisibleClientRect(&client)) client = Rect{0, 0, 0, 0};
    clip = Intersect(clip, client);
  } else if (!Inside(d, clip)) {
    return kDisplayInvalidRect;
  }
  bool keyed = (flags & kBltSourceColourKey) != 0;
  if (keyed && !source->hasKey_) return kDisplayFailed;
  Rect out = Intersect(d, clip);
  if (!Empty(out)) {
    const int32_t bytes = bytesPerPixel();
    // A copy of the source rows when source and destination are one surface.
    std::vector<uint8_t> copy;
    const uint8_t* src = source->pixels_.data();
    int32_t srcPitch = source->pitch_;
    if (source == this) {
      copy = pixels_;
      src = copy.data();
    }
    const int64_t sw = s.right - s.left, sh = s.bottom - s.top;
    const int64_t dw = d.right - d.left, dh = d.bottom - d.top;
    for (int32_t y = out.top; y < out.bottom; ++y) {
      int32_t sy = s.top + static_cast<int32_t>((y - d.top) * sh / dh);
      const uint8_t* srow = src + static_cast<size_t>(sy) * srcPitch;
      uint8_t* drow = pixels_.data() + static_cast<size_t>(y) * pitch_;
      for (int32_t x = out.left; x < out.right; ++x) {
        int32_t sx = s.left + static_cast<int32_t>((x - d.left) * sw / dw);
        uint32_t v = ReadPixel(srow + static_cast<size_t>(sx) * bytes, bytes);
        if (keyed && v >= source->keyLow_ && v <= source->keyHigh_) continue;
        WritePixel(drow + static_cast<size_t>(x) * bytes, bytes, v);
      }
    }
  }
  ShowIfPrimary();
  return kDisplayOk;
}

int32_t Surface::ColourFill(const Rect* dstRect, uint32_t colour) {
  if (int32_t e = Fault(Op::kBlt)) return e;
  if (int32_t e = CheckUsable()) return e;
  Rect d = dstRect != nullptr ? *dstRect : Whole(this);
  if (Empty(d)) return kDisplayInvalidRect;
  Rect clip = Whole(this);
  if (clipper_ != nullptr) {
    Rect client{0, 0, 0, 0};
    if (!detail::VisibleClientRect(&client)) client = Rect{0, 0, 0, 0};
    clip = Intersect(clip, client);
  } else if (!Inside(d, clip)) {
    return kDisplayInvalidRect;
  }
  Rect out = Intersect(d, clip);
  const int32_t bytes = bytesPerPixel();
  for (int32_t y = out.top; y < out.bottom; ++y) {
    uint8_t* row = pixels_.data() + static_cast<size_t>(y) * pitch_;
    for (int32_t x = out.left; x < out.right; ++x)
      WritePixel(row + static_cast<size_t>(x) * bytes, bytes, colour);
  }
  ShowIfPrimary();
  return kDisplayOk;
}

int32_t Surface::BltFast(int32_t x, int32_t y, Surface* source, const Rect* srcRect,
                         uint32_t flags) {
  if (source == nullptr) return kDisplayFailed;
  if (int32_t e = Fault(Op::kBlt)) return e;
  if (lost_ || source->lost_) return kDisplaySurfaceLost;
  if (locked_ || source->locked_) return kDisplaySurfaceBusy;
  if (source->bitsPerPixel_ != bitsPerPixel_ || clipper_ != nullptr) return kDisplayFailed;
  Rect s = srcRect != nullptr ? *srcRect : Whole(source);
  if (Empty(s) || !Inside(s, Whole(source))) return kDisplayInvalidRect;
  int64_t right = static_cast<int64_t>(x) + (s.right - s.left);
  int64_t bottom = static_cast<int64_t>(y) + (s.bottom - s.top);
  if (x < 0 || y < 0 || right > width_ || bottom > height_) return kDisplayInvalidRect;
  bool keyed = (flags & kBltFastSourceColourKey) != 0;
  if (keyed && !source->hasKey_) return kDisplayFailed;
  const int32_t bytes = bytesPerPixel();
  std::vector<uint8_t> copy;
  const uint8_t* src = source->pixels_.data();
  if (source == this) {
    copy = pixels_;
    src = copy.data();
  }
  for (int32_t row = 0; row < s.bottom - s.top; ++row) {
    const uint8_t* sp = src + static_cast<size_t>(s.top + row) * source->pitch_ +
                        static_cast<size_t>(s.left) * bytes;
    uint8_t* dp =
        pixels_.data() + static_cast<size_t>(y + row) * pitch_ + static_cast<size_t>(x) * bytes;
    for (int32_t col = 0; col < s.right - s.left; ++col, sp += bytes, dp += bytes) {
      uint32_t v = ReadPixel(sp, bytes);
      if (keyed && v >= source->keyLow_ && v <= source->keyHigh_) continue;
      WritePixel(dp, bytes, v);
    }
  }
  ShowIfPrimary();
  return kDisplayOk;
}

int32_t Surface::SetColourKey(uint32_t low, uint32_t high) {
  if (int32_t e = Fault(Op::kSetColourKey)) return e;
  if (lost_) return kDisplaySurfaceLost;
  hasKey_ = true;
  keyLow_ = low;
  keyHigh_ = high;
  return kDisplayOk;
}

int32_t Surface::GetColourKey(uint32_t* low, uint32_t* high) const {
  if (lost_) return kDisplaySurfaceLost;
  if (!hasKey_) return kDisplayFailed;
  if (low != nullptr) *low = keyLow_;
  if (high != nullptr) *high = keyHigh_;
  return kDisplayOk;
}

int32_t Surface::SetPalette(DisplayPalette* palette) {
  if (int32_t e = Fault(Op::kSetPalette)) return e;
  if (lost_) return kDisplaySurfaceLost;
  if (bitsPerPixel_ != 8 && palette != nullptr) return kDisplayFailed;
  if (palette != nullptr) palette->AddRef();
  if (palette_ != nullptr) palette_->Release();
  palette_ = palette;
  return kDisplayOk;
}

int32_t Surface::SetClipper(DisplayClipper* clipper) {
  if (clipper != nullptr) clipper->AddRef();
  if (clipper_ != nullptr) clipper_->Release();
  clipper_ = clipper;
  return kDisplayOk;
}

int32_t Surface::Flip() {
  if (!primary_ || backBuffer_ == nullptr) return kDisplayFailed;
  if (int32_t e = Fault(Op::kBlt)) return e;
  if (lost_ || backBuffer_->lost_) return kDisplaySurfaceLost;
  if (locked_ || backBuffer_->locked_) return kDisplaySurfaceBusy;
  pixels_ = backBuffer_->pixels_;
  ShowIfPrimary();
  return kDisplayOk;
}

// ---------------------------------------------------------------- device

int32_t DisplayDevice::Create(DisplayDevice** out) {
  if (out == nullptr) return kDisplayFailed;
  *out = nullptr;
  detail::EnsureDesktop();
  if (int32_t e = Fault(Op::kCreateDevice)) return e;
  *out = new (std::nothrow) DisplayDevice;
  return *out != nullptr ? kDisplayOk : kDisplayOutOfMemory;
}

int32_t DisplayDevice::AddRef() { return ++refs_; }

int32_t DisplayDevice::Release() {
  int32_t left = --refs_;
  if (left > 0) return left;
  if (Screen().modeOwner == this) RestoreDisplayMode();
  delete this;
  return 0;
}

int32_t DisplayDevice::SetCooperativeLevel(WindowHandle window, uint32_t flags) {
  if (int32_t e = Fault(Op::kSetCooperativeLevel)) return e;
  bool exclusive = (flags & kCoopFullScreenExclusive) != 0;
  if (exclusive && !IsWindow(window)) return kDisplayFailed;
  if (!exclusive && (flags & kCoopNormal) == 0) return kDisplayFailed;
  if (!exclusive && Screen().modeOwner == this) RestoreDisplayMode();
  window_ = window;
  exclusive_ = exclusive;
  allowModeX_ = exclusive && (flags & kCoopAllowModeX) != 0;
  return kDisplayOk;
}

int32_t DisplayDevice::SetDisplayMode(int32_t width, int32_t height, int32_t bitsPerPixel) {
  if (int32_t e = Fault(Op::kSetDisplayMode)) return e;
  auto& s = Screen();
  if (!exclusive_) return kDisplayFailed;
  if (s.modeOwner != nullptr && s.modeOwner != this) return kDisplayFailed;
  bool listed = std::any_of(s.modes.begin(), s.modes.end(), [&](const DisplayModeInfo& m) {
    return m.width == width && m.height == height && m.bitsPerPixel == bitsPerPixel;
  });
  if (!listed) return kDisplayFailed;
  s.modeOwner = this;
  s.modeWidth = width;
  s.modeHeight = height;
  s.modeBits = bitsPerPixel;
  modeSet_ = true;
  return kDisplayOk;
}

int32_t DisplayDevice::RestoreDisplayMode() {
  auto& s = Screen();
  if (s.modeOwner == this) {
    s.modeOwner = nullptr;
    detail::RefreshWindow();
  }
  modeSet_ = false;
  return kDisplayOk;
}

int32_t DisplayDevice::EnumDisplayModes(std::vector<DisplayModeInfo>* out) const {
  if (out == nullptr) return kDisplayFailed;
  *out = Screen().modes;
  return kDisplayOk;
}

int32_t DisplayDevice::GetCaps(DisplayCaps* caps) const {
  if (caps == nullptr || caps->size != sizeof(DisplayCaps)) return kDisplayFailed;
  auto& s = Screen();
  caps->bankSwitched = s.bankSwitched;
  caps->videoMemoryTotal = s.videoTotal;
  caps->videoMemoryFree = s.videoTotal - s.videoUsed;
  return kDisplayOk;
}

int32_t DisplayDevice::CreatePrimarySurface(const PrimaryRequest& request, Surface** out) {
  if (out == nullptr) return kDisplayFailed;
  *out = nullptr;
  if (int32_t e = Fault(Op::kCreateSurface)) return e;
  if (primary_ != nullptr) return kDisplayFailed;
  if (request.flipChain && !(exclusive_ && modeSet_)) return kDisplayFailed;
  int32_t w = 0, h = 0;
  GetScreenSize(&w, &h);
  int32_t bits = GetScreenBitsPerPixel();
  if (bits != 8 && bits != 16) return kDisplayFailed;
  int32_t pitch = ((w * (bits / 8)) + 3) & ~3;
  Surface* primary = new (std::nothrow) Surface;
  if (primary == nullptr) return kDisplayOutOfMemory;
  try {
    primary->pixels_.assign(static_cast<size_t>(pitch) * h, 0);
  } catch (const std::bad_alloc&) {
    delete primary;
    return kDisplayOutOfMemory;
  }
  primary->width_ = w;
  primary->height_ = h;
  primary->pitch_ = pitch;
  primary->bitsPerPixel_ = bits;
  primary->memory_ = MemoryKind::kVideo;
  primary->primary_ = true;
  primary->modeX_ = modeSet_ && allowModeX_ && bits == 8 && w == 320 && (h == 200 || h == 240);
  primary->device_ = this;
  AddRef();
  Screen().surfaces.insert(primary);
  if (request.flipChain) {
    uint32_t bytes = static_cast<uint32_t>(pitch) * static_cast<uint32_t>(h);
    if (request.memory == MemoryKind::kVideo) {
      if (int32_t e = ChargeVideo(bytes)) {
        primary->Release();
        return e;
      }
    }
    Surface* back = new (std::nothrow) Surface;
    if (back == nullptr) {
      primary->Release();
      return kDisplayOutOfMemory;
    }
    back->videoBytes_ = request.memory == MemoryKind::kVideo ? bytes : 0;
    back->pixels_ = primary->pixels_;
    back->width_ = w;
    back->height_ = h;
    back->pitch_ = pitch;
    back->bitsPerPixel_ = bits;
    back->memory_ = request.memory;
    back->isBackBuffer_ = true;
    back->device3D_ = request.device3D;
    back->owner_ = primary;
    Screen().surfaces.insert(back);
    primary->backBuffer_ = back;
  }
  primary_ = primary;
  *out = primary;
  return kDisplayOk;
}

int32_t DisplayDevice::CreateSurface(const SurfaceRequest& request, Surface** out) {
  if (out == nullptr) return kDisplayFailed;
  *out = nullptr;
  if (int32_t e = Fault(Op::kCreateSurface)) return e;
  if (request.width <= 0 || request.height <= 0 || request.width > kMaxSurfaceSide ||
      request.height > kMaxSurfaceSide)
    return kDisplayFailed;
  int32_t bits = GetScreenBitsPerPixel();
  if (bits != 8 && bits != 16) return kDisplayFailed;  // only 8- and 16-bit screens are emulated
  int32_t pitch = ((request.width * (bits / 8)) + 3) & ~3;
  uint32_t bytes = static_cast<uint32_t>(pitch) * static_cast<uint32_t>(request.height);
  if (request.memory == MemoryKind::kVideo) {
    if (int32_t e = ChargeVideo(bytes)) return e;
  }
  Surface* surface = new (std::nothrow) Surface;
  if (surface != nullptr) {
    try {
      surface->pixels_.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
      delete surface;
      surface = nullptr;
    }
  }
  if (surface == nullptr) {
    if (request.memory == MemoryKind::kVideo) Screen().videoUsed -= bytes;
    return kDisplayOutOfMemory;
  }
  surface->videoBytes_ = request.memory == MemoryKind::kVideo ? bytes : 0;
  surface->width_ = request.width;
  surface->height_ = request.height;
  surface->pitch_ = pitch;
  surface->bitsPerPixel_ = bits;
  surface->memory_ = request.memory;
  surface->device3D_ = request.device3D;
  surface->device_ = this;
  AddRef();
  Screen().surfaces.insert(surface);
  *out = surface;
  return kDisplayOk;
}

int32_t DisplayDevice::CreatePalette(const PaletteEntry entries[256], DisplayPalette** out) {
  if (out == nullptr || entries == nullptr) return kDisplayFailed;
  *out = nullptr;
  if (int32_t e = Fault(Op::kCreatePalette)) return e;
  auto* palette = new (std::nothrow) DisplayPalette;
  if (palette == nullptr) return kDisplayOutOfMemory;
  std::copy(entries, entries + 256, palette->entries_);
  *out = palette;
  return kDisplayOk;
}

int32_t DisplayDevice::CreateClipper(DisplayClipper** out) {
  if (out == nullptr) return kDisplayFailed;
  *out = nullptr;
  if (int32_t e = Fault(Op::kCreateClipper)) return e;
  *out = new (std::nothrow) DisplayClipper;
  return *out != nullptr ? kDisplayOk : kDisplayOutOfMemory;
}

int32_t DisplayDevice::FlipToGdiSurface() { return kDisplayOk; }

// ---------------------------------------------------------------- screen

void GetScreenSize(int32_t* width, int32_t* height) {
  detail::EnsureDesktop();
  auto& s = Screen();
  bool mode = s.modeOwner != nullptr;
  if (width != nullptr) *width = mode ? s.modeWidth : s.desktopWidth;
  if (height != nullptr) *height = mode ? s.modeHeight : s.desktopHeight;
}

int32_t GetScreenBitsPerPixel() {
  detail::EnsureDesktop();
  auto& s = Screen();
  return s.modeOwner != nullptr ? s.modeBits : ScreenBitsPerPixel();
}

bool IsScreenFullScreen() { return Screen().modeOwner != nullptr; }

uint8_t NearestPaletteIndex(const PaletteEntry* palette, uint8_t red, uint8_t green, uint8_t blue) {
  PaletteEntry system[256];
  if (palette == nullptr) {
    GetSystemPaletteEntries(system);
    palette = system;
  }
  int best = 0;
  int32_t bestDistance = INT32_MAX;
  for (int i = 0; i < 256; ++i) {
    int32_t dr = palette[i].red - red, dg = palette[i].green - green, db = palette[i].blue - blue;
    int32_t d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
      if (d == 0) break;
    }
  }
  return static_cast<uint8_t>(best);
}

}  // namespace platform
