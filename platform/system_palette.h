// The screen's palette services that GDI offers on an 8-bit desktop: the
// system palette (256 hardware entries, 20 of them static system colours
// unless an application takes them over), the system colours of window
// elements, and logical palettes realized into a window. Process-wide, one
// screen. The state lives here for every back end: the display's present may
// read the system palette, and tests set the screen depth, the entries and
// faults through the same functions.
#pragma once

#include <cstdint>

namespace platform {

struct PaletteColor {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
  uint8_t flags;
};

constexpr int kSystemPaletteSize = 256;
constexpr uint8_t kPaletteNoCollapse = 4;  // logical entry flag: map to its own slot

// A colour value: red in bits 0-7, green 8-15, blue 16-23.
constexpr uint32_t Rgb(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<uint32_t>(red) | static_cast<uint32_t>(green) << 8 |
         static_cast<uint32_t>(blue) << 16;
}

// Whether the static system colours (entries 0-9 and 246-255) are reserved.
enum class SystemPaletteUse { kStatic, kNoStatic };

// Window elements whose colours the system keeps.
enum SystemColor : int {
  kColorScrollBar = 0,
  kColorBackground,
  kColorActiveCaption,
  kColorInactiveCaption,
  kColorMenu,
  kColorWindow,
  kColorWindowFrame,
  kColorMenuText,
  kColorWindowText,
  kColorCaptionText,
  kColorActiveBorder,
  kColorInactiveBorder,
  kColorAppWorkspace,
  kColorHighlight,
  kColorHighlightText,
  kColorBtnFace,
  kColorBtnShadow,
  kColorGrayText,
  kColorBtnText,
  kSystemColorCount
};

// Bits per pixel of the screen (8 unless set otherwise).
int ScreenBitsPerPixel();
void SetScreenBitsPerPixel(int bits);

void GetSystemPaletteEntries(PaletteColor* out);  // 256 entries
void SetSystemPaletteEntries(const PaletteColor* entries);

SystemPaletteUse GetSystemPaletteUse();
void SetSystemPaletteUse(SystemPaletteUse use);

// The colour of an element (0 for an unknown one); SetSystemColors ignores
// unknown elements.
uint32_t GetSystemColor(int element);
void SetSystemColors(int count, const int* elements, const uint32_t* colors);

// A logical palette: the colours an application wants on screen.
struct LogicalPalette;
// A copy of `count` entries (at most 256); null when creation fails.
LogicalPalette* CreateLogicalPalette(const PaletteColor* entries, int count);
void DeleteLogicalPalette(LogicalPalette* palette);  // null is ignored
// Forgets the palette's mapping to the system palette, so that its next
// realization maps every entry again.
void UnrealizeLogicalPalette(LogicalPalette* palette);
// Realizes the palette in the window as the foreground palette: its entries
// go into the system palette (all but entries 0 and 255 in no-static use,
// entries 10-245 in static use). Returns the number of entries changed.
int RealizeLogicalPalette(void* window, LogicalPalette* palette);

// Logical palettes that exist now (for leak checks).
int LiveLogicalPaletteCount();
// Makes the next `count` creations fail.
void FailLogicalPaletteCreations(int count);
// Back to the start state: depth 8, the default system palette in static use,
// the default system colours, no pending faults.
void ResetSystemPalette();

}  // namespace platform
