// World files at scale: a generated world of box rooms in a row, each with
// five walls (three of them textured), six obstacles and a visibility tree,
// written in the ASCII language, in the binary token form (the ASCII
// scanner's own tokens, re-encoded) and as a fragment file, each both on
// disk and inside an archive. Rates count the bytes of the file read.
//
// Comparisons are made inside one benchmark so that their ratio comes from
// one run: binary from disk against binary from the archive, and destroying
// a world of 4x the regions against the smaller one. Run with
// --benchmark_repetitions=5 and compare medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "engine/core/memory.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/scene/archive.h"
#include "engine/worldfile/binary_scanner.h"
#include "engine/worldfile/file_source.h"
#include "engine/worldfile/fragment.h"
#include "engine/worldfile/parser_context.h"
#include "engine/worldfile/token_source.h"
#include "engine/worldfile/tokens.h"
#include "engine/worldfile/world_loader.h"

namespace {

using vxe::bench::Bytes;
using Clock = std::chrono::steady_clock;

// The large world's region count; the growth benchmark compares it with a world of a quarter as
// many rooms, 2750 here.
constexpr int32_t kLargeRegions = 11000;
constexpr int32_t kSmallRegions = kLargeRegions / 4;

// Thin wrappers over the asset writers, so the encoders below read as a list of fields; PutF
// stores a float's exact bit pattern through Put32.
void Put16(Bytes& out, uint32_t v) { assets::AppendInt16(out, static_cast<uint16_t>(v)); }
void Put32(Bytes& out, uint32_t v) { assets::AppendInt32(out, v); }
void PutF(Bytes& out, float f) { Put32(out, std::bit_cast<uint32_t>(f)); }

// Always takes three numbers; callers with fewer placeholders pass a spare 0 that the format never
// reads. Output longer than the 96-byte buffer is cut short by snprintf.
std::string Fmt(const char* format, double a, double b, double c) {
  char buf[96];
  std::snprintf(buf, sizeof buf, format, a, b, c);
  return buf;
}

// Room i spans x from 10 i to 10 i + 10; it sees its neighbours.
std::string AsciiWorld(int32_t regions) {
  // Reserving an estimated size per room up front keeps the thousands of appends below from
  // regrowing the string over and over.
  std::string t;
  t.reserve(static_cast<size_t>(regions) * 2900);
  t += "LIGHTDEFINITION TAG \"ambient\" NUMFRAMES 1 LIGHTLEVELS 0.5 ENDLIGHTDEFINITION\n";
  t += "SIMPLESPRITEDEF 1 SIMPLESPRITETAG \"stone\" NUMFRAMES 1 FRAME \"tex.bmp\" \"stonebm\"\n"
       "ENDSIMPLESPRITEDEF 1\n";
  t += "NUMREGIONS " + std::to_string(regions) + "\n";
  // Each wall's corners as 1-based indices into the room's eight vertices; FragmentOf uses the
  // same walls with 0-based indices.
  static const int kWalls[5][4] = {
      {4, 2, 1, 3}, {5, 6, 8, 7}, {1, 2, 6, 5}, {8, 4, 3, 7}, {7, 3, 1, 5}};
  for (int32_t r = 0; r < regions; ++r) {
    const double x0 = 10.0 * r;
    t += "REGION " + std::to_string(r + 1) + " REGIONTAG \"room" + std::to_string(r) +
         "\" AMBIENTLIGHT \"ambient\"\n";
    t += "  NUMREGIONVERTEX 8 NUMRENDERVERTICES 8\n ";
    // Vertex v takes bit 0 for x, bit 1 for y and bit 2 for z, so vertex 5 (binary 101) of room 2
    // is at (30, 0, 10).
    for (int v = 0; v < 8; ++v) {
      t += Fmt(" XYZ %.1f %.1f %.1f", x0 + ((v & 1) ? 10.0 : 0.0), (v & 2) ? 10.0 : 0.0,
               (v & 4) ? 10.0 : 0.0);
    }
    t += "\n  NUMWALLS 5\n";
    for (int w = 0; w < 5; ++w) {
      t += "  WALL " + std::to_string(w + 1) + (w == 0 ? " FLOOR" : "") +
           " NUMVERTICES 4 VERTEXLIST";
      for (int k : kWalls[w]) {
        t += ' ';
        t += static_cast<char>('0' + k);
      }
      // The first three walls are textured with the shared "stone" sprite, its UV origin at the
      // room's own x; the other two are solid fills.
      if (w < 3) {
        t += " RENDERMETHOD TEXTURE1 RENDERINFO BRIGHTNESS 0.75\n"
             "    SIMPLESPRITEINST DEFINITION \"stone\" ENDSIMPLESPRITEINST\n" +
             Fmt("    UVORIGIN %.1f %.1f %.1f UAXIS 10.0 10.0 0.0 0.0 VAXIS 10.0 0.0 10.0 0.0\n",
                 x0, 0.0, 0.0) +
             "  ENDRENDERINFO ENDWALL " + std::to_string(w + 1) + "\n";
      } else {
        t += " RENDERMETHOD SOLIDFILL ENDWALL " + std::to_string(w + 1) + "\n";
      }
    }
    t += "  NUMOBSTACLES 5 NUMCUTTINGOBSTACLES 0\n";
    for (int o = 0; o < 5; ++o) {
      t += "  OBSTACLE " + std::to_string(o + 1) + " PLANE 0 " + std::to_string(o + 1) +
           " NEXTREGION 0" + (o == 0 ? " FLOOR" : "") + " ENDOBSTACLE " + std::to_string(o + 1) +
           "\n";
    }
    // The 1-based room each room sees: the next one, or the previous one for the last room, or
    // room 1 when there is only one. With three rooms, rooms 1, 2 and 3 see 2, 3 and 2.
    const int32_t seen = r + 1 < regions ? r + 2 : (r > 0 ? r : 1);
    t += "  VISTREE NUMVISNODE 1 NUMVISLIST 1\n"
         "    VISNODE 1 NORMALABCD 0.0 0.0 0.0 0.0 VISLISTINDEX 1 FRONTTREE 0 BACKTREE 0 "
         "ENDVISNODE 1\n"
         "    VISIBLELIST 1 RANGE 1 " +
         std::to_string(seen) + " ENDVISIBLELIST 1\n  ENDVISTREE\nENDREGION " +
         std::to_string(r + 1) + "\n";
  }
  // A balanced plane tree over x.
  struct Node {
    int32_t lo, hi;
  };
  t += "WORLDTREE NUMWORLDNODES " + std::to_string(2 * regions - 1) + "\n";
  // Nodes are split breadth first, and text is emitted in the same order, so the node at all[i] is
  // written as WORLDNODE i + 1.
  std::vector<Node> all{{0, regions}};
  std::vector<std::string> text;
  for (size_t i = 0; i < all.size(); ++i) {
    const Node n = all[i];
    // A one-room range becomes a leaf naming that room's 1-based region.
    if (n.hi - n.lo == 1) {
      text.push_back(Fmt("WORLDNODE %.0f NORMALABCD 0.0 0.0 0.0 0.0 WORLDREGIONTAG %.0f", i + 1.0,
                         n.lo + 1.0, 0) +
                     " FRONTTREE 0 BACKTREE 0 ENDWORLDNODE\n");
      continue;
    }
    const int32_t mid = (n.lo + n.hi) / 2;
    // The 1-based number that the lower half is about to receive; the upper half gets the next
    // one. For 3 rooms: node 1 splits at mid 1 with plane x - 10, backed by node 2 (room 1) and
    // fronted by node 3, which splits again into nodes 4 and 5, five nodes in all, as 2 * regions
    // - 1 says.
    const size_t back = all.size() + 1;
    all.push_back({n.lo, mid});
    all.push_back({mid, n.hi});
    text.push_back(Fmt("WORLDNODE %.0f NORMALABCD 1.0 0.0 0.0 %.1f", i + 1.0, -10.0 * mid, 0) +
                   " WORLDREGIONTAG 0 FRONTTREE " + std::to_string(back + 1) + " BACKTREE " +
                   std::to_string(back) + " ENDWORLDNODE\n");
  }
  for (const std::string& line : text) t += line;
  t += "ENDWORLDTREE\n";
  return t;
}

// The ASCII scanner's tokens of `text`, written in the binary form.
Bytes BinaryOf(const std::string& text) {
  // The output opens with the binary signature, followed by one record per token in the order the
  // ASCII scanner yields them.
  Bytes out(std::begin(vxe::kBinaryWorldSignature), std::end(vxe::kBinaryWorldSignature));
  std::FILE* stream = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), stream);
  std::rewind(stream);
  vxe::ParserContext* context = vxe::parCreateContext(nullptr, nullptr);
  vxe::FileSource* source = vxe::parOpenStreamSource(stream, "gen.wld");
  vxe::TokenSource* tokens = vxe::parCreateTokenSource(context, source);
  context->tokenSource = tokens;
  for (;;) {
    const int32_t code = vxe::parNextToken(tokens);
    const vxe::ParserValue& v = context->tokenValue;
    // Zero or a negative code ends the scan.
    if (code <= 0) break;
    if (code == vxe::kTokenName || code == vxe::kTokenQuotedString) {
      // The string is copied before the scanner's buffer is freed two lines down. Its bytes are
      // written behind a tag byte and a length byte, each XORed with the 8-byte key taken in turn.
      const std::string s = v.w[0].s;
      out.push_back(code == vxe::kTokenName ? 0x04 : 0x10);
      out.push_back(static_cast<uint8_t>(s.size()));
      for (size_t i = 0; i < s.size(); ++i) {
        out.push_back(static_cast<uint8_t>(s[i]) ^ vxe::kBinaryWorldKey[i % 8]);
      }
      vxe::_vxeFree(v.w[0].p);
    } else if (code == vxe::kTokenInteger) {
      out.push_back(0x0A);
      Put32(out, static_cast<uint32_t>(v.w[0].i));
    } else if (code == vxe::kTokenFloat) {
      out.push_back(0x0C);
      PutF(out, v.w[0].f);
    } else if (code == vxe::kTokenRenderMethod) {
      out.push_back(0x70);
      Put32(out, v.w[0].u);
    } else if (code < 0x80) {
      out.push_back(static_cast<uint8_t>(code));
    } else {
      out.push_back(static_cast<uint8_t>(0x80 | (code >> 8)));
      out.push_back(static_cast<uint8_t>(code));
    }
  }
  context->tokenSource = nullptr;
  vxe::parDestroyTokenSource(tokens);
  vxe::parCloseSource(source);
  vxe::parFreeSource(source);
  vxe::parDestroyContext(context);
  return out;
}

