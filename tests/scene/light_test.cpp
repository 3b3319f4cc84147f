/*
 * Tests light definitions, light instances and point lights against one world per test. A
 * definition keeps its own copy of the levels (a single level inline) and owns a default instance.
 * Instances step through the levels as world time passes, through _vxeUpdateLightLevel. Point
 * lights hold an instance and are listed in the regions their radius reaches. Use counts block
 * deletion of anything still held. The second fixture builds a row of rooms whose proximal list is
 * rewritten, so that placement and the mirrored region light lists can be checked exactly.
 */
#include "engine/scene/light.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/core/dictionary.h"
#include "engine/core/memory.h"
#include "engine/core/world.h"
#include "engine/scene/actor.h"
#include "engine/scene/region.h"
#include "engine/scene/region_query.h"
#include "tests/support/alloc_fault.h"
#include "tests/support/test_world.h"

namespace vxe {
namespace {

// Lights without regions.
class LightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world_ = CreateWorld(nullptr, 0, nullptr);
    ASSERT_NE(world_, nullptr);
  }
  // DestroyWorld releases whatever a test leaves behind, so several tests do not delete what they
  // create.
  void TearDown() override { DestroyWorld(world_); }

  World* world_ = nullptr;
};

// The Is* checks return 0 on a match and kErrGeneral otherwise. The definition's use count of 1
// comes from its default instance.
TEST_F(LightTest, OneLevelIsStoredInline) {
  const float level = 1.0f;
  LightDefinition* definition = DefineLight(world_, "mylight01", 1, &level, 0, 0, 0);
  ASSERT_NE(definition, nullptr);
  EXPECT_EQ(IsLightDefinition(definition), 0);
  EXPECT_EQ(GetLightLevelCount(definition), 1u);
  EXPECT_EQ(definition->levels.inlineLevel, 1.0f);
  EXPECT_EQ(GetLightDefinitionUseCount(definition), 1);
  EXPECT_EQ(FindEntryInDictionary(world_, "mylight01"), definition);
  EXPECT_EQ(IsLightDefinitionInDictionary(definition), 1);

  // The -7 sentinels show how many floats GetLightLevels writes.
  float out[2] = {-7.0f, -7.0f};
  EXPECT_EQ(GetLightLevels(definition, out), 0);
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(out[1], -7.0f);  // exactly one float written
  const float dimmer = 0.25f;
  EXPECT_EQ(SetLightLevels(definition, &dimmer), 0);
  EXPECT_EQ(definition->levels.inlineLevel, 0.25f);

  LightInstance* light = GetLightDefinitionDefaultInstance(definition);
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(IsLight(light), 0);
  EXPECT_EQ(GetLightUseCount(light), 1);
  EXPECT_EQ(GetLightDefinition(light), definition);
  EXPECT_EQ(GetLightIntensity(light), 0.25f);
  // With a single level, the update returns the inline value at any time.
  EXPECT_EQ(_vxeUpdateLightLevel(light, 123456), 0.25f);

  char tag[32];
  // The length counts the characters of "mylight01" without the terminator.
  EXPECT_EQ(GetLightDefinitionTagLength(definition), 9);
  EXPECT_EQ(GetLightDefinitionTag(definition, tag), 0);
  EXPECT_STREQ(tag, "mylight01");
}

