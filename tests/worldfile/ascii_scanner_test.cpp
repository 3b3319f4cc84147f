/*
 * Checks the ASCII world-file scanner through Scan, which yields token strings such as "kw:79" or
 * "name:a", the messages raised, and each token's line and data bytes. A parameter table pins
 * single behaviours. Further tests cover the whole keyword table, line counting, USERDATA decoding
 * and the 1024-byte token limit. The last test places tokens across refills of the read buffer,
 * which must not change any result.
 */
#include "engine/worldfile/ascii_scanner.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/worldfile/tokens.h"
#include "tests/worldfile/token_capture.h"

namespace vxe::testing {
namespace {

using Tokens = std::vector<std::string>;

const char* const kIllegal = "ascii scanner: illegal character in file\nfile: test.wld\nline: 1\n";

struct ScanCase {
  const char* label;
  std::string text;
  Tokens tokens;
  std::vector<std::string> messages;
};

// Lets gtest print a failing case by its label.
void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.label; }

class AsciiScanTable : public ::testing::TestWithParam<ScanCase> {};

TEST_P(AsciiScanTable, ReadsTheExpectedTokens) {
  const ScanCase& c = GetParam();
  ScanResult r = Scan(c.text);
  EXPECT_EQ(r.tokens, c.tokens);
  EXPECT_EQ(r.messages, c.messages);
}

// The closing lambda names each instance by its label, so labels must be unique and hold only
// letters, digits and underscores. In the cases, "2DSPRITEX" reads a keyword and then the name X,
// and "1.5.3" gives 1.5 then .3, shown at float precision. Integers past the int32 range saturate,
// floats past the float range become infinities and tiny ones 0, and "- 12" shows that a sign must
// touch its number.
INSTANTIATE_TEST_SUITE_P(
    Cases, AsciiScanTable,
    ::testing::Values(
        // Keywords are whole, upper-case words; anything longer is a name.
        ScanCase{"keyword", "REGIONTAG", {"kw:252"}, {}},
        ScanCase{"keyword_prefix_of_name", "REGIONTAGS", {"name:REGIONTAGS"}, {}},
        ScanCase{"keyword_lower_case", "regiontag", {"name:regiontag"}, {}},
        ScanCase{"two_spellings", "DISTANCE MAXDISTANCE", {"kw:285", "kw:285"}, {}},
        ScanCase{"digit_keywords",
                 "2DSPRITEDEF 3DSPRITE 4DSPRITETAG",
                 {"kw:158", "kw:160", "kw:165"},
                 {}},
        ScanCase{"digit_keyword_then_name", "2DSPRITEX", {"kw:157", "name:X"}, {}},
        ScanCase{"names", "a,b _x9 Zz_1", {"name:a", "name:b", "name:_x9", "name:Zz_1"}, {}},
        ScanCase{"user_defined", "USERDEFINED", {"userdefined:0x80000000"}, {}},
        // Numbers and signs.
        ScanCase{"negative_integer", "-12 +7 0", {"int:-12", "int:7", "int:0"}, {}},
        ScanCase{"detached_sign", "- 12", {"error", "int:12"}, {kIllegal}},
        ScanCase{"two_floats", "1.5.3", {"float:1.5", "float:0.300000012"}, {}},
        ScanCase{"hex_is_not_a_number", "0x12", {"int:0", "name:x12"}, {}},
        ScanCase{"float_forms",
                 "1. .5 -.5 1e5 1.5E-3 1.e2 +2.5",
                 {"float:1", "float:0.5", "float:-0.5", "float:100000", "float:0.00150000001",
                  "float:100", "float:2.5"},
                 {}},
        ScanCase{"incomplete_exponent",
                 "1e 2E+",
                 {"int:1", "name:e", "int:2", "name:E", "error"},
                 {kIllegal}},
        ScanCase{"lone_point", ".", {"error"}, {kIllegal}},
        ScanCase{"integer_saturates",
                 "99999999999 -99999999999",
                 {"int:2147483647", "int:-2147483648"},
                 {}},
        ScanCase{"float_out_of_range",
                 "1e39 -1e39 1e-50 1e400",
                 {"float:inf", "float:-inf", "float:0", "float:inf"},
                 {}},
        // Strings keep their backslashes; a newline inside is not a line.
        ScanCase{
            "string", "\"a b\" \"x\\\"y\" \"\"", {"string:a b", "string:x\\\"y", "string:"}, {}},
        ScanCase{"unterminated_string", "\"abc", {"error", "name:abc"}, {kIllegal}},
        ScanCase{"backslash_newline_ends_string",
                 "\"a\\\nb\"",
                 {"error", "name:a", "error", "name:b", "error"},
                 {kIllegal, kIllegal,
                  "ascii scanner: illegal character in file\nfile: test.wld\nline: 2\n"}},
        // Comments, blanks and the end of the file.
        ScanCase{"comment_at_end_without_newline", "ON // last line", {"kw:79"}, {}},
        ScanCase{"single_slash", "/ON", {"error", "kw:79"}, {kIllegal}},
        ScanCase{"blanks", " \t\v\f\r,,ON", {"kw:79"}, {}},
        ScanCase{"endfile_stops_reading", "ON ENDFILE @@@ OFF", {"kw:79"}, {}},
        ScanCase{"byte_ff_is_illegal", std::string("\xFF") + "ON", {"error", "kw:79"}, {kIllegal}},
        ScanCase{"nul_is_illegal", std::string("\0ON", 3), {"error", "kw:79"}, {kIllegal}},
        // Render methods follow from stem and ending.
        ScanCase{"render_methods",
                 "TRANSPARENT WIREFRAME SOLIDFILL SOLIDFILLGOURAUD1 TEXTURE1 "
                 "TEXTURE1SCALEDAMBIENTGOURAUD2 TRANSTEXTURE5SCALEDAMBIENTGOURAUD2 "
                 "WIREFRAMEZEROINTENSITY TEXTURE3ZEROINTENSITY TRANSTEXTURE2ZEROINTENSITY "
                 "TEXTURE4CONSTANTGOURAUD2",
                 {"method:0x0", "method:0x6", "method:0x7", "method:0x43", "method:0x107",
                  "method:0x177", "method:0x5F7", "method:0x2", "method:0x3", "method:0x283",
                  "method:0x46B"},
                 {}},
        ScanCase{"not_render_methods",
                 "WIREFRAMEGOURAUD1 TRANSTEXTURE3 TEXTURE6",
                 {"name:WIREFRAMEGOURAUD1", "name:TRANSTEXTURE3", "name:TEXTURE6"},
                 {}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(AsciiScanner, EveryPlainKeywordReadsAsItsCode) {
  for (int32_t i = 0; i < kWldKeywordCount; ++i) {
    const WldKeyword& k = kWldKeywords[i];
    // The ON after each spelling shows that scanning goes on correctly after the keyword.
    ScanResult r = Scan(std::string(k.spelling) + " ON");
    // ENDFILE ends the file before ON.
    std::string first =
        k.code == kTokenUserDefined ? "userdefined:0x80000000" : "kw:" + std::to_string(k.code);
    Tokens expected = k.code == 0 ? Tokens{} : Tokens{first, "kw:79"};
    EXPECT_EQ(r.tokens, expected) << k.spelling;
  }
  // Adding a keyword to the table changes this count.
  EXPECT_EQ(kWldKeywordCount, 212);  // and USERDATA, which has no code
}

TEST(AsciiScanner, CountsLinesOutsideStringsAndUserData) {
  // Lines: ON 1, the comment 2, and the string from 3; the string's inner newline is not counted,
  // so the next ON is also 3. USERDATA is 4, and the newlines inside its data are not counted, so
  // the ON after ABCD is 4 too; OFF is 5.
  ScanResult r = Scan("ON\n// comment\n\"a\nb\" ON\r\nUSERDATA\n2\nABCD ON\nOFF");
  ASSERT_EQ(r.tokens, (Tokens{"kw:79", "string:a\nb", "kw:79", "data", "kw:79", "kw:78"}));
  std::vector<int32_t> lines;
  for (const auto& t : r.detail) lines.push_back(t.line);
  EXPECT_EQ(lines, (std::vector<int32_t>{1, 3, 3, 4, 4, 5}));
}

TEST(AsciiScanner, UserDataSkipsTheCountAndDecodesTheNextRun) {
  // The count 4 is skipped and the hex run after it decodes to four bytes. Scan's third argument
  // sets how many data bytes are captured: 10 for the quoted text gives its nine characters and a
  // NUL.
  ScanResult r = Scan("USERDATA 4 DEADBEEF ON", "test.wld", 4);
  ASSERT_EQ(r.tokens, (Tokens{"data", "kw:79"}));
  EXPECT_EQ(r.detail[0].bytes, std::string("\xDE\xAD\xBE\xEF"));
  EXPECT_TRUE(r.messages.empty());

  r = Scan("USERDATA \"some text\" ON", "test.wld", 10);
  ASSERT_EQ(r.tokens, (Tokens{"data", "kw:79"}));
  EXPECT_EQ(r.detail[0].bytes, std::string("some text\0", 10));

  // Three hex digits cannot make whole bytes, so the data token becomes an error.
  r = Scan("USERDATA 3 ABC ON");
  EXPECT_EQ(r.tokens, (Tokens{"error", "kw:79"}));
  EXPECT_EQ(r.messages,
            (std::vector<std::string>{"ASCII scanner: invalid number of characters in USERDATA\n"
                                      "file: test.wld\nline: 1\n"}));
}

TEST(AsciiScanner, DecodeUserDataChecksItsText) {
  // Empties earlier messages so only this test's are compared.
  TakeMessages();
  // Two hex digits of either case make each byte; the result is freed with _vxeFree.
  uint8_t* bytes = parDecodeUserData(nullptr, "0aFf");
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(bytes[0], 0x0A);
  EXPECT_EQ(bytes[1], 0xFF);
  _vxeFree(bytes);
  EXPECT_EQ(parDecodeUserData(nullptr, "0G"), nullptr);
  EXPECT_EQ(TakeMessages(),
            (std::vector<std::string>{"ASCII scanner: invalid hex character in USERDATA"}));
  EXPECT_EQ(parHexDigit('f'), 15);
  // A non-hex character gives 16, one past the highest digit.
  EXPECT_EQ(parHexDigit('g'), 16);
}

TEST(AsciiScanner, TokensMayNotReachTheBufferLimit) {
  const std::string overflow = "lex: Token buffer overflow\nfile: test.wld\nline: 1\n";
  struct Case {
    std::string text;
    Tokens tokens;
    bool overflows;
  };
  // The limit counts the quotes: 1021 q's with two quotes make 1023 bytes and pass, while 1022
  // make 1024 and overflow. After an overflow no further token is read, so ON is absent.
  const Case cases[] = {
      {std::string(1023, 'a') + " ON", {"name:" + std::string(1023, 'a'), "kw:79"}, false},
      {std::string(1023, 'a'), {"name:" + std::string(1023, 'a')}, false},
      {std::string(1024, 'a') + " ON", {"overflow"}, true},
      {std::string(1024, '7'), {"overflow"}, true},
      {"\"" + std::string(1021, 'q') + "\"", {"string:" + std::string(1021, 'q')}, false},
      {"\"" + std::string(1022, 'q') + "\"", {"overflow"}, true},
      {"\"" + std::string(2000, 'q'), {"overflow"}, true},  // unterminated, still counted
      {"USERDATA 1 " + std::string(1024, 'A'), {"overflow"}, true},
  };
  for (const Case& c : cases) {
    ScanResult r = Scan(c.text);
    EXPECT_EQ(r.tokens, c.tokens) << c.text.substr(0, 20);
    EXPECT_EQ(r.messages,
              c.overflows ? std::vector<std::string>{overflow} : std::vector<std::string>{})
        << c.text.substr(0, 20);
  }
}

TEST(AsciiScanner, LookAheadSurvivesBufferRefills) {
  // Tokens that straddle the 8 KiB read buffer, and a comment whose line was
  // partly read ahead while matching the number before it.
  std::string text(8190, ' ');
  // 8190 blanks leave two bytes of the 8 KiB buffer, so REGIONTAG starts in one fill and ends in
  // the next. After 1.5 the scanner looks past e for an exponent and finds a slash; it must give e
  // back as a name while the // comment still hides ON.
  text += "REGIONTAG 1.5e//x ON\nOFF";
  ScanResult r = Scan(text);
  EXPECT_EQ(r.tokens, (Tokens{"kw:252", "float:1.5", "name:e", "kw:78"}));
  EXPECT_EQ(r.detail.back().line, 2);
}

// Tokens that lie wholly inside the read buffer and tokens that cross its
// end take different ways through the scanner; they must read the same.
// Seeded soups of token pieces are placed so that each piece crosses the
// buffer's end at some shift, and every shift must give the tokens, values,
// lines and messages of the soup read on its own.
TEST(AsciiScanner, TokensReadTheSameWhereverTheReadBufferEnds) {
  // Pieces cover keywords, digit keywords, signs, float forms, open and closed strings, comments,
  // illegal bytes and USERDATA, each a place where the scanner reads ahead.
  const char* const pieces[] = {"REGION",
                                "REGIONTAG",
                                "regiontag",
                                "_name_1",
                                "TEXTURE1GOURAUD2",
                                "TRANSPARENT",
                                "2DSPRITEDEF",
                                "2D",
                                "3DSPRITE",
                                "12",
                                "-12",
                                "+7",
                                "1.5",
                                "-.5",
                                ".5",
                                "1.",
                                "1.e5",
                                "1e5",
                                "1e",
                                "1e+",
                                "2.5E-3",
                                "1.5.3",
                                "0x12",
                                "\"a b\"",
                                "\"q\\\"x\"",
                                "\"open",
                                "-",
                                ".",
                                "+.",
                                "a,b",
                                ",",
                                " ",
                                "\t",
                                "\n",
                                "\r\n",
                                "// note\n",
                                "/",
                                ";",
                                "\xff",
                                "USERDATA 2 ABCD",
                                "USERDATA 1 \"ud\"",
                                "ENDWALL 3"};
  // A fixed seed makes the 24 soups the same on every run.
  std::mt19937 random(15);
  std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
  for (int soupNumber = 0; soupNumber < 24; ++soupNumber) {
    std::string soup;
    while (soup.size() < 90) {
      soup += pieces[pick(random)];
      // A blank or, one time in three, a newline joins the pieces, so lines vary.
      soup += (random() % 3 == 0) ? "\n" : " ";
    }
    const ScanResult alone = Scan(soup);
    // Shifts reach size+1, so the whole soup also fits in the first fill, once ending exactly at
    // the buffer's end.
    for (size_t shift = 0; shift < soup.size() + 2; shift += 1) {
      // Blanks before the soup put its byte `shift` at the buffer's end.
      const size_t pad = static_cast<size_t>(kAsciiReadBufferSize) - shift;
      const ScanResult placed = Scan(std::string(pad, ' ') + soup);
      ASSERT_EQ(placed.tokens, alone.tokens) << soup << " shift " << shift;
      ASSERT_EQ(placed.messages, alone.messages) << soup << " shift " << shift;
      for (size_t i = 0; i < alone.detail.size(); ++i) {
        ASSERT_EQ(placed.detail[i].line, alone.detail[i].line) << soup << " shift " << shift;
      }
    }
  }
}

}  // namespace
}  // namespace vxe::testing
