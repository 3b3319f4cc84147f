#include "engine/worldfile/tokens.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace vxe {

const WldKeyword kWldKeywords[] = {
    {"ENDFILE", 0},
    {"BEGINFILE", 2},
    {"ACTION", 35},
    {"AMBIENTLIGHT", 36},
    {"BACKTREE", 37},
    {"BOUNDINGRADIUS", 38},
    {"BRIGHTNESS", 39},
    {"BSPNODE", 40},
    {"COMPONENT", 41},
    {"CURRENTACTION", 42},
    {"CURRENTFRAME", 43},
    {"DAG", 44},
    {"DEFINITION", 45},
    {"DYNAMIC", 46},
    {"EDGEPOLYGON", 47},
    {"EDGEWALL", 48},
    {"ENDWORLDNODE", 49},
    {"FACE", 50},
    {"FRONTTREE", 51},
    {"HEADING", 52},
    {"INTERPOLATE", 53},
    {"LEVELOFDETAIL", 54},
    {"LOCATION", 55},
    {"NEXTREGION", 56},
    {"NULLSPRITE", 57},
    {"NUMACTIONS", 58},
    {"NUMBSPNODES", 59},
    {"NUMCOMPONENTS", 60},
    {"NUMCUTTINGOBSTACLES", 61},
    {"NUMDAGS", 62},
    {"NUMFACES", 63},
    {"NUMFRAMES", 64},
    {"NUMHEADINGS", 65},
    {"NUMLEVELSOFDETAIL", 66},
    {"NUMOBSTACLES", 67},
    {"NUMPITCHES", 68},
    {"NUMPROXIMALREGIONS", 69},
    {"NUMRENDERVERTICES", 70},
    {"NUMREGIONVERTEX", 71},
    {"NUMSUBDAGS", 72},
    {"NUMVERTICES", 73},
    {"NUMVISLIST", 74},
    {"NUMVISNODE", 75},
    {"NUMWALLS", 76},
    {"OBSTACLE", 77},
    {"OFF", 78},
    {"ON", 79},
    {"PEN", 80},
    {"PROXIMALREGION", 81},
    {"RADIUSOFINFLUENCE", 82},
    {"REGION", 83},
    {"RENDERINFO", 84},
    {"RENDERMETHOD", 85},
    {"REVERSE", 86},
    {"SCALEFACTOR", 87},
    {"SLEEP", 88},
    {"SOUND", 89},
    {"SPHERE", 90},
    {"SUBDAGLIST", 91},
    {"TAG", 92},
    {"TRACK", 93},
    {"TWOSIDED", 94},
    {"UAXIS", 95},
    {"UV", 96},
    {"UVORIGIN", 97},
    {"VAXIS", 98},
    {"VERTEXLIST", 99},
    {"VISIBLELIST", 100},
    {"VISNODE", 101},
    {"WALL", 102},
    {"WORLDNODE", 103},
    {"XY_EDGE", 104},
    {"XY_VERTEX", 105},
    {"XYZ_EDGE", 106},
    {"XYZPEN", 107},
    {"XYZ_VERTEX", 108},
    {"XYZ", 109},
    {"USERDEFINED", 110},
    {"ZOTWORLD", 130},
    {"ENDWORLD", 131},
    {"2DSPRITE", 157},
    {"2DSPRITEDEF", 158},
    {"2DSPRITETAG", 159},
    {"3DSPRITE", 160},
    {"3DSPRITEDEF", 161},
    {"3DSPRITETAG", 162},
    {"4DSPRITE", 163},
    {"4DSPRITEDEF", 164},
    {"4DSPRITETAG", 165},
    {"ACTIVE", 166},
    {"ACTIVEGEOMETRY", 167},
    {"ACTIVEGEOMETRYREGION", 168},
    {"ACTORDEF", 169},
    {"ACTORINST", 170},
    {"ACTORTAG", 171},
    {"BEGINTIME", 172},
    {"CALLBACK", 173},
    {"CENTEROFFSET", 174},
    {"COMPOSITESPRITE", 175},
    {"COMPOSITESPRITEDEF", 176},
    {"COMPOSITESPRITETAG", 177},
    {"CONSTANT", 178},
    {"DEFAULTPALETTEFILE", 179},
    {"DELTATIME", 180},
    {"DESTROYTIME", 181},
    {"DOPPLER", 183},
    {"DRYWAVE", 184},
    {"ENABLEGOURAUD2", 185},
    {"END2DSPRITEDEF", 186},
    {"END3DSPRITEDEF", 187},
    {"END4DSPRITEDEF", 188},
    {"ENDACTION", 189},
    {"ENDACTORDEF", 190},
    {"ENDACTORINST", 191},
    {"ENDBSPNODE", 192},
    {"ENDCOMPONENT", 193},
    {"ENDCOMPOSITESPRITEDEF", 194},
    {"ENDDAG", 195},
    {"ENDFACE", 196},
    {"ENDHEADING", 197},
    {"ENDHIERARCHICALSPRITEDEF", 198},
    {"ENDLEVELOFDETAIL", 199},
    {"ENDLIGHTDEFINITION", 200},
    {"ENDOBSTACLE", 201},
    {"ENDPARTICLESPRITEDEF", 202},
    {"ENDPITCH", 203},
    {"ENDPOINTLIGHT", 204},
    {"ENDPOLYHEDRON", 205},
    {"ENDPOLYHEDRONDEFINITION", 206},
    {"ENDREGION", 207},
    {"ENDRENDERINFO", 208},
    {"ENDSOUNDDEFINITION", 209},
    {"ENDSOUNDINSTANCE", 210},
    {"ENDSIMPLESPRITEDEF", 211},
    {"ENDSIMPLESPRITEINST", 212},
    {"ENDTRACKDEFINITION", 213},
    {"ENDTRACKINSTANCE", 214},
    {"ENDVISNODE", 215},
    {"ENDVISIBLELIST", 216},
    {"ENDVISTREE", 217},
    {"ENDWALL", 218},
    {"ENDWORLDTREE", 219},
    {"FLOOR", 220},
    {"FRAME", 221},
    {"FRAMETRANSFORM", 222},
    {"GEOMETRYCUTTINGOBSTACLE", 223},
    {"HEADINGCAP", 224},
    {"HIERARCHICALSPRITE", 225},
    {"HIERARCHICALSPRITEDEF", 226},
    {"IMMEDIATE", 227},
    {"INCLUDE", 228},
    {"INTERRUPT", 229},
    {"LIGHT", 230},
    {"LIGHTDEFINITION", 231},
    {"LIGHTLEVELS", 232},
    {"LOOP", 233},
    {"NORMALABCD", 234},
    {"NUMBUFFERS", 235},
    {"NUMREGIONS", 236},
    {"NUMWORLDNODES", 237},
    {"PAN", 238},
    {"PARTICLESPRITE", 239},
    {"PARTICLESPRITEDEF", 240},
    {"PARTICLESPRITETAG", 241},
    {"PASSABLE", 242},
    {"PITCH", 243},
    {"PITCHCAP", 244},
    {"PLANE", 245},
    {"POINTLIGHT", 246},
    {"POLYHEDRON", 247},
    {"POLYHEDRONDEFINITION", 248},
    {"POSITIONBASED", 249},
    {"RANGE", 250},
    {"REGIONFOG", 251},
    {"REGIONTAG", 252},
    {"REVERB", 253},
    {"REVERBOFFSET", 254},
    {"REVERBVOLUME", 255},
    {"SCALEDAMBIENT", 257},
    {"SIMPLESPRITE", 258},
    {"SKYREGION", 259},
    {"SOUNDDEFINITION", 260},
    {"SOUNDINSTANCE", 261},
    {"SPRITESIZE", 262},
    {"SIMPLESPRITEDEF", 263},
    {"SIMPLESPRITETAG", 264},
    {"SIMPLESPRITEINST", 265},
    {"SSPRITEINSTTAG", 266},
    {"SYNC", 267},
    {"TEMPORARY", 268},
    {"TRACKDEFINITION", 269},
    {"TRACKINSTANCE", 270},
    {"UPDATE", 271},
    {"VISTREE", 273},
    {"VISLISTINDEX", 274},
    {"VOLUME", 275},
    {"WETWAVE", 276},
    {"WORLDREGIONTAG", 277},
    {"WORLDTREE", 278},
    {"XY_LINE", 279},
    {"FOGDISTANCE", 281},
    {"SKIPFRAMES", 282},
    {"LARGEDOTS", 283},
    {"MINDISTANCE", 284},
    {"DISTANCE", 285},
    {"MAXDISTANCE", 285},
    {"NUMSPHERES", 286},
    {"SPHERELIST", 287},
    {"ENDSPHERELIST", 288},
    {"SPHERELISTDEFINITION", 289},
    {"ENDSPHERELISTDEFINITION", 290},
    {"SPRITEVOLUMEONLY", 291},
};
const int32_t kWldKeywordCount = static_cast<int32_t>(std::size(kWldKeywords));

