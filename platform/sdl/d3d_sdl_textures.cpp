/*
 * Caches one SDL texture set per device texture, keyed by textureKey. A set holds the colour
 * texels, a white alpha mask where the colour key clears texels, and a version with key texels
 * opaque that is made only when first needed. Upload rebuilds the set when a stamp over palette,
 * key, size and depth differs, checking that stamp once per scene. MakeTiled repeats and enlarges
 * the texels for each texture, and For picks which ones to use from the draw state's blending.
 */
#include "platform/sdl/d3d_sdl_textures.h"

#include "platform/system_palette.h"

namespace platform::sdl::d3d {
namespace {

constexpr int32_t kMaxTiledSize = 2048;

// One step of the stamps' hash: xor in the value, then multiply, so both the values and their
// order change the result.
uint64_t Mix64(uint64_t h, uint64_t v) { return (h ^ v) * 0x100000001B3ull; }

uint64_t TextureStamp(Surface* surface, const PaletteEntry* entries) {
  uint32_t low = 0, high = 0;
  const bool keyed = surface->GetColourKey(&low, &high) == kDisplayOk;
  uint64_t h = entries != nullptr ? PaletteStamp(entries) : 0;
  // An unkeyed surface mixes in all ones in place of the key range.
  h = Mix64(h, keyed ? (uint64_t{low} << 32) | high : ~uint64_t{0});
  h = Mix64(h, (uint64_t(surface->width()) << 32) | uint32_t(surface->height()));
  return Mix64(h, surface->bytesPerPixel());
}

}  // namespace

const PaletteEntry* EntriesOf(Surface* surface, PaletteEntry (&system)[256]) {
  if (surface->palette() != nullptr) return surface->palette()->entries();
  // The system palette is read again on every call for a surface without a palette.
  GetSystemPaletteEntries(system);
  return system;
}

uint64_t PaletteStamp(const PaletteEntry* entries) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (int i = 0; i < 256; ++i)
    h = Mix64(
        h, (uint32_t{entries[i].red} << 16) | (uint32_t{entries[i].green} << 8) | entries[i].blue);
  return h;
}

void TextureCache::Destroy(Cached& t) {
  if (t.colour != nullptr) SDL_DestroyTexture(t.colour);
  if (t.mask != nullptr) SDL_DestroyTexture(t.mask);
  if (t.opaque != nullptr) SDL_DestroyTexture(t.opaque);
  // Resetting to a default Cached also clears stamp and scene, so the next Upload remakes it.
  t = Cached{};
}

void TextureCache::Clear() {
  for (auto& [key, t] : textures_) Destroy(t);
  textures_.clear();
}

void TextureCache::Forget(const Texture3D* texture) {
  auto it = textures_.find(texture);
  if (it == textures_.end()) return;
  Destroy(it->second);
  textures_.erase(it);
}

TextureCache::Use TextureCache::For(const DrawState3D& s) {
  Use use;
  Cached* t = Upload(s);
  // An empty Use, with a null colour, tells the drawer the texture cannot be made.
  if (t == nullptr || t->colour == nullptr) return use;
  use.colour = t->colour;
  use.mask = t->mask;
  if (s.blendEnable == 0 && t->mask != nullptr) {
    // Without blending key texels are drawn as any other, in the key's
    // own colour, and cover what lies behind them.
    use.colour = Opaque(s.texture, *t);
    use.mask = nullptr;
    if (use.colour == nullptr) return Use{};
  }
  if (round_) {
    // Half a texel in normalised coordinates of the tiled texture: a 64-wide surface at zoom 1
    // gives 0.5 / 256.
    use.roundU = 0.5f / static_cast<float>(s.texture->width() * kTiles * t->zoom);
    use.roundV = 0.5f / static_cast<float>(s.texture->height() * kTiles * t->zoom);
  }
  return use;
}

