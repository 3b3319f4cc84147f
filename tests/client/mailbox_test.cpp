/*
 * Tests CMailBox, the in-process letter queue. Every box registers itself in the global
 * MailRegistry when built, newest at the head. Post finds the receiver among the registered boxes
 * by id and queues a copy of the data there. Take hands out the oldest letter body with its
 * length; LetterSender, LetterType and LetterData read that body, and FreeLetterBody releases it.
 * The cases cover order and copying, unknown, zero and repeated ids, the 200-letter limit,
 * PostMulti, refused lengths, unlinking on delete and the debug owner-thread check.
 */
#include "client/mailbox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/diagnostics.h"

namespace client {
namespace {

// Holds copies of a letter's fields so its body can be freed at once.
struct Taken {
  uint16_t sender;
  uint16_t type;
  std::string data;
};

// Takes letters until Take returns null, freeing each body once copied; the string is built from
// the reported length, so empty data gives "".
std::vector<Taken> TakeAll(CMailBox& box) {
  std::vector<Taken> out;
  int16_t length = -1;
  while (uint8_t* body = box.Take(&length)) {
    out.push_back({LetterSender(body), LetterType(body),
                   std::string(reinterpret_cast<const char*>(LetterData(body)), length)});
    FreeLetterBody(body);
  }
  return out;
}

int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  // The search restarts one past each match, so overlapping matches are counted too.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(MailBox, LettersComeOutInPostingOrderWithSenderTypeAndCopiedData) {
  CMailBox from, to;
  from.id = 0x200;
  to.id = 0x101;
  char data[] = "abc";
  from.Post(0x101, 1046, 0, nullptr);
  from.Post(0x101, 769, 3, data);
  data[0] = 'X';  // the box holds its own copy
  from.Post(0x101, 0x2FFF, 1, data);
  EXPECT_EQ(to.count, 3);

