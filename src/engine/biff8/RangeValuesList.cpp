/*
 * Converts cell rectangles to and from 8-byte BIFF8 Ref8 blocks and keeps an ordered list of them
 * that owns its ranges and follows sheet edits. Inserting, deleting, moving and copying cells all
 * work the same way: a range is split at the edges of the block (split-off pieces are appended at
 * the end while the range keeps its index), then the part in question is shifted, clipped, copied
 * or removed. Single-cell leftovers may be dropped, and new copies may be joined with a neighbour,
 * depending on the list's settings. Saving splits the ranges over records of at most
 * MaxRangesPerRecord each, using the size arithmetic near the end.
 */
#include "engine/biff8/RangeValuesList.h"

#include <algorithm>

#include "engine/core/ByteRoutines.h"
#include "engine/core/CoreRecordLoader.h"
#include "engine/core/DataStream.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/MicroCollections.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/TokenAdjustContext.h"

namespace dzv {

// Ranges.

std::unique_ptr<TExcelRange> TExcelRange::FromCellRange(const TXlsCellRange& range, bool oneBased) {
  // SetBounds takes first and last row, then first and last column, so Top and Bottom come before
  // Left and Right here.
  const int32_t d = oneBased ? 1 : 0;
  auto r = std::make_unique<TExcelRange>();
  r->SetBounds(range.Top - d, range.Bottom - d, range.Left - d, range.Right - d);
  return r;
}

void TExcelRange::LoadFromBiff8(std::span<const uint8_t> data, int64_t pos, bool useBiff8Limits) {
  FirstRow = BytesGetUInt16(data, pos);
  LastRow = BytesGetUInt16(data, pos + 2);
  FirstCol = BytesGetUInt16(data, pos + 4);
  LastCol = BytesGetUInt16(data, pos + 6);
  // Without the limits the four 16-bit values are kept exactly as read.
  if (!useBiff8Limits) return;
  // Whole rows and columns of the BIFF8 sheet are whole ones of the model;
  // a range on the last row or column itself stays as it is.
  if (FirstRow < 0xFFFF) LastRow = BiffRowToRow(LastRow);
  if (FirstCol < 0xFF) LastCol = BiffColToCol(LastCol);
}

// With the limits, larger model bounds are capped to the last BIFF8 row (0xFFFF) and column (0xFF)
// before the checks; without them an out-of-range bound reaches the checks unchanged.
void TExcelRange::SaveToBiff8(bool useBiff8Limits, std::span<uint8_t> data, int64_t pos) const {
  int32_t r1 = FirstRow, r2 = LastRow, c1 = FirstCol, c2 = LastCol;
  if (useBiff8Limits) {
    r1 = std::min(r1, 0xFFFF);
    r2 = std::min(r2, 0xFFFF);
    c1 = std::min(c1, 0xFF);
    c2 = std::min(c2, 0xFF);
  }
  CheckBiff8Row(r1);
  CheckBiff8Row(r2);
  CheckBiff8Col(c1);
  CheckBiff8Col(c2);
  BytesSetUInt16(data, pos, static_cast<uint32_t>(r1));
  BytesSetUInt16(data, pos + 2, static_cast<uint32_t>(r2));
  BytesSetUInt16(data, pos + 4, static_cast<uint32_t>(c1));
  BytesSetUInt16(data, pos + 6, static_cast<uint32_t>(c2));
}

// Writes one Ref8 at offset 0 of a fresh RecordSize buffer.
plat::TBytes TExcelRange::SaveToBiff8(bool useBiff8Limits) const {
  plat::TBytes out(RecordSize);
  SaveToBiff8(useBiff8Limits, out, 0);
  return out;
}

// Grows out by one Ref8 and writes into the new tail, always with the BIFF8 caps.
void WriteBiff8Range(plat::TBytes& out, const TExcelRange& range) {
  const size_t p = out.size();
  out.resize(p + TExcelRange::RecordSize);
  range.SaveToBiff8(true, out, static_cast<int64_t>(p));
}

// The list.

TRangeValuesList::TRangeValuesList(const TRangeListSettings& settings) : settings_(settings) { ranges_.reserve(4); }

TRangeValuesList::~TRangeValuesList() = default;

// Uses Add, not AddJoined, so ranges are never joined here, even when the settings join on add.
TRangeValuesList TRangeValuesList::CreateFromRanges(const TRangeListSettings& settings,
                                                    std::span<const TXlsCellRange> ranges, bool oneBased) {
  TRangeValuesList list(settings);
  for (const TXlsCellRange& r : ranges) list.Add(TExcelRange::FromCellRange(r, oneBased));
  return list;
}

// Returns a mutable range from a const list; the index is checked first.
TExcelRange& TRangeValuesList::Items(int32_t index) const {
  if (index < 0 || index >= Count()) RaiseIndexOutOfBounds();
  return *ranges_[static_cast<size_t>(index)];
}

void TRangeValuesList::Add(std::unique_ptr<TExcelRange> range) { ranges_.push_back(std::move(range)); }

// Walks the list from the last range back and merges into the first one that touches, so only one
// range absorbs the new one. Example: p covers rows 2-4 and r covers rows 5-7 in the same columns;
// 4+1 >= 5, so p becomes rows 2-7 and r is freed.
void TRangeValuesList::AddJoined(std::unique_ptr<TExcelRange> range) {
  if (settings_.JoinOnAdd) {
    const TExcelRange& r = *range;
    for (auto it = ranges_.rbegin(); it != ranges_.rend(); ++it) {
      TExcelRange& p = **it;
      if (p.FirstCol == r.FirstCol && p.LastCol == r.LastCol) {
        if (p.LastRow + 1 >= r.FirstRow && r.LastRow + 1 >= p.FirstRow) {
          p.FirstRow = std::min(p.FirstRow, r.FirstRow);
          p.LastRow = std::max(p.LastRow, r.LastRow);
          return;
        }
        continue;  // same columns but apart: the row rule is not tried
      }
      // Same rows, with columns that overlap or sit next to each other: the column spans are
      // united.
      if (p.FirstRow == r.FirstRow && p.LastRow == r.LastRow && p.LastCol + 1 >= r.FirstCol &&
          r.LastCol + 1 >= p.FirstCol) {
        p.FirstCol = std::min(p.FirstCol, r.FirstCol);
        p.LastCol = std::max(p.LastCol, r.LastCol);
        return;
      }
    }
  }
  // Reached when joining is off or no range touches.
  Add(std::move(range));
}

void TRangeValuesList::Clear() { ranges_.clear(); }

void TRangeValuesList::Delete(int32_t index) {
  // Called only for its bounds check, which raises before erase could run with a bad index.
  Items(index);
  ranges_.erase(ranges_.begin() + index);
}

std::vector<TExcelRange> TRangeValuesList::Ranges() const {
  std::vector<TExcelRange> out;
  out.reserve(ranges_.size());
  // Bounds drops the Moved mark and any descendant fields.
  for (const auto& r : ranges_) out.push_back(r->Bounds());
  return out;
}

std::vector<TXlsCellRange> TRangeValuesList::ToCellRangeArray(bool oneBased) const {
  std::vector<TXlsCellRange> result;
  result.reserve(ranges_.size());
  for (const auto& r : ranges_) result.push_back(r->ToCellRange(oneBased));
  return result;
}

void TRangeValuesList::CopyFrom(const TRangeValuesList* source) {
  if (source == nullptr) return;
  // The loop below appends to the vector it reads, so copying a list into itself is refused.
  if (source == this) DzvRaiseXlsError(XlsMsg::InternalError);
  ranges_.reserve(ranges_.size() + source->ranges_.size());
  for (const auto& r : source->ranges_) ranges_.push_back(r->CloneRange());
}

// A later range takes over when it starts in an earlier column or an earlier row, and it supplies
// both values. Example: first range at (5,3), next at (2,7): row 2 < 5, so the result is (2,7),
// not (2,3).
TXlsCellRange TRangeValuesList::GetFirstCell() const {
  if (ranges_.empty()) return TXlsCellRange::Null();
  int32_t row = ranges_[0]->FirstRow, col = ranges_[0]->FirstCol;
  for (size_t i = 1; i < ranges_.size(); ++i) {
    const TExcelRange& r = *ranges_[i];
    if (r.FirstCol < col || r.FirstRow < row) {
      row = r.FirstRow;
      col = r.FirstCol;
    }
  }
  return TXlsCellRange::Create(row, col, row, col);
}

// Splitting and clipping. New pieces are appended; the range keeps its index.

bool TRangeValuesList::DropIfSingle(int32_t index) {
  // Erasing shifts every later index down by one; the true result tells callers to adjust indices
  // they hold.
  if (settings_.KeepSingleCells || !ranges_[static_cast<size_t>(index)]->IsSingleCell()) return false;
  ranges_.erase(ranges_.begin() + index);
  return true;
}

// The range keeps columns up to col, and the appended clone takes col+1 to the old last column.
// Callers split only where col lies inside the range.
void TRangeValuesList::SplitAfterCol(int32_t index, int32_t col) {
  TExcelRange& r = *ranges_[static_cast<size_t>(index)];
  auto piece = r.CloneRange();
  piece->FirstCol = col + 1;
  r.LastCol = col;
  ranges_.push_back(std::move(piece));
}

// The appended clone takes the columns before col, and the range keeps col onward.
void TRangeValuesList::SplitBeforeCol(int32_t index, int32_t col) {
  TExcelRange& r = *ranges_[static_cast<size_t>(index)];
  auto piece = r.CloneRange();
  piece->LastCol = col - 1;
  r.FirstCol = col;
  ranges_.push_back(std::move(piece));
}

void TRangeValuesList::SplitAfterRow(int32_t index, int32_t row) {
  TExcelRange& r = *ranges_[static_cast<size_t>(index)];
  auto piece = r.CloneRange();
  piece->FirstRow = row + 1;
  r.LastRow = row;
  ranges_.push_back(std::move(piece));
}

void TRangeValuesList::SplitBeforeRow(int32_t index, int32_t row) {
  TExcelRange& r = *ranges_[static_cast<size_t>(index)];
  auto piece = r.CloneRange();
  piece->LastRow = row - 1;
  r.FirstRow = row;
  ranges_.push_back(std::move(piece));
}

// Leaves range i covering only its overlap with b; each part outside b becomes an appended piece.
// Example: range rows 0-9, cols 0-9 with b rows 3-5, cols 3-5 gives pieces rows 0-9/cols 6-9, then
// rows 6-9/cols 0-5, rows 0-5/cols 0-2, rows 0-2/cols 3-5, and the range becomes rows 3-5/cols
// 3-5. The pieces are cloned after Moved is set, so they carry the mark too.
void TRangeValuesList::Clip(int32_t index, const TXlsCellRange& b) {
  TExcelRange& r = *ranges_[static_cast<size_t>(index)];
  r.Moved = true;
  if (b.Right < r.LastCol) {
    SplitAfterCol(index, b.Right);
    // Dropping the last element shifts no other index, so index stays valid.
    DropIfSingle(Count() - 1);
  }
  if (b.Bottom < r.LastRow) {
    SplitAfterRow(index, b.Bottom);
    DropIfSingle(Count() - 1);
  }
  if (r.FirstCol < b.Left) {
    SplitBeforeCol(index, b.Left);
    DropIfSingle(Count() - 1);
  }
  if (r.FirstRow < b.Top) {
    SplitBeforeRow(index, b.Top);
    DropIfSingle(Count() - 1);
  }
}

bool TRangeValuesList::ClearRange(const TXlsCellRange& block) {
  bool touched = false;
  // Walking backwards means pieces appended by Clip (indices above i) are never revisited, and
  // erasing i leaves lower indices unchanged.
  for (int32_t i = Count() - 1; i >= 0; --i) {
    if (!ranges_[static_cast<size_t>(i)]->Intersects(block)) continue;
    touched = true;
    Clip(i, block);
    // After Clip the range at i is exactly the part inside block.
    ranges_.erase(ranges_.begin() + i);
  }
  return touched;
}

// Inserting and deleting.

void TRangeValuesList::ShiftOrRemove(int32_t index, const TXlsCellRange& b, int32_t count, bool rows) {
  TExcelRange& r = *ranges_[static_cast<size_t>(index)];
  // References let one body handle rows or columns.
  int32_t& first = rows ? r.FirstRow : r.FirstCol;
  int32_t& last = rows ? r.LastRow : r.LastCol;
  const int32_t top = rows ? b.Top : b.Left;
  const int64_t extent = rows ? b.RowCount() : b.ColCount();
  const int32_t maximum = rows ? DzvConsts::MaxRow() : DzvConsts::MaxColumn();
  // count is negative for a deletion; the product is clamped so it fits in int32.
  const int32_t shift = static_cast<int32_t>(std::clamp<int64_t>(count * extent, -0x7FFFFFF, 0x7FFFFFF));
  // Only bounds at or past the block's start move; bounds before it stay.
  if (first >= top) first = AddClamped(first, shift, maximum, top);
  if (last >= top) last = AddClamped(last, shift, maximum, top - 1);
  // A range whose cells were all deleted ends up with last below first and is removed.
  if (last < first)
    ranges_.erase(ranges_.begin() + index);
  else
    DropIfSingle(index);
}

void TRangeValuesList::ArrangeRows(int32_t i, const TXlsCellRange& b, int32_t count) {
  const TExcelRange& r = *ranges_[static_cast<size_t>(i)];
  // Ranges ending above the block are not affected by a row insert.
  if (r.LastRow < b.Top) return;
  const bool firstIn = r.FirstCol >= b.Left && r.FirstCol <= b.Right;
  const bool lastIn = r.LastCol >= b.Left && r.LastCol <= b.Right;
  if (firstIn && lastIn) {
    ShiftOrRemove(i, b, count, true);
  } else if (firstIn) {
    SplitAfterCol(i, b.Right);
    DropIfSingle(Count() - 1);
    ShiftOrRemove(i, b, count, true);
  } else if (lastIn) {
    // The range keeps the left part where it is.
    SplitAfterCol(i, b.Left - 1);
    const int32_t piece = Count() - 1;
    // If the left part was erased, the appended piece moved down one index.
    if (DropIfSingle(i)) {
      ShiftOrRemove(piece - 1, b, count, true);
      return;
    }
    ShiftOrRemove(piece, b, count, true);
  } else if (r.FirstCol < b.Left && b.Right < r.LastCol) {
    SplitAfterCol(i, b.Right);
    DropIfSingle(Count() - 1);
    SplitAfterCol(i, b.Left - 1);
    const int32_t middle = Count() - 1;
    if (DropIfSingle(i)) {
      ShiftOrRemove(middle - 1, b, count, true);
      return;
    }
    ShiftOrRemove(middle, b, count, true);
  }
}

// Mirror of ArrangeRows with rows and columns swapped, for column inserts.
void TRangeValuesList::ArrangeCols(int32_t i, const TXlsCellRange& b, int32_t count) {
  const TExcelRange& r = *ranges_[static_cast<size_t>(i)];
  if (r.LastCol < b.Left) return;
  const bool firstIn = r.FirstRow >= b.Top && r.FirstRow <= b.Bottom;
  const bool lastIn = r.LastRow >= b.Top && r.LastRow <= b.Bottom;
  if (firstIn && lastIn) {
    ShiftOrRemove(i, b, count, false);
  } else if (firstIn) {
    SplitAfterRow(i, b.Bottom);
    DropIfSingle(Count() - 1);
    ShiftOrRemove(i, b, count, false);
  } else if (lastIn) {
    SplitAfterRow(i, b.Top - 1);
    const int32_t piece = Count() - 1;
    if (DropIfSingle(i)) {
      ShiftOrRemove(piece - 1, b, count, false);
      return;
    }
    ShiftOrRemove(piece, b, count, false);
  } else if (r.FirstRow < b.Top && b.Bottom < r.LastRow) {
    SplitAfterRow(i, b.Bottom);
    DropIfSingle(Count() - 1);
    SplitAfterRow(i, b.Top - 1);
    const int32_t middle = Count() - 1;
    if (DropIfSingle(i)) {
      ShiftOrRemove(middle - 1, b, count, false);
      return;
    }
    ShiftOrRemove(middle, b, count, false);
  }
}

void TRangeValuesList::ArrangeInsertRange(const TXlsCellRange& block, int32_t rowCount, const TSheetInfo& /*sheetInfo*/,
                                          int32_t colCount) {
  // Backwards, so appended pieces are never visited and erasures do not skip a range; rowCount
  // takes precedence when both counts are set.
  for (int32_t i = Count() - 1; i >= 0; --i) {
    if (rowCount != 0)
      ArrangeRows(i, block, rowCount);
    else if (colCount != 0)
      ArrangeCols(i, block, colCount);
  }
}

// Moving and copying.

void TRangeValuesList::MoveRange(const TXlsCellRange& source, int32_t destRow, const TSheetInfo& sheetInfo,
                                 int32_t destCol) {
  // Only a move within one sheet changes the list.
  if (sheetInfo.SourceSheet != sheetInfo.InsSheet) return;
  const int32_t dr = destRow - source.Top;
  const int32_t dc = destCol - source.Left;
  for (int32_t i = Count() - 1; i >= 0; --i) {
    // r refers to the owned object, not the vector slot, so it stays valid while Clip appends.
    TExcelRange& r = *ranges_[static_cast<size_t>(i)];
    // Ranges that meet the source get the mark again from Clip, and so do their pieces; untouched
    // ranges keep it false.
    r.Moved = false;
    if (!r.Intersects(source)) continue;
    Clip(i, source);
    r.Offset(dr, dc);
    DropIfSingle(i);
  }
  const TXlsCellRange dest = source.Offset(destRow, destCol);
  // Only ranges not touched by the move lose their parts inside the landing block, so the moved
  // parts survive.
  for (int32_t i = Count() - 1; i >= 0; --i) {
    const TExcelRange& r = *ranges_[static_cast<size_t>(i)];
    if (r.Moved || !r.Intersects(dest)) continue;
    Clip(i, dest);
    ranges_.erase(ranges_.begin() + i);
  }
}

// Each bound is shifted in 64 bits and checked against the sheet; the error reports the 1-based
// value and limit.
std::unique_ptr<TExcelRange> TRangeValuesList::MovedCopy(const TExcelRange& range, int64_t rows, int64_t cols) const {
  const auto row = [](int64_t v) {
    if (v < 0 || v > DzvConsts::MaxRow()) DzvRaiseXlsError(XlsMsg::ErrTooManyRows, {v + 1, DzvConsts::MaxRow() + 1});
    return static_cast<int32_t>(v);
  };
  const auto col = [](int64_t v) {
    if (v < 0 || v > DzvConsts::MaxColumn())
      DzvRaiseXlsError(XlsMsg::ErrTooManyColumns, {v + 1, DzvConsts::MaxColumn() + 1});
    return static_cast<int32_t>(v);
  };
  auto copy = range.CloneRange();
  copy->SetBounds(row(range.FirstRow + rows), row(range.LastRow + rows), col(range.FirstCol + cols),
                  col(range.LastCol + cols));
  return copy;
}

void TRangeValuesList::CopyRange(const TXlsCellRange& s, int32_t destRow, int32_t colCount, int32_t rowCount,
                                 int32_t destCol) {
  const int64_t h = s.RowCount(), w = s.ColCount();
  // When the source lies at or below destRow, the insert pushed it down by the inserted height, so
  // top..right describe the source after the insert.
  const int64_t downBy = s.Top >= destRow ? rowCount * h : 0;
  const int64_t rightBy = s.Left >= destCol ? colCount * w : 0;
  const int64_t top = s.Top + downBy, bottom = s.Bottom + downBy, left = s.Left + rightBy, right = s.Right + rightBy;
  std::vector<TExcelRange*> inside;
  for (const auto& r : ranges_)
    if (r->FirstRow >= top && r->LastRow <= bottom && r->FirstCol >= left && r->LastCol <= right)
      inside.push_back(r.get());
  // When the source lies before the destination, copies are made in block order; otherwise from
  // the last block back.
  const auto order = [](int32_t count, bool upward, int32_t k) { return upward ? k : count - 1 - k; };
  for (TExcelRange* r : inside) {
    // Offsets count from the range's place in the unshifted source.
    const int64_t baseRow = -downBy + destRow - s.Top;
    const int64_t baseCol = -rightBy + destCol - s.Left;
    for (int32_t k = 0; k < rowCount; ++k) {
      const int32_t j = order(rowCount, s.Top < destRow, k);
      AddJoined(MovedCopy(*r, baseRow + j * h, baseCol));
    }
    for (int32_t k = 0; k < colCount; ++k) {
      const int32_t j = order(colCount, s.Left < destCol, k);
      AddJoined(MovedCopy(*r, baseRow, baseCol + j * w));
    }
  }
}

namespace {

// One direction of an insertion: the main axis is the one the blocks were
// inserted along (rows for a row insertion), the cross axis the other.
struct TInsertAxes {
  // Member pointers let one body serve row and column inserts.
  int32_t TExcelRange::*MainFirst;
  int32_t TExcelRange::*MainLast;
  int32_t TExcelRange::*CrossFirst;
  int32_t TExcelRange::*CrossLast;
  // Largest index on each axis, used to cut copies at the sheet edge.
  int64_t MainMax, CrossMax;
  int64_t Count, Size, Ins;       // blocks, their extent, inserted extent
  int64_t Dest, CrossDest;        // where the copies start
  int64_t Top, Bottom;            // source on the main axis, after the insert
  int64_t Left, Right, CrossSize; // source on the cross axis
  // SameLine: the destination starts at the source's first cross line. SourceBefore: the source
  // began before Dest, measured before any shift.
  bool SameLine, SourceBefore;
};

TInsertAxes AxesFor(const TXlsCellRange& s, int32_t destRow, int32_t destCol, int32_t rowCount, int32_t colCount,
                    bool shiftSource) {
  // Example: source rows 10-11, cols 2-4, destRow 5, destCol 2, rowCount 3 gives Size 2, Ins 6,
  // Top 16, Bottom 17, CrossSize 3, SameLine true, SourceBefore false.
  const bool rows = rowCount > 0;
  TInsertAxes a{};
  a.MainFirst = rows ? &TExcelRange::FirstRow : &TExcelRange::FirstCol;
  a.MainLast = rows ? &TExcelRange::LastRow : &TExcelRange::LastCol;
  a.CrossFirst = rows ? &TExcelRange::FirstCol : &TExcelRange::FirstRow;
  a.CrossLast = rows ? &TExcelRange::LastCol : &TExcelRange::LastRow;
  a.MainMax = rows ? DzvConsts::MaxRow() : DzvConsts::MaxColumn();
  a.CrossMax = rows ? DzvConsts::MaxColumn() : DzvConsts::MaxRow();
  a.Count = rows ? rowCount : colCount;
  a.Size = rows ? s.RowCount() : s.ColCount();
  a.Ins = a.Count * a.Size;
  a.Dest = rows ? destRow : destCol;
  a.CrossDest = rows ? destCol : destRow;
  const int64_t top = rows ? s.Top : s.Left, bottom = rows ? s.Bottom : s.Right;
  // Only source edges at or past the insertion point were pushed by it.
  a.Top = top + (shiftSource && top >= a.Dest ? a.Ins : 0);
  a.Bottom = bottom + (shiftSource && bottom >= a.Dest ? a.Ins : 0);
  a.Left = rows ? s.Left : s.Top;
  a.Right = rows ? s.Right : s.Bottom;
  a.CrossSize = a.Right - a.Left + 1;
  a.SameLine = a.CrossDest == a.Left;
  a.SourceBefore = top < a.Dest;
  return a;
}

}  // namespace

std::vector<std::unique_ptr<TExcelRange>> TRangeValuesList::CopiesForInsert(const TXlsCellRange& source,
                                                                             int32_t destRow, TExcelRange& bounds,
                                                                             int32_t colCount, int32_t rowCount,
                                                                             int32_t destCol, bool shiftSource,
                                                                             bool grow, bool addAtOnce) {
  std::vector<std::unique_ptr<TExcelRange>> copies;
  // With no positive count there is no insertion axis.
  if (rowCount <= 0 && colCount <= 0) return copies;
  const TInsertAxes a = AxesFor(source, destRow, destCol, rowCount, colCount, shiftSource);
  const auto addCopy = [&](const TExcelRange& r, int64_t first, int64_t last) {
    // Cross bounds are moved from the source to the destination and cut to its width. Example:
    // cols 3-6, Left 2, Right 4, CrossDest 2 give 3-4.
    const int64_t crossFirst = std::max<int64_t>(r.*a.CrossFirst + a.CrossDest - a.Left, a.CrossDest);
    const int64_t crossLast = std::min<int64_t>(r.*a.CrossLast + a.CrossDest - a.Left, a.CrossDest + a.CrossSize - 1);
    // What would fall off the sheet is left out.
    first = std::max<int64_t>(first, 0);
    last = std::min(last, a.MainMax);
    const int64_t cFirst = std::max<int64_t>(crossFirst, 0), cLast = std::min(crossLast, a.CrossMax);
    if (first > last || cFirst > cLast) return;
    auto copy = r.CloneRange();
    (*copy).*a.MainFirst = static_cast<int32_t>(first);
    (*copy).*a.MainLast = static_cast<int32_t>(last);
    (*copy).*a.CrossFirst = static_cast<int32_t>(cFirst);
    (*copy).*a.CrossLast = static_cast<int32_t>(cLast);
    // Every copy that survives widens the caller's bounds.
    bounds.FirstRow = std::min(bounds.FirstRow, copy->FirstRow);
    bounds.FirstCol = std::min(bounds.FirstCol, copy->FirstCol);
    bounds.LastRow = std::max(bounds.LastRow, copy->LastRow);
    bounds.LastCol = std::max(bounds.LastCol, copy->LastCol);
    if (addAtOnce)
      AddJoined(std::move(copy));
    else
      copies.push_back(std::move(copy));
  };
  // Copies added at once land past original and are not walked again.
  const int32_t original = Count();
  for (int32_t i = 0; i < original; ++i) {
    TExcelRange& r = *ranges_[static_cast<size_t>(i)];
    const int64_t first = r.*a.MainFirst, last = r.*a.MainLast;
    // Skips ranges that miss the source as it lies after the insert.
    if (last < a.Top || first > a.Bottom || r.*a.CrossLast < a.Left || r.*a.CrossFirst > a.Right) continue;
    if (grow) {
      if (a.SourceBefore) {
        // Inside the insertion already: the insert widened it.
        if (last >= a.Dest && a.SameLine) continue;
        // Ends just before the insertion and covers the source start. Example: source rows 2-3,
        // range rows 0-3, Dest 4, Ins 4: the range grows to rows 0-7.
        if (a.Dest == last + 1 && a.Top >= first && a.SameLine) {
          r.*a.MainLast = static_cast<int32_t>(std::min(last + a.Ins, a.MainMax));
          continue;
        }
      } else {
        // Starts inside the inserted cells, which the insert already gave it.
        if (first < a.Dest + a.Ins && a.SameLine) continue;
        // Starts just after the insertion and reaches the source bottom. Example: Dest 5, Ins 6,
        // range rows 11-20, Bottom 17: it becomes rows 5-20.
        if (first == a.Dest + a.Ins && last >= a.Bottom && a.SameLine) {
          r.*a.MainFirst = static_cast<int32_t>(first - a.Ins);
          continue;
        }
      }
    }
    // Covers the whole source on the main axis: a single copy spans every block, e.g. Dest 5 with
    // Ins 6 gives rows 5-10.
    if (first <= a.Top && last >= a.Bottom) {
      addCopy(r, a.Dest, a.Dest + a.Ins - 1);
      continue;
    }
    // One copy per block, trimmed as much as the range ends inside the source. Example: source
    // 16-17, range 17-19, Dest 5, Count 3 gives rows 6, 8 and 10.
    for (int64_t j = 0; j < a.Count; ++j)
      addCopy(r, a.Dest + j * a.Size + std::max<int64_t>(0, first - a.Top),
              a.Dest + (j + 1) * a.Size - 1 - std::max<int64_t>(0, a.Bottom - last));
  }
  return copies;
}

void TRangeValuesList::InsertAndCopyRange(const TXlsCellRange& source, int32_t destRow, TExcelRange& bounds,
                                          int32_t colCount, int32_t rowCount, int32_t destCol, bool shiftSource) {
  // Without collecting, each copy joins the list as it is made.
  auto copies = CopiesForInsert(source, destRow, bounds, colCount, rowCount, destCol, shiftSource, true,
                                !settings_.CollectCopies);
  // Empty when copies were added during the walk.
  for (auto& copy : copies) AddJoined(std::move(copy));
}

void TRangeValuesList::CopyBlock(const TXlsCellRange& source, int32_t destRow, int32_t destCol) {
  // The copies are taken before the destination is cleared: the two blocks
  // may overlap.
  TExcelRange bounds;
  // One block of the source's height at destRow, with no shift and no growing; the widened bounds
  // are not used.
  auto copies = CopiesForInsert(source, destRow, bounds, 0, 1, destCol, false, false, false);
  ClearRange(source.Offset(destRow, destCol));
  for (auto& copy : copies) AddJoined(std::move(copy));
}

void TRangeValuesList::ReplaceByCopies(const TXlsCellRange& source, int32_t destRow, TExcelRange& bounds,
                                       int32_t colCount, int32_t rowCount, int32_t destCol, bool shiftSource) {
  auto copies = CopiesForInsert(source, destRow, bounds, colCount, rowCount, destCol, shiftSource, false, false);
  // Every previous range is destroyed; since nothing is added during the walk, the list is read
  // intact until this point.
  ranges_ = std::move(copies);
}

// Records.

void TRangeValuesList::LoadFromStream(TxBaseRecord*& record, int32_t& pos, TCoreBaseRecordLoader* loader,
                                      std::unique_ptr<TExcelRange> (*newRange)()) {
  uint8_t head[2];
  ReadMem(record, pos, head, loader, 2);
  // The count is stored low byte first.
  const int32_t count = head[0] | (head[1] << 8);
  uint8_t ref[TExcelRange::RecordSize];
  for (int32_t i = 0; i < count; ++i) {
    ReadMem(record, pos, ref, loader, TExcelRange::RecordSize);
    // The factory lets owners load descendants of TExcelRange.
    auto r = newRange ? newRange() : std::make_unique<TExcelRange>();
    r->LoadFromBiff8(ref, 0, settings_.UseBiff8Limits);
    Add(std::move(r));
  }
}

TRangeValuesList TRangeValuesList::ReadBiff8(std::span<const uint8_t> data, int32_t pos, int32_t& endPos) {
  const int32_t count = BytesGetUInt16(data, pos);
  pos += 2;
  // The whole length is checked in 64 bits before any range is made, so a short buffer raises and
  // nothing is added.
  if (static_cast<int64_t>(pos) + static_cast<int64_t>(count) * TExcelRange::RecordSize >
      static_cast<int64_t>(data.size()))
    throw plat::ERangeError("Range check error");
  // The default list has the conditional format settings, but the reads below always apply the
  // BIFF8 limits.
  TRangeValuesList list;
  list.ranges_.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i, pos += TExcelRange::RecordSize) {
    auto r = std::make_unique<TExcelRange>();
    r->LoadFromBiff8(data, pos, true);
    list.Add(std::move(r));
  }
  endPos = pos;
  return list;
}

