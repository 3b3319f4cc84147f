/*
 * Holds the scene's two render targets and turns the frame read back into the render surface's
 * pixel format. Fit sizes both targets, DrawIntoFrame points drawing at the frame and ReadFrame
 * copies it into frame_. BeginBands and then ShowBandsWhereEmpty draw the bands apart and merge
 * them wherever the frame's alpha is 0. WriteTo runs last, converting frame_ through a palette
 * look-up kept per palette stamp.
 */
#include "platform/sdl/d3d_sdl_targets.h"

#include "platform/sdl/d3d_sdl_textures.h"

namespace platform::sdl::d3d {

void SceneTargets::Release() {
  if (target_ != nullptr) SDL_DestroyTexture(target_);
  if (bandTarget_ != nullptr) SDL_DestroyTexture(bandTarget_);
  target_ = bandTarget_ = nullptr;
}

// Both targets are remade together only when none exists yet or the surface size changed;
// otherwise the existing pair is kept and kDisplayOk returned.
int32_t SceneTargets::Fit(const Surface* target) {
  if (target_ == nullptr || !Fits(target)) {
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
  return kDisplayOk;
}

bool SceneTargets::DrawIntoFrame() { return SDL_SetRenderTarget(renderer_, target_) == 0; }

bool SceneTargets::ReadFrame() {
  frame_.resize(static_cast<size_t>(width_) * height_);
  return SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, frame_.data(),
                              width_ * 4) == 0;
}

bool SceneTargets::BeginBands() {
  if (SDL_SetRenderTarget(renderer_, bandTarget_) != 0) return false;
  // With blending off, the clear writes alpha 0 itself, so every band pixel left undrawn reads
  // back as empty.
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
  SDL_RenderClear(renderer_);
  return true;
}

// Outlines over something drawn stay where they are.
bool SceneTargets::ShowBandsWhereEmpty() {
  bandFrame_.resize(frame_.size());
  const int32_t read = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888,
                                            bandFrame_.data(), width_ * 4);
  // The frame is made the target again before the read result is checked, so drawing goes back to
  // it even when the read fails.
  SDL_SetRenderTarget(renderer_, target_);
  if (read != 0) return false;
  for (size_t i = 0; i < frame_.size(); ++i)
    if ((frame_[i] >> 24) == 0 && (bandFrame_[i] >> 24) != 0) frame_[i] = bandFrame_[i];
  return true;
}

// The palette index nearest to a colour, filled the first time it is asked.
uint8_t SceneTargets::Index(const PaletteEntry* entries, uint32_t rgb) {
  // lutKnown_ is a bit set over all 2^24 colours: the colour's upper bits pick a 64-bit word and
  // its low 6 bits pick the bit, so 0x0000C5 is word 3, bit 5.
  uint64_t& known = lutKnown_[rgb >> 6];
  const uint64_t bit = uint64_t{1} << (rgb & 63);
  if ((known & bit) == 0) {
    lut_[rgb] = NearestPaletteIndex(entries, static_cast<uint8_t>(rgb >> 16),
                                    static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb));
    known |= bit;
  }
  return lut_[rgb];
}

void SceneTargets::WriteTo(Surface* target) {
  const int32_t bytes = target->bytesPerPixel();
  const PaletteEntry* entries = nullptr;
  if (bytes == 1) {
    entries = EntriesOf(target, system_);
    const uint64_t stamp = PaletteStamp(entries);
    // The 2^24-byte table is allocated on the first 8-bit write, and all its known bits are
    // dropped whenever the palette's colours change.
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
        // Keeps the top five bits of each channel, red at bit 10: pure red 0xFF0000 becomes
        // 0x7C00, written low byte first. Other pixel sizes are left unwritten.
        const uint32_t v = ((r & 0xF8u) << 7) | ((g & 0xF8u) << 2) | (b >> 3);
        row[2 * x] = static_cast<uint8_t>(v);
        row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
      }
    }
  }
}

}  // namespace platform::sdl::d3d
