#pragma once
// Row-indexed storage of cell slots: one list of slots per row, sorted by
// column, and the list of those row lists. Cells, comments and a chart's
// cached values are kept this way.

#include <cstdint>

#include "engine/biff8/CellSlot.h"
#include "engine/core/MicroCollections.h"

namespace dzv {

struct TXlsCellRange;

// The slots of one row, columns strictly ascending.
class TBaseRowColRecordList : public TFList<TCell> {
 public:
  explicit TBaseRowColRecordList(int32_t capacity = 0) : TFList<TCell>(0) { SetCapacity(capacity); }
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
  virtual void Clear() { rows_.Clear(); }
  // A null range writes every row; else the slots inside it.
  virtual void SaveToStream(IDataStream& writer, TSaveData* saveData, const TXlsCellRange& range) const;
  virtual int64_t TotalSize() const;
  // The rows of the range must exist.
  virtual int64_t TotalRangeSize(const TXlsCellRange& range) const;

  int32_t Count() const { return rows_.Count(); }
  TBaseRowColRecordList* GetRow(int32_t index) const { return rows_.GetItem(index); }
  int32_t RowCapacity(int32_t index) const;
  void AddRow(TBaseRowColRecordList* list) { rows_.Add(list); }
  // Message 49 when the list then holds more rows than the sheet can.
  void InsertRow(int32_t index, TBaseRowColRecordList* list);
  // Empty rows up to row, then list at row.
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

 protected:
  TFVList<TBaseRowColRecordList> rows_;
};

}  // namespace dzv
