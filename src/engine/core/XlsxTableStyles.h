#pragma once
// The names of the element types of a table style (whole table, header row,
// stripes ...), in the order of a style's slots.

#include <cstdint>

#include "platform/rtl/UString.h"

namespace dzv {

inline constexpr int32_t kTableStyleElementTypeCount = 28;

// The type name of a slot (wholeTable, headerRow ...); empty past the list.
plat::UStringView TableStyleTypeName(int32_t type);
// The slot of a type name; -1 for a name not in the list.
int32_t TableStyleTypeIndex(plat::UStringView name);

}  // namespace dzv
