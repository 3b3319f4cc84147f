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

// Deletes the volume a handler holds at scope exit unless the object made
// took it over (release).
class VolumeGuard {
 public:
  explicit VolumeGuard(FragmentLoader* loader) : loader_(loader) {}
  ~VolumeGuard() {
    if (volume_ != nullptr) DeleteVolume(loader_->world, volume_);
  }
  VolumeGuard(const VolumeGuard&) = delete;
  VolumeGuard& operator=(const VolumeGuard&) = delete;

  void** Out() { return &volume_; }
  void* get() const { return volume_; }
  void release() { volume_ = nullptr; }

 private:
  FragmentLoader* loader_;
  void* volume_ = nullptr;
};

// An array of records each holding one block of its own: at scope exit the
// blocks and the array are freed unless the array was released. Records
// never reached are zero, and _vxeFree skips their null blocks.
template <typename Record>
class RecordsGuard {
 public:
  using BlockOf = void* (*)(Record&);
  RecordsGuard(Record* records, uint32_t count, BlockOf block)
      : records_(records), count_(count), block_(block) {}
  ~RecordsGuard() {
    for (uint32_t i = 0; records_ != nullptr && i < count_; ++i) _vxeFree(block_(records_[i]));
    _vxeFree(records_);
  }
  RecordsGuard(const RecordsGuard&) = delete;
  RecordsGuard& operator=(const RecordsGuard&) = delete;

  Record* get() const { return records_; }
  Record& operator[](uint64_t i) const { return records_[i]; }
  Record* release() {
    Record* records = records_;
    records_ = nullptr;
    return records;
  }

 private:
  Record* records_;
  uint32_t count_;
  BlockOf block_;
};

void* UvsOf(RenderInfo& info) { return info.uvs; }