namespace {

struct SortedKeywords {
  std::array<WldKeyword, std::size(kWldKeywords)> entries;
  SortedKeywords() {
    std::copy(std::begin(kWldKeywords), std::end(kWldKeywords), entries.begin());
    std::sort(entries.begin(), entries.end(), [](const WldKeyword& a, const WldKeyword& b) {
      return std::strcmp(a.spelling, b.spelling) < 0;
    });
  }
};

const SortedKeywords& Sorted() {
  static const SortedKeywords sorted;
  return sorted;
}

// Render-method stems: fill, texture method and colour-key bit.
struct Stem {
  std::string_view text;
  uint32_t fill;
  uint32_t textureMethod;
  uint32_t colourKey;
  bool wireFrameEndings;  // WIREFRAME takes only the five light endings
};

constexpr Stem kStems[] = {
    {"WIREFRAME", 2, 0, 0, true},         {"SOLIDFILL", 3, 0, 0, false},
    {"TEXTURE1", 3, 1, 0, false},         {"TEXTURE2", 3, 2, 0, false},
    {"TEXTURE3", 3, 3, 0, false},         {"TEXTURE4", 3, 4, 0, false},
    {"TEXTURE5", 3, 5, 0, false},         {"TRANSTEXTURE1", 3, 1, 0x80, false},
    {"TRANSTEXTURE2", 3, 2, 0x80, false}, {"TRANSTEXTURE4", 3, 4, 0x80, false},
    {"TRANSTEXTURE5", 3, 5, 0x80, false},
};

// Endings: light source (bits 2-4) and Gouraud bits.
struct Ending {
  std::string_view text;
  uint32_t light;
  uint32_t gouraud;
  bool wireFrame;  // also allowed after WIREFRAME
};

constexpr Ending kEndings[] = {
    {"", 1, 0, true},
    {"ZEROINTENSITY", 0, 0, true},
    {"CONSTANT", 2, 0, true},
    {"AMBIENT", 4, 0, true},
    {"SCALEDAMBIENT", 5, 0, true},
    {"GOURAUD1", 0, 0x40, false},
    {"GOURAUD2", 0, 0x60, false},
    {"CONSTANTGOURAUD1", 2, 0x40, false},
    {"CONSTANTGOURAUD2", 2, 0x60, false},
    {"AMBIENTGOURAUD1", 4, 0x40, false},
    {"AMBIENTGOURAUD2", 4, 0x60, false},
    {"SCALEDAMBIENTGOURAUD1", 5, 0x40, false},
    {"SCALEDAMBIENTGOURAUD2", 5, 0x60, false},
};

}  // namespace

