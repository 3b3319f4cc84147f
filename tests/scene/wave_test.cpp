// Wave definitions: header parsing from archive members and plain files,
// sample reads, streaming, and the wave's hold on its archive.
#include "engine/scene/wave.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/dictionary.h"
#include "engine/core/world.h"
#include "engine/scene/archive.h"
#include "tests/support/archive_writer.h"
#include "tests/support/wave_writer.h"

namespace vxe {
namespace {

using testing::BuildWave;
using testing::Bytes;
using testing::ScratchFile;
using testing::WaveSpec;

// The canonical 44-byte header of a mono 8-bit 22,050 Hz file with 11,025
// data bytes, written out by hand.
Bytes CanonicalWave() {
  // The bytes are little-endian. Data starts at offset 44, and the file totals 44 + 11025 + 1 pad
  // byte.
  Bytes b = {
      'R',  'I',  'F',  'F',  0x31, 0x2B, 0x00, 0x00,                     // 36 + 11025 = 0x2B31
      'W',  'A',  'V',  'E',  'f',  'm',  't',  ' ',  16, 0, 0, 0, 1, 0,  // PCM
      1,    0,                                                            // mono
      0x22, 0x56, 0x00, 0x00,                                             // 22050
      0x22, 0x56, 0x00, 0x00,                                             // bytes per second
      1,    0,    8,    0,                                                // block align, bits
      'd',  'a',  't',  'a',  0x11, 0x2B, 0x00, 0x00,                     // 11025
  };
  // Data byte k holds (uint8_t)k, so a read at any offset can be checked against that offset.
  for (int i = 0; i < 11025; ++i) b.push_back(static_cast<uint8_t>(i));
  b.push_back(0);  // pad byte of the odd data chunk
  return b;
}

class WaveTest : public ::testing::Test {
 protected:
  // Each test gets a fresh world.
  void SetUp() override { world_ = CreateWorld(nullptr, 0, nullptr); }
  void TearDown() override {
    DestroyWorld(world_);
    for (ResourceArchive* a : archives_) CloseArchive(a);
  }

  // An archive holding `bytes` as "a.wav", kept open by the fixture.
  ResourceArchive* ArchiveWith(const Bytes& bytes) {
    // A scratch file stays in files_ for the whole test, so the archive's path keeps pointing at a
    // real file.
    files_.push_back(
        std::make_unique<ScratchFile>(testing::BuildArchive({{"a.wav", bytes}}), ".vxe"));
    ResourceArchive* archive = OpenArchive(files_.back()->path(), 4);
    EXPECT_NE(archive, nullptr);
    // Tracked archives are closed in TearDown. A test that closes one itself must pop it, as the
    // kept-alive test does.
    archives_.push_back(archive);
    return archive;
  }

  // DefineWave returns the existing wave for a tag it already knows, so a test that defines
  // several waves passes distinct tags.
  WaveDefinition* WaveOf(const Bytes& bytes, const char* tag = "w") {
    return DefineWave(world_, tag, "a.wav", ArchiveWith(bytes));
  }

