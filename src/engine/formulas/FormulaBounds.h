#pragma once
// The sheets, rows and columns the references of a formula end on, widened
// while the formula is adjusted; the formula records keep it to know which
// cells a formula may read.

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/core/CellRange.h"

namespace dzv {

struct TFormulaBounds {
  static constexpr int32_t kNone = std::numeric_limits<int32_t>::max();
  int32_t FirstSheet = kNone, LastSheet = -1;
  int32_t FirstRow = kNone, LastRow = -1;
  int32_t FirstCol = kNone, LastCol = -1;
  // Set by array and table masters: the formula may read anything.
  bool Unbounded = false;

  void AddSheet(int32_t sheet) { AddSheets(sheet, sheet); }
  void AddSheets(int32_t first, int32_t last) {
    FirstSheet = std::min(FirstSheet, first);
    LastSheet = std::max(LastSheet, last);
  }
  void AddRow(int32_t row) {
    FirstRow = std::min(FirstRow, row);
    LastRow = std::max(LastRow, row);
  }
  void AddCol(int32_t col) {
    FirstCol = std::min(FirstCol, col);
    LastCol = std::max(LastCol, col);
  }
  bool HasRows() const { return LastRow >= 0; }
  bool HasSheets() const { return LastSheet >= 0; }

  // Whether inserting rows (rows) or columns in range on insSheet cannot
  // reach the references these bounds hold, for a formula on formulaSheet.
  bool CannotReachInsert(const TXlsCellRange& range, int32_t formulaSheet, int32_t insSheet, bool rows) const {
    if (Unbounded) return false;
    if (insSheet != formulaSheet) return !HasSheets() || insSheet < FirstSheet || insSheet > LastSheet;
    // References to other sheets can be moved by this one only when they name it.
    if (HasSheets()) return false;
    if (!HasRows()) return true;
    if (rows) return LastRow < range.Top || LastCol < range.Left || FirstCol > range.Right;
    return LastCol < range.Left || LastRow < range.Top || FirstRow > range.Bottom;
  }
};

}  // namespace dzv
