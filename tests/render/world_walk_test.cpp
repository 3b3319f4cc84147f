// The world walk over box-room worlds: frame set-up and its refusals, the
// order of regions and their table pairs, culling and clip masks, which
// polygons reach their draw entries, backdrop level-of-detail choice, the
// display list of a region's actors, level-of-detail choice of actors, and
// whole frames drawn through the real untextured fills.
#include "engine/render/world_walk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/memory.h"
#include "engine/core/object.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/draw/draw_tables.h"
#include "engine/draw/render_context.h"
#include "engine/draw/shade_tables.h"
#include "engine/engine.h"
#include "engine/render/display.h"
#include "engine/scene/actor.h"
#include "engine/scene/camera.h"
#include "engine/scene/light.h"
#include "engine/scene/region.h"
#include "engine/scene/region_query.h"
#include "engine/scene/simple_sprite.h"
#include "tests/support/alloc_fault.h"
#include "tests/support/test_world.h"

namespace vxe {
namespace {

using testing::RoomSpec;
using testing::TestWorldBuilder;

// Fill byte for every pixel no draw has touched. Picture() rows are compared against strings built
// from it.
constexpr uint8_t kUnwritten = '.';
// Byte written into each row's padding. GuardsIntact fails if any draw runs past the frame width.
constexpr uint8_t kGuardByte = '#';
// Padding bytes per row, so the pitch is width + 3, for example 19 for a 16-wide frame.
constexpr int32_t kGuard = 3;

// Methods whose entries the recording tests replace.
constexpr uint32_t kRecorded = 11;         // SOLIDFILL CONSTANT
constexpr uint32_t kRecordedNormals = 99;  // SOLIDFILL GOURAUD2
constexpr uint32_t kSolidFill = 7;         // full light: the pen itself

// What a recording entry saw.
struct Call {
  // True when the walk called the fog-table entry (RecordRegionFog) rather than the plain one.
  bool fogTable;
  // Only the low byte of the render info's pen is kept, enough for the letter pens of the test
  // rooms.
  uint8_t pen;
  // Compared by address to tell which of a region's polygons was drawn.
  const IndexedPolygon* polygon;
  // The context's clip mask at the moment of the call, for the region being drawn.
  uint32_t clipMask;
  // Region lighting as the context holds it during the call. Rooms without lights show 0 here.
  float ambient;
  int32_t lightCount;
  std::vector<float> normalX;  // litVertices' normal x of the polygon's corners
};
// Shared between the free-function entries and the tests. SetUp resets all three so one test's
// settings never reach the next.
std::vector<Call> g_calls;
// Returned by every recorded call. Render hands this value back, so many tests expect 4.
int32_t g_entryResult = 4;
// Added to drawnPixels on each call, which lets a test fill the frame's pixel count without
// drawing anything.
uint32_t g_pixelsPerCall = 0;

// Copies the call's inputs from the context and render info, adds g_pixelsPerCall to drawnPixels,
// and returns g_entryResult. This lets a test play an entry that draws (positive result), culls
// (0) or fails (negative result).
int32_t Record(RenderContext* context, IndexedPolygon* polygon, RenderInfo* info, bool fog) {
  Call call{fog,
            static_cast<uint8_t>(info->pen),
            polygon,
            context->clipMask,
            context->ambient,
            context->regionLightCount,
            {}};
  // One normal x per corner, in corner order, copied only when the context has lit vertices.
  for (int32_t k = 0; k < polygon->vertexCount && context->litVertices != nullptr; ++k)
    call.normalX.push_back(context->litVertices[k].nx);
  g_calls.push_back(call);
  context->drawnPixels += g_pixelsPerCall;
  return g_entryResult;
}
// The plain and fog entries differ only in the fog flag they record.
int32_t RecordRegion(RenderContext* c, IndexedPolygon* p, RenderInfo* i) {
  return Record(c, p, i, false);
}
int32_t RecordRegionFog(RenderContext* c, IndexedPolygon* p, RenderInfo* i) {
  return Record(c, p, i, true);
}
// Sprite entries are never the subject here; this one returns 1 without drawing.
int32_t IgnoreSprite(RenderContext*, int32_t, RenderInfo*) { return 1; }

// A record that stands for a sprite instance of a kind.
struct FakeSprite {
  // The display-list test fills in only the type and flags, which decide whether the item is
  // treated as a container and where it is ordered.
  ObjectHeader header;
};

// Owns one render context, a camera with a guarded 16 x 16 frame, and at most one world per test.
// TearDown frees the hand-made actors before destroying the world. It then re-initialises the draw
// tables so recorder entries do not carry over to later tests.
class WorldWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    g_entryResult = 4;
    g_pixelsPerCall = 0;
    context_ = CreateRenderContext(2, nullptr);
    ASSERT_NE(context_, nullptr);
    // The zeroed fog table serves as the pen array table that frame set-up requires. The
    // refused-frames test shows that a null table gives kErrNoPenArrayTable.
    table_.assign(kFogTableSize, 0);
    context_->table = table_.data();
    camera_ = CreateCamera();
    ASSERT_NE(camera_, nullptr);
    SetFrame(16, 16);
  }

  void TearDown() override {
    // Each hand-made actor is taken out of the world's list before it is freed, so the world is
    // not left holding a pointer to a freed actor.
    for (ActorInstance* actor : actors_) {
      RemoveItemFromList(world_, actor);
      _vxeFree(actor);
    }
    // Room actor counts are zeroed because the entries name actors that were just freed. The type
    // check skips any region whose dynamic info is of another kind.
    for (int32_t r = 0; world_ != nullptr && r < GetRegionCount(world_); ++r) {
      auto* dynamic = static_cast<RegionDynamicInfo*>(GetRegion(world_, r)->dynamic);
      if (ObjectTypeOf(dynamic) == kRegionDynamicInfo) dynamic->actorCount = 0;
    }
    // 1 is the success value of DestroyRenderContext.
    EXPECT_EQ(DestroyRenderContext(nullptr, context_, 0), 1);
    DeleteCamera(camera_);
    if (world_ != nullptr) DestroyWorld(world_);
    _vxeInitDrawTables();
  }

