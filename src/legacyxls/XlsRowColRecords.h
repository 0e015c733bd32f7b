#pragma once
// Records that belong to one cell or one row: their bodies start with the
// row and the column. The cell base carries the hooks through which runs of
// neighbouring cells are written as one joined record; the ROW record keeps
// a row's height, outline and format. The lists hold them per sheet: the
// cells of one row ordered by column, and the ROW records of a sheet
// indexed by row number.

#include <algorithm>
#include <cstdint>
#include <memory>

#include "legacyxls/DzvFormats.h"
#include "legacyxls/XlsBaseRecords.h"
#include "legacyxls/XlsRecordLists.h"

namespace legacyxls {

class TGutsRecord;

inline constexpr int32_t kMaxRow = 65535;
inline constexpr int32_t kMaxCol = 255;

class TBaseRowColRecord : public TBaseRecord {
 public:
  // Fails with ErrInvalidRecordId when the body is shorter than 4 bytes.
  TBaseRowColRecord(uint16_t aId, TRecordBytes aData);

  uint16_t Row() const { return Word(0); }
  void SetRow(uint16_t v) { SetWordAt(0, v); }
  uint16_t Column() const { return Word(2); }
  void SetColumn(uint16_t v) { SetWordAt(2, v); }

  // Moves the record when it lies on the sheet being changed: rows at or
  // after aRowPos by aRowCount, columns at or after aColPos by aColCount.
  virtual void ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos, int32_t aColCount,
                                        const TSheetInfo& SheetInfo);
  // Moves a copy by the offsets (16-bit, no range check).
  virtual void ArrangeCopyRowsAndCols(int32_t RowOffset, int32_t ColOffset);
  virtual int64_t FixTotalSize(bool NeedsRecalc) const;
  LEGACYXLS_RECREATE(TBaseRowColRecord)

 protected:
  void CheckBody() const;
};

class TCellRecord : public TBaseRowColRecord {
 public:
  using TBaseRowColRecord::TBaseRowColRecord;
  // A zeroed body of aDataSize bytes (at least 6) with row, column and XF.
  static std::unique_ptr<TCellRecord> CreateFromData(uint16_t aId, uint16_t aDataSize, int32_t aRow, int32_t aCol,
                                                     int32_t aXF);

  uint16_t XF() const { return Word(4); }
  void SetXF(uint16_t v) { SetWordAt(4, v); }

  virtual TXlsVariant GetValue() const { return {}; }
  virtual void SetValue(const TXlsVariant&) {}

  // Joining hooks: a plain cell joins nothing and saves as itself.
  virtual bool CanJoinNext(const TCellRecord* NextRecord, int32_t MaxCol) const;
  virtual void SaveFirstMul(TOle2File& Workbook, uint16_t JoinedRecordSize) const;
  virtual void SaveMidMul(TOle2File& Workbook) const;
  virtual void SaveLastMul(TOle2File& Workbook) const;
  virtual int64_t TotalSizeFirst() const { return TotalSize(); }
  virtual int64_t TotalSizeMid() const { return TotalSize(); }
  virtual int64_t TotalSizeLast() const { return TotalSize(); }
  LEGACYXLS_RECREATE(TCellRecord)
};

class TRowRecord : public TBaseRowColRecord {
 public:
  static constexpr uint16_t kId = 0x0208;
  // A loaded body: the length check, then bytes 8-9 zeroed.
  TRowRecord(uint16_t aId, TRecordBytes aData);
  // Height 255, no cells, XF word 15, byte 13 = 1.
  static std::unique_ptr<TRowRecord> CreateStandard(int32_t Row);

  uint16_t GetRow() const { return Row(); }
  uint16_t Height() const { return Word(6); }
  void SetHeight(uint16_t v) { SetWordAt(6, v); }
  uint16_t MinCol() const { return Word(2); }
  void SetMinCol(uint16_t v) { SetWordAt(2, v); }
  uint16_t MaxCol() const { return Word(4); }
  void SetMaxCol(uint16_t v) { SetWordAt(4, v); }
  uint16_t Options() const { return Word(12); }
  void SetOptions(uint16_t v) { SetWordAt(12, v); }

  // The low 12 bits of the word at 14 when the row is formatted, else 15.
  uint16_t XF() const;
  void SetXF(uint16_t Value);
  void ManualHeight();
  void AutoHeight();
  bool IsAutoHeight() const { return (GetByte(Data, 12) & 0x40) == 0; }
  void Hide(bool Value);
  bool IsHidden() const { return (GetByte(Data, 12) & 0x20) != 0; }
  bool IsFormatted() const { return (GetByte(Data, 12) & 0x80) != 0; }
  bool IsModified() const { return GetByte(Data, 12) != 0 || GetByte(Data, 13) != 1; }
  void SetRowOutlineLevel(int32_t Level);

  // Writes the record with MinCol raised to aMinCol and MaxCol lowered to
  // aMaxCol + 1; the record itself is left as it is.
  void SaveRangeToStream(TOle2File& DataStream, int32_t aMinCol, int32_t aMaxCol) const;
  LEGACYXLS_RECREATE(TRowRecord)
};

