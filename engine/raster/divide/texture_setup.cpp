/*
 * Builds the three gradient planes of the exact-divide texture method and turns them into fixed
 * point. _vxeTexturePlaneGradients maps the texture's U and V axes and its eye-relative origin
 * into the camera frame, then forms nine cross-product terms as block-float values, either with
 * the integer helpers here or with the engine's FXMulF16F16 and FXSub. _vxeFixedGradients asks
 * _vxeWorkingPrecision for one fraction count over the polygon's box. That count is the least
 * _vxeGradientPrecision of the s, t and w planes. All nine values are then shifted to it by
 * _vxeBlockFloatToFixed, so the planes must be formed before they are converted.
 */
#include "engine/raster/divide/texture_setup.h"

#include <initializer_list>
#include <limits>

#include "engine/core/numeric.h"
#include "engine/draw/render_context.h"
#include "engine/raster/raster_shared.h"
#include "engine/scene/render_info.h"

namespace vxe {

namespace {

constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();

// Negating in unsigned arithmetic lets INT32_MIN give 2^31 rather than overflow.
uint32_t MagnitudeOf(int32_t m) {
  return m < 0 ? 0u - static_cast<uint32_t>(m) : static_cast<uint32_t>(m);
}
// The sign is put back by unsigned negation, so a magnitude of 2^31 comes back as INT32_MIN
// without overflow.
int32_t WithSign(uint32_t magnitude, bool negative) {
  return static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
}
// Shift of the magnitude toward zero; the sign is kept.
int32_t ShiftTowardZero(int32_t m, uint32_t k) { return WithSign(MagnitudeOf(m) >> k, m < 0); }

// Sum or difference of two block-float values: a + b, or a - b.
void BlockFloatSum(FXValue* out, int32_t ma, int32_t ea, int32_t mb, int32_t eb, bool subtract) {
  // Alignment goes by the sign of the (wrapped) difference of the counts.
  const int32_t d = Sub32(ea, eb);
  int32_t count;
  // A positive d means a has more fraction bits, so a is shifted down to b's count. For example,
  // ea = 20 and eb = 16 give d = 4: ma loses 4 bits toward zero and the result has count 16.
  if (d > 0) {
    // A shift of 32 or more would lose every bit. The 64-bit negation turns -INT32_MIN into
    // INT32_MIN.
    if (d >= 32) {
      // a counts as nothing: b, or -b for a difference.
      *out = {subtract ? Low32(-int64_t{mb}) : mb, eb};
      return;
    }
    ma = ShiftTowardZero(ma, static_cast<uint32_t>(d));
    count = eb;
  } else {
    // Widened to 64 bits so that negating a d of INT32_MIN cannot overflow.
    const int64_t k = -static_cast<int64_t>(d);
    if (k >= 32) {
      *out = {ma, ea};
      return;
    }
    mb = ShiftTowardZero(mb, static_cast<uint32_t>(k));
    count = ea;
  }
  // The 64-bit result detects overflow. Both magnitudes are at most 2^31, so after the extra shift
  // by 4 each is at most 2^27, and the retried sum always fits.
  int64_t r = subtract ? int64_t{ma} - mb : int64_t{ma} + mb;
  if (r > kInt32Max || r < kInt32Min) {
    ma = ShiftTowardZero(ma, 4);
    mb = ShiftTowardZero(mb, 4);
    r = subtract ? int64_t{ma} - mb : int64_t{ma} + mb;
    count = Sub32(count, 4);
  }
  out->value = Low32(r);
  out->bits = count;
}

// The comparison is unsigned, so a negative count ranks above every non-negative one.
uint32_t LeastCount(uint32_t a, int32_t b) {
  return a < static_cast<uint32_t>(b) ? a : static_cast<uint32_t>(b);
}

// The camera-frame vector of a world vector: screen-scaled x and y, and 65536
// times the depth, each truncated to an integer (16.16).
void CameraFrame(const RenderContext* context, const double a[3], int32_t out[3]) {
  const float* xs = context->screenX;
  const float* ys = context->screenY;
  // The depth row is taken from viewMatrix elements 6 to 8.
  const float* zd = &context->viewMatrix[6];
  out[0] = TruncToInt32(a[0] * xs[0] + a[1] * xs[1] + a[2] * xs[2]);
  out[1] = TruncToInt32(a[0] * ys[0] + a[1] * ys[1] + a[2] * ys[2]);
  out[2] = TruncToInt32(65536.0 * (a[0] * zd[0] + a[1] * zd[1] + a[2] * zd[2]));
}

// a b - c d of four 16.16 components.
FXValue CrossTerm(GradientForm form, int32_t a, int32_t b, int32_t c, int32_t d) {
  FXValue first, second, out;
  // _vxeBlockFloatSub computes its second operand minus its first, so passing second and then
  // first yields ab - cd.
  if (form == GradientForm::kInteger) {
    _vxeBlockFloatMul(&first, a, 16, b, 16);
    _vxeBlockFloatMul(&second, c, 16, d, 16);
    _vxeBlockFloatSub(&out, second.value, second.bits, first.value, first.bits);
  } else {
    FXMulF16F16(&first, a, b);
    FXMulF16F16(&second, c, d);
    FXSub(&out, first.value, first.bits, second.value, second.bits);
  }
  return out;
}

}  // namespace

void _vxeBlockFloatMul(FXValue* out, int32_t ma, int32_t ea, int32_t mb, int32_t eb) {
  // A zero operand has no leading bit to normalise on, so it returns the fixed zero directly.
  if (ma == 0 || mb == 0) {
    *out = {0, kBlockFloatZeroBits};
    return;
  }
  const uint64_t p = uint64_t{MagnitudeOf(ma)} * MagnitudeOf(mb);
  const uint32_t high = static_cast<uint32_t>(p >> 32);
  const uint32_t low = static_cast<uint32_t>(p);
  const int32_t e = Add32(ea, eb);
  uint32_t m;
  int32_t count;
  // A nonzero high word means the product is 2^32 or more, so it is shifted right by n, a multiple
  // of 4, until it is below 2^31. For example, p = 2^40 gives high = 256, so n = 12, m = 2^28 and
  // the count is e - 12.
  if (high != 0) {
    int n;
    if (high < 8u)
      n = 4;
    else if (high < (1u << 7))
      n = 8;
    else if (high < (1u << 11))
      n = 12;
    else if (high < (1u << 15))
      n = 16;
    else if (high < (1u << 19))
      n = 20;
    else if (high < (1u << 23))
      n = 24;
    else if (high < (1u << 27))
      n = 28;
    else
      n = 32;
    m = static_cast<uint32_t>(p >> n);
    count = Sub32(e, n);
  } else if (low >= 0x80000000u) {
    m = low >> 1;
    count = Sub32(e, 1);
  } else {
    // A small product is shifted left to gain fraction bits. For example, low = 5 gives n = 28, m
    // = 5·2^28 and the count e + 28.
    int n;
    if (low < 8u)
      n = 28;
    else if (low < (1u << 7))
      n = 24;
    else if (low < (1u << 11))
      n = 20;
    else if (low < (1u << 15))
      n = 16;
    else if (low < (1u << 19))
      n = 12;
    else if (low < (1u << 23))
      n = 8;
    else if (low < (1u << 27))
      n = 4;
    else
      n = 0;
    m = low << n;
    count = Add32(e, n);
  }
  // The result is negative when exactly one operand is negative.
  out->value = WithSign(m, (ma < 0) != (mb < 0));
  out->bits = count;
}

void _vxeBlockFloatAdd(FXValue* out, int32_t ma, int32_t ea, int32_t mb, int32_t eb) {
  BlockFloatSum(out, ma, ea, mb, eb, false);
}

void _vxeBlockFloatSub(FXValue* out, int32_t ma, int32_t ea, int32_t mb, int32_t eb) {
  // (mb, eb) - (ma, ea).
  BlockFloatSum(out, mb, eb, ma, ea, true);
}

uint32_t _vxeGradientPrecision(int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t dxMantissa,
                               int32_t dxCount, int32_t dyMantissa, int32_t dyCount,
                               int32_t cMantissa, int32_t cCount) {
  FXValue a, b, d, f, s0, s1, v1, v2, v3, v4;
  // Each corner value is c + x·dx + y·dy, with x and y as 12.20 offsets, built from the shared
  // partial sums s0 (left) and s1 (right).
  _vxeBlockFloatMul(&a, x0, 20, dxMantissa, dxCount);
  _vxeBlockFloatAdd(&s0, a.value, a.bits, cMantissa, cCount);
  _vxeBlockFloatMul(&b, y0, 20, dyMantissa, dyCount);
  _vxeBlockFloatAdd(&v1, s0.value, s0.bits, b.value, b.bits);  // top left
  _vxeBlockFloatMul(&d, y1, 20, dyMantissa, dyCount);
  _vxeBlockFloatAdd(&v2, s0.value, s0.bits, d.value, d.bits);  // bottom left
  _vxeBlockFloatMul(&f, x1, 20, dxMantissa, dxCount);
  _vxeBlockFloatAdd(&s1, f.value, f.bits, cMantissa, cCount);
  _vxeBlockFloatAdd(&v3, s1.value, s1.bits, b.value, b.bits);  // top right
  _vxeBlockFloatAdd(&v4, s1.value, s1.bits, d.value, d.bits);  // bottom right
  // The search starts at c's count and includes the edge products d and f as well as the four
  // corners.
  uint32_t least = static_cast<uint32_t>(cCount);
  for (int32_t count : {v1.bits, d.bits, v2.bits, f.bits, v3.bits, v4.bits})
    least = LeastCount(least, count);
  return least;
}

void _vxeTexturePlaneGradients(const RenderContext* context, const RenderInfo* info,
                               GradientForm form, TexturePlaneGradients* out) {
  // The origin is made relative to the eye before it is projected.
  const double u[3] = {info->uAxis[0], info->uAxis[1], info->uAxis[2]};
  const double v[3] = {info->vAxis[0], info->vAxis[1], info->vAxis[2]};
  // The texture origin relative to the eye.
  const double o[3] = {
      static_cast<double>(info->uvOrigin[0]) + context->eyeOffset[0],
      static_cast<double>(info->uvOrigin[1]) + context->eyeOffset[1],
      static_cast<double>(info->uvOrigin[2]) + context->eyeOffset[2],
  };
  int32_t U[3], V[3], O[3];
  CameraFrame(context, u, U);
  CameraFrame(context, v, V);
  CameraFrame(context, o, O);
  // s, t and w are (x, -y, 1) . (O' x V'), (U' x O') and (V' x U').
  out->sdx = CrossTerm(form, O[1], V[2], O[2], V[1]);
  out->sdy = CrossTerm(form, O[0], V[2], O[2], V[0]);
  out->sc = CrossTerm(form, O[0], V[1], O[1], V[0]);
  out->tdx = CrossTerm(form, O[2], U[1], O[1], U[2]);
  out->tdy = CrossTerm(form, O[2], U[0], O[0], U[2]);
  out->tc = CrossTerm(form, O[1], U[0], O[0], U[1]);
  out->wdx = CrossTerm(form, U[2], V[1], U[1], V[2]);
  out->wdy = CrossTerm(form, U[2], V[0], U[0], V[2]);
  out->wc = CrossTerm(form, U[1], V[0], U[0], V[1]);
}

int32_t _vxeWorkingPrecision(const TexturePlaneGradients& g, int32_t x0, int32_t x1, int32_t y0,
                             int32_t y1) {
  const uint32_t ps = _vxeGradientPrecision(x0, x1, y0, y1, g.sdx.value, g.sdx.bits, g.sdy.value,
                                            g.sdy.bits, g.sc.value, g.sc.bits);
  const uint32_t pt = _vxeGradientPrecision(x0, x1, y0, y1, g.tdx.value, g.tdx.bits, g.tdy.value,
                                            g.tdy.bits, g.tc.value, g.tc.bits);
  const uint32_t pw = _vxeGradientPrecision(x0, x1, y0, y1, g.wdx.value, g.wdx.bits, g.wdy.value,
                                            g.wdy.bits, g.wc.value, g.wc.bits);
  uint32_t p = ps < pt ? ps : pt;
  if (pw < p) p = pw;
  // Clearing the low two bits rounds down to a multiple of 4. For example, 18 becomes 16, 23
  // becomes 20, and 5 becomes 4, which the lower bound then raises to 8.
  p &= ~3u;
  if (p > 20u) return 20;
  if (p < 8u) return 8;
  return static_cast<int32_t>(p);
}

int32_t _vxeBlockFloatToFixed(FXValue value, int32_t precision) {
  // With a precision above the count, the unsigned difference wraps past 31 and the result is 0.
  // For example, bits = 24 and precision = 16 shift the value right by 8.
  const uint32_t k = static_cast<uint32_t>(value.bits) - static_cast<uint32_t>(precision);
  return k < 32u ? (value.value >> k) : 0;
}

void _vxeFixedGradients(const TexturePlaneGradients& g, int32_t x0, int32_t x1, int32_t y0,
                        int32_t y1, TextureFixedGradients* out) {
  // All nine values share one precision, so s, t and w carry the same scale and it cancels in the
  // divisions s / w and t / w.
  const int32_t p = _vxeWorkingPrecision(g, x0, x1, y0, y1);
  out->precision = p;
  out->sdx = _vxeBlockFloatToFixed(g.sdx, p);
  out->sdy = _vxeBlockFloatToFixed(g.sdy, p);
  out->sc = _vxeBlockFloatToFixed(g.sc, p);
  out->tdx = _vxeBlockFloatToFixed(g.tdx, p);
  out->tdy = _vxeBlockFloatToFixed(g.tdy, p);
  out->tc = _vxeBlockFloatToFixed(g.tc, p);
  out->wdx = _vxeBlockFloatToFixed(g.wdx, p);
  out->wdy = _vxeBlockFloatToFixed(g.wdy, p);
  out->wc = _vxeBlockFloatToFixed(g.wc, p);
}

}  // namespace vxe
