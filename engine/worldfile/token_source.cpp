/*
 * Turns a stack of scanners into one token stream for a parse. The world file's scanner sits at
 * the bottom, and parPushInclude stacks one more scanner per INCLUDE. parNextToken pops a file as
 * soon as its scanner stops giving positive tokens, so reading goes on in the file around it.
 * Included sources are opened, closed and freed here; the world file's source is not.
 */
#include "engine/worldfile/token_source.h"

#include "engine/core/memory.h"
#include "engine/worldfile/ascii_scanner.h"
#include "engine/worldfile/binary_scanner.h"
#include "engine/worldfile/file_source.h"
#include "engine/worldfile/parser_context.h"

namespace vxe {

WldScanner* parCreateScanner(TokenSource* tokens, FileSource* source) {
  if (tokens == nullptr || source == nullptr) return nullptr;
  ParserContext* context = tokens->context;
  // The binary test comes first, so a source carrying the binary signature never reaches the ASCII
  // check.
  if (parIsBinaryWorldFile(source)) return parCreateBinaryScanner(context, source);
  if (parAsciiFormatMatches(source)) return parCreateAsciiScanner(context, source);
  parError(context, "unrecognized file format");
  return nullptr;
}

TokenSource* parCreateTokenSource(ParserContext* context, FileSource* source) {
  FreeGuard<TokenSource> tokens(_vxeNew<TokenSource>());
  if (tokens.get() == nullptr) {
    parError(context, "out of memory");
    return nullptr;
  }
  tokens.get()->nextToken = parNextToken;
  tokens.get()->pushInclude = parPushInclude;
  tokens.get()->context = context;
  tokens.get()->top = parCreateScanner(tokens.get(), source);
  // Returning before release() leaves the record in the guard, so no token source is handed out
  // when no scanner could be made.
  if (tokens.get()->top == nullptr) return nullptr;
  return tokens.release();
}

int32_t parNextToken(TokenSource* tokens) {
  if (tokens == nullptr || tokens->top == nullptr) return 0;
  for (;;) {
    int32_t token = tokens->top->nextToken(tokens->top);
    // Zero and negative codes, such as the overflow code, both end the current file; at the world
    // file either one comes back as 0.
    if (token > 0) return token;
    // The end of a file (or a scanner that gave up) ends only that file.
    if (tokens->top->outer == nullptr) return 0;
    parPopInclude(tokens);
  }
}

int32_t parPushInclude(TokenSource* tokens, const char* fileName) {
  if (tokens == nullptr || tokens->top == nullptr) return 1;
  ParserContext* context = tokens->context;
  if (tokens->depth >= kMaxIncludeDepth) {
    parError(context, "include files nested too deeply: %s", fileName ? fileName : "(null)");
    return 1;
  }
  FileSource* source = parOpenSource(fileName, context ? context->archive : nullptr);
  if (source == nullptr) {
    parError(context, "could not open include file: %s", fileName ? fileName : "(null)");
    return 1;
  }
  // On failure no scanner owns the new source, so it is closed and freed here.
  WldScanner* scanner = parCreateScanner(tokens, source);
  if (scanner == nullptr) {
    parCloseSource(source);
    parFreeSource(source);
    return 1;
  }
  scanner->outer = tokens->top;
  tokens->top = scanner;
  tokens->depth += 1;
  return 0;
}

void parPopInclude(TokenSource* tokens) {
  if (tokens == nullptr || tokens->top == nullptr || tokens->top->outer == nullptr) return;
  WldScanner* old = tokens->top;
  tokens->top = old->outer;
  tokens->depth -= 1;
  // The source is taken out before destroy, and old is not touched after it.
  FileSource* source = old->source;
  old->destroy(old);
  parCloseSource(source);
  parFreeSource(source);
}

void parDestroyTokenSource(TokenSource* tokens) {
  if (tokens == nullptr) return;
  while (tokens->top != nullptr && tokens->top->outer != nullptr) parPopInclude(tokens);
  if (tokens->top != nullptr) tokens->top->destroy(tokens->top);
  _vxeFree(tokens);
}

FileSource* parCurrentFileSource(TokenSource* tokens) {
  return tokens == nullptr || tokens->top == nullptr ? nullptr : tokens->top->source;
}

int32_t parCurrentLine(TokenSource* tokens) {
  return tokens == nullptr || tokens->top == nullptr ? 0 : tokens->top->line;
}

}  // namespace vxe
