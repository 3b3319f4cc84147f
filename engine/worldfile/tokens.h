// Token codes of the world language. Both world-file scanners deliver these
// codes (the binary form writes them as bytes), and the grammar declares the
// same numbers, so one parser serves both forms.
#pragma once

#include <cstdint>

namespace vxe {

enum WldTokenCode : int32_t {
  kTokenEnd = 0,        // end of input (also ENDFILE)
  kTokenError = 1,      // returned after a reported scanner error
  kTokenOverflow = -2,  // the scanner gave up: a token grew too long
  kTokenBeginFile = 2,
  kTokenName = 4,
  kTokenInteger = 10,
  kTokenFloat = 12,
  kTokenUserDefined = 110,
  kTokenRenderMethod = 112,
  kTokenZotWorld = 130,
  kTokenEndWorld = 131,
  kTokenQuotedString = 144,
  kTokenUserData = 152,
  kTokenBlob = 156,
  kTokenDefaultPaletteFile = 179,
  kTokenInclude = 228,
  kTokenScaledAmbient = 257,
  kTokenSpriteVolumeOnly = 291,  // the highest keyword code
};

// The value USERDEFINED carries: the user method table bit.
constexpr uint32_t kUserDefinedMethodBase = 0x80000000u;

struct WldKeyword {
  const char* spelling;
  int32_t code;
};

// The plain keywords with their codes (ENDFILE is 0; USERDATA has no code and
// is not listed). DISTANCE and MAXDISTANCE share one code.
extern const WldKeyword kWldKeywords[];
extern const int32_t kWldKeywordCount;

// Looks up a plain keyword spelt exactly (case matters) by the `length`
// characters at `text`; returns 1 and the code, or 0 when it is none.
int32_t parLookupKeyword(const char* text, int32_t length, int32_t* code);

// Looks up a render-method keyword; returns 1 and its RenderMethod word, or 0.
// The word follows from the keyword's stem and ending.
int32_t parLookupRenderMethod(const char* text, int32_t length, uint32_t* method);

}  // namespace vxe
