#include "engine/scene/render_info.h"

#include "engine/core/object.h"
#include "engine/core/types.h"

namespace vxe {
namespace {

uint32_t (*g_userMethodCount)(const RenderContext* context) = nullptr;

}  // namespace

void _vxeSetUserMethodCountHook(uint32_t (*count)(const RenderContext* context)) {
  g_userMethodCount = count;
}

int32_t _vxeCheckRenderMethodCount(uint32_t userMethodCount, uint32_t method) {
  if ((method & kUserRenderMethodBit) == 0) return method <= kMaxRenderMethod ? 0 : kErrGeneral;
  return (method & ~kUserRenderMethodBit) < userMethodCount ? 0 : kErrGeneral;
}

int32_t _vxeCheckRenderMethod(const RenderContext* context, uint32_t method) {
  const bool known = context != nullptr && g_userMethodCount != nullptr;
  return _vxeCheckRenderMethodCount(known ? g_userMethodCount(context) : 0, method);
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
