#pragma once
// The cell table of a worksheet: every cell value, formula and cell format,
// and every ROW record, in one row list per row. Readers fill it, the
// workbook API reads and writes cells through it with 0-based positions,
// formulas reach it as ICellList, and the sheet writer saves it.

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "engine/biff8/CellListInterface.h"
#include "engine/biff8/CellRecordList.h"
#include "engine/biff8/FormulaCache.h"
#include "engine/biff8/RowNumberSet.h"
#include "engine/core/CellRange.h"
#include "engine/core/CellValue.h"
#include "engine/core/ColumnWidthSums.h"
#include "engine/formulas/CalcFlags.h"

namespace dzv {

class IFormulaWorkbook;
class ITokenList;
class IWorkbookApi;
class TCalcState;
class TColInfoList;
class TFormulaRecord;
class TMultipleValueRecord;
class TPxlSaveData;
class TPxlStream;
class TSST;
class TVirtualReader;
class TxBaseRecord;
struct TFormulaCalcSettings;

// What the cell table needs of the workbook globals.
class ICellTableGlobals {
 public:
  virtual ~ICellTableGlobals() = default;
  virtual IWorkbookApi* GetWorkbookApi() = 0;
  virtual TSST& GetSST() = 0;
  virtual bool GetDates1904() = 0;
  // Empty texts are stored as texts instead of deleting the cell.
  virtual bool GetKeepEmptyStrings() { return false; }
  // What formula texts are parsed and evaluated against; the sheet (1-based)
  // a parsed formula belongs to.
  virtual IFormulaWorkbook* GetFormulaWorkbook() = 0;
  virtual int32_t GetActiveSheet() { return 1; }
  virtual IFormulaGlobals* GetFormulaGlobals() = 0;
  // 0 A1, 1 R1C1.
  virtual int32_t GetReferenceStyle() { return 0; }
};

class TCellList final : public TBaseRowColList, public ICellList {
 public:
  // sheetDefaults is the sheet's DEFAULTROWHEIGHT record (may be null, and set later).
  TCellList(ICellTableGlobals* globals, bool isMacroSheet, const TxBaseRecord* defaultRowHeight,
            TColInfoList* colInfo);
  ~TCellList() override;

  ICellTableGlobals* Globals_() const { return globals_; }
  TFormulaCache& FormulaCache() { return formulaCache_; }
  const TFormulaCache& FormulaCache() const { return formulaCache_; }
  bool IsMacroSheet() const { return isMacroSheet_; }
  void SetDefaultRowHeightRecord(const TxBaseRecord* record) { defaultRowHeight_ = record; }
  // Widens the dimensions (merged cells, comments): left, top, right, bottom,
  // 0-based, right and bottom inclusive.
  std::function<void(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom)> WidenDimensions;

  TBaseRowColRecordList* CreateRowList(int32_t capacity) const override;
  void Clear() override;
  int64_t TotalSize() const override;
  int64_t TotalRangeSize(const TXlsCellRange& range) const override;
  IWorkbookApi* GetWorkbookApi() const;
  bool GetDateSystem() const;
  TCellAndRowRecordList* GetRowList(int32_t row) const;

  // Loading. With mergeFormula a slot at a formula's column becomes the
  // formula's cached result.
  void AddCell(const TCell& cell, int32_t row, bool mergeFormula = false);
  // Loading a cell that is no formula: after the last cell of the row filled
  // last it is appended, else it goes in as AddCell puts it.
  void AddLoadedCell(const TCell& cell, int32_t row);
  // Virtual mode: the cell goes to the reader instead of the table; array
  // and table masters stay with the reader for the sheet. With expandShared
  // a cell covered by a shared formula becomes that formula.
  void AddCellVirtual(const TCell& cell, int32_t row, TVirtualReader& reader, bool expandShared);
  // The record is consumed and freed; with a reader its cells go there.
  void LoadCells(std::unique_ptr<TMultipleValueRecord> source, int32_t row, TVirtualReader* reader = nullptr);
  // A second ROW record of a row is dropped.
  void SetRowRecord(int32_t row, std::unique_ptr<TRowRecord> record);
  // Room for the rows a sheet's DIMENSIONS announces, so the row index does
  // not regrow while the cells arrive (at most the 65,536 rows of a BIFF8
  // sheet); nothing when that takes more than mostBytes. Returns the bytes
  // taken.
  int64_t ReserveRows(int64_t rows, int64_t mostBytes);
  // Room for the cells of range (0-based, ordered), as an .xlsx sheet's
  // dimension announces it: the row index and the storage of the rows. The
  // dimension is only what the file claims: no more is taken than
  // sourceBytes of XML can hold (a row element takes 6 bytes at least, a
  // cell 4) and than mostBytes. Returns the bytes taken.
  int64_t ReserveCells(const TXlsCellRange& range, int64_t sourceBytes, int64_t mostBytes);
  const TRowArena* Arena() const { return arena_.Get(); }
  void TakeRowsFrom(TBaseRowColList& other);

