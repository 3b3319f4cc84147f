// The game letters' slot and image numbers; the letter types are in
// letter_types.h. HandleSessionLetters and SaveCharacter, members of the
// application object, are in game_letters.cpp; Login in login.cpp.
#pragma once

#include <cstdint>

#include "client/letter_types.h"

namespace client {

// Cursor coin images, platinum to copper.
constexpr uint8_t kCoinImagePlatinum = 47;

// Item slots of the character record and the merchant.
constexpr int kFirstBagSlot = 21;
constexpr int kLastBagSlot = 28;
constexpr int kFirstContainerItemSlot = 30;  // 30 + 8 x container + position
constexpr int kCursorContainer = 8;          // container number of the cursor's container
constexpr int kMerchantSlots = 24;

}  // namespace client
