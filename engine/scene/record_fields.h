// Reading and writing single fields of an optional record, for the many
// accessors that read a field of a record that may be missing (a region's
// geometry, a sound manager, a surface's render info): without the record a
// read gives the accessor's `none` and a write fails.
#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/core/types.h"
#include "engine/scene/render_info.h"

namespace vxe::record_fields {

template <typename R, typename T>
T Get(const R* record, T R::*field, std::type_identity_t<T> none) {
  return record != nullptr ? record->*field : none;
}

template <typename R, typename T>
int32_t Set(R* record, T R::*field, std::type_identity_t<T> value) {
  if (record == nullptr) return kErrGeneral;
  record->*field = value;
  return 0;
}

// A render info's pen is the low byte of its word; a write keeps the rest.
inline uint8_t GetPen(const RenderInfo* info) {
  return info != nullptr ? static_cast<uint8_t>(info->pen & 0xFFu) : 0;
}

inline int32_t SetPen(RenderInfo* info, uint8_t pen) {
  if (info == nullptr) return kErrGeneral;
  info->pen = (info->pen & ~0xFFu) | pen;
  return 0;
}

}  // namespace vxe::record_fields