// The DefineLight arguments after the levels are the initial level index, the frame time and the
// catch-up flag, as the getters below confirm.
TEST_F(LightTest, DefineCopiesLevelsAndRefusesBadArguments) {
  float levels[3] = {0.1f, 0.5f, 0.9f};
  LightDefinition* definition = DefineLight(world_, "flicker", 3, levels, 2, 50, 1);
  ASSERT_NE(definition, nullptr);
  levels[2] = 0.0f;  // the definition has its own copy
  LightInstance* light = definition->defaultInstance;
  EXPECT_EQ(GetLightLevel(light), 2u);
  EXPECT_EQ(GetLightIntensity(light), 0.9f);
  EXPECT_EQ(GetLightFrameTime(light), 50u);
  EXPECT_EQ(GetLightCatchUp(light), 1);
  // Unlike CreateLight, the default instance starts with nextChange 0 rather than world time plus
  // frame time.
  EXPECT_EQ(light->nextChange, 0u);

  // An existing tag returns the definition, whatever the other arguments.
  EXPECT_EQ(DefineLight(world_, "flicker", 0, nullptr, 9, 0, 0), definition);
  ASSERT_NE(DefineCallback(world_, "callback", _vxeNullCallback), nullptr);
  // Each of these is refused: the tag belongs to a callback, there are zero levels, or the initial
  // index 3 is past the end of three levels. None of them adds a definition or enters the
  // dictionary.
  EXPECT_EQ(DefineLight(world_, "callback", 3, levels, 0, 0, 0), nullptr);
  EXPECT_EQ(DefineLight(world_, "none", 0, levels, 0, 0, 0), nullptr);
  EXPECT_EQ(DefineLight(world_, "past end", 3, levels, 3, 0, 0), nullptr);
  EXPECT_EQ(GetLightDefinitionCount(world_), 1);
  EXPECT_EQ(GetLightCount(world_), 1);
  EXPECT_EQ(FindEntryInDictionary(world_, "none"), nullptr);
  EXPECT_EQ(FindEntryInDictionary(world_, "past end"), nullptr);

  // With one level the initial index is not checked (the level is inline).
  LightDefinition* single = DefineLight(world_, "single", 1, levels, 5, 0, 0);
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(GetLightIntensity(single->defaultInstance), 0.1f);

  // Index 3 is out of range for three levels, so the level stays at 2.
  EXPECT_EQ(SetLightLevel(light, 3), kErrGeneral);
  EXPECT_EQ(GetLightLevel(light), 2u);
  EXPECT_EQ(SetLightLevel(light, 0), 0);
  EXPECT_EQ(GetLightIntensity(light), 0.1f);
}

// Each instance adds one to its definition's use count. The default instance gives 1, CreateLight
// raises it to 2, and DuplicateLight raises it to 3.
TEST_F(LightTest, CreateDuplicateAndDeleteKeepUseCounts) {
  const float levels[2] = {0.2f, 0.8f};
  LightDefinition* definition = DefineLight(world_, "pulse", 2, levels, 1, 500, 0);
  ASSERT_NE(definition, nullptr);
  SetWorldTime(world_, 1000);
  LightInstance* light = CreateLight(world_, definition);
  ASSERT_NE(light, nullptr);
  // nextChange is the world time plus the frame time: 1000 + 500 = 1500.
  EXPECT_EQ(light->nextChange, 1500u);
  EXPECT_EQ(GetLightUseCount(light), 0);
  EXPECT_EQ(light->header.tag, nullptr);
  EXPECT_EQ(light->header.flags, 0u);
  EXPECT_EQ(GetLightLevel(light), 1u);
  EXPECT_EQ(GetLightDefinitionUseCount(definition), 2);

  SetLightLevel(light, 0);
  SetLightCatchUp(light, 1);
  light->frameTime = 70;
  SetWorldTime(world_, 2000);
  // The copy takes the level, catch-up and frame time of its source, but its next change comes
  // from the current time: 2000 + 70 = 2070.
  LightInstance* copy = DuplicateLight(world_, light);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(GetLightLevel(copy), 0u);
  EXPECT_EQ(GetLightCatchUp(copy), 1);
  EXPECT_EQ(GetLightFrameTime(copy), 70u);
  EXPECT_EQ(copy->nextChange, 2070u);
  EXPECT_EQ(GetLightDefinitionUseCount(definition), 3);

  const float at[3] = {0, 0, 0};
  PointLight* point = CreatePointLight(world_, copy, at, 5);
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(GetLightUseCount(copy), 1);
  // The point light raised the copy's use count to 1, so it cannot be deleted yet.
  EXPECT_EQ(DeleteLight(world_, copy), kErrGeneral);
  EXPECT_EQ(DeleteLight(world_, definition->defaultInstance), kErrGeneral);
  // Even with its count worn down to 0 the default instance stays with its
  // definition, which would otherwise point at freed memory.
  const int32_t defaultCount = definition->defaultInstance->header.count;
  // The count is restored afterwards so that teardown sees the real value.
  definition->defaultInstance->header.count = 0;
  EXPECT_EQ(DeleteLight(world_, definition->defaultInstance), kErrGeneral);
  definition->defaultInstance->header.count = defaultCount;
  // The definition cannot be deleted while non-default instances exist.
  EXPECT_EQ(DeleteLightDefinition(world_, definition), kErrGeneral);
  EXPECT_EQ(DeletePointLight(world_, point), 0);
  EXPECT_EQ(GetLightUseCount(copy), 0);
  EXPECT_EQ(DeleteLight(world_, copy), 0);
  EXPECT_EQ(DeleteLight(world_, light), 0);
  // Once both extra instances are gone, only the default instance holds the definition.
  EXPECT_EQ(GetLightDefinitionUseCount(definition), 1);

  // A point light on the default instance also holds the definition.
  point = CreatePointLight(world_, definition->defaultInstance, at, 1);
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(DeleteLightDefinition(world_, definition), kErrGeneral);
  EXPECT_EQ(DeletePointLight(world_, point), 0);
  EXPECT_EQ(DeleteLightDefinition(world_, definition), 0);
  EXPECT_EQ(GetLightDefinitionCount(world_), 0);
  EXPECT_EQ(GetLightCount(world_), 0);
  EXPECT_EQ(FindEntryInDictionary(world_, "pulse"), nullptr);
}

