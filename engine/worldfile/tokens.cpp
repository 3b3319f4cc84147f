/*
 * Holds the world language's keyword table and answers lookups on it. Plain keyword spellings and
 * render-method spellings, which are built from stems and endings, go into one open-addressing
 * hash table made on the first lookup. Each entry carries a flag for its kind, so parLookupKeyword
 * and parLookupRenderMethod share one probe and refuse each other's entries. A render method's
 * value is assembled from the bits of its stem and its ending.
 */
#include "engine/worldfile/tokens.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace vxe {

// Each spelling maps to the token code the grammar uses; the codes are not consecutive, and
// DISTANCE and MAXDISTANCE both give 285.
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
// Counted from the array itself, so adding a row needs no other change; the table builder loops
// over exactly this many.
const int32_t kWldKeywordCount = static_cast<int32_t>(std::size(kWldKeywords));

namespace {

// Render-method stems: fill, texture method and colour-key bit.
struct Stem {
  std::string_view text;
  uint32_t fill;
  uint32_t textureMethod;
  uint32_t colourKey;
  bool wireFrameEndings;  // WIREFRAME takes only the five light endings
};

// Fill goes in the low bits, the texture method is shifted left by 8 and the colour-key bit is
// 0x80; for example TEXTURE2 contributes fill 3 and 0x200 from its method.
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

// The empty ending gives the bare stem with light 1, so WIREFRAME alone is 2 | (1 << 2) = 6; only
// the first five endings have wireFrame set, so WIREFRAME gets five spellings and every other stem
// gets all thirteen.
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

// Every keyword spelling, plain and render method, in one open-addressing
// table: the scanner looks a name up once per token.
struct KeywordTable {
  struct Entry {
    std::string_view text;  // empty: a free slot
    int32_t code;           // plain keywords
    uint32_t method;        // render methods
    bool isMethod;
  };
  // Insert and Find probe until they meet an empty slot, so the table must always keep at least
  // one free; it holds 136 render-method spellings plus the plain keywords.
  static constexpr uint32_t kSize = 1024;  // a power of two, over twice the spellings
  std::array<Entry, kSize> slots{};
  // Owns the render-method strings that the method entries point into; it must not grow after
  // those entries are inserted.
  std::vector<std::string> methodNames;

  // Folds each byte into the hash by exclusive-or and then multiply, with unsigned wrap-around;
  // only the low ten bits pick the starting slot.
  static uint32_t Hash(std::string_view text) {
    uint32_t h = 2166136261u;
    for (char c : text) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h;
  }
  void Insert(std::string_view text, int32_t code, uint32_t method, bool isMethod) {
    // Linear probing wraps from slot 1023 to 0; duplicate spellings are not checked, and a later
    // copy lands further along the probe path, where Find stops before reaching it.
    uint32_t i = Hash(text) & (kSize - 1);
    while (!slots[i].text.empty()) i = (i + 1) & (kSize - 1);
    slots[i] = Entry{text, code, method, isMethod};
  }
  const Entry* Find(std::string_view text) const {
    for (uint32_t i = Hash(text) & (kSize - 1);; i = (i + 1) & (kSize - 1)) {
      const Entry& e = slots[i];
      // An empty slot ends the probe chain: nothing with this spelling was inserted.
      if (e.text.empty()) return nullptr;
      // The comparison is byte by byte and case-sensitive; the length test comes first, so entries
      // of a different size skip it.
      if (e.text.size() != text.size()) continue;
      size_t k = 0;
      while (k < text.size() && e.text[k] == text[k]) ++k;
      if (k == text.size()) return &e;
    }
  }

  KeywordTable() {
    for (int32_t k = 0; k < kWldKeywordCount; ++k) {
      Insert(kWldKeywords[k].spelling, kWldKeywords[k].code, 0, false);
    }
    // Render methods: TRANSPARENT and every stem with each ending it takes.
    // The names are stored first so that the views into them stay valid.
    methodNames.emplace_back("TRANSPARENT");
    // values runs parallel to methodNames: index 0 is TRANSPARENT with value 0, and each name
    // pushed later is matched by its value at the same index.
    std::vector<uint32_t> values{0};
    for (const Stem& stem : kStems) {
      for (const Ending& ending : kEndings) {
        if (stem.wireFrameEndings && !ending.wireFrame) continue;
        // For TEXTURE2 with AMBIENTGOURAUD1: 3 | (4 << 2) | 0x40 | 0 | (2 << 8) = 3 + 16 + 64 +
        // 512 = 595.
        uint32_t value = stem.fill | (ending.light << 2) | ending.gouraud | stem.colourKey |
                         (stem.textureMethod << 8);
        // An unlit texture is drawn as a plain solid fill; the colour-keyed
        // stems keep their texture bits.
        if (ending.text == "ZEROINTENSITY" && stem.textureMethod != 0 && stem.colourKey == 0) {
          // TEXTURE1ZEROINTENSITY thus gives 3, the same as SOLIDFILLZEROINTENSITY, while
          // TRANSTEXTURE1ZEROINTENSITY keeps 3 | 0x80 | 0x100 = 0x183.
          value = 3;
        }
        // The name is the stem followed directly by the ending, so TEXTURE2 and AMBIENTGOURAUD1
        // make TEXTURE2AMBIENTGOURAUD1; the empty ending leaves the bare stem.
        methodNames.push_back(std::string(stem.text) + std::string(ending.text));
        values.push_back(value);
      }
    }
    // Method entries carry code 0 and are told apart from plain keywords only by isMethod.
    for (size_t i = 0; i < methodNames.size(); ++i) Insert(methodNames[i], 0, values[i], true);
  }
};

const KeywordTable& Keywords() {
  // A function-local static is built once, on the first lookup from any thread, and the language
  // runs that construction only once even under concurrent calls.
  static const KeywordTable table;
  return table;
}

}  // namespace

int32_t parLookupKeyword(const char* text, int32_t length, int32_t* code) {
  // A non-positive length is refused before hashing, so no lookup can match a free slot's empty
  // text.
  if (text == nullptr || length <= 0) return 0;
  const KeywordTable::Entry* e =
      Keywords().Find(std::string_view(text, static_cast<size_t>(length)));
  // A render-method spelling is not a plain keyword: the shared table finds it, but this lookup
  // reports 0.
  if (e == nullptr || e->isMethod) return 0;
  if (code != nullptr) *code = e->code;
  return 1;
}

int32_t parLookupRenderMethod(const char* text, int32_t length, uint32_t* method) {
  if (text == nullptr || length <= 0) return 0;
  const KeywordTable::Entry* e =
      Keywords().Find(std::string_view(text, static_cast<size_t>(length)));
  // The mirror of parLookupKeyword: plain keywords are refused, so CONSTANT gives 0 here even
  // though CONSTANT is also a render-method ending.
  if (e == nullptr || !e->isMethod) return 0;
  if (method != nullptr) *method = e->method;
  return 1;
}

}  // namespace vxe
