// Hierarchical sprites built in code the way the world reader builds them:
// tracks of key frames, and node arrays filled by InitHierarchicalSpriteDag.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/hierarchical_sprite.h"
#include "engine/scene/track.h"
#include "tests/scene/sprite_fixture.h"

namespace vxe::testing {

class HierarchyWorldTest : public SpriteWorldTest {
 protected:
  struct Frame {
    float x, y, z;
    float scale;
    int32_t syncKey;
    Quaternion rotation = {1, 0, 0, 0};
  };

  // A track instance (created, tagged) over the given key frames.
  TrackInstance* Track(const char* tag, std::vector<Frame> keys, int32_t frameTime = 100) {
    auto* frames = EngineArray<TrackFrame>(static_cast<int32_t>(keys.size()));
    for (size_t i = 0; i < keys.size(); ++i) {
      frames[i].rotation = keys[i].rotation;
      frames[i].position[0] = keys[i].x;
      frames[i].position[1] = keys[i].y;
      frames[i].position[2] = keys[i].z;
      frames[i].scale = keys[i].scale;
      frames[i].syncKey = keys[i].syncKey;
    }
    std::string definitionTag = std::string(tag) + "Def";
    TrackDefinition* definition =
        DefineTrack(world_, definitionTag.c_str(), static_cast<int32_t>(keys.size()), frames);
    if (definition == nullptr) {
      _vxeFree(frames);
      return nullptr;
    }
    TrackInstance* track = CreateTrack(world_, definition);
    if (track != nullptr) {
      SetObjectTag(world_, track, tag);
      SetTrackFrameTime(track, frameTime);
    }
    return track;
  }

  // A node array: node i carries sprites[i] and tracks[i] and has the children
  // listed in children[i] (indices into the array; -1 gives a null entry).
  Dag* Nodes(const std::vector<const char*>& names, const std::vector<void*>& sprites,
             const std::vector<TrackInstance*>& tracks,
             const std::vector<std::vector<int>>& children) {
    const auto count = static_cast<int32_t>(names.size());
    Dag* dags = EngineArray<Dag>(count);
    lists_.emplace_back();
    auto& lists = lists_.back();
    lists.resize(names.size());
    for (int32_t i = 0; i < count; ++i) {
      for (int child : children[i]) lists[i].push_back(child >= 0 ? &dags[child] : nullptr);
      EXPECT_EQ(InitHierarchicalSpriteDag(&dags[i], names[i], sprites[i], tracks[i],
                                          static_cast<int32_t>(lists[i].size()),
                                          lists[i].empty() ? nullptr : lists[i].data()),
                0);
    }
    return dags;
  }

  // Frees a node array that a refused definition left with the caller.
  static void FreeNodes(Dag* dags, int32_t count) {
    for (int32_t i = 0; i < count; ++i) _vxeFree(dags[i].name);
    _vxeFree(dags);
  }

  std::vector<std::vector<std::vector<Dag*>>> lists_;  // the reader's sub-node lists
};

}  // namespace vxe::testing
