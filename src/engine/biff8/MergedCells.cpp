/*
 * Keeps a sheet's merged areas in a range list that owns them and does the loading, saving and
 * shifting, plus a quad tree of raw pointers into that list for finding the areas that touch a
 * block. Each area's Index is its list position at the last tree rebuild. A change to the list
 * either adds the area straight to the tree or sets indexDirty_, and every search first calls
 * EnsureIndex to rebuild the tree and renumber the areas. Searches collect indexes or copies first
 * and delete or merge only after the tree walk is over.
 */
#include "engine/biff8/MergedCells.h"

#include <algorithm>

#include "engine/core/DataStream.h"
#include "engine/core/DzvConsts.h"

namespace dzv {

namespace {

std::unique_ptr<TExcelRange> NewMergedCell() { return std::make_unique<TMergedCell>(); }

std::unique_ptr<TMergedCell> MergedCell(int32_t firstRow, int32_t firstCol, int32_t lastRow, int32_t lastCol) {
  auto cell = std::make_unique<TMergedCell>();
  cell->SetBounds(firstRow, lastRow, firstCol, lastCol);
  return cell;
}

}  // namespace

TMergedCellList::TMergedCellList() : ranges_(TRangeListSettings::MergedCells()), index_(false) {}

TMergedCellList::~TMergedCellList() = default;

void TMergedCellList::AddMergedCell(std::unique_ptr<TMergedCell> cell) {
  ranges_.Add(std::move(cell));
  // Marking the index dirty makes the next search rebuild the tree with this area and give it its
  // Index.
  indexDirty_ = true;
}

void TMergedCellList::AddRange(const TXlsCellRange& r) {
  // E.g. Top 2, Bottom 2, Left 5, Right 5 is a single cell and adds nothing, as does any negative
  // or off-sheet bound.
  if (r.Top < 0 || r.Bottom < r.Top || r.Bottom > DzvConsts::MaxRow() || r.Left < 0 || r.Right < r.Left ||
      r.Right > DzvConsts::MaxColumn() || (r.Top == r.Bottom && r.Left == r.Right))
    return;
  AddMergedCell(MergedCell(r.Top, r.Left, r.Bottom, r.Right));
}

void TMergedCellList::Clear() {
  index_.Clear();
  ranges_.Clear();
  indexDirty_ = true;
}

TXlsCellRange TMergedCellList::GetMergedRange(int32_t index) const { return ranges_.Items(index).ToCellRange(true); }

TXlsCellRange TMergedCellList::NextMergedRange(int32_t& position) const {
  if (position < 0 || position >= Count()) return TXlsCellRange::Null();
  return GetMergedRange(position++);
}

void TMergedCellList::EnsureIndex() {
  // Renumbering from 0 makes the indexes that searches collect equal to list positions, which
  // Delete expects.
  if (!indexDirty_) return;
  index_.Clear();
  for (int32_t i = 0; i < Count(); ++i) {
    auto& cell = static_cast<TMergedCell&>(ranges_.Items(i));
    cell.Index = i;
    index_.Add(&cell);
  }
  indexDirty_ = false;
}

TXlsCellRange TMergedCellList::CellMergedBounds(int32_t row, int32_t col) {
  EnsureIndex();
  TXlsCellRange result = TXlsCellRange::Create(row, col, row, col);
  // Starts as the single cell; an area covering it replaces it with its 0-based bounds, the last
  // one found winning if several do.
  index_.ForEachInRange(row, col, row, col, false,
                        [&](const TMergedCell* cell) { result = cell->ToCellRange(false); });
  return result;
}

void TMergedCellList::DeleteIndexes(std::vector<int32_t>& indexes) {
  // Deleting from the highest index down keeps the positions still to delete valid while each
  // deletion shifts the later areas; an area found in several passes of a merge is deleted once.
  std::sort(indexes.begin(), indexes.end());
  indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
  for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) ranges_.Delete(*it);
}

