#include "engine/core/ClientAnchor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <tuple>

#include "engine/core/ColumnWidthSums.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/DzvMath.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/ExcelMetrics.h"
#include "engine/core/RowColSize.h"
#include "platform/rtl/Exception.h"

namespace dzv {
namespace {

int32_t CheckedAnchorAdd(int32_t a, int32_t b) {
  int32_t result;
  if (__builtin_add_overflow(a, b, &result)) throw plat::EOverflow(u"Arithmetic overflow");
  return result;
}

void CheckRow(int32_t row) {
  if (row < 0 || row > DzvConsts::MaxRow() + 1) DzvRaiseCoreError(3, {row});
}

void CheckCol(int32_t col) {
  if (col < 0 || col > DzvConsts::MaxColumn() + 1) DzvRaiseCoreError(4, {col});
}

IRowColSize& Need(IRowColSize* workbook) {
  if (workbook == nullptr) DzvRaiseCoreError(2);
  return *workbook;
}

// The cells around a cell that have its size, first and last: the rows
// that take the default height go as one run, and the columns of one width
// (one COLINFO run, or the default width between two), so that walks cost
// the rows and columns with sizes of their own, not the cell number.
struct TCellRun {
  int32_t First, Last;
};
TCellRun DefaultRowRun(const IRowColSize& workbook, int32_t row) {
  if (row < 1 || row > DzvConsts::MaxRow() + 1 || !workbook.IsEmptyRow(row)) return {row, row};
  TCellRun run{row, row};
  workbook.DefaultRowRun(row, run.First, run.Last);
  run.First = std::min(run.First, row);
  run.Last = std::max(run.Last, row);
  return run;
}
TCellRun ColRun(const IRowColSize& workbook, int32_t col) {
  if (col < 1 || col > DzvConsts::MaxColumn() + 1) return {col, col};
  TCellRun run{col, col};
  workbook.ColRun(col, run.First, run.Last);
  run.First = std::min(run.First, col);
  run.Last = std::max(run.Last, col);
  return run;
}

// Walks across columns of widths of their own taken in one step. The sizes a
// walk adds one column at a time differ from the exact sum of the widths by
// less than a bound that grows with the columns passed; where the exact sums
// lie farther than that from where the walk turns, they settle the cell and
// the offset the walk finds. Where they do not, nothing is answered and the
// walk goes one column at a time.
class TWidthJumps {
 public:
  // rows: the cells are rows, which the walks take one at a time unless
  // they have the default height; columns go in runs of one width.
  TWidthJumps(const TColumnWidthSums& sums, int32_t defaultWidth, double divisor, bool rows = false)
      : sums_(sums), defaultWidth_(defaultWidth), divisor_(divisor), rows_(rows) {}

  // FindAfter's walk from first on, remaining being what first holds after
  // the start: the far cell and its offset. The offset of a cell past
  // lastKept is not asked for.
  std::optional<std::pair<int32_t, int32_t>> After(int32_t first, double remaining, double extent, int32_t limit,
                                                   int32_t lastKept, double denominator) const {
    // Cell c (first < c <= end) holds remaining and the sizes up to c; the
    // walk stops at the first that reaches the extent, or at end.
    const int32_t end = limit + 1;
    if (end <= first) return std::nullopt;
    const double error = ErrorBound(int64_t{end} - first, std::fabs(remaining) + Sum(first + 1, end));
    const auto reached = [&](int32_t c) { return remaining + Sum(first + 1, c); };
    int32_t low = first + 1, high = end;  // the first cell where the walk may stop
    while (low < high) {
      const int32_t mid = low + (high - low) / 2;
      if (extent <= reached(mid) + error)
        high = mid;
      else
        low = mid + 1;
    }
    const int32_t cell = low;
    const double at = reached(cell);
    if (cell < end && !(extent <= at - error)) return std::nullopt;
    const double cellSize = Size(cell);
    if (cellSize == 0) return std::pair{cell, 0};
    const auto offset = [&](double r) { return (cellSize - (r - extent)) / cellSize * denominator; };
    return Settled(cell, offset(at + error), offset(at - error), cell <= lastKept);
  }

