// Fragment handlers: each fragment body is one statement in binary form. A
// handler reads its whole body through the bounded reader first, checks every
// count, index and reference against the body and the fragments before it,
// and only then calls the engine; on failure it releases what it made.
//
// Volumes: a volume made by an earlier fragment is used once. The fragment
// that names it takes it over (or, for an actor instance, copies and deletes
// it), and its table entry is cleared so that no second fragment can take the
// same record. A volume named by tag is copied.
#include <cmath>
#include <cstring>

#include "engine/core/active_ai.h"
#include "engine/core/dictionary.h"
#include "engine/core/float_math.h"
#include "engine/core/memory.h"
#include "engine/core/object.h"
#include "engine/core/quaternion.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/scene/actor.h"
#include "engine/scene/actor_move.h"
#include "engine/scene/bitmap_info.h"
#include "engine/scene/composite_sprite.h"
#include "engine/scene/hierarchical_sprite.h"
#include "engine/scene/light.h"
#include "engine/scene/particle_sprite.h"
#include "engine/scene/polyhedron.h"
#include "engine/scene/region.h"
#include "engine/scene/simple_sprite.h"
#include "engine/scene/sound.h"
#include "engine/scene/sphere_list.h"
#include "engine/scene/sprite2d.h"
#include "engine/scene/sprite3d.h"
#include "engine/scene/sprite4d.h"
#include "engine/scene/track.h"
#include "engine/scene/volume.h"
#include "engine/scene/wave.h"
#include "engine/worldfile/fragment.h"
#include "engine/worldfile/fragment_tree.h"
#include "engine/worldfile/owned_blocks.h"
#include "engine/worldfile/statement_actions.h"

namespace vxe {

namespace {

FragBody BodyOf(FragmentLoader* loader) {
  return FragBody{loader->body, loader->bodySize, 0, true};
}

// A tag word; false for a bad name offset.
bool ReadTag(FragmentLoader* loader, FragBody* body, const char** tag) {
  const int32_t ref = body->I32();
  return body->ok && _vxeFragTag(loader, ref, tag);
}

// An object of `type` (or none); false for a bad reference or an object of
// another kind.
bool ReadObject(FragmentLoader* loader, FragBody* body, int32_t type, void** object) {
  uint32_t fragmentType = 0;
  const int32_t ref = body->I32();
  if (!body->ok || !_vxeFragRef(loader, ref, object, &fragmentType)) return false;
  return *object == nullptr || ObjectTypeOf(*object) == type;
}

// A bitmap: by fragment (type 3, a handle) or by tag (its slot).
bool ReadBitmap(FragmentLoader* loader, FragBody* body, BMInfoHandle* handle) {
  void* object = nullptr;
  uint32_t fragmentType = 0;
  *handle = nullptr;
  const int32_t ref = body->I32();
  if (!body->ok || !_vxeFragRef(loader, ref, &object, &fragmentType) || object == nullptr) {
    return false;
  }
  if (ref > 0) {
    if (fragmentType != kFragBitmap) return false;
    *handle = static_cast<BMInfoHandle>(object);
    return true;
  }
  if (ObjectTypeOf(object) != kBMInfo) return false;
  const ItemList* list = GetItemList(loader->world, kBMInfo);
  *handle = &list->slots[static_cast<BMInfo*>(object)->header.listIndex];
  return true;
}

bool IsSpriteInstanceKind(int32_t type) {
  return type == kNullObject || _vxeIsActorSpriteKind(type);
}

// A sprite instance of any kind, or the null object for 0.
bool ReadSprite(FragmentLoader* loader, FragBody* body, void** sprite) {
  uint32_t fragmentType = 0;
  const int32_t ref = body->I32();
  if (!body->ok || !_vxeFragRef(loader, ref, sprite, &fragmentType)) return false;
  if (*sprite == nullptr) {
    if (ref < 0) return false;  // a name that finds nothing
    *sprite = &_vxeNullObject;
    return true;
  }
  return IsSpriteInstanceKind(ObjectTypeOf(*sprite));
}

bool IsVolumeKind(int32_t type) {
  return type == kPolyhedronInstance || type == kSphereListInstance || type == kSphereVolume ||
         type == kOffsetSphereVolume || type == kBoundingVolume || type == kOffsetBoundingVolume;
}

// A volume reference: 0 the null object (`zeroIsNull`: null); a volume made
// by an earlier fragment is taken (its entry cleared); a tagged one copied.
// The caller owns the result and deletes it when it is not taken over.
bool TakeVolume(FragmentLoader* loader, FragBody* body, bool zeroIsNull, void** volume) {
  *volume = nullptr;
  const int32_t ref = body->I32();
  if (!body->ok) return false;
  if (ref == 0) {
    *volume = zeroIsNull ? nullptr : &_vxeNullObject;
    return true;
  }
  void* object = nullptr;
  uint32_t fragmentType = 0;
  if (!_vxeFragRef(loader, ref, &object, &fragmentType) || object == nullptr ||
      !IsVolumeKind(ObjectTypeOf(object))) {
    return false;
  }
  if (ref > 0) {
    loader->table[ref] = nullptr;  // used once
    *volume = object;
    return true;
  }
  *volume = DuplicateVolume(loader->world, object);
  return *volume != nullptr;
}

void DropVolume(FragmentLoader* loader, void* volume) {
  if (volume != nullptr) DeleteVolume(loader->world, volume);
}

// A scrambled string after a 16- or 32-bit length.
char* ReadString16(FragBody* body) {
  const uint16_t length = body->U16();
  return body->ok ? _vxeFragString(body, length) : nullptr;
}

// User data: uint32 length and the scrambled bytes; null for none. False
// for a bad body or no memory.
bool ReadUserData(FragBody* body, void** data) {
  *data = nullptr;
  const uint32_t length = body->U32();
  if (!body->ok) return false;
  if (length == 0) return true;
  *data = _vxeFragString(body, length);
  return *data != nullptr;
}

void ReadFloats(FragBody* body, float* out, int32_t n) {
  for (int32_t i = 0; i < n; ++i) out[i] = body->F32();
}

// Instance handlers' tag rule: the tag is set and, when that works and no
// object holds it yet, entered in the dictionary.
void TagInstance(FragmentLoader* loader, void* object, const char* tag) {
  if (tag == nullptr) return;
  if (SetObjectTag(loader->world, object, tag) == 0 &&
      FindEntryInDictionary(loader->world, tag) == nullptr) {
    AddEntryToDictionary(loader->world, object);
  }
}

// Whether the tag already names an object of `type`: its Define call returns
// that object and takes over nothing.
void* Existing(FragmentLoader* loader, const char* tag, int32_t type) {
  if (tag == nullptr) return nullptr;
  void* object = FindEntryInDictionary(loader->world, tag);
  return ObjectTypeOf(object) == type ? object : nullptr;
}

// Allocates count x each bytes after checking that the body holds at least
// count x bodyEach bytes for them; null when it does not (body failed) or
// memory runs out.
void* AllocFor(FragBody* body, uint32_t count, uint32_t each, uint32_t bodyEach) {
  if (!body->Need(count, bodyEach)) return nullptr;
  const uint64_t bytes = static_cast<uint64_t>(count) * each;
  if (bytes > INT32_MAX) {
    body->ok = false;
    return nullptr;
  }
  void* block = _vxeMalloc(bytes == 0 ? 1 : static_cast<int32_t>(bytes));
  if (block == nullptr) body->ok = false;
  return block;
}

Vector3* ReadVertices(FragBody* body, uint32_t count) {
  auto* vertices = static_cast<Vector3*>(AllocFor(body, count, sizeof(Vector3), 12));
  if (vertices == nullptr) return nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    vertices[i].x = body->F32();
    vertices[i].y = body->F32();
    vertices[i].z = body->F32();
  }
  return vertices;
}

// An instance's head: its tag and the definition it is made from, which
// must be there.
bool ReadTagAndDefinition(FragmentLoader* loader, FragBody* body, int32_t definitionType,
                          const char** tag, void** definition) {
  *definition = nullptr;
  return ReadTag(loader, body, tag) && ReadObject(loader, body, definitionType, definition) &&
         *definition != nullptr;
}

// An instance made from its definition alone, then tagged.
template <typename Definition, typename Instance>
void* FragInstance(FragmentLoader* loader, int32_t definitionType,
                   Instance* (*create)(World*, Definition*)) {
  FragBody body = BodyOf(loader);
  const char* tag = nullptr;
  void* definition = nullptr;
  if (!ReadTagAndDefinition(loader, &body, definitionType, &tag, &definition)) return nullptr;
  Instance* instance = create(loader->world, static_cast<Definition*>(definition));
  if (instance != nullptr) TagInstance(loader, instance, tag);
  return instance;
}

// The sprite kinds' form, whose create call takes a further (unused) word.
template <typename Definition, typename Instance>
void* FragInstance(FragmentLoader* loader, int32_t definitionType,
                   Instance* (*create)(World*, Definition*, void*)) {
  FragBody body = BodyOf(loader);
  const char* tag = nullptr;
  void* definition = nullptr;
  if (!ReadTagAndDefinition(loader, &body, definitionType, &tag, &definition)) return nullptr;
  Instance* instance = create(loader->world, static_cast<Definition*>(definition), nullptr);
  if (instance != nullptr) TagInstance(loader, instance, tag);
  return instance;
}

// A sprite definition's volume, then its centre offset (flags & 1) and
// bounding radius (flags & 2, default 1.0). False for a bad volume.
bool ReadSpriteBounds(FragmentLoader* loader, FragBody* body, uint32_t flags, void** volume,
                      float* centre, float* radius) {
  if (!TakeVolume(loader, body, false, volume)) return false;
  centre[0] = centre[1] = centre[2] = 0.0f;
  if (flags & 1) ReadFloats(body, centre, 3);
  *radius = (flags & 2) ? body->F32() : 1.0f;
  return true;
}

// The current frame (flags & 4, default 0) and frame time (flags & 8,
// default 1) of an animated definition.
struct FrameTiming {
  int32_t current;
  int32_t frameTime;
};

FrameTiming ReadFrameTiming(FragBody* body, uint32_t flags) {
  FrameTiming timing{};
  timing.current = (flags & 4) ? body->I32() : 0;
  timing.frameTime = (flags & 8) ? body->I32() : 1;
  return timing;
}

// Whether a current frame names one of `count` frames.
bool CurrentInRange(int32_t current, uint32_t count) {
  return current >= 0 && static_cast<uint32_t>(current) < count;
}

// A definition is made only when the tag names none of its kind yet; when
// `define` makes it, `takeOver` drops what the new definition now owns.
template <typename Define, typename TakeOver>
void* DefineOnce(FragmentLoader* loader, const char* tag, int32_t type, Define define,
                 TakeOver takeOver) {
  void* result = Existing(loader, tag, type);
  if (result != nullptr) return result;
  result = define();
  if (result != nullptr) takeOver();
  return result;
}

// Frees a zero-filled array of records and the block each one holds (null
// parts never reached are skipped by _vxeFree).
template <typename Record, typename Field>
void FreeRecords(Record* records, uint32_t count, Field field) {
  for (uint32_t i = 0; records != nullptr && i < count; ++i) _vxeFree(field(records[i]));
  _vxeFree(records);
}

// An actor's volume word: with flags & 0x80 the sprite's own volume (the
// word names nothing), otherwise a volume reference.
bool ReadActorVolume(FragmentLoader* loader, FragBody* body, uint32_t flags, bool zeroIsNull,
                     void** volume) {
  if (flags & 0x80) {
    body->U32();
    *volume = &_vxeOwnVolumeMarker;
    return true;
  }
  return TakeVolume(loader, body, zeroIsNull, volume);
}

// A tagged definition from a named file (bitmaps, waves).
template <typename Define>
void* FragNamedFile(FragmentLoader* loader, Define define) {
  FragBody body = BodyOf(loader);
  const char* tag = nullptr;
  if (!ReadTag(loader, &body, &tag)) return nullptr;
  char* file = ReadString16(&body);
  if (file == nullptr) return nullptr;
  void* result = define(tag, file);
  _vxeFree(file);
  return result;
}

void ReadLocation(FragBody* body, Location* location) {
  location->x = body->F32();
  location->y = body->F32();
  location->z = body->F32();
  location->heading = body->F32();
  location->pitch = body->F32();
  location->roll = body->F32();
  location->regionIndex = body->I32();
}

}  // namespace

