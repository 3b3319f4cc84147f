#include "engine/raster/affine/affine_draw_entries.h"

#include "engine/raster/affine/affine_raster.h"
#include "engine/render/draw_entry_pattern.h"

namespace vxe {

namespace {

constexpr drawentry::RasterSet<AffineRasterizer> kOpaque{
    _vxeRasterTexture4Copy, _vxeRasterTexture4Remap, _vxeRasterTexture4Light,
    _vxeRasterTexture4LightFog};
constexpr drawentry::RasterSet<AffineRasterizer> kKeyed{
    _vxeRasterTransTexture4Copy, _vxeRasterTransTexture4Remap, _vxeRasterTransTexture4Light,
    _vxeRasterTransTexture4LightFog};

// The affine rasterizers of the method's kind, opaque or colour-keyed; the
// vertices carry their u, v from preparation through clipping.
template <uint32_t kMethod>
using Texture4Family =
    drawentry::ClippedVertexFamily<RenderMethodColorKeyed(kMethod) ? kKeyed : kOpaque, true>;

}  // namespace

#define VXE_DEFINE_AFFINE_ENTRIES(name, method) \
  VXE_DEFINE_DRAW_ENTRIES(Texture4Family, name, method)
VXE_AFFINE_METHODS(VXE_DEFINE_AFFINE_ENTRIES)
#undef VXE_DEFINE_AFFINE_ENTRIES

void _vxeFillTexture4DrawEntries() { VXE_AFFINE_METHODS(VXE_STORE_DRAW_ENTRIES) }

}  // namespace vxe
