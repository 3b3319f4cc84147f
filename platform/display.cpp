/*
 * Emulates a display device in software. One process-wide ScreenState, reached through Screen(),
 * holds the desktop size, the list of modes, which device owns the display mode, video-memory
 * accounting, injected faults with per-operation call counters, and the buffer last shown. A
 * DisplayDevice creates reference-counted surfaces, palettes and clippers. Surfaces keep their
 * pixels in ordinary memory. Blt, BltFast, ColourFill and Flip each end in ShowPrimary when the
 * surface is a primary, which converts the visible part to 0x00RRGGBB and passes it to the current
 * backend. Most operations first ask Fault for an injected error, then check the lost and locked
 * flags, then check rectangles.
 */
#include "platform/display.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/display_state.h"

namespace platform {
namespace detail {

std::unique_ptr<DisplayBackend> MakeHeadlessBackend();
bool VisibleClientRect(Rect* out);
void RefreshWindow();
void NoteClientPicture(const Rect& screenRect, int32_t width, int32_t height);

namespace {

// Nine sizes at each of 8 and 16 bits per pixel make 18 modes: all 8-bit modes first, then all
// 16-bit ones.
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
  // Allocated once and never deleted, so surfaces and devices released during static destruction
  // still find valid state.
  static ScreenState* state = [] {
    auto* s = new ScreenState;
    s->modes = StandardModes();
    return s;
  }();
  return *state;
}

// Asks the backend only once. A non-positive width or height keeps the current desktop size, but
// the reported depth is always applied; 8 is used if the backend leaves it unset.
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

// Counts every call for op, then looks only at the first fault queued for that op. Example: skip 1
// and count 2 lets the next call succeed, fails the two calls after it with error, and then
// removes the entry.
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

// Marking the desktop as read keeps EnsureDesktop from asking the backend again, so the fixed
// 1280x1024 size holds until the next reset. 8u << 20 gives 8 MiB of video memory.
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

// Widens each 5-bit channel to 8 bits by repeating its top bits in the low bits. Example: 31
// becomes (31 << 3) | (31 >> 2) = 255, and 16 becomes 128 | 4 = 132, so 0 and 31 map exactly onto
// 0 and 255.
uint32_t Rgb15(uint32_t value) {
  uint32_t r = (value >> 10) & 31, g = (value >> 5) & 31, b = value & 31;
  r = (r << 3) | (r >> 2);
  g = (g << 3) | (g >> 2);
  b = (b << 3) | (b >> 2);
  return (r << 16) | (g << 8) | b;
}

// One row of the screen's pixels as 0x00RRGGBB: 8-bit pixels through the
// 256-entry table, 16-bit ones from their 5-5-5 bits.
void ConvertRow(const uint8_t* src, int32_t bytes, int32_t count, const uint32_t* table,
                uint32_t* out) {
  // One byte per pixel is a palette index. Any other width is read as two bytes, low byte first.
  if (bytes == 1) {
    for (int32_t x = 0; x < count; ++x) out[x] = table[src[x]];
    return;
  }
  for (int32_t x = 0; x < count; ++x, src += 2)
    out[x] = Rgb15(static_cast<uint32_t>(src[0] | (src[1] << 8)));
}

}  // namespace

// Full screen uses the primary's own palette when it has one. Windowed output always uses the
// system palette, as does full screen without a palette. The area shown is the whole surface at
// full screen, or the rectangle from VisibleClientRect when windowed, and nothing is shown when
// that rectangle is empty or unavailable.
void ShowPrimary(Surface* primary) {
  const uint8_t* pixels = primary->pixels();
  if (pixels == nullptr) return;
  PaletteEntry systemColours[256];
  const PaletteEntry* palette = systemColours;
  const bool fullScreen = IsScreenFullScreen();
  if (primary->palette() != nullptr && fullScreen) {
    palette = primary->palette()->entries();
  } else {
    GetSystemPaletteEntries(systemColours);
  }
  const int32_t bytes = primary->bytesPerPixel();
  Rect area{0, 0, primary->width(), primary->height()};
  if (!fullScreen && !VisibleClientRect(&area)) return;
  const int32_t w = area.right - area.left, h = area.bottom - area.top;
  if (w <= 0 || h <= 0) return;
  uint32_t table[256];
  for (int i = 0; i < 256; ++i) {
    table[i] = (static_cast<uint32_t>(palette[i].red) << 16) |
               (static_cast<uint32_t>(palette[i].green) << 8) | palette[i].blue;
  }
  // The picture buffer lives as long as the screen: a frame allocates nothing.
  std::vector<uint32_t>& rgb = Screen().shownRgb;
  rgb.resize(static_cast<size_t>(w) * h);
  // Parts of the client area beyond the screen show black.
  const int32_t left = std::max(area.left, 0), right = std::min(area.right, primary->width());
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* out = rgb.data() + static_cast<size_t>(y) * w;
    const int32_t sy = area.top + y;
    // Whole rows outside the surface, or an area that overlaps no surface column, are painted
    // black.
    if (sy < 0 || sy >= primary->height() || left >= right) {
      std::fill(out, out + w, 0u);
      continue;
    }
    std::fill(out, out + (left - area.left), 0u);
    ConvertRow(
        pixels + static_cast<size_t>(sy) * primary->pitch() + static_cast<size_t>(left) * bytes,
        bytes, right - left, table, out + (left - area.left));
    std::fill(out + (right - area.left), out + w, 0u);
  }
  CurrentDisplayBackend().ShowFrame(rgb.data(), w, h, fullScreen);
}

}  // namespace detail