// Each case sets these instance fields directly, then updates at time now and expects the given
// level index and next change.
struct LevelCase {
  const char* name;
  uint32_t levelCount;
  uint32_t current, frameTime, nextChange;
  int32_t catchUp;
  uint32_t now;
  uint32_t wantLevel, wantNext;
};

// The update steps strictly after nextChange passes; "not yet due" has now equal to next and does
// not step. With catch-up it keeps stepping. For "steps twice": 100 < 180 gives level 1 and next
// 150, then 150 < 180 gives level 2 and next 200. Without catch-up it takes one step and sets next
// to now plus the frame time: 100000 + 50 = 100050.
TEST_F(LightTest, LevelAdvancesWithWorldTime) {
  // For "far behind", 900 units is 90 frames; the expected result is 91 steps (level 91 % 3 = 1,
  // next 100 + 91 × 10 = 1010). Exactly 16 frames behind, stepping ends at next 260 after 16 steps
  // (16 % 4 = 0). In "wraps past zero", 0xFFFFFFE0 + 50 wraps to 0x12, and only one step is taken.
  // With a huge frame time, 0x20000064 is still below now, so two steps reach 0x40000064.
  const LevelCase cases[] = {
      {"catch-up steps twice", 3, 0, 50, 100, 1, 180, 2, 200},
      {"catch-up far behind jumps", 3, 0, 10, 100, 1, 1000, 91 % 3, 1010},
      {"catch-up exactly 16 frames behind loops", 4, 0, 10, 100, 1, 260, 0, 260},
      {"catch-up just past the change", 3, 1, 50, 100, 1, 101, 2, 150},
      {"without catch-up one step however late", 3, 0, 50, 100, 0, 100000, 1, 100050},
      {"not yet due", 3, 1, 50, 100, 1, 100, 1, 100},
      {"wrapped world time stays below the change", 3, 1, 50, 0xFFFFFFF0u, 1, 5, 1, 0xFFFFFFF0u},
      {"-1 is never", 3, 1, 50, 0xFFFFFFFFu, 0, 0xFFFFFFFEu, 1, 0xFFFFFFFFu},
      {"next change wraps past zero", 3, 0, 50, 0xFFFFFFE0u, 1, 0xFFFFFFF0u, 1, 0x12},
      {"wrapping level count", 3, 2, 50, 100, 0, 200, 0, 250},
      {"frame time 0 with catch-up steps once", 3, 0, 0, 100, 1, 5000, 1, 5000},
      {"frame time 0 without catch-up steps once", 3, 0, 0, 100, 0, 5000, 1, 5000},
      {"huge frame time", 3, 0, 0x20000000u, 100, 1, 0x30000000u, 2, 0x40000064u},
  };
  // There are four levels, enough for the four-level case. The expected intensity is read from
  // this same array.
  const float levels[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.name);
    char tag[32];
    // Cases with the same level count share a tag. DefineLight then returns the existing
    // definition, whose other arguments do not matter.
    std::snprintf(tag, sizeof tag, "case%u", c.levelCount);
    LightDefinition* definition = DefineLight(world_, tag, c.levelCount, levels, 0, 0, 0);
    ASSERT_NE(definition, nullptr);
    LightInstance* light = CreateLight(world_, definition);
    // These overrides replace whatever CreateLight computed, so each case starts from exactly its
    // listed state.
    light->currentLevel = c.current;
    light->frameTime = c.frameTime;
    light->nextChange = c.nextChange;
    light->catchUp = c.catchUp;
    EXPECT_EQ(_vxeUpdateLightLevel(light, c.now), levels[c.wantLevel]);
    EXPECT_EQ(light->currentLevel, c.wantLevel);
    EXPECT_EQ(light->nextChange, c.wantNext);
    // Deleting each instance keeps the shared definitions' use counts from piling up across cases.
    EXPECT_EQ(DeleteLight(world_, light), 0);
  }
}

