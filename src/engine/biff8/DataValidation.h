#pragma once
// Data validation rules of a sheet: each rule has a kind, an operator, one
// or two formulas, prompt and error texts and the ranges it applies to. The
// list reads and writes DVAL and DV records, merges a new rule into an equal
// existing one, turns rules into their API description and back, and checks
// whether a cell's value obeys its rule.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/biff8/RangeValuesList.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IDataStream;
class IFormulaGlobals;
class IFormulaNameList;
class IFormulaReferences;
class IFormulaWorkbook;
class IWorkbookApi;
class TCoreBaseRecordLoader;
class TCoreDeletedRanges;
class TFunctionCache;
class TParsedTokenList;
class TxBaseRecord;

// The API description of one rule; formulas as texts.
struct TSheetInfo;

// The TDzvInsertMode and TRangeCopyMode values of the sheet's range operations.
using TDvInsertMode = int32_t;
using TDvCopyMode = int32_t;

struct TDataValidationInfo {
  int32_t ValidationType = 0;  // 0 any, 1 whole, 2 decimal, 3 list, 4 date, 5 time, 6 text length, 7 custom
  int32_t Operator = 0;        // 0 between, 1 not between, 2 =, 3 <>, 4 >, 5 <, 6 >=, 7 <=
  plat::UString Formula1Text;
  plat::UString Formula2Text;
  bool AllowBlank = false;
  bool ShowDropDown = false;
  bool ExplicitList = false;
  bool ShowErrorBox = false;
  plat::UString ErrorTitle;
  plat::UString ErrorMessage;
  bool ShowInputBox = false;
  plat::UString InputTitle;
  plat::UString InputMessage;
  int32_t ErrorStyle = 0;  // 0 stop, 1 warning, 2 information
  int32_t ImeMode = 0;

  static TDataValidationInfo Empty() { return {}; }
  friend bool operator==(const TDataValidationInfo&, const TDataValidationInfo&) = default;
};

// What reading, writing and parsing formulas needs of the workbook.
struct TDataValidationContext {
  IFormulaNameList* Names = nullptr;
  IFormulaReferences* References = nullptr;
  TFunctionCache* Cache = nullptr;
  IFormulaGlobals* Globals = nullptr;     // texts of 3-D references and names; may be null
  IFormulaWorkbook* Workbook = nullptr;   // parsing texts
  int32_t SheetIndex = 0;                 // 0-based sheet the rules belong to
};

class TDataValidation : public TDudoZovObject {
 public:
  static constexpr uint16_t RecordId = 0x01BE;
  static constexpr int32_t MaxTitleLen = 32;
  static constexpr int32_t MaxPromptTextLen = 255;
  static constexpr int32_t MaxErrorTextLen = 225;
  static constexpr int32_t MaxFormulaTextLen = 255;

  TDataValidation();
  ~TDataValidation() override;

  int32_t ValidationType = 0;
  int32_t Operator = 0;
  std::shared_ptr<TParsedTokenList> Formula1;
  std::shared_ptr<TParsedTokenList> Formula2;
  bool AllowBlank = false;
  bool ShowDropDown = false;
  bool ExplicitList = false;
  bool ShowErrorBox = false;
  plat::UString ErrorTitle;
  plat::UString ErrorMessage;
  bool ShowInputBox = false;
  plat::UString InputTitle;
  plat::UString InputMessage;
  int32_t ErrorStyle = 2;
  int32_t ImeMode = 0;
  uint16_t Reserved1 = 0;
  uint16_t Reserved2 = 0;

  TRangeValuesList& Ranges() { return ranges_; }
  const TRangeValuesList& Ranges() const { return ranges_; }

  // Empties the ranges and restores the defaults.
  void Clear();
  // A copy with its own ranges and formulas.
  std::unique_ptr<TDataValidation> Clone() const;

