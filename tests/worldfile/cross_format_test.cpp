// One world read in its forms: ASCII and binary, each from an archive, from
// disk and from a stream, and fragments from an archive and from disk. The
// binary file holds the ASCII scanner's own tokens, re-encoded; the fragment
// file is written by hand from the same statements. Every form must build the
// same world, object by object.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/dictionary.h"
#include "engine/core/math_tables.h"
#include "engine/core/memory.h"
#include "engine/core/object.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/scene/archive.h"
#include "engine/scene/region.h"
#include "engine/scene/region_query.h"
#include "engine/worldfile/fragment.h"
#include "engine/worldfile/world_loader.h"
#include "tests/support/archive_writer.h"
#include "tests/support/binary_token_writer.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/fragment_writer.h"
#include "tests/support/wave_writer.h"
#include "tests/worldfile/world_text.h"

namespace vxe::testing {
namespace {

// The two rooms and a sky region with an include, sprites of every kind, a
// track and a hierarchical sprite, volumes, an actor, a point light, and a
// sound with its wave (the bitmap and the wave lie beside the world file).
std::string MainText() {
  std::string rooms = TwoRoomWorldText();
  // The light definition comes from the included file.
  const std::string light =
      "LIGHTDEFINITION TAG \"ambient\" NUMFRAMES 1 LIGHTLEVELS 0.5 ENDLIGHTDEFINITION\n";
  // Each edit below depends on its anchor text being present in TwoRoomWorldText(). A missing
  // anchor makes find return npos, and the replace or erase then throws std::out_of_range, which
  // fails the test. This replacement means the "ambient" light now comes only from inc.wld, which
  // defines it with two frames instead of one.
  rooms.replace(rooms.find(light), light.size(), "INCLUDE \"inc.wld\"\n");
  const std::string end = "ENDWORLD tworooms\n";
  // Cut the text at the world's closing statement so new statements can be appended before it. The
  // same `end` string is put back as the last piece of the returned text.
  rooms.erase(rooms.find(end));
  // 12 is the length of "NUMREGIONS 2". The count must become 3 before the sky region, numbered 3,
  // is inserted.
  rooms.replace(rooms.find("NUMREGIONS 2"), 12, "NUMREGIONS 3");
  // The sky region goes just before WORLDTREE, so all three regions are declared ahead of the tree
  // that indexes them.
  rooms.insert(rooms.find("WORLDTREE"),
               "SKYREGION 3 REGIONTAG \"sky\" AMBIENTLIGHT \"ambient\"\n"
               "NUMREGIONVERTEX 2 XYZ 0.0 0.0 0.0 XYZ 2.0 2.0 2.0 NUMACTIONS 1 ACTION 1\n"
               "NUMLEVELSOFDETAIL 1 LEVELOFDETAIL 1 RENDERMETHOD SOLIDFILL MINDISTANCE 4.0\n"
               "MAXDISTANCE 10.0 ENDLEVELOFDETAIL 1 ENDACTION 1 CURRENTACTION 1 FOGDISTANCE 50.0\n"
               "ENDREGION 3\n");
  // Every definition that references another by tag comes after it ("tri" before "walker", "flip"
  // and "body"; "still" before "t1"; "balls" before "guard"). The fragment version in FragmentsOf
  // mirrors this order.
  return rooms +
         "3DSPRITEDEF 1 3DSPRITETAG \"tri\" NUMVERTICES 3 XYZ 0.0 0.0 0.0 XYZ 1.0 0.0 0.0\n"
         "XYZ 0.0 1.0 0.0 NUMBSPNODES 1 BSPNODE 1 NUMVERTICES 3 VERTEXLIST 1 2 3\n"
         "RENDERMETHOD SOLIDFILLGOURAUD1 RENDERINFO PEN 9 UV 0.0 0.0 UV 1.0 0.0 UV 0.5 1.0\n"
         "ENDRENDERINFO FRONTTREE 0 BACKTREE 0 ENDBSPNODE 1 SPHERE 2.5 END3DSPRITEDEF 1\n"
         "PARTICLESPRITEDEF 1 PARTICLESPRITETAG \"dots\" NUMVERTICES 1 XYZPEN 0.0 0.0 0.0 7\n"
         "RENDERMETHOD SOLIDFILL ENDPARTICLESPRITEDEF 1\n"
         "COMPOSITESPRITEDEF 1 COMPOSITESPRITETAG \"walker\" NUMFRAMES 1 NUMCOMPONENTS 1\n"
         "COMPONENT 1 3DSPRITE \"tri\" FRAMETRANSFORM 1.0 0 0 0 1.0 2.0 3.0 ENDCOMPONENT 1\n"
         "ENDCOMPOSITESPRITEDEF 1\n"
         "4DSPRITEDEF 1 4DSPRITETAG \"flip\" NUMFRAMES 2 3DSPRITE \"tri\" NULLSPRITE SLEEP 50\n"
         "END4DSPRITEDEF 1\n"
         "TRACKDEFINITION TAG \"still\" NUMFRAMES 1 FRAMETRANSFORM 1.0 0 0 0 0.0 0.0 0.0\n"
         "ENDTRACKDEFINITION\n"
         "TRACKINSTANCE TAG \"t1\" DEFINITION \"still\" INTERPOLATE ENDTRACKINSTANCE\n"
         "HIERARCHICALSPRITEDEF TAG \"body\" NUMDAGS 2\n"
         "DAG TAG \"root\" 3DSPRITE \"tri\" TRACK \"t1\" NUMSUBDAGS 2 SUBDAGLIST 2 3 ENDDAG\n"
         "DAG 4DSPRITE \"flip\" TRACK \"t1\" NUMSUBDAGS 0 ENDDAG ENDHIERARCHICALSPRITEDEF\n"
         "SPHERELISTDEFINITION TAG \"balls\" BOUNDINGRADIUS 1.0 SCALEFACTOR 1.0 NUMSPHERES 2\n"
         "SPHERE 0.0 0.0 0.0 1.0 ENDSPHERELISTDEFINITION\n"
         "POLYHEDRONDEFINITION TAG \"box\" BOUNDINGRADIUS 3.0 SCALEFACTOR 2.0 NUMVERTICES 4\n"
         "XYZ 0.0 0.0 0.0 XYZ 1.0 0.0 0.0 XYZ 0.0 1.0 0.0 XYZ 0.0 0.0 1.0 NUMFACES 1\n"
         "FACE 1 NUMVERTICES 3 VERTEXLIST 1 3 2 ENDFACE 1 ENDPOLYHEDRONDEFINITION\n"
         "ACTORDEF 1 ACTORTAG \"guard\" NUMACTIONS 1 ACTION 1 NUMLEVELSOFDETAIL 2\n"
         "LEVELOFDETAIL 1 3DSPRITE \"tri\" MAXDISTANCE 10.0 ENDLEVELOFDETAIL 1\n"
         "LEVELOFDETAIL 2 HIERARCHICALSPRITE \"body\" ENDLEVELOFDETAIL 2 ENDACTION 1\n"
         "SPHERELIST DEFINITION \"balls\" SCALEFACTOR 2.0 ENDSPHERELIST ENDACTORDEF 1\n"
         "ACTORINST 1 DEFINITION \"guard\" TAG \"g1\" LOCATION 1 5.0 5.0 5.0 128 0 0\n"
         "SPRITESIZE 2.0 4.0 SCALEFACTOR 1.0 ENDACTORINST 1\n"
         "POINTLIGHT TAG \"lamp\" XYZ 1.0 2.0 3.0 LIGHT \"ambient\" RADIUSOFINFLUENCE 7.5\n"
         "ENDPOINTLIGHT\n"
         "SIMPLESPRITEDEF 1 SIMPLESPRITETAG \"stone\" NUMFRAMES 1 FRAME \"tex.bmp\" \"stonebm\"\n"
         "SLEEP 10 ENDSIMPLESPRITEDEF 1\n"
         "2DSPRITEDEF 1 2DSPRITETAG \"flat\" NUMFRAMES 1 SPRITESIZE 1.0 2.0 NUMPITCHES 1\n"
         "PITCH 1 PITCHCAP 128 NUMHEADINGS 1 HEADING 1 HEADINGCAP 512 FRAME \"tex.bmp\" "
         "\"flatbm\"\n"
         "ENDHEADING 1 ENDPITCH 1 RENDERMETHOD TEXTURE1 END2DSPRITEDEF 1\n"
         "SOUNDDEFINITION TAG \"hum\" DRYWAVE \"snd.wav\" NUMBUFFERS 2 VOLUME 0.5 CONSTANT\n"
         "ENDSOUNDDEFINITION\n"
         "SOUNDINSTANCE DEFINITION \"hum\" TAG \"hum1\" XYZ 1.0 1.0 1.0 ENDSOUNDINSTANCE\n"
         "USERDATA \"world data\"\n" +
         end;
}

// Two frames with levels 0.5 and 0.75 and SLEEP 20. FragmentsOf writes the same values as the
// first fragment, in the place where INCLUDE stands.
std::string IncludedText() {
  return "LIGHTDEFINITION TAG \"ambient\" NUMFRAMES 2 LIGHTLEVELS 0.5 0.75 SLEEP 20\n"
         "ENDLIGHTDEFINITION\n";
}

// The ASCII scanner's tokens of `text`, written in the binary form.
Bytes BinaryOf(const std::string& text) {
  // Runs the ASCII scanner over the text and feeds each token straight into the binary writer.
  // This way the binary file holds exactly what the ASCII path would see.
  BinaryTokenWriter writer;
  ParserContext* context = parCreateContext(nullptr, nullptr);
  FileSource* source = parOpenStreamSource(StreamOf(ToBytes(text)), "main.wld");
  TokenSource* tokens = parCreateTokenSource(context, source);
  // parNextToken leaves each token's value in context->tokenValue, so the context must know its
  // token source before the first call.
  context->tokenSource = tokens;
  for (;;) {
    const int32_t code = parNextToken(tokens);
    const ParserValue& v = context->tokenValue;
    // A zero or negative code ends the scan, whether at end of input or on a scanner error. In
    // either case nothing more is written.
    if (code <= 0) break;
    switch (code) {
      case kTokenName: writer.Name(v.w[0].s); break;
      case kTokenQuotedString: writer.QuotedString(v.w[0].s); break;
      case kTokenUserData: writer.UserData(v.w[0].s); break;
      case kTokenInteger: writer.Integer(v.w[0].i); break;
      case kTokenFloat: writer.Float(v.w[0].f); break;
      case kTokenRenderMethod: writer.RenderMethod(static_cast<int32_t>(v.w[0].u)); break;
      case kTokenUserDefined: writer.UserDefined(); break;
      // Every code without its own case is treated as a keyword and written by its number.
      default: writer.Keyword(code); break;
    }
    // String-like token values are heap blocks owned by the caller. They are freed only after the
    // writer has used them.
    if (OwnsHeapValue(code)) _vxeFree(v.w[0].p);
  }
  // The token source is detached from the context before it is destroyed, so the context never
  // holds a pointer to freed memory. Teardown then runs in reverse order of creation.
  context->tokenSource = nullptr;
  parDestroyTokenSource(tokens);
  parCloseSource(source);
  parFreeSource(source);
  parDestroyContext(context);
  return writer.bytes();
}

// The same world as fragments: what the ASCII statements make, fragment by
// fragment, in file order. The format cannot carry these, left out of the
// comparison: an actor's scale factor (1.0 here, as without one), an include (the included light is
// written where INCLUDE stands), a stream source (fragment files are read from a file or an archive
// member only), and a sub-DAG entry naming no DAG (its indices must lie inside the definition, so
// "root" gets one child; the description does not look at sub-DAGs).
Bytes FragmentsOf() {
  // w.Add returns each fragment's number, which later bodies use as a reference; w.Name supplies a
  // name reference for a tag. Because a reference can only point at a fragment already written,
  // definitions precede their users.
  FragmentWriter w;
  // The included light definition: two frames, two levels, sleep 20, then the levels 0.5 and 0.75.
  const int32_t ambientDef =
      w.Add(kFragLightDef,
            FragmentBody().I32(w.Name("ambient")).U32(2).U32(2).U32(20).Floats({0.5f, 0.75f}));
  // Rooms 0 and 1: the same walls and obstacles as the text, indices from 0.
  struct Room {
    const char* tag;
    // The room's box spans x from x0 to x1, y from 0 to 10, and z from 0 to z1.
    float x0, x1, z1;
    // Index of the other room, written as the region's proximal value. It is also used to derive
    // the portal's next-region word.
    int32_t proximal;
    std::vector<uint32_t> firstWall;
    int32_t portalAt;  // the obstacle that leads into the other room
    // Region indices this room lists as visible, written as a 16-bit count followed by 16-bit
    // entries.
    std::vector<uint16_t> visible;
  };
  // room0 is the box x 0..10, z 0..10, and room1 is x 10..20, z 0..5. Each names the other as
  // proximal. room0's portal is obstacle 1 and room1's is obstacle 0.
  const Room rooms[2] = {{"room0", 0, 10, 10, 1, {6, 2, 0, 4}, 1, {0, 1}},
                         {"room1", 10, 20, 5, 0, {1, 3, 7, 5}, 0, {0}}};
  for (const Room& room : rooms) {
    // AMBIENTLIGHT makes each region its own instance of the light.
    const int32_t ambient = w.Add(kFragLight, FragmentBody().I32(0).I32(ambientDef));
    FragmentBody b;
    b.I32(w.Name(room.tag)).U32(0).I32(ambient).Words({8, 1, 8, 5, 6, 0, 1, 1});
    // Bit 0 of the corner number picks x1 over x0, bit 1 picks y 10 over 0, and bit 2 picks z1
    // over 0. For example, corner 5 of room0 (binary 101) is (10, 0, 10).
    for (int corner = 0; corner < 8; ++corner) {
      b.Floats(
          {corner & 1 ? room.x1 : room.x0, corner & 2 ? 10.0f : 0.0f, corner & 4 ? room.z1 : 0.0f});
    }
    b.I32(room.proximal).F32(10.307764f);
    // Only the first wall differs between the rooms. room0's {6,2,0,4} all have bit 0 clear and so
    // lie on x = 0; room1's {1,3,7,5} all have bit 0 set and lie on x = 20.
    const std::vector<uint32_t> walls[5] = {
        room.firstWall, {0, 1, 5, 4}, {7, 3, 2, 6}, {3, 1, 0, 2}, {4, 5, 7, 6}};
    for (int i = 0; i < 5; ++i) {
      b.U32(i == 3 ? 1 : 0).U32(4);
      for (uint32_t v : walls[i]) b.U32(v);
      b.PlainRenderInfo(7);
    }
    // Of the six obstacles, one is the portal and the other five take planes 0 to 4 in order.
    // `plane` advances only on non-portal obstacles, so the portal's position does not shift the
    // plane numbers.
    for (int o = 0, plane = 0; o < 6; ++o) {
      if (o == room.portalAt) {
        const std::vector<uint32_t>& edge =
            o == 0 ? std::vector<uint32_t>{6, 2, 0, 4} : std::vector<uint32_t>{1, 3, 7, 5};
        // The next-region word is the other room's index plus one: room0's portal writes 2 and
        // room1's writes 1.
        b.U32(0).U32(room.proximal + 1).U32(kObstacleEdgePolygon).U32(4);
        for (uint32_t v : edge) b.U32(v);
      } else {
        ++plane;
        b.U32(plane == 4 ? 1 : 0).U32(0).U32(kObstaclePlane).U32(plane - 1);
      }
    }
    b.Floats({0, 0, 0, 0}).Words({1, 0, 0});
    b.U16(static_cast<uint16_t>(room.visible.size()));
    for (uint16_t r : room.visible) b.U16(r);
    w.Add(kFragRegion, b.U32(0));
  }
  // The sky region, like each room, gets a separate light instance of the included definition.
  const int32_t skyLight = w.Add(kFragLight, FragmentBody().I32(0).I32(ambientDef));
  w.Add(kFragSkyRegion, FragmentBody()
                            .I32(w.Name("sky"))
                            .U32(3)
                            .I32(skyLight)
                            .Words({2, 1, 1, 0})
                            .F32(50)
                            .Floats({0, 0, 0, 2, 2, 2})
                            .U32(1)
                            .Floats({16, 100})
                            .PlainRenderInfo(7)
                            .U32(0));
  // Three tree nodes follow the node count. The first carries the plane (1, 0, 0, -10), that is x
  // = 10, the boundary between the rooms.
  w.Add(kFragWorldTree, FragmentBody()
                            .U32(0)
                            .U32(3)
                            .Floats({1, 0, 0, -10})
                            .Words({0, 3, 2})
                            .Floats({0, 0, 0, 0})
                            .Words({1, 0, 0})
                            .Floats({0, 0, 0, 0})
                            .Words({2, 0, 0}));
  // The triangle's SPHERE 2.5 becomes a separate sphere-volume fragment that the definition
  // references.
  const int32_t triVolume = w.Add(kFragSphereVolume, FragmentBody().U32(0).F32(2.5f));
  w.Add(kFragSprite3DDef, FragmentBody()
                              .I32(w.Name("tri"))
                              .Words({0x20, 3, 1})
                              .I32(triVolume)
                              .Floats({0, 0, 0, 1, 0, 0, 0, 1, 0})
                              .Words({3, 0, 0, 0, 1, 2})
                              .Words({67, 0x21, 9, 3})
                              .Floats({0, 0, 1, 0, 0.5f, 1}));
  w.Add(kFragParticleSpriteDef, FragmentBody()
                                    .I32(w.Name("dots"))
                                    .Words({0, 1, 0})
                                    .Floats({0, 0, 0})
                                    .PlainRenderInfo(7)
                                    .U8(7));
  // Every place that uses "tri" (the composite, the 4D sprite, the DAG, the actor LOD) gets its
  // own kFragSprite3D instance fragment naming the definition.
  const int32_t triPart = w.Add(kFragSprite3D, FragmentBody().I32(0).I32(w.Name("tri")));
  w.Add(kFragCompositeSpriteDef, FragmentBody()
                                     .I32(w.Name("walker"))
                                     .Words({0, 1, 1, 0})
                                     .I32(triPart)
                                     .Floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 2, 3, 1}));
  const int32_t tri4 = w.Add(kFragSprite3D, FragmentBody().I32(0).I32(w.Name("tri")));
  // The second frame reference is 0, standing for NULLSPRITE. The 50 comes from SLEEP 50.
  w.Add(kFragSprite4DDef, FragmentBody().I32(w.Name("flip")).Words({8, 2, 0, 50}).I32(tri4).I32(0));
  const int32_t still =
      w.Add(kFragTrackDef,
            FragmentBody().I32(w.Name("still")).Words({0, 1}).Floats({1, 0, 0, 0, 1, 0, 0, 0}));
  const int32_t t1 = w.Add(kFragTrack, FragmentBody().I32(w.Name("t1")).I32(still).Words({4, 0}));
  const int32_t triDag = w.Add(kFragSprite3D, FragmentBody().I32(0).I32(w.Name("tri")));
  const int32_t flipDag = w.Add(kFragSprite4D, FragmentBody().I32(0).I32(w.Name("flip")));
  // "root" is named and points at track t1 and triDag, with one sub-DAG entry as noted above. The
  // second DAG has no name and points at t1 and flipDag.
  w.Add(kFragHierarchicalSpriteDef, FragmentBody()
                                        .I32(w.Name("body"))
                                        .Words({0, 2, 0})
                                        .I32(w.Name("root"))
                                        .Words({0})
                                        .I32(t1)
                                        .I32(triDag)
                                        .Words({1, 1})
                                        .Words({0, 0})
                                        .I32(t1)
                                        .I32(flipDag)
                                        .U32(0));
  w.Add(kFragSphereListDef,
        FragmentBody().I32(w.Name("balls")).Words({1, 1}).Floats({1, 1}).Floats({0, 0, 0, 1}));
  w.Add(kFragPolyhedronDef, FragmentBody()
                                .I32(w.Name("box"))
                                .Words({1, 4, 1})
                                .Floats({3, 2})
                                .Floats({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1})
                                .Words({3, 0, 2, 1}));
  const int32_t triLod = w.Add(kFragSprite3D, FragmentBody().I32(0).I32(w.Name("tri")));
  const int32_t bodyLod = w.Add(kFragHierarchicalSprite, FragmentBody().I32(0).I32(w.Name("body")));
  const int32_t balls =
      w.Add(kFragSphereList, FragmentBody().I32(0).I32(w.Name("balls")).U32(1).F32(2));
  // The two LOD ranges are 0 to 100 (the text's MAXDISTANCE 10.0, squared) and 100 to 1e30 for the
  // second LOD, which has no maximum.
  w.Add(kFragActorDef, FragmentBody()
                           .I32(w.Name("guard"))
                           .Words({0, 0, 1, 2})
                           .I32(balls)
                           .U32(2)
                           .Floats({0, 100, 100, 1e30f})
                           .I32(triLod)
                           .I32(bodyLod)
                           .U32(0));
  // Carries LOCATION 1 with 5,5,5 and 128,0,0. The SPRITESIZE pair 2.0 4.0 appears in the reverse
  // order, 4 then 2, and no scale factor is written.
  w.Add(kFragActor, FragmentBody()
                        .I32(w.Name("g1"))
                        .I32(w.Name("guard"))
                        .U32(0x0E)
                        .I32(0)
                        .U32(1)
                        .Floats({5, 5, 5, 128, 0, 0})
                        .Floats({4, 2})
                        .U32(0));
  const int32_t lampLight = w.Add(kFragLight, FragmentBody().I32(0).I32(ambientDef));
  w.Add(kFragPointLight, FragmentBody().I32(w.Name("lamp")).I32(lampLight).Floats({1, 2, 3, 7.5f}));
  // The eight-byte name includes the string's terminating NUL, matching the U16 length 8. The
  // bitmap is tagged "stonebm" after the FRAME statement.
  const int32_t stonebm =
      w.Add(kFragBitmap,
            FragmentBody().I32(w.Name("stonebm")).U16(8).Scrambled(std::string("tex.bmp", 8)));
  w.Add(kFragSimpleSpriteDef, FragmentBody().I32(w.Name("stone")).Words({8, 1, 10}).I32(stonebm));
  const int32_t flatbm =
      w.Add(kFragBitmap,
            FragmentBody().I32(w.Name("flatbm")).U16(8).Scrambled(std::string("tex.bmp", 8)));
  // PITCHCAP 128 and HEADINGCAP 512 from the text sit in the middle word group. The frame's bitmap
  // is its own fragment "flatbm".
  w.Add(kFragSprite2DDef, FragmentBody()
                              .I32(w.Name("flat"))
                              .Words({0, 1, 1})
                              .Floats({1, 2})
                              .Words({0, 128, 1, 512})
                              .I32(flatbm)
                              .PlainRenderInfo(263));
  // The wave fragment is tagged with the file name itself. Its file name is again eight bytes
  // including the NUL.
  const int32_t wave = w.Add(
      kFragWave, FragmentBody().I32(w.Name("snd.wav")).U16(8).Scrambled(std::string("snd.wav", 8)));
  w.Add(kFragSoundDef,
        FragmentBody().I32(w.Name("hum")).Words({0x104, 0}).I32(wave).U32(2).F32(0.5f));
  w.Add(kFragSound,
        FragmentBody().I32(w.Name("hum1")).I32(w.Name("hum")).Words({1, 0, 0}).Floats({1, 1, 1}));
  // The length 10 is the length of "world data", without a terminator.
  w.Add(kFragUserData, FragmentBody().U32(10).Scrambled("world data"));
  return w.Bytes();
}

