#pragma once
// The walk of the range-folding aggregates over a 3-D range: stored cells
// only, rows up to each sheet's used row count, hidden rows left out when
// the state says so, each row from its last stored cell back; and the
// compensated sum the folds add with.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/formulas/AggregateCache.h"
#include "engine/formulas/Aggregates.h"
#include "engine/formulas/CalcState.h"
#include "engine/formulas/FormulaValues.h"
#include "engine/formulas/FormulaWorkbook.h"
#include "engine/formulas/WorkbookInfo.h"

namespace dzv {

// The kinds a cell's number for calculation comes with.
inline constexpr int32_t kCellKindEmpty = 0, kCellKindNumber = 1, kCellKindText = 3, kCellKindBoolean = 4,
                         kCellKindError = 5;
// The error code of a cell that holds none.
inline constexpr int32_t kCellNoError = 255;

// A sum that carries the rounding error of each addition along (Neumaier),
// so long columns add up as exactly as a double can hold their total.
class TCompensatedSum {
 public:
  void Add(double x) {
    const double t = sum_ + x;
    if (std::fabs(sum_) >= std::fabs(x))
      carry_ += (sum_ - t) + x;
    else
      carry_ += (x - t) + sum_;
    sum_ = t;
  }
  double Value() const {
    const double v = sum_ + carry_;
    // An overflow of the running sum is the result; the carry is then NaN.
    return std::isfinite(sum_) ? v : sum_;
  }

 private:
  double sum_ = 0;
  double carry_ = 0;
};

// A range with ordered corners and the workbook to read it from.
struct TCellRangeWalk {
  IFormulaWorkbook* Xls = nullptr;
  int32_t FirstSheet, LastSheet, FirstRow, FirstCol, LastRow, LastCol;

  TCellRangeWalk(TWorkbookInfo& info, int32_t s1, int32_t s2, int32_t r1, int32_t c1, int32_t r2, int32_t c2)
      : Xls(info.Xls()), FirstSheet(s1), LastSheet(s2), FirstRow(r1), FirstCol(c1), LastRow(r2), LastCol(c2) {
    OrderRange(FirstSheet, LastSheet, FirstRow, LastRow, FirstCol, LastCol);
  }
  bool Valid() const {
    return Xls && IsValidAddress(FirstSheet, FirstRow, FirstCol) && IsValidAddress(LastSheet, LastRow, LastCol);
  }
  TCacheRange Key(const TCalcState& state) const {
    return TCacheRange::Create(FirstSheet, LastSheet, FirstRow, FirstCol, LastRow, LastCol, state);
  }
  TAggregateCache* Cache() const { return Xls->GetAggregateCache(); }
  // Results are stored only when no circular reference was met while the
  // range was walked: a cell of it may still change.
  int64_t CellCount() const {
    return int64_t(LastSheet - FirstSheet + 1) * (LastRow - FirstRow + 1) * (LastCol - FirstCol + 1);
  }

  // Calls visit(sheet, row, col, index) for every stored cell of the range,
  // rows up to the sheet's used row count, each row from its last cell
  // back; hidden rows are left out when the state says so. False when the
  // visitor stopped the walk.
  template <typename Visit>
  bool Walk(const TCalcState& state, Visit&& visit) const {
    for (int32_t sheet = FirstSheet; sheet <= LastSheet; ++sheet) {
      const int32_t last = std::min(LastRow, Xls->GetRowCountOnSheet(sheet));
      for (int32_t row = FirstRow; row <= last; ++row) {
        if (state.SkipHiddenRows && Xls->GetRowHidden(sheet, row)) continue;
        for (int32_t index = Xls->GetColIndexInRow(sheet, row, LastCol); index >= 1; --index) {
          const int32_t col = Xls->GetColFromIndex(sheet, row, index);
          if (col == 0 || col > LastCol) continue;
          if (col < FirstCol) break;
          if (!visit(sheet, row, col, index)) return false;
        }
      }
    }
    return true;
  }

  // WalkNumbers where an error cell ends the walk with its code, unless the
  // state says ignore errors; visit(kind, number) sees the other cells and
  // returns kCellNoError to go on or the error code to stop with.
  template <typename Visit>
  int32_t FoldNumbers(TCalcFlags flags, TCalcState& state, Visit&& visit) const {
    int32_t error = kCellNoError;
    WalkNumbers(flags, state, [&](int32_t kind, double n, int32_t code) {
      if (kind == kCellKindError) {
        if (state.IgnoreErrors) return true;
        error = code;
        return false;
      }
      error = visit(kind, n);
      return error == kCellNoError;
    });
    return error;
  }

  // The same walk reading each cell as a number: visit(kind, number, error).
  // A one-column range reads its rows directly: a cell that is not stored
  // reads as empty, which every fold takes as it takes a stored empty cell.
  template <typename Visit>
  bool WalkNumbers(TCalcFlags flags, TCalcState& state, Visit&& visit) const {
    if (FirstCol == LastCol) {
      for (int32_t sheet = FirstSheet; sheet <= LastSheet; ++sheet) {
        const int32_t last = std::min(LastRow, Xls->GetRowCountOnSheet(sheet));
        for (int32_t row = FirstRow; row <= last; ++row) {
          if (state.SkipHiddenRows && Xls->GetRowHidden(sheet, row)) continue;
          int32_t error = kCellNoError, kind = 0;
          const double n = Xls->GetCellNumberForCalc(sheet, row, FirstCol, flags, state, kind, error);
          if (!visit(kind, n, error)) return false;
        }
      }
      return true;
    }
    return Walk(state, [&](int32_t sheet, int32_t row, int32_t col, int32_t) {
      int32_t error = kCellNoError, kind = 0;
      const double n = Xls->GetCellNumberForCalc(sheet, row, col, flags, state, kind, error);
      return visit(kind, n, error);
    });
  }
};

}  // namespace dzv
