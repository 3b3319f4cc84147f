// The shared draw-entry pieces under the names the reciprocal-table and
// constant-depth code has used for them.
#pragma once

#include "engine/draw/draw_entry_pattern.h"

namespace vxe::reciprocal {

using drawentry::DrawChoice;
using drawentry::PixelOp;
using drawentry::RunChoice;

}  // namespace vxe::reciprocal
