// Set-up of the exact-divide texture method: three linear functions s, t and
// w of the screen position (the gradient planes), from which every pixel
// takes its texel column u = s / w and row v = t / w by integer division.
//
// The planes are formed in block floating point (an FXValue whose fraction
// count may take any value here, compared unsigned where a least count is
// taken), then converted to 32-bit fixed point with one working precision of
// 8, 12, 16 or 20 fraction bits for the whole polygon, chosen from the
// polygon's screen box by _vxeGradientPrecision. The reciprocal-table texture
// family chooses its precision with the same function.
#pragma once

#include <cstdint>

#include "engine/core/fixed.h"

namespace vxe {

struct RenderContext;
struct RenderInfo;

// The value zero: mantissa 0 with 20 fraction bits.
constexpr int32_t kBlockFloatZeroBits = 20;

// Integer block-float arithmetic. Counts wrap as unsigned 32-bit numbers.
//
// Product of (ma, ea) and (mb, eb): the 64-bit product of the magnitudes is
// normalised in steps of 4 bits to a mantissa below 2^31; zero is (0, 20).
void _vxeBlockFloatMul(FXValue* out, int32_t ma, int32_t ea, int32_t mb, int32_t eb);
// Sum (ma, ea) + (mb, eb), and difference (mb, eb) - (ma, ea) (note the
// order). The result takes the smaller count; the other operand's magnitude
// is shifted right toward zero by the difference of the counts (by its
// sign), and counts nothing when they differ by 32 or more. A sum that
// overflows 32 bits is formed again from both operands shifted 4 further
// right, with 4 fraction bits fewer.
void _vxeBlockFloatAdd(FXValue* out, int32_t ma, int32_t ea, int32_t mb, int32_t eb);
void _vxeBlockFloatSub(FXValue* out, int32_t ma, int32_t ea, int32_t mb, int32_t eb);

// The largest fraction count at which one plane (steps dx, dy and value c at
// the screen centre) still holds its values at the four corners of the box
// [x0, x1] x [y0, y1] (12.20 pixel offsets from the centre), its centre value
// and its products with the right and bottom edges in a signed 32-bit
// mantissa: the least (unsigned) count among c, the four corner values and
// the two edge products y1 dy and x1 dx. No side effects.
uint32_t _vxeGradientPrecision(int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t dxMantissa,
                               int32_t dxCount, int32_t dyMantissa, int32_t dyCount,
                               int32_t cMantissa, int32_t cCount);

// The three planes of a textured polygon in block floating point: for s, t
// and w the step per pixel right (dx), per row down (dy) and the value at the
// screen centre (c).
struct TexturePlaneGradients {
  FXValue sdx, sdy, sc;
  FXValue tdx, tdy, tc;
  FXValue wdx, wdy, wc;
};

// How the nine plane values are formed: the integer block-float form, or the
// engine's FXMulF16F16 and FXSub.
enum class GradientForm { kInteger, kEngine };

// Forms the planes from the render info's texture frame (origin, U and V
// axes in world space) and the context's view (eye offset, depth column,
// screen-scaled x and y rows).
void _vxeTexturePlaneGradients(const RenderContext* context, const RenderInfo* info,
                               GradientForm form, TexturePlaneGradients* out);

// The planes in fixed point with `precision` fraction bits.
struct TextureFixedGradients {
  int32_t precision;  // 8, 12, 16 or 20
  int32_t sdx, sdy, sc;
  int32_t tdx, tdy, tc;
  int32_t wdx, wdy, wc;
};

// The working precision of a polygon whose screen box is x0..x1, y0..y1
// (12.20 offsets from the screen centre): the least plane precision with its
// two low bits cleared, held to 8..20.
int32_t _vxeWorkingPrecision(const TexturePlaneGradients& planes, int32_t x0, int32_t x1,
                             int32_t y0, int32_t y1);

// A block-float value with `precision` fraction bits: shifted right by
// (count - precision), taken unsigned; 0 when that is 32 or more (so a value
// with fewer fraction bits than the precision also becomes 0).
int32_t _vxeBlockFloatToFixed(FXValue value, int32_t precision);

// The nine values converted at the working precision of the box.
void _vxeFixedGradients(const TexturePlaneGradients& planes, int32_t x0, int32_t x1, int32_t y0,
                        int32_t y1, TextureFixedGradients* out);

}  // namespace vxe
