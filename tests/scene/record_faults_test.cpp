// Allocation failures at every step of making scene records: a refused Define
// or Create leaves the world exactly as it was (no list slot, no dictionary
// entry, no count or use taken) and gives the caller's arrays back untouched,
// for every kind that shares the definition/instance steps.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/dictionary.h"
#include "engine/core/world.h"
#include "engine/scene/composite_sprite.h"
#include "engine/scene/light.h"
#include "engine/scene/particle_sprite.h"
#include "engine/scene/polyhedron.h"
#include "engine/scene/sphere_list.h"
#include "engine/scene/sprite2d.h"
#include "engine/scene/sprite4d.h"
#include "engine/scene/volume.h"
#include "tests/scene/hierarchy_fixture.h"
#include "tests/support/alloc_fault.h"

namespace vxe {
namespace {

using testing::EngineArray;

// Every listed object of the world with its count and flags, and the number
// of dictionary entries.
using Census =
    std::tuple<std::vector<std::tuple<int32_t, int32_t, void*, int32_t, uint32_t>>, int32_t>;

// For every type 1..33 and every slot of its list, this records the type, slot index, object
// pointer, count and flags, then the dictionary entry count. A type with no list adds nothing. Two
// censuses compare equal only if no object was added, removed or moved and no count or flag
// changed.
Census TakeCensus(World* world) {
  Census census;
  for (int32_t type = 1; type <= 33; ++type) {
    ItemList* list = GetItemList(world, type);
    for (int32_t i = 0; list != nullptr && i < list->capacity; ++i) {
      auto* head = static_cast<ObjectHeader*>(GetItemListObject(list, i));
      if (head != nullptr) {
        std::get<0>(census).emplace_back(type, i, head, head->count, head->flags);
      }
    }
  }
  // -1 marks a world with no dictionary, so that case cannot compare equal to an empty dictionary.
  std::get<1>(census) = world->dictionary != nullptr ? world->dictionary->entryCount : -1;
  return census;
}

// One kind: a Define from fresh caller arrays (which it frees itself when the
// definition is refused; allocations fail from the Define call on), a Create from the definition,
// and the two deletes.
struct KindCase {
  const char* name;
  // Builds fresh caller arrays on each call and arms the allocation failures just before the
  // Define, so a failure never hits the arrays themselves.
  std::function<void*()> define;
  // Takes the definition that define returned.
  std::function<void*(void*)> create;
  std::function<int32_t(void*)> deleteInstance;
  std::function<int32_t(void*)> deleteDefinition;
  // Whether the instance Delete refuses the default instance whatever its
  // count (tracks and lights check the count only).
  bool keepsDefault = true;
};

class RecordFaultsTest : public testing::HierarchyWorldTest {
 protected:
  // The shared inputs (mesh, part, walk track, bitmaps) are made before any failures are armed, so
  // their allocations are never the failing ones.
  void SetUp() override {
    HierarchyWorldTest::SetUp();
    // When skipped here, TearDown still runs, so it checks part_ and texture_ for null before
    // releasing them.
    if (!testing::AllocationFaultsAvailable()) GTEST_SKIP() << "allocation faults not linked";
    mesh_ = DefineMesh("mesh", 1);
    part_ = Create3DSprite(world_, mesh_, nullptr);
    walk_ = Track("walk", {{0, 0, 0, 1, 1}, {1, 0, 0, 1, 2}});
    for (int i = 0; i < 2; ++i) bitmaps_[i] = Bitmap(i);
    ASSERT_NE(part_, nullptr);
    ASSERT_NE(walk_, nullptr);
    // Held here until the world goes, so that the deletions below release the
    // part without deleting it.
    Increment3DSpriteRefCount(part_);
  }
  // Failures are reset first, so the releases and the world's teardown allocate normally.
  void TearDown() override {
    testing::ResetAllocationFaults();
    if (part_ != nullptr) Decrement3DSpriteRefCount(part_);
    if (texture_ != nullptr)
      DecrementSimpleSpriteRefCount(static_cast<SimpleSpriteInstance*>(texture_));
    HierarchyWorldTest::TearDown();
  }

  // Makes allocations fail from the current step on: called by each Define
  // case once the caller's arrays are built.
  void Arm() { testing::FailAllocationsAfter(failAfter_); }

