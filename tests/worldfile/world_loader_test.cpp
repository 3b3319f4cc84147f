/*
 * Tests of the world loader and its token source, run against archives built in memory from named
 * members or against scratch files on disk. The fixture gives each test a fresh world and closes
 * any archive opened through UseArchive when the test ends. Tests compare the loader's result with
 * the message-box texts recorded during the load. Includes are exercised two ways: by driving the
 * token source by hand, and through LoadWorld. The cases cover chains that mix ASCII and binary
 * files, errors inside included files, the nesting limit, and archive-only lookup; a last test
 * loads every fuzz seed not listed as refused.
 */
#include "engine/worldfile/world_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/core/math_tables.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/scene/archive.h"
#include "engine/worldfile/file_source.h"
#include "engine/worldfile/parser_context.h"
#include "engine/worldfile/token_source.h"
#include "tests/support/archive_writer.h"
#include "tests/support/binary_token_writer.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/wave_writer.h"
#include "tests/worldfile/token_capture.h"

namespace vxe::testing {
namespace {

using Messages = std::vector<std::string>;

// World files shorter than a fragment header are refused before parsing, so
// fixtures that must be parsed end in this comment.
std::string Padded(std::string text) {
  return text + "\n// padding past the 28 bytes of a fragment header\n";
}

class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Drops boxes left by earlier tests, so each comparison sees only the messages of this test.
    TakeMessages();
    world_ = CreateWorld(nullptr, 0, nullptr);
    ASSERT_NE(world_, nullptr);
  }
  void TearDown() override {
    // Tests that close the archive themselves also reset archive_ to null, so it is never closed
    // twice.
    if (archive_ != nullptr) CloseArchive(archive_);
    DestroyWorld(world_);
  }

  void UseArchive(std::vector<ArchiveMember> members) {
    // The scratch file is kept in file_ so the archive's backing file lives until the test ends; a
    // second call replaces it.
    file_ = std::make_unique<ScratchFile>(BuildArchive(std::move(members)), ".vxe");
    archive_ = OpenArchive(file_->path(), 20);
    ASSERT_NE(archive_, nullptr);
  }

  World* world_ = nullptr;
  ResourceArchive* archive_ = nullptr;
  std::unique_ptr<ScratchFile> file_;
};

std::string SyntaxError(const char* file, int line) {
  return "parser: Syntax error\nfile: " + std::string(file) +
         (line ? "\nline: " + std::to_string(line) : std::string()) + "\n";
}