int32_t parLookupKeyword(const char* text, int32_t length, int32_t* code) {
  if (text == nullptr || length <= 0) return 0;
  std::string_view key(text, static_cast<size_t>(length));
  const auto& table = Sorted().entries;
  auto it =
      std::lower_bound(table.begin(), table.end(), key,
                       [](const WldKeyword& k, std::string_view v) { return k.spelling < v; });
  if (it == table.end() || it->spelling != key) return 0;
  if (code != nullptr) *code = it->code;
  return 1;
}

int32_t parLookupRenderMethod(const char* text, int32_t length, uint32_t* method) {
  if (text == nullptr || length <= 0) return 0;
  std::string_view key(text, static_cast<size_t>(length));
  if (key == "TRANSPARENT") {
    if (method != nullptr) *method = 0;
    return 1;
  }
  for (const Stem& stem : kStems) {
    if (!key.starts_with(stem.text)) continue;
    std::string_view rest = key.substr(stem.text.size());
    for (const Ending& ending : kEndings) {
      if (rest != ending.text || (stem.wireFrameEndings && !ending.wireFrame)) continue;
      uint32_t value = stem.fill | (ending.light << 2) | ending.gouraud | stem.colourKey |
                       (stem.textureMethod << 8);
      // An unlit texture is drawn as a plain solid fill; the colour-keyed
      // stems keep their texture bits.
      if (ending.text == "ZEROINTENSITY" && stem.textureMethod != 0 && stem.colourKey == 0) {
        value = 3;
      }
      if (method != nullptr) *method = value;
      return 1;
    }
  }
  return 0;
}

}  // namespace vxe