  // FindAfter's walk from the start of cell 1 where the walk takes every
  // cell up to the far one alone (rows of heights of their own, columns of
  // widths unlike their neighbours'), adding their sizes one at a time: the
  // sums hold what it adds up bit for bit, and so settle the far cell and its
  // offset also where the walk ends on a cell's edge. Nothing where the walk
  // may take cells several at a time before the far one.
  std::optional<std::pair<int32_t, int32_t>> AfterFromFirst(double extent, int32_t limit,
                                                            double denominator) const {
    // What the walk holds after cell c: the sizes of cells 1 to c.
    const auto reached = [&](int32_t c) { return sums_.SizesBefore(c + 1, defaultWidth_, divisor_); };
    const int32_t end = limit + 1;
    int32_t low = 1, high = end;  // the first cell that reaches the extent, or end
    while (low < high) {
      const int32_t mid = low + (high - low) / 2;
      if (extent <= reached(mid))
        high = mid;
      else
        low = mid + 1;
    }
    const int32_t cell = low;
    if (rows_ ? sums_.DefaultsBefore(cell + 1) > 0 : !sums_.OneColumnRunsUpTo(cell)) return std::nullopt;
    const double cellSize = Size(cell);
    const double remaining = reached(cell);
    const int32_t offset = cellSize == 0 ? 0 : RoundToInt((cellSize - (remaining - extent)) / cellSize * denominator);
    return std::pair{cell, offset};
  }

  // FindBefore's walk up from last: the first cell and its offset.
  std::optional<std::pair<int32_t, int32_t>> Before(int32_t last, double extent, double denominator) const {
    // What is left after the cells from c to last; the walk stops at the
    // last c (going up) that leaves nothing, or after cell 1.
    if (last < 1 || !(extent > 0)) return std::nullopt;
    const double error = ErrorBound(last, std::fabs(extent) + Sum(1, last));
    const auto rest = [&](int32_t c) { return extent - Sum(c, last); };
    int32_t low = 0, high = last;  // the last cell that may leave nothing; 0 none
    while (low < high) {
      const int32_t mid = low + (high - low + 1) / 2;
      if (rest(mid) - error <= 0)
        low = mid;
      else
        high = mid - 1;
    }
    if (low == 0) return std::pair{1, 0};  // every cell passed, something left
    const int32_t first = low;
    const double at = rest(first);
    if (!(at + error <= 0)) return std::nullopt;
    const double firstSize = Size(first);
    if (firstSize == 0) return std::pair{first, 0};
    const auto offset = [&](double r) { return -r * denominator / firstSize; };
    return Settled(first, offset(at + error), offset(at - error), true);
  }

 private:
  const TColumnWidthSums& sums_;
  int32_t defaultWidth_;
  double divisor_;
  bool rows_;

  // The cell with its offset rounded from somewhere between low and high:
  // where both round alike, that offset, or the range error the walk meets
  // where neither fits (also where the offset is not kept); otherwise
  // nothing.
  static std::optional<std::pair<int32_t, int32_t>> Settled(int32_t cell, double low, double high, bool kept) {
    const auto fits = [](double v) {
      const double r = MathRound(v);
      return r >= -2147483648.0 && r <= 2147483647.0;
    };
    if (fits(low) != fits(high)) return std::nullopt;
    const int32_t offset = RoundToInt(low);
    if (!kept) return std::pair{cell, 0};
    if (offset != RoundToInt(high)) return std::nullopt;
    return std::pair{cell, offset};
  }

