#include "platform/sdl/d3d_sdl_calls.h"

namespace platform::sdl::d3d {
namespace {

bool SharesSide(const SDL_Vertex* a, const SDL_Vertex* b) {
  int same = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      same += a[i].position.x == b[j].position.x && a[i].position.y == b[j].position.y;
  return same >= 2;
}

}  // namespace

// The probe: a fan of two right triangles that is no rectangle, drawn in
// one call and in two; the renderer is faithful when both cover the same
// pixels.
bool MergesTrianglePairs(SDL_Renderer* renderer) {
  constexpr int kW = 48, kH = 12;
  SDL_Texture* probe =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, kW, kH);
  if (probe == nullptr) return true;
  const SDL_Color white{255, 255, 255, 255};
  const SDL_FPoint corner[4] = {{18, 1}, {44, 1}, {18, 8}, {12, 1}};
  const SDL_Vertex fan[6] = {{corner[0], white, {0, 0}}, {corner[1], white, {0, 0}},
                             {corner[2], white, {0, 0}}, {corner[0], white, {0, 0}},
                             {corner[2], white, {0, 0}}, {corner[3], white, {0, 0}}};
  std::vector<uint32_t> pixels[2];
  bool ok = SDL_SetRenderTarget(renderer, probe) == 0;
  for (int calls = 1; ok && calls <= 2; ++calls) {
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    for (int c = 0; c < calls; ++c)
      SDL_RenderGeometry(renderer, nullptr, fan + 6 / calls * c, 6 / calls, nullptr, 0);
    pixels[calls - 1].resize(kW * kH);
    ok = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels[calls - 1].data(),
                              kW * 4) == 0;
  }
  SDL_SetRenderTarget(renderer, nullptr);
  SDL_DestroyTexture(probe);
  return !ok || pixels[0] != pixels[1];
}

// The triangles of one execute are parts of one polygon and do not overlap,
// so their order does not show. The fog pass has the same corners and takes
// the same order.
void RendererCalls::ReorderAndBreak(TriangleLists& l, size_t first, std::vector<size_t>* breaks) {
  breaks->clear();
  if (!mergesPairs_) return;
  const size_t begin = first / 3, n = l.solid.size() / 3 - begin;
  pending_.resize(n);
  for (size_t i = 0; i < n; ++i) pending_[i] = static_cast<uint32_t>(begin + i);
  order_.clear();
  while (!pending_.empty()) {
    later_.clear();
    for (uint32_t t : pending_) {
      if (!order_.empty() && SharesSide(&l.solid[3 * order_.back()], &l.solid[3 * t])) {
        later_.push_back(t);
      } else {
        order_.push_back(t);
      }
    }
    if (later_.size() == pending_.size()) {
      // Every triangle left shares a side with the last one drawn.
      breaks->push_back(3 * (begin + order_.size()));
      order_.push_back(later_.front());
      later_.erase(later_.begin());
    }
    pending_.swap(later_);
  }
  for (std::vector<SDL_Vertex>* list : {&l.solid, &l.fog}) {
    if (list->size() != l.solid.size()) continue;
    scratch_.assign(list->begin() + static_cast<ptrdiff_t>(first), list->end());
    for (size_t i = 0; i < n; ++i)
      for (size_t k = 0; k < 3; ++k)
        (*list)[first + 3 * i + k] = scratch_[3 * (order_[i] - begin) + k];
  }
}

void RendererCalls::Draw(const TriangleLists& l, const ExecuteStyle& style, size_t from,
                         const std::vector<size_t>& breaks, size_t to, DrawCounts3D* counts) {
  if (style.texture == nullptr) {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    Geometry(nullptr, l.solid, from, breaks, to, counts);
    return;
  }
  SDL_SetTextureBlendMode(style.texture, style.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  Geometry(style.texture, l.solid, from, breaks, to, counts);
  if (!style.fogPass) return;
  // Fog over a textured surface: the fog colour laid over it with the
  // fogged part as its opacity, through the key mask where texels are
  // transparent.
  if (style.fogMask == nullptr) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  if (style.fogMask != nullptr) SDL_SetTextureBlendMode(style.fogMask, SDL_BLENDMODE_BLEND);
  FogGeometry(style.fogMask, l.fog, from, to != 0 ? to : l.fog.size(), counts);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
}

// The triangles (three vertices each) of v from `from` to `to` (the end
// when 0) in one call, or, where the renderer merges pairs, in one call
// per run that ReorderAndBreak left (`breaks`).
void RendererCalls::Geometry(SDL_Texture* texture, const std::vector<SDL_Vertex>& v, size_t from,
                             const std::vector<size_t>& breaks, size_t to, DrawCounts3D* counts) {
  if (to == 0) to = v.size();
  for (size_t i = 0; i <= breaks.size(); ++i) {
    const size_t end = i < breaks.size() ? breaks[i] : to;
    if (end <= from) continue;
    SDL_RenderGeometry(renderer_, texture, v.data() + from, static_cast<int>(end - from), nullptr,
                       0);
    if (counts != nullptr) {
      counts->rendererCalls++;
      counts->rendererTriangles += static_cast<uint32_t>((end - from) / 3);
    }
    from = end;
  }
}

// The fog pass's triangles from `from` to `to` that hold any fog (where
// none of its corners has any, a triangle would change no pixel), in one
// call, or where the renderer merges pairs, with a new call wherever a
// triangle shares a side with the one before it.
void RendererCalls::FogGeometry(SDL_Texture* texture, const std::vector<SDL_Vertex>& v, size_t from,
                                size_t to, DrawCounts3D* counts) {
  fogged_.clear();
  for (size_t i = from; i + 3 <= to; i += 3) {
    if (v[i].color.a == 0 && v[i + 1].color.a == 0 && v[i + 2].color.a == 0) continue;
    fogged_.insert(fogged_.end(), v.begin() + static_cast<ptrdiff_t>(i),
                   v.begin() + static_cast<ptrdiff_t>(i + 3));
  }
  fogBreaks_.clear();
  if (mergesPairs_) {
    for (size_t i = 3; i < fogged_.size(); i += 3)
      if (SharesSide(&fogged_[i - 3], &fogged_[i])) fogBreaks_.push_back(i);
  }
  Geometry(texture, fogged_, 0, fogBreaks_, 0, counts);
}

}  // namespace platform::sdl::d3d
