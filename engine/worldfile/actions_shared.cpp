// The parse state and the forms shared by many statements: vertex and index
// lists, render specs with their texture, sprite references, the bounding
// sphere of a region and the edge polygons of obstacles.
#include <cmath>
#include <cstring>

#include "engine/core/dictionary.h"
#include "engine/core/float_math.h"
#include "engine/core/memory.h"
#include "engine/core/object.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/scene/bitmap_info.h"
#include "engine/scene/composite_sprite.h"
#include "engine/scene/hierarchical_sprite.h"
#include "engine/scene/particle_sprite.h"
#include "engine/scene/polyhedron.h"
#include "engine/scene/simple_sprite.h"
#include "engine/scene/sphere_list.h"
#include "engine/scene/sprite2d.h"
#include "engine/scene/sprite3d.h"
#include "engine/scene/sprite4d.h"
#include "engine/scene/track.h"
#include "engine/scene/volume.h"
#include "engine/worldfile/parser_context.h"
#include "engine/worldfile/region_parts.h"
#include "engine/worldfile/statement_actions.h"

namespace vxe {

// Allocated with _vxeNew and released only through parFreeParseState, which frees the lists, the
// render spec, the region build and the sprite state before the state itself.
ParseState* parCreateParseState() { return _vxeNew<ParseState>(); }

namespace {

// The next item of an open-ended list: it grows by 10 when full. Null after
// reporting "out of memory".
void* NextListItem(ParserContext* context, ParseArray* list, int32_t elementSize) {
  // A list whose element size is still zero has not been used yet, so the first call sets it up
  // with room for no elements, and later calls keep the size it was first given.
  if (list->elementSize == 0) parArrayInit(list, elementSize, 0);
  // The capacity is compared with INT32_MAX - 10 so that capacity + 10 cannot overflow. For
  // example, a full list of 20 is reserved to 30.
  if (parArrayIsFull(list) &&
      (list->capacity > INT32_MAX - 10 || parArrayReserve(list, list->capacity + 10) != 0)) {
    parError(context, "out of memory");
    return nullptr;
  }
  // parArrayNext can still fail after a successful reserve, so its result is checked again.
  void* item = parArrayNext(list);
  if (item == nullptr) parError(context, "out of memory");
  return item;
}

}  // namespace

// Returns 0 once the contents of info are stored in the next slot of the list, and 1 after
// reporting an error. A null info is refused before the list is touched.
int32_t parAddToRenderList(ParserContext* context, ParseArray* list, const RenderInfo* info) {
  if (info == nullptr) {
    parError(context, "can not add NULL to render list");
    return 1;
  }
  auto* item = static_cast<RenderInfo*>(NextListItem(context, list, sizeof(RenderInfo)));
  if (item == nullptr) return 1;
  *item = *info;
  return 0;
}

// Stores the sprite pointer itself in a pointer-sized slot. The list grows by 10 whenever it is
// full.
int32_t parAddToSpriteInstList(ParserContext* context, ParseArray* list, void* sprite) {
  if (sprite == nullptr) {
    parError(context, "can not add NULL to sprite inst list");
    return 1;
  }
  auto* item = static_cast<void**>(NextListItem(context, list, sizeof(void*)));
  if (item == nullptr) return 1;
  *item = sprite;
  return 0;
}

// Takes ownership of block. The guard frees it if no slot can be had, so after a return of 1 the
// caller must neither use nor free it.
int32_t parAddToMemoryBlockList(ParserContext* context, ParseArray* list, void* block) {
  if (block == nullptr) {
    parError(context, "can not add NULL to memory block list");
    return 1;
  }
  FreeGuard<> owned(block);
  auto* item = static_cast<void**>(NextListItem(context, list, sizeof(void*)));
  if (item == nullptr) return 1;
  *item = owned.release();
  return 0;
}

// A null state is allowed, and so is a null context. Only the context's current-region fields are
// reset, so the context no longer points into the region build freed above.
void parFreeParseState(ParserContext* context, ParseState* state) {
  if (state == nullptr) return;
  parFreeRegionBuild(context, &state->region);
  parFreeActionList(context, &state->actions);
  parArrayFree(&state->indices);
  parFreeRenderSpec(context, state->spec);
  parArrayFree(&state->uvs);
  parArrayFree(&state->frames);
  parArrayFree(&state->levels);
  parArrayFree(&state->trackFrames);
  parArrayFree(&state->worldNodes);
  parFreeSpriteState(context, state);
  if (context != nullptr) {
    context->currentRegion = nullptr;
    context->currentRegionIndex = 0;
  }
  _vxeFree(state);
}

// Serves lists whose size was announced by a count keyword. A full list means the input gave more
// items than announced, which is reported instead of growing the list. For example, a count of 3
// takes three items and refuses the fourth.
void* parNextItem(ParserContext* context, ParseArray* array, const char* countKeyword) {
  if (parArrayIsFull(array)) {
    parError(context, "more items than %s announced", countKeyword);
    return nullptr;
  }
  void* item = parArrayNext(array);
  if (item == nullptr) parError(context, "out of memory");
  return item;
}

// Drops any previous contents of array and sets its capacity to exactly count. A negative count is
// refused and leaves the array as it was.
int32_t parBeginArray(ParserContext* context, ParseArray* array, int32_t elementSize, int32_t count,
                      const char* countKeyword) {
  if (count < 0) {
    parError(context, "invalid count for %s: %d", countKeyword, count);
    return 1;
  }
  parArrayFree(array);
  parArrayInit(array, elementSize, count);
  return 0;
}

// Always reports an error and returns 1; the state is not read.
int32_t parRefuseStatement(ParserContext* context, ParseState*, const char* keyword) {
  parError(context, "%s statements are not supported", keyword);
  return 1;
}

// ---- Vertex and index lists -------------------------------------------------

int32_t parBeginPoints(ParserContext* context, ParseState* state, ParseArray* target, int32_t count,
                       const char* countKeyword) {
  // Remembers the target and its keyword so that parAddPoint, which gets neither, appends to the
  // same list and names the same keyword in its overflow message.
  state->points = target;
  state->pointsKeyword = countKeyword;
  return parBeginArray(context, target, sizeof(Vector3), count, countKeyword);
}

int32_t parAddPoint(ParserContext* context, ParseState* state, float x, float y, float z) {
  // Needs parBeginPoints first, since state->points is whatever list that call last set.
  return parAddItem(context, state->points, state->pointsKeyword, Vector3{x, y, z});
}

int32_t parBeginIndexList(ParserContext* context, ParseState* state, int32_t count) {
  return parBeginArray(context, &state->indices, sizeof(int32_t), count, "NUMVERTICES");
}

int32_t parAddIndex(ParserContext* context, ParseState* state, int32_t number) {
  // The number is passed through parIndexOf before it is stored. parCheckPolygonInput later tests
  // the stored value against 0 to vertexCount - 1 and reports it plus one.
  return parAddItem(context, &state->indices, "NUMVERTICES", parIndexOf(number));
}

// ---- Render specs -----------------------------------------------------------

int32_t parUserDefinedMethod(ParserContext* context, int32_t number, uint32_t* method) {
  // User methods count from 1; 0 or less would wrap into the built-in range.
  if (number < 1) {
    parError(context, "invalid user-defined render method: %d", number);
    return 1;
  }
  *method = kUserRenderMethodBit + static_cast<uint32_t>(number) - 1u;
  return 0;
}

// Frees any unfinished spec and its UV pairs before starting a new one. The UV list is given the
// largest count, so the announced-count check in parAddUV sets no practical limit on the number of
// pairs.
int32_t parBeginRenderSpec(ParserContext* context, ParseState* state, uint32_t method) {
  parFreeRenderSpec(context, state->spec);
  parArrayFree(&state->uvs);
  state->spec = _vxeNew<RenderSpec>();
  if (state->spec == nullptr) {
    parError(context, "out of memory");
    return 1;
  }
  state->spec->info.type = kRenderInfo;
  state->spec->info.renderMethod = method;
  parArrayInit(&state->uvs, 2 * sizeof(float), INT32_MAX);
  return 0;
}

// Needs a spec from parBeginRenderSpec. parDiscardObject leaves the null object alone, so a later
// parSetTexture or parFreeRenderSpec can discard this placeholder without effect.
void parBeginRenderInfoBlock(ParseState* state) { state->spec->info.texture = &_vxeNullObject; }

// A nonzero v picks the V axis and zero picks the U axis. The stored axis is the given vector
// divided by n: n = 2 with (4, 0, 0) gives (2, 0, 0). A zero or NaN n is refused because dividing
// by it would give infinities or NaN.
int32_t parSetTextureAxis(ParserContext* context, ParseState* state, int32_t v, float n, float x,
                          float y, float z) {
  if (n == 0.0f || std::isnan(n)) {
    parError(context, "%s scale must not be zero", v != 0 ? "VAXIS" : "UAXIS");
    return 1;
  }
  float* axis = v != 0 ? state->spec->info.vAxis : state->spec->info.uAxis;
  axis[0] = x / n;
  axis[1] = y / n;
  axis[2] = z / n;
  return 0;
}

int32_t parSetTexture(ParserContext* context, ParseState* state, char* name, int32_t skipFrames) {
  // Takes ownership of name, which is freed on every return.
  FreeGuard<char> owned(name);
  void* object = FindEntryInDictionary(context->world, name);
  if (IsSimpleSpriteDefinition(object) == 0) {
    parError(context, "no simple sprite definition for %s", name);
    return 1;
  }
  SimpleSpriteInstance* texture =
      CreateSimpleSprite(context->world, static_cast<SimpleSpriteDefinition*>(object));
  // A failed creation leaves the surface without a texture.
  if (texture != nullptr) SetSimpleSpriteOption(texture, skipFrames);
  RenderInfo& info = state->spec->info;
  // The old texture is discarded only after the lookup has succeeded, so a refused name keeps the
  // previous texture in place.
  parDiscardObject(context, info.texture);
  info.texture = texture;
  return 0;
}

int32_t parAddUV(ParserContext* context, ParseState* state, float u, float v) {
  auto* pair = static_cast<float*>(parNextItem(context, &state->uvs, "UV"));
  if (pair == nullptr) return 1;
  pair[0] = u;
  pair[1] = v;
  return 0;
}

// Works from the first frame's bitmap of a simple sprite texture: the axes are divided by the
// bitmap size and the UV pairs multiplied by it. With a 64 by 32 bitmap, a U axis of (128, 0, 0)
// becomes (2, 0, 0) and a pair (0.5, 0.5) becomes (32, 16). Any other texture, or a size that is
// not positive, leaves the spec unchanged.
void parScaleUVs(RenderSpec* spec) {
  if (spec == nullptr || ObjectTypeOf(spec->info.texture) != kSimpleSpriteInstance) return;
  auto* texture = static_cast<SimpleSpriteInstance*>(spec->info.texture);
  const SimpleSpriteDefinition* definition = texture->definition;
  if (definition == nullptr || definition->frameCount < 1 || definition->bitmaps == nullptr) return;
  const BMInfo* bitmap = BMInfoOf(definition->bitmaps[0]);
  if (bitmap == nullptr || bitmap->width <= 0 || bitmap->height <= 0) return;
  const float width = static_cast<float>(bitmap->width);
  const float height = static_cast<float>(bitmap->height);
  RenderInfo& info = spec->info;
  for (float& u : info.uAxis) u /= width;
  for (float& v : info.vAxis) v /= height;
  // Relies on uvCount already holding the pair count, which parEndRenderSpec sets before calling
  // this.
  for (int32_t i = 0; info.uvs != nullptr && i < spec->uvCount; ++i) {
    info.uvs[2 * i] *= width;
    info.uvs[2 * i + 1] *= height;
  }
}

// Hands the spec to the caller, who then owns it together with its UV array, and clears
// state->spec so parFreeParseState does not free it. The count is read before the UV list is
// detached into info.uvs, and scaling runs last.
RenderSpec* parEndRenderSpec(ParserContext*, ParseState* state) {
  RenderSpec* spec = state->spec;
  state->spec = nullptr;
  spec->uvCount = parArrayCount(&state->uvs);
  spec->info.uvs = static_cast<float*>(parArrayDetach(&state->uvs));
  parScaleUVs(spec);
  return spec;
}

// Null is allowed. The texture goes through parDiscardObject, which leaves the null object alone.
void parFreeRenderSpec(ParserContext* context, RenderSpec* spec) {
  if (spec == nullptr) return;
  parDiscardObject(context, spec->info.texture);
  _vxeFree(spec->info.uvs);
  _vxeFree(spec);
}

// A spec without UV pairs passes any vertex count. A negative vertexCount marks a place where
// pairs are not allowed at all. Otherwise there must be exactly one pair per vertex, so 4 indices
// need 4 pairs.
int32_t parCheckUVCount(ParserContext* context, const RenderSpec* spec, int32_t vertexCount) {
  if (spec->uvCount == 0) return 0;
  if (vertexCount < 0) {
    parError(context, "UV pairs are not allowed here");
    return 1;
  }
  if (spec->uvCount != vertexCount) {
    parError(context, "wrong number of UV pairs");
    return 1;
  }
  return 0;
}

// Always returns 1, so a caller can return its result directly as the failure code.
int32_t parDropPolygonInput(ParserContext* context, ParseState* state, RenderSpec* spec) {
  parFreeRenderSpec(context, spec);
  parArrayFree(&state->indices);
  return 1;
}

// On any failure both spec and the index list are freed, so the caller must not use spec
// afterwards; on success both are kept. rangeMessage receives the bad index plus one: stored index
// 7 with 5 vertices is reported as 8.
int32_t parCheckPolygonInput(ParserContext* context, ParseState* state, RenderSpec* spec,
                             int32_t vertexCount, const char* rangeMessage) {
  const int32_t count = parArrayCount(&state->indices);
  if (parCheckUVCount(context, spec, count)) return parDropPolygonInput(context, state, spec);
  const auto* indices = static_cast<const int32_t*>(parArrayData(&state->indices));
  for (int32_t i = 0; i < count; ++i) {
    if (indices[i] < 0 || indices[i] >= vertexCount) {
      parError(context, rangeMessage, indices[i] + 1);
      return parDropPolygonInput(context, state, spec);
    }
  }
  return 0;
}

// ---- Sprite references and discarded objects ------------------------------

namespace {

// Links a grammar token to the definition type its name must have, and to the two messages used
// when the lookup or the creation fails.
struct SpriteKind {
  int32_t keyword;  // token code
  int32_t definitionType;
  const char* notFound;
  const char* notCreated;
};

// Token codes of the sprite keywords (world_grammar.y declares the same).
constexpr SpriteKind kSpriteKinds[] = {
    {258, kSimpleSpriteDefinition, "no definition for simple sprite: %s",
     "could not create Simple Sprite"},
    {157, kSprite2DDefinition, "no definition for 2D sprite: %s", "could not create 2D Sprite"},
    {160, kSprite3DDefinition, "no definition for 3D sprite: %s", "could not create 3D Sprite"},
    {163, kSprite4DDefinition, "no definition for 4D sprite: %s", "could not create 4D Sprite"},
    {239, kParticleSpriteDefinition, "no definition for particle sprite: %s",
     "could not create Particle Sprite"},
    {175, kCompositeSpriteDefinition, "no definition for composite sprite: %s",
     "could not create Composite Sprite"},
    {225, kHierarchicalSpriteDefinition, "no definition for hierarchical sprite: %s",
     "could not create Hierarchical Sprite"},
};

// An instance of a sprite definition, with the definition's own volume.
void* CreateSpriteOfDefinition(World* world, void* definition) {
  switch (ObjectTypeOf(definition)) {
    case kSimpleSpriteDefinition:
      return CreateSimpleSprite(world, static_cast<SimpleSpriteDefinition*>(definition));
    case kSprite2DDefinition:
      return Create2DSprite(world, static_cast<Sprite2DDefinition*>(definition), nullptr);
    case kSprite3DDefinition:
      return Create3DSprite(world, static_cast<Sprite3DDefinition*>(definition), nullptr);
    case kSprite4DDefinition:
      return Create4DSprite(world, static_cast<Sprite4DDefinition*>(definition), nullptr);
    case kParticleSpriteDefinition:
      return CreateParticleSprite(world, static_cast<ParticleSpriteDefinition*>(definition),
                                  nullptr);
    case kCompositeSpriteDefinition:
      return CreateCompositeSprite(world, static_cast<CompositeSpriteDefinition*>(definition),
                                   nullptr);
    case kHierarchicalSpriteDefinition:
      return CreateHierarchicalSpriteInstance(
          world, static_cast<HierarchicalSpriteDefinition*>(definition), nullptr);
    default: return nullptr;
  }
}

}  // namespace

// name is freed on every path. Kind 0 gives the null object without a lookup. Any other kind must
// appear in kSpriteKinds, and the dictionary entry must have that kind's definition type;
// otherwise an error is reported and null is returned.
void* parCreateSpriteReference(ParserContext* context, int32_t kind, char* name) {
  FreeGuard<char> owned(name);
  if (kind == 0) return &_vxeNullObject;
  const SpriteKind* spriteKind = nullptr;
  for (const SpriteKind& k : kSpriteKinds) {
    if (k.keyword == kind) spriteKind = &k;
  }
  void* definition = FindEntryInDictionary(context->world, name);
  if (spriteKind == nullptr || ObjectTypeOf(definition) != spriteKind->definitionType) {
    parError(context, spriteKind != nullptr ? spriteKind->notFound : "no definition for sprite: %s",
             name);
    return nullptr;
  }
  void* sprite = CreateSpriteOfDefinition(context->world, definition);
  // The message is passed as an argument to "%s", so it is printed as written and not read as a
  // format.
  if (sprite == nullptr) parError(context, "%s", spriteKind->notCreated);
  return sprite;
}

// Does nothing for a null object or a null context. The null object and the own-volume marker are
// kept, the four volume types are deleted directly, and any other type outside the listed range is
// left untouched.
void parDiscardObject(ParserContext* context, void* object) {
  if (object == nullptr || context == nullptr) return;
  const int32_t type = ObjectTypeOf(object);
  switch (type) {
    case kNullObject:
    case kOwnVolumeMarker: return;
    case kSphereVolume:
    case kOffsetSphereVolume:
    case kBoundingVolume:
    case kOffsetBoundingVolume: DeleteVolume(context->world, object); return;
    default: break;
  }
  // Listed objects made for a statement that did not finish: deleted through
  // their kind, which refuses while anything still references them.
  if (type >= kFirstListedType && type <= kLastListedType) {
    if (const auto deleteObject = GetObjectKindOps(type).deleteObject) {
      deleteObject(context->world, object);
    }
  }
}

namespace {

// The calls of one collision-volume form and the noun its messages use.
template <typename Definition, typename Instance>
struct VolumeForm {
  int32_t definitionType;
  const char* noun;
  Instance* (*create)(World*, Definition*);
  int32_t (*setTag)(World*, Instance*, const char*);
  int32_t (*setScale)(Instance*, float);
  int32_t (*remove)(World*, Instance*);
};

// The polyhedron and sphere-list forms differ only in these calls and nouns, so one CreateVolume
// serves both.
constexpr VolumeForm<PolyhedronDefinition, PolyhedronInstance> kPolyhedronForm{
    kPolyhedronDefinition,    "polyhedron",    CreatePolyhedron, SetPolyhedronTag,
    SetPolyhedronScaleFactor, DeletePolyhedron};

constexpr VolumeForm<SphereListDefinition, SphereListInstance> kSphereListForm{
    kSphereListDefinition,    "sphere list",   CreateSphereList, SetSphereListTag,
    SetSphereListScaleFactor, DeleteSphereList};

// Takes ownership of both strings and frees them on every return. A null tag skips tagging, and a
// scale of 0 skips scaling. Tagging is tried first, and if it fails scaling is not tried. On
// either failure the new instance is removed before null is returned.
template <typename Definition, typename Instance>
void* CreateVolume(ParserContext* context, const VolumeForm<Definition, Instance>& form,
                   char* definitionName, char* tag, float scale) {
  FreeGuard<char> ownedName(definitionName);
  FreeGuard<char> ownedTag(tag);
  void* definition = FindEntryInDictionary(context->world, definitionName);
  if (ObjectTypeOf(definition) != form.definitionType) {
    parError(context, "no definition for %s: %s", form.noun, definitionName);
    return nullptr;
  }
  Instance* instance = form.create(context->world, static_cast<Definition*>(definition));
  if (instance == nullptr) {
    parError(context, "could not create %s", form.noun);
    return nullptr;
  }
  const char* failure = nullptr;
  if (tag != nullptr && form.setTag(context->world, instance, tag) != 0) {
    failure = "cannot set %s tag";
  } else if (scale != 0.0f && form.setScale(instance, scale) != 0) {
    failure = "cannot set %s scale factor";
  }
  if (failure == nullptr) return instance;
  parError(context, failure, form.noun);
  form.remove(context->world, instance);
  return nullptr;
}

}  // namespace

void* parCreatePolyhedron(ParserContext* context, char* definitionName, char* tag, float scale) {
  return CreateVolume(context, kPolyhedronForm, definitionName, tag, scale);
}

void* parCreateSphereList(ParserContext* context, char* definitionName, char* tag, float scale) {
  return CreateVolume(context, kSphereListForm, definitionName, tag, scale);
}

// ---- Geometry helpers -------------------------------------------------------

int32_t CreateBoundingSphere(ParserContext* context, Region* region) {
  if (region == nullptr) {
    parError(context, "CreateBoundingSphere: invalid region");
    return 1;
  }
  // A region with no vertices may have a null vertex list and still goes on to
  // _vxeRegionBoundingSphere.
  if (region->vertices == nullptr && region->vertexCount > 0) {
    parError(context, "CreateBoundingSphere: invalid vertex list");
    return 1;
  }
  _vxeRegionBoundingSphere(region);
  return 0;
}

// Returns 2 when |x| is largest, 3 when |y| is and 1 when |z| is. Ties go to x before y and to y
// before z, so (0.2, -0.9, 0.9) gives 3.
int32_t parDominantAxis(const Vector3& n) {
  const float ax = std::fabs(n.x);
  const float ay = std::fabs(n.y);
  const float az = std::fabs(n.z);
  if (ax >= ay && ax >= az) return 2;
  if (ay >= az) return 3;
  return 1;
}

namespace {

float Distance(const Vector3& a, const Vector3& b) {
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  const float dz = b.z - a.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// A plane whose normal came out zero or not a number (corners on one line,
// or coordinates too large) has no use for collision or drawing.
bool UsableNormal(const Vector3& n, float d) {
  if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z) || !std::isfinite(d)) {
    return false;
  }
  return n.x != 0.0f || n.y != 0.0f || n.z != 0.0f;
}

}  // namespace