// ---- World properties --------------------------------------------------------

void* _vxeFragPaletteName(FragmentLoader* loader) {
  FragBody body = BodyOf(loader);
  char* name = ReadString16(&body);
  if (name == nullptr) return nullptr;
  const int32_t result = SetDefaultPaletteFile(loader->world, name);
  _vxeFree(name);
  return result == 0 ? loader->world : nullptr;
}

void* _vxeFragUserData(FragmentLoader* loader) {
  FragBody body = BodyOf(loader);
  void* data = nullptr;
  if (!ReadUserData(&body, &data)) return nullptr;
  _vxeFree(GetWorldUserData(loader->world));
  SetWorldUserData(loader->world, data);
  return loader->world;
}

void* _vxeFragWorldTree(FragmentLoader* loader) {
  FragBody body = BodyOf(loader);
  body.U32();  // not read
  const uint32_t count = body.U32();
  if (!body.Need(count, 28) || count == 0 || count > INT32_MAX / sizeof(WorldTreeNode)) {
    return nullptr;
  }
  auto* nodes =
      static_cast<WorldTreeNode*>(_vxeMalloc(static_cast<int32_t>(count * sizeof(WorldTreeNode))));
  auto* links =
      static_cast<int32_t*>(_vxeMalloc(static_cast<int32_t>(count * 2 * sizeof(int32_t))));
  // Leaves may name regions whose fragments follow; the load checks at its
  // end that every one of them came.
  uint32_t regions = static_cast<uint32_t>(GetRegionCount(loader->world));
  if (loader->regions != nullptr) regions += loader->regionCount - loader->regionsMade;
  bool good = nodes != nullptr && links != nullptr;
  for (uint32_t i = 0; good && i < count; ++i) {
    WorldTreeNode& node = nodes[i];
    node.a = body.F32();
    node.b = body.F32();
    node.c = body.F32();
    node.d = body.F32();
    node.leaf = body.I32();
    const uint32_t front = body.U32();
    const uint32_t back = body.U32();
    good = body.ok && node.leaf >= 0 && static_cast<uint32_t>(node.leaf) <= regions &&
           front <= count && back <= count;
    // Node numbers are checked before they become indices (-1: none).
    links[2 * i] = good ? static_cast<int32_t>(front) - 1 : -1;
    links[2 * i + 1] = good ? static_cast<int32_t>(back) - 1 : -1;
    node.front = good && front != 0 ? &nodes[front - 1] : nullptr;
    node.back = good && back != 0 ? &nodes[back - 1] : nullptr;
  }
  // A point descends from node 0: the tree must not lead back into itself.
  good = good && !_vxeFragTreeHasCycle(static_cast<int32_t>(count), links,
                                       [&](int32_t i) { return nodes[i].leaf != 0; });
  _vxeFree(links);
  if (!good) {
    _vxeFree(nodes);
    return nullptr;
  }
  _vxeFree(loader->world->worldTree);
  loader->world->worldTree = nodes;
  return loader->world;
}

