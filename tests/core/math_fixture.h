// A fixture for tests that read the math tables: the engine is started once
// for the suite and stopped after it.
#pragma once

#include <gtest/gtest.h>

#include "engine/core/math_tables.h"
#include "engine/engine.h"

namespace vxe {

class EngineStartedTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(vxeInit(), 1); }
  static void TearDownTestSuite() { vxeShutdown(); }
};

}  // namespace vxe
