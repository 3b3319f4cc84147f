// The draw entries of the textured families whose rasterizers take the
// clipped vertices themselves: exact divide (texture method 1), reciprocal
// table (2) and affine (4, whose vertices carry their u, v from preparation
// through clipping); each method draws with its family's opaque or
// colour-keyed rasterizers.
#include "engine/draw/draw_entry_pattern.h"
#include "engine/raster/affine/affine_draw_entries.h"
#include "engine/raster/affine/affine_raster.h"
#include "engine/raster/divide/divide_draw_entries.h"
#include "engine/raster/divide/divide_raster.h"
#include "engine/raster/reciprocal/reciprocal_draw_entries.h"
#include "engine/raster/reciprocal/reciprocal_raster.h"

namespace vxe {

namespace {

constexpr uint32_t kTextureAffine = 4;

// The rasterizers of texture method kTexture.
template <uint32_t kTexture>
struct Rasterizers {
  static constexpr auto Kinds() {
    if constexpr (kTexture == 1) return VXE_RASTER_KINDS(Texture1);
    if constexpr (kTexture == 2) return VXE_RASTER_KINDS(Texture2);
    if constexpr (kTexture == kTextureAffine) return VXE_RASTER_KINDS(Texture4);
  }
  static constexpr auto kKinds = Kinds();
};

template <uint32_t kMethod>
using DrawFamily =
    drawentry::ClippedVertexFamily<Rasterizers<RenderMethodTexture(kMethod)>::kKinds, kMethod,
                                   RenderMethodTexture(kMethod) == kTextureAffine>;

}  // namespace

#define VXE_ALL_TEXTURE1_METHODS(X) VXE_TEXTURE1_METHODS(X) VXE_TRANSTEXTURE1_METHODS(X)
#define VXE_ALL_TEXTURE2_METHODS(X) VXE_TEXTURE2_METHODS(X) VXE_TRANSTEXTURE2_METHODS(X)
VXE_DEFINE_DRAW_TABLE_FILLER(_vxeFillTexture1DrawEntries, VXE_ALL_TEXTURE1_METHODS)
VXE_DEFINE_DRAW_TABLE_FILLER(_vxeFillTexture2DrawEntries, VXE_ALL_TEXTURE2_METHODS)
VXE_DEFINE_DRAW_TABLE_FILLER(_vxeFillTexture4DrawEntries, VXE_AFFINE_METHODS)
#undef VXE_ALL_TEXTURE1_METHODS
#undef VXE_ALL_TEXTURE2_METHODS

}  // namespace vxe
