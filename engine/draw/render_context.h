// The render context: everything one view needs to turn a world and a camera
// into pixels — the shade or fog table of its pen array, the frame buffer of
// the current frame, the view matrix built from the camera, the fog settings
// and the draw-table pairs they choose, the colour key and clear settings,
// the work buffers of the whole polygon pipeline and the counters of the last
// frame. It is not a world object: its creator owns it and frees it with
// DestroyRenderContext. Every draw entry and painter gets it first.
#pragma once

#include <cstdint>

#include "engine/core/geometry.h"
#include "engine/draw/draw_tables.h"
#include "engine/draw/line_records.h"
#include "engine/draw/span_buffer.h"
#include "engine/scene/render_info.h"

namespace vxe {

struct World;
struct Camera;
struct PenArray;
struct PointLight;
struct ActorInstance;
struct RegionActorEntry;
struct Dag;
struct D3DBackEnd;
struct Region;
struct Sprite2DInstance;
struct Sprite3DInstance;
struct ParticleSpriteInstance;

// One vertex of the polygon pipeline's clip buffers. Positions are camera
// space, lens-scaled so that the view pyramid is |x| <= z, |y| <= z (or world
// space in the lighting buffer).
struct ClipVertex {
  float x, y, z;
  float light;  // 0 to 0.99999
  float fog;    // 0 to 0.99999
  float u, v;
  float nx, ny, nz;  // vertex normal (per-vertex-normal Gouraud)
  int32_t edge;      // edge variants: 1 when the edge to the next vertex runs along a clip plane
};
static_assert(sizeof(ClipVertex) == 44);

// A projected vertex of the rasterizers: x, y, light and fog in 12.20; u, v
// for the affine family; the other slots belong to the set-ups that use them.
struct ScreenVertex {
  int32_t x, y;
  int32_t light, fog;
  float u, v;
  int32_t extra[4];
};
static_assert(sizeof(ScreenVertex) == 40);

// One actor of the region being drawn (the world walk builds the list).
struct DisplayItem {
  RegionActorEntry* entry;
  float depth;  // along the view direction
  ActorInstance* actor;
  int32_t lodIndex;
  void* sprite;  // the sprite of that level of detail
};

// Work entries of the painters' tree walks.
struct BspStackEntry {
  int32_t kind;
  void* node;
};
struct SortNode {
  void* node;
  int32_t state;
};
struct DagStackEntry {
  Dag* dag;
  int32_t state;
};

// The planes of the containers being walked (kinds 1 and 2: in front of the
// face's plane, 3 and 4: behind it, 100: start of an enclosed container).
struct ClipPlane {
  float a, b, c, d;
};
struct ClipPlaneEntry {
  int32_t kind;
  void* face;
};
struct ClipPlaneFrame {
  int32_t remaining;  // display items after the container
  int32_t flagStart;
  int32_t flagCount;
  int32_t firstEntry;
  int32_t pathDepth;  // entries in use while a cell's items are painted
  int32_t planeBase;
  int32_t planeCount;  // the container's face count
  uint32_t exclusionMask;
};
struct ClipPlaneStack {
  uint32_t flagCapacity;
  int32_t* flags;
  uint32_t planeCapacity;
  ClipPlane* planes;
  uint32_t entryCapacity;
  ClipPlaneEntry* top;  // null when no planes are pushed
  ClipPlaneEntry* base;
  uint32_t frameCapacity;
  uint32_t frameCount;
  ClipPlaneFrame* frames;
};

struct RenderContext {
  int32_t type;  // kRenderContext
  // The user render-method table comes first so that code that needs only
  // the method checks can build a context from these three fields; every
  // later field defaults to zero for such a brace-built context (engine
  // contexts come zero-filled from CreateRenderContext anyway).
  uint32_t userMethodCount;
  int32_t* userMethods;  // userMethodCount methods, each 7 at creation

  // The pen array's ShadeTable (4 KB) or FogTable (64 KB); null without one.
  // A draw entry may point it at one fog level for one rasterizer call.
  const uint8_t* table{};
  PenArray* penArray{};

  // Frame fields, rewritten by every RenderWorld.
  uint32_t worldTime{};
  int32_t pitch{};  // bytes from one frame-buffer row to the next
  uint8_t* frameBase{};
  int32_t halfWidth{};   // 12.20: width << 19
  int32_t halfHeight{};  // 12.20: height << 19
  float nearDistance{};
  float farDistance{};
  float eyeOffset[3]{};        // minus the camera position
  float headlightIntensity{};  // radius^2 x level x 0.05 of the headlight; 0 without one
  PointLight* headlight{};     // the point light carried by the camera's actor

  RenderInfo renderInfo{};  // work copy (backdrop, 3D-sprite face); type 52

  int32_t clearFlag{};
  uint8_t clearColour{};
  uint8_t colourKey{};  // 253 at creation