  // define captures this because it reads failAfter_ through Arm and the fixture's inputs when
  // called, including texture_ set by the test body. create and the deletes need only the world
  // pointer. The list is rebuilt on every call.
  std::vector<KindCase> Cases() {
    World* w = world_;
    std::vector<KindCase> cases;
    cases.push_back(
        {"simple",
         [this] {
           Arm();
           return DefineSimpleSprite(world_, "subject", 2, bitmaps_, 1, 100, 0);
         },
         [w](void* d) { return CreateSimpleSprite(w, static_cast<SimpleSpriteDefinition*>(d)); },
         [w](void* i) { return DeleteSimpleSprite(w, static_cast<SimpleSpriteInstance*>(i)); },
         [w](void* d) {
           return DeleteSimpleSpriteDefinition(w, static_cast<SimpleSpriteDefinition*>(d));
         }});
    cases.push_back(
        {"2D",
         [this]() -> void* {
           // The pitches and headings come from EngineArray before Arm, so they are never the
           // failing allocation. On a refusal the test frees them itself.
           auto* pitches = EngineArray<Sprite2DPitch>(1);
           pitches[0].headingCount = 2;
           pitches[0].headings = EngineArray<Sprite2DHeading>(2);
           pitches[0].headings[0].frames = frames_[0];
           pitches[0].headings[1].frames = frames_[1];
           // Both rows of frames_ hold two copies of bitmaps_[1].
           for (auto& list : frames_) list[0] = list[1] = bitmaps_[1];
           Arm();
           Sprite2DDefinition* d = Define2DSprite(world_, "subject", 2, 1, pitches, 1, 1, nullptr,
                                                  0, 100, 0, nullptr, nullptr, 1);
           if (d == nullptr) {
             // After a refusal, the caller's second heading must still point at its own frame
             // list.
             EXPECT_EQ(pitches[0].headings[1].frames, frames_[1]);
             _vxeFree(pitches[0].headings);
             _vxeFree(pitches);
           }
           return d;
         },
         [w](void* d) { return Create2DSprite(w, static_cast<Sprite2DDefinition*>(d), nullptr); },
         [w](void* i) { return Delete2DSprite(w, static_cast<Sprite2DInstance*>(i)); },
         [w](void* d) {
           return Delete2DSpriteDefinition(w, static_cast<Sprite2DDefinition*>(d));
         }});
    cases.push_back(
        {"3D",
         [this]() -> void* {
           // The mesh parts are built before Arm and released through the helper if the Define is
           // refused.
           testing::MeshParts parts(2, nullptr, texture_);
           Arm();
           Sprite3DDefinition* d =
               Define3DSprite(world_, "subject", testing::MeshParts::kVertices, parts.vertices, 2,
                              parts.faces, 1, nullptr, parts.infos, &_vxeNullObject, 1);
           if (d == nullptr) {
             EXPECT_EQ(parts.faces[1].polygon.vertices, nullptr);
             parts.Release();
           }
           return d;
         },
         [w](void* d) { return Create3DSprite(w, static_cast<Sprite3DDefinition*>(d), nullptr); },
         [w](void* i) { return Delete3DSprite(w, static_cast<Sprite3DInstance*>(i)); },
         [w](void* d) {
           return Delete3DSpriteDefinition(w, static_cast<Sprite3DDefinition*>(d));
         }});
    cases.push_back(
        {"4D",
         [this] {
           // The single frame is part_, whose reference taken in SetUp keeps deletions from
           // freeing it.
           void* frames[2] = {part_, nullptr};
           Arm();
           return Define4DSprite(world_, "subject", 2, 0, 100, 0, frames, nullptr, nullptr, 1);
         },
         [w](void* d) { return Create4DSprite(w, static_cast<Sprite4DDefinition*>(d), nullptr); },
         [w](void* i) { return Delete4DSprite(w, static_cast<Sprite4DInstance*>(i)); },
         [w](void* d) {
           return Delete4DSpriteDefinition(w, static_cast<Sprite4DDefinition*>(d));
         }});
    cases.push_back(
        {"particle",
         [this] {
           // The inputs are stack arrays, so a refusal leaves nothing for the test to free.
           const Vector3 positions[2] = {{0, 0, 0}, {1, 0, 0}};
           const uint8_t pens[2] = {3, 4};
           Arm();
           return DefineParticleSprite(world_, "subject", 2, positions, nullptr, pens, nullptr, 0,
                                       nullptr, 1);
         },
         [w](void* d) {
           return CreateParticleSprite(w, static_cast<ParticleSpriteDefinition*>(d), nullptr);
         },
         [w](void* i) { return DeleteParticleSprite(w, static_cast<ParticleSpriteInstance*>(i)); },
         [w](void* d) {
           return DeleteParticleSpriteDefinition(w, static_cast<ParticleSpriteDefinition*>(d));
         }});
    cases.push_back(
        {"composite",
         [this]() -> void* {
           PartTransform transforms[2] = {};
           // Only the first part names a sprite; the second stays as EngineArray gave it.
           auto* parts = EngineArray<CompositePart>(2);
           parts[0].sprite = part_;
           Arm();
           CompositeSpriteDefinition* d = DefineCompositeSprite(
               world_, "subject", 1, 2, transforms, 0, 100, 0, parts, nullptr, nullptr, 1);
           if (d == nullptr) _vxeFree(parts);
           return d;
         },
         [w](void* d) {
           return CreateCompositeSprite(w, static_cast<CompositeSpriteDefinition*>(d), nullptr);
         },
         [w](void* i) {
           return DeleteCompositeSprite(w, static_cast<CompositeSpriteInstance*>(i));
         },
         [w](void* d) {
           return DeleteCompositeSpriteDefinition(w, static_cast<CompositeSpriteDefinition*>(d));
         }});
    cases.push_back(
        {"hierarchical",
         [this]() -> void* {
           Dag* dags = Nodes({"root", "arm"}, {nullptr, part_}, {walk_, walk_}, {{1}, {}});
           // The root's child list is kept, so a refusal can be checked to leave dags[0].subDags
           // unchanged.
           Dag** rootList = dags[0].subDags;
           Arm();
           HierarchicalSpriteDefinition* d =
               DefineHierarchicalSprite(world_, "subject", 2, dags, nullptr, nullptr, 1);
           if (d == nullptr) {
             EXPECT_EQ(dags[0].subDags, rootList);
             FreeNodes(dags, 2);
           }
           return d;
         },
         [w](void* d) {
           return CreateHierarchicalSpriteInstance(w, static_cast<HierarchicalSpriteDefinition*>(d),
                                                   nullptr);
         },
         [w](void* i) {
           return DeleteHierarchicalSpriteInstance(w, static_cast<HierarchicalSpriteInstance*>(i));
         },
         [w](void* d) {
           return DeleteHierarchicalSpriteDefinition(w,
                                                     static_cast<HierarchicalSpriteDefinition*>(d));
         }});
    cases.push_back(
        {"polyhedron",
         [this] {
           // One face with one edge over two stack vertices, defined at scale 2.
           Vector3 vertices[2] = {{0, 0, 0}, {1, 0, 0}};
           Edge edges[1] = {{kEdge, &vertices[0], &vertices[1], 1.0f}};
           EdgePolygon faces[1] = {{kEdgePolygon, 1, edges, {0, 0, 1}, 0.0f, 1}};
           Arm();
           return DefinePolyhedron(world_, "subject", 1, 1, faces, 2, vertices, 2);
         },
         [w](void* d) { return CreatePolyhedron(w, static_cast<PolyhedronDefinition*>(d)); },
         [w](void* i) { return DeletePolyhedron(w, static_cast<PolyhedronInstance*>(i)); },
         [w](void* d) {
           return DeletePolyhedronDefinition(w, static_cast<PolyhedronDefinition*>(d));
         }});
    cases.push_back(
        {"sphere list",
         [this] {
           const Vector3 centres[2] = {{0, 0, 0}, {1, 0, 0}};
           const float radii[2] = {1, 2};
           Arm();
           return DefineSphereList(world_, "subject", 3, 2, centres, radii, 1);
         },
         [w](void* d) { return CreateSphereList(w, static_cast<SphereListDefinition*>(d)); },
         [w](void* i) { return DeleteSphereList(w, static_cast<SphereListInstance*>(i)); },
         [w](void* d) {
           return DeleteSphereListDefinition(w, static_cast<SphereListDefinition*>(d));
         }});
    cases.push_back(
        {"track",
         [this]() -> void* {
           // The frames are engine-allocated before Arm, and freed here only when the Define is
           // refused.
           auto* frames = EngineArray<TrackFrame>(2);
           Arm();
           TrackDefinition* d = DefineTrack(world_, "subject", 2, frames);
           if (d == nullptr) _vxeFree(frames);
           return d;
         },
         [w](void* d) { return CreateTrack(w, static_cast<TrackDefinition*>(d)); },
         [w](void* i) { return DeleteTrack(w, static_cast<TrackInstance*>(i)); },
         [w](void* d) { return DeleteTrackDefinition(w, static_cast<TrackDefinition*>(d)); },
         true});
    cases.push_back(
        {"light",
         [this] {
           const float levels[2] = {0.5f, 1.0f};
           Arm();
           return DefineLight(world_, "subject", 2, levels, 0, 100, 0);
         },
         [w](void* d) { return CreateLight(w, static_cast<LightDefinition*>(d)); },
         [w](void* i) { return DeleteLight(w, static_cast<LightInstance*>(i)); },
         [w](void* d) { return DeleteLightDefinition(w, static_cast<LightDefinition*>(d)); },
         false});
    return cases;
  }

