/*
 * Joins texts for TEXTJOIN and CONCAT. The constructor decides whether empty cells may be skipped,
 * and Add appends one item after the next delimiter in turn. The Agg methods feed Add from arrays
 * and from ranges read cell by cell; for unions they only pass on errors. Each Agg method sets the
 * flag that TakeAggregated reads and clears. result_ is never cleared here, so texts build up
 * across all calls. An error value stops the join and becomes the result, and a join past
 * kMaxLength gives #VALUE!.
 */
#include "engine/functions/TextJoinAggregate.h"

#include <algorithm>

#include "engine/core/DzvMessages.h"
#include "engine/formulas/CalcState.h"
#include "engine/formulas/FormulaValues.h"
#include "engine/formulas/FormulaWorkbook.h"
#include "engine/formulas/WorkbookInfo.h"

namespace dzv {

TTextJoinAggregate::TTextJoinAggregate(std::vector<plat::UString> delimiters, bool ignoreEmpty)
    : delimiters_(std::move(delimiters)), ignoreEmpty_(ignoreEmpty) {
  // An empty delimiter list also counts as all empty, since all_of over no elements is true, so
  // empty cells are then never visited.
  skipEmptyCells_ = ignoreEmpty_ || std::all_of(delimiters_.begin(), delimiters_.end(),
                                                [](const plat::UString& d) { return d.empty(); });
}

const plat::UString& TTextJoinAggregate::NextDelimiter() const {
  static const plat::UString kNone;
  if (delimiters_.empty()) return kNone;
  // The index starts at -1, so the first call gives delimiters_[0]; with three delimiters the
  // calls give 0, 1, 2, 0, 1 and so on.
  delimiterIndex_ = delimiterIndex_ + 1 >= static_cast<int32_t>(delimiters_.size()) ? 0 : delimiterIndex_ + 1;
  return delimiters_[static_cast<size_t>(delimiterIndex_)];
}

bool TTextJoinAggregate::Add(const plat::UString& text) const {
  if (ignoreEmpty_ && text.empty()) return true;
  // The delimiter goes before every item but the first, and the length check below includes it.
  if (any_) result_ += NextDelimiter();
  any_ = true;
  // On overflow the text is not appended, but any_ stays set; callers turn false into #VALUE!.
  if (result_.size() + text.size() > kMaxLength) return false;
  result_ += text;
  return true;
}

bool TTextJoinAggregate::TakeAggregated() const {
  const bool was = aggregated_;
  aggregated_ = false;
  return was;
}

TFormulaValue TTextJoinAggregate::AddArray(const TFormulaValueArray2& array) const {
  aggregated_ = true;
  if (!array) return TFormulaValue();
  for (const auto& row : *array)
    for (const TSingleFormulaValue& e : row) {
      if (e.IsError()) return TFormulaValue::FromError(e.GetAsError());
      // Other elements are turned into cell values and then into their text before joining.
      if (!Add(CellValueAsText(TCellValue::FromSingleFormulaValue(e)))) return TFormulaValue::FromError(ErrValue);
    }
  return TFormulaValue();
}

TFormulaValue TTextJoinAggregate::AggArray(const TFormulaValueArray2& array) const { return AddArray(array); }

TFormulaValue TTextJoinAggregate::AggUnion(const TFormulaValue& left, const TFormulaValue& right, bool) const {
  // Nothing is appended here; an error on either side, left first, is the result.
  aggregated_ = true;
  if (left.IsError()) return left;
  if (right.IsError()) return right;
  return TFormulaValue();
}

TFormulaValue TTextJoinAggregate::AggRange(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                           int32_t firstSheet, int32_t lastSheet, int32_t firstRow,
                                           int32_t firstCol, int32_t lastRow, int32_t lastCol) const {
  aggregated_ = true;
  IFormulaWorkbook* xls = info.Xls();
  if (!xls) return TFormulaValue::FromError(ErrRef);
  // The bounds are ordered before the loops, which run from first to last.
  OrderRange(firstSheet, lastSheet, firstRow, lastRow, firstCol, lastCol);
  const TFormulaValue tooLong = TFormulaValue::FromError(ErrValue);
  // Empty positions add a delimiter each; joins with a delimiter to add
  // grow by at least one code unit per full turn of the list, so the
  // length bound ends these walks.
  auto addEmpty = [&](int64_t positions) {
    for (int64_t i = 0; i < positions; ++i)
      if (!Add(plat::UString()) || result_.size() > kMaxLength) return false;
    return true;
  };
  for (int32_t sheet = firstSheet; sheet <= lastSheet; ++sheet) {
    // Rows past the sheet's row count hold no cells. With a sheet of 10 rows, a skipping walk
    // stops at row 10, while a delimiting one still runs to lastRow so those rows add their
    // delimiters.
    const int32_t usedRows = std::min(lastRow, xls->GetRowCountOnSheet(sheet));
    const int32_t rowEnd = skipEmptyCells_ ? usedRows : lastRow;
    for (int32_t row = firstRow; row <= rowEnd; ++row) {
      if (state.SkipHiddenRows && xls->GetRowHidden(sheet, row)) continue;
      int32_t nextCol = firstCol;
      if (row <= usedRows) {
        // The index is clamped to 1 and may land on a cell left of firstCol, which the loop skips;
        // column 0 ends the row's cells.
        int32_t index = std::max(xls->GetColIndexInRow(sheet, row, firstCol), 1);
        for (int32_t col = xls->GetColFromIndex(sheet, row, index); col != 0 && col <= lastCol;
             col = xls->GetColFromIndex(sheet, row, ++index)) {
          if (col < firstCol) continue;
          const TCellValue v =
              CellValueToCalcValue(xls->GetCellValueForCalc(sheet, row, col, flags, state, index), info.Dates1904());
          if (v.IsError()) {
            // A skipped error cell leaves nextCol unchanged, so its position is counted as an
            // empty one in the next gap.
            if (state.IgnoreErrors) continue;
            return TFormulaValue::FromError(v.GetAsError());
          }
          // Delimiters for the empty columns before this cell: with firstCol 1 and cells in
          // columns 1 and 3, column 1 adds none, and column 3 adds one for column 2.
          if (!skipEmptyCells_ && !addEmpty(col - nextCol)) return tooLong;
          nextCol = col + 1;
          const plat::UString text = CellValueAsText(v);
          if (skipEmptyCells_ && text.empty()) continue;
          if (!Add(text)) return tooLong;
        }
      }
      // Trailing empties up to lastCol, counted in 64 bits: with lastCol 5 and nextCol 4 this adds
      // two. A row without cells adds lastCol + 1 - firstCol.
      if (!skipEmptyCells_ && !addEmpty(int64_t(lastCol) + 1 - nextCol)) return tooLong;
    }
  }
  if (result_.size() > kMaxLength) return tooLong;
  return TFormulaValue();
}

}  // namespace dzv