  // Three rooms along x, each 10 units: 2 (pen 'C'), 0 (pen 'A'), 1 (pen
  // 'B'); room 0 is joined to 1 and then to 2, so its visible list is {1, 2}.
  void BuildThreeRooms(uint32_t method = kRecorded) {
    TestWorldBuilder builder;
    const int32_t a = builder.AddRoom(RoomSpec{{0, 0, 0}, {10, 10, 10}, method, 'A'});
    const int32_t b = builder.AddRoom(RoomSpec{{10, 0, 0}, {20, 10, 10}, method, 'B'});
    const int32_t c = builder.AddRoom(RoomSpec{{-10, 0, 0}, {0, 10, 10}, method, 'C'});
    // Joining a to b before a to c gives room 0 the visible list {1, 2} in that order. The walk
    // reads it from the end, so 'C' is drawn before 'B'.
    builder.Join(a, b);
    builder.Join(a, c);
    world_ = builder.Build();
    ASSERT_NE(world_, nullptr);
  }

  // Replaces the method's four entries in the order plain region, sprite, fog region, sprite. A
  // result of 0 means the table accepted them.
  void InstallRecorder(uint32_t method) {
    ASSERT_EQ(
        _vxeSetDrawEntries(method, {RecordRegion, IgnoreSprite, RecordRegionFog, IgnoreSprite}), 0);
  }

  // A width x height frame of kUnwritten, rows width + kGuard apart with
  // guard bytes between them; a 90-degree lens of the frame's aspect.
  void SetFrame(int32_t width, int32_t height, float farDistance = 100.0f) {
    width_ = width;
    height_ = height;
    pitch_ = width + kGuard;
    frame_.assign(static_cast<size_t>(pitch_) * height, kUnwritten);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t g = 0; g < kGuard; ++g) frame_[y * pitch_ + width + g] = kGuardByte;
    // Snapshot of the blank frame, used to prove a frame left the buffer untouched or to reset it.
    untouched_ = frame_;
    // The pitch is width + kGuard, so each row starts after the previous row's guard bytes.
    ASSERT_EQ(SetCameraScreen(camera_, nullptr, pitch_, height), 0);
    ASSERT_EQ(SetCameraRenderBuffer(camera_, frame_.data(), width, height), 0);
    ASSERT_EQ(SetCameraLen(camera_, 128.0f, static_cast<float>(width) / height, 0.25f, farDistance),
              0);
  }

  void Look(float x, float y, float z, float heading) {
    Location location{x, y, z, heading, 0, 0, 0};
    // SetCameraLocation also finds the camera's region. The outside-every-region test expects -1
    // there.
    ASSERT_EQ(SetCameraLocation(world_, camera_, &location), 0);
  }

  int32_t Render() { return RenderWorld(world_, context_, camera_); }

  RegionGeometry* Geometry(int32_t region) {
    return static_cast<RegionGeometry*>(GetRegion(world_, region)->geometry);
  }

  // Takes width_ bytes from each row start, so guard bytes never enter the picture.
  std::vector<std::string> Picture() const {
    std::vector<std::string> rows;
    for (int32_t y = 0; y < height_; ++y)
      rows.emplace_back(reinterpret_cast<const char*>(&frame_[y * pitch_]), width_);
    return rows;
  }
  bool GuardsIntact() const {
    for (int32_t y = 0; y < height_; ++y)
      for (int32_t g = 0; g < kGuard; ++g)
        if (frame_[y * pitch_ + width_ + g] != kGuardByte) return false;
    return true;
  }
  std::string PensOfCalls() const {
    std::string pens;
    for (const Call& call : g_calls) pens += static_cast<char>(call.pen);
    return pens;
  }

  // A hand-made actor instance in the world's actor list, standing in room 0
  // and showing `sprite` at its only level of detail.
  ActorInstance* AddActor(float x, float y, float z, void* sprite, uint32_t flags = 0) {
    auto* actor = _vxeNew<ActorInstance>();
    actor->header.type = kActorInstance;
    actor->header.flags = flags;
    EXPECT_EQ(AddItemToList(world_, actor), 0);
    actor->location = Location{x, y, z, 0, 0, 0, 0};
    actor->definition = &definition_;
    actor->currentActionRecord = &action_;
    spriteSlots_.push_back(sprite);
    actor->spriteTable = nullptr;  // set below, once the slots stop moving
    actors_.push_back(actor);
    auto* dynamic = static_cast<RegionDynamicInfo*>(GetRegion(world_, 0)->dynamic);
    EXPECT_LT(dynamic->actorCount, dynamic->actorCapacity);
    // The actor is added straight into room 0's actor array, so the capacity must already have
    // room. The entry names the list index that AddItemToList assigned.
    dynamic->actors[dynamic->actorCount++] =
        RegionActorEntry{actor->header.listIndex, 0, 0, nullptr};
    return actor;
  }
  void FixSpriteTables() {
    // Run after the last AddActor because spriteSlots_ may reallocate as it grows. Each actor then
    // gets its own slot as a one-entry sprite table.
    for (size_t k = 0; k < actors_.size(); ++k) actors_[k]->spriteTable = &spriteSlots_[k];
  }

  World* world_ = nullptr;
  RenderContext* context_ = nullptr;
  Camera* camera_ = nullptr;
  std::vector<uint8_t> table_;
  std::vector<uint8_t> frame_;
  std::vector<uint8_t> untouched_;
  int32_t width_ = 0, height_ = 0, pitch_ = 0;

  // No switch-back, switch distance 1e30 and sprite 0, so each hand-made actor shows its slot's
  // sprite at any distance.
  ActorLODEntry onlyLod_{0.0f, 1e30f, 0};
  // An action with exactly one level-of-detail entry, onlyLod_.
  ActorAction action_{1, &onlyLod_};
  // spriteCount 1 makes sprite index 0 valid. The display-list test drops it to 0 to force the
  // null object.
  ActorDefinition definition_ = [] {
    ActorDefinition definition{};
    definition.spriteCount = 1;
    return definition;
  }();
  std::vector<ActorInstance*> actors_;
  std::vector<void*> spriteSlots_;
};

