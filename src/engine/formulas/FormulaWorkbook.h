#pragma once
// What formula evaluation needs of a workbook. The workbook object
// implements it; formulas never see more of it than this.

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_set>
#include <vector>

#include "engine/core/CellRange.h"
#include "engine/core/CellValue.h"
#include "engine/formulas/CalcFlags.h"
#include "engine/formulas/CalcState.h"
#include "engine/formulas/CalcStateStack.h"

namespace dzv {

class ITableDefinition;
class TAggregateCache;
class TFunctionCache;
class TLookupCache;
class TCalcState;
class TParsedTokenList;

// A what-if data table: its cells (1-based; null when there is none) and its
// input cells.
struct TDataTableInfo {
  TXlsCellRange Range;
  TCalcInputCell RowInput;
  TCalcInputCell ColInput;
};

// What the workbook answers for a defined name.
struct TNameTokens {
  TParsedTokenList* Tokens = nullptr;  // owned by the workbook
  bool Invalid = false;                // no name at that index
  bool FunctionName = false;           // a macro function name: Text, no tokens
  plat::UString Text;
};

// What the workbook answers for a name of an external-sheet entry.
struct TExternNameTokens {
  TParsedTokenList* Tokens = nullptr;  // owned by the workbook
  bool Invalid = false;
  bool OwnWorkbook = false;  // the entry is this workbook (add-in and own names)
  int32_t SheetScope = 0;    // 0 the workbook, else a 1-based sheet
  plat::UString NameText;    // empty for a name whose tokens the entry holds
  plat::UString FileName;
};

// Where a user-defined function is called from: the formula's sheet, row
// and column (1-based, offsets of a formula evaluated for another cell added).
struct TUdfCallContext {
  int32_t Sheet = 0;
  int32_t Row = 0;
  int32_t Col = 0;
};

// Sheets, rows, columns and cells are 1-based throughout.
class IFormulaWorkbook : public ISheetLookup {
 public:
  virtual bool GetDates1904() = 0;
  // Resolves an external-sheet index into its workbook file (empty for this
  // workbook) and the names of its first and last sheet.
  virtual void GetExternSheetInfo(int32_t externSheet, bool& isExternal, plat::UString& fileName,
                                  plat::UString& firstSheetName, plat::UString& lastSheetName) = 0;
  // The value of a cell for calculation: a formula cell that is not yet
  // calculated is calculated first under the given state. cellIndex is the
  // cell's position in its row when the caller knows it, else -1.
  virtual TCellValue GetCellValueForCalc(int32_t sheet, int32_t row, int32_t col, TCalcFlags flags,
                                         TCalcState& state, int32_t cellIndex) = 0;
  // A cell's number for calculation: kind 0 empty, 1 number (dates as
  // serials, formula results), 3 text (1 non-empty, 0 empty), 4 Boolean
  // (1/0), 5 error; errorCode 255 unless the cell holds an error.
  virtual double GetCellNumberForCalc(int32_t sheet, int32_t row, int32_t col, TCalcFlags flags, TCalcState& state,
                                      int32_t& kind, int32_t& errorCode);
  // A cell's stored value and format index, nothing calculated.
  virtual TCellValue GetCellValueOnSheet(int32_t sheet, int32_t row, int32_t col, int32_t& formatIndex);
  virtual bool GetSheetRightToLeft(int32_t) { return false; }
  // What CELL reports: the horizontal alignment of a cell format (the BIFF8
  // alignment codes, 0 general), whether it is locked, and the path of the
  // workbook's file (empty when it has none).
  virtual int32_t GetFormatHAlignment(int32_t /*formatIndex*/) { return 0; }
  virtual bool GetFormatLocked(int32_t /*formatIndex*/) { return true; }
  virtual plat::UString GetActiveFileName() { return plat::UString(); }
  virtual int32_t GetActiveSheet() { return 1; }
  // Whether a row is hidden.
  virtual bool GetRowHidden(int32_t sheet, int32_t row) { return GetRowHeight(sheet, row, true) == 0; }

