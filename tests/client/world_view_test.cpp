// The world view on the headless display: loading the game's archives and
// the failures of each step, the viewport, frames that draw the town and move
// the players' actors (walls stop them, passages do not), the engine actors
// of players, items and money, and the unload.
#include "client/world_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "client/app.h"
#include "client/motion.h"
#include "engine/render/world_walk.h"
#include "engine/scene/actor_move.h"
#include "engine/vxe.h"
#include "platform/diagnostics.h"
#include "platform/display_headless.h"
#include "platform/window.h"
#include "tests/client/world_view_fixture.h"
#include "tools/asset_format/archive_format.h"

namespace client {
namespace {

namespace fs = std::filesystem;

// Joins VXE_ASSET_DIR and a name with one slash, for reading the game's own files while a scratch
// folder is the current one.
std::string Asset(const char* name) { return std::string(VXE_ASSET_DIR) + "/" + name; }

// Adds four kinds of helper to the fixture: scratch folders of hand-made archives, builders for
// those archives, input events fed straight to the view's callback, and readers of engine
// locations.
class WorldViewTest : public WorldViewFixture {
 protected:
  // A scratch folder holding the given archives, made the current folder.
  void UseFolder(const std::vector<std::pair<std::string, assets::Bytes>>& files) {
    // The folder is named by process id, so test processes running side by side never share it.
    // Calling this again in the same process gives the same name, which is why the failure-case
    // loop removes the old folder first. TearDown removes whatever `scratch` names.
    scratch = fs::temp_directory_path() / ("vxe-view-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    for (const auto& [name, bytes] : files) {
      // Each name is relative to the scratch folder and is written in binary, so archive bytes
      // pass through unchanged.
      std::ofstream out(scratch / name, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
    }
    // Makes scratch the current folder, so LoadWorld finds these archives. The failure traces then
    // name archive paths that start with this folder.
    fs::current_path(scratch);
  }
  // Reads a whole file into bytes. A file that is missing gives empty bytes, because the stream
  // fails and both iterators are at end.
  static assets::Bytes FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return assets::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The world archive with some of its members.
  static assets::Bytes WorldArchive(bool with_world, bool with_palette) {
    std::vector<assets::ArchiveMember> members;
    if (with_world) {
      // The world file comes from VXE_SOURCE_ASSETS, while the textures and palette come from the
      // asset folder.
      members.push_back(
          {"veltmoor.wld", FileBytes(std::string(VXE_SOURCE_ASSETS) + "/veltmoor.wld")});
      // The textures the world file names.
      for (const fs::directory_entry& e : fs::directory_iterator(Asset("textures"))) {
        members.push_back({e.path().filename().string(), FileBytes(e.path().string())});
      }
    }
    if (with_palette) members.push_back({"palette.bmp", FileBytes(Asset("palette.bmp"))});
    // With neither part chosen, one placeholder member keeps BuildArchive from ever getting an
    // empty list.
    if (members.empty()) members.push_back({"readme.txt", {'x'}});
    return assets::BuildArchive(members);
  }

  // Each tick goes straight to KeyEventCallback, as the input thread would send it. Load stops
  // that thread, so only these calls advance the players. With the default n = 1, one tick is
  // sent.
  static void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) {
      vxe::InputEvent e{};
      e.type = vxe::INPUT_EVENT_TICK;
      KeyEventCallback(&e, nullptr);
    }
  }
  static void Key(uint8_t key, bool up) {
    vxe::InputEvent e{};
    e.type = vxe::INPUT_EVENT_KEY;
    // A release is the key ORed with INPUT_KEY_UP. For example, Key(kKeyUp, false) presses the up
    // key and Key(kKeyUp, true) releases it.
    e.code = static_cast<uint16_t>(key | (up ? vxe::INPUT_KEY_UP : 0));
    KeyEventCallback(&e, nullptr);
  }
  // Zero-initialised, so any field the engine leaves unset reads as 0.
  static vxe::Location ActorAt(void* actor) {
    vxe::Location at{};
    vxe::GetActorLocation(static_cast<vxe::ActorInstance*>(actor), &at);
    return at;
  }
  vxe::Location CameraAt() const {
    vxe::Location at{};
    vxe::GetCameraLocation(view->camera, &at);
    return at;
  }
};

// The folder and the name get exactly one slash between them, whether or not the folder ends in
// one; "/" alone gives "/veltmoor.vxe".
TEST(ArchivePathTest, ExactlyOneSlashBeforeTheName) {
  EXPECT_EQ(ArchivePathIn("/", "veltmoor.vxe"), "/veltmoor.vxe");
  EXPECT_EQ(ArchivePathIn("/games/veltmoor", "veltmoor.vxe"), "/games/veltmoor/veltmoor.vxe");
  EXPECT_EQ(ArchivePathIn("/games/veltmoor/", "equip.vxe"), "/games/veltmoor/equip.vxe");
  const std::string deep(300, 'd');  // no length limit
  // 1 leading slash + 300 'd' + 1 separator + 9 for "equip.vxe" = 311 characters.
  EXPECT_EQ(ArchivePathIn("/" + deep, "equip.vxe").size(), 1 + 300 + 1 + 9u);
}

// Events 58 to 62 and what each of the three callbacks returns for them. For example, 61 and 62
// make all three return 1, and 58 makes all three return 0.
TEST(NamedCallbackTest, AnswersByEvent) {
  struct Case {
    int32_t event;
    int32_t flycam, sprite, aistub;
  };
  const Case cases[] = {{58, 0, 0, 0}, {59, 0, 1, 0}, {60, 0, 0, 0}, {61, 1, 1, 1}, {62, 1, 1, 1}};
  int object = 0;
  for (const Case& c : cases) {
    // Reset before every case, so the check below sees only what this event's three calls did.
    // Only event 59 leaves CameraActor pointing at the object.
    CameraActor = nullptr;
    EXPECT_EQ(FlyCamCallback(&c.event, nullptr, &object), c.flycam) << c.event;
    EXPECT_EQ(SpriteCallback(&c.event, nullptr, &object), c.sprite) << c.event;
    EXPECT_EQ(AiStubCallback(&c.event, nullptr, &object), c.aistub) << c.event;
    EXPECT_EQ(CameraActor, c.event == 59 ? &object : nullptr) << c.event;
  }
  // The camera actor's deletion clears the global.
  const int32_t deleted = 61;
  // Event 61 given for the object that CameraActor points to must clear CameraActor.
  CameraActor = &object;
  FlyCamCallback(&deleted, nullptr, &object);
  EXPECT_EQ(CameraActor, nullptr);
}

TEST_F(WorldViewTest, LoadsBothWorldsAndUnloadsEverything) {
  platform::DiagnosticsCapture capture;
  Load();
  EXPECT_EQ(view->loaded, 1);
  EXPECT_NE(view->world, nullptr);
  EXPECT_NE(view->render_context, nullptr);
  EXPECT_NE(view->palette, nullptr);
  EXPECT_NE(view->pen_array, nullptr);
  EXPECT_NE(view->camera, nullptr);
  EXPECT_NE(view->display, nullptr);
  EXPECT_NE(view->light_definition, nullptr);
  EXPECT_EQ(view->world_archive, nullptr);  // closed once read
  EXPECT_EQ(view->equip_archive, nullptr);
  EXPECT_EQ(vxe::GetRenderContextColorKey(view->render_context), 11);
  EXPECT_EQ(vxe::GetRegionCount(view->world), 4);
  EXPECT_NE(vxe::FindEntryInDictionary(view->world, "itemglow"), nullptr);  // equip.wld
  // The load sets these motion globals, so their values are checked only after it.
  EXPECT_FLOAT_EQ(Gravity, 0.4f);
  EXPECT_FLOAT_EQ(MovingDamping, 0.75f);
  EXPECT_FLOAT_EQ(IdleDamping, 1.0f / 1.5f);
  EXPECT_EQ(RunMode.load(), 0);
  // No "was not there" trace means every file the load looked up was found.
  EXPECT_EQ(capture.Text().find("was not there"), std::string::npos);

  // Counted before the three additions below, so the check after them is exactly three more.
  const int32_t town_actors = vxe::GetActorCount(view->world);  // the world files' own
  view->AddPlayerActor(me);
  ASSERT_NE(me->actor, nullptr);
  CGroundItem* item = new CGroundItem;
  view->AddItemActor(item);
  CGroundMoney* money = new CGroundMoney;
  view->AddMoneyActor(money);
  EXPECT_EQ(vxe::GetActorCount(view->world), town_actors + 3);

  // The unload empties the three record lists and clears LocalPlayer, besides freeing the engine
  // objects.
  view->UnloadWorld();
  EXPECT_EQ(view->loaded, 0);
  EXPECT_EQ(PlayerList, nullptr);
  EXPECT_EQ(GroundItemList, nullptr);
  EXPECT_EQ(GroundMoneyList, nullptr);
  EXPECT_EQ(LocalPlayer, nullptr);
  EXPECT_EQ(view->world, nullptr);
  EXPECT_EQ(view->display, nullptr);
  EXPECT_EQ(view->camera, nullptr);
  EXPECT_EQ(view->palette, nullptr);
  EXPECT_EQ(CameraActor, nullptr);
}

// Each case builds a scratch folder with some archives left out or missing a member, then loads
// with a fresh view.
TEST_F(WorldViewTest, EachFailingStepStopsTheLoadWithItsTrace) {
  const std::string folder_marker = "vxe-view-";
  struct Case {
    const char* what;
    bool world_archive, world_file, palette, equip_archive;
    // Status is 1 for most failures. The missing world file only has to give some negative code.
    int32_t status;  // 1, or any negative code (-1 here)
    const char* trace;
  };
  const Case cases[] = {
      {"no world archive", false, false, false, false, 1, "I Can't Open the World (WAD) File "},
      {"no world file", true, false, true, true, -1, "veltmoor.wld was not there.\n"},
      {"no palette", true, true, false, true, 1, "I Can't create a palette.\n"},
      {"no equipment archive", true, true, true, false, 1,
       "I Can't Open the Equip World (WAD) File "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::pair<std::string, assets::Bytes>> files;
    if (c.world_archive) files.push_back({"veltmoor.vxe", WorldArchive(c.world_file, c.palette)});
    if (c.equip_archive) files.push_back({"equip.vxe", FileBytes(Asset("equip.vxe"))});
    // Leaves scratch before removing it, because UseFolder makes and enters the same folder again.
    fs::current_path(VXE_ASSET_DIR);
    if (!scratch.empty()) fs::remove_all(scratch);
    UseFolder(files);

    // A new view per case, so every load starts from nothing. WorldView is repointed because the
    // callbacks reach the view through it.
    delete view;
    view = new CWorldView(MainWindow);
    WorldView = view;
    platform::DiagnosticsCapture capture;
    view->LoadWorld();
    // loaded reads 1 after a failed load too.
    EXPECT_EQ(view->loaded, 1);
    if (c.status > 0) {
      EXPECT_EQ(view->status, c.status);
    } else {
      EXPECT_LT(view->status, 0);
    }
    EXPECT_NE(capture.Text().find(c.trace), std::string::npos) << capture.Text();
    // The path named is the full one, with one slash before the name.
    if (std::string(c.trace).find("WAD") != std::string::npos) {
      EXPECT_NE(capture.Text().find(scratch.string() + "/"), std::string::npos) << capture.Text();
    }
    // Nothing after the failing step was made; the world archive is closed
    // before the equipment archive is looked for.
    EXPECT_EQ(view->camera, nullptr);
    EXPECT_EQ(view->display, nullptr);
    // A missing world file or palette stops the load before the equipment archive is looked for,
    // so "equip" never shows in the trace. In the last case the world archive must already be
    // closed.
    if (!c.palette || !c.world_file) {
      EXPECT_EQ(capture.Text().find("equip"), std::string::npos);
    } else {
      EXPECT_EQ(view->world_archive, nullptr);
    }
  }
  // The view frees what the failed load made (the sanitizers watch).
}

TEST_F(WorldViewTest, ViewSizeModesGiveTheRenderBufferAndLens) {
  Load();
  struct Case {
    int32_t mode, width, height;
    float aspect;
  };
  // The aspect is width over height. For example, 400 / 320 = 1.25, 380 / 320 = 1.1875 and 300 /
  // 320 = 0.9375.
  const Case cases[] = {{1, 400, 320, 1.25f},
                        {2, 380, 320, 1.1875f},
                        {3, 380, 300, 380.0f / 300.0f},
                        {4, 300, 320, 0.9375f},
                        {5, 300, 300, 1.0f}};
  for (const Case& c : cases) {
    ViewSizeMode = c.mode;
    view->SetupViewport();
    EXPECT_EQ(view->status, 0);
    EXPECT_EQ(vxe::GetCameraBufferWidth(view->camera), c.width) << c.mode;
    EXPECT_EQ(vxe::GetCameraBufferHeight(view->camera), c.height) << c.mode;
    EXPECT_FLOAT_EQ(vxe::GetCameraAspect(view->camera), c.aspect) << c.mode;
    // The screen rectangle stays 640 x 480 in every mode, although the window was asked for as 650
    // x 500.
    EXPECT_EQ(view->screen_rect.right, 640);
    EXPECT_EQ(view->screen_rect.bottom, 480);
  }
}

TEST_F(WorldViewTest, TheFirstViewportKeepsTheWindowStyleALaterOneSetsTheCaptionedStyle) {
  // A static shared by all views in the process. Resetting it makes Load's SetupViewport count as
  // the first here, whatever earlier tests did.
  CWorldView::window_style_applied = false;
  const uint32_t made = platform::GetWindowStyle(MainWindow);
  Load();  // the first SetupViewport
  EXPECT_EQ(platform::GetWindowStyle(MainWindow), made);
  view->SetupViewport();
  const uint32_t captioned = platform::kStylePopup | platform::kStyleCaption |
                             platform::kStyleSystemMenu | platform::kStyleSizingFrame;
  EXPECT_EQ(platform::GetWindowStyle(MainWindow) & captioned, captioned);
  // Full screen drops the caption even after the captioned style was applied.
  FullScreen = 1;
  view->SetupViewport();
  EXPECT_EQ(platform::GetWindowStyle(MainWindow) & platform::kStyleCaption, 0u);
  FullScreen = 0;
}

TEST_F(WorldViewTest, StatisticsToggleTwiceReturnsAndSwitchingOffClearsTheCounts) {
  Load();
  ShowStats = 0;
  view->ToggleStats();
  EXPECT_EQ(ShowStats.load(), 1);
  view->RenderFrame();
  view->RenderFrame();  // hands the previous frame's counts on
  view->ToggleStats();
  EXPECT_EQ(ShowStats.load(), 0);
  EXPECT_EQ(view->display->polygonCount, 0u);
  EXPECT_EQ(view->display->regionCount, 0u);
  // Any value other than 1 counts as off, so the toggle turns it on.
  ShowStats = 5;  // anything but 1 switches on
  view->ToggleStats();
  EXPECT_EQ(ShowStats.load(), 1);
}

TEST_F(WorldViewTest, AFrameDrawsTheTownAroundThePlayer) {
  Load();
  view->AddPlayerActor(me);
  const uint32_t shown = platform::headless::FramesShown();
  view->RenderFrame();
  EXPECT_EQ(platform::headless::FramesShown(), shown + 1);
  const platform::headless::Frame& frame = platform::headless::LastFrame();
  ASSERT_GT(frame.width, 0);
  // The 3D view (400 x 320 at the top left) holds more than one colour: the
  // walls, the floor and the sky of the square.
  std::set<uint32_t> colours;
  // Samples every 4th pixel of the 400 x 320 view, scaled from 640 x 480 screen coordinates into
  // the frame's own size. For example, in a 1280-wide frame x = 100 reads column 200.
  for (int y = 0; y < 320; y += 4) {
    for (int x = 0; x < 400; x += 4)
      colours.insert(frame.At(x * frame.width / 640, y * frame.height / 480));
  }
  EXPECT_GE(colours.size(), 3u);
  EXPECT_GT(vxe::GetPolygonsDrawn(view->render_context), 0);
  EXPECT_EQ(view->frames_rendered, 1);
}

TEST_F(WorldViewTest, TheUpKeyWalksTheLocalPlayerAndTheCameraFollows) {
  Load();
  view->AddPlayerActor(me);
  ASSERT_NE(me->actor, nullptr);
  view->RenderFrame();  // settles the floor
  // Two ticks let the player settle. z = 5 is the eye height over the floor at 0.
  Tick(2);
  EXPECT_FLOAT_EQ(me->z, 5);  // standing on the floor at height 0

  // Heading 128 faces +y. The actor's heading is the record's plus 128, which gives the 256
  // checked below.
  me->heading = 128;  // facing +y, toward the north street
  Key(kKeyUp, false);
  Tick(10);
  const float y = me->y;
  EXPECT_GT(y, 5);
  view->RenderFrame();
  const vxe::Location actor = ActorAt(me->actor);
  EXPECT_NEAR(actor.y, y, 1e-3);
  EXPECT_NEAR(actor.x, 0, 1e-3);
  // In first person the local actor is moved far below the world, while the camera takes the
  // record's place.
  EXPECT_FLOAT_EQ(actor.z, -100000.0f);  // first person: the own body is out of view
  EXPECT_FLOAT_EQ(actor.heading, 256);
  const vxe::Location camera = CameraAt();
  EXPECT_NEAR(camera.y, y, 1e-3);
  EXPECT_FLOAT_EQ(camera.z, 5);
  EXPECT_FLOAT_EQ(camera.heading, 128);

  // Through the gateway into the street: no wall on the way.
  Tick(40);
  view->RenderFrame();
  EXPECT_GT(me->y, 45);
  EXPECT_EQ(
      std::string(static_cast<vxe::Region*>(
                      vxe::GetActorRegion(view->world, static_cast<vxe::ActorInstance*>(me->actor)))
                      ->header.tag),
      "northstreet");

  // The follow view: above the floor, looking down.
  FirstPerson = 0;
  view->RenderFrame();
  EXPECT_FLOAT_EQ(CameraAt().z, 30);
  EXPECT_FLOAT_EQ(CameraAt().pitch, -100);
  EXPECT_FLOAT_EQ(ActorAt(me->actor).z, me->z - 2);
}

// Setting the record directly stands for a move, and the next frame resolves it against the walls.
TEST_F(WorldViewTest, AWallStopsThePlayerShortAndTheMoveSlidesAlongIt) {
  Load();
  me->x = 0;
  me->y = -10;
  view->AddPlayerActor(me);
  view->RenderFrame();
  // 12 units south and 5 west in one move: the south wall (y = -20) stops
  // the sphere of radius 3 at y = -17 less the back-off; the rest slides west.
  {
    std::lock_guard<std::mutex> lock(PlayerRecordsMutex);
    me->x = -5;
    me->y = -22;
  }
  view->RenderFrame();
  EXPECT_GT(me->y, -17.0f);
  // The back-off of 0.15 is taken along the 13-long move (sqrt(144 + 25)), so it moves y by 0.15 *
  // 12 / 13, about 0.138. The expected y is then about -16.86.
  EXPECT_NEAR(me->y, -17.0f + 0.15f * 12 / std::sqrt(12.0f * 12 + 5 * 5), 0.05);
  EXPECT_LT(me->x, -0.5f);  // slid along the wall
  EXPECT_NEAR(ActorAt(me->actor).y, me->y, 1e-4);
}

// Contact is at y = -17 (wall -20 plus radius 3), and the start is 0.05 before it. The result must
// lie between contact and the start, never behind the start.
TEST_F(WorldViewTest, AHitNearerThanTheBackOffNeverStepsThePlayerBackwards) {
  // The sphere of radius 3 stands 0.05 short of the south wall (y = -20) and
  // walks into it: the back-off of 0.15 would be a step back of 0.10.
  Load();
  me->x = 0;
  me->y = -16.95f;
  view->AddPlayerActor(me);
  view->RenderFrame();
  ASSERT_NEAR(me->y, -16.95f, 1e-4);
  {
    std::lock_guard<std::mutex> lock(PlayerRecordsMutex);
    me->y = -18;
  }
  view->RenderFrame();
  EXPECT_LE(me->y, -16.95f + 1e-4f);
  EXPECT_GE(me->y, -17.0f - 1e-4f);
}

// The distance from p to a convex wall polygon, in double precision.
double DistanceToWall(const double p[3], const vxe::EdgePolygon& wall) {
  auto sub = [](const double* a, const double* b, double* out) {
    for (int k = 0; k < 3; ++k) out[k] = a[k] - b[k];
  };
  auto dot = [](const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  };
  auto cross = [](const double* a, const double* b, double* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
  };
  std::vector<std::array<double, 3>> c;
  for (int32_t i = 0; i < wall.edgeCount; ++i) {
    c.push_back({wall.edges[i].v0->x, wall.edges[i].v0->y, wall.edges[i].v0->z});
  }
  double e1[3], e2[3], n[3], d[3];
  sub(c[1].data(), c[0].data(), e1);
  sub(c[2].data(), c[0].data(), e2);
  cross(e1, e2, n);
  const double length = std::sqrt(dot(n, n));
  for (double& v : n) v /= length;
  sub(p, c[0].data(), d);
  const double height = dot(d, n);
  double foot[3] = {p[0] - n[0] * height, p[1] - n[1] * height, p[2] - n[2] * height};
  bool inside = true;
  double best = INFINITY;
  for (size_t i = 0; i < c.size(); ++i) {
    const double* a = c[i].data();
    const double* b = c[(i + 1) % c.size()].data();
    double g[3], w[3], x[3];
    sub(b, a, g);
    sub(foot, a, w);
    cross(g, w, x);
    // A negative sign means the foot lies outside this edge. This takes the corners wound
    // counter-clockwise about the normal.
    if (dot(x, n) < 0) inside = false;
    sub(p, a, w);
    // The nearest point on the edge is clamped to the segment's ends, so a corner can be the
    // nearest point.
    const double t = std::clamp(dot(w, g) / dot(g, g), 0.0, 1.0);
    const double q[3] = {a[0] + g[0] * t - p[0], a[1] + g[1] * t - p[1], a[2] + g[2] * t - p[2]};
    best = std::fmin(best, std::sqrt(dot(q, q)));
  }
  return inside ? std::fabs(height) : best;
}

TEST_F(WorldViewTest, ThousandsOfFramesOfRandomKeysKeepThePlayerInTheTownAndOutOfItsWalls) {
  Load();
  view->AddPlayerActor(me);
  ASSERT_NE(me->actor, nullptr);
  view->RenderFrame();
  void* volume = vxe::GetActorCollisionVolume(static_cast<vxe::ActorInstance*>(me->actor));
  ASSERT_EQ(vxe::ObjectTypeOf(volume), vxe::kSphereVolume);
  const double radius = static_cast<vxe::SphereVolume*>(volume)->radius;
  // Every wall of every region: the obstacles that lead nowhere else.
  std::vector<const vxe::EdgePolygon*> walls;
  // Region indices are walked up from 0 until the engine returns null.
  for (int32_t i = 0;; ++i) {
    vxe::Region* region = vxe::GetRegion(view->world, i);
    if (region == nullptr) break;
    if (vxe::ObjectTypeOf(region->collision) != vxe::kCollisionInfo) continue;
    auto* info = static_cast<vxe::CollisionInfo*>(region->collision);
    for (int32_t k = 0; k < info->obstacleCount; ++k) {
      const vxe::Obstacle& o = info->obstacles[k];
      // An obstacle whose next region is its own region is a wall. Passages lead to another region
      // and are skipped.
      if (o.nextRegion != i) continue;
      ASSERT_EQ(o.type, vxe::kObstacleEdgePolygon);
      walls.push_back(static_cast<const vxe::EdgePolygon*>(o.geometry));
    }
  }
  ASSERT_GT(walls.size(), 20u);

  // A fixed seed makes the walk the same on every run. Up is listed three times, so forward is
  // picked most often.
  std::mt19937 rng(1414);
  const uint8_t keys[] = {kKeyUp, kKeyUp, kKeyUp, kKeyDown, kKeyLeft, kKeyRight, kKeyPadPlus};
  bool down[sizeof keys] = {};
  int failures = 0, against_wall = 0;
  double travelled = 0;
  for (int frame = 0; frame < 4000 && failures < 5; ++frame) {
    // On about one frame in four, one key flips between pressed and released.
    if (rng() % 4 == 0) {
      const size_t k = rng() % sizeof keys;
      down[k] = !down[k];
      Key(keys[k], !down[k]);
    }
    Tick(1 + static_cast<int>(rng() % 3));
    const double before[2] = {me->x, me->y};
    // Called directly so each frame's position can be checked before the next ticks.
    view->MovePlayerActor(me);
    const double p[3] = {me->x, me->y, me->z};
    travelled += std::hypot(p[0] - before[0], p[1] - before[1]);
    const float at[3] = {me->x, me->y, me->z};
    if (vxe::FindRegion(view->world, at) == nullptr) {
      ++failures;
      ADD_FAILURE() << "frame " << frame << ": in no region at " << p[0] << " " << p[1] << " "
                    << p[2];
    }
    for (const vxe::EdgePolygon* wall : walls) {
      // depth is how far the sphere reaches past the wall. Within 0.2 of touching counts as
      // pressed against it; more than 1/1024 inside is a failure.
      const double depth = radius - DistanceToWall(p, *wall);
      if (depth > -0.2) ++against_wall;
      if (depth > 1.0 / 1024) {
        ++failures;
        ADD_FAILURE() << "frame " << frame << ": " << depth << " deep in a wall at " << p[0] << " "
                      << p[1] << " " << p[2];
        break;
      }
    }
  }
  // The walk went places and spent a good while pressed against walls.
  EXPECT_GT(travelled, 200.0);
  // Without this count, a walk that never met a wall would pass trivially.
  EXPECT_GT(against_wall, 200);
}

TEST_F(WorldViewTest, OtherPlayersStandBelowTheirEyesAndDoNotBlock) {
  Load();
  view->AddPlayerActor(me);
  CPlayer* other = new CPlayer;
  other->x = 0;
  other->y = 10;
  other->z = 14;
  view->AddPlayerActor(other);
  ASSERT_NE(other->actor, nullptr);
  view->RenderFrame();
  // Another player's actor stands 2 below the record's eye height: 14 gives 12.
  EXPECT_FLOAT_EQ(ActorAt(other->actor).z, 12);
  // The local player walks through the other's place unhindered.
  {
    std::lock_guard<std::mutex> lock(PlayerRecordsMutex);
    me->y = 20;
  }
  view->RenderFrame();
  // The move to y = 20 passes the other player at y = 10 without being shortened.
  EXPECT_FLOAT_EQ(me->y, 20);
}

TEST_F(WorldViewTest, ActorsArePlacedFromTheirRecords) {
  Load();
  me->x = 10;
  me->y = 20;
  me->z = 15;
  me->heading = 0;
  me->roll = 0;
  me->pitch = 3;
  view->AddPlayerActor(me);
  ASSERT_NE(me->actor, nullptr);
  ASSERT_NE(me->light, nullptr);
  const vxe::Location at = ActorAt(me->actor);
  EXPECT_FLOAT_EQ(at.x, 10);
  EXPECT_FLOAT_EQ(at.y, 20);
  // For the local record, z = 15 puts the actor at 10, while the light stays at the record's own
  // height of 15.
  EXPECT_FLOAT_EQ(at.z, 10);
  EXPECT_FLOAT_EQ(at.heading, 128);
  // Roll gets the same 128 added as heading, but pitch is passed through unchanged.
  EXPECT_FLOAT_EQ(at.roll, 128);
  EXPECT_FLOAT_EQ(at.pitch, 3);
  auto* light = static_cast<vxe::PointLight*>(me->light);
  EXPECT_FLOAT_EQ(light->x, 10);
  EXPECT_FLOAT_EQ(light->y, 20);
  EXPECT_FLOAT_EQ(light->z, 15);

  CGroundItem* item = new CGroundItem;
  item->x = 5;
  item->y = 6;
  item->z = 1;
  item->heading = 7;
  view->AddItemActor(item);
  ASSERT_NE(item->actor, nullptr);
  EXPECT_FLOAT_EQ(ActorAt(item->actor).x, 5);
  EXPECT_FLOAT_EQ(ActorAt(item->actor).z, 1);
  // Item actors take the record's heading as it is, unlike players.
  EXPECT_FLOAT_EQ(ActorAt(item->actor).heading, 7);  // no quarter turn
  CGroundMoney* money = new CGroundMoney;
  view->AddMoneyActor(money);
  ASSERT_NE(money->actor, nullptr);
  EXPECT_FLOAT_EQ(vxe::GetActorSize(static_cast<vxe::ActorInstance*>(money->actor)), 0.5f);
  view->DeleteMoneyActor(money);
  EXPECT_EQ(money->actor, nullptr);
}

TEST_F(WorldViewTest, ActorFailuresAreTracedAndLeaveNoActor) {
  platform::DiagnosticsCapture capture;
  // Before the load, adding a player makes no actor and prints nothing, while adding an item
  // prints a trace.
  view->AddPlayerActor(me);  // before the load: nothing, silently
  EXPECT_EQ(me->actor, nullptr);
  EXPECT_EQ(capture.Text(), "");
  CGroundItem* early = new CGroundItem;
  view->AddItemActor(early);
  EXPECT_EQ(capture.Text(), "attempt to call add item actor when 3d is off\n");

  Load();
  capture.Clear();
  std::strcpy(me->actor_tag, "NO_SUCH_ACTORDEF");
  view->AddPlayerActor(me);
  // A tag that names a region fails the same way as an unknown one.
  std::strcpy(me->actor_tag, "square");  // names a region, not an actor kind
  view->AddPlayerActor(me);
  EXPECT_EQ(me->actor, nullptr);
  CGroundMoney* money = new CGroundMoney;
  std::strcpy(money->actor_tag, "GONE");
  view->AddMoneyActor(money);
  view->AddPlayerActor(nullptr);
  view->DeleteMoneyActor(nullptr);
  // One line per failed call, in call order. The money failure reads like the item one.
  EXPECT_EQ(capture.Text(),
            "mySpriteDef is NULL (AddPlayerActor) actor_tag = NO_SUCH_ACTORDEF\n"
            "mySpriteDef is NULL (AddPlayerActor) actor_tag = square\n"
            "mySpriteDef is NULL (AddItemActor) actor_tag = GONE\n"
            "cp is NULL in AddPlayerActor\n"
            "cp is NULL in DeleteMoneyActor\n");

  // Nothing under the pointer without an actor there.
  capture.Clear();
  // Without an actor under the point, the pick prints its trace and returns null.
  EXPECT_EQ(PlayerUnderCursor(200, 150), nullptr);
  EXPECT_EQ(capture.Text(), "junk_actor is NULL\n");
}

}  // namespace
}  // namespace client
