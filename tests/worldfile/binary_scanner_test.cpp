/*
 * Checks the binary world-file scanner, which reads a fixed signature and then tokens whose
 * operands follow them and whose text is scrambled with a repeating key. Byte fixtures pin the
 * layout apart from the token writer, and a round trip checks that writer. A failed signature test
 * must rewind so the file reads as ASCII, and a disk source must give the stream's tokens in few
 * read calls while counting positions in bytes handed out.
 */
#include "engine/worldfile/binary_scanner.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/worldfile/file_source.h"
#include "tests/support/archive_writer.h"
#include "tests/support/binary_token_writer.h"
#include "tests/worldfile/token_capture.h"

namespace vxe::testing {
namespace {

using Tokens = std::vector<std::string>;

const Bytes kSignature = {0x02, 0x3D, 0x51, 0x00, 0x46, 0x01};

// Prepends the signature the scanner checks before it reads binary tokens.
Bytes Signed(Bytes body) {
  Bytes out = kSignature;
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Binary messages name the file but give no line, unlike the ASCII scanner's.
std::string Msg(const char* text) { return std::string(text) + "\nfile: b.wld\n"; }

struct BinaryCase {
  const char* label;
  Bytes body;  // after the signature
  Tokens tokens;
  std::vector<std::string> messages;
};

void PrintTo(const BinaryCase& c, std::ostream* os) { *os << c.label; }

class BinaryScanTable : public ::testing::TestWithParam<BinaryCase> {};

// Literal byte fixtures: they pin the layout (and the key) independently of
// the test writer.
TEST_P(BinaryScanTable, ReadsTheExpectedTokens) {
  const BinaryCase& c = GetParam();
  ScanResult r = Scan(Signed(c.body), "b.wld");
  EXPECT_EQ(r.tokens, c.tokens);
  EXPECT_EQ(r.messages, c.messages);
  // Binary tokens carry no line, so each is recorded at 0.
  for (const auto& t : r.detail) EXPECT_EQ(t.line, 0);
}

// Labels name the instances and must be unique identifiers. An unknown code gives one error per
// byte. A token whose operand is absent gives "incomplete token", and one whose operand starts but
// is cut short gives "read error".
INSTANTIATE_TEST_SUITE_P(
    Cases, BinaryScanTable,
    ::testing::Values(
        BinaryCase{"signature_only", {}, {}, {}},
        BinaryCase{"integers",
                   {0x08, 0xFF, 0x09, 0xFF, 0x7F, 0x0A, 0x00, 0x00, 0x00, 0x80, 0x08, 0x7F, 0x09,
                    0x00, 0x80},
                   {"int:-1", "int:32767", "int:-2147483648", "int:127", "int:-32768"},
                   {}},
        BinaryCase{"float", {0x0C, 0x00, 0x00, 0xC0, 0x3F}, {"float:1.5"}, {}},
        BinaryCase{"end_token_ends_the_file", {0x4F, 0x03, 0x4E, 0x00}, {"kw:79"}, {}},
        BinaryCase{"one_byte_keywords", {0x02, 0x23, 0x6D}, {"kw:2", "kw:35", "kw:109"}, {}},
        BinaryCase{"two_byte_keywords",
                   {0x80, 0x82, 0x81, 0x23, 0x80, 0xFC},
                   {"kw:130", "kw:291", "kw:252"},
                   {}},
        BinaryCase{"two_byte_code_past_the_last_keyword",
                   {0x81, 0x24},
                   {"error"},
                   {Msg("binary scanner: invalid token in WLD file")}},
        BinaryCase{"two_byte_code_below_128",
                   {0x80, 0x04},
                   {"error"},
                   {Msg("binary scanner: invalid token in WLD file")}},
        BinaryCase{"invalid_single_bytes",
                   {0x00, 0x71, 0x7F},
                   {"error", "error", "error"},
                   {Msg("binary scanner: invalid token in WLD file"),
                    Msg("binary scanner: invalid token in WLD file"),
                    Msg("binary scanner: invalid token in WLD file")}},
        BinaryCase{"render_methods",
                   {0x6F, 0x07, 0x01, 0x70, 0xF7, 0x05, 0x00, 0x00, 0x6E},
                   {"method:0x107", "method:0x5F7", "userdefined:0x80000000"},
                   {}},
        // "abc" scrambled with the key's first three bytes.
        BinaryCase{
            "scrambled_name", {0x04, 0x03, 'a' ^ 0x5B, 'b' ^ 0xC7, 'c' ^ 0x19}, {"name:abc"}, {}},
        BinaryCase{"empty_string", {0x10, 0x00, 0x04, 0x00}, {"string:", "name:"}, {}},
        BinaryCase{"blob", {0x1C, 0x02, 0xAA, 0xBB}, {"blob"}, {}},
        BinaryCase{"operand_missing",
                   {0x0A},
                   {"error"},
                   {Msg("binary scanner: incomplete token in WLD file")}},
        BinaryCase{"operand_cut_short",
                   {0x0A, 0x01, 0x02},
                   {"error"},
                   {Msg("binary scanner: read error")}},
        BinaryCase{
            "string_cut_short", {0x04, 0x05, 0x41}, {"error"}, {Msg("binary scanner: read error")}},
        BinaryCase{"second_code_byte_missing",
                   {0x81},
                   {"error"},
                   {Msg("binary scanner: incomplete token in WLD file")}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(BinaryScanner, LongStringsHaveABigEndianLengthAndTheKeyWrapsAround) {
  // 256 bytes behind a two-byte length 01 00; byte i is scrambled with key
  // byte i mod 8.
  Bytes body = {0x80, 0x90, 0x01, 0x00};
  std::string text;
  for (int i = 0; i < 256; ++i) {
    char c = static_cast<char>('A' + i % 26);
    text += c;
    body.push_back(static_cast<uint8_t>(c ^ kBinaryWorldKey[i % 8]));
  }
  ScanResult r = Scan(Signed(body), "b.wld");
  EXPECT_EQ(r.tokens, Tokens{"string:" + text});
  EXPECT_TRUE(r.messages.empty());
}

TEST(BinaryScanner, WriterRoundTripsEveryForm) {
  BinaryTokenWriter w;
  const std::string longData(300, 'z');
  // Keyword(79) after End() is absent from the expected tokens, because the end token stops the
  // scanner; IntegerOfWidth(3, 4) still reads back as 3.
  w.Keyword(130)
      .Name("world")
      .Keyword(228)
      .QuotedString("inc lude.wld")
      .Integer(-5)
      .Integer(1000)
      .Integer(-100000)
      .IntegerOfWidth(3, 4)
      .Float(-0.25f)
      .RenderMethod(0x177)
      .UserDefined()
      .UserData(longData)
      .Blob(Bytes(300, 0x11))
      .Keyword(285)
      .End()
      .Keyword(79);
  // The third argument lets 300 bytes of the data and blob tokens be captured, which detail[11]
  // and detail[12] hold.
  ScanResult r = Scan(w.bytes(), "b.wld", 300);
  EXPECT_EQ(r.tokens, (Tokens{"kw:130", "name:world", "kw:228", "string:inc lude.wld", "int:-5",
                              "int:1000", "int:-100000", "int:3", "float:-0.25", "method:0x177",
                              "userdefined:0x80000000", "data", "blob", "kw:285"}));
  EXPECT_EQ(r.detail[11].bytes, longData);
  EXPECT_EQ(r.detail[12].bytes, std::string(300, 0x11));
  EXPECT_TRUE(r.messages.empty());

  // The writer's bytes for one token, against the layout written out.
  EXPECT_EQ(BinaryTokenWriter(false).QuotedString("ab").Keyword(252).Integer(-129).bytes(),
            (Bytes{0x10, 0x02, 'a' ^ 0x5B, 'b' ^ 0xC7, 0x80, 0xFC, 0x09, 0x7F, 0xFF}));
}

TEST(BinaryScanner, SignatureTestRewindsWhenItFails) {
  struct Case {
    Bytes bytes;
    int32_t binary;
    int32_t positionAfter;
  };
  // A match leaves the source just past the six signature bytes. A mismatch, even in the last
  // byte, and a short or empty file all rewind to 0 so the bytes can be read again as ASCII.
  const Case cases[] = {
      {kSignature, 1, 6},
      {Signed({0x4F}), 1, 6},
      {{0x02, 0x3D, 0x51, 0x00, 0x46, 0x02, 0x4F}, 0, 0},  // last byte differs
      {{0x02, 0x3D, 0x51}, 0, 0},                          // too short
      {{}, 0, 0},
  };
  for (const Case& c : cases) {
    FileSource* source = parOpenStreamSource(StreamOf(c.bytes), "b.wld");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(parIsBinaryWorldFile(source), c.binary);
    EXPECT_EQ(parTellSource(source), c.positionAfter);
    parCloseSource(source);
    parFreeSource(source);
  }
}

TEST(BinaryScanner, FailedSignatureIsReadAsAsciiFromTheFirstByte) {
  ScanResult r = Scan(ToBytes("REGION ON"), "a.wld");
  // Lines count from 1 again, showing the ASCII scanner read from the first byte.
  EXPECT_EQ(r.tokens, (Tokens{"kw:83", "kw:79"}));
  EXPECT_EQ(r.detail[0].line, 1);
}

// The number of read system calls this process has made so far.
int64_t ReadCalls() {
  // Reads the syscr line of /proc/self/io. Where the file or that line is missing, -1 comes back
  // and the count check below is skipped.
  std::ifstream io("/proc/self/io");
  std::string key;
  int64_t value = 0;
  while (io >> key >> value) {
    if (key == "syscr:") return value;
  }
  return -1;
}

// A disk file gives the scanner the bytes a stream gives, with the same
// errors at its end, while reading the file in large pieces: a binary file
// of some 45,000 tokens (several buffers long) may not take a system call
// per token.
TEST(BinaryScanner, DiskFilesGiveTheStreamsTokensThroughFewReads) {
  BinaryTokenWriter writer;
  // 15000 rounds of three tokens give the 45,000.
  for (int32_t i = 0; i < 15000; ++i) {
    writer.Keyword(83).Integer(i).QuotedString("wall" + std::to_string(i % 97));
  }
  Bytes bytes = writer.bytes();
  // Each ending is scanned from a stream and from disk: none, an integer operand cut short and a
  // string cut short, so errors at the file's end must match too.
  for (const Bytes& ending : {Bytes{}, Bytes{0x0A, 0x01, 0x02}, Bytes{0x10, 0x05, 0x41}}) {
    Bytes file = bytes;
    file.insert(file.end(), ending.begin(), ending.end());  // whole, cut in a number, in a string
    // More than two buffers ensure refills during the scan.
    ASSERT_GT(file.size(), static_cast<size_t>(2 * kDiskSourceBufferSize));
    const ScanResult fromStream = Scan(file, "b.wld");
    ScratchFile scratch(file, ".wld");
    FileSource* disk = parOpenSource(scratch.path(), nullptr);
    ASSERT_NE(disk, nullptr);
    const int64_t before = ReadCalls();
    const ScanResult fromDisk = ScanSource(disk);
    const int64_t reads = ReadCalls() - before;
    EXPECT_EQ(fromDisk.tokens, fromStream.tokens);
    ASSERT_EQ(fromDisk.messages.size(), fromStream.messages.size());
    for (size_t i = 0; i < fromDisk.messages.size(); ++i) {
      // Only the file name differs.
      const std::string& m = fromStream.messages[i];
      // Messages are compared up to "file:", since the stream is named b.wld and the disk file by
      // its scratch path.
      EXPECT_EQ(fromDisk.messages[i].substr(0, fromDisk.messages[i].find("file:")),
                m.substr(0, m.find("file:")));
    }
    if (before >= 0) {
      // Fewer than 100 read calls for the whole file of 45,000 tokens.
      EXPECT_LT(reads, 100);
    }
  }
}

// Telling and seeking on a disk source count the bytes handed out, not those
// read ahead into its buffer.
TEST(BinaryScanner, DiskSourcePositionsCountTheBytesHandedOut) {
  Bytes file(3 * kDiskSourceBufferSize + 17);
  // Adding i/256 shifts each 256-byte stretch of the pattern, so bytes from a wrong offset differ
  // from the expected ones.
  for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i * 7 + i / 256);
  ScratchFile scratch(file, ".wld");
  FileSource* disk = parOpenSource(scratch.path(), nullptr);
  ASSERT_NE(disk, nullptr);
  uint8_t piece[10];
  ASSERT_EQ(parReadSource(disk, piece, 10), 10);
  EXPECT_EQ(parTellSource(disk), 10);
  // A read five bytes longer than the buffer, starting at 10, must return the file's exact bytes
  // and advance the position by its length.
  Bytes big(static_cast<size_t>(kDiskSourceBufferSize) + 5);
  ASSERT_EQ(parReadSource(disk, big.data(), static_cast<int32_t>(big.size())),
            static_cast<int32_t>(big.size()));
  EXPECT_EQ(Bytes(big.begin(), big.end()),
            Bytes(file.begin() + 10, file.begin() + 10 + big.size()));
  EXPECT_EQ(parTellSource(disk), static_cast<int32_t>(10 + big.size()));
  // Seeks back from the start to 3, into bytes already handed out.
  ASSERT_EQ(parSeekSource(disk, 3, 0), 1);
  ASSERT_EQ(parReadSource(disk, piece, 4), 4);
  EXPECT_EQ(Bytes(piece, piece + 4), Bytes(file.begin() + 3, file.begin() + 7));
  // The end: what is left, then nothing.
  ASSERT_EQ(parSeekSource(disk, static_cast<int32_t>(file.size()) - 6, 0), 1);
  // Six bytes before the end a read of 10 returns the 6 left, then 0.
  EXPECT_EQ(parReadSource(disk, piece, 10), 6);
  EXPECT_EQ(parReadSource(disk, piece, 10), 0);
  parCloseSource(disk);
  parFreeSource(disk);
}

}  // namespace
}  // namespace vxe::testing