  // Columns camera x, camera y and depth, each the weights of world x, y, z.
  float viewMatrix[9]{};
  float lensX[3]{};         // camera-x column x cot(half field of view)
  float lensY[3]{};         // camera-y column x cot x aspect
  float lensYInverse[3]{};  // camera-y column / (cot x aspect)
  float screenX[3]{};       // lensX x halfWidth / 16
  float screenY[3]{};       // lensY x halfHeight / 16

  int32_t viewVertexCapacity{};
  Vector3* viewVertices{};  // lens-scaled camera-space vertices of the region being drawn

  D3DBackEnd* d3d{};  // non-null selects the Direct3D path

  int32_t polygonsDrawn{};  // last frame
  int32_t regionsDrawn{};   // last frame
  float ambient{};          // of the region being drawn
  int32_t regionLightCount{};
  PointLight** regionLights{};
  float faceNormal[3]{};  // world-space normal of the sprite polygon being lit

  // Clip buffers, all of clipCapacity vertices.
  int32_t clipCapacity{};
  float* planeDistances{};  // 6 rows of clipCapacity
  ClipVertex* clipVertices{};
  ClipVertex* clipVerticesB{};
  ClipVertex* litVertices{};
  ScreenVertex* screenVertices{};

  // Rasterizer work area: written and read only by the rasterizer set-ups
  // and rasterizers (and the backdrop set-up).
  ScreenVertex* topVertex{};
  int32_t firstRow{}, lastRow{};        // 12.20 whole pixels
  int32_t firstColumn{}, lastColumn{};  // 12.20 whole pixels
  int32_t steepLineFirst{}, steepLineLast{};
  int32_t shallowLineFirst{}, shallowLineLast{};
  int32_t steepSlopeFixed{};    // 12.20
  int32_t shallowSlopeFixed{};  // 12.20
  int32_t lineRecordsUsed{};    // records filled by the last line-table build
  uint32_t lineRecordCapacity{};
  ConstZLineRecord* lineRecords{};
  int32_t constZMode{};   // 1 steep, 2 shallow, 3 horizontal
  int32_t lineFixed16{};  // 1: steep positions are 16.16
  // The texture gradients: s, t, w over screen pixels, u = s / w, v = t / w
  // (the perspective set-up writes the same nine floats).
  float gradSX{}, gradSY{}, gradS0{};
  float gradTX{}, gradTY{}, gradT0{};
  float gradWX{}, gradWY{}, gradW0{};
  float steepSlope{};
  float shallowSlope{};

  // Painter work area: the mesh about to be walked.
  float paintEye[3]{};
  Vector3* paintVertices{};
  float paintMatrix[9]{};
  float paintPosition[3]{};
  float paintCentreOffset[3]{};
  const float* paintNormalMatrix{};

  int32_t bspStackCapacity{};
  BspStackEntry* bspStack{};
  int32_t sortNodeCount{};
  SortNode* sortNodes{};
  int32_t lodIndex{};
  void* currentSprite{};
  ClipPlaneStack clipPlaneStack{};

  uint32_t drawnPixels{};  // pixels written in the current frame

  // The span buffer.
  int32_t rowCount{};
  SpanRowHead* rows{};
  uint32_t* rowCounts{};
  uint32_t scratchCapacity{};  // never below the largest row capacity
  CoveredInterval* scratch{};
  uint32_t columnCount{};
  ColumnSpanList* columns{};

  // Draw-table pairs (region table, sprite table).
  RegionDrawEntry* noFogRegionTable{};
  SpriteDrawEntry* noFogSpriteTable{};
  RegionDrawEntry* fogRegionTable{};
  SpriteDrawEntry* fogSpriteTable{};
  RegionDrawEntry* activeRegionTable{};
  SpriteDrawEntry* activeSpriteTable{};

  int32_t fogMode{};    // 0 none, 1 regions marked for fog, 2 everywhere
  float fogDistance{};  // d: depth beyond the fog start at which fog is complete
  float fogScale{};     // 0.99999 / d
  float fogBand{};      // d x 0.062499374: the depth range of one fog band
  float fogStart{};

  uint32_t regionClipMask{};
  uint32_t clipMask{};
  float pyramid[4]{};  // t, t / aspect, t^2 + 1, (t / aspect)^2 + 1

  int32_t displayCapacity{};
  int32_t displayCount{};
  int32_t displayCursor{};
  DisplayItem* displayItems{};
  int32_t restPainted{};

