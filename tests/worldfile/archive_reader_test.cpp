/*
 * Checks the resource archive reader against images on scratch files: a count, a directory of
 * offsets and names closed by an end-marker entry, then the member bytes. Each test opens the
 * archive with a fixed number of entry handles and opens members by name. It moves and reads
 * inside them with seek, read and tell, then closes the handles. Further tests cover listing by
 * extension, refusal of broken directories, and the reference counts that keep an archive alive;
 * one hand-written image checks the archive writer itself.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/scene/archive.h"
#include "tests/support/archive_writer.h"

namespace vxe {
namespace {

using testing::ArchiveMember;
using testing::BuildArchive;
using testing::Bytes;
using testing::PutInt32;
using testing::ScratchFile;
using testing::TextBytes;

// Opens an archive over a scratch file and closes it at the end of the test.
struct OpenedArchive {
  // Members start in declaration order, so file is on disk before OpenArchive reads its path;
  // handles sets how many members may be open at once. The destructor body closes the archive
  // before the scratch file goes.
  explicit OpenedArchive(const Bytes& bytes, int32_t handles = 4)
      : file(bytes, ".vxe"), archive(OpenArchive(file.path(), handles)) {}
  ~OpenedArchive() { CloseArchive(archive); }
  ScratchFile file;
  ResourceArchive* archive;
};

// Sizes the string from the member and reads it in one all-or-nothing call that returns 1. A
// failed read gives "?", and an empty member skips the read.
std::string ReadAll(ArchiveEntry* e) {
  std::string s(GetArchiveEntrySize(e), '\0');
  if (!s.empty() && ReadArchiveEntry(e, s.data(), static_cast<int32_t>(s.size())) != 1) return "?";
  return s;
}

// Written by hand from the layout, so that the writer and reader cannot
// share a mistake: two members "a.txt" = "abc" and "B.BMP" = "xy", then the
// end marker named "end".
const Bytes kLiteralArchive = {
    3,  0,   0,   0,                                                         // N = 3
    55, 0,   0,   0,   'a', '.', 't', 'x', 't', 0, 0, 0, 0, 0, 0,   0,   0,  // offset 4 + 51
    58, 0,   0,   0,   'B', '.', 'B', 'M', 'P', 0, 0, 0, 0, 0, 0,   0,   0,   60,  0,  0,
    0,  'e', 'n', 'd', 0,   0,   0,   0,   0,   0, 0, 0, 0, 0, 'a', 'b', 'c', 'x', 'y'};

TEST(ArchiveReader, ReadsHandWrittenArchiveAndWriterMatchesIt) {
  OpenedArchive a(kLiteralArchive);
  ASSERT_NE(a.archive, nullptr);
  EXPECT_EQ(a.archive->entryCount, 3);
  ArchiveEntry* txt = OpenArchiveEntry(a.archive, "a.txt");
  ArchiveEntry* bmp = OpenArchiveEntry(a.archive, "b.bmp");
  ASSERT_NE(txt, nullptr);
  ASSERT_NE(bmp, nullptr);
  EXPECT_EQ(ReadAll(txt), "abc");
  EXPECT_EQ(ReadAll(bmp), "xy");
  EXPECT_EQ(OpenArchiveEntry(a.archive, "end"), nullptr) << "the end marker is no member";
  CloseArchiveEntry(txt);
  CloseArchiveEntry(bmp);

  testing::ArchiveOptions options;
  options.endMarkerName = "end";
  // The writer gets the members in the other order and still yields these bytes, so it orders them
  // case-insensitively: "a.txt" comes before "B.BMP" although 'B' is the lower byte.
  EXPECT_EQ(BuildArchive({{"B.BMP", TextBytes("xy")}, {"a.txt", TextBytes("abc")}}, options),
            kLiteralArchive);
}

TEST(ArchiveReader, SeekReadAndTellFollowTheMemberBounds) {
  OpenedArchive a(BuildArchive({{"before", TextBytes("123")},
                                {"ten", TextBytes("0123456789")},
                                {"void", {}},
                                {"zafter", TextBytes("456")}}));
  ASSERT_NE(a.archive, nullptr);

  // Whence 0, 1 and 2 count from the start, the position and the end; for 2 the offset runs
  // backwards, so seek(3, 2) on the ten-byte member lands at 7. A failed seek or read leaves the
  // position as it was.
  enum Op { kSeek, kRead, kTell };
  struct Step {
    Op op;
    int32_t a, b;                 // seek: offset, whence; read: length; tell: -
    int32_t want;                 // result (read: 1/0; tell: position)
    const char* bytes = nullptr;  // read: expected bytes
  };
  struct Case {
    const char* name;
    const char* member;
    std::vector<Step> steps;
  };
  // For the ten-byte member, whence 0 or 1 may reach only positions 0 to 9, while seek(0, 2)
  // reaches 10. A read must fit whole, and a zero-length read succeeds.
  const std::vector<Case> cases = {
      {"offset equal to size fails", "ten", {{kSeek, 10, 0, 0}, {kTell, 0, 0, 0}}},
      {"end then one byte fails",
       "ten",
       {{kSeek, 0, 2, 1}, {kTell, 0, 0, 10}, {kRead, 1, 0, 0}, {kTell, 0, 0, 10}}},
      {"last byte then nothing",
       "ten",
       {{kSeek, 9, 0, 1}, {kRead, 1, 0, 1, "9"}, {kRead, 1, 0, 0}, {kTell, 0, 0, 10}}},
      {"tell after seek", "ten", {{kSeek, 3, 0, 1}, {kTell, 0, 0, 3}}},
      {"negative offsets", "ten", {{kSeek, -1, 0, 0}, {kSeek, -1, 2, 0}, {kTell, 0, 0, 0}}},
      {"back from the end", "ten", {{kSeek, 3, 2, 1}, {kTell, 0, 0, 7}, {kRead, 3, 0, 1, "789"}}},
      {"whence 2 offset equal to size fails", "ten", {{kSeek, 10, 2, 0}}},
      {"relative moves stay inside",
       "ten",
       {{kSeek, 4, 0, 1},
        {kSeek, 5, 1, 1},
        {kTell, 0, 0, 9},
        {kSeek, 1, 1, 0},
        {kSeek, -9, 1, 1},
        {kTell, 0, 0, 0},
        {kSeek, -1, 1, 0},
        {kTell, 0, 0, 0}}},
      {"unknown whence", "ten", {{kSeek, 0, 3, 0}, {kSeek, 0, -1, 0}}},
      {"read all or nothing",
       "ten",
       {{kRead, 4, 0, 1, "0123"}, {kRead, 7, 0, 0}, {kTell, 0, 0, 4}, {kRead, 6, 0, 1, "456789"}}},
      {"zero and negative lengths",
       "ten",
       {{kRead, 0, 0, 1, ""}, {kRead, -1, 0, 0}, {kTell, 0, 0, 0}}},
      // Rewinding an empty member works, as every reader rewinds its file.
      {"empty member",
       "void",
       {{kSeek, 0, 0, 1},
        {kSeek, 1, 0, 0},
        {kSeek, 0, 1, 0},
        {kSeek, 0, 2, 1},
        {kTell, 0, 0, 0},
        {kRead, 0, 0, 1, ""},
        {kRead, 1, 0, 0}}},
      {"no spill into the next member", "before", {{kRead, 4, 0, 0}, {kRead, 3, 0, 1, "123"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArchiveEntry* e = OpenArchiveEntry(a.archive, c.member);
    ASSERT_NE(e, nullptr);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      SCOPED_TRACE("step " + std::to_string(i));
      if (s.op == kSeek) {
        EXPECT_EQ(SeekArchiveEntry(e, s.a, s.b), s.want);
      } else if (s.op == kTell) {
        EXPECT_EQ(TellArchiveEntry(e), s.want);
      } else {
        char buf[16];
        // The '#' filling shows whether a failed read copied anything.
        std::memset(buf, '#', sizeof buf);
        EXPECT_EQ(ReadArchiveEntry(e, buf, s.a), s.want);
        if (s.bytes != nullptr) {
          // Only strlen(s.bytes) bytes are compared, so an expected "" checks the result code
          // alone.
          EXPECT_EQ(std::string(buf, std::strlen(s.bytes)), s.bytes);
        } else {
          EXPECT_EQ(buf[0], '#') << "a failed read copies nothing";
        }
      }
    }
    // Closing matters, because thirteen cases share an archive opened with four handle slots.
    EXPECT_EQ(CloseArchiveEntry(e), 1);
  }
}

TEST(ArchiveReader, LooksUpNamesCaseInsensitively) {
  ArchiveMember members[] = {{"Alpha.WLD", TextBytes("1")},
                             {"beta.bmp", TextBytes("22")},
                             {"_under", TextBytes("333")},
                             {"twelve_chars", TextBytes("4444")},
                             {"Zed", TextBytes("55555")}};
  testing::ArchiveOptions options;
  options.endMarkerName = "";  // sorts first: look-ups must still find the last member
  OpenedArchive a(BuildArchive({std::begin(members), std::end(members)}, options), 8);
  ASSERT_NE(a.archive, nullptr);
  // Names hold at most 12 characters, the 13th byte of each directory name being its NUL, so
  // "twelve_chars" is found and one more letter is not. "alpha" misses "Alpha.WLD" because the
  // whole name must match.
  const struct {
    const char* name;
    int32_t size;  // -1: not found
  } cases[] = {
      {"alpha.wld", 1}, {"ALPHA.WLD", 1},      {"BeTa.BmP", 2}, {"_UNDER", 3}, {"TWELVE_CHARS", 4},
      {"zed", 5},       {"twelve_charsx", -1}, {"alpha", -1},   {"", -1},      {"zz", -1},
      {"a", -1},
  };
  for (const auto& c : cases) {
    ArchiveEntry* e = OpenArchiveEntry(a.archive, c.name);
    // A miss gives a null handle, whose size is -1; the table uses that for not found.
    EXPECT_EQ(GetArchiveEntrySize(e), c.size) << c.name;
    CloseArchiveEntry(e);
  }
  EXPECT_EQ(OpenArchiveEntry(a.archive, nullptr), nullptr);
  EXPECT_EQ(OpenArchiveEntry(nullptr, "zed"), nullptr);
}

TEST(ArchiveReader, HandleSlotsRunOutAndAreReused) {
  OpenedArchive a(BuildArchive({{"m", TextBytes("abc")}}), 3);
  ASSERT_NE(a.archive, nullptr);
  ArchiveEntry* e[3];
  // All three slots hold the same member, and a fourth open fails whatever case its name is in.
  for (auto& slot : e) {
    slot = OpenArchiveEntry(a.archive, "m");
    ASSERT_NE(slot, nullptr);
  }
  EXPECT_EQ(OpenArchiveEntry(a.archive, "M"), nullptr);
  // Each handle keeps its own position.
  char c;
  ASSERT_EQ(ReadArchiveEntry(e[0], &c, 1), 1);
  EXPECT_EQ(TellArchiveEntry(e[0]), 1);
  EXPECT_EQ(TellArchiveEntry(e[2]), 0);

  // e[1] still points at its slot, and every later call through it fails as for a null handle: 0
  // for close, read and seek, and -1 for tell and size.
  EXPECT_EQ(CloseArchiveEntry(e[1]), 1);
  EXPECT_EQ(CloseArchiveEntry(e[1]), 0) << "already closed";
  EXPECT_EQ(CloseArchiveEntry(nullptr), 0);
  EXPECT_EQ(ReadArchiveEntry(e[1], &c, 1), 0);
  EXPECT_EQ(SeekArchiveEntry(e[1], 0, 0), 0);
  EXPECT_EQ(TellArchiveEntry(e[1]), -1);
  EXPECT_EQ(GetArchiveEntrySize(e[1]), -1);
  EXPECT_EQ(TellArchiveEntry(nullptr), -1);
  EXPECT_EQ(GetArchiveEntrySize(nullptr), -1);

  // The freed slot is taken again with its position reset to 0, so closing e[1] below closes this
  // handle.
  ArchiveEntry* again = OpenArchiveEntry(a.archive, "m");
  EXPECT_EQ(again, e[1]) << "the freed slot is taken";
  EXPECT_EQ(TellArchiveEntry(again), 0);
  for (ArchiveEntry* x : {e[0], e[1], e[2]}) EXPECT_EQ(CloseArchiveEntry(x), 1);

  // With zero slots the archive opens, yet no member can be opened.
  OpenedArchive none(BuildArchive({{"m", TextBytes("abc")}}), 0);
  ASSERT_NE(none.archive, nullptr);
  EXPECT_EQ(OpenArchiveEntry(none.archive, "m"), nullptr);
}

TEST(ArchiveReader, ListsMembersByExtension) {
  OpenedArchive a(BuildArchive({{"a.bmp", {}},
                                {"B.BMP", {}},
                                {"c.wld", {}},
                                {"d.Bmp", {}},
                                {"e", {}},
                                {"f.x.bmp", {}},
                                {"g.bmpx", {}}}));
  ASSERT_NE(a.archive, nullptr);
  // names holds ten 13-byte records, each a name and its NUL. count starts at -7 so an unwritten
  // count shows, and the byte after the last record must stay '#'.
  auto list = [&](const char* pattern, int32_t max) {
    char names[10 * 13];
    std::memset(names, '#', sizeof names);
    int32_t count = -7;
    ListArchiveEntries(a.archive, pattern, names, max, &count);
    std::vector<std::string> out;
    for (int32_t i = 0; i < count; ++i) out.emplace_back(names + 13 * i);
    if (count >= 0 && count < 10) {
      EXPECT_EQ(names[13 * count], '#') << "wrote past the count";
    }
    return out;
  };
  using V = std::vector<std::string>;
  // A pattern is compared, case-insensitively, with the name's tail from its last dot, or with
  // empty text when the name has none. So "f.x.bmp" matches, "g.bmpx" does not, and "" finds only
  // "e"; results come in directory order.
  EXPECT_EQ(list(".BMP", 10), (V{"a.bmp", "B.BMP", "d.Bmp", "f.x.bmp"}));
  EXPECT_EQ(list("*", 10), (V{"a.bmp", "B.BMP", "c.wld", "d.Bmp", "e", "f.x.bmp", "g.bmpx"}));
  EXPECT_EQ(list("*.wld", 10).size(), 7u) << "a pattern beginning with * lists everything";
  EXPECT_EQ(list(".wld", 10), (V{"c.wld"}));
  EXPECT_EQ(list("", 10), (V{"e"}));
  EXPECT_EQ(list("bmp", 10), V{});
  // max caps the count: two matches are written here, and a max of 0 or below writes none.
  EXPECT_EQ(list(".bmp", 2), (V{"a.bmp", "B.BMP"}));
  EXPECT_EQ(list("*", 0), V{});
  EXPECT_EQ(list("*", -3), V{});

  int32_t count = -7;
  // A null archive still sets the count to 0.
  ListArchiveEntries(nullptr, "*", nullptr, 5, &count);
  EXPECT_EQ(count, 0);
}

TEST(ArchiveReader, EndMarkerOnlyArchiveIsEmpty) {
  testing::ArchiveOptions options;
  options.endMarkerName = "end";
  // An archive holding only its end-marker entry opens, yet has nothing to open or list.
  OpenedArchive a(BuildArchive({}, options));
  ASSERT_NE(a.archive, nullptr);
  EXPECT_EQ(OpenArchiveEntry(a.archive, "end"), nullptr);
  char names[13];
  int32_t count = -1;
  ListArchiveEntries(a.archive, "*", names, 1, &count);
  EXPECT_EQ(count, 0);
}

TEST(ArchiveReader, RefusesMalformedDirectories) {
  const Bytes good = BuildArchive({{"a", TextBytes("abc")}, {"b", TextBytes("de")}});
  // Directory ends at 4 + 3 x 17 = 55; members at 55 and 58, end marker 60.
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // Copies the good image with one 32-bit value written at byte at; an entry's name lies 4 bytes
  // past its DirectoryEntryOffset.
  auto patched = [&](size_t at, int32_t value) {
    Bytes b = good;
    PutInt32(b, at, value);
    return b;
  };
  Bytes unterminated = good;
  // Thirteen 'x' fill member b's whole name field, leaving no NUL.
  std::memset(unterminated.data() + testing::DirectoryEntryOffset(1) + 4, 'x', 13);
  Bytes unterminatedMarker = good;
  std::memset(unterminatedMarker.data() + testing::DirectoryEntryOffset(2) + 4, 'x', 13);
  // In the good image a starts at 55, b at 58, and the end marker's offset 60 is the file's
  // length. So 54 for b falls before a, 20 lies inside the directory, and 61 passes the end. A
  // count of 4 needs 4 + 4 x 17 = 72 bytes of directory.
  const Case cases[] = {
      {"empty file", {}},
      {"shorter than the count", {1, 0, 0}},
      {"no entries", patched(0, 0)},
      {"negative count", patched(0, -1)},
      {"count past the file", patched(0, 4)},
      {"huge count", patched(0, 0x7FFFFFFF)},
      {"directory cut short", Bytes(good.begin(), good.begin() + 40)},
      {"offset decreases", patched(testing::DirectoryEntryOffset(1), 56 - 2)},
      {"offset into the directory", patched(testing::DirectoryEntryOffset(0), 20)},
      {"negative offset", patched(testing::DirectoryEntryOffset(0), -5)},
      {"end past the file", patched(testing::DirectoryEntryOffset(2), 61)},
      {"member past the file", patched(testing::DirectoryEntryOffset(1), 0x7FFFFFF0)},
      {"name without its NUL", unterminated},
      {"end marker name without its NUL", unterminatedMarker},
  };
  {
    // The unpatched image must open, so each case below fails only for its own change.
    OpenedArchive ok(good);
    ASSERT_NE(ok.archive, nullptr);
  }
  for (const Case& c : cases) {
    ScratchFile f(c.bytes, ".vxe");
    ResourceArchive* a = OpenArchive(f.path(), 4);
    EXPECT_EQ(a, nullptr) << c.name;
    CloseArchive(a);
  }
  EXPECT_EQ(OpenArchive("/nonexistent/dir/none.vxe", 4), nullptr);
  EXPECT_EQ(OpenArchive(nullptr, 4), nullptr);
  ScratchFile f(good, ".vxe");
  // A negative handle count is refused even for a good file.
  EXPECT_EQ(OpenArchive(f.path(), -1), nullptr);
}

TEST(ArchiveReader, DataBeyondTheEndMarkerIsIgnored) {
  Bytes bytes = BuildArchive({{"a", TextBytes("abc")}});
  bytes.push_back('!');
  OpenedArchive a(bytes);
  ASSERT_NE(a.archive, nullptr);
  ArchiveEntry* e = OpenArchiveEntry(a.archive, "a");
  EXPECT_EQ(ReadAll(e), "abc");
  // After reading all three bytes the position is 3, and moving one further fails. The member ends
  // at its size, although a byte follows the end marker's offset.
  EXPECT_EQ(SeekArchiveEntry(e, 1, 1), 0);
  CloseArchiveEntry(e);
}

// Users that read the archive after its opener closed it keep it alive; under
// AddressSanitizer a read of a freed mapping or table would abort the test.
TEST(ArchiveReader, ArchiveLivesWhileUsed) {
  ScratchFile f(BuildArchive({{"a", TextBytes("abc")}, {"b", TextBytes("xyz")}}), ".vxe");
  ResourceArchive* archive = OpenArchive(f.path(), 2);
  ASSERT_NE(archive, nullptr);
  ArchiveEntry* open = OpenArchiveEntry(archive, "a");
  // The opener's reference, the open member and RetainArchive each hold the archive; CloseArchive
  // drops only the opener's, so open and kept stay usable.
  ResourceArchive* kept = RetainArchive(archive);
  EXPECT_EQ(kept, archive);
  CloseArchive(archive);

  EXPECT_EQ(ReadAll(open), "abc") << "an open member survives CloseArchive";
  EXPECT_EQ(CloseArchiveEntry(open), 1);
  ArchiveEntry* later = OpenArchiveEntry(kept, "b");
  EXPECT_EQ(ReadAll(later), "xyz") << "a retained archive still opens members";
  // This leaves later as the only holder.
  ReleaseArchive(kept);
  ASSERT_EQ(SeekArchiveEntry(later, 0, 0), 1);
  EXPECT_EQ(ReadAll(later), "xyz") << "the last open member holds the archive";
  EXPECT_EQ(CloseArchiveEntry(later), 1);  // frees the archive
  EXPECT_EQ(RetainArchive(nullptr), nullptr);
  ReleaseArchive(nullptr);
}

}  // namespace
}  // namespace vxe