// A scrambled string after a 16- or 32-bit length.
char* ReadString16(FragBody* body) {
  const uint16_t length = body->U16();
  return body->ok ? _vxeFragString(body, length) : nullptr;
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

// A sprite definition's volume, centre offset and bounding radius; the volume
// goes with the bounds unless the definition takes it over.
struct SpriteBounds {
  explicit SpriteBounds(FragmentLoader* loader) : volume(loader) {}
  VolumeGuard volume;
  float centre[3] = {0.0f, 0.0f, 0.0f};
  float radius = 1.0f;
};

// The volume, then the centre offset (flags & 1) and bounding radius (flags &
// 2, default 1.0). False for a bad volume.
bool ReadSpriteBounds(FragmentLoader* loader, FragBody* body, uint32_t flags,
                      SpriteBounds* bounds) {
  if (!TakeVolume(loader, body, false, bounds->volume.Out())) return false;
  if (flags & 1) ReadFloats(body, bounds->centre, 3);
  bounds->radius = (flags & 2) ? body->F32() : 1.0f;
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
  FreeGuard<char> file(ReadString16(&body));
  if (file.get() == nullptr) return nullptr;
  return define(tag, file.get());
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
  FreeGuard<char> name(ReadString16(&body));
  if (name.get() == nullptr) return nullptr;
  return SetDefaultPaletteFile(loader->world, name.get()) == 0 ? loader->world : nullptr;
}

void* _vxeFragUserData(FragmentLoader* loader) {
  FragBody body = BodyOf(loader);
  void* data = nullptr;
  if (!_vxeFragReadUserData(&body, &data)) return nullptr;
  _vxeFree(GetWorldUserData(loader->world));
  SetWorldUserData(loader->world, data);
  return loader->world;
}

void* _vxeFragWorldTree(FragmentLoader* loader) {
  // The reader starts at the beginning of the body with ok set, so the first word read is this
  // unread one and the node count follows it.
  FragBody body = BodyOf(loader);
  body.U32();  // not read
  const uint32_t count = body.U32();
  // Each node is seven words (plane a, b, c, d, then leaf, front and back), so the count must fit
  // in 28 bytes a node before anything is sized; an empty tree is refused.
  if (!body.Need(count, 28) || count == 0) return nullptr;
  FreeGuard<WorldTreeNode> nodeGuard(_vxeNewArray<WorldTreeNode>(count));
  // links holds each node's front and back as zero-based indices for the cycle check; the count is
  // widened to 64 bits so that 2 * count cannot wrap.
  FreeGuard<int32_t> links(_vxeNewArray<int32_t>(2 * static_cast<int64_t>(count)));
  WorldTreeNode* nodes = nodeGuard.get();
  if (nodes == nullptr || links.get() == nullptr) return nullptr;
  // Leaves may name regions whose fragments follow; the load checks at its
  // end that every one of them came.
  uint32_t regions = static_cast<uint32_t>(GetRegionCount(loader->world));
  // While region fragments are still arriving, the regions announced but not yet made are added,
  // so a leaf may name any region up to the final count.
  if (loader->regions != nullptr) regions += loader->regionCount - loader->regionsMade;
  for (uint32_t i = 0; i < count; ++i) {
    WorldTreeNode& node = nodes[i];
    node.a = body.F32();
    node.b = body.F32();
    node.c = body.F32();
    node.d = body.F32();
    node.leaf = body.I32();
    const uint32_t front = body.U32();
    const uint32_t back = body.U32();
    // leaf may run from 0 to regions inclusive, and front and back from 0 to count, where 0 names
    // no child. Example: front 3 stores link 2 and points at nodes[2].
    if (!body.ok || node.leaf < 0 || static_cast<uint32_t>(node.leaf) > regions || front > count ||
        back > count) {
      return nullptr;
    }
    // Node numbers are checked before they become indices (-1: none).
    links.get()[2 * i] = static_cast<int32_t>(front) - 1;
    links.get()[2 * i + 1] = static_cast<int32_t>(back) - 1;
    node.front = front != 0 ? &nodes[front - 1] : nullptr;
    node.back = back != 0 ? &nodes[back - 1] : nullptr;
  }
  // A point descends from node 0: the tree must not lead back into itself.
  if (_vxeFragTreeHasCycle(static_cast<int32_t>(count), links.get(),
                           [&](int32_t i) { return nodes[i].leaf != 0; })) {
    return nullptr;
  }
  // The old tree is freed and replaced only after every check has passed; the links array is freed
  // by its guard.
  _vxeFree(loader->world->worldTree);
  loader->world->worldTree = nodeGuard.release();
  return loader->world;
}

// ---- Bitmaps, simple sprites ------------------------------------------------

void* _vxeFragBitmap(FragmentLoader* loader) {
  return FragNamedFile(loader, [loader](const char* tag, const char* file) -> void* {
    // The bitmap is defined from the named file, looked up in the loader's archive.
    return vxeDefineBMInfo(loader->world, tag, file, loader->archive);
  });
}

// The body holds a tag, flags, a frame count, the optional frame timing, then one bitmap word for
// each frame.
void* _vxeFragSimpleSpriteDef(FragmentLoader* loader) {
  FragBody body = BodyOf(loader);
  const char* tag = nullptr;
  if (!ReadTag(loader, &body, &tag)) return nullptr;
  const uint32_t flags = body.U32();
  const uint32_t count = body.U32();
  const FrameTiming timing = ReadFrameTiming(&body, flags);
  // The definition copies the handles.
  FreeGuard<BMInfoHandle> bitmaps(body.NewArray<BMInfoHandle>(count, 4));
  // NewArray is given the body bytes each element takes (4 for a bitmap word), so the count is
  // measured against the body first; zero frames are refused, and the count must fit the int the
  // definition takes.
  if (bitmaps.get() == nullptr || count == 0 || count > INT32_MAX ||
      !CurrentInRange(timing.current, count)) {
    return nullptr;
  }
  for (uint32_t i = 0; i < count; ++i) {
    // Every word must name a bitmap, by earlier fragment or by tag; zero fails.
    if (!ReadBitmap(loader, &body, &bitmaps.get()[i])) return nullptr;
  }
  // Flag 0x40 becomes the definition's 0-or-1 setting; the handle array is freed by its guard once
  // the call returns.
  return DefineSimpleSprite(loader->world, tag, static_cast<int32_t>(count), bitmaps.get(),
                            timing.current, timing.frameTime, (flags & 0x40) ? 1 : 0);
}

// ---- Instances --------------------------------------------------------------

void* _vxeFragSimpleSprite(FragmentLoader* loader) {
  FragBody body = BodyOf(loader);
  const char* tag = nullptr;
  void* definition = nullptr;
  if (!ReadTagAndDefinition(loader, &body, kSimpleSpriteDefinition, &tag, &definition)) {
    return nullptr;
  }
  // The flags word follows the definition word; the instance is created only once it has been
  // read.
  const uint32_t flags = body.U32();
  if (!body.ok) return nullptr;
  SimpleSpriteInstance* instance =
      CreateSimpleSprite(loader->world, static_cast<SimpleSpriteDefinition*>(definition));
  if (instance == nullptr) return nullptr;
  // Flag 0x10 says the option is given and bit 6 holds its value: flags 0x50 set it to 1, 0x10 to
  // 0, and without 0x10 the instance keeps what CreateSimpleSprite gave it.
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
  SpriteBounds bounds(loader);
  // The volume and bounds come before the vertices in the body, so they are read first.
  if (!ReadSpriteBounds(loader, &body, flags, &bounds)) return nullptr;
  FreeGuard<Vector3> vertices(_vxeFragVertices(&body, vertexCount));  // the definition copies them
  RecordsGuard<Sprite3DFace> faces(
      body.NewArray<Sprite3DFace>(faceCount, 20), faceCount,
      [](Sprite3DFace& face) -> void* { return face.polygon.indices; });
  // A face record takes at least 20 body bytes; the render infos take none here because each one
  // is read along with its face.
  RecordsGuard<RenderInfo> infos(body.NewArray<RenderInfo>(faceCount, 0), faceCount, UvsOf);
  if (vertices.get() == nullptr || faces.get() == nullptr || infos.get() == nullptr ||
      faceCount == 0 || vertexCount > INT32_MAX || faceCount > INT32_MAX) {
    return nullptr;
  }
  for (uint32_t made = 0; made < faceCount; ++made) {
    Sprite3DFace& face = faces[made];
    const uint32_t k = body.U32();
    const uint32_t front = body.U32();
    const uint32_t back = body.U32();
    auto* indices = body.NewArray<int32_t>(k, 4);
    // The face's fields are filled before the null check, so the guard frees the index array even
    // of a face that fails further on.
    face.polygon.kind = kIndexedPolygon;
    face.polygon.vertexCount = static_cast<int32_t>(k);
    face.polygon.indices = indices;
    face.polygon.vertices = vertices.get();
    face.faceIndex = static_cast<int32_t>(made);
    // A face needs three corners for its plane; front and back are 1-based face numbers with 0 for
    // none, so faceCount itself is allowed. Example: with 4 faces, front 4 points at faces[3].
    if (indices == nullptr || k < 3 || front > faceCount || back > faceCount) return nullptr;
    for (uint32_t i = 0; i < k; ++i) {
      const uint32_t index = body.U32();
      indices[i] = static_cast<int32_t>(index);
      // Each index is checked against the vertex count as it is read; one out of range fails the
      // whole fragment.
      if (!body.ok || index >= vertexCount) return nullptr;
    }
    face.front = front != 0 ? &faces[front - 1] : nullptr;
    face.back = back != 0 ? &faces[back - 1] : nullptr;
    // A uv count of 0 means no per-corner uvs; otherwise there must be one pair for each corner,
    // and the face's plane must compute (result 1).
    int32_t uvCount = 0;
    if (!_vxeFragRenderInfo(loader, &body, &infos[made], &uvCount) ||
        (uvCount != 0 && static_cast<uint32_t>(uvCount) != k) ||
        vxePolygonPlane(&face.polygon) != 1) {
      return nullptr;
    }
  }
  // Flag bit 5 is passed as a 0-or-1 setting; the vertex array is freed by its guard in every
  // case.
  return DefineOnce(
      loader, tag, kSprite3DDefinition,
      [&] {
        return Define3DSprite(loader->world, tag, static_cast<int32_t>(vertexCount), vertices.get(),
                              static_cast<int32_t>(faceCount), faces.get(), (flags >> 5) & 1,
                              bounds.centre, infos.get(), bounds.volume.get(), bounds.radius);
      },
      [&] {
        faces.release();  // taken over with the render infos and the volume
        infos.release();
        bounds.volume.release();
      });
}

void* _vxeFragSprite4DDef(FragmentLoader* loader) {
  FragBody body = BodyOf(loader);
  const char* tag = nullptr;
  if (!ReadTag(loader, &body, &tag)) return nullptr;
  const uint32_t flags = body.U32();
  const uint32_t count = body.U32();
  SpriteBounds bounds(loader);
  if (!ReadSpriteBounds(loader, &body, flags, &bounds)) return nullptr;
  const FrameTiming timing = ReadFrameTiming(&body, flags);
  // Each frame word is a sprite instance reference of 4 bytes; a zero word gives the null object.
  FreeGuard<void*> frames(body.NewArray<void*>(count, 4));
  if (frames.get() == nullptr || count == 0 || count > INT32_MAX ||
      !CurrentInRange(timing.current, count)) {
    return nullptr;
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (!ReadSprite(loader, &body, &frames.get()[i])) return nullptr;
  }
  return DefineOnce(
      loader, tag, kSprite4DDefinition,
      [&] {
        return Define4DSprite(loader->world, tag, static_cast<int32_t>(count), timing.current,
                              timing.frameTime, (flags >> 6) & 1, frames.get(), bounds.centre,
                              bounds.volume.get(), bounds.radius);
      },
      [&] { bounds.volume.release(); });
}

void* _vxeFragParticleSpriteDef(FragmentLoader* loader) {
  FragBody body = BodyOf(loader);
  const char* tag = nullptr;
  if (!ReadTag(loader, &body, &tag)) return nullptr;
  const uint32_t flags = body.U32();
  const uint32_t count = body.U32();
  SpriteBounds bounds(loader);
  if (!ReadSpriteBounds(loader, &body, flags, &bounds)) return nullptr;
  // The particle positions follow the bounds, twelve bytes each.
  FreeGuard<Vector3> positions(_vxeFragVertices(&body, count));  // the definition copies them
  if (positions.get() == nullptr || count == 0 || count > INT32_MAX) return nullptr;
  RenderInfo info{};
  // The flat form refuses per-corner uvs, which a particle sprite has no corners for.
  if (!_vxeFragFlatRenderInfo(loader, &body, &info)) return nullptr;
  // One pen byte for each particle, taken from the body without a copy and not freed here.
  const uint8_t* pens = body.Bytes(count);
  if (pens == nullptr) return nullptr;
  return DefineOnce(
      loader, tag, kParticleSpriteDefinition,
      [&] {
        return DefineParticleSprite(loader->world, tag, static_cast<int32_t>(count),
                                    positions.get(), &info, pens, bounds.centre, (flags >> 6) & 1,
                                    bounds.volume.get(), bounds.radius);
      },
      [&] { bounds.volume.release(); });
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
  SpriteBounds bounds(loader);
  if (!ReadSpriteBounds(loader, &body, flags, &bounds)) return nullptr;
  const FrameTiming timing = ReadFrameTiming(&body, flags);
  // Each heading holds a cap and frameCount bitmap words; the frame count is
  // bounded by the body before it sizes anything.
  if (!body.ok || frameCount == 0 || frameCount > body.Remaining() / 4 || pitchCount == 0 ||
      !CurrentInRange(timing.current, frameCount)) {
    return nullptr;
  }
  // Each pitch takes at least 8 body bytes, its cap and heading count.
  RecordsGuard<Sprite2DPitch> pitches(body.NewArray<Sprite2DPitch>(pitchCount, 8), pitchCount,
                                      [](Sprite2DPitch& pitch) -> void* { return pitch.headings; });
  // The frame handles of each pitch's headings, in one block per pitch: the
  // definition copies them, the reader frees them.
  RecordsGuard<BMInfoHandle*> frameBlocks(body.NewArray<BMInfoHandle*>(pitchCount, 8), pitchCount,
                                          [](BMInfoHandle*& block) -> void* { return block; });
  if (pitches.get() == nullptr || frameBlocks.get() == nullptr) return nullptr;
  for (uint32_t p = 0; p < pitchCount; ++p) {
    Sprite2DPitch& pitch = pitches[p];
    // The cap word is read as an integer and converted, not read as a float.
    pitch.pitchCap = static_cast<float>(body.U32());
    const uint32_t headingCount = body.U32();
    // Example: with 3 frames a heading takes 16 bytes, its cap and three bitmap words.
    const uint32_t headingBytes = 4 + 4 * frameCount;
    pitch.headings = body.NewArray<Sprite2DHeading>(headingCount, headingBytes);
    pitch.headingCount = static_cast<int32_t>(headingCount);
    if (pitch.headings == nullptr || headingCount == 0) return nullptr;
    // headingCount * frameCount stays within the bytes the heading array was already measured
    // against.
    frameBlocks[p] = body.NewArray<BMInfoHandle>(headingCount * frameCount, 0);
    if (frameBlocks[p] == nullptr) return nullptr;
    for (uint32_t h = 0; h < headingCount; ++h) {
      Sprite2DHeading& heading = pitch.headings[h];
      heading.headingCap = static_cast<float>(body.U32());
      // Heading h's frames start h * frameCount handles into the pitch's block: with 3 frames,
      // heading 2 starts at handle 6.
      heading.frames = frameBlocks[p] + static_cast<uint64_t>(h) * frameCount;
      for (uint32_t f = 0; f < frameCount; ++f) {
        if (!ReadBitmap(loader, &body, &heading.frames[f])) return nullptr;
      }
    }
  }
  RenderInfo info{};
  // The render info follows all the pitches; per-corner uvs are refused.
  if (!_vxeFragFlatRenderInfo(loader, &body, &info)) return nullptr;
  return DefineOnce(
      loader, tag, kSprite2DDefinition,
      [&] {
        // The frame blocks are freed by their guard after the call; only the pitches and the
        // volume can be taken over.
        return Define2DSprite(loader->world, tag, static_cast<int32_t>(frameCount),
                              static_cast<int32_t>(pitchCount), pitches.get(), width, height, &info,
                              timing.current, timing.frameTime, (flags >> 6) & 1, bounds.centre,
                              bounds.volume.get(), bounds.radius);
      },
      [&] {
        pitches.release();  // taken over with the heading tables and the volume
        bounds.volume.release();
      });
}

void* _vxeFragCompositeSpriteDef(FragmentLoader* loader) {
  FragBody body = BodyOf(loader);
  const char* tag = nullptr;
  if (!ReadTag(loader, &body, &tag)) return nullptr;
  const uint32_t flags = body.U32();
  const uint32_t frameCount = body.U32();
  const uint32_t partCount = body.U32();
  SpriteBounds bounds(loader);
  if (!ReadSpriteBounds(loader, &body, flags, &bounds)) return nullptr;
  const FrameTiming timing = ReadFrameTiming(&body, flags);
  // The product is formed in 64 bits so that frameCount * partCount cannot wrap.
  const uint64_t transformCount = static_cast<uint64_t>(frameCount) * partCount;
  // The parts' sprite words and the whole transform table must be in the
  // body before anything is sized from the counts.
  if (!body.ok || frameCount == 0 || partCount == 0 ||
      !CurrentInRange(timing.current, frameCount) || !body.Need(partCount, 4) ||
      transformCount > (body.Remaining() - 4ull * partCount) / sizeof(PartTransform)) {
    return nullptr;
  }
  FreeGuard<CompositePart> parts(body.NewArray<CompositePart>(partCount, 4));
  if (parts.get() == nullptr) return nullptr;
  for (uint32_t i = 0; i < partCount; ++i) {
    if (!ReadSprite(loader, &body, &parts.get()[i].sprite)) return nullptr;
  }
  FreeGuard<PartTransform> transforms(
      body.NewArray<PartTransform>(static_cast<uint32_t>(transformCount), sizeof(PartTransform)));
  if (transforms.get() == nullptr) return nullptr;
  for (uint64_t i = 0; i < transformCount; ++i) {
    PartTransform& t = transforms.get()[i];
    // Each transform is a nine-float matrix, a three-float position and an inverse squared scale,
    // thirteen floats.
    ReadFloats(&body, t.m, 9);
    ReadFloats(&body, t.position, 3);
    t.inverseSquaredScale = body.F32();
  }
  if (!body.ok) return nullptr;
  return DefineOnce(
      loader, tag, kCompositeSpriteDefinition,
      [&] {
        return DefineCompositeSprite(
            loader->world, tag, static_cast<int32_t>(frameCount), static_cast<int32_t>(partCount),
            transforms.get(), timing.current, timing.frameTime, (flags >> 6) & 1, parts.get(),
            bounds.centre, bounds.volume.get(), bounds.radius);
      },
      [&] {
        parts.release();  // taken over with the volume; the table was copied
        bounds.volume.release();
      });
}

void* _vxeFragHierarchicalSpriteDef(FragmentLoader* loader) {
  FragBody body = BodyOf(loader);
  const char* tag = nullptr;
  if (!ReadTag(loader, &body, &tag)) return nullptr;
  const uint32_t flags = body.U32();
  const uint32_t count = body.U32();
  SpriteBounds bounds(loader);
  if (!ReadSpriteBounds(loader, &body, flags, &bounds)) return nullptr;
  // A DAG record is at least five words.
  if (!body.ok || count == 0 || !body.Need(count, 20)) return nullptr;
  RecordsGuard<Dag> dags(body.NewArray<Dag>(count, 20), count,
                         [](Dag& dag) -> void* { return dag.name; });
  // The sub-DAG lists as given: the definition makes owned copies.
  RecordsGuard<Dag**> lists(body.NewArray<Dag**>(count, 0), count,
                            [](Dag**& list) -> void* { return list; });
  FreeGuard<uint8_t> parentGuard(body.NewArray<uint8_t>(count, 0));
  uint8_t* hasParent = parentGuard.get();
  if (dags.get() == nullptr || lists.get() == nullptr || hasParent == nullptr) return nullptr;
  for (uint32_t made = 0; made < count; ++made) {
    const char* name = nullptr;
    void* track = nullptr;
    void* sprite = nullptr;
    // A node reads its name, one unread word, a track instance (which may be none) and a sprite,
    // in body order.
    const bool named = ReadTag(loader, &body, &name);
    body.U32();  // not read
    if (!named || !ReadObject(loader, &body, kTrackInstance, &track) ||
        !ReadSprite(loader, &body, &sprite)) {
      return nullptr;
    }
    const uint32_t k = body.U32();
    if (!body.ok) return nullptr;  // a body cut before the count is no node
    // A node with no sub-DAGs keeps a null list.
    if (k > 0) {
      lists[made] = body.NewArray<Dag*>(k, 4);
      if (lists[made] == nullptr) return nullptr;
    }
    // Sub-DAG numbers are checked before they become pointers; a node under
    // two parents, or the root under one, is no tree.
    for (uint32_t i = 0; i < k; ++i) {
      const uint32_t child = body.U32();
      // Child 0 is the root and can never be listed; any other node may be listed under one parent
      // only. Example: with 3 nodes, node 0 listing 1 and 2 and then node 1 listing 2 fails at the
      // second 2.
      if (!body.ok || child == 0 || child >= count || hasParent[child] != 0) return nullptr;
      hasParent[child] = 1;
      // The pointer goes into the dags array, which does not move, so it still holds after the
      // array is handed over.
      lists[made][i] = &dags[child];
    }
    // A nonzero status fails the fragment, and the guards free what the nodes made.
    if (InitHierarchicalSpriteDag(&dags[made], name, sprite, static_cast<TrackInstance*>(track),
                                  static_cast<int32_t>(k), lists[made]) != 0) {
      return nullptr;
    }
  }
  return DefineOnce(
      loader, tag, kHierarchicalSpriteDefinition,
      [&] {
        return DefineHierarchicalSprite(loader->world, tag, static_cast<int32_t>(count), dags.get(),
                                        bounds.centre, bounds.volume.get(), bounds.radius);
      },
      [&] {
        dags.release();  // taken over with the names and the volume
        bounds.volume.release();
      });
}

// ---- Sprite instances --------------------------------------------------------

void* _vxeFragSprite2D(FragmentLoader* loader) {
  // Each instance handler names the one definition kind it accepts; a reference to any other kind
  // fails in ReadObject.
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
  // The light's create call takes two arguments, so the short FragInstance form is chosen.
  return FragInstance<LightDefinition, LightInstance>(loader, kLightDefinition, CreateLight);
}

// ---- Tracks -----------------------------------------------------------------

void* _vxeFragTrackDef(FragmentLoader* loader) {
  FragBody body = BodyOf(loader);
  const char* tag = nullptr;
  if (!ReadTag(loader, &body, &tag)) return nullptr;
  body.U32();  // not read
  const uint32_t count = body.U32();
  // A track frame is eight floats, 32 bytes: scale, position x, y, z, then rotation w, x, y, z.
  FreeGuard<TrackFrame> frames(body.NewArray<TrackFrame>(count, 32));
  if (frames.get() == nullptr || count == 0 || count > INT32_MAX) return nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    TrackFrame& frame = frames.get()[i];
    frame.scale = body.F32();
    ReadFloats(&body, frame.position, 3);
    frame.rotation.w = body.F32();
    frame.rotation.x = body.F32();
    frame.rotation.y = body.F32();
    frame.rotation.z = body.F32();
    // The sync key is not in the body and starts at 0.
    frame.syncKey = 0;
  }
  if (!body.ok) return nullptr;
  TrackDefinition* definition =
      DefineTrack(loader->world, tag, static_cast<int32_t>(count), frames.get());
  // The definition takes the frames over only when it is new.
  if (definition != nullptr && definition->frames == frames.get()) frames.release();
  // A null result leaves the frames to their guard as well.
  return definition;
}

