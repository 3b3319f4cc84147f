/*
 * Exercises display surfaces against the headless back end: nearest-neighbour stretching and
 * colour-keyed blits, rectangle bounds, overlapping copies, lock and loss states, video memory
 * limits, 16-bit pixels, injected faults, display modes, and the frames that windowed and
 * full-screen output present. The fixture resets the headless state around each test and creates
 * one device in SetUp. It releases every surface made through Make in TearDown, before the device.
 * Fill writes pixels through a lock and Pixels reads them through the raw pointer, and both step
 * rows by the pitch.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "platform/display.h"
#include "platform/display_headless.h"
#include "platform/window.h"

namespace {

using namespace platform;

class SurfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    ASSERT_EQ(DisplayDevice::Create(&device_), kDisplayOk);
  }
  void TearDown() override {
    // Surfaces are released before the device that made them. A test that releases a tracked
    // surface itself must clear surfaces_ first, or it would be released twice.
    for (Surface* s : surfaces_) s->Release();
    device_->Release();
    headless::Reset();
  }
  // A failed creation is recorded by the EXPECT and returns nullptr untracked, so a test that
  // needs the surface checks it, as the video memory test does.
  Surface* Make(int32_t w, int32_t h, MemoryKind memory = MemoryKind::kSystem) {
    Surface* s = nullptr;
    EXPECT_EQ(device_->CreateSurface(SurfaceRequest{w, h, memory, false}, &s), kDisplayOk);
    if (s != nullptr) surfaces_.push_back(s);
    return s;
  }
  // values is packed at width bytes per row while the locked memory is stepped by lock.pitch, and
  // each pixel is one byte, so this helper only suits 8-bit surfaces.
  static void Fill(Surface* s, const std::vector<uint8_t>& values) {
    LockedSurface lock;
    ASSERT_EQ(s->Lock(&lock), kDisplayOk);
    for (int32_t y = 0; y < s->height(); ++y)
      for (int32_t x = 0; x < s->width(); ++x)
        lock.pixels[y * lock.pitch + x] = values[y * s->width() + x];
    ASSERT_EQ(s->Unlock(lock.pixels), kDisplayOk);
  }
  // Reads through pixels() without a lock and repacks to width bytes per row, so the result
  // compares directly with a Fill vector.
  static std::vector<uint8_t> Pixels(Surface* s) {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < s->height(); ++y)
      for (int32_t x = 0; x < s->width(); ++x) out.push_back(s->pixels()[y * s->pitch() + x]);
    return out;
  }

  DisplayDevice* device_ = nullptr;
  std::vector<Surface*> surfaces_;
};

TEST_F(SurfaceTest, BltStretchesNearestNeighbourAndSkipsKeyedPixels) {
  Surface* src = Make(2, 2);
  Surface* dst = Make(4, 4);
  Fill(src, {1, 2, 3, 9});
  // Each source pixel of the 2 x 2 picture covers a 2 x 2 block of the 4 x 4 destination. For
  // example, destination (3, 2) maps to source (1, 1), which holds 9.
  ASSERT_EQ(dst->Blt(nullptr, src, nullptr, 0), kDisplayOk);
  EXPECT_EQ(Pixels(dst), (std::vector<uint8_t>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 9, 9, 3, 3, 9, 9}));

  // Without a key on the source a keyed blit is refused; with one, keyed
  // pixels leave the destination as it was.
  ASSERT_EQ(dst->ColourFill(nullptr, 7), kDisplayOk);
  // The source has no colour key yet, so the flag alone makes the blit fail.
  EXPECT_EQ(dst->Blt(nullptr, src, nullptr, kBltSourceColourKey), kDisplayFailed);
  ASSERT_EQ(src->SetColourKey(9, 9), kDisplayOk);
  Rect to{1, 1, 3, 3};
  // The target is 2 x 2, so this is a plain copy. Source (1, 1) holds the keyed 9, so destination
  // (2, 2) keeps the 7.
  ASSERT_EQ(dst->Blt(&to, src, nullptr, kBltSourceColourKey), kDisplayOk);
  EXPECT_EQ(Pixels(dst), (std::vector<uint8_t>{7, 7, 7, 7, 7, 1, 2, 7, 7, 3, 7, 7, 7, 7, 7, 7}));
}

TEST_F(SurfaceTest, BltFastOutsideEitherSurfaceWritesNothing) {
  Surface* src = Make(4, 4);
  Surface* dst = Make(8, 8);
  Fill(src, std::vector<uint8_t>(16, 5));
  struct Case {
    int32_t x, y;
    Rect src;
    int32_t result;
  } cases[] = {
      {4, 4, {0, 0, 4, 4}, kDisplayOk},            // touches the far corner exactly
      {5, 0, {0, 0, 4, 4}, kDisplayInvalidRect},   // one column past the right edge
      {0, 5, {0, 0, 4, 4}, kDisplayInvalidRect},   // one row past the bottom
      {-1, 0, {0, 0, 4, 4}, kDisplayInvalidRect},  // left of the surface
      {0, 0, {2, 2, 5, 4}, kDisplayInvalidRect},   // source rectangle leaves the source
      {0, 0, {2, 2, 2, 4}, kDisplayInvalidRect},   // empty source rectangle
  };
  for (const Case& c : cases) {
    // Clearing to 0 before each case means that any 5 found afterwards was written by this case
    // alone.
    ASSERT_EQ(dst->ColourFill(nullptr, 0), kDisplayOk);
    EXPECT_EQ(dst->BltFast(c.x, c.y, src, &c.src, 0), c.result) << c.x << "," << c.y;
    std::vector<uint8_t> px = Pixels(dst);
    size_t written = std::count(px.begin(), px.end(), 5);
    // A successful blit writes the whole 4 x 4 block, which is 16 fives. A refused one must write
    // none, not even the part that would fit.
    EXPECT_EQ(written, c.result == kDisplayOk ? 16u : 0u) << c.x << "," << c.y;
  }
}

TEST_F(SurfaceTest, BltWithinOneSurfaceReadsTheOriginalPixels) {
  Surface* s = Make(4, 1);
  Fill(s, {1, 2, 3, 4});
  Rect from{0, 0, 3, 1};
  // If the copy went left to right in place it would give 1, 1, 1, 1. The expected 1, 1, 2, 3
  // shows that every read sees the pixels as they were before the blit.
  ASSERT_EQ(s->BltFast(1, 0, s, &from, 0), kDisplayOk);
  EXPECT_EQ(Pixels(s), (std::vector<uint8_t>{1, 1, 2, 3}));
}

// Blits of random rectangles (stretched both ways or copied, keyed or not,
// within one surface or between two) against a reference that maps every
// destination pixel to its source pixel in double precision from a snapshot
// of the source taken before the blit.
TEST_F(SurfaceTest, BltMatchesANearestNeighbourReferenceOnRandomRectangles) {
  // A fixed seed makes every run draw the same rectangles, so a failing round can be repeated.
  std::mt19937 random(1234);
  auto pick = [&](int32_t low, int32_t high) {
    return std::uniform_int_distribution<int32_t>(low, high)(random);
  };
  Surface* a = Make(37, 29);
  Surface* b = Make(53, 41);
  for (int round = 0; round < 300; ++round) {
    for (Surface* s : {a, b}) {
      std::vector<uint8_t> values(static_cast<size_t>(s->width()) * s->height());
      for (uint8_t& v : values) v = static_cast<uint8_t>(pick(0, 15));
      Fill(s, values);
    }
    // The four selectors have periods 3, 2, 4 and 5. Within 300 rounds every mix of same or
    // different surface, source a or b, keyed or not, and stretch or copy occurs.
    const bool same = round % 3 == 0;
    Surface* src = round % 2 == 0 ? a : b;
    Surface* dst = same ? src : (src == a ? b : a);
    const bool keyed = round % 4 < 2;
    // The key range 3..5 is set on every round, so whether pixels are skipped depends only on the
    // flag passed to Blt.
    ASSERT_EQ(src->SetColourKey(3, 5), kDisplayOk);
    auto rect = [&](Surface* s) {
      int32_t l = pick(0, s->width() - 1), t = pick(0, s->height() - 1);
      // right is at least left + 1 and at most the width, so every rectangle is non-empty and
      // inside its surface.
      return Rect{l, t, pick(l + 1, s->width()), pick(t + 1, s->height())};
    };
    Rect sr = rect(src), dr = rect(dst);
    // First dr is clipped to the source size within dst, then sr is trimmed to match. For example,
    // a source 10 wide at dr.left 50 on the 53-wide b gives dr.right 53, and sr shrinks to 3
    // columns.
    if (round % 5 == 0) {  // a plain copy of the same size
      dr.right = std::min(dr.left + (sr.right - sr.left), dst->width());
      dr.bottom = std::min(dr.top + (sr.bottom - sr.top), dst->height());
      sr.right = sr.left + (dr.right - dr.left);
      sr.bottom = sr.top + (dr.bottom - dr.top);
    }
    // Both snapshots are taken before the blit. When src and dst are the same surface, the
    // reference therefore reads the unmodified pixels, which is the rule the overlap test checks.
    const std::vector<uint8_t> source = Pixels(src);
    const std::vector<uint8_t> original = Pixels(dst);
    std::vector<uint8_t> expected = original;
    const double sw = sr.right - sr.left, sh = sr.bottom - sr.top;
    const double dw = dr.right - dr.left, dh = dr.bottom - dr.top;
    for (int32_t y = dr.top; y < dr.bottom; ++y) {
      for (int32_t x = dr.left; x < dr.right; ++x) {
        // Example: sw 2 and dw 4 map destination offset 3 to floor(3 * 2 / 4) = 1.
        const auto sx = sr.left + static_cast<int32_t>(std::floor((x - dr.left) * sw / dw));
        const auto sy = sr.top + static_cast<int32_t>(std::floor((y - dr.top) * sh / dh));
        const uint8_t v = source[static_cast<size_t>(sy) * src->width() + sx];
        if (keyed && v >= 3 && v <= 5) continue;
        expected[static_cast<size_t>(y) * dst->width() + x] = v;
      }
    }
    ASSERT_EQ(dst->Blt(&dr, src, &sr, keyed ? kBltSourceColourKey : 0), kDisplayOk);
    ASSERT_EQ(Pixels(dst), expected) << "round " << round;
    // The same-size copy through BltFast.
    if (round % 5 == 0) {
      // When src and dst are the same surface, source and original are the same snapshot, so these
      // two fills put back the state from before the Blt.
      Fill(dst, original);
      Fill(src, source);
      ASSERT_EQ(dst->BltFast(dr.left, dr.top, src, &sr, keyed ? kBltFastSourceColourKey : 0),
                kDisplayOk);
      EXPECT_EQ(Pixels(dst), expected) << "fast, round " << round;
    }
  }
}

TEST_F(SurfaceTest, LockStatesBusyLostAndRestore) {
  Surface* s = Make(4, 4);
  Surface* other = Make(4, 4);
  LockedSurface lock;
  ASSERT_EQ(s->Lock(&lock), kDisplayOk);
  EXPECT_NE(lock.pixels, nullptr);
  // A 4-pixel-wide 8-bit surface has a pitch of exactly 4 here.
  EXPECT_EQ(lock.pitch, 4);
  LockedSurface again;
  EXPECT_EQ(s->Lock(&again), kDisplaySurfaceBusy);
  // A locked surface cannot be the source of a blit either.
  EXPECT_EQ(other->Blt(nullptr, s, nullptr, 0), kDisplaySurfaceBusy);
  // Unlock accepts only the exact pointer that Lock returned. Any other pointer is refused, and
  // the surface stays locked until the right one is passed.
  EXPECT_EQ(s->Unlock(lock.pixels + 1), kDisplayInvalidRect);
  EXPECT_EQ(s->Unlock(lock.pixels), kDisplayOk);
  EXPECT_EQ(s->Unlock(nullptr), kDisplayFailed);  // not locked

  ASSERT_EQ(s->ColourFill(nullptr, 3), kDisplayOk);
  // After the loss, locking and reading report kDisplaySurfaceLost until Restore. Restore brings
  // the surface back, but the 3s filled above are gone.
  headless::LoseAllSurfaces();
  EXPECT_EQ(s->Lock(&lock), kDisplaySurfaceLost);
  EXPECT_EQ(other->Blt(nullptr, s, nullptr, 0), kDisplaySurfaceLost);
  EXPECT_EQ(s->Restore(), kDisplayOk);
  ASSERT_EQ(s->Lock(&lock), kDisplayOk);
  EXPECT_EQ(lock.pixels[0], 0) << "a restored surface has lost its contents";
  EXPECT_EQ(s->Unlock(lock.pixels), kDisplayOk);
}

TEST_F(SurfaceTest, VideoMemoryRunsOutAndComesBack) {
  // The budget is 4096 bytes, exactly one 64 x 64 surface at one byte per pixel. After a, even a 1
  // x 1 video surface fails, while system memory is not counted against the budget.
  headless::SetVideoMemory(64 * 64);
  Surface* a = Make(64, 64, MemoryKind::kVideo);
  ASSERT_NE(a, nullptr);
  Surface* b = nullptr;
  EXPECT_EQ(device_->CreateSurface(SurfaceRequest{1, 1, MemoryKind::kVideo, false}, &b),
            kDisplayOutOfVideoMemory);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(device_->CreateSurface(SurfaceRequest{64, 64, MemoryKind::kSystem, false}, &b),
            kDisplayOk);
  b->Release();
  // a is released by hand below, so it must leave the TearDown list.
  surfaces_.clear();
  // Releasing a returns its bytes to the budget, so the same request then succeeds.
  a->Release();
  EXPECT_EQ(device_->CreateSurface(SurfaceRequest{64, 64, MemoryKind::kVideo, false}, &b),
            kDisplayOk);
  b->Release();
}

TEST_F(SurfaceTest, SixteenBitSurfacesFillAndKeyWholePixels) {
  // A 16-bit desktop makes new surfaces 16 bits per pixel. A pitch of 4 for a width of 2 means two
  // bytes per pixel.
  headless::SetDesktop(1280, 1024, 16);
  Surface* src = Make(2, 1);
  Surface* dst = Make(2, 1);
  SurfaceDesc desc;
  ASSERT_EQ(src->GetDesc(&desc), kDisplayOk);
  EXPECT_EQ(desc.bitsPerPixel, 16);
  EXPECT_EQ(desc.pitch, 4);
  ASSERT_EQ(src->ColourFill(nullptr, 0x7E01), kDisplayOk);
  Rect right{1, 0, 2, 1};
  ASSERT_EQ(src->ColourFill(&right, 0x0102), kDisplayOk);
  ASSERT_EQ(src->SetColourKey(0x7E01, 0x7E01), kDisplayOk);
  ASSERT_EQ(dst->ColourFill(nullptr, 0x1111), kDisplayOk);
  // The left pixel equals the key and is skipped, leaving 0x1111. 0x0102 shares the byte 0x01 with
  // the key, so it is copied intact only if the key is compared on whole 16-bit pixels.
  ASSERT_EQ(dst->BltFast(0, 0, src, nullptr, kBltFastSourceColourKey), kDisplayOk);
  const uint8_t* p = dst->pixels();
  // Pixels are stored low byte first.
  EXPECT_EQ(p[0] | (p[1] << 8), 0x1111);
  EXPECT_EQ(p[2] | (p[3] << 8), 0x0102);
}

TEST_F(SurfaceTest, InjectedFaultsHitTheNamedCallOnly) {
  Surface* s = Make(2, 2);
  // With these arguments the first Lock passes, the next two return busy, and later calls succeed
  // again.
  headless::InjectFault(headless::Op::kLock, kDisplaySurfaceBusy, 2, 1);
  LockedSurface lock;
  EXPECT_EQ(s->Lock(&lock), kDisplayOk);  // skipped
  EXPECT_EQ(s->Unlock(lock.pixels), kDisplayOk);
  EXPECT_EQ(s->Lock(&lock), kDisplaySurfaceBusy);
  EXPECT_EQ(s->Lock(&lock), kDisplaySurfaceBusy);
  EXPECT_EQ(s->Lock(&lock), kDisplayOk);
  EXPECT_EQ(s->Unlock(lock.pixels), kDisplayOk);
  // The count includes the calls that the fault made fail.
  EXPECT_EQ(headless::CallCount(headless::Op::kLock), 4);
}

TEST_F(SurfaceTest, DisplayModesNeedExclusiveLevelAndAListedMode) {
  WindowHandle w = CreateMainWindow(WindowDesc{"t", 0, 0, 100, 100});
  ASSERT_NE(w, 0u);
  // Display modes can be changed only at the exclusive level, so this call fails before
  // SetCooperativeLevel.
  EXPECT_EQ(device_->SetDisplayMode(640, 480, 8), kDisplayFailed);
  ASSERT_EQ(device_->SetCooperativeLevel(w, kCoopFullScreenExclusive | kCoopAllowModeX),
            kDisplayOk);
  // 641 x 480 is refused as an unlisted mode, while 320 x 200 is accepted with mode X allowed and
  // makes the primary report modeX.
  EXPECT_EQ(device_->SetDisplayMode(641, 480, 8), kDisplayFailed);
  ASSERT_EQ(device_->SetDisplayMode(320, 200, 8), kDisplayOk);
  int32_t sw = 0, sh = 0;
  GetScreenSize(&sw, &sh);
  EXPECT_EQ(sw, 320);
  EXPECT_EQ(sh, 200);
  Surface* primary = nullptr;
  ASSERT_EQ(
      device_->CreatePrimarySurface(PrimaryRequest{true, MemoryKind::kVideo, false}, &primary),
      kDisplayOk);
  SurfaceDesc desc;
  primary->GetDesc(&desc);
  EXPECT_TRUE(desc.modeX);
  ASSERT_NE(primary->BackBuffer(), nullptr);
  // The release leaves a count of 1, and two surfaces stay live, so the back buffer lasts as long
  // as its primary.
  EXPECT_EQ(primary->BackBuffer()->Release(), 1) << "a back buffer goes with its primary";
  Surface* second = nullptr;
  // Only one primary can exist at a time.
  EXPECT_EQ(device_->CreatePrimarySurface(PrimaryRequest{}, &second), kDisplayFailed);
  EXPECT_EQ(headless::LiveSurfaceCount(), 2);
  // The last release of the primary frees its back buffer too, which leaves no live surfaces.
  EXPECT_EQ(primary->Release(), 0);
  EXPECT_EQ(headless::LiveSurfaceCount(), 0);
  ASSERT_EQ(device_->RestoreDisplayMode(), kDisplayOk);
  GetScreenSize(&sw, &sh);
  // Restoring brings back the 1280-wide desktop that was in place before the mode change.
  EXPECT_EQ(sw, 1280);
  DestroyWindow(w);
}

TEST_F(SurfaceTest, WindowedPresentShowsTheClientAreaThroughTheSystemPalette) {
  WindowHandle w = CreateMainWindow(WindowDesc{"t", 100, 50, 20, 10, kStylePopup});
  ASSERT_NE(w, 0u);
  ShowWindow(w, true);
  ASSERT_EQ(device_->SetCooperativeLevel(w, kCoopNormal), kDisplayOk);
  Surface* primary = nullptr;
  ASSERT_EQ(device_->CreatePrimarySurface(PrimaryRequest{}, &primary), kDisplayOk);
  surfaces_.push_back(primary);
  // The window is a popup, so its 20 x 10 client area starts at the window's 100, 50.
  EXPECT_EQ(primary->width(), 1280) << "a windowed primary is the whole screen";
  DisplayClipper* clipper = nullptr;
  ASSERT_EQ(device_->CreateClipper(&clipper), kDisplayOk);
  clipper->SetWindow(w);
  primary->SetClipper(clipper);
  // The primary keeps using the clipper after this release, because the clipped frame below still
  // comes out 20 x 10.
  clipper->Release();

  PaletteColor system[256];
  GetSystemPaletteEntries(system);
  system[20] = {10, 20, 30, 0};
  // Index 20 now reads 10, 20, 30, which is the 0x0A141E expected in the frame.
  SetSystemPaletteEntries(system);

  Surface* back = Make(10, 5);
  Rect corner{0, 0, 1, 1};
  ASSERT_EQ(back->ColourFill(&corner, 20), kDisplayOk);
  uint32_t before = headless::FramesShown();
  // The back buffer is stretched 4x; the clipper keeps what falls inside the
  // 20 x 10 client area.
  Rect target{100, 50, 140, 70};
  // The 10 x 5 back buffer stretched into 40 x 20 scales by 4, so back pixel (0, 0) fills client
  // pixels (0..3, 0..3). Column 4 comes from back pixel (1, 0), which was never filled.
  ASSERT_EQ(primary->Blt(&target, back, nullptr, 0), kDisplayOk);
  EXPECT_EQ(headless::FramesShown(), before + 1);
  const headless::Frame& f = headless::LastFrame();
  ASSERT_EQ(f.width, 20);
  ASSERT_EQ(f.height, 10);
  EXPECT_FALSE(f.fullScreen);
  EXPECT_EQ(f.At(0, 0), 0x0A141Eu);
  EXPECT_EQ(f.At(3, 3), 0x0A141Eu);
  EXPECT_EQ(f.At(4, 0), 0u);
  // x 99 is just left of the client area, so the clip wrote nothing there.
  EXPECT_EQ(primary->pixels()[50 * primary->pitch() + 99], 0) << "nothing left of the window";

  // A hidden window shows nothing.
  ShowWindow(w, false);
  before = headless::FramesShown();
  ASSERT_EQ(primary->Blt(&target, back, nullptr, 0), kDisplayOk);
  // The blit still succeeds, but a hidden window presents no frame.
  EXPECT_EQ(headless::FramesShown(), before);
  DestroyWindow(w);
}

TEST_F(SurfaceTest, FullScreenFlipShowsTheBackBufferThroughTheAttachedPalette) {
  WindowHandle w = CreateMainWindow(WindowDesc{"t", 0, 0, 100, 100});
  ASSERT_EQ(device_->SetCooperativeLevel(w, kCoopFullScreenExclusive), kDisplayOk);
  ASSERT_EQ(device_->SetDisplayMode(320, 200, 8), kDisplayOk);
  Surface* primary = nullptr;
  ASSERT_EQ(
      device_->CreatePrimarySurface(PrimaryRequest{true, MemoryKind::kVideo, false}, &primary),
      kDisplayOk);
  surfaces_.push_back(primary);
  PaletteEntry entries[256] = {};
  entries[5] = {255, 0, 0, 0};
  DisplayPalette* palette = nullptr;
  ASSERT_EQ(device_->CreatePalette(entries, &palette), kDisplayOk);
  ASSERT_EQ(primary->SetPalette(palette), kDisplayOk);
  // The flipped frame below is still red, so the primary keeps the palette after the caller's
  // release.
  palette->Release();
  Surface* back = primary->BackBuffer();
  ASSERT_EQ(back->ColourFill(nullptr, 5), kDisplayOk);
  ASSERT_EQ(primary->Flip(), kDisplayOk);
  const headless::Frame& f = headless::LastFrame();
  EXPECT_TRUE(f.fullScreen);
  ASSERT_EQ(f.width, 320);
  ASSERT_EQ(f.height, 200);
  EXPECT_EQ(f.At(319, 199), 0xFF0000u);
  // The flip presents the back buffer without clearing it.
  EXPECT_EQ(back->pixels()[0], 5) << "the back buffer keeps its frame after a flip";
  DestroyWindow(w);
}

}  // namespace
