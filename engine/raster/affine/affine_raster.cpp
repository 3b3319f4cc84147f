#include "engine/raster/affine/affine_raster.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/core/float_math.h"
#include "engine/core/numeric.h"
#include "engine/core/object.h"
#include "engine/core/types.h"
#include "engine/draw/draw_entries.h"
#include "engine/draw/raster_vocabulary.h"
#include "engine/draw/render_context.h"
#include "engine/draw/span_buffer.h"
#include "engine/raster/affine/affine_span.h"
#include "engine/raster/raster_shared.h"
#include "engine/scene/bitmap_info.h"
#include "engine/scene/render_info.h"
#include "engine/scene/simple_sprite.h"
#include "platform/diagnostics.h"

namespace vxe {

namespace {

using drawentry::PixelOp;

// Each edge is moved outwards by 3/16 pixel when it is entered.
constexpr int32_t kEdgeWidening = 0x30000;
// Rows narrower than 1/256 pixel keep the left edge's light and fog.
constexpr int32_t kNarrowRow = 0x1000;
constexpr float kTwo20 = kF1220Scale;
constexpr float kTwo40 = 1099511627776.0f;
constexpr float kTwoMinus20 = kF1220Unit;
// The 12.20 v mask holds heights up to 2048; the v shift widths up to 2^20.
constexpr int32_t kMaxTextureHeight = 2048;
constexpr int32_t kMaxTextureWidth = 1 << 20;

int32_t MulShift(int32_t a, int32_t b) { return Low32((static_cast<int64_t>(a) * b) >> 20); }
int32_t Whole(int32_t x) { return static_cast<int32_t>(static_cast<uint32_t>(x) & 0xFFF00000u); }
int32_t TimesSixteen(int32_t step) {
  return static_cast<int32_t>(static_cast<uint32_t>(step) << 4);
}

// The texture of one polygon as the span routines address it.
struct Texture {
  const uint8_t* texels;
  int32_t uMask;
  int32_t vMask;
  int32_t vShift;
  int32_t sizeClass;
};

// The bitmap behind the render info's texture; false (after the debug line
// of an internal fault) when there is none to sample.
bool ResolveTexture(const RenderInfo* info, const char* who, Texture* out) {
  const BMInfo* bitmap = raster::TextureBitmap(info, who);
  if (bitmap == nullptr) return false;
  if (bitmap->pixels == nullptr || bitmap->width <= 0 || bitmap->height <= 0) {
    platform::DebugPrintf("%s: the texture has no pixels\n", who);
    return false;
  }
  // The masks address a power-of-two block. A side that is not a power of
  // two (or beyond what the masks hold) is served by the largest power of
  // two within it, so that no texel index leaves the pixel array.
  const auto width = static_cast<int32_t>(
      std::bit_floor(static_cast<uint32_t>(std::min(bitmap->width, kMaxTextureWidth))));
  const auto height = static_cast<int32_t>(
      std::bit_floor(static_cast<uint32_t>(std::min(bitmap->height, kMaxTextureHeight))));
  out->texels = bitmap->pixels;
  out->uMask = width - 1;
  out->vMask = (height - 1) << 20;
  out->vShift = 20 - std::countr_zero(static_cast<uint32_t>(width));
  out->sizeClass =
      width == bitmap->width && height == bitmap->height ? _vxeAffineSizeClass(width, height) : 0;
  return true;
}

// One chain of the edge walk: the edge from vertex `start` to vertex `end`
// and the values at the current row.
struct Edge {
  int32_t start, end;
  int32_t endY;
  int32_t x, xStep;
  float u, v, uStep, vStep;
  int32_t light, lightStep;
  int32_t fog, fogStep;
};

// Brings the chain to row r: enters a new edge when r lies below the current
// one (backwards through the vertices for the left chain, forwards for the
// right), else steps once.
template <bool kLight, bool kFog>
void Advance(Edge& e, const ScreenVertex* sv, int32_t n, int32_t r, bool forward, int32_t widen) {
  if (r <= e.endY) {
    e.x = Add32(e.x, e.xStep);
    e.u += e.uStep;
    e.v += e.vStep;
    if constexpr (kLight) e.light = Add32(e.light, e.lightStep);
    if constexpr (kFog) e.fog = Add32(e.fog, e.fogStep);
    return;
  }
  for (int32_t guard = 0; guard < n; ++guard) {
    e.start = e.end;
    if (forward) {
      e.end = e.start + 1 == n ? 0 : e.start + 1;
    } else {
      e.end = e.start == 0 ? n - 1 : e.start - 1;
    }
    if (sv[e.end].y >= r) break;
  }
  const ScreenVertex& s = sv[e.start];
  const ScreenVertex& t = sv[e.end];
  e.endY = t.y;
  const float dy = static_cast<float>(Sub32(t.y, s.y));
  const float f = kTwo20 / dy;
  const int32_t inv = vxeFloatToInt(kTwo40 / dy);
  const int32_t dr = Sub32(r, s.y);
  e.xStep = MulShift(Sub32(t.x, s.x), inv);
  e.x = Add32(Add32(s.x, MulShift(dr, e.xStep)), widen);
  e.uStep = (t.u - s.u) * f;
  e.vStep = (t.v - s.v) * f;
  e.u = s.u + e.uStep * static_cast<float>(dr) * kTwoMinus20;
  e.v = s.v + e.vStep * static_cast<float>(dr) * kTwoMinus20;
  if constexpr (kLight) {
    e.lightStep = MulShift(Sub32(t.light, s.light), inv);
    e.light = Add32(s.light, MulShift(dr, e.lightStep));
  }
  if constexpr (kFog) {
    e.fogStep = MulShift(Sub32(t.fog, s.fog), inv);
    e.fog = Add32(s.fog, MulShift(dr, e.fogStep));
  }
}

// One row's run [L, R) and its gradients. u and v are computed afresh at
// every span start; light and fog follow the walk by whole pixels from L.
struct Row {
  int32_t L, R;
  int32_t leftX;
  float leftU, leftV;
  float gu, gv;
  int32_t du, dv;
  int32_t light, lightStep;
  int32_t fog, fogStep;