  // Reading.
  void GetValueAndXF(int32_t row, int32_t col, int32_t colIndex, TCellValue& value, int32_t& xf) const;
  int32_t GetXF(int32_t row, int32_t col, int32_t colIndex) const;
  TCell GetCell(int32_t row, int32_t col) const;
  TFormulaRecord* GetFormula(int32_t row, int32_t col) const;
  const TParsedTokenList* GetFormulaTokens(int32_t row, int32_t col) const;
  // The formula's tokens as the workbook API's public list; null for a cell
  // that is no formula. Message 37 for a row outside the sheet.
  std::shared_ptr<ITokenList> GetFormulaTokenList(int32_t row, int32_t col);
  int32_t GetColCount() const;
  // 1-based; a null range when (row, col) holds no data table master.
  void GetDataTableInfo(int32_t row, int32_t col, TXlsCellRange& range, TCellAddress& rowInput,
                        TCellAddress& colInput) const;
  // The value for calculation: formulas are calculated first. sheet 1-based,
  // row and col 0-based.
  TCellValue GetCellValueForCalc(int32_t sheet, int32_t row, int32_t col, TCalcState& state, TCalcFlags flags,
                                 const TFormulaCalcSettings& settings);
  double GetCellNumberForCalc(int32_t sheet, int32_t row, int32_t col, TCalcState& state, TCalcFlags flags,
                              const TFormulaCalcSettings& settings, TCellValueKind& kind, int32_t& error);
  // Calculates a formula cell for a read; true when the read gives empty
  // (a SUBTOTAL or AGGREGATE while the state ignores nested subtotals).
  bool RecalcForRead(TFormulaRecord* formula, int32_t sheet, TCalcFlags flags, TCalcState& state,
                     const TFormulaCalcSettings& settings);

  // Writing.
  void SetCellValue(int32_t row, int32_t col, const TCellValue& value, int32_t xf);
  void SetCellFromString(int32_t row, int32_t col, int32_t xf, const plat::UString& text);
  void SetCellFromRichString(int32_t row, int32_t col, int32_t xf, const TRichString& text);
  void SetCellFromNumber(int32_t row, int32_t col, int32_t xf, double number);
  void SetCellFromTokens(int32_t row, int32_t col, std::unique_ptr<TParsedTokenList> tokens, int32_t xf);
  void SetCellXF(int32_t row, int32_t col, int32_t xf);
  void DeleteCell(int32_t row, int32_t col);
  void SetArrayFormula(int32_t row, int32_t col, int32_t xf, const TFormula& formula);
  // range 0-based; inputs 0-based, a negative row or column is blank.
  void SetDataTable(const TXlsCellRange& range, int32_t rowInputRow, int32_t rowInputCol, int32_t colInputRow,
                    int32_t colInputCol, int32_t xf);
  // A formula text evaluated at (row, col) of sheet (1-based) with a fresh
  // calculation state; an empty text is the empty value.
  TCellValue EvaluateFormulaText(int32_t sheet, const plat::UString& text, int32_t row, int32_t col);
  // The cell ranges a formula text refers to (sheets and cells 1-based): one
  // per area; none when it is no reference.
  struct TFormulaRange {
    int32_t Sheet = 0;
    TXlsCellRange Range;
  };
  std::vector<TFormulaRange> GetFormulaRanges(int32_t sheet, const plat::UString& text, int32_t row, int32_t col);
  // A formula text made into tokens for (row, col); parse errors pass on.
  std::unique_ptr<TParsedTokenList> ParseFormula(const plat::UString& text, int32_t row, int32_t col) const;

