// One world read in its forms: ASCII and binary, each from an archive, from
// disk and from a stream. The binary file holds the ASCII scanner's own
// tokens, re-encoded; every form must build the same world, object by object.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/dictionary.h"
#include "engine/core/math_tables.h"
#include "engine/core/memory.h"
#include "engine/core/object.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/scene/region.h"
#include "engine/scene/region_query.h"
#include "engine/worldfile/archive.h"
#include "engine/worldfile/world_loader.h"
#include "tests/support/archive_writer.h"
#include "tests/support/binary_token_writer.h"
#include "tests/worldfile/world_text.h"

namespace vxe::testing {
namespace {

// The two rooms with an include, sprites of several kinds, a track and a
// hierarchical sprite, volumes, an actor and a point light.
std::string MainText() {
  std::string rooms = TwoRoomWorldText();
  // The light definition comes from the included file.
  const std::string light =
      "LIGHTDEFINITION TAG \"ambient\" NUMFRAMES 1 LIGHTLEVELS 0.5 ENDLIGHTDEFINITION\n";
  rooms.replace(rooms.find(light), light.size(), "INCLUDE \"inc.wld\"\n");
  const std::string end = "ENDWORLD tworooms\n";
  rooms.erase(rooms.find(end));
  return rooms +
         "3DSPRITEDEF 1 3DSPRITETAG \"tri\" NUMVERTICES 3 XYZ 0.0 0.0 0.0 XYZ 1.0 0.0 0.0\n"
         "XYZ 0.0 1.0 0.0 NUMBSPNODES 1 BSPNODE 1 NUMVERTICES 3 VERTEXLIST 1 2 3\n"
         "RENDERMETHOD SOLIDFILLGOURAUD1 RENDERINFO PEN 9 UV 0.0 0.0 UV 1.0 0.0 UV 0.5 1.0\n"
         "ENDRENDERINFO FRONTTREE 0 BACKTREE 0 ENDBSPNODE 1 SPHERE 2.5 END3DSPRITEDEF 1\n"
         "PARTICLESPRITEDEF 1 PARTICLESPRITETAG \"dots\" NUMVERTICES 1 XYZPEN 0.0 0.0 0.0 7\n"
         "RENDERMETHOD SOLIDFILL ENDPARTICLESPRITEDEF 1\n"
         "4DSPRITEDEF 1 4DSPRITETAG \"flip\" NUMFRAMES 2 3DSPRITE \"tri\" NULLSPRITE SLEEP 50\n"
         "END4DSPRITEDEF 1\n"
         "TRACKDEFINITION TAG \"still\" NUMFRAMES 1 FRAMETRANSFORM 1.0 0 0 0 0.0 0.0 0.0\n"
         "ENDTRACKDEFINITION\n"
         "TRACKINSTANCE TAG \"t1\" DEFINITION \"still\" INTERPOLATE ENDTRACKINSTANCE\n"
         "HIERARCHICALSPRITEDEF TAG \"body\" NUMDAGS 2\n"
         "DAG TAG \"root\" 3DSPRITE \"tri\" TRACK \"t1\" NUMSUBDAGS 2 SUBDAGLIST 2 3 ENDDAG\n"
         "DAG 4DSPRITE \"flip\" TRACK \"t1\" NUMSUBDAGS 0 ENDDAG ENDHIERARCHICALSPRITEDEF\n"
         "SPHERELISTDEFINITION TAG \"balls\" BOUNDINGRADIUS 1.0 SCALEFACTOR 1.0 NUMSPHERES 2\n"
         "SPHERE 0.0 0.0 0.0 1.0 ENDSPHERELISTDEFINITION\n"
         "POLYHEDRONDEFINITION TAG \"box\" BOUNDINGRADIUS 3.0 SCALEFACTOR 2.0 NUMVERTICES 4\n"
         "XYZ 0.0 0.0 0.0 XYZ 1.0 0.0 0.0 XYZ 0.0 1.0 0.0 XYZ 0.0 0.0 1.0 NUMFACES 1\n"
         "FACE 1 NUMVERTICES 3 VERTEXLIST 1 3 2 ENDFACE 1 ENDPOLYHEDRONDEFINITION\n"
         "ACTORDEF 1 ACTORTAG \"guard\" NUMACTIONS 1 ACTION 1 NUMLEVELSOFDETAIL 2\n"
         "LEVELOFDETAIL 1 3DSPRITE \"tri\" MAXDISTANCE 10.0 ENDLEVELOFDETAIL 1\n"
         "LEVELOFDETAIL 2 HIERARCHICALSPRITE \"body\" ENDLEVELOFDETAIL 2 ENDACTION 1\n"
         "SPHERELIST DEFINITION \"balls\" SCALEFACTOR 2.0 ENDSPHERELIST ENDACTORDEF 1\n"
         "ACTORINST 1 DEFINITION \"guard\" TAG \"g1\" LOCATION 1 5.0 5.0 5.0 128 0 0\n"
         "SPRITESIZE 2.0 4.0 SCALEFACTOR 1.0 ENDACTORINST 1\n"
         "POINTLIGHT TAG \"lamp\" XYZ 1.0 2.0 3.0 LIGHT \"ambient\" RADIUSOFINFLUENCE 7.5\n"
         "ENDPOINTLIGHT\n"
         "USERDATA \"world data\"\n" +
         end;
}

std::string IncludedText() {
  return "LIGHTDEFINITION TAG \"ambient\" NUMFRAMES 2 LIGHTLEVELS 0.5 0.75 SLEEP 20\n"
         "ENDLIGHTDEFINITION\n";
}

// The ASCII scanner's tokens of `text`, written in the binary form.
Bytes BinaryOf(const std::string& text) {
  BinaryTokenWriter writer;
  ParserContext* context = parCreateContext(nullptr, nullptr);
  FileSource* source = parOpenStreamSource(StreamOf(ToBytes(text)), "main.wld");
  TokenSource* tokens = parCreateTokenSource(context, source);
  context->tokenSource = tokens;
  for (;;) {
    const int32_t code = parNextToken(tokens);
    const ParserValue& v = context->tokenValue;
    if (code <= 0) break;
    switch (code) {
      case kTokenName: writer.Name(v.w[0].s); break;
      case kTokenQuotedString: writer.QuotedString(v.w[0].s); break;
      case kTokenUserData: writer.UserData(v.w[0].s); break;
      case kTokenInteger: writer.Integer(v.w[0].i); break;
      case kTokenFloat: writer.Float(v.w[0].f); break;
      case kTokenRenderMethod: writer.RenderMethod(static_cast<int32_t>(v.w[0].u)); break;
      case kTokenUserDefined: writer.UserDefined(); break;
      default: writer.Keyword(code); break;
    }
    if (OwnsHeapValue(code)) _vxeFree(v.w[0].p);
  }
  context->tokenSource = nullptr;
  parDestroyTokenSource(tokens);
  parCloseSource(source);
  parFreeSource(source);
  parDestroyContext(context);
  return writer.bytes();
}

// What a world is made of, as comparable text: the objects of every list by
// type and tag, and the regions part by part.
std::vector<std::string> Describe(World* world) {
  std::vector<std::string> out;
  for (int32_t type = kFirstListedType; type <= kLastListedType; ++type) {
    const ItemList* list = GetItemList(world, type);
    for (int32_t i = 0; list != nullptr && i < list->capacity; ++i) {
      const auto* head = static_cast<const ObjectHeader*>(GetItemListObject(list, i));
      if (head == nullptr) continue;
      out.push_back(std::to_string(type) + ":" + std::to_string(i) + ":" +
                    (head->tag != nullptr ? head->tag : "-") + ":" + std::to_string(head->count) +
                    ":" + std::to_string(head->flags));
    }
  }
  for (int32_t r = 0; r < GetRegionCount(world); ++r) {
    const Region* region = GetRegion(world, r);
    std::string line = "region " + std::to_string(region->vertexCount);
    for (int32_t v = 0; v < region->vertexCount; ++v) {
      line += " " + std::to_string(region->vertices[v].x) + "," +
              std::to_string(region->vertices[v].y) + "," + std::to_string(region->vertices[v].z);
    }
    const auto* geometry = static_cast<const RegionGeometry*>(region->geometry);
    for (int32_t p = 0; p < geometry->polygonCount; ++p) {
      line += " m" + std::to_string(geometry->polygons[p].renderInfo.renderMethod);
    }
    const auto* collision = static_cast<const CollisionInfo*>(region->collision);
    for (int32_t o = 0; o < collision->obstacleCount; ++o) {
      line += " o" + std::to_string(collision->obstacles[o].type) + ">" +
              std::to_string(collision->obstacles[o].nextRegion);
    }
    line += " r" + std::to_string(region->boundingSphere.radius);
    out.push_back(line);
  }
  const float point[3] = {15.0f, 5.0f, 2.0f};
  out.push_back("tree " + std::to_string(FindRegionIndex(world, point)));
  out.push_back(std::string("data ") + static_cast<const char*>(world->userData));
  return out;
}

class CrossFormat : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(_vxeInitMathTables(), 1); }
  void TearDown() override { _vxeFreeMathTables(); }
};

