// Chat commands: the command table and its prefix matching, the motion
// settings, and the parsing helpers.
#include "client/commands.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "client/game_letters.h"
#include "platform/diagnostics.h"
#include "tests/client/overlay_fixture.h"

namespace client {
namespace {

using CommandsTest = ClientUiFixture;

// Each line runs through Command, and the newest chat line is compared. Single letters pick the
// first row they begin: "w" answers as who, "s" as say, "e" as emote, "r" as runmode. Words that
// run past a command name ("whoami", "sayhello") or start with a digit or '?' answer "Huh?".
TEST_F(CommandsTest, WordsPickTheFirstRowTheyBegin) {
  struct Case {
    const char* line;
    const char* answer;  // the newest chat line afterwards
  };
  const Case cases[] = {
      {"Who", "Huh?"},
      {"whoami", "Huh?"},
      {"sayhello", "Huh?"},
      {"1abc", "Huh?"},
      {"?what", "Huh?"},
      {"wHO", "me"},
      {"w", "me"},
      {"s hi", "You say 'hi'"},
      {"'hi", "You say 'hi'"},
      {": waves", "me waves"},
      {":waves", "me waves"},
      {"e grins", "me grins"},
      {"  col 12", "text color set to 12"},
      {"color", "text color set to 0"},
      {"r", "RUNMODE IS NOW ** ON **.\n"},
      {"runmode x", "RUNMODE IS NOW ** OFF **.\n"},
  };
  // Chat().front() is the newest line, so each case sees only its own answer; every handled
  // command also empties the typed chat line.
  for (const Case& c : cases) {
    Command(c.line);
    ASSERT_FALSE(Chat().empty()) << c.line;
    EXPECT_EQ(Chat().front(), c.answer) << c.line;
    EXPECT_STREQ(app->chat_line, "") << c.line;
  }
  // The last colour command, "color" with no number, sets 0 and overrides the earlier 12.
  EXPECT_EQ(ChatWindow->text_colour, 0);
}

TEST_F(CommandsTest, ABlankLineChangesNothing) {
  // A line of only blanks is left in the input as typed, unlike a handled command, and gets no
  // answer at all.
  Command("   \t ");
  EXPECT_STREQ(app->chat_line, "   \t ");
  EXPECT_TRUE(Chat().empty());
}

// Friction and view height must lie in 0 to 99. A trailing space makes the value not a number.
// Gravity is scaled by 0.001 ("g 400" gives 0.4), and jump and view height by 0.1 ("j 20" gives
// 2.0, "v 50" gives 5.0).
TEST_F(CommandsTest, MotionSettings) {
  struct Case {
    const char* line;
    const char* answer;
  };
  const Case cases[] = {
      {"friction 50", "FRICTION IS NOW 50.\n"},
      {"f 0", "FRICTION IS NOW 0.\n"},
      {"friction 50 ", "PLEASE INPUT A VALID NUMBER AFTER YOUR COMMAND.\n"},
      {"friction", "PLEASE INPUT A VALID NUMBER AFTER YOUR COMMAND.\n"},
      {"friction 100", "INVALID FRICTION! VALID FRICTION RATINGS: 0 - 99 (NORM. = 50)\n"},
      {"friction -1", "INVALID FRICTION! VALID FRICTION RATINGS: 0 - 99 (NORM. = 50)\n"},
      {"g 400", "GRAVITY IS NOW 0.400000.\n"},
      {"gravity x", "PLEASE INPUT A VALID NUMBER AFTER YOUR COMMAND.\n"},
      {"j 20", "JUMP STRENGTH IS NOW 2.000000.\n"},
      {"v 50", "VIEW HEIGHT IS NOW 50.\n"},
      {"viewheight -1", "INVALID HEIGHT! VALID HEIGHTS: 0 - 99 (NORM. = 50)\n"},
      {"viewheight 100", "INVALID HEIGHT! VALID HEIGHTS: 0 - 99 (NORM. = 50)\n"},
  };
  for (const Case& c : cases) {
    Command(c.line);
    EXPECT_EQ(Chat().front(), c.answer) << c.line;
  }
  // The values of the last accepted commands.
  EXPECT_FLOAT_EQ(IdleDamping, 1.0f);
  EXPECT_FLOAT_EQ(MovingDamping, 0.5f);
  EXPECT_FLOAT_EQ(Gravity, 0.4f);
  EXPECT_FLOAT_EQ(me->jump_strength, 2.0f);
  EXPECT_FLOAT_EQ(me->view_height, 5.0f);

  Command("friction 50");
  EXPECT_FLOAT_EQ(IdleDamping, 1.0f / 1.5f);
  EXPECT_FLOAT_EQ(MovingDamping, 0.75f);
  // IsNumber accepts a lone sign, and TextToInt reads it as 0, so the command goes through as
  // friction 0.
  Command("friction -");  // a lone sign is 0
  EXPECT_EQ(Chat().front(), "FRICTION IS NOW 0.\n");
  EXPECT_FLOAT_EQ(IdleDamping, 1.0f);
  // Gravity and jump take negative values without a range message, unlike friction and view
  // height.
  Command("gravity -400");
  EXPECT_FLOAT_EQ(Gravity, -0.4f);
  Command("jump -5");
  EXPECT_FLOAT_EQ(me->jump_strength, -0.5f);
  // Out of the int range: held at the limit, never undefined.
  Command("gravity 99999999999999999999");
  EXPECT_FLOAT_EQ(Gravity, static_cast<float>(INT32_MAX) * 0.001f);
  Command("friction 99999999999999999999");
  EXPECT_EQ(Chat().front(), "INVALID FRICTION! VALID FRICTION RATINGS: 0 - 99 (NORM. = 50)\n");
}

TEST_F(CommandsTest, TogglesAndThePlayerReset) {
  TitleCoords = 0;
  // "ti" and "titlebar" both flip TitleCoords, 0 to 1 and back, without any chat answer.
  Command("ti");
  EXPECT_EQ(TitleCoords, 1);
  Command("titlebar");
  EXPECT_EQ(TitleCoords, 0);
  EXPECT_TRUE(Chat().empty());  // no answer
  RunMode = 0;
  Command("runmode");
  EXPECT_EQ(RunMode, 1);

  me->x = 7;
  me->y = 8;
  me->z = 9;
  me->heading = 3;
  me->speed = 1;
  me->velocity[2] = 4;
  // "c" puts the local player back at x and y 0 with z 5 and heading 128, and zeroes speed and
  // vertical velocity.
  Command("c");
  EXPECT_EQ(me->x, 0);
  EXPECT_EQ(me->y, 0);
  EXPECT_EQ(me->z, 5.0f);
  EXPECT_EQ(me->heading, 128.0f);
  EXPECT_EQ(me->speed, 0);
  EXPECT_EQ(me->velocity[2], 0);
}

TEST_F(CommandsTest, TalkingCommandsSendLetters) {
  AddPlayer("bob", 1, 1);
  // A tell body holds the target name at its start and the text at offset 24. A bare "say" sends
  // only the terminator. Quotes around a name are stripped, but quotes inside the text are kept.
  Command("t bob hi there");
  Command("say");
  Command("tell \"bob\" 'quoted'");
  auto letters = TakeLetters(link_box);
  ASSERT_EQ(letters.size(), 3u);
  EXPECT_EQ(letters[0].type, MSG_TELL);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(letters[0].data.data() + 24)), "hi there");
  EXPECT_EQ(letters[1].type, MSG_SAY);
  EXPECT_EQ(letters[1].data, std::vector<uint8_t>{0});  // the terminator alone
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(letters[2].data.data())), "bob");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(letters[2].data.data() + 24)), "'quoted'");
  EXPECT_EQ(Chat(), (std::vector<std::string>{"You tell bob ''quoted''", "You say ''",
                                              "You tell bob 'hi there'"}));
}

