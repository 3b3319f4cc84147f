#include "engine/raster/divide/divide_draw_entries.h"

#include "engine/raster/divide/divide_raster.h"
#include "engine/render/draw_entry_pattern.h"

namespace vxe {

namespace {

using Raster = int32_t (*)(RenderContext*, const ClipVertex*, int32_t, RenderInfo*);

constexpr drawentry::RasterSet<Raster> kOpaque{_vxeRasterTexture1Copy, _vxeRasterTexture1Remap,
                                               _vxeRasterTexture1Light, _vxeRasterTexture1LightFog};
constexpr drawentry::RasterSet<Raster> kKeyed{
    _vxeRasterTransTexture1Copy, _vxeRasterTransTexture1Remap, _vxeRasterTransTexture1Light,
    _vxeRasterTransTexture1LightFog};

// The exact-divide rasterizers of the method's kind, opaque or colour-keyed.
template <uint32_t kMethod>
using Texture1Family =
    drawentry::ClippedVertexFamily<RenderMethodColorKeyed(kMethod) ? kKeyed : kOpaque, false>;

}  // namespace

#define VXE_DEFINE_TEXTURE1_ENTRIES(name, method) \
  VXE_DEFINE_DRAW_ENTRIES(Texture1Family, name, method)
VXE_TEXTURE1_METHODS(VXE_DEFINE_TEXTURE1_ENTRIES)
VXE_TRANSTEXTURE1_METHODS(VXE_DEFINE_TEXTURE1_ENTRIES)
#undef VXE_DEFINE_TEXTURE1_ENTRIES

void _vxeFillTexture1DrawEntries() {
  VXE_TEXTURE1_METHODS(VXE_STORE_DRAW_ENTRIES)
  VXE_TRANSTEXTURE1_METHODS(VXE_STORE_DRAW_ENTRIES)
}

}  // namespace vxe