  float UAt(int32_t x) const {
    return leftU + gu * static_cast<float>(static_cast<int64_t>(x) - leftX);
  }
  float VAt(int32_t x) const {
    return leftV + gv * static_cast<float>(static_cast<int64_t>(x) - leftX);
  }
  int32_t LightAt(int32_t x) const { return Add32(light, MulShift(Sub32(x, L), lightStep)); }
  int32_t FogAt(int32_t x) const { return Add32(fog, MulShift(Sub32(x, L), fogStep)); }
};

template <bool kLight, bool kFog>
Row MakeRow(const Edge& left, const Edge& right, int32_t L, int32_t R) {
  Row row{};
  row.L = L;
  row.R = R;
  row.leftX = left.x;
  row.leftU = left.u;
  row.leftV = left.v;
  const int32_t w = Sub32(right.x, left.x);
  const float g = 1.0f / static_cast<float>(w);
  row.gu = (right.u - left.u) * g;
  row.gv = (right.v - left.v) * g;
  row.du = vxeFloatToInt(row.gu * kTwo20);
  row.dv = vxeFloatToInt(row.gv * kTwo20);
  if constexpr (kLight) {
    if (w < kNarrowRow) {
      row.lightStep = 1;
      row.fogStep = 1;
      row.light = left.light;
      row.fog = left.fog;
    } else {
      const int32_t inv = vxeFloatToInt(g * kTwo40);
      row.lightStep = MulShift(Sub32(right.light, left.light), inv);
      row.light = Add32(left.light, MulShift(Sub32(L, left.x), row.lightStep));
      if constexpr (kFog) {
        row.fogStep = MulShift(Sub32(right.fog, left.fog), inv);
        row.fog = Add32(left.fog, MulShift(Sub32(L, left.x), row.fogStep));
      }
    }
  }
  return row;
}

// The span routine chosen for the polygon and the values that every call
// of it shares.
template <PixelOp kOp, bool kKeyed>
struct Spans {
  static auto Pick(int32_t sizeClass) {
    if constexpr (!kKeyed) {
      if constexpr (kOp == PixelOp::kCopy) return kAffineSpansCopy[sizeClass];
      if constexpr (kOp == PixelOp::kRemap) return kAffineSpansRemap[sizeClass];
      if constexpr (kOp == PixelOp::kLight) return kAffineSpansLight[sizeClass];
      if constexpr (kOp == PixelOp::kLightFog) return kAffineSpansLightFog[sizeClass];
    } else {
      if constexpr (kOp == PixelOp::kCopy) return kAffineKeyedSpansCopy[sizeClass];
      if constexpr (kOp == PixelOp::kRemap) return kAffineKeyedSpansRemap[sizeClass];
      if constexpr (kOp == PixelOp::kLight) return kAffineKeyedSpansLight[sizeClass];
      if constexpr (kOp == PixelOp::kLightFog) return kAffineKeyedSpansLightFog[sizeClass];
    }
  }
  using Fn = decltype(Pick(0));

