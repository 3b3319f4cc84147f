// The bundled town drawn two ways from one camera: through the software
// rasterizers into a memory frame, and through a display opened with the
// Direct3D flag whose 3D device draws with SDL's renderer (SDL's offscreen
// video driver and software renderer: no GPU needed). A few surfaces of the
// town are switched to Gouraud shading and wire frame and particle actors
// stand around the square, so that every kind of polygon is drawn; fog is
// on everywhere unless SetFog turns it off.
//
// Two set-ups: the tests' own (headless display back end, the display's key
// set to the render contexts' key, the palette set after the world loads),
// and the game's (SDL's display back end installed before the 3D device,
// the display opened with the town's palette and left with its own key, the
// world created with that display).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window.h"

namespace vxe {
struct World;
struct Camera;
struct RenderContext;
struct Palette;
struct PenArray;
struct vxeDisplay;
struct ActorInstance;
}  // namespace vxe

namespace vxe::testing {

class TownScene {
 public:
  static constexpr int32_t kWidth = 400;
  static constexpr int32_t kHeight = 320;
  // Bright cyan, a colour the town does not show: pixels left at it are
  // holes.
  static constexpr uint8_t kClearIndex = 50;

  enum class Setup { kTests, kGame };
  // SDL's renderer the 3D device draws with: the software one (offscreen
  // video), or OpenGL (the X server DISPLAY names; tests set up only).
  enum class Renderer { kSoftware, kOpenGL };
  struct Options {
    Setup setup = Setup::kTests;
    Renderer renderer = Renderer::kSoftware;
    int32_t width = kWidth, height = kHeight;
  };
  struct Eye {
    float x, y, z;
  };
  static constexpr Eye kSquare{0.0f, 10.0f, 6.0f};  // the square's centre, raised

  // Loads everything from the built assets in `assetDir`; false with
  // `error` set when a step fails.
  bool Open(const std::string& assetDir, std::string* error, const Options& options);
  bool Open(const std::string& assetDir, std::string* error);
  void Close();
  ~TownScene() { Close(); }

  // The camera at `eye`, facing `heading`.
  void Face(float heading, const Eye& eye = kSquare);
  // Fog for both paths: mode 0 (off) or 2 with the given distance.
  bool SetFog(int32_t mode, float distance);
  // One frame of palette indices, width x height, row after row.
  int32_t RenderSoftware(std::vector<uint8_t>* frame);
  int32_t RenderDirect3D(std::vector<uint8_t>* frame);
  // The colour (0x00RRGGBB) of a palette index.
  uint32_t Colour(uint8_t index) const;

  int32_t width = kWidth, height = kHeight;
  World* world = nullptr;
  vxeDisplay* display = nullptr;
  Camera* camera = nullptr;
  RenderContext* software = nullptr;
  RenderContext* direct3D = nullptr;

 private:
  platform::WindowHandle window_ = 0;
  World* paletteWorld_ = nullptr;  // holds the palette loaded before the world (game set-up)
  bool sdlBackend_ = false;
  Palette* palette_ = nullptr;
  PenArray* pens_ = nullptr;
  std::vector<ActorInstance*> actors_;
  bool engine_ = false;
};

}  // namespace vxe::testing
