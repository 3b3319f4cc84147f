// The 3D device's drawer on SDL's renderer: each Direct3D device draws its
// scene with SDL's geometry calls into a target texture of a hidden window's
// renderer (accelerated where the desktop has it, SDL's software renderer
// otherwise), and at the end of the scene the frame is read back and mapped
// through a colour look-up to the render surface's palette indices.
#pragma once

namespace platform::sdl {

// Devices made from now on draw through SDL. The drivers, when given, are
// SDL's video and render drivers to ask for (tests: "offscreen" and
// "software", no GPU needed); they must be chosen before SDL's video starts.
// A render driver asked for is the only one devices use: where it does not
// start, making a device fails. False when SDL's video cannot start; devices
// stay headless.
bool InstallSdl3DDevice(const char* videoDriver = nullptr, const char* renderDriver = nullptr);
// Whether devices close the cracks between polygons that meet on an edge
// (on by default; tests compare frames both ways).
void SetSdl3DCrackClosing(bool on);
// Devices made from now on are headless again.
void UninstallSdl3DDevice();

}  // namespace platform::sdl