// Frame time 0 with catch-up: nextChange equals the world time at creation, 100. Each read
// strictly later takes one step and moves nextChange to that read's time. So 101 steps once, a
// second read at 101 does not step, 900 steps once more, and 901 wraps from level 2 back to 0.
TEST_F(LightTest, FrameTimeZeroStepsOncePerReadAfterItsChange) {
  const float levels[3] = {0.1f, 0.2f, 0.3f};
  LightDefinition* definition = DefineLight(world_, "zero", 3, levels, 0, 0, 1);
  ASSERT_NE(definition, nullptr);
  SetWorldTime(world_, 100);
  LightInstance* light = CreateLight(world_, definition);
  EXPECT_EQ(light->nextChange, 100u);
  EXPECT_EQ(_vxeUpdateLightLevel(light, 100), 0.1f);  // not yet past
  EXPECT_EQ(_vxeUpdateLightLevel(light, 101), 0.2f);
  EXPECT_EQ(_vxeUpdateLightLevel(light, 101), 0.2f);  // same time: no step
  EXPECT_EQ(_vxeUpdateLightLevel(light, 900), 0.3f);
  EXPECT_EQ(_vxeUpdateLightLevel(light, 901), 0.1f);
}

TEST_F(LightTest, TagsAndTypeTests) {
  const float level = 0.5f;
  LightDefinition* definition = DefineLight(world_, "tagged", 1, &level, 0, 0, 0);
  LightInstance* light = CreateLight(world_, definition);
  const float at[3] = {1, 2, 3};
  PointLight* point = CreatePointLight(world_, light, at, 4);
  ASSERT_NE(point, nullptr);

  EXPECT_EQ(IsLightDefinition(light), kErrGeneral);
  EXPECT_EQ(IsLight(point), kErrGeneral);
  EXPECT_EQ(IsPointLight(point), 0);
  // A null pointer also fails the type check rather than matching.
  EXPECT_EQ(IsPointLight(nullptr), kErrGeneral);

  char tag[32] = "junk";
  // A new point light has no tag: its length is 0 and GetPointLightTag writes an empty string over
  // "junk".
  EXPECT_EQ(GetPointLightTagLength(point), 0);
  EXPECT_EQ(GetPointLightTag(point, tag), 0);
  EXPECT_STREQ(tag, "");
  EXPECT_EQ(SetPointLightTag(world_, point, "lamp"), 0);
  EXPECT_EQ(IsPointLightInDictionary(point), 0);  // tagging does not enter it
  ASSERT_EQ(AddEntryToDictionary(world_, point), 0);
  // Once the point light is in the dictionary, retagging moves its entry from "lamp" to "lantern".
  EXPECT_EQ(SetPointLightTag(world_, point, "lantern"), 0);
  EXPECT_EQ(FindEntryInDictionary(world_, "lantern"), point);
  EXPECT_EQ(FindEntryInDictionary(world_, "lamp"), nullptr);
  EXPECT_EQ(GetPointLightTag(point, tag), 0);
  EXPECT_STREQ(tag, "lantern");

  // A tag another object holds is stored but not entered.
  EXPECT_EQ(SetLightTag(world_, light, "glow"), 0);
  ASSERT_EQ(AddEntryToDictionary(world_, light), 0);
  // "tagged" is the definition's tag, so the light keeps the name but leaves the dictionary, and
  // "glow" is dropped as well.
  EXPECT_EQ(SetLightTag(world_, light, "tagged"), 0);
  EXPECT_EQ(IsLightInDictionary(light), 0);
  EXPECT_EQ(GetLightTagLength(light), 6);
  EXPECT_EQ(FindEntryInDictionary(world_, "tagged"), definition);
  EXPECT_EQ(FindEntryInDictionary(world_, "glow"), nullptr);
  // DestroyWorld takes the rest.
}

