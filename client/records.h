// The client's records of what the server reports: players, items and money
// lying in the world, the own character and the items it holds. Players,
// ground items and ground money sit in three global doubly linked lists; a
// record is linked by its constructor (at the head) and unlinked by its
// destructor. The byte layouts on the wire are in wire_bodies.h; fields the
// wire carries but the client never reads are kept as raw bytes so a record
// received and sent back again carries them unchanged.
#pragma once

#include <cstdint>

namespace client {

class CItem;

class CPlayer {
 public:
  CPlayer();
  ~CPlayer();
  CPlayer(const CPlayer&) = delete;
  CPlayer& operator=(const CPlayer&) = delete;

  CPlayer* prev = nullptr;
  CPlayer* next = nullptr;
  uint8_t npc = 0;         // non-zero for a non-player character
  uint8_t char_class = 0;  // the character class; kMerchantClass marks a merchant
  char name[258] = {};     // records are found by it, case-sensitive
  // Motion block: FindPlayerByName's sibling PlayerPositionByName answers &x.
  float x = 0, y = 0, z = 5.0f;              // z at eye height
  float heading = 128, pitch = 0, roll = 0;  // 512ths of a turn
  float speed = 0;
  float velocity[3] = {};
  float turn_rate = 0, pitch_rate = 0;
  uint8_t third_rate[4] = {};  // stored, never used
  float turn_target = 0, pitch_target = 0;
  uint8_t third_target[4] = {};  // stored, never used
  float turn_step = 0, pitch_step = 0;
  uint8_t third_step[4] = {};  // stored, never used
  float floor_height = 0;
  uint8_t unused_348[4] = {};
  void* actor = nullptr;  // engine actor showing the player
  void* light = nullptr;  // engine light following the player
  char actor_tag[32] = {};
  float view_height = 5.0f;
  float walk_speed = 0.35f;
  float run_speed = 0.7f;
  float jump_strength = 2.0f;
  float further = 3.0f;  // travels with the record; the client does not read it
};

constexpr uint8_t kMerchantClass = 14;

class CGroundItem {
 public:
  CGroundItem();
  ~CGroundItem();
  CGroundItem(const CGroundItem&) = delete;
  CGroundItem& operator=(const CGroundItem&) = delete;

  CGroundItem* prev = nullptr;
  CGroundItem* next = nullptr;
  int16_t item_id = 0;  // the item that lies there
  uint8_t unused_10[2] = {};
  int32_t id = 0;  // the server's identity of this ground item
  uint8_t unused_16[40] = {};
  void* actor = nullptr;
  float x = 0, y = 20.0f, z = 0, heading = 0, pitch = 0, roll = 0;
  char actor_tag[30] = {};
  int16_t contents[8] = {};  // item ids a container on the ground holds, -1 empty
  uint8_t unused_130[2] = {};
};

class CGroundMoney {
 public:
  CGroundMoney();
  ~CGroundMoney();
  CGroundMoney(const CGroundMoney&) = delete;
  CGroundMoney& operator=(const CGroundMoney&) = delete;

  CGroundMoney* prev = nullptr;
  CGroundMoney* next = nullptr;
  int16_t coins[4] = {};  // platinum, gold, silver, copper
  int32_t id = 0;
  uint8_t unused_20[40] = {};
  void* actor = nullptr;
  float x = 0, y = 20.0f, z = 0, heading = 0, pitch = 0, roll = 0;
  char actor_tag[30] = {};
  uint8_t unused_118[2] = {};
};

// Items. The item body (see wire_bodies.h) follows the class identity, which
// does not travel. Deleting through a CItem pointer destroys the right class.
class CItem {
 public:
  CItem() = default;
  virtual ~CItem() = default;
  CItem(const CItem&) = delete;
  CItem& operator=(const CItem&) = delete;

  virtual int16_t GetType() const;          // -1
  virtual const char* GetTypeName() const;  // "Item Base"

  char name[42] = {};
  uint8_t kind = 0;  // what the item is, for the equip rules
  uint8_t unused_43 = 0;
  int16_t price = 0;  // in gold
  uint8_t unused_46[30] = {};
  uint8_t slot = 0;  // where the item goes; its meaning depends on the letter
  uint8_t unused_77 = 0;
  int16_t id = 0;
  char actor_tag[30] = {};
  int16_t icon = 0;            // image id of the icon
  uint8_t unused_112[8] = {};  // plain items only; a container's contents start here
};

// A plain item.
class CEquipment : public CItem {
 public:
  int16_t GetType() const override;          // 2
  const char* GetTypeName() const override;  // "Equipment"
};

enum ContainerStatus : uint8_t {
  kContainerClosed = 0,
  kContainerOpen = 1,
  kContainerLocked = 2,
  kContainerBroken = 3,
};

class CContainer : public CItem {
 public:
  CContainer() = default;
  // Deletes every held item.
  ~CContainer() override;