  World* world_ = nullptr;
  std::vector<std::unique_ptr<ScratchFile>> files_;
  std::vector<ResourceArchive*> archives_;
};

TEST_F(WaveTest, CanonicalHeaderFromAnArchiveMember) {
  WaveDefinition* wave = WaveOf(CanonicalWave());
  ASSERT_NE(wave, nullptr);
  // The format fields are not filled until _vxeReadWaveHeader runs, so the sample rate is still 0
  // here.
  EXPECT_EQ(wave->sampleRate, 0u);
  EXPECT_EQ(wave->formatTag, 1u);
  EXPECT_EQ(wave->bitsPerSample, 8u);
  platform::WaveFormat f{};
  uint32_t size = 0;
  ASSERT_EQ(_vxeReadWaveHeader(wave, &f, &size), 0);
  EXPECT_EQ(f.formatTag, 1);
  EXPECT_EQ(f.channels, 1);
  EXPECT_EQ(f.samplesPerSecond, 22050u);
  EXPECT_EQ(f.blockAlign, 1);
  EXPECT_EQ(f.extraSize, 0);
  EXPECT_EQ(size, 11025u);
  EXPECT_EQ(wave->sampleRate, 22050u);
  // The length matches data size × 1000 / byte rate: 11025 × 1000 / 22050 = 500. The plain 16-bit
  // file below gives 40 × 1000 / 2000 = 20.
  EXPECT_EQ(wave->length, 500u);
  EXPECT_EQ(wave->dataOffset, 44u);
  EXPECT_EQ(wave->dataSize, 11025u);
  EXPECT_EQ(wave->openCount, 0u) << "a call opens and closes the source itself";

  uint8_t bytes[4] = {};
  // Reading 4 bytes from 11021 ends exactly at the data size of 11025. The last byte read is data
  // byte 11024.
  ASSERT_EQ(_vxeReadWaveAt(wave, 11021, 4, bytes), 0);
  EXPECT_EQ(bytes[3], static_cast<uint8_t>(11024));
  // The range 11022 + 4 = 11026 goes past the data chunk, which is refused even though the pad
  // byte exists in the file.
  EXPECT_EQ(_vxeReadWaveAt(wave, 11022, 4, bytes), kErrGeneral) << "past the data chunk";
}

TEST_F(WaveTest, HeaderVariantsAndMalformedFiles) {
  // Each variant is a 100-byte ramp wave with one tweak applied to its spec.
  auto spec = [](auto change) {
    WaveSpec s;
    s.data = testing::RampBytes(100);
    change(s);
    return BuildWave(s);
  };
  Bytes listFirst = spec([](WaveSpec& s) { s.extraChunks = {{"LIST", Bytes(7, 'x')}}; });
  // This is a 14-byte AVI form: an 8-byte header, then a body of 5 bytes and a pad byte. The wave
  // placed after it therefore has its data at 14 + 44.
  Bytes otherFormFirst = {'R', 'I', 'F', 'F', 5, 0, 0, 0, 'A', 'V', 'I', ' ', 1, 0};
  Bytes canonical = spec([](WaveSpec&) {});
  otherFormFirst.insert(otherFormFirst.end(), canonical.begin(), canonical.end());
  Bytes truncated = canonical;
  truncated.resize(truncated.size() - 1);
  Bytes dataTooLong = canonical;
  // In the 44-byte layout, offset 40 is the low byte of the data chunk's size. Changing 100 to 101
  // claims one byte the file lacks.
  dataTooLong[40] = 101;  // the data chunk claims one byte more than the file has
  Bytes noByteRate = canonical;
  // Offsets 28 to 31 hold the bytes-per-second field.
  std::memset(noByteRate.data() + 28, 0, 4);
  Bytes formTooShort = canonical;
  // The form size 4 + 24 covers 'WAVE' and the 24-byte format chunk (8-byte header and 16-byte
  // body), so the form ends before the data chunk.
  formTooShort[4] = 4 + 24;  // the form ends after the format chunk
  formTooShort[5] = formTooShort[6] = formTooShort[7] = 0;

  struct Case {
    const char* what;
    Bytes file;
    int32_t result;
    uint32_t dataOffset;
    uint16_t extraSize;
  };
  // A format body longer than 16 moves the data by the same amount. The LIST chunk's header, 7
  // bytes and pad add 16. The 36-byte file holds only the RIFF header and the format chunk.
  const Case cases[] = {
      {"18-byte format", spec([](WaveSpec& s) { s.formatChunkSize = 18; }), 0, 46, 0},
      {"20-byte format: 18 kept, data after the body",
       spec([](WaveSpec& s) { s.formatChunkSize = 20; }), 0, 48, 0},
      {"odd LIST chunk skipped with its pad", listFirst, 0, 44 + 16, 0},
      {"another RIFF form skipped", otherFormFirst, 0, 14 + 44, 0},
      {"data size 0", spec([](WaveSpec& s) { s.data.clear(); }), kErrGeneral, 0, 0},
      {"14-byte format", spec([](WaveSpec& s) { s.formatChunkSize = 14; }), kErrGeneral, 0, 0},
      {"no data chunk", Bytes(canonical.begin(), canonical.begin() + 36), kErrGeneral, 0, 0},
      {"data chunk cut short", truncated, kErrGeneral, 0, 0},
      {"data chunk beyond the end", dataTooLong, kErrGeneral, 0, 0},
      {"byte rate 0", noByteRate, kErrGeneral, 0, 0},
      {"form ends before the data", formTooShort, kErrGeneral, 0, 0},
      {"not RIFF", Bytes(64, 'Q'), kErrGeneral, 0, 0},
      {"empty", Bytes{}, kErrGeneral, 0, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case needs its own tag, or DefineWave would return the first case's wave.
    std::string tag = "w" + std::to_string(n++);
    WaveDefinition* wave = WaveOf(c.file, tag.c_str());
    ASSERT_NE(wave, nullptr) << c.what;
    platform::WaveFormat f{};
    uint32_t size = 0;
    EXPECT_EQ(_vxeReadWaveHeader(wave, &f, &size), c.result) << c.what;
    if (c.result == 0) {
      EXPECT_EQ(wave->dataOffset, c.dataOffset) << c.what;
      EXPECT_EQ(size, 100u) << c.what;
      EXPECT_EQ(f.extraSize, c.extraSize) << c.what;
    } else {
      // A refused header leaves the sample rate unset.
      EXPECT_EQ(wave->sampleRate, 0u) << c.what;
    }
    // The source is closed again on both success and failure.
    EXPECT_EQ(wave->openCount, 0u) << c.what;
  }
}

TEST_F(WaveTest, PlainFileAndTheArchiveKeptAliveAfterClose) {
  WaveSpec s;
  s.bits = 16;
  s.rate = 1000;
  s.data = testing::RampBytes(40);
  ScratchFile file(BuildWave(s), ".wav");
  // A null archive makes the name a plain file path.
  WaveDefinition* plain = DefineWave(world_, "plain", file.path(), nullptr);
  ASSERT_NE(plain, nullptr);
  platform::WaveFormat f{};
  uint32_t size = 0;
  ASSERT_EQ(_vxeReadWaveHeader(plain, &f, &size), 0);
  EXPECT_EQ(plain->bitsPerSample, 16u);
  EXPECT_EQ(plain->length, 20u);
  uint8_t two[2] = {};
  // These are the last two of the 40 bytes, and the ramp puts value 39 at index 39.
  ASSERT_EQ(_vxeReadWaveAt(plain, 38, 2, two), 0);
  EXPECT_EQ(two[1], 39);

  // Defining a wave with a missing file still succeeds; the failure shows up only when the wave is
  // read or opened.
  WaveDefinition* missing = DefineWave(world_, "missing", "/nonexistent/x.wav", nullptr);
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(_vxeReadWaveHeader(missing, &f, &size), kErrGeneral);
  EXPECT_EQ(_vxeOpenWave(missing), kErrGeneral);

  // The loader closes its archive right after reading; the wave reads later.
  ResourceArchive* archive = ArchiveWith(CanonicalWave());
  WaveDefinition* kept = DefineWave(world_, "kept", "a.wav", archive);
  ASSERT_NE(kept, nullptr);
  // The archive is popped so that TearDown does not close it a second time. The header read after
  // the close still succeeds.
  CloseArchive(archive);
  archives_.pop_back();
  ASSERT_EQ(_vxeReadWaveHeader(kept, &f, &size), 0);
  EXPECT_EQ(size, 11025u);
}

TEST_F(WaveTest, DefineLookUpAndDelete) {
  WaveDefinition* wave = WaveOf(CanonicalWave(), "boom");
  ASSERT_NE(wave, nullptr);
  // Reusing the tag returns the existing wave, and the new file name is ignored.
  EXPECT_EQ(DefineWave(world_, "boom", "other.wav", nullptr), wave);
  EXPECT_EQ(IsWaveDefinition(wave), 0);
  EXPECT_EQ(IsWaveDefinition(world_), kErrGeneral);
  ASSERT_NE(DefineCallback(world_, "cb", nullptr), nullptr);
  // A tag already held by a callback makes DefineWave return null.
  EXPECT_EQ(DefineWave(world_, "cb", "a.wav", nullptr), nullptr) << "tag of another kind";

  wave->header.count = 1;  // a sound definition uses it
  EXPECT_EQ(DeleteWave(world_, wave), kErrGeneral);
  wave->header.count = 0;
  // Opens are counted, so two opens need two closes. After one close the handle is still set.
  ASSERT_EQ(_vxeOpenWave(wave), 0);
  ASSERT_EQ(_vxeOpenWave(wave), 0);
  EXPECT_EQ(wave->openCount, 2u);
  ASSERT_EQ(_vxeCloseWave(wave), 0);
  EXPECT_NE(wave->openHandle, nullptr);
  EXPECT_EQ(DeleteWave(world_, wave), 0) << "an open wave closes with it";
  EXPECT_EQ(FindEntryInDictionary(world_, "boom"), nullptr);
}

TEST_F(WaveTest, StreamLoopsOrPadsWithSilence) {
  struct Case {
    const char* what;
    uint16_t bits;
    int32_t state;
    int32_t endState;
  };
  const Case cases[] = {
      {"loop", 8, kWaveStreamLoop, kWaveStreamLoop},
      {"once, 8-bit silence", 8, kWaveStreamOnce, 1300},
      {"once, 16-bit silence", 16, kWaveStreamOnce, 1300},
  };
  for (const Case& c : cases) {
    WaveSpec s;
    s.bits = c.bits;
    // The ramp starts at 1, so data index k holds (uint8_t)(k + 1).
    s.data = testing::RampBytes(1000, 1);
    WaveDefinition* wave = WaveOf(BuildWave(s), c.what);
    platform::WaveFormat f{};
    uint32_t size = 0;
    ASSERT_EQ(_vxeReadWaveHeader(wave, &f, &size), 0);
    // The buffer is pre-filled with 0xAA so that any byte the stream failed to write would show.
    std::vector<uint8_t> out(1500, 0xAA);
    uint32_t position = 800;
    int32_t state = c.state;
    // Streaming is refused until _vxeOpenWave has run.
    EXPECT_EQ(_vxeReadWaveStream(wave, &position, 1500, out.data(), &state), kErrGeneral)
        << "the wave must be open";
    ASSERT_EQ(_vxeOpenWave(wave), 0);
    ASSERT_EQ(_vxeReadWaveStream(wave, &position, 1500, out.data(), &state), 0) << c.what;
    // The stream starts at 800 and moves 1500 bytes. The first 200 bytes come from indices 800 to
    // 999. In loop mode the end position is 2300 mod 1000 = 300.
    EXPECT_EQ(position, 300u) << c.what;
    // In once mode the state ends equal to the number of silence bytes written: 1300 here, and 10
    // in the check below.
    EXPECT_EQ(state, c.endState) << c.what;
    EXPECT_EQ(out[0], static_cast<uint8_t>(801)) << c.what;
    EXPECT_EQ(out[199], static_cast<uint8_t>(1000)) << c.what;
    if (c.state == kWaveStreamLoop) {
      // The data wraps to index 0 at out[200] and again at out[1200]. out[1499] is index 299,
      // which holds 300.
      EXPECT_EQ(out[200], 1) << c.what;
      EXPECT_EQ(out[1200], 1) << c.what;
      EXPECT_EQ(out[1499], static_cast<uint8_t>(300)) << c.what;
    } else {
      // Silence is 0x80 for 8-bit samples and 0 for 16-bit samples.
      uint8_t silence = c.bits == 8 ? 0x80 : 0x00;
      EXPECT_EQ(std::vector<uint8_t>(out.begin() + 200, out.end()),
                std::vector<uint8_t>(1300, silence))
          << c.what;
    }
    // A position at the end restarts at 0; a stream played once is silence.
    position = 1000;
    state = kWaveStreamOnce;
    ASSERT_EQ(_vxeReadWaveStream(wave, &position, 10, out.data(), &state), 0);
    EXPECT_EQ(state, 10) << c.what;
    EXPECT_EQ(position, 10u) << c.what;
    // Each case closes the wave to balance its single open.
    _vxeCloseWave(wave);
  }
}

}  // namespace
}  // namespace vxe
