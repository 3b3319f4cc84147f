// Modal message boxes. The real program shows them in its window; the
// headless back end (the default) records each box and answers from a script,
// so tests can assert on titles, texts and counts.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class MessageBoxButtons { Ok, OkCancel, YesNo, RetryCancel };
enum class MessageBoxIcon { None, Information, Warning, Error };
enum class MessageBoxAnswer { Ok, Cancel, Yes, No, Retry };

struct MessageBoxRecord {
  std::string title;
  std::string text;
  MessageBoxButtons buttons = MessageBoxButtons::Ok;
  MessageBoxIcon icon = MessageBoxIcon::None;
};

// Shows a box and waits for the answer.
MessageBoxAnswer ShowMessageBox(std::string_view text, std::string_view title,
                                MessageBoxButtons buttons = MessageBoxButtons::Ok,
                                MessageBoxIcon icon = MessageBoxIcon::None);

// A back end that really shows boxes installs its handler here; an empty
// handler restores the headless recorder.
using MessageBoxHandler = std::function<MessageBoxAnswer(const MessageBoxRecord&)>;
void SetMessageBoxHandler(MessageBoxHandler handler);

// Headless recorder: the boxes shown so far (taken and cleared), and the
// answers to give next, in order (the first button's answer once they run out).
std::vector<MessageBoxRecord> TakeRecordedMessageBoxes();
void ScriptMessageBoxAnswers(std::vector<MessageBoxAnswer> answers);

}  // namespace platform
