#pragma once
// The merged areas of a sheet: which area holds a cell (through a spatial
// index rebuilt after changes), merging and unmerging, following inserted,
// deleted, moved and copied cells, copies between sheets, and the sheet's
// MERGECELLS records (513 areas to a record). Rows and columns are 0-based
// unless a method says 1-based.

#include <cstdint>
#include <memory>

#include "engine/biff8/QuadTree.h"
#include "engine/biff8/RangeValuesList.h"
#include "engine/core/TxBaseRecord.h"

namespace dzv {

class TCoreBaseRecordLoader;

// One merged area, with its place in the list as of the last index rebuild.
class TMergedCell final : public TExcelRange {
 public:
  int32_t Index = 0;
  std::unique_ptr<TExcelRange> Clone() const override { return std::make_unique<TMergedCell>(*this); }
};

class TMergedCellList : public TDudoZovObject {
 public:
  static constexpr uint16_t RecordId = 0x00E5;

  TMergedCellList();
  ~TMergedCellList() override;
  TMergedCellList(const TMergedCellList&) = delete;
  TMergedCellList& operator=(const TMergedCellList&) = delete;

  // A loaded area, as it is.
  void AddMergedCell(std::unique_ptr<TMergedCell> cell);
  // A new area unless the range is not usable (outside the sheet, reversed
  // or one cell), which is ignored.
  void AddRange(const TXlsCellRange& range);
  int32_t Count() const { return ranges_.Count(); }
  bool IsEmpty() const { return Count() == 0; }
  void Clear();
  const TMergedCell& Items(int32_t index) const { return static_cast<const TMergedCell&>(ranges_.Items(index)); }
  // 1-based.
  TXlsCellRange GetMergedRange(int32_t index) const;
  // The 1-based area at position, which then moves on; null past the end.
  TXlsCellRange NextMergedRange(int32_t& position) const;
  // The area holding the cell, or the cell itself.
  TXlsCellRange CellMergedBounds(int32_t row, int32_t col);
  // Merges the block and every area it touches, growing until it overlaps
  // nothing it does not contain (expand), into one area.
  void MergeCells(int32_t firstRow, int32_t firstCol, int32_t lastRow, int32_t lastCol, bool expand);
  // Removes the areas with exactly these bounds.
  void UnmergeCells(int32_t firstRow, int32_t firstCol, int32_t lastRow, int32_t lastCol);
  // Removes the areas touching the block, or inside it with onlyContained.
  void UnmergeAllInRange(int32_t top, int32_t left, int32_t bottom, int32_t right, bool onlyContained);
  // Widens a used area (rows inclusive, right column exclusive, left -1 when
  // none) by every area.
  void ExtendBounds(TXlsCellRange& range) const;

  // Appends a clone of every area of source; the list itself raises message 0.
  void CopyFrom(const TMergedCellList& source);
  // The areas of source touching sourceBlock, clipped to it, merged in at
  // (destRow, destCol).
  void MergeRange(TMergedCellList& source, const TXlsCellRange& sourceBlock, int32_t destRow, int32_t destCol);

  void InsertAndCopyRange(const TXlsCellRange& source, int32_t destRow, const TSheetInfo& sheetInfo,
                          int32_t insertMode, int32_t copyMode, int32_t colCount, int32_t rowCount, int32_t destCol);
  void DeleteRange(const TXlsCellRange& range, int32_t rowCount, const TSheetInfo& sheetInfo, int32_t colCount);
  // A plain block copy: the areas touching the block at (destRow, destCol)
  // are unmerged, and the areas entirely inside source merged there again.
  void CopyBlock(const TXlsCellRange& source, int32_t destRow, int32_t destCol);
  void MoveRange(const TXlsCellRange& source, int32_t destRow, const TSheetInfo& sheetInfo, int32_t destCol);

  // Reads the count and areas of a MERGECELLS body (CONTINUE records too).
  void LoadFromRecord(TxBaseRecord& record, TCoreBaseRecordLoader* loader);
  // A null block saves the whole sheet.
  void SaveToStream(IDataStream& writer, const TXlsCellRange* block);
  void SaveRangeToStream(IDataStream& writer, const TXlsCellRange& block);
  int32_t CountRangeRecords(const TXlsCellRange& block);
  int64_t TotalSize(const TXlsCellRange* block) const;

 private:
  void EnsureIndex();
  // Deletes the indexes, each once, from the highest down.
  void DeleteIndexes(std::vector<int32_t>& indexes);

  TRangeValuesList ranges_;
  TQuadTree<TMergedCell> index_;
  bool indexDirty_ = true;
};

// MERGECELLS as the dispatcher meets it: its areas go to a sheet's list.
class TCellMergingRecord final : public TxBaseRecord {
 public:
  using TxBaseRecord::TxBaseRecord;
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TCellMergingRecord>(Id, Data); }
  void LoadInto(TMergedCellList& mergedCells, TCoreBaseRecordLoader* loader) {
    mergedCells.LoadFromRecord(*this, loader);
  }
};

}  // namespace dzv
