/*
 * Carries out the untemplated steps that the sprite and shape kinds share. Tags are kept in step
 * with the world's dictionary through the kObjectInDictionary flag. Definitions are listed with
 * each step noted so a failure can be undone, and collision volumes are replaced by a copy made
 * first. Frame sprites are counted through _vxeIncrementRefCount and _vxeDecrementRefCount, while
 * node sprites have header.count edited directly. Only _vxeReleaseSprite and _vxeReleaseTexture
 * hand an instance on to its kind's Delete, and they count it down first.
 */
#include "engine/scene/sprite_common.h"

#include <cstring>

#include "engine/core/dictionary.h"
#include "engine/core/memory.h"
#include "engine/core/types.h"
#include "engine/scene/hierarchical_sprite.h"
#include "engine/scene/particle_sprite.h"
#include "engine/scene/simple_sprite.h"
#include "engine/scene/sprite3d.h"
#include "engine/scene/sprite4d.h"

namespace vxe {

// The flag is cleared even for a record without a tag, so its Is...InDictionary reads 0 afterwards
// either way.
void _vxeUntagObject(World* world, ObjectHeader* head) {
  if ((head->flags & kObjectInDictionary) != 0 && head->tag != nullptr) {
    RemoveEntryFromDictionary(world, head->tag);
  }
  head->flags &= ~kObjectInDictionary;
}

int32_t _vxeHeadTagLength(const ObjectHeader* head) {
  return head->tag != nullptr ? static_cast<int32_t>(std::strlen(head->tag)) : 0;
}

// Copies strlen + 1 bytes, the terminator included, so the buffer needs the tag length plus one. A
// record without a tag gets a single zero byte.
int32_t _vxeCopyHeadTag(const ObjectHeader* head, char* buffer) {
  if (buffer == nullptr) return kErrGeneral;
  const char* tag = head->tag != nullptr ? head->tag : "";
  std::memcpy(buffer, tag, std::strlen(tag) + 1);
  return 0;
}

int32_t _vxeReplaceSpriteTag(World* world, ObjectHeader* head, const char* tag) {
  const bool wasEntered = (head->flags & kObjectInDictionary) != 0;
  if (wasEntered) {
    int32_t removed = RemoveEntryFromDictionary(world, head->tag);
    if (removed != 0) return removed;
  }
  _vxeFree(head->tag);
  head->tag = nullptr;
  if (tag != nullptr) {
    head->tag = _vxeCopyString(tag);
    if (head->tag == nullptr) return -1;
  }
  // The record is entered again only when the new tag is free. When another object already holds
  // that tag, the result is still 0.
  if (wasEntered && head->tag != nullptr && FindEntryInDictionary(world, head->tag) == nullptr) {
    return AddEntryToDictionary(world, head);
  }
  return 0;
}

int32_t _vxeReplaceVolumeTag(World* world, ObjectHeader* head, const char* tag) {
  char* copy = nullptr;
  // The copy is made before anything is touched, so a failed copy leaves the old tag and its entry
  // in place. The dictionary calls below have their results ignored.
  if (tag != nullptr && (copy = _vxeCopyString(tag)) == nullptr) return kErrGeneral;
  const bool wasEntered = (head->flags & kObjectInDictionary) != 0;
  if (wasEntered) RemoveEntryFromDictionary(world, head->tag);
  head->flags &= ~kObjectInDictionary;
  _vxeFree(head->tag);
  head->tag = copy;
  if (wasEntered && copy != nullptr && FindEntryInDictionary(world, copy) == nullptr) {
    AddEntryToDictionary(world, head);
  }
  return 0;
}

void* _vxeFindTagged(World* world, const char* tag, bool* found) {
  *found = false;
  // A null tag is never looked up and counts as not found.
  if (tag == nullptr) return nullptr;
  void* object = FindEntryInDictionary(world, tag);
  *found = object != nullptr;
  return object;
}

// Each flag is set only after its step succeeds, so _vxeUnlistDefinition takes back exactly the
// steps that were done. A definition without a tag is listed but never entered.
bool _vxeListDefinition(World* world, ObjectHeader* head, bool* listed, bool* entered) {
  if (AddItemToList(world, head) != 0) return false;
  *listed = true;
  if (head->tag != nullptr) {
    if (AddEntryToDictionary(world, head) != 0) return false;
    *entered = true;
  }
  return true;
}

void _vxeUnlistDefinition(World* world, ObjectHeader* head, bool listed, bool entered) {
  // This is the reverse order of _vxeListDefinition: the entry goes first, while the tag is still
  // there to name it, then the list slot.
  if (entered) RemoveEntryFromDictionary(world, head->tag);
  if (listed) RemoveItemFromList(world, head);
}

void _vxeFreeRecord(ObjectHeader* head) {
  _vxeFree(head->tag);
  _vxeFree(head);
}

int32_t _vxeReplaceCollisionVolume(World* world, void** slot, void* volume) {
  // The copy comes first, so a failed copy leaves the old volume in the slot. Only after that is
  // the old volume deleted.
  void* copy = DuplicateVolume(world, volume);
  if (copy == nullptr) return kErrCopyOutOfMemory;
  DeleteVolume(world, *slot);
  *slot = copy;
  return 0;
}

bool _vxeIsFrameSpriteKind(int32_t type) {
  return type == kNullObject || type == kSprite3DInstance || type == kParticleSpriteInstance;
}

bool _vxeIsCountedFrameSprite(const void* sprite) {
  const int32_t type = ObjectTypeOf(sprite);
  return type == kSprite3DInstance || type == kParticleSpriteInstance;
}

int32_t _vxeStoreFrameSprite(void** frame, void* sprite) {
  if (sprite == nullptr) sprite = &_vxeNullObject;
  if (!_vxeIsFrameSpriteKind(ObjectTypeOf(sprite))) return kErrWrongSpriteType;
  void* old = *frame;
  // The new sprite is counted before the old one is dropped. Storing the sprite a frame already
  // holds therefore leaves its count where it was, e.g. 1 goes to 2 and back to 1.
  if (_vxeIsCountedFrameSprite(sprite)) _vxeIncrementRefCount(sprite);
  if (_vxeIsCountedFrameSprite(old)) _vxeDecrementRefCount(old);
  *frame = sprite;
  return 0;
}

bool _vxeIsNodeSpriteKind(int32_t type) {
  return type == kSprite3DInstance || type == kSprite4DInstance ||
         type == kParticleSpriteInstance || type == kHierarchicalSpriteInstance;
}

void _vxeReferenceSprite(void* sprite) {
  // Other kinds, the null object among them, are left untouched.
  if (_vxeIsNodeSpriteKind(ObjectTypeOf(sprite))) ++static_cast<ObjectHeader*>(sprite)->count;
}

void _vxeUnreferenceSprite(void* sprite) {
  if (_vxeIsNodeSpriteKind(ObjectTypeOf(sprite))) --static_cast<ObjectHeader*>(sprite)->count;
}

namespace {

// Drops one reference on a sprite instance and asks its kind to delete it.
template <typename Inst>
void Release(World* world, void* sprite, int32_t (*remove)(World*, Inst*)) {
  auto* instance = static_cast<Inst*>(sprite);
  // The count falls before remove is called, so a Delete that refuses referenced instances can go
  // ahead when this was the last reference. The result of remove is dropped.
  --instance->header.count;
  remove(world, instance);
}

}  // namespace

void _vxeReleaseSprite(World* world, void* sprite) {
  switch (ObjectTypeOf(sprite)) {
    case kSprite3DInstance: Release(world, sprite, Delete3DSprite); break;
    case kSprite4DInstance: Release(world, sprite, Delete4DSprite); break;
    case kParticleSpriteInstance: Release(world, sprite, DeleteParticleSprite); break;
    case kHierarchicalSpriteInstance:
      Release(world, sprite, DeleteHierarchicalSpriteInstance);
      break;
    default: break;
  }
}

void _vxeReferenceTexture(void* texture) {
  if (ObjectTypeOf(texture) == kSimpleSpriteInstance) _vxeIncrementRefCount(texture);
}

void _vxeReleaseTexture(World* world, void* texture) {
  if (ObjectTypeOf(texture) != kSimpleSpriteInstance) return;
  auto* simple = static_cast<SimpleSpriteInstance*>(texture);
  --simple->header.count;
  // A simple sprite without a definition, or one that is its definition's default instance, is
  // only counted down here.
  if (simple->header.count == 0 && simple->definition != nullptr &&
      simple->definition->defaultInstance != simple) {
    DeleteSimpleSprite(world, simple);
  }
}

void* _vxeCopyArray(const void* source, int64_t count, int64_t size) {
  // A null source is accepted only with no items. A count of 0 skips the memcpy and returns
  // whatever _vxeMallocArray gave, e.g. 4 items of 12 bytes copy 48 bytes.
  if (count > 0 && source == nullptr) return nullptr;
  void* copy = _vxeMallocArray(count, size);
  if (copy != nullptr && count > 0) std::memcpy(copy, source, static_cast<size_t>(count * size));
  return copy;
}

void _vxeCopyPoints(const Vector3* points, int64_t count, float* buffer) {
  // Point i fills buffer[3i] to buffer[3i + 2], so point 2 lands at 6, 7 and 8. The buffer must
  // hold 3 × count floats.
  for (int64_t i = 0; i < count; ++i) {
    buffer[3 * i] = points[i].x;
    buffer[3 * i + 1] = points[i].y;
    buffer[3 * i + 2] = points[i].z;
  }
}

}  // namespace vxe
