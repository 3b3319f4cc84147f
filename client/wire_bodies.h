// Records as letter data: each body is written and read field by field at
// its fixed offsets, little-endian. Pointer fields of a body go out as zeros
// and are ignored on receipt; bytes the client does not use are sent as the
// record holds them (as received, or zero). A Read function refuses data
// shorter than its body (false, record untouched); text fields are read with
// a bound at their field size.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "client/records.h"

namespace client {

constexpr size_t kPlayerBodySize = 412;
constexpr size_t kCharacterBodySize = 624;
constexpr size_t kItemBodySize = 120;
constexpr size_t kContainerBodySize = 152;
constexpr size_t kGroundItemBodySize = 132;
constexpr size_t kGroundMoneyBodySize = 120;
constexpr size_t kTellBodySize = 280;
constexpr size_t kMerchantSlotBodySize = 24;

// Offsets the server's removal letters name the record by.
constexpr size_t kPlayerNameOffset = 10;
constexpr size_t kGroundItemIdOffset = 12;
constexpr size_t kGroundMoneyIdOffset = 16;

std::array<uint8_t, kPlayerBodySize> WritePlayerBody(const CPlayer& player);
// Keeps the record's list links, `actor` and `light`.
bool ReadPlayerBody(const uint8_t* data, size_t length, CPlayer* player);

std::array<uint8_t, kCharacterBodySize> WriteCharacterBody(const CCharacterRecord& record);
// Replaces every field and leaves the 40 item pointers empty; items held
// before are not freed (read into a fresh record, or free them first).
bool ReadCharacterBody(const uint8_t* data, size_t length, CCharacterRecord* record);

std::array<uint8_t, kItemBodySize> WriteItemBody(const CItem& item);
bool ReadItemBody(const uint8_t* data, size_t length, CItem* item);

std::array<uint8_t, kContainerBodySize> WriteContainerBody(const CContainer& container);
// Leaves the eight content pointers empty; contents held before are not
// freed.
bool ReadContainerBody(const uint8_t* data, size_t length, CContainer* container);

std::array<uint8_t, kGroundItemBodySize> WriteGroundItemBody(const CGroundItem& item);
// Keeps the list links; `actor` is cleared.
bool ReadGroundItemBody(const uint8_t* data, size_t length, CGroundItem* item);

std::array<uint8_t, kGroundMoneyBodySize> WriteGroundMoneyBody(const CGroundMoney& money);
// Keeps the list links; `actor` is cleared.
bool ReadGroundMoneyBody(const uint8_t* data, size_t length, CGroundMoney* money);

// A tell: the addressed player's name (24-byte field) and the text (256).
// Texts too long for their field are cut, keeping the terminator.
std::array<uint8_t, kTellBodySize> WriteTellBody(const char* name, const char* text);

// One merchant slot at the end of a trade; item id -1 for an empty slot.
// The merchant's name is cut to 19 characters.
std::array<uint8_t, kMerchantSlotBodySize> WriteMerchantSlotBody(const char* merchant_name,
                                                                 uint8_t slot, int16_t item_id);

}  // namespace client
