// A thread that holds a heap block whose only pointer is on its own stack,
// as a GL driver's or an audio thread may at any moment, for as long as the
// object lives: a child forked meanwhile has the block but not the thread.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace vxe::testing {

class StackHeldBlock {
 public:
  // Returns once the thread holds the block.
  StackHeldBlock();
  // The thread frees the block and ends: nothing is left over.
  ~StackHeldBlock();
  StackHeldBlock(const StackHeldBlock&) = delete;
  StackHeldBlock& operator=(const StackHeldBlock&) = delete;

 private:
  void Hold();

  std::mutex mutex_;
  std::condition_variable changed_;
  bool holding_ = false;
  bool release_ = false;
  std::thread thread_;
};

}  // namespace vxe::testing