void TMergedCellList::MergeCells(int32_t firstRow, int32_t firstCol, int32_t lastRow, int32_t lastCol, bool expand) {
  EnsureIndex();
  std::vector<int32_t> remembered;
  if (expand) {
    // Each pass grows the block by every area it touches, and passes repeat while some area stuck
    // out, since the larger block may touch further areas. E.g. rows 1-2 touching an area in rows
    // 2-5 grow to rows 1-5, and the next pass finds that area again, now inside, plus any meeting
    // rows 3-5.
    for (bool changed = true; changed;) {
      changed = false;
      index_.ForEachInRange(firstRow, firstCol, lastRow, lastCol, false, [&](const TMergedCell* cell) {
        if (cell->FirstRow < firstRow || cell->FirstCol < firstCol || cell->LastRow > lastRow ||
            cell->LastCol > lastCol)
          changed = true;
        firstRow = std::min(firstRow, cell->FirstRow);
        firstCol = std::min(firstCol, cell->FirstCol);
        lastRow = std::max(lastRow, cell->LastRow);
        lastCol = std::max(lastCol, cell->LastCol);
        remembered.push_back(cell->Index);
      });
    }
  }
  auto cell = MergedCell(firstRow, firstCol, lastRow, lastCol);
  // Count() before the Add is the position the area takes at the end of the list.
  cell->Index = Count();
  TMergedCell* added = cell.get();
  ranges_.Add(std::move(cell));
  if (remembered.empty()) {
    index_.Add(added);  // the tree stays valid
    return;
  }
  // The absorbed areas all sit before the appended one, so their indexes still hold; the tree is
  // cleared first because deletion frees areas it points at and shifts every later Index.
  index_.Clear();
  indexDirty_ = true;
  DeleteIndexes(remembered);
}

void TMergedCellList::UnmergeCells(int32_t firstRow, int32_t firstCol, int32_t lastRow, int32_t lastCol) {
  for (int32_t i = Count() - 1; i >= 0; --i) {
    const TExcelRange& r = ranges_.Items(i);
    if (r.FirstRow == firstRow && r.FirstCol == firstCol && r.LastRow == lastRow && r.LastCol == lastCol) {
      ranges_.Delete(i);
      indexDirty_ = true;
    }
  }
}

void TMergedCellList::UnmergeAllInRange(int32_t top, int32_t left, int32_t bottom, int32_t right,
                                        bool onlyContained) {
  EnsureIndex();
  std::vector<int32_t> found;
  index_.ForEachInRange(top, left, bottom, right, onlyContained,
                        [&](const TMergedCell* cell) { found.push_back(cell->Index); });
  if (found.empty()) return;
  index_.Clear();
  indexDirty_ = true;
  DeleteIndexes(found);
}

void TMergedCellList::ExtendBounds(TXlsCellRange& range) const {
  for (int32_t i = 0; i < Count(); ++i) {
    const TExcelRange& r = ranges_.Items(i);
    range.Top = std::min(range.Top, r.FirstRow);
    range.Bottom = std::max(range.Bottom, r.LastRow);
    // Left -1 means no column yet, so the first area sets it; Right is exclusive, so an area in
    // columns 2-4 makes Left at most 2 and Right at least 5.
    if (range.Left == -1 || r.FirstCol < range.Left) range.Left = r.FirstCol;
    range.Right = std::max(range.Right, r.LastCol + 1);
  }
}

void TMergedCellList::CopyFrom(const TMergedCellList& source) {
  // The copied areas are objects the tree does not hold, so it is rebuilt on the next search.
  ranges_.CopyFrom(source.ranges_);
  indexDirty_ = true;
}

void TMergedCellList::MergeRange(TMergedCellList& source, const TXlsCellRange& block, int32_t destRow,
                                 int32_t destCol) {
  source.EnsureIndex();
  std::vector<TExcelRange> moved;
  source.index_.ForEachInRange(block.Top, block.Left, block.Bottom, block.Right, false, [&](const TMergedCell* c) {
    // Each touching area is clipped to the block; a clip with no more than one row and no more
    // than one column is not merged, e.g. a column area clipped to one row.
    TExcelRange r = TExcelRange::Create(std::max(c->FirstRow, block.Top), std::min(c->LastRow, block.Bottom),
                                        std::max(c->FirstCol, block.Left), std::min(c->LastCol, block.Right));
    if (r.FirstRow >= r.LastRow && r.FirstCol >= r.LastCol) return;
    r.Offset(destRow - block.Top, destCol - block.Left);
    moved.push_back(r);
  });
  // Merging changes this list's tree, which may be the one being searched:
  // the areas are merged once the search is over.
  for (const TExcelRange& r : moved) MergeCells(r.FirstRow, r.FirstCol, r.LastRow, r.LastCol, true);
}

