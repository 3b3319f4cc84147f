// Packs files into a resource archive: pack_archive OUTPUT FILE...
// Each member is named by its file's name without the folder.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/asset_format/archive_format.h"

// Reads each file named after OUTPUT whole into an archive member named by its bare file name,
// passes them to BuildArchive in command-line order and writes the returned bytes to OUTPUT. An
// unreadable input ends the run with status 1 before OUTPUT is opened, and so does any exception
// from the build or the file system; wrong usage ends it with 2.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: pack_archive OUTPUT FILE...\n");
    return 2;
  }
  try {
    std::vector<assets::ArchiveMember> members;
    for (int i = 2; i < argc; ++i) {
      std::ifstream in(argv[i], std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "pack_archive: cannot read %s\n", argv[i]);
        return 1;
      }
      assets::ArchiveMember m;
      m.name = std::filesystem::path(argv[i]).filename().string();
      m.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      members.push_back(std::move(m));
    }
    const assets::Bytes bytes = assets::BuildArchive(std::move(members));
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Tested after the write, so a failed open and a failed write both end here.
    if (!out) {
      std::fprintf(stderr, "pack_archive: cannot write %s\n", argv[1]);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pack_archive: %s\n", e.what());
    return 1;
  }
  return 0;
}
