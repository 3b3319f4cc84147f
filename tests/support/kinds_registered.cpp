// Test programs make worlds without starting the whole engine (most need no
// math tables); they register the object kinds as the engine's start does,
// once, before the first test.
#include <gtest/gtest.h>

#include "engine/engine.h"

namespace {

class KindsRegistered : public ::testing::Environment {
 public:
  void SetUp() override { vxe::_vxeRegisterObjectKinds(); }
};

[[maybe_unused]] ::testing::Environment* const kKindsRegistered =
    ::testing::AddGlobalTestEnvironment(new KindsRegistered);

}  // namespace