  int32_t dagStackCapacity{};
  DagStackEntry* dagStack{};
};

// Failure codes.
constexpr int32_t kErrNoPenArrayTable = -8210;
constexpr int32_t kErrNoVertexNormals = -8211;
constexpr int32_t kErrRenderMethodRemap = -8212;
constexpr int32_t kErrFieldOfView = -8213;

// The method of an unset or out-of-range user method.
constexpr int32_t kDefaultUserMethod = 7;
// Light and fog values run up to this float (0x3F7FFF58).
constexpr float kMaxLightLevel = 0.99999f;

// A new context for n user methods, its work arrays at their creation sizes,
// drawing through the Direct3D back end d3d (null: the rasterizers). Null
// when any allocation fails (or n is negative), with nothing left allocated.
// CreateRenderContext (engine/render/display.h) makes one for a display.
RenderContext* _vxeCreateRenderContext(int32_t n, D3DBackEnd* d3d);
// Frees the context and everything it owns; with flag, also deletes its pen
// array. 1 (also for a null context), or the first negative result of a step,
// the remaining steps skipped (the context then stays, emptied of what was
// freed, so the call may be repeated).
int32_t DestroyRenderContext(World* world, RenderContext* context, int32_t flag);

PenArray* GetRenderContextPenArray(const RenderContext* context);
// Attaches the pen array (null detaches) and takes its table; with flag the
// old pen array is deleted first. A pen array without a fog table turns fog
// off. 0.
int32_t SetRenderContextPenArray(World* world, RenderContext* context, PenArray* penArray,
                                 int32_t flag);
uint8_t GetRenderContextColorKey(const RenderContext* context);
int32_t SetRenderContextColorKey(RenderContext* context, uint8_t key);
int32_t GetRenderContextClear(const RenderContext* context);
int32_t SetRenderContextClear(RenderContext* context, int32_t flag);
uint8_t GetRenderContextClearColor(const RenderContext* context);
int32_t SetRenderContextClearColor(RenderContext* context, uint8_t index);
int32_t GetRenderContextFogMode(const RenderContext* context);
float GetRenderContextFogDistance(const RenderContext* context);
// Mode 0 none, 1 regions marked for fog, 2 everywhere; d is the fog distance.
// 0; -1 bad mode (nothing changed); -2 d not positive (the mode and table
// pairs are set, the distances kept); -3 modes 1 and 2 without a fog table.
int32_t SetRenderContextFog(RenderContext* context, int32_t mode, float d);

// The user method at index (bit 31 ignored), 7 when out of range.
uint32_t GetRenderMethodRemap(const RenderContext* context, uint32_t index);
// 1; kErrRenderMethodRemap when the index is out of range or the method above 1527.
int32_t SetRenderMethodRemap(RenderContext* context, uint32_t index, uint32_t method);

int32_t GetPolygonsDrawn(const RenderContext* context);
int32_t GetRegionsDrawn(const RenderContext* context);

// Screen position of a world point through the view of the last frame: 0, or
// kErrGeneral when the point is not beyond the near distance (nothing written).
int32_t ProjectPoint(const RenderContext* context, const Vector3* point, float* x, float* y);

// The view matrix and lens rows from the camera's angles and lens. 1, or
// kErrFieldOfView when the half field of view is not 1..127 (nothing written).
int32_t _vxeBuildViewMatrix(RenderContext* context, const Camera* camera);

// Internal allocators: 1, or -1 with the count 0; the frees set the count 0,
// free the array and return 1.
int32_t _vxeAllocViewVertices(RenderContext* context, int32_t count);
int32_t _vxeFreeViewVertices(RenderContext* context);
// n entries, each 7; n = 0 gives a null table.
int32_t _vxeAllocMethodRemapTable(RenderContext* context, int32_t n);
int32_t _vxeFreeMethodRemapTable(RenderContext* context);

// Work arrays of the clipping and painting stages, allocated here until
// those stages have modules of their own. Same result convention.
// Clip buffers: -1 to -5 name the first of the five allocations that failed.
int32_t _vxeAllocClipBuffers(RenderContext* context, int32_t n);
int32_t _vxeFreeClipBuffers(RenderContext* context);
int32_t _vxeAllocBspStack(RenderContext* context, uint32_t count);
int32_t _vxeFreeBspStack(RenderContext* context);
int32_t _vxeAllocSortNodes(RenderContext* context, uint32_t count);
int32_t _vxeFreeSortNodes(RenderContext* context);
int32_t _vxeAllocDagStack(RenderContext* context, uint32_t count);
int32_t _vxeFreeDagStack(RenderContext* context);

// Address of the context's drawn-pixel counter (the colour-keyed spans add
// the pixels they write through it).
inline uint32_t* _vxeSpanPixelCounter(RenderContext* context) { return &context->drawnPixels; }
// The colour-key byte.
inline uint8_t _vxeSpanColorKey(const RenderContext* context) { return context->colourKey; }

// The render-method setters of the scene's records: the method must be a
// built-in one or one of the context's user methods (a null context has
// none); otherwise kErrGeneral and nothing changes, as for an index outside
// the record.
int32_t SetRegionPolygonRenderMethod(const RenderContext* context, Region* region, uint32_t i,
                                     uint32_t method);
int32_t Set3DSpriteFaceRenderMethod(RenderContext* context, Sprite3DInstance* instance, int32_t i,
                                    uint32_t method);
int32_t Set2DSpriteRenderMethod(RenderContext* context, Sprite2DInstance* instance,
                                uint32_t method);
int32_t SetParticleSpriteRenderMethod(RenderContext* context, ParticleSpriteInstance* instance,
                                      uint32_t method);

}  // namespace vxe
