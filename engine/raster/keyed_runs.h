// The run bookkeeping of the colour-keyed span routines (perspective and
// affine families). A key texel leaves its pixel unwritten and open for what
// lies behind; every run of written pixels becomes a covered interval of the
// row, opened with _vxeSpanRunStart and closed with _vxeSpanRunClose.
//
// The run state is not a flag tested per pixel: a block of pixels is drawn
// by two copies of its loop, one running while a run is open and one while
// none is, and a change of state goes on at the next pixel in the other
// copy.
// The interval calls happen only where a run opens or closes, and the
// written pixels are counted per run (the closing x minus the opening x),
// into a local copy of the context's drawn-pixel counter that is stored
// back once.
#pragma once

#include <cstdint>

#include "engine/render/render_context.h"
#include "engine/render/span_buffer.h"

// The 16 pixel positions of a block, each with the position after it.
// clang-format off
#define VXE_BLOCK_POSITIONS(X)                                                    \
  X(0, 1) X(1, 2) X(2, 3) X(3, 4) X(4, 5) X(5, 6) X(6, 7) X(7, 8) X(8, 9)         \
  X(9, 10) X(10, 11) X(11, 12) X(12, 13) X(13, 14) X(14, 15) X(15, 16)
// clang-format on

namespace vxe::raster {

class KeyedRuns {
 public:
  // `x` is the 12.20 column of the span's first pixel; with `open` the
  // interval under the cursor was reopened by the caller and reaches up to it.
  KeyedRuns(RenderContext* context, SpanRowHead* row, uint32_t* count, CoveredInterval** cursor,
            int32_t x, int32_t open)
      : context_(context),
        row_(row),
        count_(count),
        cursor_(cursor),
        counter_(_vxeSpanPixelCounter(context)),
        drawn_(*counter_),
        runStart_(static_cast<uint32_t>(x)),
        key_(_vxeSpanColorKey(context)),
        open_(open != 0) {}

  // A full block of 16 pixels, out[0 .. 15], the first at column x: fetch()
  // gives the next texel (and steps the coordinates, key texels included);
  // write(pixel, texel) writes one. The block is written out once for each
  // run state, pixel position by pixel position; a change of state jumps to
  // the next position in the other copy. False when closing a run failed to
  // grow the row: the caller then stops at once and returns Failed().
  template <typename Fetch, typename Write>
  [[gnu::always_inline]] bool Block16(uint8_t* out, uint32_t x, Fetch&& fetch, Write&& write) {
    uint8_t texel;
    if (open_) goto open_0;
    goto closed_0;
#define VXE_CLOSED_AT(i, next)                  \
  closed_##i : texel = fetch();                 \
  if (texel != key_) {                          \
    write(out + i, texel);                      \
    Open(x + (static_cast<uint32_t>(i) << 20)); \
    goto open_##next;                           \
  }
#define VXE_OPEN_AT(i, next)                                        \
  open_##i : texel = fetch();                                       \
  if (texel == key_) {                                              \
    if (!Close(x + (static_cast<uint32_t>(i) << 20))) return false; \
    goto closed_##next;                                             \
  }                                                                 \
  write(out + i, texel);
    VXE_BLOCK_POSITIONS(VXE_CLOSED_AT)
  closed_16:
    open_ = false;
    return true;
    VXE_BLOCK_POSITIONS(VXE_OPEN_AT)
  open_16:
    open_ = true;
    return true;
#undef VXE_CLOSED_AT
#undef VXE_OPEN_AT
  }

  // The same for a part of a block, out[0 .. n-1] with n below 16: the two
  // copies of the pixel loop, one per run state.
  template <typename Fetch, typename Write>
  [[gnu::always_inline]] bool Block(uint8_t* out, int32_t n, uint32_t x, Fetch&& fetch,
                                    Write&& write) {
    int32_t k = 0;
    uint8_t texel;
    if (open_) goto open_run;
  closed_run:
    for (; k < n; ++k) {
      texel = fetch();
      if (texel != key_) goto run_opens;
    }
    open_ = false;
    return true;
  run_opens:
    write(out + k, texel);
    Open(x + (static_cast<uint32_t>(k) << 20));
    ++k;
  open_run:
    for (; k < n; ++k) {
      texel = fetch();
      if (texel == key_) goto run_closes;
      write(out + k, texel);
    }
    open_ = true;
    return true;
  run_closes:
    if (!Close(x + (static_cast<uint32_t>(k) << 20))) return false;
    ++k;
    goto closed_run;
  }

  // After the last pixel, whose column + 1 is xEnd: closes an open run
  // there (end flag 1) or sets the end flag 0; stores the pixel count. 1, or
  // the growth's code (end flag then unwritten).
  int32_t Finish(uint32_t xEnd, int32_t* endFlag) {
    if (open_) {
      if (!Close(xEnd)) return Failed();
      *endFlag = 1;
    } else {
      *endFlag = 0;
    }
    *counter_ = drawn_;
    return 1;
  }

  // Stops at once: the pixels written so far counted, the end flag left alone.
  int32_t Failed() {
    *counter_ = drawn_;
    return failure_;
  }

 private:
  void Open(uint32_t x) {
    runStart_ = x;
    _vxeSpanRunStart(static_cast<int32_t>(x), cursor_);
  }
  bool Close(uint32_t x) {
    drawn_ += (x - runStart_) >> 20;
    const int32_t r = _vxeSpanRunClose(context_, row_, static_cast<int32_t>(x), count_, cursor_);
    if (r < 0) {
      failure_ = r;
      return false;
    }
    return true;
  }

  RenderContext* context_;
  SpanRowHead* row_;
  uint32_t* count_;
  CoveredInterval** cursor_;
  uint32_t* counter_;
  uint32_t drawn_;
  uint32_t runStart_;  // column of the open run's first pixel in this span
  uint8_t key_;
  bool open_;
  int32_t failure_ = 1;
};

}  // namespace vxe::raster