void TMergedCellList::InsertAndCopyRange(const TXlsCellRange& source, int32_t destRow, const TSheetInfo& sheetInfo,
                                         int32_t insertMode, int32_t copyMode, int32_t colCount, int32_t rowCount,
                                         int32_t destCol) {
  indexDirty_ = true;
  if (insertMode != 0 && insertMode != 1)
    ranges_.ArrangeInsertRange(source.OffsetForInsertMode(destRow, destCol, insertMode), rowCount, sheetInfo,
                               colCount);
  if (copyMode != 2) ranges_.CopyRange(source, destRow, colCount, rowCount, destCol);
}

void TMergedCellList::CopyBlock(const TXlsCellRange& source, int32_t destRow, int32_t destCol) {
  const TXlsCellRange dest = source.Offset(destRow, destCol);
  std::vector<TExcelRange> copies;
  for (int32_t i = 0; i < ranges_.Count(); ++i) {
    TExcelRange r = ranges_.Items(i);
    if (!r.InsideOf(source)) continue;
    r.Offset(destRow - source.Top, destCol - source.Left);
    copies.push_back(r);
  }
  // Clearing every area that touches the destination first means the expanding merges below cannot
  // absorb an area that lay there before.
  UnmergeAllInRange(dest.Top, dest.Left, dest.Bottom, dest.Right, false);
  for (const TExcelRange& r : copies) MergeCells(r.FirstRow, r.FirstCol, r.LastRow, r.LastCol, true);
  indexDirty_ = true;
}

void TMergedCellList::DeleteRange(const TXlsCellRange& range, int32_t rowCount, const TSheetInfo& sheetInfo,
                                  int32_t colCount) {
  indexDirty_ = true;
  ranges_.ArrangeInsertRange(range, -rowCount, sheetInfo, -colCount);
}

void TMergedCellList::MoveRange(const TXlsCellRange& source, int32_t destRow, const TSheetInfo& sheetInfo,
                                int32_t destCol) {
  indexDirty_ = true;
  ranges_.MoveRange(source, destRow, sheetInfo, destCol);
}

void TMergedCellList::LoadFromRecord(TxBaseRecord& record, TCoreBaseRecordLoader* loader) {
  TxBaseRecord* at = &record;
  int32_t pos = 0;
  ranges_.LoadFromStream(at, pos, loader, NewMergedCell);
  indexDirty_ = true;
}

void TMergedCellList::SaveToStream(IDataStream& writer, const TXlsCellRange* block) {
  // With a non-null block only the areas wholly inside it are written; without one the list is
  // split over as many records as its count needs.
  if (block != nullptr && block->NotNull) {
    SaveRangeToStream(writer, *block);
    return;
  }
  if (IsEmpty()) return;
  for (int32_t i = 0; i < ranges_.RecordCount(Count()); ++i) {
    writer.WriteRecordHeader(RecordId, static_cast<uint16_t>(ranges_.RecordDataSize(i, Count(), 0)));
    ranges_.SaveRecord(writer, i);
  }
}

int32_t TMergedCellList::CountRangeRecords(const TXlsCellRange& block) {
  EnsureIndex();
  int32_t n = 0;
  index_.ForEachInRange(block.Top, block.Left, block.Bottom, block.Right, true, [&](const TMergedCell*) { ++n; });
  return n;
}

void TMergedCellList::SaveRangeToStream(IDataStream& writer, const TXlsCellRange& block) {
  const int32_t n = CountRangeRecords(block);
  if (n == 0) return;
  const int32_t perRecord = ranges_.Settings().MaxRangesPerRecord;
  int32_t written = 0;
  index_.ForEachInRange(block.Top, block.Left, block.Bottom, block.Right, true, [&](const TMergedCell* cell) {
    // A new record starts every perRecord areas: with 513 to a record, areas 0 and 513 open
    // records 0 and 1, each header carrying the sizes for the n counted first.
    if (written % perRecord == 0) {
      const int32_t i = written / perRecord;
      writer.WriteRecordHeader(RecordId, static_cast<uint16_t>(ranges_.RecordDataSize(i, n, 0)));
      writer.WriteUInt16(static_cast<uint16_t>(ranges_.RangesInRecord(i, n)));
    }
    writer.WriteBytes(cell->SaveToBiff8(false), TExcelRange::RecordSize);
    ++written;
  });
}

int64_t TMergedCellList::TotalSize(const TXlsCellRange* block) const {
  if (IsEmpty()) return 0;
  // With a block only the areas CountInside finds are sized, and a block holding none costs 0
  // bytes.
  if (block == nullptr || !block->NotNull) return ranges_.TotalSize(Count(), 0);
  const int32_t n = ranges_.CountInside(*block);
  return n == 0 ? 0 : ranges_.TotalSize(n, 0);
}

}  // namespace dzv
