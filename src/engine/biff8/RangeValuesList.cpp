#include "engine/biff8/RangeValuesList.h"

#include <algorithm>

#include "engine/core/ByteRoutines.h"
#include "engine/core/DzvConsts.h"
#include "platform/rtl/Exception.h"

namespace dzv {

namespace {

// One axis of a range after count cells were inserted (count > 0) or
// deleted (count < 0) at position at; false when nothing is left.
bool ShiftAxis(int32_t& first, int32_t& last, int32_t at, int32_t count, int32_t maxIndex) {
  if (count > 0) {
    if (first >= at) {
      first += count;
      last += count;
    } else if (last >= at) {
      last += count;
    }
    if (first > maxIndex) return false;
    last = std::min(last, maxIndex);
    return true;
  }
  const int32_t end = at - count - 1;  // last deleted index
  const int32_t newFirst = first < at ? first : (first > end ? first + count : at);
  const int32_t newLast = last < at ? last : (last > end ? last + count : at - 1);
  first = newFirst;
  last = newLast;
  return first <= last;
}

}  // namespace

TRangeValuesList TRangeValuesList::FromCellRanges(std::span<const TXlsCellRange> ranges) {
  TRangeValuesList list;
  for (const TXlsCellRange& r : ranges)
    list.Add(TExcelRange::Create(r.Top - 1, r.Bottom - 1, r.Left - 1, r.Right - 1));
  return list;
}

const TExcelRange& TRangeValuesList::Items(int32_t index) const {
  if (index < 0 || index >= Count()) throw plat::ERangeError("Index out of bounds");
  return ranges_[static_cast<size_t>(index)];
}

std::vector<TXlsCellRange> TRangeValuesList::ToCellRanges(bool oneBased) const {
  std::vector<TXlsCellRange> result;
  result.reserve(ranges_.size());
  for (const TExcelRange& r : ranges_) result.push_back(r.ToCellRange(oneBased));
  return result;
}

void TRangeValuesList::ArrangeInsertRange(const TXlsCellRange& cellRange, int32_t rowCount, int32_t colCount) {
  std::vector<TExcelRange> kept;
  kept.reserve(ranges_.size());
  for (TExcelRange r : ranges_) {
    bool alive = true;
    if (rowCount != 0 && r.FirstCol >= cellRange.Left && r.LastCol <= cellRange.Right)
      alive = ShiftAxis(r.FirstRow, r.LastRow, cellRange.Top, cellRange.RowCount() * rowCount, DzvConsts::MaxRow());
    if (alive && colCount != 0 && r.FirstRow >= cellRange.Top && r.LastRow <= cellRange.Bottom)
      alive = ShiftAxis(r.FirstCol, r.LastCol, cellRange.Left, cellRange.ColCount() * colCount,
                        DzvConsts::MaxColumn());
    if (alive) kept.push_back(r);
  }
  ranges_ = std::move(kept);
}

void TRangeValuesList::ArrangeMoveRange(const TXlsCellRange& sourceRange, int32_t newRow, int32_t newCol) {
  const int32_t dr = newRow - sourceRange.Top;
  const int32_t dc = newCol - sourceRange.Left;
  for (TExcelRange& r : ranges_) {
    if (r.FirstRow < sourceRange.Top || r.LastRow > sourceRange.Bottom || r.FirstCol < sourceRange.Left ||
        r.LastCol > sourceRange.Right)
      continue;
    r.FirstRow += dr;
    r.LastRow += dr;
    r.FirstCol += dc;
    r.LastCol += dc;
  }
}

void TRangeValuesList::CopyRangesInside(const TXlsCellRange& sourceRange, int32_t destRow, int32_t destCol,
                                        int32_t rowCount, int32_t colCount) {
  const int32_t rows = std::max(rowCount, 1);
  const int32_t cols = std::max(colCount, 1);
  const size_t original = ranges_.size();
  for (size_t k = 0; k < original; ++k) {
    const TExcelRange r = ranges_[k];
    if (!r.Intersects(sourceRange)) continue;
    const TExcelRange part = TExcelRange::Create(std::max(r.FirstRow, sourceRange.Top),
                                                 std::min(r.LastRow, sourceRange.Bottom),
                                                 std::max(r.FirstCol, sourceRange.Left),
                                                 std::min(r.LastCol, sourceRange.Right));
    for (int32_t i = 0; i < rows; ++i)
      for (int32_t j = 0; j < cols; ++j) {
        const int64_t dr = static_cast<int64_t>(destRow) - sourceRange.Top + static_cast<int64_t>(i) * sourceRange.RowCount();
        const int64_t dc = static_cast<int64_t>(destCol) - sourceRange.Left + static_cast<int64_t>(j) * sourceRange.ColCount();
        if (part.LastRow + dr > DzvConsts::MaxRow() || part.LastCol + dc > DzvConsts::MaxColumn() ||
            part.FirstRow + dr < 0 || part.FirstCol + dc < 0)
          continue;
        ranges_.push_back(TExcelRange::Create(static_cast<int32_t>(part.FirstRow + dr),
                                              static_cast<int32_t>(part.LastRow + dr),
                                              static_cast<int32_t>(part.FirstCol + dc),
                                              static_cast<int32_t>(part.LastCol + dc)));
      }
  }
}

TRangeValuesList TRangeValuesList::ReadBiff8(std::span<const uint8_t> data, int32_t pos, int32_t& endPos) {
  const int32_t count = BytesGetUInt16(data, pos);
  pos += 2;
  if (static_cast<int64_t>(pos) + static_cast<int64_t>(count) * 8 > static_cast<int64_t>(data.size()))
    throw plat::ERangeError("Range check error");
  TRangeValuesList list;
  list.ranges_.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i, pos += 8) {
    TExcelRange r = TExcelRange::Create(BytesGetUInt16(data, pos), BytesGetUInt16(data, pos + 2),
                                        BytesGetUInt16(data, pos + 4), BytesGetUInt16(data, pos + 6));
    // Whole rows and columns of the BIFF8 sheet are whole rows and columns here.
    if (r.LastRow == 0xFFFF) r.LastRow = DzvConsts::MaxRow();
    if (r.LastCol == 0xFF) r.LastCol = DzvConsts::MaxColumn();
    list.Add(r);
  }
  endPos = pos;
  return list;
}

void WriteBiff8Range(plat::TBytes& out, const TExcelRange& r) {
  const size_t p = out.size();
  out.resize(p + 8);
  const auto row = [](int32_t v) { return static_cast<uint32_t>(std::clamp(v, 0, 0xFFFF)); };
  const auto col = [](int32_t v) { return static_cast<uint32_t>(std::clamp(v, 0, 0xFF)); };
  BytesSetUInt16(out, static_cast<int64_t>(p), row(r.FirstRow));
  BytesSetUInt16(out, static_cast<int64_t>(p + 2), row(r.LastRow));
  BytesSetUInt16(out, static_cast<int64_t>(p + 4), col(r.FirstCol));
  BytesSetUInt16(out, static_cast<int64_t>(p + 6), col(r.LastCol));
}

void TRangeValuesList::WriteBiff8(plat::TBytes& out, int32_t first, int32_t count) const {
  const int32_t n = std::clamp(std::min(count, Count() - first), 0, 0xFFFF);
  const size_t p = out.size();
  out.resize(p + 2);
  BytesSetUInt16(out, static_cast<int64_t>(p), static_cast<uint32_t>(n));
  for (int32_t i = 0; i < n; ++i) WriteBiff8Range(out, ranges_[static_cast<size_t>(first + i)]);
}

}  // namespace dzv
