#include "engine/engine.h"

#include <cstring>

#include "engine/core/engine_state.h"
#include "engine/core/math_tables.h"
#include "engine/core/object.h"
#include "engine/core/types.h"
#include "engine/core/world.h"
#include "engine/draw/draw_tables.h"
#include "engine/draw/palette.h"
#include "engine/scene/actor.h"
#include "engine/scene/bitmap_file.h"
#include "engine/scene/bitmap_info.h"
#include "engine/scene/composite_sprite.h"
#include "engine/scene/hierarchical_sprite.h"
#include "engine/scene/light.h"
#include "engine/scene/particle_sprite.h"
#include "engine/scene/polyhedron.h"
#include "engine/scene/region_query.h"
#include "engine/scene/simple_sprite.h"
#include "engine/scene/sound.h"
#include "engine/scene/sphere_list.h"
#include "engine/scene/sprite2d.h"
#include "engine/scene/sprite3d.h"
#include "engine/scene/sprite4d.h"
#include "engine/scene/track.h"
#include "engine/scene/wave.h"

namespace vxe {
namespace {

// Every kind that has operations of its own (object.h): the object model
// reaches a kind's Delete, default instance and active-AI fields only
// through what these install.
constexpr void (*kKindRegistrations[])() = {
    _vxeRegisterNamedCallbackKind,        // callbacks
    _vxeRegisterRegionKind,               // regions
    _vxeRegisterActorKinds,               // actor definitions and instances
    _vxeRegisterLightKinds,               // light definitions, instances, point lights
    _vxeRegisterSimpleSpriteKinds,        // the sprites, definitions and instances
    _vxeRegisterCompositeSpriteKinds,     //
    _vxeRegister2DSpriteKinds,            //
    _vxeRegister3DSpriteKinds,            //
    _vxeRegister4DSpriteKinds,            //
    _vxeRegisterHierarchicalSpriteKinds,  //
    _vxeRegisterParticleSpriteKinds,      //
    _vxeRegisterPolyhedronKinds,          // collision shapes (and their listed-volume
    _vxeRegisterSphereListKinds,          // operations)
    _vxeRegisterTrackKinds,               // tracks
    _vxeRegisterSoundKinds,               // sounds
    _vxeRegisterWaveKind,                 // waves
    _vxeRegisterBMInfoKind,               // bitmaps
    _vxeRegisterPaletteKinds,             // palettes and pen arrays
};

int32_t CopyText(char* buffer, const char* text) {
  if (!buffer) return kErrGeneral;
  std::memcpy(buffer, text, std::strlen(text) + 1);
  return 1;
}

}  // namespace

int32_t vxeInit() {
  _vxeSetEngineStarted(false);
  // Registering cannot fail; the kinds are known before anything can make a
  // world.
  for (auto registerKinds : kKindRegistrations) registerKinds();
  _vxeInitDrawTables();  // its result is not examined
  const int32_t result = _vxeInitMathTables();
  _vxeSetEngineStarted(result == 1);
  return result;
}

int32_t vxeShutdown() {
  _vxeSetEngineStarted(false);
  _vxeFreeMathTables();
  return 0;
}

int32_t vxeLoadSharedBitmap(ResourceArchive* archive, const char* memberName, BMInfo* bitmap) {
  return LoadBitmapToSharedMemory(archive, memberName, bitmap);
}

int32_t vxeGetVersionNumber() { return kEngineVersionNumber; }
int32_t vxeGetRevision() { return kEngineRevision; }
int32_t vxeGetVersionString(char* buffer) { return CopyText(buffer, "1.56"); }
int32_t vxeGetReleaseDate(char* buffer) { return CopyText(buffer, "Aug 08 1996"); }
int32_t vxeGetBuildDate(char* buffer) { return CopyText(buffer, "Aug  8 1996"); }

}  // namespace vxe
