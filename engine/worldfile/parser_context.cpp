/*
 * Creates and frees the context of one parse and sends every parse error through parError. That
 * function formats the message, adds the file name and line of the current token source when the
 * context has one, counts the error and shows the text through _vxeWorldFileMessage. A null
 * context still shows the message but counts nothing.
 */
#include "engine/worldfile/parser_context.h"

#include <cstdarg>
#include <cstdio>

#include "engine/core/memory.h"
#include "engine/worldfile/file_source.h"
#include "engine/worldfile/token_source.h"
#include "platform/message_box.h"

namespace vxe {

ParserContext* parCreateContext(World* world, ResourceArchive* archive) {
  ParserContext* context = _vxeNew<ParserContext>();
  if (context == nullptr) {
    // Reported with a null context, so the message carries no location and no error is counted.
    parError(nullptr, "out of memory");
    return nullptr;
  }
  context->world = world;
  context->archive = archive;
  return context;
}

void parDestroyContext(ParserContext* context) { _vxeFree(context); }

int32_t parError(ParserContext* context, const char* format, ...) {
  char message[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);

  const char* text = message;
  char located[256];
  // Messages are cut to 255 characters on purpose.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-truncation"
#endif
  if (context != nullptr && context->tokenSource != nullptr) {
    const char* name = parSourceName(parCurrentFileSource(context->tokenSource));
    // A source without a name is printed as "(null)".
    if (name == nullptr) name = "(null)";
    int32_t line = parCurrentLine(context->tokenSource);
    // A line of 0 leaves the line entry out.
    if (line != 0) {
      std::snprintf(located, sizeof located, "%s\nfile: %s\nline: %d\n", message, name, line);
    } else {
      std::snprintf(located, sizeof located, "%s\nfile: %s\n", message, name);
    }
    text = located;
  }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  // Counted whether or not a location was added.
  if (context != nullptr) context->errorCount += 1;
  _vxeWorldFileMessage(context, text);
  return 1;
}

// The context is ignored; every message goes to the same modal error box.
int32_t _vxeWorldFileMessage(ParserContext* /*context*/, const char* text) {
  platform::ShowMessageBox(text, "World File Parser", platform::MessageBoxButtons::Ok,
                           platform::MessageBoxIcon::Error);
  return 1;
}

}  // namespace vxe
