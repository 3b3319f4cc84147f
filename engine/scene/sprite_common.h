// Steps shared by the sprite and collision-shape kinds: dictionary and tag
// handling of their records, counted references on sprite instances, and the
// common accessors that every sprite kind offers under its own name.
#pragma once

#include <cstdint>

#include "engine/core/object.h"

namespace vxe {

struct World;
struct RenderInfo;

// Takes the object out of the dictionary when it is entered there.
void _vxeUntagObject(World* world, ObjectHeader* head);
// Length of the tag, 0 without one.
int32_t _vxeHeadTagLength(const ObjectHeader* head);
// Copies the tag (an empty string without one) into the buffer; 0, or
// kErrGeneral for a null buffer.
int32_t _vxeCopyHeadTag(const ObjectHeader* head, char* buffer);
// Replaces the tag of a sprite record: an entered record is taken out under
// its old tag first (that error is returned unchanged when it fails); a failed
// copy leaves no tag and returns -1; an entered record is entered again when
// no object holds the new tag (AddEntryToDictionary's result), else 0.
int32_t _vxeReplaceSpriteTag(World* world, ObjectHeader* head, const char* tag);
// Replaces the tag of a polyhedron or sphere-list instance: the new tag is
// copied first (kErrGeneral when that fails, nothing changed); an entered
// record is taken out under its old tag and entered again under the new one
// when no object holds it; 0.
int32_t _vxeReplaceVolumeTag(World* world, ObjectHeader* head, const char* tag);
// The object of the tag and whether it exists: *found is set when the tag is
// in the dictionary.
void* _vxeFindTagged(World* world, const char* tag, bool* found);

// Adds or drops one reference on a sprite instance of kind 10, 12, 14 or 18
// (others are left alone). Release only counts down; it never deletes.
bool _vxeIsNodeSpriteKind(int32_t type);
void _vxeReferenceSprite(void* sprite);
void _vxeUnreferenceSprite(void* sprite);
// Drops one reference and deletes the instance through its kind's delete
// function once nothing references it any more (a default instance stays).
void _vxeReleaseSprite(World* world, void* sprite);

// Texture references of render infos (simple sprite instances only).
void _vxeReferenceTexture(void* texture);
// Drops one reference and asks for the simple sprite to be deleted, which
// happens only when nothing references it and it is not a default instance.
void _vxeReleaseTexture(World* world, void* texture);

// Copies `count` items of `size` bytes into a new block; null for a null source
// with a positive count, on overflow or when memory runs out. A count of 0
// gives a minimal block.
void* _vxeCopyArray(const void* source, int64_t count, int64_t size);

// 32-bit wrap-around sum of a world time and a frame time.
inline uint32_t _vxeTimeAfter(uint32_t now, int32_t frameTime) {
  return now + static_cast<uint32_t>(frameTime);
}

}  // namespace vxe

// The common accessors of a sprite kind, defined in that kind's source file:
// Increment<K>DefinitionCount ... Set<K>Tag, over records whose first member
// is `header` and whose definitions name their `defaultInstance`.
#define VXE_DEFINE_SPRITE_COMMON_ACCESSORS(K, Def, Inst, defType, instType)                 \
  int32_t Increment##K##DefinitionCount(Def* definition) {                                  \
    ++definition->header.count;                                                             \
    return 0;                                                                               \
  }                                                                                         \
  int32_t Decrement##K##DefinitionCount(Def* definition) {                                  \
    --definition->header.count;                                                             \
    return 0;                                                                               \
  }                                                                                         \
  int32_t Get##K##DefinitionCount(Def* definition) { return definition->header.count; }     \
  int32_t Get##K##DefinitionTagLength(Def* definition) {                                    \
    return _vxeHeadTagLength(&definition->header);                                          \
  }                                                                                         \
  int32_t Get##K##DefinitionTag(Def* definition, char* buffer) {                            \
    return _vxeCopyHeadTag(&definition->header, buffer);                                    \
  }                                                                                         \
  int32_t Is##K##Definition(const void* object) {                                           \
    if (ObjectTypeOf(object) != (defType)) return 0;                                        \
    return ObjectTypeOf(static_cast<const Def*>(object)->defaultInstance) == (instType) ? 1 \
                                                                                        : 0; \
  }                                                                                         \
  int32_t Is##K##DefinitionInDictionary(Def* definition) {                                  \
    return (definition->header.flags & kObjectInDictionary) != 0 ? 1 : 0;                   \
  }                                                                                         \
  int32_t Increment##K##RefCount(Inst* instance) {                                          \
    ++instance->header.count;                                                               \
    return 0;                                                                               \
  }                                                                                         \
  int32_t Decrement##K##RefCount(Inst* instance) {                                          \
    --instance->header.count;                                                               \
    return 0;                                                                               \
  }                                                                                         \
  int32_t Get##K##RefCount(Inst* instance) { return instance->header.count; }               \
  int32_t Is##K##Instance(const void* object) {                                             \
    if (ObjectTypeOf(object) != (instType)) return 0;                                       \
    return ObjectTypeOf(static_cast<const Inst*>(object)->definition) == (defType) ? 1 : 0; \
  }                                                                                         \
  int32_t Is##K##InDictionary(Inst* instance) {                                             \
    return (instance->header.flags & kObjectInDictionary) != 0 ? 1 : 0;                     \
  }                                                                                         \
  int32_t Get##K##TagLength(Inst* instance) { return _vxeHeadTagLength(&instance->header); } \
  int32_t Get##K##Tag(Inst* instance, char* buffer) {                                       \
    return _vxeCopyHeadTag(&instance->header, buffer);                                      \
  }                                                                                         \
  int32_t Set##K##Tag(World* world, Inst* instance, const char* tag) {                      \
    if (instance == nullptr) return kErrGeneral;                                            \
    return _vxeReplaceSpriteTag(world, &instance->header, tag);                             \
  }