using detail::Fault;
using detail::Screen;
using headless::Op;

namespace {

// Caps each side so pitch times height fits the uint32_t byte count. At 16 bits, 16384 x 2 x 16384
// is 2^29.
constexpr int32_t kMaxSurfaceSide = 16384;

Rect Whole(const Surface* s) { return Rect{0, 0, s->width(), s->height()}; }
bool Empty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }
// Edges are half-open: right and bottom are one past the last pixel.
bool Inside(const Rect& r, const Rect& bounds) {
  return r.left >= bounds.left && r.top >= bounds.top && r.right <= bounds.right &&
         r.bottom <= bounds.bottom;
}
// The result may be empty; callers test it with Empty.
Rect Intersect(const Rect& a, const Rect& b) {
  return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

// A source colour key: pixels from low to high are not copied.
struct Key {
  bool on = false;
  uint32_t low = 0, high = 0;
};

// Pixels of a surface (or of a copy of part of one) and the rectangle read.
struct PixelSource {
  const uint8_t* base;
  int32_t pitch;
  Rect rect;
};

template <int Bytes>
uint32_t ReadPixel(const uint8_t* p) {
  if constexpr (Bytes == 1) {
    return p[0];
  } else {
    return static_cast<uint32_t>(p[0] | (p[1] << 8));
  }
}
template <int Bytes>
void WritePixel(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  if constexpr (Bytes == 2) p[1] = static_cast<uint8_t>(v >> 8);
}

// One row of `count` pixels without stretching; rows of one surface may
// overlap (memmove).
template <int Bytes>
void CopyRow(uint8_t* dst, const uint8_t* src, int32_t count, const Key& key) {
  if (!key.on) {
    std::memmove(dst, src, static_cast<size_t>(count) * Bytes);
    return;
  }
  for (int32_t x = 0; x < count; ++x, src += Bytes, dst += Bytes) {
    uint32_t v = ReadPixel<Bytes>(src);
    if (v < key.low || v > key.high) WritePixel<Bytes>(dst, v);
  }
}

// One row stretched: destination pixel i comes from source column columns[i].
template <int Bytes>
void StretchRow(uint8_t* dst, const uint8_t* srow, const int32_t* columns, int32_t count,
                const Key& key) {
  for (int32_t x = 0; x < count; ++x, dst += Bytes) {
    uint32_t v = ReadPixel<Bytes>(srow + static_cast<size_t>(columns[x]) * Bytes);
    if (!key.on || v < key.low || v > key.high) WritePixel<Bytes>(dst, v);
  }
}

// Copies a w x h block from (sx, sy) of the source to (dx, dy). A block
// within one surface is copied row by row in the order that reads every
// row before it is written.
void CopyBlock(uint8_t* dstBase, int32_t dstPitch, int32_t dx, int32_t dy, const uint8_t* srcBase,
               int32_t srcPitch, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t bytes,
               const Key& key) {
  // When the destination lies below the source on the same surface, rows are copied bottom to top
  // so that no source row is overwritten before it is read. Overlap within a row is left to
  // memmove.
  const bool upward = dstBase == srcBase && dy > sy;
  for (int32_t i = 0; i < h; ++i) {
    const int32_t row = upward ? h - 1 - i : i;
    uint8_t* d =
        dstBase + static_cast<size_t>(dy + row) * dstPitch + static_cast<size_t>(dx) * bytes;
    const uint8_t* s =
        srcBase + static_cast<size_t>(sy + row) * srcPitch + static_cast<size_t>(sx) * bytes;
    if (bytes == 1) {
      CopyRow<1>(d, s, w, key);
    } else {
      CopyRow<2>(d, s, w, key);
    }
  }
}

// The source coordinate of each destination coordinate from `from` to `to`
// of a stretch of `sourceSize` over `destSize` that starts at destStart:
// sourceStart + floor((x - destStart) * sourceSize / destSize), stepped with
// a remainder instead of a division per pixel.
void StretchSteps(int32_t from, int32_t to, int32_t destStart, int32_t destSize,
                  int32_t sourceStart, int32_t sourceSize, std::vector<int32_t>* out) {
  // Example: 4 source pixels over 8 destination pixels starting at 0, from 0, gives whole 0 and
  // part 4. The remainder reaches 8 on every second step, giving columns 0,0,1,1,2,2,3,3. Starting
  // from 2 begins with q 1 and r 0.
  out->resize(static_cast<size_t>(to - from));
  // The product is taken in 64 bits so that large offsets times source sizes do not overflow
  // before the division.
  const int64_t start = static_cast<int64_t>(from - destStart) * sourceSize;
  int32_t q = static_cast<int32_t>(start / destSize);
  int32_t r = static_cast<int32_t>(start % destSize);
  const int32_t whole = sourceSize / destSize, part = sourceSize % destSize;
  for (int32_t& v : *out) {
    v = sourceStart + q;
    q += whole;
    r += part;
    if (r >= destSize) {
      r -= destSize;
      ++q;
    }
  }
}

// A copy of the source rectangle, for a stretched or keyed blit within one
// surface (which would otherwise read pixels it has already written).
PixelSource Detach(const PixelSource& source, int32_t bytes, std::vector<uint8_t>* copy) {
  const Rect& r = source.rect;
  const int32_t rowBytes = (r.right - r.left) * bytes;
  copy->resize(static_cast<size_t>(rowBytes) * (r.bottom - r.top));
  for (int32_t y = r.top; y < r.bottom; ++y) {
    std::memcpy(
        copy->data() + static_cast<size_t>(y - r.top) * rowBytes,
        source.base + static_cast<size_t>(y) * source.pitch + static_cast<size_t>(r.left) * bytes,
        static_cast<size_t>(rowBytes));
  }
  return PixelSource{copy->data(), rowBytes, Rect{0, 0, r.right - r.left, r.bottom - r.top}};
}

int32_t ChargeVideo(uint32_t bytes) {
  auto& s = Screen();
  // The comparison uses the free amount instead of videoUsed + bytes, so the sum cannot wrap. A
  // failed charge leaves videoUsed unchanged.
  if (bytes > s.videoTotal - s.videoUsed) return kDisplayOutOfVideoMemory;
  s.videoUsed += bytes;
  return kDisplayOk;
}

}  // namespace

