// The engine after its stop: what a program made while it ran (worlds,
// actors, volumes, sprites, tracks, render contexts, cameras) stays its
// own, but every entry that would read the math tables refuses, with its
// failure result and one line naming it, until the engine starts again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/collision/collision.h"
#include "engine/collision/picking.h"
#include "engine/core/float_math.h"
#include "engine/core/math_tables.h"
#include "engine/core/quaternion.h"
#include "engine/draw/palette.h"
#include "engine/draw/render_context.h"
#include "engine/draw/shade_tables.h"
#include "engine/engine.h"
#include "engine/render/display.h"
#include "engine/render/world_walk.h"
#include "engine/scene/archive.h"
#include "engine/scene/camera.h"
#include "engine/scene/composite_sprite.h"
#include "engine/scene/region_query.h"
#include "engine/scene/sound_manager.h"
#include "engine/scene/sprite_pose.h"
#include "engine/worldfile/fragment.h"
#include "engine/worldfile/world_loader.h"
#include "platform/diagnostics.h"
#include "tests/collision/actor_volume_fixture.h"
#include "tests/support/alloc_fault.h"
#include "tests/worldfile/world_text.h"

namespace vxe {
namespace {

using testing::ActorVolumeTest;
using testing::At;

// Builds the one line that a refusing entry writes. For example, NotStarted("RenderWorld") gives
// "RenderWorld: the engine is not started (vxeInit)\n", and the checks compare it with the whole
// captured text, so an extra line or a missing newline fails.
std::string NotStarted(const std::string& call) {
  return call + ": the engine is not started (vxeInit)\n";
}

// The two-room world as a world file in a scratch folder, for LoadWorld.
class WorldFile {
 public:
  WorldFile() {
    // A folder of its own, whatever else runs at the same time.
    std::random_device random;
    // create_directory returns false when the path already exists, so a name already in use by a
    // run in parallel draws two new random numbers until a folder is made that belongs to this
    // object alone.
    do {
      folder_ = std::filesystem::temp_directory_path() /
                ("stopped_engine_" + std::to_string(random()) + std::to_string(random()));
    } while (!std::filesystem::create_directory(folder_));
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before any LoadWorld opens it.
    std::ofstream(Path()) << testing::TwoRoomWorldText();
  }
  ~WorldFile() {
    // With the error_code overload, remove_all does not throw, so a folder that cannot be removed
    // is quietly left behind rather than failing the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  // Each call returns a new string, so Path().c_str() stays valid only to the end of the full
  // expression; every use below passes it straight into the call within that expression.
  std::string Path() const { return (folder_ / "rooms.wld").string(); }

 private:
  std::filesystem::path folder_;
};

// How the engine came to be stopped.
enum class Stop { kShutdown, kFailedStart };

// Builds, with the engine running, everything the test later uses with the engine stopped; the
// parameter picks how it is stopped. world_, hits_, Use, Actor, Sweep and R are not declared here,
// so they come from ActorVolumeTest.
class StoppedEngineTest : public ActorVolumeTest, public ::testing::WithParamInterface<Stop> {
 protected:
  void SetUp() override {
    // The start comes first: CreateWorld refuses a stopped engine, and a world's building reads
    // the math tables.
    ASSERT_EQ(vxeInit(), 1);
    // Two rooms and a backdrop; actors with a sphere list and with a
    // hierarchical sprite; a composite sprite; a camera and a render
    // context over a memory frame; a hit of a sweep into a wall.
    testing::TestWorldBuilder builder;
    // Two rooms plus the backdrop make the three regions that the test checks at its end, after
    // every load has been refused.
    builder.Join(builder.AddRoom({0, 0, 0}, {10, 10, 10}),
                 builder.AddRoom({10, 0, 0}, {20, 10, 5}));
    sky_ = builder.AddBackdrop({});
    Use(builder.Build());
    cluster_ = SphereList({{0, 0, 0}, {0, 0, 1}}, {0.5f, 0.5f}, 1.5f);
    ASSERT_NE(cluster_, nullptr);
    listActor_ = Actor(nullptr, cluster_, 3, 5, 5);
    figure_ = TwoNodeSprite(nullptr, {0, 0, 1}, 1.0f);
    ASSERT_NE(figure_, nullptr);
    figureActor_ = Actor(figure_, CreateSphereVolume(1.0f), 7, 5, 5);
    ASSERT_NE(listActor_, nullptr);
    ASSERT_NE(figureActor_, nullptr);
    // The part array is allocated with the engine's _vxeMalloc rather than new and is not freed by
    // this fixture.
    auto* parts = static_cast<CompositePart*>(_vxeMalloc(sizeof(CompositePart)));
    parts[0].sprite = &_vxeNullObject;
    PartTransform transform{};
    // The transform is zero-valued, so a refused SetCompositeSpritePartTransform is seen by
    // position[0] still reading 0.
    composite_ = DefineCompositeSprite(world_, "pair", 1, 1, &transform, 0, 100, 0, parts, nullptr,
                                       nullptr, 1.0f);
    ASSERT_NE(composite_, nullptr);

    context_ = CreateRenderContext(0, nullptr);
    camera_ = CreateCamera();
    ASSERT_NE(context_, nullptr);
    ASSERT_NE(camera_, nullptr);
    // The fog table and the frame are fixture members, so the memory that context_ and camera_
    // point into lives until after TearDown has destroyed them.
    table_.assign(kFogTableSize, 0);
    context_->table = table_.data();
    frame_.assign(16 * 16, 0);
    ASSERT_EQ(SetCameraScreen(camera_, nullptr, 16, 16), 0);
    ASSERT_EQ(SetCameraRenderBuffer(camera_, frame_.data(), 16, 16), 0);
    ASSERT_EQ(SetCameraLen(camera_, 128.0f, 1.0f, 0.25f, 100.0f), 0);
    // The eye at (5, 5, 5) lies inside the first room, which spans 0 to 10 on each axis.
    const Location eye{5, 5, 5, 0, 0, 0, 0};
    ASSERT_EQ(SetCameraLocation(world_, camera_, &eye), 0);

    // Sweeping a radius-0.5 volume from y 5 along +y for 20 must meet the first room's wall at y
    // 10. The first hit is copied out because hits_ is rewritten by every later case.
    ASSERT_GE(Sweep({5, 5, 5}, {0, 1, 0}, 20.0f, 0.5f), 0);
    ASSERT_GT(hits_.count, 0);
    wallHit_ = hits_.hits[0];
  }
  void TearDown() override {
    // What was made goes as usual with the engine stopped, without a word.
    vxeShutdown();
    // The capture opens after the stop, so only what destruction writes is compared with the empty
    // text.
    platform::DiagnosticsCapture capture;
    if (context_ != nullptr) {
      EXPECT_EQ(DestroyRenderContext(world_, context_, 0), 1);
    }
    if (camera_ != nullptr) DeleteCamera(camera_);
    ActorVolumeTest::TearDown();
    EXPECT_EQ(capture.Text(), "");
  }