// ---------------------------------------------------------------------------
// Frame set-up.

TEST_F(WorldWalkTest, RefusedFramesLeaveTheBufferUntouched) {
  BuildThreeRooms();
  InstallRecorder(kRecorded);
  Look(2, 5, 5, 0);
  // Clearing is turned on so that a refused frame is seen not to clear either.
  SetRenderContextClear(context_, 1);
  SetRenderContextClearColor(context_, 'z');
  // Zero width or height returns 1 with nothing drawn. A pitch of 15 under a width of 16 would
  // make rows overlap. 2048 columns do not fit signed 12.20 fixed point, since 2048 << 20 is 2^31.
  struct Case {
    const char* name;
    int32_t width, height;
    bool buffer;
    int32_t pitch;
    bool table;
    int32_t expected;
  } cases[] = {
      {"height 0", 16, 0, true, 19, true, 1},
      {"width 0", 0, 16, true, 19, true, 1},
      {"no pen array table", 16, 16, true, 19, false, kErrNoPenArrayTable},
      {"no render buffer", 16, 16, false, 19, true, kErrGeneral},
      {"rows would overlap", 16, 16, true, 15, true, kErrGeneral},
      {"wider than 12.20 holds", 2048, 1, true, 4096, true, kErrGeneral},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frame_ = untouched_;
    // The camera fields are written directly, bypassing the setters, so the invalid values reach
    // RenderWorld.
    camera_->renderBuffer = c.buffer ? frame_.data() : nullptr;
    camera_->renderBufferWidth = c.width;
    camera_->renderBufferHeight = c.height;
    camera_->screenPitch = c.pitch;
    context_->table = c.table ? table_.data() : nullptr;
    EXPECT_EQ(Render(), c.expected);
    EXPECT_EQ(frame_, untouched_);
    EXPECT_TRUE(g_calls.empty());
  }
}

// (50, 50, 50) lies outside all three rooms, which span x from -10 to 20 and y and z up to 10. The
// frame is therefore only cleared to 'z', and no region or entry is visited.
TEST_F(WorldWalkTest, CameraOutsideEveryRegionOnlyClears) {
  BuildThreeRooms();
  InstallRecorder(kRecorded);
  Look(50, 50, 50, 0);
  ASSERT_EQ(camera_->regionIndex, -1);
  SetRenderContextClear(context_, 1);
  SetRenderContextClearColor(context_, 'z');
  EXPECT_EQ(Render(), 1);
  for (const std::string& row : Picture()) EXPECT_EQ(row, std::string(16, 'z'));
  EXPECT_TRUE(GuardsIntact());
  EXPECT_EQ(GetRegionsDrawn(context_), 0);
  EXPECT_TRUE(g_calls.empty());
}

// A 700 x 450 frame forces the span buffer to grow. halfWidth is half the width in 12.20 fixed
// point: 700 << 19 equals 350 << 20. The pitch is 700 + kGuard = 703.
TEST_F(WorldWalkTest, FrameGrowsTheSpanBufferToTheRenderBuffer) {
  BuildThreeRooms(0);
  Look(2, 5, 5, 0);
  SetFrame(700, 450);  // beyond the 640 columns and 400 rows of a new context
  EXPECT_EQ(Render(), 1);
  EXPECT_GE(context_->rowCount, 450);
  EXPECT_GE(context_->columnCount, 700u);
  EXPECT_EQ(context_->halfWidth, 700 << 19);
  EXPECT_EQ(context_->halfHeight, 450 << 19);
  EXPECT_EQ(context_->pitch, 703);
}

// ---------------------------------------------------------------------------
// Regions: order, table pairs, culling and clip masks.

TEST_F(WorldWalkTest, CameraRegionFirstThenVisibleListBackwards) {
  BuildThreeRooms();
  InstallRecorder(kRecorded);
  // Fog mode 1: the camera's region takes the fog pair by its fog flag.
  context_->fogRegionTable = DrawTableRegionFog;
  // Only room 0 is marked fogged, so only its 'A' polygons reach the fog entry.
  Geometry(0)->fog = 1;
  Look(2, 5, 5, 0);
  // Render hands back the entry result, here the default 4.
  EXPECT_EQ(Render(), 4);
  // Room 0 has 4 drawable polygons because its two x faces are portals, and rooms 2 and 1 have 5
  // each. They are drawn camera room first, then the visible list from its end, 14 polygons in
  // all.
  EXPECT_EQ(PensOfCalls(), "AAAACCCCCBBBBB");
  for (const Call& call : g_calls) EXPECT_EQ(call.fogTable, call.pen == 'A') << call.pen;
  EXPECT_EQ(GetRegionsDrawn(context_), 3);
  EXPECT_EQ(GetPolygonsDrawn(context_), 14);
}

TEST_F(WorldWalkTest, EmptyVisibleListDrawsTheCameraRegionOnly) {
  BuildThreeRooms();
  InstallRecorder(kRecorded);
  // With the camera room's visible list emptied, only its own four polygons remain.
  Geometry(0)->visibleLists[0].count = 0;
  Look(2, 5, 5, 0);
  EXPECT_EQ(Render(), 4);
  EXPECT_EQ(PensOfCalls(), "AAAA");
  EXPECT_EQ(GetRegionsDrawn(context_), 1);
}

