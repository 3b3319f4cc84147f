/*
 * Sends diagnostic text to every registered DiagnosticsCapture and to stderr. Captures add
 * themselves on construction and remove themselves on destruction, and one mutex guards the list,
 * each capture's text and the echo flag. Debug text reaches stderr only when echo is on (the
 * default without NDEBUG) and no capture is registered. Error text always reaches stderr and is
 * flushed.
 */
#include "platform/diagnostics.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace platform {
namespace {

// Function-local statics are built on first call, so this works even when called during another
// file's static initialization.
std::mutex& SinkMutex() {
  static std::mutex m;
  return m;
}

std::vector<DiagnosticsCapture*>& Captures() {
  static std::vector<DiagnosticsCapture*> captures;
  return captures;
}

#ifdef NDEBUG
bool g_echo = false;
#else
bool g_echo = true;
#endif

}  // namespace

void DebugWrite(std::string_view text) {
  std::lock_guard<std::mutex> lock(SinkMutex());
  for (DiagnosticsCapture* c : Captures()) c->text_.append(text);
  if (g_echo && Captures().empty()) {
    std::fwrite(text.data(), 1, text.size(), stderr);
  }
}

void ErrorWrite(std::string_view text) {
  std::lock_guard<std::mutex> lock(SinkMutex());
  for (DiagnosticsCapture* c : Captures()) c->text_.append(text);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void DebugPrintf(const char* format, ...) {
  char buffer[4096];
  va_list args;
  va_start(args, format);
  // vsnprintf returns the untruncated length, so a 5000-character message gives n = 5000 and is
  // written as 4095 characters.
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return;
  DebugWrite(std::string_view(buffer, std::min<size_t>(n, sizeof buffer - 1)));
}

DiagnosticsCapture::DiagnosticsCapture() {
  std::lock_guard<std::mutex> lock(SinkMutex());
  Captures().push_back(this);
}

DiagnosticsCapture::~DiagnosticsCapture() {
  std::lock_guard<std::mutex> lock(SinkMutex());
  auto& v = Captures();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

std::string DiagnosticsCapture::Text() const {
  std::lock_guard<std::mutex> lock(SinkMutex());
  return text_;
}

void DiagnosticsCapture::Clear() {
  std::lock_guard<std::mutex> lock(SinkMutex());
  text_.clear();
}

void SetDiagnosticsEcho(bool on) {
  std::lock_guard<std::mutex> lock(SinkMutex());
  g_echo = on;
}

}  // namespace platform
