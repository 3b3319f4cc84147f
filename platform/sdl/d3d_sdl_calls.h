// The 3D device's triangles sent to SDL's renderer. SDL 2.26's software
// renderer takes certain pairs of consecutive triangles of one geometry call
// for a rectangle and fills its bounds, leaving holes or covering too much.
// Where the renderer does so (a probe at the start tells), the triangles of
// an execute are put in an order in which no triangle shares a side with the
// one before it, and a new call begins only where that cannot be done.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/d3d_device.h"
#include "platform/sdl/d3d_sdl_pieces.h"

namespace platform::sdl::d3d {

// Whether the renderer fills a pair of triangles of one call otherwise than
// the same two in two calls (true also where the probe cannot be drawn).
bool MergesTrianglePairs(SDL_Renderer* renderer);

class RendererCalls {
 public:
  void Start(SDL_Renderer* renderer, bool mergesPairs) {
    renderer_ = renderer;
    mergesPairs_ = mergesPairs;
  }

  // Where the renderer merges pairs, the triangles of `lists` from vertex
  // `first` on are reordered so that no triangle shares a side with the one
  // before it; `breaks` gets the vertices where a new call must begin all
  // the same. Elsewhere nothing moves and `breaks` is left empty.
  void ReorderAndBreak(TriangleLists& lists, size_t first, std::vector<size_t>* breaks);

  // The triangles of `lists` from vertex `from` to `to` (the end when 0),
  // with the fog pass over them where the style asks for it, a new call at
  // each of `breaks`. Calls and triangles are counted into `counts` when
  // given.
  void Draw(const TriangleLists& lists, const ExecuteStyle& style, size_t from,
            const std::vector<size_t>& breaks, size_t to, DrawCounts3D* counts);

 private:
  void Geometry(SDL_Texture* texture, const std::vector<SDL_Vertex>& v, size_t from,
                const std::vector<size_t>& breaks, size_t to, DrawCounts3D* counts);
  void FogGeometry(SDL_Texture* texture, const std::vector<SDL_Vertex>& v, size_t from, size_t to,
                   DrawCounts3D* counts);

  SDL_Renderer* renderer_ = nullptr;
  bool mergesPairs_ = false;
  std::vector<SDL_Vertex> scratch_, fogged_;
  std::vector<size_t> fogBreaks_;
  std::vector<uint32_t> pending_, later_, order_;
};

}  // namespace platform::sdl::d3d