  // Stops the engine the way the case's parameter says.
  void StopEngine() {
    if (GetParam() == Stop::kShutdown) {
      ASSERT_EQ(vxeShutdown(), 0);
    } else {
      // GTEST_SKIP returns only from this helper, which is why the test checks IsSkipped right
      // after calling it.
      if (!testing::AllocationFaultsAvailable()) GTEST_SKIP() << "allocation wrapper not linked";
      // With the fault armed, the table allocation fails and vxeInit gives kErrMathTablesNoMemory.
      // The fault ends at the close of this block, so later allocations succeed.
      testing::AllocationFaults faults(0);
      ASSERT_EQ(vxeInit(), kErrMathTablesNoMemory);
    }
    ASSERT_FALSE(_vxeEngineStarted());
  }

  SphereListInstance* cluster_ = nullptr;
  ActorInstance* listActor_ = nullptr;
  HierarchicalSpriteInstance* figure_ = nullptr;
  ActorInstance* figureActor_ = nullptr;
  CompositeSpriteDefinition* composite_ = nullptr;
  // The backdrop's region index; it stays -1 only if SetUp fails before the backdrop is added.
  int32_t sky_ = -1;
  RenderContext* context_ = nullptr;
  Camera* camera_ = nullptr;
  std::vector<uint8_t> table_;
  std::vector<uint8_t> frame_;
  // A copy of the first sweep hit, kept apart from hits_, which each case resets to 77.
  SweepHit wallHit_{};
};

TEST_P(StoppedEngineTest, EveryEntryThatReadsTheTablesRefusesAndSaysSo) {
  // The scratch file is made before the stop, since writing it needs no engine.
  const WorldFile file;
  StopEngine();
  if (IsSkipped()) return;

  // Each entry answers whether it gave its failure result and left what it
  // would have written as it was.
  Location from = At(5, 5, 5);
  // Region 7, distance 123 and a hit count of 77 are markers that no refused entry may overwrite.
  from.regionIndex = 7;
  Location to = At(5, 9, 5);
  const float along[3] = {0, 1, 0};
  const float origin[3] = {5, 5, 5};
  float distance = 123.0f;
  float out[9] = {};
  PickHit pick{};
  // FindActorsInView writes null through found, which nulls listActor_, so every case that passes
  // listActor_ is listed before it.
  ActorInstance** found = &listActor_;  // FindActorsInView nulls it
  Vector3 corners[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  int32_t cornerIndices[3] = {0, 1, 2};
  // The same triangle as an indexed polygon and as an edge polygon, both with a zero normal, so a
  // refused plane call shows up as normal.z still reading 0.
  IndexedPolygon triangle{};
  triangle.vertexCount = 3;
  triangle.indices = cornerIndices;
  triangle.vertices = corners;
  Edge edges[3] = {{kEdge, &corners[0], &corners[1], 1},
                   {kEdge, &corners[1], &corners[2], 1},
                   {kEdge, &corners[2], &corners[0], 1}};
  EdgePolygon face{kEdgePolygon, 3, edges, {0, 0, 0}, 0, 1};
  Quaternion q{0.5f, 0.5f, 0.5f, 0.5f};
  // The quaternion setters return nothing, so untouched compares q with this copy to see that they
  // wrote nothing.
  const Quaternion unchanged = q;
  Dag* root = &figure_->dags[0];
  TrackDefinition* track = root->track->definition;
  // One predicate over every output a case might write, run after each case. It is valid only
  // because the loop resets hits_.count to 77 before each case.
  const auto untouched = [&] {
    return distance == 123.0f && out[0] == 0.0f && from.regionIndex == 7 && to.y == 9.0f &&
           hits_.count == 77 && pick.polygon == nullptr && q.w == unchanged.w && q.x == unchanged.x;
  };

  struct Case {
    const char* call;
    std::function<bool()> refuses;
  };
  // Each name must match the name in the entry's message exactly, since the loop builds the
  // expected text from it.
  const std::vector<Case> cases = {
      {"LoadWorld", [&] { return LoadWorld(file.Path().c_str(), world_, nullptr) == kErrGeneral; }},
      {"LoadFragmentWorld",
       [&] { return LoadFragmentWorld(file.Path().c_str(), world_, nullptr) == kErrGeneral; }},
      {"LoadWorldFromStream",
       [&] {
         // Clears the messages from earlier cases, so the check after the call sees only what this
         // load showed: nothing beyond its one diagnostic line.
         testing::TakeMessages();  // what earlier cases showed
         std::FILE* stream = testing::StreamOf(testing::ToBytes(testing::TwoRoomWorldText()));
         const bool refused = LoadWorldFromStream(stream, world_, nullptr) == kErrGeneral;
         std::fclose(stream);
         return refused && testing::TakeMessages().empty();
       }},
      {"RenderWorld", [&] { return RenderWorld(world_, context_, camera_) == kErrGeneral; }},
      {"PickAtScreenPoint",
       [&] {
         return PickAtScreenPoint(world_, context_, camera_, nullptr, 8, 8, &distance, &pick,
                                  nullptr, 0) == nullptr;
       }},
      {"PickAlongRay",
       [&] {
         return PickAlongRay(world_, context_, nullptr, origin, along, &distance, &pick, nullptr,
                             0) == nullptr;
       }},
      {"PickActorAlongRay",
       [&] {
         const float offset[3] = {0, 0, 1};
         return PickActorAlongRay(world_, listActor_, offset, 0.5f, 10.0f, &distance) == nullptr;
       }},
      {"SweepVolume",
       [&] {
         return SweepVolume(world_, &from, cluster_, 1.0f, &to, along, 4.0f, &hits_, 1) == -1;
       }},
      {"SweepVolumeBetweenLocations",
       [&] { return SweepVolumeBetweenLocations(world_, cluster_, &from, &to, 1) == -1; }},
      {"GetCollisionResponse",
       [&] {
         float direction[3] = {0, 1, 0};
         float length = 4.0f;
         return GetCollisionResponse(world_, &wallHit_, origin, direction, &length) == -1 &&
                direction[1] == 1.0f && length == 4.0f;
       }},
      {"_vxeSweepActorToward",
       [&] {
         float direction[3] = {7, 7, 7};
         float length = 7.0f;
         const float target[3] = {3, 9, 5};
         return _vxeSweepActorToward(world_, listActor_, target, direction, &length, &hits_, 1) ==
                    -1 &&
                direction[0] == 7.0f && length == 7.0f;
       }},
      {"FindActorsInView",
       [&] {
         const Location eye{5, 5, 5, 0, 0, 0, 0};
         return FindActorsInView(world_, &eye, 128.0f, 1.0f, nullptr, &found) == 0 &&
                found == nullptr;
       }},
      {"GetRegionSkyLodDistance", [&] { return GetRegionSkyLodDistance(R(sky_), 0, 0) == 0.0f; }},
      {"GetSphereListWorldCenter",
       [&] { return GetSphereListWorldCenter(cluster_, 1, out) == kErrGeneral; }},
      {"GetTrackFrame",
       [&] {
         float scale = 0, angles[3] = {}, position[3] = {};
         return GetTrackFrame(track, 0, &scale, &angles[0], &angles[1], &angles[2], position) ==
                    kErrGeneral &&
                scale == 0.0f;
       }},
      {"SetTrackFrame",
       [&] {
         const float position[3] = {9, 9, 9};
         // The first frame's scale must still read 1.0, the value the test takes SetUp to have
         // left.
         return SetTrackFrame(track, 0, 2.0f, 1, 2, 3, position) == kErrGeneral &&
                track->frames[0].scale == 1.0f;
       }},
      {"GetDagLocalTransform",
       [&] {
         float scale = 0, angles[3] = {}, position[3] = {};
         return GetDagLocalTransform(root, &scale, &angles[0], &angles[1], &angles[2], position) ==
                    0.0f &&
                scale == 0.0f;
       }},
      {"SetDagLocalTransform",
       [&] {
         const float position[3] = {9, 9, 9};
         // The scale is read before the call so that the check does not depend on the value SetUp
         // gave the dag.
         const float before = root->local.scale;
         return SetDagLocalTransform(root, 2.0f, 1, 2, 3, position) == kErrGeneral &&
                root->local.scale == before;
       }},
      {"UpdateHierarchicalSpriteTransforms",
       [&] {
         return UpdateHierarchicalSpriteTransforms(figure_, world_, figureActor_) == kErrGeneral;
       }},
      {"SetCompositeSpritePartTransform",
       [&] {
         return SetCompositeSpritePartTransform(composite_, 0, 0, 2.0f, 1, 2, 3, origin) ==
                    kErrGeneral &&
                composite_->transforms[0].position[0] == 0.0f;
       }},
      {"GetCompositeSpritePartTransform",
       [&] {
         float scale = 0, angles[3] = {}, position[3] = {};
         return GetCompositeSpritePartTransform(composite_, 0, 0, &scale, &angles[0], &angles[1],
                                                &angles[2], position) == kErrGeneral &&
                scale == 0.0f;
       }},
      {"UpdateWorldSounds", [&] { return UpdateWorldSounds(world_, 0, nullptr) == kErrGeneral; }},
      {"vxeNormalizeVector",
       [&] { return vxeNormalizeVector(&corners[1], reinterpret_cast<Vector3*>(out)) == -1; }},
      {"vxeAnglesToMatrix", [&] { return vxeAnglesToMatrix(1, 2, 3, out) == -1; }},
      {"vxeMatrixToAngles",
       [&] {
         const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
         return vxeMatrixToAngles(identity, &out[0], &out[1], &out[2]) == -1;
       }},
      {"vxePolygonPlane",
       [&] { return vxePolygonPlane(&triangle) == -1 && triangle.normal.z == 0.0f; }},
      {"vxeEdgePolygonPlane",
       [&] { return vxeEdgePolygonPlane(&face) == -1 && face.normal.z == 0.0f; }},
      {"QuaternionFromEuler",
       [&] {
         // The call returns nothing; its refusal is judged by untouched and by its message line.
         QuaternionFromEuler(1, 2, 3, &q);
         return true;
       }},
      {"QuaternionFromDegrees",
       [&] {
         QuaternionFromDegrees(1, 2, 3, &q);
         return true;
       }},
      {"QuaternionFromAxisAngle",
       [&] {
         QuaternionFromAxisAngle(0, 0, 1, 64, &q);
         return true;
       }},
      {"QuaternionNormalize",
       [&] {
         QuaternionNormalize(&q);
         return true;
       }},
      {"QuaternionToEuler", [&] { return QuaternionToEuler(&q, &out[0], &out[1], &out[2]) == -1; }},
      {"QuaternionToDegrees",
       [&] { return QuaternionToDegrees(&q, &out[0], &out[1], &out[2]) == -1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // A new capture for each case means the expected text is that case's single line and nothing
    // from the cases before it.
    hits_.count = 77;
    platform::DiagnosticsCapture capture;
    EXPECT_TRUE(c.refuses());
    EXPECT_TRUE(untouched());
    EXPECT_EQ(capture.Text(), NotStarted(c.call));
  }
  // Two rooms and the backdrop are still the only regions: neither the refused file loads nor the
  // stream load added any.
  EXPECT_EQ(GetRegionCount(world_), 3) << "nothing was loaded";

  // Archives, palettes and pen arrays read no tables: they are made and
  // go while the engine is stopped, without a word.
  {
    platform::DiagnosticsCapture capture;
    ResourceArchive* archive = OpenArchive(VXE_ASSET_DIR "/veltmoor.vxe", 20);
    ASSERT_NE(archive, nullptr);
    Palette* palette = vxeCreatePalette(world_, archive, "palette.bmp", 1);
    ASSERT_NE(palette, nullptr);
    PenArray* pens = vxeCreatePenArray(world_, palette);
    ASSERT_NE(pens, nullptr);
    EXPECT_EQ(vxeDeletePenArray(world_, pens), 0);
    EXPECT_EQ(vxeDeletePalette(world_, palette), 0);
    CloseArchive(archive);
    EXPECT_EQ(capture.Text(), "");
  }

  // vxeFloatToInt and the vector and matrix products read no tables: they
  // answer while the engine is stopped, without a word.
  {
    platform::DiagnosticsCapture capture;
    const Vector3 x{1, 0, 0}, y{0, 1, 0};
    Vector3 v{};
    EXPECT_EQ(vxeDotProduct(&x, &y), 0.0f);
    EXPECT_EQ(vxeCrossProduct(&x, &y, &v), 0);
    EXPECT_EQ(v.z, 1.0f);
    // A quarter turn taking x to y, then a shift by 2 along z.
    const float turn[12] = {0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 2};
    EXPECT_EQ(vxeRotateVector(&x, turn, &v), 0);
    EXPECT_EQ(v.y, 1.0f);
    EXPECT_EQ(vxeTransformPoint(&x, turn, &v), 0);
    EXPECT_EQ(v.z, 2.0f);
    float twice[12] = {};
    // Two quarter turns make a half turn, so twice[0] becomes -1. Composing the transforms adds
    // the shifts, giving z 2+2=4 at twice[11].
    EXPECT_EQ(vxeMatrixMultiply(turn, turn, twice), 0);
    EXPECT_EQ(twice[0], -1.0f);
    EXPECT_EQ(vxeTransformMultiply(turn, turn, twice), 0);
    EXPECT_EQ(twice[11], 4.0f);
    // 2.5 gives 2, not 3, so halves are not rounded up.
    EXPECT_EQ(vxeFloatToInt(2.5f), 2);
    EXPECT_EQ(capture.Text(), "");
  }

  // Started again, the same objects serve as before, without a word.
  ASSERT_EQ(vxeInit(), 1);
  platform::DiagnosticsCapture capture;
  EXPECT_GE(RenderWorld(world_, context_, camera_), 0);
  EXPECT_EQ(SweepVolume(world_, &from, cluster_, 1.0f, &to, along, 4.0f, &hits_, 1), 1);
  EXPECT_EQ(GetSphereListWorldCenter(cluster_, 1, out), 1);
  // With the engine started again, the second sphere's world centre comes out at z 6.
  EXPECT_FLOAT_EQ(out[2], 6.0f);
  EXPECT_EQ(capture.Text(), "");
}

// Every order of up to six steps from start, stop, create (a world, a
// render context and a camera), load (the two-room world file into the
// newest world), render (it) and destroy (it): each step answers as the
// engine's state says, a refusal says so in one line, and whatever the
// order leaves is destroyed without a fault or a leak (the sanitizers). A
// load, render or destroy with no world made does nothing, so orders with
// one are left out: the same order without it is among the shorter ones.
TEST(EngineOrders, EveryOrderOfStartStopCreateLoadRenderAndDestroyEndsClean) {
  // The letters appear in the traces, so a failing order reads, for example, as "SCLR".
  enum Step : char {
    kStart = 'S',
    kStop = 'X',
    kCreate = 'C',
    kLoad = 'L',
    kRender = 'R',
    kDestroy = 'D',
  };
  constexpr Step kSteps[] = {kStart, kStop, kCreate, kLoad, kRender, kDestroy};
  constexpr int kLongest = 6;
  const WorldFile file;
  const Location eye{5, 5, 5, 0, 0, 0, 0};

  // Whether every load, render and destroy of the order finds a world.
  const auto acts = [](const std::string& order) {
    // Replays the engine state: a create counts a world only while started, because CreateWorld
    // refuses otherwise. For example, "XCL" is dropped, since its load finds no world.
    bool started = false;
    int worlds = 0;
    for (const char step : order) {
      if (step == kStart || step == kStop) {
        started = step == kStart;
      } else if (step == kCreate) {
        worlds += started ? 1 : 0;
      } else if (worlds == 0) {
        return false;
      } else if (step == kDestroy) {
        --worlds;
      }
    }
    return true;
  };

  struct Scene {
    World* world;
    RenderContext* context;
    Camera* camera;
    std::vector<uint8_t> frame;
    // Counts the loads tried while started. The first one succeeds, so a value above zero means
    // the rooms are in the world.
    int32_t loads = 0;
  };
  // One zeroed fog table is shared by every render context the orders make.
  std::vector<uint8_t> table(kFogTableSize, 0);

  // The orders of each length, counted in base 6.
  int32_t orders = 0;
  // Stops at the first failure rather than repeating it over thousands of orders.
  for (int length = 1; length <= kLongest && !HasFailure(); ++length) {
    int total = 1;
    for (int i = 0; i < length; ++i) total *= 6;
    for (int n = 0; n < total && !HasFailure(); ++n) {
      std::string order;
      // Digit i of n in base 6 picks step i. For example, with length 2, n=7 gives digits 1 and 1,
      // so "XX"; n=2 gives digits 2 and 0, so "CS".
      for (int i = 0, rest = n; i < length; ++i, rest /= 6) order += kSteps[rest % 6];
      if (!acts(order)) continue;
      SCOPED_TRACE(order);
      ++orders;
      // Every order begins from a stopped engine, matching started=false and the replay in acts.
      vxeShutdown();
      bool started = false;
      std::vector<Scene> scenes;
      for (const char step : order) {
        platform::DiagnosticsCapture capture;
        std::string said;
        // acts has already dropped every order where a load, render or destroy would find no
        // world, so newest is not null in those steps. It is taken before a create's push_back,
        // which could otherwise move the vector's storage.
        Scene* newest = scenes.empty() ? nullptr : &scenes.back();
        switch (step) {
          case kStart:
            EXPECT_EQ(vxeInit(), 1);
            started = true;
            break;
          case kStop:
            EXPECT_EQ(vxeShutdown(), 0);
            started = false;
            break;
          case kCreate: {
            World* world = CreateWorld(nullptr, 0, nullptr);
            EXPECT_EQ(world != nullptr, started);
            if (world == nullptr) {
              said = NotStarted("CreateWorld");
              break;
            }
            Scene scene{world, CreateRenderContext(0, nullptr), CreateCamera(),
                        std::vector<uint8_t>(16 * 16, 0xAA)};
            scene.context->table = table.data();
            SetCameraScreen(scene.camera, nullptr, 16, 16);
            SetCameraRenderBuffer(scene.camera, scene.frame.data(), 16, 16);
            SetCameraLen(scene.camera, 128.0f, 1.0f, 0.25f, 100.0f);
            scenes.push_back(std::move(scene));
            break;
          }
          case kLoad: {
            testing::TakeMessages();  // what earlier cases showed
            const int32_t result = LoadWorld(file.Path().c_str(), newest->world, nullptr);
            const bool shown = !testing::TakeMessages().empty();
            if (!started) {
              EXPECT_EQ(result, kErrGeneral);
              EXPECT_FALSE(shown);
              said = NotStarted("LoadWorld");
            } else if (newest->loads++ == 0) {
              EXPECT_EQ(result, 0);
              EXPECT_FALSE(shown);
            } else {
              // The regions are there already: the file is refused, and says why.
              EXPECT_EQ(result, kErrGeneral);
              EXPECT_TRUE(shown);
            }
            break;
          }
          case kRender:
            // The frame is refilled before each render, so the count below sees only this render's
            // drawing.
            std::fill(newest->frame.begin(), newest->frame.end(), 0xAA);
            SetCameraLocation(newest->world, newest->camera, &eye);
            if (!started) {
              EXPECT_EQ(RenderWorld(newest->world, newest->context, newest->camera), kErrGeneral);
              said = NotStarted("RenderWorld");
            } else {
              EXPECT_GE(RenderWorld(newest->world, newest->context, newest->camera), 0);
              // The loaded rooms are drawn; an empty world draws nothing.
              const auto blank = std::count(newest->frame.begin(), newest->frame.end(), 0xAA);
              // This reads (blank < 256) == (loads > 0): some pixel changed exactly when the world
              // holds the loaded rooms.
              EXPECT_EQ(blank<16 * 16, newest->loads> 0);
            }
            break;
          case kDestroy:
            EXPECT_EQ(DestroyRenderContext(newest->world, newest->context, 0), 1);
            DeleteCamera(newest->camera);
            EXPECT_EQ(DestroyWorld(newest->world), 0);
            // Destroying the newest scene mirrors acts, which removes one world per destroy.
            scenes.pop_back();
            break;
        }
        // said stays empty for every step that should succeed, so any text at all fails those
        // steps.
        EXPECT_EQ(capture.Text(), said) << "after " << step;
      }
      // Scenes an order leaves behind are destroyed here, with the engine either started or
      // stopped, and none of it may write a word.
      platform::DiagnosticsCapture quiet;
      for (Scene& scene : scenes) {
        EXPECT_EQ(DestroyRenderContext(scene.world, scene.context, 0), 1);
        DeleteCamera(scene.camera);
        EXPECT_EQ(DestroyWorld(scene.world), 0);
      }
      vxeShutdown();
      EXPECT_EQ(quiet.Text(), "");
    }
  }
  // Length 1 keeps S, X and C, giving 3. Length 2 keeps any of those three followed by any of
  // them, since neither an X first nor a stopped C makes a world, giving 9. All lengths together
  // give 2991 orders.
  EXPECT_EQ(orders, 3 + 9 + 30 + 114 + 492 + 2343);
}

// Names the two instances AfterShutdown and AfterAFailedStart.
INSTANTIATE_TEST_SUITE_P(Stopped, StoppedEngineTest,
                         ::testing::Values(Stop::kShutdown, Stop::kFailedStart),
                         [](const ::testing::TestParamInfo<Stop>& info) {
                           return info.param == Stop::kShutdown ? "AfterShutdown"
                                                                : "AfterAFailedStart";
                         });

}  // namespace
}  // namespace vxe
