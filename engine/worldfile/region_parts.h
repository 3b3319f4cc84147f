// Handing a region's parts to its record, for both world readers: a region
// is built apart and its record takes the parts only once they all exist.
#pragma once

#include <cstdint>

#include "engine/core/geometry.h"
#include "engine/scene/region.h"

namespace vxe {

// The parts every kind of region has, besides its geometry, collision and
// dynamic records.
struct RegionCommonParts {
  char* tag;
  int32_t vertexCount;
  Vector3* vertices;
  void* userData;
  void* ambientLight;  // the region takes a reference; may be null
  bool hasSphere;      // else the sphere is found from the vertices
  float sphere[4];     // centre and radius
};

// The sphere centred on the box around the region's vertices that reaches
// every vertex; a zero sphere without vertices.
void _vxeRegionBoundingSphere(Region* region);

// Hands the parts and the three records to `region`: it takes the tag,
// vertices and user data; the ambient light gains a reference.
void _vxeAttachRegionParts(Region* region, const RegionCommonParts& parts, void* geometry,
                           void* collision, void* dynamic);

}  // namespace vxe
