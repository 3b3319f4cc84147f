/*
 * Checks render-method numbering and the four draw tables against a hand-written reference set of
 * method numbers. The tests cover which numbers have draw entries, how a method's bit fields
 * decode, whether every world-language keyword parses to a drawable method, and how the tables are
 * filled. The engine's predicate, its listing function, the keyword parser and the filled table
 * slots are each compared with that set. The DrawTables fixture rebuilds the tables before and
 * after each test because one test writes fake entries into them.
 */
#include "engine/draw/draw_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/core/types.h"
#include "engine/draw/render_method.h"
#include "engine/worldfile/tokens.h"

namespace vxe {
namespace {

// The methods with draw entries, written out from the list of drawable
// methods (not from the bit rules the engine uses).
std::set<uint32_t> ListedMethods() {
  // Texture field 0: method 0, the wire-frame and solid-fill lights, and the solid-fill Gouraud
  // forms, nineteen in all.
  std::set<uint32_t> methods = {0,  2,  6,  10, 18, 22, 3,   7,   11, 19,
                                23, 67, 75, 83, 87, 99, 107, 115, 119};
  for (uint32_t n = 1; n <= 5; ++n) {
    // Plain texture family n: 256n + 3 plus a light or Gouraud offset, twelve methods each; for n
    // = 1 the first is 259 + 4 = 263.
    const uint32_t b = 256 * n + 3;
    for (uint32_t d : {4, 8, 16, 20, 64, 72, 80, 84, 96, 104, 112, 116}) methods.insert(b + d);
  }
  for (uint32_t n : {1, 2, 4, 5}) {
    // Colour-keyed forms start at 256n + 131 (387 for n = 1) and add the offset 0 as well,
    // thirteen each. No keyed texture 3 exists, which is why 903 (771 + 128 + 4) is refused
    // further down.
    const uint32_t t = 256 * n + 131;
    for (uint32_t d : {0, 4, 8, 16, 20, 64, 72, 80, 84, 96, 104, 112, 116}) methods.insert(t + d);
  }
  return methods;
}

TEST(RenderMethod, ExactlyTheListedMethodsHaveDrawEntries) {
  const std::set<uint32_t> listed = ListedMethods();
  // 19 + 5 x 12 + 4 x 13 = 131.
  ASSERT_EQ(listed.size(), 131u);
  // Every number below 4096 is checked, so any stray entry in that range shows up as a failure.
  for (uint32_t m = 0; m < 4096; ++m) {
    EXPECT_EQ(_vxeRenderMethodHasDrawEntry(m), listed.count(m) == 1) << "method " << m;
  }
  // User methods never name a slot directly, whatever their low bits.
  for (uint32_t low : {0u, 3u, 7u, 1527u}) {
    EXPECT_FALSE(_vxeRenderMethodHasDrawEntry(kRenderMethodUserBit | low)) << low;
  }

  // The buffer is one slot larger and filled with 0xDEAD, so a write past the count would be
  // caught by the last check. The listing must come out in ascending order, as the set iterates.
  std::vector<uint32_t> out(kDrawableRenderMethodCount + 1, 0xDEADu);
  ASSERT_EQ(_vxeGetDrawableRenderMethods(out.data()), kDrawableRenderMethodCount);
  EXPECT_EQ(std::vector<uint32_t>(out.begin(), out.end() - 1),
            std::vector<uint32_t>(listed.begin(), listed.end()));
  EXPECT_EQ(out.back(), 0xDEADu);
  // With no buffer, the call still returns the count, so callers can size a buffer first.
  EXPECT_EQ(_vxeGetDrawableRenderMethods(nullptr), kDrawableRenderMethodCount);
}

// Each texture family's size and range follow from ListedMethods. For example, family 1 has 12 +
// 13 = 25 methods running from 263 to 387 + 116 = 503, and family 3, with no keyed forms, has 12.
TEST(RenderMethod, TextureFieldSplitsTheMethodsAmongTheFamilies) {
  struct Family {
    uint32_t texture;
    int count;
    uint32_t first;
    uint32_t last;
  };
  // Method 0 has texture field 0 but belongs to no family.
  const Family families[] = {{0, 18, 2, 119},   {1, 25, 263, 503},   {2, 25, 519, 759},
                             {3, 12, 775, 887}, {4, 25, 1031, 1271}, {5, 25, 1287, 1527}};
  for (const Family& f : families) {
    int count = 0;
    uint32_t first = ~0u, last = 0;
    for (uint32_t m : ListedMethods()) {
      if (m == 0 || RenderMethodTexture(m) != f.texture) continue;
      ++count;
      first = std::min(first, m);
      last = std::max(last, m);
    }
    EXPECT_EQ(count, f.count) << "texture " << f.texture;
    EXPECT_EQ(first, f.first) << "texture " << f.texture;
    EXPECT_EQ(last, f.last) << "texture " << f.texture;
  }
}

// The cases fit a layout of fill in bits 0 to 1, light in bits 2 to 4, shading in bits 5 to 6, the
// colour key in bit 7 and the texture from bit 8. For example, 1527 = 5 x 256 + 128 + 3 x 32 + 5 x
// 4 + 3.
TEST(RenderMethod, FieldsDecode) {
  struct Case {
    uint32_t method;
    uint32_t fill, light, shading;
    bool keyed;
    uint32_t texture;
  };
  // The last case sets the user bit; its low fields still decode as they would without it.
  const Case cases[] = {
      {0, 0, 0, 0, false, 0},           {6, 2, 1, 0, false, 0},    {23, 3, 5, 0, false, 0},
      {87, 3, 5, 2, false, 0},          {119, 3, 5, 3, false, 0},  {387, 3, 0, 0, true, 1},
      {775, 3, 1, 0, false, 3},         {1287, 3, 1, 0, false, 5}, {1527, 3, 5, 3, true, 5},
      {0x80000005u, 1, 1, 0, false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RenderMethodFill(c.method), c.fill) << c.method;
    EXPECT_EQ(RenderMethodLight(c.method), c.light) << c.method;
    EXPECT_EQ(RenderMethodShading(c.method), c.shading) << c.method;
    EXPECT_EQ(RenderMethodColorKeyed(c.method), c.keyed) << c.method;
    EXPECT_EQ(RenderMethodTexture(c.method), c.texture) << c.method;
    EXPECT_EQ(RenderMethodIsUser(c.method), c.method >= 0x80000000u) << c.method;
  }
}

// Every keyword of the world language, spelled from its words, with the
// value the sum of the words gives.
struct Keyword {
  std::string text;
  uint32_t value;
};

// Builds each keyword as stem, light and optional Gouraud word. The empty light word is full light
// (+4), so a bare stem names its full-light method.
std::vector<Keyword> AllKeywords() {
  std::vector<Keyword> keywords = {{"TRANSPARENT", 0}};
  struct Word {
    const char* text;
    uint32_t value;
  };
  const Word lights[] = {
      {"", 4}, {"ZEROINTENSITY", 0}, {"CONSTANT", 8}, {"AMBIENT", 16}, {"SCALEDAMBIENT", 20}};
  const Word gouraud[] = {{"GOURAUD1", 64}, {"GOURAUD2", 96}};
  // Texture stems already include the solid fill of 3, and the TRANS forms add the colour-key bit
  // 128, for example 259 + 128 = 387.
  std::vector<Word> stems = {{"WIREFRAME", 2}, {"SOLIDFILL", 3}};
  static const std::string names[] = {"TEXTURE1",      "TEXTURE2",      "TEXTURE3",
                                      "TEXTURE4",      "TEXTURE5",      "TRANSTEXTURE1",
                                      "TRANSTEXTURE2", "TRANSTEXTURE4", "TRANSTEXTURE5"};
  const uint32_t values[] = {259, 515, 771, 1027, 1283, 387, 643, 1155, 1411};
  for (int i = 0; i < 9; ++i) stems.push_back({names[i].c_str(), values[i]});

  for (const Word& stem : stems) {
    const bool wire = std::strcmp(stem.text, "WIREFRAME") == 0;
    const bool plainTexture = std::strncmp(stem.text, "TEXTURE", 7) == 0;
    for (const Word& light : lights) {
      uint32_t value = stem.value + light.value;
      // An unlit plain texture has no method of its own, so its keyword parses to the solid-fill
      // zero-intensity method 3. The TRANS forms keep theirs, for example 643.
      if (plainTexture && light.value == 0 && light.text[0] != '\0') value = 3;
      keywords.push_back({std::string(stem.text) + light.text, value});
      // Wire frame comes in the five lights only, with no Gouraud forms.
      if (wire) continue;
      for (const Word& g : gouraud) {
        // Gouraud goes with a base light, never with full light.
        const uint32_t base = light.text[0] == '\0' ? 0 : light.value;
        // Zero intensity and full light both drop the light word and add nothing. Both therefore
        // spell the same keyword, for example SOLIDFILLGOURAUD1 = 3 + 64 = 67, and the repeat is
        // harmless in the sets.
        keywords.push_back({std::string(stem.text) + (light.value == 0 ? "" : light.text) + g.text,
                            stem.value + base + g.value});
      }
    }
  }
  return keywords;
}

TEST(RenderMethod, EveryKeywordNamesADrawableMethodAndEachIsNamed) {
  std::set<uint32_t> named;
  for (const Keyword& k : AllKeywords()) {
    // The parser must overwrite the 0xFFFF preset on success, so the comparison below cannot pass
    // by accident.
    uint32_t method = 0xFFFFu;
    ASSERT_EQ(parLookupRenderMethod(k.text.data(), static_cast<int32_t>(k.text.size()), &method), 1)
        << k.text;
    EXPECT_EQ(method, k.value) << k.text;
    EXPECT_TRUE(_vxeRenderMethodHasDrawEntry(method)) << k.text;
    named.insert(method);
  }
  // TRANSPARENT supplies method 0, so the keywords must cover the whole listed set, that one
  // included.
  EXPECT_EQ(named, ListedMethods());

  const struct {
    const char* text;
    uint32_t value;
  } examples[] = {{"TEXTURE2ZEROINTENSITY", 3},
                  {"TRANSTEXTURE2ZEROINTENSITY", 643},
                  {"WIREFRAME", 6},
                  {"TRANSTEXTURE5SCALEDAMBIENTGOURAUD2", 1527},
                  {"SOLIDFILLGOURAUD1", 67}};
  for (const auto& e : examples) {
    uint32_t method = 0;
    ASSERT_EQ(parLookupRenderMethod(e.text, static_cast<int32_t>(std::strlen(e.text)), &method), 1);
    EXPECT_EQ(method, e.value) << e.text;
  }
}

// Distinct results (7 and 8) show which entry a table slot ends up calling.
int32_t FakeRegionEntry(RenderContext*, IndexedPolygon*, RenderInfo*) { return 7; }
int32_t FakeSpriteEntry(RenderContext*, int32_t, RenderInfo*) { return 8; }

class DrawTables : public ::testing::Test {
 protected:
  // Each test starts from the tables as the built families fill them; 1 means success here.
  void SetUp() override { ASSERT_EQ(_vxeInitDrawTables(), 1); }
  // Leaves the real tables for the next test.
  void TearDown() override { _vxeInitDrawTables(); }

