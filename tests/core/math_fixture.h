// A fixture for tests that read the math tables. The test program starts the
// engine before every case that finds it stopped (tests/support), as a
// program starts it before it reads them.
#pragma once

#include <gtest/gtest.h>

#include "engine/core/math_tables.h"
#include "engine/engine.h"

namespace vxe {

class EngineStartedTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(_vxeEngineStarted()); }
};

}  // namespace vxe
