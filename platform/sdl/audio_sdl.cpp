/*
 * Plugs SDL into the audio back end: Open starts SDL's audio subsystem and opens a 16-bit stereo
 * device whose callback pulls frames from MixAudio, and Close shuts both down again.
 */
#include "platform/sdl/audio_sdl.h"

#include <SDL.h>

#include <memory>

#include "platform/audio_backend.h"

namespace platform::sdl {
namespace {

// Runs on SDL's audio thread; 4096 bytes asked means 1024 frames mixed.
void Pull(void*, Uint8* stream, int length) {
  // Signed 16-bit stereo: four bytes a frame.
  MixAudio(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(length) / 4);
}

class SdlAudioBackend : public AudioBackend {
 public:
  bool Open(uint32_t* rate) override {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(*rate);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = Pull;
    SDL_AudioSpec have{};
    // Format and channels as asked (SDL converts); the rate may differ.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    *rate = static_cast<uint32_t>(have.freq);
    // Unpausing starts the callbacks; until then Pull is not called.
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  void Close() override {
    // A second Close, or one without an Open, does nothing.
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

 private:
  SDL_AudioDeviceID device_ = 0;
};

}  // namespace

void InstallSdlAudio() { SetAudioBackend(std::make_unique<SdlAudioBackend>()); }

void ShutdownSdlAudio() { SetAudioBackend(nullptr); }

}  // namespace platform::sdl
