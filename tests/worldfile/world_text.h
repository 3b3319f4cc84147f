// World files written in the ASCII world language for the statement tests:
// a two-room world equal to the test-world builder's, and a one-room world
// whose sections a test replaces to show one fault at a time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/worldfile/world_loader.h"
#include "tests/worldfile/token_capture.h"

namespace vxe::testing {

// Room 0 spans (0,0,0)-(10,10,10), room 1 (10,0,0)-(20,10,5); they are
// joined through x = 10. Corners are numbered as the builder numbers them
// (bit 0 max x, bit 1 max y, bit 2 max z), from 1; obstacles follow the
// builder's face order (min x, max x, min y, max y, floor, ceiling).
inline std::string TwoRoomWorldText() {
  return R"(// two rooms side by side
BEGINFILE 1
ZOTWORLD tworooms
LIGHTDEFINITION TAG "ambient" NUMFRAMES 1 LIGHTLEVELS 0.5 ENDLIGHTDEFINITION
NUMREGIONS 2
REGION 1 REGIONTAG "room0" AMBIENTLIGHT "ambient"
  NUMPROXIMALREGIONS 1 PROXIMALREGION 2 10.307764
  NUMREGIONVERTEX 8 NUMRENDERVERTICES 8
  XYZ 0.0 0.0 0.0  XYZ 10.0 0.0 0.0  XYZ 0.0 10.0 0.0  XYZ 10.0 10.0 0.0
  XYZ 0.0 0.0 10.0 XYZ 10.0 0.0 10.0 XYZ 0.0 10.0 10.0 XYZ 10.0 10.0 10.0
  NUMWALLS 5
  WALL 1 NUMVERTICES 4 VERTEXLIST 7 3 1 5 RENDERMETHOD SOLIDFILL ENDWALL 1
  WALL 2 NUMVERTICES 4 VERTEXLIST 1 2 6 5 RENDERMETHOD SOLIDFILL ENDWALL 2
  WALL 3 NUMVERTICES 4 VERTEXLIST 8 4 3 7 RENDERMETHOD SOLIDFILL ENDWALL 3
  WALL 4 FLOOR NUMVERTICES 4 VERTEXLIST 4 2 1 3 RENDERMETHOD SOLIDFILL ENDWALL 4
  WALL 5 NUMVERTICES 4 VERTEXLIST 5 6 8 7 RENDERMETHOD SOLIDFILL ENDWALL 5
  NUMOBSTACLES 6 NUMCUTTINGOBSTACLES 0
  OBSTACLE 1 PLANE 0 1 NEXTREGION 0 ENDOBSTACLE 1
  OBSTACLE 2 EDGEPOLYGON 0 NUMVERTICES 4 VERTEXLIST 2 4 8 6 NEXTREGION 2 ENDOBSTACLE 2
  OBSTACLE 3 PLANE 0 2 NEXTREGION 0 ENDOBSTACLE 3
  OBSTACLE 4 PLANE 0 3 NEXTREGION 0 ENDOBSTACLE 4
  OBSTACLE 5 PLANE 0 4 NEXTREGION 0 FLOOR ENDOBSTACLE 5
  OBSTACLE 6 PLANE 0 5 NEXTREGION 0 ENDOBSTACLE 6
  VISTREE NUMVISNODE 1 NUMVISLIST 1
    VISNODE 1 NORMALABCD 0.0 0.0 0.0 0.0 VISLISTINDEX 1 FRONTTREE 0 BACKTREE 0 ENDVISNODE 1
    VISIBLELIST 1 RANGE 1 2 ENDVISIBLELIST 1
  ENDVISTREE
ENDREGION 1
REGION 2 REGIONTAG "room1" AMBIENTLIGHT "ambient"
  NUMPROXIMALREGIONS 1 PROXIMALREGION 1 10.307764
  NUMREGIONVERTEX 8 NUMRENDERVERTICES 8
  XYZ 10.0 0.0 0.0 XYZ 20.0 0.0 0.0 XYZ 10.0 10.0 0.0 XYZ 20.0 10.0 0.0
  XYZ 10.0 0.0 5.0 XYZ 20.0 0.0 5.0 XYZ 10.0 10.0 5.0 XYZ 20.0 10.0 5.0
  NUMWALLS 5
  WALL 1 NUMVERTICES 4 VERTEXLIST 2 4 8 6 RENDERMETHOD SOLIDFILL ENDWALL 1
  WALL 2 NUMVERTICES 4 VERTEXLIST 1 2 6 5 RENDERMETHOD SOLIDFILL ENDWALL 2
  WALL 3 NUMVERTICES 4 VERTEXLIST 8 4 3 7 RENDERMETHOD SOLIDFILL ENDWALL 3
  WALL 4 FLOOR NUMVERTICES 4 VERTEXLIST 4 2 1 3 RENDERMETHOD SOLIDFILL ENDWALL 4
  WALL 5 NUMVERTICES 4 VERTEXLIST 5 6 8 7 RENDERMETHOD SOLIDFILL ENDWALL 5
  NUMOBSTACLES 6 NUMCUTTINGOBSTACLES 0
  OBSTACLE 1 EDGEPOLYGON 0 NUMVERTICES 4 VERTEXLIST 7 3 1 5 NEXTREGION 1 ENDOBSTACLE 1
  OBSTACLE 2 PLANE 0 1 NEXTREGION 0 ENDOBSTACLE 2
  OBSTACLE 3 PLANE 0 2 NEXTREGION 0 ENDOBSTACLE 3
  OBSTACLE 4 PLANE 0 3 NEXTREGION 0 ENDOBSTACLE 4
  OBSTACLE 5 PLANE 0 4 NEXTREGION 0 FLOOR ENDOBSTACLE 5
  OBSTACLE 6 PLANE 0 5 NEXTREGION 0 ENDOBSTACLE 6
  VISTREE NUMVISNODE 1 NUMVISLIST 1
    VISNODE 1 NORMALABCD 0.0 0.0 0.0 0.0 VISLISTINDEX 1 FRONTTREE 0 BACKTREE 0 ENDVISNODE 1
    VISIBLELIST 1 RANGE 1 1 ENDVISIBLELIST 1
  ENDVISTREE
ENDREGION 2
WORLDTREE NUMWORLDNODES 3
  WORLDNODE 1 NORMALABCD 1.0 0.0 0.0 -10.0 WORLDREGIONTAG 0 FRONTTREE 3 BACKTREE 2 ENDWORLDNODE 1
  WORLDNODE 2 NORMALABCD 0.0 0.0 0.0 0.0 WORLDREGIONTAG 1 FRONTTREE 0 BACKTREE 0 ENDWORLDNODE 2
  WORLDNODE 3 NORMALABCD 0.0 0.0 0.0 0.0 WORLDREGIONTAG 2 FRONTTREE 0 BACKTREE 0 ENDWORLDNODE 3
ENDWORLDTREE
ENDWORLD tworooms
)";
}

