#pragma once
// A worksheet's cells: one sorted record list per row beside the sheet's
// ROW records. The cell list is the gateway through which the workbook API
// reads and writes values, formats and formulas, through which the formula
// codec reaches sheets, names and external sheets, and through which the
// autofit loops read a sheet. TCells keeps both lists, moves them with
// inserted, copied and deleted rows and columns, and writes the cell block
// of a sheet stream (DIMENSIONS, then rows in blocks of 32).

#include <cstdint>
#include <memory>
#include <vector>

#include "legacyxls/XlsAutofit.h"
#include "legacyxls/XlsFormulaText.h"
#include "legacyxls/XlsReferences.h"
#include "legacyxls/XlsRowColRecords.h"

namespace legacyxls {

class TColInfoList;
class TFormulaRecord;
class TSST;
class TShrFmlaRecordList;
class TMultipleValueRecord;
class TCellList;

// What the cells read of the workbook globals: sheet and defined names (the
// reference table's view), the sheet count, the shared strings and the
// reference table.
class TCellListGlobals : public TReferenceGlobals {
 public:
  virtual int32_t SheetCount() const = 0;
  // The sheet (0-based) a defined name is local to; -1 for a workbook name.
  virtual int32_t NameSheet(int32_t) const { return -1; }
  // The sheet (0-based) whose cells these are; -1 when unknown.
  virtual int32_t SheetOfCells(const TCellList*) const { return -1; }
  virtual TSST& SST() = 0;
  virtual TReferences& References() = 0;
  virtual const TReferences& References() const = 0;
};

// Rows of record lists, created on demand (an empty slot is a row with no
// list yet).
template <class TList>
class TBaseRowColList {
 public:
  virtual ~TBaseRowColList() = default;
  int32_t Count() const { return static_cast<int32_t>(FRows.size()); }
  // The row's list, null when the row has none.
  TList* Items(int32_t Row) const {
    return Row >= 0 && Row < Count() ? FRows[static_cast<size_t>(Row)].get() : nullptr;
  }
  // The row's list, made (with the rows before it) when missing.
  TList& RowList(int32_t Row);
  void Delete(int32_t Row) { FRows.erase(FRows.begin() + Row); }
  void Clear() { FRows.clear(); }
  // Adds the record at its column's place in row aRow.
  void AddRecord(std::unique_ptr<TCellRecord> aRecord, int32_t aRow);
  void CopyFrom(const TBaseRowColList& aList);

  void SaveToStream(TOle2File& DataStream) const { SaveRangeToStream(DataStream, kWholeSheet); }
  void SaveRangeToStream(TOle2File& DataStream, const TXlsCellRange& CellRange) const;
  int64_t TotalSize() const { return TotalRangeSize(kWholeSheet, false); }
  int64_t TotalRangeSize(const TXlsCellRange& CellRange, bool NeedsRecalc) const;

  void DeleteRows(int32_t aRow, int32_t aCount, const TSheetInfo& SheetInfo);
  void DeleteCols(int32_t aCol, int32_t aCount, const TSheetInfo& SheetInfo);
  void InsertAndCopyRows(int32_t FirstRow, int32_t LastRow, int32_t DestRow, int32_t aCount,
                         const TSheetInfo& SheetInfo, bool OnlyFormulas);
  virtual void InsertAndCopyCols(int32_t FirstCol, int32_t LastCol, int32_t DestCol, int32_t aCount,
                                 const TSheetInfo& SheetInfo, bool OnlyFormulas);
  virtual void ArrangeInsertRowsAndCols(int32_t InsRowPos, int32_t InsRowCount, int32_t InsColPos,
                                        int32_t InsColCount, const TSheetInfo& SheetInfo);

 protected:
  std::vector<std::unique_ptr<TList>> FRows;
};

class TCellList : public TBaseRowColList<TCellRecordList>, public TFormulaResolver, public TAutofitCells {
 public:
  TCellList(TCellListGlobals* aGlobals, TColInfoList* aColInfoList, TRowRecordList* aRowRecordList);

  TXlsCellValue GetValueX2(int32_t Row, int32_t Col, TRTFRunList& RTFRuns) const;
  TXlsCellValue GetValue(int32_t Row, int32_t Col) const;
  // Creates, replaces or removes the cell (see the class comment).
  void SetValueX2(int32_t Row, int32_t Col, const TXlsCellValue& Value, const TRTFRunList& RTFRuns,
                  bool Options1904);
  void SetFormat(int32_t Row, int32_t Col, int32_t XF);
  // A formula from its text with Value as its cached result; an empty text
  // removes the cell. The parser's message leaves the cell as it was.
  void AssignFormulaX(int32_t Row, int32_t Col, plat::UStringView Formula, const TXlsVariant& Value,
                      bool Options1904);
  void SetFormula(int32_t Row, int32_t Col, plat::UStringView Formula) {
    AssignFormulaX(Row, Col, Formula, {}, false);
  }
  // The formula's text, empty for a missing cell or a value.
  plat::UString GetFormula(int32_t Row, int32_t Col) const;
  // Expands the cells of shared formulas after a sheet is read.
  void FixFormulas(const TShrFmlaRecordList& ShrFmlas);
  void ArrangeInsertSheet(const TSheetInfo& SheetInfo);
  void ArrangeInsertRowsAndCols(int32_t InsRowPos, int32_t InsRowCount, int32_t InsColPos, int32_t InsColCount,
                                const TSheetInfo& SheetInfo) override;
  void InsertAndCopyCols(int32_t FirstCol, int32_t LastCol, int32_t DestCol, int32_t aCount,
                         const TSheetInfo& SheetInfo, bool OnlyFormulas) override;
  int64_t FixTotalSize(bool NeedsRecalc) const { return TotalRangeSize(kWholeSheet, NeedsRecalc); }
  // The format a new cell takes: its row's, its column's, or 15.
  int32_t DefaultFormat(int32_t Row, int32_t Col) const;