TEST_F(LoaderTest, IncludeChainOfAsciiBinaryAsciiIsOneTokenStream) {
  Bytes binary = BinaryTokenWriter()
                     .Integer(1)
                     .Keyword(kTokenInclude)
                     .QuotedString("c.wld")
                     .Integer(3)
                     .bytes();
  // Traced: main gives ZOTWORLD w INCLUDE "b.wld", then b gives 1 INCLUDE "c.wld", c gives 2, b
  // resumes with 3, and main resumes with 7. Both INCLUDEs appear as kw:228, the ASCII one and the
  // binary one alike.
  UseArchive({{"main.wld", TextBytes("ZOTWORLD w INCLUDE \"b.wld\" 7")},
              {"b.wld", binary},
              {"c.wld", TextBytes("2")}});

  ParserContext* context = parCreateContext(world_, archive_);
  FileSource* source = parOpenSource("main.wld", archive_);
  ASSERT_NE(source, nullptr);
  TokenSource* tokens = parCreateTokenSource(context, source);
  context->tokenSource = tokens;
  std::vector<std::string> seen;
  bool includeNext = false;
  // Reads through the source-level nextToken rather than top->nextToken, so the end of an included
  // file pops back to the outer file instead of ending the loop.
  for (int32_t code; (code = tokens->nextToken(tokens)) != kTokenEnd;) {
    seen.push_back(Describe(code, context->tokenValue));
    // What the parser does on INCLUDE name, before reading further.
    if (includeNext) {
      // Pushed right after the name token and before the next read, so the included file's tokens
      // come before the token that follows the name.
      ASSERT_EQ(tokens->pushInclude(tokens, context->tokenValue.w[0].s), 0);
    }
    includeNext = code == kTokenInclude;
    // Freed only after pushInclude has used the string.
    if (OwnsHeapValue(code)) _vxeFree(context->tokenValue.w[0].p);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"kw:130", "name:w", "kw:228", "string:b.wld", "int:1",
                                            "kw:228", "string:c.wld", "int:2", "int:3", "int:7"}));
  EXPECT_EQ(tokens->top->source, source);  // every include popped at its end
  parDestroyTokenSource(tokens);
  parCloseSource(source);
  parFreeSource(source);
  parDestroyContext(context);
  EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(LoaderTest, LoadsTheFileFrameThroughIncludes) {
  // b.wld includes c.wld twice, once by a quoted string and once by a name token, and the load
  // still succeeds.
  Bytes binary = BinaryTokenWriter()
                     .Keyword(kTokenInclude)
                     .QuotedString("c.wld")
                     .Keyword(kTokenInclude)
                     .Name("c.wld")
                     .bytes();
  UseArchive({{"main.wld", TextBytes(Padded("BEGINFILE 1\nZOTWORLD w\nDEFAULTPALETTEFILE "
                                            "\"pal.bmp\"\nINCLUDE \"b.wld\"\nUSERDATA 2 CAFE\n"
                                            "ENDWORLD w"))},
              {"b.wld", binary},
              {"c.wld", TextBytes("// nothing but a comment")}});
  EXPECT_EQ(LoadWorld("main.wld", world_, archive_), 0);
  EXPECT_TRUE(TakeMessages().empty());
  ASSERT_NE(world_->defaultPaletteFile, nullptr);
  EXPECT_STREQ(world_->defaultPaletteFile, "pal.bmp");
  ASSERT_NE(world_->userData, nullptr);
  // USERDATA 2 CAFE is read as the two bytes 0xCA 0xFE.
  EXPECT_EQ(static_cast<uint8_t*>(world_->userData)[0], 0xCA);
  EXPECT_EQ(static_cast<uint8_t*>(world_->userData)[1], 0xFE);
}

TEST_F(LoaderTest, SyntaxErrorInAnIncludedFileNamesThatFileAndLine) {
  std::string included;
  for (int line = 1; line < 12; ++line) included += "// line " + std::to_string(line) + "\n";
  included += "   ON\n";  // no statement begins with ON
  UseArchive({{"main.wld", TextBytes(Padded("INCLUDE \"inc.wld\"\nINCLUDE \"inc.wld\""))},
              {"inc.wld", TextBytes(included)}});
  EXPECT_EQ(LoadWorld("main.wld", world_, archive_), kErrGeneral);
  EXPECT_EQ(TakeMessages(), Messages{SyntaxError("inc.wld", 12)});
}

TEST_F(LoaderTest, RefusedFilesShowNoMessage) {
  // With byte 4 changed, the header is refused as another version; the unchanged header loads as a
  // fragment file with no fragments.
  Bytes fragmentHeader = {0x02, 0x3D, 'Q', 'Z', 0x00, 0x54, 0x01, 0x00};
  fragmentHeader.resize(40, 0);
  Bytes otherVersion = fragmentHeader;
  otherVersion[4] = 0x01;
  UseArchive({{"short.wld", TextBytes("@@@ not parsed")},
              {"frag.wld", fragmentHeader},
              {"old.wld", otherVersion}});
  struct Case {
    const char* name;
    bool fromArchive;
    int32_t result;
  };
  const Case cases[] = {
      {"missing.wld", true, kErrGeneral},
      {"/nonexistent/dir/missing.wld", false, kErrGeneral},
      {"short.wld", true, kErrGeneral},  // fewer than 28 bytes
      {"frag.wld", true, 0},             // a fragment file without fragments
      {"old.wld", true, kErrFragmentVersion},
  };
  for (const Case& c : cases) {
    // Passing no archive makes the loader look the path up on disk.
    EXPECT_EQ(LoadWorld(c.name, world_, c.fromArchive ? archive_ : nullptr), c.result) << c.name;
    EXPECT_TRUE(TakeMessages().empty()) << c.name;
  }
}

