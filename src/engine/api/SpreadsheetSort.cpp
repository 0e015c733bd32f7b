// Sorting a range of the active sheet. Keys are read from the cells, the
// records are ordered by a stable merge sort, and the sheet is rearranged by
// moving whole row (or column) segments of the range through one scratch row
// (column) opened just below (right of) the range, one permutation cycle at a
// time, so that formulas, formats and everything else in a segment travel
// with it and references follow through the workbook's range moves.

#include <algorithm>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/api/RangeSort.h"
#include "engine/biff8/Workbook.h"
#include "engine/core/CellRange.h"
#include "engine/core/DzvMessages.h"

namespace dzv {

namespace {

constexpr size_t kMaxDefaultKeys = 8;

// Insert modes of the workbook's range operations: shift the range's own
// cells down (rows) or right (columns); copy mode 2 only opens space.
constexpr int32_t kShiftCellsDown = 4;
constexpr int32_t kShiftCellsRight = 5;
constexpr int32_t kOpenSpaceOnly = 2;

void MergeSortRange(std::vector<TKeyItem*>& items, std::vector<TKeyItem*>& scratch, size_t first, size_t last,
                    const TKeyItemComparer& comparer) {
  if (last <= first) return;
  const size_t middle = first + (last - first) / 2;
  MergeSortRange(items, scratch, first, middle, comparer);
  MergeSortRange(items, scratch, middle + 1, last, comparer);
  size_t left = first, right = middle + 1, out = first;
  while (left <= middle && right <= last) {
    if (comparer.Compare(*items[left], *items[right]) > 0)
      scratch[out++] = items[right++];
    else
      scratch[out++] = items[left++];
  }
  while (left <= middle) scratch[out++] = items[left++];
  while (right <= last) scratch[out++] = items[right++];
  const auto from = static_cast<std::ptrdiff_t>(first), to = static_cast<std::ptrdiff_t>(last) + 1;
  std::copy(scratch.begin() + from, scratch.begin() + to, items.begin() + from);
}

// The record segments of a 0-based range on one sheet, moved by the
// workbook's range operations. Records are rows, or columns when the range
// is sorted by columns; positions count from the range's first record.
class TRecordMover {
 public:
  TRecordMover(TWorkbook& book, int32_t sheet, const TXlsCellRange& range, bool byRows)
      : book_(book), sheet_(sheet), range_(range), byRows_(byRows) {}

  int32_t ScratchPosition() const { return byRows_ ? range_.RowCount() : range_.ColCount(); }

  void OpenScratch() {
    const TXlsCellRange scratch = Segment(ScratchPosition());
    book_.InsertAndCopyRange(sheet_, scratch, scratch.Top, scratch.Left, byRows_ ? 1 : 0, byRows_ ? 0 : 1,
                             byRows_ ? kShiftCellsDown : kShiftCellsRight, kOpenSpaceOnly);
  }
  void CloseScratch() {
    book_.DeleteRange(sheet_, Segment(ScratchPosition()), false, byRows_ ? kShiftCellsDown : kShiftCellsRight);
  }
  void Move(int32_t from, int32_t to) {
    const TXlsCellRange dest = Segment(to);
    book_.MoveRange(sheet_, Segment(from), dest.Top, dest.Left);
  }

 private:
  TXlsCellRange Segment(int32_t position) const {
    return byRows_ ? TXlsCellRange::Create(range_.Top + position, range_.Left, range_.Top + position, range_.Right)
                   : TXlsCellRange::Create(range_.Top, range_.Left + position, range_.Bottom, range_.Left + position);
  }