TEST_F(LightTest, PointLightAccessorsAndLightSwap) {
  const float levels[2] = {0.3f, 0.6f};
  LightDefinition* definition = DefineLight(world_, "swap", 2, levels, 1, 0, 0);
  LightInstance* a = CreateLight(world_, definition);
  LightInstance* b = CreateLight(world_, definition);
  const float at[3] = {1, 2, 3};
  PointLight* point = CreatePointLight(world_, a, at, 7.5f);
  ASSERT_NE(point, nullptr);
  // An owningActor of -1 means no actor carries the point light.
  EXPECT_EQ(point->owningActor, -1);
  EXPECT_EQ(GetPointLightLight(point), a);
  EXPECT_EQ(GetPointLightDefinition(point), definition);
  // The intensity is level index 1 of the definition's levels, 0.6.
  EXPECT_EQ(GetPointLightIntensity(point), 0.6f);
  EXPECT_EQ(GetPointLightRadius(point), 7.5f);
  float where[3];
  EXPECT_EQ(GetPointLightPosition(point, where), 0);
  EXPECT_EQ(where[0], 1);
  EXPECT_EQ(where[1], 2);
  EXPECT_EQ(where[2], 3);

  // Moving the point light to b moves the use it held from a to b.
  EXPECT_EQ(SetPointLightLight(point, b), 0);
  EXPECT_EQ(GetLightUseCount(a), 0);
  EXPECT_EQ(GetLightUseCount(b), 1);
  // A null light is refused and leaves b and its count as they were.
  EXPECT_EQ(SetPointLightLight(point, nullptr), kErrGeneral);
  EXPECT_EQ(GetPointLightLight(point), b);
  EXPECT_EQ(GetLightUseCount(b), 1);
  EXPECT_EQ(DeleteLight(world_, a), 0);

  EXPECT_EQ(IncrementLightUseCount(b), 0);
  EXPECT_EQ(GetLightUseCount(b), 2);
  EXPECT_EQ(DecrementLightUseCount(b), 0);
  EXPECT_EQ(IncrementLightDefinitionUseCount(definition), 0);
  // That makes 3: the default instance, b, and the manual increment (a was deleted above).
  EXPECT_EQ(GetLightDefinitionUseCount(definition), 3);
  EXPECT_EQ(DecrementLightDefinitionUseCount(definition), 0);
}

// Point lights in a world of rooms.
//
// Rooms 0-3 lie in a row along x (each 10 wide, joined in a chain); region 4
// is a backdrop. Room 0's proximal list is replaced by:
//   room 1 at 2, room 2 at 3 (not in use), room 3 at 4, the backdrop at 4.5,
//   room 2 at 6
// so a light in room 0 with radius 5 reaches rooms 0, 1 and 3.
class PointLightRegionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestWorldBuilder builder;
    for (int i = 0; i < 4; ++i)
      ASSERT_EQ(builder.AddRoom({10.0f * i, 0, 0}, {10.0f * i + 10, 10, 10}), i);
    for (int i = 0; i < 3; ++i) builder.Join(i, i + 1);
    ASSERT_EQ(builder.AddBackdrop(testing::BackdropSpec{}), 4);
    world_ = builder.Build();
    ASSERT_NE(world_, nullptr);

    // Room 0's generated proximal list is freed and replaced with the engine allocator, matching
    // the allocator that made it. The count is set to match the five entries copied in.
    auto* collision = static_cast<CollisionInfo*>(GetRegion(world_, 0)->collision);
    _vxeFree(collision->proximalRegions);
    const ProximalRegionEntry entries[] = {
        {1, 1, 2.0f}, {0, 2, 3.0f}, {1, 3, 4.0f}, {1, 4, 4.5f}, {1, 2, 6.0f},
    };
    collision->proximalRegionCount = 5;
    collision->proximalRegions =
        static_cast<ProximalRegionEntry*>(_vxeMalloc(int32_t(sizeof entries)));
    std::memcpy(collision->proximalRegions, entries, sizeof entries);

    const float level = 1.0f;
    // A single-level definition keeps point light intensities constant.
    definition_ = DefineLight(world_, "lamp", 1, &level, 0, 0, 0);
    ASSERT_NE(definition_, nullptr);
    light_ = CreateLight(world_, definition_);
    ASSERT_NE(light_, nullptr);
  }
  void TearDown() override { DestroyWorld(world_); }

  RegionDynamicInfo* Dynamic(int32_t region) {
    // The region's dynamic part holds its point light list and that list's capacity.
    return static_cast<RegionDynamicInfo*>(GetRegion(world_, region)->dynamic);
  }

  // The regions listing the point light, in its own list's order.
  static std::vector<int32_t> Regions(const PointLight* p) {
    return std::vector<int32_t>(p->regions, p->regions + p->regionCount);
  }

  // Every region's light list against the point lights' region lists.
  void ExpectMirrored() {
    std::vector<PointLight*> points;
    const ItemList* list = GetItemList(world_, kPointLight);
    for (int32_t i = 0; i < list->capacity; ++i)
      if (void* object = GetItemListObject(list, i))
        points.push_back(static_cast<PointLight*>(object));
    for (int32_t r = 0; r < 4; ++r) {
      RegionDynamicInfo* dynamic = Dynamic(r);
      int32_t expected = 0;
      for (PointLight* p : points) {
        int32_t inOwnList = 0, inRegion = 0;
        for (uint32_t k = 0; k < p->regionCount; ++k) inOwnList += p->regions[k] == r;
        for (int32_t k = 0; k < dynamic->pointLightCount; ++k)
          inRegion += dynamic->pointLights[k] == p;
        EXPECT_LE(inOwnList, 1) << "region " << r;
        EXPECT_EQ(inOwnList, inRegion) << "region " << r;
        expected += inRegion;
      }
      EXPECT_EQ(dynamic->pointLightCount, expected) << "region " << r;
    }
  }

  World* world_ = nullptr;
  LightDefinition* definition_ = nullptr;
  LightInstance* light_ = nullptr;
};

