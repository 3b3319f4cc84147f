#include "platform/sdl/d3d_sdl.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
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

// The part of a colour fog leaves (0-255) as a pixel's alpha, 1-255: alpha 0
// marks what no polygon covers.
uint8_t KeepAlpha(float keep) { return Byte(1.0f + keep * (254.0f / 255.0f)); }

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

std::string gRenderDriver;  // the one asked for; empty: SDL's choice
bool gCloseCracks = true;

class SdlDrawer : public Drawer3D {
  // Triangles (three vertices each) and where calls begin (Order).
  struct Lists {
    std::vector<SDL_Vertex> solid, fog;  // the fog pass over textured triangles
    std::vector<size_t> breaks;
  };
  // How an execute's triangles are drawn, and which of band_ are its.
  struct Run {
    SDL_Texture* texture;  // null: untextured
    SDL_Texture* over;     // the key mask the fog goes through; null: none
    bool blend, fog;
    size_t from, to;             // vertices in band_
    std::vector<size_t> breaks;  // where Order begins a new call
  };

 public:
  ~SdlDrawer() override {
    for (auto& [key, t] : textures_) Destroy(t);
    if (target_ != nullptr) SDL_DestroyTexture(target_);
    if (bandTarget_ != nullptr) SDL_DestroyTexture(bandTarget_);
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
    if (SDL_GetRendererInfo(renderer_, &info) != 0) return false;
    if (!gRenderDriver.empty() && gRenderDriver != info.name) return false;
    if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) {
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
      if (bandTarget_ != nullptr) SDL_DestroyTexture(bandTarget_);
      width_ = target->width();
      height_ = target->height();
      target_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                  width_, height_);
      bandTarget_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                      width_, height_);
      if (target_ == nullptr || bandTarget_ == nullptr) return kDisplayOutOfVideoMemory;
    }
    band_.solid.clear();
    band_.fog.clear();
    runs_.clear();
    if (SDL_SetRenderTarget(renderer_, target_) != 0) return kDisplayFailed;
    ++scene_;
    return kDisplayOk;
  }

  void Clear(Surface*, const Rect& rect, uint8_t red, uint8_t green, uint8_t blue) override {
    const SDL_Rect r{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    // Alpha 0: what no polygon covers, which the bands may fill.
    SDL_SetRenderDrawColor(renderer_, red, green, blue, 0);
    SDL_RenderFillRect(renderer_, &r);
  }

  void Draw(Surface*, const DrawState3D& s, const TLVertex* vertices,
            const DrawTriangle3D* triangles, size_t triangleCount, const DrawPoints3D* points,
            size_t pointCount, DrawCounts3D* counts) override {
    counts_ = counts;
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
    textured_ = texture != nullptr;
    // A keyed texture's alpha is its key even where blending is off.
    keyed_ = s.blendEnable != 0 || mask != nullptr;
    if (textured_ && !keyed_ && s.fogEnable != 0) frameFog_ = s.fogColour;
    main_.solid.clear();
    main_.fog.clear();
    const size_t bandFrom = band_.solid.size();
    const bool bands = gCloseCracks;
    bool anyFog = false;
    if (bands) OutlineShifts(vertices, triangles, triangleCount);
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
      for (const Work& w : p) anyFog = anyFog || w.keep < 255.0f;
      into_ = &main_;
      if (texture == nullptr) {
        AddSolid(p[0], p[1], p[2], fog);
      } else {
        AddTextured(p, split);
      }
      if (bands) {
        into_ = &band_;
        AddBands(p, {t.v1, t.v2, t.v3}, t.flags, texture == nullptr ? 1 : split, fog);
      }
    }
    Run run{texture,
            s.blendEnable != 0 ? mask : nullptr,
            s.blendEnable != 0,
            anyFog && keyed_,
            bandFrom,
            band_.solid.size(),
            {}};
    main_.breaks.clear();
    Order(main_, 0, &main_.breaks);
    Pass(main_, run, 0, main_.breaks);
    if (bands && run.to > run.from) {
      Order(band_, run.from, &run.breaks);
      runs_.push_back(std::move(run));
    }
  }

  void Pass(const Lists& l, const Run& run, size_t from, const std::vector<size_t>& breaks,
            size_t to = 0) {
    if (run.texture == nullptr) {
      SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
      Geometry(nullptr, l.solid, from, breaks, to);
      return;
    }
    SDL_SetTextureBlendMode(run.texture, run.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    Geometry(run.texture, l.solid, from, breaks, to);
    if (!run.fog) return;
    // Fog over a textured surface: the fog colour laid over it with the
    // fogged part as its opacity, through the key mask where texels are
    // transparent.
    if (run.over == nullptr) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    if (run.over != nullptr) SDL_SetTextureBlendMode(run.over, SDL_BLENDMODE_BLEND);
    FogGeometry(run.over, l.fog, from, to != 0 ? to : l.fog.size());
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  }

  // An untextured triangle, its colour fogged; its place in the fog pass
  // (which keeps the lists in step) holds no fog.
  void AddSolid(const Work& a, const Work& b, const Work& c, const Rgb& fog) {
    const Work* q[3] = {&a, &b, &c};
    SDL_FPoint at[3];
    for (int k = 0; k < 3; ++k) at[k] = Place(*q[k]);
    if (!Covers(at)) return;
    for (int k = 0; k < 3; ++k) {
      into_->solid.push_back(SDL_Vertex{at[k], Fogged(*q[k], fog), {0, 0}});
      into_->fog.push_back(SDL_Vertex{at[k], SDL_Color{0, 0, 0, 0}, {0, 0}});
    }
  }

  // The bands between the triangle's outer edges and those edges moved out
  // by their vertices' shifts, in n pieces along each edge as the
  // triangle's own pieces are (the same texture coordinates on both sides).
  void AddBands(const Work (&p)[3], const std::array<uint16_t, 3>& index, uint16_t flags, int32_t n,
                const Rgb& fog) {
    Work q[3] = {p[0], p[1], p[2]};
    Widen(q, index);
    const uint16_t edge[3] = {kTriangleEdge01, kTriangleEdge12, kTriangleEdge20};
    const float fn = static_cast<float>(n);
    for (int e = 0; e < 3; ++e) {
      if ((flags & edge[e]) == 0) continue;
      const int i0 = e, i1 = (e + 1) % 3;
      auto along = [&](const Work(&r)[3], int32_t i) {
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
        const Work a = along(p, i), b = along(p, i + 1), a2 = along(q, i), b2 = along(q, i + 1);
        if (textured_) {
          Emit(a, b, b2);
          Emit(a, b2, a2);
        } else {
          AddSolid(a, b, b2, fog);
          AddSolid(a, b2, a2, fog);
        }
      }
    }
  }

  int32_t EndScene(Surface* target) override {
    if (target == nullptr || target->pixels() == nullptr) return kDisplaySurfaceLost;
    if (target->width() != width_ || target->height() != height_) return kDisplayFailed;
    frame_.resize(static_cast<size_t>(width_) * height_);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, frame_.data(),
                             width_ * 4) != 0)
      return kDisplayFailed;
    if (!runs_.empty() && FillCracks() != 0) return kDisplayFailed;
    BlendFog();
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

  // The scene's bands drawn by themselves, in the scene's order, and shown
  // where no polygon covers the frame (alpha 0): the cracks between
  // polygons that meet on an edge. Outlines over something drawn stay
  // where they are.
  int32_t FillCracks() {
    if (SDL_SetRenderTarget(renderer_, bandTarget_) != 0) return -1;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    for (const Run& run : runs_) Pass(band_, run, run.from, run.breaks, run.to);
    bandFrame_.resize(frame_.size());
    const int32_t read = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888,
                                              bandFrame_.data(), width_ * 4);
    SDL_SetRenderTarget(renderer_, target_);
    if (read != 0) return -1;
    for (size_t i = 0; i < frame_.size(); ++i)
      if ((frame_[i] >> 24) == 0 && (bandFrame_[i] >> 24) != 0) frame_[i] = bandFrame_[i];
    return 0;
  }

  // The fog of opaque textures: a pixel's alpha holds the part of its
  // colour that fog leaves (KeepAlpha), the rest becomes the fog colour.
  void BlendFog() {
    const uint32_t f[3] = {(frameFog_ >> 16) & 0xFF, (frameFog_ >> 8) & 0xFF, frameFog_ & 0xFF};
    for (uint32_t& c : frame_) {
      const uint32_t a = c >> 24;
      if (a == 0 || a == 255) continue;
      const uint32_t keep = a - 1, fog = 254 - keep;  // out of 254
      uint32_t out = 0xFF000000u;
      for (int i = 0; i < 3; ++i) {
        const uint32_t v = (c >> (16 - 8 * i)) & 0xFF;
        out |= ((v * keep + f[i] * fog + 127) / 254) << (16 - 8 * i);
      }
      c = out;
    }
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

  // Where a corner is drawn: SDL's software renderer places corners on
  // whole pixels, so they are snapped here and their coordinates taken there.
  SDL_FPoint Place(const Work& q) const {
    if (!snap_) return SDL_FPoint{q.x, q.y};
    return SDL_FPoint{std::floor(q.x + 0.5f), std::floor(q.y + 0.5f)};
  }

  // False for a triangle without area, which covers no pixel but would
  // still cost the renderer a triangle.
  static bool Covers(const SDL_FPoint (&at)[3]) {
    const float area =
        (at[1].x - at[0].x) * (at[2].y - at[0].y) - (at[2].x - at[0].x) * (at[1].y - at[0].y);
    return area != 0.0f;
  }

  static bool SharesSide(const SDL_Vertex* a, const SDL_Vertex* b) {
    int same = 0;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        same += a[i].position.x == b[j].position.x && a[i].position.y == b[j].position.y;
    return same >= 2;
  }

  // The fog pass's triangles from `from` to `to` that hold any fog (where
  // none of its corners has any, a triangle would change no pixel), in one
  // call, or where the renderer merges pairs, with a new call wherever a
  // triangle shares a side with the one before it.
  void FogGeometry(SDL_Texture* texture, const std::vector<SDL_Vertex>& v, size_t from, size_t to) {
    fogged_.clear();
    for (size_t i = from; i + 3 <= to; i += 3) {
      if (v[i].color.a == 0 && v[i + 1].color.a == 0 && v[i + 2].color.a == 0) continue;
      fogged_.insert(fogged_.end(), v.begin() + static_cast<ptrdiff_t>(i),
                     v.begin() + static_cast<ptrdiff_t>(i + 3));
    }
    fogBreaks_.clear();
    if (oneTrianglePerCall_) {
      for (size_t i = 3; i < fogged_.size(); i += 3)
        if (SharesSide(&fogged_[i - 3], &fogged_[i])) fogBreaks_.push_back(i);
    }
    Geometry(texture, fogged_, 0, fogBreaks_);
  }

  // Where the renderer merges pairs, the triangles from `first` on are put
  // in an order in which no triangle shares a side with the one before it
  // (the pairs the renderer takes for rectangles); where none is left that
  // does not, a new call begins (`breaks`). The triangles of one execute are
  // parts of one polygon and do not overlap, so their order does not show.
  // The fog pass has the same corners and takes the same order.
  void Order(Lists& l, size_t first, std::vector<size_t>* breaks) {
    breaks->clear();
    if (!oneTrianglePerCall_) return;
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

  // The triangles (three vertices each) of v from `from` to `to` (the end
  // when 0) in one call, or, where the renderer merges pairs, in one call
  // per run that Order left (`breaks`).
  void Geometry(SDL_Texture* texture, const std::vector<SDL_Vertex>& v, size_t from,
                const std::vector<size_t>& breaks, size_t to = 0) {
    if (to == 0) to = v.size();
    for (size_t i = 0; i <= breaks.size(); ++i) {
      const size_t end = i < breaks.size() ? breaks[i] : to;
      if (end <= from) continue;
      SDL_RenderGeometry(renderer_, texture, v.data() + from, static_cast<int>(end - from), nullptr,
                         0);
      if (counts_ != nullptr) {
        counts_->rendererCalls++;
        counts_->rendererTriangles += static_cast<uint32_t>((end - from) / 3);
      }
      from = end;
    }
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
    SDL_Texture* mask = nullptr;  // white, transparent where the key is; null: no key texel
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
          rgb =
              (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) | ((b << 3) | (b >> 2));
        }
        const bool clear = keyed && value >= low && value <= high;
        anyClear = anyClear || clear;
        const size_t at = static_cast<size_t>(y) * w + x;
        colour[at] = (clear ? 0u : 0xFF000000u) | rgb;
        alpha[at] = clear ? 0x00FFFFFFu : 0xFFFFFFFFu;
      }
    }
    t.colour = MakeTiled(colour, w, h, &t.zoom);
    if (anyClear && t.colour != nullptr) t.mask = MakeTiled(alpha, w, h, &t.zoom);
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

  // Surface weights of a point of an even split (a triangle's weights,
  // (n - s) / n and so on) moved toward the eye: each weighted by the
  // square root of its vertex's w. The pieces then grow from the near
  // corner to the far ones as the error of screen-linear coordinates in them
  // allows (an even split on the surface errs most near the eye, one on the
  // screen far from it). Points on an edge depend on its two vertices alone,
  // so that neighbouring triangles share them.
  static void Spread(const Work (&p)[3], float (&surface)[3]) {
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
        float surface[3] = {static_cast<float>(n - s) / fn, static_cast<float>(s - j) / fn,
                            static_cast<float>(j) / fn};
        Spread(p, surface);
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
    for (int k = 0; k < 3; ++k) at[k] = Place(*piece[k]);
    if (!Covers(at)) return;
    for (int k = 0; k < 3; ++k) {
      const Work& q = *piece[k];
      u[k] = q.U / q.w;
      v[k] = q.V / q.w;
      // Every renderer samples a pixel's texture at its centre, the
      // rasterizers at its corner: the coordinates are those of the point
      // half a pixel up and left of the corner.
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
      // An opaque texture carries the part fog leaves in the alpha it
      // writes, for the end of the scene to blend; a keyed one needs its
      // alpha for the key and takes the fog pass.
      const uint8_t alpha = keyed_ ? 255 : KeepAlpha(q.keep);
      into_->solid.push_back(
          SDL_Vertex{at[k], SDL_Color{Byte(q.r), Byte(q.g), Byte(q.b), alpha}, tex});
      const uint32_t f = fogColour_;
      into_->fog.push_back(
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
  Lists main_;             // the execute being drawn
  Lists band_;             // the scene's bands, drawn under it at its end
  Lists* into_ = &main_;   // where triangles go
  std::vector<Run> runs_;  // of band_, by execute
  bool textured_ = false;  // the execute being drawn
  bool keyed_ = false;     // the execute's texture has keyed texels or blends
  uint32_t frameFog_ = 0;  // the fog colour of the scene's opaque textures
  SDL_Texture* bandTarget_ = nullptr;
  std::vector<uint32_t> bandFrame_;
  std::vector<SDL_Vertex> scratch_, fogged_;
  std::vector<size_t> fogBreaks_;
  std::vector<uint32_t> pending_, later_, order_;  // triangle order (Order)
  DrawCounts3D* counts_ = nullptr;                 // of the device drawing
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

void SetSdl3DCrackClosing(bool on) { gCloseCracks = on; }

bool InstallSdl3DDevice(const char* videoDriver, const char* renderDriver) {
  if (videoDriver != nullptr) SDL_SetHint(SDL_HINT_VIDEODRIVER, videoDriver);
  if (renderDriver != nullptr) SDL_SetHint(SDL_HINT_RENDER_DRIVER, renderDriver);
  gRenderDriver = renderDriver != nullptr ? renderDriver : "";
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