TEST_F(WorldWalkTest, SphereTestCullsRegionsAndSetsClipMasks) {
  BuildThreeRooms();
  InstallRecorder(kRecorded);
  struct Case {
    const char* name;
    float heading;
    float farDistance;
    const char* pens;
    uint32_t maskA, maskB;  // clip masks of rooms 0 and 1 when drawn
  } cases[] = {
      // Room 1 lies wholly inside the view: its polygons need no clipping.
      {"looking into room 1", 0, 100, "AAAACCCCCBBBBB", 0x1F, 0},
      // Room 1 lies wholly behind the near plane.
      {"looking away from room 1", 256, 100, "AAAACCCCC", 0x1F, 0},
      // Room 1 lies wholly beyond the far plane; room 0 crosses it.
      {"room 1 beyond far", 0, 4, "AAAACCCCC", 0x3F, 0},
      // Room 1 straddles the far plane.
      {"room 1 across far", 0, 5, "AAAACCCCCBBBBB", 0x3F, kClipPlaneFar},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_calls.clear();
    SetFrame(16, 16, c.farDistance);
    Look(2, 5, 5, c.heading);
    Render();
    EXPECT_EQ(PensOfCalls(), c.pens);
    // Each room drawn adds 4 or 5 pens, so (pens + 1) / 5 counts rooms: 14 pens give 3 rooms and 9
    // pens give 2.
    EXPECT_EQ(GetRegionsDrawn(context_),
              (static_cast<int32_t>(std::string(c.pens).size()) + 1) / 5);
    for (const Call& call : g_calls) {
      if (call.pen == 'A') {
        EXPECT_EQ(call.clipMask, c.maskA);
      } else if (call.pen == 'B') {
        EXPECT_EQ(call.clipMask, c.maskB);
      }
    }
  }
}

// Index 999 exceeds the three regions, so that slot, formerly room 2 ('C'), is passed over and the
// walk goes on to room 1.
TEST_F(WorldWalkTest, VisibleListIndexBeyondTheRegionsIsPassedOver) {
  BuildThreeRooms();
  InstallRecorder(kRecorded);
  Geometry(0)->visibleLists[0].regions[1] = 999;  // was room 2
  Look(2, 5, 5, 0);
  EXPECT_EQ(Render(), 4);
  EXPECT_EQ(PensOfCalls(), "AAAABBBBB");
}

// One light definition serves as room 0's ambient level 0.5 and as a point light inside room 0.
// The test expects both only while 'A' polygons are drawn, with ambient 0 and no lights in the
// other rooms.
TEST_F(WorldWalkTest, RegionAmbientAndPointLightsReachTheEntries) {
  BuildThreeRooms();
  InstallRecorder(kRecorded);
  const float level = 0.5f;
  LightDefinition* definition = DefineLight(world_, "ambient", 1, &level, 0, 0, 0);
  ASSERT_NE(definition, nullptr);
  ASSERT_EQ(SetRegionAmbientLight(GetRegion(world_, 0), definition->defaultInstance), 0);
  const float position[3] = {5, 5, 5};
  ASSERT_NE(CreatePointLight(world_, definition->defaultInstance, position, 1.0f), nullptr);
  Look(2, 5, 5, 0);
  Render();
  ASSERT_FALSE(g_calls.empty());
  for (const Call& call : g_calls) {
    EXPECT_EQ(call.ambient, call.pen == 'A' ? 0.5f : 0.0f) << call.pen;
    EXPECT_EQ(call.lightCount, call.pen == 'A' ? 1 : 0) << call.pen;
  }
}

// ---------------------------------------------------------------------------
// Polygons.

TEST_F(WorldWalkTest, OnlyVisibleDrawablePolygonsReachTheirEntries) {
  BuildThreeRooms(0);  // method 0 everywhere: nothing is drawn or counted
  InstallRecorder(kRecorded);
  RegionGeometry* room = Geometry(0);
  ASSERT_EQ(room->polygonCount, 4);  // both x faces are portals
  // Remaps are applied once and do not chain. User method 1 becomes kRecorded, while user method 0
  // becomes plain method 1 and not kRecorded.
  ASSERT_EQ(SetRenderMethodRemap(context_, 0, 1), 1);
  ASSERT_EQ(SetRenderMethodRemap(context_, 1, kRecorded), 1);
  room->polygons[0].renderInfo.renderMethod = kRecorded;
  room->polygons[1].renderInfo.renderMethod = kUserRenderMethodBit | 1;  // remapped
  room->polygons[2].renderInfo.renderMethod = kUserRenderMethodBit | 0;  // points: no entry
  room->polygons[3].renderInfo.renderMethod = kRecorded;
  // Seen from behind.
  IndexedPolygon& back = room->polygons[3].polygon;
  // Negating the normal and the plane distance turns polygon 3 away from the eye.
  back.normal = Vector3{-back.normal.x, -back.normal.y, -back.normal.z};
  back.planeDistance = -back.planeDistance;
  // Corners beyond the vertices the region has the renderer transform.
  Geometry(1)->polygons[0].renderInfo.renderMethod = kRecorded;
  // Room 1's recorded polygon uses corners past its 2 renderer-transformed vertices. The test
  // expects that polygon to produce no call.
  Geometry(1)->renderVertexCount = 2;

  Look(2, 5, 5, 0);
  EXPECT_EQ(Render(), 4);
  // Only polygons 0 and 1 of room 0 reach the recorder.
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[0].polygon, &room->polygons[0].polygon);
  EXPECT_EQ(g_calls[1].polygon, &room->polygons[1].polygon);
  EXPECT_EQ(GetPolygonsDrawn(context_), 2);
}