  // Reads a DV record and its CONTINUE chain. A body too short for what it
  // announces is message 4.
  void LoadFromRecord(TxBaseRecord& record, const TDataValidationContext& context, TCoreBaseRecordLoader* loader);
  // The DV records of the rule (none without ranges); a null block is the
  // whole sheet, else only the ranges inside it.
  void SaveToStream(IDataStream& writer, const TDataValidationContext& context, const TXlsCellRange* block) const;
  int64_t TotalSize(const TDataValidationContext& context, const TXlsCellRange* block) const;
  // DV records the rule writes.
  int32_t RecordCount(const TXlsCellRange* block) const;

  // Every field but the reserved words equal, formulas token by token.
  bool SameDefinition(const TDataValidation& other) const;
  // Messages 75/76 for formula texts over 255 characters, 77/78 (unless
  // fromFile) for missing formulas.
  static std::unique_ptr<TDataValidation> CreateFromInfo(const TDataValidationInfo& info,
                                                         const TDataValidationContext& context, bool fromFile,
                                                         const TXlsCellRange* baseCell = nullptr);
  // Formulas as seen from the first cell of the ranges with useBaseCell;
  // with fileForm as an .xlsx file holds them (a table's row as
  // [#This Row], as in cell formulas).
  TDataValidationInfo GetInfo(const TDataValidationContext& context, bool useBaseCell, bool fileForm = false) const;
  // 0-based range joined with a touching one.
  void AddRange(const TXlsCellRange& range);
  // The last range holding the 0-based cell, 1-based; false when none.
  bool FindCellRange(int32_t row, int32_t col, TXlsCellRange& range) const;

  // Whether the cell (sheet, row and column 1-based) obeys the rule; values
  // come from the workbook's calculation.
  bool CheckCell(IWorkbookApi& api, const TDataValidationContext& context, int32_t sheet, int32_t row,
                 int32_t col) const;
  // 1-based addresses of failing cells, row by row; stops at max (> 0).
  void FindInvalidCells(IWorkbookApi& api, const TDataValidationContext& context, int32_t sheet, int32_t max,
                        std::vector<TXlsCellRange>& invalid) const;

  // Messages 77 and 78 when a formula the kind needs is missing.
  void CheckFormulas() const;

  // Sheet edits. rowCount (colCount) copies of block's height (width) were
  // inserted at block, or deleted with negative counts: the ranges follow
  // on the operation's own sheet, the formulas on every sheet.
  void ArrangeInsertRange(const TXlsCellRange& block, int32_t rowCount, const TSheetInfo& sheetInfo,
                          int32_t colCount);
  void DeleteRange(const TXlsCellRange& range, int32_t rowCount, const TSheetInfo& sheetInfo, int32_t colCount) {
    ArrangeInsertRange(range, -rowCount, sheetInfo, -colCount);
  }
  // The block source went to (destRow, destCol).
  void MoveRange(const TXlsCellRange& source, int32_t destRow, const TSheetInfo& sheetInfo, int32_t destCol);
  // The shift of the insert (unless insertMode is 0 or 1), then, unless
  // copyMode is 2, the rule grows over or is copied into the inserted cells.
  void InsertAndCopyRange(const TXlsCellRange& source, int32_t destRow, const TSheetInfo& sheetInfo,
                          TDvInsertMode insertMode, TDvCopyMode copyMode, int32_t colCount, int32_t rowCount,
                          int32_t destCol);
  void MarkReferencedNames(TCoreDeletedRanges& deleted) const;

 private:
  plat::TBytes Body(const TDataValidationContext& context) const;
  bool CompareNumber(IWorkbookApi& api, const TDataValidationContext& context, int32_t sheet, int32_t row,
                     int32_t col, double x, bool wholeNumber) const;
  plat::UString FormulaText(const TParsedTokenList* tokens, const TDataValidationContext& context, int32_t row,
                            int32_t col, bool fileForm = false) const;
  std::vector<TParsedTokenList*> Formulas();
  TRangeValuesList ranges_;
};

class TDataValidationList : public TDudoZovObject {
 public:
  static constexpr uint16_t DValId = 0x01B2;
  static constexpr int32_t DValDataSize = 14;

