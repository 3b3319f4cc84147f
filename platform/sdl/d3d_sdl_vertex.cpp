/*
 * Converts device vertices into cut vertices and fits a triangle's w, U and V as planes over the
 * screen.
 */
#include "platform/sdl/d3d_sdl_vertex.h"

#include <cmath>

namespace platform::sdl::d3d {

CutVertex ToCut(const TLVertex& v, const TLVertex& lit, const DrawState3D& s) {
  float r, g, b;
  if (s.colourModel == kColourModelMono) {
    // Intensity of the ramp's colour.
    const float i = static_cast<float>(lit.colour & 0xFF);
    r = s.material.diffuse.r * i;
    g = s.material.diffuse.g * i;
    b = s.material.diffuse.b * i;
  } else {
    r = static_cast<float>((lit.colour >> 16) & 0xFF);
    g = static_cast<float>((lit.colour >> 8) & 0xFF);
    b = static_cast<float>(lit.colour & 0xFF);
  }
  // Fog is blended per vertex in either shade mode and colour model.
  const float keep = s.fogEnable != 0 ? static_cast<float>(v.specular >> 24) : 255.0f;
  // A non-positive or non-finite rhw falls back to 1, so U and V are then the plain texture
  // coordinates.
  const float w = v.rhw > 0.0f && std::isfinite(v.rhw) ? v.rhw : 1.0f;
  return CutVertex{v.sx, v.sy, w, v.tu * w, v.tv * w, r, g, b, keep};
}

void ScreenPlanes::Set(const CutVertex (&p)[3]) {
  x0 = p[0].x;
  y0 = p[0].y;
  const float ex1 = p[1].x - x0, ey1 = p[1].y - y0, ex2 = p[2].x - x0, ey2 = p[2].y - y0;
  const float area = ex1 * ey2 - ex2 * ey1;
  // area is twice the signed screen area; a near-degenerate triangle leaves ok false, so At fails
  // for it.
  ok = std::fabs(area) > 1e-3f;
  if (!ok) return;
  const float f0[3] = {p[0].w, p[0].U, p[0].V}, f1[3] = {p[1].w, p[1].U, p[1].V},
              f2[3] = {p[2].w, p[2].U, p[2].V};
  for (int i = 0; i < 3; ++i) {
    const float d1 = f1[i] - f0[i], d2 = f2[i] - f0[i];
    a[i] = f0[i];
    // Gradients by Cramer's rule, solving a + dx*ex + dy*ey = f at vertices 1 and 2.
    dx[i] = (d1 * ey2 - d2 * ey1) / area;
    dy[i] = (d2 * ex1 - d1 * ex2) / area;
  }
}

}  // namespace platform::sdl::d3d
