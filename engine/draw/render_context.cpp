/*
 * Manages the render context's whole lifetime: creation fills in the non-zero defaults and
 * allocates every work array at its creation size, and destruction releases them in a fixed order.
 * Between those two, the setters change the pen array, colour key, clear settings, fog and user
 * render methods. Fog settings choose which draw-table pairs the context holds, and a pen array
 * without fog forces fog off. _vxeBuildViewMatrix must run before ProjectPoint, which reads the
 * screen rows that it writes. The allocators share one convention: each frees the old array first
 * and returns 1, or a negative code.
 */
#include "engine/draw/render_context.h"

#include <cmath>

#include "engine/core/math_tables.h"
#include "engine/core/memory.h"
#include "engine/core/numeric.h"
#include "engine/core/types.h"
#include "engine/draw/palette.h"
#include "engine/draw/raster_vocabulary.h"
#include "engine/draw/work_array.h"
#include "engine/scene/camera.h"
#include "engine/scene/particle_sprite.h"
#include "engine/scene/region_query.h"
#include "engine/scene/sprite2d.h"
#include "engine/scene/sprite3d.h"

namespace vxe {

namespace {

// Creation sizes of the work arrays.
constexpr int32_t kViewVerticesAtCreation = 1024;
// Entry counts only; each array is reallocated at a larger size by its owner's allocator when
// needed.
constexpr int32_t kClipVerticesAtCreation = 32;
constexpr uint32_t kBspStackAtCreation = 512;
constexpr uint32_t kSortNodesAtCreation = 64;
constexpr uint32_t kDagStackAtCreation = 64;
constexpr int32_t kDisplayItemsAtCreation = 32;

// 0.99999 d / 16, the depth range of one fog band per unit of fog distance.
constexpr float kFogBandFactor = 0.062499374f;

// Sets only the no-fog and fog pairs. The active region and sprite tables are left as they were.
void SetTablePairs(RenderContext* context, RegionDrawEntry* noFogRegion,
                   SpriteDrawEntry* noFogSprite, RegionDrawEntry* fogRegion,
                   SpriteDrawEntry* fogSprite) {
  context->noFogRegionTable = noFogRegion;
  context->noFogSpriteTable = noFogSprite;
  context->fogRegionTable = fogRegion;
  context->fogSpriteTable = fogSprite;
}

// A null pen array counts as not fogged, so fog modes 1 and 2 are refused when no pen array is
// attached.
bool PenArrayIsFogged(const PenArray* penArray) {
  return penArray != nullptr && penArray->fogged != 0;
}

// The count is zeroed together with the free, so no items are ever counted in a released array.
void FreeDisplayList(RenderContext* context) {
  context->displayCount = 0;
  FreeWorkArray(context->displayCapacity, context->displayItems);
}

// Resets the whole stack to its zero value after the frees, so capacities are 0, top is null and
// no pointer is left to freed memory.
void FreeClipPlaneStack(RenderContext* context) {
  ClipPlaneStack& stack = context->clipPlaneStack;
  _vxeFree(stack.flags);
  _vxeFree(stack.planes);
  _vxeFree(stack.base);
  _vxeFree(stack.frames);
  stack = ClipPlaneStack{};
}

}  // namespace

// A negative n is refused before anything is allocated, so no context exists to clean up.
RenderContext* _vxeCreateRenderContext(int32_t n, D3DBackEnd* d3d) {
  if (n < 0) return nullptr;
  auto* context = _vxeNew<RenderContext>();
  if (context == nullptr) return nullptr;
  context->type = kRenderContext;
  context->renderInfo.type = kRenderInfo;
  context->colourKey = 253;
  // Everything else starts at zero: no pen array, clear off, no back end,
  // counters 0, an empty clip-plane stack.

  bool ok = _vxeAllocViewVertices(context, kViewVerticesAtCreation) > 0 &&
            _vxeAllocClipBuffers(context, kClipVerticesAtCreation) > 0 &&
            _vxeAllocBspStack(context, kBspStackAtCreation) > 0 &&
            _vxeAllocSortNodes(context, kSortNodesAtCreation) > 0 &&
            _vxeAllocDagStack(context, kDagStackAtCreation) > 0 &&
            _vxeAllocRowScratch(context, kSpanIntervalsAtCreation) > 0 &&
            _vxeAllocRowIntervals(context, kSpanRowsAtCreation, kSpanIntervalsAtCreation) > 0 &&
            _vxeAllocLineRecords(context, kLineRecordsAtCreation) > 0 &&
            _vxeAllocColumnSpanLists(context, kColumnsAtCreation, kColumnEntriesAtCreation) > 0 &&
            _vxeAllocMethodRemapTable(context, n) > 0;
  // The display list is allocated last and only when every earlier allocation succeeded; && stops
  // the chain at the first failure.
  ok = ok &&
       AllocWorkArray(context->displayCapacity, context->displayItems, kDisplayItemsAtCreation);
  if (!ok) {
    // Frees whatever the chain managed to allocate. Flag 0 skips the pen-array step, and no pen
    // array is attached yet anyway.
    DestroyRenderContext(nullptr, context, 0);
    return nullptr;
  }

  // Starts with fog off, so both table pairs hold the plain tables. fogDistance 1 gives fogScale
  // 0.99999 / 1 = kMaxLightLevel, matching what SetRenderContextFog would compute for d = 1.
  context->fogMode = 0;
  SetTablePairs(context, DrawTableRegion, DrawTableSprite, DrawTableRegion, DrawTableSprite);
  context->activeRegionTable = DrawTableRegion;
  context->activeSpriteTable = DrawTableSprite;
  context->fogStart = 0.0f;
  context->fogDistance = 1.0f;
  context->fogScale = kMaxLightLevel;
  context->d3d = d3d;
  return context;
}

namespace {

// A null context has no user methods, so the setters below then accept only built-in methods.
uint32_t UserMethodCount(const RenderContext* context) {
  return context != nullptr ? context->userMethodCount : 0;
}

}  // namespace

int32_t SetRegionPolygonRenderMethod(const RenderContext* context, Region* region, uint32_t i,
                                     uint32_t method) {
  return _vxeSetRegionPolygonRenderMethod(region, i, method, UserMethodCount(context));
}

int32_t Set3DSpriteFaceRenderMethod(RenderContext* context, Sprite3DInstance* instance, int32_t i,
                                    uint32_t method) {
  return _vxeSet3DSpriteFaceRenderMethod(instance, i, method, UserMethodCount(context));
}

int32_t Set2DSpriteRenderMethod(RenderContext* context, Sprite2DInstance* instance,
                                uint32_t method) {
  return _vxeSet2DSpriteRenderMethod(instance, method, UserMethodCount(context));
}

int32_t SetParticleSpriteRenderMethod(RenderContext* context, ParticleSpriteInstance* instance,
                                      uint32_t method) {
  return _vxeSetParticleSpriteRenderMethod(instance, method, UserMethodCount(context));
}

// The display list and clip-plane stack are freed first and cannot fail. The remaining steps run
// in table order, and a negative result returns at once with the context still allocated.
int32_t DestroyRenderContext(World* world, RenderContext* context, int32_t flag) {
  if (context == nullptr) return 1;
  FreeDisplayList(context);
  FreeClipPlaneStack(context);
  int32_t (*const steps[])(RenderContext*) = {
      _vxeFreeViewVertices,    _vxeFreeClipBuffers,      _vxeFreeBspStack,     _vxeFreeSortNodes,
      _vxeFreeDagStack,        _vxeFreeRowScratch,       _vxeFreeRowIntervals, _vxeFreeLineRecords,
      _vxeFreeColumnSpanLists, _vxeFreeMethodRemapTable,
  };
  for (auto step : steps) {
    int32_t result = step(context);
    if (result < 0) return result;
  }
  // The pen array is deleted only with flag. If deletion fails, the context keeps its pointer and
  // is not freed, so the call can be repeated.
  if (flag != 0 && context->penArray != nullptr) {
    int32_t result = vxeDeletePenArray(world, context->penArray);
    if (result < 0) return result;
    context->penArray = nullptr;
    context->table = nullptr;
  }
  _vxeFree(context);
  return 1;
}

PenArray* GetRenderContextPenArray(const RenderContext* context) { return context->penArray; }

// Always returns 0. The result of deleting the old pen array is not checked.
int32_t SetRenderContextPenArray(World* world, RenderContext* context, PenArray* penArray,
                                 int32_t flag) {
  // Deleting the pen array that is being attached again would leave the
  // context holding a freed one.
  if (flag != 0 && context->penArray != nullptr && context->penArray != penArray) {
    vxeDeletePenArray(world, context->penArray);
  }
  context->penArray = penArray;
  context->table = penArray != nullptr ? penArray->table : nullptr;
  // Mode 0 never fails, so a pen array without fog always leaves fog off here.
  if (!PenArrayIsFogged(penArray) && context->fogMode != 0) {
    SetRenderContextFog(context, 0, 0.0f);
  }
  return 0;
}

uint8_t GetRenderContextColorKey(const RenderContext* context) { return context->colourKey; }

int32_t SetRenderContextColorKey(RenderContext* context, uint8_t key) {
  context->colourKey = key;
  return 0;
}

int32_t GetRenderContextClear(const RenderContext* context) { return context->clearFlag; }

int32_t SetRenderContextClear(RenderContext* context, int32_t flag) {
  context->clearFlag = flag;
  return 0;
}

uint8_t GetRenderContextClearColor(const RenderContext* context) { return context->clearColour; }

int32_t SetRenderContextClearColor(RenderContext* context, uint8_t index) {
  context->clearColour = index;
  return 0;
}

int32_t GetRenderContextFogMode(const RenderContext* context) { return context->fogMode; }

float GetRenderContextFogDistance(const RenderContext* context) { return context->fogDistance; }

// The table pairs and fogMode are written before d is checked. A -2 result therefore leaves the
// new mode in effect, with the previous distance, scale and band.
int32_t SetRenderContextFog(RenderContext* context, int32_t mode, float d) {
  switch (mode) {
    case 0:
      SetTablePairs(context, DrawTableRegion, DrawTableSprite, DrawTableRegion, DrawTableSprite);
      break;
    case 1:
      if (!PenArrayIsFogged(context->penArray)) return -3;
      SetTablePairs(context, DrawTableRegion, DrawTableSprite, DrawTableRegionFog,
                    DrawTableSpriteFog);
      break;
    case 2:
      if (!PenArrayIsFogged(context->penArray)) return -3;
      SetTablePairs(context, DrawTableRegionFog, DrawTableSpriteFog, DrawTableRegionFog,
                    DrawTableSpriteFog);
      break;
    default: return -1;
  }
  context->fogMode = mode;
  if (mode == 0) return 0;
  // Positive by the bit pattern, so that -0.0 and 0.0 fail. A NaN, or a
  // distance so small that the scale overflows, would turn the fog level
  // into an out-of-range table offset: refused the same way.
  if (static_cast<int32_t>(FloatBits(d)) <= 0 || std::isnan(d)) return -2;
  // Worked example: d = 16 gives fogScale = 0.99999 / 16 ≈ 0.0625 and fogBand = 16 × 0.062499374 ≈
  // 0.99999. A tiny positive d such as 1e-39 makes the quotient about 1e39, beyond the float
  // range, so it becomes infinite.
  float scale = kMaxLightLevel / d;
  if (!std::isfinite(scale)) return -2;
  context->fogDistance = d;
  context->fogScale = scale;
  context->fogBand = d * kFogBandFactor;
  return 0;
}

// Masking off the user bit means index 3 and index 3 with the bit set read the same entry. Any
// index at or beyond userMethodCount, including every index when the table is empty, yields
// kDefaultUserMethod.
uint32_t GetRenderMethodRemap(const RenderContext* context, uint32_t index) {
  uint32_t i = index & ~kUserRenderMethodBit;
  if (i < context->userMethodCount) return static_cast<uint32_t>(context->userMethods[i]);
  return kDefaultUserMethod;
}

// The method is range-checked only against kMaxRenderMethod. Whether it names a user method is not
// checked here.
int32_t SetRenderMethodRemap(RenderContext* context, uint32_t index, uint32_t method) {
  uint32_t i = index & ~kUserRenderMethodBit;
  if (i >= context->userMethodCount || method > kMaxRenderMethod) return kErrRenderMethodRemap;
  context->userMethods[i] = static_cast<int32_t>(method);
  return 1;
}

int32_t GetPolygonsDrawn(const RenderContext* context) { return context->polygonsDrawn; }

int32_t GetRegionsDrawn(const RenderContext* context) { return context->regionsDrawn; }

// eyeOffset holds minus the camera position, so q is the point relative to the camera. Row 6..8 of
// the view matrix gives its depth.
int32_t ProjectPoint(const RenderContext* context, const Vector3* point, float* x, float* y) {
  float q[3] = {point->x + context->eyeOffset[0], point->y + context->eyeOffset[1],
                point->z + context->eyeOffset[2]};
  const float* depth = &context->viewMatrix[6];
  float z = q[0] * depth[0] + q[1] * depth[1] + q[2] * depth[2];
  // Written as !(z > near) so that a NaN depth is refused too.
  if (!(z > context->nearDistance)) return kErrGeneral;
  float sx = q[0] * context->screenX[0] + q[1] * context->screenX[1] + q[2] * context->screenX[2];
  // The /16 built into screenX and screenY, together with the 1/65536 here, divide by 2^20. So sx
  // × kF16 / z is x/z times the half width in pixels. For example, 640 wide with x/z = 0.5 gives
  // 320 + 160 = 480. Y is subtracted, so positive camera y lands above the centre row.
  float sy = q[0] * context->screenY[0] + q[1] * context->screenY[1] + q[2] * context->screenY[2];
  constexpr float kF16 = 1.0f / 65536.0f;
  *x = static_cast<float>(context->halfWidth) * kF1220Unit + sx * kF16 / z;
  *y = static_cast<float>(context->halfHeight) * kF1220Unit - sy * kF16 / z;
  return 0;
}

int32_t _vxeBuildViewMatrix(RenderContext* context, const Camera* camera) {
  int32_t fov = TruncToInt32(camera->halfFieldOfView);
  // The unsigned subtraction accepts only 1..127. A value of 0 wraps to 0xFFFFFFFF, and 128 gives
  // 127; both fail.
  if (static_cast<uint32_t>(fov) - 1u >= 127u) return kErrFieldOfView;
  const MathTables& t = *g_mathTables;
  // Masking wraps any angle, negative ones included, onto the 512-entry tables. For example, a
  // heading of -1 becomes 511.
  int32_t h = TruncToInt32(camera->heading) & 511;
  int32_t p = TruncToInt32(camera->pitch) & 511;
  int32_t r = TruncToInt32(camera->roll) & 511;
  float ch = t.cosFloat[h], sh = t.sinFloat[h];
  float cp = t.cosFloat[p], sp = t.sinFloat[p];
  float cr = t.cosFloat[r], sr = t.sinFloat[r];

  float* m = context->viewMatrix;
  // Camera x.
  m[0] = cr * sh + ch * sr * sp;
  m[1] = sh * sr * sp - cr * ch;
  m[2] = -sr * cp;
  // Camera y.
  m[3] = sh * sr - ch * cr * sp;
  m[4] = -sr * ch - sh * cr * sp;
  m[5] = cr * cp;
  // Depth.
  m[6] = cp * ch;
  m[7] = cp * sh;
  m[8] = sp;

  // The cotangent comes from the table entry for the whole-number half field of view. Aspect
  // scales only the camera-y rows.
  float c = t.tangentNodes[fov].cotangent;
  float ca = c * camera->aspect;
  float hw = static_cast<float>(context->halfWidth);
  float hh = static_cast<float>(context->halfHeight);
  for (int k = 0; k < 3; ++k) {
    context->lensX[k] = c * m[k];
    context->lensY[k] = ca * m[3 + k];
    context->lensYInverse[k] = m[3 + k] / ca;
    // Uses the same halfWidth / 16 that ProjectPoint undoes with its 1/65536 factor.
    context->screenX[k] = context->lensX[k] * hw / 16.0f;
    context->screenY[k] = context->lensY[k] * hh / 16.0f;
  }
  return 1;
}

int32_t _vxeAllocViewVertices(RenderContext* context, int32_t count) {
  return AllocWorkArray(context->viewVertexCapacity, context->viewVertices, count) ? 1 : -1;
}

int32_t _vxeFreeViewVertices(RenderContext* context) {
  FreeWorkArray(context->viewVertexCapacity, context->viewVertices);
  return 1;
}

// The old table is freed first, so even a failing call leaves no table behind. n = 0 ends with a
// null table and count 0, which GetRenderMethodRemap treats as all-default.
int32_t _vxeAllocMethodRemapTable(RenderContext* context, int32_t n) {
  _vxeFreeMethodRemapTable(context);
  if (n < 0) return -1;
  if (n == 0) return 1;
  if (!AllocWorkArray(context->userMethodCount, context->userMethods, n)) return -1;
  for (int32_t i = 0; i < n; ++i) context->userMethods[i] = kDefaultUserMethod;
  return 1;
}

int32_t _vxeFreeMethodRemapTable(RenderContext* context) {
  FreeWorkArray(context->userMethodCount, context->userMethods);
  return 1;
}

// --- Work arrays of the clipping and painting stages -----------------------

int32_t _vxeAllocClipBuffers(RenderContext* context, int32_t n) {
  // Freeing first means a reallocation replaces the old buffers rather than adding to them.
  _vxeFreeClipBuffers(context);
  if (n < 0) return -1;
  // Widening to 64 bits keeps 6 × n from overflowing int32 for large n. planeDistances holds one
  // row of n distances per clip plane.
  const int64_t count = n;
  context->planeDistances = _vxeNewArray<float>(count * 6);
  int32_t result = 1;
  if (context->planeDistances == nullptr) {
    result = -1;
  } else if ((context->clipVertices = _vxeNewArray<ClipVertex>(count)) == nullptr) {
    result = -2;
  } else if ((context->clipVerticesB = _vxeNewArray<ClipVertex>(count)) == nullptr) {
    result = -3;
  } else if ((context->litVertices = _vxeNewArray<ClipVertex>(count)) == nullptr) {
    result = -4;
  } else if ((context->screenVertices = _vxeNewArray<ScreenVertex>(count)) == nullptr) {
    result = -5;
  }
  // On any failure every buffer, including those already allocated, is released, so capacity stays
  // 0 with all pointers null.
  if (result < 0) {
    _vxeFreeClipBuffers(context);
    return result;
  }
  // The capacity is set only once all five arrays exist, so a non-zero clipCapacity means every
  // buffer has clipCapacity entries.
  context->clipCapacity = n;
  return 1;
}

int32_t _vxeFreeClipBuffers(RenderContext* context) {
  context->clipCapacity = 0;
  _vxeFree(context->planeDistances);
  _vxeFree(context->clipVertices);
  _vxeFree(context->clipVerticesB);
  _vxeFree(context->litVertices);
  _vxeFree(context->screenVertices);
  context->planeDistances = nullptr;
  context->clipVertices = nullptr;
  context->clipVerticesB = nullptr;
  // The pointers are nulled after the frees, so a later allocation or destroy finds no buffers.
  context->litVertices = nullptr;
  context->screenVertices = nullptr;
  return 1;
}

namespace {

// Adapts AllocWorkArray's true or false result to the 1 / -1 convention. The count arrives
// unsigned from the stack and node allocators.
template <typename T>
int32_t AllocPool(int32_t& capacity, T*& array, uint32_t count) {
  return AllocWorkArray(capacity, array, count) ? 1 : -1;
}

template <typename T>
int32_t FreePool(int32_t& capacity, T*& array) {
  FreeWorkArray(capacity, array);
  return 1;
}

}  // namespace

int32_t _vxeAllocBspStack(RenderContext* context, uint32_t count) {
  return AllocPool(context->bspStackCapacity, context->bspStack, count);
}

int32_t _vxeFreeBspStack(RenderContext* context) {
  return FreePool(context->bspStackCapacity, context->bspStack);
}

int32_t _vxeAllocSortNodes(RenderContext* context, uint32_t count) {
  // sortNodeCount serves as this array's capacity field.
  return AllocPool(context->sortNodeCount, context->sortNodes, count);
}

int32_t _vxeFreeSortNodes(RenderContext* context) {
  return FreePool(context->sortNodeCount, context->sortNodes);
}

int32_t _vxeAllocDagStack(RenderContext* context, uint32_t count) {
  return AllocPool(context->dagStackCapacity, context->dagStack, count);
}

int32_t _vxeFreeDagStack(RenderContext* context) {
  return FreePool(context->dagStackCapacity, context->dagStack);
}

}  // namespace vxe
