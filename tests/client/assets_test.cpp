// The game's built assets: the world archives load into one world whose
// places are found where the client puts its players, walls stop a walker
// and passages let it through; every actor kind the client looks up is
// defined with something to show, the camera's actor is bound, and the walls
// are textured with every texture method; the palette has the colours the
// client relies on; every overlay bitmap has the size its window shows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/vxe.h"
#include "platform/diagnostics.h"
#include "platform/message_box.h"

namespace {

using namespace vxe;

std::string AssetPath(const char* name) { return std::string(VXE_ASSET_DIR) + "/" + name; }

// Instances made from definitions bound to the client's camera callback.
std::vector<void*> gCameraActors;

int32_t CameraCallback(const int32_t* event, World*, void* object) {
  if (*event == kEventInstanceCreated) gCameraActors.push_back(object);
  return 0;
}
int32_t QuietCallback(const int32_t*, World*, void*) { return 0; }

class AssetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world = CreateWorld(nullptr, 0, nullptr);
    ASSERT_NE(world, nullptr);
    // The three names the client registers before it loads.
    gCameraActors.clear();
    ASSERT_NE(DefineCallback(world, "FLYCAMCALLBACK", CameraCallback), nullptr);
    ASSERT_NE(DefineCallback(world, "SPRITECALLBACK", QuietCallback), nullptr);
    ASSERT_NE(DefineCallback(world, "AISTUBCALLBACK", QuietCallback), nullptr);
  }
  void TearDown() override {
    if (world != nullptr) DestroyWorld(world);
  }
  int32_t Load(const char* archive_name, const char* world_file) {
    ResourceArchive* archive = OpenArchive(AssetPath(archive_name).c_str(), 20);
    if (archive == nullptr) return 1;
    int32_t result = vxe::LoadWorld(world_file, world, archive);
    CloseArchive(archive);
    return result;
  }
  std::string RegionTagAt(float x, float y, float z) {
    const float p[3] = {x, y, z};
    Region* region = FindRegion(world, p);
    return region != nullptr && region->header.tag != nullptr ? region->header.tag : "(none)";
  }
  World* world = nullptr;
};

TEST_F(AssetsTest, BothWorldFilesLoadIntoOneWorld) {
  platform::DiagnosticsCapture capture;
  ASSERT_EQ(Load("veltmoor.vxe", "veltmoor.wld"), 0) << capture.Text();
  ASSERT_EQ(Load("equip.vxe", "equip.wld"), 0) << capture.Text();
  EXPECT_EQ(GetRegionCount(world), 4);
  EXPECT_NE(FindEntryInDictionary(world, "daylight"), nullptr);
  EXPECT_NE(FindEntryInDictionary(world, "itemglow"), nullptr);
}

TEST_F(AssetsTest, PlacesAndFloorsWhereThePlayersStand) {
  ASSERT_EQ(Load("veltmoor.vxe", "veltmoor.wld"), 0);
  struct Case {
    float x, y;
    const char* tag;
  };
  // The local player's start, the solo characters, the items' default spot,
  // then one point in each other place.
  const Case cases[] = {{0, 0, "square"},     {0, 10, "square"}, {10, 10, "square"},
                        {-10, 10, "square"},  {0, 20, "square"}, {0, 70, "northstreet"},
                        {70, 10, "eastlane"}, {0, 125, "tavern"}};
  for (const Case& c : cases) {
    EXPECT_EQ(RegionTagAt(c.x, c.y, 5), c.tag) << c.x << ", " << c.y;
    const float p[3] = {c.x, c.y, 5};
    Region* region = FindRegion(world, p);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(GetFloorHeight(region, c.x, c.y), 0.0f) << c.tag;
  }
}

// A sphere of a player's radius at eye height walking 30 units.
struct Walk {
  float x, y, dx, dy;
  bool blocked;
};