  // Rows.
  bool HasRowRecord(int32_t row) const;
  // The rows nearest to row that have a ROW record: the last one before it
  // (-1 when none) and the first one after it (Count() when none). Answered
  // from a set of those rows that follows rows added at the end and records
  // given to rows one by one, and is made again after rows move or go.
  void RowRecordsAround(int32_t row, int32_t& before, int32_t& after) const;
  // The heights of the rows added up as the sheet metrics read them (rows
  // 1-based, a hidden row 0, rows without a ROW record the default), up to
  // row maxRow + 1 (0-based maxRow); made again when rows, their records or
  // the records' heights have changed since.
  const TRowHeightSums& RowHeightSums(int32_t maxRow) const;
  // Whether RowHeightSums(maxRow) answers without making the sums again.
  bool RowHeightSumsReady(int32_t maxRow) const;
  TRowRecord& EnsureRowRecord(int32_t row);
  // Every row from firstRow to lastRow that holds cells gets a ROW record.
  void EnsureRowRecords(int32_t firstRow, int32_t lastRow = std::numeric_limits<int32_t>::max());
  std::unique_ptr<TRowRecord> NewRowRecord() const;
  int32_t GetRowOptions(int32_t row) const;
  void SetRowOptions(int32_t row, int32_t options);
  int32_t GetRowHeight(int32_t row, bool hiddenAsZero) const;
  void SetRowHeight(int32_t row, int32_t height);
  void SetRowAutoHeight(int32_t row, bool autoHeight);
  bool IsRowAutoHeight(int32_t row) const;
  // Level and collapse through the row record's outline operation.
  void SetRowOutlineCollapse(int32_t row, int32_t level, int32_t mode, bool collapse);
  // For a row with a record: option bit 16 (which) or bit 8 set to value, and
  // the row's own autofit factor, fixed addition, minimum and maximum height.
  void SetRowAutofitOptions(int32_t row, bool value, bool which, int32_t maxHeight, int32_t minHeight,
                            int32_t fixedAddition, double factor);
  bool GetRowAutofitOption(int32_t row) const;
  // The keep-together level (not the outline level) of rows firstRow to
  // lastRow - 1: set with replace, else only raised. Level 0 creates no row
  // record and stops at the last row.
  void SetRowGroupLevel(int32_t firstRow, int32_t lastRow, bool replace, int32_t level);
  int32_t GetRowGroupLevel(int32_t row) const;
  bool HasRowGroupLevels() const;
  int32_t MaxOutlineLevel() const;
  // hasComment tells whether a row holds a comment.
  void NormalizeRows(int32_t defaultHeight, int32_t options, const std::function<bool(int32_t)>& hasComment);

  // Saving: 0-based, right and bottom inclusive.
  TXlsCellRange ComputeDimensions();
  void WriteDimensions(IDataStream& writer, const TXlsCellRange& range) const;
  // A null range writes the computed dimensions.
  void SaveToStream(IDataStream& writer, TSaveData* saveData, const TXlsCellRange& range);

  // The Pocket Excel form: rows in blocks of 32, ROW records first.
  void SaveToPxl(TPxlStream& pxl, TPxlSaveData* saveData) const;

  // Statistics over 1-based ranges.
  void CollectRangeValues(const std::vector<TXlsCellRange>& ranges, std::vector<double>* numbers,
                          std::vector<TCellAddress>* positions, double& sum) const;
  void GetRangeValueStats(const std::vector<TXlsCellRange>& ranges, int64_t& count, double& sum, double& min,
                          double& max) const;

