#pragma once
// Helpers the worksheet functions share: skipping the arguments a walk leaves
// unevaluated, the elements of an array and the workbook of an area.

#include <cstdint>

#include "engine/core/FormulaValue.h"
#include "engine/formulas/FormulaWorkbook.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/WorkbookInfo.h"

namespace dzv {

// Moves the list back over the arguments a walk leaves unevaluated, so that
// it stands before the call's first argument.
inline void SkipRest(TParsedTokenList& list, int32_t count) {
  for (int32_t i = 0; i < count; ++i)
    if (!list.SkipArg()) return;
}

// Calls f on each element of the array, row by row, until f answers false.
template <typename F>
void ForEachElement(const TFormulaValueArray2& array, F&& f) {
  if (!array) return;
  for (const auto& row : *array)
    for (const TSingleFormulaValue& e : row)
      if (!f(e)) return;
}

// The first error element of the array, row by row; null when none is.
inline const TSingleFormulaValue* FirstErrorElement(const TFormulaValueArray2& array) {
  const TSingleFormulaValue* error = nullptr;
  ForEachElement(array, [&](const TSingleFormulaValue& e) {
    if (e.IsError()) error = &e;
    return error == nullptr;
  });
  return error;
}

// The workbook an address points into: its own, else the context's.
inline IFormulaWorkbook& BookOf(const TAddress& a, TWorkbookInfo& info) {
  if (auto* book = dynamic_cast<IFormulaWorkbook*>(a.Workbook)) return *book;
  return *info.Xls();
}

}  // namespace dzv
