/*
 * Checks how the world-text loader handles statement forms that several kinds of objects share:
 * render specs on region walls, light definitions and point lights, track definitions and
 * instances, simple sprite definitions, and the file-level frame. Before each test, the
 * SharedForms fixture builds a fresh world and opens a scratch archive holding one 64 x 32 bitmap.
 * Load then passes text to LoadText with that archive and collects the error messages.
 * Table-driven tests destroy and recreate the world before each case, so tags from an earlier case
 * cannot collide. Wall reads from region 0's geometry, so it is only meaningful after a room has
 * loaded.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/dictionary.h"
#include "engine/core/math_tables.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/scene/archive.h"
#include "engine/scene/light.h"
#include "engine/scene/region_query.h"
#include "engine/scene/simple_sprite.h"
#include "engine/scene/track.h"
#include "tests/support/archive_writer.h"
#include "tests/support/bmp_writer.h"
#include "tests/worldfile/world_text.h"

namespace vxe::testing {
namespace {

using Messages = std::vector<std::string>;

// A world and an archive holding a 64 x 32 texture "t.bmp".
class SharedForms : public ::testing::Test {
 protected:
  void SetUp() override {
    // The second argument is 0 here; the sound tests pass 4 instead to get a sound manager.
    world_ = CreateWorld(nullptr, 0, nullptr);
    // Every pixel of the bitmap is 1, so the texture's content never matters; only its 64 x 32
    // size feeds the texel arithmetic below.
    file_ = std::make_unique<ScratchFile>(
        BuildArchive({{"t.bmp", BuildBmp(Bmp8(64, 32, [](int, int) { return 1; }))}}), ".vxe");
    archive_ = OpenArchive(file_->path(), 20);
    // A failed ASSERT in SetUp stops the test before any Load runs against a null archive.
    ASSERT_NE(archive_, nullptr);
  }
  void TearDown() override {
    // Tests may have replaced world_ with a world of their own; whichever world is current at the
    // end is the one destroyed here.
    DestroyWorld(world_);
    CloseArchive(archive_);
  }
  // Unlike the other fixtures, this Load does not reset the world, so a test that loads more than
  // once must recreate world_ itself.
  int32_t Load(const std::string& text) { return LoadText(world_, text, &messages_, archive_); }
  RegionPolygon& Wall(uint32_t i) {
    // Casts region 0's geometry to RegionGeometry and indexes its polygons with no bounds check,
    // so i must name a wall that was loaded.
    return static_cast<RegionGeometry*>(GetRegion(world_, 0)->geometry)->polygons[i];
  }

  World* world_ = nullptr;
  ResourceArchive* archive_ = nullptr;
  std::unique_ptr<ScratchFile> file_;
  Messages messages_;
};

// Defines simple sprite "tex" from archive entry t.bmp; it is prepended to every room so a wall
// spec can name it by TAG.
const char kTexture[] =
    "SIMPLESPRITEDEF 1 SIMPLESPRITETAG \"tex\" NUMFRAMES 1 FRAME \"t.bmp\" \"tbmp\" "
    "ENDSIMPLESPRITEDEF 1\n";

// A room whose first wall has this render spec.
std::string RoomWithWallSpec(const std::string& spec, const std::string& corners = "4 2 1 3") {
  // RoomText supplies the rest of the room; only the text before it and its wall list are
  // replaced.
  RoomText room;
  room.prefix += kTexture;
  // The single wall is a FLOOR with four vertices, so any UV list in the spec must hold exactly
  // four pairs.
  room.walls =
      "NUMWALLS 1\nWALL 1 FLOOR NUMVERTICES 4 VERTEXLIST " + corners + " " + spec + " ENDWALL 1\n";
  return room.Text();
}

// One full RENDERINFO block; each expectation checks how a single clause is stored.
TEST_F(SharedForms, RenderInfoBlockWithTextureInTexels) {
  ASSERT_EQ(Load(RoomWithWallSpec(
                "RENDERMETHOD TEXTURE1 RENDERINFO PEN 300 BRIGHTNESS 0.5 SCALEDAMBIENT 0.25 "
                "SIMPLESPRITEINST TAG \"tex\" SKIPFRAMES ON ENDSIMPLESPRITEINST "
                "UVORIGIN 1.0 2.0 3.0 UAXIS 64.0 64.0 0.0 0.0 VAXIS 2.0 0.0 1.0 0.0 "
                "UV 0.0 0.0 UV 1.0 0.0 UV 1.0 1.0 UV 0.5 0.25 TWOSIDED ENDRENDERINFO")),
            0)
      << messages_[0];
  const RenderInfo& info = Wall(0).renderInfo;
  EXPECT_EQ(info.type, kRenderInfo);
  // PEN keeps only its low byte: 300 & 0xFF = 300 - 256 = 44.
  EXPECT_EQ(info.pen & 0xFF, 44u);
  EXPECT_EQ(info.brightness, 0.5f);
  EXPECT_EQ(info.scaledAmbient, 0.25f);
  EXPECT_EQ(info.twoSided, 1);
  EXPECT_EQ(info.uvOrigin[2], 3.0f);
  // U axis 64/64 = 1 texture unit, then in texels of the 64-wide bitmap.
  EXPECT_FLOAT_EQ(info.uAxis[0], 1.0f / 64.0f);
  // VAXIS 2.0 0.0 1.0 0.0 has scale 2 and direction (0, 1, 0), so vAxis[1] is 1 / 2 = 0.5 texture
  // units, then divided by the bitmap's height of 32.
  EXPECT_FLOAT_EQ(info.vAxis[1], 0.5f / 32.0f);
  ASSERT_NE(info.uvs, nullptr);
  // The fourth UV pair, (0.5, 0.25), sits at indices 6 and 7 and is scaled to texels: 0.5 x 64 =
  // 32 and 0.25 x 32 = 8.
  EXPECT_FLOAT_EQ(info.uvs[6], 32.0f);
  EXPECT_FLOAT_EQ(info.uvs[7], 8.0f);
  ASSERT_EQ(ObjectTypeOf(info.texture), kSimpleSpriteInstance);
  auto* texture = static_cast<SimpleSpriteInstance*>(info.texture);
  // SKIPFRAMES ON in the instance block reads back as option 1.
  EXPECT_EQ(GetSimpleSpriteOption(texture), 1);
  EXPECT_EQ(GetSimpleSpriteRefCount(texture), 1);  // the region's reference
}

TEST_F(SharedForms, RenderSpecCasesAndFaults) {
  struct Case {
    std::string spec;
    const char* message;  // null: loads
    uint32_t method;
  };
  const Case cases[] = {
      {"RENDERMETHOD USERDEFINED 1", nullptr, 0x80000000u},
      {"RENDERMETHOD USERDEFINED 3 RENDERINFO ENDRENDERINFO", nullptr, 0x80000002u},
      {"RENDERMETHOD SOLIDFILLAMBIENT", nullptr, 3u | (4u << 2)},
      {"RENDERMETHOD USERDEFINED 0", "invalid user-defined render method: 0", 0},
      {"RENDERMETHOD SOLIDFILL RENDERINFO UV 0.0 0.0 UV 1.0 0.0 UV 1.0 1.0 ENDRENDERINFO",
       "wrong number of UV pairs", 0},
      {"RENDERMETHOD SOLIDFILL RENDERINFO UAXIS 0.0 1.0 0.0 0.0 ENDRENDERINFO",
       "UAXIS scale must not be zero", 0},
      {"RENDERMETHOD TEXTURE1 RENDERINFO SIMPLESPRITEINST DEFINITION \"nothing\" "
       "ENDSIMPLESPRITEINST ENDRENDERINFO",
       "no simple sprite definition for nothing", 0},
      {"RENDERMETHOD TEXTURE1 RENDERINFO SIMPLESPRITEINST DEFINITION \"room\" "
       "ENDSIMPLESPRITEINST ENDRENDERINFO",
       "no simple sprite definition for room", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    // Each case gets a fresh world; otherwise the second room would clash with the first one's
    // tags.
    DestroyWorld(world_);
    world_ = CreateWorld(nullptr, 0, nullptr);
    const int32_t result = Load(RoomWithWallSpec(c.spec));
    if (c.message == nullptr) {
      ASSERT_EQ(result, 0) << messages_[0];
      EXPECT_EQ(Wall(0).renderInfo.renderMethod, c.method);
      // None of the loading cases gives UV pairs, so no UV array is allocated.
      EXPECT_EQ(Wall(0).renderInfo.uvs, nullptr);
    } else {
      EXPECT_EQ(result, kErrGeneral);
      // A refused spec yields exactly one message.
      EXPECT_EQ(messages_, Messages{c.message});
    }
  }
}

// Corners 1 2 1 4 repeat vertex 1, so the wall's plane normal cannot be computed after its texture
// instance has already been made.
TEST_F(SharedForms, AbandonedTextureIsDeletedWithItsStatement) {
  // The wall's texture is made, then the wall fails: nothing of it stays.
  EXPECT_EQ(Load(RoomWithWallSpec("RENDERMETHOD TEXTURE1 RENDERINFO SIMPLESPRITEINST TAG \"tex\" "
                                  "ENDSIMPLESPRITEINST ENDRENDERINFO",
                                  "1 2 1 4")),
            kErrGeneral);
  EXPECT_EQ(messages_, Messages{"could not calculate normal"});
  // Only the definition's default instance is left.
  EXPECT_EQ(GetSimpleSpriteCount(world_), 1);
  EXPECT_EQ(GetLightCount(world_), 1);
}

// The first case has only the palette line and no statement, and it fails. The second adds a
// statement and the closing USERDATA / ENDWORLD frame, and it loads.
TEST_F(SharedForms, FileFrame) {
  struct Case {
    std::string text;
    int32_t result;
  };
  const Case cases[] = {
      {"DEFAULTPALETTEFILE \"palette.bmp\"\n", kErrGeneral},  // no statement
      {"DEFAULTPALETTEFILE \"palette.bmp\"\n" + std::string(kTexture) +
           "USERDATA \"ud\" ENDWORLD w\n",
       0},
  };
  for (const Case& c : cases) {
    DestroyWorld(world_);
    world_ = CreateWorld(nullptr, 0, nullptr);
    EXPECT_EQ(Load(c.text), c.result) << c.text;
  }
  // This reads from the world left by the last case, the one that loaded.
  char palette[32] = {};
  GetDefaultPaletteFile(world_, palette);
  EXPECT_STREQ(palette, "palette.bmp");
  // Index 1 of the stored user data "ud" is 'd'.
  EXPECT_EQ(static_cast<const char*>(GetWorldUserData(world_))[1], 'd');
}

// Loads one light definition and a point light that names it, then runs a table of refused light
// and sound statements, each in a fresh world.
TEST_F(SharedForms, LightsAndPointLights) {
  const std::string lights =
      "LIGHTDEFINITION TAG \"flicker\" NUMFRAMES 3 LIGHTLEVELS 0.1 0.2 0.3 CURRENTFRAME 2 SLEEP 40 "
      "SKIPFRAMES ON ENDLIGHTDEFINITION\n"
      "POINTLIGHT TAG \"lamp\" XYZ 1.0 2.0 3.0 LIGHT \"flicker\" RADIUSOFINFLUENCE 7.5 "
      "ENDPOINTLIGHT\n";
  ASSERT_EQ(Load(lights), 0) << messages_[0];
  auto* definition = static_cast<LightDefinition*>(FindEntryInDictionary(world_, "flicker"));
  ASSERT_EQ(IsLightDefinition(definition), 0);
  EXPECT_EQ(GetLightLevelCount(definition), 3u);
  LightInstance* initial = GetLightDefinitionDefaultInstance(definition);
  // CURRENTFRAME 2 is stored zero-based as level 1.
  EXPECT_EQ(GetLightLevel(initial), 1u);
  EXPECT_EQ(GetLightFrameTime(initial), 40u);
  // SKIPFRAMES ON reads back as catch-up 1.
  EXPECT_EQ(GetLightCatchUp(initial), 1);
  auto* lamp = static_cast<PointLight*>(FindEntryInDictionary(world_, "lamp"));
  ASSERT_EQ(IsPointLight(lamp), 0);
  EXPECT_EQ(GetPointLightRadius(lamp), 7.5f);
  // The point light holds the definition object itself, found through its LIGHT tag.
  EXPECT_EQ(GetPointLightDefinition(lamp), definition);

  struct Case {
    std::string text;
    const char* message;
  };
  const Case faults[] = {
      {RoomText().Text() +
           "POINTLIGHT XYZ 0.0 0.0 0.0 LIGHT \"room\" RADIUSOFINFLUENCE 1.0 ENDPOINTLIGHT\n",
       "no definition for point light: room"},
      {lights +
           "POINTLIGHT TAG \"flicker\" XYZ 0.0 0.0 0.0 LIGHT \"flicker\" RADIUSOFINFLUENCE 1.0 "
           "ENDPOINTLIGHT\n",
       "could not add point light to dictionary"},
      {"LIGHTDEFINITION TAG \"l\" NUMFRAMES 2 LIGHTLEVELS 0.1 0.2 0.3 ENDLIGHTDEFINITION\n",
       "more items than NUMFRAMES announced"},
      {"LIGHTDEFINITION TAG \"l\" NUMFRAMES 2 LIGHTLEVELS 0.1 0.2 CURRENTFRAME 3 "
       "ENDLIGHTDEFINITION\n",
       "could not create light definition"},
      {"LIGHTDEFINITION TAG \"a\" NUMFRAMES 1 LIGHTLEVELS 0.5 ENDLIGHTDEFINITION\n"
       "SOUNDDEFINITION TAG \"s\" DRYWAVE \"a.wav\" TAG \"a\" NUMBUFFERS 2 VOLUME 1.0 CONSTANT "
       "PAN POSITIONBASED LOOP ON ENDSOUNDDEFINITION\n",
       "cannot define a from wave data a.wav in WAD file"},
      {"SOUNDINSTANCE DEFINITION \"s\" XYZ 0.0 0.0 0.0 IMMEDIATE ON ENDSOUNDINSTANCE\n",
       "no definition for sound: s"},
  };
  for (const Case& c : faults) {
    SCOPED_TRACE(c.text);
    DestroyWorld(world_);
    world_ = CreateWorld(nullptr, 0, nullptr);
    EXPECT_EQ(Load(c.text), kErrGeneral);
    EXPECT_EQ(messages_, Messages{c.message});
  }
}

// FRAMETRANSFORM takes a scale, three angles and a position, as the expectations on frame 0 show.
TEST_F(SharedForms, TracksAndTheirInstances) {
  const std::string tracks =
      "TRACKDEFINITION TAG \"walk\" NUMFRAMES 2\n"
      "  FRAMETRANSFORM 2.0 0 128 0 1.0 2.0 3.0\n"
      "  FRAMETRANSFORM 1.0 0 0 0 0.0 0.0 0.0\n"
      "ENDTRACKDEFINITION\n"
      "TRACKINSTANCE TAG \"walking\" DEFINITION \"walk\" CURRENTFRAME 2 REVERSE ENDTRACKINSTANCE\n";
  ASSERT_EQ(Load(tracks), 0) << messages_[0];
  auto* definition = static_cast<TrackDefinition*>(FindEntryInDictionary(world_, "walk"));
  ASSERT_EQ(IsTrackDefinition(definition), 1);
  // frameCount matches NUMFRAMES 2 and the two FRAMETRANSFORM lines given.
  ASSERT_EQ(definition->frameCount, 2);
  const TrackFrame& frame = definition->frames[0];
  Quaternion expected{};
  // a1 a2 a3 = 0 128 0 reach the quaternion as (a2, a3, a1).
  QuaternionFromEuler(128.0f, 0.0f, 0.0f, &expected);
  EXPECT_FLOAT_EQ(frame.rotation.w, expected.w);
  EXPECT_FLOAT_EQ(frame.rotation.x, expected.x);
  // Frame 0's scale is 2.0 and its position (1, 2, 3), read straight from the first
  // FRAMETRANSFORM.
  EXPECT_EQ(frame.scale, 2.0f);
  EXPECT_EQ(frame.position[2], 3.0f);
  auto* instance = static_cast<TrackInstance*>(FindEntryInDictionary(world_, "walking"));
  ASSERT_EQ(IsTrackInstance(instance), 1);
  // REVERSE sets the reverse flag; interpolation is left at 0.
  EXPECT_EQ(GetTrackReverse(instance), 1);
  EXPECT_EQ(GetTrackInterpolate(instance), 0);
  EXPECT_EQ(GetTrackFrameTime(instance), 0);  // no SLEEP: 0

  struct Case {
    std::string text;
    const char* message;
  };
  const Case faults[] = {
      {"TRACKINSTANCE TAG \"t\" DEFINITION \"none\" ENDTRACKINSTANCE\n",
       "no track definition for none"},
      {tracks + "TRACKINSTANCE TAG \"walking\" DEFINITION \"walk\" ENDTRACKINSTANCE\n",
       "PostActorCreate: could not add track inst to dictionary"},
      {RoomText().Text() +
           "TRACKDEFINITION TAG \"room\" NUMFRAMES 1 FRAMETRANSFORM 1.0 0 0 0 0.0 0.0 0.0 "
           "ENDTRACKDEFINITION\n",
       "could not define track: room"},
  };
  for (const Case& c : faults) {
    SCOPED_TRACE(c.text);
    DestroyWorld(world_);
    world_ = CreateWorld(nullptr, 0, nullptr);
    EXPECT_EQ(Load(c.text), kErrGeneral);
    EXPECT_EQ(messages_, Messages{c.message});
  }
}

// Two FRAME entries read the same archive bitmap under different names.
TEST_F(SharedForms, SimpleSpriteFramesComeFromTheArchive) {
  const std::string text =
      "SIMPLESPRITEDEF 1 SIMPLESPRITETAG \"anim\" NUMFRAMES 2 FRAME \"t.bmp\" \"f1\" "
      "FRAME \"t.bmp\" \"f2\" CURRENTFRAME 2 SLEEP 100 ENDSIMPLESPRITEDEF 1\n";
  ASSERT_EQ(Load(text), 0) << messages_[0];
  auto* definition = static_cast<SimpleSpriteDefinition*>(FindEntryInDictionary(world_, "anim"));
  ASSERT_NE(IsSimpleSpriteDefinition(definition), 0);
  EXPECT_EQ(GetSimpleSpriteFrameCount(definition), 2);
  // CURRENTFRAME 2 is stored zero-based as 1.
  EXPECT_EQ(GetSimpleSpriteCurrentFrame(GetSimpleSpriteDefaultInstance(definition)), 1);

  // The second load needs its own world, since this fixture's Load does not reset it.
  DestroyWorld(world_);
  world_ = CreateWorld(nullptr, 0, nullptr);
  // The statement parses without the numbers after SIMPLESPRITEDEF and with an unquoted tag; it
  // fails only because gone.bmp is not in the archive.
  EXPECT_EQ(Load("SIMPLESPRITEDEF SIMPLESPRITETAG s NUMFRAMES 1 FRAME \"gone.bmp\" \"g\" "
                 "ENDSIMPLESPRITEDEF\n"),
            kErrGeneral);
  EXPECT_EQ(messages_, Messages{"cannot define g from bitmap gone.bmp in WAD file"});
}

}  // namespace
}  // namespace vxe::testing