  Fn span;
  Texture texture;
  const uint8_t* table;
};

// Opaque span over [a, b) of the row whose first pixel is at `line`.
template <PixelOp kOp>
void DrawOpaque(const Spans<kOp, false>& s, const Row& row, uint8_t* line, int32_t a, int32_t b) {
  uint8_t* destination = line + (a >> 20);
  uint8_t* end = line + (b >> 20);
  const Texture& t = s.texture;
  const float u = row.UAt(a);
  const float v = row.VAt(a);
  if constexpr (kOp == PixelOp::kCopy) {
    s.span(destination, end, t.texels, t.uMask, t.vMask, t.vShift, u, v, row.du, row.dv);
  } else if constexpr (kOp == PixelOp::kRemap) {
    s.span(destination, end, t.texels, t.uMask, t.vMask, t.vShift, u, v, row.du, row.dv, s.table);
  } else if constexpr (kOp == PixelOp::kLight) {
    s.span(destination, end, t.texels, t.uMask, t.vMask, t.vShift, u, v, row.du, row.dv, s.table,
           row.LightAt(a), TimesSixteen(row.lightStep));
  } else {
    s.span(destination, end, t.texels, t.uMask, t.vMask, t.vShift, u, v, row.du, row.dv, s.table,
           row.LightAt(a), TimesSixteen(row.lightStep), row.FogAt(a), TimesSixteen(row.fogStep));
  }
}

// The span-buffer side of one colour-keyed row.
struct KeyedRowState {
  RenderContext* context;
  SpanRowHead* head;
  uint32_t* count;
  CoveredInterval* current;
  int32_t endedInsideRun;
};

template <PixelOp kOp>
int32_t DrawKeyed(const Spans<kOp, true>& s, const Row& row, uint8_t* line, KeyedRowState& k,
                  int32_t a, int32_t b, int32_t continueRun) {
  uint8_t* destination = line + (a >> 20);
  uint8_t* end = line + (b >> 20);
  const Texture& t = s.texture;
  const float u = row.UAt(a);
  const float v = row.VAt(a);
  if constexpr (kOp == PixelOp::kCopy) {
    return s.span(destination, end, t.texels, t.uMask, t.vMask, t.vShift, u, v, row.du, row.dv,
                  k.context, k.head, k.count, &k.current, &k.endedInsideRun, a, continueRun);
  } else if constexpr (kOp == PixelOp::kRemap) {
    return s.span(destination, end, t.texels, t.uMask, t.vMask, t.vShift, u, v, row.du, row.dv,
                  k.context, k.head, k.count, &k.current, &k.endedInsideRun, a, continueRun,
                  s.table);
  } else if constexpr (kOp == PixelOp::kLight) {
    return s.span(destination, end, t.texels, t.uMask, t.vMask, t.vShift, u, v, row.du, row.dv,
                  k.context, k.head, k.count, &k.current, &k.endedInsideRun, a, continueRun,
                  s.table, row.LightAt(a), TimesSixteen(row.lightStep));
  } else {
    return s.span(destination, end, t.texels, t.uMask, t.vMask, t.vShift, u, v, row.du, row.dv,
                  k.context, k.head, k.count, &k.current, &k.endedInsideRun, a, continueRun,
                  s.table, row.LightAt(a), TimesSixteen(row.lightStep), row.FogAt(a),
                  TimesSixteen(row.fogStep));
  }
}

// Makes room for one more interval in the row.
int32_t EnsureSlot(RenderContext* context, SpanRowHead* head, uint32_t count) {
  return count >= head->capacity ? _vxeGrowRowIntervals(context, head) : 1;
}

// The gap walk of a colour-keyed row: the span routines record the runs
// they write; around each call the row's list is opened behind the slot
// where the runs go (the intervals from there on set aside in the scratch
// array) and joined again afterwards, merging a run with the interval it
// touches on either side.
template <PixelOp kOp>
int32_t KeyedRow(RenderContext* context, int32_t y, const Spans<kOp, true>& s, const Row& row,
                 uint8_t* line) {
  KeyedRowState k{context, &context->rows[y], &context->rowCounts[y], nullptr, 0};
  SpanRowHead* head = k.head;
  uint32_t& count = *k.count;
  const int32_t L = row.L;
  const int32_t R = row.R;

  if (count == 0) {
    const int32_t grown = EnsureSlot(context, head, count);
    if (grown < 0) return grown;
    k.current = head->intervals;
    return std::min(DrawKeyed(s, row, line, k, L, R, 0), 1);
  }
  const CoveredInterval last = head->intervals[count - 1];
  int32_t end;  // the walk covers [L, end)
  if (last.x1 < L) {
    const int32_t grown = EnsureSlot(context, head, count);
    if (grown < 0) return grown;
    k.current = head->intervals + count;
    return std::min(DrawKeyed(s, row, line, k, L, R, 0), 1);
  }
  if (last.x1 < R) {
    // The last interval is reopened and continued to R.
    count -= 1;
    k.current = head->intervals + count;
    const int32_t drawn = DrawKeyed(s, row, line, k, last.x1, R, 1);
    if (drawn < 0) return drawn;
    end = last.x0;
  } else {
    end = R;
  }

  int32_t x = L;
  int64_t previous = -1;
  uint32_t e = 0;
  while (x < end && e < count) {
    const CoveredInterval here = head->intervals[e];
    if (here.x0 <= x) {
      if (x <= here.x1) {
        previous = e;
        x = here.x1;
      }
      ++e;
      continue;
    }
    // The gap [x, min(end, here.x0)).
    const int32_t grown = EnsureSlot(context, head, count);
    if (grown < 0) return grown;
    const uint32_t aside = count - e;
    if (aside > context->scratchCapacity) return kErrSpanScratchGrowth;
    std::memcpy(context->scratch, head->intervals + e, aside * sizeof(CoveredInterval));
    int32_t continueRun = 0;
    if (previous < 0) {
      k.current = head->intervals + e;
    } else {
      count -= 1;
      k.current = head->intervals + previous;
      continueRun = 1;
    }
    if (end < here.x0) {
      const int32_t drawn = DrawKeyed(s, row, line, k, x, end, continueRun);
      if (drawn < 0) return drawn;
      // The span may have grown the row and the scratch: both by address.
      std::memcpy(k.current, context->scratch, aside * sizeof(CoveredInterval));
      break;
    }
    const int32_t drawn = DrawKeyed(s, row, line, k, x, here.x0, continueRun);
    if (drawn < 0) return drawn;
    if (k.endedInsideRun == 0) {
      std::memcpy(k.current, context->scratch, aside * sizeof(CoveredInterval));
      previous = k.current - head->intervals;
    } else {
      // The run that ended at here.x0 absorbs the interval.
      k.current[-1].x1 = here.x1;
      std::memcpy(k.current, context->scratch + 1, (aside - 1) * sizeof(CoveredInterval));
      count -= 1;
      previous = (k.current - 1) - head->intervals;
    }
    x = here.x1;
    e = static_cast<uint32_t>(previous + 1);
  }
  return 1;
}

template <PixelOp kOp, bool kKeyed>
int32_t RasterAffine(RenderContext* context, ClipVertex* vertices, int32_t n, RenderInfo* info,
                     const char* who) {
  constexpr bool kLight = kOp == PixelOp::kLight || kOp == PixelOp::kLightFog;
  constexpr bool kFog = kOp == PixelOp::kLightFog;
  if (n < 3) return 1;
  if (context->screenVertices == nullptr || n > context->clipCapacity) return kErrGeneral;

  // Projection; pixel centres on whole 12.20 numbers.
  const int32_t hw = context->halfWidth;
  const int32_t hh = context->halfHeight;
  ScreenVertex* sv = context->screenVertices;
  int32_t top = 0;
  int32_t leastY = 0;
  int32_t greatestY = 0;
  for (int32_t i = 0; i < n; ++i) {
    const ClipVertex& c = vertices[i];
    if ((std::bit_cast<uint32_t>(c.z) & 0x7FFFFFFFu) == 0) {
      return i == 0 ? kErrTextureZeroDepthFirst : kErrTextureZeroDepthOther;
    }
    ScreenVertex& p = sv[i];
    ProjectToScreen<float>(c, hw, hh, vxeFloatToInt, &p.x, &p.y);
    p.u = c.u * kTwo20;
    p.v = c.v * kTwo20;
    if constexpr (kLight) p.light = vxeFloatToInt(c.light * kTwo20);
    if constexpr (kFog) p.fog = vxeFloatToInt(c.fog * kTwo20);
    if (i == 0 || p.y < leastY) {
      leastY = p.y;
      top = i;
    }
    if (i == 0 || p.y > greatestY) greatestY = p.y;
  }

  // Rows whose whole number lies in (least y, greatest y], on the screen
  // (and within the span buffer's rows).
  const int64_t screenHeight = 2 * static_cast<int64_t>(hh);
  int64_t first = static_cast<int64_t>(Whole(leastY)) + kPixel;
  if (first < 0) first = 0;
  int64_t last = Whole(greatestY);
  if (last >= screenHeight) last = screenHeight - kPixel;
  const int64_t lastBufferRow = (static_cast<int64_t>(context->rowCount) - 1) * kPixel;
  if (last > lastBufferRow) last = lastBufferRow;
  if (last < first) return 1;

  // Texture, span routine and table, once per polygon.
  Spans<kOp, kKeyed> spans{};
  if (!ResolveTexture(info, who, &spans.texture)) return 1;
  spans.span = Spans<kOp, kKeyed>::Pick(spans.texture.sizeClass);
  if constexpr (kOp == PixelOp::kRemap) spans.table = info->remapRow;
  if constexpr (kLight) spans.table = context->table;
  if constexpr (kOp != PixelOp::kCopy) {
    if (spans.table == nullptr) {
      platform::DebugPrintf("%s: no shade table\n", who);
      return kErrNoPenArrayTable;
    }
  }
  uint32_t drawn = context->drawnPixels;

  // 4 to 6. Edge walk, row runs and gaps.
  Edge left{};
  Edge right{};
  left.end = right.end = top;
  left.endY = right.endY = leastY;
  const int64_t screenWidth = 2 * static_cast<int64_t>(hw);
  for (int64_t r = first; r <= last; r += kPixel) {
    const auto row32 = static_cast<int32_t>(r);
    Advance<kLight, kFog>(left, sv, n, row32, false, -kEdgeWidening);
    Advance<kLight, kFog>(right, sv, n, row32, true, kEdgeWidening);
    int64_t L = static_cast<int64_t>(Whole(left.x)) + kPixel;
    if (L < 0) L = 0;
    int64_t R = static_cast<int64_t>(Whole(right.x)) + kPixel;
    if (R > screenWidth) R = screenWidth;
    if (R <= L) continue;
    const Row row =
        MakeRow<kLight, kFog>(left, right, static_cast<int32_t>(L), static_cast<int32_t>(R));
    const int32_t y = row32 >> 20;
    uint8_t* line = context->frameBase + static_cast<int64_t>(y) * context->pitch;
    if constexpr (kKeyed) {
      const int32_t result = KeyedRow<kOp>(context, y, spans, row, line);
      if (result < 0) return result;
    } else {
      const int32_t result = _vxeInsertOpaqueSpan(
          context, y, row.L, row.R, &drawn,
          [&](int32_t a, int32_t b) { DrawOpaque<kOp>(spans, row, line, a, b); });
      if (result < 0) {
        context->drawnPixels = drawn;
        return result;
      }
    }
  }
  if constexpr (!kKeyed) context->drawnPixels = drawn;
  return 1;
}

}  // namespace

#define VXE_DEFINE_AFFINE_RASTERIZER(name, op, keyed)                                       \
  int32_t name(RenderContext* context, ClipVertex* vertices, int32_t n, RenderInfo* info) { \
    return RasterAffine<op, keyed>(context, vertices, n, info, #name);                      \
  }
VXE_DEFINE_AFFINE_RASTERIZER(_vxeRasterTexture4Copy, PixelOp::kCopy, false)
VXE_DEFINE_AFFINE_RASTERIZER(_vxeRasterTexture4Remap, PixelOp::kRemap, false)
VXE_DEFINE_AFFINE_RASTERIZER(_vxeRasterTexture4Light, PixelOp::kLight, false)
VXE_DEFINE_AFFINE_RASTERIZER(_vxeRasterTexture4LightFog, PixelOp::kLightFog, false)
VXE_DEFINE_AFFINE_RASTERIZER(_vxeRasterTransTexture4Copy, PixelOp::kCopy, true)
VXE_DEFINE_AFFINE_RASTERIZER(_vxeRasterTransTexture4Remap, PixelOp::kRemap, true)
VXE_DEFINE_AFFINE_RASTERIZER(_vxeRasterTransTexture4Light, PixelOp::kLight, true)
VXE_DEFINE_AFFINE_RASTERIZER(_vxeRasterTransTexture4LightFog, PixelOp::kLightFog, true)
#undef VXE_DEFINE_AFFINE_RASTERIZER

}  // namespace vxe
