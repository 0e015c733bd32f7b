/*
 * Turns reference operands into values for the asking token. The implicit-intersection aggregate
 * reads the one cell of a single-row or single-column range that lines up with the formula's cell,
 * and gives #VALUE! otherwise. The array aggregate reads a rectangle's stored cells into a grid,
 * leaving out hidden rows and columns unless IncludeHidden, and joins the two operands of a union
 * into one grid by their shapes. Both set the state's row clip aside through TRowClipPause while
 * they read. AggregateArray blanks error elements first when the state asks for errors to be
 * ignored.
 */
#include "engine/formulas/Aggregates.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/DzvMessages.h"
#include "engine/formulas/CalcState.h"
#include "engine/formulas/FormulaValues.h"
#include "engine/formulas/FormulaWorkbook.h"
#include "engine/formulas/ValueShorthands.h"
#include "engine/formulas/WorkbookInfo.h"

namespace dzv {
namespace {

TFormulaValue CellValue(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state, int32_t sheet, int32_t row,
                        int32_t col) {
  if (!info.Xls()) return Error(ErrRef);
  return info.Xls()->GetCellValueForCalc(sheet, row, col, flags, state, -1).ToFormulaValue();
}

using Grid = TFormulaValueGrid;

int32_t RowCount(const Grid& a) { return static_cast<int32_t>(a.size()); }
int32_t ColCount(const Grid& a) { return a.empty() ? 0 : static_cast<int32_t>(a.Cols()); }

Grid Transposed(const Grid& a) {
  Grid t(static_cast<size_t>(ColCount(a)), a.size());
  for (size_t r = 0; r < a.size(); ++r)
    for (size_t c = 0; c < t.size(); ++c) t[c][r] = a[r][c];
  return t;
}

TFormulaValue FromGrid(Grid grid) { return TFormulaValue::FromArray(std::make_shared<Grid>(std::move(grid))); }

// A single value put before or after the elements of a one-row or
// one-column array; #VALUE! for other arrays.
TFormulaValue AppendSingle(const Grid& array, const TSingleFormulaValue& single, bool first) {
  const auto& from = array.Cells();
  Grid r;
  if (ColCount(array) == 1)
    r = Grid(from.size() + 1, 1);
  else if (RowCount(array) == 1)
    r = Grid(1, from.size() + 1);
  else
    return Error(ErrValue);
  auto& to = r.Cells();
  // With first set, the elements start one place in, leaving the front free: a 3×1 column with
  // first gives a 4×1 column with the single value on top.
  std::copy(from.begin(), from.end(), to.begin() + (first ? 1 : 0));
  (first ? to.front() : to.back()) = single;
  return FromGrid(std::move(r));
}

// Arrays of one column count.
Grid Stacked(const Grid& top, const Grid& bottom) {
  // Callers pass grids of equal width, so the bottom's flat cells follow the top's directly,
  // starting at the top's cell count.
  Grid r(top.size() + bottom.size(), static_cast<size_t>(std::max(ColCount(top), ColCount(bottom))));
  auto& to = r.Cells();
  std::copy(top.Cells().begin(), top.Cells().end(), to.begin());
  std::copy(bottom.Cells().begin(), bottom.Cells().end(), to.begin() + static_cast<std::ptrdiff_t>(top.Cells().size()));
  return r;
}

// Reading a cell may calculate its formula under the same state: rows past
// the used ones stand for the rest only in the expression that asked, so
// the clip is put aside while cells are read.
class TRowClipPause {
 public:
  // The clip leaves the state for this object's lifetime, and the destructor puts it back on every
  // return path; Clip() still reads it.
  explicit TRowClipPause(TCalcState& state) : state_(state), clip_(std::exchange(state.RowClip, nullptr)) {}
  ~TRowClipPause() { state_.RowClip = clip_; }
  TRowClipPause(const TRowClipPause&) = delete;
  TRowClipPause& operator=(const TRowClipPause&) = delete;
  TRowClip* Clip() const { return clip_; }