// A list of row-and-column records that can be searched by column and moved
// with the rows and columns of its sheet.
template <class T>
class TBaseRowColRecordList : public TTypedRecordList<T> {
 public:
  bool Sorted = false;

  int32_t Add(std::unique_ptr<T> aRecord) {
    Sorted = false;
    return TTypedRecordList<T>::Add(std::move(aRecord));
  }

  // By column, ascending (empty slots last).
  void Sort() {
    auto& items = this->ItemSlots();
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
      if (!a || !b) return a && !b;
      return static_cast<const T*>(a.get())->Column() < static_cast<const T*>(b.get())->Column();
    });
    Sorted = true;
  }

  // The index of the record of column aItem, or where it would go.
  bool Find(int32_t aItem, int32_t& Index) {
    if (!Sorted) Sort();
    int32_t low = 0, high = this->Count() - 1;
    bool found = false;
    while (low <= high) {
      const int32_t middle = (low + high) / 2;
      const T* r = this->Items(middle);
      const int32_t col = r ? r->Column() : INT32_MAX;
      if (col < aItem) {
        low = middle + 1;
      } else {
        high = middle - 1;
        if (col == aItem) {
          low = middle;
          found = true;
          break;
        }
      }
    }
    Index = low;
    return found;
  }

  void ArrangeCopyRowsAndCols(int32_t RowOffset, int32_t ColOffset) {
    for (int32_t i = 0; i < this->Count(); ++i)
      if (T* r = this->Items(i)) r->ArrangeCopyRowsAndCols(RowOffset, ColOffset);
  }
  void ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos, int32_t aColCount,
                                const TSheetInfo& SheetInfo) {
    for (int32_t i = 0; i < this->Count(); ++i)
      if (T* r = this->Items(i)) r->ArrangeInsertRowsAndCols(aRowPos, aRowCount, aColPos, aColCount, SheetInfo);
  }

  virtual void SaveRangeToStream(TOle2File& DataStream, const TXlsCellRange& CellRange) const {
    for (int32_t i = 0; i < this->Count(); ++i)
      if (const T* r = this->Items(i); r && InRange(*r, CellRange)) r->SaveToStream(DataStream);
  }
  virtual int64_t TotalRangeSize(const TXlsCellRange& CellRange, bool NeedsRecalc) const {
    int64_t total = 0;
    for (int32_t i = 0; i < this->Count(); ++i)
      if (const T* r = this->Items(i); r && InRange(*r, CellRange)) total += r->FixTotalSize(NeedsRecalc);
    return total;
  }

 protected:
  static bool InRange(const T& r, const TXlsCellRange& c) {
    return r.Row() >= c.Top && r.Row() <= c.Bottom && r.Column() >= c.Left && r.Column() <= c.Right;
  }
};

inline constexpr TXlsCellRange kWholeSheet{0, 0, kMaxCol, kMaxRow};

// The cells of one row, ordered by column; runs of joinable cells are
// written as one record. Its size is always computed.
class TCellRecordList : public TBaseRowColRecordList<TCellRecord> {
 public:
  void SaveToStream(TOle2File& DataStream) const override { SaveRangeToStream(DataStream, kWholeSheet); }
  void SaveRangeToStream(TOle2File& DataStream, const TXlsCellRange& CellRange) const override {
    Join(&DataStream, CellRange, false);
  }
  int64_t TotalRangeSize(const TXlsCellRange& CellRange, bool NeedsRecalc) const override {
    return Join(nullptr, CellRange, NeedsRecalc);
  }
  int64_t GetTotalSize() const override { return FixTotalSize(false); }
  int64_t FixTotalSize(bool NeedsRecalc) const { return TotalRangeSize(kWholeSheet, NeedsRecalc); }

 private:
  // Writes (DataStream present) or only counts the cells in CellRange.
  int64_t Join(TOle2File* DataStream, const TXlsCellRange& CellRange, bool NeedsRecalc) const;
};

// The ROW records of a sheet: item i is the record of row i or empty.
class TRowRecordList : public TBaseRowColRecordList<TRowRecord> {
 public:
  // Puts the record at its row; a row that has a record keeps it and the
  // new one stays with the caller (returned).
  std::unique_ptr<TRowRecord> AddRecord(std::unique_ptr<TRowRecord> aRecord);
  bool HasRow(int32_t Index) const { return Index >= 0 && Index < Count() && Item(Index) != nullptr; }
  // ErrMissingRow for a row without a record.
  TRowRecord* Items(int32_t index) const;
  void AddRow(int32_t Index);

  int32_t RowHeight(int32_t aRow) const;
  void SetRowHeight(int32_t aRow, int32_t Height);
  void AutoRowHeight(int32_t aRow, bool Value);
  bool IsAutoRowHeight(int32_t aRow) const;

  void DeleteRows(int32_t aRow, int32_t aRowCount, const TSheetInfo& SheetInfo);
  void InsertAndCopyRows(int32_t FirstRow, int32_t LastRow, int32_t DestRow, int32_t aCount,
                         const TSheetInfo& SheetInfo);
  // Every row Top..Bottom must have a record.
  int64_t TotalRangeSize(const TXlsCellRange& CellRange, bool NeedsRecalc) const override;
  void CalcGuts(TGutsRecord& Guts) const;
};

}  // namespace legacyxls
