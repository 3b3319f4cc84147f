/*
 * Fills a region record from separately built parts, for both world readers. The record takes the
 * tag, vertices, user data and the three records. Its bounding sphere is either taken as given or
 * derived from the vertices by _vxeRegionBoundingSphere, and the ambient light gains one
 * reference.
 */
#include "engine/worldfile/region_parts.h"

#include <cmath>

#include "engine/core/object.h"
#include "engine/scene/volume.h"

namespace vxe {

void _vxeRegionBoundingSphere(Region* region) {
  OffsetSphereVolume& sphere = region->boundingSphere;
  sphere.type = kOffsetSphereVolume;
  // With no vertices the region gets a zero sphere at the origin.
  if (region->vertexCount <= 0 || region->vertices == nullptr) {
    sphere.centre[0] = sphere.centre[1] = sphere.centre[2] = 0.0f;
    sphere.radius = 0.0f;
    return;
  }
  // The bounds start at ±1e30, so the first vertex replaces them on each axis.
  float low[3] = {1e30f, 1e30f, 1e30f};
  float high[3] = {-1e30f, -1e30f, -1e30f};
  for (int32_t i = 0; i < region->vertexCount; ++i) {
    const float p[3] = {region->vertices[i].x, region->vertices[i].y, region->vertices[i].z};
    for (int k = 0; k < 3; ++k) {
      if (p[k] < low[k]) low[k] = p[k];
      if (p[k] > high[k]) high[k] = p[k];
    }
  }
  // The centre is the middle of the box: x from -2 to 4 gives 1.
  for (int k = 0; k < 3; ++k) sphere.centre[k] = (low[k] + high[k]) * 0.5f;
  float reach[3] = {0.0f, 0.0f, 0.0f};
  for (int32_t i = 0; i < region->vertexCount; ++i) {
    const float p[3] = {region->vertices[i].x, region->vertices[i].y, region->vertices[i].z};
    for (int k = 0; k < 3; ++k) {
      const float d = std::fabs(p[k] - sphere.centre[k]);
      if (d > reach[k]) reach[k] = d;
    }
  }
  // The radius is the length of the largest per-axis reach, which is the box's half-diagonal. For
  // a box from (-2,0,0) to (4,2,2), the reach is (3,1,1) and the radius is sqrt(11), about 3.32.
  // Every vertex lies inside it.
  sphere.radius = std::sqrt(reach[0] * reach[0] + reach[1] * reach[1] + reach[2] * reach[2]);
}

void _vxeAttachRegionParts(Region* region, const RegionCommonParts& parts, void* geometry,
                           void* collision, void* dynamic) {
  region->header.tag = parts.tag;
  // Flags always start cleared, whatever the record held before.
  region->header.flags = 0;
  region->vertexCount = parts.vertexCount;
  region->vertices = parts.vertices;
  region->geometry = geometry;
  region->collision = collision;
  region->dynamic = dynamic;
  region->userData = parts.userData;
  // A sphere given in the file is used as written, without checking it against the vertices.
  if (parts.hasSphere) {
    region->boundingSphere.type = kOffsetSphereVolume;
    for (int k = 0; k < 3; ++k) region->boundingSphere.centre[k] = parts.sphere[k];
    region->boundingSphere.radius = parts.sphere[3];
  } else {
    _vxeRegionBoundingSphere(region);
  }
  // The region holds a reference, so the light must stay alive while the region does.
  if (parts.ambientLight != nullptr) _vxeIncrementRefCount(parts.ambientLight);
}

}  // namespace vxe
