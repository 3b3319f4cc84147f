// The one sink for the engine's debugger output and the client's trace lines.
// Text is passed through exactly as given (line ends included or not); tests
// capture it, and debug builds echo it to standard error like a debugger's
// output window.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Writes text to the sink as it stands.
void DebugWrite(std::string_view text);

// Writes what the user must read (why the program failed, an X error it let
// through) to standard error in every build; captures see it too.
void ErrorWrite(std::string_view text);

// printf-style form of DebugWrite. Output longer than 4 KiB is cut there.
void DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Collects everything written to the sink while it lives (captures nest: each
// sees the text written during its own lifetime). Thread-safe.
class DiagnosticsCapture {
 public:
  DiagnosticsCapture();
  ~DiagnosticsCapture();
  DiagnosticsCapture(const DiagnosticsCapture&) = delete;
  DiagnosticsCapture& operator=(const DiagnosticsCapture&) = delete;

  std::string Text() const;
  void Clear();

 private:
  friend void DebugWrite(std::string_view text);
  friend void ErrorWrite(std::string_view text);
  std::string text_;
};

// Whether the sink also echoes to standard error (default: debug builds only).
void SetDiagnosticsEcho(bool on);

}  // namespace platform
