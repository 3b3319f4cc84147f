#include "engine/raster/affine/affine_draw_entries.h"

#include "engine/raster/affine/affine_raster.h"
#include "engine/render/draw_entry_pattern.h"

namespace vxe {

namespace {

constexpr auto kRasterKinds = VXE_RASTER_KINDS(Texture4);

// The affine rasterizers of the method's kind, opaque or colour-keyed; the
// vertices carry their u, v from preparation through clipping.
template <uint32_t kMethod>
using DrawFamily = drawentry::ClippedVertexFamily<kRasterKinds, kMethod, true>;

}  // namespace

VXE_DEFINE_DRAW_TABLE_FILLER(_vxeFillTexture4DrawEntries, VXE_AFFINE_METHODS)

}  // namespace vxe