  // These are shared inputs made in SetUp; part_ holds an extra reference until TearDown.
  Sprite3DDefinition* mesh_ = nullptr;
  Sprite3DInstance* part_ = nullptr;
  TrackInstance* walk_ = nullptr;
  // Set by the test body, referenced there, and released in TearDown.
  void* texture_ = nullptr;
  BMInfoHandle bitmaps_[2] = {};
  BMInfoHandle frames_[2][2] = {};
  // The step Arm passes on; it stays -1 until a test sets it.
  int32_t failAfter_ = -1;
};

// For each kind, the failure point is raised one allocation at a time until Define succeeds. Every
// refused attempt must match the census taken before and leave "subject" unregistered. Create is
// then stepped the same way against the census after the definition. Deleting the instance, then
// the definition, must return the world to each earlier census in turn.
TEST_F(RecordFaultsTest, EveryFailedStepLeavesTheWorldAsItWas) {
  // 3D definitions use texture_, so it is made and referenced before Cases() closures run.
  texture_ = Texture("texture");
  ASSERT_NE(texture_, nullptr);
  IncrementSimpleSpriteRefCount(static_cast<SimpleSpriteInstance*>(texture_));
  // An upper bound on steps: if every step up to 63 is still refused, the ASSERT below ends the
  // test.
  constexpr int32_t kMostSteps = 64;
  for (const KindCase& kind : Cases()) {
    SCOPED_TRACE(kind.name);
    const Census before = TakeCensus(world_);
    void* definition = nullptr;
    int32_t step = 0;
    // step is incremented even after the successful call. If the Define first succeeds at
    // failAfter_ = 3, the loop exits with step = 4, so the check below fails only when step 0
    // already succeeded.
    for (; step < kMostSteps && definition == nullptr; ++step) {
      failAfter_ = step;
      definition = kind.define();
      // Reset right after each call, so the census and the dictionary lookup run without injected
      // failures.
      testing::ResetAllocationFaults();
      if (definition == nullptr) {
        EXPECT_EQ(TakeCensus(world_), before) << "definition, allocation " << step;
        EXPECT_EQ(FindEntryInDictionary(world_, "subject"), nullptr);
      }
    }
    ASSERT_NE(definition, nullptr);
    EXPECT_GT(step, 1);  // the first allocation failing was met

    const Census defined = TakeCensus(world_);
    void* instance = nullptr;
    for (step = 0; step < kMostSteps && instance == nullptr; ++step) {
      // Create has no caller arrays to build, so failures are armed directly.
      testing::FailAllocationsAfter(step);
      instance = kind.create(definition);
      testing::ResetAllocationFaults();
      if (instance == nullptr) {
        EXPECT_EQ(TakeCensus(world_), defined) << "instance, allocation " << step;
      }
    }
    ASSERT_NE(instance, nullptr);
    // What remains is the definition and its default instance, so the census must equal the one
    // taken after defining.
    EXPECT_EQ(kind.deleteInstance(instance), 0);
    EXPECT_EQ(TakeCensus(world_), defined);
    EXPECT_EQ(kind.deleteDefinition(definition), 0);
    EXPECT_EQ(TakeCensus(world_), before);
  }
}

// A default instance goes with its definition only: deleting it on its own is
// refused even when nothing references it, and leaves the world as it was.
TEST_F(RecordFaultsTest, DefaultInstancesAreNotDeletedOnTheirOwn) {
  // Kinds with keepsDefault false are skipped. Define runs with failAfter_ still at its initial
  // -1.
  for (const KindCase& kind : Cases()) {
    if (!kind.keepsDefault) continue;
    SCOPED_TRACE(kind.name);
    const Census before = TakeCensus(world_);
    void* definition = kind.define();
    ASSERT_NE(definition, nullptr);
    const int32_t type = ObjectTypeOf(definition);
    // The kind's ops table, looked up by the definition's type, gives its default instance.
    auto* base = static_cast<ObjectHeader*>(GetObjectKindOps(type).defaultInstance(definition));
    ASSERT_NE(base, nullptr);
    const int32_t count = base->count;
    // The count is forced to 0, so a refusal cannot come from the count alone. It is restored
    // before the definition is deleted.
    base->count = 0;
    // The census is taken after the count change, so the comparison shows only what the refused
    // delete did.
    const Census defined = TakeCensus(world_);
    EXPECT_EQ(kind.deleteInstance(base), kErrInstanceInUse);
    EXPECT_EQ(TakeCensus(world_), defined);
    base->count = count;
    EXPECT_EQ(kind.deleteDefinition(definition), 0);
    EXPECT_EQ(TakeCensus(world_), before);
  }
}

}  // namespace
}  // namespace vxe
