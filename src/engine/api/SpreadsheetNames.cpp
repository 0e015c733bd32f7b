// Defined names through the workbook object: a name as a TXlsNamedRange
// (its range found from its formula), lookups by position, by text and
// scope or by the sheet its range lies on, adding, replacing and deleting
// names, and the names formulas use. Also what the formula parser and the
// calculation ask about names and functions outside the built-in table: the
// tokens of a name, the placeholder a formula that mentions an unknown name
// adds, the names of future and macro functions, and the add-in reference
// of a function no list knows.

#include "engine/api/DzvSpreadsheet.h"
#include "engine/api/UserDefinedFunction.h"
#include "engine/biff8/CellList.h"
#include "engine/biff8/DeletedRanges.h"
#include "engine/biff8/NameRecord.h"
#include "engine/biff8/NameRecordList.h"
#include "engine/biff8/References.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/core/FormulaValue.h"
#include "engine/formulas/AreaTokens.h"
#include "engine/formulas/CalcFlags.h"
#include "engine/formulas/CalcState.h"
#include "engine/formulas/NamedRanges.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/TokensToText.h"

namespace dzv {

namespace {

// The 1-based sheet of a local external-sheet entry that covers one sheet;
// 0 for another workbook or a run of sheets.
int32_t SingleLocalSheet(TReferences& references, int32_t externSheet) {
  int32_t first = 0, last = 0;
  if (!references.GetLocalSheets(externSheet, first, last) || first != last || first < 0) return 0;
  return first + 1;
}

// What a name's formula can give, found from its tokens where they tell:
// one 3-D reference or area (its bounds), surely no single range (empty
// formulas, constants and operators only, a union at the top), or unknown
// until evaluated (functions, names, other references).
enum class TNameShape { Range, NoRange, Unknown };

TNameShape ShapeOfName(const TParsedTokenList& tokens, TReferences& references, TXlsNamedRange& range) {
  const int32_t count = tokens.Count();
  if (count == 0) return TNameShape::NoRange;
  if (count == 1) {
    const TBaseParsedToken* token = tokens.GetToken(0);
    if (const auto* area = dynamic_cast<const TArea3dToken*>(token)) {
      if (area->IsRefError()) return TNameShape::NoRange;
      range.RangeSheet = SingleLocalSheet(references, area->ExternSheet);
      range.Top = area->FirstRow + 1;
      range.Left = area->FirstCol + 1;
      range.Bottom = area->LastRow + 1;
      range.Right = area->LastCol + 1;
      return TNameShape::Range;
    }
    if (const auto* ref = dynamic_cast<const TRef3dToken*>(token)) {
      if (ref->IsRefError()) return TNameShape::NoRange;
      range.RangeSheet = SingleLocalSheet(references, ref->ExternSheet);
      range.Top = range.Bottom = ref->Row + 1;
      range.Left = range.Right = ref->Col + 1;
      return TNameShape::Range;
    }
  }
  constexpr int32_t kUnion = 0x10;
  constexpr int32_t kParentheses = 0x15;
  int32_t last = count - 1;
  while (last > 0 && tokens.GetToken(last)->GetBaseId() == kParentheses) --last;
  if (tokens.GetToken(last)->GetBaseId() == kUnion) return TNameShape::NoRange;
  // Operators other than the reference ones (0x0F-0x11), attributes,
  // constants and arrays never give a reference.
  for (int32_t i = 0; i < count; ++i) {
    const int32_t id = tokens.GetToken(i)->GetBaseId();
    const bool plain = (id >= 0x03 && id <= 0x0E) || (id >= 0x12 && id <= 0x20);
    if (!plain) return TNameShape::Unknown;
  }
  return TNameShape::NoRange;
}

// The range of an evaluated name: one cell, or the two corners of an area
// (the sheet only when both lie on it).
void RangeOfValue(const TFormulaValue& value, TXlsNamedRange& range) {
  if (value.IsCellAddress()) {
    const std::vector<TAddress> cells = value.GetAsCellAddress();
    if (cells.size() != 1) return;
    range.RangeSheet = cells[0].Sheet;
    range.Top = range.Bottom = cells[0].Row;
    range.Left = range.Right = cells[0].Col;
  } else if (value.IsCellRange()) {
    const std::vector<TAddress> corners = value.GetSingleValue().GetAsCellRange();
    if (corners.size() != 2) return;
    range.RangeSheet = corners[0].Sheet == corners[1].Sheet ? corners[0].Sheet : 0;
    range.Top = corners[0].Row;
    range.Left = corners[0].Col;
    range.Bottom = corners[1].Row;
    range.Right = corners[1].Col;
  }
}

}  // namespace

TXlsNamedRange TDzvSpreadsheet::FillNamedRange(int32_t position) {
  TNameRecordList& names = model_->Globals->Names;
  const TNameRecord* record = names[position];
  TXlsNamedRange range;
  bool foundRange = false;
  if (record->Formula && !record->IsMacroFunction()) {
    const TParsedTokenList& tokens = *record->Formula;
    switch (ShapeOfName(tokens, model_->Globals->References, range)) {
      case TNameShape::Range: foundRange = true; break;
      case TNameShape::NoRange: break;
      case TNameShape::Unknown: {
        TCalcState state = TCalcState::Create();
        RangeOfValue(EvaluateNamedRange(position + 1, std::max(1, activeSheet_), EmptyCalcFlags(), state), range);
        foundRange = range.Top != 0;
        break;
      }
    }
    if (!foundRange || !GetNameFormulaSuppressed()) {
      IFormulaCellList* cells = activeSheetObject_ ? activeSheetObject_->Cells.get() : nullptr;
      range.FormulaText = GetFormulaText(tokens, 0, 0, FormulaReferenceStyle, cells);
    }
  }
  range.Name = record->GetName();
  range.ScopeSheet = record->SheetIndex + 1;
  range.Options = record->OptionFlags;
  range.Comment = record->Comment;
  return range;
}

void TDzvSpreadsheet::GetNamedRange(int32_t index, TXlsNamedRange& range) {
  CheckModel();
  CheckParameterRange(index, 1, model_->Globals->Names.Count(), DzvParam::NamedRangeIndex);
  range = FillNamedRange(index - 1);
}

void TDzvSpreadsheet::GetNamedRange(const plat::UString& name, int32_t rangeSheet, TXlsNamedRange& range) {
  CheckModel();
  range = TXlsNamedRange();
  TNameRecordList& names = model_->Globals->Names;
  names.Cache.ForEachNamed(names, name, [&](int32_t position) {
    TXlsNamedRange candidate = FillNamedRange(position);
    if (rangeSheet > 0 && candidate.RangeSheet != rangeSheet) return false;
    range = std::move(candidate);
    return true;
  });
}

void TDzvSpreadsheet::GetNamedRangeByName(const plat::UString& name, int32_t sheetFilter, TXlsNamedRange& range,
                                          int32_t scopeSheet) {
  CheckModel();
  range = TXlsNamedRange();
  const int32_t index = FindNamedRange(name, scopeSheet);
  if (index < 1) return;
  TXlsNamedRange found = FillNamedRange(index - 1);
  if (sheetFilter > 0 && found.RangeSheet != sheetFilter) return;
  range = std::move(found);
}

int32_t TDzvSpreadsheet::AddNamedRange(const TXlsNamedRange& range) {
  CheckActiveSheet();
  const int32_t index = model_->Globals->Names.AddName(range, *this);
  SetRecalcNeeded(true);
  return index + 1;
}

void TDzvSpreadsheet::SetNamedRange(int32_t index, const TXlsNamedRange& range) {
  CheckActiveSheet();
  model_->Globals->Names.SetName(index - 1, range, *this);
  SetRecalcNeeded(true);
}

void TDzvSpreadsheet::DeleteNamedRange(int32_t index) {
  CheckModel();
  model_->Globals->Names.DeleteName(index - 1);
  SetRecalcNeeded(true);
}

void TDzvSpreadsheet::GetUsedNamedRanges(std::vector<bool>& used) {
  CheckModel();
  TNameRecordList& names = model_->Globals->Names;
  TDeletedRanges marks(names.Count(), &names, &model_->Globals->References);
  if (names.Owner()) names.Owner()->MarkReferencedNames(marks, -1, 0);
  marks.MarkingDone = true;
  used.assign(static_cast<size_t>(names.Count()), false);
  for (int32_t i = 0; i < names.Count(); ++i) used[static_cast<size_t>(i)] = marks.IsReferenced(i);
}

int32_t TDzvSpreadsheet::FindOrAddName(const plat::UString& name, int32_t scopeSheet, int32_t options) {
  CheckModel();
  if (scopeSheet < 0 || scopeSheet > model_->SheetCount()) scopeSheet = 0;
  const int32_t found = FindNamedRange(name, scopeSheet);
  if (found > 0) return found - 1;
  // One blank as the formula: a name without tokens.
  TXlsNamedRange placeholder = TXlsNamedRange::CreateWithFormula(name, scopeSheet, scopeSheet, u" ", options);
  return model_->Globals->Names.AddName(placeholder, *this);
}

TNameTokens TDzvSpreadsheet::GetNameTokens(int32_t nameIndex) {
  TNameTokens result;
  TNameRecordList& names = model_->Globals->Names;
  if (nameIndex < 1 || nameIndex > names.Count()) {
    result.Invalid = true;
    return result;
  }
  TNameRecord* record = names[nameIndex - 1];
  if (record->IsMacroFunction()) {
    result.FunctionName = true;
    result.Text = record->GetName();
    return result;
  }
  result.Tokens = record->Formula.get();
  return result;
}

int32_t TDzvSpreadsheet::FindNamedRange(const plat::UString& name, int32_t sheetScope) {
  TNameRecordList& names = model_->Globals->Names;
  if (sheetScope < 0) return -1;
  const int32_t index = names.GetNameIndex(sheetScope - 1, name);
  return index < 0 ? -1 : index + 1;
}

int32_t TDzvSpreadsheet::FindOrAddName(const plat::UString& name, int32_t sheetScope) {
  if (sheetScope < 0 || sheetScope > model_->SheetCount()) sheetScope = 0;
  const int32_t found = FindNamedRange(name, sheetScope);
  if (found > 0) return found;
  // A name no definition gave: an empty formula, which evaluates to #NAME?.
  auto record = TNameRecord::CreateEmpty(name, sheetScope - 1);
  record->Formula = std::make_unique<TParsedTokenList>();
  bool added = false;
  return model_->Globals->Names.AddIfNew(record, added) + 1;
}

int32_t TDzvSpreadsheet::GetDefinedNameCount() { return model_ ? model_->Globals->Names.Count() : 0; }

void TDzvSpreadsheet::DeleteDefinedNamesFrom(int32_t count) {
  if (model_) model_->Globals->Names.DeleteFrom(count);
}

// The analysis pack, the workbook's own list and the process-wide one, by
// the name formulas use and then by the name files store.
int32_t TDzvSpreadsheet::GetUserDefinedFunction(const plat::UString& name, plat::UString& registeredName) {
  const TUserDefinedFunctionContainer* found = FindUserDefinedFunction(UserDefinedFunctions(), name, false);
  if (!found) found = FindUserDefinedFunction(UserDefinedFunctions(), name, true);
  if (!found || !found->Function) return -1;
  registeredName = found->Function->InternalName;
  return found->Location == 1 ? 1 : 0;
}

bool TDzvSpreadsheet::HasUserDefinedFunction(const plat::UString& name) {
  plat::UString registered;
  return GetUserDefinedFunction(name, registered) >= 0;
}

// A hidden macro function name ("_xlfn." names of functions newer than the
// file formats' table, functions of the workbook's own code).
int32_t TDzvSpreadsheet::FindFunctionName(const plat::UString& name, bool /*future*/) {
  return model_->Globals->Names.FindOrAddMacroFunction(name, true) + 1;
}

void TDzvSpreadsheet::AddAddInFunctionRef(const plat::UString& name, int32_t& externSheet, int32_t& nameIndex) {
  model_->Globals->References.AddAddInFunction(name, externSheet, nameIndex);
  ++nameIndex;
}

}  // namespace dzv