TEST_F(AssetsTest, WallsBlockAndPassagesLetThrough) {
  ASSERT_EQ(Load("veltmoor.vxe", "veltmoor.wld"), 0);
  SphereVolume* sphere = CreateSphereVolume(3.0f);
  ASSERT_NE(sphere, nullptr);
  const Walk walks[] = {
      {0, 0, 0, -1, true},    // into the square's south wall
      {-20, 0, -1, 0, true},  // west wall
      {0, 25, 0, 1, false},   // north through the street's gateway
      {25, 10, 1, 0, false},  // east through the lane's gateway
      {25, 30, 1, 0, true},   // east wall beside the lane's gateway
      {0, 95, 0, 1, false},   // from the street into the tavern
      {4, 95, 0, 1, true},    // beside the tavern's narrow door
  };
  auto* hits = static_cast<SweepHitList*>(_vxeMalloc(sizeof(SweepHitList)));
  ASSERT_NE(hits, nullptr);
  for (const Walk& w : walks) {
    Location from{w.x, w.y, 5, 0, 0, 0, 0};
    const float length = 30;
    Location to = from;
    to.x += w.dx * length;
    to.y += w.dy * length;
    const float direction[3] = {w.dx, w.dy, 0};
    hits->count = 0;
    ASSERT_GE(SweepVolume(world, &from, sphere, 1.0f, &to, direction, length, hits, 1), 0);
    bool blocked = false;
    for (int32_t i = 0; i < hits->count; ++i) {
      const SweepHit& h = hits->hits[i];
      if (h.source == kHitSourceObstacle && h.crossable == 0 && h.distance < length) blocked = true;
    }
    EXPECT_EQ(blocked, w.blocked) << "from " << w.x << ", " << w.y;
  }
  _vxeFree(hits);
  DeleteSphereVolume(sphere);
}

TEST_F(AssetsTest, EveryActorKindTheClientLooksUpIsDefined) {
  platform::TakeRecordedMessageBoxes();
  ASSERT_EQ(Load("veltmoor.vxe", "veltmoor.wld"), 0);
  ASSERT_EQ(Load("equip.vxe", "equip.wld"), 0);
  // Not even a warning: a callback name the world files got wrong would be
  // one (the load goes on, and the kind gets no callback).
  for (const platform::MessageBoxRecord& box : platform::TakeRecordedMessageBoxes()) {
    ADD_FAILURE() << box.title << ": " << box.text;
  }
  struct Kind {
    const char* tag;
    int32_t sprite_kind;  // of action 0, level of detail 0
  };
  // Players and solo characters, ground items, the four kinds of money, and
  // the marker of the collision display.
  const Kind kinds[] = {
      {"WARRIOR_ACTORDEF", kSprite3DInstance}, {"MERCHANT_ACTORDEF", kSprite3DInstance},
      {"SWORD_ACTORDEF", kSprite3DInstance},   {"PLAT_ACTORDEF", kSprite3DInstance},
      {"GOLD_ACTORDEF", kSprite3DInstance},    {"SILVER_ACTORDEF", kSprite3DInstance},
      {"COPPER_ACTORDEF", kSprite3DInstance},  {"COLLDISP_ACTORDEF", kParticleSpriteInstance},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.tag);
    void* object = FindEntryInDictionary(world, k.tag);
    ASSERT_EQ(IsActorDefinition(object), 0);
    auto* definition = static_cast<ActorDefinition*>(object);
    ActorInstance* model = GetActorDefaultInstance(definition);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(ObjectTypeOf(GetActorSprite(model, 0, 0)), k.sprite_kind);
    // The client sizes a player's actor by this radius.
    float radius = 0;
    EXPECT_EQ(GetActorDefinitionRadius(definition, &radius), 0);
    EXPECT_GT(radius, 0.5f);
    EXPECT_LT(radius, 8.0f);
  }
}

TEST_F(AssetsTest, TheCameraHasOneActorAndEveryActorStandsInAPlace) {
  ASSERT_EQ(Load("veltmoor.vxe", "veltmoor.wld"), 0);
  ASSERT_EQ(Load("equip.vxe", "equip.wld"), 0);
  ASSERT_EQ(gCameraActors.size(), 1u);
  void** actors = nullptr;
  const int32_t count = GetObjectList(world, kActorInstance, &actors);
  EXPECT_GT(count, 1);  // townsfolk and things besides the camera's actor
  for (int32_t i = 0; i < count; ++i) {
    auto* actor = static_cast<ActorInstance*>(actors[i]);
    const char* tag = actor->header.tag != nullptr ? actor->header.tag : "(untagged)";
    EXPECT_NE(GetActorRegion(world, actor), nullptr) << tag;
  }
  _vxeFree(actors);
}

