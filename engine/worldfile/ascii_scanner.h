// The scanner of the ASCII world language: longest match over the patterns
// below, the earlier pattern winning a tie (so every keyword beats a name).
//
//   //...        comment to the end of the line (counted as one line)
//   KEYWORD      the upper-case spelling, exactly; ENDFILE ends the file and
//                USERDATA switches to the user-data condition
//   name         [A-Za-z_][A-Za-z0-9_]*                       token 4
//   integer      [+-]?[0-9]+                                  token 10
//   float        [+-]?( [0-9]+[eE][+-]?[0-9]+ | [0-9]*\.[0-9]+(exp)?
//                      | [0-9]+\.(exp)? )                     token 12
//   string       "..." with \x taking any x but a newline     token 144
//   blanks       space, tab, \v, \f, \r and the comma are skipped
//   newline      skipped, counted
//   other        "ascii scanner: illegal character in file", token 1
//
// After USERDATA: space and tab are skipped; the first run of hex digits is
// skipped and the second decoded into bytes (token 152); a quoted string is
// taken as it stands (token 152); any other byte is echoed to standard output
// and skipped, newlines uncounted.
//
// A token may not reach 1,024 characters: "lex: Token buffer overflow" and
// the scanner gives up (-2). Numbers are converted without regard to the
// locale: integers saturate to int32, floats are read as doubles and rounded
// to single precision.
#pragma once

#include <cstdint>

#include "engine/worldfile/token_source.h"

namespace vxe {

struct ParserContext;
struct FileSource;

constexpr int32_t kAsciiReadBufferSize = 8192;
constexpr int32_t kAsciiTokenLimit = 1024;

enum AsciiStartCondition : int32_t {
  kAsciiNormal = 0,
  kAsciiUserData = 4,
};

struct AsciiScanner {
  WldScanner head;
  uint8_t readBuffer[kAsciiReadBufferSize];
  int32_t readPos;
  int32_t readEnd;
  int32_t sourceEnded;  // the source has given its last byte
  // The current token and the look-ahead read past it, NUL-terminated while
  // the token's action runs.
  char text[kAsciiTokenLimit + 2];
  int32_t textCount;    // characters held in text
  int32_t tokenLength;  // length of the current token
  int32_t savedChar;    // the character its NUL replaced
  int32_t startCondition;
  int32_t previousChar;  // the character before the current token
  int32_t userDataFlag;  // the first hex run after USERDATA was skipped
  int32_t gaveUp;        // after an overflow the file yields nothing more
};

// A new scanner at line 1 in the normal condition; null after "out of memory".
WldScanner* parCreateAsciiScanner(ParserContext* context, FileSource* source);

// Every file that is not binary is ASCII.
int32_t parAsciiFormatMatches(FileSource* source);

// The next token code with its value in the context: 0 at the end of the
// file, 1 after a reported error, -2 after a token overflow.
int32_t parAsciiNextToken(WldScanner* scanner);

void parDestroyAsciiScanner(WldScanner* scanner);

// The next byte (0-255), or -1 at the end of the source or after a failed
// read ("ASCII scanner: read error").
int32_t parAsciiReadChar(AsciiScanner* scanner);

// Skips up to and including the next newline, or to the end of the source.
void parAsciiSkipLine(AsciiScanner* scanner);

// Heap copies of the current token's text, whole or without its first and
// last character; null after "out of memory".
char* parAsciiTokenText(AsciiScanner* scanner);
char* parAsciiQuotedString(AsciiScanner* scanner);

// Decodes pairs of hex digits (high nibble first) into a heap block of half
// as many bytes; null after reporting an odd length or a non-hex character.
uint8_t* parDecodeUserData(ParserContext* context, const char* text);

// 0-15 for a hex digit, 16 for anything else.
int32_t parHexDigit(int32_t character);

}  // namespace vxe
