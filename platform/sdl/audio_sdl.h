// The SDL audio output: SDL's audio thread pulls the mixer of platform/audio.
#pragma once

namespace platform::sdl {

// Installs SDL as the audio back end. The output is opened when the first
// audio device is created (SDL's audio subsystem is started then); when it
// cannot be opened, device creation fails and the program runs silent.
void InstallSdlAudio();
// Closes any open output and puts the headless back end back.
void ShutdownSdlAudio();

}  // namespace platform::sdl