TEST_F(WorldWalkTest, EntryResultsAreCountedAndFailuresEndTheFrame) {
  BuildThreeRooms();
  InstallRecorder(kRecorded);
  Look(2, 5, 5, 0);
  struct Case {
    int32_t entryResult;
    int32_t expected;
    size_t calls;
    int32_t polygonsDrawn;
  } cases[] = {
      {0, 0, 14, 0},  // culled by the entry: not counted
      {3, 3, 14, 14},
      {-8256, -8256, 1, 0},  // the first failure ends the frame
  };
  // Result 0 means the entry culled the polygon: all 14 polygons are still tried, but none is
  // counted. A negative result stops the walk after the first call and becomes Render's return
  // value.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entryResult);
    g_calls.clear();
    g_entryResult = c.entryResult;
    EXPECT_EQ(Render(), c.expected);
    EXPECT_EQ(g_calls.size(), c.calls);
    EXPECT_EQ(GetPolygonsDrawn(context_), c.polygonsDrawn);
  }
}

TEST_F(WorldWalkTest, FullFrameStopsTheWalk) {
  BuildThreeRooms();
  InstallRecorder(kRecorded);
  Look(2, 5, 5, 0);
  g_pixelsPerCall = 16 * 16 / 3 + 1;  // the third polygon fills the frame
  // Each call claims 86 pixels (256 / 3 + 1). Two calls reach 172 and three reach 258 of 256, so
  // the walk stops inside room 0 after its third polygon.
  EXPECT_EQ(Render(), 4);
  EXPECT_EQ(g_calls.size(), 3u);
  EXPECT_EQ(GetRegionsDrawn(context_), 1);
  EXPECT_EQ(GetPolygonsDrawn(context_), 3);
  // The next frame starts from an empty span buffer and counter.
  g_calls.clear();
  g_pixelsPerCall = 0;
  EXPECT_EQ(Render(), 4);
  EXPECT_EQ(g_calls.size(), 14u);
  // drawnPixels starts at 0 for each frame and stays there, because every call now adds 0.
  EXPECT_EQ(context_->drawnPixels, 0u);
}

// Without vertexNormals on room 0, a polygon using a vertex-normal method makes Render return
// kErrNoVertexNormals before any entry runs. Normal v gets x = 100 + v, so each recorded corner's
// x names the vertex index the walk used.
TEST_F(WorldWalkTest, VertexNormalMethodsNeedNormalsAndGetThemByIndex) {
  BuildThreeRooms(0);
  InstallRecorder(kRecordedNormals);
  RegionGeometry* room = Geometry(0);
  room->polygons[0].renderInfo.renderMethod = kRecordedNormals;
  Look(2, 5, 5, 0);
  EXPECT_EQ(Render(), kErrNoVertexNormals);
  EXPECT_TRUE(g_calls.empty());

  // Eight normals, one per corner of the box room.
  room->vertexNormals = static_cast<Vector3*>(_vxeMalloc(8 * sizeof(Vector3)));
  ASSERT_NE(room->vertexNormals, nullptr);
  for (int32_t v = 0; v < 8; ++v) room->vertexNormals[v] = Vector3{100.0f + v, 0, 0};
  EXPECT_EQ(Render(), 4);
  ASSERT_EQ(g_calls.size(), 1u);
  const int32_t* indices = room->polygons[0].polygon.indices;
  ASSERT_EQ(g_calls[0].normalX.size(), 4u);
  for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(g_calls[0].normalX[k], 100.0f + indices[k]);
}

// There are two fake bitmaps, and each frame lasts 100 time units. At world time 1000, the drawn
// textured polygon's sprite steps to frame 1, and its next change falls at 1100. Polygon 1 uses an
// untextured method and polygon 2 faces away, so their sprites stay on frame 0.
TEST_F(WorldWalkTest, AnimatedTexturesOfTexturedPolygonsAdvance) {
  constexpr uint32_t kTexture1 = 263;
  BuildThreeRooms(0);
  InstallRecorder(kTexture1);
  InstallRecorder(kRecorded);
  void* frameSlots[2] = {};  // two fake bitmap handles
  BMInfoHandle bitmaps[2] = {&frameSlots[0], &frameSlots[1]};
  SimpleSpriteDefinition definition{};
  definition.header.type = kSimpleSpriteDefinition;
  definition.frameCount = 2;
  definition.bitmaps = bitmaps;
  SimpleSpriteInstance sprites[3] = {};
  for (SimpleSpriteInstance& sprite : sprites) {
    sprite.header.type = kSimpleSpriteInstance;
    sprite.currentBitmap = bitmaps[0];
    sprite.frameTime = 100;
    sprite.definition = &definition;
  }
  RegionGeometry* room = Geometry(0);
  const uint32_t methods[3] = {kTexture1, kRecorded, kTexture1};
  for (int32_t k = 0; k < 3; ++k) {
    room->polygons[k].renderInfo.renderMethod = methods[k];
    room->polygons[k].renderInfo.texture = &sprites[k];
  }
  IndexedPolygon& back = room->polygons[2].polygon;  // seen from behind
  back.normal = Vector3{-back.normal.x, -back.normal.y, -back.normal.z};
  back.planeDistance = -back.planeDistance;
  SetWorldTime(world_, 1000);
  Look(2, 5, 5, 0);
  Render();
  // Textures are detached before TearDown destroys the world, because these sprites live on this
  // test's stack.
  for (int32_t k = 0; k < 3; ++k) room->polygons[k].renderInfo.texture = nullptr;

  // Polygons 0 and 1 are drawn. Polygon 2 faces away and produces no call.
  EXPECT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(sprites[0].currentFrame, 1);
  EXPECT_EQ(sprites[0].currentBitmap, bitmaps[1]);
  EXPECT_EQ(sprites[0].nextChangeTime, 1100u);
  EXPECT_EQ(sprites[1].currentFrame, 0) << "untextured method";
  EXPECT_EQ(sprites[2].currentFrame, 0) << "not drawn";
}

