// The constant-depth set-up and the line builders of its steep and shallow
// modes.
#include <cmath>
#include <utility>

#include "engine/core/math_tables.h"
#include "engine/core/numeric.h"
#include "engine/core/types.h"
#include "engine/draw/raster_vocabulary.h"
#include "engine/raster/reciprocal/const_depth.h"
#include "engine/raster/reciprocal/raster_common.h"

namespace vxe {

namespace {

// Scales the x and y rows of CameraVector by 2^-16; depth stays unscaled.
constexpr float kScale16 = 1.0f / 65536.0f;

// A world vector as (pixel x x depth, upward pixel y x depth, depth).
void CameraVector(const RenderContext* context, const float in[3], float out[3]) {
  const float* xs = context->screenX;
  const float* ys = context->screenY;
  const float* zs = &context->viewMatrix[6];
  out[0] = (in[0] * xs[0] + in[1] * xs[1] + in[2] * xs[2]) * kScale16;
  out[1] = (in[0] * ys[0] + in[1] * ys[1] + in[2] * ys[2]) * kScale16;
  out[2] = in[0] * zs[0] + in[1] * zs[1] + in[2] * zs[2];
}

// Clears the 20 fraction bits, flooring toward minus infinity: -0.5 becomes -1.0.
int32_t Floor1220(int32_t v) {
  return static_cast<int32_t>(static_cast<uint32_t>(v) & 0xFFF00000u);
}

// kFog only adds each vertex's fog conversion. Returns a negative code, 1 in horizontal mode, or
// the line builder's result.
template <bool kFog>
int32_t SetupConstZ(RenderContext* context, const ClipVertex* vertices, int32_t n,
                    RenderInfo* info) {
  if (n < 1 || n > context->clipCapacity || context->screenVertices == nullptr) return kErrGeneral;
  float origin[3];
  for (int i = 0; i < 3; ++i) origin[i] = info->uvOrigin[i] + context->eyeOffset[i];
  float o[3], u[3], v[3];
  CameraVector(context, origin, o);
  CameraVector(context, info->uAxis, u);
  CameraVector(context, info->vAxis, v);
  const float hw = static_cast<float>(context->halfWidth) * kF1220Unit;
  const float hh = static_cast<float>(context->halfHeight) * kF1220Unit;

  // The s, t and w planes come from cross-product terms of o, u and v, as slopes over the
  // projected pixel position.
  const float gradSX = o[1] * v[2] - o[2] * v[1];
  const float gradSY = o[0] * v[2] - o[2] * v[0];
  // The constant moves from the frame centre to the top-left origin: C + gx(x - hw) + gy(y - hh)
  // becomes gx x + gy y + (C - hw gx - hh gy).
  const float gradS0 = (o[0] * v[1] - o[1] * v[0]) - hh * gradSY - hw * gradSX;
  const float gradTX = u[1] * o[2] - o[1] * u[2];
  const float gradTY = u[0] * o[2] - o[0] * u[2];
  const float gradT0 = (u[0] * o[1] - u[1] * o[0]) - hh * gradTY - hw * gradTX;
  const float gradWX = v[1] * u[2] - u[1] * v[2];
  const float gradWY = u[2] * v[0] - u[0] * v[2];
  const float gradW0 = (u[1] * v[0] - u[0] * v[1]) - hh * gradWY - hw * gradWX;

  ScreenVertex* screen = context->screenVertices;
  int32_t minX = 0, maxX = 0, minY = 0, maxY = 0, top = 0, leastW = 0, greatestW = 0;
  float leastValue = 0.0f, greatestValue = 0.0f;
  for (int32_t i = 0; i < n; ++i) {
    const ClipVertex& c = vertices[i];
    // Masking the sign bit rejects +0 and -0 alike before the reciprocal.
    if ((FloatBits(c.z) & 0x7FFFFFFFu) == 0)
      return i == 0 ? kErrTextureZeroDepthFirst : kErrTextureZeroDepthOther;
    const float r = 1.0f / c.z;
    // y is flipped to grow downward; e.g. hw = 320 and x/z = 0.5 give x = 479.5.
    const float x = c.x * r * hw + (hw - 0.5f);
    const float y = (hh - 0.5f) - c.y * r * hh;
    ScreenVertex& s = screen[i];
    s.x = TruncToInt32(x * kF1220Scale);
    s.y = TruncToInt32(y * kF1220Scale);
    s.light = TruncToInt32(c.light * kF1220Scale);
    if constexpr (kFog) s.fog = TruncToInt32(c.fog * kF1220Scale);
    // The constant term is left out: it shifts every vertex alike, so the least and greatest stay
    // the same.
    const float wValue = gradWX * x + gradWY * y;
    if (i == 0) {
      minX = maxX = s.x;
      minY = maxY = s.y;
      leastValue = greatestValue = wValue;
      continue;
    }
    if (s.x < minX)
      minX = s.x;
    else if (s.x > maxX)
      maxX = s.x;
    if (s.y < minY) {
      minY = s.y;
      top = i;
    } else if (s.y > maxY) {
      maxY = s.y;
    }
    // The vertices of least and greatest w carry the outermost lines of constant w, so their
    // crossings bound the line range.
    if (wValue < leastValue) {
      leastValue = wValue;
      leastW = i;
    } else if (wValue > greatestValue) {
      greatestValue = wValue;
      greatestW = i;
    }
  }

  const int32_t frameHeight = 2 * context->halfHeight;
  const int32_t frameWidth = 2 * context->halfWidth;
  // minY = 3.25 and minY = 3.0 both give first row 4; maxY = 9.0 gives last row 9.
  int32_t firstRow = Add32(Floor1220(minY), kF1220One);
  if (firstRow < 0) firstRow = 0;
  int32_t lastRow = Floor1220(maxY);
  if (!(lastRow < frameHeight)) lastRow = frameHeight - kF1220One;
  // Widened by 3/16 pixel on each side, as the edge walkers are; e.g. minX = 10.5 gives column 11,
  // maxX = 20.9 gives 21.
  int32_t firstColumn = Add32(Floor1220(Sub32(minX, 0x30000)), kF1220One);
  if (firstColumn < 0) firstColumn = 0;
  int32_t lastColumn = Floor1220(Add32(maxX, 0x30000));
  if (!(lastColumn < frameWidth)) lastColumn = frameWidth - kF1220One;
  context->topVertex = &screen[top];
  context->firstRow = firstRow;
  context->lastRow = lastRow;
  context->firstColumn = firstColumn;
  context->lastColumn = lastColumn;
  context->gradSX = gradSX;
  context->gradSY = gradSY;
  context->gradS0 = gradS0;
  context->gradTX = gradTX;
  context->gradTY = gradTY;
  context->gradT0 = gradT0;
  context->gradWX = gradWX;
  context->gradWY = gradWY;
  context->gradW0 = gradW0;

  // Rows are lines of constant depth when |gradWX| <= 2^-16.
  const uint32_t bits = FloatBits(gradWX);
  // The unsigned test admits all positives and negatives down to -2^-16, the signed test all
  // negatives and positives up to 2^-16; a NaN fails one of them.
  if (bits < 0xB7800001u && static_cast<int32_t>(bits) < 0x37800001) {
    context->constZMode = kConstZHorizontal;
    return 1;
  }
  // On a line of constant w, gradWX dx + gradWY dy = 0, so slope is dx/dy, the columns moved per
  // row.
  const long double slope = -static_cast<long double>(gradWY) / gradWX;
  const float slopeFloat = static_cast<float>(slope);
  const ScreenVertex& a = screen[leastW];
  const ScreenVertex& b = screen[greatestW];
  // -7 is tested on the long double, +7 on the float's bits, which as int32 are negative for any
  // negative float: |slope| <= 7 chooses steep.
  if (slope >= -7.0L && static_cast<int32_t>(FloatBits(slopeFloat)) <= 0x40E00000) {
    context->constZMode = kConstZSteep;
    context->steepSlope = slopeFloat;
    const int32_t fixed = TruncToInt32(slopeFloat * kF1220Scale);
    context->steepSlopeFixed = fixed;
    // Where the line of constant w through a vertex crosses firstRow, 16.16.
    auto cross = [&](const ScreenVertex& s) {
      // All terms are 16.16: the product has 32 fraction bits and >> 16 brings it back. E.g. x =
      // 100.5, y = 10.25, firstRow = 8, slope 2: 100.5 - 2.25 x 2 = 96.0.
      return static_cast<int64_t>(s.x >> 4) +
             ((static_cast<int64_t>(Sub32(firstRow, s.y) >> 4) * (fixed >> 4)) >> 16);
    };
    int64_t lo = cross(a), hi = cross(b);
    if (hi < lo) std::swap(lo, hi);
    context->steepLineFirst = static_cast<int32_t>((lo >> 16) - 1);
    context->steepLineLast = static_cast<int32_t>((hi >> 16) + 1);
    return _vxeBuildLineRecordsSteep(context);
  }
  context->constZMode = kConstZShallow;
  // When |dx/dy| exceeds 7, this dy/dx is below 1/7 in magnitude.
  const float shallow = -gradWX / gradWY;
  context->shallowSlope = shallow;
  const int32_t fixed = TruncToInt32(shallow * kF1220Scale);
  context->shallowSlopeFixed = fixed;
  auto cross = [&](const ScreenVertex& s) {
    // A 12.20 column difference times the 12.20 slope, shifted by 20, gives a 12.20 row offset,
    // formed in 64 bits.
    return static_cast<int64_t>(s.y) +
           ((static_cast<int64_t>(Sub32(firstColumn, s.x)) * fixed) >> 20);
  };
  int64_t lo = cross(a), hi = cross(b);
  if (hi < lo) std::swap(lo, hi);
  context->shallowLineFirst = static_cast<int32_t>((lo >> 20) - 1);
  context->shallowLineLast = static_cast<int32_t>((hi >> 20) + 1);
  return _vxeBuildLineRecordsShallow(context);
}

// 2^22 / w turns s and t into the stored u and v; w = 0 gives 0 instead of dividing by zero.
float DepthFactor(float w) { return w != 0.0f ? 4194304.0f / w : 0.0f; }

// |distance| counts line steps to w = 0; nearer means a lower level. E.g. 100 gives 5, 2000 gives
// 8, 0 gives 2.
int32_t LevelOf(int64_t distance) {
  const int64_t d = distance < 0 ? -distance : distance;
  if (d > 1024) return 8;
  if (d > 512) return 7;
  if (d > 128) return 6;
  if (d > 64) return 5;
  if (d > 32) return 4;
  if (d > 16) return 3;
  return 2;
}

// The quadratic through qA, qM, qE at t = 0, N/2, N.
struct Fit {
  float lin, quad, first, second;
};
// q(t) = qA + lin t + quad t^2 passes the three points; first is q(1) - q(0), second the constant
// second difference. E.g. qA 0, qM 1, qE 4, invN 1/4: lin 0, quad 0.25, first 0.25, second 0.5.
Fit FitQuadratic(float qA, float qM, float qE, float invN) {
  Fit f;
  f.lin = (4.0f * qM - 3.0f * qA - qE) * invN;
  f.quad = (qA - 2.0f * qM + qE) * (2.0f * invN * invN);
  f.first = f.lin + f.quad;
  f.second = 2.0f * f.quad;
  return f;
}

// The table of one mode: kSteep indexes the lines by the column where they
// cross firstRow, otherwise by the row where they cross firstColumn.
template <bool kSteep>
int32_t BuildLineRecords(RenderContext* context) {
  const int32_t first = kSteep ? context->steepLineFirst : context->shallowLineFirst;
  const int32_t last = kSteep ? context->steepLineLast : context->shallowLineLast;
  bool fixed16 = false;
  if constexpr (kSteep) {
    // Steep positions are columns; past ±2038 they leave the range of 12.20 (about ±2048), so they
    // are kept in 16.16.
    fixed16 = first < -2038 || last > 2038;
    context->lineFixed16 = fixed16 ? 1 : 0;
  }
  const int32_t one = fixed16 ? 0x10000 : kF1220One;
  int32_t p = static_cast<int32_t>(static_cast<uint32_t>(first) * static_cast<uint32_t>(one));
  int64_t remaining = int64_t{last} - first;

  // The start lies on line first where it crosses firstRow (steep) or firstColumn (shallow).
  float x, y;
  if constexpr (kSteep) {
    x = static_cast<float>(first);
    y = static_cast<float>(context->firstRow >> 20);
  } else {
    x = static_cast<float>(context->firstColumn >> 20);
    y = static_cast<float>(first);
  }
  float s = context->gradSX * x + context->gradSY * y + context->gradS0;
  float t = context->gradTX * x + context->gradTY * y + context->gradT0;
  float w = context->gradWX * x + context->gradWY * y + context->gradW0;
  // across steps s, t, w to the next line; sa and ta step s and t along a line by one row (steep)
  // or column (shallow).
  const float acrossS = kSteep ? context->gradSX : context->gradSY;
  const float acrossT = kSteep ? context->gradTX : context->gradTY;
  const float acrossW = kSteep ? context->gradWX : context->gradWY;
  const float sa = kSteep ? context->gradSY + context->gradSX * context->steepSlope
                          : context->gradSX + context->gradSY * context->shallowSlope;
  const float ta = kSteep ? context->gradTY + context->gradTX * context->steepSlope
                          : context->gradTX + context->gradTY * context->shallowSlope;
  float z = DepthFactor(w);
  float uA = s * z, vA = t * z, uStepA = sa * z, vStepA = ta * z;
  // Its size is the number of line steps from the start to w = 0.
  const float quotient = w / acrossW;
  int64_t distance = TruncToInt32(quotient);
  if (distance == INT32_MIN) distance = int64_t{1} << 40;  // out of range: the longest segments
  const PowerOfTwo* levels = g_mathTables->powersOfTwo;

  uint32_t index = 0;
  // Grows a full or absent table; false when growth fails. Every record write, the closing one
  // included, follows it.
  auto room = [&]() -> bool {
    if (index < context->lineRecordCapacity && context->lineRecords != nullptr) return true;
    return _vxeGrowLineRecords(context) >= 0 && index < context->lineRecordCapacity &&
           context->lineRecords != nullptr;
  };
  // One segment from the current start over `lines` lines, its middle and
  // end reached by hS, hT, hW twice.
  // A leftover segment takes its end from the start in one product (full*).
  auto segment = [&](int32_t lines, int32_t segLines, float hS, float hT, float hW, float invN,
                     bool leftover, float fullS, float fullT, float fullW) {
    ConstZLineRecord& rec = context->lineRecords[index];
    if constexpr (kSteep) {
      rec.rowPos = p;
    } else {
      rec.colPos = p;
    }
    rec.segWidth = static_cast<int32_t>(static_cast<uint32_t>(lines) * static_cast<uint32_t>(one));
    rec.segLines = segLines;
    rec.u = uA;
    rec.v = vA;
    rec.uStep = uStepA;
    rec.vStep = vStepA;
    // Middle and end add the half step once and twice; perspective is divided only at start,
    // middle and end, the quadratic fits spanning the rest.
    const float wm = w + hW, sm = s + hS, tm = t + hT;
    const float we = leftover ? w + fullW : wm + hW;
    const float se = leftover ? s + fullS : sm + hS;
    const float te = leftover ? t + fullT : tm + hT;
    const float zm = DepthFactor(wm), ze = DepthFactor(we);
    const float uM = sm * zm, vM = tm * zm, uE = se * ze, vE = te * ze;
    const float uStepM = sa * zm, vStepM = ta * zm, uStepE = sa * ze, vStepE = ta * ze;
    const Fit fu = FitQuadratic(uA, uM, uE, invN);
    const Fit fv = FitQuadratic(vA, vM, vE, invN);
    const Fit fus = FitQuadratic(uStepA, uStepM, uStepE, invN);
    const Fit fvs = FitQuadratic(vStepA, vStepM, vStepE, invN);
    rec.uLin = fu.lin, rec.uQuad = fu.quad, rec.du = fu.first, rec.ddu = fu.second;
    rec.vLin = fv.lin, rec.vQuad = fv.quad, rec.dv = fv.first, rec.ddv = fv.second;
    rec.uLinStep = fus.lin, rec.uQuadStep = fus.quad, rec.duStep = fus.first,
    rec.dduStep = fus.second;
    rec.vLinStep = fvs.lin, rec.vQuadStep = fvs.quad, rec.dvStep = fvs.first,
    rec.ddvStep = fvs.second;
    // The end becomes the next start, so neighbouring segments share their boundary values.
    s = se, t = te, w = we;
    uA = uE, vA = vE, uStepA = uStepE, vStepA = vStepE;
    p = Add32(p, rec.segWidth);
    ++index;
  };

  // Segment length follows the level of |distance|, chosen again as distance moves by each
  // segment's lines.
  int32_t k = LevelOf(distance);
  while (remaining >= levels[k].value) {
    const int32_t lines = levels[k].value;
    if (!room()) return -1;
    const float half = static_cast<float>(lines / 2);
    segment(lines, lines, acrossS * half, acrossT * half, acrossW * half, levels[k].reciprocal,
            false, 0.0f, 0.0f, 0.0f);
    distance += lines;
    k = LevelOf(distance);
    remaining -= lines;
  }
  // The leftover lines form one segment, its segLines 8 more than its width.
  if (remaining > 0) {
    const int32_t lines = static_cast<int32_t>(remaining);
    if (!room()) return -1;
    const float r = static_cast<float>(lines);
    // Middle at r / 2 lines, end at r lines.
    segment(lines, lines + 8, 0.5f * (r * acrossS), 0.5f * (r * acrossT), 0.5f * (r * acrossW),
            1.0f / r, true, r * acrossS, r * acrossT, r * acrossW);
  }
  // The closing record sits 8 lines past the last segment.
  if (!room()) return -1;
  ConstZLineRecord& closing = context->lineRecords[index];
  const int32_t closingPos = Add32(p, 8 * one);
  if constexpr (kSteep) {
    closing.rowPos = closingPos;
  } else {
    closing.colPos = closingPos;
  }
  closing.segLines = kClosingRecordLines;
  // The closing record is not counted. Returns 1, or -1 when the table cannot grow.
  context->lineRecordsUsed = static_cast<int32_t>(index);
  return 1;
}

}  // namespace

int32_t _vxeSetupConstZ(RenderContext* context, const ClipVertex* vertices, int32_t n,
                        RenderInfo* info) {
  return SetupConstZ<false>(context, vertices, n, info);
}

int32_t _vxeSetupConstZLightFog(RenderContext* context, const ClipVertex* vertices, int32_t n,
                                RenderInfo* info) {
  return SetupConstZ<true>(context, vertices, n, info);
}

int32_t _vxeBuildLineRecordsSteep(RenderContext* context) {
  return BuildLineRecords<true>(context);
}

int32_t _vxeBuildLineRecordsShallow(RenderContext* context) {
  return BuildLineRecords<false>(context);
}

}  // namespace vxe