TEST_F(LoaderTest, ParseErrorsStopAtTheFirstAndAreCounted) {
  struct Case {
    const char* label;
    Bytes main;
    Messages messages;
  };
  // The same padding as Padded, appended inside each case's text.
  const std::string padding = "\n// padding past the 28 bytes of a fragment header\n";
  Bytes blob = BinaryTokenWriter().Keyword(kTokenInclude).Name("e.wld").Blob({1, 2, 3}).bytes();
  Bytes invalid = BinaryTokenWriter().Keyword(kTokenInclude).Name("e.wld").Raw({0x71}).bytes();
  Bytes code256 =
      BinaryTokenWriter().Keyword(kTokenInclude).Name("e.wld").Raw({0x81, 0x00}).bytes();
  // The extra 32 bytes lift each binary file past the 28-byte minimum; the error comes before they
  // are reached.
  for (Bytes* b : {&blob, &invalid, &code256}) b->resize(b->size() + 32, 0x03);
  const Case cases[] = {
      {"no_statement",
       TextBytes("// a world file with no statement at all\n"),
       {SyntaxError("main.wld", 2)}},
      {"palette_only",
       TextBytes("DEFAULTPALETTEFILE \"p.bmp\" // and nothing else\n"),
       {SyntaxError("main.wld", 2)}},
      {"ends_inside_a_statement",
       TextBytes("INCLUDE \"e.wld\"\nINCLUDE" + padding),
       {SyntaxError("main.wld", 4)}},
      {"illegal_character",
       TextBytes("INCLUDE \"e.wld\"\n  @ INCLUDE" + padding),
       {"ascii scanner: illegal character in file\nfile: main.wld\nline: 2\n",
        SyntaxError("main.wld", 2)}},
      {"missing_include",
       TextBytes("INCLUDE \"e.wld\"\nINCLUDE \"none.wld\"" + padding),
       {"could not open include file: none.wld\nfile: main.wld\nline: 2\n"}},
      {"blob_is_no_statement", blob, {SyntaxError("main.wld", 0)}},
      {"binary_error_has_no_line",
       invalid,
       {"binary scanner: invalid token in WLD file\nfile: main.wld\n", SyntaxError("main.wld", 0)}},
      {"code_256_is_a_syntax_error", code256, {SyntaxError("main.wld", 0)}},
  };
  for (const Case& c : cases) {
    // Each case gets its own archive with an empty e.wld, so the INCLUDE at the start of each case
    // succeeds and the fault comes later.
    UseArchive({{"main.wld", c.main}, {"e.wld", TextBytes("")}});
    EXPECT_EQ(LoadWorld("main.wld", world_, archive_), kErrGeneral) << c.label;
    EXPECT_EQ(TakeMessages(), c.messages) << c.label;
    // The archive is closed and archive_ cleared before the next UseArchive, and TearDown then
    // finds nothing left to close.
    CloseArchive(archive_);
    archive_ = nullptr;
  }
}

TEST_F(LoaderTest, IncludeIsOpenedBeforeTheNextTokenIsRead) {
  // Were the token after the INCLUDE read first, the illegal character would
  // be reported before the missing include.
  UseArchive({{"main.wld", TextBytes(Padded("INCLUDE \"inc.wld\"\n@"))},
              {"inc.wld", TextBytes("INCLUDE \"nothere.wld\"")}});
  EXPECT_EQ(LoadWorld("main.wld", world_, archive_), kErrGeneral);
  EXPECT_EQ(TakeMessages(),
            Messages{"could not open include file: nothere.wld\nfile: inc.wld\nline: 1\n"});
}

