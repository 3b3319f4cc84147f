// Golden bodies are laid out here by hand, byte by byte at the documented
// offsets (floats as their IEEE bit patterns), so a mistake mirrored in the
// writer and the reader still shows.
#include "client/wire_bodies.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <initializer_list>
#include <string>

namespace client {
namespace {

template <size_t N>
void Put(std::array<uint8_t, N>& a, size_t at, std::initializer_list<uint8_t> bytes) {
  // gtest's ASSERT in a helper fails the test and returns from the helper only, so an out-of-range
  // write never touches the array.
  ASSERT_LE(at + bytes.size(), N);
  for (uint8_t b : bytes) a[at++] = b;
}

template <size_t N>
void PutText(std::array<uint8_t, N>& a, size_t at, const char* text) {
  ASSERT_LE(at + std::strlen(text), N);
  // No terminator is copied; the arrays start zeroed, so each text field is padded with zeros up
  // to its end.
  std::memcpy(a.data() + at, text, std::strlen(text));
}

// Bytes the client keeps but never reads: a recognisable run.
template <size_t N>
void Pattern(std::array<uint8_t, N>& a, size_t at, size_t count, uint8_t first) {
  ASSERT_LE(at + count, N);
  // The cast wraps past 255, so a run is first, first + 1, … modulo 256; for 0xF0 and 6 bytes that
  // is F0 to F5.
  for (size_t i = 0; i < count; ++i) a[at + i] = static_cast<uint8_t>(first + i);
}

// Sender pointer words: junk on receipt, zeros when the client sends.
template <size_t N>
std::array<uint8_t, N> WithJunk(std::array<uint8_t, N> a, std::initializer_list<size_t> at,
                                size_t count) {
  // The array is taken by value, so the golden copy stays clean; tests compare what is written
  // back against that copy, which shows the writer puts zeros where the junk was.
  for (size_t offset : at) std::memset(a.data() + offset, 0xEE, count);
  return a;
}

std::array<uint8_t, kPlayerBodySize> GoldenPlayer() {
  std::array<uint8_t, kPlayerBodySize> g{};
  // Multi-byte values throughout are little-endian, as the points field shows: bytes 2C 01 give
  // 300.
  Put(g, 8, {0x01, 0x0E});  // npc, class 14
  // The name field runs from 10 up to x at 268, 258 bytes.
  PutText(g, 10, "Aldric");
  Put(g, 268, {0x00, 0x00, 0xC0, 0x3F});                                      // x 1.5
  Put(g, 272, {0x00, 0x00, 0x00, 0xC0});                                      // y -2
  Put(g, 276, {0x00, 0x00, 0xA0, 0x40});                                      // z 5
  Put(g, 280, {0x00, 0x00, 0x00, 0x43});                                      // heading 128
  Put(g, 284, {0x00, 0x00, 0x80, 0x3E});                                      // pitch 0.25
  Put(g, 288, {0x00, 0x00, 0x00, 0xBF});                                      // roll -0.5
  Put(g, 292, {0x33, 0x33, 0xB3, 0x3E});                                      // speed 0.35
  // Three floats in 12 bytes; the middle component is zero.
  Put(g, 296, {0x00, 0x00, 0x80, 0x3F, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0xBF});  // velocity 1,0,-1
  Put(g, 308, {0x00, 0x00, 0x00, 0x40});                                      // turn_rate 2
  Put(g, 312, {0x00, 0x00, 0x00, 0x3F});                                      // pitch_rate 0.5
  // Bytes marked not used are kept through the read and must come back unchanged in the written
  // body.
  Put(g, 316, {0xAA, 0xBB, 0xCC, 0xDD});                                      // not used
  Put(g, 320, {0x00, 0x00, 0x20, 0x41});                                      // turn_target 10
  Put(g, 324, {0x00, 0x00, 0x40, 0x40});                                      // pitch_target 3
  Put(g, 328, {0x11, 0x22, 0x33, 0x44});                                      // not used
  Put(g, 332, {0x00, 0x00, 0x00, 0x3E});                                      // turn_step 0.125
  Put(g, 336, {0x00, 0x00, 0x80, 0x40});                                      // pitch_step 4
  Put(g, 340, {0x55, 0x66, 0x77, 0x88});                                      // not used
  Put(g, 344, {0x00, 0x00, 0x80, 0x3F});                                      // floor_height 1
  Put(g, 348, {0x99, 0xAA, 0xBB, 0xCC});                                      // not used
  // The actor tag field runs from 360 to view_height at 392, 32 bytes.
  PutText(g, 360, "WARRIOR_ACTORDEF");
  Put(g, 392, {0x00, 0x00, 0xA0, 0x40});  // view_height 5
  Put(g, 396, {0x33, 0x33, 0xB3, 0x3E});  // walk_speed 0.35
  Put(g, 400, {0x33, 0x33, 0x33, 0x3F});  // run_speed 0.7
  Put(g, 404, {0x00, 0x00, 0x00, 0x40});  // jump_strength 2
  Put(g, 408, {0x00, 0x00, 0x40, 0x40});  // 3
  return g;
}

TEST(PlayerBody, ReadKeepsLinksAndEngineHandlesAndWritesBackTheSameBytes) {
  const auto golden = GoldenPlayer();
  // The four words at 0, 4, 352 and 356 are junk on receipt; the read must keep the list links and
  // the actor and light handles that p already has.
  const auto received = WithJunk(golden, {0, 4, 352, 356}, 4);
  CPlayer older;
  CPlayer p;  // head of the list, `older` behind it
  int actor = 0, light = 0;
  p.actor = &actor;
  p.light = &light;
  ASSERT_TRUE(ReadPlayerBody(received.data(), received.size(), &p));

  EXPECT_EQ(PlayerList, &p);
  EXPECT_EQ(p.next, &older);
  EXPECT_EQ(p.prev, nullptr);
  EXPECT_EQ(p.actor, &actor);
  EXPECT_EQ(p.light, &light);
  EXPECT_EQ(p.npc, 1);
  EXPECT_EQ(p.char_class, kMerchantClass);
  EXPECT_STREQ(p.name, "Aldric");
  EXPECT_EQ(p.x, 1.5f);
  EXPECT_EQ(p.y, -2.0f);
  EXPECT_EQ(p.z, 5.0f);
  EXPECT_EQ(p.heading, 128.0f);
  EXPECT_EQ(p.pitch, 0.25f);
  EXPECT_EQ(p.roll, -0.5f);
  EXPECT_EQ(p.speed, 0.35f);
  EXPECT_EQ(p.velocity[0], 1.0f);
  EXPECT_EQ(p.velocity[2], -1.0f);
  EXPECT_EQ(p.turn_rate, 2.0f);
  EXPECT_EQ(p.pitch_rate, 0.5f);
  EXPECT_EQ(p.turn_target, 10.0f);
  EXPECT_EQ(p.pitch_target, 3.0f);
  EXPECT_EQ(p.turn_step, 0.125f);
  EXPECT_EQ(p.pitch_step, 4.0f);
  EXPECT_EQ(p.floor_height, 1.0f);
  EXPECT_STREQ(p.actor_tag, "WARRIOR_ACTORDEF");
  EXPECT_EQ(p.view_height, 5.0f);
  EXPECT_EQ(p.walk_speed, 0.35f);
  EXPECT_EQ(p.run_speed, 0.7f);
  EXPECT_EQ(p.jump_strength, 2.0f);

  EXPECT_EQ(WritePlayerBody(p), golden);
}

TEST(PlayerBody, ShortDataIsRefusedAndAnUnterminatedNameIsCutInsideItsField) {
  auto golden = GoldenPlayer();
  CPlayer p;
  // One byte short of kPlayerBodySize is refused, and the name shows nothing was copied in.
  EXPECT_FALSE(ReadPlayerBody(golden.data(), kPlayerBodySize - 1, &p));
  EXPECT_STREQ(p.name, "");
  EXPECT_EQ(p.z, 5.0f);

  // 258 'N's fill the name field with no terminator; the read keeps 257 of them and terminates
  // inside the field, leaving x at 268 untouched.
  std::memset(golden.data() + 10, 'N', 258);
  // 32 'T's fill the tag field; the read keeps 31.
  std::memset(golden.data() + 360, 'T', 32);
  ASSERT_TRUE(ReadPlayerBody(golden.data(), golden.size(), &p));
  EXPECT_EQ(std::strlen(p.name), 257u);
  EXPECT_EQ(std::strlen(p.actor_tag), 31u);
  EXPECT_EQ(p.x, 1.5f);  // the field after the name is intact
}

std::array<uint8_t, kCharacterBodySize> GoldenCharacter() {
  std::array<uint8_t, kCharacterBodySize> g{};
  PutText(g, 0, "Mira");
  PutText(g, 20, "Stonehand");
  Put(g, 50, {1, 3, 13, 7});           // gender, race, class, level
  Put(g, 54, {0x5A, 0x5B});            // not used
  Put(g, 56, {0x2C, 0x01});            // points 300
  Put(g, 58, {0x5C, 0x5D});            // not used
  Put(g, 60, {0x19, 0x00, 70, 0x5E});  // age 25, height 70, not used
  Put(g, 64, {0x96, 0x00});            // weight 150
  Put(g, 66, {10, 11, 12, 13, 14, 15, 16});
  Pattern(g, 73, 15, 0x60);
  // Forty two-byte item ids from 88 to 167, all −1 before two are set; 88 + 56 is index 28.
  for (size_t i = 0; i < 40; ++i) Put(g, 88 + 2 * i, {0xFF, 0xFF});   // item ids -1
  Put(g, 88, {0xF4, 0x01});                                           // item_ids[0] 500
  Put(g, 88 + 56, {0xB8, 0x0B});                                      // item_ids[28] 3000
  // Seventy-two two-byte content ids from 328 to 471, in rows of 8 (16 bytes each): 328 + 16 × 7 +
  // 2 is row 7, position 1.
  for (size_t i = 0; i < 72; ++i) Put(g, 328 + 2 * i, {0xFF, 0xFF});  // content ids -1
  Put(g, 328 + 16 * 7 + 2, {0x02, 0x01});                             // row 7, position 1: 0x0102
  Put(g, 328 + 16 * 8 + 14, {0xFE, 0xFF});                            // row 8, position 7: -2
  Pattern(g, 472, 48, 0x80);
  // Six floats from 520 to 543, read into position[0] to position[5].
  Put(g, 520, {0x00, 0x00, 0x20, 0x41, 0x00, 0x00, 0x60, 0xC0});  // x 10, y -3.5
  Put(g, 528, {0x00, 0x00, 0xA0, 0x40, 0x00, 0x00, 0x80, 0x43});  // z 5, heading 256
  Put(g, 536, {0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F});              // pitch 0, roll 1
  Pattern(g, 544, 50, 0xB0);
  // Four two-byte coin counts in each of three rows: coins, second coins and those on the cursor.
  Put(g, 594, {1, 0, 2, 0, 3, 0, 4, 0});              // coins
  Put(g, 602, {5, 0, 6, 0, 7, 0, 8, 0});              // second row
  Put(g, 610, {0x00, 0x01, 0, 0, 0, 0, 0xFF, 0xFF});  // on the cursor: 256, 0, 0, -1
  Pattern(g, 618, 6, 0xF0);
  return g;
}

TEST(CharacterBody, ReadReplacesEveryFieldLeavesNoItemPointersAndWritesBackTheSameBytes) {
  const auto golden = GoldenCharacter();
  // The 160 bytes from 168 to 327, between item ids and content ids, are junk on receipt.
  const auto received = WithJunk(golden, {168}, 160);
  CCharacterRecord c;
  CEquipment not_owned;
  // Each item pointer is aimed at a stack object first, so the test sees the read replace every
  // one with null.
  for (CItem*& item : c.items) item = &not_owned;
  ASSERT_TRUE(ReadCharacterBody(received.data(), received.size(), &c));
  for (CItem* item : c.items) EXPECT_EQ(item, nullptr);

  EXPECT_STREQ(c.first_name, "Mira");
  EXPECT_STREQ(c.last_name, "Stonehand");
  EXPECT_EQ(c.gender, 1);
  EXPECT_EQ(c.race, 3);
  EXPECT_EQ(c.char_class, 13);
  EXPECT_EQ(c.level, 7);
  EXPECT_EQ(c.points, 300);
  EXPECT_EQ(c.age, 25);
  EXPECT_EQ(c.height, 70);
  EXPECT_EQ(c.weight, 150);
  EXPECT_EQ(c.attributes[0], 10);
  EXPECT_EQ(c.attributes[6], 16);
  EXPECT_EQ(c.item_ids[0], 500);
  EXPECT_EQ(c.item_ids[1], -1);
  EXPECT_EQ(c.item_ids[28], 3000);
  EXPECT_EQ(c.content_ids[7][1], 0x0102);
  EXPECT_EQ(c.content_ids[8][7], -2);
  EXPECT_EQ(c.content_ids[0][0], -1);
  EXPECT_EQ(c.position[0], 10.0f);
  EXPECT_EQ(c.position[1], -3.5f);
  EXPECT_EQ(c.position[3], 256.0f);
  EXPECT_EQ(c.position[5], 1.0f);
  EXPECT_EQ(c.coins[3], 4);
  EXPECT_EQ(c.second_coins[0], 5);
  EXPECT_EQ(c.coins_on_cursor[0], 256);
  EXPECT_EQ(c.coins_on_cursor[3], -1);

  EXPECT_EQ(WriteCharacterBody(c), golden);
  EXPECT_FALSE(ReadCharacterBody(golden.data(), kCharacterBodySize - 1, &c));
}

// Bytes 0 to 111, shared by items and containers.
template <size_t N>
void PutItemPart(std::array<uint8_t, N>& g) {
  // The name field runs from 0 up to the kind byte at 42.
  PutText(g, 0, "Long Sword");
  Put(g, 42, {5, 0x77});     // kind, not used
  Put(g, 44, {0xFA, 0x00});  // price 250
  Pattern(g, 46, 30, 0x20);
  Put(g, 76, {31, 0x78});    // slot, not used
  Put(g, 78, {0x57, 0x04});  // id 1111
  PutText(g, 80, "SWORD_ACTORDEF");
  Put(g, 110, {0x21, 0x00});  // icon 33
}

void ExpectItemPart(const CItem& item) {
  EXPECT_STREQ(item.name, "Long Sword");
  EXPECT_EQ(item.kind, 5);
  EXPECT_EQ(item.price, 250);
  EXPECT_EQ(item.slot, 31);
  EXPECT_EQ(item.id, 1111);
  EXPECT_STREQ(item.actor_tag, "SWORD_ACTORDEF");
  EXPECT_EQ(item.icon, 33);
}

TEST(ItemBody, ReadAndWriteBack) {
  std::array<uint8_t, kItemBodySize> golden{};
  PutItemPart(golden);
  // Bytes 112 to 119 complete the item body and must survive the round trip.
  Pattern(golden, 112, 8, 0x40);
  CEquipment item;
  ASSERT_TRUE(ReadItemBody(golden.data(), golden.size(), &item));
  ExpectItemPart(item);
  EXPECT_EQ(item.GetType(), 2);
  EXPECT_EQ(WriteItemBody(item), golden);
  EXPECT_FALSE(ReadItemBody(golden.data(), kItemBodySize - 1, &item));
}

TEST(ContainerBody, ReadLeavesNoContentPointersAndWritesBackTheSameBytes) {
  std::array<uint8_t, kContainerBodySize> golden{};
  PutItemPart(golden);
  // Byte 144 is kept as it stands; byte 145 holds the status.
  Put(golden, 144, {0x90, kContainerLocked});
  Pattern(golden, 146, 6, 0xA0);
  // Bytes 112 to 143, the content pointer area, are junk on receipt; the read must leave every
  // content pointer null.
  const auto received = WithJunk(golden, {112}, 32);
  CContainer box;
  CEquipment not_owned;
  for (CItem*& item : box.contents) item = &not_owned;
  ASSERT_TRUE(ReadContainerBody(received.data(), received.size(), &box));
  for (CItem* item : box.contents) EXPECT_EQ(item, nullptr);
  ExpectItemPart(box);
  EXPECT_EQ(box.status, kContainerLocked);
  EXPECT_EQ(WriteContainerBody(box), golden);
  EXPECT_FALSE(ReadContainerBody(golden.data(), kContainerBodySize - 1, &box));
}

TEST(GroundItemBody, ReadClearsTheActorKeepsLinksAndWritesBackTheSameBytes) {
  std::array<uint8_t, kGroundItemBodySize> golden{};
  // A two-byte item id, then two unused bytes kept for the write.
  Put(golden, 8, {0x02, 0x01, 0xA1, 0xA2});   // item_id 0x0102, not used
  Put(golden, 12, {0x44, 0x33, 0x22, 0x11});  // id
  Pattern(golden, 16, 40, 0x30);
  Put(golden, 60, {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0xA0, 0x41});  // x 1, y 20
  Put(golden, 68, {0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x80, 0x42});  // z -2, heading 64
  Put(golden, 76, {0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0xBF});  // pitch 0.5, roll -1
  PutText(golden, 84, "CHEST_ACTORDEF");
  // Two-byte contents from 114: −1, 7, then zeros; 128 is 114 + 7 × 2, contents[7].
  Put(golden, 114, {0xFF, 0xFF, 0x07, 0x00});  // contents -1, 7, 0...
  Put(golden, 128, {0x09, 0x00, 0xB1, 0xB2});  // contents[7] 9, not used
  // Junk at 0, 4 and 56: the read keeps the list link to `behind` and sets the actor handle to
  // null.
  const auto received = WithJunk(golden, {0, 4, 56}, 4);

  CGroundItem behind;
  CGroundItem g;
  int actor = 0;
  g.actor = &actor;
  ASSERT_TRUE(ReadGroundItemBody(received.data(), received.size(), &g));
  EXPECT_EQ(g.next, &behind);
  EXPECT_EQ(g.actor, nullptr);
  EXPECT_EQ(g.item_id, 0x0102);
  EXPECT_EQ(g.id, 0x11223344);
  EXPECT_EQ(g.x, 1.0f);
  EXPECT_EQ(g.y, 20.0f);
  EXPECT_EQ(g.z, -2.0f);
  EXPECT_EQ(g.heading, 64.0f);
  EXPECT_EQ(g.pitch, 0.5f);
  EXPECT_EQ(g.roll, -1.0f);
  EXPECT_STREQ(g.actor_tag, "CHEST_ACTORDEF");
  EXPECT_EQ(g.contents[0], -1);
  EXPECT_EQ(g.contents[1], 7);
  EXPECT_EQ(g.contents[7], 9);
  EXPECT_EQ(WriteGroundItemBody(g), golden);
  EXPECT_FALSE(ReadGroundItemBody(golden.data(), kGroundItemBodySize - 1, &g));
}

TEST(GroundMoneyBody, ReadClearsTheActorKeepsLinksAndWritesBackTheSameBytes) {
  std::array<uint8_t, kGroundMoneyBodySize> golden{};
  // Four two-byte counts: 1, 0, 0 and 300.
  Put(golden, 8, {1, 0, 0, 0, 0, 0, 0x2C, 0x01});  // 1 platinum, 300 copper
  Put(golden, 16, {0xFB, 0xFF, 0xFF, 0xFF});       // id -5
  Pattern(golden, 20, 40, 0x50);
  Put(golden, 64, {0x00, 0x00, 0x40, 0x40, 0x00, 0x00, 0xA0, 0x41});  // x 3, y 20
  Put(golden, 72, {0x00, 0x00, 0x80, 0x40, 0, 0, 0, 0});              // z 4, heading 0
  Put(golden, 80, {0, 0, 0, 0, 0x00, 0x00, 0x00, 0x40});              // pitch 0, roll 2
  PutText(golden, 88, "COINS_ACTORDEF");
  Put(golden, 118, {0xC1, 0xC2});
  // Junk at 0, 4 and 60, handled as in the ground item body.
  const auto received = WithJunk(golden, {0, 4, 60}, 4);

  CGroundMoney behind;
  CGroundMoney m;
  int actor = 0;
  m.actor = &actor;
  ASSERT_TRUE(ReadGroundMoneyBody(received.data(), received.size(), &m));
  EXPECT_EQ(m.next, &behind);
  EXPECT_EQ(m.actor, nullptr);
  EXPECT_EQ(m.coins[0], 1);
  EXPECT_EQ(m.coins[3], 300);
  EXPECT_EQ(m.id, -5);
  EXPECT_EQ(m.x, 3.0f);
  EXPECT_EQ(m.z, 4.0f);
  EXPECT_EQ(m.roll, 2.0f);
  EXPECT_STREQ(m.actor_tag, "COINS_ACTORDEF");
  EXPECT_EQ(WriteGroundMoneyBody(m), golden);
  EXPECT_FALSE(ReadGroundMoneyBody(golden.data(), kGroundMoneyBodySize - 1, &m));
}

TEST(TellBody, NameAndTextInTheirFieldsCutToFit) {
  std::array<uint8_t, kTellBodySize> golden{};
  PutText(golden, 0, "Bob");
  // The name field is 24 bytes, with the text starting at 24.
  PutText(golden, 24, "hello there");
  EXPECT_EQ(WriteTellBody("Bob", "hello there"), golden);

  std::string long_name(30, 'n');
  std::string long_text(300, 't');
  // A 30-character name is cut to 23 and a 300-character text to 255, each leaving room for a
  // terminating zero in its field.
  auto cut = WriteTellBody(long_name.c_str(), long_text.c_str());
  std::array<uint8_t, kTellBodySize> expected{};
  std::memset(expected.data(), 'n', 23);
  std::memset(expected.data() + 24, 't', 255);
  EXPECT_EQ(cut, expected);
}

TEST(MerchantSlotBody, Layout) {
  std::array<uint8_t, kMerchantSlotBodySize> golden{};
  PutText(golden, 0, "Trader Jo");
  // The name field is 20 bytes; byte 20 carries the second argument, byte 21 is zero, and bytes 22
  // to 23 carry the third argument, −1 as FF FF.
  Put(golden, 20, {23, 0, 0xFF, 0xFF});
  EXPECT_EQ(WriteMerchantSlotBody("Trader Jo", 23, -1), golden);

  std::array<uint8_t, kMerchantSlotBodySize> cut{};
  std::memset(cut.data(), 'm', 19);
  Put(cut, 20, {4, 0, 0x39, 0x30});  // id 12345
  // A 25-character name is cut to 19 so its field keeps a terminating zero.
  EXPECT_EQ(WriteMerchantSlotBody(std::string(25, 'm').c_str(), 4, 12345), cut);
}

}  // namespace
}  // namespace client