// At radius 5 the entries at 2 and 4 are reached. The unused entry at 3 is skipped, and the
// backdrop at 4.5 is never listed. At radius 100, room 2 comes in through its later entry at 6, so
// regions appear in proximal-list order. At y = 50 the light has no home region, so nothing is
// listed.
TEST_F(PointLightRegionTest, PlacementFollowsProximalRegionsWithinRadius) {
  const struct {
    const char* name;
    float at[3];
    float radius;
    std::vector<int32_t> regions;
  } cases[] = {
      {"radius 5 from room 0", {5, 5, 5}, 5.0f, {0, 1, 3}},
      {"radius 0 lists only the home region", {5, 5, 5}, 0.0f, {0}},
      {"radius 2 includes the entry at exactly 2", {5, 5, 5}, 2.0f, {0, 1}},
      {"radius 100 skips the unused entry but not the later one", {5, 5, 5}, 100.0f, {0, 1, 3, 2}},
      {"outside every region", {5, 50, 5}, 100.0f, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PointLight* p = CreatePointLight(world_, light_, c.at, c.radius);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Regions(p), c.regions);
    ExpectMirrored();
    EXPECT_EQ(DeletePointLight(world_, p), 0);
    ExpectMirrored();
    for (int32_t r = 0; r < 4; ++r) EXPECT_EQ(Dynamic(r)->pointLightCount, 0);
  }
  // Each deletion gave back the use its point light took.
  EXPECT_EQ(GetLightUseCount(light_), 0);
}

TEST_F(PointLightRegionTest, ActiveRegionsListLightsToo) {
  // Marking room 3 active does not keep the light out of its list.
  Dynamic(3)->kind = kRegionDynamicInfoActive;
  const float at[3] = {5, 5, 5};
  PointLight* p = CreatePointLight(world_, light_, at, 5.0f);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Regions(p), (std::vector<int32_t>{0, 1, 3}));
  EXPECT_EQ(GetRegionPointLightCount(GetRegion(world_, 3)), 1);
  EXPECT_EQ(GetRegionPointLight(GetRegion(world_, 3), 0), p);
}