TEST_F(AssetsTest, WallsAreTexturedWithEveryTextureMethod) {
  ASSERT_EQ(Load("veltmoor.vxe", "veltmoor.wld"), 0);
  std::set<uint32_t> methods;  // texture method field, with 8 for colour-keyed
  int32_t textured = 0;
  for (int32_t r = 0; r < GetRegionCount(world); ++r) {
    Region* region = GetRegion(world, r);
    ASSERT_EQ(ObjectTypeOf(region->geometry), kRegionGeometry);
    auto* geometry = static_cast<RegionGeometry*>(region->geometry);
    for (int32_t p = 0; p < geometry->polygonCount; ++p) {
      const RenderInfo& info = geometry->polygons[p].renderInfo;
      const uint32_t method = (info.renderMethod >> 8) & 7;
      if (method == 0) continue;
      ++textured;
      methods.insert((info.renderMethod & 0x80) != 0 ? 8 : method);
      SCOPED_TRACE(std::string(region->header.tag) + " polygon " + std::to_string(p));
      // Textured drawing takes power-of-two bitmaps only.
      void* texture = _vxeGetRenderInfoTexture(&info);
      ASSERT_EQ(ObjectTypeOf(texture), kSimpleSpriteInstance);
      auto* bitmap =
          static_cast<BMInfo*>(*static_cast<SimpleSpriteInstance*>(texture)->currentBitmap);
      ASSERT_NE(bitmap, nullptr);
      EXPECT_EQ(bitmap->width & (bitmap->width - 1), 0);
      EXPECT_EQ(bitmap->height & (bitmap->height - 1), 0);
      // The affine method reads per-vertex coordinates; the others the axes.
      if (method == 4) {
        EXPECT_NE(info.uvs, nullptr);
      } else {
        EXPECT_NE(info.uAxis[0] * info.uAxis[0] + info.uAxis[1] * info.uAxis[1] +
                      info.uAxis[2] * info.uAxis[2],
                  0.0f);
      }
    }
  }
  EXPECT_GT(textured, 30);
  EXPECT_EQ(methods, (std::set<uint32_t>{1, 2, 3, 4, 5, 8}));
}

TEST_F(AssetsTest, PaletteKeepsBlackWhiteAndTheOverlayKey) {
  ResourceArchive* archive = OpenArchive(AssetPath("veltmoor.vxe").c_str(), 20);
  ASSERT_NE(archive, nullptr);
  Palette* palette = vxeCreatePalette(world, archive, "palette.bmp", 1);
  CloseArchive(archive);
  ASSERT_NE(palette, nullptr);
  struct Entry {
    int index;
    uint8_t r, g, b;
  };
  for (const Entry& e : {Entry{0, 0, 0, 0}, Entry{255, 255, 255, 255}, Entry{11, 255, 0, 255}}) {
    uint8_t r = 1, g = 1, b = 1;
    ASSERT_EQ(vxeGetPaletteEntry(palette, e.index, &r, &g, &b), 0);
    EXPECT_EQ(r, e.r) << e.index;
    EXPECT_EQ(g, e.g) << e.index;
    EXPECT_EQ(b, e.b) << e.index;
  }
  EXPECT_NE(vxeCreatePenArray(world, palette), nullptr);
  vxeDeletePalette(world, palette);
}

TEST_F(AssetsTest, OverlayBitmapsHaveTheirWindowsSizes) {
  struct Overlay {
    const char* name;
    int32_t width, height;
  };
  const Overlay overlays[] = {
      {"Buttons1.bmp", 640, 480},  {"HSlider.bmp", 215, 225},     {"DragItem.bmp", 640, 480},
      {"TextO.bmp", 640, 30},      {"Bag.bmp", 216, 137},         {"3DView.bmp", 400, 320},
      {"PartyView.bmp", 240, 191}, {"ScreenSelect.bmp", 240, 92}, {"GeneralSS.bmp", 240, 197},
      {"SocialsSS.bmp", 240, 197}, {"Inventory.bmp", 640, 480},   {"Merchant.bmp", 240, 480},
      {"IOView.bmp", 400, 159}};
  for (const Overlay& o : overlays) {
    BMInfoHandle handle = vxeDefineBMInfo(world, o.name, AssetPath(o.name).c_str(), nullptr);
    ASSERT_NE(handle, nullptr) << o.name;
    auto* bitmap = static_cast<BMInfo*>(*handle);
    EXPECT_EQ(bitmap->width, o.width) << o.name;
    EXPECT_EQ(bitmap->height, o.height) << o.name;
  }
  // The packed copy of the overlays opens as an archive.
  ResourceArchive* archive = OpenArchive(AssetPath("Overlays.vxe").c_str(), 20);
  ASSERT_NE(archive, nullptr);
  ArchiveEntry* entry = OpenArchiveEntry(archive, "3dview.bmp");
  EXPECT_NE(entry, nullptr);
  if (entry != nullptr) CloseArchiveEntry(entry);
  CloseArchive(archive);
}

}  // namespace
