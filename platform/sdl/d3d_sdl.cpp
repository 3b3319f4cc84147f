/*
 * Implements the 3D drawer over an SDL renderer on its own hidden window. BeginScene fits an
 * offscreen frame to the target surface; each Draw turns points, wireframe edges or solid
 * triangles into renderer calls; EndScene reads the frame back, draws crack-closing bands where
 * the frame is empty, blends fog and writes the pixels into the target. Start gives the same
 * renderer to the texture cache, scene targets, renderer calls and piece cutter, and the software
 * renderer switches on snapping and enlarged textures. Installing sets a factory that builds and
 * starts a fresh drawer for each device and gives null when starting fails.
 */
#include "platform/sdl/d3d_sdl.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d_device.h"
#include "platform/display.h"
#include "platform/sdl/d3d_sdl_calls.h"
#include "platform/sdl/d3d_sdl_cracks.h"
#include "platform/sdl/d3d_sdl_fog.h"
#include "platform/sdl/d3d_sdl_pieces.h"
#include "platform/sdl/d3d_sdl_targets.h"
#include "platform/sdl/d3d_sdl_textures.h"
#include "platform/sdl/d3d_sdl_vertex.h"

namespace platform::sdl {
namespace {

using namespace d3d;

// SDL's software renderer puts corners on whole pixels and texture
// coordinates on whole texels: there corners are snapped, with their
// coordinates, and textures are uploaded this many times enlarged.
constexpr int32_t kSoftwareZoom = 4;

// When set, a drawer whose renderer reports another name fails to start.
std::string gRenderDriver;  // the one asked for; empty: SDL's choice
// Read once per Draw; SetSdl3DCrackClosing changes it.
bool gCloseCracks = true;

class SdlDrawer : public Drawer3D {
 public:
  // The reverse of Start: textures and targets go before the renderer, the renderer before its
  // window, and the subsystem last.
  ~SdlDrawer() override {
    textures_.Clear();
    targets_.Release();
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // Any failing step returns false, and the destructor undoes whatever was started; videoStarted_
  // is set at once so that its Quit balances this Init.
  bool Start() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    videoStarted_ = true;
    // The window only hosts the renderer; drawing goes into target textures, so 16 x 16 and hidden
    // is enough.
    window_ = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_HIDDEN);
    if (window_ == nullptr) return false;
    // SDL's preferred renderer with target textures first, then the software one.
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE);
    if (renderer_ == nullptr)
      renderer_ =
          SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    if (renderer_ == nullptr) return false;
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) != 0) return false;
    // A renderer other than the one asked for fails the start, and with it device creation.
    if (!gRenderDriver.empty() && gRenderDriver != info.name) return false;
    const bool software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    cutter_.SetSnap(software);
    textures_.Start(renderer_, software ? kSoftwareZoom : 1, software);
    targets_.Start(renderer_);
    calls_.Start(renderer_, MergesTrianglePairs(renderer_));
    return true;
  }

  int32_t BeginScene(Surface* target) override {
    // An empty target is refused before any texture is fitted to it.
    if (target == nullptr || target->width() <= 0 || target->height() <= 0) return kDisplayFailed;
    const int32_t fitted = targets_.Fit(target);
    if (fitted != kDisplayOk) return fitted;
    bands_.BeginScene();
    // The bands are reset before drawing starts into the frame, so a scene never sees the last
    // scene's bands.
    if (!targets_.DrawIntoFrame()) return kDisplayFailed;
    textures_.NextScene();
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
    // Kept so that EndScene counts the bands it draws in the same totals.
    counts_ = counts;
    ExecuteStyle style;
    style.fog = FogColour(s);
    style.fogColour = s.fogColour;
    // Points are opaque and each takes its own vertex's colour, fogged.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    for (size_t i = 0; i < pointCount; ++i) {
      for (uint32_t k = 0; k < points[i].count; ++k) {
        const TLVertex& v = vertices[points[i].first + k];
        const SDL_Color c = Fogged(ToCut(v, v, s), style.fog);
        SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, 255);
        SDL_RenderDrawPointF(renderer_, v.sx, v.sy);
      }
    }
    if (s.fillMode == kFillModeWireframe) {
      DrawEdges(s, vertices, triangles, triangleCount, style.fog);
      return;
    }
    // Any other fill mode, or no triangles, draws the points only.
    if (s.fillMode != kFillModeSolid || triangleCount == 0) return;

    SDL_Texture* mask = nullptr;
    // A texture is used only together with its key; without one the triangles are drawn solid.
    if (s.texture != nullptr && s.textureKey != nullptr) {
      const TextureCache::Use use = textures_.For(s);
      style.texture = use.colour;
      mask = use.mask;
      style.roundU = use.roundU;
      style.roundV = use.roundV;
    }
    style.blend = s.blendEnable != 0;
    // The fog mask is used only when blending.
    style.fogMask = style.blend ? mask : nullptr;
    // Without blending the texture is opaque, key texels included: its
    // alpha can carry fog.
    style.alphaIsKey = style.blend;
    // Opaque textured triangles under fog leave their fog colour for EndScene to blend over the
    // whole frame; the last such draw in a scene sets it.
    if (style.texture != nullptr && !style.alphaIsKey && s.fogEnable != 0) frameFog_ = s.fogColour;
    execute_.Clear();
    // Marks where this execute's bands begin, so EndExecute handles only those.
    const size_t bandMark = bands_.Mark();
    // Read once so that the outline and every Add below agree even if the setting changes
    // meanwhile.
    const bool closeCracks = gCloseCracks;
    bool anyFog = false;
    if (closeCracks) bands_.Outline(vertices, triangles, triangleCount);
    // One split for the whole execute, so that the triangles of a polygon
    // meet on their shared edges without cracks.
    int32_t split = 1;
    // If one triangle needs a split of 3 and the rest 1, every triangle is cut into 3, so
    // neighbours get the same points on shared edges.
    if (style.texture != nullptr) {
      for (size_t i = 0; i < triangleCount; ++i) {
        const DrawTriangle3D& t = triangles[i];
        const CutVertex p[3] = {ToCut(vertices[t.v1], vertices[t.v1], s),
                                ToCut(vertices[t.v2], vertices[t.v2], s),
                                ToCut(vertices[t.v3], vertices[t.v3], s)};
        split = std::max(split, Split(p, s.texture->width(), s.texture->height()));
      }
    }
    for (size_t i = 0; i < triangleCount; ++i) {
      const DrawTriangle3D& t = triangles[i];
      const TLVertex& first = vertices[t.v1];
      // Flat shading takes the triangle's first vertex's colour.
      const bool flat = s.shadeMode != 2;
      const CutVertex p[3] = {ToCut(vertices[t.v1], first, s),
                              ToCut(vertices[t.v2], flat ? first : vertices[t.v2], s),
                              ToCut(vertices[t.v3], flat ? first : vertices[t.v3], s)};
      // A vertex whose keep is below 255 loses some colour to fog.
      for (const CutVertex& w : p) anyFog = anyFog || w.keep < 255.0f;
      if (style.texture == nullptr) {
        cutter_.AddSolid(style, p[0], p[1], p[2], &execute_);
      } else {
        cutter_.AddTextured(style, p, split, &execute_);
      }
      if (closeCracks)
        bands_.Add(style, cutter_, p, {t.v1, t.v2, t.v3}, t.flags,
                   style.texture == nullptr ? 1 : split);
    }
    // A separate fog pass is needed only where alpha carries the key; otherwise the fog is in
    // alpha already.
    style.fogPass = anyFog && style.alphaIsKey;
    calls_.ReorderAndBreak(execute_, 0, &executeBreaks_);
    calls_.Draw(execute_, style, 0, executeBreaks_, 0, counts_);
    if (closeCracks) bands_.EndExecute(style, bandMark, calls_);
  }

  int32_t EndScene(Surface* target) override {
    // A target without pixels counts as lost rather than failed.
    if (target == nullptr || target->pixels() == nullptr) return kDisplaySurfaceLost;
    if (!targets_.Fits(target)) return kDisplayFailed;
    if (!targets_.ReadFrame()) return kDisplayFailed;
    // Bands are drawn only if any were added and are shown only where no polygon covered the frame
    // (alpha 0 from Clear).
    if (!bands_.Empty()) {
      if (!targets_.BeginBands()) return kDisplayFailed;
      bands_.Draw(calls_, counts_);
      if (!targets_.ShowBandsWhereEmpty()) return kDisplayFailed;
    }
    // Fog is blended after the bands, so they are fogged like the polygons beside them.
    BlendFog(targets_.frame(), frameFog_);
    targets_.WriteTo(target);
    return kDisplayOk;
  }

  void ForgetTexture(const Texture3D* texture) override { textures_.Forget(texture); }

 private:
  // Each marked edge becomes a line; its colour is lit from the edge's start vertex under shade
  // mode 2, otherwise from the triangle's first vertex.
  void DrawEdges(const DrawState3D& s, const TLVertex* vertices, const DrawTriangle3D* triangles,
                 size_t triangleCount, const Rgb& fog) {
    ForEachMarkedEdge(triangles, triangleCount,
                      [&](const DrawTriangle3D& t, uint16_t from, uint16_t to, uint16_t) {
                        const TLVertex& a = vertices[from];
                        const TLVertex& b = vertices[to];
                        const TLVertex& lit = s.shadeMode == 2 ? a : vertices[t.v1];
                        const SDL_Color c = Fogged(ToCut(a, lit, s), fog);
                        SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, 255);
                        SDL_RenderDrawLineF(renderer_, a.sx, a.sy, b.sx, b.sy);
                      });
  }

  bool videoStarted_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  TextureCache textures_;
  SceneTargets targets_;
  RendererCalls calls_;
  PieceCutter cutter_;
  CrackBands bands_;
  TriangleLists execute_;              // the execute being drawn
  std::vector<size_t> executeBreaks_;  // of execute_ (RendererCalls::ReorderAndBreak)
  uint32_t frameFog_ = 0;              // the fog colour of the scene's opaque textures
  DrawCounts3D* counts_ = nullptr;     // the device's, where the bands are counted too
};

