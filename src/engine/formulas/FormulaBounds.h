#pragma once
// The sheets, rows and columns the references of a formula end on, widened
// while the formula is adjusted; the formula records keep it to know which
// cells a formula may read.

#include <algorithm>
#include <cstdint>
#include <limits>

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
};

}  // namespace dzv
