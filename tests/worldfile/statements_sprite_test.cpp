/*
 * Checks sprite and collision-volume statements: 3D sprites with BSP faces, particle, 4D,
 * composite, hierarchical and 2D sprites, sphere lists and polyhedra. The fixture loads with no
 * archive, so the 2D sprite's bitmap frames are read from a scratch file on disk by its path. Load
 * destroys and recreates the world every time, so each text starts in an empty world. Most tests
 * load a good text first, then build fault cases by replacing one fragment of it and comparing the
 * single message produced.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/dictionary.h"
#include "engine/core/math_tables.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/scene/composite_sprite.h"
#include "engine/scene/hierarchical_sprite.h"
#include "engine/scene/particle_sprite.h"
#include "engine/scene/polyhedron.h"
#include "engine/scene/sphere_list.h"
#include "engine/scene/sprite2d.h"
#include "engine/scene/sprite3d.h"
#include "engine/scene/sprite4d.h"
#include "engine/worldfile/statement_actions.h"
#include "tests/support/archive_writer.h"
#include "tests/support/bmp_writer.h"
#include "tests/worldfile/world_text.h"

namespace vxe::testing {
namespace {

using Messages = std::vector<std::string>;

class SpriteStatements : public ::testing::Test {
 protected:
  // TearDown destroys whichever world the last Load created.
  void SetUp() override { world_ = CreateWorld(nullptr, 0, nullptr); }
  void TearDown() override {
    // Everything a load made goes with the world (the leak checker watches).
    DestroyWorld(world_);
  }
  int32_t Load(const std::string& text) {
    DestroyWorld(world_);
    world_ = CreateWorld(nullptr, 0, nullptr);
    // Loads without an archive, unlike the shared and sound fixtures.
    return LoadText(world_, text, &messages_);
  }
  template <typename T>
  T* Find(const char* tag) {
    return static_cast<T*>(FindEntryInDictionary(world_, tag));
  }

  World* world_ = nullptr;
  Messages messages_;
};

// A square pyramid: four side faces and the base, the BSP root naming a face
// given later.
const std::string kPyramid =
    "3DSPRITEDEF 1 3DSPRITETAG \"pyramid\" CENTEROFFSET 0.0 0.0 1.0\n"
    "NUMVERTICES 5 XYZ -1.0 -1.0 0.0 XYZ 1.0 -1.0 0.0 XYZ 1.0 1.0 0.0 XYZ -1.0 1.0 0.0 XYZ 0.0 0.0 "
    "2.0\n"
    "NUMBSPNODES 5\n"
    "BSPNODE 1 NUMVERTICES 4 VERTEXLIST 1 2 3 4 RENDERMETHOD SOLIDFILL FRONTTREE 5 BACKTREE 2 "
    "ENDBSPNODE 1\n"
    "BSPNODE 2 NUMVERTICES 3 VERTEXLIST 1 5 2 RENDERMETHOD SOLIDFILL FRONTTREE 3 BACKTREE 0 "
    "ENDBSPNODE 2\n"
    "BSPNODE 3 NUMVERTICES 3 VERTEXLIST 2 5 3 RENDERMETHOD SOLIDFILL FRONTTREE 4 BACKTREE 0 "
    "ENDBSPNODE 3\n"
    "BSPNODE 4 NUMVERTICES 3 VERTEXLIST 3 5 4 RENDERMETHOD SOLIDFILL FRONTTREE 0 BACKTREE 0 "
    "ENDBSPNODE 4\n"
    "BSPNODE 5 NUMVERTICES 3 VERTEXLIST 4 5 1 RENDERMETHOD WIREFRAME RENDERINFO PEN 9 UV 0.0 0.0 "
    "UV 1.0 0.0 UV 0.5 1.0 ENDRENDERINFO FRONTTREE 0 BACKTREE 0 ENDBSPNODE 5\n"
    "SPHERE 2.5 BOUNDINGRADIUS 0.0\n"
    "END3DSPRITEDEF 1\n";

TEST_F(SpriteStatements, ThreeDSpriteWithItsFacesAndVolume) {
  ASSERT_EQ(Load(kPyramid), 0) << messages_[0];
  auto* definition = Find<Sprite3DDefinition>("pyramid");
  ASSERT_EQ(ObjectTypeOf(definition), kSprite3DDefinition);
  EXPECT_EQ(definition->vertexCount, 5);
  ASSERT_EQ(definition->faceCount, 5);
  // A given BOUNDINGRADIUS of 0.0 reads back as 1.0.
  EXPECT_EQ(definition->boundingRadius, 1.0f);  // BOUNDINGRADIUS 0.0
  const Sprite3DFace* faces = definition->faces;
  // Node 1's FRONTTREE 5 and BACKTREE 2 become pointers to faces[4] and faces[1].
  EXPECT_EQ(faces[0].front, &faces[4]);
  EXPECT_EQ(faces[0].back, &faces[1]);
  // FRONTTREE 0 gives a null child.
  EXPECT_EQ(faces[3].front, nullptr);
  EXPECT_EQ(faces[4].faceIndex, 4);
  // The base (corners counter-clockwise seen from above) faces down.
  EXPECT_NEAR(faces[0].polygon.normal.z, -1.0f, 1e-6);
  Sprite3DInstance* initial = definition->defaultInstance;
  EXPECT_EQ(initial->centreOffset[2], 1.0f);
  // Node 5's PEN 9 lands in the default instance's render info for face index 4.
  EXPECT_EQ(initial->faceRenderInfos[4].pen, 9u);
  // uvs[4] is the u of the third pair, UV 0.5 1.0.
  EXPECT_EQ(initial->faceRenderInfos[4].uvs[4], 0.5f);
  // SPHERE 2.5 gives the instance a sphere volume.
  EXPECT_EQ(ObjectTypeOf(initial->collisionVolume), kSphereVolume);
}

TEST_F(SpriteStatements, SpritesReferencedByOtherSprites) {
  const std::string text =
      kPyramid +
      "PARTICLESPRITEDEF 1 PARTICLESPRITETAG \"dots\" LARGEDOTS ON NUMVERTICES 2\n"
      "  XYZPEN 0.0 0.0 0.0 300 XYZPEN 1.0 0.0 0.0 7 RENDERMETHOD SOLIDFILL ENDPARTICLESPRITEDEF "
      "1\n"
      "4DSPRITEDEF 1 4DSPRITETAG \"flip\" NUMFRAMES 3 3DSPRITE \"pyramid\" PARTICLESPRITE \"dots\" "
      "NULLSPRITE\n"
      "  CURRENTFRAME 2 SLEEP 50 ENDSPRITEDEF4\n";
  // (the 4D block above is closed below; a typo'd END keyword is a syntax error)
  ASSERT_EQ(Load(text), kErrGeneral);
  EXPECT_EQ(messages_, Messages{"parser: Syntax error"});
  // The frames made for the failed statement were deleted again.
  EXPECT_EQ(GetSprite3DCount(world_), 1);

  std::string fixed = text;
  // 13 is the length of "ENDSPRITEDEF4".
  fixed.replace(fixed.find("ENDSPRITEDEF4"), 13, "END4DSPRITEDEF 1");
  ASSERT_EQ(Load(fixed), 0) << messages_[0];
  auto* dots = Find<ParticleSpriteDefinition>("dots");
  ASSERT_EQ(ObjectTypeOf(dots), kParticleSpriteDefinition);
  EXPECT_EQ(dots->defaultInstance->pens[0], 44);  // the low byte of 300
  EXPECT_EQ(dots->defaultInstance->largeDots, 1);
  auto* flip = Find<Sprite4DDefinition>("flip");
  ASSERT_EQ(ObjectTypeOf(flip), kSprite4DDefinition);
  Sprite4DInstance* initial = flip->defaultInstance;
  EXPECT_EQ(flip->frameCount, 3);
  // CURRENTFRAME 2 is stored zero-based as 1.
  EXPECT_EQ(initial->currentFrame, 1);
  EXPECT_EQ(initial->frameTime, 50);
  EXPECT_EQ(ObjectTypeOf(initial->frames[0]), kSprite3DInstance);
  // A NULLSPRITE frame points at the shared null object.
  EXPECT_EQ(initial->frames[2], &_vxeNullObject);
  // The pyramid frame made for the 4D sprite is referenced once, by that sprite.
  EXPECT_EQ(GetObjectRefCount(initial->frames[0]), 1);
}

TEST_F(SpriteStatements, CompositeTransformsAreStoredFrameByFrame) {
  const std::string text =
      kPyramid +
      "COMPOSITESPRITEDEF 1 COMPOSITESPRITETAG \"walker\" NUMFRAMES 3 NUMCOMPONENTS 2\n"
      "COMPONENT 1 3DSPRITE \"pyramid\"\n"
      "  FRAMETRANSFORM 2.0 0 0 0 1.0 2.0 3.0 FRAMETRANSFORM 1.0 0 0 0 2.0 0.0 0.0\n"
      "  FRAMETRANSFORM 1.0 0 0 0 3.0 0.0 0.0\n"
      "ENDCOMPONENT 1\n"
      "COMPONENT 2 NULLSPRITE\n"
      "  FRAMETRANSFORM 1.0 0 0 0 4.0 0.0 0.0 FRAMETRANSFORM 1.0 0 0 0 5.0 0.0 0.0\n"
      "  FRAMETRANSFORM 1.0 0 0 0 6.0 0.0 0.0\n"
      "ENDCOMPONENT 2\n"
      "ENDCOMPOSITESPRITEDEF 1\n";
  ASSERT_EQ(Load(text), 0) << messages_[0];
  auto* walker = Find<CompositeSpriteDefinition>("walker");
  ASSERT_EQ(ObjectTypeOf(walker), kCompositeSpriteDefinition);
  // With three frames and two parts, six transforms are stored.
  ASSERT_EQ(walker->partCount, 2);
  const PartTransform* t = walker->transforms;
  // Frame f, part c at f x 2 + c: x positions 1 4 2 5 3 6.
  const float expected[] = {1, 4, 2, 5, 3, 6};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(t[i].position[0], expected[i]) << i;
  // Scale 2 with no rotation: 2 x identity, position (1, 2, 3), 1/4.
  EXPECT_NEAR(t[0].m[0], 2.0f, 1e-6);
  EXPECT_NEAR(t[0].m[4], 2.0f, 1e-6);
  EXPECT_NEAR(t[0].m[1], 0.0f, 1e-6);
  EXPECT_EQ(t[0].position[2], 3.0f);
  // 1 / (2 x 2) = 0.25.
  EXPECT_EQ(t[0].inverseSquaredScale, 0.25f);

  std::string faulty = text;
  // 36 is the length of the removed transform, which leaves component 2 with two transforms for
  // three frames.
  faulty.replace(faulty.find("FRAMETRANSFORM 1.0 0 0 0 6.0 0.0 0.0"), 36, "");
  EXPECT_EQ(Load(faulty), kErrGeneral);
  EXPECT_EQ(messages_, Messages{"wrong number of frame transforms in component"});
}

// A hierarchical sprite whose DAGs name tracks and sprites, with a sphere-list collision volume
// defined before it.
TEST_F(SpriteStatements, HierarchicalSpriteOverTracks) {
  const std::string text =
      kPyramid +
      "TRACKDEFINITION TAG \"still\" NUMFRAMES 1 FRAMETRANSFORM 1.0 0 0 0 0.0 0.0 0.0 "
      "ENDTRACKDEFINITION\n"
      "TRACKINSTANCE TAG \"t1\" DEFINITION \"still\" ENDTRACKINSTANCE\n"
      "TRACKINSTANCE TAG \"t2\" DEFINITION \"still\" ENDTRACKINSTANCE\n"
      "HIERARCHICALSPRITEDEF TAG \"body\" NUMDAGS 2\n"
      "  DAG TAG \"root\" 3DSPRITE \"pyramid\" TRACK \"t1\" NUMSUBDAGS 2 SUBDAGLIST 2 3 ENDDAG\n"
      "  DAG NULLSPRITE CENTEROFFSET 1.0 1.0 1.0 TRACK \"t2\" NUMSUBDAGS 0 ENDDAG\n"
      "SPHERELIST DEFINITION \"blob\" SCALEFACTOR 0.0 ENDSPHERELIST\n"
      "ENDHIERARCHICALSPRITEDEF\n";
  const std::string volumes =
      "SPHERELISTDEFINITION TAG \"blob\" BOUNDINGRADIUS 2.0 SCALEFACTOR 1.5 NUMSPHERES 3\n"
      "  SPHERE 0.0 0.0 0.0 1.0 SPHERE 0.0 0.0 1.0 0.5 ENDSPHERELISTDEFINITION\n";
  // The sphere list definition comes before the sprite that names it as "blob".
  ASSERT_EQ(Load(volumes + text), 0) << messages_[0];
  auto* body = Find<HierarchicalSpriteDefinition>("body");
  ASSERT_EQ(ObjectTypeOf(body), kHierarchicalSpriteDefinition);
  HierarchicalSpriteInstance* initial = body->defaultInstance;
  ASSERT_EQ(initial->dagCount, 2);
  // DAG 3 is beyond the two given: a null child there.
  ASSERT_EQ(initial->dags[0].subDagCount, 2);
  EXPECT_EQ(initial->dags[0].subDags[0], &initial->dags[1]);
  EXPECT_EQ(initial->dags[0].subDags[1], nullptr);
  EXPECT_EQ(initial->dags[1].parent, &initial->dags[0]);
  // The second DAG's NULLSPRITE is the shared null object.
  EXPECT_EQ(initial->dags[1].sprite, &_vxeNullObject);
  EXPECT_EQ(ObjectTypeOf(initial->dags[0].sprite), kSprite3DInstance);
  EXPECT_EQ(initial->dags[0].track, Find<TrackInstance>("t1"));
  EXPECT_STREQ(initial->dags[0].name, "root");
  auto* blob = static_cast<SphereListInstance*>(initial->collisionVolume);
  ASSERT_EQ(ObjectTypeOf(blob), kSphereListInstance);
  // SCALEFACTOR 0.0 leaves the instance's scale equal to the definition's default instance.
  EXPECT_EQ(blob->scaleFactor, Find<SphereListDefinition>("blob")->defaultInstance->scaleFactor);
  // NUMSPHERES 3 with two SPHERE lines: the third is a zero sphere.
  auto* blobDefinition = Find<SphereListDefinition>("blob");
  ASSERT_EQ(blobDefinition->sphereCount, 3u);
  EXPECT_EQ(blobDefinition->radii[1], 0.5f);
  EXPECT_EQ(blobDefinition->radii[2], 0.0f);

  struct Case {
    std::string text;
    const char* message;
  };
  const Case faults[] = {
      {RoomText().Text() +
           "HIERARCHICALSPRITEDEF TAG \"room\" NUMDAGS 1 DAG NULLSPRITE TRACK \"x\" "
           "NUMSUBDAGS 0 ENDDAG ENDHIERARCHICALSPRITEDEF\n",
       "no track instance for dag x"},
      {kPyramid + "TRACKDEFINITION TAG \"s\" NUMFRAMES 1 FRAMETRANSFORM 1.0 0 0 0 0.0 0.0 0.0 "
                  "ENDTRACKDEFINITION TRACKINSTANCE TAG \"t\" DEFINITION \"s\" ENDTRACKINSTANCE\n"
                  "HIERARCHICALSPRITEDEF TAG \"pyramid\" NUMDAGS 1 DAG NULLSPRITE TRACK \"t\" "
                  "NUMSUBDAGS 0 ENDDAG ENDHIERARCHICALSPRITEDEF\n",
       nullptr},  // the tag names a 3D sprite definition
      {kPyramid + "TRACKDEFINITION TAG \"s\" NUMFRAMES 1 FRAMETRANSFORM 1.0 0 0 0 0.0 0.0 0.0 "
                  "ENDTRACKDEFINITION TRACKINSTANCE TAG \"t\" DEFINITION \"s\" ENDTRACKINSTANCE\n"
                  "HIERARCHICALSPRITEDEF TAG \"h\" NUMDAGS 1 DAG NULLSPRITE TRACK \"t\" "
                  "NUMSUBDAGS 1 SUBDAGLIST 1 1 ENDDAG ENDHIERARCHICALSPRITEDEF\n",
       "more items than NUMSUBDAGS announced"},
  };
  for (const Case& c : faults) {
    EXPECT_EQ(Load(c.text), kErrGeneral);
    // Cases with a null message expect the generic refusal instead.
    EXPECT_EQ(messages_,
              Messages{c.message != nullptr ? c.message : "could not define hierarchical sprite"});
  }
}

// Spheres announced and never given are zero spheres; an announced count no
// allocation can hold is refused.
TEST_F(SpriteStatements, SphereListsTakeTheAnnouncedCount) {
  auto text = [](const std::string& count) {
    return "SPHERELISTDEFINITION TAG \"blob\" BOUNDINGRADIUS 2.0 SCALEFACTOR 1.5 NUMSPHERES " +
           count + "\n  SPHERE 0.0 0.0 0.0 1.0 SPHERE 1.0 2.0 3.0 0.5 ENDSPHERELISTDEFINITION\n";
  };
  ASSERT_EQ(Load(text("100")), 0) << messages_[0];
  auto* blob = Find<SphereListDefinition>("blob");
  ASSERT_EQ(ObjectTypeOf(blob), kSphereListDefinition);
  ASSERT_EQ(blob->sphereCount, 100u);
  EXPECT_EQ(blob->radii[1], 0.5f);
  EXPECT_EQ(blob->centres[1].z, 3.0f);
  for (uint32_t i = 2; i < 100; ++i) {
    EXPECT_EQ(blob->radii[i], 0.0f) << i;
    EXPECT_EQ(blob->centres[i].x, 0.0f) << i;
  }

  // 2147483647 is the largest int32; no allocation of that many spheres succeeds, and nothing is
  // left in the dictionary.
  EXPECT_EQ(Load(text("2147483647")), kErrGeneral);
  EXPECT_EQ(messages_, Messages{"out of memory"});
  EXPECT_EQ(Find<SphereListDefinition>("blob"), nullptr);
}

TEST_F(SpriteStatements, PolyhedronVolumesAndTheirInstances) {
  const std::string text =
      "POLYHEDRONDEFINITION TAG \"box\" BOUNDINGRADIUS 3.0 SCALEFACTOR 2.0\n"
      "  NUMVERTICES 4 XYZ 0.0 0.0 0.0 XYZ 1.0 0.0 0.0 XYZ 0.0 1.0 0.0 XYZ 0.0 0.0 1.0\n"
      "  NUMFACES 2 FACE 1 NUMVERTICES 3 VERTEXLIST 1 3 2 ENDFACE 1 FACE 2 NUMVERTICES 3 "
      "VERTEXLIST 1 2 4 ENDFACE 2\n"
      "ENDPOLYHEDRONDEFINITION\n" +
      kPyramid;
  std::string withVolume = text;
  // Replaces the pyramid's 10-character "SPHERE 2.5" with a polyhedron volume built from "box".
  withVolume.replace(withVolume.find("SPHERE 2.5"), 10,
                     "POLYHEDRON DEFINITION \"box\" TAG \"hull\" SCALEFACTOR 0.0 ENDPOLYHEDRON");
  ASSERT_EQ(Load(withVolume), 0) << messages_[0];
  auto* box = Find<PolyhedronDefinition>("box");
  ASSERT_EQ(ObjectTypeOf(box), kPolyhedronDefinition);
  EXPECT_EQ(box->faceCount, 2u);
  EXPECT_EQ(box->faces[0].edgeCount, 3);
  auto* pyramid = Find<Sprite3DDefinition>("pyramid");
  auto* hull = static_cast<PolyhedronInstance*>(pyramid->defaultInstance->collisionVolume);
  ASSERT_EQ(ObjectTypeOf(hull), kPolyhedronInstance);
  // SCALEFACTOR 0.0 leaves the instance's scale as created.
  EXPECT_EQ(hull->scaleFactor, box->defaultInstance->scaleFactor);
  char tag[32] = {};
  GetObjectTag(hull, tag);
  EXPECT_STREQ(tag, "hull");
  // The instance keeps its tag "hull", but it is not added to the dictionary.
  EXPECT_EQ(FindEntryInDictionary(world_, "hull"), nullptr);

  struct Case {
    std::string find;
    std::string replace;
    const char* message;
  };
  // Faults apply to text, where the pyramid still has its sphere volume unless a case replaces it.
  const Case faults[] = {
      {"SPHERE 2.5", "POLYHEDRON DEFINITION \"nope\" ENDPOLYHEDRON",
       "no definition for polyhedron: nope"},
      {"SPHERE 2.5", "SPHERELIST DEFINITION \"box\" ENDSPHERELIST",
       "no definition for sphere list: box"},
      {"VERTEXLIST 1 2 4", "VERTEXLIST 1 2 9", "CreateEdgePolygon: index out of range"},
      {"VERTEXLIST 1 2 4", "VERTEXLIST 1 2 1", "CreateEdgePolygon: could not calculate normal"},
      {"VERTEXLIST 1 5 2", "VERTEXLIST 1 6 2", "vertex index out of range: 6"},
      {"VERTEXLIST 1 5 2", "VERTEXLIST 1 1 2", "_vxeCompute3DSpritePlane: zero length normal!"},
      {"FRONTTREE 4", "FRONTTREE 1", "could not create 3D sprite definition"},
      {"UV 0.5 1.0 ", "", "wrong number of UV pairs"},
  };
  for (const Case& c : faults) {
    SCOPED_TRACE(c.replace);
    std::string faulty = text;
    faulty.replace(faulty.find(c.find), c.find.size(), c.replace);
    EXPECT_EQ(Load(faulty), kErrGeneral);
    EXPECT_EQ(messages_, Messages{c.message});
  }
}

TEST_F(SpriteStatements, TwoDSpriteTables) {
  // An 8 x 8 bitmap whose pixel values equal their x coordinate, written to disk and named by its
  // full path.
  ScratchFile bitmap(BuildBmp(Bmp8(8, 8, [](int x, int) { return static_cast<uint8_t>(x); })),
                     ".bmp");
  const std::string frame = std::string("FRAME \"") + bitmap.path() + "\" \"leaf\" ";
  const std::string text =
      "2DSPRITEDEF 1 2DSPRITETAG \"tree\" NUMFRAMES 2 CURRENTFRAME 2 SPRITESIZE 1.0 2.0 NUMPITCHES "
      "1\n"
      "PITCH 1 PITCHCAP 128 NUMHEADINGS 4\n"
      "  HEADING 1 HEADINGCAP 256 " +
      frame + frame +
      "ENDHEADING 1\n"
      "  HEADING 2 HEADINGCAP 512 " +
      frame + frame +
      "ENDHEADING 2\n"
      "ENDPITCH 1\nRENDERMETHOD TRANSTEXTURE1 SPHERE 1.0 END2DSPRITEDEF 1\n";
  ASSERT_EQ(Load(text), 0) << messages_[0];
  auto* tree = Find<Sprite2DDefinition>("tree");
  ASSERT_EQ(ObjectTypeOf(tree), kSprite2DDefinition);
  EXPECT_EQ(tree->frameCount, 2);
  ASSERT_EQ(tree->pitchCount, 1);
  EXPECT_EQ(tree->pitches[0].pitchCap, 128.0f);
  // The headings given, not the four announced.
  ASSERT_EQ(tree->pitches[0].headingCount, 2);
  EXPECT_EQ(tree->pitches[0].headings[1].headingCap, 512.0f);
  // The same file and frame name resolve to one frame object, shared by both headings.
  EXPECT_EQ(tree->pitches[0].headings[1].frames[1], tree->pitches[0].headings[0].frames[0]);
  EXPECT_EQ(tree->defaultInstance->currentFrame, 1);

  struct Case {
    std::string find;
    std::string replace;
    const char* message;
  };
  const Case faults[] = {
      {"SPRITESIZE 1.0 2.0 ", "", "parser: Syntax error"},
      {frame + frame + "ENDHEADING 2", frame + "ENDHEADING 2", "wrong number of frames in heading"},
      {"NUMPITCHES 1", "NUMPITCHES 0", "more items than NUMPITCHES announced"},
      {"RENDERMETHOD TRANSTEXTURE1",
       "RENDERMETHOD TRANSTEXTURE1 RENDERINFO UV 1.0 1.0 ENDRENDERINFO",
       "UV pairs are not allowed here"},
  };
  for (const Case& c : faults) {
    SCOPED_TRACE(c.replace);
    std::string faulty = text;
    faulty.replace(faulty.find(c.find), c.find.size(), c.replace);
    EXPECT_EQ(Load(faulty), kErrGeneral);
    EXPECT_EQ(messages_, Messages{c.message});
  }
}

}  // namespace
}  // namespace vxe::testing
