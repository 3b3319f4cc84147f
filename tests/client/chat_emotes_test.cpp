// Say, tell, emotes, the socials and the listings of the general panel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/emotes.h"
#include "client/game_letters.h"
#include "platform/diagnostics.h"
#include "tests/client/overlay_fixture.h"

namespace client {
namespace {

using EmotesTest = ClientUiFixture;

// Copies the letter's bytes exactly as they are, so a trailing zero byte stays in the string; the
// tests compare it with std::string("hello", 6) to check that the terminator was sent.
std::string Text(const TakenLetter& letter) {
  return std::string(letter.data.begin(), letter.data.end());
}

// Online, the chat line goes out as a MSG_SAY letter and the line is emptied; in solo mode nothing
// is sent, but both sayings are echoed to the chat.
TEST_F(EmotesTest, SayIsSentOnlyOnlineAndAlwaysEchoed) {
  std::snprintf(app->chat_line, sizeof app->chat_line, "hello");
  app->Say();
  auto letters = TakeLetters(link_box);
  ASSERT_EQ(letters.size(), 1u);
  EXPECT_EQ(letters[0].type, MSG_SAY);
  EXPECT_EQ(Text(letters[0]), std::string("hello", 6));
  EXPECT_STREQ(app->chat_line, "");

  SoloMode = 1;
  std::snprintf(app->chat_line, sizeof app->chat_line, "alone");
  app->Say();
  EXPECT_TRUE(TakeLetters(link_box).empty());
  // Chat() lists the newest line first, so the solo echo comes before the online one.
  EXPECT_EQ(Chat(), (std::vector<std::string>{"You say 'alone'", "You say 'hello'"}));
}

TEST_F(EmotesTest, Tells) {
  AddPlayer("bob", 0, 0);
  const std::string long_name(30, 'l');
  AddPlayer(long_name.c_str(), 0, 0);
  app->Tell("nobody", "hi");
  app->Tell("me", "hi");
  app->Tell("Bob", "hi");                            // names compare with case
  app->Tell(std::string(24, 'n').c_str(), "hi");     // longer than the name field, absent
  app->Tell(long_name.c_str(), "hi");                // present, but the field cannot carry it
  app->Tell(long_name.substr(0, 23).c_str(), "hi");  // its first 23 letters name nobody
  EXPECT_TRUE(TakeLetters(link_box).empty());
  // The echoes are newest first, so the first refusal ("nobody") is last; telling "me" gets its
  // own answer, and none of the six sends a letter.
  EXPECT_EQ(Chat(), (std::vector<std::string>{
                        "Nobody by that name here...", "That name is too long for a tell...",
                        "Nobody by that name here...", "Nobody by that name here...",
                        "Talking to yourself again?", "Nobody by that name here..."}));

  std::snprintf(app->chat_line, sizeof app->chat_line, "typed");
  app->Tell("bob", "psst");
  auto letters = TakeLetters(link_box);
  ASSERT_EQ(letters.size(), 1u);
  EXPECT_EQ(letters[0].type, MSG_TELL);
  // The 280-byte body holds the zero-padded name from offset 0 and the message from offset 24, so
  // a name of 24 or more letters cannot be carried.
  ASSERT_EQ(letters[0].data.size(), 280u);
  std::vector<uint8_t> body(280, 0);
  std::memcpy(body.data(), "bob", 3);
  std::memcpy(body.data() + 24, "psst", 4);
  EXPECT_EQ(letters[0].data, body);
  EXPECT_EQ(Chat().front(), "You tell bob 'psst'");
  EXPECT_STREQ(app->chat_line, "");

  SoloMode = 1;  // silent
  app->Tell("bob", "psst");
  EXPECT_TRUE(TakeLetters(link_box).empty());
  // The seven echoes are the six refusals and the one sent tell; the solo tell adds nothing.
  EXPECT_EQ(Chat().size(), 7u);
}

TEST_F(EmotesTest, SocialsAloneAndAtTheTarget) {
  CPlayer* bob = AddPlayer("bob", 0, 0);
  struct Case {
    int16_t id;
    CPlayer* target;
    const char* letter;
    const char* echo;
  };
  // Each case pairs an emote id and a target with the letter text and the echo; a null
  // TargetPlayer picks the wording for an emote without a target.
  const Case cases[] = {
      {0, nullptr, "me smiles.", "You smile."},
      {0, bob, "me beams a smile at bob.", "You beam a smile at bob."},
      {5, nullptr, "me hugs himself.", "You hug yourself."},
      {5, bob, "me hugs bob.", "You hug bob."},
      {9, bob, "me panics at the sight of bob.", "You panic at the sight of bob."},
  };
  // Unlike Say and Tell, an emote letter is sent even in solo mode.
  SoloMode = 1;  // emotes go out in solo mode too
  for (const Case& c : cases) {
    TargetPlayer = c.target;
    app->Emote(c.id);
    auto letters = TakeLetters(link_box);
    ASSERT_EQ(letters.size(), 1u) << c.id;
    EXPECT_EQ(letters[0].type, MSG_EMOTE);
    EXPECT_EQ(Text(letters[0]), std::string(c.letter) + '\0');
    EXPECT_EQ(Chat().front(), c.echo);
  }
  // Ids -1 and 10 fall outside the ten emotes: they only print the error, as the empty take after
  // the loop shows.
  for (int16_t bad : {-1, 10}) {
    app->Emote(bad);
    EXPECT_EQ(Chat().front(), "SSS Button error");
  }
  EXPECT_TRUE(TakeLetters(link_box).empty());

  // Long names are cut to the text buffers.
  TargetPlayer = AddPlayer(std::string(200, 'z').c_str(), 0, 0);
  app->Emote(0);
  auto letters = TakeLetters(link_box);
  ASSERT_EQ(letters.size(), 1u);
  // With a 200-letter target name the letter is 128 bytes, because the text is cut to its buffer.
  EXPECT_EQ(letters[0].data.size(), 128u);
  TargetPlayer = nullptr;
}

TEST_F(EmotesTest, EmoteTextNamesThePlayer) {
  std::snprintf(app->chat_line, sizeof app->chat_line, "dances");
  app->SendEmoteText();
  auto letters = TakeLetters(link_box);
  ASSERT_EQ(letters.size(), 1u);
  // The player's name comes before the typed text, and the letter carries the terminator, making
  // 10 bytes.
  EXPECT_EQ(Text(letters[0]), std::string("me dances", 10));
  EXPECT_EQ(Chat().front(), "me dances");
}

TEST_F(EmotesTest, Listings) {
  // The fourth argument makes this player an NPC, which the player listing skips.
  AddPlayer("npc", 0, 0, 1);
  AddPlayer("ann", 0, 0);
  app->ListPlayers();
  // Newest first; the NPC is left out.
  EXPECT_EQ(Chat(),
            (std::vector<std::string>{"me", "ann", std::string(33, '-'), "Players on Veltmoor:"}));

  auto* bag = new CContainer;
  auto* ring = new CEquipment;
  std::strcpy(ring->name, "ring");
  ring->id = 7;
  bag->contents[2] = ring;
  CharRecord->items[21] = bag;
  auto* pouch = new CContainer;
  auto* coin = new CEquipment;
  std::strcpy(coin->name, "coin");
  coin->id = 3;
  pouch->contents[0] = coin;
  CharRecord->items[5] = pouch;
  std::strcpy(pouch->name, "pouch");
  pouch->id = 40;
  // The slot's id (41) differs from the item's own id (40), and the equipment listing prints both.
  CharRecord->item_ids[5] = 41;
  auto* held = new CEquipment;
  std::strcpy(held->name, "torch");
  held->id = 9;
  CharRecord->items[0] = held;
  CharRecord->item_ids[0] = 10;

  // Setting each history line to "@" leaves only this listing's lines in Chat().
  for (auto& line : ChatWindow->lines) std::strcpy(line, "@");
  app->ListContainerContents();
  EXPECT_EQ(Chat(), (std::vector<std::string>{"I:0 B:2 ring #7", "I:-16 B:0 coin #3", "-----"}));

  for (auto& line : ChatWindow->lines) std::strcpy(line, "@");
  platform::DiagnosticsCapture trace;
  app->ListEquipment();
  // Besides the chat lines, the equipment listing writes the equipment record's size to the
  // diagnostics.
  EXPECT_EQ(trace.Text(), "sizeof equipment 124");
  // Slot 21 holds a container with no name and zero ids, so its line is "21: #0 #0".
  EXPECT_EQ(Chat(), (std::vector<std::string>{"Held:torch #10 #9", "21: #0 #0", "5:pouch #41 #40",
                                              "-----"}));

  for (auto& line : ChatWindow->lines) std::strcpy(line, "@");
  app->ActionFollow();
  app->ActionGroup();
  app->ActionGive();
  app->ActionSit();
  app->ActionHelp();
  // Each action prints only its name; read newest first, Help comes first.
  EXPECT_EQ(Chat(), (std::vector<std::string>{"Help" + std::string(12, '!'), "Sit", "Give", "Group",
                                              "Follow"}));
}

}  // namespace
}  // namespace client