int32_t TRangeValuesList::RecordCount(int32_t n) const {
  // Always at least one record, even for no ranges. Example: with 513 per record, 1026 ranges need
  // 2 records and 1027 need 3.
  return n <= 0 ? 1 : (n - 1) / settings_.MaxRangesPerRecord + 1;
}

int32_t TRangeValuesList::RangesInRecord(int32_t i, int32_t n) const {
  const int64_t m = settings_.MaxRangesPerRecord;
  // Full records hold m ranges and the last holds the rest, e.g. record 2 of 1027 holds 1.
  return n >= (i + 1) * m ? static_cast<int32_t>(m) : static_cast<int32_t>(n - i * m);
}

int32_t TRangeValuesList::RecordDataSize(int32_t i, int32_t n, int32_t extra) const {
  // 8 bytes per range plus the owner's bytes plus 2 for the count.
  return TExcelRange::RecordSize * RangesInRecord(i, n) + extra + 2;
}

int64_t TRangeValuesList::TotalSize(int32_t n, int32_t extra) const {
  // Each record adds the count and a 4-byte BIFF record header to extra; 1027 ranges with extra 0
  // give 3*6 + 8216 = 8234.
  return static_cast<int64_t>(RecordCount(n)) * (extra + 6) + static_cast<int64_t>(TExcelRange::RecordSize) * n;
}

