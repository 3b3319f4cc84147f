// The headers of the interface's item windows (coin slider, inventory and
// text strip, bags and cursor item, merchant) and of the sound object, for
// the files that include them together. The application's target jump is
// defined in target_jump.cpp.
#pragma once

#include "client/bags.h"
#include "client/chat_window.h"
#include "client/coin_slider.h"
#include "client/inventory.h"
#include "client/merchant.h"
#include "client/overlay_window.h"
#include "client/records.h"
#include "client/screens.h"
#include "client/sound.h"
#include "platform/window.h"
