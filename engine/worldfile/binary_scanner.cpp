/*
 * Reads the binary world form one token at a time. parBinaryNextToken reads a one-byte code, or a
 * two-byte code when the first byte's top bit is set, then calls the operand reader that code
 * needs; the operand is stored in the first word of the context's token value. Every operand read
 * goes through parReadExact, so a short read is reported once there and the outer layers only pass
 * 1 upward as kTokenError. Token reading starts at the source's current position, so the signature
 * must already have been consumed by parIsBinaryWorldFile.
 */
#include "engine/worldfile/binary_scanner.h"

#include <bit>
#include <cstring>

#include "engine/core/memory.h"
#include "engine/worldfile/file_source.h"
#include "engine/worldfile/parser_context.h"
#include "engine/worldfile/tokens.h"

namespace vxe {

namespace {

BinaryScanner* AsBinary(WldScanner* scanner) { return reinterpret_cast<BinaryScanner*>(scanner); }

ParserValue& Value(BinaryScanner* s) { return s->head.context->tokenValue; }

int32_t Invalid(BinaryScanner* s) {
  parError(s->head.context, "binary scanner: invalid token in WLD file");
  return kTokenError;
}

// Operand length: one byte, or two bytes high byte first.
int32_t ReadLength(BinaryScanner* s, int32_t lengthBytes, int32_t* length) {
  uint8_t bytes[2];
  // Any other width fails without a report.
  if (lengthBytes != 1 && lengthBytes != 2) return 1;
  if (parReadExact(s, bytes, lengthBytes) != 0) return 1;
  *length = lengthBytes == 1 ? bytes[0] : bytes[0] << 8 | bytes[1];
  return 0;
}

}  // namespace

int32_t parIsBinaryWorldFile(FileSource* source) {
  // The start is recorded so that a failed test leaves the source where it was; a failed tell (-1)
  // falls back to offset 0.
  int32_t start = parTellSource(source);
  uint8_t bytes[sizeof kBinaryWorldSignature];
  int32_t n = parReadSource(source, bytes, static_cast<int32_t>(sizeof bytes));
  if (n == static_cast<int32_t>(sizeof bytes) &&
      std::memcmp(bytes, kBinaryWorldSignature, sizeof bytes) == 0) {
    return 1;
  }
  parSeekSource(source, start < 0 ? 0 : start, 0);
  return 0;
}

WldScanner* parCreateBinaryScanner(ParserContext* context, FileSource* source) {
  BinaryScanner* s = _vxeNew<BinaryScanner>();
  if (s == nullptr) {
    parError(context, "out of memory");
    return nullptr;
  }
  s->head.nextToken = parBinaryNextToken;
  s->head.destroy = parDestroyBinaryScanner;
  s->head.source = source;
  // Binary tokens carry no line information.
  s->head.line = 0;
  s->head.context = context;
  return &s->head;
}

void parDestroyBinaryScanner(WldScanner* scanner) { _vxeFree(scanner); }

int32_t parReadExact(BinaryScanner* s, void* buffer, int32_t n) {
  int32_t got = parReadSource(s->head.source, buffer, n);
  if (got == n) return 0;
  // A read of nothing means the file ended inside a token; any other shortfall, including a short
  // positive count or -1, is reported as a read error.
  if (got == 0) {
    parError(s->head.context, "binary scanner: incomplete token in WLD file");
  } else {
    parError(s->head.context, "binary scanner: read error");
  }
  return 1;
}

int32_t parReadIntOperand(BinaryScanner* s, int32_t* value, int32_t n) {
  uint8_t bytes[4];
  if (n != 1 && n != 2 && n != 4) return 1;
  if (parReadExact(s, bytes, n) != 0) return 1;
  uint32_t word = 0;
  for (int32_t i = n - 1; i >= 0; --i) word = word << 8 | bytes[i];
  // Sign-extend from the top bit of the last byte.
  if (n < 4 && (bytes[n - 1] & 0x80) != 0) word |= ~0u << (8 * n);
  *value = static_cast<int32_t>(word);
  return 0;
}

int32_t parReadFloatOperand(BinaryScanner* s, float* value) {
  int32_t bits;
  // The four bytes are read as a little-endian integer and their bits are reinterpreted, with no
  // conversion.
  if (parReadIntOperand(s, &bits, 4) != 0) return 1;
  *value = std::bit_cast<float>(bits);
  return 0;
}

int32_t parReadStringOperand(BinaryScanner* s, char** value, int32_t lengthBytes) {
  int32_t length;
  if (ReadLength(s, lengthBytes, &length) != 0) return 1;
  // One extra byte holds the terminating NUL, so a zero length reads nothing and gives an empty
  // string.
  FreeGuard<char> guard(_vxeNewArray<char>(length + 1));
  char* text = guard.get();
  if (text == nullptr) return 1;
  // On the early returns the block stays with the guard; only a complete read releases it into
  // *value.
  if (length > 0 && parReadExact(s, text, length) != 0) return 1;
  for (int32_t i = 0; i < length; ++i) {
    // The key index restarts at each string's first byte.
    text[i] = static_cast<char>(static_cast<uint8_t>(text[i]) ^ kBinaryWorldKey[i % 8]);
  }
  text[length] = '\0';
  *value = guard.release();
  return 0;
}

int32_t parReadBlobOperand(BinaryScanner* s, uint8_t** value, int32_t lengthBytes) {
  int32_t length;
  if (ReadLength(s, lengthBytes, &length) != 0) return 1;
  // Unlike a string, a blob is neither unscrambled nor terminated.
  FreeGuard<uint8_t> blob(_vxeNewArray<uint8_t>(length));
  if (blob.get() == nullptr) return 1;
  if (length > 0 && parReadExact(s, blob.get(), length) != 0) return 1;
  *value = blob.release();
  return 0;
}

int32_t parBinaryNextToken(WldScanner* scanner) {
  BinaryScanner* s = AsBinary(scanner);
  uint8_t first;
  int32_t got = parReadSource(s->head.source, &first, 1);
  if (got == 0) return kTokenEnd;
  if (got < 0) {
    parError(s->head.context, "binary scanner: read failed");
    return kTokenError;
  }
  ParserValue& value = Value(s);
  if (first < 0x80) {
    switch (first) {
      case 0x00: return Invalid(s);
      case 0x03: return kTokenEnd;
      case 0x04: return parReadStringOperand(s, &value.w[0].s, 1) ? kTokenError : kTokenName;
      case 0x08: return parReadIntOperand(s, &value.w[0].i, 1) ? kTokenError : kTokenInteger;
      case 0x09: return parReadIntOperand(s, &value.w[0].i, 2) ? kTokenError : kTokenInteger;
      case 0x0A: return parReadIntOperand(s, &value.w[0].i, 4) ? kTokenError : kTokenInteger;
      case 0x0C: return parReadFloatOperand(s, &value.w[0].f) ? kTokenError : kTokenFloat;
      case 0x10:
        return parReadStringOperand(s, &value.w[0].s, 1) ? kTokenError : kTokenQuotedString;
      case 0x18: return parReadStringOperand(s, &value.w[0].s, 1) ? kTokenError : kTokenUserData;
      case 0x1C: {
        uint8_t* blob;
        if (parReadBlobOperand(s, &blob, 1)) return kTokenError;
        value.w[0].p = blob;
        return kTokenBlob;
      }
      case 0x6E: value.w[0].u = kUserDefinedMethodBase; return kTokenUserDefined;
      case 0x6F: return parReadIntOperand(s, &value.w[0].i, 2) ? kTokenError : kTokenRenderMethod;
      case 0x70: return parReadIntOperand(s, &value.w[0].i, 4) ? kTokenError : kTokenRenderMethod;
      default:
        // Every other one-byte code passes through as a keyword code, except 0x71-0x7F, which are
        // rejected.
        if (first >= 0x71) return Invalid(s);
        return first;
    }
  }
  uint8_t second;
  if (parReadExact(s, &second, 1) != 0) return kTokenError;
  // Example: bytes 80 90 give 0 x 256 + 144 = 144, a quoted string with a two-byte length. Bytes
  // 81 05 give 261, a keyword.
  int32_t code = (first & 0x7F) * 256 + second;
  switch (code) {
    case kTokenQuotedString:
    case kTokenUserData: return parReadStringOperand(s, &value.w[0].s, 2) ? kTokenError : code;
    case kTokenBlob: {
      uint8_t* blob;
      if (parReadBlobOperand(s, &blob, 2)) return kTokenError;
      value.w[0].p = blob;
      return kTokenBlob;
    }
    default:
      // Two-byte codes below 128 are refused, so small codes can arrive only in the one-byte form.
      if (code < 128 || code > kTokenSpriteVolumeOnly) return Invalid(s);
      return code;
  }
}

}  // namespace vxe