void TRangeValuesList::SaveRecord(IDataStream& writer, int32_t i) const {
  const int32_t k = RangesInRecord(i, Count());
  writer.WriteUInt16(static_cast<uint16_t>(k));
  // Record i writes the ranges at positions i*m through i*m+k-1 of the list.
  const int32_t first = i * settings_.MaxRangesPerRecord;
  for (int32_t j = first; j < first + k; ++j) {
    const plat::TBytes ref = ranges_[static_cast<size_t>(j)]->SaveToBiff8(settings_.UseBiff8Limits);
    writer.WriteBytes(ref, TExcelRange::RecordSize);
  }
}

int32_t TRangeValuesList::CountInside(const TXlsCellRange& block) const {
  return static_cast<int32_t>(std::count_if(ranges_.begin(), ranges_.end(), [&](const auto& r) {
    return r->InsideOf(block);
  }));
}

int32_t TRangeValuesList::NextInside(const TXlsCellRange& block, int32_t after) const {
  // An after of -1 starts the search at the first range.
  for (int32_t i = std::max(after + 1, 0); i < Count(); ++i)
    if (ranges_[static_cast<size_t>(i)]->InsideOf(block)) return i;
  return -1;
}

void TRangeValuesList::SaveRecordInside(IDataStream& writer, const TXlsCellRange& block, int32_t n, int32_t i) const {
  // n is the caller's count of ranges inside block, and k is taken from it.
  const int32_t k = RangesInRecord(i, n);
  writer.WriteUInt16(static_cast<uint16_t>(k));
  const int32_t first = i * settings_.MaxRangesPerRecord;
  int32_t index = -1;
  // Skips the inside ranges written by earlier records.
  for (int32_t skipped = 0; skipped < first; ++skipped) index = NextInside(block, index);
  for (int32_t j = 0; j < k; ++j) {
    index = NextInside(block, index);
    if (index < 0) break;
    writer.WriteBytes(ranges_[static_cast<size_t>(index)]->SaveToBiff8(settings_.UseBiff8Limits),
                      TExcelRange::RecordSize);
  }
}

void TRangeValuesList::WriteBiff8(plat::TBytes& out, int32_t first, int32_t count) const {
  // Limited to the ranges left after first and to the 16-bit count, so a first past the end writes
  // a count of 0. Example: 5 ranges, first 3, count 10 gives 2.
  const int32_t n = std::clamp(std::min(count, Count() - first), 0, 0xFFFF);
  const size_t p = out.size();
  out.resize(p + 2);
  BytesSetUInt16(out, static_cast<int64_t>(p), static_cast<uint32_t>(n));
  for (int32_t i = 0; i < n; ++i) WriteBiff8Range(out, *ranges_[static_cast<size_t>(first + i)]);
}

}  // namespace dzv