// ---------------------------------------------------------------- palettes

int32_t DisplayPalette::AddRef() { return ++refs_; }
// The object deletes itself when the count reaches zero. The count answered never goes below zero.
int32_t DisplayPalette::Release() {
  int32_t left = --refs_;
  if (left <= 0) delete this;
  return std::max(left, 0);
}
int32_t DisplayPalette::GetEntries(int32_t first, int32_t count, PaletteEntry* out) const {
  // The check is written as first > 256 - count so first + count cannot overflow. Example: first
  // 250 with count 6 passes, and count 7 fails.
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
  // The primary deletes its back buffer directly, because the back buffer's Release never frees
  // it.
  if (backBuffer_ != nullptr) delete backBuffer_;
  if (palette_ != nullptr) palette_->Release();
  if (clipper_ != nullptr) clipper_->Release();
  // The refund is capped at videoUsed so the counter cannot wrap below zero.
  Screen().videoUsed -= std::min(videoBytes_, Screen().videoUsed);
  Screen().surfaces.erase(this);
  // Clearing the device's primary_ lets that device create a new primary. The device reference
  // taken when the surface was created is released last.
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
  // Unlock takes either null or the exact pointer Lock gave out; any other pointer is refused and
  // the surface stays locked.
  if (pixels != nullptr && pixels != pixels_.data()) return kDisplayInvalidRect;
  locked_ = false;
  return kDisplayOk;
}

