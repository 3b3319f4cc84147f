/*
 * Draws one prepared polygon with one of eight rasterizers, one for each pixel operation in an
 * opaque and a colour-keyed kind. Raster picks the operation's lookup and checks the texture. A
 * Rasterizer then copies the context's gradient planes and walks both edges down the rows with
 * StepEdge, working out each row's pixel range and the light and fog at its left end. Opaque rows
 * go through _vxeInsertOpaqueSpan; keyed rows go through DrawKeyedRow, which walks the row's
 * covered intervals itself. Both hand each run to Span, which starts it on the 16-pixel grid and
 * picks the routine for the texture size, while the keyed span routines write intervals back
 * through the shared cursor and end flag.
 */
#include "engine/raster/perspective/perspective_raster.h"

#include <bit>
#include <cfenv>
#include <cstdint>
#include <cstring>

#include "engine/core/fixed.h"
#include "engine/core/numeric.h"
#include "engine/core/types.h"
#include "engine/draw/draw_entries.h"
#include "engine/draw/raster_vocabulary.h"
#include "engine/draw/render_context.h"
#include "engine/draw/span_buffer.h"
#include "engine/raster/perspective/perspective_span.h"
#include "engine/raster/raster_shared.h"
#include "engine/scene/bitmap_info.h"
#include "engine/scene/render_info.h"
#include "engine/scene/simple_sprite.h"
#include "platform/diagnostics.h"

