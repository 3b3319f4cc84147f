/*
 * Keeps the three global record lists, answers look-ups on them, and gives item and character
 * records their type answers and sheet texts. Each record links itself at the head when it is
 * built and unlinks when it is destroyed, so the newest record is found first when two match. Each
 * text answer goes through a static buffer of its own method. That buffer is shared by every
 * record and stays valid only until the next call of the same method.
 */
#include "client/records.h"

#include <cstring>

#include "client/wire_bytes.h"

namespace client {

CPlayer* PlayerList = nullptr;
CGroundItem* GroundItemList = nullptr;
CGroundMoney* GroundMoneyList = nullptr;

namespace {

template <typename T>
void LinkAtHead(T* record, T*& head) {
  // The new record has no predecessor, and the old head, if any, now points back to it.
  record->prev = nullptr;
  record->next = head;
  if (head != nullptr) head->prev = record;
  head = record;
}

template <typename T>
void Unlink(T* record, T*& head) {
  // A middle record is bridged over. The head of the list always has a null prev, so the next
  // branch handles it.
  if (record->prev != nullptr && record->next != nullptr) {
    record->prev->next = record->next;
    record->next->prev = record->prev;
  } else if (record->next != nullptr) {
    record->next->prev = nullptr;
    head = record->next;
  } else if (record->prev != nullptr) {
    // A tail record leaves the head untouched.
    record->prev->next = nullptr;
  } else if (head == record) {
    head = nullptr;
  }
  // A record keeps its links otherwise; clearing them is harmless and stops
  // a stale record from reaching into the list.
  record->prev = record->next = nullptr;
}

bool NameEquals(const char* field, size_t field_size, const char* text) {
  if (text == nullptr) return false;
  // The field need not end in a terminator. strnlen stops at field_size, and the length check
  // makes "Al" fail against "Alan".
  size_t n = strnlen(field, field_size);
  return std::strlen(text) == n && std::memcmp(field, text, n) == 0;
}

// Answers `text` through a static buffer of the caller's own, as the
// character sheet expects; a null text leaves the buffer as it was.
const char* Answer(char* buffer, size_t size, const char* text) {
  if (text != nullptr) CopyTextField(buffer, size, text);
  return buffer;
}

}  // namespace

CPlayer::CPlayer() {
  CopyTextField(actor_tag, sizeof actor_tag, "WARRIOR_ACTORDEF");
  // Set in the body after the member defaults, so it always doubles the current walk speed: 0.35
  // gives 0.7.
  run_speed = 2 * walk_speed;
  // Every player record joins PlayerList on construction. A duplicate name shadows the older
  // record in FindPlayerByName.
  LinkAtHead(this, PlayerList);
}

CPlayer::~CPlayer() { Unlink(this, PlayerList); }

CGroundItem::CGroundItem() {
  CopyTextField(actor_tag, sizeof actor_tag, "SWORD_ACTORDEF");
  LinkAtHead(this, GroundItemList);
}

CGroundItem::~CGroundItem() { Unlink(this, GroundItemList); }

CGroundMoney::CGroundMoney() {
  CopyTextField(actor_tag, sizeof actor_tag, "SWORD_ACTORDEF");
  LinkAtHead(this, GroundMoneyList);
}

CGroundMoney::~CGroundMoney() { Unlink(this, GroundMoneyList); }

CPlayer* FindPlayerByName(const char* name) {
  for (CPlayer* p = PlayerList; p != nullptr; p = p->next) {
    if (NameEquals(p->name, sizeof p->name, name)) return p;
  }
  return nullptr;
}

float* PlayerPositionByName(const char* name) {
  CPlayer* p = FindPlayerByName(name);
  // Points into the record, so it is valid only while that player record lives.
  return p != nullptr ? &p->x : nullptr;
}

CPlayer* FindPlayerByActor(const void* actor) {
  for (CPlayer* p = PlayerList; p != nullptr; p = p->next) {
    if (p->actor == actor) return p;
  }
  return nullptr;
}

CGroundItem* FindGroundItemById(int32_t id) {
  for (CGroundItem* g = GroundItemList; g != nullptr; g = g->next) {
    if (g->id == id) return g;
  }
  return nullptr;
}

CGroundItem* FindGroundItemByActor(const void* actor) {
  for (CGroundItem* g = GroundItemList; g != nullptr; g = g->next) {
    if (g->actor == actor) return g;
  }
  return nullptr;
}

CGroundMoney* FindGroundMoneyById(int32_t id) {
  for (CGroundMoney* m = GroundMoneyList; m != nullptr; m = m->next) {
    if (m->id == id) return m;
  }
  return nullptr;
}

CGroundMoney* FindGroundMoneyByActor(const void* actor) {
  for (CGroundMoney* m = GroundMoneyList; m != nullptr; m = m->next) {
    if (m->actor == actor) return m;
  }
  return nullptr;
}

int16_t CItem::GetType() const { return -1; }

const char* CItem::GetTypeName() const {
  static char buffer[16];
  return Answer(buffer, sizeof buffer, "Item Base");
}

int16_t CEquipment::GetType() const { return 2; }

const char* CEquipment::GetTypeName() const {
  static char buffer[16];
  return Answer(buffer, sizeof buffer, "Equipment");
}

CContainer::~CContainer() {
  // Slots are cleared after deletion. An item must be held in only one place, because the
  // character's items and a container's contents are deleted separately.
  for (CItem*& item : contents) {
    delete item;
    item = nullptr;
  }
}

int16_t CContainer::GetType() const { return kContainerType; }

const char* CContainer::GetTypeName() const {
  static char buffer[16];
  return Answer(buffer, sizeof buffer, "Container");
}

const char* CContainer::StatusName() const {
  static char buffer[16];
  static const char* const kNames[] = {"Closed", "Open", "Locked", "Broken"};
  // Status 7, for example, fails the bound and answers "Bad Status".
  return Answer(buffer, sizeof buffer, status < 4 ? kNames[status] : "Bad Status");
}

int32_t CContainer::Open() {
  // A locked or broken container stays as it is and answers 0.
  if (status != kContainerClosed) return 0;
  status = kContainerOpen;
  return 1;
}

int32_t CContainer::Close() {
  if (status != kContainerOpen) return 0;
  status = kContainerClosed;
  return 1;
}

CCharacterRecord::~CCharacterRecord() {
  for (CItem*& item : items) {
    // Deleting through CItem runs CContainer's destructor for containers, which deletes their
    // contents first.
    delete item;  // a container takes its contents with it
    item = nullptr;
  }
}

const char* CCharacterRecord::GenderName() const {
  static char buffer[16];
  static const char* const kNames[] = {"Male", "Female", "Neuter"};
  // An out-of-range gender passes null, so Answer leaves the buffer untouched.
  return Answer(buffer, sizeof buffer, gender < 3 ? kNames[gender] : nullptr);
}

const char* CCharacterRecord::RaceName() const {
  static char buffer[16];
  static const char* const kNames[] = {"Human",    "Barbarian", "High Man", "Woodland Elf",
                                       "High Elf", "Dark Elf",  "Half-Elf", "Dwarf",
                                       "Troll",    "Ogre",      "Halfling", "Gnome"};
  return Answer(buffer, sizeof buffer, race < 12 ? kNames[race] : nullptr);
}

const char* CCharacterRecord::ClassName() const {
  static char buffer[16];
  static const char* const kNames[] = {
      "Warrior", "Cleric", "Paladin", "Shadow Knight", "Ranger", "Druid",    "Monk",
      "Bard",    "Rogue",  "Shaman",  "Necromancer",   "Wizard", "Magician", "Enchanter"};
  return Answer(buffer, sizeof buffer, char_class < 14 ? kNames[char_class] : nullptr);
}

const char* CCharacterRecord::StatusText() const {
  static char buffer[16];
  return Answer(buffer, sizeof buffer, "Wasted!");
}

const char* CCharacterRecord::AlignmentText() const {
  static char buffer[16];
  return Answer(buffer, sizeof buffer, "Evil dood");
}

}  // namespace client