int32_t Surface::Restore() {
  // A lost surface comes back cleared to zeros. The back buffer is restored with its primary.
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
  // A null rectangle means the whole surface. The source rectangle must lie inside the source
  // surface.
  Rect s = srcRect != nullptr ? *srcRect : Whole(source);
  Rect d = dstRect != nullptr ? *dstRect : Whole(this);
  if (Empty(s) || Empty(d) || !Inside(s, Whole(source))) return kDisplayInvalidRect;
  Rect clip = Whole(this);
  // With a clipper, the destination may extend anywhere and is cut to the visible client
  // rectangle, and to nothing when that rectangle is unavailable. Without a clipper, a destination
  // outside the surface is an error.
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
    const Key key{keyed, source->keyLow_, source->keyHigh_};
    const int32_t sw = s.right - s.left, sh = s.bottom - s.top;
    const int32_t dw = d.right - d.left, dh = d.bottom - d.top;
    PixelSource src{source->pixels_.data(), source->pitch_, s};
    // Same size means a plain copy. The source start moves by however much clipping cut from the
    // destination's left and top.
    if (sw == dw && sh == dh) {
      std::vector<uint8_t> copy;
      // An unkeyed copy within one surface can go straight through CopyBlock's ordered rows. Only
      // a keyed one needs a separate copy of the source.
      if (source == this && keyed) src = Detach(src, bytes, &copy);
      CopyBlock(pixels_.data(), pitch_, out.left, out.top, src.base, src.pitch,
                src.rect.left + (out.left - d.left), src.rect.top + (out.top - d.top),
                out.right - out.left, out.bottom - out.top, bytes, key);
    } else {
      std::vector<uint8_t> copy;
      // A stretch within one surface always reads from a copy, because its rows and columns do not
      // move in step with the writes.
      if (source == this) src = Detach(src, bytes, &copy);
      std::vector<int32_t> columns, rows;
      // Steps are computed for the clipped destination range but measured from d, so clipping does
      // not shift the mapping.
      StretchSteps(out.left, out.right, d.left, dw, src.rect.left, sw, &columns);
      StretchSteps(out.top, out.bottom, d.top, dh, src.rect.top, sh, &rows);
      const size_t rowBytes = static_cast<size_t>(out.right - out.left) * bytes;
      for (int32_t y = out.top; y < out.bottom; ++y) {
        const uint8_t* srow = src.base + static_cast<size_t>(rows[y - out.top]) * src.pitch;
        uint8_t* drow = pixels_.data() + static_cast<size_t>(y) * pitch_ +
                        static_cast<size_t>(out.left) * bytes;
        // A source row shown on several rows is stretched once and copied.
        if (!keyed && y > out.top && rows[y - out.top] == rows[y - out.top - 1]) {
          std::memcpy(drow, drow - pitch_, rowBytes);
          continue;
        }
        if (bytes == 1) {
          StretchRow<1>(drow, srow, columns.data(), out.right - out.left, key);
        } else {
          StretchRow<2>(drow, srow, columns.data(), out.right - out.left, key);
        }
      }
    }
    // The window maps mouse positions back through the same stretch.
    if (primary_ && clipper_ != nullptr) detail::NoteClientPicture(d, sw, sh);
  }
  ShowIfPrimary();
  return kDisplayOk;
}

// Only the lost and locked state of the destination is checked. An 8-bit surface takes the low
// byte of colour, and a 16-bit one takes its low 16 bits, stored low byte first.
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
    if (bytes == 1) {
      std::memset(row + out.left, static_cast<uint8_t>(colour),
                  static_cast<size_t>(out.right - out.left));
      continue;
    }
    for (int32_t x = out.left; x < out.right; ++x)
      WritePixel<2>(row + static_cast<size_t>(x) * 2, colour);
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
  const Key key{keyed, source->keyLow_, source->keyHigh_};
  PixelSource src{source->pixels_.data(), source->pitch_, s};
  std::vector<uint8_t> copy;
  if (source == this && keyed) src = Detach(src, bytes, &copy);
  CopyBlock(pixels_.data(), pitch_, x, y, src.base, src.pitch, src.rect.left, src.rect.top,
            s.right - s.left, s.bottom - s.top, bytes, key);
  ShowIfPrimary();
  return kDisplayOk;
}

int32_t Surface::SetColourKey(uint32_t low, uint32_t high) {
  if (int32_t e = Fault(Op::kSetColourKey)) return e;
  if (lost_) return kDisplaySurfaceLost;
  // Any later keyed blit from this surface uses the range; nothing checks that low is at most
  // high.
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
  // Palettes attach only to 8-bit surfaces, but any surface may detach one with null. The new
  // palette gets its reference before the old one is released, so setting the same palette twice
  // keeps it alive.
  if (bitsPerPixel_ != 8 && palette != nullptr) return kDisplayFailed;
  if (palette != nullptr) palette->AddRef();
  if (palette_ != nullptr) palette_->Release();
  palette_ = palette;
  return kDisplayOk;
}