// What a world is made of, as comparable text: the objects of every list by
// type and tag, and the regions part by part.
std::vector<std::string> Describe(World* world) {
  // One line per listed object, as type:slot:tag:count:flags, with "-" for an untagged object.
  // Then one line per region, the tree lookup, and the user data. Two worlds match only if every
  // one of these lines matches in order.
  std::vector<std::string> out;
  for (int32_t type = kFirstListedType; type <= kLastListedType; ++type) {
    const ItemList* list = GetItemList(world, type);
    // Walks every slot up to the list's capacity and skips empty ones. Slot numbers are therefore
    // part of the comparison, not just the set of objects.
    for (int32_t i = 0; list != nullptr && i < list->capacity; ++i) {
      const auto* head = static_cast<const ObjectHeader*>(GetItemListObject(list, i));
      if (head == nullptr) continue;
      out.push_back(std::to_string(type) + ":" + std::to_string(i) + ":" +
                    (head->tag != nullptr ? head->tag : "-") + ":" + std::to_string(head->count) +
                    ":" + std::to_string(head->flags));
    }
  }
  for (int32_t r = 0; r < GetRegionCount(world); ++r) {
    const Region* region = GetRegion(world, r);
    std::string line = "region " + std::to_string(region->vertexCount);
    for (int32_t v = 0; v < region->vertexCount; ++v) {
      line += " " + std::to_string(region->vertices[v].x) + "," +
              std::to_string(region->vertices[v].y) + "," + std::to_string(region->vertices[v].z);
    }
    // The sky region has sprite geometry instead of polygons and collision, so it is described by
    // its LOD and render-info counts, fog distance, and radius.
    if (ObjectTypeOf(region->geometry) == kRegionSpriteGeometry) {
      const auto* sky = static_cast<const RegionSpriteGeometry*>(region->geometry);
      out.push_back(line + " sky " + std::to_string(sky->lodSetCount) + " " +
                    std::to_string(sky->renderInfoCount) + " " +
                    std::to_string(sky->currentLodSet) + " " + std::to_string(sky->fogDistance) +
                    " r" + std::to_string(region->boundingSphere.radius));
      continue;
    }
    const auto* geometry = static_cast<const RegionGeometry*>(region->geometry);
    for (int32_t p = 0; p < geometry->polygonCount; ++p) {
      line += " m" + std::to_string(geometry->polygons[p].renderInfo.renderMethod);
    }
    const auto* collision = static_cast<const CollisionInfo*>(region->collision);
    for (int32_t o = 0; o < collision->obstacleCount; ++o) {
      line += " o" + std::to_string(collision->obstacles[o].type) + ">" +
              std::to_string(collision->obstacles[o].nextRegion);
    }
    line += " r" + std::to_string(region->boundingSphere.radius);
    out.push_back(line);
  }
  // The point (15, 5, 2) lies inside room1's box (x 10..20, y 0..10, z 0..5). The lookup goes
  // through the world tree, so every form must build a tree that reaches room1.
  const float point[3] = {15.0f, 5.0f, 2.0f};
  out.push_back("tree " + std::to_string(FindRegionIndex(world, point)));
  // Every form writes user data, so the block is assumed to be present and to be a NUL-terminated
  // string.
  out.push_back(std::string("data ") + static_cast<const char*>(world->userData));
  return out;
}

