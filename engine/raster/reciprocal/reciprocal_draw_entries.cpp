#include "engine/raster/reciprocal/reciprocal_draw_entries.h"

#include "engine/raster/reciprocal/reciprocal_raster.h"
#include "engine/render/draw_entry_pattern.h"

namespace vxe {

namespace {

constexpr auto kRasterKinds = VXE_RASTER_KINDS(Texture2);

// The reciprocal-table rasterizers of the method's kind, opaque or
// colour-keyed.
template <uint32_t kMethod>
using DrawFamily = drawentry::ClippedVertexFamily<kRasterKinds, kMethod, false>;

}  // namespace

#define VXE_ALL_TEXTURE2_METHODS(X) VXE_TEXTURE2_METHODS(X) VXE_TRANSTEXTURE2_METHODS(X)
VXE_DEFINE_DRAW_TABLE_FILLER(_vxeFillTexture2DrawEntries, VXE_ALL_TEXTURE2_METHODS)
#undef VXE_ALL_TEXTURE2_METHODS

}  // namespace vxe
