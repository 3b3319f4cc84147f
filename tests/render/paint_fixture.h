// Painter tests: a render context over a small frame (the pipeline fixture)
// with a world, a camera at the origin looking along +x (camera x = -y,
// camera y = z, a 90-degree view, so a point at depth d and |y|, |z| < d is
// on screen), hand-made actors, small meshes, and a recording sprite entry.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/memory.h"
#include "engine/core/world.h"
#include "engine/draw/draw_tables.h"
#include "engine/draw/render_context.h"
#include "engine/render/paint_sprites.h"
#include "engine/scene/actor.h"
#include "engine/scene/camera.h"
#include "engine/scene/region.h"
#include "engine/scene/sprite3d.h"
#include "tests/support/pipeline_fixture.h"

namespace vxe::testing {

// One call of the recording sprite entry.
struct RecordedDraw {
  std::vector<ClipVertex> camera;  // clipVertices
  std::vector<ClipVertex> world;   // litVertices
  RenderInfo info;
  float faceNormal[3];
  uint32_t method;
  void* sprite;
  const uint8_t* table;
};

// The recording entry's log and the result it returns.
inline std::vector<RecordedDraw>& Recorded() {
  static std::vector<RecordedDraw> log;
  return log;
}
inline int32_t& RecordedResult() {
  static int32_t result = 3;
  return result;
}

template <uint32_t kMethod>
int32_t RecordSpriteDraw(RenderContext* context, int32_t n, RenderInfo* info) {
  RecordedDraw d;
  d.camera.assign(context->clipVertices, context->clipVertices + n);
  d.world.assign(context->litVertices, context->litVertices + n);
  d.info = *info;
  for (int i = 0; i < 3; ++i) d.faceNormal[i] = context->faceNormal[i];
  d.method = kMethod;
  d.sprite = context->currentSprite;
  d.table = context->table;
  Recorded().push_back(d);
  return RecordedResult() != 3 ? RecordedResult() : n;
}
template <uint32_t kMethod>
int32_t RecordRegionDraw(RenderContext*, IndexedPolygon*, RenderInfo*) {
  return 1;
}

// Methods whose sprite entries the tests replace by the recorder.
constexpr uint32_t kRecordedFlat = 11;       // SOLIDFILLCONSTANT
constexpr uint32_t kRecordedAffine = 1031;   // TEXTURE4
constexpr uint32_t kRecordedTexture1 = 263;  // TEXTURE1
constexpr uint32_t kRecordedWire = 6;        // WIREFRAME
constexpr uint32_t kRecordedNormals = 99;    // SOLIDFILLGOURAUD2 (vertex normals)

class PaintTest : public PipelineTest {
 protected:
  void SetUp() override {
    PipelineTest::SetUp();
    world_ = CreateWorld(nullptr, 0, nullptr);
    ASSERT_NE(world_, nullptr);
    SetScreen(16, 16);
    camera_ = CreateCamera();
    camera_->halfFieldOfView = 64;
    camera_->aspect = 1.0f;
    ASSERT_EQ(_vxeBuildViewMatrix(context_, camera_), 1);
    context_->pyramid[0] = 1.0f;
    context_->pyramid[1] = 1.0f;
    context_->pyramid[2] = 2.0f;
    context_->pyramid[3] = 2.0f;
    context_->regionClipMask = 0x3F;
    context_->clipMask = 0x3F;
    context_->worldTime = 1000;
    Recorded().clear();
    RecordedResult() = 3;
    Install<kRecordedFlat>();
    Install<kRecordedAffine>();
    Install<kRecordedTexture1>();
    Install<kRecordedWire>();
    Install<kRecordedNormals>();
  }
  void TearDown() override {
    _vxeInitDrawTables();
    for (ActorInstance* a : actors_) {
      RemoveItemFromList(world_, a);
      _vxeFree(a->vertexCache);
      _vxeFree(a->normalCache);
      _vxeFree(a);
    }
    for (RegionActorEntry* e : entries_) delete e;
    EXPECT_EQ(DestroyWorld(world_), 0);
    DeleteCamera(camera_);
    PipelineTest::TearDown();
  }

  template <uint32_t kMethod>
  static void Install() {
    ASSERT_EQ(_vxeSetDrawEntries(kMethod, {RecordRegionDraw<kMethod>, RecordSpriteDraw<kMethod>,
                                           RecordRegionDraw<kMethod>, RecordSpriteDraw<kMethod>}),
              0);
  }