// The same rooms as a fragment file (one texture instance shared by the
// walls, which the format allows).
Bytes FragmentOf(int32_t regions) {
  // Offset 0 holds a lone NUL, so no real name starts there. name() appends a NUL-ended string and
  // returns its offset negated: "ambient" lands at 1 and gives -1, the table grows to 9 bytes, and
  // "stonebm" then gives -9.
  std::string names(1, '\0');
  auto name = [&](const std::string& n) {
    const int32_t at = static_cast<int32_t>(names.size());
    names += n;
    names.push_back('\0');
    return -at;
  };
  std::vector<std::pair<uint32_t, Bytes>> fragments;
  // Returns the fragment's 1-based index, which later fragments store to refer back to it.
  auto add = [&](uint32_t type, Bytes body) {
    fragments.emplace_back(type, std::move(body));
    return static_cast<int32_t>(fragments.size());
  };
  auto scrambled = [](Bytes& out, const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) {
      out.push_back(static_cast<uint8_t>(s[i]) ^ vxe::kFragmentScrambleKey[i % 8]);
    }
  };
  Bytes b;
  Put32(b, static_cast<uint32_t>(name("ambient")));
  Put32(b, 0), Put32(b, 1), PutF(b, 0.5f);
  // The ASCII light's single frame at level 0.5, then a second fragment that refers to it by
  // index.
  const int32_t lightDef = add(27, b);
  b.clear(), Put32(b, 0), Put32(b, static_cast<uint32_t>(lightDef));
  const int32_t light = add(28, b);
  b.clear(), Put32(b, static_cast<uint32_t>(name("stonebm")));
  // Eight bytes, the seven letters and their NUL, scrambled with the same repeating key as the
  // name table.
  Put16(b, 8), scrambled(b, std::string("tex.bmp", 8));
  const int32_t bitmap = add(3, b);
  // The texture chain: bitmap, then sprite definition naming it, then the instance that every
  // textured wall refers to.
  b.clear(), Put32(b, static_cast<uint32_t>(name("stone"))), Put32(b, 0), Put32(b, 1);
  Put32(b, static_cast<uint32_t>(bitmap));
  const int32_t spriteDef = add(4, b);
  b.clear(), Put32(b, 0), Put32(b, static_cast<uint32_t>(spriteDef)), Put32(b, 0);
  const int32_t texture = add(5, b);
  static const uint32_t kWalls[5][4] = {
      {3, 1, 0, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {7, 3, 2, 6}, {6, 2, 0, 4}};
  for (int32_t r = 0; r < regions; ++r) {
    const float x0 = 10.0f * static_cast<float>(r);
    b.clear();
    Put32(b, static_cast<uint32_t>(name("room" + std::to_string(r))));
    // The region's fixed header words, among them the light fragment's index.
    for (uint32_t w : {0u, static_cast<uint32_t>(light), 8u, 0u, 8u, 5u, 5u, 0u, 1u, 1u}) {
      Put32(b, w);
    }
    for (int v = 0; v < 8; ++v) {
      PutF(b, x0 + ((v & 1) ? 10.0f : 0.0f));
      PutF(b, (v & 2) ? 10.0f : 0.0f);
      PutF(b, (v & 4) ? 10.0f : 0.0f);
    }
    for (int w = 0; w < 5; ++w) {
      // The first wall is marked floor, as the ASCII world does; each wall lists 4 corners.
      Put32(b, w == 0 ? 1 : 0), Put32(b, 4);
      for (uint32_t k : kWalls[w]) Put32(b, k);
      if (w < 3) {
        Put32(b, 0x107), Put32(b, 0x2 | 0x8 | 0x10);
        PutF(b, 0.75f), Put32(b, static_cast<uint32_t>(texture));
        // The UV origin at the room's x, then the two axes.
        for (float f : {x0, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f}) PutF(b, f);
      } else {
        Put32(b, 7), Put32(b, 0);
      }
    }
    for (uint32_t o = 0; o < 5; ++o) {
      // Five obstacles per room, the first again carrying the floor mark as in the ASCII text.
      Put32(b, o == 0 ? 1 : 0), Put32(b, 0), Put32(b, 13), Put32(b, o);
    }
    for (int k = 0; k < 4; ++k) PutF(b, 0.0f);
    Put32(b, 1), Put32(b, 0), Put32(b, 0);
    const int32_t seen = r + 1 < regions ? r + 1 : (r > 0 ? r - 1 : 0);
    Put16(b, 1), Put16(b, static_cast<uint32_t>(seen));
    Put32(b, 0);
    add(34, b);
  }
  // The plane tree, balanced over x.
  struct Node {
    int32_t lo, hi;
  };
  std::vector<Node> all{{0, regions}};
  Bytes tree;
  // The tree fragment starts with its node count, and nodes are numbered breadth first exactly as
  // in AsciiWorld.
  Put32(tree, 0), Put32(tree, static_cast<uint32_t>(2 * regions - 1));
  for (size_t i = 0; i < all.size(); ++i) {
    const Node n = all[i];
    if (n.hi - n.lo == 1) {
      for (int k = 0; k < 4; ++k) PutF(tree, 0.0f);
      Put32(tree, static_cast<uint32_t>(n.lo + 1)), Put32(tree, 0), Put32(tree, 0);
      continue;
    }
    const int32_t mid = (n.lo + n.hi) / 2;
    const uint32_t back = static_cast<uint32_t>(all.size() + 1);
    all.push_back({n.lo, mid});
    all.push_back({mid, n.hi});
    // The splitting plane x = 10 * mid, its front child the upper half of the rooms.
    PutF(tree, 1.0f), PutF(tree, 0.0f), PutF(tree, 0.0f), PutF(tree, -10.0f * mid);
    Put32(tree, 0), Put32(tree, back + 1), Put32(tree, back);
  }
  add(33, tree);

  Bytes out = {0x02, 0x3D, 'Q', 'Z'};
  uint32_t largest = 0;
  // The header records the largest fragment body, found by a pass over all of them before anything
  // is written.
  for (const auto& f : fragments) largest = std::max<uint32_t>(largest, f.second.size());
  Put32(out, 0x15400);
  Put32(out, static_cast<uint32_t>(fragments.size()));
  Put32(out, static_cast<uint32_t>(regions));
  Put32(out, largest);
  Put32(out, static_cast<uint32_t>(names.size()));
  Put32(out, 0);
  // The name table follows the header scrambled; then each fragment is written as its body's size,
  // its type and its body.
  scrambled(out, names);
  for (const auto& f : fragments) {
    Put32(out, static_cast<uint32_t>(f.second.size()));
    Put32(out, f.first);
    out.insert(out.end(), f.second.begin(), f.second.end());
  }
  return out;
}

