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
// The run state is not a flag tested per pixel: a block is drawn by two
// copies of its unrolled pixels, one running while a run is open and one
// while none is, and a change of state goes on at the next pixel in the
// other copy. The interval calls happen only where a run opens or closes;
// the written pixels are counted per run (the closing x minus the opening
// x) into a local copy of the context's drawn-pixel counter that is stored
// back once.
//
// Everything the pixels need lives in locals of one inlined function, so
// that the byte stores into the frame, which may alias anything, do not
// force the state back to memory.
//
// A Copy span writes the texels themselves. Where the processor can load a
// byte straight into a lane of a vector register (SSE4.1), its full blocks
// are gathered instead: the 16 texels go into one vector, are compared with
// the key at once, and a block without a key texel is written by one store,
// whatever the run state. A block with key texels writes its other pixels,
// and its runs open and close where the key mask changes. The pixels,
// intervals and count are those of the two copies; the Copy span routines
// run this form while SpanBlocksCompared(). (The other operations gain
// nothing from it: they need the texels and the values apart.)
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "engine/draw/render_context.h"
#include "engine/draw/span_buffer.h"

#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#define VXE_GATHER_BLOCKS 1
// The twins of the keyed span routines that gather blocks.
#define VXE_GATHERING [[gnu::target("sse4.1")]]
// The twins keep the routines' own argument layout, so that handing a span
// on is a tail call.
#if defined(__clang__)
#define VXE_TWIN [[gnu::noinline]]
#else
#define VXE_TWIN [[gnu::noipa]]
#endif
#else
#define VXE_GATHER_BLOCKS 0
#endif

// Defines the keyed Copy span routine `name` (parameters `params`,
// forwarded as `args`) returning the expression after them, in which the
// constant `kGather` picks the block form. Where blocks can be gathered,
// the routine hands the span on, by a tail call, to one of two twins: the
// one built for SSE4.1 while SpanBlocksCompared().
#if VXE_GATHER_BLOCKS
#define VXE_KEYED_SPAN(name, params, args, ...)                          \
  VXE_GATHERING VXE_TWIN static int32_t name##Gathered params {          \
    constexpr bool kGather = true;                                       \
    return __VA_ARGS__;                                                  \
  }                                                                      \
  VXE_TWIN static int32_t name##PerPixel params {                        \
    constexpr bool kGather = false;                                      \
    return __VA_ARGS__;                                                  \
  }                                                                      \
  int32_t name params {                                                  \
    if (::vxe::raster::SpanBlocksCompared()) return name##Gathered args; \
    return name##PerPixel args;                                          \
  }
#else
#define VXE_KEYED_SPAN(name, params, args, ...) \
  int32_t name params {                         \
    constexpr bool kGather = false;             \
    return __VA_ARGS__;                         \
  }
#endif

// The 16 pixel positions of a block, each with the position after it.
// clang-format off
#define VXE_BLOCK_POSITIONS(X)                                                    \
  X(0, 1) X(1, 2) X(2, 3) X(3, 4) X(4, 5) X(5, 6) X(6, 7) X(7, 8) X(8, 9)         \
  X(9, 10) X(10, 11) X(11, 12) X(12, 13) X(13, 14) X(14, 15) X(15, 16)
// clang-format on

namespace vxe::raster {

constexpr int32_t kSpanBlock = 16;

// Whether the keyed Copy span routines gather blocks: on where the
// processor has SSE4.1. Tests turn it off to run the per-pixel copies; it
// cannot be turned on where the processor lacks SSE4.1.
extern bool gSpanBlocksCompared;
inline bool SpanBlocksCompared() { return gSpanBlocksCompared; }
void CompareSpanBlocks(bool on);

// A family's walk provides:
//   kValueIsTexel: the pixel operation writes the texel itself;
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
template <bool kGather, typename Walk>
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
  int32_t failure;
  int32_t m = first;  // pixels in the current block
  int32_t k;
  uint8_t texel;

  // Run bookkeeping at pixel k of the block.
#define VXE_RUN_OPENS(k)                           \
  runStart = x + (static_cast<uint32_t>(k) << 20); \
  _vxeSpanRunStart(static_cast<int32_t>(runStart), &cursor)
#define VXE_RUN_CLOSES(k)                                                                   \
  do {                                                                                      \
    const uint32_t at = x + (static_cast<uint32_t>(k) << 20);                               \
    drawn += (at - runStart) >> 20;                                                         \
    failure = _vxeSpanRunClose(context, r.row, static_cast<int32_t>(at), r.count, &cursor); \
    if (failure < 0) goto failed;                                                           \
  } while (0)
  // After a block of `length` pixels: on to the next one, if any.
#define VXE_NEXT_BLOCK(length)              \
  if (n == 0) break;                        \
  walk.EndBlock();                          \
  out += length;                            \
  x += static_cast<uint32_t>(length) << 20; \
  m = n < kSpanBlock ? n : kSpanBlock
  // A key texel is marked unlikely in both copies: most texels are drawn,
  // and the hint keeps the compiler from spilling the pixel loop's
  // registers to serve the run bookkeeping.
#define VXE_CLOSED_AT(i, next)       \
  closed_##i : texel = walk.Fetch(); \
  if (texel != key) [[likely]] {     \
    out[i] = walk.Value(texel);      \
    VXE_RUN_OPENS(i);                \
    goto open_##next;                \
  }
#define VXE_OPEN_AT(i, next)       \
  open_##i : texel = walk.Fetch(); \
  if (texel == key) [[unlikely]] { \
    VXE_RUN_CLOSES(i);             \
    goto closed_##next;            \
  }                                \
  out[i] = walk.Value(texel);

