/*
 * Builds the town scene the Direct3D tests compare: Open starts SDL (in the game set-up with SDL's
 * display back end first), the engine, a window, a camera and a display, loads the town and
 * equipment worlds, and gives two render contexts the same pen array, colour key, clear colour and
 * fog, one drawing into a plain buffer and one through the display's 3D device. It then switches
 * some surfaces to Gouraud and wire-frame methods and places four particle actors. Face moves the
 * one camera both renders use, RenderSoftware and RenderDirect3D each fill a width by height frame
 * of palette indices, and Colour turns an index into 0x00RRGGBB. Close releases what Open made,
 * and Open calls it on any failure.
 */
#include "tests/d3d/town_scene.h"

#include <cstdlib>
#include <cstring>

#include "engine/draw/palette.h"
#include "engine/draw/render_context.h"
#include "engine/draw/render_method.h"
#include "engine/render/display.h"
#include "engine/render/world_walk.h"
#include "engine/scene/region.h"
#include "engine/scene/sprite3d.h"
#include "engine/vxe.h"
#include "platform/display.h"
#include "platform/display_headless.h"
#include "platform/sdl/d3d_sdl.h"
#include "platform/sdl/sdl_backend.h"

namespace vxe::testing {
namespace {

// Given to both render contexts and, outside the game set-up, to the display.
constexpr uint8_t kColourKey = 11;  // the client's
// Fog complete far beyond the town: every surface is fogged a little.
constexpr float kFogDistance = 400.0f;
constexpr uint8_t kFogRed = 150, kFogGreen = 160, kFogBlue = 175;

// Solid untextured methods the town does not use, given to some of its
// surfaces: constant light with Gouraud shading, and wire frame.
constexpr uint32_t kGouraudConstant =
    kRenderMethodWordSolidFill | kRenderMethodWordConstant | kRenderMethodWordGouraud1;
constexpr uint32_t kWireframeConstant = kRenderMethodWordWireframe | kRenderMethodWordConstant;

// Does nothing and returns 0; bound to the three named callbacks before either world file loads.
int32_t Quiet(const int32_t*, World*, void*) { return 0; }

bool Load(World* world, const std::string& dir, const char* archiveName, const char* file,
          Palette** palette) {
  ResourceArchive* archive = OpenArchive((dir + "/" + archiveName).c_str(), 20);
  if (archive == nullptr) return false;
  bool ok = LoadWorld(file, world, archive) == 0;
  // The palette is read from the same archive, only when asked for, and belongs to the world
  // passed in.
  if (ok && palette != nullptr) {
    *palette = vxeCreatePalette(world, archive, "palette.bmp", 1);
    ok = *palette != nullptr;
  }
  // Reached on every path once the archive opened, whether the world or the palette failed.
  CloseArchive(archive);
  return ok;
}

// Every third untextured solid region surface becomes Gouraud shaded and
// every fifth a wire frame.
void VaryMethods(World* world) {
  int32_t solid = 0;
  for (int32_t r = 0; r < GetRegionCount(world); ++r) {
    Region* region = GetRegion(world, r);
    if (region == nullptr || ObjectTypeOf(region->geometry) != kRegionGeometry) continue;
    auto* geometry = static_cast<RegionGeometry*>(region->geometry);
    for (int32_t i = 0; i < geometry->polygonCount; ++i) {
      RenderInfo& info = geometry->polygons[i].renderInfo;
      // Skips user methods, any method with a bit in 0xFF00 set, and every fill but solid.
      const uint32_t m = info.renderMethod;
      if ((m & kUserRenderMethodBit) != 0 || (m & 0xFF00u) != 0 ||
          RenderMethodFill(m) != kFillSolid)
        continue;
      ++solid;
      // The count runs across all regions, and the wire-frame test comes first: surfaces 1 and 4
      // become Gouraud, 2 and 7 wire frames, although 7 % 3 is also 1.
      if (solid % 5 == 2) {
        info.renderMethod = kWireframeConstant;
      } else if (solid % 3 == 1) {
        info.renderMethod = kGouraudConstant;
      }
    }
  }
}

// The crates' faces become wire frames, the barrels' Gouraud shaded.
bool VarySprites(World* world) {
  const struct {
    const char* tag;
    uint32_t method;
  } kinds[] = {{"crate", kWireframeConstant}, {"barrel", kGouraudConstant}};
  for (const auto& kind : kinds) {
    void* object = FindEntryInDictionary(world, kind.tag);
    // A missing tag or one naming another kind fails the whole step, after earlier kinds were
    // already changed.
    if (ObjectTypeOf(object) != kSprite3DDefinition) return false;
    auto* definition = static_cast<Sprite3DDefinition*>(object);
    RenderInfo* infos = definition->defaultInstance->faceRenderInfos;
    if (infos == nullptr) return false;
    for (int32_t i = 0; i < definition->faceCount; ++i) infos[i].renderMethod = kind.method;
  }
  return true;
}

}  // namespace

bool TownScene::Open(const std::string& assetDir, std::string* error, const Options& options) {
  // Records the failing step, releases whatever was made so far and returns false, so every member
  // Close tests must start null or false.
  auto fail = [&](const char* step) {
    *error = step;
    Close();
    return false;
  };
  platform::headless::Reset();
  const bool game = options.setup == Setup::kGame;
  width = options.width;
  height = options.height;
  if (game) {
    // The game's order: SDL's display back end first, then the 3D device.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!platform::sdl::InstallSdlBackend()) return fail("SDL display back end");
    sdlBackend_ = true;
  }
  // The renderer option counts only outside the game set-up, which always uses the software
  // renderer.
  const bool gl = options.renderer == Renderer::kOpenGL && !game;
  if (!platform::sdl::InstallSdl3DDevice(gl ? "x11" : "offscreen", gl ? "opengl" : "software"))
    return fail("SDL video");
  if (vxeInit() < 0) return fail("engine start");
  engine_ = true;
  platform::WindowDesc desc;
  desc.title = "Veltmoor";
  desc.width = width;
  desc.height = height;
  window_ = platform::CreateMainWindow(desc);
  if (window_ == 0) return fail("window");
  platform::ShowWindow(window_, true);

  camera = CreateCamera();
  if (camera == nullptr) return fail("camera");
  SetCameraScreen(camera, nullptr, width, height);
  SetCameraRenderBuffer(camera, nullptr, width, height);
  SetCameraLen(camera, 128.0f, static_cast<float>(width) / height, 1.0f / 128.0f, 204.8f);
  if (game) {
    // The palette comes before the display; a world of its own holds it.
    paletteWorld_ = CreateWorld(nullptr, 0, nullptr);
    if (paletteWorld_ == nullptr) return fail("palette world");
    ResourceArchive* archive = OpenArchive((assetDir + "/veltmoor.vxe").c_str(), 20);
    if (archive == nullptr) return fail("town archive");
    palette_ = vxeCreatePalette(paletteWorld_, archive, "palette.bmp", 1);
    CloseArchive(archive);
    if (palette_ == nullptr) return fail("palette");
    if (vxeDDrawOpen(&display, camera, 0, 1, kDisplayFlagDirect3D, palette_, window_) != 0)
      return fail("display open");
  } else {
    // Any 3D device: the first offered, an RGB one.
    const int32_t flags = kDisplayFlagDirect3D & ~kDisplayFlagSoftware3D;
    if (vxeDDrawOpen(&display, camera, 0, 1, flags, nullptr, window_) != 0)
      return fail("display open");
  }

  world = CreateWorld(nullptr, 0, display);
  if (world == nullptr) return fail("world");
  for (const char* name : {"FLYCAMCALLBACK", "SPRITECALLBACK", "AISTUBCALLBACK"})
    DefineCallback(world, name, Quiet);
  // In the game set-up the display already has its palette, so the town's palette is not loaded
  // again.
  if (!Load(world, assetDir, "veltmoor.vxe", "veltmoor.wld", game ? nullptr : &palette_))
    return fail("town");
  if (!Load(world, assetDir, "equip.vxe", "equip.wld", nullptr)) return fail("equipment");
  pens_ = vxeCreateFogPenArray(world, palette_, kFogRed, kFogGreen, kFogBlue, nullptr);
  if (pens_ == nullptr) return fail("pen array");
  if (!game) {
    // Only outside the game set-up is the loaded palette and the colour key given to the display
    // after it opens.
    if (vxeDDrawSetPalette(display, palette_) != 0) return fail("display palette");
    vxeDDrawSetColorKeyIndex(display, kColourKey);
  }

  software = CreateRenderContext(0, nullptr);
  direct3D = CreateRenderContext(0, display);
  // The software context has no display; the Direct3D one must have gained a 3D device from it.
  if (software == nullptr || direct3D == nullptr || direct3D->d3d == nullptr)
    return fail("render contexts");
  for (RenderContext* context : {software, direct3D}) {
    SetRenderContextPenArray(world, context, pens_, 0);
    SetRenderContextColorKey(context, kColourKey);
    SetRenderContextClear(context, 1);
    SetRenderContextClearColor(context, kClearIndex);
  }
  // Both contexts start fogged the same way; tests change this through SetFog.
  if (!SetFog(2, kFogDistance)) return fail("fog");

  VaryMethods(world);
  if (!VarySprites(world)) return fail("sprite kinds");
  // Particle figures around the square, one in each direction from the eye.
  auto* particles =
      static_cast<ActorDefinition*>(FindEntryInDictionary(world, "COLLDISP_ACTORDEF"));
  if (particles == nullptr) return fail("particle actor kind");
  // Fourteen units from the square along each axis, at the square's height.
  const float places[4][2] = {{14, 0}, {0, 14}, {-14, 0}, {0, -14}};
  for (const auto& p : places) {
    const Location at{kSquare.x + p[0], kSquare.y + p[1], kSquare.z, 0, 0, 0, -1};
    ActorInstance* actor =
        CreateActor(world, particles, nullptr, &at, nullptr, nullptr, 3.0f, 3.0f, 0);
    if (actor == nullptr) return fail("particle actor");
    actors_.push_back(actor);
  }
  return true;
}

bool TownScene::Open(const std::string& assetDir, std::string* error) {
  return Open(assetDir, error, Options{});
}

void TownScene::Close() {
  // Actors are deleted only while their world still exists.
  if (world != nullptr) {
    for (ActorInstance* actor : actors_) DeleteActor(world, actor);
  }
  actors_.clear();
  // Both contexts go before the display they may draw through.
  if (software != nullptr) DestroyRenderContext(world, software, 0);
  if (direct3D != nullptr) DestroyRenderContext(world, direct3D, 0);
  software = direct3D = nullptr;
  if (display != nullptr) vxeDDrawClose(&display, 1);
  if (world != nullptr) {
    if (pens_ != nullptr) vxeDeletePenArray(world, pens_);
    // A palette from the town world is freed with it; one owned by the palette world waits for
    // that world.
    if (palette_ != nullptr && paletteWorld_ == nullptr) vxeDeletePalette(world, palette_);
    DestroyWorld(world);
  }
  if (paletteWorld_ != nullptr) {
    if (palette_ != nullptr) vxeDeletePalette(paletteWorld_, palette_);
    DestroyWorld(paletteWorld_);
  }
  pens_ = nullptr;
  palette_ = nullptr;
  world = nullptr;
  paletteWorld_ = nullptr;
  if (camera != nullptr) DeleteCamera(camera);
  camera = nullptr;
  if (window_ != 0) platform::DestroyWindow(window_);
  window_ = 0;
  if (engine_) vxeShutdown();
  engine_ = false;
  // Called whether or not Open got as far as installing the device.
  platform::sdl::UninstallSdl3DDevice();
  if (sdlBackend_) platform::sdl::ShutdownSdlBackend();
  sdlBackend_ = false;
}

void TownScene::Face(float heading, const Eye& eye) {
  const Location at{eye.x, eye.y, eye.z, heading, 0, 0, -1};
  SetCameraLocation(world, camera, &at);
}

bool TownScene::SetFog(int32_t mode, float distance) {
  // Stops at the first context that refuses, possibly after the software one has already changed.
  for (RenderContext* context : {software, direct3D}) {
    if (SetRenderContextFog(context, mode, distance) != 0) return false;
  }
  return true;
}

int32_t TownScene::RenderSoftware(std::vector<uint8_t>* frame) {
  frame->assign(static_cast<size_t>(width) * height, 0);
  // The screen and render buffer are set again each call, since RenderDirect3D points the camera
  // at the display's back buffer.
  SetCameraScreen(camera, nullptr, width, height);
  SetCameraRenderBuffer(camera, frame->data(), width, height);
  return RenderWorld(world, software, camera);
}

int32_t TownScene::RenderDirect3D(std::vector<uint8_t>* frame) {
  // A failed lock returns at once, leaving the frame untouched and nothing to unlock.
  if (int32_t r = vxeDDrawLockBackBuffer(display, camera)) return r;
  int32_t result = vxeDDrawSetCameraBuffer(display, camera, 0, 0);
  if (result == 0) result = RenderWorld(world, direct3D, camera);
  // The frame is filled even when rendering failed, row by row because the surface's pitch may be
  // wider than the frame.
  frame->assign(static_cast<size_t>(width) * height, 0);
  platform::Surface* surface = display->backBuffer;
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(frame->data() + static_cast<size_t>(y) * width,
                surface->pixels() + static_cast<size_t>(y) * surface->pitch(), width);
  vxeDDrawUnlockBackBuffer(display, camera);
  return result;
}

uint32_t TownScene::Colour(uint8_t index) const {
  const PaletteEntry& e = display->entries[index];
  // The layout WritePng and the town test's comparisons read: red in bits 16 to 23, blue in the
  // low byte.
  return (uint32_t{e.red} << 16) | (uint32_t{e.green} << 8) | e.blue;
}

}  // namespace vxe::testing
