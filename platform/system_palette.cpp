/*
 * Holds the single screen's palette state in one lazily built State behind one mutex: depth, the
 * 256 system entries, static or no-static use, element colours, a count of live logical palettes
 * and a number of creations still to fail. Logical palettes are heap objects counted from
 * CreateLogicalPalette until DeleteLogicalPalette. RealizeLogicalPalette copies a palette's
 * entries into the system table and marks it realized, so that a later realization counts only
 * entries whose colour differs. UnrealizeLogicalPalette clears that mark.
 */
#include "platform/system_palette.h"

#include <algorithm>
#include <mutex>

namespace platform {

// Made value-initialized, so entries start zeroed and realized false; count is the number of
// entries copied, at most 256.
struct LogicalPalette {
  PaletteColor entries[kSystemPaletteSize];
  int count;
  bool realized;
};

namespace {

// The static colours a desktop shows in entries 0-9 and 246-255.
constexpr PaletteColor kStaticLow[10] = {
    {0, 0, 0, 0},     {128, 0, 0, 0},   {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0}, {0, 128, 128, 0}, {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0}};
constexpr PaletteColor kStaticHigh[10] = {
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},
    {0, 255, 0, 0},     {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},
    {0, 255, 255, 0},   {255, 255, 255, 0}};

// Reset leaves live alone, so leak counts carry across ResetSystemPalette.
struct State {
  int bits = 8;
  PaletteColor system[kSystemPaletteSize]{};
  SystemPaletteUse use = SystemPaletteUse::kStatic;
  uint32_t colors[kSystemColorCount]{};
  int live = 0;
  int failCreations = 0;

  State() { Reset(); }

  void Reset() {
    bits = 8;
    // Entries 10-245 become black; only the twenty static slots get colours.
    std::fill(std::begin(system), std::end(system), PaletteColor{0, 0, 0, 0});
    std::copy(std::begin(kStaticLow), std::end(kStaticLow), system);
    std::copy(std::begin(kStaticHigh), std::end(kStaticHigh), system + 246);
    use = SystemPaletteUse::kStatic;
    // A light desktop scheme: grey faces, dark text, blue captions.
    for (uint32_t& c : colors) c = Rgb(192, 192, 192);
    colors[kColorWindow] = Rgb(255, 255, 255);
    colors[kColorWindowText] = colors[kColorMenuText] = colors[kColorBtnText] = Rgb(0, 0, 0);
    colors[kColorWindowFrame] = Rgb(0, 0, 0);
    colors[kColorActiveCaption] = colors[kColorHighlight] = Rgb(0, 0, 128);
    colors[kColorCaptionText] = colors[kColorHighlightText] = Rgb(255, 255, 255);
    colors[kColorBackground] = colors[kColorAppWorkspace] = Rgb(0, 128, 128);
    colors[kColorBtnShadow] = colors[kColorGrayText] = Rgb(128, 128, 128);
    colors[kColorMenu] = Rgb(192, 192, 192);
    failCreations = 0;
  }
};

// Guards every access to State except UnrealizeLogicalPalette, which touches only the palette
// object.
std::mutex gMutex;

State& Get() {
  static State state;
  return state;
}

}  // namespace

int ScreenBitsPerPixel() {
  std::lock_guard lock(gMutex);
  return Get().bits;
}

void SetScreenBitsPerPixel(int bits) {
  std::lock_guard lock(gMutex);
  Get().bits = bits;
}

void GetSystemPaletteEntries(PaletteColor* out) {
  std::lock_guard lock(gMutex);
  std::copy(std::begin(Get().system), std::end(Get().system), out);
}

void SetSystemPaletteEntries(const PaletteColor* entries) {
  std::lock_guard lock(gMutex);
  std::copy(entries, entries + kSystemPaletteSize, Get().system);
}

SystemPaletteUse GetSystemPaletteUse() {
  std::lock_guard lock(gMutex);
  return Get().use;
}

void SetSystemPaletteUse(SystemPaletteUse use) {
  std::lock_guard lock(gMutex);
  Get().use = use;
}

uint32_t GetSystemColor(int element) {
  std::lock_guard lock(gMutex);
  // An unknown element gives 0, the same value as black.
  return element >= 0 && element < kSystemColorCount ? Get().colors[element] : 0;
}

// elements and colors must each hold count items; a count of zero or less changes nothing.
void SetSystemColors(int count, const int* elements, const uint32_t* colors) {
  std::lock_guard lock(gMutex);
  for (int i = 0; i < count; ++i) {
    if (elements[i] >= 0 && elements[i] < kSystemColorCount) Get().colors[elements[i]] = colors[i];
  }
}

LogicalPalette* CreateLogicalPalette(const PaletteColor* entries, int count) {
  std::lock_guard lock(gMutex);
  State& s = Get();
  // A pending failure is used up before the arguments are checked, so a call with null entries
  // still consumes one.
  if (s.failCreations > 0) {
    --s.failCreations;
    return nullptr;
  }
  if (entries == nullptr || count < 0) return nullptr;
  auto* palette = new LogicalPalette{};
  // A count above 256 is cut to 256 (300 copies 256 entries); a count of 0 makes an empty palette
  // that still counts as live.
  palette->count = std::min(count, kSystemPaletteSize);
  std::copy(entries, entries + palette->count, palette->entries);
  ++s.live;
  return palette;
}

void DeleteLogicalPalette(LogicalPalette* palette) {
  // Null returns before locking; each deleted palette lowers live by one.
  if (palette == nullptr) return;
  std::lock_guard lock(gMutex);
  --Get().live;
  delete palette;
}

void UnrealizeLogicalPalette(LogicalPalette* palette) {
  if (palette != nullptr) palette->realized = false;
}

int RealizeLogicalPalette(void*, LogicalPalette* palette) {
  if (palette == nullptr) return 0;
  std::lock_guard lock(gMutex);
  State& s = Get();
  // Static use keeps 10-245, no-static use 1-254, and the palette's own size caps the end. With 20
  // entries in static use, slots 10-19 are written, so at most 10 change; with 5 entries the loop
  // never runs and 0 is returned, yet the palette is still marked realized.
  const bool reserved = s.use == SystemPaletteUse::kStatic;
  const int first = reserved ? 10 : 1;
  const int last = std::min(reserved ? 245 : 254, palette->count - 1);
  int changed = 0;
  for (int i = first; i <= last; ++i) {
    const PaletteColor& from = palette->entries[i];
    PaletteColor& to = s.system[i];
    // An unrealized palette counts every slot in range as changed even when the colour is already
    // there; flags are always stored as 0.
    if (!palette->realized || to.red != from.red || to.green != from.green ||
        to.blue != from.blue) {
      to = {from.red, from.green, from.blue, 0};
      ++changed;
    }
  }
  palette->realized = true;
  return changed;
}

int LiveLogicalPaletteCount() {
  std::lock_guard lock(gMutex);
  return Get().live;
}

void FailLogicalPaletteCreations(int count) {
  std::lock_guard lock(gMutex);
  Get().failCreations = count;
}

void ResetSystemPalette() {
  std::lock_guard lock(gMutex);
  Get().Reset();
}

}  // namespace platform