Drawer3D* MakeSdlDrawer() {
  auto* drawer = new SdlDrawer;
  // A drawer that fails to start is deleted, and the null result makes device creation fail.
  if (!drawer->Start()) {
    delete drawer;
    return nullptr;
  }
  return drawer;
}

// Whether this module holds one reference on SDL's video subsystem.
bool gInstalled = false;

}  // namespace

void SetSdl3DCrackClosing(bool on) { gCloseCracks = on; }

bool InstallSdl3DDevice(const char* videoDriver, const char* renderDriver) {
  // Hints are set before SDL is started so that they apply to the video and render drivers chosen.
  if (videoDriver != nullptr) SDL_SetHint(SDL_HINT_VIDEODRIVER, videoDriver);
  if (renderDriver != nullptr) SDL_SetHint(SDL_HINT_RENDER_DRIVER, renderDriver);
  gRenderDriver = renderDriver != nullptr ? renderDriver : "";
  // Video is started only on the first install, so repeated installs change hints and the driver
  // but still need only the one Quit in UninstallSdl3DDevice.
  if (!gInstalled) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    gInstalled = true;
  }
  SetDrawer3DFactory(MakeSdlDrawer);
  return true;
}

void UninstallSdl3DDevice() {
  SetDrawer3DFactory(nullptr);
  // Drops the one reference taken at install; drawers still alive hold their own.
  if (gInstalled) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  gInstalled = false;
}

}  // namespace platform::sdl
