#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/math_tables.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "tests/support/alloc_fault.h"
#include "tests/worldfile/world_text.h"

namespace vxe::testing {
namespace {

// One text with every kind of object the statement actions build: a room
// with smoothed normals, obstacles, a visibility tree and user data, a
// backdrop, the world tree, lights, tracks, every sprite definition, both
// collision-volume definitions and instances, actors.
std::string EveryStatementText() {
  RoomText room;
  room.obstacles =
      "NUMOBSTACLES 3 NUMCUTTINGOBSTACLES 0\n"
      "OBSTACLE 1 PLANE 0 1 NEXTREGION 0 FLOOR ENDOBSTACLE 1\n"
      "OBSTACLE 2 EDGEPOLYGON 0 NUMVERTICES 4 VERTEXLIST 2 4 8 6 NEXTREGION 0 ENDOBSTACLE 2\n"
      "OBSTACLE 3 EDGEWALL 0 2 NEXTREGION 0 ENDOBSTACLE 3\n";
  room.tail = "REGIONFOG ENABLEGOURAUD2 USERDATA \"ab\"\n";
  return room.Text() +
         "WORLDTREE NUMWORLDNODES 1 WORLDNODE 1 NORMALABCD 0.0 0.0 0.0 0.0 WORLDREGIONTAG 1\n"
         "FRONTTREE 0 BACKTREE 0 ENDWORLDNODE 1 ENDWORLDTREE\n"
         "NUMREGIONS 1\n"
         "SKYREGION 1 REGIONTAG \"sky\" AMBIENTLIGHT \"ambient\"\n"
         "NUMREGIONVERTEX 2 XYZ 0.0 0.0 0.0 XYZ 2.0 2.0 2.0\n"
         "NUMACTIONS 1 ACTION 1 NUMLEVELSOFDETAIL 2\n"
         "  LEVELOFDETAIL 1 RENDERMETHOD SOLIDFILL MAXDISTANCE 10.0 ENDLEVELOFDETAIL 1\n"
         "  LEVELOFDETAIL 2 RENDERMETHOD WIREFRAME ENDLEVELOFDETAIL 2\n"
         "ENDACTION 1 CURRENTACTION 1 ENDREGION 1\n"
         "POINTLIGHT TAG \"lamp\" XYZ 1.0 2.0 3.0 LIGHT \"ambient\" RADIUSOFINFLUENCE 7.5 "
         "ENDPOINTLIGHT\n"
         "3DSPRITEDEF 1 3DSPRITETAG \"tri\"\n"
         "NUMVERTICES 3 XYZ 0.0 0.0 0.0 XYZ 1.0 0.0 0.0 XYZ 0.0 1.0 0.0\n"
         "NUMBSPNODES 1 BSPNODE 1 NUMVERTICES 3 VERTEXLIST 1 2 3 RENDERMETHOD WIREFRAME\n"
         "RENDERINFO PEN 9 UV 0.0 0.0 UV 1.0 0.0 UV 0.5 1.0 ENDRENDERINFO FRONTTREE 0 BACKTREE 0\n"
         "ENDBSPNODE 1 END3DSPRITEDEF 1\n"
         "PARTICLESPRITEDEF 1 PARTICLESPRITETAG \"dots\" NUMVERTICES 2\n"
         "XYZPEN 0.0 0.0 0.0 7 XYZPEN 1.0 0.0 0.0 8 RENDERMETHOD SOLIDFILL ENDPARTICLESPRITEDEF 1\n"
         "4DSPRITEDEF 1 4DSPRITETAG \"flip\" NUMFRAMES 2 3DSPRITE \"tri\" NULLSPRITE\n"
         "END4DSPRITEDEF 1\n"
         "COMPOSITESPRITEDEF 1 COMPOSITESPRITETAG \"walker\" NUMFRAMES 2 NUMCOMPONENTS 1\n"
         "COMPONENT 1 3DSPRITE \"tri\" FRAMETRANSFORM 2.0 0 0 0 1.0 2.0 3.0\n"
         "FRAMETRANSFORM 1.0 0 0 0 2.0 0.0 0.0 ENDCOMPONENT 1 ENDCOMPOSITESPRITEDEF 1\n"
         "TRACKDEFINITION TAG \"still\" NUMFRAMES 1 FRAMETRANSFORM 1.0 0 0 0 0.0 0.0 0.0 "
         "ENDTRACKDEFINITION\n"
         "TRACKINSTANCE TAG \"t1\" DEFINITION \"still\" ENDTRACKINSTANCE\n"
         "SPHERELISTDEFINITION TAG \"blob\" BOUNDINGRADIUS 2.0 SCALEFACTOR 1.5 NUMSPHERES 2\n"
         "  SPHERE 0.0 0.0 0.0 1.0 SPHERE 0.0 0.0 1.0 0.5 ENDSPHERELISTDEFINITION\n"
         "POLYHEDRONDEFINITION TAG \"box\" BOUNDINGRADIUS 3.0 SCALEFACTOR 2.0\n"
         "  NUMVERTICES 4 XYZ 0.0 0.0 0.0 XYZ 1.0 0.0 0.0 XYZ 0.0 1.0 0.0 XYZ 0.0 0.0 1.0\n"
         "  NUMFACES 2 FACE 1 NUMVERTICES 3 VERTEXLIST 1 3 2 ENDFACE 1 FACE 2 NUMVERTICES 3 "
         "VERTEXLIST 1 2 4 ENDFACE 2\n"
         "ENDPOLYHEDRONDEFINITION\n"
         "HIERARCHICALSPRITEDEF TAG \"body\" NUMDAGS 2\n"
         "  DAG TAG \"root\" 3DSPRITE \"tri\" TRACK \"t1\" NUMSUBDAGS 1 SUBDAGLIST 2 ENDDAG\n"
         "  DAG NULLSPRITE TRACK \"t1\" NUMSUBDAGS 0 ENDDAG\n"
         "SPHERELIST DEFINITION \"blob\" TAG \"b1\" SCALEFACTOR 2.0 ENDSPHERELIST\n"
         "ENDHIERARCHICALSPRITEDEF\n"
         "ACTORDEF 1 ACTORTAG \"guard\" NUMACTIONS 2\n"
         "ACTION 1 NUMLEVELSOFDETAIL 2\n"
         "  LEVELOFDETAIL 1 3DSPRITE \"tri\" MAXDISTANCE 10.0 ENDLEVELOFDETAIL 1\n"
         "  LEVELOFDETAIL 2 PARTICLESPRITE \"dots\" ENDLEVELOFDETAIL 2\n"
         "ENDACTION 1\n"
         "ACTION 2 NUMLEVELSOFDETAIL 1 LEVELOFDETAIL 1 NULLSPRITE ENDLEVELOFDETAIL 1 ENDACTION 2\n"
         "CURRENTACTION 1 POLYHEDRON DEFINITION \"box\" TAG \"hull\" ENDPOLYHEDRON USERDATA "
         "\"0a\"\n"
         "ENDACTORDEF 1\n"
         "ACTORINST 1 DEFINITION \"guard\" TAG \"g1\" ACTIVE CURRENTACTION 1\n"
         "  LOCATION 1 5.0 5.0 5.0 0 0 0 SPRITESIZE 2.0 4.0 USERDATA \"note\"\n"
         "ENDACTORINST 1\n";
}

// Loads the text into a new world with allocations failing after
// `successes` (negative: never); the world is made and destroyed without
// faults. `attempted` gets the allocations the load tried.
int32_t LoadWithFaults(const std::string& text, int32_t successes,
                       std::vector<std::string>* messages, int32_t* attempted) {
  World* world = CreateWorld(nullptr, 0, nullptr);
  int32_t result = 0;
  {
    AllocationFaults faults(successes);
    result = LoadText(world, text, messages);
    *attempted = AllocationsAttempted();
  }
  DestroyWorld(world);
  return result;
}

// A failed allocation anywhere in a load refuses the file with a message or
// is survived; nothing leaks (the leak checker watches) and nothing crashes.
TEST(WorldLoadFaults, EveryAllocationFailingInTurnLeavesNothingBehind) {
  if (!AllocationFaultsAvailable()) GTEST_SKIP() << "allocation wrapper not linked";
  const std::string text = EveryStatementText();
  std::vector<std::string> messages;
  int32_t total = 0;
  ASSERT_EQ(LoadWithFaults(text, -1, &messages, &total), 0) << messages[0];
  ASSERT_GT(total, 100);

  int32_t refused = 0;
  for (int32_t n = 0; n < total; ++n) {
    SCOPED_TRACE(n);
    int32_t attempted = 0;
    const int32_t result = LoadWithFaults(text, n, &messages, &attempted);
    if (result == 0) continue;
    ++refused;
    EXPECT_EQ(result, kErrGeneral);
    EXPECT_FALSE(messages.empty());
  }
  // Most allocations of a load are needed for it.
  EXPECT_GT(refused, total / 2);
}

}  // namespace
}  // namespace vxe::testing
