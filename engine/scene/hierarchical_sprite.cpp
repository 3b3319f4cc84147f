/*
 * Builds, copies and deletes hierarchical sprites, whose nodes form a tree kept in one flat array
 * with child pointers into it, and gives access to single nodes. Defining a sprite checks the
 * caller's nodes as a tree, replaces their sub-node lists with owned copies and hands the whole
 * array to a default instance. Every further instance is a copy of the default instance or of
 * another instance, with its own array and child pointers rebased by index, while names, sprites
 * and tracks are shared. Each copy references the node sprites and adds to its definition's count,
 * and deletion releases them. After each build, parent links are set by walking down from node 0.
 */
#include "engine/scene/hierarchical_sprite.h"

#include <cstring>

#include "engine/core/engine_state.h"
#include "engine/core/memory.h"
#include "engine/core/types.h"
#include "engine/scene/sprite_common.h"
#include "engine/scene/volume.h"
#include "platform/diagnostics.h"

namespace vxe {
namespace {

// Declared here so the registration below can name it as a template argument before its
// definition.
int32_t DeleteDefinitionOfKind(World* world, HierarchicalSpriteDefinition* definition);

}  // namespace

// Registered by the engine's start (engine.cpp).
void _vxeRegisterHierarchicalSpriteKinds() {
  _vxeRegisterDefinitionKinds<HierarchicalSpriteDefinition, DeleteDefinitionOfKind,
                              DeleteHierarchicalSpriteInstance>(kHierarchicalSpriteDefinition,
                                                                kHierarchicalSpriteInstance);
}

namespace {

// World teardown deletes the definitions in list order. A definition whose
// default instance carries an instance of another hierarchical sprite keeps
// that sprite's definition in use until it goes itself, by which time the
// walk has passed the nested definition: after each deletion, delete every
// definition that has become free.
int32_t DeleteDefinitionOfKind(World* world, HierarchicalSpriteDefinition* definition) {
  const int32_t result = DeleteHierarchicalSpriteDefinition(world, definition);
  ItemList* list = GetItemList(world, kHierarchicalSpriteDefinition);
  // The passes repeat while one of them deleted something, since one deletion can free a
  // definition that the walk has already passed; they never start when the first deletion was
  // refused.
  for (bool progress = result == 0; progress && list != nullptr;) {
    progress = false;
    for (int32_t i = 0; i < list->capacity; ++i) {
      auto* other = static_cast<HierarchicalSpriteDefinition*>(GetItemListObject(list, i));
      // Only definitions whose own count and whose default instance's count are both 1 are tried.
      // Slots emptied by earlier deletions come back null and are skipped.
      if (other == nullptr || other->header.count != 1 || other->defaultInstance == nullptr ||
          other->defaultInstance->header.count != 1) {
        continue;
      }
      if (DeleteHierarchicalSpriteDefinition(world, other) == 0) progress = true;
    }
  }
  return result;
}

// The null object counts as a node sprite kind, so a node may carry no real sprite.
bool IsDagSpriteKind(int32_t type) { return type == kNullObject || _vxeIsNodeSpriteKind(type); }

// The index of `node` in the array, or -1 when it is not one of its nodes.
int64_t NodeIndex(const Dag* node, const Dag* dags, int32_t count) {
  const auto address = reinterpret_cast<uintptr_t>(node);
  const auto start = reinterpret_cast<uintptr_t>(dags);
  // Comparing addresses as integers lets a pointer outside the array be rejected without pointer
  // arithmetic on unrelated objects.
  if (node == nullptr || address < start) return -1;
  const uintptr_t offset = address - start;
  // A pointer into the middle of a node, or at or past the end, is rejected. Example: with 2
  // nodes, an offset of exactly two nodes gives index 2, which is not below 2, so -1.
  if (offset % sizeof(Dag) != 0 || offset / sizeof(Dag) >= static_cast<uintptr_t>(count)) return -1;
  return static_cast<int64_t>(offset / sizeof(Dag));
}

// Node graphs come from world files. Posing, parent setting and the tree
// passes of collision recurse from the root, so the graph must be a tree of
// bounded depth below node 0 whose children are nodes of the array.
bool TreeIsWellFormed(int32_t dagCount, const Dag* dags) {
  // One parent slot per node; the guard frees it on every return.
  FreeGuard<int32_t> parentGuard(_vxeNewArray<int32_t>(dagCount));
  int32_t* parentOf = parentGuard.get();
  // When the allocation fails, ok stays false, every loop is skipped and the graph is refused.
  bool ok = parentOf != nullptr;
  for (int32_t i = 0; ok && i < dagCount; ++i) parentOf[i] = -1;
  for (int32_t i = 0; ok && i < dagCount; ++i) {
    const Dag& node = dags[i];
    // A negative count, or a positive count with no list, is refused before the list is read.
    if (node.subDagCount < 0 || (node.subDagCount > 0 && node.subDags == nullptr)) {
      ok = false;
      break;
    }
    for (int32_t k = 0; k < node.subDagCount; ++k) {
      // Null children are allowed here, as posing and parent setting skip them too.
      if (node.subDags[k] == nullptr) continue;
      const int64_t child = NodeIndex(node.subDags[k], dags, dagCount);
      // Refusing index 0 as a child keeps node 0 parentless, and refusing a second parent rules
      // out shared subtrees.
      if (child <= 0 || parentOf[child] != -1) {  // not a node, the root, or a second parent
        ok = false;
        break;
      }
      parentOf[child] = i;
    }
  }
  // With one parent at most and none for the root, the part reachable from the
  // root is a tree; measure its depth by walking up from every node.
  for (int32_t i = 0; ok && i < dagCount; ++i) {
    int32_t steps = 0;
    // The walk stops one step past the limit, so a cycle, which never reaches a parentless node,
    // always counts past kMaxDagDepth and is refused instead of looping.
    for (int32_t n = i; parentOf[n] != -1 && steps <= kMaxDagDepth; n = parentOf[n]) ++steps;
    if (steps > kMaxDagDepth) ok = false;
  }
  return ok;
}

// An owned copy of the sub-node list of `node`, mapped from the array `from`
// onto the array `to`; a null entry (a number that named no node) stays a
// null child in its place. Null when memory runs out.
Dag** CopySubDags(const Dag& node, const Dag* from, Dag* to, int32_t* count) {
  const int32_t n = node.subDagCount;
  auto* list = _vxeNewArray<Dag*>(n);
  if (list == nullptr) return nullptr;
  for (int32_t k = 0; k < n; ++k) {
    // The pointer difference is the child's index in from, and the same index in to is the child
    // in the new array; when from and to are the same array, the list is a plain owned copy.
    list[k] = node.subDags[k] != nullptr ? to + (node.subDags[k] - from) : nullptr;
  }
  *count = n;
  return list;
}

// Releases the node sprites and frees the nodes' sub-node lists, their names
// too when the instance owns them (the default instance), and the nodes.
void ReleaseNodes(World* world, HierarchicalSpriteInstance* instance, bool ownsNames) {
  for (int32_t i = 0; i < instance->dagCount; ++i) {
    _vxeReleaseSprite(world, instance->dags[i].sprite);
  }
  for (int32_t i = 0; i < instance->dagCount; ++i) {
    // Copies share the default instance's name strings, so only the default instance frees them.
    if (ownsNames) _vxeFree(instance->dags[i].name);
    _vxeFree(instance->dags[i].subDags);
  }
  _vxeFree(instance->dags);
}

// listed tells whether the instance was tagged and added to the item list, so a half-built
// instance is unlinked only from what it joined.
void FreeInstanceRecord(World* world, HierarchicalSpriteInstance* instance, bool listed) {
  if (listed) {
    _vxeUntagObject(world, &instance->header);
    RemoveItemFromList(world, instance);
  }
  _vxeFreeRecord(&instance->header);
}

// A new instance copied from `source`: its own node array and sub-node lists,
// the same names, sprites (referenced) and tracks, parents set.
HierarchicalSpriteInstance* CopyInstance(World* world, const HierarchicalSpriteInstance* source,
                                         void* volume, const char* volumeFailure) {
  HierarchicalSpriteDefinition* definition = source->definition;
  auto* instance = _vxeCloneRecord(source);
  if (instance == nullptr) {
    platform::DebugWrite("CreateHierarchicalSprite: Allocation of instance failed\n");
    return nullptr;
  }
  // Cleared at once so that no cleanup path frees the source's node array.
  instance->dags = nullptr;
  // A given volume replaces the source's; either way the instance gets its own duplicate.
  instance->collisionVolume =
      DuplicateVolume(world, volume != nullptr ? volume : source->collisionVolume);
  if (instance->collisionVolume == nullptr) {
    platform::DebugWrite(volumeFailure);
    // Nothing is listed yet, so freeing the record is enough.
    _vxeFree(instance);
    return nullptr;
  }
  const int32_t count = source->dagCount;
  // A byte copy: names, sprites, tracks, frozen flags and local transforms come across as they
  // stand, and the sub-node pointers still point into the source until rebuilt below.
  instance->dags = static_cast<Dag*>(_vxeCopyArray(source->dags, count, sizeof(Dag)));
  if (instance->dags == nullptr) {
    platform::DebugWrite("CreateHierarchicalSprite: Allocation of Dag list failed.\n");
    DeleteVolume(world, instance->collisionVolume);
    _vxeFree(instance);
    return nullptr;
  }
  // Cleared before anything can fail, so undo frees only lists built for this copy and never the
  // source's.
  for (int32_t i = 0; i < count; ++i) instance->dags[i].subDags = nullptr;
  // Unwinds every step taken so far; its argument says whether the record must also be untagged
  // and removed from the item list.
  auto undo = [&](bool listed) -> HierarchicalSpriteInstance* {
    for (int32_t i = 0; i < count; ++i) _vxeFree(instance->dags[i].subDags);
    _vxeFree(instance->dags);
    DeleteVolume(world, instance->collisionVolume);
    FreeInstanceRecord(world, instance, listed);
    return nullptr;
  };
  if (AddItemToList(world, instance) != 0) {
    platform::DebugWrite("CreateHierarchicalSprite: AddItemToList failed\n");
    return undo(false);
  }
  for (int32_t i = 0; i < count; ++i) {
    Dag& node = instance->dags[i];
    // Child pointers are rebased from the source array onto the new one by index.
    node.subDags = CopySubDags(source->dags[i], source->dags, instance->dags, &node.subDagCount);
    if (node.subDags == nullptr) return undo(true);
  }
  // Sprites are referenced only once nothing can fail, so undo never has to release them.
  for (int32_t i = 0; i < count; ++i) _vxeReferenceSprite(instance->dags[i].sprite);
  // Each copy, from the definition or from another instance, adds one to the definition's count.
  ++definition->header.count;
  // Sets every node's parent, and the parent of any nested hierarchical sprite, by walking from
  // the root with nothing above it.
  if (count > 0) _vxeSetNestedSpriteParent(&instance->dags[0], nullptr);
  return instance;
}

}  // namespace

int32_t InitHierarchicalSpriteDag(Dag* dag, const char* name, void* sprite, TrackInstance* track,
                                  int32_t subDagCount, Dag** subDags) {
  if (dag == nullptr || subDagCount < 0) return kErrGeneral;
  char* copy = nullptr;
  // The name is copied before the node is cleared, so a failed copy leaves the node untouched.
  if (name != nullptr && (copy = _vxeCopyString(name)) == nullptr) return kErrGeneral;
  // Clearing zeroes the parent, frozen flag, queued track, position and world pose; the rotation
  // and scale set below make the local transform the identity.
  std::memset(dag, 0, sizeof(Dag));
  dag->type = kDag;
  dag->name = copy;
  dag->sprite = sprite;
  dag->track = track;
  dag->local.rotation = Quaternion{1.0f, 0.0f, 0.0f, 0.0f};
  dag->local.scale = 1.0f;
  dag->subDagCount = subDagCount;
  // A zero count stores no list even when one is passed. The list is kept as given;
  // DefineHierarchicalSprite later swaps in an owned copy and leaves the caller's list alone.
  dag->subDags = subDagCount != 0 ? subDags : nullptr;
  return 0;
}

HierarchicalSpriteDefinition* DefineHierarchicalSprite(World* world, const char* tag,
                                                       int32_t dagCount, Dag* dags,
                                                       const float* centreOffset,
                                                       void* collisionVolume,
                                                       float boundingRadius) {
  if (world == nullptr) return nullptr;
  HierarchicalSpriteDefinition* existing = nullptr;
  // A taken tag returns the existing definition of this kind, or null when the tag belongs to
  // another kind; nothing new is built either way.
  if (_vxeTagTaken(world, tag, kHierarchicalSpriteDefinition, &existing)) {
    if (existing == nullptr) {
      platform::DebugWrite("DefineHierarchicalSprite: Tag already exists for another data type\n");
    }
    return existing;
  }
  // All checks run before anything is allocated; a negative byte count from _vxeArrayBytes means
  // the array size does not fit, and is refused.
  if (dagCount < 1 || dags == nullptr || _vxeArrayBytes(dagCount, sizeof(Dag)) < 0 ||
      !TreeIsWellFormed(dagCount, dags)) {
    platform::DebugWrite("DefineHierarchicalSprite: Invalid sub dag list\n");
    return nullptr;
  }

  // DeleteDefinitionOfKind treats a definition still at this starting count of 1 as having no
  // instances.
  auto* definition = _vxeNewRecord<HierarchicalSpriteDefinition>(kHierarchicalSpriteDefinition, 1);
  if (definition == nullptr) {
    platform::DebugWrite("DefineHierarchicalSprite: Error allocating memory\n");
    return nullptr;
  }
  definition->dagCount = dagCount;
  definition->boundingRadius = boundingRadius;
  HierarchicalSpriteInstance* instance = nullptr;
  // The guards and flags record how far construction got, so undo releases exactly that.
  FreeGuard<Dag**> listsGuard;
  FreeGuard<int32_t> listCountsGuard;
  bool listed = false;
  bool entered = false;
  bool instanceListed = false;
  // The caller's nodes are never changed by undo, since they are taken over only after the last
  // point that can fail.
  auto undo = [&](const char* message) -> HierarchicalSpriteDefinition* {
    platform::DebugWrite(message);
    if (listsGuard.get() != nullptr) {
      for (int32_t i = 0; i < dagCount; ++i) _vxeFree(listsGuard.get()[i]);
    }
    if (instance != nullptr) FreeInstanceRecord(world, instance, instanceListed);
    _vxeUnlistDefinition(world, &definition->header, listed, entered);
    _vxeFreeRecord(&definition->header);
    return nullptr;
  };
  if (tag != nullptr && (definition->header.tag = _vxeCopyString(tag)) == nullptr) {
    return undo("DefineHierarchicalSprite: Allocation of TAG space failed\n");
  }
  if (!_vxeListDefinition(world, &definition->header, &listed, &entered)) {
    return undo(listed ? "DefineHierarchicalSprite: AddEntryToDictionary failed\n"
                       : "DefineHierarchicalSprite: AddItemToList failed\n");
  }
  instance = _vxeNewDefaultSprite(kHierarchicalSpriteInstance, definition, centreOffset);
  if (instance == nullptr) {
    return undo("DefineHierarchicalSprite: Allocation of DEFAULT INSTANCE failed.\n");
  }
  // The count is set now, but the node array is attached only once the nodes have been taken over.
  instance->dagCount = dagCount;
  if (AddItemToList(world, instance) != 0) {
    return undo("DefineHierarchicalSprite: AddItemToList for default instance failed\n");
  }
  instanceListed = true;
  // Build every owned sub-node list before changing the caller's nodes.
  listsGuard.reset(_vxeNewArray<Dag**>(dagCount));
  listCountsGuard.reset(_vxeNewArray<int32_t>(dagCount));
  Dag*** lists = listsGuard.get();
  int32_t* listCounts = listCountsGuard.get();
  if (lists == nullptr || listCounts == nullptr) {
    return undo("DefineHierarchicalSprite: Alloc of sub dag list for default instance failed\n");
  }
  for (int32_t i = 0; i < dagCount; ++i) {
    // from and to are both the caller's array, so each list is an owned copy of the caller's
    // pointers.
    lists[i] = CopySubDags(dags[i], dags, dags, &listCounts[i]);
    if (lists[i] == nullptr) {
      return undo("DefineHierarchicalSprite: Alloc of sub dag list for default instance failed\n");
    }
  }
  for (int32_t i = 0; i < dagCount; ++i) {
    // A null sprite is allowed and becomes the null object below; any other sprite must be of a
    // node sprite kind.
    if (!IsDagSpriteKind(ObjectTypeOf(dags[i].sprite)) && dags[i].sprite != nullptr) {
      return undo("DefineHierarchicalSprite: Invalid sprite type\n");
    }
  }

  // Nothing can fail from here: take the nodes over.
  for (int32_t i = 0; i < dagCount; ++i) {
    Dag& node = dags[i];
    node.type = kDag;
    node.subDags = lists[i];
    node.subDagCount = listCounts[i];
    // Every node gets a sprite, so referencing and releasing never meet null.
    if (node.sprite == nullptr) node.sprite = &_vxeNullObject;
    _vxeReferenceSprite(node.sprite);
  }
  // The default instance now owns the caller's array, and ReleaseNodes frees it along with the
  // names when the definition is deleted.
  instance->dags = dags;
  _vxeAdoptDefaultSprite(instance, collisionVolume);
  _vxeSetNestedSpriteParent(&dags[0], nullptr);
  return definition;
}

int32_t DeleteHierarchicalSpriteDefinition(World* world, HierarchicalSpriteDefinition* definition) {
  // A nonzero refusal is passed on unchanged and nothing is deleted.
  if (const int32_t refused =
          _vxeRefuseDefinitionDelete(world, definition, IsHierarchicalSpriteDefinition)) {
    return refused;
  }
  // The default instance goes first, releasing its node sprites and freeing the names, lists and
  // array it owns; then the definition record.
  _vxeDeleteListedRecord(world, definition->defaultInstance,
                         [world](HierarchicalSpriteInstance* i) { ReleaseNodes(world, i, true); });
  return _vxeDeleteListedRecord(world, definition);
}

HierarchicalSpriteInstance* CreateHierarchicalSpriteInstance(
    World* world, HierarchicalSpriteDefinition* definition, void* volume) {
  if (world == nullptr || IsHierarchicalSpriteDefinition(definition) == 0) return nullptr;
  // A new instance is always a copy of the default instance, with the given volume, if any, in
  // place of the default one.
  return CopyInstance(world, definition->defaultInstance, volume,
                      "CreateHierarchicalSpriteInstance: Unable to allocate collision volume\n");
}

HierarchicalSpriteInstance* DuplicateSprite(World* world, HierarchicalSpriteInstance* instance,
                                            void* volume) {
  if (world == nullptr || IsHierarchicalSpriteInstance(instance) == 0) return nullptr;
  // Copies a live instance, so its current tracks, frozen flags and local transforms carry over;
  // track pointers are shared, not copied.
  return CopyInstance(world, instance, volume,
                      "DuplicateSprite: Unable to allocate collision volume\n");
}

int32_t DeleteHierarchicalSpriteInstance(World* world, HierarchicalSpriteInstance* instance) {
  // Copies do not own their node names, so only sprites, lists and the node array are released.
  return _vxeDeleteInstance(
      world, instance, IsHierarchicalSpriteInstance,
      [world](HierarchicalSpriteInstance* i) { ReleaseNodes(world, i, false); });
}

int32_t SetHierarchicalSpriteCollisionVolume(World* world, HierarchicalSpriteInstance* instance,
                                             void* volume) {
  const int32_t result = _vxeReplaceCollisionVolume(world, &instance->collisionVolume, volume);
  if (result != 0) {
    platform::DebugWrite(
        "SetHierarchicalSpriteCollisionVolume: Unable to allocate volume structure\n");
  }
  return result;
}

// Recurses through the non-null children, each getting this node as parent; a nested hierarchical
// sprite gets the parent of the node it hangs from, not the node itself.
void _vxeSetNestedSpriteParent(Dag* dag, Dag* parent) {
  dag->parent = parent;
  if (ObjectTypeOf(dag->sprite) == kHierarchicalSpriteInstance) {
    static_cast<HierarchicalSpriteInstance*>(dag->sprite)->parent = parent;
  }
  for (int32_t k = 0; k < dag->subDagCount; ++k) {
    if (dag->subDags[k] != nullptr) _vxeSetNestedSpriteParent(dag->subDags[k], dag);
  }
}

Dag* GetHierarchicalSpriteDag(HierarchicalSpriteInstance* instance, int32_t i) {
  if (i < 0 || i >= instance->dagCount) return nullptr;
  return &instance->dags[i];
}

// A linear search in array order: the first node with the name wins, and unnamed nodes never
// match.
Dag* FindDagByName(void* object, const char* name) {
  if (IsHierarchicalSpriteInstance(object) == 0 || name == nullptr) return nullptr;
  auto* instance = static_cast<HierarchicalSpriteInstance*>(object);
  for (int32_t i = 0; i < instance->dagCount; ++i) {
    const char* own = instance->dags[i].name;
    if (own != nullptr && std::strcmp(own, name) == 0) return &instance->dags[i];
  }
  return nullptr;
}

// Matches the tag of a node's current track, not of a queued one; the first match in array order
// wins.
Dag* FindDagByTrack(void* object, const char* tag) {
  if (IsHierarchicalSpriteInstance(object) == 0 || tag == nullptr) return nullptr;
  auto* instance = static_cast<HierarchicalSpriteInstance*>(object);
  for (int32_t i = 0; i < instance->dagCount; ++i) {
    const TrackInstance* track = instance->dags[i].track;
    if (track != nullptr && track->header.tag != nullptr &&
        std::strcmp(track->header.tag, tag) == 0) {
      return &instance->dags[i];
    }
  }
  return nullptr;
}

// Copies the pose stored by the last posing; nothing is recomputed here.
int32_t GetDagWorldTransform(Dag* dag, float* matrix, float* position) {
  std::memcpy(matrix, dag->worldMatrix, sizeof(dag->worldMatrix));
  std::memcpy(position, dag->worldPosition, sizeof(dag->worldPosition));
  return 0;
}

// Angles come in as heading, pitch, roll and go to QuaternionFromEuler as pitch, roll, heading.
// Posing overwrites this from the track unless the node is frozen, and multiplies the scale by the
// parent's in place.
int32_t SetDagLocalTransform(Dag* dag, float scale, float heading, float pitch, float roll,
                             const float* position) {
  if (VXE_NOT_STARTED()) return kErrGeneral;
  QuaternionFromEuler(pitch, roll, heading, &dag->local.rotation);
  dag->local.scale = scale;
  std::memcpy(dag->local.position, position, sizeof(dag->local.position));
  return 0;
}

// The scale comes back both through the pointer and as the result; before the engine starts, the
// result is 0 and the outputs are untouched.
float GetDagLocalTransform(Dag* dag, float* scale, float* heading, float* pitch, float* roll,
                           float* position) {
  if (VXE_NOT_STARTED()) return 0.0f;
  QuaternionToEuler(&dag->local.rotation, pitch, roll, heading);
  *scale = dag->local.scale;
  std::memcpy(position, dag->local.position, sizeof(dag->local.position));
  return dag->local.scale;
}

int32_t GetDagFrozen(Dag* dag) { return dag->frozen; }
// A nonzero flag keeps posing from taking the local transform from the track; the track itself
// still advances.
int32_t SetDagFrozen(Dag* dag, int32_t frozen) {
  dag->frozen = frozen;
  return 0;
}

void* GetDagSprite(Dag* dag) { return dag->sprite; }

// The new sprite is referenced before the old one is released, so setting the same sprite again
// never drops its last reference.
int32_t SetDagSprite(Dag* dag, void* sprite) {
  if (sprite == nullptr) sprite = &_vxeNullObject;
  if (!IsDagSpriteKind(ObjectTypeOf(sprite))) return kErrWrongSpriteType;
  _vxeReferenceSprite(sprite);
  _vxeUnreferenceSprite(dag->sprite);
  dag->sprite = sprite;
  return 0;
}

TrackInstance* GetDagTrack(Dag* dag) { return dag->track; }
// A null track is ignored, and the call reports success either way.
int32_t SetDagTrack(Dag* dag, TrackInstance* track) {
  if (track != nullptr) dag->track = track;
  return 0;
}

// Only a node that already has a track can queue one, and a zero result from SyncTrack queues
// nothing. Posing swaps the queued track in once its lastUpdateTime is earlier than the posing
// time.
int32_t QueueDagTrack(Dag* dag, TrackInstance* track) {
  if (track == nullptr || dag->track == nullptr) return 0;
  const int32_t syncTime = SyncTrack(dag->track, track);
  if (syncTime != 0) dag->queuedTrack = track;
  return syncTime;
}

int32_t GetDagSubDagCount(Dag* dag) { return dag->subDagCount; }
Dag** GetDagSubDagList(Dag* dag) { return dag->subDags; }

int32_t GetHierarchicalSpriteDagCount(HierarchicalSpriteDefinition* definition) {
  return definition->dagCount;
}
int32_t GetHierarchicalSpriteFrozen(HierarchicalSpriteInstance* instance) {
  return instance->frozenTracks;
}
// A nonzero value stops every node's track from advancing when this instance is posed, including
// nodes of nested sprites, which are posed with the same value.
int32_t SetHierarchicalSpriteFrozen(HierarchicalSpriteInstance* instance, int32_t frozen) {
  instance->frozenTracks = frozen;
  return 0;
}

VXE_DEFINE_SPRITE_PLACEMENT_ACCESSORS(HierarchicalSprite, HierarchicalSpriteDefinition,
                                      HierarchicalSpriteInstance)
VXE_DEFINE_SPRITE_KIND_TESTS(HierarchicalSprite, HierarchicalSpriteDefinition,
                             HierarchicalSpriteInstance, kHierarchicalSpriteDefinition,
                             kHierarchicalSpriteInstance)

}  // namespace vxe