// The generated files of one world size, in a directory of their own that
// is the working directory while loading (disk files are named relative to
// it, as the world files name "tex.bmp").
class WorldFiles {
 public:
  explicit WorldFiles(int32_t regions) {
    // The random number keeps separate runs from sharing a directory, and the region count keeps
    // the two world sizes apart.
    dir_ = std::filesystem::temp_directory_path() /
           ("vxe-world-bench-" + std::to_string(std::random_device{}()) + "-" +
            std::to_string(regions));
    std::filesystem::create_directories(dir_);
    // All three forms are built from the same rooms, written to disk next to an 8 x 8 texture, and
    // bundled with it into one archive, so every load finds "tex.bmp" either way.
    const std::string text = AsciiWorld(regions);
    ascii = Bytes(text.begin(), text.end());
    binary = BinaryOf(text);
    fragment = FragmentOf(regions);
    // An 8 x 8 texture.
    const Bytes texture = vxe::bench::SquareBitmap(8, [](int32_t i) { return i * 3; });
    Write("world.wld", ascii);
    Write("world.bin", binary);
    Write("world.frg", fragment);
    Write("tex.bmp", texture);
    Write("world.vxe", assets::BuildArchive({{"world.wld", ascii},
                                             {"world.bin", binary},
                                             {"world.frg", fragment},
                                             {"tex.bmp", texture}}));
  }
  // Runs when the function-local static is destroyed at exit, deleting every generated file.
  ~WorldFiles() { std::filesystem::remove_all(dir_); }
  WorldFiles(const WorldFiles&) = delete;
  WorldFiles& operator=(const WorldFiles&) = delete;

