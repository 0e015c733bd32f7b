#pragma once
// What formula text and BIFF8 formula bytes need of the workbook's record
// model: the external-sheet table, the defined names, and the master
// formulas and data tables of a sheet's cells. The record model implements
// these; formulas see no more of it.

#include <cstdint>

#include "platform/rtl/UString.h"

namespace dzv {

class TParsedTokenList;

// The workbook's external-sheet table (EXTERNSHEET with its SUPBOOKs).
class IFormulaReferences {
 public:
  virtual ~IFormulaReferences() = default;
  // The entry points at sheets of this workbook.
  virtual bool IsLocalSheet(int32_t externSheet) = 0;
  // The text of a defined name (externSheet -1) or of a name of an entry
  // (0-based nameIndex) as formulas show it; in xlsx mode built-in names
  // read as "_xlnm." texts. Indexes out of range raise xls message 31.
  virtual plat::UString GetNameText(int32_t externSheet, int32_t nameIndex, bool xlsx) = 0;
  // "Sheet1!", "'My Sheet'!", "Sheet1:Sheet3!", "[1]Sheet1!" (xlsx) or
  // "[Book.xls]Sheet1!"; out-of-range indexes raise xls message 31, or give
  // "#N/A" in xlsx mode.
  virtual plat::UString GetSheetRefText(int32_t externSheet, bool workbookPrefix, bool allowEmpty, bool xlsx) = 0;
  // The book part written before a name or structured reference of another
  // workbook ("[1]" in xlsx mode, "'Book.xls'!" otherwise); empty for this one.
  virtual plat::UString GetBookPrefix(int32_t externSheet, bool xlsx) = 0;
  // "'My Data'!" before a name of an entry of this workbook that is local to
  // a sheet, so that the text names the same name again; empty otherwise.
  virtual plat::UString GetLocalNamePrefix(int32_t, int32_t) { return plat::UString(); }
  // An entry that designates no sheet (a deleted sheet or the workbook).
  virtual bool EntryHasSheet(int32_t externSheet) = 0;
  // File (empty for this workbook) and first and last sheet of an entry.
  virtual void GetSheetNames(int32_t externSheet, plat::UString& fileName, plat::UString& firstSheet,
                             plat::UString& lastSheet) = 0;
};

// The workbook's defined names (NAME records), 0-based here.
class IFormulaNameList {
 public:
  virtual ~IFormulaNameList() = default;
  virtual int32_t Count() = 0;
  virtual plat::UString GetName(int32_t index) = 0;
  // Function and command bits set: the name of a (future) function.
  virtual bool IsMacroFunction(int32_t index) = 0;
  // The 0-based sheet of a local name, -1 for a workbook name.
  virtual int32_t GetNameSheet(int32_t index) = 0;
  // Formulas that cannot be read become empty instead of failing the load.
  virtual bool RecoveryMode() = 0;
  // The file being read, for trace entries.
  virtual plat::UString FileName() = 0;
};

// The workbook globals as formula text sees them.
class IFormulaGlobals {
 public:
  virtual ~IFormulaGlobals() = default;
  virtual IFormulaReferences& References() = 0;
  virtual IFormulaNameList& Names() = 0;
  // The registered spelling of a user-defined function, when the workbook
  // knows one by that text.
  virtual bool FindUserDefinedFunction(const plat::UString& text, plat::UString& registeredName) = 0;
  // Name of a 0-based sheet.
  virtual plat::UString GetSheetName(int32_t sheet) = 0;
};

// A data table (TABLE record) whose master cell a tTbl points at; cells 0-based.
struct TFormulaDataTable {
  int32_t FirstInputRow = 0, FirstInputCol = 0;
  int32_t SecondInputRow = 0, SecondInputCol = 0;
  bool ColumnInputOnly = false;  // the first input is the column input
  bool TwoInputs = false;
};

// The cells of the sheet that owns a formula.
class IFormulaCellList {
 public:
  virtual ~IFormulaCellList() = default;
  virtual IFormulaGlobals* Globals() = 0;
  // The tokens of the shared or array formula whose master cell is (row,
  // col), 0-based; null when there is none.
  virtual const TParsedTokenList* GetMasterFormula(int32_t row, int32_t col) = 0;
  virtual bool GetDataTable(int32_t row, int32_t col, TFormulaDataTable& table) = 0;
};

}  // namespace dzv
