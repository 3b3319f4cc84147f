// Writes the client's screens as PNG pictures: the game runs on the headless
// display back end, with the game's own font for its texts, in the folder of
// the built assets; one picture per screen (see tools/screens).
//
//   screenshots ASSET_FOLDER OUTPUT_FOLDER [SCREEN...]
//
// Without screen names every screen is written, as OUTPUT_FOLDER/<name>.png.
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/display_backend.h"
#include "platform/sdl/sdl_backend.h"
#include "tools/screens/client_screens.h"

namespace {

// The headless back end's behaviour (no window, nothing shown, no input)
// with the fonts of the real one.
class PictureBackend : public platform::DisplayBackend {
 public:
  void Desktop(int32_t* width, int32_t* height, int32_t* bitsPerPixel) override {
    *width = 1280;
    *height = 1024;
    *bitsPerPixel = 8;
  }
  bool OpenWindow(const platform::WindowState&) override { return true; }
  void UpdateWindow(const platform::WindowState&) override {}
  void CloseWindow() override {}
  void ShowFrame(const uint32_t*, int32_t, int32_t, bool) override {}
  void PollEvents(std::vector<platform::RawEvent>*) override {}
  bool WaitEvents(uint32_t) override { return false; }
  std::unique_ptr<platform::GlyphSource> OpenFont(const platform::FontDesc& desc) override {
    return platform::sdl::OpenGameFont(desc);
  }
};

bool WritePng(const std::string& path, const screens::Shot& shot) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(shot.width),
                 static_cast<png_uint_32>(shot.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<size_t>(shot.width) * 3);
    for (int32_t y = 0; y < shot.height; ++y) {
      for (int32_t x = 0; x < shot.width; ++x) {
        const assets::Rgb c = shot.Colour(x, y);
        row[static_cast<size_t>(x) * 3] = c.r;
        row[static_cast<size_t>(x) * 3 + 1] = c.g;
        row[static_cast<size_t>(x) * 3 + 2] = c.b;
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
  return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: screenshots ASSET_FOLDER OUTPUT_FOLDER [SCREEN...]\n");
    return 2;
  }
  const std::string assetFolder = std::filesystem::absolute(argv[1]).string();
  const std::filesystem::path out = std::filesystem::absolute(argv[2]);
  const std::set<std::string> wanted(argv + 3, argv + argc);

  platform::SetDisplayBackend(std::make_unique<PictureBackend>());
  std::string error;
  const std::vector<screens::Shot> shots = screens::CaptureClientScreens(assetFolder, &error);
  platform::SetDisplayBackend(nullptr);  // lets go of every font before SDL_ttf stops
  platform::sdl::CloseGameFonts();
  if (shots.empty()) {
    std::fprintf(stderr, "screenshots: %s\n", error.c_str());
    return 1;
  }
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  int written = 0;
  for (const screens::Shot& shot : shots) {
    if (!wanted.empty() && wanted.count(shot.name) == 0) continue;
    const std::string path = (out / (shot.name + ".png")).string();
    if (!WritePng(path, shot)) {
      std::fprintf(stderr, "screenshots: cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s\n", path.c_str());
    ++written;
  }
  if (written != static_cast<int>(wanted.empty() ? shots.size() : wanted.size())) {
    std::fprintf(stderr, "screenshots: unknown screen name\n");
    return 1;
  }
  return 0;
}
