#pragma once
// The workbook API's formula as cell values carry it: the formula text, the
// cached result and the extent of an array formula.

#include <cstdint>

#include "engine/core/FormulaValue.h"
#include "platform/rtl/UString.h"

namespace dzv {

// Row and column counts stored minus one and the top-left flag negated, so
// that the zero value is a single top-left cell.
struct TFormulaSpan {
  int32_t RowCountMinus1 = 0;
  int32_t ColCountMinus1 = 0;
  bool NotTopLeft = false;

  static TFormulaSpan Create(int32_t rowCount, int32_t colCount, bool isTopLeft) {
    return TFormulaSpan{rowCount - 1, colCount - 1, !isTopLeft};
  }
  int32_t RowCount() const { return RowCountMinus1 + 1; }
  int32_t ColCount() const { return ColCountMinus1 + 1; }
  bool IsTopLeft() const { return !NotTopLeft; }
  void Reset() { *this = TFormulaSpan(); }
  friend bool operator==(const TFormulaSpan&, const TFormulaSpan&) = default;
};

struct TFormula {
  plat::UString Text;
  TSingleFormulaValue Result;
  TFormulaSpan Span;

  static TFormula Create(plat::UString text, const TSingleFormulaValue& result, const TFormulaSpan& span) {
    return TFormula{std::move(text), result, span};
  }
  // Text and span; the cached result is not compared.
  bool Equal(const TFormula& o) const { return Text == o.Text && Span == o.Span; }
};

}  // namespace dzv