  const uint32_t xEnd = x + (static_cast<uint32_t>(n) << 20);
  for (;;) {
    n -= m;
    walk.BeginBlock(n == 0);
    if (m == kSpanBlock) {
#if VXE_GATHER_BLOCKS
      if constexpr (kGather) {
        static_assert(Walk::kValueIsTexel, "only a span that writes its texels gathers blocks");
        using Bytes = char __attribute__((vector_size(16)));
        // Even and odd lanes in two vectors: the lane inserts form two
        // chains, not one.
        Bytes even{}, odd{};
#define VXE_GATHER_AT(i, next)                 \
  if constexpr ((i) % 2 == 0) {                \
    even[i] = static_cast<char>(walk.Fetch()); \
  } else {                                     \
    odd[i] = static_cast<char>(walk.Fetch());  \
  }
        VXE_BLOCK_POSITIONS(VXE_GATHER_AT)
#undef VXE_GATHER_AT
        const Bytes values = even | odd;
        const Bytes keys = values == static_cast<char>(key);
        const auto keyBits = static_cast<uint32_t>(__builtin_ia32_pmovmskb128(keys));
        if (keyBits == 0) [[likely]] {
          std::memcpy(out, &values, sizeof values);
          if (!open) {
            VXE_RUN_OPENS(0);
            open = true;
          }
        } else {
          // Pixels under key texels are stored back as they were.
          Bytes held;
          std::memcpy(&held, out, sizeof held);
          auto storeKeeping = [&](const Bytes& kept) {
            const Bytes written = (values & ~kept) | (held & kept);
            std::memcpy(out, &written, sizeof written);
          };
          storeKeeping(keys);
          for (k = 0; k < kSpanBlock; ++k) {
            const uint32_t ahead = (open ? keyBits : ~keyBits & 0xFFFFu) >> k;
            if (ahead == 0) break;
            k += std::countr_zero(ahead);
            if (!open) {
              VXE_RUN_OPENS(k);
              open = true;
              continue;
            }
            const uint32_t at = x + (static_cast<uint32_t>(k) << 20);
            drawn += (at - runStart) >> 20;
            failure = _vxeSpanRunClose(context, r.row, static_cast<int32_t>(at), r.count, &cursor);
            if (failure < 0) {
              // Stopped at pixel k: the pixels after it keep what they held.
              const Bytes lanes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
              storeKeeping(keys | (lanes > static_cast<char>(k)));
              goto failed;
            }
            open = false;
          }
        }
        VXE_NEXT_BLOCK(kSpanBlock);
        continue;
      }
#endif
      // A full block: one copy of its pixels for each run state.
      if (open) goto open_0;
      goto closed_0;
      VXE_BLOCK_POSITIONS(VXE_CLOSED_AT)
    closed_16:
      open = false;
      goto full_block_done;
      VXE_BLOCK_POSITIONS(VXE_OPEN_AT)
    open_16:
      open = true;
    full_block_done:
      VXE_NEXT_BLOCK(kSpanBlock);
      continue;
    }
    // A shorter block: the same two copies as loops.
    k = 0;
    if (open) goto open_run;
  closed_run:
    for (; k < m; ++k) {
      texel = walk.Fetch();
      if (texel != key) [[likely]]
        goto run_opens;
    }
    open = false;
    goto block_done;
  run_opens:
    out[k] = walk.Value(texel);
    VXE_RUN_OPENS(k);
    ++k;
  open_run:
    for (; k < m; ++k) {
      texel = walk.Fetch();
      if (texel == key) [[unlikely]]
        goto run_closes;
      out[k] = walk.Value(texel);
    }
    open = true;
    goto block_done;
  run_closes:
    VXE_RUN_CLOSES(k);
    ++k;
    goto closed_run;

  block_done:
    VXE_NEXT_BLOCK(m);
  }

  // After the last pixel: an open run closes at the column after it.
  if (open) {
    x = xEnd;
    VXE_RUN_CLOSES(0);
  }
  *r.endFlag = open ? 1 : 0;
  *r.cursor = cursor;
  *counter = drawn;
  return 1;
failed:
  *r.cursor = cursor;
  *counter = drawn;
  return failure;
#undef VXE_RUN_OPENS
#undef VXE_RUN_CLOSES
#undef VXE_NEXT_BLOCK
#undef VXE_CLOSED_AT
#undef VXE_OPEN_AT
}

}  // namespace vxe::raster