// ---------------------------------------------------------------------------
// Backdrops.

class BackdropWalkTest : public WorldWalkTest {
 protected:
  // Room 0 (no drawable polygons) sees the backdrop region 1, whose one LOD
  // set switches at 10 and 20 units and ends with the 1e30 entry; render
  // info k has pen 'p' + k.
  void BuildRoomAndSky() {
    TestWorldBuilder builder;
    builder.AddRoom(RoomSpec{{0, 0, 0}, {10, 10, 10}, 0, 'A'});
    builder.AddBackdrop(testing::BackdropSpec{{3}, 0});
    world_ = builder.Build();
    ASSERT_NE(world_, nullptr);
    VisibleList& list = Geometry(0)->visibleLists[0];
    // The builder's visible list for room 0 is replaced with a one-entry list that names region 1,
    // the backdrop.
    _vxeFree(list.regions);
    list.regions = static_cast<uint16_t*>(_vxeMalloc(sizeof(uint16_t)));
    ASSERT_NE(list.regions, nullptr);
    list.regions[0] = 1;
    list.count = 1;
    sky_ = static_cast<RegionSpriteGeometry*>(GetRegion(world_, 1)->geometry);
    // Render info k gets pen 'p' + k, so the chosen entry shows up in context_->renderInfo.pen.
    for (int32_t k = 0; k < sky_->renderInfoCount; ++k) sky_->renderInfos[k].pen = 'p' + k;
  }
  // Only the x of the backdrop's bounding-sphere centre changes; the y, z and radius stay fixed.
  void PlaceSky(float centreX) {
    GetRegion(world_, 1)->boundingSphere =
        OffsetSphereVolume{kOffsetSphereVolume, {centreX, 5, 5}, 1.0f};
  }
  RegionSpriteGeometry* sky_ = nullptr;
};

