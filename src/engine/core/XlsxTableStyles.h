#pragma once
// The custom table styles of an xlsx styles part: each style has one slot per
// element type (whole table, header row, stripes ...), empty or an element
// with its stripe size and differential format.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/rtl/UString.h"

namespace dzv {

inline constexpr int32_t kTableStyleElementTypeCount = 28;

// The type name of a slot (wholeTable, headerRow ...); empty past the list.
plat::UStringView TableStyleTypeName(int32_t type);
// The slot of a type name; -1 for a name not in the list.
int32_t TableStyleTypeIndex(plat::UStringView name);

struct TXlsxTableStyleElement {
  bool Used = false;
  int32_t Size = 1;
  int32_t DxfIndex = -1;
};

struct TXlsxCustomTableStyle {
  plat::UString Name;
  bool Table = true;
  bool Pivot = true;
  std::array<TXlsxTableStyleElement, kTableStyleElementTypeCount> Elements{};
  int32_t ElementCount = 0;
};

struct TXlsxCustomTableStyleList {
  plat::UString DefaultTableStyle;
  plat::UString DefaultPivotStyle;
  std::vector<TXlsxCustomTableStyle> Items;
  bool IsEmpty() const { return Items.empty() && DefaultTableStyle.empty() && DefaultPivotStyle.empty(); }
};

}  // namespace dzv
