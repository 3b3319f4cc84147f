// Reading and writing single fields of a surface's render info for the
// accessors of region polygons, sky entries and sprite faces: without the
// info a read gives the accessor's `none` and a write fails.
#pragma once

#include <cstdint>

#include "engine/core/types.h"
#include "engine/scene/render_info.h"

namespace vxe::render_info_fields {

template <typename T>
T Get(const RenderInfo* info, T RenderInfo::*field, T none) {
  return info != nullptr ? info->*field : none;
}

template <typename T>
int32_t Set(RenderInfo* info, T RenderInfo::*field, T value) {
  if (info == nullptr) return kErrGeneral;
  info->*field = value;
  return 0;
}

// The pen is the low byte of its word; a write keeps the rest of the word.
inline uint8_t GetPen(const RenderInfo* info) {
  return info != nullptr ? static_cast<uint8_t>(info->pen & 0xFFu) : 0;
}

inline int32_t SetPen(RenderInfo* info, uint8_t pen) {
  if (info == nullptr) return kErrGeneral;
  info->pen = (info->pen & ~0xFFu) | pen;
  return 0;
}

}  // namespace vxe::render_info_fields
