#include "engine/worldfile/ascii_scanner.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "engine/core/memory.h"
#include "engine/worldfile/file_source.h"
#include "engine/worldfile/parser_context.h"
#include "engine/worldfile/tokens.h"

namespace vxe {

namespace {

AsciiScanner* AsAscii(WldScanner* scanner) { return reinterpret_cast<AsciiScanner*>(scanner); }

bool IsDigit(int32_t c) { return c >= '0' && c <= '9'; }
bool IsLetter(int32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(int32_t c) { return IsLetter(c) || IsDigit(c); }

// The character at `index` past the start of the current token, reading
// ahead as needed; -1 past the end of the source. Never asked beyond the
// token limit.
int32_t Peek(AsciiScanner* s, int32_t index) {
  while (s->textCount <= index) {
    int32_t c = parAsciiReadChar(s);
    if (c < 0) return -1;
    s->text[s->textCount++] = static_cast<char>(c);
  }
  return static_cast<uint8_t>(s->text[index]);
}

// Makes the first `length` held characters the current token and
// NUL-terminates it, saving the character the NUL replaces.
void Accept(AsciiScanner* s, int32_t length) {
  s->tokenLength = length;
  s->savedChar = static_cast<uint8_t>(s->text[length]);
  s->text[length] = '\0';
}

// Puts back the saved character and drops the current token, keeping the
// look-ahead read past it.
void Release(AsciiScanner* s) {
  if (s->tokenLength <= 0) return;
  s->text[s->tokenLength] = static_cast<char>(s->savedChar);
  s->previousChar = static_cast<uint8_t>(s->text[s->tokenLength - 1]);
  s->textCount -= s->tokenLength;
  std::memmove(s->text, s->text + s->tokenLength, static_cast<size_t>(s->textCount));
  s->tokenLength = 0;
}

// How far a pattern got: the accepted length (0: no match) and the number of
// characters it took before jamming; reaching the token limit is an overflow.
struct Match {
  int32_t length;
  int32_t progress;
};

int32_t Digits(AsciiScanner* s, int32_t from) {
  int32_t n = 0;
  while (from + n < kAsciiTokenLimit && IsDigit(Peek(s, from + n))) ++n;
  return n;
}

// Length of an exponent ([eE][+-]?[0-9]+) at `at`, 0 when there is none;
// *progress gets the characters it took even when it fails.
int32_t Exponent(AsciiScanner* s, int32_t at, int32_t* progress) {
  *progress = at;
  if (at >= kAsciiTokenLimit) return 0;
  int32_t c = Peek(s, at);
  if (c != 'e' && c != 'E') return 0;
  int32_t k = at + 1;
  if (k < kAsciiTokenLimit && (Peek(s, k) == '+' || Peek(s, k) == '-')) ++k;
  int32_t d = Digits(s, k);
  *progress = k + d;
  return d == 0 ? 0 : k + d - at;
}

// The integer and float patterns; *isFloat tells which one won.
Match MatchNumber(AsciiScanner* s, bool* isFloat) {
  Match m{0, 0};
  *isFloat = false;
  int32_t i = 0;
  int32_t c = Peek(s, 0);
  if (c == '+' || c == '-') i = 1;
  m.progress = i;
  int32_t wholeDigits = Digits(s, i);
  i += wholeDigits;
  if (wholeDigits > 0) {
    m.length = i;
    m.progress = i;
  }
  if (i < kAsciiTokenLimit && Peek(s, i) == '.') {
    int32_t fractionDigits = Digits(s, i + 1);
    if (wholeDigits > 0 || fractionDigits > 0) {
      int32_t end = i + 1 + fractionDigits;
      int32_t expProgress;
      end += Exponent(s, end, &expProgress);
      m.length = end;
      m.progress = std::max(end, expProgress);
      *isFloat = true;
    } else {
      m.progress = i + 1;
    }
  } else if (wholeDigits > 0) {
    int32_t expProgress;
    int32_t e = Exponent(s, i, &expProgress);
    if (e > 0) {
      m.length = i + e;
      *isFloat = true;
    }
    m.progress = std::max(m.progress, expProgress);
  }
  return m;
}

// The keywords that begin with a digit (2DSPRITE and its kin): the longest
// one the text starts with.
Match MatchDigitKeyword(AsciiScanner* s, int32_t* code) {
  static const char* const kDigitKeywords[] = {"2DSPRITE", "2DSPRITEDEF", "2DSPRITETAG",
                                               "3DSPRITE", "3DSPRITEDEF", "3DSPRITETAG",
                                               "4DSPRITE", "4DSPRITEDEF", "4DSPRITETAG"};
  Match m{0, 0};
  for (const char* keyword : kDigitKeywords) {
    int32_t n = 0;
    while (keyword[n] != '\0' && Peek(s, n) == static_cast<uint8_t>(keyword[n])) ++n;
    if (n > m.progress) m.progress = n;
    if (keyword[n] == '\0' && n > m.length) {
      m.length = n;
      parLookupKeyword(keyword, n, code);
    }
  }
  return m;
}

Match MatchName(AsciiScanner* s) {
  int32_t n = 0;
  while (n < kAsciiTokenLimit && IsNameChar(Peek(s, n))) ++n;
  return Match{n, n};
}

// A double-quoted string; a backslash takes the next character with it
// unless that is a newline.
Match MatchQuoted(AsciiScanner* s) {
  int32_t i = 1;
  while (i < kAsciiTokenLimit) {
    int32_t c = Peek(s, i);
    if (c < 0) return Match{0, i};
    if (c == '"') return Match{i + 1, i + 1};
    if (c == '\\') {
      if (i + 1 >= kAsciiTokenLimit) return Match{0, kAsciiTokenLimit};
      int32_t next = Peek(s, i + 1);
      if (next < 0 || next == '\n') return Match{0, i + 1};
      i += 2;
    } else {
      i += 1;
    }
  }
  return Match{0, i};
}

Match MatchHexRun(AsciiScanner* s) {
  int32_t n = 0;
  while (n < kAsciiTokenLimit && parHexDigit(Peek(s, n)) < 16) ++n;
  return Match{n, n};
}

// Decimal text to int32, saturating like the C library's conversion.
int32_t ConvertInteger(const char* text) {
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  int64_t value = 0;
  for (; IsDigit(*text); ++text) {
    value = value * 10 + (*text - '0');
    if (value > int64_t{1} << 32) break;  // already out of range either way
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// Float text (already matched by the float pattern) to the single-precision
// value of its double, independent of the locale.
float ConvertFloat(const char* text) {
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  const char* end = text + std::strlen(text);
  double value = 0.0;
  auto result = std::from_chars(text, end, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large becomes infinity and too small zero, as the C library gives.
    // The decimal magnitude tells which: digits before the first significant
    // one, plus the exponent.
    int64_t magnitude = 0;
    const char* p = text;
    while (*p == '0') ++p;
    if (IsDigit(*p)) {
      while (IsDigit(*p)) ++magnitude, ++p;
      if (*p == '.') ++p;
      while (IsDigit(*p)) ++p;
    } else {
      if (*p == '.') ++p;
      while (*p == '0') --magnitude, ++p;
      while (IsDigit(*p)) ++p;
    }
    if (*p == 'e' || *p == 'E') magnitude += ConvertInteger(p + 1);
    value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  if (negative) value = -value;
  return static_cast<float>(value);
}

char* CopyBytes(const char* data, int32_t length) {
  char* copy = _vxeNewArray<char>(int64_t{length} + 1);
  if (copy != nullptr) std::memcpy(copy, data, static_cast<size_t>(length));
  return copy;
}

int32_t Overflow(AsciiScanner* s) {
  parError(s->head.context, "lex: %s", "Token buffer overflow");
  s->gaveUp = 1;
  return kTokenOverflow;
}

ParserValue& Value(AsciiScanner* s) { return s->head.context->tokenValue; }

bool IsBlank(int32_t c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == ',';
}

// The fast path of the normal condition. Most of a world file is blanks,
// keywords, names, numbers and strings that lie wholly inside the read
// buffer: those are matched there directly, with no look-ahead held, and
// the token is copied into the text buffer once. Anything else (the end of
// the buffer or of the file, look-ahead already held, a token the patterns
// below do not settle by themselves) is left to the general matcher, which
// gives the same tokens, only slower. Returns the token's length (the token
// is then accepted; *isFloat tells a float from an integer), or 0 to fall
// back; blanks, newlines and comments before it are consumed either way.
int32_t FastToken(AsciiScanner* s, bool* isFloat) {
  if (s->textCount != 0) return 0;
  const uint8_t* buffer = s->readBuffer;
  const int32_t end = s->readEnd;
  int32_t i = s->readPos;
  for (;;) {
    if (i >= end) {
      s->readPos = i;
      return 0;
    }
    const int32_t c = buffer[i];
    if (IsBlank(c)) {
      ++i;
    } else if (c == '\n') {
      ++i;
      s->head.line += 1;
    } else if (c == '/' && i + 1 < end && buffer[i + 1] == '/') {
      const void* newline = std::memchr(buffer + i + 2, '\n', static_cast<size_t>(end - i - 2));
      if (newline == nullptr) {
        s->readPos = i;
        return 0;
      }
      i = static_cast<int32_t>(static_cast<const uint8_t*>(newline) - buffer) + 1;
      s->head.line += 1;
    } else {
      break;
    }
  }
  s->readPos = i;
  const int32_t start = i;
  const int32_t c = buffer[i];
  if (IsLetter(c)) {
    ++i;
    while (i < end && IsNameChar(buffer[i])) ++i;
    if (i >= end) return 0;  // the name may go on in the next buffer
  } else if (c == '"') {
    ++i;
    while (i < end && buffer[i] != '"' && buffer[i] != '\\') ++i;
    if (i >= end || buffer[i] != '"') return 0;
    ++i;
  } else if (IsDigit(c) || c == '+' || c == '-' || c == '.') {
    if (c == '+' || c == '-') ++i;
    int32_t digits = 0;
    while (i < end && IsDigit(buffer[i])) ++i, ++digits;
    *isFloat = false;
    if (i < end && buffer[i] == '.') {
      ++i;
      *isFloat = true;
      while (i < end && IsDigit(buffer[i])) ++i, ++digits;
    }
    if (digits == 0) return 0;
    if (i < end && (buffer[i] == 'e' || buffer[i] == 'E')) {
      ++i;
      *isFloat = true;
      if (i < end && (buffer[i] == '+' || buffer[i] == '-')) ++i;
      int32_t exponent = 0;
      while (i < end && IsDigit(buffer[i])) ++i, ++exponent;
      if (exponent == 0) return 0;
    }
    // Settled only when a blank or newline follows: anything else may make a
    // longer number, a digit keyword or a float of another shape.
    if (i >= end || !(IsBlank(buffer[i]) || buffer[i] == '\n')) return 0;
  } else {
    return 0;
  }
  const int32_t length = i - start;
  if (length >= kAsciiTokenLimit) return 0;
  for (int32_t k = 0; k < length; ++k) s->text[k] = static_cast<char>(buffer[start + k]);
  s->textCount = length;
  s->readPos = i;
  Accept(s, length);
  return length;
}

// The action of a name-shaped token (keyword, USERDATA, render method or
// name) already accepted; false when it returns no token (USERDATA).
bool NameAction(AsciiScanner* s, int32_t length, int32_t* token) {
  int32_t code;
  uint32_t method;
  if (parLookupKeyword(s->text, length, &code)) {
    if (code == kTokenEnd) s->gaveUp = 1;  // ENDFILE: nothing after it is read
    if (code == kTokenUserDefined) Value(s).w[0].u = kUserDefinedMethodBase;
    *token = code;
    return true;
  }
  if (length == 8 && std::memcmp(s->text, "USERDATA", 8) == 0) {
    s->startCondition = kAsciiUserData;
    s->userDataFlag = 0;
    return false;
  }
  if (parLookupRenderMethod(s->text, length, &method)) {
    Value(s).w[0].u = method;
    *token = kTokenRenderMethod;
    return true;
  }
  char* copy = parAsciiTokenText(s);
  if (copy == nullptr) {
    *token = kTokenError;
    return true;
  }
  Value(s).w[0].s = copy;
  *token = kTokenName;
  return true;
}

// The action of a number already accepted.
int32_t NumberAction(AsciiScanner* s, bool isFloat) {
  if (isFloat) {
    Value(s).w[0].f = ConvertFloat(s->text);
    return kTokenFloat;
  }
  Value(s).w[0].i = ConvertInteger(s->text);
  return kTokenInteger;
}

// The action of a quoted string already accepted.
int32_t QuotedAction(AsciiScanner* s, int32_t token) {
  char* copy = parAsciiQuotedString(s);
  if (copy == nullptr) return kTokenError;
  Value(s).w[0].s = copy;
  return token;
}

}  // namespace

WldScanner* parCreateAsciiScanner(ParserContext* context, FileSource* source) {
  AsciiScanner* s = _vxeNew<AsciiScanner>();
  if (s == nullptr) {
    parError(context, "out of memory");
    return nullptr;
  }
  s->head.nextToken = parAsciiNextToken;
  s->head.destroy = parDestroyAsciiScanner;
  s->head.source = source;
  s->head.line = 1;
  s->head.context = context;
  s->startCondition = kAsciiNormal;
  s->previousChar = '\n';
  return &s->head;
}

int32_t parAsciiFormatMatches(FileSource* /*source*/) { return 1; }

void parDestroyAsciiScanner(WldScanner* scanner) { _vxeFree(scanner); }

int32_t parAsciiReadChar(AsciiScanner* s) {
  if (s->readPos < s->readEnd) return s->readBuffer[s->readPos++];
  if (s->sourceEnded) return -1;
  int32_t n = parReadSource(s->head.source, s->readBuffer, kAsciiReadBufferSize);
  if (n <= 0) {
    if (n < 0) parError(s->head.context, "ASCII scanner: read error");
    s->sourceEnded = 1;
    s->readPos = s->readEnd = 0;
    return -1;
  }
  s->readPos = 0;
  s->readEnd = n;
  return s->readBuffer[s->readPos++];
}

void parAsciiSkipLine(AsciiScanner* s) {
  // The look-ahead held past the current token comes first.
  int32_t from = s->tokenLength;
  int32_t i = from;
  if (i < s->textCount) s->text[i] = static_cast<char>(s->savedChar);
  while (i < s->textCount) {
    if (s->text[i++] == '\n') {
      std::memmove(s->text + from, s->text + i, static_cast<size_t>(s->textCount - i));
      s->textCount -= i - from;
      s->savedChar = static_cast<uint8_t>(s->text[from]);
      s->text[from] = '\0';
      return;
    }
  }
  s->textCount = from;
  s->savedChar = 0;
  int32_t c;
  do {
    c = parAsciiReadChar(s);
  } while (c >= 0 && c != '\n');
}

char* parAsciiTokenText(AsciiScanner* s) {
  char* copy = CopyBytes(s->text, s->tokenLength);
  if (copy == nullptr) parError(s->head.context, "out of memory");
  return copy;
}

char* parAsciiQuotedString(AsciiScanner* s) {
  int32_t length = s->tokenLength >= 2 ? s->tokenLength - 2 : 0;
  char* copy = CopyBytes(s->text + 1, length);
  if (copy == nullptr) parError(s->head.context, "out of memory");
  return copy;
}

int32_t parHexDigit(int32_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 16;
}

uint8_t* parDecodeUserData(ParserContext* context, const char* text) {
  size_t length = text == nullptr ? 0 : std::strlen(text);
  if (length % 2 != 0 || length > 0x7FFFFFF0u) {
    parError(context, "ASCII scanner: invalid number of characters in USERDATA");
    return nullptr;
  }
  FreeGuard<uint8_t> bytes(_vxeNewArray<uint8_t>(static_cast<int64_t>(length / 2)));
  if (bytes.get() == nullptr) {
    parError(context, "out of memory");
    return nullptr;
  }
  for (size_t i = 0; i < length; i += 2) {
    int32_t high = parHexDigit(static_cast<uint8_t>(text[i]));
    int32_t low = parHexDigit(static_cast<uint8_t>(text[i + 1]));
    if (high > 15 || low > 15) {
      parError(context, "ASCII scanner: invalid hex character in USERDATA");
      return nullptr;
    }
    bytes.get()[i / 2] = static_cast<uint8_t>(high << 4 | low);
  }
  return bytes.release();
}

int32_t parAsciiNextToken(WldScanner* scanner) {
  AsciiScanner* s = AsAscii(scanner);
  if (s->gaveUp) return kTokenEnd;
  for (;;) {
    Release(s);
    if (s->startCondition == kAsciiNormal) {
      bool isFloat = false;
      const int32_t length = FastToken(s, &isFloat);
      if (length > 0) {
        const int32_t first = static_cast<uint8_t>(s->text[0]);
        int32_t token;
        if (IsLetter(first)) {
          if (NameAction(s, length, &token)) return token;
          continue;
        }
        if (first == '"') return QuotedAction(s, kTokenQuotedString);
        return NumberAction(s, isFloat);
      }
    }
    int32_t c = Peek(s, 0);
    if (c < 0) return kTokenEnd;

    if (s->startCondition == kAsciiUserData) {
      if (c == ' ' || c == '\t') {
        Accept(s, 1);
        continue;
      }
      if (parHexDigit(c) < 16) {
        Match m = MatchHexRun(s);
        if (m.progress >= kAsciiTokenLimit) return Overflow(s);
        Accept(s, m.length);
        if (!s->userDataFlag) {
          s->userDataFlag = 1;  // the first run (the byte count) is skipped
          continue;
        }
        s->userDataFlag = 0;
        s->startCondition = kAsciiNormal;
        uint8_t* bytes = parDecodeUserData(s->head.context, s->text);
        if (bytes == nullptr) return kTokenError;
        Value(s).w[0].p = bytes;
        return kTokenUserData;
      }
      if (c == '"') {
        Match m = MatchQuoted(s);
        if (m.progress >= kAsciiTokenLimit) return Overflow(s);
        if (m.length > 0) {
          Accept(s, m.length);
          s->userDataFlag = 0;
          s->startCondition = kAsciiNormal;
          return QuotedAction(s, kTokenUserData);
        }
      }
      // Anything else between USERDATA and its data is passed through.
      std::fputc(c, stdout);
      Accept(s, 1);
      continue;
    }

    if (c == '/' && Peek(s, 1) == '/') {
      Accept(s, 2);
      parAsciiSkipLine(s);
      s->head.line += 1;
      continue;
    }
    if (IsLetter(c)) {
      Match m = MatchName(s);
      if (m.progress >= kAsciiTokenLimit) return Overflow(s);
      Accept(s, m.length);
      int32_t token;
      if (NameAction(s, m.length, &token)) return token;
      continue;
    }
    if (IsDigit(c) || c == '+' || c == '-' || c == '.') {
      bool isFloat;
      Match number = MatchNumber(s, &isFloat);
      int32_t keywordCode = 0;
      Match keyword = IsDigit(c) ? MatchDigitKeyword(s, &keywordCode) : Match{0, 0};
      if (std::max(number.progress, keyword.progress) >= kAsciiTokenLimit) return Overflow(s);
      if (keyword.length > number.length) {
        Accept(s, keyword.length);
        return keywordCode;
      }
      if (number.length > 0) {
        Accept(s, number.length);
        return NumberAction(s, isFloat);
      }
    } else if (c == '"') {
      Match m = MatchQuoted(s);
      if (m.progress >= kAsciiTokenLimit) return Overflow(s);
      if (m.length > 0) {
        Accept(s, m.length);
        return QuotedAction(s, kTokenQuotedString);
      }
    } else if (c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == ',') {
      Accept(s, 1);
      continue;
    } else if (c == '\n') {
      Accept(s, 1);
      s->head.line += 1;
      continue;
    }
    Accept(s, 1);
    parError(s->head.context, "ascii scanner: illegal character in file");
    return kTokenError;
  }
}

}  // namespace vxe