  template <typename Entry>
  static std::set<uint32_t> Filled(Entry* table) {
    std::set<uint32_t> filled;
    for (uint32_t m = 0; m < static_cast<uint32_t>(kDrawTableSize); ++m) {
      if (table[m] != nullptr) filled.insert(m);
    }
    return filled;
  }
};

// Slot 0 answers 1 (drawn) without touching its arguments, even when they are null.
TEST_F(DrawTables, SlotZeroDrawsNothingAndCountsAsDrawn) {
  EXPECT_EQ(DrawTableRegion[0], &_vxeDrawNone);
  EXPECT_EQ(DrawTableRegionFog[0], &_vxeDrawNone);
  EXPECT_EQ(DrawTableSprite[0], &_vxeDrawNoneSprite);
  EXPECT_EQ(DrawTableSpriteFog[0], &_vxeDrawNoneSprite);
  EXPECT_EQ(DrawTableRegion[0](nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(DrawTableRegionFog[0](nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(DrawTableSprite[0](nullptr, 3, nullptr), 1);
  EXPECT_EQ(DrawTableSpriteFog[0](nullptr, 3, nullptr), 1);
}

// All four tables must fill the same slots. A texture family is either wholly present or wholly
// absent, and no slot outside the listed methods may be filled.
TEST_F(DrawTables, FamiliesFillAllTheirMethodsInAllFourTablesOrNone) {
  const std::set<uint32_t> region = Filled(DrawTableRegion);
  EXPECT_EQ(Filled(DrawTableSprite), region);
  EXPECT_EQ(Filled(DrawTableRegionFog), region);
  EXPECT_EQ(Filled(DrawTableSpriteFog), region);

  for (uint32_t texture = 0; texture < kTextureMethodCount; ++texture) {
    std::set<uint32_t> family, filled;
    for (uint32_t m : ListedMethods()) {
      if (m == 0 || RenderMethodTexture(m) != texture) continue;
      family.insert(m);
      if (region.count(m) != 0) filled.insert(m);
    }
    EXPECT_TRUE(filled.empty() || filled == family) << "texture family " << texture;
  }
  for (uint32_t m : region) EXPECT_TRUE(ListedMethods().count(m) == 1) << "stray slot " << m;
}

TEST_F(DrawTables, EntriesGoOnlyIntoSlotsOfDrawableMethods) {
  const DrawEntrySet fake = {FakeRegionEntry, FakeSpriteEntry, FakeRegionEntry, FakeSpriteEntry};
  // Points, Gouraud with full light, an unlit plain texture, a colour-keyed
  // texture 3, beyond the tables, a user method.
  for (uint32_t m : {1u, 4u, 5u, 71u, 259u, 903u, 1528u, 0x80000003u}) {
    EXPECT_EQ(_vxeSetDrawEntries(m, fake), kErrGeneral) << m;
  }
  const DrawEntrySet partial = {FakeRegionEntry, FakeSpriteEntry, nullptr, FakeSpriteEntry};
  // A set with one null entry is refused as a whole, so no table gets a partial fill.
  EXPECT_EQ(_vxeSetDrawEntries(1527, partial), kErrGeneral);
  EXPECT_EQ(DrawTableRegion[1527] == FakeRegionEntry, false);

  // Success here returns 0, unlike the table fill, which returns 1.
  ASSERT_EQ(_vxeSetDrawEntries(1527, fake), 0);
  EXPECT_EQ(DrawTableRegion[1527](nullptr, nullptr, nullptr), 7);
  EXPECT_EQ(DrawTableSpriteFog[1527](nullptr, 3, nullptr), 8);
  // Only the named slot is written; unlisted neighbours stay empty.
  for (uint32_t m : {1u, 4u, 259u, 1526u}) {
    EXPECT_EQ(DrawTableRegion[m], nullptr) << m;
    EXPECT_EQ(DrawTableSpriteFog[m], nullptr) << m;
  }

  // Filling again rebuilds the tables from the families alone.
  ASSERT_EQ(_vxeInitDrawTables(), 1);
  // The fake entry is gone, replaced by whatever the families supply.
  EXPECT_NE(DrawTableRegion[1527], &FakeRegionEntry);
}

}  // namespace
}  // namespace vxe
