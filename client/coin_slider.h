// The coin slider: takes a chosen number of coins of one kind out of the
// coins the character carries and puts them on the mouse cursor. It opens
// over the inventory screen; a knob on a track chooses the count, and three
// buttons confirm it or change it by one. Main thread only.
#pragma once

#include <cstdint>

#include "client/overlay_window.h"

namespace client {

// Coin kinds, platinum to copper; kind - kCoinPlatinum indexes the
// character's coin rows.
constexpr int16_t kCoinPlatinum = 30;
constexpr int16_t kCoinCopper = 33;

class CHSliderBase : public COverlayWindow {};

class CHSlider : public CHSliderBase {
 public:
  CHSlider();
  ~CHSlider() override;

  void Load(int32_t colour_keyed, int32_t surface_handle);
  // Chooses the kind and shows the slider when the character carries coins
  // of it. Kinds outside platinum to copper leave it hidden.
  void Open(int16_t kind);
  void DrawSlider();
  // A left-button press: the knob is held when the point lies on it.
  void Grab(int16_t x, int16_t y);
  // A mouse move: a held knob follows the pointer and sets the count.
  void Drag(int16_t x, int16_t y = 0);
  // A left-button release: lets the knob go; 1 when the slider took it.
  int32_t OnClick(int16_t kind, int16_t x, int16_t y);
  void OnButton(int16_t kind, int16_t id) override;
  void Hide() override;

  int16_t min = 0;
  int16_t max = 0;
  int16_t value = 0;
  int32_t dragging = 0;
  OverlayRect knob_source{0, 178, 24, 218};
  OverlayRect track_source{0, 137, 215, 177};
  OverlayRect panel_source{24, 178, 215, 225};
  OverlayRect knob_rect{213, 112, 237, 152};
  OverlayRect track_rect{213, 112, 428, 152};
  OverlayRect panel_rect{0, 0, 191, 47};
  OverlayRect ok_rect{292, 163, 337, 197};
  OverlayRect plus_rect{373, 163, 418, 197};
  OverlayRect minus_rect{223, 163, 268, 197};
  int16_t coin_type = 0;
  char coin_name[26] = {};
};

}  // namespace client
