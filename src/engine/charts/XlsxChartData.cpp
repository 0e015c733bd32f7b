// Chart caches and their expansion.

#include "engine/charts/XlsxChartData.h"

#include <algorithm>
#include <limits>

#include "platform/rtl/Exception.h"

namespace dzv {

namespace {

// Each point is cloned into a new vector of the same length and order; a null entry stays null, so
// positions line up with the source.
template <typename T>
std::vector<std::unique_ptr<T>> ClonePoints(const std::vector<std::unique_ptr<T>>& points) {
  std::vector<std::unique_ptr<T>> copy;
  copy.reserve(points.size());
  for (const auto& p : points) copy.push_back(p ? p->Clone() : nullptr);
  return copy;
}

// The number of values an expansion makes: the last point's index plus 1.
// An index that does not fit 32 bits, or asks for more values than a sheet
// has rows, is a range error.
int32_t ExpandedCount(int64_t lastIdx) {
  // Rejects indexes outside the int32 range and any index of kMaxChartCacheValues or more: 1048575
  // gives 1048576 values, while 1048576 throws. Negative indexes in range pass, e.g. -1 gives 0.
  if (lastIdx > std::numeric_limits<int32_t>::max() || lastIdx < std::numeric_limits<int32_t>::min() ||
      lastIdx >= kMaxChartCacheValues)
    throw plat::ERangeError("Range check error");
  return static_cast<int32_t>(lastIdx) + 1;
}

// Walks positions 0..n-1 with a cursor over points; fill(j, point) or
// empty(j).
template <typename T, typename Fill>
void ExpandPoints(const std::vector<std::unique_ptr<T>>& points, int32_t n, Fill&& fill) {
  // The cursor only moves forward and never past the last point. For points with Idx 0, 2, 3 and n
  // 4: j=0 fills from the first point; j=1 advances to Idx 2 and fills nothing; j=2 fills from it;
  // j=3 advances to Idx 3 and fills. The result is v0, gap, v2, v3.
  size_t i = 0;
  for (int32_t j = 0; j < n; ++j) {
    while (i + 1 < points.size() && points[i]->Idx < j) ++i;
    if (points[i]->Idx == j) fill(j, *points[i]);
  }
}

// The number of values the points expand to; 0 without points.
template <typename T>
int32_t ExpansionLength(const std::vector<std::unique_ptr<T>>& points) {
  // Every point is checked for null before any is used, since ExpandPoints dereferences them. The
  // length comes from the last point in the vector, and a negative result (Idx -5 gives -4) is
  // clamped to 0.
  if (points.empty()) return 0;
  for (const auto& p : points)
    if (!p) throw plat::ERangeError("Range check error");
  return std::max(ExpandedCount(points.back()->Idx), 0);
}

}  // namespace

std::unique_ptr<TXlsxChartStrData> TXlsxChartStrData::Clone() const {
  auto copy = std::make_unique<TXlsxChartStrData>();
  copy->Points = ClonePoints(Points);
  copy->ExtLst = TFutureStorage::CloneOrNil(ExtLst.get());
  return copy;
}

void TXlsxChartStrData::ExpandValues(std::vector<TCellValue>& values) const {
  // The output is cleared first, so with no points, or a last index below 0, the caller gets an
  // empty vector rather than stale values.
  values.clear();
  const int32_t n = ExpansionLength(Points);
  if (n == 0) return;
  // Positions without a point stay Empty.
  values.assign(static_cast<size_t>(n), TCellValue::Empty());
  ExpandPoints(Points, n, [&](int32_t j, const TXlsxChartStrVal& p) {
    values[static_cast<size_t>(j)] = TCellValue::FromString(p.Text);
  });
}

// Nulls order before any point, and two nulls are equal; indexes are compared as doubles.
int32_t TXlsxChartNumValIdxComparer::Compare(const TXlsxChartNumVal* left, const TXlsxChartNumVal* right) {
  if (left == nullptr) return right == nullptr ? 0 : -1;
  if (right == nullptr) return 1;
  const auto a = static_cast<double>(left->Idx), b = static_cast<double>(right->Idx);
  return a < b ? -1 : (a > b ? 1 : 0);
}

std::unique_ptr<TXlsxChartNumData> TXlsxChartNumData::Clone() const {
  auto copy = std::make_unique<TXlsxChartNumData>();
  copy->FormatCode = FormatCode;
  copy->Points = ClonePoints(Points);
  copy->ExtLst = TFutureStorage::CloneOrNil(ExtLst.get());
  return copy;
}

void TXlsxChartNumData::SortPoints() {
  // stable_sort keeps points of equal index in their file order; null points end up first.
  std::stable_sort(Points.begin(), Points.end(), [](const auto& a, const auto& b) {
    return TXlsxChartNumValIdxComparer::Compare(a.get(), b.get()) < 0;
  });
}

void TXlsxChartNumData::ExpandValues(bool withFormats, std::vector<plat::UString>& formats,
                                     std::vector<TCellValue>& values) const {
  formats.clear();
  values.clear();
  const int32_t n = ExpansionLength(Points);
  if (n == 0) return;
  values.assign(static_cast<size_t>(n), TCellValue::Empty());
  // Each format entry is the cache-level FormatCode, one per position, gaps included.
  if (withFormats) formats.assign(static_cast<size_t>(n), FormatCode);
  ExpandPoints(Points, n, [&](int32_t j, const TXlsxChartNumVal& p) { values[static_cast<size_t>(j)] = p.Value; });
}

std::unique_ptr<TXlsxChartLvl> TXlsxChartLvl::Clone() const {
  auto copy = std::make_unique<TXlsxChartLvl>();
  copy->Points = ClonePoints(Points);
  return copy;
}

std::unique_ptr<TXlsxChartMultiLvlStrData> TXlsxChartMultiLvlStrData::Clone() const {
  auto copy = std::make_unique<TXlsxChartMultiLvlStrData>();
  copy->Levels = ClonePoints(Levels);
  copy->ExtLst = TFutureStorage::CloneOrNil(ExtLst.get());
  return copy;
}

}  // namespace dzv
