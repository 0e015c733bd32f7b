#pragma once
// A workbook's row heights and column widths for the sheet metrics and
// anchor tests: defaults, a few rows and columns of their own, and a width
// cache that counts how often it is stored.

#include <iterator>
#include <map>

#include "engine/core/RowColSize.h"

namespace dzvtest {

// The run of rows without a height of their own around row, as a sheet
// answers it: rows from the one after the last row with a height before it
// (or firstRow) to the one before the next (or the last row there is); just
// row when it has a height or when runs are off.
template <class Heights>
void DefaultRowRunOf(const Heights& heights, bool runs, int32_t firstRow, int32_t row, int32_t& first,
                     int32_t& last) {
  first = last = row;
  if (!runs || heights.count(row) != 0) return;
  const auto next = heights.upper_bound(row);
  last = next == heights.end() ? 0x7FFFFFFF : next->first - 1;
  first = next == heights.begin() ? firstRow : std::prev(next)->first + 1;
}

class FakeRowColSize : public dzv::IRowColSize {
 public:
  int32_t DefaultRowHeight = 300;  // 20 pixels
  int32_t DefaultColWidth = 2340;  // 8 characters of Arial 10: 63.98 pixels
  std::map<int32_t, int32_t> RowHeights;
  std::map<int32_t, int32_t> ColWidths;
  dzv::TDzvFont DefaultFont = dzv::TDzvFont::Default();
  dzv::TCachedFontWidth Cache;
  int CacheStores = 0;
  bool HalfScale = false;
  double ColSizeFactor = 1;
  double RowSizeFactor = 1;
  int32_t ScalePercent = 100;

  // Runs of empty rows answered at once (DefaultRowRun), and the rows asked
  // whether they are empty.
  bool Runs = false;
  mutable int64_t RowsAsked = 0;

  int32_t GetDefaultRowHeight() const override { return DefaultRowHeight; }
  bool IsEmptyRow(int32_t row) const override {
    ++RowsAsked;
    return RowHeights.count(row) == 0;
  }
  void DefaultRowRun(int32_t row, int32_t& first, int32_t& last) const override {
    DefaultRowRunOf(RowHeights, Runs, 1, row, first, last);
  }
  int32_t GetRowHeight(int32_t row, bool /*hiddenIsZero*/) const override {
    const auto found = RowHeights.find(row);
    return found == RowHeights.end() ? DefaultRowHeight : found->second;
  }
  int32_t GetColWidth(int32_t col, bool /*hiddenIsZero*/) const override {
    const auto found = ColWidths.find(col);
    return found == ColWidths.end() ? DefaultColWidth : found->second;
  }
  dzv::TCachedFontWidth GetCachedFontWidth() const override { return Cache; }
  void SetCachedFontWidth(const dzv::TCachedFontWidth& value) override {
    Cache = value;
    CacheStores++;
  }
  int32_t GetDefaultColWidth() const override { return DefaultColWidth; }
  bool GetHalfScale() const override { return HalfScale; }
  dzv::TDzvFont GetDefaultFont() const override { return DefaultFont; }
  double GetColSizeFactor() const override { return ColSizeFactor; }
  double GetRowSizeFactor() const override { return RowSizeFactor; }
  int32_t GetScalePercent() const override { return ScalePercent; }
};

}  // namespace dzvtest