TEST_F(PointLightRegionTest, MirrorSurvivesMovesAndResizes) {
  const float home[3] = {5, 5, 5};
  PointLight* a = CreatePointLight(world_, light_, home, 5.0f);
  // The duplicate takes the source's radius and light and adds one more use.
  PointLight* b = DuplicatePointLight(world_, a, home);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(GetPointLightRadius(b), 5.0f);
  EXPECT_EQ(GetPointLightLight(b), light_);
  EXPECT_EQ(GetLightUseCount(light_), 2);
  ExpectMirrored();

  const float room2[3] = {25, 5, 5};
  const float room3[3] = {35, 5, 5};
  const float nowhere[3] = {-5, 5, 5};
  EXPECT_EQ(SetPointLightPosition(world_, a, room2), 0);
  // Room 2's proximal regions are the rooms it joins, at 10.
  EXPECT_EQ(Regions(a), (std::vector<int32_t>{2}));
  ExpectMirrored();
  EXPECT_EQ(SetPointLightRadius(world_, a, 10.0f), 0);
  EXPECT_EQ(Regions(a).size(), 3u);
  ExpectMirrored();
  EXPECT_EQ(SetPointLightPosition(world_, a, nowhere), 0);
  EXPECT_EQ(a->regionCount, 0u);
  ExpectMirrored();
  EXPECT_EQ(SetPointLightPosition(world_, a, room3), 0);
  // Room 3 is joined only to room 2.
  EXPECT_EQ(Regions(a), (std::vector<int32_t>{3, 2}));
  ExpectMirrored();
  EXPECT_EQ(SetPointLightPosition(world_, b, room3), 0);
  ExpectMirrored();
  EXPECT_EQ(Dynamic(3)->pointLightCount, 2);
  EXPECT_EQ(Dynamic(0)->pointLightCount, 0);

  // Deleting one keeps the other's entries in order.
  EXPECT_EQ(DeletePointLight(world_, a), 0);
  ExpectMirrored();
  EXPECT_EQ(Dynamic(3)->pointLightCount, 1);
  EXPECT_EQ(Dynamic(3)->pointLights[0], b);
}

// A light list starts with capacity 3 and grows to old + old / 4 + 1 when full: 3 → 4 → 6 → 8 →
// 11.
TEST_F(PointLightRegionTest, ListsGrowByAQuarterPlusOne) {
  const float home[3] = {5, 5, 5};
  std::vector<PointLight*> points;
  const int32_t wantCapacity[] = {3, 3, 3, 4, 6, 6, 8, 8, 11};
  for (int32_t i = 0; i < 9; ++i) {
    points.push_back(CreatePointLight(world_, light_, home, 0.0f));
    ASSERT_NE(points.back(), nullptr);
    EXPECT_EQ(Dynamic(0)->pointLightCapacity, wantCapacity[i]) << i;
  }
  ExpectMirrored();

  // The point light's own list: rooms 0, 1, 3 and 2 fill 3 slots and grow to 4.
  PointLight* wide = points[4];
  EXPECT_EQ(SetPointLightRadius(world_, wide, 100.0f), 0);
  // The light's own region list follows the same rule: 3 + 0 + 1 = 4.
  EXPECT_EQ(wide->regionCapacity, 4u);
  EXPECT_EQ(Regions(wide), (std::vector<int32_t>{0, 1, 3, 2}));
  ExpectMirrored();
  for (PointLight* p : points) EXPECT_EQ(DeletePointLight(world_, p), 0);
  ExpectMirrored();
  EXPECT_EQ(GetPointLightCount(world_), 0);
}

// A light list that cannot grow: room 1's list claims to be full at the
// largest capacity there is, so growing it fails without touching memory.
TEST_F(PointLightRegionTest, FailedGrowthKeepsListsMirrored) {
  RegionDynamicInfo* full = Dynamic(1);
  const RegionDynamicInfo saved = *full;
  const float home[3] = {5, 5, 5};
  const int32_t pointLightsBefore = GetPointLightCount(world_);

  // With count and capacity at the int32 maximum the list is full and cannot grow, so adding room
  // 1 fails.
  full->pointLightCount = full->pointLightCapacity = std::numeric_limits<int32_t>::max();
  EXPECT_EQ(CreatePointLight(world_, light_, home, 5.0f), nullptr);
  EXPECT_EQ(GetPointLightCount(world_), pointLightsBefore);
  EXPECT_EQ(GetLightUseCount(light_), 0);
  // Room 0 had already taken an entry before the failure, and that entry is removed again.
  EXPECT_EQ(Dynamic(0)->pointLightCount, 0);  // taken out again

  // A point light that exists keeps what was placed before the failure.
  *full = saved;
  PointLight* p = CreatePointLight(world_, light_, home, 0.0f);
  ASSERT_NE(p, nullptr);
  full->pointLightCount = full->pointLightCapacity = std::numeric_limits<int32_t>::max();
  // Growing the radius fails at room 1, but the home region placed earlier stays listed.
  EXPECT_EQ(SetPointLightRadius(world_, p, 5.0f), kErrGeneral);
  EXPECT_EQ(Regions(p), (std::vector<int32_t>{0}));
  *full = saved;
  ExpectMirrored();

  // The next placement starts from scratch.
  EXPECT_EQ(SetPointLightPosition(world_, p, home), 0);
  EXPECT_EQ(Regions(p), (std::vector<int32_t>{0, 1, 3}));
  ExpectMirrored();
}