  // The formula codec's view.
  std::span<const uint8_t> ArrayFormula(int32_t Row, int32_t Col) const override;
  std::span<const uint8_t> TableFormula(int32_t Row, int32_t Col) const override;
  plat::UString GetSheetName(int32_t ExternSheet) const override;
  plat::UString GetName(int32_t ExternSheet, int32_t NameId) const override;
  bool FindSheet(plat::UStringView SheetName, int32_t& SheetIndex) const override;
  int32_t AddExternSheet(int32_t FirstSheet, int32_t LastSheet) override;

  // The autofit loops' view.
  int32_t RowSlots() const override;
  TRowRecord* RowRecord(int32_t Row) override;
  std::vector<TAutofitCell> RowCells(int32_t Row) override;
  bool GetCell(int32_t Row, int32_t Col, TAutofitCell& Cell) override;
  int32_t ColumnXF(int32_t Col) override;

 private:
  TCellListGlobals* FGlobals;
  TColInfoList* FColInfoList;
  TRowRecordList* FRowRecordList;

  TCellRecord* Find(int32_t Row, int32_t Col, int32_t* Index = nullptr) const;
  const TFormulaRecord& FormulaAt(int32_t Row, int32_t Col) const;
  // Steps 5 to 8 of a write: the old cell out, the row's bounds and the
  // trailing rows fixed, the new record in.
  void PutRecord(int32_t Row, int32_t Col, std::unique_ptr<TCellRecord> NewRecord, const TRTFRunList* RTFRuns,
                 const TXlsVariant* Value);
  void FixRowBounds(int32_t Row);
};

class TCells {
 public:
  TCells(TCellListGlobals* aGlobals, TColInfoList* aColInfoList);
  TRowRecordList& RowList() { return FRowList; }
  const TRowRecordList& RowList() const { return FRowList; }
  TCellList& CellList() { return FCellList; }
  const TCellList& CellList() const { return FCellList; }

  void Clear();
  void CopyFrom(const TCells& aList);
  void AddCell(std::unique_ptr<TCellRecord> aRecord, int32_t aRow);
  // A MULBLANK or MULRK split into its cells.
  void AddMultipleCells(TMultipleValueRecord& aRecord);
  void AddRow(std::unique_ptr<TRowRecord> aRecord);

  void DeleteRows(int32_t aRow, int32_t aCount, const TSheetInfo& SheetInfo);
  void DeleteCols(int32_t aCol, int32_t aCount, const TSheetInfo& SheetInfo);
  void InsertAndCopyRows(int32_t FirstRow, int32_t LastRow, int32_t DestRow, int32_t aCount,
                         const TSheetInfo& SheetInfo, bool OnlyFormulas);
  void InsertAndCopyCols(int32_t FirstCol, int32_t LastCol, int32_t DestCol, int32_t aCount,
                         const TSheetInfo& SheetInfo, bool OnlyFormulas);
  void ArrangeInsertRowsAndCols(int32_t InsRowPos, int32_t InsRowCount, int32_t InsColPos, int32_t InsColCount,
                                const TSheetInfo& SheetInfo);
  void ArrangeInsertSheet(const TSheetInfo& SheetInfo) { FCellList.ArrangeInsertSheet(SheetInfo); }

  // DIMENSIONS, then rows in blocks of 32: their ROW records, then their
  // cells.
  void SaveToStream(TOle2File& DataStream) const;
  void SaveRangeToStream(TOle2File& DataStream, const TXlsCellRange& CellRange) const;
  int64_t TotalSize() const { return FixTotalSize(false); }
  int64_t FixTotalSize(bool NeedsRecalc) const;
  int64_t TotalRangeSize(const TXlsCellRange& CellRange) const;
  // Every row with cells gets a ROW record (and the last row of the list).
  void FixRows();
  // The range SaveToStream writes (first row = row count when none).
  TXlsCellRange UsedRange() const;

 private:
  TRowRecordList FRowList;
  TCellList FCellList;
  void WriteBlocks(TOle2File* DataStream, const TXlsCellRange& Range, bool NeedsRecalc, int64_t& Size) const;
  void FixRowColumns();
};

}  // namespace legacyxls
