/*
 * Evaluates the three function families declared in the header. Each one fetches its arguments
 * from the parsed list and returns the first fetch error at once. When no argument is an array it
 * calls Compute a single time. Otherwise it builds a result array, calling Compute per element
 * through ComputeElement, and hands back a 1 x 1 result as its single value.
 */
#include "engine/functions/FunctionFrame.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/formulas/ArgumentFetching.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/ValueShorthands.h"
#include "engine/formulas/WorkbookInfo.h"

namespace dzv {
namespace {

// Writes one element of a result made by FormulaArrayCreate; row and col must lie inside its
// bounds.
void Set(TFormulaValueArray2& result, int32_t row, int32_t col, TSingleFormulaValue v) {
  (*result)[static_cast<size_t>(row)][static_cast<size_t>(col)] = std::move(v);
}

}  // namespace

// Only a present array of exactly one row holding exactly one element collapses; an empty array or
// a 2 x 1 array stays an array.
TFormulaValue CollapseSingleElementArray(TFormulaValue value) {
  if (value.Kind == TFormulaValue::kArray && value.Array && value.Array->size() == 1 &&
      (*value.Array)[0].size() == 1)
    return TFormulaValue::FromSingleValue((*value.Array)[0][0]);
  return value;
}

TFormulaValue TOneDoubleArgToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                           TCalcState& state, const TBaseAggregate*) const {
  double x = 0;
  TFormulaValueArray2 array;
  TFormulaValue status = GetDoubleArg(list, info, flags, state, array, x);
  if (!status.IsEmpty()) return status;
  const bool dates1904 = info.Dates1904();
  // The scalar path has no catch around Compute, so anything it raises reaches the caller; only
  // array elements have exceptions turned into error values.
  if (!array) return FiniteResult(Compute(x, dates1904));
  const int32_t rows = RowsOf(array), cols = ColsOf(array);
  TFormulaValueArray2 result = FormulaArrayCreate(rows, cols);
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c) {
      double v = 0;
      // An element that GetArrayItemDouble refuses is skipped and keeps whatever result holds for
      // it.
      if (!GetArrayItemDouble(result, array, r, c, dates1904, 0, v)) continue;
      Set(result, r, c, ComputeElement([&] { return Compute(v, dates1904); }));
    }
  return CollapseSingleElementArray(TFormulaValue::FromArray(result));
}

TFormulaValue TOneStringArgToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                           TCalcState& state, const TBaseAggregate*) const {
  plat::UString text;
  TFormulaValueArray2 array;
  TFormulaValue status = GetStringArg(list, info, flags, state, array, text);
  if (!status.IsEmpty()) return status;
  const bool dates1904 = info.Dates1904();
  if (!array) return FiniteResult(Compute(text, dates1904));
  const int32_t rows = RowsOf(array), cols = ColsOf(array);
  TFormulaValueArray2 result = FormulaArrayCreate(rows, cols);
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c) {
      plat::UString v;
      if (!GetArrayItemString(result, array, r, c, plat::UString(), v)) continue;
      Set(result, r, c, ComputeElement([&] { return Compute(v, dates1904); }));
    }
  return CollapseSingleElementArray(TFormulaValue::FromArray(result));
}

TFormulaValue TNDoubleArgToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                         TCalcState& state, const TBaseAggregate*) const {
  const size_t n = static_cast<size_t>(std::max(ArgCount, 0));
  std::vector<double> args(n, 0.0);
  std::vector<TFormulaValueArray2> arrays(n);
  // Runs before any fetch writes into args.
  SetDefaults(args);
  bool anyArray = false;
  for (size_t i = 0; i < n; ++i) {
    TFormulaValue status = GetDoubleArg(list, info, flags, state, arrays[i], args[i]);
    if (!status.IsEmpty()) {
      // The arguments further left are not evaluated, but the list must
      // stand before this call's first argument.
      for (size_t j = i + 1; j < n; ++j) list.SkipArg();
      return status;
    }
    anyArray = anyArray || arrays[i] != nullptr;
  }
  const bool dates1904 = info.Dates1904();
  if (!anyArray) return FiniteResult(Compute(args, dates1904));

  // The result takes the largest row count and the largest column count of any array argument, so
  // arrays of 2 x 3 and 4 x 1 give a 4 x 3 result; scalar arguments repeat in every element.
  int32_t rows = 1, cols = 1;
  for (const auto& a : arrays)
    if (a) {
      rows = std::max(rows, RowsOf(a));
      cols = std::max(cols, ColsOf(a));
    }
  TFormulaValueArray2 result = FormulaArrayCreate(rows, cols);
  std::vector<double> element(n);
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c) {
      bool ok = true;
      for (size_t i = 0; i < n && ok; ++i) {
        element[i] = args[i];
        // Array arguments are read at (r, c) with their scalar value as the fallback argument; the
        // first refusal stops this element's loop and leaves the element uncomputed.
        if (arrays[i]) ok = GetArrayItemDouble(result, arrays[i], r, c, dates1904, args[i], element[i]);
      }
      if (!ok) continue;
      Set(result, r, c, ComputeElement([&] { return Compute(element, dates1904); }));
    }
  return CollapseSingleElementArray(TFormulaValue::FromArray(result));
}

}  // namespace dzv
