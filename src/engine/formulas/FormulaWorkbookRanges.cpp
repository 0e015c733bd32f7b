// Range values for conditional format statistics, gathered cell by cell
// through the stored cells of each row. Workbooks with faster access
// override these.

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "platform/rtl/UString.h"
#include "engine/formulas/FormulaWorkbook.h"

namespace dzv {

namespace {

// Packs a 0-based row into the high 32 bits and a 0-based column into the low 32 bits, so every
// cell gets its own key. The cast through uint32_t stops a negative value from spreading into the
// other half. Example: row 2, col 3 gives 0x0000000200000003.
uint64_t CellKey(int32_t row, int32_t col) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(row)) << 32) | static_cast<uint32_t>(col);
}

// Calls visit(row, col, value) for every stored cell of the 1-based range.
template <typename F>
void ForEachStoredCell(IFormulaWorkbook& book, int32_t sheet, const TXlsCellRange& range, F visit) {
  // Rows below the sheet's stored row count hold no cells, so the walk stops there even when the
  // range reaches further down.
  const int32_t lastRow = std::min(range.Bottom, book.GetRowCountOnSheet(sheet));
  for (int32_t row = std::max(range.Top, 1); row <= lastRow; ++row) {
    // The position comes from the stored cells of the row, starting at range.Left; a value of zero
    // or less skips the whole row.
    int32_t index = book.GetColIndexInRow(sheet, row, range.Left);
    if (index <= 0) continue;
    // Walks stored positions upward. It ends at the first column past range.Right or at a
    // non-positive column, and passes over any column left of range.Left.
    for (;; ++index) {
      const int32_t col = book.GetColFromIndex(sheet, row, index);
      if (col <= 0 || col > range.Right) break;
      if (col < range.Left) continue;
      // The call needs a format index to write to; this code never reads it.
      int32_t formatIndex = 0;
      visit(row, col, book.GetCellValueOnSheet(sheet, row, col, formatIndex));
    }
  }
}

bool IsNumeric(const TCellValue& v) { return v.IsNumber() || v.IsDateTime(); }

}  // namespace

// In one pass, sums and counts the numbers and date-times. With values given, it appends each
// number in cell order. With duplicates given, it adds the key of every cell whose number, or
// upper-cased text, also occurs in another cell. The first cell of a value enters the set when the
// second one turns up; the set drops repeats.
void IFormulaWorkbook::CollectRangeValues(int32_t sheet, const TXlsCellRange& range, std::vector<double>* values,
                                          std::unordered_set<uint64_t>* duplicates, double& sum, int32_t& count) {
  sum = 0;
  count = 0;
  // First cell of each number and of each text (case ignored), for duplicates.
  std::unordered_map<double, uint64_t> firstNumber;
  std::unordered_map<plat::UString, uint64_t> firstText;
  ForEachStoredCell(*this, sheet, range, [&](int32_t row, int32_t col, const TCellValue& v) {
    // Keys are 0-based, so the cell at row 1, column 1 gets key 0.
    const uint64_t key = CellKey(row - 1, col - 1);
    if (IsNumeric(v)) {
      const double d = v.GetAsNumber();
      sum += d;
      ++count;
      if (values) values->push_back(d);
      if (duplicates) {
        auto [it, added] = firstNumber.emplace(d, key);
        if (!added) {
          duplicates->insert(it->second);
          duplicates->insert(key);
        }
      }
    } else if (duplicates && v.IsString()) {
      // Upper-casing first makes "abc" and "ABC" count as duplicates of each other.
      auto [it, added] = firstText.emplace(plat::UpperCase(v.ToString()), key);
      if (!added) {
        duplicates->insert(it->second);
        duplicates->insert(key);
      }
    }
  });
}

void IFormulaWorkbook::GetRangeValueStats(int32_t sheet, const TXlsCellRange& range, double& minimum, double& sum,
                                          int32_t& count, double& maximum) {
  // Starting at the extremes lets the first number replace both bounds.
  minimum = std::numeric_limits<double>::max();
  maximum = std::numeric_limits<double>::lowest();
  sum = 0;
  count = 0;
  ForEachStoredCell(*this, sheet, range, [&](int32_t, int32_t, const TCellValue& v) {
    if (!IsNumeric(v)) return;
    const double d = v.GetAsNumber();
    minimum = std::min(minimum, d);
    maximum = std::max(maximum, d);
    sum += d;
    ++count;
  });
  // With no numeric cell, both bounds would keep their start values; they are reported as 0
  // instead.
  if (count == 0) minimum = maximum = 0;
}

}  // namespace dzv
