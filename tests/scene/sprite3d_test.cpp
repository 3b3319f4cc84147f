/*
 * Tests 3D sprites built from meshes by the shared fixture's DefineMesh, Texture and MeshParts
 * helpers. A new instance shares the default instance's per-face render data, with faceRenderInfos
 * left null, until a face setter gives it a private copy; a duplicate keeps whichever of the two
 * its source had. The tests follow texture reference counts through sharing, private copies,
 * texture changes on the default and deletion. They then check the averaging of vertex normals,
 * the refusal of malformed meshes, the face index checks, and the rules that block deletion while
 * a sprite is in use.
 */
#include "engine/scene/sprite3d.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/dictionary.h"
#include "engine/core/world.h"
#include "engine/scene/volume.h"
#include "tests/scene/sprite_fixture.h"

namespace vxe {
namespace {

using testing::MeshParts;

class Sprite3DTest : public testing::SpriteWorldTest {};

TEST_F(Sprite3DTest, InstancesShareFaceValuesUntilOneIsChanged) {
  Sprite3DDefinition* mesh = DefineMesh("mesh", 2);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(Is3DSpriteDefinition(mesh), 1);
  EXPECT_EQ(FindEntryInDictionary(world_, "mesh"), mesh);
  EXPECT_EQ(DefineMesh("mesh", 3), mesh);  // the tag's definition, arguments unused
  Sprite3DInstance* a = Create3DSprite(world_, mesh, nullptr);
  Sprite3DInstance* b = Create3DSprite(world_, mesh, nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  Sprite3DInstance* base = Get3DSpriteDefaultInstance(mesh);
  // Three instances: the default plus a and b.
  EXPECT_EQ(Get3DSpriteDefinitionCount(mesh), 3);
  EXPECT_EQ(a->faceRenderInfos, nullptr);
  EXPECT_EQ(Get3DSpriteFaceBrightness(a, 1), 0.5f);

  // The first face setter gives a its own copy of the face data, and the second writes into that
  // copy.
  ASSERT_EQ(Set3DSpriteFaceBrightness(a, 1, 0.25f), 0);
  ASSERT_EQ(Set3DSpriteFacePen(a, 0, 200), 0);
  EXPECT_NE(a->faceRenderInfos, nullptr);
  EXPECT_EQ(Get3DSpriteFaceBrightness(a, 1), 0.25f);
  EXPECT_EQ(Get3DSpriteFacePen(a, 0), 200);
  // b and the default still read the shared 0.5.
  EXPECT_EQ(Get3DSpriteFaceBrightness(b, 1), 0.5f);
  EXPECT_EQ(Get3DSpriteFaceBrightness(base, 1), 0.5f);
  EXPECT_EQ(Get3DSpriteFacePen(b, 0), 0);
  EXPECT_EQ(b->faceRenderInfos, nullptr);

  // Deleting the private instance leaves the default's array intact.
  EXPECT_EQ(Delete3DSprite(world_, a), 0);
  float uvs[6];
  EXPECT_EQ(Get3DSpriteFaceUVs(b, 1, uvs), 0);
  EXPECT_EQ(uvs[5], 15.0f);
  // Deleting a took it out of the definition's instance count.
  EXPECT_EQ(Get3DSpriteDefinitionCount(mesh), 2);
}

TEST_F(Sprite3DTest, DuplicateOfAPrivateInstanceIsIndependent) {
  Sprite3DDefinition* mesh = DefineMesh("mesh", 2);
  Sprite3DInstance* source = Create3DSprite(world_, mesh, nullptr);
  ASSERT_EQ(Set3DSpriteFaceTwoSided(source, 0, 1), 0);
  // Duplicating a private instance makes a second private array with the same values, seen here
  // through the two-sided flag.
  Sprite3DInstance* copy = Duplicate3DSprite(world_, source, nullptr);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->faceRenderInfos, nullptr);
  EXPECT_NE(copy->faceRenderInfos, source->faceRenderInfos);
  EXPECT_EQ(Get3DSpriteFaceTwoSided(copy, 0), 1);
  const float changed[6] = {-1, -2, -3, -4, -5, -6};
  ASSERT_EQ(Set3DSpriteFaceUVs(copy, 0, changed), 0);
  float uvs[6];
  Get3DSpriteFaceUVs(source, 0, uvs);
  // Changing the copy's coordinates leaves the source's untouched.
  EXPECT_EQ(uvs[0], 0.0f);
  Get3DSpriteFaceUVs(copy, 0, uvs);
  EXPECT_EQ(uvs[0], -1.0f);

  // A duplicate of a sharing instance shares too.
  Sprite3DInstance* sharing = Create3DSprite(world_, mesh, nullptr);
  Sprite3DInstance* sharingCopy = Duplicate3DSprite(world_, sharing, nullptr);
  ASSERT_NE(sharingCopy, nullptr);
  EXPECT_EQ(sharingCopy->faceRenderInfos, nullptr);
}

TEST_F(Sprite3DTest, FaceTexturesAreCountedPerInstance) {
  SimpleSpriteInstance* texture = Texture("stone");
  ASSERT_NE(texture, nullptr);
  Sprite3DDefinition* mesh = DefineMesh("mesh", 1, texture);
  ASSERT_NE(mesh, nullptr);
  // The default instance holds the one reference.
  EXPECT_EQ(GetSimpleSpriteRefCount(texture), 1);
  Sprite3DInstance* a = Create3DSprite(world_, mesh, nullptr);
  Sprite3DInstance* b = Create3DSprite(world_, mesh, nullptr);
  // Each created instance takes its own reference even while it shares the default's face data: 1
  // + 2 = 3.
  EXPECT_EQ(GetSimpleSpriteRefCount(texture), 3);
  EXPECT_EQ(Get3DSpriteFaceTexture(a, 0), texture);
  // A private copy takes no references of its own.
  ASSERT_EQ(_vxeMakeFaceRenderInfoPrivate(b), 0);
  EXPECT_EQ(GetSimpleSpriteRefCount(texture), 3);
  EXPECT_EQ(Delete3DSprite(world_, a), 0);
  EXPECT_EQ(Delete3DSprite(world_, b), 0);
  // Deleting a sharing instance and a private one each drops one reference, leaving only the
  // default's.
  EXPECT_EQ(GetSimpleSpriteRefCount(texture), 1);

  // Replacing a private face's texture moves its reference and deletes nothing.
  SimpleSpriteInstance* other = Texture("moss", 1);
  // c takes a reference on the stone texture, bringing it to 2 before the change.
  Sprite3DInstance* c = Create3DSprite(world_, mesh, nullptr);
  // Stone drops back to 1, and moss, which started at 0, gains c's reference.
  ASSERT_EQ(Set3DSpriteFaceTexture(c, 0, other), 0);
  EXPECT_EQ(GetSimpleSpriteRefCount(texture), 1);
  EXPECT_EQ(GetSimpleSpriteRefCount(other), 1);
  // Setting the texture a face already has leaves the count as it was.
  ASSERT_EQ(Set3DSpriteFaceTexture(c, 0, other), 0);  // the same texture again
  EXPECT_EQ(GetSimpleSpriteRefCount(other), 1);
  ASSERT_EQ(Set3DSpriteFaceTexture(c, 0, nullptr), 0);
  EXPECT_EQ(GetSimpleSpriteRefCount(other), 0);
  EXPECT_EQ(Get3DSpriteFaceTexture(c, 0), nullptr);
  EXPECT_EQ(IsSimpleSpriteInstance(other), 1);  // released, not deleted
}

// Sharing instances hold references on the default instance's textures; a
// texture changed on the default must move theirs too, or each would later
// release a texture it never referenced.
TEST_F(Sprite3DTest, TextureChangeOnTheDefaultMovesTheSharersReferences) {
  SimpleSpriteInstance* oldTexture = Texture("old", 0);
  SimpleSpriteInstance* newTexture = Texture("new", 1);
  Sprite3DDefinition* mesh = DefineMesh("mesh", 1, oldTexture);
  Sprite3DInstance* sharing = Create3DSprite(world_, mesh, nullptr);
  Sprite3DInstance* own = Create3DSprite(world_, mesh, nullptr);
  ASSERT_EQ(Set3DSpriteFaceBrightness(own, 0, 1.0f), 0);  // private, still on the old texture
  // Three references on the old texture: the default, the sharer and the private instance, which
  // kept its own after copying.
  EXPECT_EQ(GetSimpleSpriteRefCount(oldTexture), 3);

  // The change reaches the sharer through the shared face data and moves its reference, while the
  // private instance keeps the old texture.
  ASSERT_EQ(Set3DSpriteFaceTexture(Get3DSpriteDefaultInstance(mesh), 0, newTexture), 0);
  EXPECT_EQ(Get3DSpriteFaceTexture(sharing, 0), newTexture);
  EXPECT_EQ(GetSimpleSpriteRefCount(newTexture), 2);  // the default and the sharer
  EXPECT_EQ(GetSimpleSpriteRefCount(oldTexture), 1);  // the private instance

  EXPECT_EQ(Delete3DSprite(world_, sharing), 0);
  // Deleting the sharer releases the new texture it was moved to, not the old one.
  EXPECT_EQ(GetSimpleSpriteRefCount(newTexture), 1);
  // Textures whose owners all went are deleted with their last reference.
  const int32_t textures = GetItemListCount(world_, kSimpleSpriteInstance);
  EXPECT_EQ(Delete3DSprite(world_, own), 0);
  // Unlike setting a face texture to null, deleting the last holder of the old texture deletes the
  // texture itself.
  EXPECT_EQ(GetItemListCount(world_, kSimpleSpriteInstance), textures - 1);
  EXPECT_EQ(Delete3DSpriteDefinition(world_, mesh), 0);
  // Deleting the definition takes its default instance, the new texture's last holder, and that
  // texture with it.
  EXPECT_EQ(GetItemListCount(world_, kSimpleSpriteInstance), textures - 2);
}

TEST_F(Sprite3DTest, VertexNormalsAverageTheFacesThatUseAVertex) {
  const Vector3 normals[2] = {{0, 0, 1}, {1, 0, 0}};
  // This mesh is given one normal per face; the plain mesh below gets none and cannot answer
  // vertex normals.
  Sprite3DDefinition* smooth = DefineMesh("smooth", 2, nullptr, normals, 1);
  ASSERT_NE(smooth, nullptr);
  float n[3 * MeshParts::kVertices];
  ASSERT_EQ(Get3DSpriteVertexNormals(smooth, n), 0);
  // A vertex on both faces gets the average of (0, 0, 1) and (1, 0, 0) scaled to unit length:
  // (sqrt 0.5, 0, sqrt 0.5).
  const float half = std::sqrt(0.5f);
  // Vertices 0 and 2 belong to both faces, 1 to the first, 3 to the second,
  // 4 to none.
  const float want[3 * MeshParts::kVertices] = {half, 0, half, 0, 0, 1, half, 0,
                                                half, 1, 0,    0, 0, 0, 0};
  for (int i = 0; i < 3 * MeshParts::kVertices; ++i) EXPECT_NEAR(n[i], want[i], 1e-6) << i;

  Sprite3DDefinition* flat = DefineMesh("flat", 2);
  EXPECT_EQ(Get3DSpriteVertexNormals(flat, n), kErrGeneral);
}

TEST_F(Sprite3DTest, MalformedMeshesAreRefusedAndLeftWithTheCaller) {
  struct Case {
    const char* name;
    void (*spoil)(MeshParts&);
  };
  // Each case spoils one part of a fresh three-face mesh: vertex indexes must lie in [0,
  // kVertices), BSP front and back pointers must land exactly on a face of the array, and the tree
  // must reach each face once, with no cycles.
  const Case cases[] = {
      {"vertex index past the vertices", [](MeshParts& m) { m.faces[1].polygon.indices[2] = 5; }},
      {"negative vertex index", [](MeshParts& m) { m.faces[0].polygon.indices[0] = -1; }},
      {"BSP child outside the faces", [](MeshParts& m) { m.faces[2].back = m.faces + 3; }},
      {"BSP child inside a face",
       [](MeshParts& m) {
         // Points 4 bytes into faces[0], inside the array but not on a face boundary.
         m.faces[0].back = reinterpret_cast<Sprite3DFace*>(reinterpret_cast<char*>(m.faces) + 4);
       }},
      {"BSP cycle", [](MeshParts& m) { m.faces[2].front = &m.faces[0]; }},
      {"face reached twice", [](MeshParts& m) { m.faces[0].back = &m.faces[2]; }},
  };
  const int32_t definitions = GetItemListCount(world_, kSprite3DDefinition);
  for (const Case& c : cases) {
    // Fresh parts for each case, so a spoiled field cannot leak into the next case.
    MeshParts parts(3, nullptr);
    c.spoil(parts);
    EXPECT_EQ(Define3DSprite(world_, "bad", MeshParts::kVertices, parts.vertices, 3, parts.faces, 1,
                             nullptr, parts.infos, nullptr, 1.0f),
              nullptr)
        << c.name;
    // A refused definition leaves the parts with the caller, who releases them.
    parts.Release();
  }
  EXPECT_EQ(GetItemListCount(world_, kSprite3DDefinition), definitions);
  EXPECT_EQ(FindEntryInDictionary(world_, "bad"), nullptr);
}

TEST_F(Sprite3DTest, FaceIndexesAndMethodsAreChecked) {
  Sprite3DDefinition* mesh = DefineMesh("mesh", 2);
  Sprite3DInstance* a = Create3DSprite(world_, mesh, nullptr);
  float v[9];
  int32_t indices[3];
  Plane plane{};
  // -1 and 2 lie just outside the two faces.
  for (int32_t i : {-1, 2}) {
    EXPECT_EQ(Set3DSpriteFaceBrightness(a, i, 1.0f), kErrGeneral) << i;
    EXPECT_EQ(Get3DSpriteFaceBrightness(a, i), 0.0f) << i;
    EXPECT_EQ(Get3DSpriteFaceTexture(a, i), nullptr) << i;
    EXPECT_EQ(Get3DSpriteFaceUVOrigin(a, i, v), kErrGeneral) << i;
    EXPECT_EQ(Get3DSpriteFaceVertexCount(mesh, i), 0) << i;
    EXPECT_EQ(Get3DSpriteFaceVertexIndices(mesh, i, indices), kErrGeneral) << i;
    EXPECT_EQ(Get3DSpriteFacePlane(mesh, i, &plane), kErrGeneral) << i;
  }
  EXPECT_EQ(a->faceRenderInfos, nullptr);  // failed setters copy nothing

  EXPECT_EQ(_vxeSet3DSpriteFaceRenderMethod(a, 0, 1527, 0), 0);
  // 1527 is accepted and 1528 refused, and the refusal leaves 1527 in place.
  EXPECT_EQ(_vxeSet3DSpriteFaceRenderMethod(a, 0, 1528, 0), kErrGeneral);
  EXPECT_EQ(Get3DSpriteFaceRenderMethod(a, 0), 1527u);

  EXPECT_EQ(Get3DSpriteFaceVertices(mesh, 1, v), 0);
  EXPECT_EQ(v[3], 0.0f);  // vertex 2 = (0, 1, 0)
  EXPECT_EQ(v[4], 1.0f);
  EXPECT_EQ(v[8], 1.0f);  // vertex 3 = (0, 0, 1)
  EXPECT_EQ(Get3DSpriteFacePlane(mesh, 0, &plane), 0);
  EXPECT_EQ(plane.kind, kPlane);
  EXPECT_EQ(plane.c, 1.0f);

  // A face without texture coordinates answers no coordinates.
  Sprite3DInstance* base = Get3DSpriteDefaultInstance(mesh);
  // Strips face 1's coordinates from the default's array, which sharing instances read.
  _vxeFree(base->faceRenderInfos[1].uvs);
  base->faceRenderInfos[1].uvs = nullptr;
  Sprite3DInstance* sharing = Create3DSprite(world_, mesh, nullptr);
  EXPECT_EQ(Get3DSpriteFaceUVs(sharing, 1, v), kErrGeneral);
  EXPECT_EQ(Set3DSpriteFaceUVs(sharing, 1, v), kErrGeneral);
  // A private copy of such a face has none either, and reads none.
  ASSERT_EQ(_vxeMakeFaceRenderInfoPrivate(sharing), 0);
  EXPECT_EQ(Get3DSpriteFaceUVs(sharing, 1, v), kErrGeneral);
}

TEST_F(Sprite3DTest, DeletionIsRefusedWhileInUse) {
  Sprite3DDefinition* mesh = DefineMesh("mesh", 1);
  Sprite3DInstance* a = Create3DSprite(world_, mesh, nullptr);
  EXPECT_EQ(Delete3DSpriteDefinition(world_, mesh), kErrDefinitionHasInstances);
  // A raised reference count blocks deletion until it is lowered again.
  Increment3DSpriteRefCount(a);
  EXPECT_EQ(Delete3DSprite(world_, a), kErrInstanceInUse);
  Decrement3DSpriteRefCount(a);
  // The default instance cannot be deleted on its own.
  EXPECT_EQ(Delete3DSprite(world_, Get3DSpriteDefaultInstance(mesh)), kErrInstanceInUse);
  EXPECT_EQ(Delete3DSprite(world_, a), 0);
  // Deleting the definition also removes its default instance, leaving no 3D instances.
  EXPECT_EQ(Delete3DSpriteDefinition(world_, mesh), 0);
  EXPECT_EQ(GetItemListCount(world_, kSprite3DInstance), 0);
}

TEST_F(Sprite3DTest, VolumesAreCopiedPerInstanceAndFlagBitsKept) {
  Sprite3DDefinition* mesh = DefineMesh("mesh", 1);
  Sprite3DInstance* base = Get3DSpriteDefaultInstance(mesh);
  base->header.flags |= kObjectFlagBit31;
  SphereVolume* sphere = CreateSphereVolume(2.0f);
  Sprite3DInstance* a = Create3DSprite(world_, mesh, sphere);
  ASSERT_NE(a, nullptr);
  // Flag bit 31 set on the default is carried to the new instance.
  EXPECT_EQ(a->header.flags, kObjectFlagBit31);
  EXPECT_EQ(Get3DSpriteCollisionVolumeType(a), kSphereVolume);
  // The instance holds a copy of the volume, so the caller still owns sphere and deletes it at the
  // end.
  EXPECT_NE(Get3DSpriteCollisionVolume(a), sphere);
  ASSERT_EQ(Set3DSpriteCollisionVolume(world_, a, nullptr), 0);
  EXPECT_EQ(Get3DSpriteCollisionVolumeType(a), kNullObject);
  int32_t notAVolume = kPlane;
  // An object whose type tag is kPlane is not a volume that can be copied, and the call reports
  // kErrCopyOutOfMemory.
  EXPECT_EQ(Set3DSpriteCollisionVolume(world_, a, &notAVolume), kErrCopyOutOfMemory);
  DeleteSphereVolume(sphere);
}

}  // namespace
}  // namespace vxe