TEST_F(LoaderTest, EndOfAnIncludedFileResumesTheOuterFile) {
  // ENDFILE ends the included file (the text after it is never read), as do
  // the binary end token and a scanner that gives up on an overlong token;
  // the outer file goes on after its INCLUDE each time.
  Bytes binaryEnd = BinaryTokenWriter().End().Raw({0x00, 0x71}).bytes();
  UseArchive(
      {{"main.wld", TextBytes(Padded("INCLUDE \"a.wld\" INCLUDE \"b.wld\" INCLUDE \"a.wld\""))},
       {"a.wld", TextBytes("ENDFILE @@@ \"unterminated")},
       {"b.wld", binaryEnd},
       {"long.wld", TextBytes(std::string(2000, 'n') + " @")},
       {"over.wld", TextBytes(Padded("INCLUDE \"long.wld\" INCLUDE \"a.wld\""))}});
  EXPECT_EQ(LoadWorld("main.wld", world_, archive_), 0);
  EXPECT_TRUE(TakeMessages().empty());

  // The overflow still counts: the load fails, with that one message.
  EXPECT_EQ(LoadWorld("over.wld", world_, archive_), kErrGeneral);
  EXPECT_EQ(TakeMessages(), Messages{"lex: Token buffer overflow\nfile: long.wld\nline: 1\n"});
}

TEST_F(LoaderTest, IncludeWithAnArchiveNeverFallsBackToDisk) {
  ScratchFile onDisk(TextBytes("// exists on disk only"), ".wld");
  // The include names an absolute disk path; with an archive it is looked up only among the
  // archive's members.
  UseArchive({{"main.wld", TextBytes(Padded("INCLUDE \"" + std::string(onDisk.path()) + "\""))}});
  EXPECT_EQ(LoadWorld("main.wld", world_, archive_), kErrGeneral);
  EXPECT_EQ(TakeMessages(), Messages{"could not open include file: " + std::string(onDisk.path()) +
                                     "\nfile: main.wld\nline: 1\n"});

  // Without an archive the same include is read from disk.
  ScratchFile main(TextBytes(Padded("INCLUDE \"" + std::string(onDisk.path()) + "\"")), ".wld");
  EXPECT_EQ(LoadWorld(main.path(), world_, nullptr), 0);
  EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(LoaderTest, FileThatIncludesItselfStopsAtTheNestingLimit) {
  // A unique directory keeps parallel runs from sharing the self-including file.
  auto dir = std::filesystem::temp_directory_path() / UniqueName("vxe-self");
  std::filesystem::create_directories(dir);
  std::string path = (dir / "self.wld").string();
  {
    std::ofstream out(path, std::ios::binary);
    out << Padded("INCLUDE \"" + path + "\"");
  }
  EXPECT_EQ(LoadWorld(path.c_str(), world_, nullptr), kErrGeneral);
  // The same path appears both as the include that went too deep and as the file that contains it.
  EXPECT_EQ(TakeMessages(), Messages{"include files nested too deeply: " + path +
                                     "\nfile: " + path + "\nline: 1\n"});
  std::filesystem::remove_all(dir);
}

TEST_F(LoaderTest, LoadsFromTheCallersStreamAndLeavesItOpen) {
  UseArchive({{"inc.wld", TextBytes("")}});
  std::FILE* stream = StreamOf(ToBytes("INCLUDE \"inc.wld\""));  // short: no fragment test
  EXPECT_EQ(LoadWorldFromStream(stream, world_, archive_), 0);
  EXPECT_TRUE(TakeMessages().empty());
  // 17 is the length of INCLUDE "inc.wld", so the stream was read to its end and left open for the
  // caller.
  EXPECT_EQ(std::ftell(stream), 17);  // still open
  std::fclose(stream);

  stream = StreamOf(ToBytes("INCLUDE \"inc.wld\"\nON"));
  EXPECT_EQ(LoadWorldFromStream(stream, world_, archive_), kErrGeneral);
  EXPECT_EQ(TakeMessages(), Messages{SyntaxError("(unknown)", 2)});
  std::fclose(stream);
}

TEST(ParserError, AddsFileAndLineOnlyWithATokenSourceAndCutsLongText) {
  TakeMessages();
  // With no context, only the formatted text is shown, and the call returns 1.
  EXPECT_EQ(parError(nullptr, "cannot open world file: %s", "x.wld"), 1);
  ParserContext* context = parCreateContext(nullptr, nullptr);
  // A context without a token source adds no file or line, but it does count the error.
  parError(context, "%s", std::string(400, 'm').c_str());
  EXPECT_EQ(context->errorCount, 1);
  parDestroyContext(context);
  auto boxes = platform::TakeRecordedMessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "cannot open world file: x.wld");
  EXPECT_EQ(boxes[0].title, "World File Parser");
  EXPECT_EQ(boxes[0].icon, platform::MessageBoxIcon::Error);
  // The 400-character text is cut to 255 characters.
  EXPECT_EQ(boxes[1].text, std::string(255, 'm'));
}

