// The world view lives in client/world_view.h; this name stays while files
// still include it.
#pragma once

#include "client/world_view.h"
