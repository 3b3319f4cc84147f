// Joysticks through SDL's joystick API, for the input library's polling.
#pragma once

namespace platform::sdl {

// Starts SDL's joystick subsystem and installs the SDL joystick back end;
// without the subsystem the headless back end (no joystick) stays in place.
void InstallSdlJoystick();
// Closes every opened joystick and puts the headless back end back.
void ShutdownSdlJoystick();

}  // namespace platform::sdl