  auto letters = TakeAll(to);
  ASSERT_EQ(letters.size(), 3u);
  EXPECT_EQ(letters[0].sender, 0x200);
  EXPECT_EQ(letters[0].type, 1046);
  EXPECT_EQ(letters[0].data, "");
  EXPECT_EQ(letters[1].type, 769);
  EXPECT_EQ(letters[1].data, "abc");
  EXPECT_EQ(letters[2].type, 0x2FFF);
  EXPECT_EQ(letters[2].data, "X");
  // Taking every letter leaves the count at 0 and no first letter.
  EXPECT_EQ(to.count, 0);
  EXPECT_EQ(to.first, nullptr);
}

TEST(MailBox, ZeroLengthLetterReportsLengthZero) {
  CMailBox from, to;
  to.id = 7;
  // Zero length with null data is accepted, and Take reports length 0.
  from.Post(7, 42, 0, nullptr);
  int16_t length = -1;
  uint8_t* body = to.Take(&length);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(LetterType(body), 42);
  FreeLetterBody(body);
}

TEST(MailBox, PostToUnknownIdTracesAndChangesNoBox) {
  CMailBox from, other;
  from.id = 1;
  other.id = 2;
  platform::DiagnosticsCapture trace;
  from.Post(0x99, 7, 0, nullptr);
  // The trace gives both ids and the type in hex, and neither box gains a letter.
  EXPECT_EQ(trace.Text(), "Missed Mail box (Id:0x1->0x99 [0x7])\n");
  EXPECT_EQ(from.count, 0);
  EXPECT_EQ(other.count, 0);
}

TEST(MailBox, The201stPostEmptiesTheBoxFirst) {
  CMailBox from, to;
  to.id = 2;
  platform::DiagnosticsCapture trace;
  // Each post carries the loop counter. The trace shows one purge of the whole box and 200 letter
  // purges, so the box holds at most 200 and the 201st post empties it before queuing.
  for (int16_t i = 1; i <= 201; ++i) from.Post(2, 9, sizeof i, &i);
  EXPECT_EQ(CountOf(trace.Text(), "Purge letters (Id:2)\n"), 1);
  EXPECT_EQ(CountOf(trace.Text(), "Purge letter.\n"), 200);

  auto letters = TakeAll(to);
  ASSERT_EQ(letters.size(), 1u);
  int16_t value = 0;
  std::memcpy(&value, letters[0].data.data(), sizeof value);
  EXPECT_EQ(value, 201);
}

TEST(MailBox, BoxWithIdZeroHandsOutNothingUntilItHasAnId) {
  CMailBox from, to;            // both still id 0
  // Lookup starts at the registry head, so the box built last receives the letter even though both
  // ids are 0.
  from.Post(0, 5, 0, nullptr);  // reaches `to`, registered last
  EXPECT_EQ(to.count, 1);
  int16_t length = -1;
  // While the box's id is 0, Take returns null and leaves length untouched; once the id is 3 the
  // same letter comes out.
  EXPECT_EQ(to.Take(&length), nullptr);
  EXPECT_EQ(length, -1);
  to.id = 3;
  EXPECT_EQ(TakeAll(to).size(), 1u);
}

TEST(MailBox, SameIdTwiceOnlyTheLastRegisteredReceives) {
  CMailBox from, older, newer;
  older.id = newer.id = 4;
  from.Post(4, 1, 0, nullptr);
  EXPECT_EQ(older.count, 0);
  EXPECT_EQ(newer.count, 1);
}

// Unlike Post, PostMulti delivers to every box holding either id, including both boxes with id 10.
TEST(MailBox, PostMultiReachesEveryBoxWithEitherId) {
  CMailBox from, a, b, c, d;
  a.id = 10;
  b.id = 11;
  c.id = 10;
  d.id = 12;
  from.PostMulti(10, 11, 3, 2, "hi");
  EXPECT_EQ(a.count, 1);
  EXPECT_EQ(b.count, 1);
  EXPECT_EQ(c.count, 1);
  EXPECT_EQ(d.count, 0);
  EXPECT_EQ(TakeAll(b)[0].data, "hi");
}

TEST(MailBox, BadLengthIsRefused) {
  CMailBox from, to;
  to.id = 2;
  platform::DiagnosticsCapture trace;
  // A negative length, 0x8000, and a non-zero length with null data are each refused and traced.
  from.Post(2, 1, -1, "x");
  from.Post(2, 1, 0x8000, "x");
  from.Post(2, 1, 4, nullptr);
  EXPECT_EQ(to.count, 0);
  EXPECT_EQ(CountOf(trace.Text(), "Post: bad letter length"), 3);
}

TEST(MailBox, RegistryTracksBoxesAndDestroyingABoxPurgesIt) {
  // Relies on no box outliving earlier tests.
  EXPECT_EQ(MailRegistry.count, 0);
  auto* a = new CMailBox;
  auto* b = new CMailBox;
  auto* c = new CMailBox;
  // Each new box goes to the head: next leads toward older boxes and prev toward newer ones.
  EXPECT_EQ(MailRegistry.count, 3);
  EXPECT_EQ(MailRegistry.head, c);
  EXPECT_EQ(c->next, b);
  EXPECT_EQ(b->next, a);
  EXPECT_EQ(a->prev, b);

  b->id = 5;
  c->Post(5, 1, 0, nullptr);
  c->Post(5, 2, 0, nullptr);
  {
    platform::DiagnosticsCapture trace;
    // Deleting a box frees its queued letters one by one and joins its two neighbours.
    delete b;  // middle box: neighbours joined, letters purged
    EXPECT_EQ(trace.Text(), "Purge letter.\nPurge letter.\n");
  }
  EXPECT_EQ(c->next, a);
  EXPECT_EQ(a->prev, c);
  delete c;  // the head: the head moves on
  EXPECT_EQ(MailRegistry.head, a);
  EXPECT_EQ(a->prev, nullptr);
  delete a;
  EXPECT_EQ(MailRegistry.count, 0);
  EXPECT_EQ(MailRegistry.head, nullptr);
}

}  // namespace
}  // namespace client

namespace client {
namespace {

TEST(MailBoxDeathTest, UseFromAnotherThreadIsCaughtInDebugBuilds) {
#ifdef NDEBUG
  GTEST_SKIP() << "the thread check exists in debug builds only";
#else
  // The threadsafe style runs the death in a fresh child process, so the thread started inside it
  // is safe to use.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  CMailBox box;
  box.id = 9;
  // A post made from a thread other than the one that built the box must abort with a message
  // naming OnOwnerThread.
  EXPECT_DEATH(std::thread([&] { box.Post(9, 1, 0, nullptr); }).join(), "OnOwnerThread");
#endif
}

}  // namespace
}  // namespace client
