/*
 * Defines the four dispatch tables (zero-initialised, being namespace-scope arrays), the
 * draw-nothing entries of method 0, and the checked store by which a family filler writes one
 * method's four entries into the same slot of each table.
 */
#include "engine/draw/draw_tables.h"

#include "engine/core/types.h"

namespace vxe {

RegionDrawEntry DrawTableRegion[kDrawTableSize];
SpriteDrawEntry DrawTableSprite[kDrawTableSize];
RegionDrawEntry DrawTableRegionFog[kDrawTableSize];
SpriteDrawEntry DrawTableSpriteFog[kDrawTableSize];

int32_t _vxeDrawNone(RenderContext*, IndexedPolygon*, RenderInfo*) { return 1; }

int32_t _vxeDrawNoneSprite(RenderContext*, int32_t, RenderInfo*) { return 1; }

int32_t _vxeSetDrawEntries(uint32_t method, const DrawEntrySet& entries) {
  if (!_vxeRenderMethodHasDrawEntry(method)) return kErrGeneral;
  // All four are checked before any write, so a slot is filled in every table or in none.
  if (entries.region == nullptr || entries.sprite == nullptr || entries.regionFog == nullptr ||
      entries.spriteFog == nullptr) {
    return kErrGeneral;
  }
  DrawTableRegion[method] = entries.region;
  DrawTableSprite[method] = entries.sprite;
  DrawTableRegionFog[method] = entries.regionFog;
  DrawTableSpriteFog[method] = entries.spriteFog;
  return 0;
}

}  // namespace vxe