TEST_F(CrossFormat, EveryFormAndSourceBuildsTheSameWorld) {
  const std::string main = MainText();
  const Bytes binary = BinaryOf(main);
  const Bytes included = ToBytes(IncludedText());
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / UniqueName("cross-format");
  std::filesystem::create_directories(dir);
  auto write = [&](const char* name, const Bytes& bytes) {
    std::FILE* f = std::fopen((dir / name).string().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  };
  write("main.wld", ToBytes(main));
  write("main.bin", binary);
  write("inc.wld", included);
  write("w.vxe",
        BuildArchive({{"inc.wld", included}, {"main.bin", binary}, {"main.wld", ToBytes(main)}}));
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);

  struct Form {
    const char* what;
    const char* file;
    bool archive;
    bool stream;
  };
  const Form forms[] = {
      {"ASCII from the archive", "main.wld", true, false},
      {"ASCII from disk", "main.wld", false, false},
      {"ASCII from a stream", "main.wld", false, true},
      {"binary from the archive", "main.bin", true, false},
      {"binary from disk", "main.bin", false, false},
      {"binary from a stream", "main.bin", true, true},
  };
  std::vector<std::string> first;
  for (const Form& form : forms) {
    SCOPED_TRACE(form.what);
    TakeMessages();
    World* world = CreateWorld(nullptr, 0, nullptr);
    ResourceArchive* archive = form.archive ? OpenArchive("w.vxe", 20) : nullptr;
    int32_t result;
    if (form.stream) {
      std::FILE* stream = std::fopen(form.file, "rb");
      ASSERT_NE(stream, nullptr);
      result = LoadWorldFromStream(stream, world, archive);
      std::fclose(stream);
    } else {
      result = LoadWorld(form.file, world, archive);
    }
    CloseArchive(archive);
    const std::vector<std::string> messages = TakeMessages();
    EXPECT_EQ(result, 0) << (messages.empty() ? "" : messages[0]);
    const std::vector<std::string> described = Describe(world);
    if (first.empty()) {
      first = described;
      EXPECT_GT(first.size(), 20u);
    } else {
      EXPECT_EQ(described, first);
    }
    DestroyWorld(world);
  }
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vxe::testing
