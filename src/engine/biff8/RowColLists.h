#pragma once
// Row-indexed storage of cell slots: one list of slots per row, sorted by
// column, and the list of those row lists. Cells, comments and a chart's
// cached values are kept this way.

#include <algorithm>
#include <cstdint>

#include "engine/biff8/CellSlot.h"
#include "engine/biff8/RowArena.h"
#include "engine/core/MicroCollections.h"

namespace dzv {

struct TXlsCellRange;

// How a range copy takes cells: 0 and 4 all, 1 and 3 formulas and comments,
// 2 none, 5 formats only.
using TRangeCopyMode = int32_t;
// Where inserted cells go: 2 keeps the left at column 0, 3 the top at row 0.
using TDzvInsertMode = int32_t;

// Ranges over whole rows (every column) or whole columns (every row).
bool SpansAllColumns(const TXlsCellRange& range);
bool SpansAllRows(const TXlsCellRange& range);

using TRowSlotList = TuList<TCell, TRowArenaAllocator<TCell>>;

// The slots of one row, columns strictly ascending; their storage comes from
// the arena when one is given.
class TBaseRowColRecordList : public TRowSlotList {
 public:
  explicit TBaseRowColRecordList(int32_t capacity = 0, TRowArena* arena = nullptr)
      : TRowSlotList(0, TRowArenaAllocator<TCell>(arena)) {
    SetCapacity(capacity);
  }
  // Frees every slot's record (without OnRemoving).
  ~TBaseRowColRecordList() override;
  TBaseRowColRecordList(const TBaseRowColRecordList&) = delete;
  TBaseRowColRecordList& operator=(const TBaseRowColRecordList&) = delete;

  int32_t Capacity() const { return GetCapacity(); }
  void TrimCapacity() { TrimExcess(); }

  // How SaveToStream writes the XF: 1 mapped, 0 none, -1 as 0.
  virtual int32_t XFSaveMode() const { return 1; }
  virtual int64_t TotalSize() const;
  virtual void OnInserted(const TCell& /*cell*/, int32_t /*index*/) {}
  virtual void OnRemoving(const TCell& /*cell*/, int32_t /*index*/) {}
  // Slots whose column lies within the range's columns.
  virtual int64_t TotalRangeSize(const TXlsCellRange& range) const;
  virtual void SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) const;
  virtual void SaveToPxl(TPxlStream& pxl, int32_t row, TPxlSaveData* saveData) const;
  // Nothing when row lies outside the range's rows.
  virtual void SaveRangeToStream(IDataStream& writer, TSaveData* saveData, const TXlsCellRange& range,
                                 int32_t row) const;
  virtual void CopyRowRecordFrom(const TBaseRowColRecordList* /*source*/, TSheetInfo* /*sheetInfo*/,
                                 bool /*copyFormat*/) {}
  virtual void TakeRowRecordFrom(TBaseRowColRecordList* /*source*/) {}
  virtual bool HasData() const { return Count() > 0; }
  // Appends a clone of every slot of source; the list itself is message 0.
  virtual void CopyFrom(const TBaseRowColRecordList* source, TSheetInfo* sheetInfo);

  // Found: index holds it. Not found: index is where col goes.
  bool Find(int32_t col, int32_t& index) const;
  void Insert(int32_t index, const TCell& cell);
  // The old slot's record is freed.
  void Replace(int32_t index, const TCell& cell);
  void AddSorted(const TCell& cell);
  // After the last slot, without an order check (loading).
  void Append(const TCell& cell);
  void Delete(int32_t index);
  // Out of the list without freeing its record; the caller keeps it.
  void Remove(int32_t index);
  void SetXF(int32_t index, int32_t xf) { SetItem(index, GetItem(index).WithXF(xf)); }
  void SetCol(int32_t index, int32_t col) { SetItem(index, GetItem(index).WithCol(col)); }
  void DecrementCol(int32_t index) { SetCol(index, GetItem(index).GetCol() - 1); }
  // OnRemoving last to first, then every record freed, then empty.
  void DeleteAll();
};

// The row lists of a sheet's cells, comments or chart values.
class TBaseRowColList : public TDudoZovObject {
 public:
  TBaseRowColList() : rows_(4, true) {}
  ~TBaseRowColList() override = default;
  TBaseRowColList(const TBaseRowColList&) = delete;
  TBaseRowColList& operator=(const TBaseRowColList&) = delete;

  // A new empty row list of the list's row class.
  virtual TBaseRowColRecordList* CreateRowList(int32_t capacity) const = 0;
  virtual void Clear() {
    rows_.Clear();
    RowsChanged();
  }
  // A null range writes every row; else the slots inside it.
  virtual void SaveToStream(IDataStream& writer, TSaveData* saveData, const TXlsCellRange& range) const;
  virtual int64_t TotalSize() const;
  // The rows of the range must exist.
  virtual int64_t TotalRangeSize(const TXlsCellRange& range) const;