namespace vxe {

namespace {

using drawentry::PixelOp;

// Taken from the left edge and added to the right one, so every row is drawn slightly wider than
// the polygon.
constexpr int32_t kWiden = 0x30000;          // 3/16 pixel
// A row narrower than this keeps a light and fog step of 1 instead of dividing by its width.
constexpr int32_t kNarrowRow = 0x1000;       // 1/256 pixel
constexpr int32_t kMaxTextureHeight = 2048;  // (h - 1) << 20 must stay positive
// Keeps vShift = 20 - log2(width) at zero or above.
constexpr int32_t kMaxTextureWidth = 1 << 20;

// The span routines of one operation and kind, by texture size (any,
// 64 x 64, 64 x 128, 128 x 128, 256 x 256).
template <PixelOp kOp, bool kKeyed>
struct Spans;
// Each specialization lists the five routines in the order of Texture::sizeIndex, so
// kBySize[sizeIndex] selects the routine for the bitmap.
#define VXE_T5_SPAN_TABLE(op, opaqueType, keyedType)                                             \
  template <>                                                                                    \
  struct Spans<PixelOp::k##op, false> {                                                          \
    static constexpr opaqueType kBySize[5] = {                                                   \
        _vxeSpanTexture5##op##_Any, _vxeSpanTexture5##op##_64x64, _vxeSpanTexture5##op##_64x128, \
        _vxeSpanTexture5##op##_128x128, _vxeSpanTexture5##op##_256x256};                         \
  };                                                                                             \
  template <>                                                                                    \
  struct Spans<PixelOp::k##op, true> {                                                           \
    static constexpr keyedType kBySize[5] = {                                                    \
        _vxeSpanTransTexture5##op##_Any, _vxeSpanTransTexture5##op##_64x64,                      \
        _vxeSpanTransTexture5##op##_64x128, _vxeSpanTransTexture5##op##_128x128,                 \
        _vxeSpanTransTexture5##op##_256x256};                                                    \
  };
// Four operations times two kinds give the eight tables that Rasterizer chooses from.
VXE_T5_SPAN_TABLE(Copy, Texture5CopySpan, TransTexture5CopySpan)
VXE_T5_SPAN_TABLE(Remap, Texture5RemapSpan, TransTexture5RemapSpan)
VXE_T5_SPAN_TABLE(Light, Texture5LightSpan, TransTexture5LightSpan)
VXE_T5_SPAN_TABLE(LightFog, Texture5LightFogSpan, TransTexture5LightFogSpan)
#undef VXE_T5_SPAN_TABLE

struct Texture {
  const uint8_t* texels;
  // u wraps on whole texels: width 256 gives 255.
  int32_t uMask;
  // v is held in 12.20: height 256 gives 255 << 20.
  int32_t vMask;
  // vMask >> vShift is (h - 1) * w, the offset of the last texel row: for 256 x 256 the shift is
  // 20 - 8 = 12.
  int32_t vShift;
  // 0 selects the general routine, and 1 to 4 select the sizes that have their own routines.
  int32_t sizeIndex;
};

// The bitmap of the RenderInfo's texture. Bitmaps come from files: a size
// that the masks cannot address inside the pixels is refused here.
bool TextureOf(const RenderInfo* info, const char* name, Texture* out) {
  // Null means there is no bitmap to draw, and Raster then returns 1 without drawing.
  const BMInfo* bitmap = raster::TextureBitmap(info, name);
  if (bitmap == nullptr) return false;
  // The masks only wrap for power-of-two sides, and the limits keep vMask positive and vShift
  // non-negative.
  if (bitmap->pixels == nullptr || !raster::PowerOfTwo(bitmap->width) ||
      !raster::PowerOfTwo(bitmap->height) || bitmap->width > kMaxTextureWidth ||
      bitmap->height > kMaxTextureHeight) {
    platform::DebugPrintf("%s: texture is not a power-of-two bitmap\n", name);
    return false;
  }
  const int32_t w = bitmap->width;
  const int32_t h = bitmap->height;
  out->texels = bitmap->pixels;
  out->uMask = w - 1;
  out->vMask = (h - 1) << 20;
  out->vShift = 20 - std::countr_zero(static_cast<uint32_t>(w));
  out->sizeIndex = (w == 64 && h == 64)     ? 1
                   : (w == 64 && h == 128)  ? 2
                   : (w == 128 && h == 128) ? 3
                   : (w == 256 && h == 256) ? 4
                                            : 0;
  return true;
}

// Keeps the low 32 bits, so a shifted 64-bit product wraps instead of overflowing.
inline int32_t Wrap(int64_t v) { return Low32(v); }
// Multiplies in unsigned arithmetic, so an overflow wraps instead of being undefined.
inline int32_t Mul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// One side of the polygon: x (widened), and light and fog along it.
struct Edge {
  int32_t vertex;  // the lower end of the current edge
  // The y of that vertex: rows up to it keep stepping the same edge.
  int32_t endY;
  // x is in 12.20 and already widened; slope is its change per row.
  int32_t x = 0, slope = 0;
  // Only Light and LightFog set these; Copy and Remap leave them 0.
  int32_t light = 0, lightSlope = 0;
  int32_t fog = 0, fogSlope = 0;
};

// Moves the edge to row y. false when no vertex reaches the row, which a
// well-formed set-up never leaves (the polygon is then abandoned).
template <PixelOp kOp>
bool StepEdge(Edge& e, const ScreenVertex* v, int32_t count, int32_t y, int32_t direction,
              int32_t widen) {
  // Still on the current edge: one row's slope is added to each interpolant.
  if (y <= e.endY) {
    e.x = Add32(e.x, e.slope);
    if constexpr (kOp == PixelOp::kLight || kOp == PixelOp::kLightFog)
      e.light = Add32(e.light, e.lightSlope);
    if constexpr (kOp == PixelOp::kLightFog) e.fog = Add32(e.fog, e.fogSlope);
    return true;
  }
  // Walks from the current vertex, backwards for the left edge and forwards for the right, until a
  // vertex's y reaches row y; more than count steps means none does.
  int32_t p = e.vertex;
  int32_t q = p;
  int32_t steps = 0;
  do {
    p = q;
    q = direction > 0 ? (q + 1 == count ? 0 : q + 1) : (q == 0 ? count - 1 : q - 1);
    if (++steps > count) return false;
  } while (v[q].y < y);
  const ScreenVertex& a = v[p];
  const ScreenVertex& b = v[q];
  const int32_t dy = Sub32(b.y, a.y);
  // The row's distance below a, so x starts where the edge crosses the row: a.x 10, b.x 20, dy 10
  // pixels give slope 1 pixel, and 2 rows down x is 12 plus the widening.
  const int64_t down = static_cast<int64_t>(y) - a.y;
  e.vertex = q;
  e.endY = b.y;
  e.slope = F1220Div(Sub32(b.x, a.x), dy);
  e.x = Add32(Add32(a.x, Wrap((down * e.slope) >> 20)), widen);
  if constexpr (kOp == PixelOp::kLight) {
    e.lightSlope = F1220Div(Sub32(b.light, a.light), dy);
    e.light = Add32(a.light, Wrap((down * e.lightSlope) >> 20));
  } else if constexpr (kOp == PixelOp::kLightFog) {
    // LightFog divides once for 1/dy and multiplies both differences by that, instead of making
    // one division each.
    const int64_t r = F1220Div(kPixel, dy);
    e.lightSlope = Wrap((static_cast<int64_t>(Sub32(b.light, a.light)) * r) >> 20);
    e.fogSlope = Wrap((static_cast<int64_t>(Sub32(b.fog, a.fog)) * r) >> 20);
    e.light = Add32(a.light, Wrap((down * e.lightSlope) >> 20));
    e.fog = Add32(a.fog, Wrap((down * e.fogSlope) >> 20));
  }
  return true;
}

// What the span routines get besides the run: the row's interpolants and
// the operation's table and light.
struct RowState {
  // Address of the row's first byte in the frame; Span adds column numbers to it.
  uint8_t* base;
  // Index into the context's rows and rowCounts.
  int32_t rowIndex;
  int32_t nrow;  // the row's left end, the origin of its 16-pixel grid
  // s and t, scaled like 12.20, and w at the screen's x centre on the current row; Span moves them
  // to its start column.
  float sRow, tRow, wRow;
  int32_t light, lightStep;  // at nrow, per pixel
  int32_t fog, fogStep;
};

// Draws one polygon for one operation and kind; Raster makes one instance per call, and it holds
// the gradient steps and span state shared by all rows.
template <PixelOp kOp, bool kKeyed>
class Rasterizer {
 public:
  Rasterizer(RenderContext* context, const Texture& texture, const uint8_t* lookup)
      : context_(context), texture_(texture), lookup_(lookup) {}

