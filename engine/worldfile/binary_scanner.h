// The binary token form of the world language: the same token stream as the
// ASCII form, each token written as its code in one or two bytes followed by
// its operand.
//
//   file     signature 02 3D 51 00 46 01, then tokens to the end of the file
//            or the end token
//   00       invalid                     03        end of input
//   04 s8    name                        08 i8 / 09 i16 / 0A i32   integer
//   0C f32   float                       10 s8     quoted string
//   18 s8    user data                   1C b8     blob (no statement takes it)
//   6E       USERDEFINED (0x80000000)    6F i16 / 70 i32   render method
//   71-7F    invalid                     other < 80: that keyword code
//   80-FF c  code (first & 7F) x 256 + c: 144 / 152 with s16, 156 with b16,
//            any other code 128-291 is that keyword, the rest invalid
//
// Integers are little-endian two's complement, sign-extended; floats IEEE
// single, little-endian. A string or blob operand is its length (one byte,
// or two bytes high byte first) and the bytes; string bytes are scrambled
// with kBinaryWorldKey (byte i of the string with key byte i mod 8).
#pragma once

#include <cstdint>

#include "engine/worldfile/token_source.h"

namespace vxe {

struct ParserContext;
struct FileSource;

constexpr uint8_t kBinaryWorldSignature[6] = {0x02, 0x3D, 0x51, 0x00, 0x46, 0x01};

// The string scrambling key of every binary world file, ours alone; whatever
// writes binary world files must use the same bytes.
constexpr uint8_t kBinaryWorldKey[8] = {0x5B, 0xC7, 0x19, 0xE2, 0x74, 0x0D, 0xA6, 0x38};

// The binary scanner is the common head alone; its line stays 0.
struct BinaryScanner {
  WldScanner head;
};

// 1 when the source starts with the signature (the source then stands just
// after it); else 0, the source moved back to where the test began.
int32_t parIsBinaryWorldFile(FileSource* source);

// Null after reporting "out of memory".
WldScanner* parCreateBinaryScanner(ParserContext* context, FileSource* source);
void parDestroyBinaryScanner(WldScanner* scanner);

// The next token code with its value in the context's first word: 0 at the
// end of the file, 1 after an error.
int32_t parBinaryNextToken(WldScanner* scanner);

// Operand readers: 0 on success, 1 on failure. `lengthBytes` is 1 or 2.
int32_t parReadIntOperand(BinaryScanner* scanner, int32_t* value, int32_t n);
int32_t parReadFloatOperand(BinaryScanner* scanner, float* value);
int32_t parReadStringOperand(BinaryScanner* scanner, char** value, int32_t lengthBytes);
int32_t parReadBlobOperand(BinaryScanner* scanner, uint8_t** value, int32_t lengthBytes);

// 0 when exactly n bytes were read; else 1 after reporting.
int32_t parReadExact(BinaryScanner* scanner, void* buffer, int32_t n);

}  // namespace vxe