  // Loads one file into a new world, from disk or from the archive.
  vxe::World* Load(const char* file, bool fromArchive) const {
    // Disk files and the archive are opened by relative name, so the working directory is switched
    // for the load and restored afterwards.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    vxe::World* world = vxe::CreateWorld(nullptr, 0, nullptr);
    vxe::ResourceArchive* archive = fromArchive ? vxe::OpenArchive("world.vxe", 20) : nullptr;
    const int32_t result = vxe::LoadWorld(file, world, archive);
    vxe::CloseArchive(archive);
    std::filesystem::current_path(previous);
    // A failed load destroys the partly built world, so callers only ever see a loaded world or
    // null.
    if (result != 0) {
      vxe::DestroyWorld(world);
      return nullptr;
    }
    return world;
  }

  Bytes ascii, binary, fragment;

 private:
  void Write(const char* name, const Bytes& bytes) const {
    vxe::bench::WriteFile(dir_ / name, bytes);
  }
  std::filesystem::path dir_;
};

// Built on first call and kept for the whole process, so the costly generation falls before the
// timed loops that use it.
const WorldFiles& Large() {
  static const WorldFiles files(kLargeRegions);
  return files;
}
const WorldFiles& Small() {
  static const WorldFiles files(kSmallRegions);
  return files;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// One load per iteration; the world's destruction is outside the timing.
void LoadBench(benchmark::State& state, const char* file, const Bytes WorldFiles::*bytes,
               bool fromArchive) {
  // Held for the whole benchmark, around every load and destroy.
  const vxe::bench::EngineStarted engine;
  const WorldFiles& files = Large();
  for (auto _ : state) {
    const auto start = Clock::now();
    vxe::World* world = files.Load(file, fromArchive);
    // Only the load counts; DestroyWorld runs after the time is recorded, and manual time is what
    // the registration uses.
    state.SetIterationTime(Seconds(Clock::now() - start));
    if (world == nullptr) {
      state.SkipWithError("the world did not load");
      return;
    }
    vxe::DestroyWorld(world);
  }
  // The member pointer picks which generated form the bytes rate is measured against, matching the
  // file that was loaded.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>((files.*bytes).size()));
  state.counters["regions"] = kLargeRegions;
}

void BM_LoadAsciiFromDisk(benchmark::State& s) {
  LoadBench(s, "world.wld", &WorldFiles::ascii, false);
}
void BM_LoadAsciiFromArchive(benchmark::State& s) {
  LoadBench(s, "world.wld", &WorldFiles::ascii, true);
}
void BM_LoadBinaryFromDisk(benchmark::State& s) {
  LoadBench(s, "world.bin", &WorldFiles::binary, false);
}
void BM_LoadBinaryFromArchive(benchmark::State& s) {
  LoadBench(s, "world.bin", &WorldFiles::binary, true);
}
void BM_LoadFragmentFromDisk(benchmark::State& s) {
  LoadBench(s, "world.frg", &WorldFiles::fragment, false);
}
void BM_LoadFragmentFromArchive(benchmark::State& s) {
  LoadBench(s, "world.frg", &WorldFiles::fragment, true);
}

// The ASCII scanner alone over the large world in memory (through a stream
// source): every byte of the file is read once per iteration.
void BM_ScanAscii(benchmark::State& state) {
  const vxe::bench::EngineStarted engine;
  const Bytes& text = Large().ascii;
  std::FILE* stream = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), stream);
  int64_t tokens = 0;
  for (auto _ : state) {
    // The same open stream is rewound and wrapped in a fresh context and source each iteration.
    std::rewind(stream);
    vxe::ParserContext* context = vxe::parCreateContext(nullptr, nullptr);
    vxe::FileSource* source = vxe::parOpenStreamSource(stream, "gen.wld");
    vxe::TokenSource* tokenSource = vxe::parCreateTokenSource(context, source);
    context->tokenSource = tokenSource;
    for (;;) {
      const int32_t code = vxe::parNextToken(tokenSource);
      if (code <= 0) break;
      if (code == vxe::kTokenName || code == vxe::kTokenQuotedString) {
        // Name and string tokens come with a buffer that the caller has to free.
        vxe::_vxeFree(context->tokenValue.w[0].p);
      }
      ++tokens;
    }
    context->tokenSource = nullptr;
    vxe::parDestroyTokenSource(tokenSource);
    vxe::parFreeSource(source);  // the stream stays open
    vxe::parDestroyContext(context);
  }
  std::fclose(stream);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
  // Averaged per iteration, so it reads as the number of tokens in one scan.
  state.counters["tokens"] =
      benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kAvgIterations);
}