int32_t Surface::SetClipper(DisplayClipper* clipper) {
  // The new clipper gets its reference before the old one is released, so setting the same clipper
  // again is harmless.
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
  // Copies the back buffer into the primary rather than swapping them, so the back buffer keeps
  // the frame it was drawing.
  pixels_ = backBuffer_->pixels_;
  ShowIfPrimary();
  return kDisplayOk;
}

// ---------------------------------------------------------------- device

int32_t DisplayDevice::Create(DisplayDevice** out) {
  if (out == nullptr) return kDisplayFailed;
  *out = nullptr;
  // The desktop is read before the fault check, so a failed create still fixes the screen size and
  // depth.
  detail::EnsureDesktop();
  if (int32_t e = Fault(Op::kCreateDevice)) return e;
  *out = new (std::nothrow) DisplayDevice;
  return *out != nullptr ? kDisplayOk : kDisplayOutOfMemory;
}

int32_t DisplayDevice::AddRef() { return ++refs_; }

int32_t DisplayDevice::Release() {
  int32_t left = --refs_;
  if (left > 0) return left;
  // A device that owns the display mode gives it back before it is deleted, which also refreshes
  // the window.
  if (Screen().modeOwner == this) RestoreDisplayMode();
  delete this;
  return 0;
}

int32_t DisplayDevice::SetCooperativeLevel(WindowHandle window, uint32_t flags) {
  if (int32_t e = Fault(Op::kSetCooperativeLevel)) return e;
  // Exclusive access needs a live window. Otherwise kCoopNormal must be set. Leaving exclusive
  // mode gives back a display mode this device owns. ModeX is allowed only together with exclusive
  // access.
  bool exclusive = (flags & kCoopFullScreenExclusive) != 0;
  if (exclusive && !IsWindow(window)) return kDisplayFailed;
  if (!exclusive && (flags & kCoopNormal) == 0) return kDisplayFailed;
  if (!exclusive && Screen().modeOwner == this) RestoreDisplayMode();
  window_ = window;
  exclusive_ = exclusive;
  allowModeX_ = exclusive && (flags & kCoopAllowModeX) != 0;
  return kDisplayOk;
}

// Only records the mode. GetScreenSize and GetScreenBitsPerPixel then report it while this device
// owns it. The size must match one of the listed modes exactly, and another device's mode blocks
// the call.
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
  // The caller must fill caps->size with sizeof(DisplayCaps) before the call.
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
  // A device has at most one primary at a time. A flip chain needs exclusive access and a display
  // mode set.
  if (primary_ != nullptr) return kDisplayFailed;
  if (request.flipChain && !(exclusive_ && modeSet_)) return kDisplayFailed;
  int32_t w = 0, h = 0;
  GetScreenSize(&w, &h);
  int32_t bits = GetScreenBitsPerPixel();
  if (bits != 8 && bits != 16) return kDisplayFailed;
  // Rows are rounded up to a multiple of 4 bytes. Example: 321 pixels at 8 bits give 324, and at
  // 16 bits give 644.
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
  // ModeX is flagged only for an 8-bit 320x200 or 320x240 mode on a device that allows it.
  primary->modeX_ = modeSet_ && allowModeX_ && bits == 8 && w == 320 && (h == 200 || h == 240);
  primary->device_ = this;
  AddRef();
  Screen().surfaces.insert(primary);
  // ChargeVideo is called only for the back buffer. If charging or allocating it fails, releasing
  // the primary undoes the primary too, including the device reference it took.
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
    // owner_ makes the back buffer's Release a no-op; it is deleted only by its primary.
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
  // Video memory is charged before the pixels are allocated and refunded if the allocation fails.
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

// Always succeeds and changes nothing.
int32_t DisplayDevice::FlipToGdiSurface() { return kDisplayOk; }

// ---------------------------------------------------------------- screen

void GetScreenSize(int32_t* width, int32_t* height) {
  detail::EnsureDesktop();
  auto& s = Screen();
  // While a device owns a display mode, the mode's size is reported; otherwise the desktop's size
  // is reported.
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

// Uses the squared RGB distance. On a tie the lower index wins, because only a strictly smaller
// distance replaces the best, and an exact match stops the search. A null palette means the system
// palette.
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
