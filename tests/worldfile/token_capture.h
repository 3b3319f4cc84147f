// Helpers of the world-file reader tests: runs a scanner over bytes and
// describes each token as text, so cases read as tables.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/memory.h"
#include "engine/worldfile/file_source.h"
#include "engine/worldfile/parser_context.h"
#include "engine/worldfile/token_source.h"
#include "engine/worldfile/tokens.h"
#include "platform/message_box.h"

namespace vxe::testing {

using Bytes = std::vector<uint8_t>;

inline Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A stream holding `bytes`, positioned at its start.
inline std::FILE* StreamOf(const Bytes& bytes) {
  std::FILE* f = std::tmpfile();
  if (f == nullptr) return nullptr;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  return f;
}

// Texts of the message boxes shown since the last call.
inline std::vector<std::string> TakeMessages() {
  std::vector<std::string> texts;
  for (auto& box : platform::TakeRecordedMessageBoxes()) texts.push_back(box.text);
  return texts;
}

// One token as text: "name:abc", "int:-12", "float:1.5", "string:a b",
// "data" (user data; its length is not kept), "method:0x107",
// "userdefined:0x80000000", "blob", "error", "overflow", "kw:252".
inline std::string Describe(int32_t code, const ParserValue& value) {
  char buf[64];
  switch (code) {
    case kTokenName: return std::string("name:") + value.w[0].s;
    case kTokenInteger: return "int:" + std::to_string(value.w[0].i);
    case kTokenFloat:
      std::snprintf(buf, sizeof buf, "float:%.9g", static_cast<double>(value.w[0].f));
      return buf;
    case kTokenQuotedString: return std::string("string:") + value.w[0].s;
    case kTokenUserData: return "data";
    case kTokenRenderMethod:
      std::snprintf(buf, sizeof buf, "method:0x%X", value.w[0].u);
      return buf;
    case kTokenUserDefined:
      std::snprintf(buf, sizeof buf, "userdefined:0x%X", value.w[0].u);
      return buf;
    case kTokenBlob: return "blob";
    case kTokenError: return "error";
    case kTokenOverflow: return "overflow";
    default: return "kw:" + std::to_string(code);
  }
}

inline bool OwnsHeapValue(int32_t code) {
  return code == kTokenName || code == kTokenQuotedString || code == kTokenUserData ||
         code == kTokenBlob;
}

struct ScannedToken {
  int32_t code;
  std::string text;   // as Describe gives it
  int32_t line;       // the scanner's line when it returned the token
  std::string bytes;  // user data / blob: the first `dataLength` bytes
};

struct ScanResult {
  std::vector<std::string> tokens;  // descriptions, end of file excluded
  std::vector<ScannedToken> detail;
  std::vector<std::string> messages;
};

// Runs the scanner that the token source picks for the source (closed and
// freed at the end) until the end of the file or a negative code. User data
// and blobs keep their first `dataLength` bytes. Scan reads `bytes` as a file
// named `name`.
inline ScanResult ScanSource(FileSource* source, size_t dataLength = 0) {
  ScanResult result;
  TakeMessages();
  ParserContext* context = parCreateContext(nullptr, nullptr);
  TokenSource* tokens = parCreateTokenSource(context, source);
  context->tokenSource = tokens;
  for (int guard = 0; guard < 100000; ++guard) {
    context->tokenValue = ParserValue{};
    int32_t code = tokens->top->nextToken(tokens->top);
    if (code == kTokenEnd) break;
    ScannedToken t{code, Describe(code, context->tokenValue), tokens->top->line, {}};
    if ((code == kTokenUserData || code == kTokenBlob) && dataLength > 0) {
      t.bytes.assign(static_cast<const char*>(context->tokenValue.w[0].p), dataLength);
    }
    if (OwnsHeapValue(code)) _vxeFree(context->tokenValue.w[0].p);
    result.tokens.push_back(t.text);
    result.detail.push_back(t);
    if (code < 0) break;
  }
  context->tokenSource = nullptr;
  parDestroyTokenSource(tokens);
  parCloseSource(source);
  parFreeSource(source);
  parDestroyContext(context);
  result.messages = TakeMessages();
  return result;
}

inline ScanResult Scan(const Bytes& bytes, const char* name = "test.wld", size_t dataLength = 0) {
  return ScanSource(parOpenStreamSource(StreamOf(bytes), name), dataLength);
}

inline ScanResult Scan(const std::string& text, const char* name = "test.wld",
                       size_t dataLength = 0) {
  return Scan(ToBytes(text), name, dataLength);
}

}  // namespace vxe::testing
