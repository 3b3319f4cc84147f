#include "engine/draw/untextured_draw_entries.h"

#include "engine/draw/draw_entry_pattern.h"
#include "engine/draw/render_method.h"
#include "engine/draw/untextured_fill.h"

namespace vxe {

namespace {

using namespace drawentry;

// The untextured fills: a flat polygon is one colour, the pen itself (Copy)
// or the pen through its shade row (Remap); a Gouraud polygon is shaded
// through the table (Light, LightFog) unless one row serves it whole.
template <uint32_t kMethod>
struct DrawFamily {
  static constexpr bool kTexelCoordinates = false;

  static int32_t Fill(RenderContext* context, const ClipVertex* vertices, int32_t count,
                      uint8_t colour) {
    if constexpr (RenderMethodFill(kMethod) == kFillWireframe) {
      return _vxeRasterWireframe(context, vertices, count, colour);
    } else {
      return _vxeRasterSolidFill(context, vertices, count, colour);
    }
  }

  static int32_t Draw(RenderContext* context, ClipVertex* vertices, int32_t count, RenderInfo* info,
                      const DrawChoice& choice) {
    const uint8_t c = static_cast<uint8_t>(info->pen);
    switch (choice.op) {
      case PixelOp::kCopy: return Fill(context, vertices, count, c);
      case PixelOp::kRemap: return Fill(context, vertices, count, choice.remapRow[c]);
      case PixelOp::kLight:
        return OnFogLevel(context, choice.fogLevel,
                          [&] { return _vxeRasterSolidFillLight(context, vertices, count, c); });
      case PixelOp::kLightFog: break;
    }
    return _vxeRasterSolidFillLightFog(context, vertices, count, c);
  }
};

}  // namespace

VXE_DEFINE_DRAW_TABLE_FILLER(_vxeFillUntexturedDrawEntries, VXE_UNTEXTURED_METHODS)

}  // namespace vxe