// One box room (0,0,0)-(10,10,10) in sections; a test replaces a section to
// show one fault. Text() gives "NUMREGIONS 1" and the room, after `prefix`.
struct RoomText {
  std::string prefix =
      "LIGHTDEFINITION TAG \"ambient\" NUMFRAMES 1 LIGHTLEVELS 0.5 ENDLIGHTDEFINITION\n";
  std::string keyword = "REGION";
  std::string tag = "\"room\"";
  std::string proximal;
  std::string vertices =
      "NUMREGIONVERTEX 8 NUMRENDERVERTICES 8\n"
      "XYZ 0.0 0.0 0.0  XYZ 10.0 0.0 0.0  XYZ 0.0 10.0 0.0  XYZ 10.0 10.0 0.0\n"
      "XYZ 0.0 0.0 10.0 XYZ 10.0 0.0 10.0 XYZ 0.0 10.0 10.0 XYZ 10.0 10.0 10.0\n";
  std::string walls =
      "NUMWALLS 2\n"
      "WALL 1 FLOOR NUMVERTICES 4 VERTEXLIST 4 2 1 3 RENDERMETHOD SOLIDFILL ENDWALL 1\n"
      "WALL 2 NUMVERTICES 4 VERTEXLIST 5 6 8 7 RENDERMETHOD SOLIDFILL ENDWALL 2\n";
  std::string obstacles =
      "NUMOBSTACLES 1 NUMCUTTINGOBSTACLES 0\n"
      "OBSTACLE 1 PLANE 0 1 NEXTREGION 0 FLOOR ENDOBSTACLE 1\n";
  std::string visTree =
      "VISTREE NUMVISNODE 1 NUMVISLIST 1\n"
      "VISNODE 1 NORMALABCD 0.0 0.0 0.0 0.0 VISLISTINDEX 1 FRONTTREE 0 BACKTREE 0 ENDVISNODE 1\n"
      "VISIBLELIST 1 RANGE 0 ENDVISIBLELIST 1\n"
      "ENDVISTREE\n";
  std::string tail;
  std::string suffix;

  std::string Region() const {
    return keyword + " 1 REGIONTAG " + tag + " AMBIENTLIGHT \"ambient\"\n" + proximal + vertices +
           walls + obstacles + visTree + tail + "ENDREGION 1\n";
  }
  std::string Text() const { return prefix + "NUMREGIONS 1\n" + Region() + suffix; }
};

// Loads world text into `world` (no archive unless given) and returns the
// loader's result; `messages` gets the first line of every message shown.
inline int32_t LoadText(World* world, const std::string& text, std::vector<std::string>* messages,
                        ResourceArchive* archive = nullptr) {
  TakeMessages();
  std::FILE* stream = StreamOf(ToBytes(text));
  const int32_t result = LoadWorldFromStream(stream, world, archive);
  std::fclose(stream);
  std::vector<std::string> shown = TakeMessages();
  if (messages != nullptr) {
    messages->clear();
    for (const std::string& m : shown) messages->push_back(m.substr(0, m.find('\n')));
  }
  return result;
}

}  // namespace vxe::testing
