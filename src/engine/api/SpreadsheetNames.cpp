// What the formula parser and the calculation ask the workbook object about
// defined names: lookups by text and scope, the tokens of a name, and the
// placeholder a formula that mentions an unknown name adds.

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/NameRecord.h"
#include "engine/biff8/NameRecordList.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/formulas/ParsedTokenList.h"

namespace dzv {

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

}  // namespace dzv
