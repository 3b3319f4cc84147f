#include "tests/support/stack_held_block.h"

#include <cstdlib>

namespace vxe::testing {

StackHeldBlock::StackHeldBlock() : thread_([this] { Hold(); }) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return holding_; });
}

StackHeldBlock::~StackHeldBlock() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    release_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void StackHeldBlock::Hold() {
  // volatile: the pointer stays in this frame, never only in a register the
  // compiler might spill elsewhere, and no member, global or other block
  // refers to the block.
  void* volatile block = std::malloc(64);
  std::unique_lock<std::mutex> lock(mutex_);
  holding_ = true;
  changed_.notify_all();
  changed_.wait(lock, [this] { return release_; });
  lock.unlock();
  std::free(block);
}

}  // namespace vxe::testing