// ReadToken skips leading blanks and reads one word, or a run in single or double quotes; an
// unclosed quote takes the rest of the text. It returns the text after the token with blanks
// skipped.
TEST(CommandHelpersTest, ReadTokenHonoursQuotes) {
  struct Case {
    const char* text;
    const char* word;
    const char* rest;
  };
  const Case cases[] = {
      {"  bob hi", "bob", "hi"},
      {"'big bob' hi", "big bob", "hi"},
      {"\"big bob\"   hi", "big bob", "hi"},
      {"'unclosed quote", "unclosed quote", ""},
      {"", "", ""},
      {"one", "one", ""},
  };
  for (const Case& c : cases) {
    char word[kCommandWordSize];
    const char* rest = ReadToken(c.text, word, sizeof word);
    EXPECT_STREQ(word, c.word) << c.text;
    EXPECT_STREQ(rest, c.rest) << c.text;
  }
  // With a 4-byte buffer "abcdefg" is cut to "abc" and its terminator, yet the returned rest still
  // starts past the whole word, at "x".
  char small[4];
  EXPECT_STREQ(ReadToken("abcdefg x", small, sizeof small), "x");
  EXPECT_STREQ(small, "abc");
}

TEST(CommandHelpersTest, ComparingNumbersAndDots) {
  // Strn_cmp compares only as far as the first string, ignoring case: an empty first string
  // matches anything, and "whom" against "who" gives 1.
  EXPECT_EQ(Strn_cmp("WhO", "who"), 0);
  EXPECT_EQ(Strn_cmp("", "anything"), 0);
  EXPECT_EQ(Strn_cmp("whom", "who"), 1);
  {
    platform::DiagnosticsCapture trace;
    // A null on either side returns 1 and writes a trace line naming which argument was null.
    EXPECT_EQ(Strn_cmp(nullptr, "a"), 1);
    EXPECT_EQ(Strn_cmp("a", nullptr), 1);
    EXPECT_EQ(trace.Text(), "Strn_cmp: null astr.\nStrn_cmp: null bstr.\n");
  }
  struct NumberCase {
    const char* text;
    int32_t is_number;
  };
  // A number is an optional single sign then digits only: an empty text, a trailing blank, a dot
  // or a double sign is rejected.
  const NumberCase numbers[] = {{"12", 1}, {"-3", 1},  {"+", 1},  {"", 0},
                                {"1 ", 0}, {"1.5", 0}, {"--1", 0}};
  for (const NumberCase& c : numbers) EXPECT_EQ(IsNumber(c.text), c.is_number) << c.text;
  // TextToInt skips leading blanks and stops at the first non-digit; it clamps below at INT32_MIN,
  // and a text with no digits gives 0.
  EXPECT_EQ(TextToInt("  -42abc"), -42);
  EXPECT_EQ(TextToInt("-99999999999"), INT32_MIN);
  EXPECT_EQ(TextToInt("x"), 0);

  char out[16];
  // SplitAtDot returns the count before the dot (12) and copies what follows it; with no dot it
  // returns 1 and copies the whole text.
  EXPECT_EQ(SplitAtDot("12.sword", out, sizeof out), 12);
  EXPECT_STREQ(out, "sword");
  EXPECT_EQ(SplitAtDot("sword", out, sizeof out), 1);
  EXPECT_STREQ(out, "sword");
}

}  // namespace
}  // namespace client
