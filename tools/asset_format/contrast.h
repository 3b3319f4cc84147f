// How well one colour stands out from another: the ratio of their relative
// luminances (sRGB, as the W3C accessibility guidelines define it), from 1
// for equal colours to 21 for black on white. Text and pens need at least
// kMinContrast against what lies around them.
#pragma once

#include <cmath>

#include "tools/asset_format/bmp_format.h"

namespace assets {

constexpr double kMinContrast = 4.5;

inline double RelativeLuminance(Rgb c) {
  auto channel = [](uint8_t v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

inline double ContrastRatio(Rgb a, Rgb b) {
  const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
  return (la > lb ? la + 0.05 : lb + 0.05) / (la > lb ? lb + 0.05 : la + 0.05);
}

}  // namespace assets