  double Size(int32_t col) const {
    int32_t first = 0, last = 0;
    return static_cast<double>(sums_.Width(col, defaultWidth_, first, last)) / divisor_;
  }
  // The exact sum of the sizes of cells first to last, rounded once.
  double Sum(int32_t first, int32_t last) const {
    return static_cast<double>(sums_.Units(first, last, defaultWidth_)) / divisor_;
  }
  // How far steps additions of values up to magnitude, each rounded, and the
  // sizes and the sum each rounded once, may lie from the exact sum: one
  // rounding of the magnitude a step and four more, twice over.
  static double ErrorBound(int64_t steps, double magnitude) {
    return (static_cast<double>(steps) + 4) * magnitude * 0x1p-52;
  }
};

// The widths of columns in one unit: each column's width units over one
// divisor, as ExcelMetrics gives them, read from the sheet's sums of widths
// where the workbook keeps them, which also take walks across many columns
// of widths of their own in one step.
class TColSizes {
 public:
  TColSizes(IRowColSize& workbook, double divisor)
      : workbook_(workbook),
        divisor_(divisor),
        sums_(workbook.GetColumnWidthSums()),
        defaultWidth_(workbook.GetDefaultColWidth()) {}

  double operator()(int32_t col) const { return Units(col) / divisor_; }
  TCellRun Run(int32_t col) const {
    const int32_t lastCol = DzvConsts::MaxColumn() + 1;
    if (sums_ == nullptr || col < 1 || col > lastCol) return ColRun(workbook_, col);
    TCellRun run{col, col};
    sums_->Width(col, defaultWidth_, run.First, run.Last);
    run.Last = std::min(run.Last, lastCol);
    return run;
  }
  std::optional<TWidthJumps> Jumps() const {
    if (sums_ == nullptr) return std::nullopt;
    return TWidthJumps(*sums_, defaultWidth_, divisor_);
  }
  // The sizes of columns 1 to col - 1 added up from 0 one after another.
  double SizesBefore(int32_t col) const {
    if (sums_ != nullptr) return sums_->SizesBefore(col, defaultWidth_, divisor_);
    return AddSizesOf(col);
  }

 private:
  IRowColSize& workbook_;
  double divisor_;
  const TColumnWidthSums* sums_;
  int32_t defaultWidth_;

  // As ExcelMetrics::ColWidthUnits.
  double Units(int32_t col) const {
    if (col < 1 || col > DzvConsts::MaxColumn() + 1) return workbook_.GetDefaultColWidth();
    if (sums_ == nullptr) return workbook_.GetColWidth(col, true);
    int32_t first = 0, last = 0;
    return sums_->Width(col, defaultWidth_, first, last);
  }
  double AddSizesOf(int32_t col) const;
};

// The heights of rows in one unit: each row's height units over divisor, as
// ExcelMetrics gives them; walks down many rows of heights of their own take
// the sheet's sums of heights where the workbook keeps them.
class TRowSizes {
 public:
  TRowSizes(const IRowColSize& workbook, double divisor)
      : workbook_(workbook), divisor_(divisor), defaultHeight_(workbook.GetDefaultRowHeight()) {}

  double operator()(int32_t row) const { return ExcelMetrics::RowHeightUnits(workbook_, row) / divisor_; }
  TCellRun Run(int32_t row) const { return DefaultRowRun(workbook_, row); }
  std::optional<TWidthJumps> Jumps() const {
    if (Sums() == nullptr) return std::nullopt;
    return TWidthJumps(*Sums(), defaultHeight_, divisor_, true);
  }
  // The sizes of rows 1 to row - 1 added up from 0 one after another.
  double SizesBefore(int32_t row) const;
  // The steps a walk down the rows takes before it asks for the sums: a few
  // where asking would make them again.
  int64_t StepsBeforeSums() const { return workbook_.RowHeightSumsReady() ? 0 : kShortWalkCells; }

