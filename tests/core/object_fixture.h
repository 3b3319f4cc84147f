// Test object kinds for the object-model tests: minimal definition and
// instance records with registered kind operations that record the order in
// which objects are deleted. The fixture installs them for the test and puts
// back whatever was registered before.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/dictionary.h"
#include "engine/core/memory.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

namespace vxe::testing {

struct FakeDefinition {
  ObjectHeader header;
  void* defaultInstance;
};

struct FakeInstance {
  ObjectHeader header;
  FakeDefinition* definition;
  FakeInstance* child;  // deleted together with this instance (nested sprites)
  ActiveAIListNode* aiNode;
  ObjectCallback callback;
};

class FakeKindsTest : public ::testing::Test {
 protected:
  // The kinds the fixture takes over: every definition/instance pair.
  static constexpr int32_t kPairs[][2] = {{1, 2},   {3, 4},   {5, 6},   {7, 8},   {9, 10},
                                          {11, 12}, {13, 14}, {15, 16}, {17, 18}, {19, 20},
                                          {21, 22}, {26, 27}, {30, 31}};

  void SetUp() override {
    for (int32_t type = 0; type <= kDag; ++type) saved_.push_back(GetObjectKindOps(type));
    // Every other listed kind is deleted generically (the named callbacks keep
    // their own operations).
    for (int32_t type = kFirstListedType; type <= kLastListedType; ++type) {
      if (type != kNamedCallback) SetObjectKindOps(type, ObjectKindOps{});
    }
    for (const auto& pair : kPairs) {
      ObjectKindOps defOps{};
      defOps.deleteObject = DeleteFakeDefinition;
      defOps.defaultInstance = [](void* d) {
        return static_cast<FakeDefinition*>(d)->defaultInstance;
      };
      SetObjectKindOps(pair[0], defOps);
      ObjectKindOps instOps{};
      instOps.deleteObject = DeleteFakeInstance;
      instOps.activeAINode = [](void* o) { return &static_cast<FakeInstance*>(o)->aiNode; };
      instOps.activeAICallback = [](void* o) { return static_cast<FakeInstance*>(o)->callback; };
      SetObjectKindOps(pair[1], instOps);
    }
    deleted().clear();
    world_ = CreateWorld(nullptr, 0, nullptr);
    ASSERT_NE(world_, nullptr);
  }

  void TearDown() override {
    if (world_ != nullptr) DestroyWorld(world_);
    for (int32_t type = 0; type <= kDag; ++type) SetObjectKindOps(type, saved_[type]);
  }

  // Defines a definition with its default instance, entered like the real kinds.
  FakeDefinition* Define(int32_t type, const char* tag) {
    auto* def = _vxeNew<FakeDefinition>();
    def->header.type = type;
    def->header.count = 1;
    def->header.tag = _vxeCopyString(tag);
    EXPECT_EQ(AddItemToList(world_, def), 0);
    if (tag != nullptr) {
      EXPECT_EQ(AddEntryToDictionary(world_, def), 0);
    }
    auto* instance = _vxeNew<FakeInstance>();
    instance->header.type = type + 1;
    instance->header.count = 1;
    instance->definition = def;
    EXPECT_EQ(AddItemToList(world_, instance), 0);
    def->defaultInstance = instance;
    return def;
  }

  FakeInstance* Create(FakeDefinition* def, const char* name = nullptr) {
    auto* instance = _vxeNew<FakeInstance>();
    instance->header.type = def->header.type + 1;
    instance->definition = def;
    instance->header.tag = _vxeCopyString(name);
    EXPECT_EQ(AddItemToList(world_, instance), 0);
    ++def->header.count;
    return instance;
  }

  // Names of deleted objects (their tags, "?" when untagged), in order.
  static std::vector<std::string>& deleted() {
    static std::vector<std::string> names;
    return names;
  }

  static int32_t DeleteFakeInstance(World* world, void* object) {
    auto* instance = static_cast<FakeInstance*>(object);
    if (instance->header.count != 0) return kErrInstanceInUse;
    deleted().push_back(instance->header.tag != nullptr ? instance->header.tag : "?");
    if (instance->header.flags & kObjectInDictionary)
      _vxeRemoveObjectFromDictionary(world, instance);
    int32_t result = RemoveItemFromList(world, instance);
    if (instance->definition != nullptr) --instance->definition->header.count;
    FakeInstance* child = instance->child;
    _vxeFree(instance->header.tag);
    _vxeFree(instance);
    if (child != nullptr && --child->header.count == 0) DeleteFakeInstance(world, child);
    return result;
  }

  static int32_t DeleteFakeDefinition(World* world, void* object) {
    auto* def = static_cast<FakeDefinition*>(object);
    if (def->header.count != 1) return kErrDefinitionHasInstances;
    deleted().push_back(def->header.tag != nullptr ? def->header.tag : "?");
    auto* instance = static_cast<FakeInstance*>(def->defaultInstance);
    RemoveItemFromList(world, instance);
    _vxeFree(instance);
    if (def->header.flags & kObjectInDictionary) _vxeRemoveObjectFromDictionary(world, def);
    int32_t result = RemoveItemFromList(world, def);
    _vxeFree(def->header.tag);
    _vxeFree(def);
    return result;
  }

  World* world_ = nullptr;

 private:
  std::vector<ObjectKindOps> saved_;
};

// A plain listed object of a kind without a count (point light, kind 28)
// that world destruction deletes generically.
inline ObjectHeader* NewPlainObject(int32_t type, const char* tag = nullptr) {
  auto* object = _vxeNew<ObjectHeader>();
  object->type = type;
  object->tag = _vxeCopyString(tag);
  return object;
}

}  // namespace vxe::testing
