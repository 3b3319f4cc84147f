// The scene's targets on SDL's renderer: the frame every execute draws
// into, and a second target for the crack bands. At the end of the scene
// the frame is read back (alpha 0: nothing drawn there), and every pixel
// becomes the nearest palette index of the render surface, through a
// look-up of every colour filled as colours turn up (a frame holds few of
// them).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/display.h"

namespace platform::sdl::d3d {

class SceneTargets {
 public:
  ~SceneTargets() { Release(); }
  void Start(SDL_Renderer* renderer) { renderer_ = renderer; }
  // Both targets destroyed (before their renderer is).
  void Release();

  // Both targets the size of `target`; kDisplayOk or the display error.
  int32_t Fit(const Surface* target);
  // The frame made the renderer's target; false when it cannot be.
  bool DrawIntoFrame();
  bool Fits(const Surface* target) const {
    return target->width() == width_ && target->height() == height_;
  }
  // The frame as drawn so far, read back; false when it cannot be.
  bool ReadFrame();
  // The band target cleared and made the renderer's target; false when it
  // cannot be.
  bool BeginBands();
  // The band target read back and shown where the frame has nothing drawn;
  // the frame is the renderer's target again. False when it cannot be read.
  bool ShowBandsWhereEmpty();
  // The frame read back (ARGB).
  std::vector<uint32_t>& frame() { return frame_; }
  // The frame into the surface's pixels: palette indices on an 8-bit
  // surface, 5-5-5 colours on a 16-bit one.
  void WriteTo(Surface* target);

 private:
  uint8_t Index(const PaletteEntry* entries, uint32_t rgb);

  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* target_ = nullptr;
  SDL_Texture* bandTarget_ = nullptr;
  int32_t width_ = 0, height_ = 0;
  std::vector<uint32_t> frame_, bandFrame_;
  std::vector<uint8_t> lut_;        // by 0xRRGGBB
  std::vector<uint64_t> lutKnown_;  // which entries of lut_ are filled
  uint64_t lutStamp_ = 0;
  PaletteEntry system_[256] = {};
};

}  // namespace platform::sdl::d3d
