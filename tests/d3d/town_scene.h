// The bundled town drawn two ways from one camera: through the software
// rasterizers into a memory frame, and through a display opened with the
// Direct3D flag whose 3D device draws with SDL's renderer (SDL's offscreen
// video driver and software renderer: no GPU needed). A few surfaces of the
// town are switched to Gouraud shading and wire frame and particle actors
// stand around the square, so that every kind of polygon is drawn; fog is
// on everywhere.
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

  // Loads everything from the built assets in `assetDir`; false with
  // `error` set when a step fails.
  bool Open(const std::string& assetDir, std::string* error);
  void Close();
  ~TownScene() { Close(); }

  // The camera at the square's centre at eye height, facing `heading`.
  void Face(float heading);
  // One frame of palette indices, kWidth x kHeight, row after row.
  int32_t RenderSoftware(std::vector<uint8_t>* frame);
  int32_t RenderDirect3D(std::vector<uint8_t>* frame);
  // The colour (0x00RRGGBB) of a palette index.
  uint32_t Colour(uint8_t index) const;

  World* world = nullptr;
  vxeDisplay* display = nullptr;
  Camera* camera = nullptr;
  RenderContext* software = nullptr;
  RenderContext* direct3D = nullptr;

 private:
  platform::WindowHandle window_ = 0;
  Palette* palette_ = nullptr;
  PenArray* pens_ = nullptr;
  std::vector<ActorInstance*> actors_;
  bool engine_ = false;
};

}  // namespace vxe::testing