// ---- Bitmaps, simple sprites ------------------------------------------------

void* _vxeFragBitmap(FragmentLoader* loader) {
  return FragNamedFile(loader, [loader](const char* tag, const char* file) -> void* {
    return vxeDefineBMInfo(loader->world, tag, file, loader->archive);
  });
}

void* _vxeFragSimpleSpriteDef(FragmentLoader* loader) {
  FragBody body = BodyOf(loader);
  const char* tag = nullptr;
  if (!ReadTag(loader, &body, &tag)) return nullptr;
  const uint32_t flags = body.U32();
  const uint32_t count = body.U32();
  const FrameTiming timing = ReadFrameTiming(&body, flags);
  auto* bitmaps = static_cast<BMInfoHandle*>(AllocFor(&body, count, sizeof(BMInfoHandle), 4));
  bool good = bitmaps != nullptr && count > 0 && count <= INT32_MAX &&
              CurrentInRange(timing.current, count);
  for (uint32_t i = 0; good && i < count; ++i) good = ReadBitmap(loader, &body, &bitmaps[i]);
  void* result = nullptr;
  if (good) {
    result = DefineSimpleSprite(loader->world, tag, static_cast<int32_t>(count), bitmaps,
                                timing.current, timing.frameTime, (flags & 0x40) ? 1 : 0);
  }
  _vxeFree(bitmaps);  // the definition copies the handles
  return result;
}

// ---- Instances --------------------------------------------------------------

void* _vxeFragSimpleSprite(FragmentLoader* loader) {
  FragBody body = BodyOf(loader);
  const char* tag = nullptr;
  void* definition = nullptr;
  if (!ReadTagAndDefinition(loader, &body, kSimpleSpriteDefinition, &tag, &definition)) {
    return nullptr;
  }
  const uint32_t flags = body.U32();
  if (!body.ok) return nullptr;
  SimpleSpriteInstance* instance =
      CreateSimpleSprite(loader->world, static_cast<SimpleSpriteDefinition*>(definition));
  if (instance == nullptr) return nullptr;
  if (flags & 0x10) SetSimpleSpriteOption(instance, (flags >> 6) & 1);
  TagInstance(loader, instance, tag);
  return instance;
}

// ---- Sprite definitions -----------------------------------------------------

void* _vxeFragSprite3DDef(FragmentLoader* loader) {
  FragBody body = BodyOf(loader);
  const char* tag = nullptr;
  if (!ReadTag(loader, &body, &tag)) return nullptr;
  const uint32_t flags = body.U32();
  const uint32_t vertexCount = body.U32();
  const uint32_t faceCount = body.U32();
  void* volume = nullptr;
  float centre[3], radius;
  if (!ReadSpriteBounds(loader, &body, flags, &volume, centre, &radius)) return nullptr;
  Vector3* vertices = ReadVertices(&body, vertexCount);
  auto* faces = static_cast<Sprite3DFace*>(AllocFor(&body, faceCount, sizeof(Sprite3DFace), 20));
  auto* infos = static_cast<RenderInfo*>(AllocFor(&body, faceCount, sizeof(RenderInfo), 0));
  bool good = vertices != nullptr && faces != nullptr && infos != nullptr && faceCount > 0 &&
              vertexCount <= INT32_MAX && faceCount <= INT32_MAX;
  uint32_t made = 0;
  for (; good && made < faceCount; ++made) {
    Sprite3DFace& face = faces[made];
    const uint32_t k = body.U32();
    const uint32_t front = body.U32();
    const uint32_t back = body.U32();
    auto* indices = static_cast<int32_t*>(AllocFor(&body, k, sizeof(int32_t), 4));
    face.polygon.kind = kIndexedPolygon;
    face.polygon.vertexCount = static_cast<int32_t>(k);
    face.polygon.indices = indices;
    face.polygon.vertices = vertices;
    face.faceIndex = static_cast<int32_t>(made);
    good = indices != nullptr && k >= 3 && front <= faceCount && back <= faceCount;
    for (uint32_t i = 0; good && i < k; ++i) {
      const uint32_t index = body.U32();
      indices[i] = static_cast<int32_t>(index);
      good = body.ok && index < vertexCount;
    }
    face.front = good && front != 0 ? &faces[front - 1] : nullptr;
    face.back = good && back != 0 ? &faces[back - 1] : nullptr;
    int32_t uvCount = 0;
    good = good && _vxeFragRenderInfo(loader, &body, &infos[made], &uvCount) &&
           (uvCount == 0 || static_cast<uint32_t>(uvCount) == k) &&
           vxePolygonPlane(&face.polygon) == 1;
  }
  void* result = nullptr;
  if (good) {
    result = DefineOnce(
        loader, tag, kSprite3DDefinition,
        [&] {
          return Define3DSprite(loader->world, tag, static_cast<int32_t>(vertexCount), vertices,
                                static_cast<int32_t>(faceCount), faces, (flags >> 5) & 1, centre,
                                infos, volume, radius);
        },
        [&] {
          faces = nullptr;  // taken over with the render infos and the volume
          infos = nullptr;
          volume = nullptr;
        });
  }
  FreeRecords(faces, faceCount, [](Sprite3DFace& face) { return face.polygon.indices; });
  FreeRecords(infos, faceCount, [](RenderInfo& info) { return info.uvs; });
  _vxeFree(vertices);  // the definition copies them
  DropVolume(loader, volume);
  return result;
}

void* _vxeFragSprite4DDef(FragmentLoader* loader) {
  FragBody body = BodyOf(loader);
  const char* tag = nullptr;
  if (!ReadTag(loader, &body, &tag)) return nullptr;
  const uint32_t flags = body.U32();
  const uint32_t count = body.U32();
  void* volume = nullptr;
  float centre[3], radius;
  if (!ReadSpriteBounds(loader, &body, flags, &volume, centre, &radius)) return nullptr;
  const FrameTiming timing = ReadFrameTiming(&body, flags);
  auto* frames = static_cast<void**>(AllocFor(&body, count, sizeof(void*), 4));
  bool good =
      frames != nullptr && count > 0 && count <= INT32_MAX && CurrentInRange(timing.current, count);
  for (uint32_t i = 0; good && i < count; ++i) good = ReadSprite(loader, &body, &frames[i]);
  void* result = nullptr;
  if (good) {
    result = DefineOnce(
        loader, tag, kSprite4DDefinition,
        [&] {
          return Define4DSprite(loader->world, tag, static_cast<int32_t>(count), timing.current,
                                timing.frameTime, (flags >> 6) & 1, frames, centre, volume, radius);
        },
        [&] { volume = nullptr; });
  }
  _vxeFree(frames);
  DropVolume(loader, volume);
  return result;
}

