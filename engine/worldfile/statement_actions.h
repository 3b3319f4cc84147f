// The actions of the world language's statements: what the parser runs as it
// recognises each statement (or a part of one), defining and creating the
// engine objects of the context's world.
//
// Parts of a statement are collected in a ParseState until the statement's
// END keyword; only then is the object made, so a statement that fails
// leaves no half-built object: what it had collected is freed by the action
// that failed or, when the parse stops elsewhere, by parFreeParseState.
//
// Conventions: every action returns 0, or 1 after reporting through parError
// (the parse then stops). Heap values handed to an action (names, user data,
// render specs, sprite instances, volumes) belong to the action from then on,
// whether it succeeds or not. Numbers that refer to items of the file count
// from 1.
#pragma once

#include <cstdint>

#include "engine/core/geometry.h"
#include "engine/core/object.h"
#include "engine/scene/actor.h"
#include "engine/scene/region.h"
#include "engine/scene/render_info.h"
#include "engine/worldfile/parse_array.h"

namespace vxe {

struct ParserContext;
struct LightInstance;
struct TrackInstance;
struct World;
struct WaveDefinition;

// A render spec being read, then its value: the RenderInfo and the number of
// UV pairs given (its per-vertex coordinates are only valid for a polygon of
// that many corners).
struct RenderSpec {
  RenderInfo info;
  int32_t uvCount;
};

// A VISNODE or WORLDNODE as written; children are resolved to pointers at the
// end of the tree, when every node is known.
struct FileTreeNode {
  float a, b, c, d;
  int32_t datum;  // VISLISTINDEX, or WORLDREGIONTAG
  int32_t front;  // node numbers, 0 for none
  int32_t back;
};

// The region of a region-list statement being read.
struct RegionBuild {
  Region* region;       // its record in the statement's block; null when none
  int32_t number;       // 1-based
  int32_t sky;          // SKYREGION
  int32_t dynamicKind;  // kRegionDynamicInfo or kRegionDynamicInfoActive
  char* tag;
  LightInstance* ambientLight;
  ParseArray proximal;    // ProximalRegionEntry
  int32_t proximalGiven;  // NUMPROXIMALREGIONS was read
  ParseArray vertices;    // Vector3
  Vector3* vertexArray;   // the final vertex array, once the points are done
  int32_t vertexCount;
  int32_t renderVertexCount;
  ParseArray polygons;  // RegionPolygon
  int32_t floorSet;
  float floor[4];
  ParseArray obstacles;  // Obstacle
  int32_t cuttingObstacleCount;
  ParseArray visNodes;     // FileTreeNode
  ParseArray visLists;     // VisibleList
  ParseArray listRegions;  // uint16_t, the visible list being read
  VisNode* visTree;        // after ENDVISTREE
  int32_t visNodeCount;
  VisibleList* visibleLists;
  int32_t visibleListCount;
  int32_t fog;
  int32_t hasSphere;
  float sphere[4];
  int32_t gouraud2;
  float reverbVolume;
  int32_t reverbOffset;
  void* userData;
  int32_t currentAction;  // SKYREGION: CURRENTACTION - 1
  float fogDistance;
};

// An action list (SKYREGION, ACTORDEF) being read.
struct ActionListBuild {
  ParseArray actions;  // SkyLodSet: entry count and entries of each action
  ParseArray lods;     // SkyLodEntry, the action being read
  ParseArray sprites;  // void*, the sprite-instance list
  ParseArray renders;  // RenderInfo, the render list
  int32_t nextLod;     // running level-of-detail number
};

// The optional settings of SOUNDDEFINITION and SOUNDINSTANCE.
enum SoundAmount : int32_t { kSoundSettingVolume, kSoundSettingPan, kSoundSettingDoppler };
enum SoundSwitch : int32_t {
  kSoundSwitchImmediate,
  kSoundSwitchUpdate,
  kSoundSwitchTemporary,
  kSoundSwitchInterrupt,
  kSoundSwitchSync,
  kSoundSwitchReverb,
  kSoundSwitchLoop,
  kSoundSwitchCount,
};
struct SoundSettings {
  int32_t amountGiven[3];
  int32_t positionBased[3];
  float amount[3];                      // absent: volume 1.0, pan 0.0, doppler 1.0
  int32_t switches[kSoundSwitchCount];  // -1 absent, else 0 (OFF) or 1 (ON)
};

struct ParseState {
  // Region-list statement.
  Region* regionBlock;
  int32_t regionBlockCount;
  int32_t regionsBefore;  // regions the world held when the statement began
  int32_t nextRegionNumber;
  RegionBuild region;
  ActionListBuild actions;
  // Shared forms.
  ParseArray* points;         // where the points of the vertex list go
  const char* pointsKeyword;  // its count keyword, for messages
  ParseArray indices;         // int32_t, the index list being read
  RenderSpec* spec;           // the render spec being read
  ParseArray uvs;             // float pairs of that render spec
  // Statements.
  ParseArray frames;       // BMInfoHandle (FRAME)
  ParseArray levels;       // float (LIGHTLEVELS)
  ParseArray trackFrames;  // TrackFrame
  ParseArray worldNodes;   // FileTreeNode
  // Sprite definitions.
  ParseArray vertices;   // Vector3: a sprite's vertex list or particle positions
  Vector3* vertexArray;  // the final vertex list, once the faces begin
  int32_t vertexCount;
  ParseArray faces;      // Sprite3DFace
  ParseArray faceInfos;  // RenderInfo of each 3D face
  ParseArray faceLinks;  // int32_t pairs: FRONTTREE, BACKTREE as written
  ParseArray pens;       // uint8_t
  int32_t frameCount;    // NUMFRAMES of a 2D or composite sprite
  ParseArray pitches;    // Sprite2DPitch
  ParseArray headings;   // Sprite2DHeading of the pitch being read
  float pitchCap;
  float headingCap;
  ParseArray memoryBlocks;      // void*: blocks freed when the statement ends
  ParseArray spriteFrames;      // void*: 4D frames
  int32_t componentCount;       // NUMCOMPONENTS
  ParseArray parts;             // CompositePart
  ParseArray transforms;        // PartTransform, component after component
  int32_t componentTransforms;  // transforms of the component being read
  ParseArray dags;              // DagBuild
  ParseArray subDags;           // int32_t: SUBDAGLIST of the DAG being read
  ParseArray polyFaces;         // EdgePolygon of a polyhedron
  ParseArray sphereCentres;     // Vector3
  ParseArray sphereRadii;       // float
  // Settings of a sound statement.
  SoundSettings sound;
  // LOCATION of an actor statement.
  Location location;
  int32_t locationGiven;
};

// A DAG of a hierarchical sprite as read; nodes are made at the end, when
// the node array is final.
struct DagBuild {
  char* name;
  void* sprite;
  TrackInstance* track;
  int32_t subDagCount;
  int32_t* subDags;  // DAG numbers as written
};

// A ParseState for one parse, and its release: everything still collected is
// freed and objects made for an unfinished statement are deleted.
ParseState* parCreateParseState();
void parFreeParseState(ParserContext* context, ParseState* state);

// 1 = refused with "more items than %s announced" when the array is full,
// "out of memory" otherwise; the item when there is room.
void* parNextItem(ParserContext* context, ParseArray* array, const char* countKeyword);
// `value` as the next item of `array`; 0, or 1 after reporting as
// parNextItem does.
template <typename T>
int32_t parAddItem(ParserContext* context, ParseArray* array, const char* countKeyword,
                   const T& value) {
  auto* item = static_cast<T*>(parNextItem(context, array, countKeyword));
  if (item == nullptr) return 1;
  *item = value;
  return 0;
}
// A count keyword's number: 0 and the array set up, or 1 after reporting a
// negative count.
int32_t parBeginArray(ParserContext* context, ParseArray* array, int32_t elementSize, int32_t count,
                      const char* countKeyword);

// A file number (counted from 1) as a 0-based index, wrapping like the
// 32-bit arithmetic of the file format (0 gives -1).
inline int32_t parIndexOf(int32_t number) {
  return static_cast<int32_t>(static_cast<uint32_t>(number) - 1u);
}

// --- Shared forms ----------------------------------------------------------

// The open-ended lists of a statement, which grow by 10 entries when full:
// the render list (copies of RenderInfos), the sprite-instance list and the
// memory-block list (heap blocks freed when the statement ends). 0, or 1
// after reporting a null entry ("can not add NULL to render list", "... to
// sprite inst list", "... to memory block list") or "out of memory". A block
// the memory-block list cannot take is freed.
int32_t parAddToRenderList(ParserContext* context, ParseArray* list, const RenderInfo* info);
int32_t parAddToSpriteInstList(ParserContext* context, ParseArray* list, void* sprite);
int32_t parAddToMemoryBlockList(ParserContext* context, ParseArray* list, void* block);

int32_t parBeginPoints(ParserContext* context, ParseState* state, ParseArray* target, int32_t count,
                       const char* countKeyword);
int32_t parAddPoint(ParserContext* context, ParseState* state, float x, float y, float z);
int32_t parBeginIndexList(ParserContext* context, ParseState* state, int32_t count);
int32_t parAddIndex(ParserContext* context, ParseState* state, int32_t number);

// RENDERMETHOD: starts the render spec. USERDEFINED n gives
// 0x80000000 + n - 1; n must be at least 1.
int32_t parUserDefinedMethod(ParserContext* context, int32_t number, uint32_t* method);
int32_t parBeginRenderSpec(ParserContext* context, ParseState* state, uint32_t method);
// RENDERINFO: the texture is the null object until one is given.
void parBeginRenderInfoBlock(ParseState* state);
// UAXIS / VAXIS n x y z: x/n, y/n, z/n; n = 0 is refused.
int32_t parSetTextureAxis(ParserContext* context, ParseState* state, int32_t v, float n, float x,
                          float y, float z);
// SIMPLESPRITEINST (TAG or DEFINITION) name [SKIPFRAMES] ENDSIMPLESPRITEINST.
int32_t parSetTexture(ParserContext* context, ParseState* state, char* name, int32_t skipFrames);
int32_t parAddUV(ParserContext* context, ParseState* state, float u, float v);
// The finished render spec (texture units applied), or null after reporting.
RenderSpec* parEndRenderSpec(ParserContext* context, ParseState* state);
// Texture units: U and V axes divided by the width and height of the first
// bitmap of the texture's definition, per-vertex u and v multiplied by them.
void parScaleUVs(RenderSpec* spec);
// Frees a render spec that no object took, deleting its texture instance.
void parFreeRenderSpec(ParserContext* context, RenderSpec* spec);
// The UV pairs of a spec against the vertex count of its polygon (-1: the
// owner has no polygon, and any pair is refused).
int32_t parCheckUVCount(ParserContext* context, const RenderSpec* spec, int32_t vertexCount);

// The index list of a wall or 3D face (the state's) against its render spec:
// as many UV pairs as indices (or none), every index below `vertexCount`
// (else `rangeMessage`, which may print the 1-based index). 0; or 1 after
// reporting, the spec and the list then freed.
int32_t parCheckPolygonInput(ParserContext* context, ParseState* state, RenderSpec* spec,
                             int32_t vertexCount, const char* rangeMessage);
// Frees the render spec and the index list of a polygon that failed; 1.
int32_t parDropPolygonInput(ParserContext* context, ParseState* state, RenderSpec* spec);

// Sprite reference: `kind` is the keyword's token code (0 for NULLSPRITE).
// The new instance, the null object, or null after reporting.
void* parCreateSpriteReference(ParserContext* context, int32_t kind, char* name);
// Deletes an instance that no object took (the null object is left alone).
void parDiscardObject(ParserContext* context, void* object);

// Volume forms POLYHEDRON and SPHERELIST: a new instance of the named
// definition with the tag (not entered in the dictionary) and the scale
// factor (0: unchanged); null after reporting.
void* parCreatePolyhedron(ParserContext* context, char* definition, char* tag, float scale);
void* parCreateSphereList(ParserContext* context, char* definition, char* tag, float scale);

// Region bounding sphere from its vertices; 0, or 1 after reporting.
int32_t CreateBoundingSphere(ParserContext* context, Region* region);
// An EdgePolygon over `count` indices into `vertices` (vertexCount of them);
// 0, or 1 after reporting (nothing allocated is left in the polygon).
int32_t CreateEdgePolygon(ParserContext* context, EdgePolygon* polygon, const int32_t* indices,
                          int32_t count, Vector3* vertices, int32_t vertexCount);
// CreateEdgePolygon with its messages prefixed by `prefix` ("" for the
// obstacle forms): "%sindex out of range", "%scould not calculate normal".
int32_t parBuildEdgePolygon(ParserContext* context, EdgePolygon* polygon, const int32_t* indices,
                            int32_t count, Vector3* vertices, int32_t vertexCount,
                            const char* prefix);
// False for a plane whose normal is zero (corners on one line) or not finite.
bool parUsablePlane(const Vector3& normal, float d);
// Dominant-axis code of a normal: 2 x, 3 y, 1 z.
int32_t parDominantAxis(const Vector3& normal);
// A face's unit normal and plane from its first three vertices, in double
// precision; 0, or 1 after reporting.
int32_t _vxeCompute3DSpritePlane(ParserContext* context, IndexedPolygon* face);

// --- Regions and the world tree --------------------------------------------

int32_t parBeginRegionList(ParserContext* context, ParseState* state, int32_t count);
// After the last region of the list: every region number named must name a
// region given. 0, or 1 after reporting.
int32_t parEndRegionList(ParserContext* context, ParseState* state);
// REGIONTAG of a REGION (kRegionDynamicInfo), ACTIVEGEOMETRYREGION
// (kRegionDynamicInfoActive) or SKYREGION (0).
int32_t parBeginRegion(ParserContext* context, ParseState* state, int32_t dynamicKind, char* tag);
int32_t parSetRegionAmbientLight(ParserContext* context, ParseState* state, char* name);
int32_t parBeginProximalRegions(ParserContext* context, ParseState* state, int32_t count);
int32_t parAddProximalRegion(ParserContext* context, ParseState* state, int32_t number,
                             float distance);
int32_t parBeginRegionVertices(ParserContext* context, ParseState* state, int32_t count,
                               int32_t renderCount);
int32_t parBeginWalls(ParserContext* context, ParseState* state, int32_t count);
int32_t parEndWall(ParserContext* context, ParseState* state, int32_t floor, RenderSpec* spec);
int32_t parBeginObstacles(ParserContext* context, ParseState* state, int32_t count,
                          int32_t cuttingCount);
// The RegionGeometry of the region being read (kind 34, its ambient light,
// render-vertex count and walls, which it takes from the build), or null
// after reporting.
RegionGeometry* parNewRegionGeometry(ParserContext* context, ParseState* state);
// The RegionSpriteGeometry of the backdrop being read (kind 37, the action
// table as LOD sets and the render list taken from the state, previous
// choice -1), or null after reporting.
RegionSpriteGeometry* parNewRegionSpriteGeometry(ParserContext* context, ParseState* state);

// The obstacle type of the EDGEWALL form; the obstacle is stored as an edge
// polygon (kObstacleEdgePolygon).
constexpr int32_t kObstacleEdgeWallForm = 18;

// The parts of an OBSTACLE block, collected until ENDOBSTACLE.
struct ObstacleTemplate {
  int32_t type;  // 8-14 or 18 (edge wall)
  int32_t floor;
  int32_t nextRegion;  // NEXTREGION as written
  int32_t cutting;
  void* userData;      // owned until the obstacle takes it
  int32_t operand[2];  // vertex or wall numbers as written; EDGEPOLYGON: the
                       // index list is the state's
};
// The geometry of an obstacle over the current region's vertices and walls,
// or null after reporting: a vertex pointer (types 8, 9), an Edge2D (10, 11),
// an Edge (12), a Plane copied from a wall (13), an EdgePolygon over the
// state's index list (14, which the call frees) or over a wall's corners (the
// EDGEWALL form).
void* parMakePointObstacle(ParserContext* context, ParseState* state, const ObstacleTemplate* t);
void* parMakeEdge2D(ParserContext* context, ParseState* state, const ObstacleTemplate* t);
void* parMakeEdge(ParserContext* context, ParseState* state, const ObstacleTemplate* t);
void* parMakePlane(ParserContext* context, ParseState* state, const ObstacleTemplate* t);
void* parMakeEdgePolygon(ParserContext* context, ParseState* state, const ObstacleTemplate* t);
void* parMakeEdgeWall(ParserContext* context, ParseState* state, const ObstacleTemplate* t);
// Fills the next obstacle of the current region. 0, or 1 after reporting.
int32_t parDefineObstacle(ParserContext* context, ParseState* state, ObstacleTemplate* t,
                          Obstacle* obstacle);
int32_t parAddObstacle(ParserContext* context, ParseState* state, ObstacleTemplate* t);

int32_t parBeginVisTree(ParserContext* context, ParseState* state, int32_t nodes, int32_t lists);
int32_t parAddVisNode(ParserContext* context, ParseState* state, const FileTreeNode& node);
int32_t parBeginVisibleList(ParserContext* context, ParseState* state, int32_t range);
int32_t parAddVisibleRegion(ParserContext* context, ParseState* state, int32_t number);
int32_t parEndVisibleList(ParserContext* context, ParseState* state);
int32_t parEndVisTree(ParserContext* context, ParseState* state);
int32_t parEndRegion(ParserContext* context, ParseState* state);
int32_t parComputeVertexNormals(ParserContext* context, RegionGeometry* geometry);
int32_t parAddRegionToWorld(ParserContext* context, Region* region);

int32_t parBeginSkyVertices(ParserContext* context, ParseState* state, int32_t count);
int32_t parEndSkyRegion(ParserContext* context, ParseState* state);

// Action lists. A level of detail is a sprite instance (isRender 0) or a
// render spec (isRender 1).
int32_t parBeginActionList(ParserContext* context, ParseState* state, int32_t count);
int32_t parBeginAction(ParserContext* context, ParseState* state, int32_t lodCount);
int32_t parAddLevelOfDetail(ParserContext* context, ParseState* state, void* item, int32_t isRender,
                            int32_t hasMin, float minDistance, int32_t hasMax, float maxDistance);
int32_t parEndAction(ParserContext* context, ParseState* state);
// `wantRender`: 1 for a backdrop (render specs only), 0 for an actor
// (sprites only).
int32_t parEndActionList(ParserContext* context, ParseState* state, int32_t wantRender);
void parFreeActionList(ParserContext* context, ActionListBuild* actions);

int32_t parBeginWorldTree(ParserContext* context, ParseState* state, int32_t count);
int32_t parAddWorldNode(ParserContext* context, ParseState* state, const FileTreeNode& node);
int32_t parEndWorldTree(ParserContext* context, ParseState* state);

// Frees a region build that did not finish (its region record stays empty).
void parFreeRegionBuild(ParserContext* context, RegionBuild* build);

// --- Lights, bitmaps, simple sprites, tracks -----------------------------

int32_t parBeginLightLevels(ParserContext* context, ParseState* state, int32_t count);
int32_t parAddLightLevel(ParserContext* context, ParseState* state, float level);
int32_t parDefineLight(ParserContext* context, ParseState* state, char* tag, int32_t currentLevel,
                       int32_t sleep, int32_t skipFrames);
int32_t parCreatePointLight(ParserContext* context, char* tag, const float* position,
                            char* lightName, float radius);

int32_t parBeginFrames(ParserContext* context, ParseState* state, int32_t count);
// FRAME file tag: the bitmap, defined from the open archive when there is one.
int32_t parAddFrame(ParserContext* context, ParseState* state, char* fileName, char* tag);
int32_t parDefineSimpleSprite(ParserContext* context, ParseState* state, char* tag,
                              int32_t currentFrame, int32_t sleep, int32_t skipFrames);

int32_t parBeginTrackFrames(ParserContext* context, ParseState* state, int32_t count);
int32_t parAddTrackFrame(ParserContext* context, ParseState* state, float scale, int32_t a1,
                         int32_t a2, int32_t a3, float x, float y, float z);
int32_t parDefineTrack(ParserContext* context, ParseState* state, char* tag);
int32_t parCreateTrackInstance(ParserContext* context, char* tag, char* definition, int32_t reverse,
                               int32_t interpolate, int32_t sleep);

// --- Sprite definitions and collision-volume definitions -----------------

int32_t parBegin2DSprite(ParserContext* context, ParseState* state, int32_t frameCount);
int32_t parBeginPitches(ParserContext* context, ParseState* state, int32_t count);
int32_t parBeginPitch(ParserContext* context, ParseState* state, int32_t pitchCap,
                      int32_t headingCount);
int32_t parEndPitch(ParserContext* context, ParseState* state);
int32_t parBeginHeading(ParserContext* context, ParseState* state, int32_t headingCap);
int32_t parEndHeading(ParserContext* context, ParseState* state);
int32_t parDefine2DSprite(ParserContext* context, ParseState* state, char* tag, const float* centre,
                          int32_t currentFrame, int32_t sleep, int32_t skipFrames,
                          const float* size, RenderSpec* spec, void* volume, float boundingRadius);

int32_t parBegin3DFaces(ParserContext* context, ParseState* state, int32_t count);
int32_t parAdd3DFace(ParserContext* context, ParseState* state, RenderSpec* spec, int32_t front,
                     int32_t back);
int32_t parDefine3DSprite(ParserContext* context, ParseState* state, char* tag, int32_t gouraud2,
                          const float* centre, void* volume, float boundingRadius);

int32_t parAddSpriteFrame(ParserContext* context, ParseState* state, void* sprite);
int32_t parDefine4DSprite(ParserContext* context, ParseState* state, char* tag,
                          int32_t currentFrame, int32_t sleep, int32_t skipFrames,
                          const float* centre, void* volume, float boundingRadius);

int32_t parBeginParticles(ParserContext* context, ParseState* state, int32_t count);
int32_t parAddParticle(ParserContext* context, ParseState* state, float x, float y, float z,
                       int32_t pen);
int32_t parDefineParticleSprite(ParserContext* context, ParseState* state, char* tag,
                                const float* centre, int32_t largeDots, RenderSpec* spec,
                                void* volume, float boundingRadius);

int32_t parBeginComposite(ParserContext* context, ParseState* state, int32_t frameCount,
                          int32_t componentCount);
int32_t parBeginComponent(ParserContext* context, ParseState* state, void* sprite);
int32_t parAddPartTransform(ParserContext* context, ParseState* state, float scale, int32_t a1,
                            int32_t a2, int32_t a3, float x, float y, float z);
int32_t parEndComponent(ParserContext* context, ParseState* state);
// Reorders `frames` x `parts` transforms from component order to frame order.
void parTransposePartTable(const void* componentOrder, void* frameOrder, int32_t frames,
                           int32_t parts);
int32_t parDefineCompositeSprite(ParserContext* context, ParseState* state, char* tag,
                                 int32_t currentFrame, int32_t sleep, int32_t skipFrames,
                                 const float* centre, void* volume, float boundingRadius);

int32_t parBeginDags(ParserContext* context, ParseState* state, int32_t count);
int32_t parAddSubDag(ParserContext* context, ParseState* state, int32_t number);
int32_t parEndDag(ParserContext* context, ParseState* state, char* tag, void* sprite,
                  char* trackName);
int32_t parDefineHierarchicalSprite(ParserContext* context, ParseState* state, char* tag,
                                    const float* centre, void* volume, float boundingRadius);

int32_t parBeginPolyhedronFaces(ParserContext* context, ParseState* state, int32_t count);
int32_t parAddPolyhedronFace(ParserContext* context, ParseState* state);
int32_t parDefinePolyhedron(ParserContext* context, ParseState* state, char* tag,
                            float boundingRadius, float scaleFactor);
int32_t parBeginSpheres(ParserContext* context, ParseState* state, int32_t count);
int32_t parAddSphere(ParserContext* context, ParseState* state, float x, float y, float z,
                     float radius);
int32_t parDefineSphereList(ParserContext* context, ParseState* state, char* tag,
                            float boundingRadius, float scaleFactor);

// Frees what the sprite statements collected (objects made for them deleted).
void parFreeSpriteState(ParserContext* context, ParseState* state);

// --- Actors and callbacks ---------------------------------------------------

// CALLBACK name: the function of the NamedCallback the name tags, or null.
// The first miss of a parse shows a warning that does not count as an error.
ObjectCallback parFindCallback(ParserContext* context, const char* name);
// LOCATION region x y z heading pitch roll, kept in the state until the
// statement ends; `given` 0 clears it.
void parSetLocation(ParseState* state, int32_t given, int32_t regionNumber, float x, float y,
                    float z, int32_t heading, int32_t pitch, int32_t roll);
// ACTORDEF: the action list collected in the state, with sprites only.
int32_t parDefineActor(ParserContext* context, ParseState* state, char* tag, int32_t singleRegion,
                       char* callbackName, int32_t currentAction, void* volume, void* userData);
// ACTORINST. `size` is SPRITESIZE's two numbers (0, 0 when absent).
int32_t parCreateActor(ParserContext* context, ParseState* state, char* definitionName, char* tag,
                       int32_t active, int32_t currentAction, void* volume, const float* size,
                       float boundingRadius, float scaleFactor, char* soundName, void* userData);
// The steps after CreateActor: current action, sound, active-AI list. 0, or
// 1 after reporting.
int32_t PostActorCreate(ParserContext* context, ActorInstance* actor, const char* tag,
                        int32_t active, int32_t currentAction, const char* soundName);

// --- Sounds and waves ---------------------------------------------------------

void parSetSoundAmount(ParseState* state, int32_t which, int32_t given, int32_t positionBased,
                       float amount);
void parSetSoundSwitch(ParseState* state, int32_t which, int32_t value);
// The flag word of the settings given.
uint32_t parSoundFlags(const SoundSettings& settings);
// DRYWAVE / WETWAVE: the wave, defined under the tag (or the file name); null
// after reporting.
WaveDefinition* parDefineWave(ParserContext* context, const char* fileName, const char* tag);
int32_t parDefineSound(ParserContext* context, ParseState* state, char* tag, char* dryFile,
                       char* dryTag, char* wetFile, char* wetTag, int32_t voices, int32_t deltaTime,
                       int32_t destroyTime);
int32_t parCreateSound(ParserContext* context, ParseState* state, char* definitionName, char* tag,
                       const float* position, int32_t beginTime, int32_t deltaTime,
                       int32_t destroyTime);

// A statement whose objects this engine does not build: reported as
// "%s statements are not supported" with its keyword; 1.
int32_t parRefuseStatement(ParserContext* context, ParseState* state, const char* keyword);

}  // namespace vxe
