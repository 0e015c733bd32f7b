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
  static TFormulaSpan SingleCell() { return TFormulaSpan(); }
  int32_t RowCount() const { return RowCountMinus1 + 1; }
  int32_t ColCount() const { return ColCountMinus1 + 1; }
  void SetRowCount(int32_t rowCount) { RowCountMinus1 = rowCount - 1; }
  void SetColCount(int32_t colCount) { ColCountMinus1 = colCount - 1; }
  bool IsTopLeft() const { return !NotTopLeft; }
  void SetTopLeft(bool isTopLeft) { NotTopLeft = !isTopLeft; }
  // At most one row and one column.
  bool IsOneCell() const { return RowCount() <= 1 && ColCount() <= 1; }
  void Clear() { *this = TFormulaSpan(); }
  void Reset() { Clear(); }
  bool Equal(const TFormulaSpan& o) const { return *this == o; }
  bool NotEqual(const TFormulaSpan& o) const { return !(*this == o); }
  friend bool operator==(const TFormulaSpan&, const TFormulaSpan&) = default;
};

struct TFormula {
  plat::UString Text;
  TSingleFormulaValue Result;
  TFormulaSpan Span;

  static TFormula Create(plat::UString text, const TSingleFormulaValue& result, const TFormulaSpan& span) {
    return TFormula{std::move(text), result, span};
  }
  // An empty cached result and a single-cell span.
  static TFormula Create(plat::UString text) { return TFormula{std::move(text), TSingleFormulaValue(), TFormulaSpan()}; }
  static TFormula Create(plat::UString text, const TSingleFormulaValue& result) {
    return TFormula{std::move(text), result, TFormulaSpan()};
  }
  void SetText(plat::UString text) { Text = std::move(text); }
  // Empty result, empty text, single-cell span.
  void Clear() { *this = TFormula(); }
  void Init() { Clear(); }
  // Text and span; the cached result is not compared.
  bool Equal(const TFormula& o) const { return Text == o.Text && Span == o.Span; }
};

}  // namespace dzv