void* _vxeFragTrack(FragmentLoader* loader) {
  FragBody body = BodyOf(loader);
  const char* tag = nullptr;
  void* definition = nullptr;
  if (!ReadTagAndDefinition(loader, &body, kTrackDefinition, &tag, &definition)) return nullptr;
  const uint32_t flags = body.U32();
  // The frame time word is always in the body but is applied only with flag 1.
  const int32_t frameTime = body.I32();
  if (!body.ok) return nullptr;
  TrackInstance* track = CreateTrack(loader->world, static_cast<TrackDefinition*>(definition));
  if (track == nullptr) return nullptr;
  if (flags & 1) SetTrackFrameTime(track, frameTime);
  // Reverse (bit 1) and interpolate (bit 2) are set on every track, so a clear bit turns each one
  // off.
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
  // The callback reference may name a fragment of any kind; its kind is judged only when the actor
  // is defined.
  if (!body.ok || !_vxeFragRef(loader, callbackRef, &callbackObject, &callbackType)) return nullptr;
  const uint32_t actionCount = body.U32();
  const uint32_t spriteCount = body.U32();
  VolumeGuard volume(loader);
  // With flag 0x80 the sprite's own volume is used; otherwise a zero word gives the null object.
  if (!ReadActorVolume(loader, &body, flags, false, volume.Out())) return nullptr;
  // Flag 1 gives the current action and flag 2 a location; without flag 2 the location stays
  // zeroed.
  const uint32_t current = (flags & 1) ? body.U32() : 0;
  Location location{};
  if (flags & 2) ReadLocation(&body, &location);

  // Each action takes at least its 4-byte entry count.
  RecordsGuard<ActorAction> actions(body.NewArray<ActorAction>(actionCount, 4), actionCount,
                                    [](ActorAction& action) -> void* { return action.lodEntries; });
  if (actions.get() == nullptr || actionCount == 0) return nullptr;
  uint32_t lodTotal = 0;
  for (uint32_t made = 0; made < actionCount; ++made) {
    const uint32_t n = body.U32();
    // Each LOD entry is two floats, 8 bytes: switch-back distance squared, then switch distance
    // squared.
    auto* entries = body.NewArray<ActorLODEntry>(n, 8);
    actions[made].lodEntries = entries;
    actions[made].lodEntryCount = n;
    if (entries == nullptr || n == 0) return nullptr;
    for (uint32_t e = 0; e < n; ++e) {
      entries[e].switchBackDistanceSquared = body.F32();
      entries[e].switchDistanceSquared = body.F32();
      // Sprite indexes run on across actions: actions with 2 and 3 entries get 0, 1 and 2, 3, 4,
      // so spriteCount must be 5.
      entries[e].spriteIndex = static_cast<int32_t>(lodTotal++);
    }
  }
  // Every entry names its own slot of the sprite table, so the table holds
  // exactly one sprite per entry.
  if (spriteCount != lodTotal) return nullptr;
  FreeGuard<void*> sprites(body.NewArray<void*>(spriteCount, 4));
  if (sprites.get() == nullptr) return nullptr;
  for (uint32_t i = 0; i < spriteCount; ++i) {
    if (!ReadSprite(loader, &body, &sprites.get()[i])) return nullptr;
  }
  void* data = nullptr;
  if (!_vxeFragReadUserData(&body, &data)) return nullptr;
  FreeGuard<void> userData(data);

  // The whole body is read and checked before the tag lookup, so a repeated definition with a bad
  // body still fails.
  void* existing = Existing(loader, tag, kActorDefinition);
  if (existing != nullptr) return existing;
  // Any object other than a named callback gives the actor no callback.
  ObjectCallback callback = ObjectTypeOf(callbackObject) == kNamedCallback
                                ? static_cast<NamedCallback*>(callbackObject)->function
                                : nullptr;
  // The owned block is allocated before DefineActor, so running out of memory fails before
  // anything is defined.
  FreeGuard<WorldOwnedBlock> owned(data != nullptr ? _vxeNewOwnedBlock() : nullptr);
  if (data != nullptr && owned.get() == nullptr) return nullptr;
  // The user data goes as an integer; flag bit 6 is a 0-or-1 setting; the sprite array is freed by
  // its guard after the call.
  void* result = DefineActor(loader->world, tag, actionCount, actions.get(), callback,
                             reinterpret_cast<uintptr_t>(data), &location, volume.get(),
                             &_vxeNullObject, 0.0f, 0.0f, current, sprites.get(), (flags >> 6) & 1);
  if (result == nullptr) return nullptr;
  actions.release();  // taken over with the volume
  volume.release();
  _vxeWorldOwnBlock(loader->world, owned.release(), userData.release());  // the world frees it
  return result;
}