  int32_t Draw(ScreenVertex* vertices, int32_t count);

 private:
  // Calls the span routine for the columns a >> 20 up to b >> 20.
  int32_t Span(const RowState& row, int32_t a, int32_t b, int32_t open) {
    const int32_t first = a >> 20;
    const int32_t stop = b >> 20;
    const int32_t grid = row.nrow >> 20;
    // Rounds the first column down to the 16-pixel block it lies in, counted from the row's left
    // end: grid 11 and first 40 give 29 & ~15 = 16, so aligned is 27.
    const int32_t aligned = grid + ((first - grid) & ~15);
    // The aligned column's offset from the screen centre in 12.20, where the planes are evaluated.
    const float offset =
        static_cast<float>(static_cast<int64_t>(aligned) * kPixel - context_->halfWidth);
    const float s = row.sRow + gradSX_ * offset;
    const float t = row.tRow + gradTX_ * offset;
    const float w = row.wRow + gradWX_ * (offset * kF1220Unit);
    uint8_t* base = row.base;
    const auto fn = Spans<kOp, kKeyed>::kBySize[texture_.sizeIndex];
    // Light and fog are moved from the row's left end to the aligned column and their steps are
    // given per 16 pixels: lead 16 and lightStep 3 give light + 48 and a step of 48.
    const int32_t lead = aligned - grid;
    const uint32_t light = static_cast<uint32_t>(Add32(row.light, Mul(lead, row.lightStep)));
    const int32_t lightStep = Mul(row.lightStep, 16);
    const uint32_t fog = static_cast<uint32_t>(Add32(row.fog, Mul(lead, row.fogStep)));
    const int32_t fogStep = Mul(row.fogStep, 16);
    // The operations differ only in trailing arguments: the keyed values come before the lookup,
    // and light and fog follow only where the operation uses them.
    auto call = [&](auto... keyed) {
      if constexpr (kOp == PixelOp::kCopy) {
        return fn(base + first, base + stop, base + aligned, texture_.texels, texture_.uMask,
                  texture_.vMask, texture_.vShift, s, t, w, sStep_, tStep_, wStep_, keyed...);
      } else if constexpr (kOp == PixelOp::kRemap) {
        return fn(base + first, base + stop, base + aligned, texture_.texels, texture_.uMask,
                  texture_.vMask, texture_.vShift, s, t, w, sStep_, tStep_, wStep_, keyed...,
                  lookup_);
      } else if constexpr (kOp == PixelOp::kLight) {
        return fn(base + first, base + stop, base + aligned, texture_.texels, texture_.uMask,
                  texture_.vMask, texture_.vShift, s, t, w, sStep_, tStep_, wStep_, keyed...,
                  lookup_, light, lightStep);
      } else {
        return fn(base + first, base + stop, base + aligned, texture_.texels, texture_.uMask,
                  texture_.vMask, texture_.vShift, s, t, w, sStep_, tStep_, wStep_, keyed...,
                  lookup_, light, lightStep, fog, fogStep);
      }
    };
    // A keyed routine gets the row's interval list, its count, the cursor, the end flag, the run's
    // start and whether the run continues the interval at the cursor.
    if constexpr (kKeyed) {
      return call(context_, &context_->rows[row.rowIndex], &context_->rowCounts[row.rowIndex],
                  &cursor_, &endFlag_, a, open);
    } else {
      (void)open;
      return call();
    }
  }