 private:
  TCalcState& state_;
  TRowClip* const clip_;
};

// Arrays of one row count.
Grid SideBySide(const Grid& left, const Grid& right) {
  // Callers match the row counts; each output row holds left's cells, then right's cells from
  // offset left.Cols().
  Grid r(left.size(), left.Cols() + right.Cols());
  for (size_t i = 0; i < r.size(); ++i) {
    const auto to = r[i];
    std::copy(left[i].begin(), left[i].end(), to.begin());
    std::copy(right[i].begin(), right[i].end(), to.begin() + static_cast<std::ptrdiff_t>(left.Cols()));
  }
  return r;
}

}  // namespace

void OrderRange(int32_t& sheet1, int32_t& sheet2, int32_t& row1, int32_t& row2, int32_t& col1, int32_t& col2) {
  if (sheet1 > sheet2) std::swap(sheet1, sheet2);
  if (row1 > row2) std::swap(row1, row2);
  if (col1 > col2) std::swap(col1, col2);
}

TFormulaValue TBaseErrAggregate::AggRange(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                          int32_t firstSheet, int32_t lastSheet, int32_t firstRow, int32_t firstCol,
                                          int32_t lastRow, int32_t lastCol) const {
  const TRowClipPause paused(state);
  if (!IsValidAddress(firstSheet, firstRow, firstCol) || !IsValidAddress(lastSheet, lastRow, lastCol) ||
      firstSheet != lastSheet)
    return Error(ErrValue);
  if (firstRow == lastRow) {
    if (firstCol == lastCol) return CellValue(info, flags, state, firstSheet, firstRow, firstCol);
    // A one-row range is read at the formula's 1-based column with the offset added; if that
    // column lies outside the range, the one-column check below gives #VALUE!.
    const int64_t c = int64_t(info.Col) + info.ColOffset + 1;
    if (c >= firstCol && c <= lastCol) return CellValue(info, flags, state, firstSheet, firstRow, static_cast<int32_t>(c));
  }
  if (firstCol != lastCol) return Error(ErrValue);
  // Example: a formula in 0-based row 4 with no row offset gives r = 5, so row 5 is read for
  // A1:A10 and the value is #VALUE! for A7:A10. The 64-bit sums keep the added offsets from
  // overflowing.
  const int64_t r = int64_t(info.Row) + info.RowOffset + 1;
  if (r >= firstRow && r <= lastRow) return CellValue(info, flags, state, firstSheet, static_cast<int32_t>(r), firstCol);
  return Error(ErrValue);
}

TFormulaValue TBaseErrAggregate::AggUnion(const TFormulaValue&, const TFormulaValue&, bool) const {
  return Error(ErrValue);
}

TFormulaValue TErr2Aggregate::AggArray(const TFormulaValueArray2& array) const { return TFormulaValue::FromArray(array); }

TFormulaValue TArrayAggregate::AggRange(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state, int32_t firstSheet,
                                        int32_t lastSheet, int32_t firstRow, int32_t firstCol, int32_t lastRow,
                                        int32_t lastCol) const {
  const TRowClipPause paused(state);
  if (firstSheet != lastSheet) return Error(ErrValue);
  if (!IsValidAddress(firstSheet, firstRow, firstCol) || !IsValidAddress(lastSheet, lastRow, lastCol))
    return Error(ErrValue);
  if (firstRow == lastRow && firstCol == lastCol) return CellValue(info, flags, state, firstSheet, firstRow, firstCol);
  OrderRange(firstSheet, lastSheet, firstRow, lastRow, firstCol, lastCol);
  IFormulaWorkbook* xls = info.Xls();
  if (!xls) return Error(ErrRef);
  const int32_t sheet = firstSheet;

  // The position of every column in the result, -1 for a hidden one.
  const int32_t width = lastCol - firstCol + 1;
  // Example: four columns whose third has zero width, with IncludeHidden false, give colAt {0, 1,
  // -1, 2} and visibleCols 3.
  std::vector<int32_t> colAt(static_cast<size_t>(width));
  int32_t visibleCols = 0;
  for (int32_t c = 0; c < width; ++c)
    colAt[static_cast<size_t>(c)] =
        IncludeHidden || xls->GetColWidth(sheet, firstCol + c, true) != 0 ? visibleCols++ : -1;

  int32_t height = lastRow - firstRow + 1;
  // Example: 1048576 rows by 8 visible columns is 2^23 elements, above the 2^22 limit, so the
  // result is #NUM!; this is checked before any clipping.
  if (int64_t(height) * visibleCols > kMaxAggregateElements) return Error(ErrNum);
  const int32_t usedRows = xls->GetRowCountOnSheet(sheet);
  if (paused.Clip() && IncludeHidden && height > 1) {
    TRowClip& clip = *paused.Clip();
    // The rows past the first empty one after the used rows are all alike.
    const int32_t readTo = lastRow > usedRows + 1 ? std::max(firstRow, usedRows + 1) : lastRow;
    if (clip.FirstRow == 0) {
      clip.FirstRow = firstRow;
      clip.LastRow = lastRow;
      clip.ReadTo = readTo;
    } else if (clip.FirstRow != firstRow || clip.LastRow != lastRow || clip.ReadTo != readTo) {
      clip.Mixed = true;
    }
    lastRow = readTo;
    height = lastRow - firstRow + 1;
  }
  TFormulaValueArray2 result = FormulaArrayCreate(height, visibleCols);
  int32_t hiddenRows = 0;
  // Rows past the used ones are never visited, so their elements stay as FormulaArrayCreate made
  // them.
  for (int32_t row = firstRow; row <= lastRow && row <= usedRows; ++row) {
    // A hidden row is skipped and counted, so each later row lands hiddenRows places higher, and
    // the spare rows are cut off at the end.
    if (!IncludeHidden && xls->GetRowHeight(sheet, row, true) == 0) {
      ++hiddenRows;
      continue;
    }
    const auto out = (*result)[static_cast<size_t>(row - firstRow - hiddenRows)];
    // The stored cells of the row from the last one within the range back.
    int32_t index = xls->GetColIndexInRow(sheet, row, lastCol);
    if (index <= 0) continue;
    const int32_t atIndex = xls->GetColFromIndex(sheet, row, index);
    if (atIndex == 0 || atIndex > lastCol) --index;
    // The walk goes down the row's stored cells; the first cell left of firstCol ends the row, and
    // cells in hidden columns are skipped.
    for (; index >= 1; --index) {
      const int32_t col = xls->GetColFromIndex(sheet, row, index);
      if (col < firstCol || col > lastCol) break;
      const int32_t at = colAt[static_cast<size_t>(col - firstCol)];
      if (at < 0) continue;
      const TCellValue cell = xls->GetCellValueForCalc(sheet, row, col, flags, state, index);
      out[static_cast<size_t>(at)] = PrepareForCompare(cell.ToFormulaValue(), info.Dates1904()).GetSingleValue();
    }
  }
  if (hiddenRows > 0) result->TruncateRows(static_cast<size_t>(height - hiddenRows));
  return TFormulaValue::FromArray(result);
}

// Example: a 3×1 and a 2×1 array differ in row count but match in column count, so they are
// stacked into a 5×1 array. A 3×1 and a 1×4 array match ColCount(l) with RowCount(r), so the row
// is turned into a column and stacked, giving a 7×1 array.
TFormulaValue TArrayAggregate::AggUnion(const TFormulaValue& left, const TFormulaValue& right, bool) const {
  if (!JoinsUnions) return Error(ErrValue);
  const bool leftArray = left.IsArray(), rightArray = right.IsArray();
  if (!leftArray && !rightArray) {
    Grid pair(2, 1);
    pair[0][0] = left.GetSingleValue();
    pair[1][0] = right.GetSingleValue();
    return FromGrid(std::move(pair));
  }
  if (!leftArray) return AppendSingle(*right.Array, left.GetSingleValue(), true);
  if (!rightArray) return AppendSingle(*left.Array, right.GetSingleValue(), false);
  const Grid& l = *left.Array;
  const Grid& r = *right.Array;
  if (RowCount(l) == RowCount(r)) return FromGrid(SideBySide(l, r));
  if (ColCount(l) == ColCount(r)) return FromGrid(Stacked(l, r));
  if (ColCount(l) == RowCount(r)) return FromGrid(Stacked(l, Transposed(r)));
  if (RowCount(l) == ColCount(r)) return FromGrid(SideBySide(l, Transposed(r)));
  return Error(ErrValue);
}

TFormulaValue TArrayAggregate::AggArray(const TFormulaValueArray2& array) const { return TFormulaValue::FromArray(array); }

TFormulaValue AggregateArray(const TBaseAggregate& aggregate, const TFormulaValueArray2& array,
                             const TCalcState& state) {
  // The copy leaves the caller's array untouched, and each error element becomes a default
  // TSingleFormulaValue; a null array, or errors that are not ignored, pass through as they are.
  if (!state.IgnoreErrors || !array) return aggregate.AggArray(array);
  TFormulaValueArray2 kept = FormulaArrayCopy(array);
  for (auto& row : *kept)
    for (TSingleFormulaValue& e : row)
      if (e.IsError()) e = TSingleFormulaValue();
  return aggregate.AggArray(kept);
}

}  // namespace dzv
