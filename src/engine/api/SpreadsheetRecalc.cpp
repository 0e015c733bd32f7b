// Recalculation and evaluation: full and verifying recalculations of every
// sheet, one cell or a formula text evaluated, formula texts rebased to
// another cell, the calculation contexts user-defined functions read, the
// user-defined function lists, the list of formulas a verifying
// recalculation could not handle, and the lookups the calculator makes.

#include <algorithm>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/api/ApiCodes.h"
#include "engine/api/UserDefinedFunction.h"
#include "engine/api/Workspace.h"
#include "engine/biff8/CellList.h"
#include "engine/biff8/ExternNames.h"
#include "engine/biff8/FormulaCache.h"
#include "engine/biff8/FormulaRecords.h"
#include "engine/biff8/NameRecord.h"
#include "engine/core/FormulaValue.h"
#include "engine/biff8/NameRecordList.h"
#include "engine/biff8/References.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/FlagScope.h"
#include "engine/core/MicroCollections.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/TextToTokens.h"
#include "engine/formulas/TokensToText.h"
#include "engine/formulas/UnsupportedFormula.h"
#include "engine/formulas/WorkbookInfo.h"

namespace dzv {

namespace {

// Recalc takes the calculation lock, defers to a workspace when there is one, and otherwise runs
// PrepareRecalc and then CalculateAllSheets. PrepareRecalc resets the calc flags of each sheet's
// formula cache, and CalculateAllSheets then recalculates each cache in sheet order. While a
// verifying recalculation runs, SetUnsupportedFormulaList installs the list and call chain that
// AddUnsupportedFormula fills, tagged with the cell last given to SetCurrentCalcCell. The
// evaluation methods parse formula text, evaluate the tokens against a TWorkbookInfo built for the
// base cell, and turn the result into a cell value or address ranges. User-defined functions read
// the calculation states pushed on calcContexts_.
constexpr int32_t kRecalcModeAutomatic = 0;
constexpr int32_t kRecalcModeAlways = 1;


// An evaluated formula as a cell value: an array gives its first element.
TCellValue CellValueOfResult(const TFormulaValue& value) {
  // For an array result only the top-left element is kept, so {{3,4},{5,6}} gives 3. A missing
  // array, or one whose first row is empty, gives #N/A.
  if (value.IsArray()) {
    const TFormulaValueArray2 a = value.GetAsArray();
    if (!a || a->empty() || (*a)[0].empty())
      return TCellValue::FromSingleFormulaValue(TSingleFormulaValue::FromError(ErrNA));
    return TCellValue::FromSingleFormulaValue((*a)[0][0]);
  }
  // A result that carries no value gives an empty cell value rather than an error.
  if (!value.HasValue()) return TCellValue();
  return TCellValue::FromSingleFormulaValue(value.GetSingleValue());
}

}  // namespace

// ---- full recalculation ----

bool TDzvSpreadsheet::NeedsRecalc() const {
  // Automatic mode recalculates only after something set recalcNeeded_, while the other two modes
  // always report a recalculation as needed.
  return (recalcMode_ == kRecalcModeAutomatic && recalcNeeded_) || recalcMode_ == kRecalcModeAlways ||
         recalcMode_ == kRecalcModeOnEveryChange;
}

// Recalc, RecalcAndVerify and RecalcCell call this before calculating, and EvaluateFormula and
// EvaluateFormulaArray call it on its own, without a full recalculation.
void TDzvSpreadsheet::PrepareRecalc() {
  for (int32_t i = 0; i < model_->SheetCount(); ++i) {
    TSheet& sheet = model_->Sheet(i);
    if (sheet.Cells) sheet.Cells->FormulaCache().ResetCalcFlags();
  }
}

void TDzvSpreadsheet::SetRecalculating(bool value) { recalculating_ = value; }

// Passing true as replaceList installs both the list and the call chain for the whole run. Sheets
// are numbered from 1 when handed to each formula cache.
void TDzvSpreadsheet::CalculateAllSheets(TUnsupportedFormulaList* list, TCallChainStack* callChain) {
  SetUnsupportedFormulaList(list, callChain, true);
  // The list is taken away again also when a sheet fails, and the blocks
  // of large arrays kept for the formulas go back to the system.
  struct TUninstall {
    TDzvSpreadsheet& Book;
    ~TUninstall() {
      Book.SetUnsupportedFormulaList(nullptr, nullptr, true);
      FormulaCellsLetGo();
    }
  } uninstall{*this};
  // The settings are read once, so every sheet in this run is calculated with the same settings.
  const TFormulaCalcSettings settings = CalcSettings();
  for (int32_t i = 0; i < model_->SheetCount(); ++i) {
    TSheet& sheet = model_->Sheet(i);
    if (sheet.Cells) sheet.Cells->FormulaCache().Recalculate(sheet.Cells.get(), *this, i + 1, settings);
  }
}

void TDzvSpreadsheet::Recalc(bool force) {
  // The lock is held for the whole call, including the workspace branch. A recursive mutex lets
  // the same thread take it again.
  const std::unique_lock<std::recursive_mutex> lock = LockCalculation();
  CheckActiveSheet();
  // With a workspace, this book's contexts are not cleared and recalcNeeded_ is left as it was.
  if (Workspace != nullptr) return Workspace->Recalc(force);
  // Calculation contexts left from earlier evaluations are dropped before a fresh recalculation.
  calcContexts_.clear();
  {
    // The recalculating flag is scoped to this block and ends before recalcNeeded_ is cleared.
    const TFlagScope recalculating(recalculating_);
    if (force || NeedsRecalc()) {
      PrepareRecalc();
      CalculateAllSheets(nullptr, nullptr);
    }
  }
  SetRecalcNeeded(false);
}

// Unlike Recalc, this takes no lock and does not call PrepareRecalc. The caller's list and call
// chain are passed straight through.
void TDzvSpreadsheet::RecalcInWorkspace(bool force, TUnsupportedFormulaList* list, TCallChainStack* callChain) {
  if (force || NeedsRecalc()) CalculateAllSheets(list, callChain);
  SetRecalcNeeded(false);
}

// This always calculates, whatever NeedsRecalc says, and it never clears recalcNeeded_. The caller
// owns the returned list, which is empty when every formula was handled.
std::unique_ptr<TUnsupportedFormulaList> TDzvSpreadsheet::RecalcAndVerify() {
  CheckActiveSheet();
  if (Workspace != nullptr) return Workspace->RecalcAndVerify();
  const TFlagScope recalculating(recalculating_);
  auto list = std::make_unique<TUnsupportedFormulaList>();
  // The call chain is sized by DropoutDepth, and AddUnsupportedFormula copies it into entries for
  // circular references.
  TCallChainStack callChain(DropoutDepth);
  PrepareRecalc();
  CalculateAllSheets(list.get(), &callChain);
  return list;
}

// ---- one cell, one formula text ----

TCellValue TDzvSpreadsheet::RecalcCell(int32_t sheet, int32_t row, int32_t col, bool force) {
  CheckActiveSheet();
  CheckRow(row, false);
  CheckCol(col, false);
  CheckSheet(sheet);
  // Only when a recalculation is due is this one cell computed through the calculator. Otherwise
  // the value stored in the cell is read as it is.
  if (force || NeedsRecalc()) {
    PrepareRecalc();
    TCalcState state;
    GetCellValueForCalc(sheet, row, col, EmptyCalcFlags(), state, -1);
  }
  int32_t xf = -1;
  const TCellValue value = GetCellValueOnSheet(sheet, row, col, xf);
  // A cell without a formula gives an empty value, even when it holds a constant.
  if (!value.IsFormula()) return TCellValue();
  return TCellValue::FromSingleFormulaValue(value.FormulaResult);
}

TCellValue TDzvSpreadsheet::EvaluateFormula(const plat::UString& formula, bool force) {
  CheckActiveSheet();
  if (force || NeedsRecalc()) PrepareRecalc();
  // An empty text returns after the flags were already reset.
  if (formula.empty()) return TCellValue();
  TFormulaConvertTextToInternal parser(this, formula, activeSheet_, 0, true);
  parser.RaiseOnUnsupported = true;
  parser.Parse();
  const std::unique_ptr<TParsedTokenList> tokens = parser.TakeParsedTokens();
  // The formula is evaluated on the active sheet with base position 0,0, the same slots where
  // EvaluateFormulaText passes the cell.
  TWorkbookInfo info(this, activeSheet_, 0, 0, 1, 1, 0, 0, false);
  TCalcState state;
  return CellValueOfResult(tokens->Evaluate(info, EmptyCalcFlags(), state));
}

// This method does not check NeedsRecalc and never resets calc flags. Relative references are
// resolved from the 1-based row and col, which TWorkbookInfo receives 0-based.
TCellValue TDzvSpreadsheet::EvaluateFormulaText(int32_t sheet, int32_t row, int32_t col, const plat::UString& formula) {
  CheckActiveSheet();
  CheckSheet(sheet);
  if (formula.empty()) return TCellValue();
  TFormulaConvertTextToInternal parser(this, formula, sheet, 0, true);
  parser.RaiseOnUnsupported = true;
  parser.SetBaseCell(row, col);
  parser.Parse();
  const std::unique_ptr<TParsedTokenList> tokens = parser.TakeParsedTokens();
  TWorkbookInfo info(this, sheet, row - 1, col - 1, 1, 1, 0, 0, false);
  TCalcState state;
  return CellValueOfResult(tokens->Evaluate(info, EmptyCalcFlags(), state));
}

// The formula is evaluated as a reference, not as a value. Results that are neither addresses nor
// ranges give an empty vector.
std::vector<TCellAddressRange> TDzvSpreadsheet::EvaluateFormulaArray(int32_t sheet, int32_t row, int32_t col,
                                                                    int32_t rowOffset, int32_t colOffset,
                                                                    const plat::UString& formula, bool force,
                                                                    bool relative) {
  CheckActiveSheet();
  if (force || NeedsRecalc()) PrepareRecalc();
  CheckSheet(sheet);
  std::vector<TCellAddressRange> ranges;
  if (formula.empty()) return ranges;
  TFormulaConvertTextToInternal parser(this, formula, sheet, 0, true);
  parser.RaiseOnUnsupported = true;
  // Without relative, the base cell is left unset for parsing, but the evaluation still uses row
  // and col and the offsets.
  if (relative) parser.SetBaseCell(row, col);
  parser.Parse();
  const std::unique_ptr<TParsedTokenList> tokens = parser.TakeParsedTokens();
  TWorkbookInfo info(this, sheet, row - 1, col - 1, 1, 1, rowOffset, colOffset, false);
  TCalcState state;
  const TFormulaValue value = tokens->EvaluateRef(info, EmptyCalcFlags(), state);
  auto corner = [&](const TAddress& a) {
    plat::UString name;
    GetSheetName(a.Sheet, name);
    return TCellAddress::CreateSheet(name, a.Row, a.Col, false, false);
  };
  if (value.IsCellAddress()) {
    // Each single address becomes a range whose two corners are equal.
    for (const TAddress& a : value.GetAsCellAddress()) ranges.push_back({corner(a), corner(a)});
  } else if (value.IsCellRange()) {
    const std::vector<TAddress>& list = value.GetAsCellRange();
    // Range corners come in pairs, so four addresses give two ranges and a fifth unpaired address
    // is ignored.
    for (size_t i = 0; i + 1 < list.size(); i += 2) ranges.push_back({corner(list[i]), corner(list[i + 1])});
  }
  return ranges;
}

plat::UString TDzvSpreadsheet::RebaseFormulaText(int32_t sheet, int32_t row, int32_t col,
                                                 const plat::UString& formula) {
  CheckActiveSheet();
  CheckSheet(sheet);
  if (formula.empty()) return plat::UString();
  TFormulaConvertTextToInternal parser(this, formula, sheet, 0, true);
  parser.RaiseOnUnsupported = true;
  // The text is parsed in relative form and then written out again relative to the 0-based row-1,
  // col-1.
  parser.RelativeForms = true;
  parser.Parse();
  const std::unique_ptr<TParsedTokenList> tokens = parser.TakeParsedTokens();
  return ConvertTokensToText(*tokens, row - 1, col - 1, FormulaReferenceStyle, false, false, false, false, -1,
                             model_->Globals->GetFormulaGlobals(), nullptr);
}

// ---- calculation contexts ----

int32_t TDzvSpreadsheet::PushCalcContext(const TCalcStateAndStack& context) {
  // Returns the new depth: the first push returns 1.
  calcContexts_.push_back(context);
  return static_cast<int32_t>(calcContexts_.size());
}

void TDzvSpreadsheet::PushCalcContext(TCalcState& state, TCalcFlags flags) {
  PushCalcContext(TCalcStateAndStack::Create(&state, flags));
}

TCalcStateAndStack TDzvSpreadsheet::PopCalcContext() {
  // Popping with no context pushed raises rather than returning an empty context.
  if (calcContexts_.empty()) RaiseIndexOutOfBounds();
  const TCalcStateAndStack top = calcContexts_.back();
  calcContexts_.pop_back();
  return top;
}

TCalcStateAndStack TDzvSpreadsheet::GetCalcContext() {
  // With no context pushed, a default-constructed context is returned.
  return calcContexts_.empty() ? TCalcStateAndStack() : calcContexts_.back();
}

// ---- user-defined functions ----

TUserDefinedFunctionContainer* TDzvSpreadsheet::GetUserDefinedFunctionByInternalName(const plat::UString& name) {
  return FindUserDefinedFunction(UserDefinedFunctions(), name, true);
}

TUserDefinedFunctionContainer* TDzvSpreadsheet::GetUserDefinedFunction(const plat::UString& name) {
  return FindUserDefinedFunction(UserDefinedFunctions(), name, false);
}

void TDzvSpreadsheet::AddUserDefinedFunction(int32_t scope, int32_t location,
                                             std::unique_ptr<TUserDefinedFunction> function) {
  dzv::AddUserDefinedFunction(UserDefinedFunctions(), scope, location, std::move(function));
}

TFormulaValue TDzvSpreadsheet::EvaluateUserDefinedFunction(const plat::UString& name,
                                                           const std::vector<TFormulaValue>& arguments) {
  TUserDefinedFunctionContainer* found = GetUserDefinedFunctionByInternalName(name);
  // A name that is missing, or found with no function attached, evaluates to #NAME?.
  if (!found || !found->Function) return TFormulaValue::FromError(ErrName);
  TUdfEventArgs args;
  args.Workbook = this;
  args.Sheet = activeSheet_;
  return found->Function->Evaluate(args, arguments);
}

// The plain lookup is tried first and the internal-name lookup second. Returns false, leaving
// result untouched, when neither finds a function.
bool TDzvSpreadsheet::EvaluateUserDefinedFunction(const plat::UString& name, const TUdfCallContext& context,
                                                  std::span<const TFormulaValue> args, TFormulaValue& result) {
  TUserDefinedFunctionContainer* found = GetUserDefinedFunction(name);
  if (!found) found = GetUserDefinedFunctionByInternalName(name);
  if (!found || !found->Function) return false;
  TUdfEventArgs eventArgs;
  eventArgs.Workbook = this;
  eventArgs.Sheet = context.Sheet;
  eventArgs.Row = context.Row;
  eventArgs.Col = context.Col;
  result = found->Function->Evaluate(eventArgs, std::vector<TFormulaValue>(args.begin(), args.end()));
  return true;
}

void TDzvSpreadsheet::ClearUserDefinedFunctions(int32_t scope) {
  // Scope 0 is the process-wide list, cleared under its own mutex. Scope 1 is this workbook's
  // list, and any other scope does nothing.
  if (scope == 0) {
    const std::lock_guard<std::mutex> hold(ProcessFunctionsLock());
    ProcessFunctions().Clear();
  } else if (scope == 1) {
    UserDefinedFunctions().Clear();
  }
}

bool TDzvSpreadsheet::RemoveUserDefinedFunction(int32_t scope, const plat::UString& name) {
  if (scope == 0) {
    const std::lock_guard<std::mutex> hold(ProcessFunctionsLock());
    return ProcessFunctions().Remove(name);
  }
  // Any scope other than 0 or 1 returns false.
  return scope == 1 && UserDefinedFunctions().Remove(name);
}

bool TDzvSpreadsheet::GetUserDefinedFunctionLocation(const plat::UString& name, int32_t& location) {
  // location is set to 0 first, so it is 0 whenever false is returned.
  location = 0;
  TUserDefinedFunctionContainer* found = GetUserDefinedFunctionByInternalName(name);
  if (!found) return false;
  location = found->Location;
  return true;
}

// ---- the unsupported-formula list ----

void TDzvSpreadsheet::SetUnsupportedFormulaList(TUnsupportedFormulaList* list, TCallChainStack* callChain,
                                                bool replaceList) {
  // The call chain is always replaced, but the list only when replaceList is true.
  callChain_ = callChain;
  if (replaceList) unsupportedList_ = list;
}

void TDzvSpreadsheet::SetUnsupportedFormulaCell(const TCellAddress& cell) {
  // A cell is recorded only while a list is installed, so outside a verifying recalculation
  // nothing is stored.
  if (unsupportedList_) unsupportedCell_ = cell;
}

void TDzvSpreadsheet::SetCurrentCalcCell(const plat::UString& sheetName, int32_t row, int32_t col) {
  if (unsupportedList_) SetUnsupportedFormulaCell(TCellAddress::CreateSheet(sheetName, row, col, false, false));
}

void TDzvSpreadsheet::AddUnsupportedFormula(int32_t kind, const plat::UString& text) {
  if (!unsupportedList_) return;
  std::vector<TCellAddressWithFileName> chain;
  // The call chain is attached only for circular references, and only when one is installed.
  if (kind == kCircularReference && callChain_) chain = callChain_->ToArray();
  unsupportedList_->Add(
      std::make_unique<TUnsupportedFormula>(kind, unsupportedCell_, text, activeFileName_, std::move(chain)));
}

// ---- names for the calculator ----

int32_t TDzvSpreadsheet::FindName(const plat::UString& name, int32_t sheet) { return FindNamedRange(name, sheet); }

TFormulaValue TDzvSpreadsheet::EvaluateNamedRange(int32_t nameIndex, int32_t sheet, TCalcFlags flags,
                                                  TCalcState& state) {
  TNameRecordList& names = model_->Globals->Names;
  // nameIndex is 1-based. An index outside 1..Count, or a name with no formula or an empty one,
  // gives #NAME?.
  if (nameIndex < 1 || nameIndex > names.Count()) return TFormulaValue::FromError(ErrName);
  TNameRecord* record = names[nameIndex - 1];
  if (!record->Formula || record->Formula->IsEmpty()) return TFormulaValue::FromError(ErrName);
  // The name's formula is evaluated with zero base position and offsets on the given sheet.
  TWorkbookInfo info(this, sheet, 0, 0, 0, 0, 0, 0, false);
  return record->Formula->Evaluate(info, flags, state);
}

TExternNameTokens TDzvSpreadsheet::GetExternNameTokens(int32_t externSheet, int32_t nameIndex) {
  TExternNameTokens result;
  TReferences& references = model_->Globals->References;
  // Each invalid step sets Invalid and returns with the other fields left default.
  if (externSheet < 0 || externSheet >= references.ExternSheetCount()) {
    result.Invalid = true;
    return result;
  }
  const int32_t supBook = references.GetSupBookIndex(externSheet);
  if (supBook < 0 || supBook >= references.SupBooks.Count()) {
    result.Invalid = true;
    return result;
  }
  TSupBookRecord& book = *references.SupBooks[supBook];
  if (book.IsLocal()) {
    // A name of this workbook through a sheet entry ('My Data'!Local): the
    // index is that of the defined name.
    TNameRecordList& names = model_->Globals->Names;
    if (nameIndex < 1 || nameIndex > names.Count()) {
      result.Invalid = true;
      return result;
    }
    result.OwnWorkbook = true;
    result.Tokens = names[nameIndex - 1]->Formula.get();
    return result;
  }
  // For other books, nameIndex is 1-based into that book's extern names.
  if (nameIndex < 1 || nameIndex > book.ExternNames.Count()) {
    result.Invalid = true;
    return result;
  }
  const TExternNameRecord& name = *book.ExternNames[nameIndex - 1];
  result.NameText = name.GetName();
  // Local books returned above, so here OwnWorkbook is true only for add-in books.
  result.OwnWorkbook = book.IsLocal() || book.IsAddIn();
  result.SheetScope = name.GetSheetScope();
  // The file name is filled in only for books outside this workbook.
  if (!result.OwnWorkbook) result.FileName = book.GetFileName();
  return result;
}

int32_t TDzvSpreadsheet::GetExternNameIndex(int32_t externSheet, const plat::UString& name) {
  TReferences& references = model_->Globals->References;
  // -1 marks an invalid entry or no match. A match is returned 1-based, as GetExternNameTokens
  // expects.
  if (externSheet < 0 || externSheet >= references.ExternSheetCount()) return -1;
  const int32_t supBook = references.GetSupBookIndex(externSheet);
  if (supBook < 0 || supBook >= references.SupBooks.Count()) return -1;
  const TSupBookRecord& book = *references.SupBooks[supBook];
  for (int32_t i = 0; i < book.ExternNames.Count(); ++i)
    if (StrEquals(book.ExternNames[i]->GetName(), name, 3)) return i + 1;
  return -1;
}

bool TDzvSpreadsheet::IsLinkedFileName(const plat::UString& fileName) {
  const TReferences& references = model_->Globals->References;
  for (int32_t i = 0; i < references.SupBooks.Count(); ++i) {
    const TSupBookRecord& book = *references.SupBooks[i];
    // Only books that are external links are compared, and the first match returns true.
    if (book.IsExternalLink() && StrEquals(book.GetFileName(), fileName, 3)) return true;
  }
  return false;
}

}  // namespace dzv