  TDataValidationList();
  ~TDataValidationList() override;

  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  // The rule may be changed through the reference.
  TDataValidation& Items(int32_t index) const;
  int32_t Add(std::unique_ptr<TDataValidation> validation);
  // Also drops the DVAL data.
  void Clear();
  bool HasDValData() const { return !dvalData_.empty(); }
  const plat::TBytes& DValData() const { return dvalData_; }

  // The first 14 bytes of a DVAL body (message 4 for a shorter one).
  void LoadDVal(const TxBaseRecord& record);
  // Copying a list onto itself is message 0.
  void CopyFrom(const TDataValidationList& source);

  // Takes the range (0-based) out of other rules, then adds it to an equal
  // rule or appends a new one. Relative references in the formulas count
  // from baseCell (0-based), by default from the range's first cell. A run
  // of adds costs each the size of what it touches, not of the list: the
  // rules' cells and definitions are indexed until the list changes
  // otherwise.
  void AddValidation(const TXlsCellRange& range, const TDataValidationInfo& info,
                     const TDataValidationContext& context, bool fromFile, bool dropDValWhenEmpty,
                     const TXlsCellRange* baseCell = nullptr);
  void ClearRange(const TXlsCellRange& block, bool dropDValWhenEmpty);

  // Sheet edits applied to every rule; rules left without ranges go.
  void InsertAndCopyRange(const TXlsCellRange& source, int32_t destRow, const TSheetInfo& sheetInfo,
                          TDvInsertMode insertMode, TDvCopyMode copyMode, int32_t colCount, int32_t rowCount,
                          int32_t destCol);
  void DeleteRange(const TXlsCellRange& range, int32_t rowCount, const TSheetInfo& sheetInfo, int32_t colCount);
  // A plain block copy: the parts of the validations' ranges inside source
  // are copied to (destRow, destCol), replacing what that block had.
  void CopyBlock(const TXlsCellRange& source, int32_t destRow, int32_t destCol);
  void MoveRange(const TXlsCellRange& source, int32_t destRow, const TSheetInfo& sheetInfo, int32_t destCol);
  // Formulas only: an edit on another sheet that they may refer to.
  void ArrangeFormulasFromOtherSheet(const TXlsCellRange& block, int32_t rowCount, int32_t colCount,
                                     const TSheetInfo& sheetInfo);
  void MoveFormulasFromOtherSheet(const TXlsCellRange& source, int32_t destRow, int32_t destCol,
                                  const TSheetInfo& sheetInfo);
  void MarkReferencedNames(TCoreDeletedRanges& deleted) const;
  // The first rule holding the 0-based cell; Empty and false when none.
  bool GetInfoAtCell(int32_t row, int32_t col, const TDataValidationContext& context, bool useBaseCell,
                     TDataValidationInfo& info, TXlsCellRange& range) const;
  // -1 when no rule holds the cell (1-based) or the cell passes the first
  // one that does, else that rule's index.
  int32_t InvalidRuleAtCell(IWorkbookApi& api, const TDataValidationContext& context, int32_t sheet, int32_t row,
                            int32_t col) const;

  bool GetDisablePrompts() const;
  void SetDisablePrompts(bool value);
  int32_t GetXWindow() const;
  void SetXWindow(int32_t value);
  int32_t GetYWindow() const;
  void SetYWindow(int32_t value);
  void ResetDropDownObject();

  // DVAL, whose count is the number of DV records that follow, then the DV
  // records; nothing without rules. A null block is the whole sheet.
  void SaveToStream(IDataStream& writer, const TDataValidationContext& context, const TXlsCellRange* block);
  int64_t TotalSize(const TDataValidationContext& context, const TXlsCellRange* block);

 private:
  struct TAddIndex;
  void EnsureDValData();
  void RemoveEmpty();
  // The index AddValidation keeps, built again on its next call.
  void DropAddIndex() const;
  TAddIndex& AddIndex();
  // The range went to no rule's cells: it joins a range of v it touches, the
  // last in v's order, or is appended to v.
  void AddUntouchedRange(TDataValidation& v, const TXlsCellRange& range);
  std::vector<std::unique_ptr<TDataValidation>> items_;
  plat::TBytes dvalData_;
  mutable std::unique_ptr<TAddIndex> addIndex_;
};

}  // namespace dzv