  TWorkbook& book_;
  int32_t sheet_;
  TXlsCellRange range_;
  bool byRows_;
};

}  // namespace

int32_t TCellComparer::Compare(const TCellValue& a, const TCellValue& b) const {
  return TCellValue::CompareForSort(a, b);
}

const TCellComparer& TCellComparer::Default() {
  static const TCellComparer comparer;
  return comparer;
}

int32_t TKeyItemComparer::Compare(const TKeyItem& a, const TKeyItem& b) const {
  if (a.Keys.size() != b.Keys.size()) return a.Keys.size() < b.Keys.size() ? -1 : 1;
  for (size_t k = 0; k < a.Keys.size(); ++k) {
    int32_t result = cells_.Compare(a.Keys[k], b.Keys[k]);
    if (result == 0) continue;
    const bool descending = k < orders_.size() && orders_[k] == TSortOrder::Descending;
    if (descending && a.Keys[k].IsNotEmpty() && b.Keys[k].IsNotEmpty()) result = -result;
    return result;
  }
  return 0;
}

void MergeSortKeyList(TKeyList& list, const TKeyItemComparer& comparer) {
  if (list.size() < 2) return;
  std::vector<TKeyItem*> items(list.size()), scratch(list.size());
  for (size_t i = 0; i < list.size(); ++i) items[i] = list[i].release();
  MergeSortRange(items, scratch, 0, items.size() - 1, comparer);
  for (size_t i = 0; i < list.size(); ++i) list[i].reset(items[i]);
}

void TDzvSpreadsheet::SortRange(const TXlsCellRange& range, bool byRows, bool referenceOption,
                                const TCellComparer* comparer, const std::vector<TSortOrder>& sortOrders,
                                const std::vector<int32_t>& keyPositions) {
  // The workbook's moves always adjust references; the option is kept for
  // callers that pass it.
  static_cast<void>(referenceOption);
  CheckActiveSheet();
  CheckRow(range.Top, false);
  CheckRow(range.Bottom, false);
  CheckCol(range.Left, false);
  CheckCol(range.Right, false);
  for (int32_t key : keyPositions) byRows ? CheckCol(key, false) : CheckRow(key, false);
  TXlsCellRange area = range.Ordered();
  Recalc(false);
  // With the default comparer, records past the sheet's last used row
  // (column) hold only empty keys and would stay last, in their order: they
  // are left out, so that a range reaching the end of the sheet (a whole
  // column) still leaves room for the scratch row below it.
  if (comparer == nullptr) {
    if (byRows)
      area.Bottom = std::min(area.Bottom, GetRowCount());
    else
      area.Right = std::min(area.Right, GetColCount());
    if (area.Bottom < area.Top || area.Right < area.Left) return;
  }

  const int32_t firstRecord = byRows ? area.Top : area.Left;
  const int32_t recordCount = byRows ? area.RowCount() : area.ColCount();
  const int32_t recordLength = byRows ? area.ColCount() : area.RowCount();
  TKeyList list;
  list.reserve(static_cast<size_t>(recordCount));
  for (int32_t i = 0; i < recordCount; ++i) {
    const int32_t record = firstRecord + i;
    std::vector<TCellValue> keys;
    if (!keyPositions.empty()) {
      keys.reserve(keyPositions.size());
      for (int32_t key : keyPositions) keys.push_back(byRows ? GetCellValue(record, key) : GetCellValue(key, record));
    } else {
      const size_t count = std::min(static_cast<size_t>(recordLength), kMaxDefaultKeys);
      keys.reserve(count);
      for (size_t k = 0; k < count; ++k) {
        const int32_t at = (byRows ? area.Left : area.Top) + static_cast<int32_t>(k);
        keys.push_back(byRows ? GetCellValue(record, at) : GetCellValue(at, record));
      }
    }
    list.push_back(std::make_unique<TKeyItem>(record, std::move(keys)));
  }
  MergeSortKeyList(list, TKeyItemComparer(comparer ? *comparer : TCellComparer::Default(), sortOrders));

  // source[i]: where the record that belongs at position i is now.
  std::vector<int32_t> source(static_cast<size_t>(recordCount));
  for (size_t i = 0; i < source.size(); ++i) source[i] = list[i]->Position - firstRecord;
  list.clear();
  int32_t start = 0;
  while (start < recordCount && source[static_cast<size_t>(start)] == start) ++start;
  if (start == recordCount) return;

  SetRecalcNeeded(true);
  TRecordMover mover(*model_, activeSheet_ - 1, area.Dec(), byRows);
  const int32_t scratch = mover.ScratchPosition();
  std::vector<bool> placed(static_cast<size_t>(recordCount), false);
  int64_t moves = 0;
  const int64_t maxMoves = static_cast<int64_t>(recordCount) * 2;
  mover.OpenScratch();
  while (start < recordCount) {
    mover.Move(start, scratch);
    int32_t at = start;
    for (;;) {
      if (++moves > maxMoves) DzvRaiseCoreError(0);
      const int32_t from = source[static_cast<size_t>(at)];
      placed[static_cast<size_t>(at)] = true;
      if (from == start) {
        mover.Move(scratch, at);
        break;
      }
      mover.Move(from, at);
      at = from;
    }
    int32_t next = start + 1;
    while (next < recordCount && (placed[static_cast<size_t>(next)] || source[static_cast<size_t>(next)] == next))
      ++next;
    if (next <= start) DzvRaiseCoreError(0);
    start = next;
  }
  mover.CloseScratch();
}

}  // namespace dzv
