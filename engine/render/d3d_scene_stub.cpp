// Stand-in for the Direct3D back end's scene calls: no Direct3D device exists
// in this build, so a scene can never begin. The back end's module replaces
// this file.
#include "engine/core/types.h"
#include "engine/render/d3d_scene.h"

namespace vxe {

int32_t _vxeD3DBeginScene(RenderContext*, Camera*) { return kErrGeneral; }
int32_t _vxeD3DSubmitPolygon(RenderContext*, IndexedPolygon*, int32_t, RenderInfo*, uint32_t) {
  return -1;
}
int32_t _vxeD3DEndScene(RenderContext*) { return kErrGeneral; }

}  // namespace vxe
