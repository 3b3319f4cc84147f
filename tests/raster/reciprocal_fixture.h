// The reciprocal-table and constant-depth texture tests' fixture: the
// identity-view frame of texture_frame_fixture.h, texture frames on any
// plane in front of the eye, and an independent floating-point reference of
// the texel every pixel centre sees.
#pragma once

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "tests/raster/texture_frame_fixture.h"

namespace vxe::testing {

class ReciprocalTest : public TextureFrameTest {
 protected:
  // A general texture frame: origin and axes in camera space (= world).
  void Frame(const float origin[3], const float uAxis[3], const float vAxis[3]) {
    for (int i = 0; i < 3; ++i) {
      info_.uvOrigin[i] = origin[i];
      info_.uAxis[i] = uAxis[i];
      info_.vAxis[i] = vAxis[i];
    }
  }

  // Where the ray through pixel (X, Y) meets the texture
  // plane, as texel coordinates (u, v); false when it does not (parallel or
  // behind the eye). Double precision, straight from the geometry.
  bool ReferenceUV(int32_t x, int32_t y, double* u, double* v) const {
    const double hw = width_ / 2.0, hh = height_ / 2.0;
    // The rasterizers evaluate the texture planes at the offset (x - hw,
    // hh - y) of a pixel's whole-number position.
    const double d[3] = {(x - hw) / hw, (hh - y) / hh, 1.0};
    double O[3], U[3], V[3];
    for (int i = 0; i < 3; ++i) {
      O[i] = info_.uvOrigin[i];
      U[i] = info_.uAxis[i];
      V[i] = info_.vAxis[i];
    }
    // O + u U + v V = lambda d: solve by Cramer's rule.
    auto det = [](const double a[3], const double b[3], const double c[3]) {
      return a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
             a[2] * (b[0] * c[1] - b[1] * c[0]);
    };
    double minusD[3] = {-d[0], -d[1], -d[2]};
    double minusO[3] = {-O[0], -O[1], -O[2]};
    const double den = det(U, V, minusD);
    if (std::fabs(den) < 1e-12) return false;
    *u = det(minusO, V, minusD) / den;
    *v = det(U, minusO, minusD) / den;
    const double lambda = det(U, V, minusO) / den;
    return lambda > 0.0;
  }
  // Whether a coordinate lies near a texel boundary, where rounding of any
  // correct method may fall either way.
  static bool NearBoundary(double c, double margin) {
    const double f = c - std::floor(c);
    return f < margin || f > 1.0 - margin;
  }

  // Copies the polygon into the first clip buffer, as a sprite painter does.
  void LoadClip(const std::vector<ClipVertex>& v) {
    for (size_t i = 0; i < v.size(); ++i) context_->clipVertices[i] = v[i];
  }
};

using Runs = std::vector<std::pair<int32_t, int32_t>>;

}  // namespace vxe::testing
