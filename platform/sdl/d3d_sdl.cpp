#include "platform/sdl/d3d_sdl.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "platform/d3d_device.h"
#include "platform/display.h"
#include "platform/system_palette.h"

namespace platform::sdl {
namespace {

// A vertex being cut: screen position, w = 1/z, the perspective numerators
// U = u w and V = v w, colour, and the part of the colour fog leaves (255:
// no fog). Everything but U and V is interpolated linearly on the screen.
struct Work {
  float x, y, w, U, V;
  float r, g, b, keep;
};

// Textures are uploaded as kTiles x kTiles copies of themselves: SDL's
// renderer does not wrap texture coordinates, so each piece of a polygon is
// shifted by whole repeats into that block.
constexpr int32_t kTiles = 4;
constexpr int32_t kMaxTiledSize = 2048;
constexpr int32_t kSoftwareZoom = 4;
// At most this many pieces along each edge of a triangle.
constexpr int32_t kMaxSplit = 64;
// How far, in pixels, a polygon's outline is moved out so that polygons
// meeting on an edge leave no crack between them.
constexpr float kWiden = 0.3f;

// The point of a triangle with screen weights and surface weights:
// position, w, U and V go linearly on the screen, colour and fog on the
// surface (fog follows depth). A corner's own weight 1 gives that corner bit
// for bit, so that pieces on both sides of an edge share their corners.
Work Blend(const Work (&p)[3], const float (&screen)[3], const float (&surface)[3]) {
  auto m = [&](const float(&k)[3], float Work::*f) {
    return k[0] * (p[0].*f) + k[1] * (p[1].*f) + k[2] * (p[2].*f);
  };
  return Work{m(screen, &Work::x),  m(screen, &Work::y),  m(screen, &Work::w),
              m(screen, &Work::U),  m(screen, &Work::V),  m(surface, &Work::r),
              m(surface, &Work::g), m(surface, &Work::b), m(surface, &Work::keep)};
}

uint8_t Byte(float v) { return static_cast<uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f)); }

struct Rgb {
  float r, g, b;
};

// The lit colour and fog part of a vertex as the colour model gives them.
Work ToWork(const TLVertex& v, const TLVertex& lit, const DrawState3D& s) {
  Rgb c;
  if (s.colourModel == kColourModelMono) {
    // Intensity of the ramp's colour.
    const float i = static_cast<float>(lit.colour & 0xFF);
    c = Rgb{s.material.diffuse.r * i, s.material.diffuse.g * i, s.material.diffuse.b * i};
  } else {
    c = Rgb{static_cast<float>((lit.colour >> 16) & 0xFF),
            static_cast<float>((lit.colour >> 8) & 0xFF), static_cast<float>(lit.colour & 0xFF)};
  }
  // Fog is blended per vertex in either shade mode and colour model.
  const float keep = s.fogEnable != 0 ? static_cast<float>(v.specular >> 24) : 255.0f;
  const float w = v.rhw > 0.0f && std::isfinite(v.rhw) ? v.rhw : 1.0f;
  return Work{v.sx, v.sy, w, v.tu * w, v.tv * w, c.r, c.g, c.b, keep};
}

Rgb FogColour(const DrawState3D& s) {
  return Rgb{static_cast<float>((s.fogColour >> 16) & 0xFF),
             static_cast<float>((s.fogColour >> 8) & 0xFF), static_cast<float>(s.fogColour & 0xFF)};
}

// The colour blended toward the fog colour.
SDL_Color Fogged(const Work& p, const Rgb& fog) {
  const float k = p.keep / 255.0f;
  return SDL_Color{Byte(p.r * k + fog.r * (1.0f - k)), Byte(p.g * k + fog.g * (1.0f - k)),
                   Byte(p.b * k + fog.b * (1.0f - k)), 255};
}

// Where the renderer samples a pixel's texture, from its corner.
constexpr float kSampleOffset = -0.5f;

// U, V and w of a triangle as planes over the screen, to find the texture
// coordinates at any point of it.
struct ScreenPlanes {
  float x0 = 0, y0 = 0;
  float a[3] = {}, dx[3] = {}, dy[3] = {};  // w, U, V
  bool ok = false;