void* _vxeFragParticleSpriteDef(FragmentLoader* loader) {
  FragBody body = BodyOf(loader);
  const char* tag = nullptr;
  if (!ReadTag(loader, &body, &tag)) return nullptr;
  const uint32_t flags = body.U32();
  const uint32_t count = body.U32();
  void* volume = nullptr;
  float centre[3], radius;
  if (!ReadSpriteBounds(loader, &body, flags, &volume, centre, &radius)) return nullptr;
  Vector3* positions = ReadVertices(&body, count);
  RenderInfo info{};
  int32_t uvCount = 0;
  // A particle has no corners: per-vertex coordinates have no place.
  bool good = positions != nullptr && count > 0 && count <= INT32_MAX &&
              _vxeFragRenderInfo(loader, &body, &info, &uvCount) && uvCount == 0;
  const uint8_t* pens = good ? body.Bytes(count) : nullptr;
  void* result = nullptr;
  if (good && pens != nullptr) {
    result = DefineOnce(
        loader, tag, kParticleSpriteDefinition,
        [&] {
          return DefineParticleSprite(loader->world, tag, static_cast<int32_t>(count), positions,
                                      &info, pens, centre, (flags >> 6) & 1, volume, radius);
        },
        [&] { volume = nullptr; });
  }
  _vxeFree(info.uvs);
  _vxeFree(positions);
  DropVolume(loader, volume);
  return result;
}

void* _vxeFragSprite2DDef(FragmentLoader* loader) {
  FragBody body = BodyOf(loader);
  const char* tag = nullptr;
  if (!ReadTag(loader, &body, &tag)) return nullptr;
  const uint32_t flags = body.U32();
  const uint32_t frameCount = body.U32();
  const uint32_t pitchCount = body.U32();
  const float width = body.F32();
  const float height = body.F32();
  void* volume = nullptr;
  float centre[3], radius;
  if (!ReadSpriteBounds(loader, &body, flags, &volume, centre, &radius)) return nullptr;
  const FrameTiming timing = ReadFrameTiming(&body, flags);
  // Each heading holds a cap and frameCount bitmap words; the frame count is
  // bounded by the body before it sizes anything.
  bool good = body.ok && frameCount > 0 && frameCount <= body.Remaining() / 4 && pitchCount > 0 &&
              CurrentInRange(timing.current, frameCount);
  auto* pitches =
      good ? static_cast<Sprite2DPitch*>(AllocFor(&body, pitchCount, sizeof(Sprite2DPitch), 8))
           : nullptr;
  // The frame handles of each pitch's headings, in one block per pitch: the
  // definition copies them, the reader frees them.
  auto* frameBlocks =
      good ? static_cast<BMInfoHandle**>(AllocFor(&body, pitchCount, sizeof(BMInfoHandle*), 8))
           : nullptr;
  good = pitches != nullptr && frameBlocks != nullptr;
  for (uint32_t p = 0; good && p < pitchCount; ++p) {
    Sprite2DPitch& pitch = pitches[p];
    pitch.pitchCap = static_cast<float>(body.U32());
    const uint32_t headingCount = body.U32();
    const uint32_t headingBytes = 4 + 4 * frameCount;
    pitch.headings = static_cast<Sprite2DHeading*>(
        AllocFor(&body, headingCount, sizeof(Sprite2DHeading), headingBytes));
    pitch.headingCount = static_cast<int32_t>(headingCount);
    good = pitch.headings != nullptr && headingCount > 0;
    if (good) {
      frameBlocks[p] = static_cast<BMInfoHandle*>(
          AllocFor(&body, headingCount * frameCount, sizeof(BMInfoHandle), 0));
      good = frameBlocks[p] != nullptr;
    }
    for (uint32_t h = 0; good && h < headingCount; ++h) {
      Sprite2DHeading& heading = pitch.headings[h];
      heading.headingCap = static_cast<float>(body.U32());
      heading.frames = frameBlocks[p] + static_cast<uint64_t>(h) * frameCount;
      for (uint32_t f = 0; good && f < frameCount; ++f) {
        good = ReadBitmap(loader, &body, &heading.frames[f]);
      }
    }
  }
  RenderInfo info{};
  int32_t uvCount = 0;
  // A 2D sprite has no corners: per-vertex coordinates have no place.
  good = good && _vxeFragRenderInfo(loader, &body, &info, &uvCount) && uvCount == 0;
  void* result = nullptr;
  if (good) {
    result = DefineOnce(
        loader, tag, kSprite2DDefinition,
        [&] {
          return Define2DSprite(loader->world, tag, static_cast<int32_t>(frameCount),
                                static_cast<int32_t>(pitchCount), pitches, width, height, &info,
                                timing.current, timing.frameTime, (flags >> 6) & 1, centre, volume,
                                radius);
        },
        [&] {
          pitches = nullptr;  // taken over with the heading tables and the volume
          volume = nullptr;
        });
  }
  FreeRecords(pitches, pitchCount, [](Sprite2DPitch& pitch) { return pitch.headings; });
  FreeRecords(frameBlocks, pitchCount, [](BMInfoHandle* block) { return block; });
  _vxeFree(info.uvs);
  DropVolume(loader, volume);
  return result;
}

void* _vxeFragCompositeSpriteDef(FragmentLoader* loader) {
  FragBody body = BodyOf(loader);
  const char* tag = nullptr;
  if (!ReadTag(loader, &body, &tag)) return nullptr;
  const uint32_t flags = body.U32();
  const uint32_t frameCount = body.U32();
  const uint32_t partCount = body.U32();
  void* volume = nullptr;
  float centre[3], radius;
  if (!ReadSpriteBounds(loader, &body, flags, &volume, centre, &radius)) return nullptr;
  const FrameTiming timing = ReadFrameTiming(&body, flags);
  const uint64_t transformCount = static_cast<uint64_t>(frameCount) * partCount;
  // The parts' sprite words and the whole transform table must be in the
  // body before anything is sized from the counts.
  bool good = body.ok && frameCount > 0 && partCount > 0 &&
              CurrentInRange(timing.current, frameCount) && body.Need(partCount, 4) &&
              transformCount <= (body.Remaining() - 4ull * partCount) / sizeof(PartTransform);
  auto* parts =
      good ? static_cast<CompositePart*>(AllocFor(&body, partCount, sizeof(CompositePart), 4))
           : nullptr;
  good = parts != nullptr;
  for (uint32_t i = 0; good && i < partCount; ++i)
    good = ReadSprite(loader, &body, &parts[i].sprite);
  auto* transforms =
      good ? static_cast<PartTransform*>(AllocFor(&body, static_cast<uint32_t>(transformCount),
                                                  sizeof(PartTransform), sizeof(PartTransform)))
           : nullptr;
  good = transforms != nullptr;
  for (uint64_t i = 0; good && i < transformCount; ++i) {
    PartTransform& t = transforms[i];
    ReadFloats(&body, t.m, 9);
    ReadFloats(&body, t.position, 3);
    t.inverseSquaredScale = body.F32();
  }
  good = good && body.ok;
  void* result = nullptr;
  if (good) {
    result = DefineOnce(
        loader, tag, kCompositeSpriteDefinition,
        [&] {
          return DefineCompositeSprite(loader->world, tag, static_cast<int32_t>(frameCount),
                                       static_cast<int32_t>(partCount), transforms, timing.current,
                                       timing.frameTime, (flags >> 6) & 1, parts, centre, volume,
                                       radius);
        },
        [&] {
          parts = nullptr;  // taken over with the volume; the table was copied
          volume = nullptr;
        });
  }
  _vxeFree(parts);
  _vxeFree(transforms);
  DropVolume(loader, volume);
  return result;
}

