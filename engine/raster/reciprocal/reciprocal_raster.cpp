// The reciprocal-table rasterizers: texture planes in block floating point,
// one fixed-point precision per polygon, projection, the edge walk and the
// row updates of the opaque and the colour-keyed members.
#include "engine/raster/reciprocal/reciprocal_raster.h"

#include <cstring>

#include "engine/core/fixed.h"
#include "engine/core/numeric.h"
#include "engine/core/types.h"
#include "engine/core/vec3.h"
#include "engine/raster/divide/texture_setup.h"
#include "engine/raster/reciprocal/raster_common.h"

namespace vxe {

namespace {

using namespace reciprocal;

// The three planes s, t, w: value = C + Ax X + Ay Y over 12.20 offsets from
// the screen centre, Y downwards.
struct BlockPlane {
  FXValue ax, ay, c;
};

enum class Cofactors { kBlockFloat, kEngine };

template <Cofactors kForm>
FXValue Product(int32_t x, int32_t y) {
  FXValue p;
  if constexpr (kForm == Cofactors::kBlockFloat) {
    _vxeBlockFloatMul(&p, x, 16, y, 16);
  } else {
    FXMulF16F16(&p, x, y);
  }
  return p;
}
// x1 y1 - x2 y2, the products formed in the order written.
template <Cofactors kForm>
FXValue Cofactor(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const FXValue first = Product<kForm>(x1, y1);
  const FXValue second = Product<kForm>(x2, y2);
  FXValue out;
  if constexpr (kForm == Cofactors::kBlockFloat) {
    _vxeBlockFloatSub(&out, second.value, second.bits, first.value, first.bits);
  } else {
    FXSub(&out, first.value, first.bits, second.value, second.bits);
  }
  return out;
}

// The planes from the texture origin and axes: cofactors of the matrix
// whose columns carry texel coordinates (u, v, 1) to the view.
template <Cofactors kForm>
void TexturePlanes(const RenderContext* context, const RenderInfo* info, BlockPlane planes[3]) {
  const float* a = context->screenX;
  const float* b = context->screenY;
  const float* c = &context->viewMatrix[6];
  float origin[3];
  for (int i = 0; i < 3; ++i) origin[i] = info->uvOrigin[i] + context->eyeOffset[i];
  const int32_t aU = TruncToInt32(Dot(a, info->uAxis));
  const int32_t bU = TruncToInt32(Dot(b, info->uAxis));
  const int32_t cU = TruncToInt32(Dot(c, info->uAxis) * 65536.0f);
  const int32_t aV = TruncToInt32(Dot(a, info->vAxis));
  const int32_t bV = TruncToInt32(Dot(b, info->vAxis));
  const int32_t cV = TruncToInt32(Dot(c, info->vAxis) * 65536.0f);
  const int32_t aO = TruncToInt32(Dot(a, origin));
  const int32_t bO = TruncToInt32(Dot(b, origin));
  const int32_t cO = TruncToInt32(Dot(c, origin) * 65536.0f);
  planes[0].ax = Cofactor<kForm>(bO, cV, cO, bV);
  planes[0].ay = Cofactor<kForm>(aO, cV, cO, aV);
  planes[0].c = Cofactor<kForm>(aO, bV, bO, aV);
  planes[1].ax = Cofactor<kForm>(cO, bU, bO, cU);
  planes[1].ay = Cofactor<kForm>(cO, aU, aO, cU);
  planes[1].c = Cofactor<kForm>(bO, aU, aO, bU);
  planes[2].ax = Cofactor<kForm>(cU, bV, bU, cV);
  planes[2].ay = Cofactor<kForm>(cU, aV, aU, cV);
  planes[2].c = Cofactor<kForm>(bU, aV, aU, bV);
}

int32_t ToPrecision(const FXValue& value, int32_t p) {
  const int64_t shift = int64_t{value.bits} - p;
  return shift >= 0 && shift <= 31 ? value.value >> shift : 0;
}

struct FixedPlane {
  int32_t ax, ay, c;
};

// Projection of the clipped vertices into the context's screen vertices.
struct Projected {
  int32_t top;
  int32_t minX, maxX, minY, maxY;
};

template <PixelOp kOp>
int32_t Project(RenderContext* context, const ClipVertex* vertices, int32_t n, int32_t zeroFirst,
                int32_t zeroOther, Projected* out) {
  ScreenVertex* screen = context->screenVertices;
  const int32_t hw = context->halfWidth;
  const int32_t hh = context->halfHeight;
  for (int32_t i = 0; i < n; ++i) {
    const ClipVertex& v = vertices[i];
    if ((FloatBits(v.z) & 0x7FFFFFFFu) == 0) return i == 0 ? zeroFirst : zeroOther;
    ScreenVertex& s = screen[i];
    ProjectToScreen<float>(
        v, hw, hh, [](auto t) { return TruncToInt32(t); }, &s.x, &s.y);
    if constexpr (HasLight(kOp)) s.light = TruncToInt32(v.light * static_cast<float>(kF1220One));
    if constexpr (HasFog(kOp)) s.fog = TruncToInt32(v.fog * static_cast<float>(kF1220One));
    if (i == 0) {
      *out = {0, s.x, s.x, s.y, s.y};
      continue;
    }
    if (s.x < out->minX) out->minX = s.x;
    if (s.x > out->maxX) out->maxX = s.x;
    if (s.y < out->minY) {
      out->minY = s.y;
      out->top = i;
    }
    if (s.y > out->maxY) out->maxY = s.y;
  }
  return 1;
}

// The span routine of the operation, at one piece.
struct PieceArgs {
  uint8_t* dest;
  uint8_t* end;
  const Texture* texture;
  int32_t s, t, w, sStep, tStep, wStep;
};

template <PixelOp kOp>
int32_t OpaqueSpan(const PieceArgs& a, const uint8_t* table, const Shade& shade,
                   const Shade& step) {
  const Texture& x = *a.texture;
  const int32_t uMask = x.width - 1, vMask = x.height - 1, vShift = x.log2Width;
  if constexpr (kOp == PixelOp::kCopy) {
    return _vxeSpanTexture2Copy(a.dest, a.end, x.texels, uMask, vMask, vShift, a.s, a.t, a.w,
                                a.sStep, a.tStep, a.wStep);
  } else if constexpr (kOp == PixelOp::kRemap) {
    return _vxeSpanTexture2Remap(a.dest, a.end, x.texels, uMask, vMask, vShift, a.s, a.t, a.w,
                                 a.sStep, a.tStep, a.wStep, table);
  } else if constexpr (kOp == PixelOp::kLight) {
    return _vxeSpanTexture2Light(a.dest, a.end, x.texels, uMask, vMask, vShift, a.s, a.t, a.w,
                                 a.sStep, a.tStep, a.wStep, table, shade.light, step.light);
  } else {
    return _vxeSpanTexture2LightFog(a.dest, a.end, x.texels, uMask, vMask, vShift, a.s, a.t, a.w,
                                    a.sStep, a.tStep, a.wStep, table, shade.light, step.light,
                                    shade.fog, step.fog);
  }
}

template <PixelOp kOp>
int32_t KeyedSpan(RenderContext* context, SpanRowHead* row, uint32_t* count,
                  CoveredInterval** current, int32_t* ended, int32_t x, const PieceArgs& a,
                  const uint8_t* table, const Shade& shade, const Shade& step,
                  int32_t continueRun) {
  const Texture& tx = *a.texture;
  const int32_t uMask = tx.width - 1, vMask = tx.height - 1, vShift = tx.log2Width;
#define VXE_KEYED_ARGS                                                                         \
  context, row, count, current, ended, x, a.dest, a.end, tx.texels, uMask, vMask, vShift, a.s, \
      a.t, a.w, a.sStep, a.tStep, a.wStep
  if constexpr (kOp == PixelOp::kCopy) {
    return _vxeSpanTransTexture2Copy(VXE_KEYED_ARGS, continueRun);
  } else if constexpr (kOp == PixelOp::kRemap) {
    return _vxeSpanTransTexture2Remap(VXE_KEYED_ARGS, table, continueRun);
  } else if constexpr (kOp == PixelOp::kLight) {
    return _vxeSpanTransTexture2Light(VXE_KEYED_ARGS, table, shade.light, step.light, continueRun);
  } else {
    return _vxeSpanTransTexture2LightFog(VXE_KEYED_ARGS, table, shade.light, step.light, shade.fog,
                                         step.fog, continueRun);
  }
#undef VXE_KEYED_ARGS
}

// The colour-keyed row update of [c, v): the part right of the row's last
// interval first (continuing it when they touch), then the gaps from the
// left, each handed to the span routine with the row's tail set aside in the
// scratch array while the routine writes its runs in place.
template <PixelOp kOp, typename Span>
int32_t KeyedRowUpdate(RenderContext* context, int32_t rowIndex, int32_t c, int32_t v,
                       const Shade& start, const Shade& step, Span&& span) {
  SpanRowHead* row = &context->rows[rowIndex];
  uint32_t* count = &context->rowCounts[rowIndex];
  auto room = [&]() -> int32_t {
    return *count >= row->capacity ? _vxeGrowRowIntervals(context, row) : 1;
  };
  int32_t r, ended = 0;
  CoveredInterval* current;
  if (*count == 0) {
    if ((r = room()) < 0) return r;
    current = row->intervals;
    r = span(c, v, start, &current, 0, &ended);
    return r < 0 ? r : 1;
  }
  int32_t limit = v;
  {
    const uint32_t lastIndex = *count - 1;
    const CoveredInterval last = row->intervals[lastIndex];
    if (last.x1 < c) {
      if ((r = room()) < 0) return r;
      current = row->intervals + *count;
      r = span(c, v, start, &current, 0, &ended);
      return r < 0 ? r : 1;
    }
    if (last.x1 < v) {
      // The part right of the last interval continues it.
      current = row->intervals + lastIndex;
      --*count;
      r = span(last.x1, v, ShadeAt<kOp>(start, step, last.x1 - c), &current, 1, &ended);
      if (r < 0) return r;
      limit = last.x0;
    }
  }
  int32_t p = c;
  Shade carried = start;
  auto moveTo = [&](int32_t to) {
    carried = ShadeAt<kOp>(carried, step, to - p);
    p = to;
  };
  uint32_t cur = 0;
  while (p < limit) {
    if (cur >= *count) {
      // Not reached with a sound list; a damaged one gets the rest appended.
      if ((r = room()) < 0) return r;
      current = row->intervals + *count;
      r = span(p, limit, carried, &current, 0, &ended);
      return r < 0 ? r : 1;
    }
    const CoveredInterval visited = row->intervals[cur];
    if (visited.x0 <= p) {
      if (p <= visited.x1) moveTo(visited.x1);
      ++cur;
      continue;
    }
    // A gap from p to the visited interval or the limit.
    const int32_t gapEnd = visited.x0 < limit ? visited.x0 : limit;
    if ((r = room()) < 0) return r;
    const uint32_t aside = *count - cur;
    std::memcpy(context->scratch, &row->intervals[cur], aside * sizeof(CoveredInterval));
    // The interval on the left of the gap is the one the walk passed last
    // when it touches p; its run continues into the gap.
    const bool joins = cur > 0 && row->intervals[cur - 1].x1 == p;
    int32_t continueRun;
    if (joins) {
      current = row->intervals + (cur - 1);
      --*count;
      continueRun = 1;
    } else {
      current = row->intervals + cur;
      continueRun = 0;
    }
    r = span(p, gapEnd, carried, &current, continueRun, &ended);
    // The runs written end at slot count - aside; the set-aside intervals
    // follow them (also after a failed growth, so that the list stays sound).
    const uint32_t after = *count - aside;
    CoveredInterval* list = row->intervals;
    const CoveredInterval* saved = context->scratch;
    if (r < 0) {
      std::memcpy(&list[after], saved, aside * sizeof(CoveredInterval));
      return r;
    }
    if (visited.x0 > limit || ended == 0) {
      std::memcpy(&list[after], saved, aside * sizeof(CoveredInterval));
      if (visited.x0 > limit) return 1;
      cur = after + 1;
      moveTo(list[after].x1);
      continue;
    }
    // The last run reaches the visited interval: they become one.
    list[after - 1].x1 = saved[0].x1;
    std::memcpy(&list[after], saved + 1, (aside - 1) * sizeof(CoveredInterval));
    --*count;
    cur = after;
    moveTo(list[after - 1].x1);
  }
  return 1;
}

// Only the opaque Copy and Remap members form the cofactors in block
// floating point, and only the opaque Remap member reports a vertex at zero
// depth with the Remap codes.
template <PixelOp kOp, bool kKeyed>
int32_t RasterTexture2(RenderContext* context, const ClipVertex* vertices, int32_t n,
                       RenderInfo* info, const char* name) {
  constexpr bool kOpaqueUnlit = !kKeyed && !HasLight(kOp);
  constexpr Cofactors kForm = kOpaqueUnlit ? Cofactors::kBlockFloat : Cofactors::kEngine;
  constexpr bool kRemapCodes = !kKeyed && kOp == PixelOp::kRemap;
  constexpr int32_t kZeroFirst = kRemapCodes ? kErrRemapZeroDepthFirst : kErrTextureZeroDepthFirst;
  constexpr int32_t kZeroOther = kRemapCodes ? kErrRemapZeroDepthOther : kErrTextureZeroDepthOther;
  if (n < 1) return 1;
  if (n > context->clipCapacity || context->screenVertices == nullptr) return kErrGeneral;
  Projected box;
  int32_t r = Project<kOp>(context, vertices, n, kZeroFirst, kZeroOther, &box);
  if (r < 0) return r;

  const int32_t hw = context->halfWidth;
  const int32_t hh = context->halfHeight;
  int32_t y0 = NextColumn(box.minY);
  if (y0 < 0) y0 = 0;
  int32_t y1 = static_cast<int32_t>(static_cast<uint32_t>(box.maxY) & 0xFFF00000u);
  if (y1 > LastFrameRow(context)) y1 = LastFrameRow(context);
  if (y1 < y0) return 1;

  Texture texture;
  if (!ResolveTexture(info, name, kReciprocalMaxSide, &texture)) return 1;
  const uint8_t* table = TableOf<kOp>(context, info);
  if constexpr (kOp != PixelOp::kCopy) {
    if (table == nullptr) return kErrNoPenArrayTable;
  }

  // The planes at one precision that holds them over the polygon's box.
  BlockPlane planes[3];
  TexturePlanes<kForm>(context, info, planes);
  const int32_t boxLeft = Sub32(NextColumn(box.minX), hw);
  const int32_t boxRight =
      Sub32(static_cast<int32_t>(static_cast<uint32_t>(box.maxX) & 0xFFF00000u), hw);
  const int32_t boxTop = y0 - hh;
  const int32_t boxBottom = y1 - hh;
  uint32_t least = 0xFFFFFFFFu;
  for (const BlockPlane& plane : planes) {
    const uint32_t bits =
        _vxeGradientPrecision(boxLeft, boxRight, boxTop, boxBottom, plane.ax.value, plane.ax.bits,
                              plane.ay.value, plane.ay.bits, plane.c.value, plane.c.bits);
    if (bits < least) least = bits;
  }
  least &= ~3u;
  const int32_t p = least > 20 ? 20 : (least < 8 ? 8 : static_cast<int32_t>(least));
  FixedPlane fixed[3];
  for (int i = 0; i < 3; ++i)
    fixed[i] = {ToPrecision(planes[i].ax, p), ToPrecision(planes[i].ay, p),
                ToPrecision(planes[i].c, p)};
  const int32_t shift = 20 - p;
  auto scaled = [&](int32_t offset, int32_t coefficient) {
    return Low32((int64_t{offset >> shift} * coefficient) >> p);
  };
  int32_t rowValue[3];
  for (int i = 0; i < 3; ++i) rowValue[i] = Add32(fixed[i].c, scaled(y0 - hh, fixed[i].ay));

  uint32_t* counter = _vxeSpanPixelCounter(context);
  uint32_t drawn = *counter;
  auto perRow = [&](int32_t y, uint8_t* rowBase, int32_t c, int32_t v, const Shade& start,
                    const Shade& step) {
    auto piece = [&](int32_t a, int32_t b) {
      return PieceArgs{rowBase + (a >> 20),
                       rowBase + (b >> 20),
                       &texture,
                       Add32(rowValue[0], scaled(a - hw, fixed[0].ax)),
                       Add32(rowValue[1], scaled(a - hw, fixed[1].ax)),
                       Add32(rowValue[2], scaled(a - hw, fixed[2].ax)),
                       fixed[0].ax,
                       fixed[1].ax,
                       fixed[2].ax};
    };
    const int32_t rowIndex = y >> 20;
    if constexpr (kKeyed) {
      SpanRowHead* head = &context->rows[rowIndex];
      uint32_t* count = &context->rowCounts[rowIndex];
      auto span = [&](int32_t a, int32_t b, const Shade& shade, CoveredInterval** current,
                      int32_t continueRun, int32_t* ended) {
        return KeyedSpan<kOp>(context, head, count, current, ended, a, piece(a, b), table, shade,
                              step, continueRun);
      };
      return KeyedRowUpdate<kOp>(context, rowIndex, c, v, start, step, span);
    } else {
      return ShadedRowUpdate<kOp>(
          context, rowIndex, c, v, start, step, [&](int32_t a, int32_t b, const Shade& shade) {
            const int32_t status = OpaqueSpan<kOp>(piece(a, b), table, shade, step);
            if (status < 0) return status;
            drawn += static_cast<uint32_t>((b - a) >> 20);
            return 1;
          });
    }
  };
  auto afterRow = [&]() {
    for (int i = 0; i < 3; ++i) rowValue[i] = Add32(rowValue[i], fixed[i].ay);
  };
  const int32_t result =
      WalkRows<kOp>(context, context->screenVertices, n, box.top, y0, y1, 2 * hw, perRow, afterRow);
  // The colour-keyed span routines keep the count themselves.
  if constexpr (!kKeyed) *counter = drawn;
  return result;
}

}  // namespace

#define VXE_TEXTURE2_RASTER(name, Op, keyed)                                                      \
  int32_t name(RenderContext* context, const ClipVertex* vertices, int32_t n, RenderInfo* info) { \
    return RasterTexture2<PixelOp::k##Op, keyed>(context, vertices, n, info, #name);              \
  }
VXE_TEXTURE2_RASTER(_vxeRasterTexture2Copy, Copy, false)
VXE_TEXTURE2_RASTER(_vxeRasterTexture2Remap, Remap, false)
VXE_TEXTURE2_RASTER(_vxeRasterTexture2Light, Light, false)
VXE_TEXTURE2_RASTER(_vxeRasterTexture2LightFog, LightFog, false)
VXE_TEXTURE2_RASTER(_vxeRasterTransTexture2Copy, Copy, true)
VXE_TEXTURE2_RASTER(_vxeRasterTransTexture2Remap, Remap, true)
VXE_TEXTURE2_RASTER(_vxeRasterTransTexture2Light, Light, true)
VXE_TEXTURE2_RASTER(_vxeRasterTransTexture2LightFog, LightFog, true)
#undef VXE_TEXTURE2_RASTER

}  // namespace vxe
