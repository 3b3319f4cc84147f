#include "engine/scene/render_info.h"

#include "engine/core/object.h"
#include "engine/core/types.h"

namespace vxe {

int32_t _vxeCheckRenderMethodCount(uint32_t userMethodCount, uint32_t method) {
  if ((method & kUserRenderMethodBit) == 0) return method <= kMaxRenderMethod ? 0 : kErrGeneral;
  return (method & ~kUserRenderMethodBit) < userMethodCount ? 0 : kErrGeneral;
}

void* _vxeGetRenderInfoTexture(const RenderInfo* info) {
  if (info == nullptr || ObjectTypeOf(info->texture) == kNullObject) return nullptr;
  return info->texture;
}

void _vxeSetRenderInfoTexture(RenderInfo* info, void* texture) {
  if (info == nullptr) return;
  // Take the new reference first: replacing a texture by itself must not let
  // its count touch zero on the way.
  if (ObjectTypeOf(texture) == kSimpleSpriteInstance) _vxeIncrementRefCount(texture);
  if (ObjectTypeOf(info->texture) == kSimpleSpriteInstance) _vxeDecrementRefCount(info->texture);
  info->texture = texture;
}

}  // namespace vxe
