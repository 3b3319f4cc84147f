// Crack bands. Polygons that meet on an edge reach the device as different
// vertices (clipped apart, corners snapped to pixels), and drawn exactly
// they can leave cracks of clear colour between them. Each polygon is drawn
// exactly; besides, a band between its outline (the edges its triangles
// mark for wire frames) and that outline moved out by a fraction of a pixel
// is kept for the scene. At the end of the scene the bands are drawn by
// themselves, in the scene's order, and shown only where no polygon covered
// the frame: the cracks close and no silhouette moves.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/d3d_device.h"
#include "platform/sdl/d3d_sdl_calls.h"
#include "platform/sdl/d3d_sdl_pieces.h"
#include "platform/sdl/d3d_sdl_vertex.h"

namespace platform::sdl::d3d {

class CrackBands {
 public:
  void BeginScene() {
    bands_.Clear();
    runs_.clear();
  }
  bool Empty() const { return runs_.empty(); }

  // How far each vertex of an execute moves out from its polygon's outline.
  void Outline(const TLVertex* vertices, const DrawTriangle3D* triangles, size_t count);
  // Where the next execute's bands begin (for EndExecute).
  size_t Mark() const { return bands_.solid.size(); }
  // The bands between the triangle's outer edges (`flags`) and those edges
  // moved out by its vertices' (`index`) shifts, in n pieces along each
  // edge as a textured triangle's own pieces are (the same texture
  // coordinates on both sides).
  void Add(const ExecuteStyle& style, const PieceCutter& cutter, const CutVertex (&p)[3],
           const std::array<uint16_t, 3>& index, uint16_t flags, int32_t n);
  // The bands added since `mark` are the execute's, drawn at the end in its
  // style.
  void EndExecute(const ExecuteStyle& style, size_t mark, RendererCalls& calls);
  // The scene's bands, execute by execute, into the renderer's target.
  void Draw(RendererCalls& calls, DrawCounts3D* counts) const;

 private:
  struct Shift {
    float nx[2], ny[2];  // outward unit normals of the outer edges met so far
    int32_t edges;
    float dx, dy;
  };
  // One execute's bands and how they are drawn.
  struct Run {
    ExecuteStyle style;
    size_t from, to;             // vertices in bands_
    std::vector<size_t> breaks;  // where a new call begins (RendererCalls::ReorderAndBreak)
  };

  void Widen(CutVertex (&p)[3], const std::array<uint16_t, 3>& index) const;

  std::vector<Shift> shifts_;  // by vertex, of the execute being drawn
  TriangleLists bands_;        // the scene's
  std::vector<Run> runs_;      // of bands_, by execute
};

}  // namespace platform::sdl::d3d