// The world fuzzer's seeds, packed as its harness packs them: the input split
// at 00 FF 00 FF into a.wld to d.wld beside a small bitmap and wave, a.wld
// loaded into a world with sound channels. Seeds are whole, valid files so
// that fuzzing starts deep in every statement; those listed here are kept to
// be refused. The one allowed message is the missing callback's warning,
// which a seed reaches on purpose.
TEST(WorldFuzzSeeds, ValidSeedsLoadWithoutAnError) {
  // Token-level seeds, and seeds whose last statement fails on purpose
  // (include_chain's second file is a bare token stream; statements_actors
  // ends in an actor naming a sound that does not exist).
  const std::set<std::string> refused = {
      "ascii_syntax_error", "ascii_tokens",  "binary_operands",
      "fragment_header",    "self_include",  "token_overflow",
      "statements_refused", "include_chain", "statements_actors"};
  const auto corpus = std::filesystem::path(VXE_FUZZ_CORPUS) / "fuzz_world";
  WaveSpec wave;
  wave.rate = 11025;
  wave.data = RampBytes(32, 128);
  // An 8 by 8 bitmap whose pixel values run from 0 to 63.
  const Bytes bitmap = BuildBmp(Bmp8(8, 8, [](int x, int y) { return uint8_t(8 * y + x); }));
  int loaded = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    const std::string label = entry.path().filename().string();
    if (refused.count(label) != 0) continue;
    SCOPED_TRACE(label);
    std::ifstream in(entry.path(), std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Example: bytes X 00FF00FF Y give a.wld = X and b.wld = Y, and the loop stops there; d.wld,
    // if reached, takes all remaining bytes, separators included.
    const uint8_t separator[] = {0x00, 0xFF, 0x00, 0xFF};
    std::vector<ArchiveMember> members;
    auto start = bytes.begin();
    for (char file = 'a'; file <= 'd'; ++file) {
      auto at =
          file == 'd' ? bytes.end() : std::search(start, bytes.end(), separator, separator + 4);
      members.push_back({std::string(1, file) + ".wld", Bytes(start, at)});
      if (at == bytes.end()) break;
      start = at + 4;
    }
    members.push_back({"snd.wav", BuildWave(wave)});
    members.push_back({"tex.bmp", bitmap});
    ScratchFile file(BuildArchive(members), ".vxe");
    ResourceArchive* archive = OpenArchive(file.path(), 20);
    ASSERT_NE(archive, nullptr);
    World* world = CreateWorld(nullptr, 4, nullptr);
    // Drops boxes left by the previous seed before this seed is loaded.
    TakeMessages();
    EXPECT_EQ(LoadWorld("a.wld", world, archive), 0);
    for (const std::string& message : TakeMessages()) {
      // rfind(prefix, 0) == 0 holds only when the message starts with the callback warning.
      EXPECT_EQ(message.rfind("could not find callback: ", 0), 0u) << message;
    }
    DestroyWorld(world);
    CloseArchive(archive);
    ++loaded;
  }
  // Requires at least 8 seeds to have loaded, so an empty or misplaced corpus directory cannot
  // pass with no cases.
  EXPECT_GE(loaded, 8);
}

}  // namespace
}  // namespace vxe::testing
