#pragma once
// Reading a workbook cell by cell without keeping the cells: every loaded
// cell goes to the workbook's cell-read event instead of the cell table. The
// reader decides which sheets are read, delivers each cell once with its
// sheet, row, column, value and XF, lets the application stop, and keeps
// only what formulas still need: the array and data-table master formulas
// of the sheet being read, and the masters of shared formula ranges.

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/biff8/CellListInterface.h"
#include "engine/biff8/CellSlot.h"
#include "engine/core/CellRange.h"
#include "engine/core/OneCellRef.h"
#include "engine/core/DudoZovTypes.h"
#include "platform/rtl/UString.h"

namespace dzv {

class ICellTableGlobals;
class IWorkbookApi;
class TFormulaRecord;
class TVirtualCellReadEventArgs;
class TWorkbook;

// A data table's inputs as formulas read them from its TABLE record.
void FillFormulaDataTable(const TTableRecord& record, TFormulaDataTable& table);

// The array and data-table masters of the sheet being read, answering the
// formulas that refer to them as the cell table would.
class TVirtualCellList final : public TDudoZovObject, public ICellList {
 public:
  explicit TVirtualCellList(ICellTableGlobals* globals) : globals_(globals) {}
  ~TVirtualCellList() override;
  TVirtualCellList(const TVirtualCellList&) = delete;
  TVirtualCellList& operator=(const TVirtualCellList&) = delete;

  // The list owns the formula from now on.
  void AddArrayMaster(int32_t row, int32_t col, TFormulaRecord* formula);
  // Also registered as an array master.
  void AddTableMaster(int32_t row, int32_t col, TFormulaRecord* formula);
  void Clear();
  bool Contains(int32_t row, int32_t col) const;
  // The formula held at (row, col), else null.
  TFormulaRecord* Find(int32_t row, int32_t col) const;
  ICellTableGlobals* GetWorkbookGlobals() const { return globals_; }

  // ICellList; the token and table getters answer an empty list and an
  // empty table where the cell table would fail.
  IFormulaGlobals* Globals() override;
  const TParsedTokenList* GetMasterFormula(int32_t row, int32_t col) override;
  bool GetDataTable(int32_t row, int32_t col, TFormulaDataTable& table) override;
  bool GetArrayRecord(int32_t row, int32_t col, TArrayRecord*& record) override;
  bool GetTableRecord(int32_t row, int32_t col, TTableRecord*& record) override;
  const TParsedTokenList& GetArrayTokens(int32_t row, int32_t col) override;
  TTableRecord& GetTable(int32_t row, int32_t col) override;

 private:
  ICellTableGlobals* globals_;
  std::map<TOneCellRef, TFormulaRecord*> arrays_;  // owning
  std::map<TOneCellRef, TFormulaRecord*> tables_;  // borrowed from arrays_
};

// Every cell of a shared formula's range but its first, mapped to the
// master formula (not owned).
class T2dCellList final : public TDudoZovObject {
 public:
  void AddRange(const TXlsCellRange& range, TFormulaRecord* master);
  TFormulaRecord* Find(int32_t row, int32_t col) const;
  void Clear() { cells_.clear(); }

 private:
  std::map<TOneCellRef, TFormulaRecord*> cells_;
};

class TVirtualReader final : public TDudoZovObject {
 public:
  TVirtualReader(IWorkbookApi* workbookApi, TWorkbook* workbook);
  ~TVirtualReader() override;
  TVirtualReader(const TVirtualReader&) = delete;
  TVirtualReader& operator=(const TVirtualReader&) = delete;

  // The start event, after the globals are read: the sheet it names is
  // read first; an empty name reads nothing.
  void StartReading();
  // A sheet begins: its masters are dropped.
  void ClearSheetState();
  // sheetIndex and row 1-based: the previous cell is delivered and this one
  // waits for the records that complete it.
  void AddCell(int32_t sheetIndex, int32_t row, const TCell& cell);
  // Delivers the waiting cell; sheetIndex0 is the 0-based index of the sheet
  // that comes next by default.
  void FlushCell(int32_t sheetIndex0);
  bool IsFinished() const { return Finished || Stopped; }
  void RegisterSharedRange(const TXlsCellRange& range, TFormulaRecord* master) { SharedFormulas.AddRange(range, master); }
  // A new formula at (row, col) from the shared formula covering it, with
  // an empty result; null when none covers it.
  TFormulaRecord* ExpandSharedFormula(int32_t row, int32_t col) const;
  // Sheets of the workbook loaded so far.
  int32_t SheetsLoaded() const;
  // Message 90 when name is a sheet already read or no sheet; else its
  // 0-based index.
  int32_t SheetToRead(const plat::UString& name, int32_t loaded) const;

  IWorkbookApi* WorkbookApi;
  TVirtualCellList VirtualCells;
  T2dCellList SharedFormulas;
  plat::UString NextSheet;
  bool Finished = false;
  bool Stopped = false;

 private:
  const std::vector<plat::UString>& SheetNames();
  void ReleasePending();

  TWorkbook* workbook_;
  std::unique_ptr<TVirtualCellReadEventArgs> readArgs_;
  std::vector<plat::UString> sheetNames_;
  bool haveNames_ = false;
  int32_t pendingSheet_ = 0;
  int32_t pendingRow_ = 0;
  TCell pendingCell_;
  // The pending cell belongs to a cancelled sheet: freed, never delivered.
  bool pendingDiscard_ = false;
};

}  // namespace dzv
