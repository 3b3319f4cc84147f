// The block walk of the span routines of the perspective and affine
// families, opaque and colour-keyed. A span is drawn in blocks of at most
// 16 pixels; a family's walk gives the texels and values of one block and
// steps from block to block (a division ahead, a light band). The same walk
// serves both kinds, so that a keyed span writes exactly the pixels of its
// opaque twin wherever no texel is the key.
//
// Colour-keyed spans: a key texel leaves its pixel unwritten and open for
// what lies behind; every run of written pixels becomes a covered interval
// of the row, opened with _vxeSpanRunStart and closed with _vxeSpanRunClose.
// A block is drawn by two loops, one while a run is open and one while none
// is, each running until the texel that changes the state, so that the
// interval calls happen only where a run opens or closes and no flag is
// tested per pixel. The written pixels are counted per run (the closing x
// minus the opening x) into a local copy of the context's drawn-pixel
// counter that is stored back once.
//
// Everything the pixels need lives in locals of one inlined function, so
// that the byte stores into the frame, which may alias anything, do not
// force the state back to memory.
#pragma once

#include <cstdint>

#include "engine/draw/render_context.h"
#include "engine/draw/span_buffer.h"

namespace vxe::raster {

constexpr int32_t kSpanBlock = 16;

// A family's walk provides:
//   void BeginBlock(bool last): before a block's pixels (last: no block
//     follows, so nothing ahead is needed);
//   uint8_t Fetch(): the next pixel's texel, stepping the coordinates;
//   uint8_t Value(uint8_t texel): what the pixel operation writes;
//   void EndBlock(): after a block that is not the last.
// `first` is the length of the first block (1 to 16, at most n).

// Writes every pixel of out[0 .. n).
template <typename Walk>
[[gnu::always_inline]] inline void DrawOpaqueBlocks(Walk& walk, uint8_t* out, int32_t n,
                                                    int32_t first) {
  int32_t m = first;
  for (;;) {
    n -= m;
    walk.BeginBlock(n == 0);
    if (m == kSpanBlock) {
      for (int32_t k = 0; k < kSpanBlock; ++k) out[k] = walk.Value(walk.Fetch());
    } else {
      for (int32_t k = 0; k < m; ++k) out[k] = walk.Value(walk.Fetch());
    }
    if (n == 0) return;
    walk.EndBlock();
    out += m;
    m = n < kSpanBlock ? n : kSpanBlock;
  }
}

// The span buffer's side of a keyed span, as the caller passes it: the
// context, the row's head and count, the cursor, the end flag, the 12.20
// column of the first pixel and the open flag.
struct KeyedRow {
  RenderContext* context;
  SpanRowHead* row;
  uint32_t* count;
  CoveredInterval** cursor;
  int32_t* endFlag;
  int32_t x;
  int32_t open;
};

// Draws out[0 .. n) skipping key texels and records the written runs. 1,
// or the growth's code when closing a run could not grow the row: then it
// stops at once, the pixels written so far counted, the end flag unwritten.
template <typename Walk>
[[gnu::always_inline]] inline int32_t DrawKeyedBlocks(Walk& walk, uint8_t* out, int32_t n,
                                                      int32_t first, const KeyedRow& r) {
  RenderContext* const context = r.context;
  uint32_t* const counter = _vxeSpanPixelCounter(context);
  uint32_t drawn = *counter;
  const uint8_t key = _vxeSpanColorKey(context);
  CoveredInterval* cursor = *r.cursor;
  uint32_t x = static_cast<uint32_t>(r.x);  // column of out[0], the block's first pixel
  uint32_t runStart = x;                    // column of the open run's first pixel
  bool open = r.open != 0;
  auto stop = [&](int32_t code) {
    *r.cursor = cursor;
    *counter = drawn;
    return code;
  };
  // Closes the open run at column `at`: its pixels are counted first.
  auto close = [&](uint32_t at) {
    drawn += (at - runStart) >> 20;
    return _vxeSpanRunClose(context, r.row, static_cast<int32_t>(at), r.count, &cursor);
  };

  const uint32_t xEnd = x + (static_cast<uint32_t>(n) << 20);
  int32_t m = first;  // pixels in the current block
  for (;;) {
    n -= m;
    walk.BeginBlock(n == 0);
    int32_t k = 0;
    while (k < m) {
      if (open) {
        // The run goes on up to the next key texel. A key texel is marked
        // unlikely: most texels are drawn, and the hint keeps the compiler
        // from spilling the pixel loop's registers to serve the bookkeeping.
        for (; k < m; ++k) {
          const uint8_t texel = walk.Fetch();
          if (texel == key) [[unlikely]]
            break;
          out[k] = walk.Value(texel);
        }
        if (k == m) break;
        const int32_t failure = close(x + (static_cast<uint32_t>(k) << 20));
        if (failure < 0) return stop(failure);
        open = false;
      } else {
        // Nothing is written up to the next texel that is not the key.
        for (; k < m; ++k) {
          const uint8_t texel = walk.Fetch();
          if (texel != key) [[likely]] {
            out[k] = walk.Value(texel);
            break;
          }
        }
        if (k == m) break;
        runStart = x + (static_cast<uint32_t>(k) << 20);
        _vxeSpanRunStart(static_cast<int32_t>(runStart), &cursor);
        open = true;
      }
      ++k;
    }
    if (n == 0) break;
    walk.EndBlock();
    out += m;
    x += static_cast<uint32_t>(m) << 20;
    m = n < kSpanBlock ? n : kSpanBlock;
  }

  // After the last pixel: an open run closes at the column after it.
  if (open) {
    const int32_t failure = close(xEnd);
    if (failure < 0) return stop(failure);
  }
  *r.endFlag = open ? 1 : 0;
  return stop(1);
}

}  // namespace vxe::raster