  // Hands the run to _vxeInsertOpaqueSpan with drawn_ for the pixel count, and Span draws each
  // range it is given; Span's result is dropped there.
  int32_t DrawOpaqueRow(const RowState& row, int32_t nrow, int32_t o) {
    return _vxeInsertOpaqueSpan(context_, row.rowIndex, nrow, o, &drawn_,
                                [&](int32_t a, int32_t b) { Span(row, a, b, 0); });
  }

  int32_t DrawKeyedRow(const RowState& row, int32_t nrow, int32_t o);

  RenderContext* context_;
  Texture texture_;
  const uint8_t* lookup_;  // shade row (Remap), ShadeTable (Light) or FogTable (LightFog)
  // The context's x gradients, copied in Draw.
  float gradSX_ = 0, gradTX_ = 0, gradWX_ = 0;
  // The gradients over 16 pixels, given to every span routine.
  float sStep_ = 0, tStep_ = 0, wStep_ = 0;
  // Running pixel count: opaque Draw loads it from the context's drawnPixels and writes it back.
  uint32_t drawn_ = 0;
  // Slot where a keyed routine records its next run; after the call it stands past the runs
  // recorded.
  CoveredInterval* cursor_ = nullptr;
  // Set by the keyed routine; 1 means its last run ended at the requested end, so DrawKeyedRow
  // merges that run with the next interval.
  int32_t endFlag_ = 0;
};

// Draws the run [nrow, o) only in the gaps between the row's sorted covered intervals and keeps
// the list sorted and merged. grow() enlarges a full list before every call that can add an
// interval.
template <PixelOp kOp, bool kKeyed>
int32_t Rasterizer<kOp, kKeyed>::DrawKeyedRow(const RowState& state, int32_t nrow, int32_t o) {
  SpanRowHead* row = &context_->rows[state.rowIndex];
  uint32_t& n = context_->rowCounts[state.rowIndex];
  auto grow = [&]() { return row->capacity <= n ? _vxeGrowRowIntervals(context_, row) : 1; };

  // On an empty row the whole run is drawn and recorded from the first slot.
  if (n == 0) {
    if (int32_t r = grow(); r < 0) return r;
    cursor_ = row->intervals;
    return Span(state, nrow, o, 0);
  }
  int32_t upper = o;
  const CoveredInterval last = row->intervals[n - 1];
  // The run passes the last interval: the part to its right is drawn first, so only the gaps left
  // of last.x0 remain.
  if (o > last.x1) {
    if (nrow > last.x1) {
      // Right of everything drawn on the row.
      if (int32_t r = grow(); r < 0) return r;
      cursor_ = row->intervals + n;
      return Span(state, nrow, o, 0);
    }
    // Reopen the last interval: the span extends it (or closes it where it
    // was when its first texel is the key).
    cursor_ = row->intervals + (n - 1);
    // The count drops by one while the span routine rewrites the reopened interval in its slot.
    --n;
    if (int32_t r = Span(state, last.x1, o, 1); r < 0) return r;
    upper = last.x0;
  }

  // The gaps from the left. z: the interval the run continues (-1 none).
  int32_t nx = nrow;
  int64_t z = -1;
  uint32_t k = 0;
  // Each pass either skips an interval that starts at or before nx, or draws the gap from nx to
  // the next interval's start.
  while (nx < upper) {
    if (k >= n) {
      // Unreachable for a well-formed list (its last interval reaches the
      // bound); kept so that a damaged list cannot be overrun.
      if (int32_t r = grow(); r < 0) return r;
      cursor_ = row->intervals + n;
      return Span(state, nx, upper, 0);
    }
    const CoveredInterval e = row->intervals[k];
    // nx inside the interval: the run continues it, and nx jumps to its end.
    if (e.x0 <= nx) {
      if (nx <= e.x1) {
        z = k;
        nx = e.x1;
      }
      ++k;
      continue;
    }
    if (int32_t r = grow(); r < 0) return r;
    // The intervals from e on wait in the scratch while the span records
    // its runs in their slots.
    const uint32_t saved = n - k;
    std::memcpy(context_->scratch, row->intervals + k, saved * sizeof(CoveredInterval));
    int32_t open = 0;
    // A gap straight after an interval that nx reached reopens that interval, so the first run
    // drawn extends it; otherwise runs go into e's slot.
    if (z >= 0) {
      cursor_ = row->intervals + z;
      --n;
      open = 1;
    } else {
      cursor_ = row->intervals + k;
    }
    // upper before e's start makes this gap the last, and the row ends after it.
    const bool last_gap = upper < e.x0;
    const int32_t r = Span(state, nx, last_gap ? upper : e.x0, open);
    // The span may have grown the row and the scratch.
    const int64_t at = cursor_ - row->intervals;
    const CoveredInterval* back = context_->scratch;
    if (r < 0) {
      // Restore the waiting intervals so the row stays whole for the frame.
      std::memcpy(row->intervals + at, back, saved * sizeof(CoveredInterval));
      return r;
    }
    if (last_gap) {
      std::memcpy(row->intervals + at, back, saved * sizeof(CoveredInterval));
      return 1;
    }
    if (endFlag_ == 1) {
      // The last run ends at e.x0: it takes e's end.
      row->intervals[at - 1].x1 = back[0].x1;
      std::memcpy(row->intervals + at, back + 1, (saved - 1) * sizeof(CoveredInterval));
      --n;
      z = at - 1;
      k = static_cast<uint32_t>(at);
    } else {
      // e stays after the recorded runs, and the walk resumes behind it with z on e.
      std::memcpy(row->intervals + at, back, saved * sizeof(CoveredInterval));
      z = at;
      k = static_cast<uint32_t>(at + 1);
    }
    // The next gap starts at the end of interval z.
    nx = row->intervals[z].x1;
  }
  return 1;
}

// Draws the rows from firstRow to lastRow, stops at the first negative row result, and returns
// that code or 1.
template <PixelOp kOp, bool kKeyed>
int32_t Rasterizer<kOp, kKeyed>::Draw(ScreenVertex* vertices, int32_t count) {
  RenderContext* c = context_;
  const ScreenVertex* top = c->topVertex;
  // A top vertex outside the array or a missing frame buffer draws nothing and still returns 1.
  if (vertices == nullptr || count < 1 || top < vertices || top >= vertices + count) return 1;
  if (c->frameBase == nullptr || c->rows == nullptr || c->rowCounts == nullptr) return 1;
  int64_t firstRow = c->firstRow < 0 ? 0 : c->firstRow;
  int64_t lastRow = c->lastRow;
  // The last row is cut to the frame: a rowCount of 480 caps it at row 479.
  if (lastRow >= static_cast<int64_t>(c->rowCount) * kPixel)
    lastRow = static_cast<int64_t>(c->rowCount - 1) * kPixel;
  if (lastRow < firstRow) return 1;

  gradSX_ = c->gradSX;
  gradTX_ = c->gradTX;
  gradWX_ = c->gradWX;
  // The s and t gradients are per 12.20 unit, so 16 pixels are 16 << 20 = 16777216 units; the w
  // gradient is per pixel, so its factor is 16.
  sStep_ = c->gradSX * 16777216.0f;
  tStep_ = c->gradTX * 16777216.0f;
  wStep_ = c->gradWX * 16.0f;
  // What one row down adds to the row's s, t and w, in the same scaling as the row values.
  const float sDown = c->gradSY * kF1220Scale;
  const float tDown = c->gradTY * kF1220Scale;
  const float wDown = c->gradWY;
  // The first row's y measured from the screen centre, where the planes are evaluated.
  const float y0 = static_cast<float>(firstRow - c->halfHeight) * kF1220Unit;
  RowState row{};
  row.sRow = (c->gradS0 + c->gradSY * y0) * kF1220Scale;
  row.tRow = (c->gradT0 + c->gradTY * y0) * kF1220Scale;
  row.wRow = c->gradW0 + c->gradWY * y0;
  row.rowIndex = static_cast<int32_t>(firstRow >> 20);
  row.base = c->frameBase + static_cast<int64_t>(row.rowIndex) * c->pitch;
  const int64_t width = 2 * static_cast<int64_t>(c->halfWidth);
  if (!kKeyed) drawn_ = c->drawnPixels;

  // Both edges start at the top vertex with endY at its y, so their first step already looks for
  // the next vertex.
  const int32_t topIndex = static_cast<int32_t>(top - vertices);
  Edge left{topIndex, top->y};
  Edge right{topIndex, top->y};
  int32_t result = 1;
  for (int64_t y = firstRow; y <= lastRow; y += kPixel) {
    const int32_t yy = static_cast<int32_t>(y);
    // The left edge walks the vertices backwards and the right one forwards.
    if (!StepEdge<kOp>(left, vertices, count, yy, -1, -kWiden) ||
        !StepEdge<kOp>(right, vertices, count, yy, +1, kWiden))
      break;
    // The row's ends are rounded down to whole pixels and moved one pixel right, then clamped to
    // the frame: left.x 10.5 and right.x 20.3 pixels give columns 11 to 20.
    int64_t nrow = static_cast<int32_t>(static_cast<uint32_t>(left.x) & kPixelMask);
    nrow += kPixel;
    if (nrow < 0) nrow = 0;
    int64_t o = static_cast<int32_t>(static_cast<uint32_t>(right.x) & kPixelMask);
    o += kPixel;
    if (o > width) o = width;
    // An empty row draws nothing but still advances the row state.
    if (o > nrow) {
      row.nrow = static_cast<int32_t>(nrow);
      if constexpr (kOp == PixelOp::kLight || kOp == PixelOp::kLightFog) {
        // The light and fog steps per pixel across the row come from the edge values; LightFog
        // divides once, as StepEdge does.
        const int64_t across = static_cast<int64_t>(right.x) - left.x;
        int32_t lightStep = 1, fogStep = 1;
        if (across >= kNarrowRow) {
          if constexpr (kOp == PixelOp::kLight) {
            lightStep = F1220Div(Sub32(right.light, left.light), Sub32(right.x, left.x));
          } else {
            const int64_t r = F1220Div(kPixel, Sub32(right.x, left.x));
            lightStep = Wrap((static_cast<int64_t>(Sub32(right.light, left.light)) * r) >> 20);
            fogStep = Wrap((static_cast<int64_t>(Sub32(right.fog, left.fog)) * r) >> 20);
          }
        }
        // Light and fog are moved from left.x to the rounded start nrow.
        const int64_t lead = nrow - left.x;
        row.light = Add32(left.light, Wrap((lead * lightStep) >> 20));
        row.lightStep = lightStep;
        row.fog = Add32(left.fog, Wrap((lead * fogStep) >> 20));
        row.fogStep = fogStep;
      }
      result = kKeyed ? DrawKeyedRow(row, row.nrow, static_cast<int32_t>(o))
                      : DrawOpaqueRow(row, row.nrow, static_cast<int32_t>(o));
      // A failed row growth stops the polygon; the rows already drawn stay drawn.
      if (result < 0) break;
    }
    // Next row: one pitch down, plus the planes' per-row increments.
    row.base += c->pitch;
    ++row.rowIndex;
    row.sRow += sDown;
    row.tRow += tDown;
    row.wRow += wDown;
  }
  if constexpr (!kKeyed) c->drawnPixels = drawn_;
  return result < 0 ? result : 1;
}

// Finds the lookup and the texture, then draws; a missing lookup or an unusable texture is
// reported and gives 1.
template <PixelOp kOp, bool kKeyed>
int32_t Raster(RenderContext* context, ScreenVertex* vertices, int32_t count, RenderInfo* info,
               const char* name) {
  int32_t result = 1;
  Texture texture{};
  const uint8_t* lookup = nullptr;
  if constexpr (kOp == PixelOp::kRemap) {
    lookup = info->remapRow;
  } else if constexpr (kOp != PixelOp::kCopy) {
    lookup = context->table;
  }
  if (kOp != PixelOp::kCopy && lookup == nullptr) {
    platform::DebugPrintf("%s: no shade table\n", name);
  } else if (TextureOf(info, name, &texture)) {
    Rasterizer<kOp, kKeyed> rasterizer(context, texture, lookup);
    result = rasterizer.Draw(vertices, count);
  }
  std::feclearexcept(FE_ALL_EXCEPT);
  return result;
}

}  // namespace

// Defines the opaque and the keyed entry point of one operation; each passes its own name for the
// debugger messages.
#define VXE_T5_RASTERS(op)                                                                      \
  int32_t _vxeRasterTexture5##op(RenderContext* context, ScreenVertex* vertices, int32_t count, \
                                 RenderInfo* info) {                                            \
    return Raster<PixelOp::k##op, false>(context, vertices, count, info,                        \
                                         "_vxeRasterTexture5" #op);                             \
  }                                                                                             \
  int32_t _vxeRasterTransTexture5##op(RenderContext* context, ScreenVertex* vertices,           \
                                      int32_t count, RenderInfo* info) {                        \
    return Raster<PixelOp::k##op, true>(context, vertices, count, info,                         \
                                        "_vxeRasterTransTexture5" #op);                         \
  }
VXE_T5_RASTERS(Copy)
VXE_T5_RASTERS(Remap)
VXE_T5_RASTERS(Light)
VXE_T5_RASTERS(LightFog)
#undef VXE_T5_RASTERS

}  // namespace vxe