// Binary from disk against binary from the archive, alternating in each
// iteration; the counter is the ratio of the two times.
void BM_BinaryDiskOverArchive(benchmark::State& state) {
  const vxe::bench::EngineStarted engine;
  const WorldFiles& files = Large();
  double disk = 0.0;
  double archive = 0.0;
  for (auto _ : state) {
    auto start = Clock::now();
    vxe::World* a = files.Load("world.bin", false);
    const double d = Seconds(Clock::now() - start);
    start = Clock::now();
    vxe::World* b = files.Load("world.bin", true);
    const double m = Seconds(Clock::now() - start);
    // The reported time is both loads; the ratio counter keeps them apart. With disk loads of 30
    // ms and archive loads of 20 ms, disk_over_archive is 1.5.
    state.SetIterationTime(d + m);
    disk += d;
    archive += m;
    // Checked only after both loads, so each iteration's two timings are taken the same way.
    if (a == nullptr || b == nullptr) {
      state.SkipWithError("the world did not load");
      return;
    }
    vxe::DestroyWorld(a);
    vxe::DestroyWorld(b);
  }
  state.counters["disk_over_archive"] = disk / archive;
}

// DestroyWorld of the large world against the world of a quarter of its
// regions; the counter is the ratio of the two times (4 when linear).
void BM_DestroyWorldGrowth(benchmark::State& state) {
  const vxe::bench::EngineStarted engine;
  const WorldFiles& large = Large();
  const WorldFiles& small = Small();
  double largeTime = 0.0;
  double smallTime = 0.0;
  for (auto _ : state) {
    // Both worlds come from the archive and their loads stay outside the timing; only the two
    // destroys are measured.
    vxe::World* a = small.Load("world.wld", true);
    vxe::World* b = large.Load("world.wld", true);
    if (a == nullptr || b == nullptr) {
      state.SkipWithError("the world did not load");
      return;
    }
    auto start = Clock::now();
    vxe::DestroyWorld(a);
    const double s = Seconds(Clock::now() - start);
    start = Clock::now();
    vxe::DestroyWorld(b);
    const double l = Seconds(Clock::now() - start);
    // The iteration time is the large destroy alone; the small one feeds only the counters.
    state.SetIterationTime(l);
    smallTime += s;
    largeTime += l;
  }
  state.counters["small_s"] = benchmark::Counter(smallTime, benchmark::Counter::kAvgIterations);
  state.counters["large_s"] = benchmark::Counter(largeTime, benchmark::Counter::kAvgIterations);
  // With 4 ms for the large world and 1 ms for the small one the ratio is 4, what linear cost in
  // regions gives for four times the rooms.
  state.counters["large_over_small"] = largeTime / smallTime;
}

// Runs on wall time, since it never sets an iteration time; the others report only what they time
// themselves.
BENCHMARK(BM_ScanAscii)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAsciiFromDisk)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAsciiFromArchive)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBinaryFromDisk)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBinaryFromArchive)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFragmentFromDisk)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFragmentFromArchive)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BinaryDiskOverArchive)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DestroyWorldGrowth)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
