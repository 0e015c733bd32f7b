#pragma once
// The cells of one worksheet row, written with neighbouring RK numbers and
// blanks joined into MULRK and MULBLANK records; the row class of the cell
// table, which also owns the row's ROW record; and the rows of a chart
// sheet's cached series values.

#include <cstdint>
#include <memory>

#include "engine/biff8/RowColLists.h"
#include "engine/biff8/RowRecords.h"

namespace dzv {

class TFormulaCache;

class TCellRecordList : public TBaseRowColRecordList {
 public:
  // The formula cache is borrowed and may be null; so is the arena.
  TCellRecordList(TFormulaCache* formulaCache, int32_t capacity, TRowArena* arena = nullptr)
      : TBaseRowColRecordList(capacity, arena), formulaCache_(formulaCache) {}
  // Formula cells leave the cache's chain.
  ~TCellRecordList() override;

  int64_t TotalSize() const override;
  void OnInserted(const TCell& cell, int32_t index) override;
  void OnRemoving(const TCell& cell, int32_t index) override;
  // The bytes SaveRangeToStream writes for the range's first row.
  int64_t TotalRangeSize(const TXlsCellRange& range) const override;
  void SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) const override;
  void SaveRangeToStream(IDataStream& writer, TSaveData* saveData, const TXlsCellRange& range,
                         int32_t row) const override;
  // Neighbouring RK and blank cells are joined into MULRK and MULBLANK.
  virtual bool AllowMulRecords() const { return false; }
  TFormulaCache* FormulaCache() const { return formulaCache_; }
  // The bytes the cells of the row write inside the range (no ROW record).
  int64_t MeasureRange(const TXlsCellRange& range, int32_t row) const { return WriteRange(nullptr, nullptr, range, row); }

 protected:
  // The writing pass: without a writer it only counts.
  int64_t WriteRange(IDataStream* writer, TSaveData* saveData, const TXlsCellRange& range, int32_t row) const;

 private:
  TFormulaCache* formulaCache_;
};

// A row of the cell table: its cells and its ROW record (none when absent).
class TCellAndRowRecordList final : public TCellRecordList {
 public:
  TCellAndRowRecordList(TFormulaCache* formulaCache, int32_t capacity, TRowArena* arena = nullptr)
      : TCellRecordList(formulaCache, capacity, arena) {}
  ~TCellAndRowRecordList() override;

  // The object itself comes from the arena too (none: the heap), which it
  // keeps alive until it is deleted.
  static void* operator new(size_t size) { return operator new(size, nullptr); }
  static void* operator new(size_t size, TRowArena* arena);
  static void operator delete(void* p, TRowArena* arena) noexcept;
  static void operator delete(void* p, size_t size) noexcept;

  std::unique_ptr<TRowRecord> RowRecord;

  bool AllowMulRecords() const override { return true; }
  void CopyRowRecordFrom(const TBaseRowColRecordList* source, TSheetInfo* sheetInfo, bool copyFormat) override;
  void TakeRowRecordFrom(TBaseRowColRecordList* source) override;
  bool HasData() const override { return Count() > 0 || RowRecord != nullptr; }
  void CopyFrom(const TBaseRowColRecordList* source, TSheetInfo* sheetInfo) override;
  int64_t TotalRangeSize(const TXlsCellRange& range) const override;

  // The packed column span of a block of 16 rows (xlsx writer): first
  // column in bits 16-29, last column + 1 in bits 0-13.
  uint32_t Span = 0;
  int32_t SpanFirstCol() const { return static_cast<int32_t>((Span >> 16) & 0x3FFF); }
  int32_t SpanLastCol() const { return static_cast<int32_t>(Span & 0x3FFF); }
  void SetSpanFirstCol(int32_t col) { Span = (Span & ~(0x3FFFu << 16)) | ((static_cast<uint32_t>(col) & 0x3FFF) << 16); }
  void SetSpanLastCol(int32_t col) { Span = (Span & ~0x3FFFu) | (static_cast<uint32_t>(col) & 0x3FFF); }
};

// A row of a chart's series values: XF 0, no runs, no formulas.
class TChartCellRecordList final : public TCellRecordList {
 public:
  explicit TChartCellRecordList(int32_t capacity = 0) : TCellRecordList(nullptr, capacity) {}
  int32_t XFSaveMode() const override { return -1; }
};

class TChartCellList final : public TBaseRowColList {
 public:
  TBaseRowColRecordList* CreateRowList(int32_t capacity) const override { return new TChartCellRecordList(capacity); }
  // Missing rows are made up to row; the slot goes in column order.
  void AddCell(const TCell& cell, int32_t row);
  // Only the columns below col remain in every row.
  void TruncateColumns(int32_t col);
};

}  // namespace dzv