// Edge i runs from indices[i] to indices[i + 1], and the last edge closes back to indices[0]. The
// edges point into vertices, so that array must outlive the polygon. Every index is checked before
// anything is allocated. On any failure the polygon is left reset, with only its kind set and no
// edges. The prefix starts every message.
int32_t parBuildEdgePolygon(ParserContext* context, EdgePolygon* polygon, const int32_t* indices,
                            int32_t count, Vector3* vertices, int32_t vertexCount,
                            const char* prefix) {
  *polygon = EdgePolygon{};
  polygon->kind = kEdgePolygon;
  for (int32_t i = 0; i < count; ++i) {
    if (indices[i] < 0 || indices[i] >= vertexCount) {
      parError(context, "%sindex out of range", prefix);
      return 1;
    }
  }
  FreeGuard<Edge> edges;
  // With fewer than 3 indices no edges are built, and the polygon reaches the plane step with
  // none.
  if (count >= 3) {
    edges.reset(_vxeNewArray<Edge>(count));
    if (edges.get() == nullptr) {
      parError(context, "edge list is NULL");
      return 1;
    }
    polygon->edges = edges.get();
    polygon->edgeCount = count;
    for (int32_t i = 0; i < count; ++i) {
      Edge& edge = polygon->edges[i];
      edge.kind = kEdge;
      edge.v0 = &vertices[indices[i]];
      // The modulo closes the ring: with count 4, edge 3 joins indices[3] to indices[0].
      edge.v1 = &vertices[indices[(i + 1) % count]];
      edge.length = Distance(*edge.v0, *edge.v1);
    }
  }
  // The plane is kept only if vxeEdgePolygonPlane returns 1 and the normal and distance pass
  // UsableNormal.
  if (vxeEdgePolygonPlane(polygon) != 1 || !UsableNormal(polygon->normal, polygon->planeDistance)) {
    parError(context, "%scould not calculate normal", prefix);
    *polygon = EdgePolygon{};
    polygon->kind = kEdgePolygon;
    return 1;
  }
  // Success: from here the polygon holds the edge array.
  edges.release();
  polygon->dominantAxis = parDominantAxis(polygon->normal);
  return 0;
}

