// The game protocol's letter types (the low 12 bits of the wire type), one
// set for the whole client: the link, the login, the game letters and every
// sender use these names.
#pragma once

#include <cstdint>

namespace client {

// Server to client (box 512 unless said).
constexpr uint16_t MSG_INVALID_LOGIN = 258;
constexpr uint16_t MSG_INVALID_PASSWORD = 259;
constexpr uint16_t MSG_LOGOUT = 260;
constexpr uint16_t MSG_CONNECT = 262;  // box 512: the login's go-ahead; box 257: redirect
constexpr uint16_t MSG_DISCONNECT = 263;
constexpr uint16_t MSG_CONNECTION_ID = 265;  // the link answers MSG_CONNECTION_ACK
constexpr uint16_t MSG_SAY = 769;
constexpr uint16_t MSG_PLAYER_ENTER = 1024;
constexpr uint16_t MSG_PLAYER_LEAVE = 1025;
constexpr uint16_t MSG_PLAYER_UPDATE = 1026;
constexpr uint16_t MSG_CHARACTER = 1027;
constexpr uint16_t MSG_CONTAINER_EQ = 1030;
constexpr uint16_t MSG_ITEM_EQ = 1031;
constexpr uint16_t MSG_GROUND_ITEM = 1035;
constexpr uint16_t MSG_GROUND_ITEM_GONE = 1036;
constexpr uint16_t MSG_CURSOR_CONTAINER = 1038;
constexpr uint16_t MSG_CURSOR_ITEM = 1039;
constexpr uint16_t MSG_GROUND_MONEY = 1043;
constexpr uint16_t MSG_GROUND_MONEY_GONE = 1044;
constexpr uint16_t MSG_CURSOR_COINS = 1045;
constexpr uint16_t MSG_SND_MERCHANT_EQ = 1048;
constexpr uint16_t MSG_LOCKED_MERCHANT = 1057;
// Types that only mark an item as held on the cursor.
constexpr uint16_t kCursorHoldTypes[] = {1037, 1040, 1041, 1042};

// Client to server (posted to box 257; MSG_LOGOUT and MSG_CONNECTION_ACK
// the link sends itself).
constexpr uint16_t MSG_CONNECTION_ACK = 264;
constexpr uint16_t MSG_LOGIN = 257;
constexpr uint16_t MSG_EMOTE = 774;
constexpr uint16_t MSG_TELL = 775;
constexpr uint16_t MSG_SAVE_CHARACTER = 1028;
constexpr uint16_t MSG_IN_WORLD = 1046;
constexpr uint16_t MSG_ENTER_MERCHANT = 1047;
constexpr uint16_t MSG_MERCHANT_SLOT = 1054;
constexpr uint16_t MSG_LOCK_MERCHANT = 1055;
constexpr uint16_t MSG_UNLOCK_MERCHANT = 1056;

}  // namespace client