  void Set(const Work (&p)[3]) {
    x0 = p[0].x;
    y0 = p[0].y;
    const float ex1 = p[1].x - x0, ey1 = p[1].y - y0, ex2 = p[2].x - x0, ey2 = p[2].y - y0;
    const float area = ex1 * ey2 - ex2 * ey1;
    ok = std::fabs(area) > 1e-3f;
    if (!ok) return;
    const float f0[3] = {p[0].w, p[0].U, p[0].V}, f1[3] = {p[1].w, p[1].U, p[1].V},
                f2[3] = {p[2].w, p[2].U, p[2].V};
    for (int i = 0; i < 3; ++i) {
      const float d1 = f1[i] - f0[i], d2 = f2[i] - f0[i];
      a[i] = f0[i];
      dx[i] = (d1 * ey2 - d2 * ey1) / area;
      dy[i] = (d2 * ex1 - d1 * ex2) / area;
    }
  }
  // w, U and V at a point.
  void Values(float x, float y, float (&out)[3]) const {
    const float ddx = x - x0, ddy = y - y0;
    for (int i = 0; i < 3; ++i) out[i] = a[i] + dx[i] * ddx + dy[i] * ddy;
  }
  // False outside the part of the plane in front of the eye.
  bool At(float x, float y, float* u, float* v) const {
    if (!ok) return false;
    float at[3];
    Values(x, y, at);
    if (!(at[0] > 0.0f)) return false;
    *u = at[1] / at[0];
    *v = at[2] / at[0];
    return std::isfinite(*u) && std::isfinite(*v);
  }
};

uint64_t Mix64(uint64_t h, uint64_t v) { return (h ^ v) * 0x100000001B3ull; }

