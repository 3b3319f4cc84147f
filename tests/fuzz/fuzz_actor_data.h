// The user data of actors and actor definitions is the caller's word: world
// files hand their USERDATA blocks to the actors they make, and the loader
// that asked for them frees them before the world goes.
#pragma once

#include "engine/core/memory.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/scene/actor.h"

namespace fuzz {

inline void FreeActorUserData(vxe::World* world) {
  void** objects = nullptr;
  int32_t count = vxe::GetObjectList(world, vxe::kActorDefinition, &objects);
  for (int32_t i = 0; i < count; ++i) {
    auto* definition = static_cast<vxe::ActorDefinition*>(objects[i]);
    vxe::_vxeFree(reinterpret_cast<void*>(definition->userData));
    definition->userData = 0;
  }
  vxe::_vxeFree(objects);
  objects = nullptr;
  count = vxe::GetObjectList(world, vxe::kActorInstance, &objects);
  for (int32_t i = 0; i < count; ++i) {
    auto* actor = static_cast<vxe::ActorInstance*>(objects[i]);
    vxe::_vxeFree(reinterpret_cast<void*>(actor->userData));
    actor->userData = 0;
  }
  vxe::_vxeFree(objects);
}

}  // namespace fuzz
