#include "platform/sdl/d3d_sdl_cracks.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform::sdl::d3d {
namespace {

// How far, in pixels, a polygon's outline is moved out so that polygons
// meeting on an edge leave no crack between them.
constexpr float kWiden = 0.3f;

}  // namespace

// Moved out by a fraction of a pixel, polygons that meet on an edge overlap
// instead of leaving a crack, the nearer drawn last as always.
void CrackBands::Outline(const TLVertex* vertices, const DrawTriangle3D* triangles, size_t count) {
  size_t n = 0;
  for (size_t i = 0; i < count; ++i)
    n = std::max<size_t>(n,
                         size_t{std::max({triangles[i].v1, triangles[i].v2, triangles[i].v3})} + 1);
  shifts_.assign(n, Shift{});
  ForEachMarkedEdge(triangles, count,
                    [&](const DrawTriangle3D&, uint16_t from, uint16_t to, uint16_t opposite) {
                      const TLVertex& a = vertices[from];
                      const TLVertex& b = vertices[to];
                      const TLVertex& c = vertices[opposite];
                      const float ex = b.sx - a.sx, ey = b.sy - a.sy;
                      const float length = std::sqrt(ex * ex + ey * ey);
                      if (!(length > 1e-4f) || !std::isfinite(length)) return;
                      float nx = ey / length, ny = -ex / length;
                      const float side = nx * (c.sx - a.sx) + ny * (c.sy - a.sy);
                      if (side == 0.0f) return;  // a triangle without area has no outside
                      if (side > 0.0f) {
                        nx = -nx;
                        ny = -ny;
                      }
                      for (uint16_t v : {from, to}) {
                        Shift& m = shifts_[v];
                        if (m.edges < 2) {
                          m.nx[m.edges] = nx;
                          m.ny[m.edges] = ny;
                        }
                        ++m.edges;
                      }
                    });
  for (Shift& m : shifts_) {
    if (m.edges == 0) continue;
    // Where both outer edges, moved out by kWiden, meet; held to twice
    // that at sharp corners.
    float sx = m.nx[0], sy = m.ny[0];
    if (m.edges >= 2) {
      const float dot = m.nx[0] * m.nx[1] + m.ny[0] * m.ny[1];
      const float k = 1.0f / std::max(1.0f + dot, 0.25f);
      sx = (m.nx[0] + m.nx[1]) * k;
      sy = (m.ny[0] + m.ny[1]) * k;
    }
    m.dx = sx * kWiden;
    m.dy = sy * kWiden;
  }
}

// Moves a triangle's corners by their vertices' shifts; w, U and V follow
// the triangle's planes so that the texture stays where it was.
void CrackBands::Widen(CutVertex (&p)[3], const std::array<uint16_t, 3>& index) const {
  ScreenPlanes planes;
  planes.Set(p);
  CutVertex moved[3] = {p[0], p[1], p[2]};
  for (int k = 0; k < 3; ++k) {
    const Shift& m = shifts_[index[k]];
    if (m.edges == 0) continue;
    moved[k].x += m.dx;
    moved[k].y += m.dy;
    if (!planes.ok) continue;
    float at[3];
    planes.Values(moved[k].x, moved[k].y, at);
    if (!(at[0] > 0.0f)) continue;  // would reach behind the eye: texture unmoved
    moved[k].w = at[0];
    moved[k].U = at[1];
    moved[k].V = at[2];
  }
  for (int k = 0; k < 3; ++k) p[k] = moved[k];
}

void CrackBands::Add(const ExecuteStyle& style, const PieceCutter& cutter, const CutVertex (&p)[3],
                     const std::array<uint16_t, 3>& index, uint16_t flags, int32_t n) {
  CutVertex q[3] = {p[0], p[1], p[2]};
  Widen(q, index);
  // The texture coordinates of the band's pieces come from the triangle's
  // own planes, as its pieces' do.
  ScreenPlanes plane;
  if (style.texture != nullptr) plane.Set(p);
  const uint16_t edge[3] = {kTriangleEdge01, kTriangleEdge12, kTriangleEdge20};
  const float fn = static_cast<float>(n);
  for (int e = 0; e < 3; ++e) {
    if ((flags & edge[e]) == 0) continue;
    const int i0 = e, i1 = (e + 1) % 3;
    auto along = [&](const CutVertex(&r)[3], int32_t i) {
      float surface[3] = {0, 0, 0}, screen[3] = {0, 0, 0};
      surface[i0] = static_cast<float>(n - i) / fn;
      surface[i1] = static_cast<float>(i) / fn;
      Spread(p, surface);
      const float a = surface[i0] / r[i0].w, b = surface[i1] / r[i1].w;
      screen[i0] = a / (a + b);
      screen[i1] = b / (a + b);
      return Blend(r, screen, surface);
    };
    for (int32_t i = 0; i < n; ++i) {
      const CutVertex a = along(p, i), b = along(p, i + 1), a2 = along(q, i), b2 = along(q, i + 1);
      if (style.texture != nullptr) {
        cutter.AddPiece(style, plane, a, b, b2, &bands_);
        cutter.AddPiece(style, plane, a, b2, a2, &bands_);
      } else {
        cutter.AddSolid(style, a, b, b2, &bands_);
        cutter.AddSolid(style, a, b2, a2, &bands_);
      }
    }
  }
}

void CrackBands::EndExecute(const ExecuteStyle& style, size_t mark, RendererCalls& calls) {
  if (bands_.solid.size() <= mark) return;
  Run run{style, mark, bands_.solid.size(), {}};
  calls.ReorderAndBreak(bands_, run.from, &run.breaks);
  runs_.push_back(std::move(run));
}

void CrackBands::Draw(RendererCalls& calls, DrawCounts3D* counts) const {
  for (const Run& run : runs_) calls.Draw(bands_, run.style, run.from, run.breaks, run.to, counts);
}

}  // namespace platform::sdl::d3d