// The colours a surface's pixels stand for.
const PaletteEntry* EntriesOf(Surface* surface, PaletteEntry (&system)[256]) {
  if (surface->palette() != nullptr) return surface->palette()->entries();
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

// Calls f(triangle, from, to, opposite) with the vertex indices of every edge a
// triangle marks as an outer edge of its polygon (the edges wire frames draw).
template <typename F>
void ForEachMarkedEdge(const DrawTriangle3D* triangles, size_t count, F&& f) {
  for (size_t i = 0; i < count; ++i) {
    const DrawTriangle3D& t = triangles[i];
    const uint16_t corner[3] = {t.v1, t.v2, t.v3};
    const uint16_t edge[3] = {kTriangleEdge01, kTriangleEdge12, kTriangleEdge20};
    for (int e = 0; e < 3; ++e) {
      if ((t.flags & edge[e]) != 0) f(t, corner[e], corner[(e + 1) % 3], corner[(e + 2) % 3]);
    }
  }
}

class SdlDrawer : public Drawer3D {
 public:
  ~SdlDrawer() override {
    for (auto& [key, t] : textures_) Destroy(t);
    if (target_ != nullptr) SDL_DestroyTexture(target_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool Start() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    videoStarted_ = true;
    window_ = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_HIDDEN);
    if (window_ == nullptr) return false;
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE);
    if (renderer_ == nullptr)
      renderer_ =
          SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    if (renderer_ == nullptr) return false;
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0) {
      snap_ = true;
      zoom_ = kSoftwareZoom;
    }
    oneTrianglePerCall_ = MergesTrianglePairs();
    return true;
  }

  int32_t BeginScene(Surface* target) override {
    if (target == nullptr || target->width() <= 0 || target->height() <= 0) return kDisplayFailed;
    if (target_ == nullptr || width_ != target->width() || height_ != target->height()) {
      if (target_ != nullptr) SDL_DestroyTexture(target_);
      width_ = target->width();
      height_ = target->height();
      target_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                  width_, height_);
      if (target_ == nullptr) return kDisplayOutOfVideoMemory;
    }
    if (SDL_SetRenderTarget(renderer_, target_) != 0) return kDisplayFailed;
    ++scene_;
    return kDisplayOk;
  }

  void Clear(Surface*, const Rect& rect, uint8_t red, uint8_t green, uint8_t blue) override {
    const SDL_Rect r{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, red, green, blue, 255);
    SDL_RenderFillRect(renderer_, &r);
  }

  void Draw(Surface*, const DrawState3D& s, const TLVertex* vertices,
            const DrawTriangle3D* triangles, size_t triangleCount, const DrawPoints3D* points,
            size_t pointCount) override {
    const Rgb fog = FogColour(s);
    fogColour_ = s.fogColour;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    for (size_t i = 0; i < pointCount; ++i) {
      for (uint32_t k = 0; k < points[i].count; ++k) {
        const TLVertex& v = vertices[points[i].first + k];
        const SDL_Color c = Fogged(ToWork(v, v, s), fog);
        SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, 255);
        SDL_RenderDrawPointF(renderer_, v.sx, v.sy);
      }
    }
    if (s.fillMode == kFillModeWireframe) {
      DrawEdges(s, vertices, triangles, triangleCount, fog);
      return;
    }
    if (s.fillMode != kFillModeSolid || triangleCount == 0) return;

    SDL_Texture* texture = nullptr;
    SDL_Texture* mask = nullptr;
    if (s.texture != nullptr && s.textureKey != nullptr) {
      texture = TextureFor(s, &mask);
    }
    solid_.clear();
    fogPass_.clear();
    bool anyFog = false;
    OutlineShifts(vertices, triangles, triangleCount);
    // One split for the whole execute, so that the triangles of a polygon
    // meet on their shared edges without cracks.
    int32_t split = 1;
    if (texture != nullptr) {
      for (size_t i = 0; i < triangleCount; ++i) {
        const DrawTriangle3D& t = triangles[i];
        const Work p[3] = {ToWork(vertices[t.v1], vertices[t.v1], s),
                           ToWork(vertices[t.v2], vertices[t.v2], s),
                           ToWork(vertices[t.v3], vertices[t.v3], s)};
        split = std::max(split, Split(p, s.texture->width(), s.texture->height()));
      }
    }
    for (size_t i = 0; i < triangleCount; ++i) {
      const DrawTriangle3D& t = triangles[i];
      const TLVertex& first = vertices[t.v1];
      // Flat shading takes the triangle's first vertex's colour.
      const bool flat = s.shadeMode != 2;
      Work p[3] = {ToWork(vertices[t.v1], first, s),
                   ToWork(vertices[t.v2], flat ? first : vertices[t.v2], s),
                   ToWork(vertices[t.v3], flat ? first : vertices[t.v3], s)};
      Widen(p, {t.v1, t.v2, t.v3});
      for (const Work& w : p) anyFog = anyFog || w.keep < 255.0f;
      if (texture == nullptr) {
        for (const Work& w : p) solid_.push_back(SDL_Vertex{{w.x, w.y}, Fogged(w, fog), {0, 0}});
      } else {
        AddTextured(p, split);
      }
    }
    if (texture == nullptr) {
      Geometry(nullptr, solid_);
      return;
    }
    SDL_SetTextureBlendMode(texture, s.blendEnable != 0 ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    Geometry(texture, solid_);
    if (!anyFog) return;
    // Fog over a textured surface: the fog colour laid over it with the
    // fogged part as its opacity, through the key mask where texels are
    // transparent.
    SDL_Texture* over = s.blendEnable != 0 ? mask : nullptr;
    if (over == nullptr) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    if (over != nullptr) SDL_SetTextureBlendMode(over, SDL_BLENDMODE_BLEND);
    Geometry(over, fogPass_);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  }

  int32_t EndScene(Surface* target) override {
    if (target == nullptr || target->pixels() == nullptr) return kDisplaySurfaceLost;
    if (target->width() != width_ || target->height() != height_) return kDisplayFailed;
    frame_.resize(static_cast<size_t>(width_) * height_);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, frame_.data(),
                             width_ * 4) != 0)
      return kDisplayFailed;
    const int32_t bytes = target->bytesPerPixel();
    const PaletteEntry* entries = nullptr;
    if (bytes == 1) {
      entries = EntriesOf(target, system_);
      const uint64_t stamp = PaletteStamp(entries);
      if (stamp != lutStamp_ || lut_.empty()) {
        lut_.resize(size_t{1} << 24);
        lutKnown_.assign((size_t{1} << 24) / 64, 0);
        lutStamp_ = stamp;
      }
    }
    for (int32_t y = 0; y < height_; ++y) {
      uint8_t* row = target->pixels() + static_cast<size_t>(y) * target->pitch();
      const uint32_t* in = frame_.data() + static_cast<size_t>(y) * width_;
      for (int32_t x = 0; x < width_; ++x) {
        const uint32_t c = in[x];
        const uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        if (bytes == 1) {
          row[x] = Index(entries, c & 0xFFFFFFu);
        } else if (bytes == 2) {
          const uint32_t v = ((r & 0xF8u) << 7) | ((g & 0xF8u) << 2) | (b >> 3);
          row[2 * x] = static_cast<uint8_t>(v);
          row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
        }
      }
    }
    return kDisplayOk;
  }

  void ForgetTexture(const Texture3D* texture) override {
    auto it = textures_.find(texture);
    if (it == textures_.end()) return;
    Destroy(it->second);
    textures_.erase(it);
  }

 private:
  struct Shift {
    float nx[2], ny[2];  // outward unit normals of the outer edges met so far
    int32_t edges;
    float dx, dy;
  };

  // How far each vertex moves out from its polygon's outline, from the
  // outer edges the triangles mark (the edges wire frames draw). Polygons
  // that meet on an edge reach the device as different vertices (clipped
  // apart, corners snapped to pixels), and drawn exactly they leave cracks
  // of clear colour between them; moved out by a fraction of a pixel they
  // overlap instead, the nearer drawn last as always.
  void OutlineShifts(const TLVertex* vertices, const DrawTriangle3D* triangles, size_t count) {
    size_t n = 0;
    for (size_t i = 0; i < count; ++i)
      n = std::max<size_t>(
          n, size_t{std::max({triangles[i].v1, triangles[i].v2, triangles[i].v3})} + 1);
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
  void Widen(Work (&p)[3], const std::array<uint16_t, 3>& index) {
    ScreenPlanes planes;
    planes.Set(p);
    Work moved[3] = {p[0], p[1], p[2]};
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

  // Triangles (three vertices each), in one call where the renderer draws
  // them faithfully, else one call per triangle.
  void Geometry(SDL_Texture* texture, const std::vector<SDL_Vertex>& v) {
    const int count = static_cast<int>(v.size());
    if (!oneTrianglePerCall_) {
      SDL_RenderGeometry(renderer_, texture, v.data(), count, nullptr, 0);
      return;
    }
    for (int i = 0; i + 3 <= count; i += 3)
      SDL_RenderGeometry(renderer_, texture, v.data() + i, 3, nullptr, 0);
  }

  // Some renderers (SDL 2.26's software renderer) take certain pairs of
  // consecutive triangles of one call for a rectangle and fill its bounds,
  // leaving holes or covering too much. Such a pair, a fan of two right
  // triangles that is no rectangle, drawn in one call and in two: the
  // renderer is faithful when both cover the same pixels.
  bool MergesTrianglePairs() {
    constexpr int kW = 48, kH = 12;
    SDL_Texture* probe =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, kW, kH);
    if (probe == nullptr) return true;
    const SDL_Color white{255, 255, 255, 255};
    const SDL_FPoint corner[4] = {{18, 1}, {44, 1}, {18, 8}, {12, 1}};
    const SDL_Vertex fan[6] = {{corner[0], white, {0, 0}}, {corner[1], white, {0, 0}},
                               {corner[2], white, {0, 0}}, {corner[0], white, {0, 0}},
                               {corner[2], white, {0, 0}}, {corner[3], white, {0, 0}}};
    std::vector<uint32_t> pixels[2];
    bool ok = SDL_SetRenderTarget(renderer_, probe) == 0;
    for (int calls = 1; ok && calls <= 2; ++calls) {
      SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
      SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
      SDL_RenderClear(renderer_);
      for (int c = 0; c < calls; ++c)
        SDL_RenderGeometry(renderer_, nullptr, fan + 6 / calls * c, 6 / calls, nullptr, 0);
      pixels[calls - 1].resize(kW * kH);
      ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888,
                                pixels[calls - 1].data(), kW * 4) == 0;
    }
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_DestroyTexture(probe);
    return !ok || pixels[0] != pixels[1];
  }

  struct Cached {
    SDL_Texture* colour = nullptr;
    SDL_Texture* mask = nullptr;  // white, transparent where the key is
    uint64_t stamp = 0;           // palette, key and size it was made for
    uint64_t scene = 0;           // the scene the stamp was last checked in
    int32_t zoom = 1;             // texels of the texture per texel of the surface
  };

  static void Destroy(Cached& t) {
    if (t.colour != nullptr) SDL_DestroyTexture(t.colour);
    if (t.mask != nullptr) SDL_DestroyTexture(t.mask);
    t = Cached{};
  }

  // The palette index nearest to a colour, through a look-up of every
  // colour filled as colours turn up (a frame holds few of them).
  uint8_t Index(const PaletteEntry* entries, uint32_t rgb) {
    uint64_t& known = lutKnown_[rgb >> 6];
    const uint64_t bit = uint64_t{1} << (rgb & 63);
    if ((known & bit) == 0) {
      lut_[rgb] = NearestPaletteIndex(entries, static_cast<uint8_t>(rgb >> 16),
                                      static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb));
      known |= bit;
    }
    return lut_[rgb];
  }

  static uint64_t TextureStamp(Surface* surface, const PaletteEntry* entries) {
    uint32_t low = 0, high = 0;
    const bool keyed = surface->GetColourKey(&low, &high) == kDisplayOk;
    uint64_t h = entries != nullptr ? PaletteStamp(entries) : 0;
    h = Mix64(h, keyed ? (uint64_t{low} << 32) | high : ~uint64_t{0});
    h = Mix64(h, (uint64_t(surface->width()) << 32) | uint32_t(surface->height()));
    return Mix64(h, surface->bytesPerPixel());
  }

  // The texture of the state's surface, made or remade when its palette,
  // key or size changed; null when it cannot be made.
  SDL_Texture* TextureFor(const DrawState3D& s, SDL_Texture** mask) {
    SDL_Texture* texture = CachedTexture(s, mask);
    // The software renderer truncates coordinates to whole texels: half a
    // texel more makes that a rounding.
    roundU_ = roundV_ = 0.0f;
    if (texture != nullptr && snap_) {
      const int32_t zoom = textures_[s.textureKey].zoom;
      roundU_ = 0.5f / static_cast<float>(s.texture->width() * kTiles * zoom);
      roundV_ = 0.5f / static_cast<float>(s.texture->height() * kTiles * zoom);
    }
    return texture;
  }

  SDL_Texture* CachedTexture(const DrawState3D& s, SDL_Texture** mask) {
    Surface* surface = s.texture;
    if (surface->pixels() == nullptr || surface->width() <= 0 || surface->height() <= 0)
      return nullptr;
    const int32_t bytes = surface->bytesPerPixel();
    if (bytes != 1 && bytes != 2) return nullptr;
    Cached& t = textures_[s.textureKey];
    if (t.colour != nullptr && t.scene == scene_) {
      *mask = t.mask;
      return t.colour;
    }
    const PaletteEntry* entries = bytes == 1 ? EntriesOf(surface, system_) : nullptr;
    const uint64_t stamp = TextureStamp(surface, entries);
    t.scene = scene_;
    if (t.colour != nullptr && t.stamp == stamp) {
      *mask = t.mask;
      return t.colour;
    }
    Destroy(t);
    t.scene = scene_;
    const int32_t w = surface->width(), h = surface->height();
    uint32_t low = 0, high = 0;
    const bool keyed = surface->GetColourKey(&low, &high) == kDisplayOk;
    std::vector<uint32_t> colour(static_cast<size_t>(w) * h), alpha(colour.size());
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
          rgb =
              (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) | ((b << 3) | (b >> 2));
        }
        const bool clear = keyed && value >= low && value <= high;
        const size_t at = static_cast<size_t>(y) * w + x;
        colour[at] = (clear ? 0u : 0xFF000000u) | rgb;
        alpha[at] = clear ? 0x00FFFFFFu : 0xFFFFFFFFu;
      }
    }
    t.colour = MakeTiled(colour, w, h, &t.zoom);
    if (keyed && t.colour != nullptr) t.mask = MakeTiled(alpha, w, h, &t.zoom);
    t.stamp = stamp;
    *mask = t.mask;
    return t.colour;
  }

  // kTiles x kTiles copies of the pixels in one texture; null when that
  // would be too large.
  SDL_Texture* MakeTiled(const std::vector<uint32_t>& argb, int32_t w, int32_t h, int32_t* zoomed) {
    int32_t zoom = zoom_;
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
    SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
    if (SDL_UpdateTexture(t, nullptr, tiled_.data(), tw * 4) != 0) {
      SDL_DestroyTexture(t);
      return nullptr;
    }
    return t;
  }

  // How finely a textured triangle is split: enough that its pieces fit
  // in the tiled texture, and that screen-linear coordinates inside a piece
  // stay within about a quarter of a texel of the perspective-correct ones.
  static int32_t Split(const Work (&p)[3], int32_t texW, int32_t texH) {
    float wMin = p[0].w, wMax = p[0].w;
    float uMin = p[0].U / p[0].w, uMax = uMin, vMin = p[0].V / p[0].w, vMax = vMin;
    for (const Work& q : p) {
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
    const float wrap = std::ceil(range / (kTiles / 2));  // pieces fit with room to spare
    const float perspective = std::ceil(std::sqrt((ratio - 1.0f) * texels));
    return static_cast<int32_t>(std::clamp(std::max(wrap, perspective), 1.0f, float{kMaxSplit}));
  }

  // The triangle as n x n pieces of equal size on the surface (not on the
  // screen), so that each spans at most 1/n of the texture range; each
  // piece's coordinates are shifted by whole repeats into the tiled texture.
  void AddTextured(const Work (&p)[3], int32_t n) {
    plane_.Set(p);
    grid_.clear();
    const float fn = static_cast<float>(n);
    for (int32_t s = 0; s <= n; ++s) {
      for (int32_t j = 0; j <= s; ++j) {
        // Surface weights, turned into screen weights by the depths (z = 1 / w).
        const float surface[3] = {static_cast<float>(n - s) / fn, static_cast<float>(s - j) / fn,
                                  static_cast<float>(j) / fn};
        const float a = surface[0] / p[0].w, b = surface[1] / p[1].w, c = surface[2] / p[2].w;
        const float sum = a + b + c;
        const float screen[3] = {a / sum, b / sum, c / sum};
        grid_.push_back(Blend(p, screen, surface));
      }
    }
    auto at = [&](int32_t s, int32_t j) -> const Work& { return grid_[s * (s + 1) / 2 + j]; };
    for (int32_t s = 0; s < n; ++s) {
      for (int32_t j = 0; j <= s; ++j) {
        Emit(at(s, j), at(s + 1, j), at(s + 1, j + 1));
        if (j < s) Emit(at(s, j), at(s + 1, j + 1), at(s, j + 1));
      }
    }
  }

  void Emit(const Work& a, const Work& b, const Work& c) {
    const Work* piece[3] = {&a, &b, &c};
    float u[3], v[3];
    SDL_FPoint at[3];
    for (int k = 0; k < 3; ++k) {
      const Work& q = *piece[k];
      at[k] = SDL_FPoint{q.x, q.y};
      u[k] = q.U / q.w;
      v[k] = q.V / q.w;
      if (!snap_) continue;
      // The renderer places corners on whole pixels: the coordinates are
      // those of the pixel the corner lands on.
      at[k] = SDL_FPoint{std::floor(q.x + 0.5f), std::floor(q.y + 0.5f)};
      float su, sv;
      if (plane_.At(at[k].x + kSampleOffset, at[k].y + kSampleOffset, &su, &sv)) {
        u[k] = su;
        v[k] = sv;
      }
    }
    const float baseU = std::floor(std::min({u[0], u[1], u[2]}));
    const float baseV = std::floor(std::min({v[0], v[1], v[2]}));
    const float scale = 1.0f / kTiles;
    for (int k = 0; k < 3; ++k) {
      const Work& q = *piece[k];
      const SDL_FPoint tex{std::clamp((u[k] - baseU) * scale + roundU_, 0.0f, 1.0f),
                           std::clamp((v[k] - baseV) * scale + roundV_, 0.0f, 1.0f)};
      solid_.push_back(SDL_Vertex{at[k], SDL_Color{Byte(q.r), Byte(q.g), Byte(q.b), 255}, tex});
      const uint32_t f = fogColour_;
      fogPass_.push_back(
          SDL_Vertex{at[k],
                     SDL_Color{static_cast<uint8_t>(f >> 16), static_cast<uint8_t>(f >> 8),
                               static_cast<uint8_t>(f), Byte(255.0f - q.keep)},
                     tex});
    }
  }

  void DrawEdges(const DrawState3D& s, const TLVertex* vertices, const DrawTriangle3D* triangles,
                 size_t triangleCount, const Rgb& fog) {
    ForEachMarkedEdge(triangles, triangleCount,
                      [&](const DrawTriangle3D& t, uint16_t from, uint16_t to, uint16_t) {
                        const TLVertex& a = vertices[from];
                        const TLVertex& b = vertices[to];
                        const TLVertex& lit = s.shadeMode == 2 ? a : vertices[t.v1];
                        const SDL_Color c = Fogged(ToWork(a, lit, s), fog);
                        SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, 255);
                        SDL_RenderDrawLineF(renderer_, a.sx, a.sy, b.sx, b.sy);
                      });
  }

  uint32_t fogColour_ = 0;  // of the execute being drawn
  bool videoStarted_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* target_ = nullptr;
  int32_t width_ = 0, height_ = 0;
  uint64_t scene_ = 0;
  std::unordered_map<const Texture3D*, Cached> textures_;
  std::vector<uint8_t> lut_;        // by 0xRRGGBB
  std::vector<uint64_t> lutKnown_;  // which entries of lut_ are filled
  uint64_t lutStamp_ = 0;
  PaletteEntry system_[256] = {};
  std::vector<uint32_t> frame_;
  std::vector<SDL_Vertex> solid_, fogPass_;
  std::vector<Work> grid_;
  std::vector<Shift> shifts_;  // by vertex, of the execute being drawn
  ScreenPlanes plane_;         // of the triangle being cut into pieces
  // SDL's software renderer puts corners on whole pixels and texture
  // coordinates on whole texels: corners are snapped here, with their
  // coordinates, and textures are uploaded enlarged (kSoftwareZoom).
  bool snap_ = false;
  bool oneTrianglePerCall_ = false;
  float roundU_ = 0.0f, roundV_ = 0.0f;  // of the texture being drawn
  int32_t zoom_ = 1;
  std::vector<uint32_t> tiled_;
};

Drawer3D* MakeSdlDrawer() {
  auto* drawer = new SdlDrawer;
  if (!drawer->Start()) {
    delete drawer;
    return nullptr;
  }
  return drawer;
}

bool gInstalled = false;

}  // namespace

bool InstallSdl3DDevice(const char* videoDriver, const char* renderDriver) {
  if (videoDriver != nullptr) SDL_SetHint(SDL_HINT_VIDEODRIVER, videoDriver);
  if (renderDriver != nullptr) SDL_SetHint(SDL_HINT_RENDER_DRIVER, renderDriver);
  if (!gInstalled) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    gInstalled = true;
  }
  SetDrawer3DFactory(MakeSdlDrawer);
  return true;
}

void UninstallSdl3DDevice() {
  SetDrawer3DFactory(nullptr);
  if (gInstalled) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  gInstalled = false;
}

}  // namespace platform::sdl