void* _vxeFragActor(FragmentLoader* loader) {
  FragBody body = BodyOf(loader);
  const char* tag = nullptr;
  void* definition = nullptr;
  if (!ReadTagAndDefinition(loader, &body, kActorDefinition, &tag, &definition)) return nullptr;
  const uint32_t flags = body.U32();
  VolumeGuard volume(loader);  // the actor holds its own copy
  // zeroIsNull is set, so a zero word gives no volume rather than the null object.
  if (!ReadActorVolume(loader, &body, flags, true, volume.Out())) return nullptr;
  const uint32_t action = (flags & 1) ? body.U32() : 0;
  Location location{};
  if (flags & 2) ReadLocation(&body, &location);
  // Radius is flag 4 and size flag 8, but CreateActor takes size before radius.
  const float radius = (flags & 4) ? body.F32() : 0.0f;
  const float size = (flags & 8) ? body.F32() : 0.0f;
  void* sound = nullptr;
  // With flag 0x10 the word may still name no sound, which leaves sound null.
  if ((flags & 0x10) && !ReadObject(loader, &body, kSoundInstance, &sound)) return nullptr;
  void* data = nullptr;
  if (!_vxeFragReadUserData(&body, &data)) return nullptr;
  FreeGuard<void> userData(data);
  FreeGuard<WorldOwnedBlock> owned(data != nullptr ? _vxeNewOwnedBlock() : nullptr);
  if (data != nullptr && owned.get() == nullptr) return nullptr;
  // The location is passed only with flag 2; otherwise null is passed.
  ActorInstance* actor = CreateActor(loader->world, static_cast<ActorDefinition*>(definition), tag,
                                     (flags & 2) ? &location : nullptr, volume.get(), nullptr, size,
                                     radius, reinterpret_cast<uintptr_t>(data));
  if (actor == nullptr) return nullptr;
  _vxeWorldOwnBlock(loader->world, owned.release(), userData.release());  // the world frees it
  // The action is set after the actor is made, and only with flag 1.
  if (flags & 1) SetActorAction(actor, action);
  if (sound != nullptr) {
    // The actor owns (and deletes) the sound it holds: it gets its own copy.
    SoundInstance* copy = DuplicateSound(loader->world, static_cast<SoundInstance*>(sound));
    // A nonzero status from SetActorSound means the copy was not taken, so it is deleted here.
    if (copy != nullptr && SetActorSound(loader->world, actor, copy) != 0)
      DeleteSound(loader->world, copy);
  }
  // Flag 0x20 places the actor on the world's active AI list.
  if (flags & 0x20) AppendItemToActiveAIList(loader->world, actor);
  return actor;
}

