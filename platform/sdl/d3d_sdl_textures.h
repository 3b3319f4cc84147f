// The 3D device's textures on SDL's renderer: each device texture uploaded
// once as ARGB, remade when its palette, key or size changes.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/d3d_device.h"
#include "platform/display.h"

namespace platform::sdl::d3d {

// Textures are uploaded as kTiles x kTiles copies of themselves: SDL's
// renderer does not wrap texture coordinates, so each piece of a polygon is
// shifted by whole repeats into that block.
constexpr int32_t kTiles = 4;

// The colours a surface's pixels stand for: its palette's, or the system's
// (written into `system`) when it has none.
const PaletteEntry* EntriesOf(Surface* surface, PaletteEntry (&system)[256]);
// A hash of a palette's colours.
uint64_t PaletteStamp(const PaletteEntry* entries);

class TextureCache {
 public:
  // What a texture is drawn with.
  struct Use {
    SDL_Texture* colour = nullptr;  // null: it cannot be made
    // White, transparent where the key is; null: no key texel, or the key
    // is not in play (no blending).
    SDL_Texture* mask = nullptr;
    float roundU = 0.0f, roundV = 0.0f;  // see Rounding
  };

  ~TextureCache() { Clear(); }

  // `zoom`: how many texels a texel of the surface becomes (SDL's software
  // renderer, which truncates texture coordinates, draws enlarged textures
  // closer to the rasterizers). `round`: whether the renderer truncates
  // coordinates to whole texels; half a texel more then makes that a
  // rounding (Use::roundU, roundV).
  void Start(SDL_Renderer* renderer, int32_t zoom, bool round) {
    renderer_ = renderer;
    zoom_ = zoom;
    round_ = round;
  }
  // A new scene: each texture's palette and key are looked at again.
  void NextScene() { ++scene_; }

  // The texture of the state's surface, made or remade when its palette,
  // key or size changed. Key texels are transparent only where the state
  // blends; without blending they are drawn in their own colour.
  Use For(const DrawState3D& s);
  void Forget(const Texture3D* texture);
  void Clear();

 private:
  struct Cached {
    SDL_Texture* colour = nullptr;
    SDL_Texture* mask = nullptr;  // white, transparent where the key is; null: no key texel
    // Key texels opaque, for draws without blending; made when first needed.
    SDL_Texture* opaque = nullptr;
    uint64_t stamp = 0;  // palette, key and size it was made for
    uint64_t scene = 0;  // the scene the stamp was last checked in
    int32_t zoom = 1;    // texels of the texture per texel of the surface
  };

  static void Destroy(Cached& t);
  Cached* Upload(const DrawState3D& s);
  SDL_Texture* Opaque(Surface* surface, Cached& t);
  SDL_Texture* MakeTiled(const std::vector<uint32_t>& argb, int32_t w, int32_t h, int32_t* zoomed);

  SDL_Renderer* renderer_ = nullptr;
  int32_t zoom_ = 1;
  bool round_ = false;
  uint64_t scene_ = 0;
  std::unordered_map<const Texture3D*, Cached> textures_;
  PaletteEntry system_[256] = {};
  std::vector<uint32_t> tiled_;
};

}  // namespace platform::sdl::d3d