void* _vxeFragHierarchicalSpriteDef(FragmentLoader* loader) {
  FragBody body = BodyOf(loader);
  const char* tag = nullptr;
  if (!ReadTag(loader, &body, &tag)) return nullptr;
  const uint32_t flags = body.U32();
  const uint32_t count = body.U32();
  void* volume = nullptr;
  float centre[3], radius;
  if (!ReadSpriteBounds(loader, &body, flags, &volume, centre, &radius)) return nullptr;
  // A DAG record is at least five words.
  bool good = body.ok && count > 0 && body.Need(count, 20);
  auto* dags = good ? static_cast<Dag*>(AllocFor(&body, count, sizeof(Dag), 20)) : nullptr;
  // The sub-DAG lists as given: the definition makes owned copies.
  auto* lists = good ? static_cast<Dag***>(AllocFor(&body, count, sizeof(Dag**), 0)) : nullptr;
  auto* hasParent = good ? static_cast<uint8_t*>(AllocFor(&body, count, 1, 0)) : nullptr;
  good = dags != nullptr && lists != nullptr && hasParent != nullptr;
  uint32_t made = 0;
  for (; good && made < count; ++made) {
    const char* name = nullptr;
    void* track = nullptr;
    void* sprite = nullptr;
    good = ReadTag(loader, &body, &name);
    body.U32();  // not read
    good = good && ReadObject(loader, &body, kTrackInstance, &track) &&
           ReadSprite(loader, &body, &sprite);
    const uint32_t k = good ? body.U32() : 0;
    if (good && k > 0) {
      lists[made] = static_cast<Dag**>(AllocFor(&body, k, sizeof(Dag*), 4));
      good = lists[made] != nullptr;
    }
    // Sub-DAG numbers are checked before they become pointers; a node under
    // two parents, or the root under one, is no tree.
    for (uint32_t i = 0; good && i < k; ++i) {
      const uint32_t child = body.U32();
      good = body.ok && child > 0 && child < count && hasParent[child] == 0;
      if (good) {
        hasParent[child] = 1;
        lists[made][i] = &dags[child];
      }
    }
    if (!good) break;
    good = InitHierarchicalSpriteDag(&dags[made], name, sprite, static_cast<TrackInstance*>(track),
                                     static_cast<int32_t>(k), lists[made]) == 0;
    if (!good) break;
  }
  void* result = nullptr;
  if (good) {
    result = DefineOnce(
        loader, tag, kHierarchicalSpriteDefinition,
        [&] {
          return DefineHierarchicalSprite(loader->world, tag, static_cast<int32_t>(count), dags,
                                          centre, volume, radius);
        },
        [&] {
          dags = nullptr;  // taken over with the names and the volume
          volume = nullptr;
        });
  }
  FreeRecords(dags, made, [](Dag& dag) { return dag.name; });
  FreeRecords(lists, count, [](Dag** list) { return list; });
  _vxeFree(hasParent);
  DropVolume(loader, volume);
  return result;
}

// ---- Sprite instances --------------------------------------------------------

void* _vxeFragSprite2D(FragmentLoader* loader) {
  return FragInstance<Sprite2DDefinition, Sprite2DInstance>(loader, kSprite2DDefinition,
                                                            Create2DSprite);
}

void* _vxeFragSprite3D(FragmentLoader* loader) {
  return FragInstance<Sprite3DDefinition, Sprite3DInstance>(loader, kSprite3DDefinition,
                                                            Create3DSprite);
}

void* _vxeFragSprite4D(FragmentLoader* loader) {
  return FragInstance<Sprite4DDefinition, Sprite4DInstance>(loader, kSprite4DDefinition,
                                                            Create4DSprite);
}

void* _vxeFragParticleSprite(FragmentLoader* loader) {
  return FragInstance<ParticleSpriteDefinition, ParticleSpriteInstance>(
      loader, kParticleSpriteDefinition, CreateParticleSprite);
}

void* _vxeFragCompositeSprite(FragmentLoader* loader) {
  return FragInstance<CompositeSpriteDefinition, CompositeSpriteInstance>(
      loader, kCompositeSpriteDefinition, CreateCompositeSprite);
}

void* _vxeFragHierarchicalSprite(FragmentLoader* loader) {
  return FragInstance<HierarchicalSpriteDefinition, HierarchicalSpriteInstance>(
      loader, kHierarchicalSpriteDefinition, CreateHierarchicalSpriteInstance);
}

void* _vxeFragLight(FragmentLoader* loader) {
  return FragInstance<LightDefinition, LightInstance>(loader, kLightDefinition, CreateLight);
}

// ---- Tracks -----------------------------------------------------------------

void* _vxeFragTrackDef(FragmentLoader* loader) {
  FragBody body = BodyOf(loader);
  const char* tag = nullptr;
  if (!ReadTag(loader, &body, &tag)) return nullptr;
  body.U32();  // not read
  const uint32_t count = body.U32();
  auto* frames = static_cast<TrackFrame*>(AllocFor(&body, count, sizeof(TrackFrame), 32));
  if (frames == nullptr || count == 0 || count > INT32_MAX) {
    _vxeFree(frames);
    return nullptr;
  }
  for (uint32_t i = 0; i < count; ++i) {
    TrackFrame& frame = frames[i];
    frame.scale = body.F32();
    ReadFloats(&body, frame.position, 3);
    frame.rotation.w = body.F32();
    frame.rotation.x = body.F32();
    frame.rotation.y = body.F32();
    frame.rotation.z = body.F32();
    frame.syncKey = 0;
  }
  TrackDefinition* definition = nullptr;
  if (body.ok) definition = DefineTrack(loader->world, tag, static_cast<int32_t>(count), frames);
  // The definition takes the frames over only when it is new.
  if (definition == nullptr || definition->frames != frames) _vxeFree(frames);
  return definition;
}

void* _vxeFragTrack(FragmentLoader* loader) {
  FragBody body = BodyOf(loader);
  const char* tag = nullptr;
  void* definition = nullptr;
  if (!ReadTagAndDefinition(loader, &body, kTrackDefinition, &tag, &definition)) return nullptr;
  const uint32_t flags = body.U32();
  const int32_t frameTime = body.I32();
  if (!body.ok) return nullptr;
  TrackInstance* track = CreateTrack(loader->world, static_cast<TrackDefinition*>(definition));
  if (track == nullptr) return nullptr;
  if (flags & 1) SetTrackFrameTime(track, frameTime);
  SetTrackReverse(track, (flags >> 1) & 1);
  SetTrackInterpolate(track, (flags & 4) ? 1 : 0);
  TagInstance(loader, track, tag);
  return track;
}