// Same as parBuildEdgePolygon, with every message prefixed by this function's name.
int32_t CreateEdgePolygon(ParserContext* context, EdgePolygon* polygon, const int32_t* indices,
                          int32_t count, Vector3* vertices, int32_t vertexCount) {
  return parBuildEdgePolygon(context, polygon, indices, count, vertices, vertexCount,
                             "CreateEdgePolygon: ");
}

// Lets callers apply the same plane test that parBuildEdgePolygon uses.
bool parUsablePlane(const Vector3& normal, float d) { return UsableNormal(normal, d); }

// Works in double precision from the first three indexed corners, which must lie within the vertex
// array. The normal is (p0 - p1) × (p2 - p1) made unit length, and the distance makes normal · p +
// distance zero at p0. For example, p0 (1, 0, 0), p1 (0, 0, 0) and p2 (0, 1, 0) give normal (0, 0,
// 1) and distance 0.
int32_t _vxeCompute3DSpritePlane(ParserContext* context, IndexedPolygon* face) {
  if (face == nullptr || face->vertexCount < 3 || face->indices == nullptr ||
      face->vertices == nullptr) {
    parError(context, "_vxeCompute3DSpritePlane: Not a Valid Polygon!");
    return 1;
  }
  const Vector3& p0 = face->vertices[face->indices[0]];
  const Vector3& p1 = face->vertices[face->indices[1]];
  const Vector3& p2 = face->vertices[face->indices[2]];
  const double ax = double(p0.x) - p1.x, ay = double(p0.y) - p1.y, az = double(p0.z) - p1.z;
  const double bx = double(p2.x) - p1.x, by = double(p2.y) - p1.y, bz = double(p2.z) - p1.z;
  double nx = ay * bz - az * by;
  double ny = az * bx - ax * bz;
  double nz = ax * by - ay * bx;
  const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
  // The negated comparison also catches a NaN length. Corners on one line give length 0.
  if (!(length > 0.0) || !std::isfinite(length)) {
    parError(context, "_vxeCompute3DSpritePlane: zero length normal!");
    return 1;
  }
  nx /= length;
  ny /= length;
  nz /= length;
  face->normal = Vector3{float(nx), float(ny), float(nz)};
  face->planeDistance = float(-(nx * p0.x + ny * p0.y + nz * p0.z));
  return 0;
}

}  // namespace vxe