// With the eye at x = 2, centres 7, 17, 52 and 12 give distances 5, 15, 50 and exactly 10. Against
// switch distances 10 and 20 these pick entries 0, 1, 2 and 0. With entry 2 painted last, distance
// 15 keeps it unless its switch-back squared exceeds 15 squared. So 15.5 squared drops to entry 1,
// while 15 squared keeps entry 2.
TEST_F(BackdropWalkTest, ChoosesTheEntryByDistanceWithSwitchBack) {
  BuildRoomAndSky();
  Look(2, 5, 5, 0);
  struct Case {
    const char* name;
    float centreX;  // the eye is at x = 2
    int32_t previous;
    float switchBackOfLast;
    int32_t expected;
  } cases[] = {
      {"near", 7, -1, 0, 0},
      {"middle", 17, -1, 0, 1},
      {"far", 52, -1, 0, 2},
      {"exactly at the first switch distance", 12, -1, 0, 0},
      {"farther entry kept", 17, 2, 0, 2},
      {"farther entry dropped nearer than its switch-back", 17, 2, 15.5f * 15.5f, 1},
      {"farther entry kept at its switch-back", 17, 2, 15.0f * 15.0f, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceSky(c.centreX);
    sky_->previousRenderInfo = c.previous;
    sky_->lodSets[0].entries[2].switchBackDistanceSquared = c.switchBackOfLast;
    context_->renderInfo.pen = 0;
    EXPECT_EQ(Render(), 1);  // no simple-sprite texture: nothing painted
    EXPECT_EQ(sky_->previousRenderInfo, c.expected);
    EXPECT_EQ(context_->renderInfo.pen, static_cast<uint32_t>('p' + c.expected));
    EXPECT_EQ(context_->regionClipMask, kAllClipPlanes);
    EXPECT_EQ(GetRegionsDrawn(context_), 2);
  }
}

// An out-of-range LOD set index leaves previousRenderInfo at -1. An entry naming render info 40
// leaves the context pen untouched. Both frames still return 1.
TEST_F(BackdropWalkTest, MalformedLodSetsDrawNothing) {
  BuildRoomAndSky();
  Look(2, 5, 5, 0);
  PlaceSky(7);
  sky_->currentLodSet = 5;
  EXPECT_EQ(Render(), 1);
  EXPECT_EQ(sky_->previousRenderInfo, -1);
  sky_->currentLodSet = 0;
  sky_->lodSets[0].entries[0].renderInfoIndex = 40;
  context_->renderInfo.pen = 0;
  EXPECT_EQ(Render(), 1);
  EXPECT_EQ(context_->renderInfo.pen, 0u);
}

// With the camera forced into the backdrop region, the frame is only cleared and no region is
// walked, so the backdrop's previous choice stays -1.
TEST_F(BackdropWalkTest, CameraInABackdropRegionDrawsNothing) {
  BuildRoomAndSky();
  Look(2, 5, 5, 0);
  camera_->regionIndex = 1;
  SetRenderContextClear(context_, 1);
  SetRenderContextClearColor(context_, 'z');
  EXPECT_EQ(Render(), 1);
  EXPECT_EQ(GetRegionsDrawn(context_), 0);
  EXPECT_EQ(sky_->previousRenderInfo, -1);
  for (const std::string& row : Picture()) EXPECT_EQ(row, std::string(16, 'z'));
}

// ---------------------------------------------------------------------------
// Actors.

TEST_F(WorldWalkTest, DisplayListPutsContainersFirstThenSortsByDepth) {
  BuildThreeRooms(0);
  Look(2, 5, 5, 0);
  ASSERT_EQ(Render(), 1);  // the frame's eye offset and view matrix
  FakeSprite mesh{{kSprite3DInstance, 0, nullptr, 0, 0}};
  FakeSprite container3d{{kSprite3DInstance, 0, nullptr, kObjectFlagBit31, 0}};
  FakeSprite containerTree{{kHierarchicalSpriteInstance, 0, nullptr, kObjectFlagBit31, 0}};
  FakeSprite flat{{kSprite2DInstance, 0, nullptr, kObjectFlagBit31, 0}};  // never a container
  // A kind that is neither a mesh nor a container is still listed and sorted by depth.
  FakeSprite unknown{{kTrackInstance, 0, nullptr, 0, 0}};

  ActorInstance* a1 = AddActor(8, 5, 5, &mesh);  // depth 6
  ActorInstance* a2 = AddActor(4, 5, 5, &container3d);
  ActorInstance* a3 = AddActor(9, 5, 5, &flat);  // depth 7
  AddActor(5, 5, 5, &mesh, kActorHidden);
  ActorInstance* own = AddActor(2, 5, 5, &mesh);
  ActorInstance* a6 = AddActor(6, 5, 5, &_vxeNullObject);  // depth 4
  ActorInstance* a7 = AddActor(3, 5, 5, &containerTree);
  ActorInstance* a8 = AddActor(7, 5, 5, &unknown);  // depth 5
  FixSpriteTables();
  ASSERT_EQ(AttachCameraToActor(camera_, own), 0);

  // In both cases the containers a2 and a7 come first, in the order they were added. The hidden
  // actor and the camera's own actor are left out. The rest sort by depth x - 2: a6 4, a8 5, a1 6,
  // a3 7, ascending when software is 1 and descending when it is 0.
  struct Case {
    int32_t software;
    const ActorInstance* order[6];
  } cases[] = {
      {1, {a2, a7, a6, a8, a1, a3}},  // nearest first
      {0, {a2, a7, a3, a1, a8, a6}},  // farthest first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.software);
    context_->restPainted = 7;
    EXPECT_EQ(_vxeBuildDisplayList(world_, context_, camera_, GetRegion(world_, 0), c.software), 6);
    ASSERT_EQ(context_->displayCount, 6);
    EXPECT_EQ(context_->displayCursor, 0);
    // Only the software build resets restPainted to 0. Otherwise it keeps the 7 set above.
    EXPECT_EQ(context_->restPainted, c.software != 0 ? 0 : 7);
    for (int32_t k = 0; k < 6; ++k) {
      const DisplayItem& item = context_->displayItems[k];
      EXPECT_EQ(item.actor, c.order[k]) << k;
      EXPECT_EQ(item.lodIndex, 0);
      // Each item's entry points back to its actor through the list index.
      EXPECT_EQ(item.entry->actorIndex, item.actor->header.listIndex);
    }
  }
  // After the farthest-first case, item 5 is a6, whose sprite slot holds the null object.
  EXPECT_EQ(context_->displayItems[5].sprite, &_vxeNullObject);
  // Item 2 is a3, at depth 9 - 2 = 7.
  EXPECT_FLOAT_EQ(context_->displayItems[2].depth, 7.0f);

  // Without a usable sprite table entry the actor shows the null object.
  definition_.spriteCount = 0;
  EXPECT_EQ(_vxeBuildDisplayList(world_, context_, camera_, GetRegion(world_, 0), 1), 6);
  for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(context_->displayItems[k].sprite, &_vxeNullObject);
  definition_.spriteCount = 1;
}

TEST_F(WorldWalkTest, CameraActorCarriesTheHeadlight) {
  BuildThreeRooms(0);
  ActorInstance* own = AddActor(2, 5, 5, &_vxeNullObject);
  FixSpriteTables();
  const float level = 0.5f;
  LightDefinition* definition = DefineLight(world_, "head", 1, &level, 0, 0, 0);
  ASSERT_NE(definition, nullptr);
  const float position[3] = {2, 5, 5};
  PointLight* light = CreatePointLight(world_, definition->defaultInstance, position, 4.0f);
  ASSERT_NE(light, nullptr);
  own->pointLight = light;
  // With no attached actor, the context has no headlight and its intensity is zero.
  ASSERT_EQ(AttachCameraToActor(camera_, nullptr), 0);
  Look(2, 5, 5, 0);
  Render();
  EXPECT_EQ(context_->headlight, nullptr);
  EXPECT_EQ(context_->headlightIntensity, 0.0f);

  // Once the camera is attached to the actor carrying the light, that light becomes the headlight.
  // The expected intensity works out to 0.4.
  ASSERT_EQ(AttachCameraToActor(camera_, own), 0);
  Render();
  EXPECT_EQ(context_->headlight, light);
  EXPECT_FLOAT_EQ(context_->headlightIntensity, 4.0f * 4.0f * 0.5f * 0.05f);
  // Detached so the actor freed in TearDown carries no light pointer.
  own->pointLight = nullptr;
}

// With no display array and allocation failing, Render returns -1 before any polygon entry runs.
// The next frame, with allocation working, grows the capacity to one item for the one actor.
TEST_F(WorldWalkTest, DisplayListThatCannotGrowEndsTheFrame) {
  if (!testing::AllocationFaultsAvailable()) GTEST_SKIP();
  BuildThreeRooms(kRecorded);
  InstallRecorder(kRecorded);
  AddActor(8, 5, 5, &_vxeNullObject);
  FixSpriteTables();
  _vxeFree(context_->displayItems);
  context_->displayItems = nullptr;
  context_->displayCapacity = 0;
  Look(2, 5, 5, 0);
  {
    // Allocation faults apply only inside this scope.
    testing::AllocationFaults faults(0);
    EXPECT_EQ(Render(), -1);
  }
  // Actors are painted before their region's polygons.
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(context_->displayCapacity, 0);
  EXPECT_EQ(Render(), 4);
  EXPECT_EQ(context_->displayCapacity, 1);
}

// Each entry holds the switch-back distance squared, the switch distance squared and a sprite,
// measured from the eye at the origin. At distance 15, 225 passes 100 but not 400, giving sprite
// 6. With 6 painted last, distances 9 (81) and 8 (64) keep it, while 7 (49) falls below 8 squared
// and switches. Entry 7 has switch-back 0, so it is kept at 15.
TEST(ChooseActorLOD, SwitchesByDistanceAndKeepsTheFartherSprite) {
  ActorLODEntry entries[] = {
      {0.0f, 10.0f * 10.0f, 5},
      {8.0f * 8.0f, 20.0f * 20.0f, 6},
      {0.0f, 1e30f, 7},
  };
  ActorAction action{3, entries};
  ActorInstance actor{};
  actor.currentActionRecord = &action;
  const float eye[3] = {0, 0, 0};
  struct Case {
    float distance;
    int32_t lastPainted;
    int32_t expected;
  } cases[] = {
      {5, 5, 5},
      {10, 5, 5},  // at the switch distance
      {15, 5, 6},
      {30, 6, 7},
      {9, 6, 6},              // the farther sprite stays...
      {8, 6, 6},              // ...at its switch-back distance...
      {7, 6, 5},              // ...and goes nearer than it
      {9, 6 | INT32_MIN, 6},  // bit 31 of the last painted sprite is ignored
      {15, 7, 7},
      {1e20f, 5, 7},  // squared distance beyond 1e30
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    actor.location = Location{c.distance, 0, 0, 0, 0, 0, 0};
    actor.lastPaintedSprite = c.lastPainted;
    EXPECT_EQ(_vxeChooseActorLOD(nullptr, &actor, eye), c.expected);
  }
  // A single entry is chosen whatever the distance. No entries, or no action, yield -1.
  action.lodEntryCount = 1;
  EXPECT_EQ(_vxeChooseActorLOD(nullptr, &actor, eye), 5);
  action.lodEntryCount = 0;
  EXPECT_EQ(_vxeChooseActorLOD(nullptr, &actor, eye), -1);
  actor.currentActionRecord = nullptr;
  EXPECT_EQ(_vxeChooseActorLOD(nullptr, &actor, eye), -1);
}

// ---------------------------------------------------------------------------
// Whole frames through the untextured fills.

class WorldFrameTest : public WorldWalkTest {
 protected:
  // Room 0 (pen 'A') joined to room 1 (pen 'B', far wall 'F') through the
  // whole face x = 10.
  void BuildTwoRooms() {
    TestWorldBuilder builder;
    builder.AddRoom(RoomSpec{{0, 0, 0}, {10, 10, 10}, kSolidFill, 'A'});
    builder.AddRoom(RoomSpec{{10, 0, 0}, {20, 10, 10}, kSolidFill, 'B'});
    builder.Join(0, 1);
    world_ = builder.Build();
    ASSERT_NE(world_, nullptr);
    Geometry(1)->polygons[0].renderInfo.pen = 'F';  // the face at x = 20
  }
};

TEST_F(WorldFrameTest, FarRoomShowsThroughThePortal) {
  BuildTwoRooms();
  Look(2, 5, 5, 0);
  EXPECT_GT(Render(), 0);
  // The portal opening spans rows and columns 3 to 12 in 'B'. Room 1's far wall 'F' fills rows and
  // columns 6 to 9.
  const std::vector<std::string> expected = {
      "AAAAAAAAAAAAAAAA", "AAAAAAAAAAAAAAAA", "AAAAAAAAAAAAAAAA", "AAABBBBBBBBBBAAA",
      "AAABBBBBBBBBBAAA", "AAABBBBBBBBBBAAA", "AAABBBFFFFBBBAAA", "AAABBBFFFFBBBAAA",
      "AAABBBFFFFBBBAAA", "AAABBBFFFFBBBAAA", "AAABBBBBBBBBBAAA", "AAABBBBBBBBBBAAA",
      "AAABBBBBBBBBBAAA", "AAAAAAAAAAAAAAAA", "AAAAAAAAAAAAAAAA", "AAAAAAAAAAAAAAAA",
  };
  EXPECT_EQ(Picture(), expected);
  EXPECT_TRUE(GuardsIntact());
  // Every pixel was written exactly once.
  EXPECT_EQ(context_->drawnPixels, 16u * 16u);
  EXPECT_EQ(GetRegionsDrawn(context_), 2);
}

TEST_F(WorldFrameTest, FullFrameEndsBeforeTheRoomBehind) {
  BuildTwoRooms();
  // Looking back at the wall x = 0: room 0 fills the view, while room 1,
  // behind the eye, still reaches into the view pyramid's bounding test.
  Look(8, 5, 5, 256);
  EXPECT_GT(Render(), 0);
  for (const std::string& row : Picture()) EXPECT_EQ(row, std::string(16, 'A'));
  EXPECT_EQ(context_->drawnPixels, 16u * 16u);
  EXPECT_EQ(GetRegionsDrawn(context_), 1);

  // Without the room's ceiling the frame is not full and the walk goes on.
  Geometry(0)->polygons[Geometry(0)->polygonCount - 1].renderInfo.renderMethod = 0;
  frame_ = untouched_;
  Render();
  EXPECT_EQ(GetRegionsDrawn(context_), 2);
  EXPECT_LT(context_->drawnPixels, 16u * 16u);
}

// An odd 13 x 9 frame with clearing on. The clear and the fills must stay within each row's 13
// pixels, and the fills must cover every cleared 'z', 117 pixels in all.
TEST_F(WorldFrameTest, ClearThenDrawWritesNoGuardByte) {
  BuildTwoRooms();
  SetFrame(13, 9);
  SetRenderContextClear(context_, 1);
  SetRenderContextClearColor(context_, 'z');
  Look(2, 5, 5, 0);
  EXPECT_GT(Render(), 0);
  EXPECT_TRUE(GuardsIntact());
  for (const std::string& row : Picture()) EXPECT_EQ(row.find('z'), std::string::npos) << row;
  EXPECT_EQ(context_->drawnPixels, 13u * 9u);
}

}  // namespace
}  // namespace vxe
