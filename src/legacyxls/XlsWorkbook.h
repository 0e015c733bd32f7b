#pragma once
// The whole workbook of the older engine in memory: the globals and one
// section per sheet, read from and written to a complete "Workbook"
// stream. Sheet insertion and deletion, and row and column changes, reach
// the sheet they are made on, the formulas of every other sheet and the
// defined names together.

#include <cstdint>
#include <memory>
#include <vector>

#include "legacyxls/XlsWorkbookGlobals.h"

namespace legacyxls {

// The sheets in workbook order, owned.
class TSheetList {
 public:
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  // "List index out of bounds (%d)" outside. A sheet whose cells wait to be
  // built (TWorkSheet::LoadCellsLater) is built first: every use of a sheet
  // comes through here.
  TSheet* Items(int32_t index) const;
  // Whether sheet index still waits for its cells, without building it.
  bool CellsPending(int32_t index) const;
  void SetItems(int32_t index, std::unique_ptr<TSheet> aRecord);
  int32_t Add(std::unique_ptr<TSheet> aRecord);
  void Insert(int32_t Index, std::unique_ptr<TSheet> aRecord);
  // Up to Count sections from Index, worksheets cleared before they go.
  void Delete(int32_t Index, int32_t Count);
  void Clear();
  void SaveToStream(TOle2File& DataStream);

  // The sheet's own change, then every other sheet's formulas.
  void InsertAndCopyRowsAndCols(int32_t SheetNo, int32_t FirstRow, int32_t LastRow, int32_t DestRow,
                                int32_t aRowCount, int32_t FirstCol, int32_t LastCol, int32_t DestCol,
                                int32_t aColCount, TSheetInfo& SheetInfo, bool OnlyFormulas);
  void DeleteRowsAndCols(int32_t SheetNo, int32_t aRow, int32_t aRowCount, int32_t aCol, int32_t aColCount,
                         TSheetInfo& SheetInfo);

 private:
  std::vector<std::unique_ptr<TSheet>> FItems;
};

class TWorkbook {
 public:
  TWorkbook();
  ~TWorkbook();
  TWorkbook(const TWorkbook&) = delete;
  TWorkbook& operator=(const TWorkbook&) = delete;

  // DataStream is positioned at the start of the "Workbook" stream. The
  // previous content is cleared first. With a Source (DataStream's
  // container kept), a worksheet's plain cells are checked but built only
  // when the sheet is first used (TWorkSheet::LoadCellsLater).
  void LoadFromStream(TOle2File& DataStream, std::shared_ptr<const TCellSource> Source = nullptr);
  // Writes the whole workbook at the stream's position; the model is
  // brought up to date first (code names, rows, sheet positions, the first
  // visible tab).
  void SaveToStream(TOle2File& DataStream, bool NeedsRecalc);
  // A workbook of sheet SheetIndex alone, cut to CellRange.
  void SaveRangeToStream(TOle2File& DataStream, int32_t SheetIndex, const TXlsCellRange& CellRange,
                         bool NeedsRecalc);

  TWorkbookGlobals& Globals() { return *FGlobals; }
  const TWorkbookGlobals& Globals() const { return *FGlobals; }
  TSheetList& Sheets() { return FSheets; }
  const TSheetList& Sheets() const { return FSheets; }
  // The sheet as a worksheet; another kind raises "Invalid class typecast".
  TWorkSheet& WorkSheets(int32_t index) const;
  bool IsWorksheet(int32_t Index) const;
  int32_t ActiveSheet() const { return FGlobals->ActiveSheet(); }
  // Every sheet unselected, then sheet Value active and selected.
  void SetActiveSheet(int32_t Value);
  bool IsXltTemplate() const { return FGlobals->IsXltTemplate(); }
  void SetIsXltTemplate(bool v) { FGlobals->SetIsXltTemplate(v); }

  // CopyFrom < 0 inserts empty worksheets.
  void InsertSheets(int32_t CopyFrom, int32_t InsertBefore, int32_t SheetCount);
  void DeleteSheets(int32_t SheetPos, int32_t SheetCount);
  void InsertAndCopyRowsAndCols(int32_t SheetNo, int32_t FirstRow, int32_t LastRow, int32_t DestRow,
                                int32_t aRowCount, int32_t FirstCol, int32_t LastCol, int32_t DestCol,
                                int32_t aColCount, bool OnlyFormulas);
  void DeleteRowsAndCols(int32_t SheetNo, int32_t aRow, int32_t aRowCount, int32_t aCol, int32_t aColCount);
  void InsertHPageBreak(int32_t SheetNo, int32_t aRow) { FSheets.Items(SheetNo)->InsertHPageBreak(aRow); }
  void InsertVPageBreak(int32_t SheetNo, int32_t aCol) { FSheets.Items(SheetNo)->InsertVPageBreak(aCol); }
  void RestoreObjectCoords(int32_t dSheet) { FSheets.Items(dSheet)->RestoreObjectCoords(); }

 private:
  // Reads one substream (or the EOF between two) starting at header.
  void LoadSection(TOle2File& DataStream, TRecordHeader& header, const std::shared_ptr<const TCellSource>& Source);
  // Where a refusal stood: the sheet of section index by its name
  // (Sheet "Data"), or nothing past the sheet list.
  plat::UString SheetPlace(int32_t index) const;
  // Every sheet of a workbook with a VBA project gets a code name.
  void FixCodeNames();
  TSheetInfo SheetContext(int32_t InsSheet, int32_t FormulaSheet, bool WithNames);

  // The globals go after the sheets, which refer to them.
  std::unique_ptr<TWorkbookGlobals> FGlobals;
  TSheetList FSheets;
};

}  // namespace legacyxls
