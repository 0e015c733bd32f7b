/*
 * Stores column widths as contiguous runs from column 1. Each run keeps totals for the columns
 * before it, so a sum up to any column needs one binary search. Explicit widths and default-width
 * columns are counted apart, so the default width is supplied only at query time. AddRun must be
 * called left to right. SizesBefore keeps a floating-point prefix cache per run, which AddRun
 * invalidates.
 */
#include "engine/core/ColumnWidthSums.h"

#include <algorithm>
#include <limits>

#include "engine/core/DzvMath.h"

namespace dzv {

// Extending a run of the same width keeps its totals valid, since they cover only the columns
// before First. After 1..3 at 10, appending 4..5 as default gives OwnUnitsBefore 30 and
// DefaultsBefore 0.
void TColumnWidthSums::Append(int32_t first, int32_t last, int32_t width) {
  if (!runs_.empty() && runs_.back().Width == width) {
    runs_.back().Last = last;
    return;
  }
  TRun run{first, last, width, 0, 0};
  if (!runs_.empty()) {
    const TRun& before = runs_.back();
    const int64_t count = int64_t{before.Last} - before.First + 1;
    run.OwnUnitsBefore = before.OwnUnitsBefore + (before.Width == kDefault ? 0 : count * before.Width);
    run.DefaultsBefore = before.DefaultsBefore + (before.Width == kDefault ? static_cast<int32_t>(count) : 0);
  }
  runs_.push_back(run);
}

void TColumnWidthSums::AddRun(int32_t first, int32_t last, int32_t width) {
  // An emptied cache never matches the size of a non-empty run list, so SizesBefore rebuilds it.
  sizesBefore_.clear();
  const int32_t next = runs_.empty() ? 1 : runs_.back().Last + 1;
  // Columns already covered are dropped, and gaps are filled with default runs. On an empty list,
  // AddRun(3, 4, 50) gives 1..2 as default and 3..4 at 50. A later AddRun(2, 5, 60) adds only
  // column 5.
  first = std::max(first, next);
  if (last < first) return;
  if (first > next) Append(next, first - 1, kDefault);
  Append(first, last, width < 0 ? kDefault : width);
}

int32_t TColumnWidthSums::RunOf(int32_t col) const {
  if (runs_.empty() || col < 1 || col > runs_.back().Last) return -1;
  // Runs are contiguous from column 1, so the run just before the first one starting after col
  // holds col.
  const auto it = std::upper_bound(runs_.begin(), runs_.end(), col, [](int32_t c, const TRun& r) { return c < r.First; });
  return static_cast<int32_t>(it - runs_.begin()) - 1;
}

int64_t TColumnWidthSums::UnitsBefore(int32_t col, int32_t defaultWidth) const {
  int64_t own = 0, defaults = 0;
  CountBefore(col, own, defaults);
  return own + defaults * defaultWidth;
}

int64_t TColumnWidthSums::DefaultsBefore(int32_t col) const {
  int64_t own = 0, defaults = 0;
  CountBefore(col, own, defaults);
  return defaults;
}

// Counts columns 1..col-1, and any column past the last run counts as default. With 1..2 default
// and 3..4 at 50, col 7 gives own 100 and defaults 4, so UnitsBefore with a default of 10 is 140.
void TColumnWidthSums::CountBefore(int32_t col, int64_t& own, int64_t& defaults) const {
  const int32_t last = col - 1;  // the last column counted
  own = defaults = 0;
  if (last < 1) return;
  if (const int32_t i = RunOf(last); i >= 0) {
    const TRun& r = runs_[static_cast<size_t>(i)];
    const int64_t count = int64_t{last} - r.First + 1;
    own = r.OwnUnitsBefore + (r.Width == kDefault ? 0 : count * r.Width);
    defaults = r.DefaultsBefore + (r.Width == kDefault ? count : 0);
  } else if (runs_.empty()) {
    defaults = last;
  } else {
    const TRun& r = runs_.back();
    const int64_t count = int64_t{r.Last} - r.First + 1;
    own = r.OwnUnitsBefore + (r.Width == kDefault ? 0 : count * r.Width);
    defaults = r.DefaultsBefore + (r.Width == kDefault ? count : 0) + (int64_t{last} - r.Last);
  }
}

int64_t TColumnWidthSums::Units(int32_t first, int32_t last, int32_t defaultWidth) const {
  if (last < first) return 0;
  return UnitsBefore(last + 1, defaultWidth) - UnitsBefore(first, defaultWidth);
}

int32_t TColumnWidthSums::Width(int32_t col, int32_t defaultWidth, int32_t& first, int32_t& last) const {
  if (const int32_t i = RunOf(col); i >= 0) {
    const TRun& r = runs_[static_cast<size_t>(i)];
    first = r.First;
    last = r.Last;
    return r.Width == kDefault ? defaultWidth : r.Width;
  }
  first = runs_.empty() ? 1 : runs_.back().Last + 1;
  last = std::numeric_limits<int32_t>::max();
  return defaultWidth;
}

double TColumnWidthSums::SizesBefore(int32_t col, int32_t defaultWidth, double divisor) const {
  const auto size = [&](const TRun& r) {
    return static_cast<double>(r.Width == kDefault ? defaultWidth : r.Width) / divisor;
  };
  // The cache is rebuilt when the run count, the divisor or the default width differs from the
  // last build.
  if (sizesBefore_.size() != runs_.size() || sizesDivisor_ != divisor || sizesDefault_ != defaultWidth) {
    sizesBefore_.resize(runs_.size());
    double sum = 0;
    for (size_t i = 0; i < runs_.size(); ++i) {
      sizesBefore_[i] = sum;
      sum = AddRepeated(sum, size(runs_[i]), int64_t{runs_[i].Last} - runs_[i].First + 1);
    }
    sizesDivisor_ = divisor;
    sizesDefault_ = defaultWidth;
  }
  const int32_t last = col - 1;
  if (last < 1) return 0;
  if (const int32_t i = RunOf(last); i >= 0) {
    const TRun& r = runs_[static_cast<size_t>(i)];
    return AddRepeated(sizesBefore_[static_cast<size_t>(i)], size(r), int64_t{last} - r.First + 1);
  }
  if (runs_.empty()) return AddRepeated(0.0, static_cast<double>(defaultWidth) / divisor, last);
  const TRun& r = runs_.back();
  const double end = AddRepeated(sizesBefore_.back(), size(r), int64_t{r.Last} - r.First + 1);
  return AddRepeated(end, static_cast<double>(defaultWidth) / divisor, int64_t{last} - r.Last);
}

}  // namespace dzv