// ---- Actors -----------------------------------------------------------------

void* _vxeFragActorDef(FragmentLoader* loader) {
  FragBody body = BodyOf(loader);
  const char* tag = nullptr;
  if (!ReadTag(loader, &body, &tag)) return nullptr;
  const uint32_t flags = body.U32();
  void* callbackObject = nullptr;
  uint32_t callbackType = 0;
  const int32_t callbackRef = body.I32();
  if (!body.ok || !_vxeFragRef(loader, callbackRef, &callbackObject, &callbackType)) return nullptr;
  const uint32_t actionCount = body.U32();
  const uint32_t spriteCount = body.U32();
  void* volume = nullptr;
  if (!ReadActorVolume(loader, &body, flags, false, &volume)) return nullptr;
  const uint32_t current = (flags & 1) ? body.U32() : 0;
  Location location{};
  if (flags & 2) ReadLocation(&body, &location);

  auto* actions = static_cast<ActorAction*>(AllocFor(&body, actionCount, sizeof(ActorAction), 4));
  bool good = actions != nullptr && actionCount > 0;
  uint32_t lodTotal = 0;
  uint32_t made = 0;
  for (; good && made < actionCount; ++made) {
    const uint32_t n = body.U32();
    auto* entries = static_cast<ActorLODEntry*>(AllocFor(&body, n, sizeof(ActorLODEntry), 8));
    actions[made].lodEntries = entries;
    actions[made].lodEntryCount = n;
    good = entries != nullptr && n > 0;
    for (uint32_t e = 0; good && e < n; ++e) {
      entries[e].switchBackDistanceSquared = body.F32();
      entries[e].switchDistanceSquared = body.F32();
      entries[e].spriteIndex = static_cast<int32_t>(lodTotal++);
    }
  }
  // Every entry names its own slot of the sprite table, so the table holds
  // exactly one sprite per entry.
  good = good && spriteCount == lodTotal;
  auto* sprites =
      good ? static_cast<void**>(AllocFor(&body, spriteCount, sizeof(void*), 4)) : nullptr;
  good = good && sprites != nullptr;
  for (uint32_t i = 0; good && i < spriteCount; ++i) good = ReadSprite(loader, &body, &sprites[i]);
  void* userData = nullptr;
  good = good && ReadUserData(&body, &userData);

  void* result = nullptr;
  if (good) {
    result = Existing(loader, tag, kActorDefinition);
    if (result == nullptr) {
      ObjectCallback callback = ObjectTypeOf(callbackObject) == kNamedCallback
                                    ? static_cast<NamedCallback*>(callbackObject)->function
                                    : nullptr;
      WorldOwnedBlock* owned = userData != nullptr ? _vxeNewOwnedBlock() : nullptr;
      if (userData == nullptr || owned != nullptr) {
        result = DefineActor(loader->world, tag, actionCount, actions, callback,
                             reinterpret_cast<uintptr_t>(userData), &location, volume,
                             &_vxeNullObject, 0.0f, 0.0f, current, sprites, (flags >> 6) & 1);
      }
      if (result != nullptr) {
        actions = nullptr;  // taken over with the volume
        volume = nullptr;
        _vxeWorldOwnBlock(loader->world, owned, userData);  // the world frees it
        userData = nullptr;
      } else {
        _vxeFree(owned);
      }
    }
  }
  FreeRecords(actions, actionCount, [](ActorAction& action) { return action.lodEntries; });
  _vxeFree(sprites);
  _vxeFree(userData);
  DropVolume(loader, volume);
  return result;
}

void* _vxeFragActor(FragmentLoader* loader) {
  FragBody body = BodyOf(loader);
  const char* tag = nullptr;
  void* definition = nullptr;
  if (!ReadTagAndDefinition(loader, &body, kActorDefinition, &tag, &definition)) return nullptr;
  const uint32_t flags = body.U32();
  void* volume = nullptr;
  if (!ReadActorVolume(loader, &body, flags, true, &volume)) return nullptr;
  const uint32_t action = (flags & 1) ? body.U32() : 0;
  Location location{};
  if (flags & 2) ReadLocation(&body, &location);
  const float radius = (flags & 4) ? body.F32() : 0.0f;
  const float size = (flags & 8) ? body.F32() : 0.0f;
  void* sound = nullptr;
  bool good = true;
  if (flags & 0x10) good = ReadObject(loader, &body, kSoundInstance, &sound);
  void* userData = nullptr;
  good = good && ReadUserData(&body, &userData);
  ActorInstance* actor = nullptr;
  WorldOwnedBlock* owned = good && userData != nullptr ? _vxeNewOwnedBlock() : nullptr;
  if (good && (userData == nullptr || owned != nullptr)) {
    actor = CreateActor(loader->world, static_cast<ActorDefinition*>(definition), tag,
                        (flags & 2) ? &location : nullptr, volume, nullptr, size, radius,
                        reinterpret_cast<uintptr_t>(userData));
  }
  DropVolume(loader, volume);  // the actor holds its own copy
  if (actor == nullptr) {
    _vxeFree(owned);
    _vxeFree(userData);
    return nullptr;
  }
  _vxeWorldOwnBlock(loader->world, owned, userData);  // the world frees it
  if (flags & 1) SetActorAction(actor, action);
  if (sound != nullptr) {
    // The actor owns (and deletes) the sound it holds: it gets its own copy.
    SoundInstance* copy = DuplicateSound(loader->world, static_cast<SoundInstance*>(sound));
    if (copy != nullptr && SetActorSound(loader->world, actor, copy) != 0)
      DeleteSound(loader->world, copy);
  }
  if (flags & 0x20) AppendItemToActiveAIList(loader->world, actor);
  return actor;
}

// ---- Volumes ----------------------------------------------------------------

void* _vxeFragSphereVolume(FragmentLoader* loader) {
  FragBody body = BodyOf(loader);
  body.U32();  // not read
  const float radius = body.F32();
  return body.ok ? CreateSphereVolume(radius) : nullptr;
}

void* _vxeFragPolyhedronDef(FragmentLoader* loader) {
  FragBody body = BodyOf(loader);
  const char* tag = nullptr;
  if (!ReadTag(loader, &body, &tag)) return nullptr;
  const uint32_t flags = body.U32();
  const uint32_t vertexCount = body.U32();
  const uint32_t faceCount = body.U32();
  const float radius = body.F32();
  const float scale = (flags & 1) ? body.F32() : 1.0f;
  Vector3* vertices = ReadVertices(&body, vertexCount);
  auto* faces = static_cast<EdgePolygon*>(AllocFor(&body, faceCount, sizeof(EdgePolygon), 4));
  bool good = vertices != nullptr && faces != nullptr && vertexCount <= INT32_MAX;
  uint32_t made = 0;
  for (; good && made < faceCount; ++made) {
    good = _vxeFragEdgePolygon(&body, &faces[made], vertices, static_cast<int32_t>(vertexCount),
                               nullptr);
  }
  void* result = nullptr;
  if (good) {
    result = DefinePolyhedron(loader->world, tag, radius, faceCount, faces, vertexCount, vertices,
                              scale);
  }
  // The definition copies faces and vertices.
  FreeRecords(faces, faceCount, [](EdgePolygon& face) { return face.edges; });
  _vxeFree(vertices);
  return result;
}