// Placement grows light lists on the way: a failure at any allocation takes
// back what was placed and leaks nothing.
TEST_F(PointLightRegionTest, CreationFailsCleanlyAtEveryAllocation) {
  if (!testing::AllocationFaultsAvailable()) GTEST_SKIP() << "allocation faults not linked";
  const float home[3] = {5, 5, 5};
  // Fill room 0's list so that the next light grows it.
  for (int32_t i = 0; i < 3; ++i) ASSERT_NE(CreatePointLight(world_, light_, home, 0.0f), nullptr);
  ASSERT_EQ(Dynamic(0)->pointLightCount, Dynamic(0)->pointLightCapacity);
  const int32_t before = GetPointLightCount(world_);
  const int32_t uses = GetLightUseCount(light_);
  // Step n lets n allocations succeed before failing, which moves the failure through every
  // allocation in turn. After each failure the world must be unchanged and still mirrored. The
  // limit of 64 catches a creation that never succeeds.
  for (int32_t step = 0;; ++step) {
    ASSERT_LT(step, 64) << "creation never succeeded";
    testing::FailAllocationsAfter(step);
    PointLight* p = CreatePointLight(world_, light_, home, 100.0f);
    testing::ResetAllocationFaults();
    ExpectMirrored();
    if (p != nullptr) {
      // Success needs at least two allocations, so steps 0 and 1 must both fail.
      EXPECT_GT(step, 1);
      EXPECT_EQ(Regions(p), (std::vector<int32_t>{0, 1, 3, 2}));
      break;
    }
    EXPECT_EQ(GetPointLightCount(world_), before) << step;
    EXPECT_EQ(GetLightUseCount(light_), uses) << step;
  }
}

TEST_F(PointLightRegionTest, DeletingCarriedPointLightDetachesActor) {
  // A bare actor record carrying the point light.
  auto* actor = _vxeNew<ActorInstance>();
  actor->header.type = kActorInstance;
  ASSERT_EQ(AddItemToList(world_, actor), 0);
  const float home[3] = {5, 5, 5};
  PointLight* p = CreatePointLight(world_, light_, home, 5.0f);
  ASSERT_NE(p, nullptr);
  actor->pointLight = p;
  // The actor is linked by its item list index, the same value DeletePointLight uses to find it.
  p->owningActor = actor->header.listIndex;

  // The carried point light still holds light_.
  EXPECT_EQ(DeleteLight(world_, light_), kErrGeneral);
  EXPECT_EQ(DeletePointLight(world_, p), 0);
  // Deleting the point light clears the actor's pointer to it.
  EXPECT_EQ(actor->pointLight, nullptr);
  ExpectMirrored();
  EXPECT_EQ(GetLightUseCount(light_), 0);
  EXPECT_EQ(DeleteLight(world_, light_), 0);

  // The test made this actor itself, so it takes the actor out of the item list and frees it.
  RemoveItemFromList(world_, actor);
  _vxeFree(actor);
}

// Nothing is deleted here, so DestroyWorld must release the region ambient lights and the point
// lights in the region lists.
TEST_F(PointLightRegionTest, WorldTeardownFreesLightsHeldByRegions) {
  // Region ambient lights and point lights in light lists: the leak checker
  // fails the test if DestroyWorld leaves any record behind.
  ASSERT_EQ(SetRegionAmbientLight(GetRegion(world_, 0), light_), 0);
  LightInstance* second = CreateLight(world_, definition_);
  ASSERT_EQ(SetRegionAmbientLight(GetRegion(world_, 1), second), 0);
  const float home[3] = {5, 5, 5};
  ASSERT_NE(CreatePointLight(world_, light_, home, 5.0f), nullptr);
  ASSERT_NE(CreatePointLight(world_, second, home, 50.0f), nullptr);
}

}  // namespace
}  // namespace vxe