  // Moves the eye (the context's eye offset) without turning it.
  void EyeAt(float x, float y, float z) {
    context_->eyeOffset[0] = -x;
    context_->eyeOffset[1] = -y;
    context_->eyeOffset[2] = -z;
  }

  // An actor in the world's actor list at (x, y, z), size 1, its caches stale.
  ActorInstance* AddActor(float x, float y, float z, float boundingRadius = 1.0f) {
    auto* a = _vxeNew<ActorInstance>();
    a->header.type = kActorInstance;
    a->location = {x, y, z, 0.0f, 0.0f, 0.0f, 0};
    a->collisionVolume = &_vxeNullObject;
    a->size = 1.0f;
    a->boundingRadius = boundingRadius;
    for (float& v : a->orientedAngles) v = 1e30f;
    a->centreOffsetStamp[0] = 1e30f;
    EXPECT_EQ(AddItemToList(world_, a), 0);
    actors_.push_back(a);
    return a;
  }
  RegionActorEntry* EntryOf(const ActorInstance* a) {
    auto* e = new RegionActorEntry{};
    e->actorIndex = a->header.listIndex;
    entries_.push_back(e);
    return e;
  }

  // A display list of the given actors and sprites, the cursor on item 0.
  void SetDisplay(const std::vector<std::pair<ActorInstance*, void*>>& items) {
    ASSERT_LE(static_cast<int32_t>(items.size()), context_->displayCapacity);
    for (size_t i = 0; i < items.size(); ++i)
      context_->displayItems[i] = {EntryOf(items[i].first), 0.0f, items[i].first, 0,
                                   items[i].second};
    context_->displayCount = static_cast<int32_t>(items.size());
    context_->displayCursor = 0;
    context_->restPainted = 0;
  }

  // Paints item `i` of the display list as the world walk would.
  int32_t PaintItem(int32_t i) {
    const DisplayItem& item = context_->displayItems[i];
    context_->displayCursor = i;
    context_->currentSprite = item.sprite;
    context_->lodIndex = item.lodIndex;
    return _vxePaintActorSprite(world_, context_, item.entry);
  }

  World* world_ = nullptr;
  Camera* camera_ = nullptr;
  std::vector<ActorInstance*> actors_;
  std::vector<RegionActorEntry*> entries_;
};

// The six faces of an axis-aligned cube of half size h around the origin,
// outward normals, chained through their back links (a convex mesh: every
// other face lies behind each face). Face i gets method methods[i] and pen
// 'A' + i.
struct CubeMesh {
  static constexpr int32_t kFaces = 6;
  Vector3 vertices[8];
  Sprite3DFace* faces;
  RenderInfo* infos;

  explicit CubeMesh(float h, const uint32_t* methods) {
    for (int32_t v = 0; v < 8; ++v)
      vertices[v] = {(v & 1) ? h : -h, (v & 2) ? h : -h, (v & 4) ? h : -h};
    // Corners of each face in the winding the fills draw, seen from outside.
    static constexpr int32_t kCorners[kFaces][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                                    {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    static constexpr float kNormals[kFaces][3] = {{-1, 0, 0}, {1, 0, 0},  {0, -1, 0},
                                                  {0, 1, 0},  {0, 0, -1}, {0, 0, 1}};
    faces = static_cast<Sprite3DFace*>(_vxeMalloc(kFaces * sizeof(Sprite3DFace)));
    infos = static_cast<RenderInfo*>(_vxeMalloc(kFaces * sizeof(RenderInfo)));
    for (int32_t f = 0; f < kFaces; ++f) {
      IndexedPolygon& p = faces[f].polygon;
      p.vertexCount = 4;
      p.indices = static_cast<int32_t*>(_vxeMalloc(4 * sizeof(int32_t)));
      for (int32_t k = 0; k < 4; ++k) p.indices[k] = kCorners[f][k];
      p.normal = {kNormals[f][0], kNormals[f][1], kNormals[f][2]};
      p.planeDistance = -h;
      faces[f].back = f + 1 < kFaces ? &faces[f + 1] : nullptr;
      infos[f].renderMethod = methods[f];
      infos[f].pen = static_cast<uint32_t>('A' + f);
      infos[f].brightness = 0.99f;
    }
  }
  Sprite3DDefinition* Define(World* world, const char* tag, int32_t withNormals = 0,
                             float radius = 1.8f) {
    return Define3DSprite(world, tag, 8, vertices, kFaces, faces, withNormals, nullptr, infos,
                          nullptr, radius);
  }
};

}  // namespace vxe::testing
