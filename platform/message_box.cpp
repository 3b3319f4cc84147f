/*
 * Shows a modal box either through an installed handler or, when there is none, through a headless
 * recorder that logs each box and answers it from a scripted queue. All state lives in one
 * mutex-guarded State. The handler is copied out under the lock and called after the lock is
 * released, so a handler that blocks, or shows another box, holds up no other caller.
 */
#include "platform/message_box.h"

#include <deque>
#include <mutex>

#include "platform/display_state.h"
#include "platform/window.h"

namespace platform {
namespace {

struct State {
  std::mutex mutex;
  MessageBoxHandler handler;
  std::vector<MessageBoxRecord> recorded;
  std::deque<MessageBoxAnswer> answers;
};

State& Get() {
  static State s;
  return s;
}

// The answer once the script runs out: Yes for YesNo, Retry for RetryCancel, Ok for Ok and
// OkCancel.
MessageBoxAnswer FirstButton(MessageBoxButtons b) {
  switch (b) {
    case MessageBoxButtons::YesNo: return MessageBoxAnswer::Yes;
    case MessageBoxButtons::RetryCancel: return MessageBoxAnswer::Retry;
    default: return MessageBoxAnswer::Ok;
  }
}

// The answer when the owner's window ended the box: No for YesNo, Ok for Ok, Cancel for OkCancel
// and RetryCancel.
MessageBoxAnswer LastButton(MessageBoxButtons b) {
  switch (b) {
    case MessageBoxButtons::YesNo: return MessageBoxAnswer::No;
    case MessageBoxButtons::Ok: return MessageBoxAnswer::Ok;
    default: return MessageBoxAnswer::Cancel;
  }
}

}  // namespace

MessageBoxAnswer ShowMessageBox(std::string_view text, std::string_view title,
                                MessageBoxButtons buttons, MessageBoxIcon icon) {
  // The owner is looked up before the lock is taken; the stacking is filled in only on the
  // headless path.
  MessageBoxRecord record{std::string(title), std::string(text), buttons, icon, BoxOwner(), {}};
  MessageBoxHandler handler;
  {
    State& s = Get();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.handler) {
      record.frontToBack = detail::StackingWithBox(record.title, record.owner);
      s.recorded.push_back(record);
      // Ended from its window (closed meanwhile): answered as its last button.
      if (detail::BoxLoopEnded(record.owner)) return LastButton(buttons);
      // A box ended by its window is still recorded but consumes no scripted answer; any other box
      // takes the next one.
      if (s.answers.empty()) return FirstButton(buttons);
      MessageBoxAnswer a = s.answers.front();
      s.answers.pop_front();
      return a;
    }
    // Copied so that the call below runs outside the lock even if the handler is replaced
    // meanwhile.
    handler = s.handler;
  }
  return handler(record);
}

void SetMessageBoxHandler(MessageBoxHandler handler) {
  State& s = Get();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.handler = std::move(handler);
}

std::vector<MessageBoxRecord> TakeRecordedMessageBoxes() {
  State& s = Get();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::vector<MessageBoxRecord> out;
  // Swapping hands over the records and leaves the recorder empty for the next test.
  out.swap(s.recorded);
  return out;
}

void ScriptMessageBoxAnswers(std::vector<MessageBoxAnswer> answers) {
  State& s = Get();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Replaces any answers still unused rather than appending to them.
  s.answers.assign(answers.begin(), answers.end());
}

}  // namespace platform