  // Iterative calculation: whether circular formulas are iterated, at most
  // how many passes, and the change below which a pass has converged.
  virtual bool GetCalcIterate() { return false; }
  virtual int32_t GetCalcMaxIterations() { return 100; }
  virtual double GetCalcMaxChange() { return 0.001; }
  // The range-aggregate cache, started by each recalculation; null when the
  // workbook keeps none.
  virtual TAggregateCache* GetAggregateCache() { return nullptr; }
  // The lookup cache of the running recalculation; null outside one.
  virtual TLookupCache* GetLookupCache() { return nullptr; }
  virtual void SetLookupCache(TLookupCache*) {}
  // The cell being calculated, named in the unsupported-formula entries
  // made meanwhile (row and column 1-based).
  virtual void SetCurrentCalcCell(const plat::UString& /*sheetName*/, int32_t /*row*/, int32_t /*col*/) {}
  // Whether an unsupported-formula list is being collected.
  virtual bool HasUnsupportedFormulaList() { return false; }

  // Records a formula that cannot be evaluated (1 unknown function or name,
  // 3 a name that refers to itself, 4 an external workbook not linked).
  virtual void AddUnsupportedFormula(int32_t kind, const plat::UString& text) = 0;
  // Number of rows in use on a sheet.
  virtual int32_t GetRowCountOnSheet(int32_t sheet) = 0;
  // With hiddenAsZero a hidden row or column measures 0.
  virtual int32_t GetRowHeight(int32_t sheet, int32_t row, bool hiddenAsZero) = 0;
  virtual int32_t GetColWidth(int32_t sheet, int32_t col, bool hiddenAsZero) = 0;
  // Column of the stored cell at a 1-based position in its row; 0 when none.
  virtual int32_t GetColFromIndex(int32_t sheet, int32_t row, int32_t cellIndex) = 0;
  // 1-based position of a column among the stored cells of its row, or of
  // the place where it would be inserted; 0 for a row without cells.
  virtual int32_t GetColIndexInRow(int32_t sheet, int32_t row, int32_t col) = 0;

  // Defined names, 1-based.
  virtual TNameTokens GetNameTokens(int32_t nameIndex) = 0;
  virtual TExternNameTokens GetExternNameTokens(int32_t externSheet, int32_t nameIndex) = 0;
  // The defined name of exactly that scope (0 the workbook, else a sheet), or -1.
  virtual int32_t FindNamedRange(const plat::UString& name, int32_t sheetScope) = 0;
  // The value of a defined name evaluated in this workbook.
  virtual TFormulaValue EvaluateNamedRange(int32_t nameIndex, int32_t sheet, TCalcFlags flags, TCalcState& state) = 0;
  virtual bool HasUserDefinedFunction(const plat::UString& name) = 0;
  // Calls the user-defined function of that name, looked up ignoring case in
  // the built-in list, the workbook's own and the global one, in that order;
  // false when none holds it. args are in call order.
  virtual bool EvaluateUserDefinedFunction(const plat::UString& /*name*/, const TUdfCallContext& /*context*/,
                                           std::span<const TFormulaValue> /*args*/, TFormulaValue& /*result*/) {
    return false;
  }
  // The sheet the workbook API works on, and the calculation context that
  // a user-defined function sees while it runs.
  virtual void SetActiveSheet(int32_t) {}
  virtual void PushCalcContext(TCalcState&, TCalcFlags) {}
  // The context popped (the workbook object answers its stack's top).
  virtual TCalcStateAndStack PopCalcContext() { return TCalcStateAndStack(); }
  // Whether the workbook refers to that external file, loaded or not.
  virtual bool IsLinkedFileName(const plat::UString& fileName) = 0;

