#pragma once
// Short makers and readers of formula values that the token and function
// sources share.

#include <cstdint>
#include <utility>

#include "engine/core/FormulaValue.h"
#include "platform/rtl/UString.h"

namespace dzv {

inline TFormulaValue Error(int32_t code) { return TFormulaValue::FromError(code); }
inline TFormulaValue Number(double x) { return TFormulaValue::FromDouble(x); }
inline TFormulaValue Text(plat::UString s) { return TFormulaValue::FromString(std::move(s)); }

inline bool IsNumberOrDate(const TFormulaValue& v) { return v.IsNumber() || v.IsDateTime(); }
// The number of a number or date-time value.
inline double NumberOf(const TFormulaValue& v) { return v.GetSingleValue().Number; }

// The size of an array value; 0 for none.
inline int32_t RowsOf(const TFormulaValueArray2& a) { return a ? static_cast<int32_t>(a->size()) : 0; }
inline int32_t ColsOf(const TFormulaValueArray2& a) {
  return a && !a->empty() ? static_cast<int32_t>((*a)[0].size()) : 0;
}

}  // namespace dzv