  int32_t Count() const { return rows_.Count(); }
  TBaseRowColRecordList* GetRow(int32_t index) const { return rows_.GetItem(index); }
  // Changes whenever rows go, move, are replaced or change their ROW record,
  // so that what is worked out from the rows can tell when it is out of
  // date. Rows added at the end leave it: Count() tells of them.
  uint64_t RowsVersion() const { return rowsVersion_; }
  int32_t RowCapacity(int32_t index) const;
  // Grows by an eighth at least, so that the rows of a long sheet, added one
  // by one as it loads, are not copied over a thousand rows at a time.
  void AddRow(TBaseRowColRecordList* list) {
    const int32_t n = rows_.Count();
    if (n == rows_.GetCapacity()) rows_.SetCapacity(std::max(GrowCapacity(n), CheckedAdd(n, n / 8)));
    rows_.Add(list);
  }
  // Message 49 (the list freed, nothing inserted) when the table would then
  // hold more rows than the sheet can.
  void InsertRow(int32_t index, TBaseRowColRecordList* list);
  // Empty rows up to row, then list at row. The table owns list from the
  // call on, also when it fails.
  void SetRowAt(TBaseRowColRecordList* list, int32_t row);
  // The entry is emptied; the caller takes the list.
  TBaseRowColRecordList* DetachRow(int32_t index);
  void DeleteRow(int32_t index);
  // The slot count of the row before, the capacity rows start with while loading.
  int32_t NewRowCapacity(int32_t row) const { return row > 0 ? RowCapacity(row - 1) : 0; }
  // Appends a copy of every row of source; the list itself is message 0.
  void CopyFrom(const TBaseRowColList* source, TSheetInfo* sheetInfo);
  int64_t TotalSizeNoHeaders() const;
  int64_t TotalSizeFor(const TXlsCellRange& range) const;

  // Range operations (0-based). rowCopies copies of the range's rows, or
  // colCopies copies of its columns, go in at (destRow, destCol).
  virtual void InsertAndCopyRange(const TXlsCellRange& range, TDzvInsertMode insertMode, int32_t destRow,
                                  int32_t destCol, int32_t rowCopies, int32_t colCopies, TRangeCopyMode copyMode,
                                  TSheetInfo* sheetInfo);
  // rowCount range heights (or colCount range widths) go and the gap closes.
  virtual void DeleteRange(const TXlsCellRange& range, int32_t rowCount, TSheetInfo* sheetInfo, int32_t colCount);
  // The range's top-left cell lands at (newRow, newCol); what lay there goes.
  virtual void MoveRange(const TXlsCellRange& range, int32_t newRow, bool adjustAfter, TSheetInfo* sheetInfo,
                         int32_t newCol);
  // Existing content makes room for an insertion (negative counts: closes a
  // deletion).
  virtual void ArrangeInsertRange(const TXlsCellRange& range, int32_t rowCount, int32_t colCount,
                                  TSheetInfo* sheetInfo);
  virtual void OnRowsDeleted(int32_t /*firstRow*/, int32_t /*count*/) {}
  virtual void AfterMoveRange(const TXlsCellRange& /*range*/, int32_t /*newRow*/, TSheetInfo* /*sheetInfo*/,
                              int32_t /*newCol*/) {}
  // Every slot inside the range goes.
  void ClearRange(const TXlsCellRange& range);
  // Every slot inside the range that is not blank becomes a blank with its XF.
  void ClearRangeValues(const TXlsCellRange& range);
  // Blank slots inside the range go; the others get XF 0.
  void ClearRangeFormats(const TXlsCellRange& range);

 protected:
  void RowsChanged() { ++rowsVersion_; }
  // A slot moved without AdjustAfter, now at (row, its column).
  virtual void ArrangeMovedSlot(const TCell& /*cell*/, const TXlsCellRange& /*range*/, int32_t /*newRow*/,
                                int32_t /*newCol*/, TSheetInfo* /*sheetInfo*/) {}
  // The slots of rows top..bottom (cut to the table) at columns at least
  // left move by delta columns; message 50 when one would leave the sheet.
  void ShiftColumns(int32_t top, int32_t bottom, int32_t left, int32_t delta);
  // The row list at row, made (with rows before it) when missing.
  TBaseRowColRecordList& EnsureRow(int32_t row);
  // Message 49, the list freed, when the table would grow past the last row.
  void InsertRowChecked(int32_t index, std::unique_ptr<TBaseRowColRecordList> list);
  // The slots of row inside columns left..right deleted and freed.
  void DeleteSlotsIn(int32_t row, int32_t left, int32_t right);

  TFVList<TBaseRowColRecordList> rows_;

 private:
  uint64_t rowsVersion_ = 0;
  // The formulas of the copied range as they stood before the insertion.
  class TCopySource;
  void InsertRowCopies(const TXlsCellRange& range, int32_t destRow, int32_t destCol, int32_t rowCopies,
                       TRangeCopyMode copyMode, TSheetInfo* sheetInfo, const TCopySource& copied);
  void InsertColCopies(const TXlsCellRange& range, int32_t destRow, int32_t destCol, int32_t colCopies,
                       TRangeCopyMode copyMode, TSheetInfo* sheetInfo, const TCopySource& copied,
                       const TXlsCellRange& inserted);
  // Slots of rows from firstRow on outside columns left..right move up by count.
  void GiveBackOutside(int32_t firstRow, int32_t count, int32_t left, int32_t right);
  void ShiftUpInsideColumns(int32_t firstRow, int32_t count, int32_t left, int32_t right);
  void MoveSlots(const TXlsCellRange& range, int32_t newRow, int32_t newCol, bool adjustAfter, TSheetInfo* sheetInfo);
  void MoveWholeRows(const TXlsCellRange& range, int32_t newRow);
};

}  // namespace dzv
