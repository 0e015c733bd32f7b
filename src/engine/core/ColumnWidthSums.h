#pragma once
// A sheet's column widths added up from the first column, kept as runs of
// columns of one width, so that a walk across many columns of widths of
// their own finds a column by the width before it in a few steps. Columns
// 1-based; widths in 1/256 of the default character width, a hidden column
// 0, and the sheet's default width given when asked, so that it may change
// without the sums being made again.

#include <cstdint>
#include <vector>

namespace dzv {

class TColumnWidthSums {
 public:
  // The width of the columns that take the sheet's default.
  static constexpr int32_t kDefault = -1;

  // Runs go in left to right, first after the last column of the run
  // before; the columns between two runs and after the last take the default.
  // A run of the width of the run before joins it.
  void AddRun(int32_t first, int32_t last, int32_t width);

  // The widths of columns 1 to col - 1 added up.
  int64_t UnitsBefore(int32_t col, int32_t defaultWidth) const;
  // How many of columns 1 to col - 1 take the default width.
  int64_t DefaultsBefore(int32_t col) const;
  // Whether columns 1 to col are each a run of their own (no column among
  // them has the width of the one before it).
  bool OneColumnRunsUpTo(int32_t col) const {
    const int32_t i = RunOf(col);
    return i >= 0 && i == col - 1;
  }
  // The widths of columns first to last added up; 0 when last < first.
  int64_t Units(int32_t first, int32_t last, int32_t defaultWidth) const;
  // The width of col (1 or more) and the columns around it that have it
  // through the same run: first and last of them.
  int32_t Width(int32_t col, int32_t defaultWidth, int32_t& first, int32_t& last) const;

  // The sizes of columns 1 to col - 1 (width / divisor each) added one
  // after another from 0, bit for bit as one column at a time does; for a
  // col past the last run.
  double SizesBefore(int32_t col, int32_t defaultWidth, double divisor) const;

 private:
  struct TRun {
    int32_t First, Last;
    int32_t Width;             // kDefault for the default width
    int64_t OwnUnitsBefore;    // widths of the columns before First that are not kDefault
    int32_t DefaultsBefore;    // columns before First of the default width
  };
  std::vector<TRun> runs_;  // from column 1 without a gap
  // SizesBefore at each run's first column, for sizesDivisor_ and sizesDefault_.
  mutable std::vector<double> sizesBefore_;
  mutable double sizesDivisor_ = 0;
  mutable int32_t sizesDefault_ = 0;

  void Append(int32_t first, int32_t last, int32_t width);
  // The widths of their own and the count of default ones among columns 1
  // to col - 1.
  void CountBefore(int32_t col, int64_t& own, int64_t& defaults) const;
  // The run holding col, or -1 when col lies past the last run.
  int32_t RunOf(int32_t col) const;
};

// Walks over at most this many cells (or runs of cells of one size) go one
// at a time without the sums: the sums of a sheet's rows are made again
// after an edit of its rows, over every row, and an object a few rows tall
// placed right after the edit need not wait for that.
inline constexpr int32_t kShortWalkCells = 64;

// Row heights go in the same runs: rows 1-based, heights in twentieths of a
// point, a hidden row 0, the rows without a height of their own the default.
using TRowHeightSums = TColumnWidthSums;

}  // namespace dzv
