/*
 * Turns client records into fixed-size byte arrays and back, putting each field at a fixed byte
 * offset through WireWriter and WireReader. Each writer starts from a zero-filled std::array, so
 * any byte it does not write stays zero. Each reader checks the length before touching the record,
 * then reads through a WireReader bounded at the body size, so any bytes past the body are
 * ignored. Items and containers share their first 112 bytes through WriteItemPart and
 * ReadItemPart. Ground items and ground money share the six-float placement helpers. Pointer
 * fields go out as zeros and are never read back.
 */
#include "client/wire_bodies.h"

#include "client/wire_bytes.h"

namespace client {
namespace {

// Pointer fields are 4 bytes on the wire, whatever the host's pointer size.
constexpr size_t kWirePointer = 4;

// Writes bytes 0 up to 112, ending with the 2-byte icon at 110. A container is passed here as its
// item part and continues at 112.
void WriteItemPart(WireWriter& w, const CItem& item) {
  w.Text(0, item.name, sizeof item.name);
  w.U8(42, item.kind);
  w.U8(43, item.unused_43);
  w.I16(44, item.price);
  w.Bytes(46, item.unused_46, sizeof item.unused_46);
  w.U8(76, item.slot);
  w.U8(77, item.unused_77);
  w.I16(78, item.id);
  w.Text(80, item.actor_tag, sizeof item.actor_tag);
  w.I16(110, item.icon);
}

// The exact mirror of WriteItemPart, with the same offsets and widths.
void ReadItemPart(WireReader& r, CItem* item) {
  r.Text(0, item->name, sizeof item->name);
  item->kind = r.U8(42);
  item->unused_43 = r.U8(43);
  item->price = r.I16(44);
  r.Bytes(46, item->unused_46, sizeof item->unused_46);
  item->slot = r.U8(76);
  item->unused_77 = r.U8(77);
  item->id = r.I16(78);
  r.Text(80, item->actor_tag, sizeof item->actor_tag);
  item->icon = r.I16(110);
}

// Writes 24 bytes of six floats from `at`. A ground item's placement runs from 60 to 83, just
// before its tag at 84.
void WritePlacement(WireWriter& w, size_t at, float x, float y, float z, float heading, float pitch,
                    float roll) {
  w.F32(at, x);
  w.F32(at + 4, y);
  w.F32(at + 8, z);
  w.F32(at + 12, heading);
  w.F32(at + 16, pitch);
  w.F32(at + 20, roll);
}

// A template so that both CGroundItem and CGroundMoney, which have the same six fields, can share
// it.
template <typename T>
void ReadPlacement(WireReader& r, size_t at, T* rec) {
  rec->x = r.F32(at);
  rec->y = r.F32(at + 4);
  rec->z = r.F32(at + 8);
  rec->heading = r.F32(at + 12);
  rec->pitch = r.F32(at + 16);
  rec->roll = r.F32(at + 20);
}

}  // namespace

std::array<uint8_t, kPlayerBodySize> WritePlayerBody(const CPlayer& p) {
  std::array<uint8_t, kPlayerBodySize> out{};
  WireWriter w(out.data(), out.size());
  // Bytes 0 to 7 hold the two 4-byte list links and are always written as zero.
  w.Zeros(0, 2 * kWirePointer);  // list links
  w.U8(8, p.npc);
  w.U8(9, p.char_class);
  w.Text(10, p.name, sizeof p.name);
  w.F32(268, p.x);
  w.F32(272, p.y);
  w.F32(276, p.z);
  w.F32(280, p.heading);
  w.F32(284, p.pitch);
  w.F32(288, p.roll);
  w.F32(292, p.speed);
  // The three velocity floats go to 296, 300 and 304.
  for (int i = 0; i < 3; ++i) w.F32(296 + 4 * i, p.velocity[i]);
  w.F32(308, p.turn_rate);
  w.F32(312, p.pitch_rate);
  // third_rate is copied as 4 raw bytes rather than converted as a float.
  w.Bytes(316, p.third_rate, 4);
  w.F32(320, p.turn_target);
  w.F32(324, p.pitch_target);
  w.Bytes(328, p.third_target, 4);
  w.F32(332, p.turn_step);
  w.F32(336, p.pitch_step);
  w.Bytes(340, p.third_step, 4);
  w.F32(344, p.floor_height);
  w.Bytes(348, p.unused_348, 4);
  // The actor and light pointers take bytes 352 to 359.
  w.Zeros(352, 2 * kWirePointer);  // actor, light
  w.Text(360, p.actor_tag, sizeof p.actor_tag);
  w.F32(392, p.view_height);
  w.F32(396, p.walk_speed);
  w.F32(400, p.run_speed);
  w.F32(404, p.jump_strength);
  // further fills 408 to 411, ending exactly at kPlayerBodySize, 412.
  w.F32(408, p.further);
  return out;
}

bool ReadPlayerBody(const uint8_t* data, size_t length, CPlayer* p) {
  // A null pointer or short data is refused before any field of the record is changed.
  if (data == nullptr || length < kPlayerBodySize) return false;
  WireReader r(data, kPlayerBodySize);
  // Bytes 0 to 7 and 352 to 359 are skipped, so the record keeps its list links and pointers.
  p->npc = r.U8(8);
  p->char_class = r.U8(9);
  r.Text(10, p->name, sizeof p->name);
  p->x = r.F32(268);
  p->y = r.F32(272);
  p->z = r.F32(276);
  p->heading = r.F32(280);
  p->pitch = r.F32(284);
  p->roll = r.F32(288);
  p->speed = r.F32(292);
  for (int i = 0; i < 3; ++i) p->velocity[i] = r.F32(296 + 4 * i);
  p->turn_rate = r.F32(308);
  p->pitch_rate = r.F32(312);
  r.Bytes(316, p->third_rate, 4);
  p->turn_target = r.F32(320);
  p->pitch_target = r.F32(324);
  r.Bytes(328, p->third_target, 4);
  p->turn_step = r.F32(332);
  p->pitch_step = r.F32(336);
  r.Bytes(340, p->third_step, 4);
  p->floor_height = r.F32(344);
  r.Bytes(348, p->unused_348, 4);
  r.Text(360, p->actor_tag, sizeof p->actor_tag);
  p->view_height = r.F32(392);
  p->walk_speed = r.F32(396);
  p->run_speed = r.F32(400);
  p->jump_strength = r.F32(404);
  p->further = r.F32(408);
  return true;
}

std::array<uint8_t, kCharacterBodySize> WriteCharacterBody(const CCharacterRecord& c) {
  std::array<uint8_t, kCharacterBodySize> out{};
  WireWriter w(out.data(), out.size());
  w.Text(0, c.first_name, sizeof c.first_name);
  w.Text(20, c.last_name, sizeof c.last_name);
  w.U8(50, c.gender);
  w.U8(51, c.race);
  w.U8(52, c.char_class);
  w.U8(53, c.level);
  w.Bytes(54, c.unused_54, 2);
  w.I16(56, c.points);
  w.Bytes(58, c.unused_58, 2);
  w.I16(60, c.age);
  w.U8(62, c.height);
  w.U8(63, c.unused_63);
  w.I16(64, c.weight);
  w.Bytes(66, c.attributes, 7);
  w.Bytes(73, c.unused_73, 15);
  // The ids fill 88 up to 168 at 2 bytes each, an offset range that fits 40 slots.
  for (int i = 0; i < kCharacterItemSlots; ++i) w.I16(88 + 2 * i, c.item_ids[i]);
  // The pointer block takes 4 bytes per slot and ends at 328, where the content rows begin.
  w.Zeros(168, kCharacterItemSlots * kWirePointer);  // item pointers
  for (int row = 0; row < kContentRows; ++row) {
    // Each row is 16 bytes holding 8 ids. Rows start at 328 and run up to 472, which fits 9 rows.
    for (int i = 0; i < 8; ++i) w.I16(328 + 16 * row + 2 * i, c.content_ids[row][i]);
  }
  w.Bytes(472, c.unused_472, 48);
  for (int i = 0; i < 6; ++i) w.F32(520 + 4 * i, c.position[i]);
  w.Bytes(544, c.unused_544, 50);
  for (int i = 0; i < 4; ++i) {
    // The three coin groups are interleaved by the loop but sit at the fixed blocks 594, 602 and
    // 610.
    w.I16(594 + 2 * i, c.coins[i]);
    w.I16(602 + 2 * i, c.second_coins[i]);
    w.I16(610 + 2 * i, c.coins_on_cursor[i]);
  }
  // The last 6 bytes, 618 to 623, bring the body to 624.
  w.Bytes(618, c.unused_618, 6);
  return out;
}

bool ReadCharacterBody(const uint8_t* data, size_t length, CCharacterRecord* c) {
  if (data == nullptr || length < kCharacterBodySize) return false;
  WireReader r(data, kCharacterBodySize);
  r.Text(0, c->first_name, sizeof c->first_name);
  r.Text(20, c->last_name, sizeof c->last_name);
  c->gender = r.U8(50);
  c->race = r.U8(51);
  c->char_class = r.U8(52);
  c->level = r.U8(53);
  r.Bytes(54, c->unused_54, 2);
  c->points = r.I16(56);
  r.Bytes(58, c->unused_58, 2);
  c->age = r.I16(60);
  c->height = r.U8(62);
  c->unused_63 = r.U8(63);
  c->weight = r.I16(64);
  r.Bytes(66, c->attributes, 7);
  r.Bytes(73, c->unused_73, 15);
  for (int i = 0; i < kCharacterItemSlots; ++i) {
    c->item_ids[i] = r.I16(88 + 2 * i);
    // The item pointers are set to null because they are never carried on the wire.
    c->items[i] = nullptr;
  }
  for (int row = 0; row < kContentRows; ++row) {
    for (int i = 0; i < 8; ++i) c->content_ids[row][i] = r.I16(328 + 16 * row + 2 * i);
  }
  r.Bytes(472, c->unused_472, 48);
  for (int i = 0; i < 6; ++i) c->position[i] = r.F32(520 + 4 * i);
  r.Bytes(544, c->unused_544, 50);
  for (int i = 0; i < 4; ++i) {
    c->coins[i] = r.I16(594 + 2 * i);
    c->second_coins[i] = r.I16(602 + 2 * i);
    c->coins_on_cursor[i] = r.I16(610 + 2 * i);
  }
  r.Bytes(618, c->unused_618, 6);
  return true;
}

std::array<uint8_t, kItemBodySize> WriteItemBody(const CItem& item) {
  std::array<uint8_t, kItemBodySize> out{};
  WireWriter w(out.data(), out.size());
  WriteItemPart(w, item);
  // The item body is the shared 112-byte part plus 8 more bytes, 112 to 119.
  w.Bytes(112, item.unused_112, sizeof item.unused_112);
  return out;
}

bool ReadItemBody(const uint8_t* data, size_t length, CItem* item) {
  if (data == nullptr || length < kItemBodySize) return false;
  WireReader r(data, kItemBodySize);
  ReadItemPart(r, item);
  r.Bytes(112, item->unused_112, sizeof item->unused_112);
  return true;
}

std::array<uint8_t, kContainerBodySize> WriteContainerBody(const CContainer& c) {
  std::array<uint8_t, kContainerBodySize> out{};
  WireWriter w(out.data(), out.size());
  WriteItemPart(w, c);
  // Bytes 112 to 143 hold eight zeroed content pointers. status at 145 is read back, and the
  // pointers are not.
  w.Zeros(112, 8 * kWirePointer);  // content pointers
  w.U8(144, c.unused_144);
  w.U8(145, c.status);
  w.Bytes(146, c.unused_146, sizeof c.unused_146);
  return out;
}

bool ReadContainerBody(const uint8_t* data, size_t length, CContainer* c) {
  if (data == nullptr || length < kContainerBodySize) return false;
  WireReader r(data, kContainerBodySize);
  ReadItemPart(r, c);
  // The contents are set to null, not read.
  for (CItem*& item : c->contents) item = nullptr;
  c->unused_144 = r.U8(144);
  c->status = r.U8(145);
  r.Bytes(146, c->unused_146, sizeof c->unused_146);
  return true;
}

std::array<uint8_t, kGroundItemBodySize> WriteGroundItemBody(const CGroundItem& g) {
  std::array<uint8_t, kGroundItemBodySize> out{};
  WireWriter w(out.data(), out.size());
  w.Zeros(0, 2 * kWirePointer);  // list links
  w.I16(8, g.item_id);
  w.Bytes(10, g.unused_10, 2);
  // The id sits at 12, the offset kGroundItemIdOffset names for removal letters.
  w.I32(12, g.id);
  w.Bytes(16, g.unused_16, 40);
  w.Zeros(56, kWirePointer);  // actor
  WritePlacement(w, 60, g.x, g.y, g.z, g.heading, g.pitch, g.roll);
  w.Text(84, g.actor_tag, sizeof g.actor_tag);
  // Eight 2-byte content ids run from 114 to 129.
  for (int i = 0; i < 8; ++i) w.I16(114 + 2 * i, g.contents[i]);
  w.Bytes(130, g.unused_130, 2);
  return out;
}

bool ReadGroundItemBody(const uint8_t* data, size_t length, CGroundItem* g) {
  if (data == nullptr || length < kGroundItemBodySize) return false;
  WireReader r(data, kGroundItemBodySize);
  g->item_id = r.I16(8);
  r.Bytes(10, g->unused_10, 2);
  g->id = r.I32(12);
  r.Bytes(16, g->unused_16, 40);
  // The actor pointer is cleared. The list links at 0 to 7 are never read, so the record keeps its
  // own.
  g->actor = nullptr;
  ReadPlacement(r, 60, g);
  r.Text(84, g->actor_tag, sizeof g->actor_tag);
  for (int i = 0; i < 8; ++i) g->contents[i] = r.I16(114 + 2 * i);
  r.Bytes(130, g->unused_130, 2);
  return true;
}

std::array<uint8_t, kGroundMoneyBodySize> WriteGroundMoneyBody(const CGroundMoney& m) {
  std::array<uint8_t, kGroundMoneyBodySize> out{};
  WireWriter w(out.data(), out.size());
  w.Zeros(0, 2 * kWirePointer);  // list links
  for (int i = 0; i < 4; ++i) w.I16(8 + 2 * i, m.coins[i]);
  // The id sits at 16, the offset kGroundMoneyIdOffset names.
  w.I32(16, m.id);
  w.Bytes(20, m.unused_20, 40);
  w.Zeros(60, kWirePointer);  // actor
  // The placement runs from 64 to 87, so the tag starts at 88.
  WritePlacement(w, 64, m.x, m.y, m.z, m.heading, m.pitch, m.roll);
  w.Text(88, m.actor_tag, sizeof m.actor_tag);
  w.Bytes(118, m.unused_118, 2);
  return out;
}

bool ReadGroundMoneyBody(const uint8_t* data, size_t length, CGroundMoney* m) {
  if (data == nullptr || length < kGroundMoneyBodySize) return false;
  WireReader r(data, kGroundMoneyBodySize);
  for (int i = 0; i < 4; ++i) m->coins[i] = r.I16(8 + 2 * i);
  m->id = r.I32(16);
  r.Bytes(20, m->unused_20, 40);
  // The actor is cleared and the list links are kept, as for ground items.
  m->actor = nullptr;
  ReadPlacement(r, 64, m);
  r.Text(88, m->actor_tag, sizeof m->actor_tag);
  r.Bytes(118, m->unused_118, 2);
  return true;
}

std::array<uint8_t, kTellBodySize> WriteTellBody(const char* name, const char* text) {
  std::array<uint8_t, kTellBodySize> out{};
  WireWriter w(out.data(), out.size());
  // The 24-byte name and 256-byte text fields sum to kTellBodySize, 280.
  w.Text(0, name, 24);
  w.Text(24, text, 256);
  return out;
}

std::array<uint8_t, kMerchantSlotBodySize> WriteMerchantSlotBody(const char* merchant_name,
                                                                 uint8_t slot, int16_t item_id) {
  std::array<uint8_t, kMerchantSlotBodySize> out{};
  WireWriter w(out.data(), out.size());
  w.Text(0, merchant_name, 20);
  w.U8(20, slot);
  // Byte 21 is always zero, and the 2-byte item id follows at 22 to end the 24-byte body.
  w.U8(21, 0);
  w.I16(22, item_id);
  return out;
}

}  // namespace client