void* _vxeFragPolyhedron(FragmentLoader* loader) {
  FragBody body = BodyOf(loader);
  body.U32();  // not read
  void* definition = nullptr;
  if (!ReadObject(loader, &body, kPolyhedronDefinition, &definition) || definition == nullptr) {
    return nullptr;
  }
  const uint32_t flags = body.U32();
  const float scale = body.F32();
  if (!body.ok) return nullptr;
  PolyhedronInstance* instance =
      CreatePolyhedron(loader->world, static_cast<PolyhedronDefinition*>(definition));
  if (instance != nullptr && (flags & 1)) SetPolyhedronScaleFactor(instance, scale);
  return instance;
}

void* _vxeFragSphereListDef(FragmentLoader* loader) {
  FragBody body = BodyOf(loader);
  const char* tag = nullptr;
  if (!ReadTag(loader, &body, &tag)) return nullptr;
  const uint32_t flags = body.U32();
  const uint32_t count = body.U32();
  const float radius = body.F32();
  const float scale = (flags & 1) ? body.F32() : 1.0f;
  auto* centres = static_cast<Vector3*>(AllocFor(&body, count, sizeof(Vector3), 16));
  auto* radii = static_cast<float*>(AllocFor(&body, count, sizeof(float), 16));
  void* result = nullptr;
  if (centres != nullptr && radii != nullptr) {
    for (uint32_t i = 0; i < count; ++i) {
      centres[i].x = body.F32();
      centres[i].y = body.F32();
      centres[i].z = body.F32();
      radii[i] = body.F32();
    }
    if (body.ok)
      result = DefineSphereList(loader->world, tag, radius, count, centres, radii, scale);
  }
  _vxeFree(centres);
  _vxeFree(radii);
  return result;
}

void* _vxeFragSphereList(FragmentLoader* loader) {
  FragBody body = BodyOf(loader);
  const char* tag = nullptr;
  void* definition = nullptr;
  if (!ReadTagAndDefinition(loader, &body, kSphereListDefinition, &tag, &definition)) {
    return nullptr;
  }
  const uint32_t flags = body.U32();
  const float scale = body.F32();
  if (!body.ok) return nullptr;
  SphereListInstance* instance =
      CreateSphereList(loader->world, static_cast<SphereListDefinition*>(definition));
  if (instance == nullptr) return nullptr;
  if (flags & 1) SetSphereListScaleFactor(instance, scale);
  TagInstance(loader, instance, tag);
  return instance;
}

// ---- Lights and waves -------------------------------------------------------

void* _vxeFragLightDef(FragmentLoader* loader) {
  FragBody body = BodyOf(loader);
  const char* tag = nullptr;
  if (!ReadTag(loader, &body, &tag)) return nullptr;
  const uint32_t flags = body.U32();
  const uint32_t count = body.U32();
  const uint32_t initial = (flags & 1) ? body.U32() : 0;
  const uint32_t frameTime = (flags & 2) ? body.U32() : 1;
  auto* levels = static_cast<float*>(AllocFor(&body, count, sizeof(float), 4));
  void* result = nullptr;
  // An initial level beyond the levels would be read past them.
  if (levels != nullptr && count > 0 && initial < count) {
    ReadFloats(&body, levels, static_cast<int32_t>(count));
    if (body.ok) {
      result = DefineLight(loader->world, tag, count, levels, initial, frameTime, (flags >> 3) & 1);
    }
  }
  _vxeFree(levels);
  return result;
}

void* _vxeFragPointLight(FragmentLoader* loader) {
  FragBody body = BodyOf(loader);
  const char* tag = nullptr;
  void* light = nullptr;
  if (!ReadTagAndDefinition(loader, &body, kLightInstance, &tag, &light)) return nullptr;
  float position[3];
  ReadFloats(&body, position, 3);
  const float radius = body.F32();
  if (!body.ok) return nullptr;
  PointLight* pointLight =
      CreatePointLight(loader->world, static_cast<LightInstance*>(light), position, radius);
  if (pointLight != nullptr) TagInstance(loader, pointLight, tag);
  return pointLight;
}

void* _vxeFragWave(FragmentLoader* loader) {
  return FragNamedFile(loader, [loader](const char* tag, const char* file) -> void* {
    return DefineWave(loader->world, tag, file, loader->archive);
  });
}

void* _vxeFragSoundDef(FragmentLoader* loader) {
  FragBody body = BodyOf(loader);
  const char* tag = nullptr;
  if (!ReadTag(loader, &body, &tag)) return nullptr;
  const uint32_t flags = body.U32();
  const uint32_t soundFlags = body.U32();
  void* dry = nullptr;
  void* wet = nullptr;
  if (!ReadObject(loader, &body, kWaveDefinition, &dry) || dry == nullptr) return nullptr;
  if ((flags & 0x80) && !ReadObject(loader, &body, kWaveDefinition, &wet)) return nullptr;
  const uint32_t voices = (flags & 0x100) ? body.U32() : 1;
  const float volume = (flags & 4) ? body.F32() : 1.0f;
  const float pan = (flags & 8) ? body.F32() : 0.0f;
  const float doppler = (flags & 0x10) ? body.F32() : 1.0f;
  const uint32_t endTime = (flags & 0x20) ? body.U32() : 0;
  const uint32_t destroyTime = (flags & 0x40) ? body.U32() : 0;
  if (!body.ok) return nullptr;
  return DefineSound(loader->world, tag, static_cast<WaveDefinition*>(dry),
                     static_cast<WaveDefinition*>(wet), voices, volume, pan, doppler, 0, soundFlags,
                     endTime, destroyTime);
}

void* _vxeFragSound(FragmentLoader* loader) {
  FragBody body = BodyOf(loader);
  const char* tag = nullptr;
  void* definition = nullptr;
  if (!ReadTagAndDefinition(loader, &body, kSoundDefinition, &tag, &definition)) return nullptr;
  const uint32_t fields = body.U32();
  const uint32_t settings = body.U32();
  const uint32_t values = body.U32();
  float position[3] = {0.0f, 0.0f, 0.0f};
  if (fields & 1) ReadFloats(&body, position, 3);
  const uint32_t begin = (fields & 2) ? body.U32() : 0;
  const float volume = (fields & 4) ? body.F32() : 0.0f;
  const float pan = (fields & 8) ? body.F32() : 0.0f;
  const float doppler = (fields & 0x10) ? body.F32() : 0.0f;
  const uint32_t endTime = (fields & 0x20) ? body.U32() : 0;
  const uint32_t destroyTime = (fields & 0x40) ? body.U32() : 0;
  if (!body.ok) return nullptr;
  World* world = loader->world;
  SoundInstance* sound =
      CreateSound(world, static_cast<SoundDefinition*>(definition), position, begin);
  if (sound == nullptr) return nullptr;
  TagInstance(loader, sound, tag);
  const uint32_t on = settings & values;
  if (on & 1) MakeSoundTemporary(world, sound);
  if (on & 2) MakeSoundImmediate(world, sound);
  using Setter = int32_t (*)(SoundInstance*, int32_t);
  static constexpr Setter kSetters[8] = {
      SetSoundInterruptMode, SetSoundSyncMode, SetSoundUpdateMode,      SetSoundDopplerEffect,
      SetSoundReverbMode,    SetSoundPanning,  SetSoundVolumeDampening, SetSoundLooping};
  for (int bit = 2; bit <= 9; ++bit) {
    if (settings & (1u << bit)) kSetters[bit - 2](sound, (values >> bit) & 1);
  }
  if (fields & 4) SetSoundBaseVolume(sound, volume);
  if (fields & 8) SetSoundPanningAmount(sound, pan);
  if (fields & 0x10) SetSoundDopplerAmount(sound, doppler);
  if (fields & 0x20) SetSoundEndTime(sound, endTime);
  if (fields & 0x40) SetSoundDestroyTime(sound, destroyTime);
  return sound;
}

