// The token stream of one parse: a stack of scanners, one per open file (the
// world file at the bottom, one more per INCLUDE being read). Each file is
// tested on its own for the binary token form, so binary and ASCII files may
// include each other.
#pragma once

#include <cstdint>

namespace vxe {

struct ParserContext;
struct FileSource;
struct WldScanner;

using ScannerNextTokenFn = int32_t (*)(WldScanner* scanner);
using ScannerDestroyFn = void (*)(WldScanner* scanner);

// The common head of both scanner kinds.
struct WldScanner {
  ScannerNextTokenFn nextToken;  // token code, value into the context; 0 at end
  ScannerDestroyFn destroy;
  WldScanner* outer;  // the scanner of the including file
  FileSource* source;
  int32_t line;  // 1-based (ASCII); always 0 (binary)
  ParserContext* context;
};

struct TokenSource {
  int32_t (*nextToken)(TokenSource* tokens);
  int32_t (*pushInclude)(TokenSource* tokens, const char* fileName);
  ParserContext* context;
  WldScanner* top;  // the file being read now
  int32_t depth;    // includes open above the world file
};

// Includes nest this deep at most: a file that includes itself would
// otherwise open copies of itself until memory runs out.
constexpr int32_t kMaxIncludeDepth = 64;

// A binary scanner when the source starts with the binary signature (the
// source then stands just after it), else an ASCII scanner. Null on failure.
WldScanner* parCreateScanner(TokenSource* tokens, FileSource* source);

// A token source whose top scanner reads `source`; null on failure.
TokenSource* parCreateTokenSource(ParserContext* context, FileSource* source);

// The next token; the end of an included file resumes the file around it;
// 0 at the end of the world file.
int32_t parNextToken(TokenSource* tokens);

// Opens an included file (from the context's archive, or from disk without
// one) and reads it next. 0, or 1 after reporting.
int32_t parPushInclude(TokenSource* tokens, const char* fileName);

// Ends the top included file; the world file's scanner is never popped.
void parPopInclude(TokenSource* tokens);

// Pops every include, destroys the world file's scanner and frees the record.
// The world file's own source is left to its opener.
void parDestroyTokenSource(TokenSource* tokens);

// The source and line of the file being read, for messages.
FileSource* parCurrentFileSource(TokenSource* tokens);
int32_t parCurrentLine(TokenSource* tokens);

}  // namespace vxe