// The surface's texels as ARGB. With `key` (the surface's key, when it has
// one), key texels are transparent in `colour` and `alpha` is white and
// transparent where they are; true when there is any.
static bool Texels(Surface* surface, const PaletteEntry* entries, bool key,
                   std::vector<uint32_t>* colour, std::vector<uint32_t>* alpha) {
  const int32_t bytes = surface->bytesPerPixel();
  const int32_t w = surface->width(), h = surface->height();
  uint32_t low = 0, high = 0;
  const bool keyed = key && surface->GetColourKey(&low, &high) == kDisplayOk;
  colour->resize(static_cast<size_t>(w) * h);
  if (alpha != nullptr) alpha->resize(colour->size());
  bool anyClear = false;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = surface->pixels() + static_cast<size_t>(y) * surface->pitch();
    for (int32_t x = 0; x < w; ++x) {
      uint32_t value, rgb;
      if (bytes == 1) {
        value = row[x];
        const PaletteEntry& e = entries[value];
        rgb = (uint32_t{e.red} << 16) | (uint32_t{e.green} << 8) | e.blue;
      } else {
        value = static_cast<uint32_t>(row[2 * x] | (row[2 * x + 1] << 8));
        const uint32_t r = (value >> 10) & 31, g = (value >> 5) & 31, b = value & 31;
        // Five-bit channels widen to eight by repeating their top bits: 31 becomes 255, 16 becomes
        // 132.
        rgb = (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) | ((b << 3) | (b >> 2));
      }
      // The key range is compared, inclusive, with the raw pixel value (palette index or 5-5-5
      // word), not with its colour.
      const bool clear = keyed && value >= low && value <= high;
      anyClear = anyClear || clear;
      const size_t at = static_cast<size_t>(y) * w + x;
      (*colour)[at] = (clear ? 0u : 0xFF000000u) | rgb;
      if (alpha != nullptr) (*alpha)[at] = clear ? 0x00FFFFFFu : 0xFFFFFFFFu;
    }
  }
  return anyClear;
}

TextureCache::Cached* TextureCache::Upload(const DrawState3D& s) {
  Surface* surface = s.texture;
  if (surface->pixels() == nullptr || surface->width() <= 0 || surface->height() <= 0)
    return nullptr;
  const int32_t bytes = surface->bytesPerPixel();
  if (bytes != 1 && bytes != 2) return nullptr;
  Cached& t = textures_[s.textureKey];
  // Within one scene a made texture is returned without its stamp being recomputed; NextScene
  // forces one check.
  if (t.colour != nullptr && t.scene == scene_) return &t;
  const PaletteEntry* entries = bytes == 1 ? EntriesOf(surface, system_) : nullptr;
  const uint64_t stamp = TextureStamp(surface, entries);
  t.scene = scene_;
  // Same stamp: the made textures still hold, and only the scene of the check moves on.
  if (t.colour != nullptr && t.stamp == stamp) return &t;
  Destroy(t);
  t.scene = scene_;
  const int32_t w = surface->width(), h = surface->height();
  std::vector<uint32_t> colour, alpha;
  const bool anyClear = Texels(surface, entries, true, &colour, &alpha);
  t.colour = MakeTiled(colour, w, h, &t.zoom);
  // A mask is made only when some texel is clear, so textures without key texels keep a null mask.
  if (anyClear && t.colour != nullptr) t.mask = MakeTiled(alpha, w, h, &t.zoom);
  t.stamp = stamp;
  return &t;
}

SDL_Texture* TextureCache::Opaque(Surface* surface, Cached& t) {
  if (t.opaque == nullptr) {
    const PaletteEntry* entries =
        surface->bytesPerPixel() == 1 ? EntriesOf(surface, system_) : nullptr;
    std::vector<uint32_t> colour;
    // Read without the key, so every texel has alpha 0xFF; the zoom MakeTiled writes matches
    // Upload's for the same size.
    Texels(surface, entries, false, &colour, nullptr);
    t.opaque = MakeTiled(colour, surface->width(), surface->height(), &t.zoom);
  }
  return t.opaque;
}

// kTiles x kTiles copies of the pixels in one texture; null when that
// would be too large.
SDL_Texture* TextureCache::MakeTiled(const std::vector<uint32_t>& argb, int32_t w, int32_t h,
                                     int32_t* zoomed) {
  int32_t zoom = zoom_;
  // Zoom halves until the block fits kMaxTiledSize: a 200-wide surface at zoom 4 is 3200 wide, and
  // at zoom 2 it is 1600. A surface wider than 512 texels fails even at zoom 1 and gets null.
  while (zoom > 1 && (w * kTiles * zoom > kMaxTiledSize || h * kTiles * zoom > kMaxTiledSize))
    zoom /= 2;
  if (w * kTiles * zoom > kMaxTiledSize || h * kTiles * zoom > kMaxTiledSize) return nullptr;
  const int32_t tw = w * kTiles * zoom, th = h * kTiles * zoom;
  *zoomed = zoom;
  tiled_.resize(static_cast<size_t>(tw) * th);
  for (int32_t y = 0; y < th; ++y)
    for (int32_t x = 0; x < tw; ++x)
      tiled_[static_cast<size_t>(y) * tw + x] =
          argb[static_cast<size_t>(y / zoom % h) * w + x / zoom % w];
  SDL_Texture* t =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, tw, th);
  if (t == nullptr) return nullptr;
  // Nearest sampling keeps each enlarged texel a sharp block instead of blending it with its
  // neighbours.
  SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
  if (SDL_UpdateTexture(t, nullptr, tiled_.data(), tw * 4) != 0) {
    SDL_DestroyTexture(t);
    return nullptr;
  }
  return t;
}

}  // namespace platform::sdl::d3d
