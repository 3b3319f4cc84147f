// The engine's chief header: its public functions and the object type codes.
// Each area of the engine has its own header; this one gathers them.
#pragma once

#include "engine/core/memory.h"
#include "engine/core/types.h"
#include "engine/worldfile/archive.h"
#include "engine/core/object.h"
#include "engine/core/dictionary.h"
#include "engine/core/active_ai.h"
#include "engine/core/world.h"
#include "engine/core/engine.h"
#include "engine/core/geometry.h"
#include "engine/core/fixed.h"
#include "engine/core/math_tables.h"
#include "engine/core/float_math.h"
#include "engine/core/numeric.h"
#include "engine/core/quaternion.h"
#include "engine/scene/bitmap_file.h"
#include "engine/scene/bitmap_info.h"
#include "engine/scene/track.h"
#include "engine/worldfile/world_loader.h"
