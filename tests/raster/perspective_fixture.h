// The perspective texture tests' fixture: the identity-view frame and
// screen-aligned texture frames of texture_frame_fixture.h.
#pragma once

#include "tests/raster/texture_frame_fixture.h"

namespace vxe::testing {

class PerspectiveTest : public TextureFrameTest {};

}  // namespace vxe::testing
