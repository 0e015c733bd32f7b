#pragma once
// The cell ranges of a sheet object (conditional formats here) that follow
// the sheet's inserted, deleted, copied and moved rows and columns, and
// their BIFF8 form: a count followed by 8-byte ranges. Rows and columns are
// 0-based.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/CellRange.h"
#include "platform/rtl/UString.h"

namespace dzv {

// One rectangle of cells.
struct TExcelRange {
  int32_t FirstRow = 0;
  int32_t LastRow = 0;
  int32_t FirstCol = 0;
  int32_t LastCol = 0;

  static TExcelRange Create(int32_t firstRow, int32_t lastRow, int32_t firstCol, int32_t lastCol) {
    return TExcelRange{firstRow, lastRow, firstCol, lastCol};
  }
  bool Contains(int32_t row, int32_t col) const {
    return row >= FirstRow && row <= LastRow && col >= FirstCol && col <= LastCol;
  }
  bool Contains(const TExcelRange& o) const {
    return o.FirstRow >= FirstRow && o.LastRow <= LastRow && o.FirstCol >= FirstCol && o.LastCol <= LastCol;
  }
  bool Intersects(const TExcelRange& o) const {
    return o.FirstRow <= LastRow && o.LastRow >= FirstRow && o.FirstCol <= LastCol && o.LastCol >= FirstCol;
  }
  bool Intersects(const TXlsCellRange& r) const {
    return r.Top <= LastRow && r.Bottom >= FirstRow && r.Left <= LastCol && r.Right >= FirstCol;
  }
  TXlsCellRange ToCellRange(bool oneBased) const {
    const int32_t d = oneBased ? 1 : 0;
    return TXlsCellRange::Create(FirstRow + d, FirstCol + d, LastRow + d, LastCol + d);
  }
  friend bool operator==(const TExcelRange&, const TExcelRange&) = default;
};

// Which ranges a list keeps and how they follow the sheet.
class TRangeValuesList {
 public:
  TRangeValuesList() = default;
  // 1-based ranges in, 0-based kept.
  static TRangeValuesList FromCellRanges(std::span<const TXlsCellRange> ranges);

  int32_t Count() const { return static_cast<int32_t>(ranges_.size()); }
  // "Index out of bounds" outside 0..Count-1.
  const TExcelRange& Items(int32_t index) const;
  void Add(const TExcelRange& range) { ranges_.push_back(range); }
  void Clear() { ranges_.clear(); }
  const std::vector<TExcelRange>& Ranges() const { return ranges_; }
  std::vector<TXlsCellRange> ToCellRanges(bool oneBased) const;
  void CopyFrom(const TRangeValuesList& source) { ranges_ = source.ranges_; }

  // Cells were inserted at cellRange (0-based): rowCount times its rows
  // shift the cells below it in its columns, colCount times its columns the
  // cells right of it in its rows. Negative counts delete; a range whose
  // cells are all deleted goes.
  void ArrangeInsertRange(const TXlsCellRange& cellRange, int32_t rowCount, int32_t colCount);
  // The ranges inside sourceRange go with it to (newRow, newCol).
  void ArrangeMoveRange(const TXlsCellRange& sourceRange, int32_t newRow, int32_t newCol);
  // The parts of the ranges inside sourceRange are copied rowCount times
  // down and colCount times right from (destRow, destCol); counts below 1
  // count as 1.
  void CopyRangesInside(const TXlsCellRange& sourceRange, int32_t destRow, int32_t destCol, int32_t rowCount,
                        int32_t colCount);

  // The count (u16) and the ranges as rwFirst, rwLast, colFirst, colLast
  // (u16 each), from pos; throws ERangeError past the data.
  static TRangeValuesList ReadBiff8(std::span<const uint8_t> data, int32_t pos, int32_t& endPos);
  // Rows over 65535 and columns over 255 are clamped. Ranges from first,
  // at most count of them.
  void WriteBiff8(plat::TBytes& out, int32_t first, int32_t count) const;

 private:
  std::vector<TExcelRange> ranges_;
};

// The 8-byte BIFF8 form of one range, clamped to the BIFF8 sheet.
void WriteBiff8Range(plat::TBytes& out, const TExcelRange& range);

}  // namespace dzv
