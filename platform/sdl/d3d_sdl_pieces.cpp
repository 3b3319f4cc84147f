#include "platform/sdl/d3d_sdl_pieces.h"

#include <algorithm>
#include <cmath>

#include "platform/sdl/d3d_sdl_textures.h"

namespace platform::sdl::d3d {
namespace {

// At most this many pieces along each edge of a triangle.
constexpr int32_t kMaxSplit = 64;

// Where the renderer samples a pixel's texture, from its corner.
constexpr float kSampleOffset = -0.5f;

// False for a triangle without area, which covers no pixel but would
// still cost the renderer a triangle.
bool Covers(const SDL_FPoint (&at)[3]) {
  const float area =
      (at[1].x - at[0].x) * (at[2].y - at[0].y) - (at[2].x - at[0].x) * (at[1].y - at[0].y);
  return area != 0.0f;
}

}  // namespace

int32_t Split(const CutVertex (&p)[3], int32_t texW, int32_t texH) {
  float wMin = p[0].w, wMax = p[0].w;
  float uMin = p[0].U / p[0].w, uMax = uMin, vMin = p[0].V / p[0].w, vMax = vMin;
  for (const CutVertex& q : p) {
    wMin = std::min(wMin, q.w);
    wMax = std::max(wMax, q.w);
    uMin = std::min(uMin, q.U / q.w);
    uMax = std::max(uMax, q.U / q.w);
    vMin = std::min(vMin, q.V / q.w);
    vMax = std::max(vMax, q.V / q.w);
  }
  const float range = std::max(uMax - uMin, vMax - vMin);
  const float texels = std::max((uMax - uMin) * texW, (vMax - vMin) * texH);
  const float ratio = wMax / wMin;
  if (!std::isfinite(range + texels + ratio)) return 0;
  // Spread's pieces are at most sqrt(ratio) times the even share of the
  // range; they fit with room to spare.
  const float wrap = std::ceil(range * std::sqrt(ratio) / (kTiles / 2));
  // The even split's pieces err most near the eye, by about
  // (ratio - 1) texels / (4 n^2) texels; Spread's err about evenly, which
  // takes 2 / (sqrt(ratio) + 1) as many pieces a side.
  const float perspective =
      std::ceil(std::sqrt((ratio - 1.0f) * texels) * 2.0f / (std::sqrt(ratio) + 1.0f));
  return static_cast<int32_t>(std::clamp(std::max(wrap, perspective), 1.0f, float{kMaxSplit}));
}

SDL_FPoint PieceCutter::Place(const CutVertex& q) const {
  if (!snap_) return SDL_FPoint{q.x, q.y};
  return SDL_FPoint{std::floor(q.x + 0.5f), std::floor(q.y + 0.5f)};
}

void PieceCutter::AddSolid(const ExecuteStyle& style, const CutVertex& a, const CutVertex& b,
                           const CutVertex& c, TriangleLists* into) const {
  const CutVertex* q[3] = {&a, &b, &c};
  SDL_FPoint at[3];
  for (int k = 0; k < 3; ++k) at[k] = Place(*q[k]);
  if (!Covers(at)) return;
  for (int k = 0; k < 3; ++k) {
    into->solid.push_back(SDL_Vertex{at[k], Fogged(*q[k], style.fog), {0, 0}});
    into->fog.push_back(SDL_Vertex{at[k], SDL_Color{0, 0, 0, 0}, {0, 0}});
  }
}

void PieceCutter::AddTextured(const ExecuteStyle& style, const CutVertex (&p)[3], int32_t n,
                              TriangleLists* into) {
  ScreenPlanes plane;
  plane.Set(p);
  grid_.clear();
  const float fn = static_cast<float>(n);
  for (int32_t s = 0; s <= n; ++s) {
    for (int32_t j = 0; j <= s; ++j) {
      // Surface weights, turned into screen weights by the depths (z = 1 / w).
      float surface[3] = {static_cast<float>(n - s) / fn, static_cast<float>(s - j) / fn,
                          static_cast<float>(j) / fn};
      Spread(p, surface);
      const float a = surface[0] / p[0].w, b = surface[1] / p[1].w, c = surface[2] / p[2].w;
      const float sum = a + b + c;
      const float screen[3] = {a / sum, b / sum, c / sum};
      grid_.push_back(Blend(p, screen, surface));
    }
  }
  auto at = [&](int32_t s, int32_t j) -> const CutVertex& { return grid_[s * (s + 1) / 2 + j]; };
  for (int32_t s = 0; s < n; ++s) {
    for (int32_t j = 0; j <= s; ++j) {
      AddPiece(style, plane, at(s, j), at(s + 1, j), at(s + 1, j + 1), into);
      if (j < s) AddPiece(style, plane, at(s, j), at(s + 1, j + 1), at(s, j + 1), into);
    }
  }
}

void PieceCutter::AddPiece(const ExecuteStyle& style, const ScreenPlanes& plane, const CutVertex& a,
                           const CutVertex& b, const CutVertex& c, TriangleLists* into) const {
  const CutVertex* piece[3] = {&a, &b, &c};
  float u[3], v[3];
  SDL_FPoint at[3];
  for (int k = 0; k < 3; ++k) at[k] = Place(*piece[k]);
  if (!Covers(at)) return;
  for (int k = 0; k < 3; ++k) {
    const CutVertex& q = *piece[k];
    u[k] = q.U / q.w;
    v[k] = q.V / q.w;
    // Every renderer samples a pixel's texture at its centre, the
    // rasterizers at its corner: the coordinates are those of the point
    // half a pixel up and left of the corner.
    float su, sv;
    if (plane.At(at[k].x + kSampleOffset, at[k].y + kSampleOffset, &su, &sv)) {
      u[k] = su;
      v[k] = sv;
    }
  }
  const float baseU = std::floor(std::min({u[0], u[1], u[2]}));
  const float baseV = std::floor(std::min({v[0], v[1], v[2]}));
  const float scale = 1.0f / kTiles;
  for (int k = 0; k < 3; ++k) {
    const CutVertex& q = *piece[k];
    const SDL_FPoint tex{std::clamp((u[k] - baseU) * scale + style.roundU, 0.0f, 1.0f),
                         std::clamp((v[k] - baseV) * scale + style.roundV, 0.0f, 1.0f)};
    // An opaque texture carries the part fog leaves in the alpha it
    // writes, for the end of the scene to blend; one whose alpha holds its
    // key takes the fog pass.
    const uint8_t alpha = style.alphaIsKey ? 255 : KeepAlpha(q.keep);
    into->solid.push_back(
        SDL_Vertex{at[k], SDL_Color{Byte(q.r), Byte(q.g), Byte(q.b), alpha}, tex});
    const uint32_t f = style.fogColour;
    into->fog.push_back(
        SDL_Vertex{at[k],
                   SDL_Color{static_cast<uint8_t>(f >> 16), static_cast<uint8_t>(f >> 8),
                             static_cast<uint8_t>(f), Byte(255.0f - q.keep)},
                   tex});
  }
}

}  // namespace platform::sdl::d3d