// ---- Volumes ----------------------------------------------------------------

void* _vxeFragSphereVolume(FragmentLoader* loader) {
  FragBody body = BodyOf(loader);
  body.U32();  // not read
  const float radius = body.F32();
  // There is no tag: the sphere volume is created without the world and is named only by its
  // fragment number.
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
  // Without flag 1 the scale is 1.
  const float scale = (flags & 1) ? body.F32() : 1.0f;
  // The definition copies faces and vertices.
  FreeGuard<Vector3> vertices(_vxeFragVertices(&body, vertexCount));
  // Each face takes at least its 4-byte corner count.
  RecordsGuard<EdgePolygon> faces(body.NewArray<EdgePolygon>(faceCount, 4), faceCount,
                                  [](EdgePolygon& face) -> void* { return face.edges; });
  if (vertices.get() == nullptr || faces.get() == nullptr || vertexCount > INT32_MAX) {
    return nullptr;
  }
  for (uint32_t made = 0; made < faceCount; ++made) {
    // No plane is given, so each face's plane is computed from its corners.
    if (!_vxeFragEdgePolygon(&body, &faces[made], vertices.get(), static_cast<int32_t>(vertexCount),
                             nullptr)) {
      return nullptr;
    }
  }
  // The faces, with their edges, and the vertices are freed by their guards after the call.
  return DefinePolyhedron(loader->world, tag, radius, faceCount, faces.get(), vertexCount,
                          vertices.get(), scale);
}