  // Tables by name (ignoring case); null and -1 when missing.
  virtual std::shared_ptr<ITableDefinition> GetTable(const plat::UString& name) = 0;
  virtual int32_t FindTableSheet(const plat::UString& name) = 0;
  // The table that holds a cell, or empty.
  virtual plat::UString GetTableNameAtCell(int32_t sheet, int32_t row, int32_t col) = 0;
  // The data table whose master cell is (row, col), 1-based.
  virtual TDataTableInfo GetDataTableRange(int32_t sheet, int32_t row, int32_t col) = 0;
  // The displayed text of a cell (the header cells of tables).
  virtual plat::UString GetStringFromCell(int32_t sheet, int32_t row, int32_t col) = 0;

  // What the formula text parser asks.
  virtual TFunctionCache& GetFunctionCache() = 0;
  // Formulas may name undefined names and functions (they are added).
  virtual bool GetAllowUndefinedNames() = 0;
  // 0 A1, 1 R1C1.
  virtual int32_t GetFormulaReferenceStyle() = 0;
  // String constants longer than 255 characters raise core error 166.
  virtual bool GetRaiseOnLongStrings() = 0;
  // 1-based index of a defined name of that scope (0 the workbook), added
  // when missing.
  virtual int32_t FindOrAddName(const plat::UString& name, int32_t sheetScope) = 0;
  // The number of defined names, and the names from position count on
  // removed: a formula that does not parse takes back the names it added.
  virtual int32_t GetDefinedNameCount() = 0;
  virtual void DeleteDefinedNamesFrom(int32_t count) = 0;
  // A registered user-defined function: -1 none, 0 an add-in, 1 internal to
  // the workbook; registeredName gets its registered spelling.
  virtual int32_t GetUserDefinedFunction(const plat::UString& name, plat::UString& registeredName) = 0;
  // 1-based index of a function name in the workbook's names, added when missing.
  virtual int32_t FindFunctionName(const plat::UString& name, bool future) = 0;
  // The external-name reference of an add-in function, added when missing.
  virtual void AddAddInFunctionRef(const plat::UString& name, int32_t& externSheet, int32_t& nameIndex) = 0;
  // External-sheet index of "Sheet1", "Sheet1:Sheet3" or "[Book]Sheet"; -1 when unknown.
  virtual int32_t GetExternSheetForSheets(const plat::UString& sheets, bool loading, bool macroSheet,
                                          bool noExternalRefs) = 0;
  // External-sheet index of a book or sheet text before a name; isLocal and
  // sheet tell a sheet of this workbook. -1 when unknown.
  virtual int32_t GetExternSheetForFile(const plat::UString& text, bool loading, bool macroSheet,
                                        bool noExternalRefs, bool& isLocal, int32_t& sheet) = 0;
  // 1-based index of a name inside an external workbook entry, or -1.
  virtual int32_t GetExternNameIndex(int32_t externSheet, const plat::UString& name) = 0;
  // External-sheet index of a sheet of this workbook (0xFFFF the workbook itself).
  virtual int32_t GetExternSheetForSheet(int32_t sheet) = 0;

  // Conditional formats: the values of a 1-based range gathered for the
  // statistics of their rules. Numbers (and dates) go to values when it is
  // given, with their sum and count; duplicates gets the 0-based cells
  // (CondFmtCellKey) whose number or text occurs more than once in the range.
  virtual void CollectRangeValues(int32_t sheet, const TXlsCellRange& range, std::vector<double>* values,
                                  std::unordered_set<uint64_t>* duplicates, double& sum, int32_t& count);
  // Smallest and largest number of a 1-based range, their sum and count;
  // 0 and 0 when it holds none.
  virtual void GetRangeValueStats(int32_t sheet, const TXlsCellRange& range, double& minimum, double& sum,
                                  int32_t& count, double& maximum);
  // Before conditional format statistics are computed again: a new lookup
  // cache and an empty aggregate cache. Nothing for a workbook without them.
  virtual void ResetCalcCaches() {}
};

}  // namespace dzv