class CrossFormat : public ::testing::Test {};

TEST_F(CrossFormat, EveryFormAndSourceBuildsTheSameWorld) {
  const std::string main = MainText();
  const Bytes binary = BinaryOf(main);
  const Bytes included = ToBytes(IncludedText());
  const Bytes fragments = FragmentsOf();
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / UniqueName("cross-format");
  std::filesystem::create_directories(dir);
  auto write = [&](const char* name, const Bytes& bytes) {
    std::FILE* f = std::fopen((dir / name).string().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  };
  write("main.wld", ToBytes(main));
  write("main.bin", binary);
  write("main.frg", fragments);
  WaveSpec waveSpec;
  waveSpec.data = RampBytes(32, 128);
  const Bytes wave = BuildWave(waveSpec);
  const Bytes bitmap = BuildBmp(Bmp8(8, 8, [](int x, int y) { return uint8_t(8 * y + x); }));
  write("inc.wld", included);
  write("snd.wav", wave);
  write("tex.bmp", bitmap);
  // The archive holds every file, so the archive forms find the include, the wave, and the bitmap
  // inside it rather than on disk.
  write("w.vxe", BuildArchive({{"inc.wld", included},
                               {"main.bin", binary},
                               {"main.frg", fragments},
                               {"main.wld", ToBytes(main)},
                               {"snd.wav", wave},
                               {"tex.bmp", bitmap}}));
  const std::filesystem::path previous = std::filesystem::current_path();
  // The loader resolves "main.wld", "inc.wld", "tex.bmp" and "snd.wav" relative to the current
  // directory. The directory is restored once the loop ends.
  std::filesystem::current_path(dir);

  struct Form {
    const char* what;
    const char* file;
    bool archive;
    bool stream;
  };
  // Stream forms hand an open FILE to LoadWorldFromStream; the binary stream form also passes the
  // archive. There is no fragment stream form, because fragment files are read only from a file or
  // an archive member.
  const Form forms[] = {
      {"ASCII from the archive", "main.wld", true, false},
      {"ASCII from disk", "main.wld", false, false},
      {"ASCII from a stream", "main.wld", false, true},
      {"binary from the archive", "main.bin", true, false},
      {"binary from disk", "main.bin", false, false},
      {"binary from a stream", "main.bin", true, true},
      {"fragments from the archive", "main.frg", true, false},
      {"fragments from disk", "main.frg", false, false},
  };
  std::vector<std::string> first;
  for (const Form& form : forms) {
    SCOPED_TRACE(form.what);
    // Discards messages left over from earlier work, so the ones taken after loading belong to
    // this form alone.
    TakeMessages();
    World* world = CreateWorld(nullptr, 4, nullptr);  // sound channels
    ResourceArchive* archive = form.archive ? OpenArchive("w.vxe", 20) : nullptr;
    int32_t result;
    if (form.stream) {
      std::FILE* stream = std::fopen(form.file, "rb");
      ASSERT_NE(stream, nullptr);
      result = LoadWorldFromStream(stream, world, archive);
      std::fclose(stream);
    } else {
      result = LoadWorld(form.file, world, archive);
    }
    // The archive is closed before the world is described, so the built world must not depend on
    // the archive staying open.
    CloseArchive(archive);
    const std::vector<std::string> messages = TakeMessages();
    // On failure, the first logged message is shown with the result.
    EXPECT_EQ(result, 0) << (messages.empty() ? "" : messages[0]);
    const std::vector<std::string> described = Describe(world);
    // The first form sets the baseline, and every later form must equal it line for line. The size
    // check keeps two near-empty worlds from passing as equal.
    if (first.empty()) {
      first = described;
      EXPECT_GT(first.size(), 20u);
    } else {
      EXPECT_EQ(described, first);
    }
    DestroyWorld(world);
  }
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vxe::testing