 private:
  const IRowColSize& workbook_;
  double divisor_;
  int32_t defaultHeight_;
  // The sheet's sums, asked for only by a walk over many rows: after an
  // edit of the rows they are made again, which costs every row.
  mutable const TRowHeightSums* sums_ = nullptr;
  mutable bool sumsAsked_ = false;
  const TRowHeightSums* Sums() const {
    if (!sumsAsked_) {
      sums_ = workbook_.GetRowHeightSums();
      sumsAsked_ = true;
    }
    return sums_;
  }
};

// How many whole cells of one size an extent passes at once, leaving two
// for the walk cell by cell to settle as it always did; at most count.
int64_t CellsToSkip(double extent, double size, int64_t count) {
  if (size <= 0) return count;
  const double whole = std::floor(extent / size) - 2;
  return whole <= 0 ? 0 : std::min<double>(whole, static_cast<double>(count));
}

// With normalize, an offset past the end of its cell walks into the cells
// after it (up to limit); a negative one walks back into the cells before.
template <typename Size, typename Run>
void NormalizeOffset(int32_t& cell, double& offset, int32_t limit, bool normalize, Size size, Run run) {
  if (normalize) {
    while (size(cell) < offset && cell <= limit) {
      const double cellSize = size(cell);
      const int64_t skip = CellsToSkip(offset, cellSize, static_cast<int64_t>(std::min(run(cell).Last, limit)) - cell);
      if (skip > 0) {
        offset -= cellSize * static_cast<double>(skip);
        cell = CheckedAnchorAdd(cell, static_cast<int32_t>(skip));
        continue;
      }
      offset -= cellSize;
      cell = CheckedAnchorAdd(cell, 1);
    }
  }
  while (cell > 1 && offset < 0) {
    cell--;
    offset += size(cell);
  }
}

// The offset in 1/denominator of its cell; a cell before the first or a
// negative offset becomes the start of the first cell, and an offset past
// the cell its end.
template <typename Size>
int32_t AnchorOffset(int32_t& cell, double& offset, double denominator, Size size) {
  if (cell <= 0 || offset < 0) {
    cell = 1;
    offset = 0;
  }
  const double cellSize = size(cell);
  if (offset > cellSize) offset = cellSize;
  return cellSize == 0 ? 0 : RoundToInt(offset * denominator / cellSize);
}

// start plus the sizes of the cells from up to before to, added one after
// another (a run of cells of one size at once, with the same result).
template <typename Size, typename Run>
double AddSizes(double start, int32_t from, int32_t to, Size size, Run run) {
  double result = start;
  for (int32_t i = from; i < to;) {
    const int32_t last = std::min(std::max(run(i).Last, i), to - 1);
    result = AddRepeated(result, size(i), static_cast<int64_t>(last) - i + 1);
    i = last + 1;
  }
  return result;
}

double TColSizes::AddSizesOf(int32_t col) const {
  return AddSizes(0.0, 1, col, *this, [&](int32_t c) { return Run(c); });
}

double TRowSizes::SizesBefore(int32_t row) const {
  // The sums hold the rows up to the sheet's last; the walk takes the rows
  // past it at the default height too, and the first few rows alike.
  if ((row > kShortWalkCells || workbook_.RowHeightSumsReady()) && row <= DzvConsts::MaxRow() + 2 && Sums() != nullptr)
    return Sums()->SizesBefore(row, defaultHeight_, divisor_);
  return AddSizes(0.0, 1, row, *this, [&](int32_t r) { return Run(r); });
}

// The extent from (first, d1) to (second, d2) in units of size(), with
// offsets in 1/denominator of a row or column.
template <typename Size, typename Run>
double CalcSize(int32_t first, int32_t d1, int32_t second, int32_t d2, double denominator, Size size, Run run) {
  if (second < first) return 0;
  double result = AddSizes(0.0, first + 1, second, size, run);
  result += size(first) * (denominator - d1) / denominator;
  if (second != first)
    result += size(second) * d2 / denominator;
  else
    result -= size(second) * (denominator - d2) / denominator;
  return result;
}

// FindAfter's walk cell by cell (a run of cells of one size at once) from
// cell, remaining being what the cells up to it hold past the start, for at
// most `steps` steps: whether it reached the extent or the limit.
template <typename Size, typename Run>
bool WalkAfter(int32_t& cell, double& remaining, double extent, int32_t limit, Size size, Run run, int64_t steps) {
  while (extent > remaining && cell <= limit) {
    if (steps-- <= 0) return false;
    if (cell < limit) {
      const double nextSize = size(cell + 1);
      const int64_t skip =
          CellsToSkip(extent - remaining, nextSize, static_cast<int64_t>(std::min(run(cell + 1).Last, limit)) - cell);
      if (skip > 0) {
        remaining += nextSize * static_cast<double>(skip);
        cell += static_cast<int32_t>(skip);
        continue;
      }
    }
    cell++;
    remaining += size(cell);
  }
  return true;
}

// The first pixel walk: how far an object of the given extent reaches from
// offset `start` into `first`. Returns the far cell and its offset. The walk
// goes cell by cell for up to walkFirst steps; a longer one takes the jumps
// (jumpsOf() gives them, or null) where they settle it.
template <typename Size, typename Run, typename Jumps>
std::pair<int32_t, int32_t> FindAfter(int32_t first, double start, double extent, int32_t limit, double denominator,
                                      Size size, Run run, Jumps jumpsOf, int64_t walkFirst) {
  int32_t cell = first;
  double remaining = size(cell) - start;
  if (!WalkAfter(cell, remaining, extent, limit, size, run, walkFirst)) {
    const double firstRemaining = size(first) - start;
    // Past limit - 1 the offset is not kept (SizeAlong moves the object back).
    if (const TWidthJumps* jumps = jumpsOf()) {
      if (const auto jumped = jumps->After(first, firstRemaining, extent, limit, limit - 1, denominator))
        return *jumped;
      if (first == 1 && start == 0)
        if (const auto exact = jumps->AfterFromFirst(extent, limit, denominator)) return *exact;
    }
    WalkAfter(cell, remaining, extent, limit, size, run, std::numeric_limits<int64_t>::max());
  }
  const double cellSize = size(cell);
  const int32_t offset = cellSize == 0 ? 0 : RoundToInt((cellSize - (remaining - extent)) / cellSize * denominator);
  return {cell, offset};
}

// Walks up from `last` until the extent is used up; the first cell and the
// offset into it of an object that ends with `last`.
template <typename Size, typename Run>
std::pair<int32_t, int32_t> FindBefore(int32_t last, double extent, double denominator, Size size, Run run,
                                       const TWidthJumps* jumps) {
  if (jumps != nullptr)
    if (const auto jumped = jumps->Before(last, extent, denominator)) return *jumped;
  double rest = extent;
  int32_t cell = last;
  int32_t first = last;
  while (rest > 0 && cell > 0) {
    const double cellSize = size(cell);
    const int64_t skip = CellsToSkip(rest, cellSize, static_cast<int64_t>(cell) - std::max(run(cell).First, 1));
    if (skip > 0) {
      rest -= cellSize * static_cast<double>(skip);
      cell -= static_cast<int32_t>(skip);
      first = cell + 1;
      continue;
    }
    rest -= cellSize;
    first = cell;
    cell--;
  }
  const double firstSize = size(first);
  const int32_t offset = (firstSize == 0 || rest > 0) ? 0 : RoundToInt(-rest * denominator / firstSize);
  return {first, offset};
}

// One direction of an object sized from its first cell: the first and far
// cells with their offsets. An object that would end past the last cell is
// moved back to end in it, one step short of its end.
struct TAxis {
  int32_t First, Offset1, Second, Offset2;
};

template <typename Size, typename Run, typename Jumps>
TAxis SizeAlong(int32_t first, double start, int32_t offset, double extent, int32_t last, double denominator,
                Size size, Run run, Jumps jumpsOf, int64_t walkFirst = 0) {
  TAxis axis{first, offset, 0, 0};
  std::tie(axis.Second, axis.Offset2) =
      FindAfter(first, start, extent, last + 1, denominator, size, run, jumpsOf, walkFirst);
  if (axis.Second > last) {
    std::tie(axis.First, axis.Offset1) = FindBefore(last, extent, denominator, size, run, jumpsOf());
    axis.Second = last;
    axis.Offset2 = static_cast<int32_t>(denominator) - 1;
  }
  if (axis.First < 1) axis.First = 1;
  return axis;
}

}  // namespace

TChildAnchor TChildAnchor::Create(double dx1, double dy1, double dx2, double dy2) {
  return TChildAnchor{u"n", dx1, dy1, dx2, dy2};
}

TClientAnchor TClientAnchor::Create(bool chartCoordinates, int32_t anchorFlags, int32_t row1, int32_t dy1,
                                    int32_t col1, int32_t dx1, int32_t row2, int32_t dy2, int32_t col2, int32_t dx2) {
  if (!chartCoordinates) {
    CheckRow(row1);
    CheckRow(row2);
    CheckCol(col1);
    CheckCol(col2);
  }
  TClientAnchor a;
  a.ChartCoordinates = chartCoordinates;
  a.AnchorFlags = anchorFlags;
  a.Row1 = row1;
  a.Col1 = col1;
  a.Row2 = row2;
  a.Col2 = col2;
  a.SetDy1(dy1);
  a.SetDx1(dx1);
  a.SetDy2(dy2);
  a.SetDx2(dx2);
  return a;
}

TClientAnchor::TCellPoint TClientAnchor::PixelsToCell(int32_t row, double y, int32_t col, double x,
                                                      IRowColSize& workbook, bool normalize) {
  const TColSizes width(workbook, ExcelMetrics::ColMultDisplay(workbook));
  auto height = [&](int32_t r) { return ExcelMetrics::RowHeightPixels(workbook, r); };
  if (normalize || x < 0 || y < 0) {
    NormalizeOffset(col, x, DzvConsts::MaxColumn() + 2, normalize, width, [&](int32_t c) { return width.Run(c); });
    NormalizeOffset(row, y, DzvConsts::MaxRow() + 2, normalize, height,
                    [&](int32_t r) { return DefaultRowRun(workbook, r); });
  }
  TCellPoint p{row, y, col, x, 0, 0};
  p.Dy = AnchorOffset(p.Row, p.Y, 255, height);
  p.Dx = AnchorOffset(p.Col, p.X, 1024, width);
  return p;
}

TClientAnchor TClientAnchor::CreateFromSize(int32_t anchorFlags, int32_t row1, double dy1, int32_t col1, double dx1,
                                            double height, double width, IRowColSize* workbook) {
  IRowColSize& wb = Need(workbook);
  const TColSizes colWidth(wb, ExcelMetrics::ColMultDisplay(wb));
  auto rowHeight = [&](int32_t r) { return ExcelMetrics::RowHeightPixels(wb, r); };
  TClientAnchor a;
  a.AnchorFlags = anchorFlags;
  const TCellPoint p = PixelsToCell(row1, dy1, col1, dx1, wb, true);

  const TRowSizes rowSizes(wb, 15.0);  // as ExcelMetrics::RowHeightPixels
  std::optional<TWidthJumps> rowJumps;
  const TAxis rows = SizeAlong(p.Row, p.Y, p.Dy, height, DzvConsts::MaxRow() + 1, 255, rowHeight,
                               [&](int32_t r) { return DefaultRowRun(wb, r); },
                               [&]() -> const TWidthJumps* {
                                 if (!rowJumps)
                                   if (const std::optional<TWidthJumps> made = rowSizes.Jumps()) rowJumps.emplace(*made);
                                 return rowJumps ? &*rowJumps : nullptr;
                               },
                               rowSizes.StepsBeforeSums());
  const std::optional<TWidthJumps> jumps = colWidth.Jumps();
  const TAxis cols = SizeAlong(p.Col, p.X, p.Dx, width, DzvConsts::MaxColumn() + 1, 1024, colWidth,
                               [&](int32_t c) { return colWidth.Run(c); },
                               [&]() -> const TWidthJumps* { return jumps ? &*jumps : nullptr; });
  a.Row1 = rows.First;
  a.SetDy1(rows.Offset1);
  a.Row2 = rows.Second;
  a.SetDy2(rows.Offset2);
  a.Col1 = cols.First;
  a.SetDx1(cols.Offset1);
  a.Col2 = cols.Second;
  a.SetDx2(cols.Offset2);
  return a;
}

TClientAnchor TClientAnchor::CreateFromPoints(int32_t anchorFlags, int32_t row1, double dy1, int32_t col1, double dx1,
                                              int32_t row2, double dy2, int32_t col2, double dx2,
                                              IRowColSize* workbook, bool normalize) {
  IRowColSize& wb = Need(workbook);
  TClientAnchor a;
  a.AnchorFlags = anchorFlags;
  const TCellPoint p1 = PixelsToCell(row1, dy1, col1, dx1, wb, normalize);
  const TCellPoint p2 = PixelsToCell(row2, dy2, col2, dx2, wb, normalize);
  a.Row1 = p1.Row < 1 ? 1 : p1.Row;
  a.Col1 = p1.Col < 1 ? 1 : p1.Col;
  a.SetDy1(p1.Dy);
  a.SetDx1(p1.Dx);
  a.Row2 = p2.Row;
  a.Col2 = p2.Col;
  a.SetDy2(p2.Dy);
  a.SetDx2(p2.Dx);
  if (a.Row2 > DzvConsts::MaxRow() + 1) {
    a.Row2 = DzvConsts::MaxRow() + 1;
    a.SetDy2(254);
  }
  if (a.Col2 > DzvConsts::MaxColumn() + 1) {
    a.Col2 = DzvConsts::MaxColumn() + 1;
    a.SetDx2(1023);
  }
  return a;
}

TClientAnchor TClientAnchor::Null() {
  TClientAnchor a;
  a.NotNullMarker.clear();
  a.Row1 = a.Col1 = a.Row2 = a.Col2 = -1;
  return a;
}

TClientAnchor TClientAnchor::Inc() const {
  TClientAnchor a = *this;
  a.Row1 = CheckedAnchorAdd(Row1, 1);
  a.Col1 = CheckedAnchorAdd(Col1, 1);
  a.Row2 = CheckedAnchorAdd(Row2, 1);
  a.Col2 = CheckedAnchorAdd(Col2, 1);
  return a;
}

TClientAnchor TClientAnchor::Dec() const {
  TClientAnchor a = *this;
  a.Row1 = CheckedAnchorAdd(Row1, -1);
  a.Col1 = CheckedAnchorAdd(Col1, -1);
  a.Row2 = CheckedAnchorAdd(Row2, -1);
  a.Col2 = CheckedAnchorAdd(Col2, -1);
  return a;
}

bool TClientAnchor::Equals(const TClientAnchor& o) const {
  return NotNullMarker == o.NotNullMarker && ChartCoordinates == o.ChartCoordinates && AnchorFlags == o.AnchorFlags &&
         Col1 == o.Col1 && Dx1 == o.Dx1 && Row1 == o.Row1 && Dy1 == o.Dy1 && Col2 == o.Col2 && Dx2 == o.Dx2 &&
         Row2 == o.Row2 && Dy2 == o.Dy2 && ChildAnchor.Equals(o.ChildAnchor);
}

bool TClientAnchor::Contains(const TClientAnchor& a, const TClientAnchor& b) {
  if (b.Row1 < a.Row1 || b.Col1 < a.Col1 || b.Row2 > a.Row2 || b.Col2 > a.Col2) return false;
  if (b.Row1 == a.Row1 && b.GetDy1() < a.GetDy1()) return false;
  if (b.Row2 == a.Row2 && b.GetDy2() > a.GetDy2()) return false;
  if (b.Col1 == a.Col1 && b.GetDx1() < a.GetDx1()) return false;
  if (b.Col2 == a.Col2 && b.GetDx2() > a.GetDx2()) return false;
  return true;
}

int32_t TClientAnchor::GetDx1Points(IRowColSize& workbook) const {
  return RoundToInt(GetDx1() * ExcelMetrics::ColWidthPixels(workbook, Col1) / 1024);
}
int32_t TClientAnchor::GetDx2Points(IRowColSize& workbook) const {
  return RoundToInt(GetDx2() * ExcelMetrics::ColWidthPixels(workbook, Col2) / 1024);
}
int32_t TClientAnchor::GetDy1Points(const IRowColSize& workbook) const {
  return RoundToInt(GetDy1() * ExcelMetrics::RowHeightPixels(workbook, Row1) / 255);
}
int32_t TClientAnchor::GetDy2Points(const IRowColSize& workbook) const {
  return RoundToInt(GetDy2() * ExcelMetrics::RowHeightPixels(workbook, Row2) / 255);
}
double TClientAnchor::GetDx1PointsF(IRowColSize& workbook) const {
  return GetDx1() * ExcelMetrics::ColWidthPoints(workbook, Col1) / 1024;
}
double TClientAnchor::GetDy1PointsF(const IRowColSize& workbook) const {
  return GetDy1() * ExcelMetrics::RowHeightPoints(workbook, Row1) / 255;
}

TUIRectangle TClientAnchor::CalcImageRect(IRowColSize& workbook) const {
  double top = TRowSizes(workbook, 15.0).SizesBefore(Row1);
  top += GetDy1() / 255.0 * ExcelMetrics::RowHeightPixels(workbook, Row1);
  const TColSizes width(workbook, ExcelMetrics::ColMultDisplay(workbook));
  double left = width.SizesBefore(Col1);
  left += GetDx1() / 1024.0 * width(Col1);
  const TUISize size = CalcImageSize(workbook);
  return TUIRectangle::Create(left, top, size.Width, size.Height);
}

TUISize TClientAnchor::CalcImageSize(IRowColSize& workbook) const {
  const double height =
      CalcSize(Row1, GetDy1(), Row2, GetDy2(), 255,
               [&](int32_t r) { return ExcelMetrics::RowHeightPixels(workbook, r); },
               [&](int32_t r) { return DefaultRowRun(workbook, r); });
  const TColSizes colWidth(workbook, ExcelMetrics::ColMultDisplay(workbook));
  const double width = CalcSize(Col1, GetDx1(), Col2, GetDx2(), 1024, colWidth,
                                [&](int32_t c) { return colWidth.Run(c); });
  return TUISize::Create(width, height);
}

TUISize TClientAnchor::CalcImageSizePoints(IRowColSize& workbook) const {
  const double height =
      CalcSize(Row1, GetDy1(), Row2, GetDy2(), 255,
               [&](int32_t r) { return ExcelMetrics::RowHeightPoints(workbook, r); },
               [&](int32_t r) { return DefaultRowRun(workbook, r); });
  const TColSizes colWidth(workbook, ExcelMetrics::ColMultPoints(workbook) * 100.0 / 72.0);
  const double width = CalcSize(Col1, GetDx1(), Col2, GetDx2(), 1024, colWidth,
                                [&](int32_t c) { return colWidth.Run(c); });
  return TUISize::Create(width, height);
}

double TClientAnchor::CalcHeight(const TClientAnchor& anchor, const IRowColSize& workbook) {
  return CalcSize(anchor.Row1, anchor.GetDy1(), anchor.Row2, anchor.GetDy2(), 255,
                  [&](int32_t r) { return ExcelMetrics::RowHeightUnits(workbook, r); },
                  [&](int32_t r) { return DefaultRowRun(workbook, r); });
}

TUIRectangle TClientAnchor::ApplyChildAnchor(const TClientAnchor& anchor, const TUIRectangle& group) {
  const TChildAnchor& c = anchor.ChildAnchor;
  if (c.IsNull()) return group;
  return TUIRectangle::Create(group.Left + group.Width * c.Dx1, group.Top + group.Height * c.Dy1,
                              group.Width * (c.Dx2 - c.Dx1), group.Height * (c.Dy2 - c.Dy1));
}

}  // namespace dzv
