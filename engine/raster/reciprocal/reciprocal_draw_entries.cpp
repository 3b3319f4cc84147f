#include "engine/raster/reciprocal/reciprocal_draw_entries.h"

#include "engine/raster/reciprocal/reciprocal_raster.h"
#include "engine/render/draw_entry_pattern.h"

namespace vxe {

namespace {

using Raster = int32_t (*)(RenderContext*, const ClipVertex*, int32_t, RenderInfo*);

constexpr drawentry::RasterSet<Raster> kOpaque{_vxeRasterTexture2Copy, _vxeRasterTexture2Remap,
                                               _vxeRasterTexture2Light, _vxeRasterTexture2LightFog};
constexpr drawentry::RasterSet<Raster> kKeyed{
    _vxeRasterTransTexture2Copy, _vxeRasterTransTexture2Remap, _vxeRasterTransTexture2Light,
    _vxeRasterTransTexture2LightFog};

// The reciprocal-table rasterizers of the method's kind, opaque or
// colour-keyed.
template <uint32_t kMethod>
using Texture2Family =
    drawentry::ClippedVertexFamily<RenderMethodColorKeyed(kMethod) ? kKeyed : kOpaque, false>;

}  // namespace

#define VXE_DEFINE_TEXTURE2_ENTRIES(name, method) \
  VXE_DEFINE_DRAW_ENTRIES(Texture2Family, name, method)
VXE_TEXTURE2_METHODS(VXE_DEFINE_TEXTURE2_ENTRIES)
VXE_TRANSTEXTURE2_METHODS(VXE_DEFINE_TEXTURE2_ENTRIES)
#undef VXE_DEFINE_TEXTURE2_ENTRIES

void _vxeFillTexture2DrawEntries() {
  VXE_TEXTURE2_METHODS(VXE_STORE_DRAW_ENTRIES)
  VXE_TRANSTEXTURE2_METHODS(VXE_STORE_DRAW_ENTRIES)
}

}  // namespace vxe