void* _vxeFragPolyhedron(FragmentLoader* loader) {
  FragBody body = BodyOf(loader);
  // This instance has no tag; the first word is unread.
  body.U32();  // not read
  void* definition = nullptr;
  if (!ReadObject(loader, &body, kPolyhedronDefinition, &definition) || definition == nullptr) {
    return nullptr;
  }
  const uint32_t flags = body.U32();
  // The scale word is always in the body but applied only with flag 1.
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
  // Each sphere is four floats, 16 bytes, a centre and a radius; both arrays are measured against
  // those same bytes.
  FreeGuard<Vector3> centres(body.NewArray<Vector3>(count, 16));
  FreeGuard<float> radii(body.NewArray<float>(count, 16));
  if (centres.get() == nullptr || radii.get() == nullptr) return nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    centres.get()[i].x = body.F32();
    centres.get()[i].y = body.F32();
    centres.get()[i].z = body.F32();
    radii.get()[i] = body.F32();
  }
  if (!body.ok) return nullptr;
  return DefineSphereList(loader->world, tag, radius, count, centres.get(), radii.get(), scale);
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
  // Without flag 2 the frame time is 1.
  const uint32_t frameTime = (flags & 2) ? body.U32() : 1;
  FreeGuard<float> levels(body.NewArray<float>(count, 4));
  // An initial level beyond the levels would be read past them.
  if (levels.get() == nullptr || count == 0 || initial >= count) return nullptr;
  ReadFloats(&body, levels.get(), static_cast<int32_t>(count));
  if (!body.ok) return nullptr;
  // Flag bit 3 is passed as a 0-or-1 setting.
  return DefineLight(loader->world, tag, count, levels.get(), initial, frameTime, (flags >> 3) & 1);
}

