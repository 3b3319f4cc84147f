// Checks the SDL back end by hand (for example under Xvfb): a windowed frame
// with text, a key and a mouse click through the event pump, and a
// full-screen flip. Prints what it saw and exits 0 when everything matched.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/display.h"
#include "platform/keys.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/text.h"
#include "platform/window.h"

namespace {

// Counted by Check; main's exit status is 0 only when it stays 0.
int g_failures = 0;

void Check(bool ok, const char* what) {
  std::printf("%s: %s\n", ok ? "ok  " : "FAIL", what);
  if (!ok) ++g_failures;
}

// About 20 waits of up to 10 ms each, draining every message, give the window manager time to show
// or move the window before pixels are read back.
void Settle() {
  platform::Message m;
  for (int i = 0; i < 20; ++i) {
    platform::WaitMessage(10);
    while (platform::PeekMessage(&m)) {
    }
  }
}

}  // namespace

int main() {
  using namespace platform;
  // Status 2 sets a failed start apart from failed checks, which give 1.
  if (!sdl::InstallSdlBackend()) {
    std::printf("SDL could not start: %s\n", SDL_GetError());
    return 2;
  }
  WindowDesc desc;
  desc.title = "Veltmoor";
  desc.x = 100;
  desc.y = 100;
  desc.style = kStylePopup | kStyleCaption | kStyleSystemMenu | kStyleSizingFrame;
  // The outer size is chosen so that the client area is exactly 640 x 480, the size of the back
  // surface.
  OuterSizeForClient(desc.style, 640, 480, &desc.width, &desc.height);
  WindowHandle window = CreateMainWindow(desc);
  Check(window != 0, "window created");
  ShowWindow(window, true);

  DisplayDevice* device = nullptr;
  Check(DisplayDevice::Create(&device) == kDisplayOk, "device");
  device->SetCooperativeLevel(window, kCoopNormal);
  Surface* primary = nullptr;
  Check(device->CreatePrimarySurface(PrimaryRequest{}, &primary) == kDisplayOk, "primary");
  DisplayClipper* clipper = nullptr;
  device->CreateClipper(&clipper);
  // With the clipper on the window, blits to the primary are placed on the window's client area.
  clipper->SetWindow(window);
  primary->SetClipper(clipper);
  Surface* back = nullptr;
  device->CreateSurface(SurfaceRequest{640, 480, MemoryKind::kSystem, false}, &back);

  PaletteColor colours[256];
  GetSystemPaletteEntries(colours);
  // Index 20 becomes red 10, green 200, blue 30, which reads back as 0x0AC81E (0x0A, 0xC8, 0x1E);
  // the whole back surface is filled with it.
  colours[20] = {10, 200, 30, 0};
  SetSystemPaletteEntries(colours);
  back->ColourFill(nullptr, 20);
  Font* font = CreateFont(FontDesc{"Arial", 16, 100});
  Check(font != nullptr, "Liberation Sans opened for \"Arial\"");
  std::unique_ptr<DrawingContext> dc;
  GetDrawingContext(back, &dc);
  dc->SelectFont(font);
  // The scan below counts 0xFFFFFF pixels as text, so index 255 is expected to show as white.
  dc->SetTextColour(PaletteIndexColour(255));
  dc->SetBackgroundMode(1);
  TextMetrics metrics = dc->GetTextMetrics();
  std::printf("      font height %d, ascent %d, average width %d, \"Welcome\" %d px wide\n",
              metrics.height, metrics.ascent, metrics.averageCharWidth,
              dc->TextExtent("Welcome").width);
  Check(metrics.height == 16, "cell height 16");
  dc->TextOut(10, 10, "Welcome to Veltmoor!");
  ReleaseDrawingContext(&dc);

  Rect client;
  GetClientRect(window, &client);
  int32_t cx = 0, cy = 0;
  ClientOrigin(window, &cx, &cy);
  // The client area in screen coordinates: the origin plus the client rectangle's right and bottom
  // taken as width and height.
  Rect target{cx, cy, cx + client.right, cy + client.bottom};
  Check(primary->Blt(&target, back, nullptr, 0) == kDisplayOk, "present by blit");
  Settle();
  // A window manager may have moved the window meanwhile.
  ClientOrigin(window, &cx, &cy);
  target = Rect{cx, cy, cx + client.right, cy + client.bottom};
  primary->Blt(&target, back, nullptr, 0);

  std::vector<uint32_t> shown;
  int32_t w = 0, h = 0;
  Check(sdl::ReadWindowPixels(&shown, &w, &h), "read back the window");
  std::printf("      window shows %d x %d\n", w, h);
  if (w > 0 && h > 0) {
    // A pixel 5 in from the bottom-left corner, away from the text, must show the background
    // colour.
    Check(shown[static_cast<size_t>(h - 5) * w + 5] == 0x0AC81E,
          "background colour through the palette");
    int white = 0, other = 0;
    // The text sits in the top-left 300 x 40 pixels; a pixel there that is neither white nor
    // background, such as a blended edge, counts as other.
    for (int y = 0; y < 40 && y < h; ++y)
      for (int x = 0; x < 300 && x < w; ++x) {
        uint32_t p = shown[static_cast<size_t>(y) * w + x];
        if (p == 0xFFFFFF)
          ++white;
        else if (p != 0x0AC81E)
          ++other;
      }
    std::printf("      text pixels %d, other colours %d\n", white, other);
    Check(white > 50, "text drawn in one colour");
    Check(other == 0, "no anti-aliased pixels");
  }

  // Input through SDL's queue, as the pump sees it.
  SDL_Event e{};
  // Events go into SDL's own queue, so the pump has to translate them: scancode A into a key-down
  // message with 'A' (0x41) and into the key table.
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_A;
  SDL_PushEvent(&e);
  e = SDL_Event{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 30;
  e.button.y = 40;
  SDL_PushEvent(&e);
  Message m;
  bool sawKey = false, sawClick = false;
  // Drains every message the two events produced.
  while (PeekMessage(&m)) {
    if (m.type == kMsgKeyDown && m.wParam == 'A') sawKey = true;
    if (m.type == kMsgLButtonDown && MessageX(m) == 30 && MessageY(m) == 40) sawClick = true;
  }
  Check(sawKey && IsKeyDown('A'), "key A down as virtual key 0x41");
  Check(sawClick, "left button at (30, 40)");

  // Full screen: the mode's size is kept as the logical size.
  primary->Release();
  clipper->Release();
  device->SetCooperativeLevel(window, kCoopFullScreenExclusive);
  Check(device->SetDisplayMode(640, 480, 8) == kDisplayOk, "display mode 640 x 480");
  // The check calls this primary a flip chain; BackBuffer and Flip below rely on it.
  Check(device->CreatePrimarySurface(PrimaryRequest{true, MemoryKind::kVideo, false}, &primary) ==
            kDisplayOk,
        "flip chain");
  PaletteEntry entries[256] = {};
  // Index 5 is pure red; filling the back buffer with it and flipping should put 0xFF0000 on
  // screen.
  entries[5] = {255, 0, 0, 0};
  DisplayPalette* palette = nullptr;
  device->CreatePalette(entries, &palette);
  primary->SetPalette(palette);
  primary->BackBuffer()->ColourFill(nullptr, 5);
  Check(primary->Flip() == kDisplayOk, "flip");
  Settle();
  primary->Flip();
  Check(sdl::ReadWindowPixels(&shown, &w, &h), "read back full screen");
  std::printf("      full screen shows %d x %d\n", w, h);
  if (w > 0 && h > 0) {
    uint32_t centre = shown[static_cast<size_t>(h / 2) * w + w / 2];
    std::printf("      centre pixel %06X\n", centre);
    // 640 x 480 keeps its shape: letterboxed over the whole desktop.
    int minX = w, minY = h, maxX = -1, maxY = -1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (shown[static_cast<size_t>(y) * w + x] == 0xFF0000) {
          minX = std::min(minX, x);
          maxX = std::max(maxX, x);
          minY = std::min(minY, y);
          maxY = std::max(maxY, y);
        }
    std::printf("      red from (%d, %d) to (%d, %d)\n", minX, minY, maxX, maxY);
    Check(centre == 0xFF0000, "red through the display palette");
  }
  // The desktop mode comes back before the objects are released.
  device->RestoreDisplayMode();

  palette->Release();
  primary->Release();
  back->Release();
  device->Release();
  DeleteFont(font);
  DestroyWindow(window);
  DestroyWindow(window);
  sdl::ShutdownSdlBackend();
  std::printf("%s\n", g_failures == 0 ? "all checks passed" : "some checks failed");
  return g_failures == 0 ? 0 : 1;
}