  // Range operations: the sheet's formulas, row records and column
  // information follow the cells. The sheet info's source sheet is the
  // sheet this table belongs to.
  void ArrangeInsertRange(const TXlsCellRange& range, int32_t rowCount, int32_t colCount,
                          TSheetInfo* sheetInfo) override;
  void InsertAndCopyRange(const TXlsCellRange& range, TDzvInsertMode insertMode, int32_t destRow, int32_t destCol,
                          int32_t rowCopies, int32_t colCopies, TRangeCopyMode copyMode,
                          TSheetInfo* sheetInfo) override;
  void DeleteRange(const TXlsCellRange& range, int32_t rowCount, TSheetInfo* sheetInfo, int32_t colCount) override;
  void MoveRange(const TXlsCellRange& range, int32_t newRow, bool adjustAfter, TSheetInfo* sheetInfo,
                 int32_t newCol) override;
  // The row above a deleted block keeps no outline level deeper than the
  // shallowest deleted row.
  void OnRowsDeleted(int32_t firstRow, int32_t count) override;
  void AfterMoveRange(const TXlsCellRange& range, int32_t newRow, TSheetInfo* sheetInfo, int32_t newCol) override;
  // One cell of source (this or another sheet, of this or another workbook)
  // copied to (destRow, destCol) by copyMode; between workbooks the format
  // goes through translateXF (source XF to destination XF).
  void CopyCell(const TCellList& source, int32_t sourceRow, int32_t sourceCol, int32_t destRow, int32_t destCol,
                TRangeCopyMode copyMode, TSheetInfo& sheetInfo, const std::function<int32_t(int32_t)>& translateXF);

  // ICellList.
  IFormulaGlobals* Globals() override;
  const TParsedTokenList* GetMasterFormula(int32_t row, int32_t col) override;
  bool GetDataTable(int32_t row, int32_t col, TFormulaDataTable& table) override;
  bool GetArrayRecord(int32_t row, int32_t col, TArrayRecord*& record) override;
  bool GetTableRecord(int32_t row, int32_t col, TTableRecord*& record) override;
  const TParsedTokenList& GetArrayTokens(int32_t row, int32_t col) override;
  TTableRecord& GetTable(int32_t row, int32_t col) override;

 protected:
  void ArrangeMovedSlot(const TCell& cell, const TXlsCellRange& range, int32_t newRow, int32_t newCol,
                        TSheetInfo* sheetInfo) override;

 private:
  void CheckRowCol(int32_t row, int32_t col) const;
  int32_t DefaultXF(int32_t row) const;
  // The record a value becomes; null for none.
  TBaseRowColRecord* MakeRecord(int32_t row, int32_t col, const TCellValue& value, int32_t xf, int32_t defaultXF);
  void StoreRecord(int32_t row, int32_t col, TBaseRowColRecord* record, int32_t xf);
  // Steps shared by every cell writer; make builds the record.
  void WriteCell(int32_t row, int32_t col, int32_t xf,
                 const std::function<TBaseRowColRecord*(int32_t usedXF, int32_t defaultXF)>& make);
  TFormulaRecord* FormulaAt(int32_t row, int32_t col) const;
  void ForEachCellIn(const std::vector<TXlsCellRange>& ranges,
                     const std::function<void(int32_t row, const TCell&)>& visit) const;

  ICellTableGlobals* globals_;
  bool isMacroSheet_;
  const TxBaseRecord* defaultRowHeight_;
  TColInfoList* colInfo_;
  // Where the rows keep their slots; every row holds a reference.
  TRowArenaRef arena_;
  int32_t currentRow_ = -1;
  TFormulaCache formulaCache_;
  // A row that had none got a ROW record.
  void RowRecordGiven(int32_t row);
  // The rows with a ROW record among the first recordRowsSeen_ rows, as of
  // RowsVersion() recordRowsVersion_.
  mutable TRowNumberSet recordRows_;
  mutable int32_t recordRowsSeen_ = 0;
  mutable uint64_t recordRowsVersion_ = ~uint64_t{0};
  // RowHeightSums() as of these versions.
  struct THeightSumsKey {
    uint64_t RowsVersion = ~uint64_t{0};
    uint64_t Generation = 0;
    int32_t Count = -1;
    int32_t MaxRow = -1;
    bool operator==(const THeightSumsKey&) const = default;
  };
  mutable TRowHeightSums heightSums_;
  mutable THeightSumsKey heightSumsKey_;
  THeightSumsKey HeightSumsKey(int32_t maxRow) const;
};

// Orders and compares cell values with texts compared ignoring case.
class TObjectCaseInsensitiveComparer {
 public:
  static const TObjectCaseInsensitiveComparer& Instance();
  int32_t Compare(const TCellValue& a, const TCellValue& b) const;
  bool Equals(const TCellValue& a, const TCellValue& b) const;
  int32_t GetHashCode(const TCellValue& v) const;
};

}  // namespace dzv