void* _vxeFragPointLight(FragmentLoader* loader) {
  FragBody body = BodyOf(loader);
  const char* tag = nullptr;
  void* light = nullptr;
  // The second word here must name a light instance, which the point light is made from.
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
  // The wet wave is optional: flag 0x80 gives its word, and that word may also name none.
  if ((flags & 0x80) && !ReadObject(loader, &body, kWaveDefinition, &wet)) return nullptr;
  // The optional fields follow in this order whatever their bits, so voices (0x100) come before
  // volume (4).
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
  // Three masks: fields says which values follow, settings which switches are given, values what
  // each given switch is set to.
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
  // Bits 0 and 1 act only when both given and set, since these two calls have no way to be turned
  // off.
  const uint32_t on = settings & values;
  if (on & 1) MakeSoundTemporary(world, sound);
  if (on & 2) MakeSoundImmediate(world, sound);
  using Setter = int32_t (*)(SoundInstance*, int32_t);
  static constexpr Setter kSetters[8] = {
      SetSoundInterruptMode, SetSoundSyncMode, SetSoundUpdateMode,      SetSoundDopplerEffect,
      SetSoundReverbMode,    SetSoundPanning,  SetSoundVolumeDampening, SetSoundLooping};
  // Bits 2 to 9 map in order onto the eight setters. Example: settings 0x204 with values 0x200
  // sets interrupt mode to 0 and looping to 1.
  for (int bit = 2; bit <= 9; ++bit) {
    if (settings & (1u << bit)) kSetters[bit - 2](sound, (values >> bit) & 1);
  }
  // Each value is applied only when its field is present, so the defaults above are never passed
  // on.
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
  // The info is reset first, so a failed read leaves no stale uv array or texture in it.
  info->type = kRenderInfo;
  info->renderMethod = body->U32();
  const uint32_t flags = body->U32();
  info->twoSided = (flags & 0x40) ? 1 : 0;
  // Flag bits: 1 pen (the low byte of its word), 2 brightness, 4 scaled ambient, 8 texture, 0x10
  // uv axes, 0x20 per-corner uvs, 0x40 two-sided.
  if (flags & 1) info->pen = body->U32() & 0xFF;
  if (flags & 2) info->brightness = body->F32();
  if (flags & 4) info->scaledAmbient = body->F32();
  if (flags & 8) {
    void* texture = nullptr;
    // The texture must be a simple sprite instance or none.
    if (!ReadObject(loader, body, kSimpleSpriteInstance, &texture)) return false;
    info->texture = texture;
  }
  if (flags & 0x10) {
    ReadFloats(body, info->uvOrigin, 3);
    ReadFloats(body, info->uAxis, 3);
    ReadFloats(body, info->vAxis, 3);
  }
  FreeGuard<float> uvs;
  if (flags & 0x20) {
    // Two coordinates a corner, bounded by the body before they are counted.
    const uint32_t n = body->U32();
    // A bad count clears ok, so the calling handler fails along with this read.
    if (!body->Need(n, 8) || n == 0) {
      body->ok = false;
      return false;
    }
    uvs.reset(body->NewArray<float>(2 * n, 4));
    if (uvs.get() == nullptr) return false;
    ReadFloats(body, uvs.get(), static_cast<int32_t>(2 * n));
    *uvCount = static_cast<int32_t>(n);
  }
  if (!body->ok) return false;
  // The uv array enters the info only once every read has passed; before that its guard frees it.
  info->uvs = uvs.release();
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
      // A square bitmap uses its stored inverse width for v as well.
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
  // Every refusal clears ok, so the caller's reader also reports failure.
  auto refuse = [body] {
    body->ok = false;
    return false;
  };
  const uint32_t count = body->U32();
  // An edge polygon needs three corners for its plane.
  if (!body->Need(count, 4) || count < 3) return refuse();
  FreeGuard<Edge> edges(body->NewArray<Edge>(count, 4));
  FreeGuard<uint32_t> indexGuard(body->NewArray<uint32_t>(count, 4));
  uint32_t* indices = indexGuard.get();
  if (edges.get() == nullptr || indices == nullptr) return refuse();
  // Every index is checked before any edge points at a vertex.
  for (uint32_t i = 0; i < count; ++i) {
    indices[i] = body->U32();
    if (!body->ok || indices[i] >= static_cast<uint32_t>(vertexCount)) return refuse();
  }
  for (uint32_t i = 0; i < count; ++i) {
    Edge& edge = edges.get()[i];
    edge.kind = kEdge;
    edge.v0 = &vertices[indices[i]];
    // The last edge wraps to the first corner: with 3 corners the edges run from list positions 0
    // to 1, 1 to 2 and 2 to 0.
    edge.v1 = &vertices[indices[(i + 1) % count]];
    const float dx = edge.v1->x - edge.v0->x, dy = edge.v1->y - edge.v0->y,
                dz = edge.v1->z - edge.v0->z;
    edge.length = std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  polygon->edgeCount = static_cast<int32_t>(count);
  polygon->edges = edges.get();
  // A given plane is used as the normal and distance; otherwise one must be computed (result 1),
  // and either way it must pass parUsablePlane.
  if (plane != nullptr) {
    polygon->normal = Vector3{plane[0], plane[1], plane[2]};
    polygon->planeDistance = plane[3];
  }
  if ((plane == nullptr && vxeEdgePolygonPlane(polygon) != 1) ||
      !parUsablePlane(polygon->normal, polygon->planeDistance)) {
    *polygon = EdgePolygon{};
    // The polygon has already been reset, so it keeps no pointer to the edges its guard frees.
    return refuse();
  }
  polygon->dominantAxis = parDominantAxis(polygon->normal);
  // The edges now belong to the polygon; the index array is freed by its guard.
  edges.release();
  return true;
}

Vector3* _vxeFragVertices(FragBody* body, uint32_t count) {
  // Twelve bytes, three floats, per vertex; null for a count the body cannot hold, and the reads
  // then stay inside the body.
  auto* vertices = body->NewArray<Vector3>(count, 12);
  for (uint32_t i = 0; vertices != nullptr && i < count; ++i) {
    vertices[i].x = body->F32();
    vertices[i].y = body->F32();
    vertices[i].z = body->F32();
  }
  return vertices;
}

bool _vxeFragReadUserData(FragBody* body, void** data) {
  *data = nullptr;
  const uint32_t length = body->U32();
  if (!body->ok) return false;
  // A zero length is no data, not an error.
  if (length == 0) return true;
  *data = _vxeFragString(body, length);
  return *data != nullptr;
}

bool _vxeFragFlatRenderInfo(FragmentLoader* loader, FragBody* body, RenderInfo* info) {
  int32_t uvCount = 0;
  if (!_vxeFragRenderInfo(loader, body, info, &uvCount)) return false;
  // Per-corner uvs are not allowed here, so any that were read are freed and the read fails.
  if (uvCount == 0) return true;
  _vxeFree(info->uvs);
  info->uvs = nullptr;
  return false;
}

void* _vxeFragDispatch(FragmentLoader* loader, uint32_t type) {
  using Handler = void* (*)(FragmentLoader*);
  // Indexed by fragment type; slot 0 holds no handler.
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
  // Ties the table's length to the highest fragment type, so an added type without a handler fails
  // to compile.
  static_assert(sizeof(kHandlers) / sizeof(kHandlers[0]) == kFragSkyRegion + 1);
  // Unknown types make nothing.
  if (type == 0 || type > kFragSkyRegion) return nullptr;
  // The type has been checked to lie between 1 and kFragSkyRegion.
  return kHandlers[type](loader);
}

}  // namespace vxe