  int16_t GetType() const override;          // 3
  const char* GetTypeName() const override;  // "Container"

  // "Closed", "Open", "Locked", "Broken", or "Bad Status" for other values.
  const char* StatusName() const;
  // Closed -> Open: 1; otherwise 0 and no change.
  int32_t Open();
  // Open -> Closed: 1; otherwise 0 and no change.
  int32_t Close();
  bool IsOpen() const { return status == kContainerOpen; }

  CItem* contents[8] = {};
  uint8_t unused_144 = 0;
  uint8_t status = kContainerClosed;
  uint8_t unused_146[6] = {};
};

// What CItem::GetType answers for a container.
constexpr int16_t kContainerType = 3;

// The item as a container, or null when it is none (or null itself).
inline CContainer* AsContainer(CItem* item) {
  return item != nullptr && item->GetType() == kContainerType ? static_cast<CContainer*>(item)
                                                              : nullptr;
}
inline const CContainer* AsContainer(const CItem* item) {
  return AsContainer(const_cast<CItem*>(item));
}
inline bool IsContainer(const CItem* item) { return AsContainer(item) != nullptr; }

constexpr int kCharacterItemSlots = 40;  // 0 the cursor, 1..28 the slots (21..28 bags)
constexpr int kContentRows = 9;          // rows 0..7 bags in slots 21..28, row 8 the cursor

// The own character.
class CCharacterRecord {
 public:
  CCharacterRecord() = default;
  // Deletes every held item (containers with their contents).
  ~CCharacterRecord();
  CCharacterRecord(const CCharacterRecord&) = delete;
  CCharacterRecord& operator=(const CCharacterRecord&) = delete;

  // Texts of the character sheet. Gender, race and class names out of their
  // tables answer the text of the previous call (empty before the first).
  const char* GenderName() const;
  const char* RaceName() const;
  const char* ClassName() const;
  const char* StatusText() const;     // "Wasted!"
  const char* AlignmentText() const;  // "Evil dood"
  // Values the character sheet shows; all 0 in this game.
  int16_t SheetValue1() const { return 0; }
  uint8_t SheetValue2() const { return 0; }
  uint8_t SheetValue3() const { return 0; }
  uint8_t SheetValue4() const { return 0; }
  uint8_t SheetValue5() const { return 0; }
  uint8_t SheetValue6() const { return 0; }
  uint8_t SheetValue7() const { return 0; }
  uint8_t SheetValue8() const { return 0; }
  uint8_t SheetValue9() const { return 0; }
  int16_t SheetValue10() const { return 0; }
  int16_t SheetValue11() const { return 0; }

  char first_name[20] = {};
  char last_name[30] = {};
  uint8_t gender = 0;      // 0 male, 1 female, 2 neuter
  uint8_t race = 0;        // 0..11
  uint8_t char_class = 0;  // 0..13
  uint8_t level = 0;
  uint8_t unused_54[2] = {};
  int16_t points = 0;
  uint8_t unused_58[2] = {};
  int16_t age = 0;
  uint8_t height = 0;
  uint8_t unused_63 = 0;
  int16_t weight = 0;
  // Shown on the sheet in the order of bytes 66, 69, 71, 67, 70, 72, 68.
  uint8_t attributes[7] = {};
  uint8_t unused_73[15] = {};
  int16_t item_ids[kCharacterItemSlots] = {};
  CItem* items[kCharacterItemSlots] = {};  // owned
  int16_t content_ids[kContentRows][8] = {};
  uint8_t unused_472[48] = {};
  float position[6] = {};  // x, y, z, heading, pitch, roll when saved
  uint8_t unused_544[50] = {};
  int16_t coins[4] = {};  // platinum, gold, silver, copper
  int16_t second_coins[4] = {};
  int16_t coins_on_cursor[4] = {};
  uint8_t unused_618[6] = {};
};

// List heads.
extern CPlayer* PlayerList;
extern CGroundItem* GroundItemList;
extern CGroundMoney* GroundMoneyList;

// Look-ups from the head; the first match or null.
CPlayer* FindPlayerByName(const char* name);
float* PlayerPositionByName(const char* name);  // &x of the named player
CPlayer* FindPlayerByActor(const void* actor);
CGroundItem* FindGroundItemById(int32_t id);
CGroundItem* FindGroundItemByActor(const void* actor);
CGroundMoney* FindGroundMoneyById(int32_t id);
CGroundMoney* FindGroundMoneyByActor(const void* actor);

}  // namespace client
