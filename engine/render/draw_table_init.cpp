#include "engine/draw/draw_tables.h"

// Filling the tables calls every family of draw entries, rasterizers
// included, so it is compiled above them, apart from the tables themselves.
namespace vxe {

int32_t _vxeInitDrawTables() {
  for (int32_t slot = 0; slot < kDrawTableSize; ++slot) {
    DrawTableRegion[slot] = nullptr;
    DrawTableSprite[slot] = nullptr;
    DrawTableRegionFog[slot] = nullptr;
    DrawTableSpriteFog[slot] = nullptr;
  }

  // The sprite tables are called with sprite arguments, so both hold the
  // sprite form of the empty entry.
  _vxeSetDrawEntries(kRenderMethodTransparent,
                     {_vxeDrawNone, _vxeDrawNoneSprite, _vxeDrawNone, _vxeDrawNoneSprite});

  _vxeFillUntexturedDrawEntries();
  _vxeFillTexture1DrawEntries();
  _vxeFillTexture2DrawEntries();
  _vxeFillTexture3DrawEntries();
  _vxeFillTexture4DrawEntries();
  _vxeFillTexture5DrawEntries();
  return 1;
}

}  // namespace vxe
