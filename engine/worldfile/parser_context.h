// The state of one world-file parse and the one reporter through which the
// parser, both scanners and the statement actions report their errors.
#pragma once

#include <cstdint>

namespace vxe {

struct World;
struct ResourceArchive;
struct Region;
struct TokenSource;

// One word of a parser value: an integer, a float or a pointer (pointers are
// host-sized, so a word is too).
union ParserWord {
  int32_t i;
  uint32_t u;
  float f;
  void* p;
  char* s;
};

// The value of a token or of a reduced rule: four words.
struct ParserValue {
  ParserWord w[4];
};

struct ParserContext {
  World* world;
  ResourceArchive* archive;  // files come from here; null: from disk
  int32_t errorCount;
  ParserValue tokenValue;        // written by the scanners
  TokenSource* tokenSource;      // set by parParse
  int32_t callbackWarningShown;  // the missing-callback warning was shown
  Region* currentRegion;         // for the wall and obstacle statements
  int32_t currentRegionIndex;
};

// A context with no errors and no current region; null after reporting
// "out of memory".
ParserContext* parCreateContext(World* world, ResourceArchive* archive);
void parDestroyContext(ParserContext* context);

// Formats a message (cut to 255 characters), adds the file and line of the
// scanner being read when the context has a token source, counts the error
// in the context and shows the text. Returns 1.
int32_t parError(ParserContext* context, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Shows a world-file message in a modal "World File Parser" box. Returns 1.
int32_t _vxeWorldFileMessage(ParserContext* context, const char* text);

}  // namespace vxe
