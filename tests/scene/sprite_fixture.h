// Small sprite fixtures: meshes, particle clouds and textures built in code
// the way the world readers hand them to the Define functions.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/math_tables.h"
#include "engine/core/memory.h"
#include "engine/scene/simple_sprite.h"
#include "engine/scene/sprite3d.h"
#include "tests/scene/bitmap_fixture.h"

namespace vxe::testing {

// Arrays allocated as the readers allocate them, for the Define functions to
// take over.
template <typename T>
T* EngineArray(int32_t count) {
  return static_cast<T*>(_vxeMalloc(count * static_cast<int32_t>(sizeof(T))));
}

// A mesh of `faceCount` faces over 5 vertices, as the reader builds it. Face f
// is the triangle (0, f + 1, f + 2) with normal `normals[f]`; face f's first
// BSP child is face f + 1 (a chain from the root). Every face has texture
// coordinates and the given texture.
struct MeshParts {
  static constexpr int32_t kVertices = 5;
  Vector3 vertices[kVertices] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
  int32_t faceCount = 0;
  Sprite3DFace* faces = nullptr;
  RenderInfo* infos = nullptr;

  MeshParts(int32_t count, const Vector3* normals, void* texture = nullptr) : faceCount(count) {
    faces = EngineArray<Sprite3DFace>(count);
    infos = EngineArray<RenderInfo>(count);
    for (int32_t f = 0; f < count; ++f) {
      IndexedPolygon& polygon = faces[f].polygon;
      polygon.kind = kIndexedPolygon;
      polygon.vertexCount = 3;
      polygon.indices = EngineArray<int32_t>(3);
      polygon.indices[0] = 0;
      polygon.indices[1] = f + 1;
      polygon.indices[2] = f + 2;
      polygon.normal = normals != nullptr ? normals[f] : Vector3{0, 0, 1};
      faces[f].front = f + 1 < count ? &faces[f + 1] : nullptr;
      infos[f].renderMethod = 3;
      infos[f].brightness = 0.5f;
      infos[f].texture = texture;
      infos[f].uvs = EngineArray<float>(6);
      for (int k = 0; k < 6; ++k) infos[f].uvs[k] = float(10 * f + k);
    }
  }

  // Frees what a refused definition left with the caller.
  void Release() {
    for (int32_t f = 0; f < faceCount; ++f) {
      _vxeFree(faces[f].polygon.indices);
      _vxeFree(infos[f].uvs);
    }
    _vxeFree(faces);
    _vxeFree(infos);
    faces = nullptr;
    infos = nullptr;
  }
};

class SpriteWorldTest : public BitmapWorldTest {
 protected:
  // A created simple sprite instance (count 0) to use as a texture.
  SimpleSpriteInstance* Texture(const char* tag, int bitmap = 0) {
    BMInfoHandle handle = Bitmap(bitmap);
    SimpleSpriteDefinition* definition = DefineSimpleSprite(world_, tag, 1, &handle, 0, 100, 0);
    return definition != nullptr ? CreateSimpleSprite(world_, definition) : nullptr;
  }

  Sprite3DDefinition* DefineMesh(const char* tag, int32_t faces, void* texture = nullptr,
                                 const Vector3* normals = nullptr, int32_t withNormals = 0) {
    MeshParts parts(faces, normals, texture);
    Sprite3DDefinition* definition =
        Define3DSprite(world_, tag, MeshParts::kVertices, parts.vertices, faces, parts.faces,
                       withNormals, nullptr, parts.infos, &_vxeNullObject, 1.0f);
    if (definition == nullptr || definition->faces != parts.faces) parts.Release();
    return definition;
  }
};

}  // namespace vxe::testing