// ---- Shared forms -------------------------------------------------------------

bool _vxeFragRenderInfo(FragmentLoader* loader, FragBody* body, RenderInfo* info,
                        int32_t* uvCount) {
  *info = RenderInfo{};
  *uvCount = 0;
  info->type = kRenderInfo;
  info->renderMethod = body->U32();
  const uint32_t flags = body->U32();
  info->twoSided = (flags & 0x40) ? 1 : 0;
  if (flags & 1) info->pen = body->U32() & 0xFF;
  if (flags & 2) info->brightness = body->F32();
  if (flags & 4) info->scaledAmbient = body->F32();
  if (flags & 8) {
    void* texture = nullptr;
    if (!ReadObject(loader, body, kSimpleSpriteInstance, &texture)) return false;
    info->texture = texture;
  }
  if (flags & 0x10) {
    ReadFloats(body, info->uvOrigin, 3);
    ReadFloats(body, info->uAxis, 3);
    ReadFloats(body, info->vAxis, 3);
  }
  if (flags & 0x20) {
    const uint32_t n = body->U32();
    info->uvs = static_cast<float*>(AllocFor(body, n, 2 * sizeof(float), 8));
    if (info->uvs == nullptr || n == 0 || n > INT32_MAX) {
      _vxeFree(info->uvs);
      info->uvs = nullptr;
      body->ok = false;
      return false;
    }
    ReadFloats(body, info->uvs, static_cast<int32_t>(2 * n));
    *uvCount = static_cast<int32_t>(n);
  }
  if (!body->ok) {
    _vxeFree(info->uvs);
    info->uvs = nullptr;
    return false;
  }
  // Texture units: the first bitmap of the texture's definition.
  if (ObjectTypeOf(info->texture) == kSimpleSpriteInstance) {
    const auto* texture = static_cast<SimpleSpriteInstance*>(info->texture);
    const SimpleSpriteDefinition* definition = texture->definition;
    const BMInfo* bitmap =
        definition != nullptr && definition->frameCount > 0 && definition->bitmaps != nullptr
            ? BMInfoOf(definition->bitmaps[0])
            : nullptr;
    if (bitmap != nullptr && bitmap->width > 0 && bitmap->height > 0) {
      const float width = static_cast<float>(bitmap->width);
      const float height = static_cast<float>(bitmap->height);
      const float inverseHeight =
          bitmap->width == bitmap->height ? bitmap->invWidth : 1.0f / height;
      for (float& u : info->uAxis) u *= bitmap->invWidth;
      for (float& v : info->vAxis) v *= inverseHeight;
      for (int32_t i = 0; i < *uvCount; ++i) {
        info->uvs[2 * i] *= width;
        info->uvs[2 * i + 1] *= height;
      }
    }
  }
  return true;
}

bool _vxeFragEdgePolygon(FragBody* body, EdgePolygon* polygon, Vector3* vertices,
                         int32_t vertexCount, const float* plane) {
  *polygon = EdgePolygon{};
  polygon->kind = kEdgePolygon;
  const uint32_t count = body->U32();
  // An edge polygon needs three corners for its plane.
  if (!body->Need(count, 4) || count < 3) {
    body->ok = false;
    return false;
  }
  auto* edges = static_cast<Edge*>(AllocFor(body, count, sizeof(Edge), 4));
  auto* indices = static_cast<uint32_t*>(AllocFor(body, count, sizeof(uint32_t), 4));
  bool good = edges != nullptr && indices != nullptr;
  for (uint32_t i = 0; good && i < count; ++i) {
    indices[i] = body->U32();
    good = body->ok && indices[i] < static_cast<uint32_t>(vertexCount);
  }
  for (uint32_t i = 0; good && i < count; ++i) {
    Edge& edge = edges[i];
    edge.kind = kEdge;
    edge.v0 = &vertices[indices[i]];
    edge.v1 = &vertices[indices[(i + 1) % count]];
    const float dx = edge.v1->x - edge.v0->x, dy = edge.v1->y - edge.v0->y,
                dz = edge.v1->z - edge.v0->z;
    edge.length = std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  _vxeFree(indices);
  if (!good) {
    _vxeFree(edges);
    body->ok = false;
    return false;
  }
  polygon->edgeCount = static_cast<int32_t>(count);
  polygon->edges = edges;
  if (plane != nullptr) {
    polygon->normal = Vector3{plane[0], plane[1], plane[2]};
    polygon->planeDistance = plane[3];
  } else if (vxeEdgePolygonPlane(polygon) != 1) {
    _vxeFree(edges);
    *polygon = EdgePolygon{};
    body->ok = false;
    return false;
  }
  if (!parUsablePlane(polygon->normal, polygon->planeDistance)) {
    _vxeFree(edges);
    *polygon = EdgePolygon{};
    body->ok = false;
    return false;
  }
  polygon->dominantAxis = parDominantAxis(polygon->normal);
  return true;
}

void* _vxeFragDispatch(FragmentLoader* loader, uint32_t type) {
  using Handler = void* (*)(FragmentLoader*);
  static constexpr Handler kHandlers[] = {
      nullptr,
      _vxeFragPaletteName,
      _vxeFragUserData,
      _vxeFragBitmap,
      _vxeFragSimpleSpriteDef,
      _vxeFragSimpleSprite,
      _vxeFragSprite2DDef,
      _vxeFragSprite2D,
      _vxeFragSprite3DDef,
      _vxeFragSprite3D,
      _vxeFragSprite4DDef,
      _vxeFragSprite4D,
      _vxeFragParticleSpriteDef,
      _vxeFragParticleSprite,
      _vxeFragCompositeSpriteDef,
      _vxeFragCompositeSprite,
      _vxeFragHierarchicalSpriteDef,
      _vxeFragHierarchicalSprite,
      _vxeFragTrackDef,
      _vxeFragTrack,
      _vxeFragActorDef,
      _vxeFragActor,
      _vxeFragSphereVolume,
      _vxeFragPolyhedronDef,
      _vxeFragPolyhedron,
      _vxeFragSphereListDef,
      _vxeFragSphereList,
      _vxeFragLightDef,
      _vxeFragLight,
      _vxeFragPointLight,
      _vxeFragWave,
      _vxeFragSoundDef,
      _vxeFragSound,
      _vxeFragWorldTree,
      _vxeFragRegion,
      _vxeFragActiveRegion,
      _vxeFragSkyRegion,
  };
  static_assert(sizeof(kHandlers) / sizeof(kHandlers[0]) == kFragSkyRegion + 1);
  // Unknown types make nothing.
  if (type == 0 || type > kFragSkyRegion) return nullptr;
  return kHandlers[type](loader);
}

}  // namespace vxe
