// What the audio layer needs from a back end: an output that pulls mixed
// samples. The headless back end (installed from the start) opens nothing:
// tests pull the mix themselves (platform/audio_headless.h); the SDL back end
// pulls it on SDL's audio thread.
#pragma once

#include <cstdint>
#include <memory>

namespace platform {

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  // Starts pulling MixAudio at *rate frames per second (the back end may
  // change the rate it was offered). False when no output can be opened.
  virtual bool Open(uint32_t* rate) = 0;
  // Stops pulling; MixAudio is not called after this returns.
  virtual void Close() = 0;
};

// Installs a back end (null: the headless one again). An output still open is
// closed first.
void SetAudioBackend(std::unique_ptr<AudioBackend> backend);

// Mixes every playing buffer into `frames` stereo frames of signed 16-bit
// samples (left, right) at the output rate, advancing their play positions.
void MixAudio(int16_t* out, uint32_t frames);

}  // namespace platform
