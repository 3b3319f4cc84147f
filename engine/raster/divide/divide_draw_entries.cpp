#include "engine/raster/divide/divide_draw_entries.h"

#include "engine/raster/divide/divide_raster.h"
#include "engine/render/draw_entry_pattern.h"

namespace vxe {

namespace {

constexpr auto kRasterKinds = VXE_RASTER_KINDS(Texture1);

// The exact-divide rasterizers of the method's kind, opaque or colour-keyed.
template <uint32_t kMethod>
using DrawFamily = drawentry::ClippedVertexFamily<kRasterKinds, kMethod, false>;

}  // namespace

#define VXE_ALL_TEXTURE1_METHODS(X) VXE_TEXTURE1_METHODS(X) VXE_TRANSTEXTURE1_METHODS(X)
VXE_DEFINE_DRAW_TABLE_FILLER(_vxeFillTexture1DrawEntries, VXE_ALL_TEXTURE1_METHODS)
#undef VXE_ALL_TEXTURE1_METHODS

}  // namespace vxe
