// Test programs start the engine as a program does: before the first case
// and stopped after the last. A case that stops it (a fixture that starts and
// stops the engine itself, a test of the stop) leaves it stopped; the next
// suite or case finds it started again, so no case depends on the ones that
// ran before it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "engine/engine.h"

namespace {

void Start() {
  if (vxe::_vxeEngineStarted()) return;
  const int32_t result = vxe::vxeInit();
  if (result != 1) {
    std::fprintf(stderr, "the engine does not start (vxeInit %d)\n", static_cast<int>(result));
    std::abort();
  }
}

class EngineStarted : public ::testing::EmptyTestEventListener {
 public:
  void OnTestProgramStart(const ::testing::UnitTest&) override { Start(); }
  void OnTestSuiteStart(const ::testing::TestSuite&) override { Start(); }
  void OnTestStart(const ::testing::TestInfo&) override { Start(); }
  void OnTestProgramEnd(const ::testing::UnitTest&) override { vxe::vxeShutdown(); }
};

[[maybe_unused]] const bool kEngineStarted = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new EngineStarted);
  return true;
}();

}  // namespace
