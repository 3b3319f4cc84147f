// The triangles of one execute turned into the renderer's vertices: an
// untextured triangle as it is, its colour fogged; a textured one cut into
// pieces, each shifted by whole repeats into the tiled texture (SDL's
// renderer does not wrap texture coordinates), just enough of them that
// screen-linear coordinates err within about a quarter of a texel.
#pragma once

#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/sdl/d3d_sdl_fog.h"
#include "platform/sdl/d3d_sdl_vertex.h"

namespace platform::sdl::d3d {

// Triangles for the renderer, three vertices each, and in step with them
// the fog pass laid over textured ones.
struct TriangleLists {
  std::vector<SDL_Vertex> solid, fog;
  void Clear() {
    solid.clear();
    fog.clear();
  }
};

// How one execute's triangles are made and drawn: set once per execute and
// handed to every step that makes or draws them.
struct ExecuteStyle {
  SDL_Texture* texture = nullptr;  // null: untextured
  SDL_Texture* fogMask = nullptr;  // the key mask the fog pass goes through; null: none
  bool blend = false;              // the texture's alpha blends (the method's key bit)
  bool alphaIsKey = false;         // the texture's alpha holds its key: fog takes the fog pass
  bool fogPass = false;            // the fog pass is drawn: a vertex in fog, alphaIsKey
  uint32_t fogColour = 0;          // 0xRRGGBB
  Rgb fog{};                       // the same, for untextured colours
  // Added to texture coordinates where the renderer truncates them to
  // whole texels (TextureCache::Rounding).
  float roundU = 0.0f, roundV = 0.0f;
};

// Surface weights of a point of an even split (a triangle's weights,
// (n - s) / n and so on) moved toward the eye: each weighted by the
// square root of its vertex's w. The pieces then grow from the near
// corner to the far ones as the error of screen-linear coordinates in them
// allows (an even split on the surface errs most near the eye, one on the
// screen far from it). Points on an edge depend on its two vertices alone,
// so that neighbouring triangles share them. Inline: it runs for every
// point of every split.
inline void Spread(const CutVertex (&p)[3], float (&surface)[3]) {
  float sum = 0.0f;
  for (int k = 0; k < 3; ++k) {
    surface[k] *= std::sqrt(p[k].w);
    sum += surface[k];
  }
  if (!(sum > 0.0f)) return;
  for (float& weight : surface) weight /= sum;
}

// How finely a textured triangle is split: enough that its pieces fit
// in the tiled texture, and that screen-linear coordinates inside a piece
// stay within about a quarter of a texel of the perspective-correct ones.
int32_t Split(const CutVertex (&p)[3], int32_t texW, int32_t texH);

class PieceCutter {
 public:
  // SDL's software renderer puts corners on whole pixels: there corners are
  // snapped first (`snap`), with their texture coordinates taken there.
  void SetSnap(bool snap) { snap_ = snap; }

  // An untextured triangle, its colour fogged; its place in the fog pass
  // (which keeps the lists in step) holds no fog.
  void AddSolid(const ExecuteStyle& style, const CutVertex& a, const CutVertex& b,
                const CutVertex& c, TriangleLists* into) const;
  // The triangle as n x n pieces of equal size on the surface (not on the
  // screen), so that each spans at most 1/n of the texture range.
  void AddTextured(const ExecuteStyle& style, const CutVertex (&p)[3], int32_t n,
                   TriangleLists* into);
  // One piece of the triangle whose planes are given, its texture
  // coordinates shifted by whole repeats into the tiled texture.
  void AddPiece(const ExecuteStyle& style, const ScreenPlanes& plane, const CutVertex& a,
                const CutVertex& b, const CutVertex& c, TriangleLists* into) const;

 private:
  SDL_FPoint Place(const CutVertex& q) const;

  bool snap_ = false;
  std::vector<CutVertex> grid_;
};

}  // namespace platform::sdl::d3d
