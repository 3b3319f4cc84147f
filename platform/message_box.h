// Modal message boxes. A box belongs to the program's window while that
// window is shown: it comes up in front of it and takes the keyboard until it
// is answered. Closing that window while the box is up ends the box, as its
// last button answers, and the close waits in the window's queue. The
// headless back end (the default) records each box, with what stood on the
// screen front to back when it came up, and answers from a script, so tests
// can assert on titles, texts, order and counts.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"

namespace platform {

enum class MessageBoxButtons { Ok, OkCancel, YesNo, RetryCancel };
enum class MessageBoxIcon { None, Information, Warning, Error };
enum class MessageBoxAnswer { Ok, Cancel, Yes, No, Retry };

struct MessageBoxRecord {
  std::string title;
  std::string text;
  MessageBoxButtons buttons = MessageBoxButtons::Ok;
  MessageBoxIcon icon = MessageBoxIcon::None;
  // The window the box belongs to (the program's window while it is shown),
  // or 0.
  WindowHandle owner = 0;
  // Headless only: the titles of the box and the program's window, front to
  // back, as a window manager stacks them when the box comes up.
  std::vector<std::string> frontToBack;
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
