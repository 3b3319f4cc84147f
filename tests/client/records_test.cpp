/*
 * Checks the client's record lists and item classes by their behaviour alone. Players, ground
 * items and ground money each join a doubly linked list at its head when built and leave it when
 * destroyed, and the finders walk that list from the head, so the newest match wins. The item
 * tests cover type codes and names, the container's status changes, and that deleting a character
 * record destroys its containers with everything inside them, nested bags included. The
 * character-sheet tests check the gender, race and class tables, and show that a value past a
 * table answers the text given last.
 */
#include "client/records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/wire_bytes.h"

namespace client {
namespace {

// The three record lists behave alike; each is checked through the same test.
template <typename T>
struct ListOf;
// Each specialisation hands the typed test a reference to one list's global head, so a single test
// body serves all three record types.
template <>
struct ListOf<CPlayer> {
  static CPlayer*& Head() { return PlayerList; }
};
template <>
struct ListOf<CGroundItem> {
  static CGroundItem*& Head() { return GroundItemList; }
};
template <>
struct ListOf<CGroundMoney> {
  static CGroundMoney*& Head() { return GroundMoneyList; }
};

template <typename T>
std::vector<T*> Walk() {
  std::vector<T*> out;
  T* prev = nullptr;
  // Each record's back link must equal the record visited just before it; the cap of 16 ends the
  // walk on a cycle, so a broken link fails the test instead of hanging it.
  for (T* r = ListOf<T>::Head(); r != nullptr && out.size() < 16; r = r->next) {
    EXPECT_EQ(r->prev, prev) << "back link of record " << out.size();
    out.push_back(r);
    prev = r;
  }
  return out;
}

template <typename T>
class RecordList : public ::testing::Test {};
using RecordTypes = ::testing::Types<CPlayer, CGroundItem, CGroundMoney>;
TYPED_TEST_SUITE(RecordList, RecordTypes);

TYPED_TEST(RecordList, NewRecordsComeFirstAndDestructorsUnlinkFromAnyPlace) {
  using T = TypeParam;
  // The list must start empty, or a record left by an earlier test of the same type would upset
  // the expected orders.
  ASSERT_EQ(ListOf<T>::Head(), nullptr);
  T* a = new T;
  T* b = new T;
  T* c = new T;
  // Every new record is put at the head, so records built as a, b, c are walked as c, b, a.
  EXPECT_EQ(Walk<T>(), (std::vector<T*>{c, b, a}));
  delete b;  // middle
  EXPECT_EQ(Walk<T>(), (std::vector<T*>{c, a}));
  delete c;  // head
  EXPECT_EQ(Walk<T>(), (std::vector<T*>{a}));
  // d joins ahead of a, so deleting a removes the tail and leaves d as the only record.
  T* d = new T;
  delete a;  // last
  EXPECT_EQ(Walk<T>(), (std::vector<T*>{d}));
  delete d;  // only
  EXPECT_EQ(ListOf<T>::Head(), nullptr);
}

TEST(Records, ConstructorDefaults) {
  CPlayer p;
  EXPECT_EQ(p.x, 0.0f);
  EXPECT_EQ(p.y, 0.0f);
  EXPECT_EQ(p.z, 5.0f);
  EXPECT_EQ(p.heading, 128.0f);
  EXPECT_EQ(p.view_height, 5.0f);
  EXPECT_EQ(p.walk_speed, 0.35f);
  EXPECT_EQ(p.run_speed, 0.7f);
  EXPECT_EQ(p.jump_strength, 2.0f);
  EXPECT_EQ(p.further, 3.0f);
  EXPECT_STREQ(p.actor_tag, "WARRIOR_ACTORDEF");
  EXPECT_EQ(p.actor, nullptr);
  EXPECT_EQ(p.light, nullptr);

  CGroundItem g;
  CGroundMoney m;
  EXPECT_EQ(g.y, 20.0f);
  EXPECT_EQ(m.y, 20.0f);
  EXPECT_EQ(g.x + g.z + g.heading + g.pitch + g.roll, 0.0f);
  EXPECT_STREQ(g.actor_tag, "SWORD_ACTORDEF");
  EXPECT_STREQ(m.actor_tag, "SWORD_ACTORDEF");
  EXPECT_EQ(m.coins[0] | m.coins[1] | m.coins[2] | m.coins[3], 0);
}

TEST(Records, LookUpsAnswerTheFirstMatchFromTheHead) {
  int actor_a = 0, actor_b = 0;
  // newer is built second and so sits at the head; with both named alike, the name search, which
  // stops at its first match, answers newer.
  CPlayer older, newer;
  CopyTextField(older.name, sizeof older.name, "Aldric");
  CopyTextField(newer.name, sizeof newer.name, "Aldric");
  older.actor = &actor_a;
  newer.actor = &actor_b;
  EXPECT_EQ(FindPlayerByName("Aldric"), &newer);
  // Only an exact, case-sensitive match counts; a shorter or a longer name finds nothing.
  EXPECT_EQ(FindPlayerByName("aldric"), nullptr);  // case matters
  EXPECT_EQ(FindPlayerByName("Aldri"), nullptr);
  EXPECT_EQ(FindPlayerByName("Aldric2"), nullptr);
  EXPECT_EQ(PlayerPositionByName("Aldric"), &newer.x);
  EXPECT_EQ(PlayerPositionByName("nobody"), nullptr);
  EXPECT_EQ(FindPlayerByActor(&actor_a), &older);
  EXPECT_EQ(FindPlayerByActor(&actor_b), &newer);

  CGroundItem g1, g2;
  g1.id = 7;
  g2.id = 8;
  g1.actor = &actor_a;
  EXPECT_EQ(FindGroundItemById(7), &g1);
  EXPECT_EQ(FindGroundItemById(9), nullptr);
  EXPECT_EQ(FindGroundItemByActor(&actor_a), &g1);
  EXPECT_EQ(FindGroundItemByActor(&actor_b), nullptr);

  CGroundMoney m1, m2;
  // A negative id is matched as stored, like any other.
  m1.id = -3;
  m2.actor = &actor_b;
  EXPECT_EQ(FindGroundMoneyById(-3), &m1);
  EXPECT_EQ(FindGroundMoneyById(3), nullptr);
  EXPECT_EQ(FindGroundMoneyByActor(&actor_b), &m2);
}

TEST(Records, NameLookUpStaysInsideAnUnterminatedField) {
  CPlayer p;
  // The name field is filled with 'A' and has no terminator; the search compares only inside the
  // field, so a query of the field's full length matches and a one-letter query does not.
  std::memset(p.name, 'A', sizeof p.name);
  EXPECT_EQ(FindPlayerByName(std::string(sizeof p.name, 'A').c_str()), &p);
  EXPECT_EQ(FindPlayerByName("A"), nullptr);
}

TEST(Items, TypesAndTypeNames) {
  CItem base;
  CEquipment equipment;
  CContainer container;
  const CItem* items[] = {&base, &equipment, &container};
  const int16_t types[] = {-1, 2, 3};
  const char* names[] = {"Item Base", "Equipment", "Container"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(items[i]->GetType(), types[i]);
    EXPECT_STREQ(items[i]->GetTypeName(), names[i]);
  }
}

TEST(Items, ContainerStatusChanges) {
  struct Case {
    uint8_t status;
    int32_t open_answer;
    uint8_t after_open;
    int32_t close_answer;
    uint8_t after_close;
    const char* name;
  };
  // Only closed to open and open to closed change the status and answer 1; locked, broken and the
  // unknown value 7 stay as they are and answer 0 to both calls.
  const Case cases[] = {
      {kContainerClosed, 1, kContainerOpen, 0, kContainerClosed, "Closed"},
      {kContainerOpen, 0, kContainerOpen, 1, kContainerClosed, "Open"},
      {kContainerLocked, 0, kContainerLocked, 0, kContainerLocked, "Locked"},
      {kContainerBroken, 0, kContainerBroken, 0, kContainerBroken, "Broken"},
      {7, 0, 7, 0, 7, "Bad Status"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CContainer box;
    box.status = c.status;
    EXPECT_STREQ(box.StatusName(), c.name);
    EXPECT_EQ(box.IsOpen(), c.status == kContainerOpen);
    EXPECT_EQ(box.Open(), c.open_answer);
    EXPECT_EQ(box.status, c.after_open);
    // The status is reset so Close starts from the case's status, not from whatever Open left.
    box.status = c.status;
    EXPECT_EQ(box.Close(), c.close_answer);
    EXPECT_EQ(box.status, c.after_close);
  }
}

// Counts its own destruction.
struct CountedItem : CEquipment {
  // Each destructor bumps a shared counter, so the test can count how many objects were destroyed.
  explicit CountedItem(int* deaths) : deaths_(deaths) {}
  ~CountedItem() override { ++*deaths_; }
  int* deaths_;
};
struct CountedContainer : CContainer {
  explicit CountedContainer(int* deaths) : deaths_(deaths) {}
  ~CountedContainer() override { ++*deaths_; }
  int* deaths_;
};

TEST(Items, DeletingTheCharacterFreesContainersWithTheirContents) {
  int deaths = 0;
  auto* record = new CCharacterRecord;
  auto* bag = new CountedContainer(&deaths);
  auto* inner_bag = new CountedContainer(&deaths);
  bag->contents[0] = new CountedItem(&deaths);
  bag->contents[5] = new CountedItem(&deaths);
  bag->contents[7] = inner_bag;
  inner_bag->contents[2] = new CountedItem(&deaths);
  record->items[28] = bag;
  record->items[0] = new CountedItem(&deaths);
  // Six objects hang off the record: the bag and inner bag, three items inside them and the item
  // in slot 0, so a count of 6 shows that nothing is leaked and nothing is destroyed twice.
  delete record;
  EXPECT_EQ(deaths, 6);
}

TEST(CharacterSheet, Texts) {
  CCharacterRecord c;
  // Gender 2, race 3 and class 3 index straight into the tables checked below.
  c.gender = 2;
  c.race = 3;
  c.char_class = 3;
  EXPECT_STREQ(c.GenderName(), "Neuter");
  EXPECT_STREQ(c.RaceName(), "Woodland Elf");
  EXPECT_STREQ(c.ClassName(), "Shadow Knight");
  EXPECT_STREQ(c.StatusText(), "Wasted!");
  EXPECT_STREQ(c.AlignmentText(), "Evil dood");

  const char* races[] = {"Human",    "Barbarian", "High Man", "Woodland Elf",
                         "High Elf", "Dark Elf",  "Half-Elf", "Dwarf",
                         "Troll",    "Ogre",      "Halfling", "Gnome"};
  for (uint8_t r = 0; r < 12; ++r) {
    c.race = r;
    EXPECT_STREQ(c.RaceName(), races[r]);
  }
  const char* classes[] = {"Warrior",     "Cleric", "Paladin",  "Shadow Knight", "Ranger",
                           "Druid",       "Monk",   "Bard",     "Rogue",         "Shaman",
                           "Necromancer", "Wizard", "Magician", "Enchanter"};
  for (uint8_t k = 0; k < 14; ++k) {
    c.char_class = k;
    EXPECT_STREQ(c.ClassName(), classes[k]);
  }
  EXPECT_EQ(c.SheetValue1() + c.SheetValue2() + c.SheetValue9() + c.SheetValue11(), 0);
}

// The first three calls set the texts; the values that follow are each just past their table
// (gender 3, race 12, class 14) and answer those same texts again.
TEST(CharacterSheet, ValuesOutsideTheTablesAnswerThePreviousText) {
  CCharacterRecord c;
  c.gender = 1;
  c.race = 7;
  c.char_class = 12;
  EXPECT_STREQ(c.GenderName(), "Female");
  EXPECT_STREQ(c.RaceName(), "Dwarf");
  EXPECT_STREQ(c.ClassName(), "Magician");
  c.gender = 3;
  c.race = 12;
  c.char_class = 14;
  EXPECT_STREQ(c.GenderName(), "Female");
  EXPECT_STREQ(c.RaceName(), "Dwarf");
  EXPECT_STREQ(c.ClassName(), "Magician");
}

}  // namespace
}  // namespace client
