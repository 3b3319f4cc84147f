// The opaque exact-divide rasterizers: Copy, Remap, Light and LightFog. Each
// row's run goes through the span buffer's opaque insertion, which hands back
// the parts not covered yet; s, t and w are evaluated afresh at each part
// and light and fog follow the cursor from the run's start.
#include "engine/raster/divide/divide_raster.h"
#include "engine/raster/divide/divide_walk.h"

namespace vxe {

namespace {

using divide::Carry;
using divide::CopyOp;
using divide::FetchTexel;
using divide::LightFogOp;
using divide::LightOp;
using divide::PolygonSetup;
using divide::RemapOp;
using divide::RowRun;

template <GradientForm kForm, typename Op>
int32_t RasterOpaque(RenderContext* context, const ClipVertex* vertices, int32_t n,
                     const RenderInfo* info, const char* caller, int32_t zeroFirst,
                     int32_t zeroOther, Op op) {
  uint32_t drawn = context->drawnPixels;
  const int32_t result = divide::WalkPolygon<Op::kCarry, kForm>(
      context, vertices, n, info, caller, zeroFirst, zeroOther,
      [&](const PolygonSetup& setup, const RowRun& r) {
        return _vxeInsertOpaqueSpan(
            context, r.rowIndex, r.start, r.end, &drawn, [&](int32_t a, int32_t b) {
              int32_t s, t, w;
              setup.At(r, a, &s, &t, &w);
              Op pixel = op;
              pixel.Begin(r, a);
              const int32_t sdx = setup.g.sdx, tdx = setup.g.tdx, wdx = setup.g.wdx;
              uint8_t* out = r.pixels + (a >> 20);
              uint8_t* const stop = r.pixels + (b >> 20);
              for (; out < stop; ++out) {
                *out = pixel(FetchTexel(setup.texture, s, t, w));
                s = Add32(s, sdx);
                t = Add32(t, tdx);
                w = Add32(w, wdx);
                pixel.Step();
              }
            });
      });
  // A zero depth leaves the counter as it was; every other path writes back
  // what was drawn.
  context->drawnPixels = drawn;
  return result;
}

}  // namespace

int32_t _vxeRasterTexture1Copy(RenderContext* context, const ClipVertex* vertices, int32_t n,
                               RenderInfo* info) {
  return RasterOpaque<GradientForm::kInteger>(context, vertices, n, info, "_vxeRasterTexture1Copy",
                                              kErrTextureZeroDepthFirst, kErrTextureZeroDepthOther,
                                              CopyOp{});
}

int32_t _vxeRasterTexture1Remap(RenderContext* context, const ClipVertex* vertices, int32_t n,
                                RenderInfo* info) {
  // The row is read once, before the rows are walked.
  const uint8_t* row = info != nullptr ? info->remapRow : nullptr;
  if (row == nullptr) return kErrNoPenArrayTable;
  return RasterOpaque<GradientForm::kInteger>(context, vertices, n, info, "_vxeRasterTexture1Remap",
                                              kErrRemapZeroDepthFirst, kErrRemapZeroDepthOther,
                                              RemapOp{row});
}

int32_t _vxeRasterTexture1Light(RenderContext* context, const ClipVertex* vertices, int32_t n,
                                RenderInfo* info) {
  if (context->table == nullptr) return kErrNoPenArrayTable;
  return RasterOpaque<GradientForm::kEngine>(context, vertices, n, info, "_vxeRasterTexture1Light",
                                             kErrTextureZeroDepthFirst, kErrTextureZeroDepthOther,
                                             LightOp{context->table});
}

int32_t _vxeRasterTexture1LightFog(RenderContext* context, const ClipVertex* vertices, int32_t n,
                                   RenderInfo* info) {
  if (context->table == nullptr) return kErrNoPenArrayTable;
  return RasterOpaque<GradientForm::kEngine>(
      context, vertices, n, info, "_vxeRasterTexture1LightFog", kErrTextureZeroDepthFirst,
      kErrTextureZeroDepthOther, LightFogOp{context->table});
}

}  // namespace vxe
